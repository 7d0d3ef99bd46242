/*
 * Walks the input pages up to the soil layers page (frmData3) or the soil water page (frmData4)
 * and checks how a count typed there reshapes the page's boxes and what Continue accepts. Boxes
 * are found by number, so small helpers turn a layer and a value into a box name. The flow has two
 * routes with different rules: in data entry a count is checked and applied as it is typed, while
 * after opening a file only Continue judges it. A file name or an answer is queued before the
 * click or key that asks for it.
 */
#include "app/screen_flow.h"
#include "flow_harness.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/session.h"
#include "scripted_dialogs.h"

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

const QString kTwoLayers = QStringLiteral(QUILVAN_TEST_DATA "/datafile/two_layers.in");
const QString NA = QStringLiteral("N/A");

// The texts of layer column L of the soil layers page, root boxes included.
QStringList LayerColumn(QWidget* page, int layer)
{
    QStringList texts;
    // Each quantity has one box per layer, numbered in a run of five, so layer 3 of the run from
    // Text19 is 19 + 3 - 1 = Text21.
    for (const int first : {19, 26, 33, 40, 47})
        texts << Box(page, QString("Text%1").arg(first + layer - 1))->text();
    // Root boxes are read for layers 1 and 2 alone (Text54, Text55, Text58, Text59). Columns 1 and
    // 2 therefore give seven texts and the others five, and callers compare with lists of exactly
    // these lengths.
    if (layer <= 2)
        for (const int first : {54, 58})
            texts << Box(page, QString("Text%1").arg(first + layer - 1))->text();
    return texts;
}

void FillAll(QWidget* page, const QString& text)
{
    // Text1 holds the count on both pages. It is left out because a change of its text can reshape
    // the very columns that are being filled.
    for (auto* box : page->findChildren<QLineEdit*>())
        if (box->objectName() != "Text1")
            box->setText(text);
}

// The soil water page's box of value v and layer l, in the first or second table.
QLineEdit* TableBox(QWidget* page, bool potential, int value, int layer)
{
    // Nine boxes a layer, one layer after the other: the first table runs from Text6 to Text50,
    // the second from Text53 to Text97. Value 5 of layer 2 in the second table is 53 + 9 + 4 =
    // Text66. Value and layer count from 1, and a value of 10 would land in the next layer's row
    // without any error.
    return Box(page, QString("Text%1").arg((potential ? 53 : 6) + 9 * (layer - 1) + (value - 1)));
}

QString Cell(QWidget* page, int value, int layer, bool potential = false)
{
    return TableBox(page, potential, value, layer)->text();
}

} // namespace

class SoilPagesTest : public FlowTest {
    Q_OBJECT
private slots:

    void layerCountReshapesColumns_data();
    void layerCountReshapesColumns();
    void countOutOfRangeIsRefusedAsTyped_data();
    void countOutOfRangeIsRefusedAsTyped();
    void layerCountChangesNothingInAFileCycle();
    void threeLayersCopyLayer3IntoLayers4And5();
    void layerContinueChecksTheRoundedCount_data();
    void layerContinueChecksTheRoundedCount();
    void soilWaterRowsBeyondTheActiveLayers();
    void noRowIsMarkedWithFiveLayers();
    void valueCountReshapesColumns();
    void valueContinueChecksTheRoundedCount_data();
    void valueContinueChecksTheRoundedCount();
    void boxesShowTheStartOfTheirText();

private:
    FlowWindow* OpenSoilLayersPage(bool fromFile);
    FlowWindow* OpenSoilWaterPage(const QString& layerCount);
};

FlowWindow* SoilPagesTest::OpenSoilLayersPage(bool fromFile)
{
    // The two routes differ in more than the button. The data entry route has to fill the boxes of
    // each page before moving on, while the file brings its own values.
    if (fromFile) {
        m_run->dialogs.QueueFileName(kTwoLayers);
        Click(OnlyWindow("frmInput1"), "cmdFile");
    } else {
        Click(OnlyWindow("frmInput1"), "cmdEdit");
        FillEmptyBoxes(OnlyWindow("frmData"), "1");
    }
    Click(OnlyWindow("frmData"), "cmdCon");
    if (!fromFile)
        FillEmptyBoxes(OnlyWindow("frmData2"), "1");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    return OnlyWindow("frmData3");
}

FlowWindow* SoilPagesTest::OpenSoilWaterPage(const QString& layerCount)
{
    FlowWindow* page3 = OpenSoilLayersPage(false);
    // The count is typed before the filling, because typing it empties columns 2 up to the count
    // and would discard what had been filled in there.
    TypeInto(Box(page3, "Text1"), layerCount);
    FillEmptyBoxes(page3, "1");
    Click(page3, "cmdCont");
    return OnlyWindow("frmData4");
}

void SoilPagesTest::layerCountReshapesColumns_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("emptied"); // columns 2..emptied empty, the rest N/A
    for (int k = 1; k <= 5; ++k)
        QTest::addRow("%d", k) << QString::number(k) << k;
}

void SoilPagesTest::layerCountReshapesColumns()
{
    QFETCH(QString, count);
    QFETCH(int, emptied);
    FlowWindow* page = OpenSoilLayersPage(false);
    // One known text in the boxes shows afterwards which of them the count emptied, which it set
    // to N/A and which it left alone.
    FillAll(page, "7");
    TypeInto(Box(page, "Text1"), count);
    QCOMPARE(LayerColumn(page, 1), QStringList(7, "7")); // layer 1 is never touched
    // With the count 3, columns 2 and 3 come out empty and columns 4 and 5 hold N/A. With 1,
    // columns 2 to 5 are all N/A.
    for (int layer = 2; layer <= 5; ++layer)
        QCOMPARE(LayerColumn(page, layer), QStringList(layer == 2 ? 7 : 5, layer <= emptied ? "" : NA));
    // Typing the same count again empties the columns anew.
    Box(page, "Text26")->setText("typed");
    TypeInto(Box(page, "Text1"), count);
    QCOMPARE(Box(page, "Text27")->text(), emptied >= 2 ? QString() : NA);
    QVERIFY(m_run->dialogs.messages.isEmpty());
}

void SoilPagesTest::layerCountChangesNothingInAFileCycle()
{
    FlowWindow* page = OpenSoilLayersPage(true);
    QCOMPARE(Box(page, "Text1")->text(), QString("2"));
    QCOMPARE(Box(page, "Text20")->text(), QString("20.000")); // thickness of layer 2
    QCOMPARE(Box(page, "Text28")->text(), NA);                // porosity of layer 3
    QCOMPARE(Box(page, "Text10")->text(), QString("0.060"));
    // In data entry 9 would be refused with a message and 1 would put N/A into layer 2. Here
    // neither happens, so the thickness read from the file is still there at the end.
    TypeInto(Box(page, "Text1"), "9");
    TypeInto(Box(page, "Text1"), "1");
    QVERIFY(m_run->dialogs.messages.isEmpty());
    QCOMPARE(Box(page, "Text20")->text(), QString("20.000"));
}

void SoilPagesTest::threeLayersCopyLayer3IntoLayers4And5()
{
    FlowWindow* page = OpenSoilLayersPage(false);
    TypeInto(Box(page, "Text1"), "3");
    // Each layer 3 box gets its own number as its text, so a value found later in layer 4 or 5
    // tells which box it was copied from: 35 can only come from Text35.
    for (const int first : {19, 26, 33, 40, 47})
        Box(page, QString("Text%1").arg(first + 2))->setText(QString::number(first + 2));
    FillEmptyBoxes(page, "1");
    Click(page, "cmdCont");
    const InputDataSet& data = m_run->session.DataSet;
    // The data set counts layers from 0, so index 2 is layer 3 as typed, and indexes 3 and 4 are
    // the copies in layers 4 and 5.
    QCOMPARE(data.LayerThickness[2], std::string("21"));
    QCOMPARE(data.LayerThickness[3], std::string("21"));
    QCOMPARE(data.LayerThickness[4], std::string("21"));
    QCOMPARE(data.FieldCapacity[4], std::string("35"));
    QCOMPARE(data.InitialWater[3], std::string("42"));
    // Not every quantity is copied: porosity and conductivity keep the N/A that the count 3 put
    // into layers 4 and 5.
    QCOMPARE(data.Porosity[3], std::string("N/A"));
    QCOMPARE(data.SatConductivity[4], std::string("N/A"));
    QCOMPARE(m_run->session.Cycle.ActiveLayerCount, qint16(3));
    // Back from page 4 shows the copied values.
    Click(OnlyWindow("frmData4"), "Command1");
    page = OnlyWindow("frmData3");
    // Text22 and Text23 are the thickness of layers 4 and 5 (19 + 3 and 19 + 4).
    QCOMPARE(Box(page, "Text22")->text(), QString("21"));
    QCOMPARE(Box(page, "Text23")->text(), QString("21"));
}

void SoilPagesTest::layerContinueChecksTheRoundedCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("accepted");
    // Halves go to the even neighbour, so both 1.5 and 2.5 give 2. The rounded number has to lie
    // from 1 to 5: 0.5 falls to 0 and 5.5 rises to 6, and both are refused. An empty text counts
    // as 0, and a number too large for 16 bits stops at 32767 instead of wrapping round into the
    // valid range.
    QTest::newRow("1.5 gives 2") << "1.5" << 2 << true;
    QTest::newRow("2.5 gives 2") << "2.5" << 2 << true;
    QTest::newRow("0.5 gives 0") << "0.5" << 0 << false;
    QTest::newRow("5.5 gives 6") << "5.5" << 6 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("beyond 16 bits") << "1E9" << 32767 << false;
}

void SoilPagesTest::layerContinueChecksTheRoundedCount()
{
    QFETCH(QString, count);
    QFETCH(int, active);
    QFETCH(bool, accepted);
    FlowWindow* page = OpenSoilLayersPage(true); // a file cycle: no typing checks
    TypeInto(Box(page, "Text1"), count);
    // A second box is changed along with the count, to show that the page's other values reach the
    // data set even when the count is refused.
    Box(page, "Text13")->setText("0.125");
    if (!accepted)
        m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(page, "cmdCont");
    // The data set keeps the count as it was typed, such as 1.5. The rounded number goes into
    // ActiveLayerCount alone, and both are stored before the count is judged.
    QCOMPARE(m_run->session.DataSet.SoilLayerCount, count.toStdString());
    QCOMPARE(m_run->session.DataSet.SoilNetEnergyFlux, std::string("0.125"));
    QCOMPARE(int(m_run->session.Cycle.ActiveLayerCount), active);
    if (accepted) {
        QVERIFY(OnlyWindow("frmData4"));
    } else {
        QCOMPARE(m_run->dialogs.messages.front().title, QString("Error!"));
        QCOMPARE(m_run->dialogs.messages.front().text,
                 QString("The specified number of soil layers must be within the min and max values."));
        QCOMPARE(m_run->dialogs.messages.front().icon, Dialogs::Icon::None);
        QCOMPARE(OnlyWindow("frmData3"), page);
    }
}

void SoilPagesTest::soilWaterRowsBeyondTheActiveLayers()
{
    // From the file: two layers with values in both tables; five layers shown.
    m_run->dialogs.QueueFileName(kTwoLayers);
    Click(OnlyWindow("frmInput1"), "cmdFile");
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    FlowWindow* page3 = OnlyWindow("frmData3");
    // The file has two layers. Lowering the count to 1 makes layer 2 inactive while its values are
    // still in the data set, which is the case this test needs.
    TypeInto(Box(page3, "Text1"), "1");
    Click(page3, "cmdCont");
    FlowWindow* page4 = OnlyWindow("frmData4");
    QCOMPARE(page4->windowTitle(), QString("Quilvan - [Input Data 4]"));
    QCOMPARE(Box(page4, "Text1")->text(), QString("5"));
    QCOMPARE(Cell(page4, 1, 1), QString("0.450"));
    QCOMPARE(Cell(page4, 1, 2), NA); // layer 2 holds values in the data set
    QCOMPARE(Cell(page4, 1, 2, true), NA);
    // Continue writes the shown texts back, so the N/A of the inactive layer replaces the values
    // the file had there. Indexes are value first, then layer: [0][1] is value 1 of layer 2.
    Click(page4, "cmdConti");
    QCOMPARE(m_run->session.DataSet.SoilWater[0][1], std::string("N/A"));
    QCOMPARE(m_run->session.DataSet.SoilWaterPotential[0][1], std::string("N/A"));
    QCOMPARE(m_run->session.DataSet.SoilWater[0][0], std::string("0.450"));
    QVERIFY(OnlyWindow("frmClim"));
}

void SoilPagesTest::noRowIsMarkedWithFiveLayers()
{
    // Put into the session before the first page opens, so the soil water page has something to
    // show in layer 5. The two cells are value 1 in the first table and value 9 in the second, the
    // last box of all (Text97).
    m_run->session.DataSet.SoilWater[0][4] = "0.1";
    m_run->session.DataSet.SoilWaterPotential[8][4] = "-9";
    FlowWindow* page = OpenSoilWaterPage("5");
    QCOMPARE(Cell(page, 1, 5), QString("0.1"));
    QCOMPARE(Cell(page, 9, 5, true), QString("-9"));
}

void SoilPagesTest::valueCountReshapesColumns()
{
    FlowWindow* page = OpenSoilWaterPage("2");
    FillAll(page, "7");
    TypeInto(Box(page, "Text1"), "5");
    for (const bool potential : {false, true}) {
        for (int layer = 1; layer <= 5; ++layer) {
            for (int value = 1; value <= 9; ++value) {
                // With two active layers and the count 5, values 1 to 3 keep their text in every
                // row, and values 6 to 9 become N/A in every row. Values 4 and 5 are emptied in
                // layers 1 and 2 only, so inactive layers keep the 7 there.
                QString expected = "7";
                if (value >= 6)
                    expected = NA;
                else if (value >= 4)
                    expected = layer <= 2 ? QString() : QString("7");
                QCOMPARE(Cell(page, value, layer, potential), expected);
            }
        }
    }
    // Three: Value4 to Value9 are N/A in every row, discarding what was typed.
    TableBox(page, false, 4, 1)->setText("typed");
    TypeInto(Box(page, "Text1"), "3");
    // One table is looked at for each layer: the first for layers 1, 3 and 5, the second for
    // layers 2 and 4.
    for (int layer = 1; layer <= 5; ++layer)
        for (int value = 4; value <= 9; ++value)
            QCOMPARE(Cell(page, value, layer, layer % 2 == 0), NA);
    QCOMPARE(Cell(page, 3, 1), QString("7"));
    // A blank before the count, or a decimal part: no change.
    TableBox(page, false, 4, 1)->setText("kept");
    // Had either text been taken as a count, value 4 of layer 1 would have been emptied, as the
    // count 5 did above. The kept text shows that only a bare digit reshapes.
    Box(page, "Text1")->setText(" 5"); // pasted whole
    Box(page, "Text1")->setText("4.0");
    QCOMPARE(Cell(page, 4, 1), QString("kept"));
    QVERIFY(m_run->dialogs.messages.isEmpty());
}

void SoilPagesTest::countOutOfRangeIsRefusedAsTyped_data()
{
    // Page 3 takes the layer count, page 4 the value count.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("typed");
    // An empty message marks a text that is accepted.
    QTest::addColumn<QString>("message");
    QTest::newRow("layers 6") << 3 << "6"
                              << "Columns number must be less than 6!";
    QTest::newRow("layers 0") << 3 << "0"
                              << "Columns number must be Great than 0!";
    QTest::newRow("layers minus") << 3 << "-"
                                  << "Columns number must be Great than 0!";
    QTest::newRow("layers letter") << 3 << "x"
                                   << "Columns number must be Great than 0!";
    QTest::newRow("layers blank before 3: accepted, no reshape") << 3 << " 3"
                                                                 << "";
    QTest::newRow("layers 3.0: accepted, no reshape") << 3 << "3.0"
                                                      << "";
    QTest::newRow("values 1") << 4 << "1"
                              << "Columns number must be greater than 2!";
    QTest::newRow("values 2") << 4 << "2"
                              << "Columns number must be greater than 2!";
    // The first key leaves a valid 3, so the single message comes from the 5 that makes it 35.
    QTest::newRow("values 35: refused at the second key") << 4 << "35"
                                                          << "Columns number must be less than 10!";
}

void SoilPagesTest::countOutOfRangeIsRefusedAsTyped()
{
    QFETCH(int, page);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    FlowWindow* window = page == 3 ? OpenSoilLayersPage(false) : OpenSoilWaterPage("2");
    if (page == 3)
        FillAll(window, "7");
    if (message.isEmpty()) {
        // Pasted whole: typed key by key, a leading blank alone is refused.
        Box(window, "Text1")->setText(typed);
        QVERIFY(m_run->dialogs.messages.isEmpty());
        QCOMPARE(Box(window, "Text1")->text(), typed);
    } else {
        m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
        TypeInto(Box(window, "Text1"), typed);
        // Refusing a text also clears the box. Exactly one message means that the clearing is not
        // itself refused as an invalid count.
        QCOMPARE(m_run->dialogs.messages.size(), 1);
        QCOMPARE(m_run->dialogs.messages.front().title, QString("Error"));
        QCOMPARE(m_run->dialogs.messages.front().text, message);
        QCOMPARE(m_run->dialogs.messages.front().icon, Dialogs::Icon::Exclamation);
        QCOMPARE(Box(window, "Text1")->text(), QString());
    }
    // Neither a refused text nor one accepted without reshaping may touch the columns, so the 7 is
    // still in all of them.
    if (page == 3)
        for (int layer = 2; layer <= 5; ++layer)
            QCOMPARE(LayerColumn(window, layer), QStringList(layer == 2 ? 7 : 5, "7"));
}

void SoilPagesTest::valueContinueChecksTheRoundedCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("accepted");
    // The rounded count has to lie from 3 to 9, with halves going to the even neighbour: 4.5 gives
    // 4 and passes, while 2.5 gives 2 and 9.5 gives 10, which are refused.
    QTest::newRow("3.4") << "3.4" << true;
    QTest::newRow("4.5 gives 4") << "4.5" << true;
    QTest::newRow("2.5 gives 2") << "2.5" << false;
    QTest::newRow("9.5 gives 10") << "9.5" << false;
    QTest::newRow("empty") << "" << false;
}

void SoilPagesTest::valueContinueChecksTheRoundedCount()
{
    QFETCH(QString, count);
    QFETCH(bool, accepted);
    // A file cycle, where typing the count checks nothing.
    m_run->dialogs.QueueFileName(kTwoLayers);
    Click(OnlyWindow("frmInput1"), "cmdFile");
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    FlowWindow* page = OnlyWindow("frmData4");
    TypeInto(Box(page, "Text1"), count);
    if (!accepted)
        m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(page, "cmdConti");
    // Stored as typed and not rounded, even when Continue then refuses it and stays on the page.
    QCOMPARE(m_run->session.DataSet.SwpValueCount, count.toStdString());
    if (accepted) {
        QVERIFY(m_run->dialogs.messages.isEmpty());
    } else {
        QCOMPARE(m_run->dialogs.messages.front().title, QString("Error!"));
        QCOMPARE(
            m_run->dialogs.messages.front().text,
            QString("The specified number of values of soil water potential must be within the min and max "
                    "values."));
        QCOMPARE(OnlyWindow("frmData4"), page);
    }
}

void SoilPagesTest::boxesShowTheStartOfTheirText()
{
    m_run->dialogs.QueueFileName(kTwoLayers);
    Click(OnlyWindow("frmInput1"), "cmdFile");
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    FlowWindow* page = OnlyWindow("frmData4");
    // The boxes are measured below, and their widths are settled only once the window has been
    // laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(page));
    // A water potential too long for its box still shows its sign.
    QLineEdit* potential = TableBox(page, true, 5, 1);
    QCOMPARE(potential->text(), QString("-15000.000"));
    // Makes sure that the text really is too wide. If it fitted, the cursor check below would
    // prove nothing about the sign.
    QVERIFY(potential->fontMetrics().horizontalAdvance(potential->text()) >
            potential->contentsRect().width() - 4);
    for (auto* box : page->findChildren<QLineEdit*>()) {
        // A line edit scrolls so that its cursor stays in view, so a cursor at 0 shows the start
        // of the text. Boxes whose text fits may have the cursor anywhere.
        const bool fits = box->fontMetrics().horizontalAdvance(box->text()) < box->contentsRect().width() - 4;
        QVERIFY2(fits || box->cursorPosition() == 0, qPrintable(box->objectName() + ": " + box->text()));
    }
    // Also after the program sets a text.
    potential->setText("-25000.000");
    // QLineEdit::setText leaves the cursor at the end, so the page itself has to move it back to
    // the start after each such change.
    QCOMPARE(potential->cursorPosition(), 0);
}

QTEST_MAIN(SoilPagesTest)
#include "test_soil_pages.moc"
