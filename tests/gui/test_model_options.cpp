// "Model Options..." of the climate grid, as a user goes through it: a
// process switched on and its value saved in the data file's model section,
// values refused as the pages refuse theirs, a section of the file shown as
// it is, and Cancel that changes nothing.
#include "common/number_format.h"
#include "data/data_file.h"
#include "data/model_keys.h"
#include "flow_test.h"
#include "gui_test_support.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "pages/model_options_window.h"

#include <QLabel>

#include <QCheckBox>
#include <QTemporaryDir>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. A comparison of
// two results therefore needs a further check that there was content.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts with a line end so that it can be appended to default.in as it stands. The comment line
// and the commas in the list are there to show that the program keeps text it did not write.
const QByteArray kSection = "\r\n[model]\r\n# beech plot 7\r\nroot_beta = 0.966\r\n"
                            "temperature_range_C = 8, 9, 10, 11, 12, 12, 12, 12, 11, 10, 8, 7\r\n";

} // namespace

// Each test walks the pages up to the climate grid with OpenGrid(), opens the options over it with
// OpenOptions(), and then compares the session's data set, or the files written, with what was
// there before.
class ModelOptionsTest : public EngineFolderTest {
    Q_OBJECT
public:
    ModelOptionsTest() : EngineFolderTest("model", QUILVAN_BIN_DIR) {}
private slots:
    void valueSetIsSavedInTheSection();
    void valuesRefused_data();
    void valuesRefused();
    void sectionOfTheFileShownAsItIs();
    void cancelChangesNothing();
    void budgetSaysWhatTheRowsHold_data();
    void budgetSaysWhatTheRowsHold();

private:
    // The grid of default.in, or with a model section of a copy of it.
    ClimateGrid* OpenGrid(const QByteArray& section = {});
    // Gives null if the grid is null or the window did not open, so callers check the result
    // before they use it.
    ModelOptionsWindow* OpenOptions(ClimateGrid* grid);
    static void SwitchOn(ModelOptionsWindow* window, const char* key, const QString& value);
};

// Without a section the built-in default is opened by its button; with one, default.in plus the
// section is written to plot7.in and opened through the file dialog. QVERIFY cannot stand in a
// function that returns a value, hence the direct calls of qFail.
ClimateGrid* ModelOptionsTest::OpenGrid(const QByteArray& section)
{
    if (section.isEmpty()) {
        Click(OnlyWindow("frmInput1"), "cmdDef");
    } else {
        QFile file(Folder("plot7.in"));
        const QByteArray bytes = Bytes(Folder("default.in")) + section;
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            QTest::qFail("cannot write the data file", __FILE__, __LINE__);
        // QFile buffers what is written, so the file has to be closed before the program reads it.
        file.close();
        // The name must be waiting before the click, which opens the file dialog.
        m_run->dialogs.QueueFileName(Folder("plot7.in"));
        Click(OnlyWindow("frmInput1"), "cmdFile");
    }
    Click(OnlyWindow("frmData"), "cmdCon");
    Click(OnlyWindow("frmData2"), "cmdContinue");
    Click(OnlyWindow("frmData3"), "cmdCont");
    Click(OnlyWindow("frmData4"), "cmdConti");
    return qobject_cast<ClimateGrid*>(OnlyWindow("frmClim"));
}

ModelOptionsWindow* ModelOptionsTest::OpenOptions(ClimateGrid* grid)
{
    if (!grid)
        return nullptr;
    Click(grid, "cmdModel");
    auto* window = qobject_cast<ModelOptionsWindow*>(m_run->flow->ModelOptions());
    if (!window || !window->isVisible()) {
        QTest::qFail("the model options window did not open", __FILE__, __LINE__);
        return nullptr;
    }
    return window;
}

// Goes the way a user must: the box for the value opens only once its process is checked. The
// names of both widgets are built from the key, so "root_beta" finds chk_root_beta and
// txt_root_beta.
void ModelOptionsTest::SwitchOn(ModelOptionsWindow* window, const char* key, const QString& value)
{
    auto* on = window->findChild<QCheckBox*>(QStringLiteral("chk_") + key);
    QVERIFY(on);
    // A click on a box already checked would switch the process off, so it is left alone. The
    // click goes near the left edge, to the check mark, because a check box does not react in the
    // empty space right of its label.
    if (!on->isChecked())
        QTest::mouseClick(on, Qt::LeftButton, {}, QPoint(6, on->height() / 2));
    QVERIFY(on->isChecked());
    QLineEdit* box = Box(window, QStringLiteral("txt_") + key);
    QVERIFY(box && box->isEnabled());
    TypeInto(box, value);
}

void ModelOptionsTest::valueSetIsSavedInTheSection()
{
    ClimateGrid* grid = OpenGrid();
    ModelOptionsWindow* window = OpenOptions(grid);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Quilvan - [Model Options]"));
    // The grid waits while the window is up.
    QVERIFY(!grid->isEnabled());
    // Every process is off in default.in, its boxes empty and closed.
    for (const ModelKey& key : ModelKeys()) {
        // The name is passed with its length, as its characters need not end in a null.
        const QString name = QString::fromLatin1(key.name.data(), qsizetype(key.name.size()));
        QVERIFY(!window->findChild<QCheckBox*>("chk_" + name)->isChecked());
        QVERIFY(!Box(window, "txt_" + name)->isEnabled());
    }
    SwitchOn(window, "root_beta", "0.966");
    // The blanks around the value must not reach the data set: the section below holds
    // "vpd_half_kPa = 0.8".
    SwitchOn(window, "vpd_half_kPa", " 0.8 ");
    Click(window, "cmdOK");
    QCOMPARE(m_run->flow->ModelOptions(), nullptr);
    QCOMPARE(OnlyWindow("frmClim"), grid);
    QVERIFY(grid->isEnabled());
    // The section is kept as bare lines, without the [model] heading and without line ends; both
    // are added when the file is written.
    QCOMPARE(*m_run->session.DataSet.ModelSection,
             (std::vector<std::string>{"root_beta = 0.966", "vpd_half_kPa = 0.8"}));

    // The options are in no file yet: the simulation saves the data set
    // without asking whether data changed, and the run takes them.
    m_run->dialogs.QueueSaveChoice({true, Folder("plot7.in")});
    Click(grid, "cmdCont");
    QVERIFY(OnlyWindow("frmRuntime"));
    QCOMPARE(m_run->dialogs.messages.size(), 0);
    const QByteArray saved = Bytes(Folder("plot7.in"));
    QVERIFY2(saved.endsWith("\r\n\r\n[model]\r\nroot_beta = 0.966\r\nvpd_half_kPa = 0.8\r\n"),
             saved.right(80).constData());
    // The last 50 bytes are the line end before the heading and the whole section: 2 + 9 + 19 +
    // 20, each line counted with its CR LF.
    QVERIFY(Bytes(QString::fromStdString(m_run->session.EngineInputPath())).endsWith(saved.right(50)));
    InputDataSet read;
    QVERIFY(ReadDataFile(Folder("plot7.in").toStdString(), read));
    // Reading the saved file back has to give the same lines, so nothing is lost or added on the
    // way through the file.
    QCOMPARE(read.ModelSection, m_run->session.DataSet.ModelSection);
}

void ModelOptionsTest::valuesRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "root_beta"
                               << "abc"
                               << "The value \"abc\" of \"Root distribution's beta\" is not a number. Type a "
                                  "number, with a point for decimals.";
    // The round brackets mean that the ends, 0 and 1, are outside the range too; the square ones
    // in the December row count theirs in.
    QTest::newRow("outside the range")
        << "root_beta"
        << "1.5"
        << "The value \"1.5\" of \"Root distribution's beta\" is outside its range, (0, 1) per cm.";
    // A comma separates values in a list, so "0,8" is refused as more than one number, with a
    // different message from that for a word.
    QTest::newRow("decimal comma") << "vpd_half_kPa"
                                   << "0,8"
                                   << "The value \"0,8\" of \"Vapour pressure deficit that halves the "
                                      "conductance\" is not one number. Use a point for decimals, and no "
                                      "comma or blank inside a value.";
    // An empty box under a checked process is an error and is not taken as the process being off.
    QTest::newRow("empty") << "leaf_out_degree_days"
                           << ""
                           << "The box \"Degree days it takes to leaf out\" is empty. Type a number there, "
                              "with a point for decimals, or uncheck it to leave the process off.";
    QTest::newRow("three of twelve")
        << "temperature_range_C"
        << "8 9 10"
        << "The value \"8 9 10\" of \"Temperature range, January to December\" holds 3 numbers; it takes 12, "
           "January to December, separated by blanks.";
    // "warm" is the seventh of twelve entries, so the message can name July. The count is right
    // here, which lets the check reach the single values.
    QTest::newRow("July no number")
        << "temperature_range_C"
        << "8 9 10 11 12 12 warm 12 11 10 8 7"
        << "The value \"warm\" of \"Temperature range, January to December\", July is not a number. Type a "
           "number, with a point for decimals.";
    QTest::newRow("December too wide")
        << "temperature_range_C"
        << "8 9 10 11 12 12 12 12 11 10 8 45"
        << "The value \"45\" of \"Temperature range, January to December\", December is outside its range, "
           "[0, 40] degrees C.";
    // The message depends on the depth of the profile in default.in, so it is left empty here and
    // put together in the test.
    QTest::newRow("table inside the profile") << "water_table_depth_cm"
                                              << "20"
                                              << "";
}

void ModelOptionsTest::valuesRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    ModelOptionsWindow* window = OpenOptions(OpenGrid());
    QVERIFY(window);
    if (message.isEmpty()) {
        const auto depth = SoilProfileDepth(m_run->session.DataSet);
        // The row makes sense only if the profile reaches below 20 cm; otherwise a table at 20 cm
        // would be allowed.
        QVERIFY(depth && *depth > 20);
        message = "The value \"20\" of \"Depth of the water table below the surface\" lies inside the soil "
                  "profile, which reaches " +
                  QString::fromStdString(NumberText(*depth)) +
                  " cm down: a water table must be at least that deep.";
    }
    SwitchOn(window, "root_beta", "0.9"); // taken, but not written while another is refused
    // Where the row's own key is root_beta, the process is already on and this types the bad value
    // over the 0.9.
    SwitchOn(window, key.toLatin1().constData(), value);
    // Taken after the typing and before OK, so the comparison below covers just what OK did.
    const auto before = m_run->session.DataSet;
    m_run->dialogs.QueueAnswer(Dialogs::Answer::Ok);
    Click(window, "cmdOK");
    QCOMPARE(m_run->dialogs.messages.size(), 1);
    QCOMPARE(m_run->dialogs.messages.back().title, QString("Error!"));
    QCOMPARE(m_run->dialogs.messages.back().text, message);
    QVERIFY(window->isVisible());
    QVERIFY(m_run->session.DataSet == before);
    // default.in has no section, so even an empty one would mean that the refused window had
    // written something.
    QVERIFY(!m_run->session.DataSet.ModelSection);
    QVERIFY(!m_run->session.ModelOptionsChanged);
}

void ModelOptionsTest::sectionOfTheFileShownAsItIs()
{
    ModelOptionsWindow* window = OpenOptions(OpenGrid(kSection));
    QVERIFY(window);
    QVERIFY(window->findChild<QCheckBox*>("chk_root_beta")->isChecked());
    QCOMPARE(Box(window, "txt_root_beta")->text(), QString("0.966"));
    // The list keeps the commas and blanks of the file; it is not put into a form of the program's
    // own.
    QCOMPARE(Box(window, "txt_temperature_range_C")->text(),
             QString("8, 9, 10, 11, 12, 12, 12, 12, 11, 10, 8, 7"));
    QVERIFY(!window->findChild<QCheckBox*>("chk_water_table_depth_cm")->isChecked());
    QVERIFY(Box(window, "txt_water_table_depth_cm")->text().isEmpty());

    // OK without a change leaves the section as the file has it.
    const auto before = m_run->session.DataSet;
    // Pressing OK is not a change in itself: the flag stays down as long as the lines come out the
    // same.
    Click(window, "cmdOK");
    QVERIFY(m_run->session.DataSet == before);
    QVERIFY(!m_run->session.ModelOptionsChanged);

    // A process switched off loses its line; the comment and the others stay.
    window = OpenOptions(qobject_cast<ClimateGrid*>(OnlyWindow("frmClim")));
    QVERIFY(window);
    auto* beta = window->findChild<QCheckBox*>("chk_root_beta");
    QTest::mouseClick(beta, Qt::LeftButton, {}, QPoint(6, beta->height() / 2));
    QVERIFY(!Box(window, "txt_root_beta")->isEnabled());
    SwitchOn(window, "water_table_depth_cm", "250");
    Click(window, "cmdOK");
    // The lines that stay keep their order, and a process newly switched on goes to the end.
    QCOMPARE(*m_run->session.DataSet.ModelSection,
             (std::vector<std::string>{"# beech plot 7",
                                       "temperature_range_C = 8, 9, 10, 11, 12, 12, 12, 12, 11, 10, 8, 7",
                                       "water_table_depth_cm = 250"}));
    QVERIFY(m_run->session.ModelOptionsChanged);
}

void ModelOptionsTest::cancelChangesNothing()
{
    ClimateGrid* grid = OpenGrid(kSection);
    ModelOptionsWindow* window = OpenOptions(grid);
    QVERIFY(window);
    const auto before = m_run->session.DataSet;
    SwitchOn(window, "root_beta", "0.5");
    SwitchOn(window, "vpd_half_kPa", "0.8");
    Click(window, "cmdCancel");
    QCOMPARE(OnlyWindow("frmClim"), grid);
    QVERIFY(grid->isEnabled());
    QVERIFY(m_run->session.DataSet == before);
    QVERIFY(!m_run->session.ModelOptionsChanged);
    // Closed through its frame, the window changes nothing either.
    window = OpenOptions(grid);
    QVERIFY(window);
    SwitchOn(window, "root_beta", "0.5");
    window->close();
    // A closed window that deletes itself does so by a deferred event, and no event loop runs here
    // to deliver it. Without this line ModelOptions() could still return the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_run->flow->ModelOptions(), nullptr);
    QVERIFY(grid->isEnabled());
    // Closing the options must not be taken for leaving the program.
    QCOMPARE(m_run->ends, 0);
    QVERIFY(m_run->session.DataSet == before);
    // The run copies the data file as it is, its section byte for byte.
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    Click(grid, "cmdCont");
    QVERIFY(OnlyWindow("frmRuntime"));
    QCOMPARE(Bytes(QString::fromStdString(m_run->session.EngineInputPath())), Bytes(Folder("plot7.in")));
    // This also makes the comparison above mean something, since two unreadable files would have
    // compared equal as empty arrays.
    QVERIFY(Bytes(Folder("plot7.in")).endsWith(kSection));
}

void ModelOptionsTest::budgetSaysWhatTheRowsHold_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("notes");
    const QString roots =
        "Roots in every layer (root_beta 0.966): ROOT UPTAKE 2 is the uptake of layers 2 to 3, "
        "and the root zone is the whole profile, so NET RZ DRAIN equals DRAINAGE.";
    const QString table = "A water table 400 cm down: DRAINAGE is the net flow through the bottom of the "
                          "profile and includes capillary rise from the table; it is negative where the rise "
                          "was the larger.";
    QTest::newRow("no section") << QByteArray() << QStringList();
    // A section alone is no reason for a note; this process changes nothing about what the rows of
    // the budget hold.
    QTest::newRow("other processes") << QByteArray("\r\n[model]\r\nvpd_half_kPa = 0.8\r\n") << QStringList();
    QTest::newRow("roots") << QByteArray("\r\n[model]\r\nroot_beta = 0.966\r\n") << QStringList{roots};
    QTest::newRow("table") << QByteArray("\r\n[model]\r\nwater_table_depth_cm = 400\r\n")
                           << QStringList{table};
    // The table comes first in this file, but the note on roots is still expected first, so the
    // order of the notes is fixed. The missing blanks around the first "=" must not matter either.
    QTest::newRow("both") << QByteArray("\r\n[model]\r\nwater_table_depth_cm=400\r\nroot_beta = 0.966\r\n")
                          << QStringList{roots, table};
}

void ModelOptionsTest::budgetSaysWhatTheRowsHold()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, notes);
    ClimateGrid* grid = OpenGrid(section);
    QVERIFY(grid);
    m_run->dialogs.QueueAnswer(Dialogs::Answer::No);
    Click(grid, "cmdCont");
    FlowWindow* run = OnlyWindow("frmRuntime");
    QVERIFY(run);
    Click(run, "cmdStt");
    // The budget can be opened only after the run, so cmdStt has to come before this.
    Click(run, "cmdCont");
    FlowWindow* budget = OnlyWindow("frmWater");
    QVERIFY(budget);
    auto* note = budget->findChild<QLabel*>("lblModelNote");
    // With nothing to say there must be no label at all, not an empty one that takes up room.
    if (notes.isEmpty()) {
        QVERIFY(!note);
        return;
    }
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), notes.join('\n'));
    // Under the buttons, inside the window, and tall enough for its lines.
    auto* daily = budget->findChild<QPushButton*>("cmdDaily");
    QVERIFY(note->geometry().top() >= daily->geometry().bottom());
    QVERIFY(budget->rect().contains(note->geometry()));
    // The notes are long and wrap, so the height needed depends on the width the label was given;
    // a lower label would cut off its last lines.
    QVERIFY(note->height() >= note->heightForWidth(note->width()));
}

QTEST_MAIN(ModelOptionsTest)
#include "test_model_options.moc"
