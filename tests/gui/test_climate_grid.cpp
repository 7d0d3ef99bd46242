/*
 * Drives the climate page through real mouse clicks and key presses and checks what its cells, its
 * editor and its messages then show. Before each test function a fresh session and a queue of
 * dialog answers are made; the test adjusts the data set if it needs to, calls Open to build and
 * fill the page, and then acts on it. Cells are addressed as the page counts them, with two title
 * rows and a day column, while the table widget counts the day cells alone from 0, so row 2,
 * column 1 is item (0, 0). Edits live in the page, and the data set keeps the text as read, which
 * is what a reset goes back to.
 */
#include "data/data_file.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

// QtTest runs each private slot as a test, apart from the special names: initTestCase runs once,
// init and cleanup surround every test function and every data row, and a slot ending in _data
// supplies the rows for the slot it is named after. The helpers below stand outside the slots so
// that they are not run as tests.
class ClimateGridTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallLook(); }
    void init();
    void cleanup();

    void fillsOneRowPerDay_data();
    void fillsOneRowPerDay();
    void freshEnterDataGridIsEmpty();
    void clickingACellPlacesTheEditor();
    void typingUpdatesTheCellAtEveryKey();
    void mouseOnTheScrollBarsHidesTheEditor();
    void editorHidesWhenTheCurrentCellMovesAnotherWay();
    void multiplyTheSelectedBlock();
    void multiplyWithAnEmptyFactor();
    void resetRestoresTheFilledRowsOnly();
    void dayRowsAreWhatTheGridShows();
    void help();
    void titleRowsAsLaidOut();
    void resetHidesTheEditor();
    void yearBoxOnlyWithSeveralBlocks();
    void yearBoxChoosesTheBlockShown();
    void screenShowsTheYearChosen();
    void cellTakesANumberOnly_data();
    void cellTakesANumberOnly();
    void everyWayOutOfTheEditorIsRefused_data();
    void everyWayOutOfTheEditorIsRefused();
    void placingTheEditorKeepsACellWithoutANumber();
    void factorMustBeANumber_data();
    void factorMustBeANumber();
    void editedCellsAreCounted();
    void tabLeavesTheGridAtItsEnds();
    void enterAndF2OpenAndCloseTheEditor();
    void buttonsHaveAccessKeys();

private:
    void Open();
    QLineEdit* EditCell(int row, int column, const QString& typed);
    void AddFurtherBlocks();
    void ChooseYear(int key);
    QPoint CellCentre(int row, int column) const;

    // Members are destroyed in reverse order, so the grid, which is built from the other two, goes
    // first. Keep it declared last.
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ClimateGrid> m_grid;
};

// Gives each function and each data row its own session, so an edit or a changed month line in one
// test cannot reach the next.
void ClimateGridTest::init()
{
    m_session = std::make_unique<Session>();
    m_session->Cycle.ClimateUnitCaptions = kDefaultClimateUnitCaptions;
    m_dialogs = std::make_unique<ScriptedDialogs>();
    auto& data = m_session->DataSet;
    // The second number is February's length. With 28 the page fills 365 rows, 2 to 366, although
    // the table below holds one more day; row 367 then stays empty, and several tests rely on
    // that.
    data.ClimateLines[1] = "31 28 31 30 31 30 31 31 30 31 30 31  1";
    // Every day gets the same five values, picked to cover a whole number, a decimal, a text that
    // is no number, a negative number and an empty cell. Index k lands in grid row k + 2, so D1 is
    // in row 2.
    for (int k = 0; k < kClimateTableRows; ++k)
        data.ClimateTable[static_cast<std::size_t>(k)] = {
            "D" + std::to_string(k + 1), "2", "4.4", "N/A", "-1.5", ""};
}

// Runs after a failed test function too. An answer still queued here means a question the test
// expected was never asked.
void ClimateGridTest::cleanup()
{
    m_dialogs->CheckAllAnswersUsed();
    // The grid must go now: init replaces the session and the dialogs first, and a grid left over
    // would outlive the objects it was made from.
    m_grid.reset();
}

// Builds the page from the session as it is at this moment, so a test must change the data set
// before calling this. After m_grid.reset() it can be called again in the same test.
void ClimateGridTest::Open()
{
    m_grid = std::make_unique<ClimateGrid>(*m_session, *m_dialogs);
    m_grid->Load();
    m_grid->show();
    // Clicks and focus need a window that is really shown. A failure here leaves Open alone; the
    // calling test function still runs on.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

// Clicks a cell and types into the editor that comes over it.
QLineEdit* ClimateGridTest::EditCell(int row, int column, const QString& typed)
{
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    // QVERIFY holds a plain return and so cannot stand in a function that returns a value; qFail
    // records the failure, and the code goes on.
    if (!editor->isVisible())
        QTest::qFail("no editor over the cell", __FILE__, __LINE__);
    // Emptying the box first means that an empty typed text leaves an empty box, which is how the
    // tests enter "nothing" in a cell.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, typed);
    return editor;
}

// Turns a page cell into a point for a click on the table's viewport. It takes rows from 2 and
// columns from 1, since the day column is a header and has no item. It scrolls the cell into view
// first, as a cell out of sight has no usable place, so calling it can move the grid:
// CellCentre(5, 2) looks at item (3, 1).
QPoint ClimateGridTest::CellCentre(int row, int column) const
{
    QTableWidget* table = m_grid->Grid();
    table->scrollToItem(table->item(row - 2, column - 1));
    return table->visualItemRect(table->item(row - 2, column - 1)).center();
}

void ClimateGridTest::fillsOneRowPerDay_data()
{
    QTest::addColumn<QString>("monthLine");
    QTest::addColumn<int>("lastFilledRow");
    // Days start in row 2, so day n stands in row n + 1: 365 days end in row 366, 366 days in row
    // 367.
    QTest::newRow("February 28: 365 days") << "31 28 31 30" << 366;
    QTest::newRow("February 29: 366 days") << "31 29 31 30" << 367;
}

void ClimateGridTest::fillsOneRowPerDay()
{
    QFETCH(QString, monthLine);
    QFETCH(int, lastFilledRow);
    m_session->DataSet.ClimateLines[1] = monthLine.toStdString();
    Open();
    QCOMPARE(m_grid->windowTitle(), QString("Quilvan - [Climate Data]"));
    QCOMPARE(m_grid->CellText(0, 1), QString("Rainfall"));
    QCOMPARE(m_grid->CellText(1, 2), QString("(Langleys)"));
    QCOMPARE(m_grid->CellText(0, 5), QString("Wind Speed"));
    QCOMPARE(m_grid->CellText(2, 0), QString("D1"));
    QCOMPARE(m_grid->CellText(2, 3), QString("N/A"));
    QCOMPARE(m_grid->CellText(lastFilledRow, 0), QString("D%1").arg(lastFilledRow - 1));
    // With 366 days the last row of the grid is filled, and no empty row remains to look at.
    if (lastFilledRow < 367)
        QCOMPARE(m_grid->CellText(367, 0), QString());
    // The first day's rainfall is current; the editor waits hidden.
    QCOMPARE(m_grid->CurrentRow(), 2);
    QCOMPARE(m_grid->CurrentColumn(), 1);
    QVERIFY(!m_grid->findChild<QLineEdit*>("Text1")->isVisible());
}

void ClimateGridTest::freshEnterDataGridIsEmpty()
{
    // A data set as constructed, in place of the one init filled. The rows looked at reach from
    // the first day to the last, and column 0 is included so that no day label appears either.
    m_session->DataSet = InputDataSet();
    Open();
    for (const int row : {2, 200, 338, 367})
        for (int c = 0; c < 6; ++c)
            QCOMPARE(m_grid->CellText(row, c), QString());
}

void ClimateGridTest::clickingACellPlacesTheEditor()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(5, 2));
    QCOMPARE(m_grid->CurrentRow(), 5);
    QCOMPARE(m_grid->CurrentColumn(), 2);
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    QVERIFY(editor->isVisible());
    QVERIFY(editor->hasFocus());
    // Item (3, 1) is the clicked cell (5, 2) in the table's own counting.
    const QRect cell = table->visualItemRect(table->item(3, 1));
    // The cell's rectangle is in viewport coordinates and the editor's is in those of its parent,
    // so the corner is mapped before the two are compared.
    QCOMPARE(editor->geometry(),
             QRect(table->viewport()->mapTo(editor->parentWidget(), cell.topLeft()), cell.size()));
    // Placing the editor rewrites the cell as its two-decimal value.
    QCOMPARE(editor->text(), QString("4.4"));
    QCOMPARE(m_grid->CellText(5, 2), QString("4.40"));
    // Moving the pointer over the window's own background hides it.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, m_grid->height() - 3), m_grid->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_grid.get(), &move);
    // It may close here because its text is a number. With a text the cell refuses, the same
    // movement leaves it open, as everyWayOutOfTheEditorIsRefused checks.
    QVERIFY(!editor->isVisible());
}

void ClimateGridTest::typingUpdatesTheCellAtEveryKey()
{
    Open();
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    editor->selectAll();
    // An empty box is no number: the cell keeps the value it had.
    QTest::keyClick(editor, Qt::Key_Delete);
    // The value kept is the one from when the editor was placed, 2, which the click had already
    // rewritten as 2.00.
    QCOMPARE(m_grid->CellText(3, 1), QString("2.00"));
    QTest::keyClick(editor, '1');
    QCOMPARE(m_grid->CellText(3, 1), QString("1.00"));
    QTest::keyClick(editor, '2');
    QCOMPARE(m_grid->CellText(3, 1), QString("12.00"));
    QTest::keyClicks(editor, ".5");
    QCOMPARE(editor->text(), QString("12.5"));
    QCOMPARE(m_grid->CellText(3, 1), QString("12.50"));
    QTest::keyClick(editor, 'x');
    // "12.5x" is no number, and the cell falls back to the value it had when the editor was
    // placed, 2.00, not to the last good one, 12.50. Taking the x away makes the text count again.
    QCOMPARE(m_grid->CellText(3, 1), QString("2.00"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(m_grid->CellText(3, 1), QString("12.50"));
}

void ClimateGridTest::mouseOnTheScrollBarsHidesTheEditor()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    QVERIFY(editor->isVisible());
    QScrollBar* vertical = table->verticalScrollBar();
    QTest::mouseClick(vertical, Qt::LeftButton, {}, QPoint(vertical->width() / 2, vertical->height() / 2));
    QVERIFY(!editor->isVisible());
    // The editor has to be open again, or the check on the second scroll bar would pass without
    // proving anything.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    QVERIFY(editor->isVisible());
    // All columns fit, so this bar is not on screen (titleRowsAsLaidOut checks that); QTest hands
    // the click to the widget it is given all the same.
    QScrollBar* horizontal = table->horizontalScrollBar();
    QTest::mouseClick(horizontal, Qt::LeftButton, {},
                      QPoint(horizontal->width() / 2, horizontal->height() / 2));
    QVERIFY(!editor->isVisible());
}

void ClimateGridTest::multiplyTheSelectedBlock()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    // Rainfall to vapour pressure of days 1 and 2: 2, 4.4 and N/A in each row.
    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 2), true);
    TypeInto(m_grid->findChild<QLineEdit*>("scalefactor"), "1.5");
    Click(m_grid.get(), "cmdcheck");
    // With a factor of 1.5, 2 becomes 3.00 and 4.4 becomes 6.60, while N/A counts as 0 and becomes
    // 0.00. Row 4 lies outside the block and keeps its text as read, without decimals.
    for (const int row : {2, 3}) {
        QCOMPARE(m_grid->CellText(row, 1), QString("3.00"));
        QCOMPARE(m_grid->CellText(row, 2), QString("6.60"));
        QCOMPARE(m_grid->CellText(row, 3), QString("0.00"));
    }
    QCOMPARE(m_grid->CellText(4, 1), QString("2"));
    // The current cell comes back and the editor lies over it.
    QCOMPARE(m_grid->CurrentRow(), 2);
    QCOMPARE(m_grid->CurrentColumn(), 1);
    QVERIFY(m_grid->findChild<QLineEdit*>("Text1")->isVisible());
}

void ClimateGridTest::multiplyWithAnEmptyFactor()
{
    Open();
    m_grid->Grid()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 2), true);
    m_grid->findChild<QLineEdit*>("scalefactor")->clear();
    // An empty factor is passed over without a message: no answer is queued, and a question would
    // fail the test.
    Click(m_grid.get(), "cmdcheck");
    QCOMPARE(m_grid->CellText(2, 2), QString("4.4"));
    QCOMPARE(m_grid->CellText(3, 1), QString("2"));
    // The placed editor rewrites the current cell as any placement does.
    QCOMPARE(m_grid->CellText(2, 1), QString("2.00"));
    QVERIFY(m_grid->findChild<QLineEdit*>("Text1")->isVisible());
}

void ClimateGridTest::resetRestoresTheFilledRowsOnly()
{
    Open(); // February 28: row 367 lies outside the filled rows
    // The cell is made current and the editor placed by direct calls, without a click, so this
    // test does not depend on scrolling or on where the mouse lands.
    m_grid->SetCurrentCell(10, 4);
    m_grid->PlaceCellEditor();
    TypeInto(m_grid->findChild<QLineEdit*>("Text1"), "99");
    m_grid->SetCurrentCell(367, 4);
    m_grid->PlaceCellEditor();
    TypeInto(m_grid->findChild<QLineEdit*>("Text1"), "7");
    QCOMPARE(m_grid->CellText(10, 4), QString("99.00"));
    Click(m_grid.get(), "cmdSet");
    QCOMPARE(m_grid->CellText(10, 4), QString("-1.5"));
    // The reset refills the 365 rows that came from the data set. Row 367 is not among them, so
    // what was typed there survives.
    QCOMPARE(m_grid->CellText(367, 4), QString("7.00"));
    // Row 10 is day 9, index 8 in the table. The edit never reached the data set, and so the reset
    // had the old text to return to.
    QCOMPARE(m_session->DataSet.ClimateTable[8][4], std::string("-1.5"));
}

void ClimateGridTest::dayRowsAreWhatTheGridShows()
{
    Open();
    m_grid->SetCurrentCell(2, 5);
    m_grid->PlaceCellEditor();
    TypeInto(m_grid->findChild<QLineEdit*>("Text1"), "3.2");
    const auto rows = m_grid->DayRows();
    // The count is 366 whatever the length of the year; with 365 days the last entry is an empty
    // row, as checked below.
    QCOMPARE(int(rows.size()), 366);
    // The edited cell alone has two decimals. Cells nobody touched come back exactly as read, "2"
    // and not "2.00".
    QCOMPARE(rows[0], (ClimateRow{"D1", "2", "4.4", "N/A", "-1.5", "3.20"}));
    QCOMPARE(rows[364][0], std::string("D365"));
    QCOMPARE(rows[365], ClimateRow{});
}

void ClimateGridTest::help()
{
    Open();
    // The message is asked for during the click itself, so its answer has to be queued beforehand.
    // This holds for every test here that expects a message.
    m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    Click(m_grid.get(), "cmdHelp");
    QCOMPARE(m_dialogs->messages.front().title, QString("Quilvan"));
    QCOMPARE(
        m_dialogs->messages.front().text,
        QString(
            "To change the values of any whole column by any percentage, enter the number of the column you "
            "want to change and the percentage (without the percentage sign) you want to increase or "
            "decrease. and then click on CHANGE button.\n\nTo set all the values in the table back to the "
            "original ones, click on SET BACK button.\n\nTo start the quilvan simulation, click on "
            "SIMULATION button."));
}

void ClimateGridTest::editorHidesWhenTheCurrentCellMovesAnotherWay()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    // A QVERIFY that fails inside the lambda returns from the lambda only; the test is marked
    // failed but goes on.
    const auto clickCell = [&](int row, int column) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
        QVERIFY(editor->isVisible());
    };
    // A column title moves the current cell: the editor must not stay over
    // the old cell and write into the new one.
    clickCell(5, 1);
    // Table column 3 is the page's column 4. The point lies 5 pixels inside the title, clear of
    // the edge where a drag would resize the column.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->columnViewportPosition(3) + 5, 5));
    QVERIFY(!editor->isVisible());
    // The title click moves the current cell to the top of that column. Its text is still as read:
    // neither the editor's 2.00 nor a rewritten -1.50 has gone into it.
    QCOMPARE(m_grid->CellText(2, 4), QString("-1.5"));
    // The keys move it too.
    clickCell(5, 1);
    // The key goes to the table, not to the editor, which would take it as a key of its own.
    QTest::keyClick(table, Qt::Key_Down);
    QVERIFY(!editor->isVisible());
    // Scrolling moves the cells away beneath it.
    clickCell(5, 1);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 40);
    QVERIFY(!editor->isVisible());
}

void ClimateGridTest::titleRowsAsLaidOut()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    QHeaderView* header = table->horizontalHeader();
    // Two title rows of 300 twips: the title centred in the first, the unit
    // in the second, a line between them.
    QCOMPARE(header->height(), TwipsToPixels(600));
    const QImage picture = header->grab().toImage();
    const int left = header->sectionViewportPosition(0), width = header->sectionSize(0);
    // Four pixels are cut off at each side so that the section's borders do not count as ink.
    // Exactly two runs must remain, the title and the unit; the line between them has to stay
    // lighter than the limit InkRunMiddles uses, or it would add a run or join one.
    const auto ink = InkRunMiddles(picture, QRect(left + 4, 0, width - 8, header->height()));
    QCOMPARE(ink.size(), std::size_t(2));
    // At 15 twips to a pixel each title row is 20 pixels high. The first covers pixels 0 to 19
    // with its middle at 9.5, the second 20 to 39 with its middle at 29.5.
    QVERIFY2(std::abs(ink[0] - 9.5) <= 1.5, qPrintable(QString::number(ink[0])));
    QVERIFY2(std::abs(ink[1] - 29.5) <= 1.5, qPrintable(QString::number(ink[1])));
    // Reads one pixel column beside the text. Pixel 12 gives the background, and the line may lie
    // on either side of the boundary, at 19 or 20, but must be more than 20 levels darker.
    const auto grey = [&](int y) { return qGray(picture.pixel(left + 3, y)); };
    QVERIFY2(grey(19) < grey(12) - 20 || grey(20) < grey(12) - 20, "no line between the title rows");
    // The six columns fit: no sideways scroll bar, the days scroll.
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    QVERIFY(table->verticalScrollBar()->isVisible());
}

void ClimateGridTest::resetHidesTheEditor()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(3, 2));
    TypeInto(editor, "9");
    QCOMPARE(m_grid->CellText(3, 2), QString("9.00"));
    Click(m_grid.get(), "cmdSet");
    // The text is back as read, 4.4. Had the editor been placed again, as after Multiply, the cell
    // would show 4.40.
    QCOMPARE(m_grid->CellText(3, 2), QString("4.4"));
    QVERIFY(!editor->isVisible());
}

// Makes a data set of four years, to be called before Open. The years differ in length, with 365,
// 3, 2 and 1 day rows, so rows left over from a longer year would show, and the letter of the day
// labels (D, E, F, G) tells which year a row came from.
void ClimateGridTest::AddFurtherBlocks()
{
    auto& data = m_session->DataSet;
    data.ClimateLines[0] = "Year 1";
    const std::string common = "31 28 31 30 31 30 31 31 30 31 30 31  1";
    data.FurtherClimateBlocks = {
        {"Year 2", common, {"E1 20 40 N/A 5 6", "E2 21 41 8 5 6", "E3 22 42 8 5 6"}},
        {"Year 3", "31 29 31 30 31 30 31 31 30 31 30 31  1", {"F1 1 2 3 4 5", "F2 1 2 3 4 5"}},
        {"Year 4", common, {"G1 0 0 0 0 0"}}};
}

// Chooses another year with the keys, as a user does with the box closed.
void ClimateGridTest::ChooseYear(int key)
{
    // The box exists only when there are several blocks, so AddFurtherBlocks must have run before
    // Open. Down and Up go one year on and back, and Home goes to the first.
    auto* box = m_grid->findChild<QComboBox*>("cboYear");
    box->setFocus();
    QTest::keyClick(box, static_cast<Qt::Key>(key));
}

void ClimateGridTest::yearBoxOnlyWithSeveralBlocks()
{
    Open();
    // Searched by type without a name, so that no combo box of any kind may be there.
    QCOMPARE(m_grid->findChild<QComboBox*>(), nullptr);
    const QSize oneBlockSize = m_grid->size();
    QList<QRect> places;
    for (const char* name :
         {"grdClim", "SSPanel1", "SSPanel2", "cmdcheck", "scalefactor", "cmdSet", "cmdHelp", "cmdCont"})
        places << m_grid->findChild<QWidget*>(name)->geometry();
    // The window with one block goes before the data set changes; its places and size, noted
    // above, are compared with those of the second window.
    m_grid.reset();

    AddFurtherBlocks();
    Open();
    auto* box = m_grid->findChild<QComboBox*>("cboYear");
    QVERIFY(box && box->isVisible());
    QStringList titles;
    for (int i = 0; i < box->count(); ++i)
        titles << box->itemText(i);
    QCOMPARE(titles, QStringList({"Year 1", "Year 2", "Year 3", "Year 4"}));
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(m_grid->findChild<QLabel*>("lblYear")->text(), QString("Year"));
    // The box stands right of the grid; nothing of the grid's window moves.
    QList<QRect> placesNow;
    for (const char* name :
         {"grdClim", "SSPanel1", "SSPanel2", "cmdcheck", "scalefactor", "cmdSet", "cmdHelp", "cmdCont"})
        placesNow << m_grid->findChild<QWidget*>(name)->geometry();
    QCOMPARE(placesNow, places);
    QCOMPARE(m_grid->height(), oneBlockSize.height());
    QVERIFY(m_grid->width() > oneBlockSize.width());
    QVERIFY(box->geometry().left() > m_grid->findChild<QWidget*>("SSPanel2")->geometry().right());
    QVERIFY(m_grid->rect().contains(box->geometry()));
    QCOMPARE(m_grid->CellText(2, 0), QString("D1"));
}

void ClimateGridTest::yearBoxChoosesTheBlockShown()
{
    AddFurtherBlocks();
    // A copy to compare with at the end, since the session's own blocks must come through all the
    // edits unchanged.
    const auto asRead = m_session->DataSet.FurtherClimateBlocks;
    Open();
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    // Edit block 1, then show block 2: its own rows, nothing left of block 1.
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(4, 1));
    TypeInto(editor, "9");
    ChooseYear(Qt::Key_Down);
    // Blocks are counted from 0, so Year 2 is block 1 here, while the comments in this test count
    // from 1.
    QCOMPARE(m_grid->ShownBlock(), 1);
    QVERIFY(!editor->isVisible());
    QCOMPARE(m_grid->CellText(2, 0), QString("E1"));
    QCOMPARE(m_grid->CellText(2, 3), QString("N/A"));
    QCOMPARE(m_grid->CellText(4, 2), QString("42"));
    // Year 2 has three days, in rows 2 to 4. From row 5 on, the day labels of the 365-day year
    // before must have been cleared.
    for (const int row : {5, 100, 366, 367})
        QCOMPARE(m_grid->CellText(row, 0), QString());
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    TypeInto(editor, "7");
    QCOMPARE(m_grid->CellText(3, 1), QString("7.00"));

    // Block 3: Multiply acts on the rows shown.
    ChooseYear(Qt::Key_Down);
    QCOMPARE(m_grid->CellText(2, 0), QString("F1"));
    m_grid->Grid()->setRangeSelected(QTableWidgetSelectionRange(0, 4, 1, 4), true);
    TypeInto(m_grid->findChild<QLineEdit*>("scalefactor"), "2");
    Click(m_grid.get(), "cmdcheck");
    // Table column 4 is the page's column 5, where both days hold 5; times 2 gives 10.00.
    QCOMPARE(m_grid->CellText(2, 5), QString("10.00"));
    QCOMPARE(m_grid->CellText(3, 5), QString("10.00"));

    // Back to block 2: the edit is kept; Reset restores block 2 as read.
    ChooseYear(Qt::Key_Up);
    QCOMPARE(m_grid->CellText(3, 1), QString("7.00"));
    // Still 6, as read: the multiplication was done on block 3 and must not show in the same
    // column of block 2.
    QCOMPARE(m_grid->CellText(3, 5), QString("6"));
    Click(m_grid.get(), "cmdSet");
    // Day E2 is back at its rainfall as read, 21, in place of the 7.00 typed before.
    QCOMPARE(m_grid->CellText(3, 1), QString("21"));
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(2, 2));
    TypeInto(editor, "3");

    // What the writer gets: block 1 with its edit whichever block is shown,
    // blocks 2 and 3 from the grid, block 4, never shown, as read.
    QCOMPARE(m_grid->DayRows()[2][1], std::string("9.00"));
    // The first block is not in this list, so index 0 is Year 2. The editor is still open with "3"
    // in it, and that edit is included because the cell follows every key.
    const auto further = m_grid->FurtherBlocks();
    QCOMPARE(further.size(), std::size_t(3));
    QCOMPARE(further[0].Title, std::string("Year 2"));
    QCOMPARE(further[0].DayLines.size(), std::size_t(3));
    // Compared field by field, so that the spacing of a rewritten day line does not matter.
    QCOMPARE(SplitClimateLine(further[0].DayLines[0], 6),
             (std::vector<std::string>{"E1", "20", "3.00", "N/A", "5", "6"}));
    QCOMPARE(SplitClimateLine(further[0].DayLines[1], 6),
             (std::vector<std::string>{"E2", "21", "41", "8", "5", "6"}));
    QCOMPARE(SplitClimateLine(further[1].DayLines[1], 6),
             (std::vector<std::string>{"F2", "1", "2", "3", "4", "10.00"}));
    // Compared as a whole: a block that was never shown keeps even the spacing of its lines.
    QCOMPARE(further[2], asRead[2]);
    // The data set keeps the blocks as read.
    QCOMPARE(m_session->DataSet.FurtherClimateBlocks, asRead);

    ChooseYear(Qt::Key_Home);
    QCOMPARE(m_grid->ShownBlock(), 0);
    QCOMPARE(m_grid->CellText(2, 0), QString("D1"));
    // The reset while block 2 was shown left the edit in block 1 alone.
    QCOMPARE(m_grid->CellText(4, 1), QString("9.00"));
    QCOMPARE(m_grid->CellText(366, 0), QString("D365"));
}

// What reaches the screen, not a fresh drawing: a year's cells go in at once,
// and the grid must still be drawn again with them.
void ClimateGridTest::screenShowsTheYearChosen()
{
    AddFurtherBlocks();
    Open();
    QTableWidget* table = m_grid->Grid();
    // Pending paint events are handled first, and then the pixels are taken from the screen, at
    // the part's place within the window. Both pictures compared below are brought to one format,
    // as images of different formats may differ where their colours agree.
    const auto onScreen = [&](QWidget* part) {
        QCoreApplication::processEvents();
        const QPoint at = part->mapTo(m_grid.get(), QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(m_grid->winId(), at.x(), at.y(), part->width(), part->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QWidget* cells = table->viewport();
    QWidget* labels = table->verticalHeader()->viewport();
    const QImage first = onScreen(cells);
    // What the screen shows is the grid drawn afresh, and not the year before.
    for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        ChooseYear(key);
        // The keys lead to Year 2, Year 3 and back to Year 2, so none of the three pictures may
        // equal the one of Year 1. Without this check, a grid that never changed at all would pass
        // the comparison below.
        QVERIFY(onScreen(cells) != first);
        for (QWidget* part : {cells, labels})
            QCOMPARE(onScreen(part), part->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    QCOMPARE(m_grid->CellText(2, 0), QString("E1"));
}

// A cell takes a finite decimal number within the grid's range; anything
// else leaves the cell as it was and keeps the editor open, with a message
// that names the cell when the user goes on (here: Simulation...).
void ClimateGridTest::cellTakesANumberOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cell");    // what the cell shows afterwards
    QTest::addColumn<QString>("message"); // empty: taken
    // Grid row 3 is day D2, and the click that opens the editor has already turned its 2 into
    // 2.00, hence the value in the messages.
    const QString notANumber =
        "The text \"%1\" for Rainfall on day D2 is not a number. Type a number, with a "
        "point for decimals; the cell keeps 2.00.";
    const QString beyond = "The number \"%1\" for Rainfall on day D2 is beyond what the grid holds "
                           "(-999999999999.99 to 999999999999.99); the cell keeps 2.00.";
    QTest::newRow("words") << "abc"
                           << "2.00" << notANumber.arg("abc");
    QTest::newRow("decimal comma") << "2,5"
                                   << "2.00" << notANumber.arg("2,5");
    QTest::newRow("a number then letters") << "12.5x"
                                           << "2.00" << notANumber.arg("12.5x");
    QTest::newRow("hexadecimal") << "0x10"
                                 << "2.00" << notANumber.arg("0x10");
    // A number too large for a double is still told to the user as a number out of range, not as a
    // text that is no number.
    QTest::newRow("beyond a double") << "1e400"
                                     << "2.00" << beyond.arg("1e400");
    // 1e12 is just 0.01 above the largest value a cell holds.
    QTest::newRow("beyond the grid") << "1e12"
                                     << "2.00" << beyond.arg("1e12");
    QTest::newRow("empty")
        << ""
        << "2.00"
        << "Type a number for Rainfall on day D2, with a point for decimals; the cell keeps "
           "2.00.";
    QTest::newRow("the largest") << "-999999999999.99"
                                 << "-999999999999.99"
                                 << "";
    QTest::newRow("exponent") << "-1.5e2"
                              << "-150.00"
                              << "";
    QTest::newRow("blanks around") << " 7 "
                                   << "7.00"
                                   << "";
    // The opposite of an overflow: a number too close to zero for a double is taken and becomes
    // 0.00.
    QTest::newRow("too small to hold") << "1e-400"
                                       << "0.00"
                                       << "";
}

void ClimateGridTest::cellTakesANumberOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, cell);
    QFETCH(QString, message);
    Open();
    QSignalSpy simulation(m_grid.get(), &ClimateGrid::SimulationChosen);
    QLineEdit* editor = EditCell(3, 1, typed);
    QCOMPARE(m_grid->CellText(3, 1), cell);
    // A text the cell does not take shows red as it is typed.
    QCOMPARE(editor->palette().color(QPalette::Text) == QColor(Qt::red), !message.isEmpty());
    // An answer is queued for a refusal alone. Where the text is taken, a question would find the
    // queue empty and fail the test.
    if (!message.isEmpty())
        m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    Click(m_grid.get(), "cmdCont");
    if (message.isEmpty()) {
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(simulation.count(), 1);
        return;
    }
    QCOMPARE(simulation.count(), 0);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.front().title, QString("Error!"));
    QCOMPARE(m_dialogs->messages.front().text, message);
    // The editor stays over its cell with the text, for it to be mended.
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), typed);
    // Asks the page which of its widgets has the focus, which holds even when the window system
    // has not made the window active.
    QCOMPARE(m_grid->focusWidget(), editor);
    QCOMPARE(m_grid->CellText(3, 1), QString("2.00"));
    QCOMPARE(m_grid->DayRows()[1][1], std::string("2.00"));
    // Mended, it goes on.
    TypeInto(editor, "2.5");
    Click(m_grid.get(), "cmdCont");
    // One in all: the refused click sent no signal, and the click after mending sent the first.
    QCOMPARE(simulation.count(), 1);
    QCOMPARE(m_grid->CellText(3, 1), QString("2.50"));
}

// Whichever way the user leaves an editor holding no number, the same
// refusal comes and the editor is back over its cell.
void ClimateGridTest::everyWayOutOfTheEditorIsRefused_data()
{
    QTest::addColumn<QString>("way");
    // Each name selects a branch in the test. "another year" is the final else, so a name added
    // here without a branch of its own would run as that one.
    for (const char* way :
         {"Enter", "arrow key", "another cell", "a column title", "scrolling", "Multiply", "another year"})
        QTest::newRow(way) << QString(way);
}

void ClimateGridTest::everyWayOutOfTheEditorIsRefused()
{
    QFETCH(QString, way);
    // Needed for "another year", as the year box is there only with several blocks; the other ways
    // work on the first year as usual.
    AddFurtherBlocks();
    Open();
    QTableWidget* table = m_grid->Grid();
    QLineEdit* editor = EditCell(5, 2, "abc");
    // One answer for one refusal. A way out that asked twice would fail on the second question.
    m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    if (way == "Enter") {
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (way == "arrow key") {
        QTest::keyClick(table, Qt::Key_Down);
    } else if (way == "another cell") {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(7, 4));
    } else if (way == "a column title") {
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(table->columnViewportPosition(3) + 5, 5));
    } else if (way == "scrolling") {
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 40);
    } else if (way == "Multiply") {
        TypeInto(m_grid->findChild<QLineEdit*>("scalefactor"), "2");
        Click(m_grid.get(), "cmdcheck");
        QCOMPARE(m_grid->CellText(7, 4), QString("-1.5"));
    } else {
        ChooseYear(Qt::Key_Down);
        // The key has already moved the box on, so after the refusal both the block shown and the
        // box itself must be back at the first year.
        QCOMPARE(m_grid->ShownBlock(), 0);
        QCOMPARE(m_grid->findChild<QComboBox*>("cboYear")->currentIndex(), 0);
    }
    // A refusal from inside a mouse press or a scroll comes right after it.
    QCoreApplication::processEvents();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.front().text,
             QString("The text \"abc\" for Solar Radiation on day D4 is not a number. Type a number, with a "
                     "point for decimals; the cell keeps 4.40."));
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QString("abc"));
    QCOMPARE(m_grid->CurrentRow(), 5);
    QCOMPARE(m_grid->CurrentColumn(), 2);
    QCOMPARE(m_grid->CellText(5, 2), QString("4.40"));
    // Taken after the refusal, because scrolling or a click elsewhere may have moved the cell; the
    // editor has to lie where the cell is now.
    const QRect cell = table->visualItemRect(table->item(3, 1));
    QCOMPARE(editor->geometry(),
             QRect(table->viewport()->mapTo(editor->parentWidget(), cell.topLeft()), cell.size()));
    // The pointer over the window's background leaves it open, and asks nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, m_grid->height() - 3), m_grid->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_grid.get(), &move);
    // No answer is left in the queue, so a second question caused by the movement would fail the
    // test.
    QVERIFY(editor->isVisible());
    // Reset throws the text away with every other edit.
    Click(m_grid.get(), "cmdSet");
    QVERIFY(!editor->isVisible());
    QCOMPARE(m_grid->CellText(5, 2), QString("4.4"));
}

void ClimateGridTest::placingTheEditorKeepsACellWithoutANumber()
{
    Open();
    // N/A and an empty cell are not made 0.00 by a click; going on asks nothing.
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(2, 3));
    QCOMPARE(m_grid->CellText(2, 3), QString("N/A"));
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(2, 5));
    QCOMPARE(m_grid->CellText(2, 5), QString());
    // A text that is unchanged since the editor was placed is accepted even when it is no number.
    QVERIFY(m_grid->AcceptEditor());
    // What they keep is said when a text is refused there.
    QLineEdit* editor = EditCell(2, 5, "x");
    m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    QVERIFY(!m_grid->AcceptEditor());
    QVERIFY2(m_dialogs->messages.back().text.endsWith("; the cell stays empty."),
             qPrintable(m_dialogs->messages.back().text));
    // Back to the text it was placed with: nothing to refuse.
    TypeInto(editor, "");
    // An empty text passes here because the cell was empty when the editor was placed; over a cell
    // with 2.00 the same empty text is refused.
    QVERIFY(m_grid->AcceptEditor());
    // Here the empty text differs from the N/A the editor was placed with, so it is refused.
    EditCell(2, 3, "");
    m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    QVERIFY(!m_grid->AcceptEditor());
    QVERIFY2(m_dialogs->messages.back().text.endsWith("; the cell keeps N/A."),
             qPrintable(m_dialogs->messages.back().text));
    QCOMPARE(m_grid->CellText(2, 3), QString("N/A"));
}

// The factor box takes a number as a cell does, in every locale; a factor
// that would take a cell beyond the grid multiplies nothing.
void ClimateGridTest::factorMustBeANumber_data()
{
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("message");
    const QString notANumber = "The factor \"%1\" is not a number. Type a number, with a point for decimals; "
                               "nothing was multiplied.";
    QTest::newRow("decimal comma") << "0,8" << notANumber.arg("0,8");
    QTest::newRow("words") << "abc" << notANumber.arg("abc");
    QTest::newRow("beyond a double") << "1e400"
                                     << "The factor \"1e400\" is too large for a number.";
    // The factor is a valid number in itself; it is 2 times 1e12 that does not fit. The message
    // names the first cell of the block that would go beyond the range.
    QTest::newRow("a product beyond the grid")
        << "1e12"
        << "Multiplied by 1e12, Rainfall on day D1 would be beyond what the grid holds (-999999999999.99 to "
           "999999999999.99); nothing was multiplied.";
}

void ClimateGridTest::factorMustBeANumber()
{
    QFETCH(QString, factor);
    QFETCH(QString, message);
    // Where "0,8" is how a decimal is written.
    const QLocale before;
    // Under this default a conversion that follows the locale would read "0,8" as 0.8, and the
    // refusal would not come.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Open();
    m_grid->Grid()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    auto* box = m_grid->findChild<QLineEdit*>("scalefactor");
    TypeInto(box, factor);
    m_dialogs->QueueAnswer(Dialogs::Answer::Ok);
    Click(m_grid.get(), "cmdcheck");
    // Put back before the first comparison: a failing QCOMPARE returns at once and would leave the
    // German default to the tests that follow.
    QLocale::setDefault(before);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.front().title, QString("Error!"));
    QCOMPARE(m_dialogs->messages.front().text, message);
    // Neither row changed, and the texts have no added decimals, so not even a part of the block
    // was multiplied before the refusal.
    for (const int row : {2, 3}) {
        QCOMPARE(m_grid->CellText(row, 1), QString("2"));
        QCOMPARE(m_grid->CellText(row, 2), QString("4.4"));
    }
    QCOMPARE(box->text(), factor);
    QCOMPARE(m_grid->focusWidget(), box);
}

void ClimateGridTest::editedCellsAreCounted()
{
    Open(); // February 28: row 367 lies outside the filled rows
    // A click rewrites a number with two decimals: the same value.
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(3, 2));
    QCOMPARE(m_grid->CellText(3, 2), QString("4.40"));
    // The count goes by value and not by text: 4.40 equals the 4.4 that was read.
    QCOMPARE(m_grid->EditedCellCount(), 0);
    EditCell(3, 2, "9");
    m_grid->SetCurrentCell(367, 1); // in the strip where a click hides the editor
    m_grid->PlaceCellEditor();
    TypeInto(m_grid->findChild<QLineEdit*>("Text1"), "1");
    // The cell in row 367 counts too, although no day was read into that row.
    QCOMPARE(m_grid->EditedCellCount(), 2);
    // setRangeSelected adds to what is already selected, so the cells used above are dropped first
    // and the factor reaches the rainfall of days 1 and 2 alone.
    m_grid->Grid()->clearSelection();
    m_grid->Grid()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 0), true);
    TypeInto(m_grid->findChild<QLineEdit*>("scalefactor"), "3");
    Click(m_grid.get(), "cmdcheck");
    // The two cells from before plus the two just multiplied, rows 2 and 3 of column 1.
    QCOMPARE(m_grid->EditedCellCount(), 4);
    Click(m_grid.get(), "cmdSet");
    QCOMPARE(m_grid->EditedCellCount(), 1); // row 367 keeps its edit
}

void ClimateGridTest::tabLeavesTheGridAtItsEnds()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    table->setFocus();
    // Inside the grid Tab moves from cell to cell.
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(m_grid->CurrentColumn(), 2);
    QCOMPARE(m_grid->focusWidget(), table);
    // At the last cell it leaves, forwards.
    m_grid->SetCurrentCell(367, 5);
    QTest::keyClick(table, Qt::Key_Tab);
    QWidget* after = m_grid->focusWidget();
    // A header or the viewport inside the table would not count as having left it.
    QVERIFY(after && after != table && !table->isAncestorOf(after));
    // Shift+Tab at the first cell leaves backwards.
    table->setFocus();
    m_grid->SetCurrentCell(2, 1);
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* before = m_grid->focusWidget();
    QVERIFY(before && before != table && !table->isAncestorOf(before));
    // Ctrl+Tab leaves from any cell; the cell stays current.
    table->setFocus();
    m_grid->SetCurrentCell(100, 3);
    QTest::keyClick(table, Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab must lead to the same widget as Tab from the last cell.
    QCOMPARE(m_grid->focusWidget(), after);
    QCOMPARE(m_grid->CurrentRow(), 100);
}

void ClimateGridTest::enterAndF2OpenAndCloseTheEditor()
{
    Open();
    QTableWidget* table = m_grid->Grid();
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_F2);
    QVERIFY(editor->isVisible());
    QCOMPARE(m_grid->focusWidget(), editor);
    QTest::keyClicks(editor, "5");
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->isVisible());
    QCOMPARE(m_grid->focusWidget(), table);
    // Opening with F2 leaves the text unselected with the cursor at its end, so a 5 typed after
    // the 2 makes 25 and does not replace it.
    QCOMPARE(m_grid->CellText(3, 1), QString("25.00"));
    QTest::keyClick(table, Qt::Key_Right);
    // On the table Return opens the editor, and in the editor it closes it; which happens depends
    // on where the focus is, hence the focus check above.
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QString("4.4"));
}

void ClimateGridTest::buttonsHaveAccessKeys()
{
    Open();
    // The letters must differ from one another: Qt does not click a button whose shortcut is
    // shared with another one.
    const QList<std::pair<const char*, const char*>> keys = {
        {"cmdcheck", "Alt+M"}, {"cmdSet", "Alt+R"}, {"cmdHelp", "Alt+H"}, {"cmdCont", "Alt+S"}};
    for (const auto& [name, key] : keys)
        QCOMPARE(m_grid->findChild<QPushButton*>(name)->shortcut(), QKeySequence(key));
}

// Makes the QApplication that widgets need before running the slots. The moc file is included
// below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(ClimateGridTest)
#include "test_climate_grid.moc"
