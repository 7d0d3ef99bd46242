/*
 * Shows a run's budget as a table made of two table widgets side by side: row titles and summary
 * in one, the months or years in the other. The constructor fixes the layout from what the session
 * holds at that time; Load then fills in the titles and calls ShowYear, which chooses between one
 * year's months and the mean with all years. The year shown is kept in m_shownYear, and the export
 * reads the session by it, while the copy reads the cells themselves. Row clicks, year changes and
 * the restart leave as signals for others to act on.
 */
#include "results/water_budget_window.h"

#include "budget/budget_csv.h"
#include "budget/budget_quantity.h"
#include "budget/budget_years.h"
#include "common/file_io.h"
#include "common/text.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "results/water_budget_window_note.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace quilvan {

namespace {

// Places and sizes in twips, as designed.
constexpr int kLeft = 660, kTop = 1485, kWidth = 9525, kHeight = 6720;
// The rectangles here hold twips, not the pixels QRect mostly stands for, and are converted when
// they are placed.
constexpr QRect kPanel(120, 120, 9255, 5655);
constexpr QRect kGrid(240, 240, 8655, 5175); // in the panel
// Title and summary column take 2400 of the grid's 8655 twips. That leaves 6255, about six month
// columns of 1040; the others are reached by scrolling.
constexpr int kTitleColumnWidth = 1360, kValueColumnWidth = 1040, kRowHeight = 270;
// The "Year" box of several years, right of the panel; the window grows by it.
constexpr QRect kYearLabelPlace(9495, 240, 1800, 285);
constexpr QRect kYearPlace(9495, 525, 1800, 315);
constexpr int kYearWidthGrowth = 1800 + 240;
// "Daily...", under "Graph..."; the window grows by its row.
constexpr QRect kDailyPlace(600, 6675, 3735, 555);
// The button ends at 6675 + 555 = 7230 and the window at 6720 + 675 = 7395, where the warnings
// label begins if there is one.
constexpr int kDailyHeightGrowth = 675;
// The line that tells of the run's warnings, under the buttons; the window
// grows by it.
constexpr QRect kWarningsLabelPlace(600, 6720 + kDailyHeightGrowth, 4335, 285);
constexpr QRect kWarningsPlace(5160, 6660 + kDailyHeightGrowth, 3735, 405);
constexpr int kWarningsHeightGrowth = 525;
// The note on the model section's processes, under the rest; the window grows
// by a line of it each.
constexpr int kNoteLeft = 600, kNoteWidth = 8295, kNoteLineHeight = 240, kNoteMargin = 120;
const QString kAllYearsEntry = QStringLiteral("All years");

const QString kRestartText = QStringLiteral(
    "This table will be saved as 'table.dat'. You can save it under a different name. Otherwise, the file "
    "will be "
    "destroyed at next run!!\n\nClick OK to return to the start of the program. Click CANCEL to stay here.");

QString SlotText(std::string_view slot)
{
    return QString::fromLatin1(slot.data(), static_cast<qsizetype>(slot.size()));
}

// Both halves of the grid come from here and so get the same row height and title height, which
// keeps their rows level. Neither shows a vertical bar and nothing ties their scroll positions, so
// the rows have to fit the grid's height.
QTableWidget* MakeTable(QWidget* parent, int columns)
{
    auto* table = new QTableWidget(kBudgetQuantityCount, columns, parent);
    table->setFont(SerifFont(6.75, false));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(TwipsToPixels(kRowHeight));
    // Lowered so that the minimum of a style cannot stand above the designed row height.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setFixedHeight(TwipsToPixels(kRowHeight));
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return table;
}

} // namespace

// Build it once the run's results are in the session: the year box, the warnings line and the note
// are added here or not at all. Each of them adds to the window's size, and the note needs the
// height reached so far as its top.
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
    // The two widths are converted one by one, as for the header and the column themselves, so
    // rounding cannot make the sum differ from what they take up.
    const int fixedWidth =
        TwipsToPixels(kTitleColumnWidth) + TwipsToPixels(kValueColumnWidth) + 2 * m_fixed->frameWidth();
    m_fixed->setGeometry(0, 0, fixedWidth, grid->height());
    // The corner cell names the unit of every value in the table.
    m_unit = new QLabel(m_fixed);
    m_unit->setObjectName(QStringLiteral("UnitCaption"));
    m_unit->setAlignment(Qt::AlignCenter);
    m_unit->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_unit->setGeometry(m_fixed->frameWidth(), m_fixed->frameWidth(), TwipsToPixels(kTitleColumnWidth),
                        TwipsToPixels(kRowHeight));
    m_months = MakeTable(grid, kMonthCount);
    m_months->setObjectName(QStringLiteral("grdMonthMonths"));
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
            // Widget rows count from 0 and RowChosen from 1, as row 0 is the title row: a click on
            // the first quantity emits 1.
            emit RowChosen(row + 1);
        });
    }
    connect(m_fixed->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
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
    auto* daily = new QPushButton(QStringLiteral("&Daily..."), this);
    daily->setObjectName(QStringLiteral("cmdDaily"));
    PlaceTwips(daily, kDailyPlace);
    connect(daily, &QPushButton::clicked, this, &WaterBudgetWindow::DailyChosen);
    connect(restart, &QPushButton::clicked, this, &WaterBudgetWindow::AskRestart);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("BudgetMenu"));
    m_menu->addAction(QStringLiteral("Copy"), this, &WaterBudgetWindow::CopyTable);
    m_menu->addAction(QStringLiteral("Export CSV..."), this, &WaterBudgetWindow::ExportCsv);

    if (m_session.YearCount() > 1)
        AddYearBox();
    if (m_session.Warnings.count > 0)
        AddWarningsLine();
    const int height =
        kHeight + kDailyHeightGrowth + (m_session.Warnings.count > 0 ? kWarningsHeightGrowth : 0);
    const int noteHeight = AddModelNote(height);
    SetDesignedSize(this, m_year ? kWidth + kYearWidthGrowth : kWidth, height + noteHeight);
    MoveToTwips(this, kLeft, kTop);
}

void WaterBudgetWindow::AddYearBox()
{
    m_year = quilvan::AddYearBox(this, kYearLabelPlace, kYearPlace);
    // activated comes from the user's choice only, not from setCurrentIndex, so ShowYear can set
    // the box without coming back here.
    connect(m_year, &QComboBox::activated, this, [this](int index) {
        // All years is the last entry: with 3 years, indexes 0 to 2 are years and 3 is all of
        // them.
        const int year = index == m_year->count() - 1 ? Session::kAllYears : index;
        if (year == m_shownYear)
            return;
        ShowYear(year);
        emit YearChosen(year);
    });
}

// Returns the height in twips that the note adds, margin included, or 0 when there is none. Font
// and word wrap are set before the measuring, as heightForWidth depends on both.
int WaterBudgetWindow::AddModelNote(int top)
{
    const QString note = ModelBudgetNote(m_session.RunDataSet);
    if (note.isEmpty())
        return 0;
    m_note = new QLabel(note, this);
    m_note->setObjectName(QStringLiteral("lblModelNote"));
    m_note->setFont(SansSerifFont(8.25, false));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int width = TwipsToPixels(kNoteWidth);
    // Rounded up to whole lines: 31 pixels at a spacing of 15 give (31 + 14) / 15 = 3 lines, so
    // 720 twips, and 840 are returned.
    const int lines = (m_note->heightForWidth(width) + m_note->fontMetrics().lineSpacing() - 1) /
                      m_note->fontMetrics().lineSpacing();
    const int height = lines * kNoteLineHeight;
    PlaceTwips(m_note, kNoteLeft, top, kNoteWidth, height);
    return height + kNoteMargin;
}

void WaterBudgetWindow::AddWarningsLine()
{
    const int count = m_session.Warnings.count;
    auto* label = new QLabel(count == 1 ? QStringLiteral("The run gave 1 warning.")
                                        : QStringLiteral("The run gave %1 warnings.").arg(count),
                             this);
    label->setObjectName(QStringLiteral("lblWarnings"));
    PlaceTwips(label, kWarningsLabelPlace);
    auto* show = new QPushButton(QStringLiteral("Show &Warnings..."), this);
    show->setObjectName(QStringLiteral("cmdWarnings"));
    PlaceTwips(show, kWarningsPlace);
    connect(show, &QPushButton::clicked, this, &WaterBudgetWindow::ShowWarnings);
}

void WaterBudgetWindow::ShowWarnings()
{
    const EngineWarnings& warnings = m_session.Warnings;
    QStringList lines;
    for (const std::string& line : warnings.lines)
        lines << QString::fromStdString(line);
    const QString summary =
        warnings.count == 1
            ? QStringLiteral("The engine gave 1 warning on the run of these results.")
            : QStringLiteral("The engine gave %1 warnings on the run of these results.").arg(warnings.count);
    // The first lines in the box; all of them in its details when they are more.
    constexpr int kShownLines = 10;
    // With 12 lines the box shows 10 and the details all 12; with 10 or fewer there are no
    // details. The summary uses the count, which can differ from the number of lines.
    const bool more = lines.size() > kShownLines;
    m_dialogs.Ask(this,
                  {kQuilvanTitle,
                   summary +
                       (more ? QStringLiteral(" The first %1 lines follow; Show Details lists them all.")
                                   .arg(kShownLines)
                             : QString()) +
                       QStringLiteral("\n\n") + lines.mid(0, kShownLines).join('\n'),
                   Dialogs::Buttons::Ok, Dialogs::Icon::Information, more ? lines.join('\n') : QString()});
}

// Needed before the cells are read: the row titles are the same for each year and are set just
// here, the rest by ShowYear.
void WaterBudgetWindow::Load()
{
    QStringList titles;
    for (const BudgetQuantity quantity : kBudgetQuantities)
        titles << SlotText(RowTitle(quantity));
    m_fixed->setVerticalHeaderLabels(titles);
    if (m_year) {
        // Clearing and filling move the box's current index; its signals are held back until the
        // block ends, and ShowYear then sets the right entry.
        const QSignalBlocker quiet(m_year);
        m_year->clear();
        for (const auto& year : m_session.Years)
            m_year->addItem(QString::fromStdString(YearLabel(year)));
        m_year->addItem(kAllYearsEntry);
    }
    ShowYear(m_session.AllYearsShown() ? Session::kAllYears : std::max(0, m_session.ShownYear));
}

// With fewer than two years the argument is ignored and Entries is shown. Otherwise a year out of
// range leaves table, box and m_shownYear as they were, so m_shownYear stays usable as an index
// whenever it is not kAllYears.
void WaterBudgetWindow::ShowYear(int year)
{
    if (m_session.Years.size() < 2) {
        m_shownYear = 0;
        ShowEntries(m_session.Entries);
        return;
    }
    if (year != Session::kAllYears && (year < 0 || year >= static_cast<int>(m_session.Years.size())))
        return;
    m_shownYear = year;
    if (m_year)
        m_year->setCurrentIndex(year == Session::kAllYears ? m_year->count() - 1 : year);
    if (year == Session::kAllYears)
        ShowAllYears();
    else
        ShowEntries(m_session.Years[static_cast<std::size_t>(year)]);
}

// ShowYear calls this with at least two years, which years.front() below relies on. The unit is
// taken from the first year and stands for the whole table.
void WaterBudgetWindow::ShowAllYears()
{
    const auto& years = m_session.Years;
    m_fixed->setHorizontalHeaderLabels({QString::fromLatin1(kMeanLabel)});
    m_months->clearContents();
    m_months->setColumnCount(static_cast<int>(years.size()));
    QStringList labels;
    for (std::size_t y = 0; y < years.size(); ++y) {
        labels << QString::fromStdString(YearLabel(years[y]));
        m_months->setColumnWidth(static_cast<int>(y), TwipsToPixels(kValueColumnWidth));
    }
    m_months->setHorizontalHeaderLabels(labels);
    m_unit->setText(SlotText(UnitCaption(years.front())));
    for (const BudgetQuantity quantity : kBudgetQuantities) {
        const int row = RowNumber(quantity) - 1;
        auto* mean = new QTableWidgetItem(QString::fromStdString(MeanSummaryText(years, quantity)));
        mean->setTextAlignment(Qt::AlignCenter);
        // setItem hands the item to the table, which deletes the one it replaces, so nothing has
        // to be freed on a change of year.
        m_fixed->setItem(row, 0, mean);
        for (std::size_t y = 0; y < years.size(); ++y)
            m_months->setItem(row, static_cast<int>(y),
                              new QTableWidgetItem(SlotText(SummaryValueText(years[y], quantity))));
    }
}

void WaterBudgetWindow::ShowEntries(const EngineOutputEntries& entries)
{
    // Skipped also when exactly twelve years were shown before: the columns then have the right
    // number and width, and each title and cell is written anew below.
    if (m_months->columnCount() != kMonthCount) {
        m_months->clearContents();
        m_months->setColumnCount(kMonthCount);
        for (int m = 0; m < kMonthCount; ++m)
            m_months->setColumnWidth(m, TwipsToPixels(kValueColumnWidth));
    }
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

// Counts as the whole grid is seen: row 0 holds the column titles, column 0 the row titles, column
// 1 the summary, and the months or years begin at column 2. CellText(3, 5) is therefore item (2,
// 3) of the month half, the third quantity in the fourth month. Outside the grid the answer is
// empty.
QString WaterBudgetWindow::CellText(int row, int column) const
{
    if (row < 0 || row > kBudgetQuantityCount || column < 0 || column > m_months->columnCount() + 1)
        return {};
    // The titles exist once Load has run, so it has to come first.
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

void WaterBudgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // Not exec(): the menu must not hold up the event loop it was asked from.
    m_menu->popup(event->globalPos());
}

void WaterBudgetWindow::CopyTable()
{
    // What the grid shows, without the blanks that pad each slot, so that a
    // spreadsheet takes the numbers as numbers.
    TextRows rows;
    // Row titles and summary make the 2: twelve months give 14 columns. The row loop runs to
    // rowCount() inclusive because row 0 is the title row.
    const int columns = 2 + m_months->columnCount();
    for (int row = 0; row <= m_fixed->rowCount(); ++row) {
        auto& cells = rows.emplace_back();
        for (int column = 0; column < columns; ++column)
            cells.emplace_back(TrimBlanks(FromQt(CellText(row, column))));
    }
    QGuiApplication::clipboard()->setText(ToQt(FormatDelimited(rows, '\t', "\n")));
}

// Makes the same choice between Entries, all years and one year as ShowYear, so the export matches
// the view; a new case has to be added in both.
TextRows WaterBudgetWindow::ShownCells() const
{
    if (m_session.Years.size() < 2)
        return BudgetCells(m_session.Entries);
    if (m_shownYear == Session::kAllYears)
        return AllYearsBudgetCells(m_session.Years);
    return BudgetCells(m_session.Years[static_cast<std::size_t>(m_shownYear)]);
}

void WaterBudgetWindow::ExportCsv()
{
    const QString path = m_dialogs.SaveFileName(
        this, {QStringLiteral("Export CSV"), QStringLiteral("CSV file (*.csv)|*.csv|All files(*.*)|*.*"),
               QStringLiteral("csv"), QDir::currentPath(), QStringLiteral("budget.csv"), false});
    if (path.isEmpty())
        return;
    if (const auto written =
            WriteFileAtomically(PathFromQt(path), FormatDelimited(ShownCells(), ',', "\r\n"));
        !written)
        m_dialogs.Tell(this, kQuilvanTitle,
                       QStringLiteral("The table cannot be exported:\n\n") + PathToQt(written.error().file) +
                           QStringLiteral(": ") + ToQt(written.error().problem),
                       Dialogs::Icon::Exclamation);
}

void WaterBudgetWindow::AskRestart()
{
    const auto answer =
        m_dialogs.Ask(this, {kQuilvanTitle, kRestartText, Dialogs::Buttons::OkCancel, Dialogs::Icon::None});
    // Restarting itself is left to the receiver; an answer other than OK changes nothing.
    if (answer == Dialogs::Answer::Ok)
        emit RestartConfirmed();
}

} // namespace quilvan
