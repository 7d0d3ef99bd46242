/*
 * Runs the convert command of the batch program on legacy .set files and checks its exit status,
 * its output streams and the file it writes. A method ending in _data fills a table, and Qt Test
 * runs its namesake once for each row, so the column names in both must match. Converted files are
 * compared with stored ones or with a second run that names the unit differently. The tests share
 * no fields, and conversions meant to succeed write into a temporary folder of their own test
 * call. Status 0 stands for success, 1 for unusable input and 2 for a refused command line.
 */
#include "batch_runner.h"

#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace quilvan::testing;

namespace {

// The macro must expand to a string literal, because it is joined with "/legacy/" at compile time;
// only the file name is appended at run time.
QString Fixture(const QString& name)
{
    return QStringLiteral(QUILVAN_TEST_DATA "/legacy/") + name;
}

} // namespace

class BatchConvertTest : public QObject {
    Q_OBJECT
private slots:
    void unitOptions_data();
    void unitOptions();
    void progressOnStandardError();
    void standardSpellings_data();
    void standardSpellings();
    void unitsTheBoxesDoNotList();
    void refusedUnitWords_data();
    void refusedUnitWords();
    void usageMistakes_data();
    void usageMistakes();
    void failedConversionKeepsOutput();
};

void BatchConvertTest::unitOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    // This row and the next expect the same file, which pins the first entries as the defaults:
    // leaving out an option equals naming cm, langley, milibar, celcius or m/s.
    QTest::newRow("none") << QStringList{} << "single_block.in";
    QTest::newRow("every first entry") << QStringList{"--precip", "cm",     "--solar", "langley", "--vapor",
                                                      "milibar",  "--temp", "celcius", "--wind",  "m/s"}
                                       << "single_block.in";
    // The misspelt words are the list entries themselves, so they must stay accepted as they are;
    // correcting them here would test another spelling.
    QTest::newRow("every second entry") << QStringList{"--precip", "inch",   "--solar",   "kJ/m2",  "--vapor",
                                                       "pascal",   "--temp", "farenheit", "--wind", "ml/hour"}
                                        << "single_block_units.in";
    // Only the wind unit is given, so the other four stay at their defaults and the stored file
    // differs from the default one through wind alone.
    QTest::newRow("km/hour") << QStringList{"--wind", "km/hour"} << "single_block_kmh.in";
    // Read as the conversion dialog reads a typed unit.
    QTest::newRow("km/hour, other case and blanks")
        << QStringList{"--wind", " KM/Hour "} << "single_block_kmh.in";
    // Option and unit form a single argument here, unlike the rows above, where the unit is the
    // argument after the option.
    QTest::newRow("--option=value") << QStringList{"--wind=km/hour"} << "single_block_kmh.in";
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
    // Standard error is compared first: a failed check leaves the test at once, so the log then
    // shows the program's own message and not just a wrong status.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    // The files are compared byte for byte, so number formats and line ends count as well as
    // values.
    QCOMPARE(FileBytes(output), FileBytes(Fixture(expected)));
}

void BatchConvertTest::progressOnStandardError()
{
    QTemporaryDir dir;
    const BatchRun run =
        RunBatch({"convert", Fixture("single_block.set"), dir.filePath("out.in"), "--progress"});
    QCOMPARE(run.exitCode, 0);
    // The order matters as much as the text: stage names and percentages share one stream, and the
    // list is compared as a whole.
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
    // Adds twelve lines, 72% to 94% in steps of two, to the seventeen above; the next one expected
    // is 100%, with no 96% or 98% between.
    for (int p = 72; p <= 94; p += 2)
        expected << QString::number(p) + "%";
    expected << "100%"
             << "Conversion COMPLETED!";
    // The text ends in a line end, which would give an empty last part; skipping empty parts keeps
    // that out of the comparison.
    QCOMPARE(QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(FileBytes(dir.filePath("out.in")), FileBytes(Fixture("single_block.in")));

    // Without --progress nothing may appear on standard error, so a script can take any text there
    // as a problem.
    const BatchRun quiet = RunBatch({"convert", Fixture("single_block.set"), dir.filePath("quiet.in")});
    QCOMPARE(quiet.exitCode, 0);
    QCOMPARE(quiet.err, QByteArray());
    // --quiet, before or after the command word, keeps the progress off.
    const QString output = dir.filePath("q.in");
    // The two lists put --quiet before and after --progress, so the result cannot depend on which
    // of them is read last.
    for (const QStringList& arguments :
         {QStringList{"--quiet", "convert", Fixture("single_block.set"), output, "--progress"},
          QStringList{"convert", "--progress", Fixture("single_block.set"), output, "--quiet"}}) {
        // Both passes write to the same path. Without the removal, the file of the first pass
        // could satisfy the byte check of the second.
        QFile::remove(output);
        const BatchRun run = RunBatch(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(FileBytes(output), FileBytes(Fixture("single_block.in")));
    }
}

// A standard spelling of a unit converts as the list entry it names.
void BatchConvertTest::standardSpellings_data()
{
    // Each row pairs a spelling with the list entry it must equal. The entry column keeps the
    // list's own words, such as milibar and farenheit.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("entry");
    QTest::newRow("centimetre") << "--precip"
                                << "centimetre"
                                << "cm";
    QTest::newRow("in") << "--precip"
                        << "in"
                        << "inch";
    QTest::newRow("INCHES") << "--precip"
                            << "INCHES"
                            << "inch";
    QTest::newRow("ly") << "--solar"
                        << "ly"
                        << "langley";
    QTest::newRow("KJ/M^2") << "--solar"
                            << "KJ/M^2"
                            << "kJ/m2";
    QTest::newRow("millibar") << "--vapor"
                              << "millibar"
                              << "milibar";
    QTest::newRow("mbar") << "--vapor"
                          << "mbar"
                          << "milibar";
    // One hectopascal is 100 Pa, which is exactly one millibar, so no factor separates the two
    // names.
    QTest::newRow("hPa") << "--vapor"
                         << "hPa"
                         << "milibar";
    QTest::newRow("Pa") << "--vapor"
                        << "Pa"
                        << "pascal";
    QTest::newRow("PASCAL") << "--vapor"
                            << "PASCAL"
                            << "pascal";
    QTest::newRow("celsius") << "--temp"
                             << "celsius"
                             << "celcius";
    QTest::newRow("fahrenheit") << "--temp"
                                << "fahrenheit"
                                << "farenheit";
    QTest::newRow("degF") << "--temp"
                          << "degF"
                          << "farenheit";
    QTest::newRow("f") << "--temp"
                       << "f"
                       << "farenheit";
    // The list entry ml/hour means miles per hour, as this pairing shows, not millilitres.
    QTest::newRow("mph") << "--wind"
                         << "mph"
                         << "ml/hour";
    QTest::newRow("km/h") << "--wind"
                          << "km/h"
                          << "km/hour";
    QTest::newRow("KPH") << "--wind"
                         << "KPH"
                         << "km/hour";
}

void BatchConvertTest::standardSpellings()
{
    QFETCH(QString, option);
    QFETCH(QString, spelling);
    QFETCH(QString, entry);
    QTemporaryDir dir;
    const BatchRun spelled =
        RunBatch({"convert", Fixture("single_block.set"), dir.filePath("a.in"), option, spelling});
    // An accepted spelling must also pass without any remark on standard error.
    QCOMPARE(spelled.err, QByteArray());
    QCOMPARE(spelled.exitCode, 0);
    const BatchRun listed =
        RunBatch({"convert", Fixture("single_block.set"), dir.filePath("b.in"), option, entry});
    QCOMPARE(listed.exitCode, 0);
    // The two runs are compared with each other, so a row shows equal treatment only; unitOptions
    // ties the list entries to stored files.
    QCOMPARE(FileBytes(dir.filePath("a.in")), FileBytes(dir.filePath("b.in")));
}

// mm, MJ/m2, kPa and kelvin have no list entry and convert all the same;
// their other spellings convert as they do.
void BatchConvertTest::unitsTheBoxesDoNotList()
{
    QTemporaryDir dir;
    const QString legacy = Fixture("single_block.set");
    // The output for the default units, which a conversion from any unit below must not reproduce.
    const QByteArray asRead = FileBytes(Fixture("single_block.in"));
    // Each inner list holds the option, a unit and a second spelling of it, read below by the
    // positions 0, 1 and 2.
    const QList<QStringList> units = {{"--precip", "mm", "millimetre"},
                                      {"--solar", "MJ/m2", "MJ/m^2"},
                                      {"--vapor", "kPa", "KILOPASCAL"},
                                      {"--temp", "K", "kelvin"}};
    for (const QStringList& unit : units) {
        // The first character of the unit keeps the file names apart: m1.in for mm, M1.in for
        // MJ/m2, k1.in for kPa and K1.in for K.
        const QString one = dir.filePath(unit[1].left(1) + "1.in");
        const QString two = dir.filePath(unit[1].left(1) + "2.in");
        QCOMPARE(RunBatch({"convert", legacy, one, unit[0], unit[1]}).exitCode, 0);
        QCOMPARE(RunBatch({"convert", legacy, two, unit[0], unit[2]}).exitCode, 0);
        // Shows that the unit had an effect. The equality below would also hold if both spellings
        // were accepted but ignored.
        QVERIFY2(FileBytes(one) != asRead, qPrintable(unit[1]));
        QCOMPARE(FileBytes(one), FileBytes(two));
    }
}

void BatchConvertTest::refusedUnitWords_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("word");
    // A part of the message that must appear word for word, so a change to the accepted words or
    // their order has to be made here too.
    QTest::addColumn<QString>("valid");
    QTest::newRow("precipitation")
        << "--precip"
        << "ft"
        << "accepted: cm, centimetre, centimeter, inch, in, inches, mm, millimetre, "
           "millimeter (case ignored but in mm)";
    // Mm would be megametres.
    QTest::newRow("precipitation, case of a prefix") << "--precip"
                                                     << "MM"
                                                     << "(case ignored but in mm)";
    QTest::newRow("solar radiation, another unit")
        << "--solar"
        << "W/m2"
        << "accepted: langley, ly, cal/cm2, kJ/m2, kJ/m^2, MJ/m2, MJ/m^2";
    // Case counts in mbar because a capital M is the prefix mega: Mbar would be a megabar, a
    // thousand million times a millibar.
    QTest::newRow("vapor pressure, case of a prefix")
        << "--vapor"
        << "Mbar"
        << "accepted: milibar, millibar, mbar, mb, hPa, pascal, Pa, kPa, kilopascal (case ignored but in "
           "mbar, mb)";
    QTest::newRow("air temperature")
        << "--temp"
        << "rankine"
        << "accepted: celcius, celsius, C, degC, farenheit, fahrenheit, F, degF, "
           "kelvin, K (case ignored)";
    QTest::newRow("wind speed") << "--wind"
                                << "knots"
                                << "accepted: m/s, ml/hour, mph, mi/h, km/hour, km/h, kph (case ignored)";
}

void BatchConvertTest::refusedUnitWords()
{
    QFETCH(QString, option);
    QFETCH(QString, word);
    QFETCH(QString, valid);
    QTemporaryDir dir;
    const QString output = dir.filePath("out.in");
    const BatchRun run = RunBatch({"convert", Fixture("single_block.set"), output, option, word});
    QCOMPARE(run.exitCode, 2);
    const QString err = QString::fromUtf8(run.err);
    // One line end means one message line: the refusal may not be followed by a usage text.
    QCOMPARE(err.count('\n'), 1);
    // For the wind row the line has to begin with "quilvan-batch: --wind: " and contain "knots" in
    // its quotes, so the user sees both the option and the word at fault.
    QVERIFY2(err.startsWith("quilvan-batch: " + option + ": ") && err.contains("\"" + word + "\"") &&
                 err.contains(valid),
             qPrintable(err));
    // A refused word must leave no output behind, not even an empty file.
    QVERIFY(!QFile::exists(output));
}

void BatchConvertTest::usageMistakes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    const QString legacy = Fixture("single_block.set");
    QTest::newRow("no output") << QStringList{"convert", legacy} << "(convert needs OUT)";
    // C is taken as the value of --temp, not as a path, so both paths are reported as absent.
    QTest::newRow("no paths") << QStringList{"convert", "--temp", "C"} << "(convert needs LEGACY and OUT)";
    QTest::newRow("three paths") << QStringList{"convert", legacy, "a.in", "b.in"}
                                 << "(unexpected argument \"b.in\")";
    QTest::newRow("option without unit")
        << QStringList{"convert", legacy, "out.in", "--wind"} << "(--wind needs a value)";
    // The two ways of writing an option count as the same option, and the message quotes both
    // values in the order given.
    QTest::newRow("unit twice") << QStringList{"convert", legacy, "out.in", "--temp", "C", "--temp=F"}
                                << "(--temp given twice (\"C\", then \"F\"); give it once)";
    QTest::newRow("unknown option") << QStringList{"convert", legacy, "out.in", "--speed", "m/s"}
                                    << "(unknown option \"--speed\")";
    QTest::newRow("same file") << QStringList{"convert", legacy, legacy}
                               << "Output file must be different from Input file!";
}

void BatchConvertTest::usageMistakes()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    // In the row "same file" the output path is the stored input itself, which other tests read
    // too, so its bytes are compared before and after the run.
    const QByteArray before = FileBytes(Fixture("single_block.set"));
    const BatchRun run = RunBatch(args);
    QCOMPARE(run.exitCode, 2);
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
    // An output from before the run, whose bytes show at the end whether the failed conversion
    // touched it.
    WriteFileBytes(output, "old\r\n");
    const BatchRun run = RunBatch({"convert", legacy, output, "--progress"});
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
    // Progress is on, so its lines come earlier on the same stream; the error has to be the last
    // line and name the file and the line.
    QCOMPARE(lines.last(), "quilvan-batch: " + legacy +
                               ": line 197: expected a wind speed value and its line end, but the file ends");
    QVERIFY(!lines.contains("Conversion COMPLETED!"));
    QCOMPARE(FileBytes(output), QByteArray("old\r\n"));
    // Exactly short.set and out.in may remain. Hidden files are counted so that a leftover
    // temporary file is noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Creates no application object. The class is declared in this source file, so the moc output has
// to be included after it.
QTEST_APPLESS_MAIN(BatchConvertTest)
#include "test_batch_convert.moc"
