#include "pages/climate_grid.h"

#include "data/climate_rows.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "kit/wrapping_button.h"
#include "pages/climate_title_rows.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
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
constexpr int kDayRowHeight = 270;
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
    {"cmdcheck", "&Multiply Selected Cells by Factor >>", QRect(480, 5640, 1572, 732)},
    {"cmdSet", "&Reset", QRect(4080, 5760, 1575, 615)},
    {"cmdHelp", "&Help", QRect(5880, 5760, 1575, 615)},
    {"cmdCont", "&Simulation...", QRect(7680, 5760, 1575, 615)},
    // Ours, in a row of its own under the designed buttons.
    {"cmdStation", "&Import Station Data...", QRect(4080, 6495, 3375, 435)},
    {"cmdModel", "Model &Options...", QRect(7680, 6495, 1575, 435)},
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

} // namespace

ClimateGrid::ClimateGrid(Session& session, Dialogs& dialogs)
    : m_session(session), m_dialogs(dialogs), m_blocks(session.DataSet)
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
    const int titleHeight = TitleRowsHeader::kRows * TitleRowsHeader::kRowHeightTwips;
    m_grid->horizontalHeader()->setFixedHeight(TwipsToPixels(titleHeight));
    m_grid->verticalHeader()->setFixedWidth(TwipsToPixels(kColumnWidths[0]));
    m_grid->verticalHeader()->setDefaultSectionSize(TwipsToPixels(kDayRowHeight));
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 1; c < kColumns; ++c)
        m_grid->setColumnWidth(c - 1, TwipsToPixels(kColumnWidths[c]));
    auto* corner = new TitleRowsCorner(m_grid);
    corner->setGeometry(m_grid->frameWidth(), m_grid->frameWidth(), TwipsToPixels(kColumnWidths[0]),
                        TwipsToPixels(titleHeight));
    {
        // Nothing shows yet: the view need not hear of each cell.
        const QSignalBlocker quiet(m_grid->model());
        QTableWidgetItem cell;
        cell.setTextAlignment(Qt::AlignCenter);
        for (int r = kFirstDayRow; r < kRows; ++r) {
            m_grid->setVerticalHeaderItem(r - kFirstDayRow, new QTableWidgetItem());
            for (int c = 1; c < kColumns; ++c)
                m_grid->setItem(r - kFirstDayRow, c - 1, cell.clone());
        }
    }
    // The editor belongs to the cell under it: when the current cell moves by
    // any other way than a click on a cell (a title clicked, the keys) or the
    // cells scroll away beneath it, it hides, so typing never lands in
    // another cell than the one it covers.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_programMoving)
            HideEditor();
    });
    for (QScrollBar* bar : {m_grid->verticalScrollBar(), m_grid->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_programMoving)
                HideEditor();
        });
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->verticalScrollBar()->installEventFilter(this);
    m_grid->horizontalScrollBar()->installEventFilter(this);
    SetUpClipboard();

    m_editor = new QLineEdit(QStringLiteral("Text1"), m_panel);
    m_editor->setObjectName(QStringLiteral("Text1"));
    m_editor->setAlignment(Qt::AlignCenter);
    m_editor->setFont(SansSerifFont());
    PlaceTwips(m_editor, kEditorPlace);
    m_editor->hide();
    m_editorText = m_editor->palette().color(QPalette::Text);
    m_editor->installEventFilter(this);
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
    connect(button("cmdCont"), &QPushButton::clicked, this, &ClimateGrid::ChooseSimulation);
    connect(button("cmdStation"), &QPushButton::clicked, this, &ClimateGrid::ChooseStationImport);
    connect(button("cmdModel"), &QPushButton::clicked, this, [this] {
        if (AcceptEditor())
            emit ModelOptionsChosen();
    });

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
    m_blocks.Reset();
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

void ClimateGrid::ChooseSimulation()
{
    if (AcceptEditor())
        emit SimulationChosen();
}

void ClimateGrid::ChooseStationImport()
{
    if (!AcceptEditor())
        return;
    const int edited = EditedCellCount();
    if (edited > 0) {
        const QString cells =
            edited == 1 ? QStringLiteral("1 changed cell") : QStringLiteral("%1 changed cells").arg(edited);
        if (m_dialogs.Ask(this,
                          {kQuilvanTitle,
                           QStringLiteral("The climate grid holds %1. Station data replace every climate "
                                          "block, and these changes with them.\n\nImport station data "
                                          "anyway?")
                               .arg(cells),
                           Dialogs::Buttons::YesNo, Dialogs::Icon::Question}) != Dialogs::Answer::Yes)
            return;
    }
    emit StationImportChosen();
}

void ClimateGrid::GridMouse(const QPoint& atInGrid)
{
    const bool onScrollBars = atInGrid.x() >= m_grid->width() - TwipsToPixels(kRightStrip) ||
                              atInGrid.y() >= m_grid->height() - TwipsToPixels(kBottomStrip);
    if (onScrollBars || CurrentRow() <= 0 || CurrentColumn() <= 0)
        HideEditor();
    else
        PlaceCellEditor();
}

bool ClimateGrid::GridKey(const QKeyEvent& key)
{
    const bool backwards = key.key() == Qt::Key_Backtab;
    if (key.key() == Qt::Key_Tab || backwards) {
        // The grid moves its cell on Tab and wraps at the end: it would keep
        // the keyboard for good.
        const bool atEnd = backwards ? CurrentRow() == kFirstDayRow && CurrentColumn() == 1
                                     : CurrentRow() == kRows - 1 && CurrentColumn() == kColumns - 1;
        if (!(key.modifiers() & Qt::ControlModifier) && !atEnd)
            return false;
        LeaveGrid(!backwards);
        return true;
    }
    if (ClipboardKey(key))
        return true;
    if (key.key() == Qt::Key_F2 || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        PlaceCellEditor();
        return true;
    }
    return false;
}

void ClimateGrid::LeaveGrid(bool forward)
{
    QWidget* next = m_grid;
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next != m_grid &&
             (next == this || m_grid->isAncestorOf(next) || next->window() != this || !next->isVisible() ||
              !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus)));
    if (next != m_grid)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool ClimateGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse action on the grid: a click on a cell places the editor over
    // it, one on the scroll bars hides it.
    if (event->type() == QEvent::MouseButtonRelease && watched != m_editor && watched != m_grid &&
        static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) {
        // The right button brings up the menu, not the editor.
        auto* widget = static_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        GridMouse(widget->mapTo(m_grid, mouse->position().toPoint()));
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_grid && GridKey(*key))
            return true;
        // Enter closes the editor, back to the grid, when it holds a number.
        if (watched == m_editor && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (AcceptEditor()) {
                m_editor->hide();
                m_grid->setFocus();
            }
            return true;
        }
    }
    return FlowWindow::eventFilter(watched, event);
}

void ClimateGrid::mouseMoveEvent(QMouseEvent* event)
{
    // An editor that holds no number stays open for its text to be mended.
    if (EditorTextTaken())
        m_editor->hide();
    FlowWindow::mouseMoveEvent(event);
}

void ClimateGrid::ShowHelp()
{
    m_dialogs.Tell(this, kQuilvanTitle, kHelpText);
}

} // namespace quilvan
