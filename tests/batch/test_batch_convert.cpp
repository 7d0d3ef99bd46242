/*
 * Runs the built quilvan-batch program's convert command as a child process and judges it from
 * outside: by exit code, standard error and the bytes of the files it leaves. Successful
 * conversions are compared byte for byte with expected files stored beside the legacy input, while
 * refused or failed ones must exit with 2 and leave existing files as they were. Tests that
 * produce output write into a temporary folder of their own, so they do not depend on each other's
 * order.
 */
#include "batch_runner.h"

#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace quilvan::testing;

namespace {

QString Fixture(const QString& name)
{
    // The macro must expand to a string literal, because it is joined to "/legacy/" at compile
    // time.
    return QStringLiteral(QUILVAN_TEST_DATA "/legacy/") + name;
}

} // namespace

// Qt Test runs the private slots as tests. One whose name ends in _data is not a test itself: it
// fills the table for the slot it is named after, which then runs once per row.
class BatchConvertTest : public QObject {
    Q_OBJECT
private slots:
    void unitOptions_data();
    void unitOptions();
    void progressOnStandardError();
    void refusedUnitWords_data();
    void refusedUnitWords();
    void usageMistakes_data();
    void usageMistakes();
    void failedConversionKeepsOutput();
};

void BatchConvertTest::unitOptions_data()
{
    // Column names and types must match the QFETCH calls in unitOptions; a mismatch shows up only
    // when the test runs.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << "single_block.in";
    // This row and the next expect the same file, which pins the first entry of each unit list as
    // the default.
    QTest::newRow("every first entry") << QStringList{"--precip", "cm",     "--solar", "langley", "--vapor",
                                                      "milibar",  "--temp", "celcius", "--wind",  "m/s"}
                                       << "single_block.in";
    // The unit words are matched as the program spells them, so "farenheit" must not be corrected
    // here; refusedUnitWords covers the usual spellings.
    QTest::newRow("every second entry") << QStringList{"--precip", "inch",   "--solar",   "kJ/m2",  "--vapor",
                                                       "pascal",   "--temp", "farenheit", "--wind", "ml/hour"}
                                        << "single_block_units.in";
    // Only the wind unit changes, so the other four quantities keep their defaults.
    QTest::newRow("km/hour") << QStringList{"--wind", "km/hour"} << "single_block_kmh.in";
    // Read as the conversion dialog reads a typed unit.
    QTest::newRow("km/hour, other case and blanks")
        << QStringList{"--wind", " KM/Hour "} << "single_block_kmh.in";
}

void BatchConvertTest::unitOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString output = dir.filePath("out.in");
    // Options may stand before, between or after the two paths.
    const BatchRun run =
        RunBatch(QStringList{"convert"} + options + QStringList{Fixture("single_block.set"), output});
    // Standard error is compared first, so that a failing run shows the program's own message and
    // not just an unexpected exit code.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(FileBytes(output), FileBytes(Fixture(expected)));
}

void BatchConvertTest::progressOnStandardError()
{
    QTemporaryDir dir;
    const BatchRun run =
        RunBatch({"convert", Fixture("single_block.set"), dir.filePath("out.in"), "--progress"});
    QCOMPARE(run.exitCode, 0);
    // The whole list is compared, so wording, order and percentages are all fixed: a new or
    // renamed progress step must be entered here too.
    QStringList expected = {"Opening input and output files...",
                            "Converting ws parameters...",
                            "2%",
                            "Converting Soil data...",
                            "5%",
                            "Converting Misc. data...",
                            "40%",
                            "Converting weather data...",
                            "Reading weather data...",
                            "45%",
                            "50%",
                            "55%",
                            "60%",
                            "65%",
                            "Converting weather data units to default units...",
                            "Writing weather data...",
                            "70%"};
    // Adds twelve lines, 72% to 94% in steps of two; the next expected line is 100%, with nothing
    // between.
    for (int p = 72; p <= 94; p += 2)
        expected << QString::number(p) + "%";
    expected << "100%"
             << "Conversion COMPLETED!";
    // Skipping empty parts drops the piece after the final newline, but it also means that blank
    // lines would go unnoticed.
    QCOMPARE(QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(FileBytes(dir.filePath("out.in")), FileBytes(Fixture("single_block.in")));

    // The same conversion without --progress must print nothing, so the messages appear only on
    // request.
    const BatchRun quiet = RunBatch({"convert", Fixture("single_block.set"), dir.filePath("quiet.in")});
    QCOMPARE(quiet.exitCode, 0);
    QCOMPARE(quiet.err, QByteArray());
}

void BatchConvertTest::refusedUnitWords_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("valid");
    QTest::newRow("precipitation") << "--precip"
                                   << "mm"
                                   << "valid: cm, inch";
    QTest::newRow("solar radiation, another unit") << "--solar"
                                                   << "W/m2"
                                                   << "valid: langley, kJ/m2";
    // A near miss: the accepted word has a single l, and the message has to list it so that the
    // user can find it.
    QTest::newRow("vapor pressure, usual spelling") << "--vapor"
                                                    << "millibar"
                                                    << "valid: milibar, pascal";
    QTest::newRow("air temperature, usual spelling") << "--temp"
                                                     << "celsius"
                                                     << "valid: celcius, farenheit";
    QTest::newRow("wind speed") << "--wind"
                                << "mph"
                                << "valid: m/s, ml/hour, km/hour";
}

void BatchConvertTest::refusedUnitWords()
{
    QFETCH(QString, option);
    QFETCH(QString, word);
    QFETCH(QString, valid);
    QTemporaryDir dir;
    const QString output = dir.filePath("out.in");
    const BatchRun run = RunBatch({"convert", Fixture("single_block.set"), output, option, word});
    // A crash or timeout gives -1 in BatchRun, so it cannot be mistaken for a refusal.
    QCOMPARE(run.exitCode, 2);
    const QString err = QString::fromUtf8(run.err);
    // Exactly one newline means a one-line message, without usage text after it.
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.startsWith("quilvan-batch: ") && err.contains("\"" + word + "\"") && err.contains(valid),
             qPrintable(err));
    // The bad word has to be refused before the output file is created.
    QVERIFY(!QFile::exists(output));
}

void BatchConvertTest::usageMistakes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    // A real legacy file is used, so that the argument mistake is the only thing wrong with each
    // command.
    const QString legacy = Fixture("single_block.set");
    QTest::newRow("no output") << QStringList{"convert", legacy} << "convert needs LEGACY and OUT";
    QTest::newRow("three paths") << QStringList{"convert", legacy, "a.in", "b.in"}
                                 << "convert needs LEGACY and OUT";
    QTest::newRow("option without unit")
        << QStringList{"convert", legacy, "out.in", "--wind"} << "--wind needs a unit";
    QTest::newRow("unknown option") << QStringList{"convert", legacy, "out.in", "--speed", "m/s"}
                                    << "unknown option --speed";
    // The fixture itself is named as the output here, which is why usageMistakes compares its
    // bytes before and after the run.
    QTest::newRow("same file") << QStringList{"convert", legacy, legacy}
                               << "Output file must be different from Input file!";
}

void BatchConvertTest::usageMistakes()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    const QByteArray before = FileBytes(Fixture("single_block.set"));
    const BatchRun run = RunBatch(args);
    QCOMPARE(run.exitCode, 2);
    // Only part of the message is matched, so other text may surround it.
    QVERIFY2(QString::fromUtf8(run.err).contains(problem), run.err.constData());
    QCOMPARE(FileBytes(Fixture("single_block.set")), before);
}

void BatchConvertTest::failedConversionKeepsOutput()
{
    QTemporaryDir dir;
    const QString legacy = dir.filePath("short.set");
    const QString output = dir.filePath("out.in");
    QByteArray bytes = FileBytes(Fixture("single_block.set"));
    bytes.chop(2); // the last line loses its line end
    WriteFileBytes(legacy, bytes);
    // Known old contents make it visible if the failed run truncates, replaces or deletes the
    // output.
    WriteFileBytes(output, "old\r\n");
    const BatchRun run = RunBatch({"convert", legacy, output, "--progress"});
    QCOMPARE(run.exitCode, 2);
    const QStringList lines = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
    // Progress lines share standard error with the error, so only the last line is compared; it
    // must name the input file and the line where reading stopped.
    QCOMPARE(lines.last(), "quilvan-batch: " + legacy +
                               ": line 197: expected a wind speed value and its line end, but the file ends");
    QVERIFY(!lines.contains("Conversion COMPLETED!"));
    QCOMPARE(FileBytes(output), QByteArray("old\r\n"));
    // Only short.set and out.in may remain. Hidden files are counted as well, so a leftover
    // temporary file would fail the test whatever its name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// No application object is created; QProcess can still be used because RunBatch waits with a
// blocking call and needs no event loop. The moc output is included below since the Q_OBJECT class
// is defined in this source file.
QTEST_APPLESS_MAIN(BatchConvertTest)
#include "test_batch_convert.moc"
