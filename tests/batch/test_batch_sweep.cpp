#include "model_run_fixture.h"

#include <QtTest>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// Eight runs; row 3 sets a conductivity the engine refuses.
const QByteArray kPlan = "Slope, SatConductivity[2],LeafLength\r\n"
                         "5,30,2\r\n10,40,3\r\n15,-5,4\r\n20,50,5\r\n25,20,2.5\r\n30,35,\"3.5\"\r\n"
                         "35,45,4.5\r\n40,25,1.5\r\n";

BatchRun Sweep(const QString& plan, const QString& out, const QStringList& options = {})
{
    return RunBatch(QStringList{"sweep", DefaultDataFile(), plan, out} + options);
}

BatchRun RunScript(const QString& script, const QStringList& arguments, const QStringList& environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(env);
    process.start("bash", QStringList{script} + arguments);
    BatchRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class BatchSweepTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sameWhateverThreads();
    void rowsEqualSimulateAndFailuresEqualEngine();
    void spreadsheetPlan();
    void planRefusals_data();
    void planRefusals();
    void earlierResultsGoFirst();
    void shardsJoinedByGnuParallel();
    void slurmJobs();

private:
    QTemporaryDir m_dir;
    QString m_plan;
    QString m_single; // results.csv of one sweep of the whole plan
};

void BatchSweepTest::init()
{
    m_plan = m_dir.filePath("plan.csv");
    WriteFileBytes(m_plan, kPlan);
    m_single = m_dir.filePath("single");
    if (!QFile::exists(m_single + "/results.csv"))
        QCOMPARE(Sweep(m_plan, m_single, {"-j", "1"}).exitCode, 0);
}

// Row order and bytes do not depend on the threads; a log gets a line per
// tenth of the runs and the count of failed ones.
void BatchSweepTest::sameWhateverThreads()
{
    const BatchRun run = Sweep(m_plan, m_dir.filePath("j4"), {"-j", "4"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(FileBytes(m_dir.filePath("j4/results.csv")), FileBytes(m_single + "/results.csv"));
    QCOMPARE(FileBytes(m_dir.filePath("j4/failures.csv")), FileBytes(m_single + "/failures.csv"));
    const QStringList lines = run.ErrText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 9); // 8 runs: 12 %, 25 %, ..., 100 %, and the count
    QVERIFY2(lines[7].contains("100 %: 8/8 runs"), qPrintable(lines[7]));
    QVERIFY2(lines[8].contains("8 runs, 1 failed"), qPrintable(lines[8]));
    QVERIFY(!QFile::exists(m_dir.filePath("j4/results.csv.partial")));
}

// Each row's lines are the simulate budget of that row's fields, behind the
// row number and the values; the failed run has cquilvan's status and line.
void BatchSweepTest::rowsEqualSimulateAndFailuresEqualEngine()
{
    const QList<QByteArray> results = Lines(FileBytes(m_single + "/results.csv"));
    QCOMPARE(results[0],
             "row,Slope,SatConductivity[2],LeafLength,year,block,label,PRECIPITATION,INFILTRATION,"
             "INTERCEPT-ET,INTERCEP-STORE,TRANSPIRATION,NET RZ DRAIN,ROOT UPTAKE 1,ROOT UPTAKE 2,"
             "FLUX BETWEEN,SOIL EVAP,ET PLANT,TOTAL ET,RUNOFF,DRAINAGE,OUTFLOW,SOIL STORAGE,BALANCE");
    QCOMPARE(results.size(), 1 + 7 * 13);
    const BatchRun simulate = RunBatch({"simulate", DefaultDataFile(), "--set", "Slope=30", "--set",
                                        "SatConductivity[2]=35", "--set", "LeafLength=3.5"});
    QCOMPARE(simulate.exitCode, 0);
    QList<QByteArray> row6;
    for (const QByteArray& line : results)
        if (line.startsWith("6,"))
            row6 << line.mid(QByteArray("6,30.000,35.000,3.500,").size());
    QCOMPARE(row6, Lines(simulate.out).mid(1));
    QVERIFY(results[1 + 2 * 13].startsWith("4,20.000,50.000,5.000,1,1,"));

    const QString bad = WriteDataFileWith(
        DefaultDataFile(), {"Slope=15", "SatConductivity[2]=-5", "LeafLength=4"}, m_dir.filePath("row3.in"));
    const EngineRun engine = RunEngine(bad, m_dir.filePath("row3.out"));
    QVERIFY(engine.exitCode > 0);
    QByteArray message = engine.err.trimmed();
    message.replace("\"", "\"\"");
    QCOMPARE(FileBytes(m_single + "/failures.csv"),
             "row,exit_code,message\n3," + QByteArray::number(engine.exitCode) + ",\"" + message + "\"\n");
}

// As a spreadsheet saves it: a byte order mark, quoted cells, no last line end.
void BatchSweepTest::spreadsheetPlan()
{
    WriteFileBytes(m_plan, "\xEF\xBB\xBF\"Slope\",\"LeafLength\"\r\n\"30\",\"3.5\"");
    const BatchRun run = Sweep(m_plan, m_dir.filePath("spreadsheet"));
    WriteFileBytes(m_plan, kPlan);
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    const QList<QByteArray> results = Lines(FileBytes(m_dir.filePath("spreadsheet/results.csv")));
    QCOMPARE(results.size(), 1 + 13);
    QVERIFY(results[0].startsWith("row,Slope,LeafLength,year,"));
    QVERIFY(results[1].startsWith("1,30.000,3.500,1,1,"));
}

void BatchSweepTest::planRefusals_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown column") << QByteArray("Slope,Sloap\n1,2\n")
                                    << "plan.csv: line 1: unknown field \"Sloap\"";
    QTest::newRow("column twice") << QByteArray("Slope,Slope\n1,2\n") << "line 1: Slope is named twice";
    QTest::newRow("cell missing") << QByteArray("Slope,Aspect\n1,2\n3\n")
                                  << "line 3: holds 1 values for 2 fields";
    QTest::newRow("two items") << QByteArray("Slope\n1\n\n2 3\n") << "line 4: Slope: the value \"2 3\"";
    QTest::newRow("no header") << QByteArray("") << "line 1: the first line must name the fields";
    // Long plans are checked in parts at once: still the first refusal.
    QByteArray longPlan = "Slope\n";
    for (int row = 1; row <= 3000; ++row)
        longPlan += row == 2900 ? "3 4\n" : row == 1700 ? "1 2\n" : "5\n";
    QTest::newRow("long plan") << longPlan << "line 1701: Slope: the value \"1 2\"";
}

// A plan that cannot run as written is refused before any run, naming its
// line, and leaves no results behind.
void BatchSweepTest::planRefusals()
{
    QFETCH(QByteArray, plan);
    QFETCH(QString, message);
    WriteFileBytes(m_plan, plan);
    const BatchRun run = Sweep(m_plan, m_dir.filePath("refused"));
    WriteFileBytes(m_plan, kPlan);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    QVERIFY(!QFile::exists(m_dir.filePath("refused/results.csv")));
}

// An earlier sweep's files go before the first run, as cquilvan's output
// does: a sweep stopped midway leaves none that could be taken for its own,
// a read-only one is refused before any run, and a replaced one keeps its
// mode.
void BatchSweepTest::earlierResultsGoFirst()
{
    const QString out = m_dir.filePath("again");
    QCOMPARE(Sweep(m_plan, out).exitCode, 0);
    QFile::setPermissions(out + "/results.csv", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(Sweep(m_plan, out).exitCode, 0);
    QCOMPARE(FileBytes(out + "/results.csv"), FileBytes(m_single + "/results.csv"));
    QCOMPARE(QFile::permissions(out + "/results.csv"),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

    QByteArray longPlan = "Slope\n";
    for (int row = 0; row < 2000; ++row)
        longPlan += "5\n";
    const QString longPlanPath = m_dir.filePath("long.csv");
    WriteFileBytes(longPlanPath, longPlan);
    QProcess stopped;
    stopped.setReadChannel(QProcess::StandardError);
    stopped.start(QStringLiteral(QUILVAN_BIN_DIR "/quilvan-batch"),
                  {"sweep", DefaultDataFile(), longPlanPath, out, "-j", "1"});
    QByteArray progress;
    while (!progress.contains("10 %") && stopped.waitForReadyRead(60000))
        progress += stopped.readAllStandardError();
    QVERIFY2(progress.contains("10 %") && !progress.contains("100 %"), progress.constData());
    stopped.kill();
    QVERIFY(stopped.waitForFinished(60000));
    QVERIFY(!QFile::exists(out + "/results.csv"));
    QVERIFY(!QFile::exists(out + "/failures.csv"));

    const QString readOnly = m_dir.filePath("read-only");
    QVERIFY(QDir().mkpath(readOnly));
    WriteFileBytes(readOnly + "/results.csv", "kept\n");
    QFile::setPermissions(readOnly + "/results.csv", QFile::ReadOwner);
    const BatchRun refused = Sweep(m_plan, readOnly);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.ErrText().contains("results.csv: cannot be written: it is read-only"),
             qPrintable(refused.ErrText()));
    QCOMPARE(FileBytes(readOnly + "/results.csv"), "kept\n");
    QVERIFY(!QFile::exists(readOnly + "/failures.csv"));
}

// Three shards run by GNU parallel and joined equal the single sweep.
void BatchSweepTest::shardsJoinedByGnuParallel()
{
    if (QStandardPaths::findExecutable("parallel").isEmpty())
        QSKIP("GNU parallel is not installed (scripts/install-deps.sh installs it)");
    const QString out = m_dir.filePath("parallel");
    const BatchRun run = RunScript(QUILVAN_SCRIPTS "/sweep-parallel.sh",
                                   {"--shards", "3", "--batch", QUILVAN_BIN_DIR "/quilvan-batch",
                                    DefaultDataFile(), m_plan, out, "-j", "2"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    QCOMPARE(FileBytes(out + "/results.csv"), FileBytes(m_single + "/results.csv"));
    QCOMPARE(FileBytes(out + "/failures.csv"), FileBytes(m_single + "/failures.csv"));
    QVERIFY(!QFile::exists(out + "/part-0"));
}

// The generated jobs: an array of one task per shard, each running its
// shard, and a join that waits for all of them. Run here as Slurm would run
// them, their parts join to the single sweep.
void BatchSweepTest::slurmJobs()
{
    const QString out = m_dir.filePath("slurm");
    const BatchRun run = RunScript(QUILVAN_SCRIPTS "/sweep-slurm.sh",
                                   {"--shards", "3", "--cpus", "2", "--batch",
                                    QUILVAN_BIN_DIR "/quilvan-batch", DefaultDataFile(), m_plan, out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    const QByteArray array = FileBytes(out + "/slurm/array.sbatch");
    QVERIFY2(array.contains("\n#SBATCH --array=0-2\n"), array.constData());
    QVERIFY(array.contains("\n#SBATCH --cpus-per-task=2\n"));
    QVERIFY(
        array.contains(" sweep " + QFile::encodeName(DefaultDataFile()) + " " + QFile::encodeName(m_plan)));
    QVERIFY(array.contains("--shard $SLURM_ARRAY_TASK_ID/3 -j ${SLURM_CPUS_PER_TASK:-2}"));
    const QByteArray submit = FileBytes(out + "/slurm/submit.sh");
    QVERIFY(submit.contains("array=$(sbatch --parsable " + QFile::encodeName(out) + "/slurm/array.sbatch)"));
    QVERIFY(submit.contains("sbatch --parsable --dependency=afterok:${array%%;*} " + QFile::encodeName(out) +
                            "/slurm/join.sbatch"));
    const QByteArray join = FileBytes(out + "/slurm/join.sbatch");
    QVERIFY(join.contains(QFile::encodeName(out) + "/part-0 " + QFile::encodeName(out) + "/part-1 " +
                          QFile::encodeName(out) + "/part-2\n"));

    for (int task = 0; task < 3; ++task)
        QCOMPARE(RunScript(out + "/slurm/array.sbatch", {}, {"SLURM_ARRAY_TASK_ID=" + QString::number(task)})
                     .exitCode,
                 0);
    QCOMPARE(RunScript(out + "/slurm/join.sbatch", {}).exitCode, 0);
    QCOMPARE(FileBytes(out + "/results.csv"), FileBytes(m_single + "/results.csv"));
    QCOMPARE(FileBytes(out + "/failures.csv"), FileBytes(m_single + "/failures.csv"));
}

QTEST_GUILESS_MAIN(BatchSweepTest)
#include "test_batch_sweep.moc"
