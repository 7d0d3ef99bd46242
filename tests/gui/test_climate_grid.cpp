/*
 * Drives the climate grid window on its own, without the screen flow, and reads back what the
 * cells show. init() fills the data set, a test may still change it, and Open() then builds, loads
 * and shows the grid, so changes come before that call. Tests count cells as the grid does, with
 * titles in rows 0 and 1 and the day in column 0. Several checks rest on one difference: a loaded
 * value stays as written, while a cell the editor was placed on shows two decimals.
 */
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "scripted_dialogs.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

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

private:
    // Builds the window from the session as it stands, so call it after any change to the data.
    void Open();
    QPoint CellCentre(int row, int column) const;

    // Members are destroyed from the last to the first, so the grid goes before the session and
    // the dialogs it was given.
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ClimateGrid> m_grid;
};

void ClimateGridTest::init()
{
    m_session = std::make_unique<Session>();
    m_session->Cycle.ClimateUnitCaptions = kDefaultClimateUnitCaptions;
    m_dialogs = std::make_unique<ScriptedDialogs>();
    auto& data = m_session->DataSet;
    // The second number is February's length and decides how many days are filled: 28 here, so
    // 365, although all rows of the table below get data.
    data.ClimateLines[1] = "31 28 31 30 31 30 31 31 30 31 30 31  1";
    for (int k = 0; k < kClimateTableRows; ++k)
        data.ClimateTable[static_cast<std::size_t>(k)] = {
            "D" + std::to_string(k + 1), "2", "4.4", "N/A", "-1.5", ""};
}

void ClimateGridTest::cleanup()
{
    m_dialogs->CheckAllAnswersUsed();
    // init() replaces the session and the dialogs for the next test, so the grid that was built on
    // them has to go first.
    m_grid.reset();
}

void ClimateGridTest::Open()
{
    m_grid = std::make_unique<ClimateGrid>(*m_session, *m_dialogs);
    m_grid->Load();
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

// Gives the point in viewport coordinates, so clicks go to table->viewport(). Grid cell (5, 2) is
// table item (3, 1): the two title rows and the day column are taken off.
QPoint ClimateGridTest::CellCentre(int row, int column) const
{
    QTableWidget* table = m_grid->Grid();
    // Scrolling first brings the item into the viewport; the rectangle of an item further down
    // would lie outside it and the click would miss.
    table->scrollToItem(table->item(row - 2, column - 1));
    return table->visualItemRect(table->item(row - 2, column - 1)).center();
}

void ClimateGridTest::fillsOneRowPerDay_data()
{
    QTest::addColumn<QString>("monthLine");
    QTest::addColumn<int>("lastFilledRow");
    // Day 1 stands in row 2, so day n stands in row n + 1: 365 days end in row 366 and 366 days in
    // row 367.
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
    // Row 367 exists in both cases; in a year of 365 days it has to stay blank even though the
    // data set holds a D366.
    if (lastFilledRow < 367)
        QCOMPARE(m_grid->CellText(367, 0), QString());
    // The first day's rainfall is current; the editor waits hidden.
    QCOMPARE(m_grid->CurrentRow(), 2);
    QCOMPARE(m_grid->CurrentColumn(), 1);
    QVERIFY(!m_grid->findChild<QLineEdit*>("Text1")->isVisible());
}

void ClimateGridTest::freshEnterDataGridIsEmpty()
{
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
    const QRect cell = table->visualItemRect(table->item(3, 1));
    // geometry() is relative to the editor's parent, while the cell's rectangle is relative to the
    // viewport, so the corner is mapped across first.
    QCOMPARE(editor->geometry(),
             QRect(table->viewport()->mapTo(editor->parentWidget(), cell.topLeft()), cell.size()));
    // Placing the editor rewrites the cell as its two-decimal value.
    QCOMPARE(editor->text(), QString("4.4"));
    QCOMPARE(m_grid->CellText(5, 2), QString("4.40"));
    // Moving the pointer over the window's own background hides it.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, m_grid->height() - 3), m_grid->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the window, so no child widget gets the move first and the real pointer
    // plays no part.
    QApplication::sendEvent(m_grid.get(), &move);
    QVERIFY(!editor->isVisible());
}

void ClimateGridTest::typingUpdatesTheCellAtEveryKey()
{
    Open();
    QTest::mouseClick(m_grid->Grid()->viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    auto* editor = m_grid->findChild<QLineEdit*>("Text1");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    // An empty editor counts as zero, and the keys that follow give the cell a new two-decimal
    // value each time: 1.00, 12.00, then 12.50.
    QCOMPARE(m_grid->CellText(3, 1), QString("0.00"));
    QTest::keyClick(editor, '1');
    QCOMPARE(m_grid->CellText(3, 1), QString("1.00"));
    QTest::keyClick(editor, '2');
    QCOMPARE(m_grid->CellText(3, 1), QString("12.00"));
    QTest::keyClicks(editor, ".5");
    QCOMPARE(editor->text(), QString("12.5"));
    QCOMPARE(m_grid->CellText(3, 1), QString("12.50"));
    QTest::keyClick(editor, 'x');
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
    // The editor is brought back first, so that the second check tests the horizontal bar and not
    // the hiding above.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    QVERIFY(editor->isVisible());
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
    for (const int row : {2, 3}) {
        // With the factor 1.5, 2 becomes 3.00 and 4.4 becomes 6.60; N/A counts as 0 and turns into
        // 0.00. Row 4 lies outside the block and keeps its loaded 2.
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
    Click(m_grid.get(), "cmdcheck");
    // Without a factor nothing is multiplied: 4.4 keeps its one decimal, where a pass over the
    // block would have written two.
    QCOMPARE(m_grid->CellText(2, 2), QString("4.4"));
    QCOMPARE(m_grid->CellText(3, 1), QString("2"));
    // The placed editor rewrites the current cell as any placement does.
    QCOMPARE(m_grid->CellText(2, 1), QString("2.00"));
    QVERIFY(m_grid->findChild<QLineEdit*>("Text1")->isVisible());
}

void ClimateGridTest::resetRestoresTheFilledRowsOnly()
{
    Open(); // February 28: row 367 lies outside the filled rows
    m_grid->SetCurrentCell(10, 4);
    m_grid->PlaceCellEditor();
    TypeInto(m_grid->findChild<QLineEdit*>("Text1"), "99");
    m_grid->SetCurrentCell(367, 4);
    m_grid->PlaceCellEditor();
    TypeInto(m_grid->findChild<QLineEdit*>("Text1"), "7");
    QCOMPARE(m_grid->CellText(10, 4), QString("99.00"));
    Click(m_grid.get(), "cmdSet");
    QCOMPARE(m_grid->CellText(10, 4), QString("-1.5"));
    QCOMPARE(m_grid->CellText(367, 4), QString("7.00"));
    // Grid row 10 is table entry 8, as the two title rows are not stored. After the reset the
    // typed 99 is in neither the grid nor the session.
    QCOMPARE(m_session->DataSet.ClimateTable[8][4], std::string("-1.5"));
}

void ClimateGridTest::dayRowsAreWhatTheGridShows()
{
    Open();
    m_grid->SetCurrentCell(2, 5);
    m_grid->PlaceCellEditor();
    TypeInto(m_grid->findChild<QLineEdit*>("Text1"), "3.2");
    const auto rows = m_grid->DayRows();
    QCOMPARE(int(rows.size()), 366);
    // Cells come back as shown: the edited one as 3.20, the untouched ones as loaded, without two
    // decimals.
    QCOMPARE(rows[0], (ClimateRow{"D1", "2", "4.4", "N/A", "-1.5", "3.20"}));
    QCOMPARE(rows[364][0], std::string("D365"));
    // Even with 365 days the list has 366 entries, the last of them blank.
    QCOMPARE(rows[365], ClimateRow{});
}

void ClimateGridTest::help()
{
    Open();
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
    const auto clickCell = [&](int row, int column) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
        QVERIFY(editor->isVisible());
    };
    // A column title moves the current cell: the editor must not stay over
    // the old cell and write into the new one.
    clickCell(5, 1);
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->columnViewportPosition(3) + 5, 5));
    QVERIFY(!editor->isVisible());
    // Table column 3 is grid column 4. Its first row still reads -1.5 and not -1.50, so the editor
    // was not placed there.
    QCOMPARE(m_grid->CellText(2, 4), QString("-1.5"));
    // The keys move it too.
    clickCell(5, 1);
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
    const auto ink = InkRunMiddles(picture, QRect(left + 4, 0, width - 8, header->height()));
    // Has to hold before ink[0] and ink[1] are read; QCOMPARE leaves the test when it fails.
    QCOMPARE(ink.size(), std::size_t(2));
    // Each title row is 20 pixels high: pixel rows 0 to 19 have their middle at 9.5 and rows 20 to
    // 39 at 29.5. The text may sit up to 1.5 pixels off.
    QVERIFY2(std::abs(ink[0] - 9.5) <= 1.5, qPrintable(QString::number(ink[0])));
    QVERIFY2(std::abs(ink[1] - 29.5) <= 1.5, qPrintable(QString::number(ink[1])));
    // Looks 3 pixels in from the left, outside the strip searched for text, and wants pixel row 19
    // or 20 more than 20 levels darker than row 12.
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
    // Back to 4.4 as loaded, not 4.40: the editor is hidden and not placed on the cell again,
    // unlike after a multiplication.
    QCOMPARE(m_grid->CellText(3, 2), QString("4.4"));
    QVERIFY(!editor->isVisible());
}

QTEST_MAIN(ClimateGridTest)
#include "test_climate_grid.moc"
