/*
 * Checks where the outputs of the batch commands go and what is left when writing fails or a
 * signal arrives. Before the tests, initTestCase makes one engine output in a folder shared by the
 * whole class, and rows that need it name it as {engine}. Such placeholders are replaced in the
 * test bodies, where the real paths are known. Conditions such as a size limit, a closed stream or
 * a held signal reach the program through the inChild function of ChildSetup. The checks then
 * compare bytes, folder listings and file identity before and after a run.
 */
#include "model_run_fixture.h"
#include "process_fixture.h"

#include <QtTest>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// The files of a folder, hidden ones too: a temporary file left behind shows.
QStringList FilesIn(const QString& folder)
{
    // The System filter adds FIFOs, devices and broken links, which a plain listing leaves out.
    // Sorting by name makes two listings of an unchanged folder equal.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name);
}

// Only builds the function; the limit takes effect where that function is called. The number is
// captured by value because the call comes after this one has returned.
std::function<void()> FileSizeLimit(rlim_t bytes)
{
    return [bytes] {
        // Soft and hard limit are the same, so an unprivileged program cannot raise its limit
        // again. A write past it gives the error "File too large" only if SIGXFSZ does not end the
        // program first.
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

} // namespace

// The outputs of the commands: "-" and what is not a regular file, standard
// output checked to its end, and all of one command's outputs or none.
class BatchOutputsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this by its name once before the other slots, and runs none of them if it
    // fails.
    void initTestCase();
    void dashIsStandardStream_data();
    void dashIsStandardStream();
    void standardInputReadOnce();
    void notRegularFileWrittenInPlace_data();
    void notRegularFileWrittenInPlace();
    void standardOutputFailure_data();
    void standardOutputFailure();
    void laterOutputFailureLeavesEarlierFiles_data();
    void laterOutputFailureLeavesEarlierFiles();
    void signalWritesNothing_data();
    void signalWritesNothing();

private:
    // Shared by all rows, so the fixed names in it are used again and again; it is deleted
    // together with the test object.
    QTemporaryDir m_dir;
    QString m_engineOutput; // the engine output of default.in
};

void BatchOutputsTest::initTestCase()
{
    m_engineOutput = m_dir.filePath("dataout.n1c");
    QCOMPARE(RunBatch({"simulate", DefaultDataFile(), "--out", m_engineOutput}).exitCode, 0);
}

// Each command with "-" for its output (and its input) gives on standard
// output the bytes it writes into a file; {in} and {out} are the files.
void BatchOutputsTest::dashIsStandardStream_data()
{
    QTest::addColumn<QStringList>("toStream");
    QTest::addColumn<QStringList>("toFile");
    // The file fed to standard input, left empty in the rows whose command does not read it.
    QTest::addColumn<QString>("input");
    const QString data = DefaultDataFile();
    QTest::newRow("simulate --csv -") << QStringList{"simulate", data, "--csv", "-"}
                                      << QStringList{"simulate", data, "--csv", "{out}"} << "";
    // The path /dev/stdout has to act like "-": the bytes arrive on the stream.
    QTest::newRow("simulate --json /dev/stdout") << QStringList{"simulate", data, "--json", "/dev/stdout"}
                                                 << QStringList{"simulate", data, "--json", "{out}"} << "";
    QTest::newRow("simulate - --out -") << QStringList{"simulate", "-", "--out", "-"}
                                        << QStringList{"simulate", data, "--out", "{out}"} << data;
    QTest::newRow("simulate --daily -") << QStringList{"simulate", data, "--daily", "-"}
                                        << QStringList{"simulate", data, "--daily", "{out}"} << "";
    QTest::newRow("rewrite - -") << QStringList{"rewrite", "-", "-"} << QStringList{"rewrite", data, "{out}"}
                                 << data;
    QTest::newRow("table - -") << QStringList{"table", "-", "-"} << QStringList{"table", "{engine}", "{out}"}
                               << "{engine}";
    const QString statistics = QUILVAN_RESOURCES "/climate/lowland-52n.txt";
    // Year and seed are fixed so that the two runs of the row generate the same weather; otherwise
    // their bytes could not be compared.
    const QStringList weather{"weather", "--climate", statistics, "--year", "2001", "--seed", "747"};
    // The + binds tighter than <<, so each joined list enters the table as one column value.
    QTest::newRow("weather - -") << weather + QStringList{"-", "-"} << weather + QStringList{data, "{out}"}
                                 << data;
    const QString legacy = QUILVAN_TEST_DATA "/legacy/single_block.set";
    QTest::newRow("convert - -") << QStringList{"convert", "-", "-"}
                                 << QStringList{"convert", legacy, "{out}"} << legacy;
}

void BatchOutputsTest::dashIsStandardStream()
{
    QFETCH(QStringList, toStream);
    QFETCH(QStringList, toFile);
    QFETCH(QString, input);
    const QString out = m_dir.filePath("file-output");
    // Only the file variant and the input hold placeholders. The replacement works in place and
    // returns the list, which allows the chain.
    toFile.replaceInStrings("{out}", out).replaceInStrings("{engine}", m_engineOutput);
    input.replace("{engine}", m_engineOutput);
    // The file variant runs first and replaces the output of the row before, so the comparison
    // below uses this row's bytes.
    QCOMPARE(RunBatch(toFile).exitCode, 0);
    const BatchRun run = RunBatchWith(toStream, {input, {}, {}});
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    QCOMPARE(run.out, FileBytes(out));
    // A command that took "-" for a path would leave a file of that name in the working folder.
    QVERIFY(!QFile::exists("-"));
}

// Standard input is read once: a command that reads two files takes it for
// one at most.
void BatchOutputsTest::standardInputReadOnce()
{
    const QString statistics = QUILVAN_RESOURCES "/climate/lowland-52n.txt";
    // Both the climate statistics and the base file are given as "-", and the second reader would
    // find the stream already used up.
    const BatchRun run = RunBatchWith(
        {"weather", "--climate", "-", "--year", "2001", "--seed", "747", "-", m_dir.filePath("weather.in")},
        {statistics, {}, {}});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.ErrText().endsWith(
                 "(standard input (\"-\") can be read only once: give BASE or STATS as a file)\n"),
             qPrintable(run.ErrText()));
    // The refusal has to come without creating the output.
    QVERIFY(!QFile::exists(m_dir.filePath("weather.in")));
}

// A FIFO, a character device, or a link to one, given as an output: written
// as it is, and still what it was afterwards (as root, /dev/null was
// replaced by a regular file).
void BatchOutputsTest::notRegularFileWrittenInPlace_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The file whose identity is compared before and after the run. For a link it is the device
    // behind it, since stat follows links.
    QTest::addColumn<QString>("target");
    const QString data = DefaultDataFile();
    QTest::newRow("simulate --csv FIFO") << QStringList{"simulate", data, "--csv", "{fifo}"} << "{fifo}";
    QTest::newRow("simulate --out a character device")
        << QStringList{"simulate", data, "--out", "{device}"} << "{device}";
    QTest::newRow("simulate --out /dev/null")
        << QStringList{"simulate", data, "--out", "/dev/null"} << "/dev/null";
    QTest::newRow("rewrite to a link to a character device")
        << QStringList{"rewrite", data, "{link}"} << "{device}";
    QTest::newRow("table to a character device")
        << QStringList{"table", "{engine}", "{device}"} << "{device}";
    // The command gets only a folder; the test puts results.csv there beforehand as a link, so the
    // table must go through the link.
    QTest::newRow("sweep: results.csv a link to a character device")
        << QStringList{"sweep", data, "{plan}", "{dir}/sweep", "--allow-failures"} << "{device}";
}

void BatchOutputsTest::notRegularFileWrittenInPlace()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // As root, a device of the test's own, the null device again: other
    // programs on this machine may replace /dev/null itself meanwhile.
    QString device = "/dev/null";
    // Creating a device needs root, and may be refused even then; in both cases the test falls
    // back to /dev/null. The numbers 1 and 3 are those of the null device on Linux.
    if (::geteuid() == 0 &&
        ::mknod(QFile::encodeName(dir.filePath("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        device = dir.filePath("null");
    QVERIFY(QFile::link(device, dir.filePath("link")));
    QVERIFY(QDir(dir.path()).mkdir("sweep"));
    QVERIFY(QFile::link(device, dir.filePath("sweep/results.csv")));
    // A plan with one column and two runs, with the values 5 and 10.
    WriteFileBytes(dir.filePath("plan.csv"), "Slope\n5\n10\n");
    arguments.replaceInStrings("{fifo}", fifo)
        .replaceInStrings("{link}", dir.filePath("link"))
        .replaceInStrings("{engine}", m_engineOutput)
        .replaceInStrings("{plan}", dir.filePath("plan.csv"))
        .replaceInStrings("{dir}", dir.path());
    arguments.replaceInStrings("{device}", device);
    target.replace("{fifo}", fifo).replace("{device}", device);
    // The word struct is needed because a function of the same name hides the type.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    if (!S_ISCHR(before.st_mode) && !S_ISFIFO(before.st_mode))
        QSKIP(qPrintable(target +
                         " is no device before the test: another program on this machine replaced it"));

    // Filled by the reader thread, so it is declared before the thread and may be looked at only
    // after the join.
    QByteArray read;
    std::thread reader;
    // Opening a FIFO blocks until the other end is opened too. The reader therefore needs its own
    // thread while this one waits for the program.
    if (target == fifo)
        reader = std::thread([&] { read = FileBytes(fifo); });
    const BatchRun run = RunBatchWith(arguments, {});
    // The join comes before the checks below: a failed check returns, and destroying a thread that
    // is still joinable ends the whole test program. If the reader has already finished, the open
    // gives -1 and closing that merely fails.
    if (reader.joinable()) {
        // A program that failed before opening the FIFO must not leave the reader waiting.
        ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        reader.join();
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    if (target == fifo)
        QVERIFY2(read.startsWith("year,block,label,"), read.left(80).constData());
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    // A file put in place of the old one would have another inode, even with the same type and
    // permissions.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    // The stat calls look through links, so a link replaced by a regular file has to be caught
    // here.
    QVERIFY(QFileInfo(dir.filePath("link")).isSymLink());
    QVERIFY(QFileInfo(dir.filePath("sweep/results.csv")).isSymLink());
    QVERIFY(!QFile::exists(device + ".partial"));
    QCOMPARE(FilesIn(dir.filePath("sweep")).filter(".partial"), QStringList{});
}

// A full disk (here a file size limit) or a closed standard output fails the
// command with the reason, not exit 0 with part of the output.
void BatchOutputsTest::standardOutputFailure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("closed");
    // Bytes the program may write to a file; not used in the rows with a closed stream.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("reason");
    const QString data = DefaultDataFile();
    QTest::newRow("simulate, file size limit")
        << QStringList{"simulate", data} << false << 1024 << "File too large";
    QTest::newRow("simulate --csv -, file size limit")
        << QStringList{"simulate", data, "--csv", "-"} << false << 1024 << "File too large";
    // The limit has to be below the length of the output, or the command would succeed; here 20
    // bytes are enough to cut it.
    QTest::newRow("scale, file size limit")
        << QStringList{"scale", "{engine}"} << false << 20 << "File too large";
    QTest::newRow("simulate, closed") << QStringList{"simulate", data} << true << 0 << "Bad file descriptor";
    QTest::newRow("scale, closed") << QStringList{"scale", "{engine}"} << true << 0 << "Bad file descriptor";
    QTest::newRow("help, closed") << QStringList{"--help"} << true << 0 << "Bad file descriptor";
}

void BatchOutputsTest::standardOutputFailure()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, closed);
    QFETCH(int, limit);
    QFETCH(QString, reason);
    arguments.replaceInStrings("{engine}", m_engineOutput);
    const QString out = m_dir.filePath("stdout.txt");
    // Removes what an earlier row wrote under the same name.
    QFile::remove(out);
    ChildSetup setup;
    if (closed)
        setup.inChild = [] { ::close(STDOUT_FILENO); };
    else {
        // Standard output must be a regular file here, because the size limit does not apply to
        // pipes.
        setup.standardOutput = out;
        setup.inChild = FileSizeLimit(static_cast<rlim_t>(limit));
    }
    const BatchRun run = RunBatchWith(arguments, setup);
    QCOMPARE(run.exitCode, 2);
    // Trimming drops the final line end, so the last part is the last message and not an empty
    // string.
    QCOMPARE(run.ErrText().trimmed().split('\n').last(),
             "quilvan-batch: standard output: cannot be written: " + reason);
}

// One run's outputs belong together: when a later one cannot be written,
// every earlier file, and a link to one, is as it was, and no temporary file
// is left.
void BatchOutputsTest::laterOutputFailureLeavesEarlierFiles_data()
{
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("message");
    // The name plain belongs to a regular file, so a path below it cannot be created, whatever the
    // user's rights are.
    QTest::newRow("folder of the last missing")
        << QStringList{"--csv",  "{dir}/link.csv",    "--out", "{dir}/earlier.n1c",
                       "--json", "{dir}/plain/x.json"}
        << 0 << "plain/x.json: cannot be created: Not a directory";
    // The limit applies to each file separately: the first two outputs must fit into 20000 bytes
    // and the daily table must not, since the message has to name daily.csv.
    QTest::newRow("last one too long for the disk")
        << QStringList{"--csv", "{dir}/link.csv", "--out", "{dir}/earlier.n1c", "--daily", "{dir}/daily.csv"}
        << 20000 << "daily.csv: cannot be written completely: File too large";
}

void BatchOutputsTest::laterOutputFailureLeavesEarlierFiles()
{
    QFETCH(QStringList, outputs);
    QFETCH(int, limit);
    QFETCH(QString, message);
    QTemporaryDir dir;
    WriteFileBytes(dir.filePath("real.csv"), "earlier csv\n");
    // The link target is relative and is resolved from the folder of the link, not from the
    // working folder.
    QVERIFY(QFile::link("real.csv", dir.filePath("link.csv")));
    WriteFileBytes(dir.filePath("earlier.n1c"), "earlier output\n");
    WriteFileBytes(dir.filePath("plain"), "not a folder\n");
    const QStringList before = FilesIn(dir.path());
    outputs.replaceInStrings("{dir}", dir.path());
    ChildSetup setup;
    // A limit of 0 in the table means that none is set.
    if (limit > 0)
        setup.inChild = FileSizeLimit(static_cast<rlim_t>(limit));
    const BatchRun run = RunBatchWith(QStringList{"simulate", DefaultDataFile()} + outputs, setup);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    QVERIFY(QFileInfo(dir.filePath("link.csv")).isSymLink());
    QCOMPARE(FileBytes(dir.filePath("real.csv")), "earlier csv\n");
    QCOMPARE(FileBytes(dir.filePath("earlier.n1c")), "earlier output\n");
    // Equal listings rule out a new daily.csv as well as a leftover temporary file.
    QCOMPARE(FilesIn(dir.path()), before);
}

// A signal that comes during the run (here before it, held back until the
// program takes it) ends simulate with the shell's status for it, and no
// output is written.
void BatchOutputsTest::signalWritesNothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGINT") << SIGINT << "SIGINT";
    QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
}

void BatchOutputsTest::signalWritesNothing()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    QTemporaryDir dir;
    WriteFileBytes(dir.filePath("budget.csv"), "earlier\n");
    ChildSetup setup;
    // A blocked signal that is raised stays pending, and both the mask and the pending signal
    // survive the start of a new program. It is delivered once the program unblocks it.
    setup.inChild = [signal] {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, nullptr);
        ::raise(signal);
    };
    const BatchRun run = RunBatchWith({"simulate", DefaultDataFile(), "--csv", dir.filePath("budget.csv"),
                                       "--json", dir.filePath("budget.json")},
                                      setup);
    // With the usual Linux numbers this is 128 + 2 = 130 for SIGINT and 128 + 15 = 143 for
    // SIGTERM.
    QCOMPARE(run.exitCode, 128 + signal);
    QVERIFY2(run.ErrText().contains("default.in: stopped by " + name + "; no output was written"),
             qPrintable(run.ErrText()));
    QCOMPARE(FileBytes(dir.filePath("budget.csv")), "earlier\n");
    // The existing table keeps its old text, and budget.json, which did not exist, must not
    // appear.
    QCOMPARE(FilesIn(dir.path()), QStringList{"budget.csv"});
}

// Creates a QCoreApplication without any GUI, so no display is needed.
QTEST_GUILESS_MAIN(BatchOutputsTest)
#include "test_batch_outputs.moc"
