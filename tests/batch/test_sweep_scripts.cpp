#include "sweep_fixture.h"

#include <QtTest>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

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

// The shard scripts: their joined parts equal one sweep of the whole plan.
class SweepScriptsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shardsJoinedByGnuParallel();
    void slurmJobs();

private:
    QTemporaryDir m_dir;
    QString m_plan;
    QString m_single; // one sweep of the whole plan
};

void SweepScriptsTest::initTestCase()
{
    m_plan = m_dir.filePath("plan.csv");
    WriteFileBytes(m_plan, kPlan);
    m_single = m_dir.filePath("single");
    QCOMPARE(Sweep(m_plan, m_single, {"-j", "1"}).exitCode, kRunsFailed);
}

// Three shards run by GNU parallel and joined equal the single sweep.
void SweepScriptsTest::shardsJoinedByGnuParallel()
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
void SweepScriptsTest::slurmJobs()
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

QTEST_GUILESS_MAIN(SweepScriptsTest)
#include "test_sweep_scripts.moc"
