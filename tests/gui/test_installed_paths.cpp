// Where the program finds its own files and where it writes the engine's,
// in a build tree and in an installed tree that the user may not write.
#include "common/file_io.h"
#include "kit/qt_text.h"
#include "kit/session.h"

#include <QtTest>

using namespace quilvan;

class InstalledPathsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buildTreeKeepsEverythingBesideTheProgram();
    void installedTreeIsReadAndNeverWritten();
    void twoProgramsNeverShareAWorkFolder();

private:
    QString Path(const QString& name) const { return m_root->filePath(name); }
    void Touch(const QString& name) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(Path(name)).path()));
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_dataHome;
};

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
    QCOMPARE(QFileInfo(ToQt(session.ResourceFile("default.in"))).canonicalFilePath(),
             QFileInfo(Path("usr/share/quilvan/default.in")).canonicalFilePath());
    QCOMPARE(ToQt(session.EngineProgramPath()), Path("usr/bin/cquilvan"));
    // Even where the program's folder could be written (as root), the
    // engine's files go to the user's data folder.
    QCOMPARE(ToQt(session.EngineInputPath()), Path("home/data/quilvan/datain.n1c"));
    QCOMPARE(ToQt(session.EngineOutputPath()), Path("home/data/quilvan/dataout.n1c"));
    QVERIFY(WriteFileAtomically(session.EngineInputPath(), "x"));
    QCOMPARE(QDir(Path("usr/bin")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"cquilvan"});
}

void InstalledPathsTest::twoProgramsNeverShareAWorkFolder()
{
    Touch("usr/bin/cquilvan");
    Touch("usr/share/quilvan/default.in");
    auto first = std::make_unique<Session>();
    first->ProgramFolderPath = PathFromQt(Path("usr/bin"));
    Session second;
    second.ProgramFolderPath = first->ProgramFolderPath;
    QCOMPARE(ToQt(first->EngineOutputPath()), Path("home/data/quilvan/dataout.n1c"));
    QCOMPARE(ToQt(second.EngineOutputPath()), Path("home/data/quilvan/2/dataout.n1c"));
    // A folder is free again once its program has ended.
    first.reset();
    Session third;
    third.ProgramFolderPath = second.ProgramFolderPath;
    QCOMPARE(ToQt(third.EngineOutputPath()), Path("home/data/quilvan/dataout.n1c"));
}

QTEST_MAIN(InstalledPathsTest)
#include "test_installed_paths.moc"
