#include "sweep_fixture.h"

#include <QtTest>

using namespace quilvan;
using namespace quilvan::testing;

class BatchSweepTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sameWhateverThreads();
    void quietSaysOnlyWhatFailed();
    void rowsEqualSimulateAndFailuresEqualEngine();
    void spreadsheetPlan();
    void planRefusals_data();
    void planRefusals();
    void emptyCellsAndRows();
    void lineEndsAndPadding_data();
    void lineEndsAndPadding();
    void longForm();
    void failedRunsExitStatus_data();
    void failedRunsExitStatus();
    void warningsKeptPerRow();
    void earlierResultsGoFirst();
    void modelKeyColumns();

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
        QCOMPARE(Sweep(m_plan, m_single, {"-j", "1"}).exitCode, kRunsFailed);
}

// Row order and bytes do not depend on the threads; a log gets a line per
// tenth of the runs and the count of failed ones.
void BatchSweepTest::sameWhateverThreads()
{
    const BatchRun run = Sweep(m_plan, m_dir.filePath("j4"), {"-j", "4"});
    QCOMPARE(run.exitCode, kRunsFailed);
    QCOMPARE(FileBytes(m_dir.filePath("j4/results.csv")), FileBytes(m_single + "/results.csv"));
    QCOMPARE(FileBytes(m_dir.filePath("j4/failures.csv")), FileBytes(m_single + "/failures.csv"));
    const QStringList lines = run.ErrText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 9); // 8 runs: 12 %, 25 %, ..., 100 %, and the count
    QVERIFY2(lines[7].contains("100 %: 8/8 runs"), qPrintable(lines[7]));
    QVERIFY2(lines[8].contains("8 runs, 1 failed"), qPrintable(lines[8]));
    QVERIFY(!QFile::exists(m_dir.filePath("j4/results.csv.partial")));
}

// --quiet: no progress and no closing count, but for runs that failed.
void BatchSweepTest::quietSaysOnlyWhatFailed()
{
    const BatchRun failing = Sweep(m_plan, m_dir.filePath("quiet"), {"--quiet", "-j", "2"});
    QCOMPARE(failing.exitCode, kRunsFailed);
    const QStringList lines = failing.ErrText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("quilvan-batch: sweep: 8 runs, 1 failed"), qPrintable(lines[0]));
    QCOMPARE(FileBytes(m_dir.filePath("quiet/results.csv")), FileBytes(m_single + "/results.csv"));
    const BatchRun allowed = RunBatch(
        {"--quiet", "sweep", DefaultDataFile(), m_plan, m_dir.filePath("quiet-allowed"), "--allow-failures"});
    QCOMPARE(allowed.exitCode, 0);
    QCOMPARE(allowed.err, QByteArray());
}

// Each row's lines are the simulate budget of that row's fields, behind the
// row number and the values; the failed run has cquilvan's status and line.
void BatchSweepTest::rowsEqualSimulateAndFailuresEqualEngine()
{
    const QList<QByteArray> results = Lines(FileBytes(m_single + "/results.csv"));
    QCOMPARE(results[0],
             "row,Slope,SatConductivity[2],LeafLength,year,period,month,label,precipitation_cm,"
             "infiltration_cm,intercept_et_cm,intercept_store_cm,transpiration_cm,net_rz_drain_cm,"
             "root_uptake_1_cm,root_uptake_2_cm,flux_between_cm,soil_evap_cm,et_plant_cm,total_et_cm,"
             "runoff_cm,drainage_cm,outflow_cm,soil_storage_cm,balance_cm,quilvan_version");
    QCOMPARE(results.size(), 1 + 7 * 13);
    const BatchRun simulate = RunBatch({"simulate", DefaultDataFile(), "--set", "Slope=30", "--set",
                                        "SatConductivity[2]=35", "--set", "LeafLength=3.5"});
    QCOMPARE(simulate.exitCode, 0);
    QList<QByteArray> row6;
    for (const QByteArray& line : results)
        if (line.startsWith("6,"))
            row6 << line.mid(QByteArray("6,30.000,35.000,3.500,").size());
    QCOMPARE(row6, Lines(simulate.out).mid(1));
    QVERIFY(results[1 + 2 * 13].startsWith("4,20.000,50.000,5.000,1,month,1,JAN. 2001,"));
    QVERIFY(results[2 * 13].startsWith("2,10.000,40.000,3.000,1,year,,ANNUAL,"));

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
    QVERIFY(results[1].startsWith("1,30.000,3.500,1,month,1,"));

    // A quoted cell may hold commas, and "" is a quote.
    WriteFileBytes(m_plan, "LayerTitle[1],Slope\n\"Topsoil, \"\"A\"\" horizon\" , 30\n");
    const BatchRun titled = Sweep(m_plan, m_dir.filePath("titled"));
    WriteFileBytes(m_plan, kPlan);
    QVERIFY2(titled.exitCode == 0, qPrintable(titled.ErrText()));
    const QList<QByteArray> titledResults = Lines(FileBytes(m_dir.filePath("titled/results.csv")));
    QCOMPARE(titledResults.size(), 1 + 13);
    QVERIFY2(titledResults[1].startsWith("1,\"Topsoil, \"\"A\"\" horizon\",30.000,1,month,1,"),
             titledResults[1].constData());
}

void BatchSweepTest::planRefusals_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown column") << QByteArray("Slope,Sloap\n1,2\n")
                                    << "plan.csv: line 1: unknown field \"Sloap\"";
    // The header is the first line with values, as blank lines are skipped everywhere.
    QTest::newRow("unknown column after blank lines")
        << QByteArray("\n,,\r\nSlope,Sloap\n1,2\n") << "plan.csv: line 3: unknown field \"Sloap\"";
    QTest::newRow("tabs") << QByteArray("Slope\tLeafLength\n2\t3\n")
                          << "line 1: unknown field \"Slope\tLeafLength\" (a plan's columns are separated by "
                             "commas)";
    QTest::newRow("semicolons")
        << QByteArray("Slope;LeafLength\n2,5;3\n")
        << "line 1: unknown field \"Slope;LeafLength\" (a plan's columns are separated "
           "by commas)";
    QTest::newRow("column twice") << QByteArray("Slope,Slope\n1,2\n") << "line 1: Slope is named twice";
    QTest::newRow("model key twice") << QByteArray("root_beta,Slope,root_beta\n0.9,1,0.9\n")
                                     << "line 1: root_beta is named twice";
    QTest::newRow("model key out of range")
        << QByteArray("Slope,root_beta\n1,0.9\n2,1.5\n")
        << "plan.csv: line 3: row 2, column root_beta \"1.5\": must be in (0, 1) per cm";
    QTest::newRow("model key not a number")
        << QByteArray("vpd_half_kPa\n\"1,2\"\n") << "plan.csv: line 2: row 1, column vpd_half_kPa \"1,2\": ";
    QTest::newRow("cell missing") << QByteArray("Slope,Aspect\n1,2\n3\n")
                                  << "line 3: holds 1 value for 2 fields";
    QTest::newRow("cells too many") << QByteArray("Slope\n1\n3,4\n") << "line 3: holds 2 values for 1 field";
    QTest::newRow("two items") << QByteArray("Slope\n1\n\n2 3\n")
                               << "line 4: row 2, column Slope: the value \"2 3\"";
    QTest::newRow("not a number") << QByteArray("Slope,LeafLength\n1,2\n3,abc\n")
                                  << "plan.csv: line 3: row 2, column LeafLength: \"abc\" is not a number";
    QTest::newRow("quoted decimal comma")
        << QByteArray("Slope,LeafLength\n\"2,5\",3\n")
        << "line 2: row 1, column Slope: the value \"2,5\" holds a comma, a blank or a line break inside";
    QTest::newRow("quoted text") << QByteArray("\"Slope\"\n\"abc\"\n")
                                 << "line 2: row 1, column Slope: \"abc\" is not a number";
    QTest::newRow("hexadecimal") << QByteArray("Slope\n0x10\n")
                                 << "line 2: row 1, column Slope: \"0x10\" is not a number";
    QTest::newRow("not finite") << QByteArray("Slope\n1e400\n")
                                << "line 2: row 1, column Slope: \"1e400\" is not a number";
    // Stored with three decimals it would be 0.000: an impermeable layer.
    QTest::newRow("below three decimals")
        << QByteArray("SatConductivity[2]\n50\n0.0004\n")
        << "line 3: row 2, column SatConductivity[2]: \"0.0004\" is too small for the data file's three "
           "decimals: it would run as 0.000";
    QTest::newRow("after rows without values") << QByteArray("Slope\n,\n1\n\"\"\n \nabc\n")
                                               << "line 6: row 2, column Slope: \"abc\" is not a number";
    QTest::newRow("layer the data set lacks") << QByteArray("Porosity[4]\n0.3\n")
                                              << "line 2: row 1, column Porosity[4]: the data set has 3 soil "
                                                 "layers, so no data file carries layer 4";
    QTest::newRow("layer the row lacks")
        << QByteArray("SoilLayerCount,Porosity[3]\n3,0.3\n2,0.3\n")
        << "line 3: row 2, column Porosity[3]: the data set has 2 soil layers";
    QTest::newRow("one layer")
        << QByteArray("SoilLayerCount,Porosity[2]\n1,0.3\n")
        << "line 2: row 1, column Porosity[2]: the data set has 1 soil layer, so no data "
           "file carries layer 2";
    // A spreadsheet of old saves its lines with a lone CR.
    QTest::newRow("CR line ends") << QByteArray("Slope\r1\r\rabc\r")
                                  << "line 4: row 2, column Slope: \"abc\" is "
                                     "not a number\n";
    QTest::newRow("column without a name")
        << QByteArray("Slope,,\n1,,\n") << "line 1: column 2 names no field";
    QTest::newRow("no header") << QByteArray("")
                               << "plan.csv: names no fields: its first line with values must name them";
    QTest::newRow("blank lines only")
        << QByteArray("\n \r\n,,\n")
        << "plan.csv: names no fields: its first line with values must name them";
    // Long plans are checked in parts at once: still the first refusal.
    QByteArray longPlan = "Slope\n";
    for (int row = 1; row <= 3000; ++row)
        longPlan += row == 2900 ? "3 4\n" : row == 1700 ? "1 2\n" : "5\n";
    QTest::newRow("long plan") << longPlan << "line 1701: row 1700, column Slope: the value \"1 2\"";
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
    // A plan is data: a check failed.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    QCOMPARE(run.err.count('\n'), 1);
    for (const char* name : {"results.csv", "failures.csv", "warnings.csv"})
        QVERIFY(!QFile::exists(m_dir.filePath("refused/") + name));
}

// Rows of empty cells, as a spreadsheet exports the lines below its table,
// are skipped as blank lines are; an empty cell of a row keeps the data
// file's value, and the row's values in results.csv say so.
void BatchSweepTest::emptyCellsAndRows()
{
    WriteFileBytes(m_plan,
                   "Slope,SatConductivity[2],LeafLength\r\n,,\r\n30,,3.5\r\n\"\",\"\",\"\"\r\n , , \r\n"
                   "5,30,\r\n,,\r\n,,,,\r\n");
    const BatchRun run = Sweep(m_plan, m_dir.filePath("empty"));
    WriteFileBytes(m_plan, kPlan);
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    QVERIFY2(run.ErrText().contains("sweep: 2 runs, 0 failed, 0 runs gave warnings\n"),
             qPrintable(run.ErrText()));

    InputDataSet base;
    QVERIFY(ReadDataFile(DefaultDataFile().toStdString(), base));
    const auto kept = [&](const char* name) {
        return QByteArray::fromStdString(SlotText(base, *FindFieldSlot(name)));
    };
    const QList<QByteArray> results = Lines(FileBytes(m_dir.filePath("empty/results.csv")));
    QCOMPARE(results.size(), 1 + 2 * 13);
    const QList<std::pair<QByteArray, QStringList>> rows = {
        {"1,30.000," + kept("SatConductivity[2]") + ",3.500,", {"Slope=30", "LeafLength=3.5"}},
        {"2,5.000,30.000," + kept("LeafLength") + ",", {"Slope=5", "SatConductivity[2]=30"}},
    };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList arguments{"simulate", DefaultDataFile()};
        for (const QString& assignment : rows[r].second)
            arguments << "--set" << assignment;
        const BatchRun simulate = RunBatch(arguments);
        QCOMPARE(simulate.exitCode, 0);
        const QList<QByteArray> budget = Lines(simulate.out).mid(1);
        for (qsizetype k = 0; k < budget.size(); ++k)
            QCOMPARE(results[1 + r * 13 + k], rows[r].first + budget[k]);
    }
}

void BatchSweepTest::lineEndsAndPadding_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::newRow("LF") << QByteArray("Slope,LeafLength\n30,3.5\n5,2\n");
    QTest::newRow("CR") << QByteArray("Slope,LeafLength\r30,3.5\r5,2");
    QTest::newRow("CR LF and a lone CR") << QByteArray("Slope,LeafLength\r\n30,3.5\r5,2\r\n");
    QTest::newRow("tabs") << QByteArray("\tSlope\t, LeafLength\t\n30\t,\t3.5\n\t5,2\t\n");
    QTest::newRow("quoted with tabs")
        << QByteArray("\"Slope\"\t,\t\"LeafLength\"\n\t\"30\"\t,3.5\n5,\"2\"\n");
    QTest::newRow("blank first lines")
        << QByteArray("\r\n \r\n,\r\nSlope,LeafLength\r\n30,3.5\r\n\r\n5,2\r\n");
    QTest::newRow("tab line") << QByteArray("Slope,LeafLength\n\t\n30,3.5\n\t,\t\n5,2\n");
}

// However a spreadsheet ends its lines or pads its cells, the plan is the
// same two rows.
void BatchSweepTest::lineEndsAndPadding()
{
    QFETCH(QByteArray, plan);
    WriteFileBytes(m_plan, "Slope,LeafLength\n30,3.5\n5,2\n");
    const QString reference = m_dir.filePath("padding-reference");
    if (!QFile::exists(reference + "/results.csv"))
        QCOMPARE(Sweep(m_plan, reference).exitCode, 0);
    WriteFileBytes(m_plan, plan);
    const QString out = m_dir.filePath("padding");
    const BatchRun run = Sweep(m_plan, out);
    WriteFileBytes(m_plan, kPlan);
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    QCOMPARE(FileBytes(out + "/results.csv"), FileBytes(reference + "/results.csv"));
    QVERIFY(FileBytes(out + "/results.csv").startsWith("row,Slope,LeafLength,year,period,month,label,"));
}

// With --long, each run's lines are its simulate --long lines behind the
// row's values; the rest of the sweep is as without.
void BatchSweepTest::longForm()
{
    WriteFileBytes(m_plan, "Slope,LeafLength\n30,3.5\n5,\n");
    const QString out = m_dir.filePath("long");
    const BatchRun run = Sweep(m_plan, out, {"--long", "-j", "2"});
    WriteFileBytes(m_plan, kPlan);
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));
    const QList<QByteArray> results = Lines(FileBytes(out + "/results.csv"));
    QCOMPARE(results[0],
             QByteArray("row,Slope,LeafLength,year,period,month,label,quantity,value,quilvan_version"));
    InputDataSet base;
    QVERIFY(ReadDataFile(DefaultDataFile().toStdString(), base));
    const QByteArray leaf = QByteArray::fromStdString(SlotText(base, *FindFieldSlot("LeafLength")));
    const QList<std::pair<QByteArray, QStringList>> rows = {
        {"1,30.000,3.500,", {"--set", "Slope=30", "--set", "LeafLength=3.5"}},
        {"2,5.000," + leaf + ",", {"--set", "Slope=5"}},
    };
    QList<QByteArray> expected{results[0]};
    for (const auto& [prefix, assignments] : rows) {
        const BatchRun simulate =
            RunBatch(QStringList{"simulate", DefaultDataFile(), "--long"} + assignments);
        QCOMPARE(simulate.exitCode, 0);
        for (const QByteArray& line : Lines(simulate.out).mid(1))
            expected << prefix + line;
    }
    QCOMPARE(results, expected);
    QCOMPARE(results.size(), 1 + 2 * 13 * 17);
    QVERIFY(FileBytes(out + "/sweep.txt").endsWith("\nresults long\n"));
}

void BatchSweepTest::failedRunsExitStatus_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::newRow("a run failed") << kPlan << QStringList{} << kRunsFailed;
    QTest::newRow("every run failed")
        << QByteArray("SatConductivity[2]\n-5\n-6\n") << QStringList{} << kRunsFailed;
    QTest::newRow("partial results asked for") << kPlan << QStringList{"--allow-failures"} << 0;
    QTest::newRow("none failed") << QByteArray("Slope\n5\n") << QStringList{} << 0;
}

// A sweep whose runs failed says so by its exit status, unless the user asked
// for partial results; either way every file is complete.
void BatchSweepTest::failedRunsExitStatus()
{
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    WriteFileBytes(m_plan, plan);
    const QString out = m_dir.filePath("status");
    const BatchRun run = Sweep(m_plan, out, options);
    WriteFileBytes(m_plan, kPlan);
    QCOMPARE(run.exitCode, status);
    const QStringList lines = run.ErrText().split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.last().startsWith("quilvan-batch: sweep: "));
    const qsizetype failed = Lines(FileBytes(out + "/failures.csv")).size() - 1;
    QVERIFY2(lines.last().contains(", " + QString::number(failed) + " failed"), qPrintable(lines.last()));
    QCOMPARE(failed > 0, lines.last().contains("(see " + out + "/failures.csv)"));
    const qsizetype rows = Lines(plan).size() - 1;
    QCOMPARE(Lines(FileBytes(out + "/results.csv")).size(), 1 + (rows - failed) * 13);
    QCOMPARE(FileBytes(out + "/warnings.csv"), "row,code,message\n");
}

// What the engine warns of reaches warnings.csv: a row's own warnings under
// its number, the climate's (read once for all runs) once with no row and on
// the error stream. Together they are what cquilvan prints for the row's
// data file, and the last line counts the runs that gave any.
void BatchSweepTest::warningsKeptPerRow()
{
    QByteArray data = FileBytes(DefaultDataFile());
    const QByteArray day2 = "Jan:2         0.00 ";
    QVERIFY(data.contains(day2));
    data.replace(day2, "Jan:2         N/A  ");
    const QString dataFile = m_dir.filePath("rain-missing.in");
    WriteFileBytes(dataFile, data);
    WriteFileBytes(m_plan, "FieldCapacity[1],Slope\n0.3,5\n0.9,10\n0.2,N/A\n");
    const QString out = m_dir.filePath("warned");
    const BatchRun run = RunBatch({"sweep", dataFile, m_plan, out});
    WriteFileBytes(m_plan, kPlan);
    QVERIFY2(run.exitCode == 0, qPrintable(run.ErrText()));

    const QList<QByteArray> warnings = Lines(FileBytes(out + "/warnings.csv"));
    QVERIFY(warnings.size() > 3);
    QCOMPARE(warnings[0], "row,code,message");
    QVERIFY2(warnings[1].startsWith(",W405,\"rainfall missing"), warnings[1].constData());
    const QList<std::pair<int, QStringList>> rows = {
        {1, {"FieldCapacity[1]=0.3", "Slope=5"}},
        {2, {"FieldCapacity[1]=0.9", "Slope=10"}},
        {3, {"FieldCapacity[1]=0.2", "Slope=N/A"}},
    };
    for (const auto& [row, assignments] : rows) {
        const QString edited = WriteDataFileWith(dataFile, assignments, m_dir.filePath("row.in"));
        const EngineRun engine = RunEngine(edited, m_dir.filePath("row.out"));
        QCOMPARE(engine.exitCode, 0);
        // The climate's line and the row's, back as cquilvan printed them.
        QList<QByteArray> kept;
        for (const QByteArray& line : warnings.mid(1)) {
            if (!line.startsWith(",") && !line.startsWith(QByteArray::number(row) + ","))
                continue;
            QList<QByteArray> cells = line.split(',');
            QByteArray message = cells.mid(2).join(',');
            if (message.startsWith('"'))
                message = message.mid(1, message.size() - 2).replace("\"\"", "\"");
            kept << "cquilvan: warning " + cells[1] + ": " + message;
        }
        QList<QByteArray> printed = Lines(engine.err);
        std::ranges::sort(printed);
        std::ranges::sort(kept);
        QCOMPARE(kept, printed);
    }
    QVERIFY2(run.ErrText().startsWith("cquilvan: warning W405: rainfall missing"), qPrintable(run.ErrText()));
    QVERIFY2(run.ErrText().endsWith("sweep: 3 runs, 0 failed, 2 runs gave warnings (see " + out +
                                    "/warnings.csv); the climate, read once for all runs, gave 1 warning "
                                    "(above)\n"),
             qPrintable(run.ErrText()));

    // The climate's line heads the file once, in shard 0 alone, so that the
    // parts join to the single sweep's.
    WriteFileBytes(m_plan, "FieldCapacity[1],Slope\n0.3,5\n0.9,10\n0.2,N/A\n");
    const BatchRun shard1 = RunBatch({"sweep", dataFile, m_plan, m_dir.filePath("shard1"), "--shard", "1/2"});
    WriteFileBytes(m_plan, kPlan);
    QCOMPARE(shard1.exitCode, 0);
    const QList<QByteArray> part = Lines(FileBytes(m_dir.filePath("shard1/warnings.csv")));
    QVERIFY(!part.isEmpty());
    for (const QByteArray& line : part)
        QVERIFY2(line.startsWith("1,") || line.startsWith("3,"), line.constData());
}

// An earlier sweep's files go before the first run, as cquilvan's output
// does: a sweep stopped midway leaves none that could be taken for its own,
// a read-only one is refused before any run, and a replaced one keeps its
// mode.
void BatchSweepTest::earlierResultsGoFirst()
{
    const QString out = m_dir.filePath("again");
    QCOMPARE(Sweep(m_plan, out).exitCode, kRunsFailed);
    QFile::setPermissions(out + "/results.csv", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(Sweep(m_plan, out, {"--allow-failures"}).exitCode, 0);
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
    QCOMPARE(refused.exitCode, 1); // a file that cannot be written
    QVERIFY2(refused.ErrText().contains("results.csv: cannot be written: it is read-only"),
             qPrintable(refused.ErrText()));
    QCOMPARE(FileBytes(readOnly + "/results.csv"), "kept\n");
    QVERIFY(!QFile::exists(readOnly + "/failures.csv"));
}

// A column may name a key of the model section, as --set does: each row
// runs as simulate with the row's values as --set, an empty cell keeping the
// data file's (here none: the key stays off).
void BatchSweepTest::modelKeyColumns()
{
    const QString plan = m_dir.filePath("keys.csv");
    WriteFileBytes(plan, "Slope,root_beta,vpd_half_kPa\n5,0.966,\n7,,1.2\n6,0.9,0.8\n");
    QCOMPARE(Sweep(plan, m_dir.filePath("keys"), {"-j", "2"}).exitCode, 0);
    const QList<QByteArray> results = Lines(FileBytes(m_dir.filePath("keys/results.csv")));
    QVERIFY(results[0].startsWith("row,Slope,root_beta,vpd_half_kPa,year,"));
    const QList<std::pair<QByteArray, QStringList>> rows = {
        {"1,5.000,0.966,,", {"Slope=5", "root_beta=0.966"}},
        {"2,7.000,,1.2,", {"Slope=7", "vpd_half_kPa=1.2"}},
        {"3,6.000,0.9,0.8,", {"Slope=6", "root_beta=0.9", "vpd_half_kPa=0.8"}},
    };
    QList<QByteArray> lines[3];
    for (const QByteArray& line : results.mid(1))
        for (int k = 0; k < 3; ++k)
            if (line.startsWith(rows[k].first))
                lines[k] << line.mid(rows[k].first.size());
    for (int k = 0; k < 3; ++k) {
        QStringList arguments{"simulate", DefaultDataFile()};
        for (const QString& assignment : rows[k].second)
            arguments << "--set" << assignment;
        const BatchRun simulate = RunBatch(arguments);
        QCOMPARE(simulate.exitCode, 0);
        QCOMPARE(lines[k], Lines(simulate.out).mid(1));
    }
    // The keys move the runs: no row is the data file's own.
    QVERIFY(lines[0] != lines[1] && lines[1] != lines[2]);
}

QTEST_GUILESS_MAIN(BatchSweepTest)
#include "test_batch_sweep.moc"
