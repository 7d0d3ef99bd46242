#include "app/screen_flow.h"
#include "data/data_file.h"
#include "flow_harness.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/screen_helpers.h"
#include "kit/session.h"
#include "pages/parameter_page.h"
#include "scripted_dialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// The macro has to expand to a string literal, since it is joined to the rest of the path at
// compile time. The expected texts of pages 1 and 2 in these tests come from this file.
const QString kTwoLayers = QStringLiteral(QUILVAN_TEST_DATA "/datafile/two_layers.in");

// Collects the texts of Text1 to Text16 in box order, so that a whole page can be compared with
// one list.
QStringList BoxTexts(QWidget* page)
{
    QStringList texts;
    for (int i = 1; i <= 16; ++i) {
        QLineEdit* box = Box(page, QString("Text%1").arg(i));
        // A box that isn't found leaves a marker in its place: the list keeps its 16 entries, and
        // a failed comparison names the box.
        texts << (box ? box->text() : QString("<missing Text%1>").arg(i));
    }
    return texts;
}

// Whether anything darker than the window's grey was drawn inside a rectangle
// given in twips.
bool DrawnIn(QWidget* window, int x, int y, int width, int height)
{
    const QImage image = window->grab().toImage();
    // Clipped to the image, so pixel() is not asked for a point outside it. A rectangle wholly
    // outside leaves an empty area, the loops don't run and the answer is false.
    const QRect area = TwipsRect(x, y, width, height).intersected(image.rect());
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int py = area.top(); py <= area.bottom(); ++py)
        for (int px = area.left(); px <= area.right(); ++px)
            if (qGray(image.pixel(px, py)) < 96)
                return true;
    return false;
}

} // namespace

class PagesTest : public FlowTest {
    Q_OBJECT
private slots:

    void dataFileCycleReadsTheFileOnEveryLoad();
    void enterDataCycleStartsEmptyAndRefusesEmptyBoxes();
    void backOnPage2DiscardsContinueStores();
    void continueRefusesTwoValuesInOneBox_data();
    void continueRefusesTwoValuesInOneBox();
    void continueRefusesWhatIsNoNumber_data();
    void continueRefusesWhatIsNoNumber();
    void slotsNotInUseAreNotChecked();
    void enterPressesTheDefaultButton();
    void unreadableFileReturnsToTheMainWindow_data();
    void unreadableFileReturnsToTheMainWindow();
    void pagesLookAsDesigned();
    void closingAPageEndsTheProgram();
    void busyPointerNests();
    void centreOnScreenLeavesEqualGaps();

private:
    FlowWindow* StartDataFileCycle(const QString& path);
    // Types into a box of page 1..4 of the two-layer file and presses its
    // Continue; checks that it is refused as the pages refuse (one "Error!"
    // box, the page still open with the text, the data set unchanged) and
    // gives the page and the message.
    std::pair<FlowWindow*, QString> RefusedOnContinue(int page, const QString& box, const QString& typed);
};

std::pair<FlowWindow*, QString> PagesTest::RefusedOnContinue(int page, const QString& box,
                                                             const QString& typed)
{
    const char* windows[] = {"frmData", "frmData2", "frmData3", "frmData4"};
    const char* continues[] = {"cmdCon", "cmdContinue", "cmdCont", "cmdConti"};
    StartDataFileCycle(kTwoLayers);
    for (int p = 1; p < page; ++p)
        Click(OnlyWindow(windows[p - 1]), continues[p - 1]);
    FlowWindow* window = OnlyWindow(windows[page - 1]);
    if (!window)
        return {nullptr, QString()};
    TypeInto(Box(window, box), typed);
    const InputDataSet before = m_run->session.DataSet;
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, continues[page - 1]);
    const auto& messages = m_run->dialogs.messages;
    const bool refused = messages.size() == 1 && messages.front().title == "Error!" &&
                         messages.front().icon == Dialogs::Icon::None &&
                         OnlyWindow(windows[page - 1]) == window && Box(window, box)->text() == typed &&
                         m_run->session.DataSet == before;
    if (!refused)
        return {nullptr, messages.empty() ? QString() : messages.front().text};
    return {window, messages.front().text};
}

FlowWindow* PagesTest::StartDataFileCycle(const QString& path)
{
    // Queued before the click, because the click on cmdFile is what asks for the name.
    m_run->dialogs.QueueFileName(path);
    Click(OnlyWindow("frmInput1"), "cmdFile");
    return OnlyWindow("frmData");
}

void PagesTest::dataFileCycleReadsTheFileOnEveryLoad()
{
    FlowWindow* page1 = StartDataFileCycle(kTwoLayers);
    QVERIFY(page1);
    QCOMPARE(page1->windowTitle(), QString("Quilvan - [Input Data 1]"));
    const QStringList fileValues = {"45.123",  "15.000",  "180.000", "15.0",   "0.999", "0.01138",
                                    "73.490",  "1.013",   "0.240",   "980.0",  "0.400", "5.500",
                                    "115.000", "140.000", "285.000", "315.000"};
    QCOMPARE(BoxTexts(page1), fileValues);
    // The climate line count is part of the cycle, not of the data set, and is filled by the same
    // read.
    QCOMPARE(m_run->session.Cycle.ClimateLineCount, qint16(5));

    // Replaces the file's "45.123". The page alone holds the new text until Continue stores it.
    TypeInto(Box(page1, "Text1"), "60");
    Click(page1, "cmdCon");
    QCOMPARE(m_run->session.DataSet.Latitude, std::string("60"));
    FlowWindow* page2 = OnlyWindow("frmData2");
    QVERIFY(page2);
    QCOMPARE(Box(page2, "Text1")->text(), QString("8.000"));
    QCOMPARE(Box(page2, "Text16")->text(), QString("3.000"));

    TypeInto(Box(page2, "Text1"), "9.5");
    Click(page2, "cmdContinue");
    // Two changes are now in the data set, latitude "60" and leaf length "9.5"; the way back below
    // shows what becomes of them.
    QCOMPARE(m_run->session.DataSet.LeafLength, std::string("9.5"));

    // Back from page 3 shows the changed value; back to page 1 the file is
    // read anew and replaces every change.
    Click(OnlyWindow("frmData3"), "cmdBack");
    QCOMPARE(Box(OnlyWindow("frmData2"), "Text1")->text(), QString("9.5"));
    Click(OnlyWindow("frmData2"), "cmdBack");
    // Fetched again, since the earlier pointer belongs to the window that was left by Continue.
    page1 = OnlyWindow("frmData");
    QCOMPARE(BoxTexts(page1), fileValues);
    // Leaf length belongs to page 2, yet loading page 1 has already put it back from "9.5" to the
    // file's "8.000": the read replaces the whole data set, not just the values of the page on
    // show.
    QCOMPARE(m_run->session.DataSet.LeafLength, std::string("8.000"));
    Click(page1, "cmdCon");
    QCOMPARE(Box(OnlyWindow("frmData2"), "Text1")->text(), QString("8.000"));
}

void PagesTest::enterDataCycleStartsEmptyAndRefusesEmptyBoxes()
{
    // Values left by an earlier cycle stay in the data set.
    m_run->session.DataSet.Latitude = "52.1";
    m_run->session.DataSet.LeafLength = "8";
    Click(OnlyWindow("frmInput1"), "cmdEdit");
    QCOMPARE(m_run->session.Cycle.Mode, StartMode::EnterData);
    FlowWindow* page1 = OnlyWindow("frmData");
    QVERIFY(page1);
    QCOMPARE(BoxTexts(page1), QStringList(QVector<QString>(16).toList()));
    // An empty box in use is refused, the first one named; nothing is stored.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(page1, "cmdCon");
    QCOMPARE(m_run->dialogs.messages.size(), 1);
    QCOMPARE(m_run->dialogs.messages.front().title, QString("Error!"));
    QCOMPARE(
        m_run->dialogs.messages.front().text,
        QString("The box \"Watershed Latitude (degree)\" is empty. Type a number there, with a point for "
                "decimals."));
    QCOMPARE(OnlyWindow("frmData"), page1);
    QCOMPARE(page1->focusWidget(), Box(page1, "Text1"));
    QCOMPARE(m_run->session.DataSet.Latitude, std::string("52.1"));
    FillEmptyBoxes(page1, "1");
    Click(page1, "cmdCon");
    QCOMPARE(m_run->session.DataSet.Latitude, std::string("1"));
    QCOMPARE(m_run->session.DataSet.Gravity, std::string("1"));
    // Page 2 shows what the data set holds.
    QCOMPARE(Box(OnlyWindow("frmData2"), "Text1")->text(), QString("8"));
}

void PagesTest::backOnPage2DiscardsContinueStores()
{
    Click(OnlyWindow("frmInput1"), "cmdEdit");
    FillEmptyBoxes(OnlyWindow("frmData"), "1");
    Click(OnlyWindow("frmData"), "cmdCon");
    FlowWindow* page2 = OnlyWindow("frmData2");
    TypeInto(Box(page2, "Text6"), "1.7");
    Click(page2, "cmdBack");
    QCOMPARE(m_run->session.DataSet.MinStomatalResSummer, std::string());
    // Page 1 of an Enter-Data cycle stays empty when it is shown again.
    FlowWindow* page1 = OnlyWindow("frmData");
    QCOMPARE(Box(page1, "Text1")->text(), QString());
    FillEmptyBoxes(page1, "1");
    Click(page1, "cmdCon");
    page2 = OnlyWindow("frmData2");
    QCOMPARE(Box(page2, "Text6")->text(), QString());
    FillEmptyBoxes(page2, "2");
    TypeInto(Box(page2, "Text6"), "-1.5E2");
    TypeInto(Box(page2, "Text16"), " 3 ");
    Click(page2, "cmdContinue");
    QCOMPARE(m_run->session.DataSet.MinStomatalResSummer, std::string("-1.5E2"));
    // Stored without the blanks around it, which the file would not keep.
    QCOMPARE(m_run->session.DataSet.LitterResistance, std::string("3"));
    QVERIFY(OnlyWindow("frmData3"));
}

// A box in use that holds no number refuses Continue on every page: the
// first such box is named, the page stays as typed and the data set keeps
// what it held. The "N/A" of the layers and values not in use stays.
void PagesTest::continueRefusesWhatIsNoNumber_data()
{
    QTest::addColumn<int>("page"); // 1 to 4
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused"); // the box named, which gets the focus
    const QString notANumber =
        "The value \"%1\" of %2 is not a number. Type a number, with a point for decimals.";
    const QString empty = "The box %1 is empty. Type a number there, with a point for decimals.";
    const QString slope = "\"Average Watershed Slope (degree)\"";
    QTest::newRow("page 1, words") << 1 << "Text2"
                                   << "abc" << notANumber.arg("abc", slope) << QString("Text2");
    QTest::newRow("page 1, empty") << 1 << "Text2"
                                   << "" << empty.arg(slope) << QString("Text2");
    QTest::newRow("page 1, blanks") << 1 << "Text2"
                                    << "   " << empty.arg(slope) << QString("Text2");
    QTest::newRow("page 1, a number then letters")
        << 1 << "Text2"
        << "1.5x" << notANumber.arg("1.5x", slope) << QString("Text2");
    QTest::newRow("page 1, hexadecimal") << 1 << "Text2"
                                         << "0x10" << notANumber.arg("0x10", slope) << QString("Text2");
    QTest::newRow("page 1, beyond a double")
        << 1 << "Text2"
        << "1e400"
        << "The value \"1e400\" of " + slope + " is too large for a number." << QString("Text2");
    QTest::newRow("page 2, N/A") << 2 << "Text16"
                                 << "N/A" << notANumber.arg("N/A", "\"Litter Resistance (days)\"")
                                 << QString("Text16");
    QTest::newRow("page 3, layer 2 in use")
        << 3 << "Text27"
        << "abc" << notANumber.arg("abc", "\"Soil Porosity\", layer 2") << QString("Text27");
    QTest::newRow("page 3, N/A in layer 1")
        << 3 << "Text19"
        << "N/A" << notANumber.arg("N/A", "\"Soil Layer Thickness (cm)\", layer 1") << QString("Text19");
    QTest::newRow("page 3, the count")
        << 3 << "Text1"
        << "2abc" << notANumber.arg("2abc", "\"Number of Soil Layers\"") << QString("Text1");
    QTest::newRow("page 4, value 3 of layer 1")
        << 4 << "Text8"
        << "" << empty.arg("\"Soil Water\", value 3, layer 1") << QString("Text8");
    QTest::newRow("page 4, the count")
        << 4 << "Text1"
        << "five" << notANumber.arg("five", "\"Number of Values of Soil water Potential:\"")
        << QString("Text1");
    // A count raised over values the file marks as not in use: they are in use now.
    QTest::newRow("page 4, count raised over N/A")
        << 4 << "Text1"
        << "6" << notANumber.arg("N/A", "\"Soil Water\", value 6, layer 1") << QString("Text11");
}

void PagesTest::continueRefusesWhatIsNoNumber()
{
    QFETCH(int, page);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    const auto [window, text] = RefusedOnContinue(page, box, typed);
    QVERIFY2(window, qPrintable(text));
    QCOMPARE(text, message);
    QCOMPARE(window->focusWidget(), Box(window, focused));
}

// The slots of layers and values beyond the counts are not in use: what
// they hold, "N/A" as the pages put it, goes on unchecked.
void PagesTest::slotsNotInUseAreNotChecked()
{
    StartDataFileCycle(kTwoLayers);
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    FlowWindow* page3 = OnlyWindow("frmData3");
    TypeInto(Box(page3, "Text1"), "1");
    TypeInto(Box(page3, "Text20"), "");                     // thickness of layer 2
    QCOMPARE(Box(page3, "Text28")->text(), QString("N/A")); // porosity of layer 3
    Click(page3, "cmdCont");
    FlowWindow* page4 = OnlyWindow("frmData4");
    QVERIFY(page4);
    QCOMPARE(m_run->session.DataSet.LayerThickness[1], std::string());
    TypeInto(Box(page4, "Text1"), "3");
    TypeInto(Box(page4, "Text9"), "unused"); // value 4 of layer 1
    Click(page4, "cmdConti");
    QVERIFY(OnlyWindow("frmClim"));
    QVERIFY(m_run->dialogs.messages.isEmpty());
}

// A value that would be two items of its file line (a comma or a blank
// inside) refuses Continue on every page: the page stays as typed and the
// data set keeps what it held.
void PagesTest::continueRefusesTwoValuesInOneBox_data()
{
    // The page number picks the window and its Continue button, "box" is the field typed into, and
    // "named" is how the message has to refer to it, with layer and value number where the page
    // has them.
    QTest::addColumn<int>("page"); // 1 to 4
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("named");
    QTest::newRow("page 1, decimal comma") << 1 << "Text2"
                                           << "2,5"
                                           << "\"Average Watershed Slope (degree)\"";
    // The leading blank alone would be trimmed away; the one before ".5" is what makes this two
    // values.
    QTest::newRow("page 1, blank inside") << 1 << "Text3"
                                          << " 2 .5"
                                          << "\"Average Watershed Aspect (degree)\"";
    QTest::newRow("page 2, words") << 2 << "Text16"
                                   << "3 days"
                                   << "\"Litter Resistance (days)\"";
    QTest::newRow("page 3, layer 2") << 3 << "Text27"
                                     << "0,45"
                                     << "\"Soil Porosity\", layer 2";
    QTest::newRow("page 3, the count") << 3 << "Text1"
                                       << "2 1"
                                       << "\"Number of Soil Layers\"";
    QTest::newRow("page 4, value 3 of layer 1") << 4 << "Text8"
                                                << "0,2"
                                                << "\"Soil Water\", value 3, layer 1";
}

void PagesTest::continueRefusesTwoValuesInOneBox()
{
    QFETCH(int, page);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, named);
    const auto [window, text] = RefusedOnContinue(page, box, typed);
    QVERIFY2(window, qPrintable(text));
    QCOMPARE(text, "The value \"" + typed.trimmed() + "\" of " + named +
                       " is not one number. Use a point for decimals, and no comma or blank inside a value.");
}

void PagesTest::enterPressesTheDefaultButton()
{
    Click(OnlyWindow("frmInput1"), "cmdEdit");
    FlowWindow* page1 = OnlyWindow("frmData");
    FillEmptyBoxes(page1, "1");
    TypeInto(Box(page1, "Text3"), "135");
    QTest::keyClick(Box(page1, "Text3"), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_run->session.DataSet.Aspect, std::string("135"));
    FlowWindow* page2 = OnlyWindow("frmData2");
    QVERIFY(page2);
    // With the focus on Back, Enter presses Back.
    auto* back = page2->findChild<QPushButton*>("cmdBack");
    back->setFocus();
    QTest::keyClick(back, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(OnlyWindow("frmData"));
}

void PagesTest::unreadableFileReturnsToTheMainWindow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QByteArray() << "cannot be opened";
    QTest::newRow("layer count above 5")
        << QByteArray("0 0 0\r\n7\r\n") << "line 2: the layer count 7 is above 5";
    QTest::newRow("truncated") << QByteArray("0 0 0\r\n0\r\n 1 \r\n")
                               << "line 4: the file ends before the line of MiscBlockTitle (the misc block)";
}

void PagesTest::unreadableFileReturnsToTheMainWindow()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    // The default data file is looked for in the program folder, so pointing that at a temporary
    // folder lets each row supply its own default.in.
    m_run->session.ProgramFolderPath = folder.path().toStdString();
    const QString path = folder.filePath("default.in");
    if (!content.isEmpty()) {
        // The file object lives in this block only: its end closes the file and flushes the bytes
        // before the click reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A data set from an earlier read stays as it was.
    QVERIFY(ReadDataFile(kTwoLayers.toStdString(), m_run->session.DataSet).has_value());
    // A failed read must not leave a half-filled data set, so the whole set is compared with this
    // copy afterwards.
    const InputDataSet before = m_run->session.DataSet;
    FlowWindow* oldMain = OnlyWindow("frmInput1");
    // A marker that loading the main window overwrites. If it were still there at the end, the old
    // window would merely have stayed open.
    m_run->session.Cycle.ClimateUnitCaptions[0] = "(changed)";

    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(oldMain, "cmdDef");
    QCOMPARE(m_run->dialogs.messages.size(), 1);
    const auto& message = m_run->dialogs.messages.front();
    QCOMPARE(message.title, QString("Quilvan"));
    QVERIFY2(message.text.contains(path), qPrintable(message.text));
    QVERIFY2(message.text.contains(problem), qPrintable(message.text));
    QVERIFY(m_run->session.DataSet == before);
    // A fresh main window: its load set the captions again.
    FlowWindow* main = OnlyWindow("frmInput1");
    QVERIFY(main);
    QCOMPARE(m_run->session.Cycle.ClimateUnitCaptions[0], std::string("(cm)"));
    // Returning to the main window must not count as the end of the program.
    QCOMPARE(m_run->ends, 0);
}

void PagesTest::pagesLookAsDesigned()
{
    FlowWindow* page1 = StartDataFileCycle(kTwoLayers);
    QVERIFY(page1);
    auto* next = page1->findChild<QPushButton*>("cmdCon");
    QVERIFY(next->isDefault());
    QVERIFY(!page1->findChild<QPushButton*>("cmdBack"));
    // Every control shows whole inside the window.
    for (auto* child : page1->findChildren<QWidget*>())
        QVERIFY2(page1->rect().contains(child->geometry()), qPrintable(child->objectName()));
    // The unit texts are drawn between labels and boxes: "(C" and its degree
    // sign in the temperature row, "(g/cm" in the density row.
    QVERIFY(DrawnIn(page1, 3470, 1560, 170, 200));
    // The strip starts 50 twips higher than the one for "(C", since the degree sign is raised.
    QVERIFY(DrawnIn(page1, 3650, 1510, 100, 120));
    QVERIFY(DrawnIn(page1, 3200, 1860, 400, 200));
    auto* page = qobject_cast<ParameterPage*>(page1);
    QVERIFY(page);
    // Pixels show that something is drawn but not what, so the wording of the units is compared
    // through their readings.
    QCOMPARE(page->UnitReadings(),
             QStringList({"(C°)", "(g/cm³)", "(cm/s²)", "(m²/m²)", "(m²/m²)", "(cal/g°K)", "(g/cm s)"}));
    QVERIFY(DrawnIn(page1, 3650, 3330, 100, 100)); // the raised "2" of gravity
    // Nothing is drawn where no unit stands (the latitude row).
    QVERIFY(!DrawnIn(page1, 3870, 600, 200, 285));

    Click(page1, "cmdCon");
    FlowWindow* page2 = OnlyWindow("frmData2");
    QCOMPARE(page2->windowTitle(), QString("Quilvan - [Input Data 2]"));
    QVERIFY(page2->findChild<QPushButton*>("cmdContinue")->isDefault());
    // Enter must go forward from page 2, so Continue is the default even though Back is there too.
    QVERIFY(!page2->findChild<QPushButton*>("cmdBack")->isDefault());
    for (auto* child : page2->findChildren<QWidget*>())
        QVERIFY2(page2->rect().contains(child->geometry()), qPrintable(child->objectName()));
    QVERIFY(DrawnIn(page2, 3900, 960, 250, 200));  // " (cm"
    QVERIFY(DrawnIn(page2, 4480, 1230, 100, 100)); // the raised "2"
}

void PagesTest::closingAPageEndsTheProgram()
{
    Click(OnlyWindow("frmInput1"), "cmdEdit");
    OnlyWindow("frmData")->close();
    // Closing a page by its frame isn't the same as Back: the flow ends once and no main window
    // comes up in its place.
    QCOMPARE(m_run->ends, 1);
    QVERIFY(VisibleWindows().isEmpty());
}

void PagesTest::busyPointerNests()
{
    QCOMPARE(BusyDepth(), qint16(0));
    // An override cursor that is already set, so the test can tell restoring the former pointer
    // from merely clearing it.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    BeginBusy();
    BeginBusy();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The depth goes from 2 to 1, so the wait cursor has to stay; the second EndBusy brings back
    // the I-beam.
    EndBusy();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndBusy();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    EndBusy(); // one too many does no harm
    QCOMPARE(BusyDepth(), qint16(0));
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    QCOMPARE(SavedMousePointer(), qint16(Qt::IBeamCursor));
    // Override cursors form a stack that belongs to the application, so one left here would carry
    // over into the tests that follow.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void PagesTest::centreOnScreenLeavesEqualGaps()
{
    Click(OnlyWindow("frmInput1"), "cmdEdit");
    FlowWindow* page1 = OnlyWindow("frmData");
    const QRect screen = page1->screen()->geometry();
    const QRect frame = page1->frameGeometry();
    QVERIFY(qAbs((frame.left() - screen.left()) - (screen.right() - frame.right())) <= 1);
    QVERIFY(qAbs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())) <= 1);
    // The main window is not centred: it opens at its designed place.
    FillEmptyBoxes(page1, "1");
    Click(page1, "cmdCon");
    QCOMPARE(OnlyWindow("frmData2")->frameGeometry().center().x(), screen.center().x());
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(PagesTest)
#include "test_pages.moc"
