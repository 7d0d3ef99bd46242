/*
 * Runs the shell scripts that split a sweep into shards, and holds their joined files byte for
 * byte against one unsharded sweep. initTestCase must come first: it sweeps two plans whole, and
 * the joining tests take those results as what is right. The scripts go through RunScript, which
 * captures exit code and output, while SweepShards makes parts straight from the batch program.
 * Slurm itself is not needed, since its job files run under plain bash and a stub stands in for
 * sbatch. The tests share one temporary folder, so the names they use in it must stay distinct.
 */
#include "sweep_fixture.h"

#include <QtTest>

#include <sys/stat.h>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// Runs the script to its end and gathers its exit code and both outputs. One that cannot start,
// takes over two minutes or dies by a signal gives back a BatchRun with nothing filled in.
BatchRun RunScript(const QString& script, const QStringList& arguments, const QStringList& environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each pair is cut at its first "=" only, so a value may hold more of them; a name already in
    // the system environment gets the new value.
    for (const QString& pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(env);
    // Bash is named outright, so a script needs no execute permission, and the arguments go as a
    // list that no shell splits again: a path with spaces stays one argument.
    process.start("bash", QStringList{script} + arguments);
    BatchRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Three shards of plan swept into folder/part-K; some runs fail, some warn.
void SweepShards(const QString& plan, const QString& folder, int shards = 3)
{
    // Shards count from 0, so three of them are 0/3, 1/3 and 2/3. With --allow-failures a shard
    // whose runs fail still exits 0, so any other code here means the sweep itself went wrong.
    for (int k = 0; k < shards; ++k)
        QCOMPARE(Sweep(plan, folder + "/part-" + QString::number(k),
                       {"--shard", QString("%1/%2").arg(k).arg(shards), "--allow-failures"})
                     .exitCode,
                 0);
}

// What a joined folder must hold, no more and no less: joinAsOneSweep also checks the number of
// files against this list, so a file added to the join belongs here too.
const QStringList kJoinedFiles = {"results.csv", "failures.csv", "warnings.csv", "sweep.txt"};

} // namespace

// The shard scripts: their joined parts equal one sweep of the whole plan.
class SweepScriptsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once before the tests, and joinRefusesWrongParts once for each
    // row its _data function adds.
    void initTestCase();
    void shardsJoinedByGnuParallel();
    void slurmJobs();
    void joinAsOneSweep();
    void joinRefusesWrongParts_data();
    void joinRefusesWrongParts();
    void parallelNamesWhatIsLeft();
    void slurmChecksPlanFirst();
    void slurmFailedArrayReported();

private:
    // Removed with all it holds when the test object goes.
    QTemporaryDir m_dir;
    QString m_plan;
    QString m_single;        // one sweep of the whole plan
    QString m_warningPlan;   // a plan with runs that warn
    QString m_warningSingle; // its sweep
};

void SweepScriptsTest::initTestCase()
{
    m_plan = m_dir.filePath("plan.csv");
    WriteFileBytes(m_plan, kPlan);
    m_single = m_dir.filePath("single");
    // The plan has runs that fail on purpose, and without --allow-failures the sweep says so by
    // its exit code. The files it wrote are still complete and serve as the reference.
    QCOMPARE(Sweep(m_plan, m_single, {"-j", "1"}).exitCode, kRunsFailed);
    // Rows that warn too, so that warnings.csv has lines to join.
    m_warningPlan = m_dir.filePath("warnings.csv");
    QByteArray plan = "Slope,SatConductivity[2],FieldCapacity[1]\n";
    // Of the 40 rows, six (3, 10, 17, 24, 31, 38) get conductivity -5 and eight (5, 10, up to 40)
    // field capacity 0.9; row 10 gets both. parallelNamesWhatIsLeft expects "6 failed" and "8 gave
    // warnings", so a change to these numbers must be made there too.
    for (int k = 1; k <= 40; ++k)
        plan += QByteArray::number(k) + "," + (k % 7 == 3 ? "-5" : "30") + "," +
                (k % 5 == 0 ? "0.9" : "0.2") + "\n";
    WriteFileBytes(m_warningPlan, plan);
    m_warningSingle = m_dir.filePath("warning-single");
    QCOMPARE(Sweep(m_warningPlan, m_warningSingle).exitCode, kRunsFailed);
    // Without real warning lines the later comparisons of warnings.csv would hold even if the join
    // lost them.
    QVERIFY(Lines(FileBytes(m_warningSingle + "/warnings.csv")).size() > 5);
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
    // The script must exit 0 although the plan has failing runs and --allow-failures is not given
    // here: only a shard that could not do its work counts as a failure.
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    QCOMPARE(FileBytes(out + "/results.csv"), FileBytes(m_single + "/results.csv"));
    QCOMPARE(FileBytes(out + "/failures.csv"), FileBytes(m_single + "/failures.csv"));
    // Joined parts are removed; part-0 is looked at for all three.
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
    // Task numbers run from 0 to 2 because they are used unchanged as shard numbers.
    QVERIFY2(array.contains("\n#SBATCH --array=0-2\n"), array.constData());
    QVERIFY(array.contains("\n#SBATCH --cpus-per-task=2\n"));
    // The paths are looked for as they are, without quotes, so these checks count on a temporary
    // folder whose name needs none.
    QVERIFY(
        array.contains(" sweep " + QFile::encodeName(DefaultDataFile()) + " " + QFile::encodeName(m_plan)));
    // Both variables must reach the job file unexpanded, for their values exist only when a task
    // runs. Outside Slurm, where the second is normally unset, the task falls back to the 2 given
    // by --cpus.
    QVERIFY(array.contains("--shard $SLURM_ARRAY_TASK_ID/3 -j ${SLURM_CPUS_PER_TASK:-2}"));
    const QByteArray submit = FileBytes(out + "/slurm/submit.sh");
    QVERIFY(submit.contains("array=$(sbatch --parsable " + QFile::encodeName(out) + "/slurm/array.sbatch)"));
    // With --parsable, sbatch prints the job number, followed by a semicolon and the cluster name
    // where there is one. The expansion drops all from the first semicolon on: "101;cluster"
    // becomes "101", which a dependency can take.
    QVERIFY(submit.contains("sbatch --parsable --dependency=afterok:${array%%;*} " + QFile::encodeName(out) +
                            "/slurm/join.sbatch"));
    const QByteArray join = FileBytes(out + "/slurm/join.sbatch");
    QVERIFY(join.contains(QFile::encodeName(out) + "/part-0 " + QFile::encodeName(out) + "/part-1 " +
                          QFile::encodeName(out) + "/part-2\n"));

    // To bash the #SBATCH lines are mere comments, so the task number is all that has to be
    // supplied. Each task must exit 0 despite the failing runs in the plan, or afterok would never
    // let the join start.
    for (int task = 0; task < 3; ++task)
        QCOMPARE(RunScript(out + "/slurm/array.sbatch", {}, {"SLURM_ARRAY_TASK_ID=" + QString::number(task)})
                     .exitCode,
                 0);
    QCOMPARE(RunScript(out + "/slurm/join.sbatch", {}).exitCode, 0);
    QCOMPARE(FileBytes(out + "/results.csv"), FileBytes(m_single + "/results.csv"));
    QCOMPARE(FileBytes(out + "/failures.csv"), FileBytes(m_single + "/failures.csv"));
}

// The parts, in any order, join into the files one sweep writes, its
// sweep.txt too; a new joined file gets the usual mode (not mktemp's 0600),
// one that is replaced keeps its own.
void SweepScriptsTest::joinAsOneSweep()
{
    const QString parts = m_dir.filePath("join-parts");
    SweepShards(m_warningPlan, parts);
    const QString out = m_dir.filePath("joined");
    QVERIFY(QDir().mkpath(out));
    // An earlier file with mode 0640, to be replaced by the join: its text must go and its mode
    // must stay.
    WriteFileBytes(out + "/failures.csv", "earlier\n");
    QFile::setPermissions(out + "/failures.csv", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The script inherits the umask, so with 022 a new file should come out as 0644 whatever the
    // user's own setting. It is put back before the first check, since a check that fails returns
    // from the test at once.
    const mode_t umask = ::umask(022);
    // The parts are given as 2, 0, 1, yet the rows must come out in plan order: the join has to go
    // by the shard numbers, not by the order of its arguments.
    const BatchRun run = RunScript(QUILVAN_SCRIPTS "/sweep-join.sh",
                                   {out, parts + "/part-2", parts + "/part-0", parts + "/part-1"});
    ::umask(umask);
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    for (const QString& name : kJoinedFiles)
        QCOMPARE(FileBytes(out + "/" + name), FileBytes(m_warningSingle + "/" + name));
    // On Unix Qt reports the owner's rights a second time as those of the current user, so both
    // sets are in the expected value.
    const auto usual = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                       QFile::ReadGroup | QFile::ReadOther;
    QCOMPARE(QFile::permissions(out + "/results.csv"), usual);
    QCOMPARE(QFile::permissions(out + "/failures.csv"),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    // Hidden files are counted too, so a temporary file left behind by the join would show.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), kJoinedFiles.size());
}

// A set with a shard left out, one given twice, or a part of another sweep
// would join into results that look whole: refused by name, nothing written.
void SweepScriptsTest::joinRefusesWrongParts_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("message");
    // In the messages {parts} stands for the folder of parts, which joinRefusesWrongParts puts in
    // before it compares.
    QTest::newRow("a shard left out")
        << QStringList{"part-0", "part-2"} << "sweep-join.sh: shard 1/3 missing: 2 parts given for 3 shards";
    QTest::newRow("a shard twice") << QStringList{"part-0", "part-1", "part-1", "part-2"}
                                   << "sweep-join.sh: {parts}/part-1 and {parts}/part-1 are both shard 1/3";
    // other-1 is shard 1/3 as well, so numbers and count fit; only what its sweep.txt records
    // tells it from the right part.
    QTest::newRow("a shard of another plan") << QStringList{"part-0", "other-1", "part-2"}
                                             << "sweep-join.sh: {parts}/other-1: is a shard of another sweep "
                                                "than {parts}/part-0 (the program, the "
                                                "plan or the data file differ: see their sweep.txt)";
    // Three parts are given, and half-1 comes from the same plan, so neither the number of parts
    // nor the plan is wrong here, only the split into 2 instead of 3.
    QTest::newRow("of another shard count")
        << QStringList{"part-0", "part-1", "half-1"}
        << "sweep-join.sh: {parts}/half-1: is shard 1/2, but {parts}/part-0 "
           "is one of 3 shards";
    QTest::newRow("no sweep.txt") << QStringList{"part-0", "bare", "part-2"}
                                  << "sweep-join.sh: {parts}/bare/sweep.txt: missing: {parts}/bare holds no "
                                     "finished shard (did it finish?)";
}

void SweepScriptsTest::joinRefusesWrongParts()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath("wrong-parts");
    // The first row makes the parts, five sweeps in all, and the later rows use them again; the
    // join only reads them.
    if (!QFile::exists(folder)) {
        SweepShards(m_warningPlan, folder);
        QCOMPARE(Sweep(m_plan, folder + "/other-1", {"--shard", "1/3", "--allow-failures"}).exitCode, 0);
        QCOMPARE(Sweep(m_warningPlan, folder + "/half-1", {"--shard", "1/2", "--allow-failures"}).exitCode,
                 0);
        // A copy of part-1 without its sweep.txt, as a shard that never finished would look to the
        // join.
        QVERIFY(QDir().mkpath(folder + "/bare"));
        for (const char* name : {"results.csv", "failures.csv", "warnings.csv"})
            QVERIFY(QFile::copy(folder + "/part-1/" + name, folder + "/bare/" + QString(name)));
    }
    const QString out = m_dir.filePath("wrongly-joined");
    QStringList arguments{out};
    for (const QString& part : parts)
        arguments << folder + "/" + part;
    // All rows name the same output folder, which is never made beforehand: a refusal must not
    // even create it, or the last check fails for this row and those after it.
    const BatchRun run = RunScript(QUILVAN_SCRIPTS "/sweep-join.sh", arguments);
    QCOMPARE(run.exitCode, 1);
    // The whole error output is compared, so the refusal must be the only thing the script prints
    // there.
    QCOMPARE(run.ErrText(), message.replace("{parts}", folder) + "\n");
    QVERIFY(!QFile::exists(out));
}

// Once joined, the parts are gone: the messages name the joined files, not
// the parts' (a shard's own last line keeps its counts only). A shard that
// fails stops the rest, and the parts stay, as the message says.
void SweepScriptsTest::parallelNamesWhatIsLeft()
{
    if (QStandardPaths::findExecutable("parallel").isEmpty())
        QSKIP("GNU parallel is not installed (scripts/install-deps.sh installs it)");
    const QString out = m_dir.filePath("parallel-messages");
    BatchRun run = RunScript(QUILVAN_SCRIPTS "/sweep-parallel.sh",
                             {"--shards", "3", "--batch", QUILVAN_BIN_DIR "/quilvan-batch", DefaultDataFile(),
                              m_warningPlan, out, "--allow-failures"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    // This works only while the output path itself does not contain "part-"; "parallel-messages"
    // does not.
    QVERIFY2(!run.ErrText().contains("part-"), qPrintable(run.ErrText()));
    QVERIFY2(run.ErrText().endsWith("sweep-parallel.sh: 3 shards joined in " + out +
                                    "/results.csv; 6 failed (see " + out +
                                    "/failures.csv), 8 gave warnings (see " + out + "/warnings.csv)\n"),
             qPrintable(run.ErrText()));
    for (const QString& name : kJoinedFiles)
        QCOMPARE(FileBytes(out + "/" + name), FileBytes(m_warningSingle + "/" + name));

    const QString failed = m_dir.filePath("parallel-failed");
    QVERIFY(QDir().mkpath(failed));
    // A plain file where shard 1 needs its folder makes that shard fail whoever runs the test,
    // which taking away permissions would not do for root.
    WriteFileBytes(failed + "/part-1", "not a folder\n");
    run = RunScript(
        QUILVAN_SCRIPTS "/sweep-parallel.sh",
        {"--shards", "3", "--batch", QUILVAN_BIN_DIR "/quilvan-batch", DefaultDataFile(), m_plan, failed});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.ErrText().contains("part-1: cannot be made a folder: it is a file"),
             qPrintable(run.ErrText()));
    QVERIFY2(
        run.ErrText().contains("sweep-parallel.sh: a shard failed (its message is above); what the shards "
                               "did is kept in " +
                               failed + "/part-0 to part-2"),
        qPrintable(run.ErrText()));
    // With one shard failed there must be no join at all, not one of the parts that did finish.
    QVERIFY(!QFile::exists(failed + "/results.csv"));
}

// A plan the program refuses would fail every task alike while the join
// waited: refused before anything is written.
void SweepScriptsTest::slurmChecksPlanFirst()
{
    WriteFileBytes(m_dir.filePath("bad-plan.csv"), "Slope,Sloap\n1,2\n");
    const QString out = m_dir.filePath("slurm-refused");
    const BatchRun run = RunScript(QUILVAN_SCRIPTS "/sweep-slurm.sh",
                                   {"--batch", QUILVAN_BIN_DIR "/quilvan-batch", DefaultDataFile(),
                                    m_dir.filePath("bad-plan.csv"), out});
    QCOMPARE(run.exitCode, 2);
    // Two lines are expected in this order: the program's own reason, then the script's word that
    // there is nothing to submit.
    QCOMPARE(run.ErrText(),
             "quilvan-batch: " + m_dir.filePath("bad-plan.csv") +
                 ": line 1: unknown field \"Sloap\"\nsweep-slurm.sh: nothing written, nothing to "
                 "submit\n");
    QVERIFY(!QFile::exists(out));
}

// Submitted (to an sbatch here that only notes what it is asked), the join
// waits for the whole array to succeed and ends when it cannot; then the
// report job, in join.log, names the shard that failed and its log.
void SweepScriptsTest::slurmFailedArrayReported()
{
    const QString out = m_dir.filePath("slurm-failed");
    QCOMPARE(RunScript(QUILVAN_SCRIPTS "/sweep-slurm.sh",
                       {"--shards", "3", "--cpus", "1", "--batch", QUILVAN_BIN_DIR "/quilvan-batch",
                        DefaultDataFile(), m_plan, out})
                 .exitCode,
             0);
    const QString bin = m_dir.filePath("stub-bin");
    QVERIFY(QDir().mkpath(bin));
    // The stub adds its arguments to the log as one line a call and numbers the job from the lines
    // already there: the first call finds no log and answers 101, the next 102, then 103. The
    // ";cluster" ending makes submit.sh cut the number out.
    WriteFileBytes(bin + "/sbatch", "#!/bin/bash\n"
                                    "n=$(($(cat \"$SBATCH_LOG\" 2>/dev/null | wc -l) + 101))\n"
                                    "echo \"$*\" >>\"$SBATCH_LOG\"\n"
                                    "echo \"$n;cluster\"\n");
    QFile::setPermissions(bin + "/sbatch", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString log = m_dir.filePath("sbatch.log");
    // The stub's folder comes first in PATH, so submit.sh finds it before any real sbatch.
    const BatchRun submitted =
        RunScript(out + "/slurm/submit.sh", {},
                  {"PATH=" + bin + ":" + qEnvironmentVariable("PATH"), "SBATCH_LOG=" + log});
    QVERIFY2(submitted.exitCode == 0, qPrintable(submitted.ErrText()));
    const QString jobs = out + "/slurm/";
    // The join and the report both depend on the array, 101, and not on each other: afterok starts
    // the one if all tasks succeed, afternotok the other if they do not. The report also gets 101
    // as its argument, to name the array.
    QCOMPARE(QString::fromLocal8Bit(FileBytes(log)),
             "--parsable " + jobs + "array.sbatch\n--parsable --dependency=afterok:101 " + jobs +
                 "join.sbatch\n--parsable --dependency=afternotok:101 " + jobs + "failed.sbatch 101\n");
    // Only one of the two can ever run, so they share join.log. The other has a dependency that
    // can no longer be met, and this option has Slurm remove it rather than leave it waiting in
    // the queue.
    for (const QString job : {"join.sbatch", "failed.sbatch"}) {
        const QByteArray script = FileBytes(jobs + job);
        QVERIFY2(script.contains("\n#SBATCH --kill-on-invalid-dep=yes\n"), script.constData());
        QVERIFY(script.contains("\n#SBATCH --output=" + QFile::encodeName(jobs) + "join.log\n"));
    }

    // Task 1 cannot make its part a folder; its log is where Slurm puts it.
    WriteFileBytes(out + "/part-1", "not a folder\n");
    // Tasks 0 and 2 finish and task 1 exits 2. Slurm would write the logs itself; here each task's
    // error output is saved under the name the report looks for.
    for (int task = 0; task < 3; ++task) {
        const BatchRun ran =
            RunScript(jobs + "array.sbatch", {}, {"SLURM_ARRAY_TASK_ID=" + QString::number(task)});
        QCOMPARE(ran.exitCode, task == 1 ? 2 : 0);
        WriteFileBytes(jobs + "shard-" + QString::number(task) + ".log", ran.err);
    }
    // Called with the array's number, just as submit.sh submitted it. It exits 1 even when the
    // report is complete, so the job shows as failed.
    const BatchRun report = RunScript(jobs + "failed.sbatch", {"101"});
    QCOMPARE(report.exitCode, 1);
    // Only the shard that is not done has the end of its log quoted, indented by four spaces, and
    // the last line gives the command to submit again.
    QCOMPARE(report.OutText(), "sweep-slurm: a task of array job 101 failed, so the parts were not joined:\n"
                               "  shard 0/3: done\n"
                               "  shard 1/3: not done; its log " +
                                   jobs + "shard-1.log ends:\n    quilvan-batch: " + out +
                                   "/part-1: cannot be made a folder: it is a file\n"
                                   "  shard 2/3: done\n"
                                   "Mend what the logs say, then submit again: bash " +
                                   jobs + "submit.sh\n");
}

// An application object without a GUI, so the tests run where there is no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SweepScriptsTest)
#include "test_sweep_scripts.moc"
