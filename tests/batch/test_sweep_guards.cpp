#include "process_fixture.h"
#include "sweep_fixture.h"

#include <QtTest>

#include <csignal>

#include <sys/resource.h>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// 3000 runs, one in seven refused by the engine, one in five warned of: long
// enough to be stopped part-way, and each file of a sweep has lines in it.
QByteArray LongPlan()
{
    QByteArray plan = "Slope,SatConductivity[2],FieldCapacity[1]\n";
    for (int k = 1; k <= 3000; ++k)
        plan += QByteArray::number(k % 40 + 1) + "," + QByteArray::number(k % 7 == 3 ? -5 : 20 + k % 30) +
                "," + (k % 5 == 0 ? "0.9" : "0.2") + "\n";
    return plan;
}

// What a whole sweep leaves in its folder, by name.
const QStringList kSweepFiles = {"failures.csv", "results.csv", "sweep.txt", "warnings.csv"};

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name);
}

QMap<QString, QByteArray> FolderBytes(const QString& folder)
{
    QMap<QString, QByteArray> bytes;
    for (const QString& name : FilesIn(folder))
        bytes[name] = FileBytes(folder + "/" + name);
    return bytes;
}

void CutFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.resize(size));
}

} // namespace

// What guards a sweep's folder: one sweep at a time, every output examined
// and every input told apart from them before anything is touched, limits
// and signals that end it cleanly, and --resume after a stop.
class SweepGuardsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondSweepRefused();
    void readOnlyOutputRefusedFirst();
    void inputAmongWrittenFiles_data();
    void inputAmongWrittenFiles();
    void threadsCapped();
    void threadOrMemoryLimit();
    void writeFailureSaysWhy();
    void stopAndResume_data();
    void stopAndResume();
    void resumeRefused_data();
    void resumeRefused();
    void resumeWithNothingToResume();
    void checkRunsNothing();
    void commandLineRefusals_data();
    void commandLineRefusals();

private:
    // A sweep of the long plan into out, stopped by signal once it has said
    // "NN %"; its error stream.
    QByteArray StoppedSweep(const QString& out, int signal, const QByteArray& when = "30 %");

    QTemporaryDir m_dir;
    QString m_plan;   // the long plan
    QString m_single; // its whole sweep
};

void SweepGuardsTest::initTestCase()
{
    m_plan = m_dir.filePath("long.csv");
    WriteFileBytes(m_plan, LongPlan());
    m_single = m_dir.filePath("single");
    QCOMPARE(Sweep(m_plan, m_single, {"-j", "4"}).exitCode, kRunsFailed);
}

QByteArray SweepGuardsTest::StoppedSweep(const QString& out, int signal, const QByteArray& when)
{
    const auto process = StartBatch({"sweep", DefaultDataFile(), m_plan, out, "-j", "1"});
    QByteArray err;
    if (!WaitForError(*process, when, err) || err.contains("100 %"))
        return "(not stopped part-way) " + err;
    ::kill(static_cast<pid_t>(process->processId()), signal);
    const BatchRun run = Finish(*process);
    return err + run.err + "(exit " + QByteArray::number(run.exitCode) + ")";
}

// Two sweeps (or two shards) given one folder would write one partial file
// between them: the second is refused at once, naming the folder, and the
// first ends as if alone.
void SweepGuardsTest::secondSweepRefused()
{
    const QString out = m_dir.filePath("shared");
    const auto first = StartBatch({"sweep", DefaultDataFile(), m_plan, out, "-j", "1"});
    QByteArray err;
    QVERIFY(WaitForError(*first, "10 %", err));
    // Held still, so that it is surely running while the others try.
    const auto pid = static_cast<pid_t>(first->processId());
    ::kill(pid, SIGSTOP);
    for (const QStringList& options :
         {QStringList{}, QStringList{"--shard", "1/2"}, QStringList{"--resume"}}) {
        const BatchRun second = Sweep(m_plan, out, options);
        QCOMPARE(second.exitCode, 1); // a check failed: the folder is taken
        QCOMPARE(second.ErrText(), "quilvan-batch: " + out +
                                       ": another sweep is writing into this folder (it holds .sweep.lock); "
                                       "wait for it to end, or give another OUTDIR\n");
    }
    ::kill(pid, SIGCONT);
    const BatchRun run = Finish(*first);
    QCOMPARE(run.exitCode, kRunsFailed);
    for (const QString& name : kSweepFiles)
        QCOMPARE(FileBytes(out + "/" + name), FileBytes(m_single + "/" + name));
    QCOMPARE(FilesIn(out), kSweepFiles);
}

// An output that cannot be written is found before any earlier file goes:
// results.csv of the sweep before stays.
void SweepGuardsTest::readOnlyOutputRefusedFirst()
{
    const QString out = m_dir.filePath("read-only");
    WriteFileBytes(m_dir.filePath("short.csv"), kPlan);
    QCOMPARE(Sweep(m_dir.filePath("short.csv"), out).exitCode, kRunsFailed);
    QFile::setPermissions(out + "/failures.csv", QFile::ReadOwner | QFile::ReadGroup);
    const auto before = FolderBytes(out);
    const BatchRun run = Sweep(m_dir.filePath("short.csv"), out);
    QCOMPARE(run.exitCode, 1); // an output that cannot be written
    QVERIFY2(run.ErrText().contains("failures.csv: cannot be written: it is read-only"),
             qPrintable(run.ErrText()));
    QCOMPARE(FolderBytes(out), before);
}

// An input at one of the files a sweep writes, its partial files and marker
// too, would be cut or moved away: refused, the input as it was.
void SweepGuardsTest::inputAmongWrittenFiles_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("link");
    QTest::newRow("plan at results.csv.partial") << "out/results.csv.partial"
                                                 << ""
                                                 << "";
    QTest::newRow("data file at failures.csv.partial") << ""
                                                       << "out/failures.csv.partial"
                                                       << "";
    QTest::newRow("plan at warnings.csv") << "out/warnings.csv"
                                          << ""
                                          << "";
    QTest::newRow("plan at sweep.txt") << "out/sweep.txt"
                                       << ""
                                       << "";
    QTest::newRow("plan where the partial file of a linked results.csv goes") << "elsewhere.csv.partial"
                                                                              << ""
                                                                              << "elsewhere.csv";
}

void SweepGuardsTest::inputAmongWrittenFiles()
{
    QFETCH(QString, plan);
    QFETCH(QString, data);
    QFETCH(QString, link);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("out"));
    if (!link.isEmpty())
        QVERIFY(QFile::link(dir.filePath(link), dir.filePath("out/results.csv")));
    const QString planPath = plan.isEmpty() ? m_dir.filePath("short.csv") : dir.filePath(plan);
    const QString dataPath = data.isEmpty() ? DefaultDataFile() : dir.filePath(data);
    if (!plan.isEmpty())
        WriteFileBytes(planPath, kPlan);
    if (!data.isEmpty())
        QVERIFY(QFile::copy(DefaultDataFile(), dataPath));
    const QByteArray planBytes = FileBytes(planPath);
    const QByteArray dataBytes = FileBytes(dataPath);
    const BatchRun run = RunBatch({"sweep", dataPath, planPath, dir.filePath("out")});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.ErrText().contains("Output file must be different from Input file!"),
             qPrintable(run.ErrText()));
    QCOMPARE(FileBytes(planPath), planBytes);
    QCOMPARE(FileBytes(dataPath), dataBytes);
}

// -j far above the cores is taken down to four threads a core, said so, and
// the results are the same.
void SweepGuardsTest::threadsCapped()
{
    const QString out = m_dir.filePath("capped");
    WriteFileBytes(m_dir.filePath("short.csv"), kPlan);
    QCOMPARE(Sweep(m_dir.filePath("short.csv"), m_dir.filePath("one-thread"), {"-j", "1"}).exitCode,
             kRunsFailed);
    const BatchRun run = Sweep(m_dir.filePath("short.csv"), out, {"-j", "2147483647"});
    QCOMPARE(run.exitCode, kRunsFailed);
    QVERIFY2(QRegularExpression(
                 "^quilvan-batch: sweep: -j 2147483647 is more than 4 threads a core \\(\\d+ cores? "
                 "usable\\): running \\d+ threads\n")
                 .match(run.ErrText())
                 .hasMatch(),
             qPrintable(run.ErrText()));
    for (const QString& name : kSweepFiles)
        QCOMPARE(FileBytes(out + "/" + name), FileBytes(m_dir.filePath("one-thread/") + name));
}

// Threads the system will not give (here an address space too small for
// their stacks) end the sweep with a line, a failure status and no partial
// file, not an abort.
void SweepGuardsTest::threadOrMemoryLimit()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer needs more address space than the limit leaves");
#else
    QByteArray plan = "Slope\n";
    for (int k = 1; k <= 100; ++k)
        plan += QByteArray::number(k) + "\n";
    WriteFileBytes(m_dir.filePath("hundred.csv"), plan);
    const QString out = m_dir.filePath("limited");
    ChildSetup setup;
    setup.inChild = [] {
        // Each thread's stack takes 64 MB of the 200 MB.
        const rlimit stack{64 << 20, 64 << 20};
        ::setrlimit(RLIMIT_STACK, &stack);
        const rlimit space{200 << 20, 200 << 20};
        ::setrlimit(RLIMIT_AS, &space);
    };
    const BatchRun run =
        RunBatchWith({"sweep", DefaultDataFile(), m_dir.filePath("hundred.csv"), out, "-j", "8"}, setup);
    QCOMPARE(run.exitCode, 1); // the run failed
    QVERIFY2(
        QRegularExpression("quilvan-batch: sweep: stopped: (out of memory|the system refused a thread or a "
                           "lock: Resource temporarily unavailable)\n$")
            .match(run.ErrText())
            .hasMatch(),
        qPrintable(run.ErrText()));
    QCOMPARE(FilesIn(out), QStringList{});
#endif
}

// A file that cannot be written to its end (a full disk, here a file size
// limit) ends the sweep with the reason, and no partial file is left.
void SweepGuardsTest::writeFailureSaysWhy()
{
    const QString out = m_dir.filePath("full-disk");
    ChildSetup setup;
    setup.inChild = [] {
        const rlimit limit{2 << 20, 2 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const BatchRun run = RunBatchWith({"sweep", DefaultDataFile(), m_plan, out}, setup);
    QCOMPARE(run.exitCode, 1); // an output that cannot be written
    QVERIFY2(run.ErrText().endsWith("quilvan-batch: " + out +
                                    "/results.csv.partial: cannot be written: File too large\n"),
             qPrintable(run.ErrText()));
    QCOMPARE(FilesIn(out), QStringList{});
}

// A sweep stopped part-way and run again with --resume ends with the same
// files, byte for byte, as one that ran through: stopped by a signal, which
// keeps the runs done, or killed, or with its partial files cut anywhere
// (a full disk, a node that went down).
void SweepGuardsTest::stopAndResume_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QList<qint64>>("cuts"); // results, failures, warnings; -1: as left
    QTest::newRow("SIGTERM") << SIGTERM << QList<qint64>{-1, -1, -1};
    QTest::newRow("SIGINT") << SIGINT << QList<qint64>{-1, -1, -1};
    QTest::newRow("SIGKILL") << SIGKILL << QList<qint64>{-1, -1, -1};
    QTest::newRow("results cut inside a line") << SIGTERM << QList<qint64>{1234567, -1, -1};
    QTest::newRow("failures cut inside a line") << SIGTERM << QList<qint64>{-1, 5000, -1};
    QTest::newRow("warnings cut inside a line") << SIGTERM << QList<qint64>{-1, -1, 3000};
    QTest::newRow("results cut inside the header") << SIGTERM << QList<qint64>{100, -1, -1};
    QTest::newRow("all empty") << SIGTERM << QList<qint64>{0, 0, 0};
}

void SweepGuardsTest::stopAndResume()
{
    QFETCH(int, signal);
    QFETCH(QList<qint64>, cuts);
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    // Killed, it has written only what it had gathered: a later stop has more.
    const QByteArray stopped = StoppedSweep(out, signal, signal == SIGKILL ? "70 %" : "30 %");
    if (signal == SIGKILL) {
        QVERIFY2(!stopped.contains("(not stopped"), stopped.constData());
    } else {
        QVERIFY2(stopped.endsWith("(exit " + QByteArray::number(128 + signal) + ")"), stopped.constData());
        QVERIFY2(
            QRegularExpression(": stopped by SIG(INT|TERM) after \\d+ of 3000 runs; the runs done are kept "
                               "in .*/results.csv.partial: the same sweep with --resume goes on from there\n")
                .match(QString::fromLocal8Bit(stopped))
                .hasMatch(),
            stopped.constData());
    }
    QVERIFY(!QFile::exists(out + "/results.csv"));
    const QStringList partials{"results.csv.partial", "failures.csv.partial", "warnings.csv.partial"};
    for (int k = 0; k < 3; ++k) {
        QVERIFY2(QFile::exists(out + "/" + partials[k]), qPrintable(partials[k]));
        if (cuts[k] >= 0)
            CutFile(out + "/" + partials[k], cuts[k]);
    }
    const BatchRun resumed = Sweep(m_plan, out, {"--resume", "-j", "3"});
    QCOMPARE(resumed.exitCode, kRunsFailed);
    QVERIFY2(
        QRegularExpression("sweep: 3000 runs \\(\\d+ kept from the partial results, \\d+ run now\\), 429 "
                           "failed .*, 600 runs gave warnings")
            .match(resumed.ErrText())
            .hasMatch(),
        qPrintable(resumed.ErrText()));
    for (const QString& name : kSweepFiles)
        QCOMPARE(FileBytes(out + "/" + name), FileBytes(m_single + "/" + name));
    QCOMPARE(FilesIn(out), kSweepFiles);
}

// Partial files that are not of this plan, data file and shard are not mixed
// in: --resume is refused, naming what differs, and they stay as they were.
void SweepGuardsTest::resumeRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("plan changed") << "plan"
                                  << "long.csv: is not the plan the partial results in {out} were made with "
                                     "(its bytes differ); run without --resume to start over";
    QTest::newRow("data file changed")
        << "data"
        << "changed.in: is not the data file the partial results in {out} were "
           "made with (its bytes differ); run without --resume to start over";
    QTest::newRow("another shard") << "shard"
                                   << "sweep.txt: the partial results are of shard 0/1, not of 0/2; run "
                                      "without --resume to start over";
    QTest::newRow("the long form") << "long"
                                   << "sweep.txt: the partial results are in the wide form, not in the long "
                                      "form (--long); run without --resume to start over";
    QTest::newRow("no marker") << "marker"
                               << "sweep.txt: missing, so the partial results in {out} cannot be checked "
                                  "against the plan and the data file; run without --resume to start over";
    QTest::newRow("a line of another row")
        << "line"
        << "failures.csv.partial: line 4: is of row 3, after row 10: it does not belong to this sweep; run "
           "without --resume to start over";
}

void SweepGuardsTest::resumeRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QString plan = dir.filePath("long.csv");
    QVERIFY(QFile::copy(m_plan, plan));
    const auto stoppedRun = StartBatch({"sweep", DefaultDataFile(), plan, out, "-j", "1"});
    QByteArray err;
    QVERIFY(WaitForError(*stoppedRun, "30 %", err));
    ::kill(static_cast<pid_t>(stoppedRun->processId()), SIGTERM);
    QCOMPARE(Finish(*stoppedRun).exitCode, 128 + SIGTERM);
    QString data = DefaultDataFile();
    QStringList options{"--resume"};
    if (change == "plan")
        WriteFileBytes(plan, FileBytes(plan).replace("\n5,", "\n6,"));
    if (change == "data") {
        data = dir.filePath("changed.in");
        WriteFileBytes(data, FileBytes(DefaultDataFile()) + "\r\n");
    }
    if (change == "shard")
        options << "--shard"
                << "0/2";
    if (change == "marker")
        QVERIFY(QFile::remove(out + "/sweep.txt"));
    if (change == "long")
        options << "--long";
    if (change == "line") {
        QByteArray failures = FileBytes(out + "/failures.csv.partial");
        qsizetype third = -1;
        for (int line = 0; line < 3; ++line)
            third = failures.indexOf('\n', third + 1);
        failures.insert(third + 1, "3,2,\"once more\"\n");
        WriteFileBytes(out + "/failures.csv.partial", failures);
    }
    const auto before = FolderBytes(out);
    const BatchRun run = RunBatch(QStringList{"sweep", data, plan, out} + options);
    QCOMPARE(run.exitCode, 1); // the check against the partial files failed
    QVERIFY2(run.ErrText().contains(message.replace("{out}", out)), qPrintable(run.ErrText()));
    QCOMPARE(FolderBytes(out), before);
}

// --resume where no sweep stopped (the first run of a job that may be
// started again) is a whole sweep, and says so.
void SweepGuardsTest::resumeWithNothingToResume()
{
    const QString out = m_dir.filePath("fresh");
    const BatchRun run = Sweep(m_plan, out, {"--resume"});
    QCOMPARE(run.exitCode, kRunsFailed);
    QVERIFY(run.ErrText().startsWith("quilvan-batch: sweep: no partial results in " + out +
                                     " to resume: starting at the first row\n"));
    for (const QString& name : kSweepFiles)
        QCOMPARE(FileBytes(out + "/" + name), FileBytes(m_single + "/" + name));
}

// --check reads and checks everything a sweep checks before its first run,
// runs nothing and makes no folder.
void SweepGuardsTest::checkRunsNothing()
{
    const QString out = m_dir.filePath("checked");
    BatchRun run = RunBatch({"sweep", "--check", DefaultDataFile(), m_plan, out, "--shard", "1/3"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.ErrText(), "quilvan-batch: sweep: " + m_plan + " and " + DefaultDataFile() +
                                " checked: 1000 runs in shard 1/3; nothing run\n");
    QVERIFY(!QFile::exists(out));
    WriteFileBytes(m_dir.filePath("bad.csv"), "Slope,Sloap\n1,2\n");
    run = RunBatch({"sweep", "--check", DefaultDataFile(), m_dir.filePath("bad.csv")});
    QCOMPARE(run.exitCode, 1); // the check failed
    QVERIFY2(run.ErrText().contains("bad.csv: line 1: unknown field \"Sloap\""), qPrintable(run.ErrText()));
    WriteFileBytes(m_dir.filePath("a-file"), "not a folder\n");
    run = RunBatch({"sweep", "--check", DefaultDataFile(), m_plan, m_dir.filePath("a-file")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.ErrText().contains("a-file: cannot be made a folder: it is a file"),
             qPrintable(run.ErrText()));
}

// What the command line says twice, or cannot mean, is refused before
// anything is read; the last of two would otherwise win in silence.
void SweepGuardsTest::commandLineRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status"); // 2 a wrong command line, 1 a folder that cannot be made
    const QString data = DefaultDataFile();
    const QString usage =
        "quilvan-batch: usage: quilvan-batch sweep DATAFILE PLAN.csv [OUTDIR] [-j N] [--shard K/M] "
        "[--allow-failures] [--long] [--resume] [--check] [--scalar] (";
    QTest::newRow("-j twice") << QStringList{"sweep", data, "{plan}", "{out}", "-j", "2", "-j", "3"}
                              << usage + "-j given twice (\"2\", then \"3\"); give it once)" << 2;
    QTest::newRow("--shard twice") << QStringList{"sweep",   data,  "{plan}",  "{out}",
                                                  "--shard", "0/2", "--shard", "1/2"}
                                   << usage + "--shard given twice (\"0/2\", then \"1/2\"); give it once)"
                                   << 2;
    QTest::newRow("--resume twice") << QStringList{"sweep", data, "{plan}", "{out}", "--resume", "--resume"}
                                    << usage + "--resume given twice)" << 2;
    QTest::newRow("--check and --resume")
        << QStringList{"sweep", "--check", data, "{plan}", "--resume"}
        << usage + "--check runs nothing, so there is nothing to resume)" << 2;
    QTest::newRow("empty OUTDIR") << QStringList{"sweep", data, "{plan}", ""} << usage + "an empty file name)"
                                  << 2;
    QTest::newRow("standard input")
        << QStringList{"sweep", "-", "{plan}", "{out}"}
        << usage + "a sweep reads its DATAFILE and PLAN.csv from files, not from standard "
                   "input (\"-\"))"
        << 2;
    QTest::newRow("OUTDIR a dangling link") << QStringList{"sweep", data, "{plan}", "{dangling}"}
                                            << "quilvan-batch: {dangling}: cannot be made a folder: it is a "
                                               "link to {nowhere}, which is not there"
                                            << 1;
    QTest::newRow("simulate: --set of one field twice")
        << QStringList{"simulate", data, "--set", "Slope=3", "--set", "Slope=4"}
        << "quilvan-batch: usage: quilvan-batch simulate DATAFILE [--set FIELD=VALUE]... [--out DATAOUT] "
           "[--csv FILE] "
           "[--json FILE] [--daily FILE] [--long] (--set Slope given twice)"
        << 2;
    QTest::newRow("simulate: two outputs on standard output")
        << QStringList{"simulate", data, "--csv", "-", "--json", "/dev/stdout"}
        << "quilvan-batch: usage: quilvan-batch simulate DATAFILE [--set FIELD=VALUE]... [--out DATAOUT] "
           "[--csv FILE] "
           "[--json FILE] [--daily FILE] [--long] (\"/dev/stdout\" is named for two outputs)"
        << 2;
}

void SweepGuardsTest::commandLineRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString nowhere = dir.filePath("nowhere/out");
    QVERIFY(QFile::link(nowhere, dir.filePath("dangling")));
    WriteFileBytes(dir.filePath("plan.csv"), kPlan);
    arguments.replaceInStrings("{plan}", dir.filePath("plan.csv"))
        .replaceInStrings("{out}", dir.filePath("out"))
        .replaceInStrings("{dangling}", dir.filePath("dangling"));
    message.replace("{dangling}", dir.filePath("dangling")).replace("{nowhere}", nowhere);
    const BatchRun run = RunBatch(arguments);
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.ErrText(), message + "\n");
    QVERIFY(run.out.isEmpty());
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        (QStringList{"dangling", "plan.csv"}));
}

QTEST_GUILESS_MAIN(SweepGuardsTest)
#include "test_sweep_guards.moc"
