// The engine program as the front end runs it: exit statuses, messages, and
// never a partial or stale output file.

#include "engine_fixture.h"

#include "run/budget_file.h"
#include "run/simulation.h"

#include "budget/engine_output.h"
#include "common/file_io.h"
#include "common/program_folder.h"
#include "data/data_file.h"

#include <QtTest>

#include <bit>
#include <csignal>
#include <filesystem>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace quilvan;
namespace fs = std::filesystem;

namespace {

// What one engine process left behind. An exitCode of -1 means the run gave no usable status, and
// since no test expects -1, such a run fails every comparison of the status.
struct ProgramRun {
    int exitCode = -1;
    QStringList errorLines;
};

QString EnginePath()
{
    return QString(QUILVAN_BIN_DIR) + "/" + kEngineFileName;
}

// Blocks until the engine ends, for at most 60 seconds. A failed start, a crash or a timeout all
// return the untouched ProgramRun, with exitCode -1 and no error lines, so a caller can't tell
// them apart. Standard output is not passed on.
ProgramRun RunEngine(const QStringList& arguments, std::function<void()> childSetup = {})
{
    QProcess process;
#ifdef Q_OS_UNIX
    // The modifier runs in the child between fork and exec, so limits or signal settings made
    // there reach the engine and not the test process. It should make only calls that are allowed
    // after a fork. Where Q_OS_UNIX is not defined, childSetup is ignored.
    if (childSetup)
        process.setChildProcessModifier(childSetup);
#endif
    process.start(EnginePath(), arguments);
    ProgramRun run;
    // On a timeout the early return destroys the QProcess, which kills the child if it is still
    // running.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // Dropping empty parts removes the piece after the last line end, so errorLines.size() is the
    // number of non-empty lines and last() is a real message.
    run.errorLines = errors.split('\n', Qt::SkipEmptyParts);
    return run;
}

// Lists the direct entries of the folder, subfolders and hidden names included, so a leftover
// temporary file shows up in the comparisons. The order of directory_iterator is unspecified,
// hence the sort: expected lists must be in sorted order too.
QStringList FilesIn(const QString& folder)
{
    QStringList names;
    for (const auto& entry : fs::directory_iterator(folder.toStdString()))
        names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    return names;
}

// A QVERIFY that fails here marks the running test as failed but returns only from this function,
// so the caller carries on with its next statement.
void WriteText(const QString& path, const std::string& text)
{
    QVERIFY(WriteFileAtomically(path.toStdString(), text));
}

// Counts lines by their full prefix, so warnings and the usage line don't add to it. Tests use it
// to require exactly one error per failed run, whatever warnings come with it.
int ErrorLineCount(const ProgramRun& run)
{
    int count = 0;
    for (const QString& line : run.errorLines)
        count += line.startsWith("cquilvan: error E") ? 1 : 0;
    return count;
}

} // namespace

// Qt Test calls each private slot as a test, and a slot with a matching _data slot once for each
// row. init() runs before every one of these calls, so no row sees files from another. A new test
// has to be declared among the private slots to be run.
class EngineProgramTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesTheBudgetOfAValidFile();
    void outputIsTheLibrarysAndRepeatable();
    void badCommandLines_data();
    void badCommandLines();
    void refusedInputs_data();
    void refusedInputs();
    void acceptedWithWarnings_data();
    void acceptedWithWarnings();
    void unwritableOutputFolder();
    void failedWriteLeavesNoTemporaryFile();
    void outputThatIsAFolderIsKept();
    void dailyFileAndStartYear();
    void severalYearsOneAfterAnother();
    void outputLinksAndModes_data();
    void outputLinksAndModes();
    void simulationsOnThreadsAgree();

private:
    // Only builds the name and creates nothing, so it also serves for files that must not exist.
    // It needs the folder made by init().
    QString Path(const char* name) const { return m_folder->path() + "/" + name; }
    // The default name is the one the folder listings in the tests expect; a test that passes
    // another name must expect that name instead.
    QString WriteInput(const EngineCase& engineCase, const char* name = "datain.n1c")
    {
        WriteText(Path(name), DataFileText(engineCase));
        return Path(name);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void EngineProgramTest::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which by default removes its
    // folder with everything in it.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void EngineProgramTest::writesTheBudgetOfAValidFile()
{
    const QString input = WriteInput(LoamCase(4));
    const ProgramRun run = RunEngine({"/d", input, Path("dataout.n1c")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errorLines, QStringList());
    const auto text = ReadWholeFile(Path("dataout.n1c").toStdString());
    QVERIFY(text);
    const QStringList lines = QString::fromStdString(*text).split("\r\n");
    QCOMPARE(lines.size(), 262); // 261 lines, each ended by CR LF
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines[0], "QUILVAN ENGINE: WATER BUDGET");
    QCOMPARE(lines[2], "MONTH: JAN. 2001");
    // Two heading lines and twelve monthly blocks of 20 lines come first: 2 + 12 * 20 = 242. A
    // change to the block length moves this index and the later ones.
    QCOMPARE(lines[242], "MONTH: ANNUAL");
    QVERIFY(lines[260].startsWith("BALANCE: "));
    // With CR LF endings an empty line gives CR LF CR LF, so two LF in a row can only come from a
    // bare LF.
    QVERIFY(!QString::fromStdString(*text).contains('\n' + QString("\n")));
    // The exact listing also proves that no temporary file stays behind after a successful run.
    QCOMPARE(FilesIn(m_folder->path()), (QStringList{"datain.n1c", "dataout.n1c"}));
}

void EngineProgramTest::outputIsTheLibrarysAndRepeatable()
{
    // The fixed seed gives the same sequence of generator values on each run, so a failure can be
    // repeated.
    std::mt19937 rng(99);
    const QString input = WriteInput(RandomCase(rng));
    QCOMPARE(RunEngine({"/d", input, Path("first.n1c")}).exitCode, 0);
    QCOMPARE(RunEngine({"/d", input, Path("second.n1c")}).exitCode, 0);
    const auto first = ReadWholeFile(Path("first.n1c").toStdString());
    const auto second = ReadWholeFile(Path("second.n1c").toStdString());
    QVERIFY(first && second);
    QCOMPARE(*first, *second);

    // The same numbers as the model run in this process on the file as read.
    EngineCase readBack;
    // The model is run on the values read back from the file, not on the generated case, so both
    // sides start from the same text. The reader's result is the climate line count that Simulate
    // needs along with the data set.
    const auto lines = ReadDataFile(input.toStdString(), readBack.dataSet);
    QVERIFY(lines);
    readBack.climateLines = *lines;
    const EngineRun run = Simulate(readBack);
    QVERIFY(!run.failure);
    const auto& climate = run.input.climate;
    // std::nullopt stands for the absent --start-year option, as in the two runs above; the year
    // then has to come from the climate data itself.
    const int year = BudgetStartYear(climate.title, std::nullopt, climate.monthLength[1], climate.startMonth);
    QCOMPARE(*first, FormatBudgetFile(run.budget, MonthLabels(climate, year)));
}

// "IN" and "OUT" are placeholders that badCommandLines() replaces with real paths, because the
// temporary folder differs for each row. Other arguments are passed on as written.
void EngineProgramTest::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("switch only") << QStringList{"/d"};
    QTest::newRow("no output") << QStringList{"/d", "IN"};
    QTest::newRow("other switch") << QStringList{"/x", "IN", "OUT"};
    QTest::newRow("extra argument") << QStringList{"/d", "IN", "OUT", "more"};
    QTest::newRow("year without value") << QStringList{"/d", "IN", "OUT", "--start-year"};
    QTest::newRow("year not a year") << QStringList{"/d", "IN", "OUT", "--start-year", "99"};
    QTest::newRow("year twice") << QStringList{"/d",   "IN",           "OUT", "--start-year",
                                               "1990", "--start-year", "1991"};
    QTest::newRow("daily without file") << QStringList{"/d", "IN", "OUT", "--daily"};
    QTest::newRow("output is the input") << QStringList{"/d", "IN", "IN"};
    QTest::newRow("daily file is the input") << QStringList{"/d", "IN", "OUT", "--daily", "IN"};
}

void EngineProgramTest::badCommandLines()
{
    QFETCH(QStringList, arguments);
    const QString input = WriteInput(LoamCase(2), "in.n1c");
    for (QString& argument : arguments)
        argument = argument == "IN" ? input : argument == "OUT" ? Path("out.n1c") : argument;
    const ProgramRun run = RunEngine(arguments);
    QCOMPARE(run.exitCode, 1);
    // The exact size is checked first because the next lines index both entries; QVERIFY leaves
    // the test if it doesn't hold.
    QVERIFY(run.errorLines.size() == 2);
    QVERIFY(run.errorLines[0].startsWith("cquilvan: error E101: "));
    QCOMPARE(run.errorLines[1], "usage: cquilvan /d INPUT OUTPUT [--start-year YYYY] [--daily FILE.csv]");
    // Nothing removed, nothing written.
    QCOMPARE(FilesIn(m_folder->path()), QStringList{"in.n1c"});
    // Comparing the content matters most for the rows that name the input as output or daily file:
    // an engine that cleared its outputs before checking the arguments would destroy the input.
    const auto kept = ReadWholeFile(input.toStdString());
    QVERIFY(kept);
    QCOMPARE(*kept, DataFileText(LoamCase(2)));
}

// The exit status equals the hundreds digit of the error code in each row: 2 for E200 and E201, 3
// for E302, 4 for E402 and E403. errorLine is a prefix, so a row may give the code alone or the
// message as well.
void EngineProgramTest::refusedInputs_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorLine");
    QTest::newRow("input missing") << "missing" << 2 << "cquilvan: error E200: ";
    QTest::newRow("layer count no number") << "layer count" << 2 << "cquilvan: error E200: ";
    QTest::newRow("no layers") << "no layers" << 2 << "cquilvan: error E201: ";
    // The case sets Porosity[0] to "1.45", but the message quotes "1.450" and counts layers from
    // 1: the expected text follows the value as it stands after passing through the data file.
    QTest::newRow("porosity 1.45") << "porosity" << 3
                                   << "cquilvan: error E302: layer 1 Porosity \"1.450\": must be in (0, 1)";
    QTest::newRow("300 climate records") << "300 records" << 4 << "cquilvan: error E402: ";
    QTest::newRow("no temperature") << "no temperature" << 4 << "cquilvan: error E403: ";
    // The middle block is the short one, so the message must name both its position and its title;
    // an engine that checked only the first block would pass over it.
    QTest::newRow("year 2 of 3 short")
        << "short second year" << 4
        << "cquilvan: error E402: climate block 2 \"Year 2\": the climate section "
           "holds 300 day records";
}

void EngineProgramTest::refusedInputs()
{
    QFETCH(QString, problem);
    QFETCH(int, exitCode);
    QFETCH(QString, errorLine);
    EngineCase c = LoamCase(3);
    if (problem == "layer count")
        c.dataSet.SoilLayerCount = "x";
    if (problem == "no layers")
        c.dataSet.SoilLayerCount = "0";
    if (problem == "porosity")
        c.dataSet.Porosity[0] = "1.45";
    if (problem == "300 records") {
        ClimateShape shape;
        shape.days = 300;
        SetClimate(c, shape);
    }
    if (problem == "short second year") {
        std::vector<ClimateBlockRows> blocks;
        // Blocks 1 and 3 get 365 days and block 2 gets 300, with the titles "Year 1" to "Year 3".
        for (int k = 1; k <= 3; ++k)
            blocks.push_back(
                TitledBlock("Year " + std::to_string(k), static_cast<std::uint32_t>(k), k == 2 ? 300 : 365));
        SetClimateBlocks(c, blocks);
    }
    // Puts N/A in column 4 of every climate row except the last two that climateLines counts.
    if (problem == "no temperature")
        for (int r = 0; r < c.climateLines - 2; ++r)
            c.dataSet.ClimateTable[static_cast<std::size_t>(r)][4] = "N/A";
    // For the missing input no file is written at all, so the folder must end up empty once the
    // stale output is removed.
    const QString input = problem == "missing" ? Path("nowhere.n1c") : WriteInput(c);
    // The output of an earlier run must not survive a failed one.
    WriteText(Path("dataout.n1c"), "stale result\r\n");
    const ProgramRun run = RunEngine({"/d", input, Path("dataout.n1c")});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(ErrorLineCount(run), 1);
    // The single error has to be the last line, after any warnings. The count checked just before
    // guarantees that last() has an entry to return.
    QVERIFY2(run.errorLines.last().startsWith(errorLine), qPrintable(run.errorLines.join('\n')));
    if (problem == "missing")
        QVERIFY(run.errorLines.last().contains("nowhere.n1c"));
    QVERIFY(!QFile::exists(Path("dataout.n1c")));
    QCOMPARE(FilesIn(m_folder->path()), problem == "missing" ? QStringList{} : QStringList{"datain.n1c"});
}

// The warning column is a prefix of the code: "W" accepts any warning, "W402" that one, and an
// empty string requires that nothing at all is printed.
void EngineProgramTest::acceptedWithWarnings_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("firstLabel");
    QTest::newRow("every optional field N/A") << "all missing"
                                              << "W"
                                              << "MONTH: JAN. 2001";
    QTest::newRow("360 climate records") << "360 records"
                                         << "W402"
                                         << "MONTH: JAN. 2001";
    QTest::newRow("leap year") << "leap year"
                               << ""
                               << "MONTH: JAN. 2000";
    // With an October start the leap February belongs to the following calendar year, so the first
    // label is 1999 for February 2000. The January row gets 2000 directly.
    QTest::newRow("leap year from October") << "leap october"
                                            << ""
                                            << "MONTH: OCT. 1999";
}

void EngineProgramTest::acceptedWithWarnings()
{
    QFETCH(QString, change);
    QFETCH(QString, warning);
    QFETCH(QString, firstLabel);
    EngineCase c = LoamCase(3);
    if (change == "all missing")
        MarkOptionalValuesMissing(c);
    ClimateShape shape;
    // 360 records are accepted with warning W402, whereas the 300 records in refusedInputs() are
    // refused with E402; the two rows hold the limit between them.
    if (change == "360 records")
        shape.days = 360;
    // The day count and the February length must change together: 366 days go with a February of
    // 29.
    if (change.startsWith("leap")) {
        shape.days = 366;
        shape.februaryLength = 29;
        shape.startMonth = change == "leap october" ? 10 : 1;
    }
    // The case with missing values keeps its climate as MarkOptionalValuesMissing() left it.
    if (change != "all missing")
        SetClimate(c, shape);
    const QString input = WriteInput(c);
    const ProgramRun run = RunEngine({"/d", input, Path("dataout.n1c")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ErrorLineCount(run), 0);
    if (warning.isEmpty()) {
        QCOMPARE(run.errorLines, QStringList());
    } else {
        QVERIFY(!run.errorLines.isEmpty());
        for (const QString& line : run.errorLines)
            QVERIFY2(line.startsWith("cquilvan: warning W"), qPrintable(line));
        QVERIFY(run.errorLines.join('\n').contains("warning " + warning));
        // So many warnings arise here that printing stops after kPrintedWarnings lines and one
        // closing line follows, hence the + 1. The loop above requires that closing line to carry
        // the warning prefix as well.
        if (change == "all missing") {
            QVERIFY(run.errorLines.size() == Diagnostics::kPrintedWarnings + 1);
            QVERIFY(run.errorLines.last().contains("further warnings not shown"));
        }
    }
    const auto text = ReadWholeFile(Path("dataout.n1c").toStdString());
    QVERIFY(text);
    QCOMPARE(QString::fromStdString(*text).split("\r\n")[2], firstLabel);
}

void EngineProgramTest::unwritableOutputFolder()
{
    const QString input = WriteInput(LoamCase(2));
    // A folder that cannot exist: its parent is a regular file.
    WriteText(Path("plain"), "not a folder\r\n");
    // Using the regular file "plain" as a folder makes the write fail whatever the user's
    // permissions are, which removing write permission would not do for root.
    const ProgramRun run = RunEngine({"/d", input, Path("plain") + "/dataout.n1c"});
    QCOMPARE(run.exitCode, 6);
    QCOMPARE(ErrorLineCount(run), 1);
    QVERIFY(run.errorLines.last().startsWith("cquilvan: error E601: "));
    QCOMPARE(FilesIn(m_folder->path()), (QStringList{"datain.n1c", "plain"}));
}

void EngineProgramTest::failedWriteLeavesNoTemporaryFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit for the child process");
#else
    const QString input = WriteInput(LoamCase(2));
    WriteText(Path("dataout.n1c"), "stale result\r\n");
    // The child may write at most 1000 bytes to any file; the budget is longer.
    const ProgramRun run = RunEngine({"/d", input, Path("dataout.n1c"), "--daily", Path("daily.csv")}, [] {
        // By default SIGXFSZ ends the process. Ignored, it makes the write past the limit fail
        // with an error the engine can report, and an ignored signal stays ignored across exec.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 1000 bytes. The limit applies to each file separately, and
        // the parent wrote the input before without it.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(run.exitCode, 6);
    QCOMPARE(ErrorLineCount(run), 1);
    QVERIFY(run.errorLines.last().startsWith("cquilvan: error E601: "));
    // Neither the stale budget, nor a daily file, nor a partial temporary file may remain.
    QCOMPARE(FilesIn(m_folder->path()), QStringList{"datain.n1c"});
#endif
}

void EngineProgramTest::outputThatIsAFolderIsKept()
{
    const QString input = WriteInput(LoamCase(2));
    // The folder is empty on purpose: a plain remove call that clears an old output file would
    // delete an empty folder too.
    QVERIFY(QDir(m_folder->path()).mkdir("result"));
    const ProgramRun run = RunEngine({"/d", input, Path("result")});
    QCOMPARE(run.exitCode, 6);
    QVERIFY(QFileInfo(Path("result")).isDir());
}

void EngineProgramTest::dailyFileAndStartYear()
{
    const QString input = WriteInput(LoamCase(4));
    const ProgramRun run =
        RunEngine({"/d", input, Path("dataout.n1c"), "--daily", Path("days.csv"), "--start-year", "1987"});
    QCOMPARE(run.exitCode, 0);
    const auto output = ReadWholeFile(Path("dataout.n1c").toStdString());
    QVERIFY(output);
    QCOMPARE(QString::fromStdString(*output).split("\r\n")[2], "MONTH: JAN. 1987");
    const auto daily = ReadWholeFile(Path("days.csv").toStdString());
    QVERIFY(daily);
    QStringList rows = QString::fromStdString(*daily).split("\r\n");
    QCOMPARE(rows.takeLast(), QString());
    // One header row and 365 days.
    QCOMPARE(rows.size(), 366);
    const QStringList header = rows[0].split(',');
    // Four soil layers give columns up to water_4_cm and a flux between layers 3 and 4, and
    // nothing for a fifth layer.
    QVERIFY(header.contains("water_4_cm") && header.contains("flux_3_4_cm") &&
            !header.contains("water_5_cm"));
    for (const QString& row : rows)
        QCOMPARE(row.split(',').size(), header.size());
    QVERIFY(rows[1].startsWith("1987-01-01,1,1,1,1,winter,24,"));
    // Every day takes 24 sub-steps or 24 doubled up to six times.
    const auto subStepsColumn = header.indexOf("sub_steps");
    // indexOf returns -1 for a missing column, which must not be used as an index below.
    QVERIFY(subStepsColumn > 0);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        // 24 sub-steps give 1, 48 give 2 and 1536 give 64; n & (n - 1) is zero just for powers of
        // two. The remainder is checked separately because the division truncates: 50 / 24 is 2
        // and would pass, but 50 % 24 is 2 and fails.
        const int doubled = rows[r].split(',')[subStepsColumn].toInt() / 24;
        QVERIFY2(doubled >= 1 && doubled <= 64 && (doubled & (doubled - 1)) == 0 &&
                     rows[r].split(',')[subStepsColumn].toInt() % 24 == 0,
                 qPrintable(rows[r]));
    }
    // The last day's soil storage is the year's.
    const double lastStorage =
        rows.last().split(QLatin1Char(','))[header.indexOf("soil_storage_cm")].toDouble();
    const QString storageLine = QString::fromStdString(*output).split("\r\n")[259];
    QVERIFY(storageLine.startsWith("SOIL STORAGE: "));
    // "SOIL STORAGE: " is 14 characters long, so mid(14) is the bare number. The daily value is
    // formatted to four decimals and compared as text, which leaves no room for padding or a unit.
    QCOMPARE(QString::number(lastStorage, 'f', 4), storageLine.mid(14));
}

void EngineProgramTest::severalYearsOneAfterAnother()
{
    EngineCase one = LoamCase(3);
    const QString single = WriteInput(one, "single.n1c");
    // The first year reuses the climate block of the one-year case, so that its part of the output
    // can be compared byte for byte with the single run.
    std::vector<ClimateBlockRows> blocks{ClimateBlocks(one.dataSet, one.climateLines).front()};
    blocks.push_back(TitledBlock("Station 1990", 2));
    // This title holds no year, so the label must go on from the block before: 1990 is followed by
    // 1991, even though this block has 366 days.
    blocks.push_back(TitledBlock("Next", 3, 366));
    EngineCase three = one;
    SetClimateBlocks(three, blocks);
    const QString several = WriteInput(three, "several.n1c");
    QCOMPARE(RunEngine({"/d", single, Path("single.out")}).exitCode, 0);
    const ProgramRun run = RunEngine({"/d", several, Path("several.out")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errorLines, QStringList());

    const auto oneYear = ReadWholeFile(Path("single.out").toStdString());
    const auto threeYears = ReadWholeFile(Path("several.out").toStdString());
    QVERIFY(oneYear && threeYears);
    // The first 261 lines must equal the one-year output exactly, so later years may neither
    // change the first one nor add a heading before it.
    QCOMPARE(threeYears->substr(0, oneYear->size()), *oneYear);
    QStringList lines = QString::fromStdString(*threeYears).split("\r\n");
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), 3 * 261);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(lines[261 * k], "QUILVAN ENGINE: WATER BUDGET");
        QCOMPARE(lines[261 * k + 242], "MONTH: ANNUAL");
    }
    QCOMPARE(lines[261 + 2], "MONTH: JAN. 1990");
    QCOMPARE(lines[2 * 261 + 2], "MONTH: JAN. 1991");
    QCOMPARE(lines[2 * 261 + 20 + 2], "MONTH: FEB. 1991");

    // The file is the library's run of the data set as read.
    EngineCase readBack;
    const auto count = ReadDataFile(several.toStdString(), readBack.dataSet);
    QVERIFY(count);
    Diagnostics diagnostics;
    const auto simulation = SimulateDataSet(readBack.dataSet, *count, diagnostics);
    QVERIFY(simulation);
    QCOMPARE(simulation->years.size(), std::size_t(3));
    QCOMPARE(FormatBudgetFile(*simulation), *threeYears);
}

// A failing run is made with a porosity out of range, hence exit status 3. The read-only row has
// valid input and fails only when the output is written, hence 6.
void EngineProgramTest::outputLinksAndModes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("validInput");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("link, run succeeds") << "link" << true << 0;
    QTest::newRow("link, run fails") << "link" << false << 3;
    QTest::newRow("mode 0640 kept") << "mode" << true << 0;
    QTest::newRow("mode kept, run fails") << "mode" << false << 3;
    QTest::newRow("read-only refused") << "read-only" << true << 6;
}

void EngineProgramTest::outputLinksAndModes()
{
#ifndef Q_OS_UNIX
    QSKIP("needs symbolic links and permission bits");
#else
    QFETCH(QString, kind);
    QFETCH(bool, validInput);
    QFETCH(int, exitCode);
    EngineCase c = LoamCase(2);
    if (!validInput)
        c.dataSet.Porosity[0] = "1.45";
    const QString input = WriteInput(c);
    QVERIFY(QDir(m_folder->path()).mkdir("results"));
    const QString target = Path("results/budget.out");
    WriteText(target, "stale result\r\n");
    QString output = target;
    // Owner read and write plus group read is 0640. The read-only kind below replaces it with
    // 0444.
    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    if (kind == "link") {
        output = Path("dataout.n1c");
        // A relative link target is resolved from the folder of the link, not from the working
        // directory, so this points to results/budget.out in the temporary folder.
        fs::create_symlink("results/budget.out", output.toStdString());
    }
    if (kind == "read-only")
        mode = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // The mode is set after the stale text is written, since a read-only file could not be written
    // first; setting it explicitly also keeps the umask out of it.
    fs::permissions(target.toStdString(), mode);

    const ProgramRun run = RunEngine({"/d", input, output});
    QCOMPARE(run.exitCode, exitCode);
    // is_symlink looks at the link itself, so this holds even when a failed run has removed its
    // target. A result renamed over the link would turn it into a regular file and fail here.
    if (kind == "link")
        QVERIFY(fs::is_symlink(output.toStdString()));
    // The listing is of the target's folder, so it also catches a temporary file left beside the
    // real file.
    QCOMPARE(FilesIn(Path("results")), exitCode == 3 ? QStringList{} : QStringList{"budget.out"});
    if (exitCode == 3)
        return; // the stale result is gone, the link (if any) stays
    QCOMPARE(fs::status(target.toStdString()).permissions() & fs::perms::mask, mode);
    const auto text = ReadWholeFile(target.toStdString());
    QVERIFY(text);
    if (kind == "read-only") {
        QCOMPARE(*text, std::string("stale result\r\n"));
        QVERIFY(run.errorLines.last().endsWith("cannot be written: it is read-only"));
    } else {
        QVERIFY(text->starts_with("QUILVAN ENGINE: WATER BUDGET\r\n"));
    }
#endif
}

void EngineProgramTest::simulationsOnThreadsAgree()
{
    // Several data sets, among them one the reader refuses, each run alone
    // and then all of them on eight threads at once, in a different order on
    // each thread: every result must be the same to the last bit.
    std::mt19937 rng(2718);
    std::vector<EngineCase> cases;
    for (int k = 0; k < 5; ++k)
        cases.push_back(RandomCase(rng));
    cases.push_back(LoamCase(5));
    cases.push_back(LoamCase(3));
    // Only the last case is spoilt, in its second layer; the checks on alone.back() below rely on
    // its position.
    cases.back().dataSet.Porosity[1] = "1.45";

    struct Result {
        // Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 differ here,
        // while a NaN equals the same NaN.
        std::vector<std::uint64_t> bits; // every value of every block, then the end state
        std::string text;                // the output file, or the error line
        std::vector<std::string> warnings;
    };
    // Captures nothing and makes its own Diagnostics and Result for each call, so the threads
    // share only the cases, which they read as const.
    const auto simulate = [](const EngineCase& c) {
        Result result;
        Diagnostics diagnostics;
        const auto simulation = SimulateDataSet(c.dataSet, c.climateLines, diagnostics, {std::nullopt, true});
        // Copied before the check for failure, so the warnings of a refused run are compared too.
        result.warnings = diagnostics.Warnings();
        if (!simulation) {
            result.text = simulation.error().Line();
            return result;
        }
        result.text = FormatBudgetFile(*simulation);
        for (const BudgetYear& year : simulation->years) {
            for (const BudgetBlock& block : year.budget.blocks)
                for (double v : block.values)
                    result.bits.push_back(std::bit_cast<std::uint64_t>(v));
            for (double w : year.endState.water)
                result.bits.push_back(std::bit_cast<std::uint64_t>(w));
            result.bits.push_back(std::bit_cast<std::uint64_t>(year.endState.canopy));
            for (const DayRecord& day : year.days)
                result.bits.push_back(std::bit_cast<std::uint64_t>(day.soilStorage));
        }
        return result;
    };
    std::vector<Result> alone;
    for (const EngineCase& c : cases)
        alone.push_back(simulate(c));
    // These checks keep the comparison from being empty: the refused case must give its error line
    // and no values, and an accepted one must give values.
    QVERIFY(alone.back().bits.empty());
    QVERIFY(alone.back().text.starts_with("cquilvan: error E302: "));
    QVERIFY(!alone.front().bits.empty());

    constexpr int kThreads = 8;
    // All slots exist before the threads start and each thread writes only to its own row, so
    // nothing is reallocated and no lock is needed.
    std::vector<std::vector<Result>> together(kThreads, std::vector<Result>(cases.size()));
    {
        // The jthread destructors join at the end of this block, so the results are complete
        // before they are compared below.
        std::vector<std::jthread> threads;
        // t is captured by value because the loop goes on changing it while the threads run; the
        // rest is captured by reference and outlives them.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (std::size_t k = 0; k < cases.size(); ++k) {
                    // Each thread starts at its own number and wraps round the seven cases: thread
                    // 3 runs 3, 4, 5, 6, 0, 1, 2. Results are stored under the case number, not in
                    // the order of running.
                    const std::size_t which = (k + static_cast<std::size_t>(t)) % cases.size();
                    together[static_cast<std::size_t>(t)][which] = simulate(cases[which]);
                }
            });
    }
    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Result& r = together[static_cast<std::size_t>(t)][k];
            QVERIFY2(r.bits == alone[k].bits, qPrintable(QString("thread %1, case %2").arg(t).arg(k)));
            QCOMPARE(r.text, alone[k].text);
            QCOMPARE(r.warnings, alone[k].warnings);
        }
    }
    // The slots the library gives are the ones the front end reads from the file.
    const auto& first = cases.front();
    Diagnostics diagnostics;
    const auto simulation = SimulateDataSet(first.dataSet, first.climateLines, diagnostics);
    QVERIFY(simulation);
    const QString file = Path("library.n1c");
    // Writes the library's text to a file and reads it back with the front end's reader, so a
    // change to the file format on one side alone fails here.
    WriteText(file, FormatBudgetFile(*simulation));
    const auto read = ReadEngineOutput(file.toStdString());
    QVERIFY(read);
    QVERIFY(read->entries == OutputEntries(simulation->years.front()));
}

QTEST_GUILESS_MAIN(EngineProgramTest)
#include "test_engine_program.moc"
