/*
 * Shows the engine's results as a table made of two widgets side by side: m_fixed with the row
 * titles and the summary, and m_months with the columns that scroll. The constructor builds the
 * empty grid, and Load fills it from the session's Entries, so Load has to run after each change
 * of them. Clicks in either half are turned into one row number and sent out as RowChosen;
 * plotting and restarting are left to whoever receives the signals. CellText reads the two halves
 * back as one grid.
 */
#include "results/water_budget_window.h"

#include "budget/budget_quantity.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kLeft = 660, kTop = 1485, kWidth = 9525, kHeight = 6720;
constexpr QRect kPanel(120, 120, 9255, 5655);
constexpr QRect kGrid(240, 240, 8655, 5175); // in the panel
// The titles and the summary take 1360 + 1040 = 2400 of the grid's 8655 twips. The remaining 6255
// show about six of the twelve month columns at a time; the others are reached by scrolling.
constexpr int kTitleColumnWidth = 1360, kValueColumnWidth = 1040, kRowHeight = 270;

const QString kRestartText = QStringLiteral(
    "This table will be saved as 'table.dat'. You can save it under a different name. Otherwise, the file "
    "will be "
    "destroyed at next run!!\n\nClick OK to return to the start of the program. Click CANCEL to stay here.");

// Copies the characters, so the cell texts do not depend on the session's entries once they are
// set.
QString SlotText(std::string_view slot)
{
    return QString::fromLatin1(slot.data(), static_cast<qsizetype>(slot.size()));
}

// Both halves come from here because their rows must line up: the same row count, row height and
// title height, and no vertical scroll bar. Title row and quantities together need 18 * 270 = 4860
// of the grid's 5175 twips, which leaves 315 for the frame and the horizontal scroll bar. A change
// to a height in only one half would shift its rows against the other's.
QTableWidget* MakeTable(QWidget* parent, int columns)
{
    auto* table = new QTableWidget(kBudgetQuantityCount, columns, parent);
    table->setFont(SerifFont(6.75, false));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(TwipsToPixels(kRowHeight));
    table->verticalHeader()->setMinimumSectionSize(1);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setFixedHeight(TwipsToPixels(kRowHeight));
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return table;
}

} // namespace

WaterBudgetWindow::WaterBudgetWindow(const Session& session, Dialogs& dialogs)
    : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmWater"));
    setWindowTitle(QStringLiteral("Quilvan - [Water Budget]"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setFont(SerifFont());

    QFrame* panel = AddRaisedPanel(this, QStringLiteral("SSPanel1"), kPanel);

    // The grid: the fixed part (row titles as its row header, the summary
    // column) beside the month columns, which scroll.
    auto* grid = new QWidget(panel);
    grid->setObjectName(QStringLiteral("grdMonth"));
    PlaceTwips(grid, kGrid.x(), kGrid.y(), kGrid.width(), kGrid.height());
    m_fixed = MakeTable(grid, 1);
    m_fixed->setObjectName(QStringLiteral("grdMonthFixed"));
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->verticalHeader()->setFixedWidth(TwipsToPixels(kTitleColumnWidth));
    m_fixed->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_fixed->setColumnWidth(0, TwipsToPixels(kValueColumnWidth));
    // The two widths are converted one by one, just as they are for the header and the column, so
    // that rounding cannot make the sum differ from them. The frame takes its width on both sides.
    const int fixedWidth =
        TwipsToPixels(kTitleColumnWidth) + TwipsToPixels(kValueColumnWidth) + 2 * m_fixed->frameWidth();
    m_fixed->setGeometry(0, 0, fixedWidth, grid->height());
    // The corner cell names the unit of every value in the table.
    m_unit = new QLabel(m_fixed);
    m_unit->setObjectName(QStringLiteral("UnitCaption"));
    m_unit->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the table beneath it.
    m_unit->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_unit->setGeometry(m_fixed->frameWidth(), m_fixed->frameWidth(), TwipsToPixels(kTitleColumnWidth),
                        TwipsToPixels(kRowHeight));
    m_months = MakeTable(grid, kMonthCount);
    m_months->setObjectName(QStringLiteral("grdMonthMonths"));
    // Hidden, the header still sets the row heights that keep this half level with the fixed one.
    m_months->verticalHeader()->hide();
    m_months->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int m = 0; m < kMonthCount; ++m)
        m_months->setColumnWidth(m, TwipsToPixels(kValueColumnWidth));
    m_months->setGeometry(fixedWidth, 0, grid->width() - fixedWidth, grid->height());
    // The summary column is drawn as title cells.
    QPalette fixedPalette = m_fixed->palette();
    fixedPalette.setColor(QPalette::Base, kWindowGrey);
    m_fixed->setPalette(fixedPalette);

    // A click on a cell or a row title chooses its row, also when it is the
    // row chosen last; a click on the title row chooses nothing. The two
    // halves of the grid keep one selection between them.
    for (auto* table : {m_fixed, m_months}) {
        QTableWidget* other = table == m_fixed ? m_months : m_fixed;
        connect(table, &QTableWidget::cellClicked, this, [this, other](int row, int) {
            other->clearSelection();
            // Qt counts rows without the title row, while RowChosen counts it as 0: a click on the
            // first quantity arrives as 0 and leaves as 1.
            emit RowChosen(row + 1);
        });
    }
    connect(m_fixed->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Only the months need clearing, because the clicked title selects its row in the fixed
        // half by itself.
        m_months->clearSelection();
        emit RowChosen(section + 1);
    });

    auto* graph = new QPushButton(QStringLiteral("Graph..."), this);
    graph->setObjectName(QStringLiteral("cmdGraph"));
    PlaceTwips(graph, 600, 6000, 3735, 555);
    auto* restart = new QPushButton(QStringLiteral("Restart..."), this);
    restart->setObjectName(QStringLiteral("cmdExit"));
    PlaceTwips(restart, 5160, 6000, 3735, 555);
    connect(graph, &QPushButton::clicked, this, &WaterBudgetWindow::GraphChosen);
    connect(restart, &QPushButton::clicked, this, &WaterBudgetWindow::AskRestart);

    SetDesignedSize(this, kWidth, kHeight);
    MoveToTwips(this, kLeft, kTop);
}

// Can be called again for new results: setItem takes ownership of the new item and deletes the one
// it replaces. The row titles are set in the order of kBudgetQuantities, but the values go to the
// row RowNumber gives, so the two orders must agree or titles and values would no longer match.
void WaterBudgetWindow::Load()
{
    const EngineOutputEntries& entries = m_session.Entries;
    QStringList titles;
    for (const BudgetQuantity quantity : kBudgetQuantities)
        titles << SlotText(RowTitle(quantity));
    m_fixed->setVerticalHeaderLabels(titles);
    m_fixed->setHorizontalHeaderLabels({SlotText(SummaryLabel(entries))});
    QStringList months;
    for (int m = 1; m <= kMonthCount; ++m)
        months << SlotText(MonthLabel(entries, m));
    m_months->setHorizontalHeaderLabels(months);
    m_unit->setText(SlotText(UnitCaption(entries)));
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        const int row = RowNumber(quantity) - 1;
        auto* summary = new QTableWidgetItem(SlotText(SummaryValueText(entries, quantity)));
        summary->setTextAlignment(Qt::AlignCenter);
        m_fixed->setItem(row, 0, summary);
        for (int m = 1; m <= kMonthCount; ++m)
            m_months->setItem(row, m - 1,
                              new QTableWidgetItem(SlotText(MonthValueText(entries, quantity, m))));
    }
}

// Translates the user's numbering into that of the two tables: row 3, column 2 is item (2, 0) of
// m_months, and column 13 is its last column, 11. Numbers outside the grid give an empty text. The
// column and row titles are made by Load, so it has to have run before they are asked for.
QString WaterBudgetWindow::CellText(int row, int column) const
{
    if (row < 0 || row > kBudgetQuantityCount || column < 0 || column > kMonthCount + 1)
        return {};
    if (row == 0) {
        if (column == 0)
            return m_unit->text();
        QTableWidget* table = column == 1 ? m_fixed : m_months;
        return table->horizontalHeaderItem(column == 1 ? 0 : column - 2)->text();
    }
    if (column == 0)
        return m_fixed->verticalHeaderItem(row - 1)->text();
    const QTableWidgetItem* item =
        column == 1 ? m_fixed->item(row - 1, 0) : m_months->item(row - 1, column - 2);
    return item ? item->text() : QString();
}

void WaterBudgetWindow::AskRestart()
{
    const auto answer =
        m_dialogs.Ask(this, {kQuilvanTitle, kRestartText, Dialogs::Buttons::OkCancel, Dialogs::Icon::None});
    // Any answer but OK leaves the window as it is. Nothing is saved here; that is up to the
    // receiver of the signal.
    if (answer == Dialogs::Answer::Ok)
        emit RestartConfirmed();
}

} // namespace quilvan
