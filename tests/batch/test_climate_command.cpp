/*
 * Tests the climate command, which turns a weather station's table into the climate blocks of a
 * data file. Each test that needs a table generates it from a StationTableLayout into a temporary
 * directory, runs the command, then checks its messages, the file written, or both. Most runs go
 * through Run, which declares, parses and executes a command inside the test process. The last
 * test starts the batch program itself to see exit codes and real output streams. Written files
 * are read back through WrittenBlocks or compared byte for byte, so message wording, line numbers
 * and layout defaults are all part of what is pinned here.
 */
#include "batch_runner.h"

#include "batch/batch_command.h"
#include "batch/command_line.h"
#include "common/file_io.h"
#include "data/data_file.h"
#include "station_table_writer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <charconv>
#include <map>
#include <set>
#include <sstream>

using namespace quilvan;
using namespace quilvan::station_fixture;
using namespace quilvan::testing;

namespace {

// Passed as --base by the in-process runs. Only the test of the program itself leaves the option
// out, and there the default beside the program is expected instead. fortyYears also relies on
// this file having no model section of its own.
const QString kBase = QStringLiteral(QUILVAN_RESOURCES "/default.in");
// The spelling used in a day cell: month index 0 and day 1 give "Jan:1".
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// What an in-process run leaves behind. For a help request only out is filled; for a refused
// command line only result is; a command that ran fills result and whatever it wrote to the two
// streams.
struct InProcessRun {
    batch::CommandResult result;
    std::string out;
    std::string err;
};

// The name is used twice by Run: to declare the subcommand and as the first word of the parsed
// arguments, so the two cannot drift apart.
const batch::Command kClimate{"climate", &batch::DeclareClimate};
const batch::Command kSimulate{"simulate", &batch::DeclareSimulate};

// A command called as the program calls it, in this process: a mistake of
// the command line as the usage failure the program prints, --help as the
// help on standard output.
InProcessRun Run(const batch::Command& command, const QStringList& arguments)
{
    // The command's name comes first, as it would after the program's name on a real command line;
    // the program's own name is not part of the list.
    std::vector<std::string> args{command.name};
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    batch::ProgramCommandLine commandLine;
    CLI::App& declared = commandLine.AddCommand(command.name);
    // Declaring comes before Parse, because the parser has to know the command's options first.
    // The callable returned here is invoked only after parsing has accepted the line.
    const batch::CommandRun run = command.declare(declared);
    const batch::CommandLineRequest request = commandLine.Parse(args);
    using Kind = batch::CommandLineRequest::Kind;
    if (request.kind == Kind::Help)
        return {{}, commandLine.Help(request.command), {}};
    // Every kind other than Help and Run is a refused command line. The command is not called, so
    // nothing it does to files can happen.
    if (request.kind != Kind::Run)
        return {batch::UsageError(request.problem), {}, {}};
    std::ostringstream out, err;
    // The command writes to the two streams while this initializer runs, so their text is copied
    // into the result only afterwards.
    InProcessRun done{run(batch::CommandContext{out, err, request.quiet}), {}, {}};
    done.out = out.str();
    done.err = err.str();
    return done;
}

// Returns the path it was given, so a test can write a table and name it in one statement. The
// layout alone decides the contents.
QString Write(const QString& path, const StationTableLayout& layout)
{
    WriteFileBytes(path, QByteArray::fromStdString(StationTableText(layout)));
    return path;
}

// The first cell of a data file's day cell in thousandths: "1.234" is 1234.
long long Thousandths(const std::string& cell)
{
    // The length from the point to the end counts the point itself: in "12.345" it is 6 - 2 = 4,
    // three decimals. Anything else ends the test program with qFatal, since QVERIFY returns
    // without a value and so cannot be used in a function that has to return one.
    const auto point = cell.find('.');
    if (point == std::string::npos || cell.size() - point != 4)
        qFatal("not three decimals: %s", cell.c_str());
    // Dropping the point leaves an integer, so sums over a year are exact and need no tolerance.
    std::string digits = cell.substr(0, point) + cell.substr(point + 1);
    long long value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// from_chars expects a decimal point whatever the locale. It skips no leading blanks, so the cell
// has to start with the number itself; otherwise the 0 set here is what comes back.
double Number(const std::string& cell)
{
    double value = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return value;
}

// Reads a written file back with the data file reader, then splits out the climate rows using both
// the parsed data set and the lines returned. A file the reader refuses stops the whole test
// program, with the reader's message.
std::vector<ClimateBlockRows> WrittenBlocks(const QString& path)
{
    InputDataSet dataSet;
    const auto lines = ReadDataFile(path.toStdString(), dataSet);
    if (!lines)
        qFatal("%s", lines.error().Message().c_str());
    return ClimateBlocks(dataSet, *lines);
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared there to
// run. A slot ending in _data supplies the rows for the slot of the same name. No state is shared
// between tests: those that need files make their own temporary directory, which is removed when
// the test ends.
class ClimateCommandTest : public QObject {
    Q_OBJECT
private slots:
    void fortyYears();
    void sameDataWrittenAnyWay_data();
    void sameDataWrittenAnyWay();
    void imperialUnits();
    void gap();
    void partialYears();
    void usageRefusals_data();
    void usageRefusals();
    void fileRefusals();
    void installedProgram();
};

// 40 years of a weather service's table become 40 climate blocks whose
// precipitation adds up to the table's to the file's three decimals, with
// BASE's parameters, and the data file runs.
void ClimateCommandTest::fortyYears()
{
    QTemporaryDir dir;
    // The layout is left at its defaults, and the checks below depend on them: 40 years beginning
    // with 1981, which with 10 leap days makes 40 * 365 + 10 = 14610 days.
    StationTableLayout layout;
    const QString station = Write(dir.filePath("lindenhof.csv"), layout);
    const QString out = dir.filePath("lindenhof.in");
    const InProcessRun run = Run(kClimate, {station, "--out", out, "--base", kBase, "--wind-height", "10"});
    // The conditional asks for error() only when the run failed; the message argument may be
    // evaluated on success too, when there is no error to read.
    QVERIFY2(run.result, run.result ? "" : run.result.error().error.Message().c_str());
    const QString err = QString::fromStdString(run.err);
    QVERIFY2(err.startsWith("quilvan-batch: climate: note: " + station +
                            ": columns not read: station_id, quality_flag, snow_depth_cm\n"),
             qPrintable(err));
    QVERIFY(
        err.contains("  wind_m_s: wind speed in m/s at 10 m, brought to 2 m by the FAO-56 log profile\n"));
    QVERIFY(err.endsWith("quilvan-batch: climate: wrote " + out +
                         ": 40 years (1981 to 2020), 14610 days, the "
                         "parameters of " +
                         kBase + "\n"));

    // The expected totals are summed per calendar year from the generated records, in whole tenths
    // of a millimetre, independently of the table's text and of the command.
    std::map<int, long long> tableTenths;
    for (const StationRecord& record : StationRecords(layout))
        tableTenths[static_cast<int>(record.date.year())] += record.precipitationTenths;
    const auto blocks = WrittenBlocks(out);
    QCOMPARE(blocks.size(), std::size_t{40});
    for (int y = 0; y < 40; ++y) {
        const int year = 1981 + y;
        const bool leap = std::chrono::year(year).is_leap();
        const ClimateBlockRows& block = blocks[static_cast<std::size_t>(y)];
        QVERIFY(block.title.starts_with(std::to_string(year) + " "));
        QCOMPARE(block.monthLengths,
                 std::string(leap ? "31 29" : "31 28") + " 31 30 31 30 31 31 30 31 30 31  1");
        QCOMPARE(block.days.size(), std::size_t{leap ? 366u : 365u});
        long long thousandths = 0;
        // Counts through the whole year and is not reset at a month's end. The size check above
        // guarantees 365 or 366 rows, which is also the sum of the lengths, so the index stays in
        // range.
        std::size_t d = 0;
        const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int m = 0; m < 12; ++m)
            for (int day = 1; day <= lengths[m]; ++day, ++d)
                QCOMPARE(block.days[d][0], std::string(kMonths[m]) + ":" + std::to_string(day));
        for (const ClimateRow& row : block.days)
            thousandths += Thousandths(row[1]);
        // 0.1 mm is 0.01 cm: ten thousandths of a cm.
        QCOMPARE(thousandths, tableTenths[year] * 10);
    }

    // The parameters are BASE's, every one.
    InputDataSet base, written;
    QVERIFY(ReadDataFile(kBase.toStdString(), base));
    QVERIFY(ReadDataFile(out.toStdString(), written));
    // The climate members are expected to differ, so they are overwritten with the base's before
    // the comparison of whole data sets. What is left to differ is the parameters.
    written.ClimateLines = base.ClimateLines;
    written.ClimateTable = base.ClimateTable;
    written.FurtherClimateBlocks = base.FurtherClimateBlocks;
    // The table's Tmax and Tmin give the model section's temperature range.
    QVERIFY(err.contains(": the day's temperature range, Tmax - Tmin averaged over each calendar month, goes "
                         "into the model section: temperature_range_C = "));
    QVERIFY(!base.ModelSection);
    // The model section has to be checked before it is replaced by the base's below, after which
    // the written value is gone.
    QVERIFY(written.ModelSection && written.ModelSection->size() == 1 &&
            written.ModelSection->front().starts_with("temperature_range_C = "));
    written.ModelSection = base.ModelSection;
    written.ModelSectionLine = base.ModelSectionLine;
    QVERIFY(written == base);

    const QString budget = dir.filePath("budget.csv");
    const InProcessRun simulate = Run(kSimulate, {out, "--csv", budget});
    QVERIFY2(simulate.result, simulate.result ? "" : simulate.result.error().error.Message().c_str());
    const QList<QByteArray> lines = FileBytes(budget).trimmed().split('\n');
    // One header line and 13 lines for each of the 40 years, 521 in all.
    QCOMPARE(lines.size(), 1 + 40 * 13);
    std::set<QByteArray> years;
    // Starts at 1 to skip the header. The set keeps each first cell once, so 40 entries mean that
    // 40 different years were simulated.
    for (qsizetype k = 1; k < lines.size(); ++k)
        years.insert(lines[k].split(',')[0]);
    QCOMPARE(years.size(), std::size_t{40});
}

// A decimal comma, another delimiter or quoted cells change nothing that is
// written.
void ClimateCommandTest::sameDataWrittenAnyWay_data()
{
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<bool>("crLf");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("semicolon, decimal comma") << ';' << true << true << QStringList{"--decimal-comma"};
    // With a comma as both delimiter and decimal sign, cells have to be quoted to stay whole. This
    // is the one row that also names the delimiter; the others leave it to the command to find.
    QTest::newRow("comma, quoted decimal commas")
        << ',' << true << false << QStringList{"--decimal-comma", "--delimiter", "comma"};
    QTest::newRow("tab, LF") << '\t' << false << false << QStringList{};
}

void ClimateCommandTest::sameDataWrittenAnyWay()
{
    QFETCH(char, delimiter);
    QFETCH(bool, decimalComma);
    QFETCH(bool, crLf);
    QFETCH(QStringList, options);
    // Two directories let both tables and both outputs carry the same file names, so a name that
    // found its way into the output could not make the files differ.
    QTemporaryDir plainDir, otherDir;
    StationTableLayout layout;
    layout.years = 3;
    const QString plain = Write(plainDir.filePath("station.csv"), layout);
    layout.delimiter = delimiter;
    layout.decimalComma = decimalComma;
    layout.crLf = crLf;
    const QString other = Write(otherDir.filePath("station.csv"), layout);
    // Makes sure the two tables really differ as bytes; if they did not, equal outputs would prove
    // nothing.
    QVERIFY(FileBytes(plain) != FileBytes(other));
    QVERIFY(Run(kClimate, {plain, "--out", plainDir.filePath("out.in"), "--base", kBase}).result);
    const InProcessRun run =
        Run(kClimate, QStringList{other, "--out", otherDir.filePath("out.in"), "--base", kBase} + options);
    QVERIFY2(run.result, run.result ? "" : run.result.error().error.Message().c_str());
    QCOMPARE(FileBytes(otherDir.filePath("out.in")), FileBytes(plainDir.filePath("out.in")));
}

// The same weather in inches, Fahrenheit, langleys, millibars and mph gives
// the same data set within the resolution each unit is published with.
void ClimateCommandTest::imperialUnits()
{
    QTemporaryDir dir;
    StationTableLayout layout;
    layout.years = 8;
    const QString metric = Write(dir.filePath("metric.csv"), layout);
    // The same layout object is changed and reused, so years and weather stay the same and only
    // units, delimiter and line ends differ.
    layout.units = UnitFamily::Imperial;
    layout.delimiter = ',';
    layout.crLf = false;
    const QString imperial = Write(dir.filePath("imperial.csv"), layout);
    for (const QString& station : {metric, imperial}) {
        const InProcessRun run =
            Run(kClimate, {station, "--out", station + ".in", "--base", kBase, "--wind-height", "10"});
        QVERIFY2(run.result, run.result ? "" : run.result.error().error.Message().c_str());
        // The two unit families have different column names, so the list of columns not read tells
        // that each table was recognised in its own form.
        QVERIFY(QString::fromStdString(run.err).contains(
            station == metric ? "columns not read: station_id, quality_flag, snow_depth_cm\n"
                              : "columns not read: station, wind_direction_deg\n"));
    }
    const auto a = WrittenBlocks(metric + ".in");
    const auto b = WrittenBlocks(imperial + ".in");
    QCOMPARE(a.size(), b.size());
    // Half the last published digit, converted, and the file's rounding; the
    // mean temperature is the table's in one, the mean of the extremes in
    // the other.
    const double tolerance[] = {0.0127 + 0.001, 0.5 + 0.001, 0.05 + 0.001, 0.1 + 0.03, 0.0224 + 0.001};
    // Cell 0 is the day's label, so column c has tolerance c - 1. For precipitation, half of 0.01
    // inch is 0.0127 cm; with 0.001 for the file's rounding, two values may lie 0.0137 cm apart.
    for (std::size_t y = 0; y < a.size(); ++y) {
        QCOMPARE(a[y].days.size(), b[y].days.size());
        for (std::size_t d = 0; d < a[y].days.size(); ++d)
            for (std::size_t c = 1; c <= 5; ++c)
                QVERIFY2(std::abs(Number(a[y].days[d][c]) - Number(b[y].days[d][c])) <= tolerance[c - 1],
                         qPrintable(QString("year %1 day %2 column %3: %4 against %5")
                                        .arg(y + 1)
                                        .arg(d + 1)
                                        .arg(c)
                                        .arg(QString::fromStdString(a[y].days[d][c]),
                                             QString::fromStdString(b[y].days[d][c]))));
    }
}

// A missing day refuses the table and writes nothing; with --fill-gaps it is
// filled and reported.
void ClimateCommandTest::gap()
{
    QTemporaryDir dir;
    StationTableLayout layout;
    layout.years = 40;
    layout.leftOut = {std::chrono::year(1993) / 7 / 14};
    const QString station = Write(dir.filePath("gap.csv"), layout);
    const QString out = dir.filePath("gap.in");
    // Puts a file in the output's place first, so the test can tell that a refused run leaves
    // existing contents alone.
    WriteFileBytes(out, "the old file\r\n");
    const InProcessRun refused = Run(kClimate, {station, "--out", out, "--base", kBase});
    QVERIFY(!refused.result);
    // A table that cannot be used is not a usage mistake; the program answers the two with
    // different exit codes.
    QVERIFY(!refused.result.error().usage);
    // 3 comment lines, the header, 12 years and 194 days of 1993 before it.
    const int line = 4 + 4383 + 194 + 1;
    QCOMPARE(QString::fromStdString(refused.result.error().error.Message()),
             station + ": line " + QString::number(line) +
                 ": column \"date\": \"1993-07-15\" follows 1993-07-13 of line " + QString::number(line - 1) +
                 ": the day 1993-07-14 is missing; the fill-gaps option fills short gaps by interpolation");
    QCOMPARE(FileBytes(out), QByteArray("the old file\r\n"));

    const InProcessRun filled = Run(kClimate, {station, "--out", out, "--base", kBase, "--fill-gaps", "1"});
    QVERIFY2(filled.result, filled.result ? "" : filled.result.error().error.Message().c_str());
    QVERIFY(QString::fromStdString(filled.err)
                .contains(
                    "quilvan-batch: climate: note: " + station +
                    ": filled the missing day 1993-07-14 by linear interpolation between 1993-07-13 (line " +
                    QString::number(line - 1) + ") and 1993-07-15 (line " + QString::number(line) + ")\n"));
    const auto blocks = WrittenBlocks(out);
    QCOMPARE(blocks.size(), std::size_t{40});
    // Block 12 is 1993, counted from 1981. July 14 is the 195th day of a common year, hence index
    // 194, and the filled year has its full 365 days again.
    QCOMPARE(blocks[12].days.size(), std::size_t{365});
    QCOMPARE(blocks[12].days[194][0], std::string("Jul:14"));

    // --quiet: neither the notes nor the account of the columns read.
    const QByteArray filledFile = FileBytes(out);
    const InProcessRun quiet =
        Run(kClimate, {station, "--out", out, "--base", kBase, "--fill-gaps", "1", "--quiet"});
    QVERIFY(quiet.result);
    QCOMPARE(QString::fromStdString(quiet.err), QString());
    QCOMPARE(FileBytes(out), filledFile);
}

// A table that starts in March is refused, or its first year left out.
void ClimateCommandTest::partialYears()
{
    QTemporaryDir dir;
    StationTableLayout layout;
    layout.years = 3;
    QList<QByteArray> lines = QByteArray::fromStdString(StationTableText(layout)).split('\n');
    lines.removeIf([](const QByteArray& line) {
        return line.startsWith("04711;1981-01") || line.startsWith("04711;1981-02");
    });
    const QString station = dir.filePath("march.csv");
    WriteFileBytes(station, lines.join('\n'));
    const QString out = dir.filePath("march.in");
    const InProcessRun refused = Run(kClimate, {station, "--out", out, "--base", kBase});
    QVERIFY(!refused.result);
    QCOMPARE(
        QString::fromStdString(refused.result.error().error.Message()),
        station +
            ": line 5: the table begins on 1981-03-01: the year 1981 is not complete (a year of the "
            "data file runs from January 1 to December 31); the drop-partial-years option leaves it out");
    QVERIFY(!QFile::exists(out));
    const InProcessRun dropped =
        Run(kClimate, {station, "--out", out, "--base", kBase, "--drop-partial-years"});
    QVERIFY(dropped.result);
    QVERIFY(QString::fromStdString(dropped.err)
                .contains("quilvan-batch: climate: note: " + station +
                          ": left out 1981, which the table holds from 1981-03-01 only (306 of 365 days)\n"));
    const auto blocks = WrittenBlocks(out);
    // Of 1981 to 1983 only the two complete years remain, and the first block is now 1982.
    QCOMPARE(blocks.size(), std::size_t{2});
    QVERIFY(blocks[0].title.starts_with("1982 "));
}

// Each row pairs arguments with the exact problem text. The files named are never created: the
// refusal has to come before any of them would be opened.
void ClimateCommandTest::usageRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no output") << QStringList{"s.csv"} << "climate needs --out";
    QTest::newRow("no table") << QStringList{"--out", "o.in"} << "climate needs STATION.csv";
    QTest::newRow("unknown option") << QStringList{"s.csv", "--out", "o.in", "--bogus"}
                                    << "unknown option \"--bogus\"";
    QTest::newRow("output twice") << QStringList{"s.csv", "--out", "o.in", "--out", "p.in"}
                                  << "--out given twice (\"o.in\", then \"p.in\"); give it once";
    QTest::newRow("empty output") << QStringList{"s.csv", "--out", ""} << "--out needs a file name";
    QTest::newRow("empty base") << QStringList{"s.csv", "--out", "o.in", "--base", ""}
                                << "--base needs a file name";
    // Read as 1.5 this height would be within the range, so it is the comma alone that gets it
    // refused.
    QTest::newRow("wind height with a comma")
        << QStringList{"s.csv", "--out", "o.in", "--wind-height", "1,5"}
        << "the wind height \"1,5\" is no number of metres from 0.5 to 100";
    QTest::newRow("wind height too high") << QStringList{"s.csv", "--out", "o.in", "--wind-height", "200"}
                                          << "the wind height \"200\" is no number of metres from 0.5 to 100";
    QTest::newRow("date format")
        << QStringList{"s.csv", "--out", "o.in", "--date-format", "YYYY/MM/DD"}
        << "the date format \"YYYY/MM/DD\" is none of YYYY-MM-DD, DD.MM.YYYY and MM/DD/YYYY";
    QTest::newRow("delimiter") << QStringList{"s.csv", "--out", "o.in", "--delimiter", "pipe"}
                               << "the delimiter \"pipe\" is none of comma, semicolon and tab";
    QTest::newRow("gap length not whole")
        << QStringList{"s.csv", "--out", "o.in", "--fill-gaps", "2.5"}
        << "the gap length \"2.5\" is no whole number of days from 0 to 366";
    // The value 3 would be allowed; the sign is what makes it fail.
    QTest::newRow("gap length signed") << QStringList{"s.csv", "--out", "o.in", "--fill-gaps", "+3"}
                                       << "the gap length \"+3\" is no whole number of days from 0 to 366";
}

// A mistake on the command line is answered with the usage, before any
// file is touched.
void ClimateCommandTest::usageRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    // The refusal may come from parsing or from the command's own check of a value; both have to
    // arrive as a usage error with the bare problem text.
    const InProcessRun run = Run(kClimate, arguments);
    QVERIFY(!run.result);
    QVERIFY(run.result.error().usage);
    QCOMPARE(QString::fromStdString(run.result.error().error.problem), problem);
}

// Three refusals that depend on the files named: an output that is the station table itself, a
// station table given as the base, and a table that does not exist. The latter two must name the
// file at fault, and no output may be left behind.
void ClimateCommandTest::fileRefusals()
{
    QTemporaryDir dir;
    StationTableLayout layout;
    layout.years = 1;
    const QString station = Write(dir.filePath("s.csv"), layout);
    const InProcessRun same = Run(kClimate, {station, "--out", station, "--base", kBase});
    QVERIFY(!same.result);
    QCOMPARE(same.result.error().error.problem, std::string(kSameFileProblem));
    const InProcessRun base = Run(kClimate, {station, "--out", dir.filePath("o.in"), "--base", station});
    QVERIFY(!base.result);
    QCOMPARE(base.result.error().error.file, station.toStdString());
    const InProcessRun missing =
        Run(kClimate, {dir.filePath("none.csv"), "--out", dir.filePath("o.in"), "--base", kBase});
    QVERIFY(!missing.result);
    QCOMPARE(missing.result.error().error.file, dir.filePath("none.csv").toStdString());
    QVERIFY(!QFile::exists(dir.filePath("o.in")));
}

// The program itself: the default base beside it, the help, and a refusal
// as one line on standard error: exit status 1 for a table that cannot be
// read, 2 for a wrong command line.
void ClimateCommandTest::installedProgram()
{
    QTemporaryDir dir;
    StationTableLayout layout;
    layout.years = 2;
    layout.leftOut = {std::chrono::year(1981) / 1 / 2};
    const QString station = Write(dir.filePath("s.csv"), layout);
    const BatchRun refused = RunBatch({"climate", station, "--out", dir.filePath("o.in")});
    // The note on columns comes out before the refusal, so standard error holds both, in this
    // order, and is compared whole.
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.ErrText(),
             "quilvan-batch: climate: note: " + station +
                 ": columns not read: station_id, quality_flag, snow_depth_cm\n"
                 "quilvan-batch: " +
                 station +
                 ": line 6: column \"date\": \"1981-01-03\" follows 1981-01-01 of line 5: the day "
                 "1981-01-02 is missing; the fill-gaps option fills short gaps by interpolation\n");
    const BatchRun run = RunBatch({"climate", station, "--out", dir.filePath("o.in"), "--fill-gaps", "1"});
    QCOMPARE(run.exitCode, 0);
    // No --base was given, so the closing message has to name the default.in in the program's own
    // directory.
    QVERIFY(run.ErrText().endsWith("the parameters of " QUILVAN_BIN_DIR "/default.in\n"));
    const BatchRun usage = RunBatch({"climate", station});
    QCOMPARE(usage.exitCode, 2);
    QVERIFY(
        usage.ErrText().startsWith("quilvan-batch: usage: quilvan-batch climate STATION.csv --out DATA.in "));
    QVERIFY(usage.ErrText().endsWith(" (climate needs --out)\n"));
    const BatchRun help = RunBatch({"climate", "--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.OutText().startsWith("usage: quilvan-batch climate STATION.csv --out DATA.in"));
    QVERIFY(help.OutText().contains("--drop-partial-years"));
}

// Supplies a main that creates no application object. Because the class with Q_OBJECT is defined
// in this source file, its generated moc code has to be included after it.
QTEST_APPLESS_MAIN(ClimateCommandTest)
#include "test_climate_command.moc"
