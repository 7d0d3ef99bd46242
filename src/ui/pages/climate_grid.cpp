#include "pages/climate_grid.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "data/climate_rows.h"
#include "data/data_file.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "kit/wrapping_button.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableWidget>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kLeft = 915, kTop = 1560, kWidth = 9495, kHeight = 6570;
constexpr QRect kGridPanel(240, 240, 9015, 5055);   // SSPanel2
constexpr QRect kGridPlace(240, 240, 8535, 4575);   // grdClim, in SSPanel2
constexpr QRect kEditorPlace(3960, 1320, 735, 285); // Text1, in SSPanel2
constexpr QRect kFactorPanel(240, 5520, 3735, 975); // SSPanel1
constexpr QRect kFactorPlace(2640, 5880, 975, 285);
constexpr int kColumnWidths[] = {800, 1300, 1500, 1500, 1500, 1500};
constexpr int kTitleRowHeight = 300, kDayRowHeight = 270;
// The "Year" box of several climate blocks, right of the grid's panel; the
// window grows by its width.
constexpr QRect kYearLabelPlace(9495, 240, 2655, 285);
constexpr QRect kYearPlace(9495, 525, 2655, 315);
constexpr int kYearWidthGrowth = 2655 + 240;
// Mouse actions this close to the grid's right or bottom edge are on its
// scroll bars.
constexpr int kRightStrip = 500, kBottomStrip = 450;

struct GridButton {
    const char* name;
    const char* caption;
    QRect place;
};
constexpr GridButton kButtons[] = {
    {"cmdcheck", "Multiply Selected Cells by Factor >>", QRect(480, 5640, 1572, 732)},
    {"cmdSet", "Reset", QRect(4080, 5760, 1575, 615)},
    {"cmdHelp", "Help", QRect(5880, 5760, 1575, 615)},
    {"cmdCont", "Simulation...", QRect(7680, 5760, 1575, 615)},
};

const char* const kTitles[] = {"Rainfall", "Solar Radiation", "Vapor Pressure", "Air Temperature",
                               "Wind Speed"};

const QString kHelpText = QStringLiteral("To change the values of any whole column by any percentage, "
                                         "enter the number of the column you want to change and the "
                                         "percentage (without the percentage sign) you want "
                                         "to increase or decrease. "
                                         "and then click on CHANGE button.\n\n"
                                         "To set all the values in the table back to the original ones, "
                                         "click on SET BACK button.\n\n"
                                         "To start the quilvan simulation, click on SIMULATION button.");

// The grid's title rows and day-label column stay put while the days scroll:
// the two title rows are the column header, the labels the row header.
constexpr int kFirstDayRow = 2;

QString TwoDecimals(double value)
{
    return QString::fromStdString(FormatTwoDecimals(value));
}

// Draws the fixed title rows 0 and 1 (title, unit) as two rows of title
// cells, 300 twips each, from a header text "title\nunit".
void PaintTitleRows(const QWidget* widget, QPainter* painter, const QRect& rect,
                    const QStyleOptionHeader& base)
{
    const QStringList rows = base.text.split(QLatin1Char('\n'));
    for (int row = 0; row < kFirstDayRow; ++row) {
        QStyleOptionHeader option = base;
        option.rect =
            QRect(rect.x(), rect.y() + TwipsToPixels(row * kTitleRowHeight), rect.width(),
                  TwipsToPixels((row + 1) * kTitleRowHeight) - TwipsToPixels(row * kTitleRowHeight));
        option.text = rows.value(row);
        option.textAlignment = Qt::AlignCenter;
        widget->style()->drawControl(QStyle::CE_Header, &option, painter, widget);
    }
}

class TitleRowsHeader : public QHeaderView {
public:
    // Clickable as the grid's own header: a title chooses its column.
    explicit TitleRowsHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        option.text = model()->headerData(logicalIndex, orientation()).toString();
        PaintTitleRows(this, painter, rect, option);
    }
};

// Covers the grid's corner, column 0 of the title rows, with its two empty
// title cells.
class TitleRowsCorner : public QWidget {
public:
    explicit TitleRowsCorner(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionHeader option;
        option.initFrom(this);
        option.text = QStringLiteral("\n");
        PaintTitleRows(this, &painter, rect(), option);
    }
};

} // namespace

ClimateGrid::ClimateGrid(Session& session, Dialogs& dialogs) : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmClim"));
    setWindowTitle(QStringLiteral("Quilvan - [Climate Data]"));
    setFont(SansSerifFont());
    setMouseTracking(true);

    m_panel = AddRaisedPanel(this, QStringLiteral("SSPanel2"), kGridPanel);

    m_grid = new QTableWidget(kRows - kFirstDayRow, kColumns - 1, m_panel);
    m_grid->setObjectName(QStringLiteral("grdClim"));
    PlaceTwips(m_grid, kGridPlace);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The six columns fit: a sideways scroll bar only where they would not.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setHorizontalHeader(new TitleRowsHeader(m_grid));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setFixedHeight(TwipsToPixels(2 * kTitleRowHeight));
    m_grid->verticalHeader()->setFixedWidth(TwipsToPixels(kColumnWidths[0]));
    m_grid->verticalHeader()->setDefaultSectionSize(TwipsToPixels(kDayRowHeight));
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 1; c < kColumns; ++c)
        m_grid->setColumnWidth(c - 1, TwipsToPixels(kColumnWidths[c]));
    auto* corner = new TitleRowsCorner(m_grid);
    corner->setGeometry(m_grid->frameWidth(), m_grid->frameWidth(), TwipsToPixels(kColumnWidths[0]),
                        TwipsToPixels(2 * kTitleRowHeight));
    for (int r = kFirstDayRow; r < kRows; ++r) {
        m_grid->setVerticalHeaderItem(r - kFirstDayRow, new QTableWidgetItem());
        for (int c = 1; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem();
            item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(r - kFirstDayRow, c - 1, item);
        }
    }
    // The editor belongs to the cell under it: when the current cell moves by
    // any other way than a click on a cell (a title clicked, the keys) or the
    // cells scroll away beneath it, it hides, so typing never lands in
    // another cell than the one it covers.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_programMoving)
            m_editor->hide();
    });
    for (QScrollBar* bar : {m_grid->verticalScrollBar(), m_grid->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { m_editor->hide(); });
    m_grid->viewport()->installEventFilter(this);
    m_grid->verticalScrollBar()->installEventFilter(this);
    m_grid->horizontalScrollBar()->installEventFilter(this);

    m_editor = new QLineEdit(QStringLiteral("Text1"), m_panel);
    m_editor->setObjectName(QStringLiteral("Text1"));
    m_editor->setAlignment(Qt::AlignCenter);
    m_editor->setFont(SansSerifFont());
    PlaceTwips(m_editor, kEditorPlace);
    m_editor->hide();
    connect(m_editor, &QLineEdit::textChanged, this, &ClimateGrid::EditorChanged);

    AddRaisedPanel(this, QStringLiteral("SSPanel1"), kFactorPanel);

    for (const GridButton& layout : kButtons) {
        auto* button = new WrappingButton(QString::fromLatin1(layout.caption), this);
        button->setObjectName(QString::fromLatin1(layout.name));
        button->setFont(SerifFont());
        PlaceTwips(button, layout.place);
    }
    m_factor = new QLineEdit(QStringLiteral("1.00"), this);
    m_factor->setObjectName(QStringLiteral("scalefactor"));
    m_factor->setAlignment(Qt::AlignCenter);
    m_factor->setFont(SansSerifFont());
    ShowTextStart(m_factor);
    PlaceTwips(m_factor, kFactorPlace);

    auto button = [this](const char* name) { return findChild<QPushButton*>(QString::fromLatin1(name)); };
    connect(button("cmdcheck"), &QPushButton::clicked, this, &ClimateGrid::MultiplySelectedCells);
    connect(button("cmdSet"), &QPushButton::clicked, this, &ClimateGrid::FillClimateGrid);
    connect(button("cmdHelp"), &QPushButton::clicked, this, &ClimateGrid::ShowHelp);
    connect(button("cmdCont"), &QPushButton::clicked, this, &ClimateGrid::SimulationChosen);

    if (!m_session.DataSet.FurtherClimateBlocks.empty())
        AddYearBox();
    SetDesignedSize(this, m_year ? kWidth + kYearWidthGrowth : kWidth, kHeight);
    MoveToTwips(this, kLeft, kTop);
}

void ClimateGrid::AddYearBox()
{
    m_year = quilvan::AddYearBox(this, kYearLabelPlace, kYearPlace);
    connect(m_year, &QComboBox::activated, this, &ClimateGrid::ShowBlock);
}

void ClimateGrid::Load()
{
    QStringList titles;
    for (int c = 1; c < kColumns; ++c)
        titles << QString::fromLatin1(kTitles[c - 1]) + QLatin1Char('\n') +
                      ToQt(m_session.Cycle.ClimateUnitCaptions[static_cast<std::size_t>(c - 1)]);
    m_grid->setHorizontalHeaderLabels(titles);
    m_shownBlock = 0;
    m_keptRows.assign(1 + m_session.DataSet.FurtherClimateBlocks.size(), std::nullopt);
    if (m_year) {
        const QSignalBlocker quiet(m_year);
        m_year->clear();
        m_year->addItem(ToQt(m_session.DataSet.ClimateLines[0]));
        for (const auto& block : m_session.DataSet.FurtherClimateBlocks)
            m_year->addItem(ToQt(block.Title));
        for (int i = 0; i < m_year->count(); ++i)
            m_year->setItemData(i, m_year->itemText(i), Qt::ToolTipRole);
        // Titles are often longer than the box: the list shows them whole.
        m_year->view()->setMinimumWidth(m_year->view()->sizeHintForColumn(0) + 24);
        m_year->setCurrentIndex(0);
    }
    FillClimateGrid();
    SetCurrentCell(kFirstDayRow, 1);
}

void ClimateGrid::ShowBlock(int block)
{
    if (block < 0 || block >= static_cast<int>(m_keptRows.size()) || block == m_shownBlock) {
        if (m_year)
            m_year->setCurrentIndex(m_shownBlock);
        return;
    }
    m_editor->hide();
    BeginBusy();
    m_keptRows[static_cast<std::size_t>(m_shownBlock)] = ShownRows();
    m_shownBlock = block;
    const auto& kept = m_keptRows[static_cast<std::size_t>(block)];
    if (kept)
        SetRows(*kept, kClimateGridDayRows);
    else if (block == 0)
        SetRows(FreshClimateGridRows(m_session.DataSet), kClimateGridDayRows);
    else
        SetRows(
            FreshClimateGridRows(m_session.DataSet.FurtherClimateBlocks[static_cast<std::size_t>(block - 1)]),
            kClimateGridDayRows);
    EndBusy();
    if (m_year)
        m_year->setCurrentIndex(block);
    m_grid->clearSelection();
    SetCurrentCell(kFirstDayRow, 1);
    m_grid->scrollToTop();
}

void ClimateGrid::SetRows(const std::vector<ClimateRow>& rows, int count)
{
    for (int k = 1; k <= count && k <= static_cast<int>(rows.size()); ++k)
        for (int c = 0; c < kColumns; ++c)
            SetCellText(k + 1, c, ToQt(rows[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c)]));
}

void ClimateGrid::FillClimateGrid()
{
    // The editor would show the old value over the restored cell.
    m_editor->hide();
    BeginBusy();
    // Rows below the filled ones keep what they hold, edits included.
    if (m_shownBlock == 0) {
        SetRows(FreshClimateGridRows(m_session.DataSet), FilledClimateRowCount(m_session.DataSet));
    } else {
        const auto& block =
            m_session.DataSet.FurtherClimateBlocks[static_cast<std::size_t>(m_shownBlock - 1)];
        SetRows(FreshClimateGridRows(block), FilledClimateRowCount(block.MonthLengths));
    }
    EndBusy();
}

QString ClimateGrid::CellText(int row, int column) const
{
    if (row < kFirstDayRow || row >= kRows || column < 0 || column >= kColumns)
        return row >= 0 && row < kFirstDayRow && column > 0 && column < kColumns
                   ? m_grid->horizontalHeaderItem(column - 1)->text().section(QLatin1Char('\n'), row, row)
                   : QString();
    if (column == 0)
        return m_grid->verticalHeaderItem(row - kFirstDayRow)->text();
    return m_grid->item(row - kFirstDayRow, column - 1)->text();
}

void ClimateGrid::SetCellText(int row, int column, const QString& text)
{
    if (row < kFirstDayRow || row >= kRows || column < 0 || column >= kColumns)
        return;
    if (column == 0)
        m_grid->verticalHeaderItem(row - kFirstDayRow)->setText(text);
    else
        m_grid->item(row - kFirstDayRow, column - 1)->setText(text);
}

void ClimateGrid::SetCurrentCell(int row, int column)
{
    if (row < kFirstDayRow || row >= kRows || column < 1 || column >= kColumns)
        return;
    const bool wasMoving = m_programMoving;
    m_programMoving = true;
    m_grid->setCurrentCell(row - kFirstDayRow, column - 1, QItemSelectionModel::NoUpdate);
    m_programMoving = wasMoving;
}

int ClimateGrid::CurrentRow() const
{
    const int row = m_grid->currentRow();
    return row < 0 ? 0 : row + kFirstDayRow;
}

int ClimateGrid::CurrentColumn() const
{
    const int column = m_grid->currentColumn();
    return column < 0 ? 0 : column + 1;
}

std::vector<ClimateRow> ClimateGrid::DayRows() const
{
    if (m_shownBlock != 0 && !m_keptRows.empty() && m_keptRows.front())
        return *m_keptRows.front();
    return ShownRows();
}

std::vector<ClimateBlockTexts> ClimateGrid::FurtherBlocks() const
{
    std::vector<ClimateBlockTexts> blocks = m_session.DataSet.FurtherClimateBlocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const int block = static_cast<int>(b) + 1;
        if (block == m_shownBlock)
            blocks[b].DayLines = DayLinesOfRows(ShownRows());
        else if (block < static_cast<int>(m_keptRows.size()) && m_keptRows[static_cast<std::size_t>(block)])
            blocks[b].DayLines = DayLinesOfRows(*m_keptRows[static_cast<std::size_t>(block)]);
    }
    return blocks;
}

std::vector<ClimateRow> ClimateGrid::ShownRows() const
{
    std::vector<ClimateRow> rows(kRows - kFirstDayRow);
    for (int r = kFirstDayRow; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            rows[static_cast<std::size_t>(r - kFirstDayRow)][static_cast<std::size_t>(c)] =
                FromQt(CellText(r, c));
    return rows;
}

void ClimateGrid::PlaceCellEditor()
{
    const int row = CurrentRow();
    const int column = CurrentColumn();
    if (row <= 0 || column <= 0)
        return;
    const QModelIndex index = m_grid->model()->index(row - kFirstDayRow, column - 1);
    QRect cell = m_grid->visualRect(index);
    cell.moveTopLeft(m_grid->viewport()->mapTo(m_panel, cell.topLeft()));
    m_editor->setGeometry(cell);
    // A change of the box's text writes the cell as a two-decimal number.
    m_editor->setText(CellText(row, column));
    m_editor->show();
    m_editor->raise();
    m_editor->setFocus();
}

void ClimateGrid::EditorChanged(const QString& text)
{
    const int row = CurrentRow();
    const int column = CurrentColumn();
    if (row < kFirstDayRow || column < 1)
        return;
    SetCellText(row, column, TwoDecimals(LeadingNumber(FromQt(text))));
}

void ClimateGrid::MultiplySelectedCells()
{
    const int row = CurrentRow();
    const int column = CurrentColumn();
    if (!m_factor->text().isEmpty()) {
        const double factor = LeadingNumber(FromQt(m_factor->text()));
        int firstRow = row, lastRow = row, firstColumn = column, lastColumn = column;
        const auto ranges = m_grid->selectedRanges();
        if (!ranges.isEmpty()) {
            const QTableWidgetSelectionRange& block = ranges.front();
            firstRow = block.topRow() + kFirstDayRow;
            lastRow = block.bottomRow() + kFirstDayRow;
            firstColumn = block.leftColumn() + 1;
            lastColumn = block.rightColumn() + 1;
        }
        for (int c = firstColumn; c <= lastColumn; ++c)
            for (int r = firstRow; r <= lastRow; ++r) {
                SetCurrentCell(r, c);
                SetCellText(r, c, TwoDecimals(factor * LeadingNumber(FromQt(CellText(r, c)))));
            }
    }
    SetCurrentCell(row, column);
    PlaceCellEditor();
}

void ClimateGrid::GridMouse(const QPoint& atInGrid)
{
    const bool onScrollBars = atInGrid.x() >= m_grid->width() - TwipsToPixels(kRightStrip) ||
                              atInGrid.y() >= m_grid->height() - TwipsToPixels(kBottomStrip);
    if (onScrollBars || CurrentRow() <= 0 || CurrentColumn() <= 0)
        m_editor->hide();
    else
        PlaceCellEditor();
}

bool ClimateGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse action on the grid: a click on a cell places the editor over
    // it, one on the scroll bars hides it.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* widget = static_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        GridMouse(widget->mapTo(m_grid, mouse->position().toPoint()));
    }
    return FlowWindow::eventFilter(watched, event);
}

void ClimateGrid::mouseMoveEvent(QMouseEvent* event)
{
    m_editor->hide();
    FlowWindow::mouseMoveEvent(event);
}

void ClimateGrid::ShowHelp()
{
    m_dialogs.Tell(this, kQuilvanTitle, kHelpText);
}

} // namespace quilvan
