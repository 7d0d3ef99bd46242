// Where the program finds its own files and where it writes the engine's,
// in a build tree and in an installed tree that the user may not write.
#include "common/file_io.h"
#include "flow_harness.h"
#include "gui_test_support.h"
#include "kit/qt_text.h"
#include "kit/session.h"

#include <QDirIterator>
#include <QPlainTextEdit>
#include <QtTest>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// Every file below a folder with its size and time, to see that nothing changed.
QStringList Listing(const QString& folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        lines << info.filePath() + " " + QString::number(info.size()) + " " +
                     QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so two listings of the same tree are comparable only once
    // sorted.
    lines.sort();
    return lines;
}

} // namespace

class InstalledPathsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buildTreeKeepsEverythingBesideTheProgram();
    void installedTreeIsReadAndNeverWritten();
    void twoProgramsNeverShareAWorkFolder();
    void installedProgramRunsTheDefaultDataSet();

private:
    QString Path(const QString& name) const { return m_root->filePath(name); }
    // Makes an empty file and any folders missing above it. The tests that use it ask for paths
    // and never run the program, so content is not needed.
    void Touch(const QString& name) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(Path(name)).path()));
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_dataHome;
};

// Each test gets its own empty tree. The data folder is redirected before any Session exists, and
// it is named but not created here, so a later write below it also shows that the session made the
// folder.
void InstalledPathsTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Path("home/data").toLocal8Bit());
}

void InstalledPathsTest::cleanup()
{
    qputenv("XDG_DATA_HOME", m_dataHome);
    m_root.reset();
}

// What sets this layout apart from the installed one is default.in lying in the program's own
// folder. Then the engine's input and output belong there as well, and the data folder plays no
// part.
void InstalledPathsTest::buildTreeKeepsEverythingBesideTheProgram()
{
    Touch("build/bin/default.in");
    Touch("build/bin/cquilvan");
    Session session;
    session.ProgramFolderPath = PathFromQt(Path("build/bin"));
    QCOMPARE(ToQt(session.ResourceFile("default.in")), Path("build/bin/default.in"));
    QCOMPARE(ToQt(session.EngineProgramPath()), Path("build/bin/cquilvan"));
    QCOMPARE(ToQt(session.EngineInputPath()), Path("build/bin/datain.n1c"));
    QCOMPARE(ToQt(session.EngineOutputPath()), Path("build/bin/dataout.n1c"));
}

void InstalledPathsTest::installedTreeIsReadAndNeverWritten()
{
    Touch("usr/bin/cquilvan");
    Touch("usr/share/quilvan/default.in");
    Touch("usr/share/quilvan/quilvan-title.bmp");
    Session session;
    session.ProgramFolderPath = PathFromQt(Path("usr/bin"));
    // Both sides are made canonical because the session may reach the share folder by way of "..".
    // A missing file has an empty canonical path, and two of those would compare equal, so the
    // file touched above must exist.
    QCOMPARE(QFileInfo(ToQt(session.ResourceFile("default.in"))).canonicalFilePath(),
             QFileInfo(Path("usr/share/quilvan/default.in")).canonicalFilePath());
    QCOMPARE(ToQt(session.EngineProgramPath()), Path("usr/bin/cquilvan"));
    // Even where the program's folder could be written (as root), the
    // engine's files go to the user's data folder.
    QCOMPARE(ToQt(session.EngineInputPath()), Path("home/data/quilvan/datain.n1c"));
    QCOMPARE(ToQt(session.EngineOutputPath()), Path("home/data/quilvan/dataout.n1c"));
    QVERIFY(WriteFileAtomically(session.EngineInputPath(), "x"));
    QCOMPARE(QDir(Path("usr/bin")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"cquilvan"});
}

void InstalledPathsTest::twoProgramsNeverShareAWorkFolder()
{
    Touch("usr/bin/cquilvan");
    Touch("usr/share/quilvan/default.in");
    // Held by pointer so that this session can be ended in the middle of the test, while the
    // second one lives on.
    auto first = std::make_unique<Session>();
    first->ProgramFolderPath = PathFromQt(Path("usr/bin"));
    Session second;
    second.ProgramFolderPath = first->ProgramFolderPath;
    // The order of these two checks matters: the session asked first gets the plain folder, and
    // the next one gets the subfolder 2.
    QCOMPARE(ToQt(first->EngineOutputPath()), Path("home/data/quilvan/dataout.n1c"));
    QCOMPARE(ToQt(second.EngineOutputPath()), Path("home/data/quilvan/2/dataout.n1c"));
    // A folder is free again once its program has ended.
    first.reset();
    // The second session still holds its subfolder, yet the third gets the plain folder, so the
    // lowest free place is taken rather than the next number.
    Session third;
    third.ProgramFolderPath = second.ProgramFolderPath;
    QCOMPARE(ToQt(third.EngineOutputPath()), Path("home/data/quilvan/dataout.n1c"));
}

void InstalledPathsTest::installedProgramRunsTheDefaultDataSet()
{
    // The real engine and default.in laid out as an install lays them out:
    // Default-File, the pages, Simulation and Start, as a newcomer goes.
    QVERIFY(QDir().mkpath(Path("usr/bin")) && QDir().mkpath(Path("usr/share/quilvan")));
    // QFile::copy keeps the permissions, so the copied engine can still be executed.
    QVERIFY(QFile::copy(QUILVAN_BIN_DIR "/cquilvan", Path("usr/bin/cquilvan")));
    QVERIFY(QFile::copy(QUILVAN_BIN_DIR "/default.in", Path("usr/share/quilvan/default.in")));
    // Taken once the copies are in place and before the program starts, so any difference later is
    // the program's doing.
    const QStringList installed = Listing(Path("usr"));
    {
        // The harness lives in a block of its own, so the last comparison also covers what the
        // program does while it shuts down.
        FlowHarness run(PathFromQt(Path("usr/bin")));
        Click(OnlyWindow("frmInput1"), "cmdDef");
        Click(OnlyWindow("frmData"), "cmdCon");
        Click(OnlyWindow("frmData2"), "cmdContinue");
        Click(OnlyWindow("frmData3"), "cmdCont");
        Click(OnlyWindow("frmData4"), "cmdConti");
        // The answer is queued before the click, because the question comes up while the click is
        // still being handled.
        run.dialogs.QueueAnswer(Dialogs::Answer::No);
        Click(OnlyWindow("frmClim"), "cmdCont");
        FlowWindow* window = OnlyWindow("frmRuntime");
        Click(window, "cmdStt");
        // Nothing waits between the click and this check, so the run has to be finished when the
        // click returns.
        QVERIFY(window->findChild<QPlainTextEdit*>("Text1")->toPlainText().startsWith(
            "The simulation is complete"));
        // QFileInfo gives size 0 for a missing file, so this fails for no output as well as for
        // empty output.
        QVERIFY(QFileInfo(Path("home/data/quilvan/dataout.n1c")).size() > 0);
    }
    QCOMPARE(Listing(Path("usr")), installed);
}

QTEST_MAIN(InstalledPathsTest)
#include "test_installed_paths.moc"
