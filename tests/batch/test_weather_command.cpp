/*
 * Runs the weather command of the batch program through RunBatch and judges it by its exit code,
 * its error text and the bytes it writes. The writing tests compare the output with BASE, with a
 * second run, with the shipped default.in, or with what ReadDataFile makes of it. The refusal
 * tests build faulty input files first, then check that one error line appears and that OUT keeps
 * its old bytes. Line positions matter across the tests: 33 parameter lines, six lines of climate
 * head, then the day lines from index 39. Files go to one temporary directory that belongs to the
 * test object, so the tests use different file names there.
 */
#include "data/climate_rows.h"
#include "data/data_file.h"

#include "batch_runner.h"

#include <QtTest>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quilvan;

using namespace quilvan::testing;

namespace {

// The constants below build on one another and are initialised from top to bottom, so kResources
// has to stay above kStatistics, kBase and kDefaultArguments. The macro must expand to a string
// literal, because QStringLiteral accepts nothing else.
const QString kResources = QStringLiteral(QUILVAN_RESOURCES);
const QString kStatistics = kResources + "/climate/lowland-52n.txt";
const QString kBase = kResources + "/default-base.in";

// How resources/default.in is made (the regenerate-default-in target in
// resources/CMakeLists.txt runs the same).
const QStringList kDefaultArguments = {"--climate", kStatistics, "--year", "2001", "--seed", "747"};

// Year and seed are passed as text, exactly as they would stand on a command line. The exit code
// is left to the caller to check, so a run that writes nothing shows up there first.
BatchRun RunWeather(const QString& year, const QString& seed, const QString& out, const QString& base = kBase)
{
    return RunBatch({"weather", "--climate", kStatistics, "--year", year, "--seed", seed, base, out});
}

// A failed read prints a warning and still returns the data set as the reader left it. Callers see
// the failure through count, which is then -1, or through the fields they compare afterwards.
InputDataSet ReadOrFail(const QString& path, int* count = nullptr)
{
    InputDataSet dataSet;
    const auto read = ReadDataFile(path.toStdString(), dataSet);
    if (!read)
        qWarning("%s", read.error().Message().c_str());
    // On failure value_or gives -1, which no expected count in this file equals, so a test that
    // compares the count stops there.
    if (count)
        *count = read.value_or(-1);
    return dataSet;
}

// Index 0 is January, matching the month loop in writesBaseParametersAndOneDayLinePerDay. The
// names are spelled out here rather than taken from a locale, since the file format has English
// labels.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

// Qt Test runs the private slots as tests and pairs a slot whose name ends in _data with the slot
// of the same name without that ending. Renaming one of a pair therefore means renaming the other.
class WeatherCommandTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and every data row. If the check fails, that
    // test is not run, so nothing tries to write into a directory that could not be created.
    void init() { QVERIFY(m_dir.isValid()); }
    void writesBaseParametersAndOneDayLinePerDay_data();
    void writesBaseParametersAndOneDayLinePerDay();
    void sameSeedSameBytesOtherSeedOtherBytes();
    void readsBackAsTheClimateGridShowsIt();
    void refusedRuns_data();
    void refusedRuns();
    void defaultInIsWhatTheCommandMakes();
    void defaultInHoldsTheWatershed_data();
    void defaultInHoldsTheWatershed();

private:
    // Created with the test object and removed with it, so files outlive a single test. Rows of
    // one data-driven test reuse the same names and overwrite what the row before them left.
    QTemporaryDir m_dir;
};

// The month line differs between rows in the February length alone, and the test takes the number
// of day lines it expects from that same text.
void WeatherCommandTest::writesBaseParametersAndOneDayLinePerDay_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QByteArray>("monthLine");
    QTest::newRow("2001") << "2001" << QByteArray("31 28 31 30 31 30 31 31 30 31 30 31  1");
    QTest::newRow("leap year 2004") << "2004" << QByteArray("31 29 31 30 31 30 31 31 30 31 30 31  1");
    // Divisible by 100 but not by 400, so February has 28 days; a rule that looked at division by
    // 4 alone would give 29.
    QTest::newRow("1900, no leap year") << "1900" << QByteArray("31 28 31 30 31 30 31 31 30 31 30 31  1");
    // Divisible by 400, the exception to the exception: February has 29 days again.
    QTest::newRow("2000, a leap year") << "2000" << QByteArray("31 29 31 30 31 30 31 31 30 31 30 31  1");
}

// Checks the file from top to bottom: parameter lines against a rewritten BASE, the climate head
// line by line, then every day line for its label and columns.
void WeatherCommandTest::writesBaseParametersAndOneDayLinePerDay()
{
    QFETCH(QString, year);
    QFETCH(QByteArray, monthLine);
    const QString out = m_dir.filePath("out.in");
    const BatchRun run = RunWeather(year, "77", out);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.ErrText(), QString());
    // An empty list is taken as a sign of wrong line endings, hence the message. It has to be
    // ruled out before lines are picked by index.
    const QList<QByteArray> lines = CrLfLines(FileBytes(out));
    QVERIFY2(!lines.isEmpty(), "every line ends in CR LF");

    // The parameter part is BASE as the data file writer writes it.
    const QString rewritten = m_dir.filePath("rewritten.in");
    // BASE goes through the rewrite command first, so that both sides come from the same writer.
    // Comparing with the raw bytes of BASE would also compare number formats and spacing, which
    // the writer may set differently.
    QCOMPARE(RunBatch({"rewrite", kBase, rewritten}).exitCode, 0);
    const QList<QByteArray> baseLines = CrLfLines(FileBytes(rewritten));
    // 2 + 3 * 6 + 13 = 33, which makes indices 0 to 32 the parameter part and index 33 the first
    // climate line. A base file with another number of layers would shift every index below.
    constexpr int kParameterLines = 33; // two head lines, three layer blocks of six, thirteen misc lines
    QVERIFY(lines.size() > kParameterLines);
    QCOMPARE(lines.mid(0, kParameterLines), baseLines.mid(0, kParameterLines));

    // Climate section: empty, title, empty, empty, month lengths, empty, days.
    QCOMPARE(lines[33], QByteArray());
    // The title names the statistics file without its directory. With the full path in it, the
    // output would depend on where the sources lie and could not equal a shipped file byte for
    // byte.
    QCOMPARE(lines[34],
             QByteArray(year.toLatin1() +
                        " weather generated from the station statistics lowland-52n.txt, seed 77"));
    QCOMPARE(lines[35], QByteArray());
    QCOMPARE(lines[36], QByteArray());
    QCOMPARE(lines[37], monthLine);
    QCOMPARE(lines[38], QByteArray());
    const QList<QByteArray> dayLines = lines.mid(39);
    // Characters 3 and 4 of the month line are the February length: "31 29 31 ..." gives 29.
    const int february = monthLine.mid(3, 2).toInt();
    // The other eleven months have 337 days together, so 337 + 28 = 365 and 337 + 29 = 366. This
    // check also keeps dayLines[k] in range in the loop below.
    QCOMPARE(dayLines.size(), 337 + february);

    // Label in print zone 1, five two-decimal values in zones 2 to 6.
    const QRegularExpression layout(
        R"(^(\w{3}:\d{1,2}) +(-?\d+\.\d\d) +(-?\d+\.\d\d) +(-?\d+\.\d\d) +(-?\d+\.\d\d) +(-?\d+\.\d\d)$)");
    const int lengths[] = {31, february, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // k counts days through the whole year and is not reset with the month: in a normal year Feb:1
    // is k = 31 and Dec:31 is k = 364.
    int k = 0;
    for (int m = 0; m < 12; ++m) {
        for (int d = 1; d <= lengths[m]; ++d, ++k) {
            const QString line = QString::fromLatin1(dayLines[k]);
            // The pattern is anchored at both ends, so a sixth value, a missing decimal or
            // trailing blanks make the line fail.
            const auto match = layout.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            // Days carry no leading zero: the first label is "Jan:1", not "Jan:01".
            QCOMPARE(match.captured(1), QString("%1:%2").arg(kMonths[m]).arg(d));
            // Print zones are 14 characters wide and capturedStart counts from 0, so values in
            // zones 2 to 6 start at 14, 28, 42, 56 and 70. A minus sign belongs to the captured
            // value and so stands in the first column of its zone.
            for (int item = 2; item <= 6; ++item)
                QCOMPARE(match.capturedStart(item) % 14, 0);
        }
    }
}

// Two runs with seed 123 must agree in every byte, while seed 124 must change the weather itself.
// The year stays the same, so the files can be compared line by line.
void WeatherCommandTest::sameSeedSameBytesOtherSeedOtherBytes()
{
    const QString first = m_dir.filePath("first.in");
    const QString again = m_dir.filePath("again.in");
    const QString other = m_dir.filePath("other.in");
    QCOMPARE(RunWeather("2001", "123", first).exitCode, 0);
    QCOMPARE(RunWeather("2001", "123", again).exitCode, 0);
    QCOMPARE(RunWeather("2001", "124", other).exitCode, 0);
    // Two empty results would compare equal, so the first file has to hold something before the
    // comparison means anything.
    QVERIFY(!FileBytes(first).isEmpty());
    QCOMPARE(FileBytes(again), FileBytes(first));
    const QList<QByteArray> firstLines = CrLfLines(FileBytes(first));
    const QList<QByteArray> otherLines = CrLfLines(FileBytes(other));
    // Equal line counts are needed before the loop, which uses one index for both lists.
    QCOMPARE(otherLines.size(), firstLines.size());
    // Other weather, not only another seed in the title.
    int differing = 0;
    // Index 39 is the first day line. Starting there leaves out the title at index 34, which names
    // the seed and would differ even if the weather did not.
    for (int i = 39; i < firstLines.size(); ++i)
        differing += firstLines[i] != otherLines[i];
    // 2001 has 365 day lines, so up to 64 of them may coincide by chance and at least 301 must
    // differ.
    QVERIFY2(differing > 300, qPrintable(QString::number(differing)));
}

// Takes the generated file through the data file reader and on to the rows of the climate grid,
// which shows that the output is usable as input and not merely well laid out.
void WeatherCommandTest::readsBackAsTheClimateGridShowsIt()
{
    const QString out = m_dir.filePath("grid.in");
    QCOMPARE(RunWeather("2003", "5", out).exitCode, 0);
    int count = 0;
    const InputDataSet generated = ReadOrFail(out, &count);
    // 2003 is a normal year with 365 days. The other two are the title and the month lengths,
    // which the reader keeps as ClimateLines[0] and ClimateLines[1].
    QCOMPARE(count, 2 + 365);
    QCOMPARE(FebruaryLength(generated), 28);
    const auto rows = FreshClimateGridRows(generated);
    QCOMPARE(rows[0][0], "Jan:1");
    QCOMPARE(rows[364][0], "Dec:31");
    // The grid has a row for a 366th day. In a normal year it must stay blank, label included.
    QCOMPARE(rows[365], ClimateRow{});
    // Column 0 holds the label, so the value columns start at 1. An empty cell would mean that a
    // value was lost between writing and reading.
    for (int k = 0; k < 365; ++k)
        for (int c = 1; c < kClimateColumns; ++c)
            QVERIFY(!rows[k][c].empty());

    // Everything but the climate section is BASE's.
    InputDataSet base = ReadOrFail(kBase);
    // The climate members are copied over from the generated set, so the comparison below can fail
    // only over a parameter that the command changed.
    base.ClimateLines = generated.ClimateLines;
    base.ClimateTable = generated.ClimateTable;
    QVERIFY(base == generated);
}

// Each row is one command line with a part of the error text and the exit code it must give. Words
// in capitals such as OUT or BAD_STATS are placeholders that refusedRuns turns into paths.
void WeatherCommandTest::refusedRuns_data()
{
    QTest::addColumn<QStringList>("arguments"); // OUT is appended where "OUT" stands
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status"); // 1 a file cannot be read or is wrong, 2 a wrong command line
    const QString stats = kStatistics;
    // The rows change this list by position: 1 is the statistics file, 3 the year, 5 the seed, 6
    // BASE and 7 OUT. Inserting an argument here shifts the positions used by every call of with.
    const QStringList good = {"--climate", stats, "--year", "2001", "--seed", "1", kBase, "OUT"};
    // Works on a copy, so good stays valid for the rows that follow. The position must lie between
    // 0 and 7.
    auto with = [&](int at, const QString& value) {
        QStringList arguments = good;
        arguments[at] = value;
        return arguments;
    };
    // Mistakes in the command line are reported with this usage text in front of the reason. Rows
    // that give the reason alone still pass, because the message is looked for anywhere in the
    // error text.
    const QString usage =
        "quilvan-batch: usage: quilvan-batch weather --climate STATS --year YYYY --seed N BASE OUT";
    QTest::newRow("no seed") << QStringList{"--climate", stats, "--year", "2001", kBase, "OUT"}
                             << usage + " (weather needs --seed)" << 2;
    QTest::newRow("no options") << QStringList{kBase, "OUT"}
                                << usage + " (weather needs --climate, --year and --seed)" << 2;
    QTest::newRow("negative seed") << with(5, "-3") << usage + " (the seed \"-3\" is no whole number" << 2;
    QTest::newRow("seed with a point") << with(5, "1.5") << "the seed \"1.5\"" << 2;
    // This is 2 to the power of 64, one more than an unsigned 64-bit number can hold. It must be
    // refused and not wrap round to seed 0.
    QTest::newRow("seed too large") << with(5, "18446744073709551616") << "the seed \"18446744073709551616\""
                                    << 2;
    // 0 here and 10000 in the next row lie just outside the range on either side.
    QTest::newRow("year 0") << with(3, "0") << "the year \"0\" is no year from 1 to 9999" << 2;
    QTest::newRow("five-digit year") << with(3, "10000") << "the year \"10000\"" << 2;
    QTest::newRow("year with letters") << with(3, "2001x") << "the year \"2001x\"" << 2;
    // The extra option comes after BASE and OUT, so these rows also show that options are still
    // looked at behind the file names.
    QTest::newRow("unknown option") << QStringList(good) + QStringList{"--start", "1"}
                                    << usage + " (unknown option \"--start\")" << 2;
    // A repeated option is refused even though both values are good ones; neither the first nor
    // the last wins silently.
    QTest::newRow("year twice") << QStringList(good) + QStringList{"--year", "2002"} << "--year given twice"
                                << 2;
    QTest::newRow("option without value")
        << QStringList(good) + QStringList{"--seed"} << "--seed needs a value" << 2;
    QTest::newRow("a third file") << QStringList(good) + QStringList{"extra.in"}
                                  << usage + " (unexpected argument \"extra.in\")" << 2;
    // mid(0, 7) keeps positions 0 to 6, which drops OUT and leaves BASE as the last argument.
    QTest::newRow("no OUT") << QStringList(good).mid(0, 7) << usage + " (weather needs OUT)" << 2;
    QTest::newRow("statistics missing") << with(1, "/nonexistent/station.txt")
                                        << "quilvan-batch: /nonexistent/station.txt: cannot be opened" << 1;
    QTest::newRow("statistics bad") << with(1, "BAD_STATS")
                                    << "BAD_STATS: line 2: the row of month 1 has 3 items, expected 17" << 1;
    QTest::newRow("base missing") << with(6, "/nonexistent/base.in")
                                  << "quilvan-batch: /nonexistent/base.in: cannot be opened" << 1;
    // Position 6 becomes the same path as position 7. The next row does the same with the
    // statistics file, which would be overwritten just as BASE would. Both count as command line
    // errors, hence status 2.
    QTest::newRow("OUT is BASE") << with(6, "OUT") << "Output file must be different from Input file!" << 2;
    QTest::newRow("OUT is STATS") << with(1, "OUT") << "Output file must be different from Input file!" << 2;
    QTest::newRow("latitude not a number")
        << with(6, "NO_LATITUDE") << "NO_LATITUDE: line 1: the latitude \"N/A\" is no number" << 1;
    // The file says 95 and the message 95.000: the value is reported with the three decimals that
    // the data file uses.
    QTest::newRow("latitude beyond the pole")
        << with(6, "FAR_LATITUDE") << "FAR_LATITUDE: line 1: the latitude 95.000 lies outside -90 to 90" << 1;
}

// Prepares the faulty files, puts their paths in place of the placeholders, then checks the exit
// code, the shape and content of the error text, and the untouched OUT.
void WeatherCommandTest::refusedRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, status);
    const QString out = m_dir.filePath("refused.in");
    // OUT exists before the run with known bytes. A command that opened it for writing before
    // checking its input would empty it, and the last comparison would show that.
    WriteFileBytes(out, "old contents\r\n");
    // Files the table names by placeholder.
    const QByteArray base = FileBytes(kBase);
    const QString badStats = m_dir.filePath("bad-stats.txt");
    WriteFileBytes(badStats,
                   FileBytes(kStatistics).left(FileBytes(kStatistics).indexOf('\n') + 1) + " 1 3.60 4.16\n");
    const QString noLatitude = m_dir.filePath("no-latitude.in");
    // The first line holds aspect, slope and latitude. It is replaced as a whole, and the rest of
    // BASE follows from its first carriage return on, so the latitude is the one thing wrong.
    WriteFileBytes(noLatitude, "180 2 N/A" + base.mid(base.indexOf('\r')));
    const QString farLatitude = m_dir.filePath("far-latitude.in");
    WriteFileBytes(farLatitude, "180 2 95" + base.mid(base.indexOf('\r')));
    // Arguments are compared as a whole, so a path or value that merely contains one of these
    // words stays as it is.
    for (auto& argument : arguments) {
        if (argument == "OUT")
            argument = out;
        else if (argument == "BAD_STATS")
            argument = badStats;
        else if (argument == "NO_LATITUDE")
            argument = noLatitude;
        else if (argument == "FAR_LATITUDE")
            argument = farLatitude;
    }
    // OUT is not replaced in the message: the usage text holds that word literally, and a path in
    // its place would make those rows fail.
    message.replace("BAD_STATS", badStats)
        .replace("NO_LATITUDE", noLatitude)
        .replace("FAR_LATITUDE", farLatitude);

    const BatchRun run = RunBatch(QStringList{"weather"} + arguments);
    QCOMPARE(run.exitCode, status);
    // Exactly one line feed, and that at the end, means a single error line. A second message or a
    // usage text over several lines would fail here.
    QVERIFY2(run.ErrText().startsWith("quilvan-batch: ") && run.ErrText().count('\n') == 1 &&
                 run.ErrText().endsWith('\n'),
             qPrintable(run.ErrText()));
    QVERIFY2(run.ErrText().contains(message), qPrintable(run.ErrText()));
    QCOMPARE(FileBytes(out), QByteArray("old contents\r\n"));
}

// Guards the shipped default.in against drifting from the generator, the statistics or BASE: a
// change in one of them needs the file made anew.
void WeatherCommandTest::defaultInIsWhatTheCommandMakes()
{
    const QString shipped = kResources + "/default.in";
    const QString out = m_dir.filePath("default.in");
    // Goes straight to RunBatch, because kDefaultArguments already holds the options that
    // RunWeather would put together itself.
    const BatchRun run = RunBatch(QStringList{"weather"} + kDefaultArguments + QStringList{kBase, out});
    QCOMPARE(run.exitCode, 0);
    // Rules out that two empty results pass as equal in the next check.
    QVERIFY(!FileBytes(shipped).isEmpty());
    QVERIFY2(
        FileBytes(out) == FileBytes(shipped),
        "resources/default.in differs from what its command makes: run the regenerate-default-in target");
    // The build puts the same file beside the program.
    QCOMPARE(FileBytes(QStringLiteral(QUILVAN_BIN_DIR) + "/default.in"), FileBytes(shipped));
}

// The first column is a key of the map in defaultInHoldsTheWatershed, the second the field texts
// joined by single blanks. A key must be spelled the same in both places.
void WeatherCommandTest::defaultInHoldsTheWatershed_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // The values of the temperate deciduous forest on sandy loam, as the
    // reader gives them back (three decimals).
    QTest::newRow("site") << "site"
                          << "180.000 2.000 52.100";
    // Layer count, number of potential values and increments come back as whole numbers; the other
    // two have three decimals. The 3 and the 6 decide how many slots in the rows below are filled.
    QTest::newRow("layers") << "layers"
                            << "3 6 24 0.050 10.000";
    // There are five layer slots and three layers, so the last two read N/A here and in the other
    // layer rows.
    QTest::newRow("thickness") << "thickness"
                               << "15.000 35.000 60.000 N/A N/A";
    QTest::newRow("porosity") << "porosity"
                              << "0.500 0.450 0.420 N/A N/A";
    QTest::newRow("field capacity") << "fieldCapacity"
                                    << "0.220 0.230 0.250 N/A N/A";
    // These equal thickness times field capacity: 15 * 0.22 = 3.3, 35 * 0.23 = 8.05 and 60 * 0.25
    // = 15.
    QTest::newRow("initial water") << "initialWater"
                                   << "3.300 8.050 15.000 N/A N/A";
    QTest::newRow("saturated conductivity") << "satConductivity"
                                            << "100.000 50.000 25.000 N/A N/A";
    // Six of seven slots are in use, hence the N/A at the end. The row stands for all three
    // layers, which must agree.
    QTest::newRow("potentials") << "potentials"
                                << "-10.000 -50.000 -150.000 -340.000 -2000.000 -15000.000 N/A";
    // The first value of a layer's water row equals its porosity: 0.500 here, 0.450 and 0.420 in
    // the next two.
    QTest::newRow("water layer 1") << "water1"
                                   << "0.500 0.343 0.261 0.215 0.147 0.103 N/A";
    QTest::newRow("water layer 2") << "water2"
                                   << "0.450 0.354 0.276 0.231 0.162 0.115 N/A";
    QTest::newRow("water layer 3") << "water3"
                                   << "0.420 0.363 0.291 0.248 0.179 0.130 N/A";
    QTest::newRow("air and canopy") << "air"
                                    << "1.013 0.242 8.000 100.000";
    QTest::newRow("roots") << "roots"
                           << "1.500 0.800 65.000 35.000";
    QTest::newRow("soil flux") << "soilFlux"
                               << "0.000 15.000";
    QTest::newRow("interception") << "interception"
                                  << "0.200 135.000 289.000 0.015 0.025 0.400 5.500";
    QTest::newRow("leaf dates") << "leafDates"
                                << "115.000 140.000 285.000 315.000";
    QTest::newRow("stomata") << "stomata"
                             << "1.200 3.000 1.000 1.000 16.000 14.000";
    QTest::newRow("potential line") << "potentialLine"
                                    << "-15.000 -15.000 60.000 60.000 0.300 0.350 3.000";
    // Year, month lengths and the reader's count: 2 + 365 = 367. The month lengths keep their two
    // blanks before the last number, since that line is compared as it stands.
    QTest::newRow("climate") << "climate"
                             << "2001 31 28 31 30 31 30 31 31 30 31 30 31  1 367";
}

// Reads default.in anew for every row and compares one entry of the map. The checks on the layer
// texts at the end do not depend on the row.
void WeatherCommandTest::defaultInHoldsTheWatershed()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    int count = 0;
    const InputDataSet ds = ReadOrFail(kResources + "/default.in", &count);
    auto join = [](std::initializer_list<std::string> texts) {
        QStringList list;
        for (const auto& text : texts)
            list << QString::fromStdString(text);
        return list.join(' ');
    };
    auto layers = [&](const LayerTexts& texts) {
        return join({texts[0], texts[1], texts[2], texts[3], texts[4]});
    };
    // The first index of the table is the slot and the second the layer, so one layer's values are
    // gathered across the slots.
    auto valueSlots = [&](const std::array<LayerTexts, kSoilWaterSlots>& table, int layer) {
        QStringList list;
        for (int j = 0; j < 7; ++j)
            list << QString::fromStdString(table[j][layer]);
        return list.join(' ');
    };
    // Maps every key of the table to the text built from the data set. The potentials are folded
    // into one entry: if the layers disagree, a text takes its place that cannot equal the
    // expected numbers.
    const QMap<QString, QString> actual = {
        {"site", join({ds.Aspect, ds.Slope, ds.Latitude})},
        {"layers", join({ds.SoilLayerCount, ds.SwpValueCount, ds.ConductivityIncrements, ds.ResidualWater,
                         ds.UnsatConductivityExponent})},
        {"thickness", layers(ds.LayerThickness)},
        {"porosity", layers(ds.Porosity)},
        {"fieldCapacity", layers(ds.FieldCapacity)},
        {"initialWater", layers(ds.InitialWater)},
        {"satConductivity", layers(ds.SatConductivity)},
        {"potentials", valueSlots(ds.SoilWaterPotential, 0) == valueSlots(ds.SoilWaterPotential, 1) &&
                               valueSlots(ds.SoilWaterPotential, 1) == valueSlots(ds.SoilWaterPotential, 2)
                           ? valueSlots(ds.SoilWaterPotential, 0)
                           : QString("differ between layers")},
        {"water1", valueSlots(ds.SoilWater, 0)},
        {"water2", valueSlots(ds.SoilWater, 1)},
        {"water3", valueSlots(ds.SoilWater, 2)},
        {"air", join({ds.AirPressure, ds.AirSpecificHeat, ds.LeafLength, ds.HiddenCanopyValue})},
        {"roots", join({ds.RootArea[0], ds.RootArea[1], ds.RootPercent[0], ds.RootPercent[1]})},
        {"soilFlux", join({ds.SoilNetEnergyFlux, ds.SoilNetFluxVariation})},
        {"interception",
         join({ds.HiddenVegetationValue1, ds.HiddenVegetationValue2, ds.HiddenVegetationValue3,
               ds.InterceptionMin, ds.InterceptionMax, ds.MinLeafAreaIndex, ds.MaxLeafAreaIndex})},
        {"leafDates", join({ds.LeafOutStart, ds.LeafOutEnd, ds.LeafFallStart, ds.LeafFallEnd})},
        {"stomata", join({ds.MinStomatalResSummer, ds.MinStomatalResWinter, ds.ConvLatentRatioSummer,
                          ds.ConvLatentRatioWinter, ds.AlbedoSummer, ds.AlbedoWinter})},
        {"potentialLine",
         join({ds.PotentialAtMaxResSummer, ds.PotentialAtMaxResWinter, ds.MaxStomatalResSummer,
               ds.MaxStomatalResWinter, ds.RxuCurveSummer, ds.RxuCurveWinter, ds.LitterResistance})},
        {"climate", QString::fromStdString(ds.ClimateLines[0]).left(4) + " " +
                        QString::fromStdString(ds.ClimateLines[1]) + " " + QString::number(count)},
    };
    // A key that is missing from the map gives an empty string, which fails here because no
    // expected text is empty.
    QCOMPARE(actual.value(field), expected);
    // Every layer in use says what it is; the two text lines of each are
    // real content, not left empty.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QString::fromStdString(ds.LayerTitle[i]).startsWith(QString("Layer %1: ").arg(i + 1)));
        QVERIFY(ds.LayerExtraLine[i].size() > 20);
    }
    QVERIFY(!ds.MiscBlockTitle.empty());
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included at
// its end; without it the program does not link.
QTEST_APPLESS_MAIN(WeatherCommandTest)
#include "test_weather_command.moc"
