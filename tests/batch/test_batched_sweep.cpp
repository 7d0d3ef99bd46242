// The sweep on the batched model against the sweep on the scalar model:
// the same results.csv, failures.csv and warnings.csv, byte for byte, on
// plans whose runs part ways within a batch (thin permeable layers beside
// ordinary ones, other layer counts, other exponents, rows that fail), at
// every width QUILVAN_ISA allows, with and without a model section.

#include "sweep_fixture.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace quilvan::testing;

namespace {

// A sweep of dataFile with QUILVAN_ISA set to isa (unset when empty).
BatchRun SweepWith(const QString& plan, const QString& out, const QStringList& options, const QString& isa,
                   const QString& dataFile = DefaultDataFile())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QUILVAN_ISA");
    if (!isa.isEmpty())
        environment.insert("QUILVAN_ISA", isa);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUILVAN_BIN_DIR "/quilvan-batch"),
                  QStringList{"sweep", dataFile, plan, out} + options);
    BatchRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// count rows made by row(k), k = 0..count-1, under the header.
QByteArray PlanOf(const QByteArray& header, int count, const std::function<QByteArray(int)>& row);

// Every third row a column of 1 cm at 5000 cm/d, every third 2 cm at
// 1000 cm/d, the others as the data file has them, LeafLength moving: days
// that need many more sub-steps than their neighbours'.
QByteArray ThinAmongOrdinary(int count)
{
    return PlanOf(
        "LayerThickness[1],LayerThickness[2],LayerThickness[3],SatConductivity[1],SatConductivity[2],"
        "SatConductivity[3],InitialWater[1],InitialWater[2],InitialWater[3],LeafLength",
        count, [](int k) -> QByteArray {
            const QByteArray leaf = QByteArray::number(1 + 0.1 * k);
            if (k % 3 == 0)
                return "1,1,1,5000,5000,5000,0.29,0.29,0.29," + leaf;
            if (k % 3 == 1)
                return "2,2,2,1000,1000,1000,0.58,0.58,0.58," + leaf;
            return ",,,,,,,,," + leaf;
        });
}

QByteArray PlanOf(const QByteArray& header, int count, const std::function<QByteArray(int)>& row)
{
    QByteArray plan = header + "\n";
    for (int k = 0; k < count; ++k)
        plan += row(k) + "\n";
    return plan;
}

} // namespace

class BatchedSweepTest : public QObject {
    Q_OBJECT

private slots:
    void batchedSweepWritesTheScalarSweepsFiles_data();
    void batchedSweepWritesTheScalarSweepsFiles();
    void anUnknownIsaIsRefused();
    void aModelSectionRunsBatchedAsOnTheScalarModel_data();
    void aModelSectionRunsBatchedAsOnTheScalarModel();
};

void BatchedSweepTest::batchedSweepWritesTheScalarSweepsFiles_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<int>("failures"); // rows that fail

    QTest::newRow("thin permeable among ordinary") << ThinAmongOrdinary(40) << 0;
    // One, two and three layers in turn, and some rows the engine refuses.
    QTest::newRow("layer counts and failures")
        << PlanOf("SoilLayerCount,SatConductivity[1],Slope", 40,
                  [](int k) -> QByteArray {
                      const QByteArray count = QByteArray::number(1 + k % 3);
                      const QByteArray ks = k % 7 == 3 ? "-5" : QByteArray::number(10 + 3 * k);
                      return count + "," + ks + "," + QByteArray::number(k % 25);
                  })
        << 6;
    QTest::newRow("exponents whole and fractional")
        << PlanOf("UnsatConductivityExponent,SatConductivity[2]", 33,
                  [](int k) -> QByteArray {
                      const char* exponents[] = {"10", "11", "2.5", "0.7", "1", "25", "10", "13.25"};
                      return QByteArray(exponents[k % 8]) + "," + QByteArray::number(20 + k);
                  })
        << 0;
    QTest::newRow("sites") << PlanOf("Slope,Aspect,Latitude", 37, [](int k) -> QByteArray {
        return QByteArray::number(k % 5 * 7) + "," + QByteArray::number(k * 37 % 360) + "," +
               QByteArray::number(k % 2 ? -35 : 52);
    }) << 0;
}

// The batched sweep (at each width QUILVAN_ISA allows) writes the files
// the sweep with --scalar writes.
void BatchedSweepTest::batchedSweepWritesTheScalarSweepsFiles()
{
    QFETCH(QByteArray, plan);
    QFETCH(int, failures);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString planPath = dir.filePath("plan.csv");
    WriteFileBytes(planPath, plan);
    const BatchRun scalar = SweepWith(planPath, dir.filePath("scalar"), {"-j", "3", "--scalar"}, {});
    QCOMPARE(scalar.exitCode, failures > 0 ? kRunsFailed : 0);
    QCOMPARE(Lines(FileBytes(dir.filePath("scalar/failures.csv"))).size(), failures + 1);
    for (const QString& isa : {QString(), QString("avx2"), QString("sse2"), QString("scalar")}) {
        const QString out = dir.filePath("batched-" + (isa.isEmpty() ? "widest" : isa));
        const BatchRun batched = SweepWith(planPath, out, {"-j", "3"}, isa);
        QCOMPARE(batched.exitCode, scalar.exitCode);
        for (const char* file : {"results.csv", "failures.csv", "warnings.csv"}) {
            const QByteArray expected = FileBytes(dir.filePath("scalar/") + file);
            QVERIFY2(FileBytes(out + "/" + file) == expected, qPrintable(isa + ": " + file));
        }
    }
}

void BatchedSweepTest::anUnknownIsaIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString planPath = dir.filePath("plan.csv");
    WriteFileBytes(planPath, kPlan);
    const BatchRun run = SweepWith(planPath, dir.filePath("out"), {}, "avx3");
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.ErrText().contains("QUILVAN_ISA \"avx3\": must be scalar, sse2, avx2 or avx512"),
             qPrintable(run.ErrText()));
    QVERIFY(!QFileInfo::exists(dir.filePath("out")));
}

void BatchedSweepTest::aModelSectionRunsBatchedAsOnTheScalarModel_data()
{
    QTest::addColumn<QByteArray>("section"); // the data file's model section
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<int>("failures");
    const QByteArray allFive = "root_beta = 0.95\r\nwater_table_depth_cm = 300\r\n"
                               "temperature_range_C = 6 7 8.5 10 11 11 11 10.5 9 7.5 6 5.5\r\n"
                               "leaf_out_degree_days = 250\r\nvpd_half_kPa = 0.8\r\n";
    QTest::newRow("roots and a slow bottom")
        << QByteArray("root_beta = 0.95\r\nbottom_drain_factor = 0.3\r\n")
        << PlanOf("SatConductivity[2],LeafLength", 24,
                  [](int k) -> QByteArray {
                      return QByteArray::number(20 + k) + "," + QByteArray::number(1 + 0.1 * k);
                  })
        << 0;
    // Layer counts and sites in turn, some rows refused.
    QTest::newRow("all five, layer counts and failures")
        << allFive
        << PlanOf("SoilLayerCount,SatConductivity[1],Slope", 40,
                  [](int k) -> QByteArray {
                      const QByteArray count = QByteArray::number(1 + k % 3);
                      const QByteArray ks = k % 7 == 3 ? "-5" : QByteArray::number(10 + 3 * k);
                      return count + "," + ks + "," + QByteArray::number(k % 25);
                  })
        << 6;
    // Thin permeable layers among ordinary ones, with all five on: days
    // that need many more sub-steps than their neighbours'.
    QTest::newRow("all five, thin permeable among ordinary") << allFive << ThinAmongOrdinary(30) << 0;
}

// A data file with a model section, swept batched at each width
// QUILVAN_ISA allows, writes the files the sweep with --scalar writes; the
// section changes the results.
void BatchedSweepTest::aModelSectionRunsBatchedAsOnTheScalarModel()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, plan);
    QFETCH(int, failures);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray data = FileBytes(DefaultDataFile());
    if (!data.endsWith('\n'))
        data += "\r\n";
    data += "[model]\r\n" + section;
    const QString dataPath = dir.filePath("model.in");
    WriteFileBytes(dataPath, data);
    const QString planPath = dir.filePath("plan.csv");
    WriteFileBytes(planPath, plan);
    const BatchRun scalar =
        SweepWith(planPath, dir.filePath("scalar"), {"-j", "3", "--scalar"}, {}, dataPath);
    QCOMPARE(scalar.exitCode, failures > 0 ? kRunsFailed : 0);
    QCOMPARE(Lines(FileBytes(dir.filePath("scalar/failures.csv"))).size(), failures + 1);
    const QByteArray expected = FileBytes(dir.filePath("scalar/results.csv"));
    for (const QString& isa : {QString(), QString("avx2"), QString("sse2")}) {
        const QString out = dir.filePath("batched-" + (isa.isEmpty() ? "widest" : isa));
        const BatchRun batched = SweepWith(planPath, out, {"-j", "3"}, isa, dataPath);
        QCOMPARE(batched.exitCode, scalar.exitCode);
        for (const char* file : {"results.csv", "failures.csv", "warnings.csv"})
            QVERIFY2(FileBytes(out + "/" + file) == FileBytes(dir.filePath("scalar/") + file),
                     qPrintable(isa + ": " + file));
    }
    const BatchRun without = SweepWith(planPath, dir.filePath("without"), {"-j", "3"}, {});
    QVERIFY(FileBytes(dir.filePath("without/results.csv")) != expected);
}

QTEST_APPLESS_MAIN(BatchedSweepTest)
#include "test_batched_sweep.moc"
