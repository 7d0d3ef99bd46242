// Cells pasted into the climate grid from a spreadsheet: where they land, how
// the locale's decimals are read, and every refusal, which changes nothing.
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "scripted_dialogs.h"

#include <QClipboard>
#include <QLocale>
#include <QTableWidget>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

using Cells = QList<QPair<QPoint, QString>>; // (column, row) and the text shown
const QStringList kGridMenu{"Copy", "Paste", "", "Import Station Data..."};

} // namespace

// Each test works on a grid of its own: init() fills a session, the test may set a default locale,
// Open() builds and shows the grid, and cleanup() takes it down. Cells are named as the user
// counts them, with the first day in row 2 and the first value in column 1, so day D3 is row 4.
class GridPasteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallLook(); }
    void init();
    void cleanup();

    void pastesABlockAtTheSelectedCell_data();
    void pastesABlockAtTheSelectedCell();
    void refusedPasteChangesNothing_data();
    void refusedPasteChangesNothing();
    void editorHoldingNoNumberRefusesThePaste();
    void copiedBlockPastesBack();

private:
    void Open();
    void ClickCell(int row, int column);
    // Every cell's text, row by row.
    QStringList AllCells() const;

    std::unique_ptr<Session> m_session;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Built from the two objects above, so it is declared after them and destroyed before them.
    std::unique_ptr<ClimateGrid> m_grid;
    // The default locale found before a test. It holds for the whole process, so cleanup() has to
    // put it back.
    QLocale m_locale;
};

// QtTest calls this before each data row, not just once per test function, so no row sees cells
// that another one pasted.
void GridPasteTest::init()
{
    m_locale = QLocale();
    m_session = std::make_unique<Session>();
    m_session->Cycle.ClimateUnitCaptions = kDefaultClimateUnitCaptions;
    m_dialogs = std::make_unique<ScriptedDialogs>();
    auto& data = m_session->DataSet;
    data.ClimateLines[1] = "31 28 31 30 31 30 31 31 30 31 30 31  1";
    // The rows differ in their day label alone: 2.00, 4.40, N/A and -1.50 stand in columns 1 to 4,
    // and column 5 is blank. A test can thus name the text of an untouched cell without looking it
    // up.
    for (int k = 0; k < kClimateTableRows; ++k)
        data.ClimateTable[static_cast<std::size_t>(k)] = {
            "D" + std::to_string(k + 1), "2.00", "4.40", "N/A", "-1.50", ""};
}

// Runs after a failed row as well, so a locale set by one cannot reach the next. The grid goes
// here, while the session and dialogs it was built from still stand; init() replaces those two.
void GridPasteTest::cleanup()
{
    QLocale::setDefault(m_locale);
    m_dialogs->CheckAllAnswersUsed();
    m_grid.reset();
}

// To be called after the default locale is set, as the grid is built and loaded under the locale
// that holds at that moment.
void GridPasteTest::Open()
{
    m_grid = std::make_unique<ClimateGrid>(*m_session, *m_dialogs);
    m_grid->Load();
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void GridPasteTest::ClickCell(int row, int column)
{
    QTableWidget* table = m_grid->Grid();
    // Item rectangles are in viewport coordinates, so a row out of view has to be scrolled in
    // before its centre can be clicked: row 366 is item row 364, far below the first screen.
    table->scrollToItem(table->item(row - 2, column - 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(row - 2, column - 1)).center());
}

QStringList GridPasteTest::AllCells() const
{
    QStringList cells;
    for (int r = 2; r < ClimateGrid::kRows; ++r)
        for (int c = 0; c < ClimateGrid::kColumns; ++c)
            cells << m_grid->CellText(r, c);
    return cells;
}

void GridPasteTest::pastesABlockAtTheSelectedCell_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QRect>("selection"); // columns and rows as the user sees them
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<Cells>("expected");
    // 4.255 has to become 4.26, although the nearest double lies just below 4.255 and would round
    // to 4.25. The last line end must not count as a third row.
    QTest::newRow("points, CR LF, a last line end")
        << "en_US"
        << "1.5\t2\r\n3\t4.255\r\n"
        << QRect(2, 4, 1, 1) << false
        << Cells{{{2, 4}, "1.50"}, {{3, 4}, "2.00"}, {{2, 5}, "3.00"}, {{3, 5}, "4.26"}};
    // The comma is read on input, yet the grid shows a point. An exponent (1e2) and a missing
    // leading zero (,5) are numbers too, and 0,004 rounds to 0.00.
    QTest::newRow("decimal commas where the locale writes them")
        << "de_DE"
        << "1,5\t-2\n0,004\t1e2\n,5\t7\n"
        << QRect(4, 10, 1, 1) << true << Cells{{{4, 10}, "1.50"},   {{5, 10}, "-2.00"}, {{4, 11}, "0.00"},
                                               {{5, 11}, "100.00"}, {{4, 12}, "0.50"},  {{5, 12}, "7.00"}};
    // 8.125 is a tie that goes up to 8.13, not to the even 8.12. The neighbour at -1.50 shows that
    // one cell pasted stays one cell.
    QTest::newRow("one cell into N/A")
        << "en_US"
        << "8.125" << QRect(3, 2, 1, 1) << true << Cells{{{3, 2}, "8.13"}, {{4, 2}, "-1.50"}};
    // A block of cells selected: the paste starts at its top left cell.
    QTest::newRow("at the selected block")
        << "en_US"
        << "9\n8\n"
        << QRect(1, 20, 3, 5) << false
        << Cells{{{1, 20}, "9.00"}, {{1, 21}, "8.00"}, {{1, 22}, "2.00"}, {{2, 20}, "4.40"}};
    // Two rows and two columns from column 4, row 366 end exactly at column 5, row 367, the last
    // cell. One column or row more is refused, as "too wide" and "too long" show.
    QTest::newRow("up to the last cell")
        << "en_US"
        << "1\t2\n3\t4" << QRect(4, 366, 1, 1) << false << Cells{{{4, 366}, "1.00"}, {{5, 367}, "4.00"}};
}

void GridPasteTest::pastesABlockAtTheSelectedCell()
{
    QFETCH(QString, locale);
    QFETCH(QString, clipboard);
    QFETCH(QRect, selection);
    QFETCH(bool, byMenu);
    QFETCH(Cells, expected);
    QLocale::setDefault(QLocale(locale));
    Open();
    ClickCell(selection.top(), selection.left());
    // The shift click goes to the corner opposite the first click. QRect counts its last row and
    // column in: for QRect(1, 20, 3, 5) bottom() is 24 and right() is 3, which gives item row 22,
    // column 2.
    if (selection.width() > 1 || selection.height() > 1) {
        QTableWidget* table = m_grid->Grid();
        QTest::mouseClick(
            table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
            table->visualItemRect(table->item(selection.bottom() - 2, selection.right() - 1)).center());
    }
    // Taken after the clicks, so that only what happens from here on counts as a change.
    QStringList before = AllCells();
    QGuiApplication::clipboard()->setText(clipboard);
    if (byMenu) {
        QTableWidget* table = m_grid->Grid();
        const QPoint cell =
            table->visualItemRect(table->item(selection.top() - 2, selection.left() - 1)).center();
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, cell);
        ChooseFromMenu(table->viewport(), cell, m_grid->ContextMenu(), kGridMenu, "Paste");
    } else {
        m_grid->Grid()->setFocus();
        QTest::keyClick(m_grid->Grid(), Qt::Key_V, Qt::ControlModifier);
    }
    QVERIFY(m_dialogs->messages.isEmpty());
    for (const auto& [at, text] : expected)
        QCOMPARE(m_grid->CellText(at.y(), at.x()), text);
    // Nothing else changed; the editor stays hidden and the pasted block is selected.
    int changed = 0;
    const QStringList after = AllCells();
    for (qsizetype k = 0; k < after.size(); ++k)
        changed += after[k] != before[k];
    // Trimming drops the last line end, which would otherwise add an empty row. The product is an
    // upper bound, since a pasted number that equals the text already shown changes nothing.
    const auto rows = clipboard.trimmed().split('\n');
    const int width = static_cast<int>(rows.front().split('\t').size());
    QVERIFY(changed <= rows.size() * width);
    QVERIFY(!m_grid->findChild<QLineEdit*>("Text1")->isVisible());
    QCOMPARE(m_grid->CurrentRow(), selection.top());
    QCOMPARE(m_grid->CurrentColumn(), selection.left());
    // The new selection takes the clipboard's size, not the old selection's: "at the selected
    // block" starts with 3 columns by 5 rows and must end with 1 by 2.
    const auto ranges = m_grid->Grid()->selectedRanges();
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges.front().rowCount(), static_cast<int>(rows.size()));
    QCOMPARE(ranges.front().columnCount(), width);
    // The edits count as the grid's own: the simulation asks about them.
    QCOMPARE(m_grid->EditedCellCount(), changed);
}

void GridPasteTest::refusedPasteChangesNothing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QPoint>("cell"); // column, row
    QTest::addColumn<QString>("message");
    const QString nothing = " Nothing was pasted.";
    // The first cell is a good number and the second is not, so the block has to be checked as a
    // whole before any cell is written. The day in the message is the row less one: row 4 is D3.
    QTest::newRow("a comma with points")
        << "en_US"
        << "1\t1,5\n"
        << QPoint(1, 4)
        << "The pasted text \"1,5\" for Solar Radiation on day D3 is not a number "
           "with a point for decimals." +
               nothing;
    QTest::newRow("a point with commas")
        << "de_DE"
        << "1,5\n2.5\n"
        << QPoint(1, 4)
        << "The pasted text \"2.5\" for Rainfall on day D4 is not a number with a comma for decimals, as the "
           "locale writes them." +
               nothing;
    // A thousands separator is refused even where the locale would write it.
    QTest::newRow("thousands with commas")
        << "de_DE"
        << "1.234,5" << QPoint(2, 2)
        << "The pasted text \"1.234,5\" for Solar Radiation on day D1 is not a number with a comma for "
           "decimals, as the locale writes them." +
               nothing;
    QTest::newRow("a word inside the block") << "en_US"
                                             << "1\t2\t3\n4\tdry\t6\n"
                                             << QPoint(2, 10)
                                             << "The pasted text \"dry\" for Vapor Pressure on day D10 is "
                                                "not a number with a point for decimals." +
                                                    nothing;
    // An empty cell between two tabs is refused; it neither clears the cell below it nor is
    // skipped.
    QTest::newRow("an empty cell") << "en_US"
                                   << "1\t\t3" << QPoint(1, 2)
                                   << "The pasted cells hold no number for Solar Radiation on day D1." +
                                          nothing;
    QTest::newRow("rows of other lengths")
        << "en_US"
        << "1\t2\n3\n"
        << QPoint(1, 2)
        << "Row 2 of the pasted cells holds 1 cell, the first row 2 cells; paste a block of whole rows." +
               nothing;
    QTest::newRow("too wide")
        << "en_US"
        << "1\t2\t3" << QPoint(4, 2)
        << "The 3 columns pasted do not fit from Air Temperature: the grid ends at Wind "
           "Speed." +
               nothing;
    // Three rows from row 366 would need row 368, but the last is 367, so 2 rows are left.
    QTest::newRow("too long")
        << "en_US"
        << "1\n2\n3\n"
        << QPoint(1, 366)
        << "The 3 rows pasted do not fit from Rainfall on day D365: the grid has 2 rows "
           "from there." +
               nothing;
    // 1e13 is well formed, as 1e2 is above, so this row reaches the check of the range and not
    // that of the format.
    QTest::newRow("beyond the grid")
        << "en_US"
        << "1e13" << QPoint(5, 3)
        << "The pasted number \"1e13\" for Wind Speed on day D2 is beyond what the "
           "grid holds (-999999999999.99 to 999999999999.99)." +
               nothing;
    QTest::newRow("nothing") << "en_US"
                             << "\r\n"
                             << QPoint(1, 2) << "The clipboard holds no cells to paste." + nothing;
}

void GridPasteTest::refusedPasteChangesNothing()
{
    QFETCH(QString, locale);
    QFETCH(QString, clipboard);
    QFETCH(QPoint, cell);
    QFETCH(QString, message);
    QLocale::setDefault(QLocale(locale));
    Open();
    ClickCell(cell.y(), cell.x());
    const QStringList before = AllCells();
    QGuiApplication::clipboard()->setText(clipboard);
    m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    m_grid->Grid()->setFocus();
    QTest::keyClick(m_grid->Grid(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.front().title, QString("Error!"));
    QCOMPARE(m_dialogs->messages.front().text, message);
    QCOMPARE(AllCells(), before);
    // Equal texts alone would not show a cell that was rewritten with the same value and counted
    // as edited.
    QCOMPARE(m_grid->EditedCellCount(), 0);
}

void GridPasteTest::editorHoldingNoNumberRefusesThePaste()
{
    Open();
    ClickCell(3, 1);
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    QVERIFY(editor->isVisible());
    QTest::keyClicks(editor, "x");
    const QStringList before = AllCells();
    QGuiApplication::clipboard()->setText("5\t6\n");
    // The refusal of the editor's text comes first; the grid stays as it was.
    m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    // Called directly, without first moving the focus to the grid as the other tests do, so the
    // typed text is still waiting in the editor when the paste begins.
    m_grid->PasteCells();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY2(m_dialogs->messages.front().text.contains("is not a number"),
             qPrintable(m_dialogs->messages.front().text));
    QCOMPARE(AllCells(), before);
    QVERIFY(editor->isVisible());
}

void GridPasteTest::copiedBlockPastesBack()
{
    Open();
    ClickCell(2, 1);
    QTableWidget* table = m_grid->Grid();
    // Item row 2, column 1 is row 4, column 2 as the user counts, so the block is three rows by
    // two columns.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      table->visualItemRect(table->item(2, 1)).center());
    m_grid->Grid()->setFocus();
    QTest::keyClick(m_grid->Grid(), Qt::Key_C, Qt::ControlModifier);
    // Copying ends each row with a line feed, the last one too, which is why a paste has to accept
    // a closing line end.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("2.00\t4.40\n2.00\t4.40\n2.00\t4.40\n"));
    ClickCell(2, 3);
    QTest::keyClick(m_grid->Grid(), Qt::Key_V, Qt::ControlModifier);
    for (int r = 2; r <= 4; ++r) {
        QCOMPARE(m_grid->CellText(r, 3), QString("2.00"));
        QCOMPARE(m_grid->CellText(r, 4), QString("4.40"));
    }
    // The row just below the pasted block keeps its text.
    QCOMPARE(m_grid->CellText(5, 3), QString("N/A"));
}

QTEST_MAIN(GridPasteTest)
#include "test_grid_paste.moc"
