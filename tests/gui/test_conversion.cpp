/*
 * Drives the conversion dialog and its progress window the way a user does, by clicks and typed
 * text, and checks window titles, labels, messages and the written files. A test normally opens
 * the dialog from the main window, fills in two paths, confirms, and then starts or cancels in the
 * progress window that takes the dialog's place. Message boxes and file dialogs are answered from
 * queues in m_run->dialogs, so an answer has to be queued before the click that needs it. Output
 * goes to a temporary folder and is compared byte for byte with reference files. The last tests
 * check the filter and suffix helpers and the access keys.
 */
#include "app/screen_flow.h"
#include "conversion/conversion_dialog.h"
#include "conversion/conversion_progress_window.h"
#include "flow_harness.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/look.h"
#include "kit/session.h"
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QProgressBar>

#include <memory>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// Ends in a slash, so a file name can be appended directly. The macro must expand to a string
// literal, since it is joined to "/legacy/" at compile time.
const QString kLegacy = QStringLiteral(QUILVAN_TEST_DATA "/legacy/");

// Opened without text mode, so line endings come back untouched and CR LF differs from a bare LF.
// A file that cannot be opened gives the same empty array as an empty one; tests that care about
// absence ask QFile::exists instead.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches only windows that are showing, so a dialog that exists but is hidden gives null. Tests
// use that null to prove a window did not appear.
template <class Window> Window* Visible()
{
    for (FlowWindow* window : VisibleWindows())
        if (auto* found = qobject_cast<Window*>(window))
            return found;
    return nullptr;
}

// A missing window or label yields a text such as "<no LabelTo>", so the comparison fails with a
// readable value instead of dereferencing null.
QString LabelText(QWidget* window, const char* name)
{
    auto* label = window ? window->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString("<no %1>").arg(name);
}

} // namespace

class ConversionTest : public FlowTest {
    Q_OBJECT
protected:
    // Each call replaces the folder, and destroying the old QTemporaryDir deletes its files. Only
    // the path is handed out; m_folder keeps ownership, so the folder lasts until the next call or
    // the end of the test object.
    std::string RunFolder() override
    {
        m_folder = std::make_unique<QTemporaryDir>();
        return m_folder->path().toStdString();
    }

private slots:

    void opensBesideTheMainWindow();
    // Qt Test pairs this with pathChecks by the _data suffix and runs that slot once per row;
    // renaming one of them alone breaks the link.
    void pathChecks_data();
    void pathChecks();
    void browseKeepsItsFileName();
    void convertsAndFinishes();
    void selectedEntriesDecideTheUnits();
    void unknownTypedUnitIsRefused_data();
    void unknownTypedUnitIsRefused();
    void cancelInTheProgressWindowKeepsTheEntries();
    void failedConversionIsReported();
    void convertFileWhileTheProgressWindowIsUp();
    void lastWindowHiddenByItsButtonEndsTheProgram();
    void defaultSuffixes();
    void fileDialogFiltersShowEachNameOnce();
    void progressButtonsHaveTheirOwnAccessKeys();

private:
    ConversionDialog* OpenDialog();
    ConversionProgressWindow* Confirm(const QString& input, const QString& output);

    std::unique_ptr<QTemporaryDir> m_folder;
};

// Gives null when the click shows no dialog, as happens while a progress window is up. A dialog
// cancelled or finished earlier can be opened again this way.
ConversionDialog* ConversionTest::OpenDialog()
{
    Click(m_run->flow->CurrentWindow(), "cmdConv");
    return Visible<ConversionDialog>();
}

// Leaves the units at whatever the dialog holds and stops before the conversion starts, so callers
// can still choose between CommConvert and CommCancel. The result is null if the dialog refused
// the entries. The pause is set to 0 here because callers check the outcome straight after their
// click.
ConversionProgressWindow* ConversionTest::Confirm(const QString& input, const QString& output)
{
    ConversionDialog* dialog = OpenDialog();
    TypeInto(Box(dialog, "Text1"), input);
    TypeInto(Box(dialog, "Text2"), output);
    Click(dialog, "ConvertButton");
    auto* progress = Visible<ConversionProgressWindow>();
    if (progress)
        progress->SetStartPause(0);
    return progress;
}

void ConversionTest::opensBesideTheMainWindow()
{
    ConversionDialog* dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("Quilvan File Conversion"));
    QCOMPARE(VisibleWindows().size(), 2); // the main window stays open
    QCOMPARE(m_run->session.Cycle.Mode, StartMode::None);
    // The two lists run in parallel. "milibar" and "celcius" are the exact texts the boxes show,
    // so correcting them only here makes the test fail.
    const QStringList boxes = {"ComboPrecip", "ComboSolar", "ComboVapor", "ComboAirTemp", "ComboWind"};
    const QStringList first = {"cm", "langley", "milibar", "celcius", "m/s"};
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(dialog->findChild<QComboBox*>(boxes[i])->currentText(), first[i]);
    QCOMPARE(dialog->findChild<QComboBox*>("ComboWind")->count(), 3);
    // Only direct children are compared, because geometry() is relative to the parent and deeper
    // widgets would be measured in another coordinate system. Child windows are skipped since they
    // are placed on the screen.
    for (auto* child : dialog->findChildren<QWidget*>())
        if (!child->isWindow() && child->parentWidget() == dialog)
            QVERIFY2(dialog->rect().contains(child->geometry()), qPrintable(child->objectName()));
}

void ConversionTest::pathChecks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    // With both boxes empty only the input is complained about, which fixes the order of the
    // checks: input first, then output, then equality.
    QTest::newRow("both empty") << ""
                                << ""
                                << "No file to convert!. Please specify a file to convert.";
    QTest::newRow("no output") << "a.set"
                               << ""
                               << "No output file specified.";
    QTest::newRow("same text") << "a.set"
                               << "a.set"
                               << "Output file must be different from Input file!";
    // The second path resolves from legacy/../legacy/./bare_lf.set to legacy/bare_lf.set, so
    // comparing the typed texts alone would miss that both name one file.
    QTest::newRow("two spellings of one file")
        << kLegacy + "bare_lf.set" << kLegacy + "../legacy/./bare_lf.set"
        << "Output file must be different from Input file!";
}

void ConversionTest::pathChecks()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    ConversionDialog* dialog = OpenDialog();
    TypeInto(Box(dialog, "Text1"), input);
    TypeInto(Box(dialog, "Text2"), output);
    // Queued ahead of the click, because the message is raised and answered while the click is
    // being handled.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(dialog, "ConvertButton");
    QCOMPARE(m_run->dialogs.messages.size(), 1);
    QCOMPARE(m_run->dialogs.messages.front().text, message);
    QCOMPARE(m_run->dialogs.messages.front().title, QString()); // the application title
    QCOMPARE(m_run->dialogs.messages.front().icon, Dialogs::Icon::None);
    QVERIFY(dialog->isVisible());
    QCOMPARE(VisibleWindows().size(), 2);
}

void ConversionTest::browseKeepsItsFileName()
{
    ConversionDialog* dialog = OpenDialog();
    TypeInto(Box(dialog, "Text1"), "typed.set");
    // Cancelling does not keep the typed text: the box returns to the last browsed name, which is
    // still empty here, so "typed.set" disappears.
    m_run->dialogs.QueueFileName(QString()); // cancelled at its first use
    Click(dialog, "InputDirBox");
    QCOMPARE(Box(dialog, "Text1")->text(), QString());
    // Use this reference only before the next browse click; that click appends to the list and may
    // move its elements.
    const auto& request = m_run->dialogs.fileRequests.front();
    QCOMPARE(request.title, QString("Select File to Convert:"));
    QCOMPARE(request.filter, QString("Data(*.set;*.dat)|*.set;*.dat|Text(*.txt)|*.txt|All(*.*)|*.*"));
    QCOMPARE(request.defaultExtension, QString("*.set;*.dat"));
    QCOMPARE(request.initialFolder, m_folder->path());
    QVERIFY(!request.mustExist);
    m_run->dialogs.QueueFileName("/data/old.set");
    Click(dialog, "InputDirBox");
    QCOMPARE(Box(dialog, "Text1")->text(), QString("/data/old.set"));
    m_run->dialogs.QueueFileName(QString()); // cancelled later: the last name comes back
    TypeInto(Box(dialog, "Text1"), "typed.set");
    Click(dialog, "InputDirBox");
    // The file dialog is offered the last browsed name, not the "typed.set" now in the box.
    QCOMPARE(m_run->dialogs.fileRequests.last().fileName, QString("/data/old.set"));
    QCOMPARE(Box(dialog, "Text1")->text(), QString("/data/old.set"));

    m_run->dialogs.QueueFileName("/data/new.in");
    Click(dialog, "OutputDirBox");
    QCOMPARE(m_run->dialogs.fileRequests.last().title, QString("Select Output File:"));
    QCOMPARE(m_run->dialogs.fileRequests.last().filter,
             QString("Data(*.in)|*.in|Text(*.txt)|*.txt|All(*.*)|*.*"));
    QCOMPARE(m_run->dialogs.fileRequests.last().defaultExtension, QString("*.in"));
    QCOMPARE(Box(dialog, "Text2")->text(), QString("/data/new.in"));
}

void ConversionTest::convertsAndFinishes()
{
    const QString output = m_folder->filePath("converted.in");
    ConversionProgressWindow* progress = Confirm(kLegacy + "two_layers_crlf.set", output);
    QVERIFY(progress);
    QCOMPARE(progress->windowTitle(), QString("Quilvan: Convertion Progress"));
    // Still two, because the conversion dialog hides when the progress window appears.
    QCOMPARE(VisibleWindows().size(), 2); // the main window and the progress window
    QCOMPARE(LabelText(progress, "LabelFrom"), kLegacy + "two_layers_crlf.set");
    QCOMPARE(LabelText(progress, "LabelTo"), output);
    QCOMPARE(LabelText(progress, "CurOpLabel"), QString("Waiting for a response..."));
    QVERIFY(!progress->findChild<QPushButton*>("EndButton")->isVisible());

    Click(progress, "CommConvert");
    // The file is complete as soon as the click returns, so no waiting is needed. Line endings
    // count in this comparison.
    QCOMPARE(Bytes(output), Bytes(kLegacy + "two_layers_crlf.in"));
    QCOMPARE(LabelText(progress, "CurOpLabel"), QString("Conversion COMPLETED!"));
    QCOMPARE(LabelText(progress, "Label1"), QString("CONVERTED"));
    QCOMPARE(progress->findChild<QProgressBar*>("ProgressPanel")->value(), 100);
    QVERIFY(progress->findChild<QPushButton*>("EndButton")->isVisible());
    QVERIFY(!progress->findChild<QPushButton*>("CommConvert")->isVisible());

    Click(progress, "EndButton");
    QCOMPARE(VisibleWindows().size(), 1);
    QCOMPARE(VisibleWindows().front()->objectName(), QString("frmInput1"));
    // After OK the next dialog starts empty.
    ConversionDialog* again = OpenDialog();
    QCOMPARE(Box(again, "Text1")->text(), QString());
}

void ConversionTest::selectedEntriesDecideTheUnits()
{
    ConversionDialog* dialog = OpenDialog();
    auto* precipitation = dialog->findChild<QComboBox*>("ComboPrecip");
    auto* wind = dialog->findChild<QComboBox*>("ComboWind");
    precipitation->setCurrentIndex(1); // "inch" picked from the list
    wind->setCurrentIndex(2);
    QCOMPARE(dialog->Units().precipitation, 1);
    QCOMPARE(dialog->Units().windSpeed, 2);
    // A typed text that spells an entry, in any case and with blanks around
    // it, is that entry; an empty box is the first.
    wind->setEditText(" ML/Hour ");
    // Back to index 0 first, so that the 1 expected below can only come from the typed "inch" and
    // not from the earlier choice.
    precipitation->setCurrentIndex(0);
    precipitation->setEditText("inch");
    QCOMPARE(dialog->Units().precipitation, 1);
    QCOMPARE(dialog->Units().windSpeed, 1);
    // The index of this box is still 2, since setEditText does not move it; the expected 0 shows
    // that the text decides, not the index.
    wind->setEditText("");
    QCOMPARE(dialog->Units().windSpeed, 0);
    // A standard spelling is its entry; a unit the list lacks converts too.
    wind->setEditText("km/h");
    QCOMPARE(dialog->Units().windSpeed, 2);
    precipitation->setEditText(" mm ");
    // "mm" has no position in the list, so a marker value stands in for an index.
    QCOMPARE(dialog->Units().precipitation, kTypedOnlyEntry);
    wind->setEditText("");

    // The conversion takes the units as they are when it starts.
    const QString output = m_folder->filePath("kmh.in");
    // Choosing an index also puts the entry's text back in the box, even for precipitation, whose
    // index is already 0 while its text reads " mm ".
    precipitation->setCurrentIndex(0);
    wind->setCurrentIndex(2);
    TypeInto(Box(dialog, "Text1"), kLegacy + "single_block.set");
    TypeInto(Box(dialog, "Text2"), output);
    // Confirm() would click cmdConv again; here the dialog is already open with its units chosen.
    Click(dialog, "ConvertButton");
    auto* progress = Visible<ConversionProgressWindow>();
    QVERIFY(progress);
    progress->SetStartPause(0);
    Click(progress, "CommConvert");
    QCOMPARE(Bytes(output), Bytes(kLegacy + "single_block_kmh.in"));
    Click(progress, "EndButton");
}

void ConversionTest::unknownTypedUnitIsRefused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The blanks around "ft" are typed but the message quotes the trimmed unit. The rows spell out
    // the whole list of entries and accepted spellings, so a change to either must be repeated
    // here.
    QTest::newRow("ft") << "ComboPrecip"
                        << " ft "
                        << "The Precipitation unit \"ft\" is not in the list. Please choose one of: cm, "
                           "inch.\n\nTyped, these "
                           "spellings are taken too: cm, centimetre, centimeter, inch, in, inches, mm, "
                           "millimetre, millimeter "
                           "(case ignored but in mm).";
    QTest::newRow("knots") << "ComboWind"
                           << "knots"
                           << "The Wind Speed unit \"knots\" is not in the list. Please choose one of: m/s, "
                              "ml/hour, km/hour.\n\nTyped, these spellings are taken too: m/s, ml/hour, mph, "
                              "mi/h, km/hour, km/h, kph (case ignored).";
}

void ConversionTest::unknownTypedUnitIsRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ConversionDialog* dialog = OpenDialog();
    // Both paths are acceptable, so the unit is the only thing left to refuse.
    TypeInto(Box(dialog, "Text1"), kLegacy + "single_block.set");
    TypeInto(Box(dialog, "Text2"), m_folder->filePath("x.in"));
    auto* combo = dialog->findChild<QComboBox*>(box);
    combo->setFocus();
    // Selecting everything lets the keystrokes replace the preset entry; otherwise they would be
    // added to its text.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), typed);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(dialog, "ConvertButton");
    QCOMPARE(m_run->dialogs.messages.size(), 1);
    QCOMPARE(m_run->dialogs.messages.front().title, QString()); // the application title
    QCOMPARE(m_run->dialogs.messages.front().text, message);
    // Nothing starts: the dialog stays, no progress window, no file.
    QVERIFY(dialog->isVisible());
    QVERIFY(!Visible<ConversionProgressWindow>());
    QVERIFY(!QFile::exists(m_folder->filePath("x.in")));
}

void ConversionTest::cancelInTheProgressWindowKeepsTheEntries()
{
    ConversionProgressWindow* progress = Confirm(kLegacy + "bare_lf.set", m_folder->filePath("x.in"));
    QVERIFY(progress);
    Click(progress, "CommCancel");
    // Cancelling here does not bring the dialog back: only the main window remains, while the
    // hidden dialog keeps its texts for the next opening.
    QCOMPARE(VisibleWindows().size(), 1);
    QVERIFY(!QFile::exists(m_folder->filePath("x.in")));
    ConversionDialog* dialog = OpenDialog();
    QCOMPARE(Box(dialog, "Text1")->text(), kLegacy + "bare_lf.set");
    QCOMPARE(Box(dialog, "Text2")->text(), m_folder->filePath("x.in"));
    // Cancel in the dialog discards the entries.
    Click(dialog, "CacelButton");
    QCOMPARE(VisibleWindows().size(), 1);
    QCOMPARE(Box(OpenDialog(), "Text1")->text(), QString());
}

void ConversionTest::failedConversionIsReported()
{
    const QString output = m_folder->filePath("kept.in");
    // An output file with known content exists beforehand, so the final comparison shows that a
    // failed conversion neither empties nor replaces it.
    QFile existing(output);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old\r\n");
    existing.close();
    // A path of blanks passes the checks; the converter cannot open it.
    ConversionProgressWindow* progress = Confirm("   ", output);
    QVERIFY(progress);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(progress, "CommConvert");
    QCOMPARE(m_run->dialogs.messages.size(), 1);
    QVERIFY2(m_run->dialogs.messages.front().text.contains("cannot be opened"),
             qPrintable(m_run->dialogs.messages.front().text));
    QCOMPARE(LabelText(progress, "CurOpLabel"), QString("Conversion FAILED."));
    // After a failure the window stays up with CommCancel as the way out; EndButton appears only
    // after success.
    QVERIFY(progress->findChild<QPushButton*>("CommCancel")->isVisible());
    QVERIFY(!progress->findChild<QPushButton*>("EndButton")->isVisible());
    QCOMPARE(Bytes(output), QByteArray("old\r\n"));
}

void ConversionTest::convertFileWhileTheProgressWindowIsUp()
{
    ConversionProgressWindow* progress = Confirm(kLegacy + "bare_lf.set", m_folder->filePath("y.in"));
    QVERIFY(progress);
    // The dialog stays hidden behind the progress window: one conversion at a
    // time, and the dialog it reads its units from cannot go away under it.
    Click(m_run->flow->CurrentWindow(), "cmdConv");
    // Comparing pointers proves that the same window is still there and no second one took its
    // place.
    QCOMPARE(Visible<ConversionProgressWindow>(), progress);
    QVERIFY(!Visible<ConversionDialog>());
    Click(progress, "CommConvert");
    QCOMPARE(LabelText(progress, "CurOpLabel"), QString("Conversion COMPLETED!"));
    Click(progress, "EndButton");
}

void ConversionTest::lastWindowHiddenByItsButtonEndsTheProgram()
{
    ConversionDialog* dialog = OpenDialog();
    // With the main window closed, the dialog alone keeps the program running, so ends stays 0.
    // The button then hides the last window, which must count as the end exactly once.
    m_run->flow->CurrentWindow()->close(); // the main window; the dialog is still up
    QCOMPARE(m_run->ends, 0);
    Click(dialog, "CacelButton");
    QCOMPARE(m_run->ends, 1);
}

void ConversionTest::defaultSuffixes()
{
    // The first pattern gives the suffix, without its "*."; a wildcard or an empty list gives
    // none.
    QCOMPARE(DefaultSuffix("*.set;*.dat"), QString("set"));
    QCOMPARE(DefaultSuffix("*.in"), QString("in"));
    QCOMPARE(DefaultSuffix("*.*"), QString());
    QCOMPARE(DefaultSuffix(""), QString());
}

void ConversionTest::fileDialogFiltersShowEachNameOnce()
{
    // Input alternates caption and patterns, separated by bars. Qt reads patterns from the
    // parentheses, separated by blanks, so "Data(*.set;*.dat)" becomes "Data(*.set *.dat)", while
    // "Plain" has no parentheses and gets " (*.in)" added.
    const QStringList filters = QtNameFilters("Data(*.set;*.dat)|*.set;*.dat|Text(*.txt)|*.txt|All(*.*)|*.*");
    QCOMPARE(filters, QStringList({"Data(*.set *.dat)", "Text(*.txt)", "All(*.*)"}));
    QCOMPARE(QtNameFilters("Plain|*.in"), QStringList{"Plain (*.in)"});
    // The dialog a user sees lists the files of the chosen filter.
    for (const char* name : {"a.set", "b.dat", "c.txt"}) {
        QFile file(m_folder->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, "Select File to Convert:", m_folder->path());
    // Qt's own dialog is needed, because the test looks inside it for the "listView" child.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    dialog.show();
    auto* view = dialog.findChild<QListView*>("listView");
    QVERIFY(view);
    // Reads the rows afresh on each call, as QTRY_COMPARE repeats it until the folder, which loads
    // in the background, has been listed. Sorting makes the model's order irrelevant; c.txt must
    // be absent under the first filter.
    const auto shown = [&] {
        QStringList names;
        for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
            names << view->model()->index(i, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    QTRY_COMPARE(shown(), QStringList({"a.set", "b.dat"}));
    QCOMPARE(dialog.selectedNameFilter(), QString("Data(*.set *.dat)"));
}

void ConversionTest::progressButtonsHaveTheirOwnAccessKeys()
{
    ConversionProgressWindow* progress = Confirm(kLegacy + "bare_lf.set", m_folder->filePath("x.in"));
    QVERIFY(progress);
    QList<QKeySequence> keys;
    // Hidden buttons such as EndButton are included. A button without a mnemonic gives an empty
    // sequence, so two of those would also count as a clash.
    for (auto* button : progress->findChildren<QPushButton*>()) {
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        QVERIFY2(!keys.contains(key), qPrintable(button->text()));
        keys << key;
    }
    QCOMPARE(progress->findChild<QPushButton*>("CommConvert")->shortcut(), QKeySequence("Alt+C"));
    QCOMPARE(progress->findChild<QPushButton*>("CommCancel")->shortcut(), QKeySequence("Alt+A"));
    Click(progress, "CommCancel");
}

// Supplies main() with a QApplication, which widgets require. The moc file is included below
// because the Q_OBJECT class is defined in this source file, and it must follow that class.
QTEST_MAIN(ConversionTest)
#include "test_conversion.moc"
