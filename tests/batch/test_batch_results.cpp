/*
 * Runs the scale and table commands of the batch program on stored engine outputs and checks exit
 * code, both streams and the files written. Scale answers on standard output, while table writes a
 * file, either the one named or table.dat in the current folder. The data-driven tests take their
 * rows from the _data slot of the same name, and RunBatch hands back what the run produced. The
 * failure rows hold {dir} and {data} as placeholders, because the temporary folder they refer to
 * exists only once failures() runs.
 */
#include "batch_runner.h"

#include <QtTest>

#include <filesystem>

using namespace quilvan::testing;

namespace {

QString Fixture(const char* name)
{
    return QString(QUILVAN_TEST_DATA) + "/results/" + name;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, and fetches the
// row's columns by name. Column names and types must therefore agree between the two.
class BatchResultsTest : public QObject {
    Q_OBJECT
private slots:
    void scale_data();
    void scale();
    void tableToNamedFile();
    void tableDefaultsToCurrentFolder();
    void tableOfSeveralYears_data();
    void tableOfSeveralYears();
    void failures_data();
    void failures();
};

void BatchResultsTest::scale_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");
    // The numbers hang together: RightRange is 3 - (-2) = 5, LeftStep 4500 / 8 = 562.5 and
    // RightStep 4500 / 5 = 900. The zero lines follow from the steps: 4900 - 562.5 = 4337.5 on the
    // left, 4900 - 2 * 900 = 3100 on the right.
    QTest::newRow("worked example") << Fixture("worked_example.n1c") << QStringList()
                                    << QByteArray(
                                           "LeftTop 8\nLeftStep 562.5\nLeftZeroY 4337.5\nRightTop 3\n"
                                           "RightBottom -2\nRightRange 5\nRightStep 900\nRightZeroY 3100\n");
    // 4500 / 13 has no short decimal form: all the digits that tell it apart.
    QTest::newRow("water year")
        << Fixture("water_year.n1c") << QStringList()
        << QByteArray("LeftTop 13\nLeftStep 346.15384615384613\nLeftZeroY 4553.846153846154\n"
                      "RightTop 17\nRightBottom 5\nRightRange 12\nRightStep 375\n"
                      "RightZeroY 6775\n");
    // Each year has its own scale; year 1 without --year.
    const QByteArray year1983 = "LeftTop 9\nLeftStep 500\nLeftZeroY 4400\nRightTop 30\nRightBottom -2\n"
                                "RightRange 32\nRightStep 140.625\nRightZeroY 4618.75\n";
    // Shares its expected bytes with the next row, which pins that leaving --year out means the
    // same as --year 1.
    QTest::newRow("three years, year 1") << Fixture("three_years.n1c") << QStringList() << year1983;
    QTest::newRow("three years, --year 1")
        << Fixture("three_years.n1c") << QStringList{"--year", "1"} << year1983;
    QTest::newRow("three years, --year 3")
        << Fixture("three_years.n1c") << QStringList{"--year", "3"}
        << QByteArray("LeftTop 13\nLeftStep 346.15384615384613\nLeftZeroY 4553.846153846154\n"
                      "RightTop 33\nRightBottom -1\nRightRange 34\nRightStep 132.35294117647058\n"
                      "RightZeroY 4767.647058823529\n");
}

void BatchResultsTest::scale()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    const auto run = RunBatch(QStringList{"scale", fixture} + options);
    // Compared before the exit code, so that a failing run shows its message in the test log.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // Byte for byte, so the order of the lines, the digits and the final line end all count.
    QCOMPARE(run.out, expected);
}

void BatchResultsTest::tableToNamedFile()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("budget.txt");
    // OUT already exists with other content. The table has to replace it whole: any x left over
    // would break the comparison below.
    WriteFileBytes(out, QByteArray(5000, 'x'));
    const auto run = RunBatch({"table", Fixture("water_year.n1c"), out});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // With the table going to a file, standard output stays empty.
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(FileBytes(out), FileBytes(Fixture("water_year.table")));
    // Hidden entries are listed too, so a temporary file left beside the table would fail the
    // test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"budget.txt"});
}

void BatchResultsTest::tableDefaultsToCurrentFolder()
{
    QTemporaryDir dir;
    // The second argument is the folder the run starts in. With OUT left out, table.dat is
    // expected there and not beside the fixture.
    const auto run = RunBatch({"table", Fixture("water_year.n1c")}, dir.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(FileBytes(dir.filePath("table.dat")), FileBytes(Fixture("water_year.table")));
}

void BatchResultsTest::tableOfSeveralYears_data()
{
    // three_years.table: the tables of three one-year outputs of the engine,
    // one after another; three_years.n1c those outputs in the same order.
    QTest::addColumn<QStringList>("options");
    // Zero-based index into the lines of three_years.table.
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<int>("lineCount");
    // One year takes 18 lines, so three take 54 and year K starts at line (K - 1) * 18: 18 for
    // year 2, 36 for year 3.
    QTest::newRow("every year") << QStringList() << 0 << 54;
    QTest::newRow("--year 2") << QStringList{"--year", "2"} << 18 << 18;
    // tableOfSeveralYears() looks for this row name to place the options first; rename it in both
    // places or the row tests the usual order.
    QTest::newRow("--year before DATAOUT") << QStringList{"--year", "3"} << 36 << 18;
}

void BatchResultsTest::tableOfSeveralYears()
{
    QFETCH(QStringList, options);
    QFETCH(int, firstLine);
    QFETCH(int, lineCount);
    QTemporaryDir dir;
    const QString out = dir.filePath("budget.txt");
    QStringList args{"table", Fixture("three_years.n1c"), out};
    if (QTest::currentDataTag() == QByteArray("--year before DATAOUT"))
        args = QStringList{"table"} + options + QStringList{Fixture("three_years.n1c"), out};
    else
        args += options;
    const auto run = RunBatch(args);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // The text ends with a line end, so split() gives one empty piece after the last line: 54
    // lines make 55 pieces.
    const QList<QByteArray> all = FileBytes(Fixture("three_years.table")).split('\n');
    QCOMPARE(all.size(), 55); // 54 lines, each ended
    QByteArray expected;
    // Puts back the line ends that split() took away. For --year 2 this joins the lines with index
    // 18 to 35.
    for (int line = firstLine; line < firstLine + lineCount; ++line)
        expected += all[line] + '\n';
    QCOMPARE(FileBytes(out), expected);
    // Year 1 is the table of a one-year output, line for line.
    if (firstLine == 0)
        QVERIFY(FileBytes(out).startsWith(all.mid(0, 18).join('\n') + '\n'));
}

void BatchResultsTest::failures_data()
{
    // {dir} is a fresh folder holding out.dat and short.n1c (200 lines);
    // {data} is the fixture folder.
    QTest::addColumn<QStringList>("args");
    // The whole error text without its final line end; the placeholders are filled in as in the
    // arguments.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("outDat"); // "old", "hard link" (of short.n1c) or "read-only"
    // 1 for a file that cannot be read or written, 2 for a wrong command line.
    QTest::addColumn<int>("status");
    QTest::newRow("table: missing output")
        << QStringList{"table", "{dir}/missing.n1c", "{dir}/out.dat"}
        << "quilvan-batch: {dir}/missing.n1c: cannot be opened: No such file or directory"
        << "old" << 1;
    // The file opens but is too short. Scale must refuse it with the same words, as the next row
    // checks.
    QTest::newRow("table: 200 items") << QStringList{"table", "{dir}/short.n1c", "{dir}/out.dat"}
                                      << "quilvan-batch: {dir}/short.n1c: holds 200 items of engine output; "
                                         "261 are needed"
                                      << "old" << 1;
    QTest::newRow("scale: 200 items") << QStringList{"scale", "{dir}/short.n1c"}
                                      << "quilvan-batch: {dir}/short.n1c: holds 200 items of engine output; "
                                         "261 are needed"
                                      << "old" << 1;
    // The path goes through a regular file as if it were a folder, which the system refuses
    // whatever the user's rights are.
    QTest::newRow("table: OUT cannot be created")
        << QStringList{"table", "{data}/water_year.n1c", "{data}/water_year.n1c/table.dat"}
        << "quilvan-batch: {data}/water_year.n1c/table.dat: cannot be created: Not a directory"
        << "old" << 1;
    // Comparing the two paths as text would miss this. Status 2, not 1, shows that the refusal
    // comes before the complaint about short.n1c holding too few items.
    QTest::newRow("table: OUT is DATAOUT, spelled otherwise")
        << QStringList{"table", "{dir}/short.n1c", "{dir}/./short.n1c"}
        << "quilvan-batch: {dir}/./short.n1c: Output file must be different from Input file!"
        << "old" << 2;
    // Two separate names for one file: even tidied paths differ, so the files themselves have to
    // be compared.
    QTest::newRow("table: OUT is a hard link of DATAOUT")
        << QStringList{"table", "{dir}/short.n1c", "{dir}/out.dat"}
        << "quilvan-batch: {dir}/out.dat: Output file must be different from Input file!"
        << "hard link" << 2;
    // The folder holds no table.dat, yet the clash with the default OUT is reported rather than a
    // missing file.
    QTest::newRow("table: DATAOUT is table.dat, OUT left out")
        << QStringList{"table", "table.dat"}
        << "quilvan-batch: table.dat: Output file must be different from Input file!"
        << "old" << 2;
    QTest::newRow("table: OUT read-only")
        << QStringList{"table", "{data}/water_year.n1c", "{dir}/out.dat"}
        << "quilvan-batch: {dir}/out.dat: cannot be written: it is read-only"
        << "read-only" << 1;
    QTest::newRow("table: no arguments")
        << QStringList{"table"}
        << "quilvan-batch: usage: quilvan-batch table DATAOUT [OUT] [--year K] (table "
           "needs DATAOUT)"
        << "old" << 2;
    // Whether year 4 exists depends on the file, hence status 1. Year 0 can never exist, so below
    // it counts as a wrong command line with status 2.
    QTest::newRow("table: a year the output does not hold")
        << QStringList{"table", "{data}/three_years.n1c", "{dir}/out.dat", "--year", "4"}
        << "quilvan-batch: {data}/three_years.n1c: holds 3 years; there is no year 4"
        << "old" << 1;
    QTest::newRow("scale: year 2 of one year")
        << QStringList{"scale", "{data}/water_year.n1c", "--year", "2"}
        << "quilvan-batch: {data}/water_year.n1c: holds 1 year; there is no year 2"
        << "old" << 1;
    QTest::newRow("scale: year 0")
        << QStringList{"scale", "{data}/three_years.n1c", "--year", "0"}
        << "quilvan-batch: usage: quilvan-batch scale DATAOUT [--year K] (the year \"0\" is no whole number "
           "from 1 on)"
        << "old" << 2;
    QTest::newRow("table: --year without a value")
        << QStringList{"table", "{data}/three_years.n1c", "{dir}/out.dat", "--year"}
        << "quilvan-batch: usage: quilvan-batch table DATAOUT [OUT] [--year K] (--year needs a value)"
        << "old" << 2;
    QTest::newRow("scale: two arguments")
        << QStringList{"scale", "{dir}/short.n1c", "{dir}/out.dat"}
        << "quilvan-batch: usage: quilvan-batch scale DATAOUT [--year K] (unexpected argument "
           "\"{dir}/out.dat\")"
        << "old" << 2;
}

void BatchResultsTest::failures()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, outDat);
    QFETCH(int, status);
    QTemporaryDir dir;
    QByteArray shortOutput;
    // Lines run from "ITEM 1: 1" to "ITEM 200: 200", which makes the 200 items the messages speak
    // of.
    for (int n = 1; n <= 200; ++n)
        shortOutput += "ITEM " + QByteArray::number(n) + ": " + QByteArray::number(n) + "\r\n";
    WriteFileBytes(dir.filePath("short.n1c"), shortOutput);
    namespace fs = std::filesystem;
    const fs::path outPath = dir.filePath("out.dat").toStdString();
    // What out.dat must still hold after the run. As a hard link it shows the content of
    // short.n1c.
    const QByteArray old = outDat == "hard link" ? shortOutput : QByteArray("old\r\n");
    // The link needs short.n1c to exist and out.dat not to, so it is made after the one and
    // instead of writing the other.
    if (outDat == "hard link")
        fs::create_hard_link(dir.filePath("short.n1c").toStdString(), outPath);
    else
        WriteFileBytes(dir.filePath("out.dat"), old);
    // The mode bits decide, so the refusal shows also where root runs it.
    if (outDat == "read-only")
        fs::permissions(outPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Read back after the change above, so the later check compares with the mode the run really
    // met.
    const auto mode = fs::status(outPath).permissions();
    const QString data = QString(QUILVAN_TEST_DATA) + "/results";
    // replace() changes the string in place, so the loop has to go by reference.
    for (auto& arg : args)
        arg.replace("{dir}", dir.path()).replace("{data}", data);
    message.replace("{dir}", dir.path()).replace("{data}", data);

    // Started in the temporary folder, so the relative table.dat of one row resolves there and a
    // stray output would show in the listing below.
    const auto run = RunBatch(args, dir.path());
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.out, QByteArray());
    // Equality with one added line end also proves that the error is a single line.
    QCOMPARE(QString::fromLocal8Bit(run.err), message + "\n");
    // Nothing written, nothing replaced.
    QCOMPARE(FileBytes(dir.filePath("out.dat")), old);
    QVERIFY(fs::status(outPath).permissions() == mode);
    QCOMPARE(FileBytes(dir.filePath("short.n1c")), shortOutput);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"out.dat", "short.n1c"}));
}

QTEST_GUILESS_MAIN(BatchResultsTest)
#include "test_batch_results.moc"
