/*
 * Checks the simulate command of the batch program against the engine's own command line,
 * cquilvan. For equality, a data file is edited with the same assignments that the batch run gets
 * through --set, both programs run, and their files are compared byte for byte. The CSV and JSON
 * have no engine counterpart, so their values are rounded and held against the engine's value
 * lines. Other tests check the shape of the CSV and JSON, the refusal of bad assignments and
 * options, and the warnings. The fixture header supplies the helpers that run the programs and
 * edit the data file.
 */
#include "model_run_fixture.h"

#include "run/budget_file.h"

#include "budget/engine_output_layout.h"

#include <QtTest>

#include <charconv>

using namespace quilvan;
using namespace quilvan::testing;

namespace {

// The budget's columns, the quantities named with their unit, and last the
// build that made it.
const QByteArray kWideHeader =
    "year,period,month,label,precipitation_cm,infiltration_cm,intercept_et_cm,intercept_store_cm,"
    "transpiration_cm,net_rz_drain_cm,root_uptake_1_cm,root_uptake_2_cm,flux_between_cm,soil_evap_cm,"
    "et_plant_cm,total_et_cm,runoff_cm,drainage_cm,outflow_cm,soil_storage_cm,balance_cm,quilvan_version";

} // namespace

// Each data-driven test stands next to the _data slot that fills its columns. The tests share no
// state: what they write goes into a temporary folder of their own.
class BatchSimulateTest : public QObject {
    Q_OBJECT
private slots:
    void equalsEngine_data();
    void equalsEngine();
    void columnsAndPeriods_data();
    void columnsAndPeriods();
    void longFormNeedsCsv();
    void jsonTitle_data();
    void jsonTitle();
    void refusals_data();
    void refusals();
    void warningsAsEngine_data();
    void warningsAsEngine();
};

void BatchSimulateTest::equalsEngine_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QStringList>("assignments");
    // No assignments at all: the plain run is the base case for the rows that change something.
    QTest::newRow("default data set") << DefaultDataFile() << QStringList{};
    // More decimals than a data file keeps: the file's reading of them counts.
    QTest::newRow("fields set") << DefaultDataFile()
                                << QStringList{"Slope=12.3456", "SatConductivity[2]=30",
                                               "SoilWater[3][1]=0.2", "LeafLength=3.5"};
    // Two climate blocks, 1999 and the leap year 2000, run as consecutive years.
    QTest::newRow("two years") << QStringLiteral(QUILVAN_TEST_DATA "/datafile/two_years.in")
                               << QStringList{"InitialWater[1]=20"};
    // The model section's keys as --set takes them: the same run as the file
    // that holds them in its section.
    QTest::newRow("model keys") << DefaultDataFile()
                                << QStringList{"root_beta=0.966", "water_table_depth_cm=250",
                                               "temperature_range_C=5 6 7 8 9 10 11 10 9 8 7 6", "Slope=5"};
}

// Every output equals what cquilvan makes of the data file a user would have
// edited by hand: the output file byte for byte, the daily file too, and the
// CSV and JSON at full precision, which round to the engine's 4 decimals.
void BatchSimulateTest::equalsEngine()
{
    QFETCH(QString, dataFile);
    QFETCH(QStringList, assignments);
    QTemporaryDir dir;
    // The reference input: the assignments written into a data file, as opposed to the --set
    // options below. An empty path means that the file could not be made.
    const QString edited = WriteDataFileWith(dataFile, assignments, dir.filePath("edited.in"));
    QVERIFY(!edited.isEmpty());
    const EngineRun engine =
        RunEngine(edited, dir.filePath("engine.out"), {"--daily", dir.filePath("engine.csv")});
    QCOMPARE(engine.exitCode, 0);

    // The batch run gets the untouched data file, so the assignments reach it through --set alone.
    QStringList arguments{"simulate", dataFile};
    for (const QString& assignment : assignments)
        arguments << "--set" << assignment;
    // All four outputs come from one run, so they describe the same budget and can be compared
    // with each other.
    arguments << "--out" << dir.filePath("batch.out") << "--csv" << dir.filePath("budget.csv") << "--json"
              << dir.filePath("budget.json") << "--daily" << dir.filePath("batch.csv");
    const BatchRun batch = RunBatch(arguments);
    QVERIFY2(batch.exitCode == 0, qPrintable(batch.ErrText()));
    QCOMPARE(FileBytes(dir.filePath("batch.out")), engine.output);
    QCOMPARE(FileBytes(dir.filePath("batch.csv")), FileBytes(dir.filePath("engine.csv")));

    // The engine's value lines, year after year, in the CSV's order.
    QList<QByteArray> engineValues;
    const QList<QByteArray> engineLines = CrLfLines(engine.output);
    // Each simulated year fills a block of kOutputSlotCount lines. The remainder must be zero, or
    // the slot numbers computed below would drift from one year to the next.
    QVERIFY(!engineLines.isEmpty() && engineLines.size() % kOutputSlotCount == 0);
    // Slots count from 1 and start again with each year: line index 0 is slot 1, and so is index
    // kOutputSlotCount. Slots of other kinds hold no budget value and are passed over.
    for (qsizetype k = 0; k < engineLines.size(); ++k)
        if (PlaceOfSlot(static_cast<int>(k % kOutputSlotCount) + 1).kind == OutputSlotKind::Value)
            engineValues << engineLines[k].mid(engineLines[k].indexOf(": ") + 2);
    const QList<QByteArray> csv = Lines(FileBytes(dir.filePath("budget.csv")));
    // Guards csv[0] below and makes sure that there is a data line to compare.
    QVERIFY(csv.size() > 1);
    // The build that made it, last on every line.
    QCOMPARE(csv[0], kWideHeader);
    QList<double> csvValues;
    for (qsizetype k = 1; k < csv.size(); ++k) {
        const QList<QByteArray> cells = csv[k].split(',');
        // Four cells name the period, 17 hold quantities and one holds the version, 22 in all.
        QCOMPARE(cells.size(), 4 + 17 + 1);
        QCOMPARE(cells.last(), QByteArray(QUILVAN_VERSION));
        // Starts behind the four naming cells and stops before the version, so cells 4 to 20 are
        // read.
        for (qsizetype c = 4; c < cells.size() - 1; ++c) {
            double value = 0;
            // from_chars ignores the locale and stops at the first character it cannot use. Asking
            // for the end of the cell rejects trailing blanks or units.
            const auto [end, ec] = std::from_chars(cells[c].cbegin(), cells[c].cend(), value);
            QVERIFY(ec == std::errc() && end == cells[c].cend());
            char shortest[64];
            // to_chars without a precision gives the shortest text that reads back as the same
            // double, such as 0.1 and not 0.10000000000000001. The cell must be exactly that text.
            QCOMPARE(QByteArray(shortest, std::to_chars(shortest, shortest + 64, value).ptr - shortest),
                     cells[c]);
            csvValues << value;
        }
    }
    // Equal counts first: the loop below uses one index for both lists.
    QCOMPARE(csvValues.size(), engineValues.size());
    // Rounds the full value to the engine's text, which ties the CSV to the engine's output
    // although it carries more digits.
    for (qsizetype k = 0; k < csvValues.size(); ++k)
        QCOMPARE(QByteArray::fromStdString(BudgetValueText(csvValues[k])), engineValues[k]);

    // The JSON holds the same doubles.
    QFile json(dir.filePath("budget.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(json.readAll());
    QCOMPARE(document["quilvan_version"].toString(), QStringLiteral(QUILVAN_VERSION));
    // Collected in the order of the "quantities" array. The members of a JSON object have no order
    // to rely on, so walking the period itself could mix up the columns.
    QList<double> jsonValues;
    for (const auto year : document["years"].toArray())
        for (const auto period : year.toObject()["periods"].toArray())
            for (const auto name : document["quantities"].toArray())
                jsonValues << period.toObject()[name.toString()].toDouble();
    QCOMPARE(jsonValues, csvValues);
}

void BatchSimulateTest::columnsAndPeriods_data()
{
    // Twelve day counts in simulated order and then the number of the month they start with, the
    // same number as in firstMonth.
    QTest::addColumn<QByteArray>("firstMonthLine");
    QTest::addColumn<QByteArray>("secondMonthLine");
    QTest::addColumn<int>("firstMonth");
    QTest::newRow("calendar years") << QByteArray("31 28 31 30 31 30 31 31 30 31 30 31  1")
                                    << QByteArray("31 29 31 30 31 30 31 31 30 31 30 31  1") << 1;
    // Hydrological years: their months come in simulated order, named as the calendar has them.
    QTest::newRow("from October") << QByteArray("31 30 31 31 28 31 30 31 30 31 31 30 10")
                                  << QByteArray("31 30 31 31 29 31 30 31 30 31 31 30 10") << 10;
}

// The machine outputs name each period by columns: one line a month, then
// the year's; the long form pivots into the wide one, and the JSON holds
// the same; every quantity's name comes with its unit.
void BatchSimulateTest::columnsAndPeriods()
{
    QFETCH(QByteArray, firstMonthLine);
    QFETCH(QByteArray, secondMonthLine);
    QFETCH(int, firstMonth);
    QTemporaryDir dir;
    QByteArray bytes = FileBytes(QStringLiteral(QUILVAN_TEST_DATA "/datafile/two_years.in"));
    // Exactly one match each, so the replacements below change one line apiece. If the fixture
    // changed, the test would stop here and not go on with the months it already had.
    QCOMPARE(bytes.count("31 28 31 30 31 30 31 31 30 31 30 31  1\r\n"), 1);
    QCOMPARE(bytes.count("31 29 31 30 31 30 31 31 30 31 30 31  1\r\n"), 1);
    bytes.replace("31 28 31 30 31 30 31 31 30 31 30 31  1\r\n", firstMonthLine + "\r\n");
    bytes.replace("31 29 31 30 31 30 31 31 30 31 30 31  1\r\n", secondMonthLine + "\r\n");
    WriteFileBytes(dir.filePath("years.in"), bytes);
    // JSON and wide CSV come from one run, the long form from a second run on the same data file.
    const BatchRun wide = RunBatch({"simulate", dir.filePath("years.in"), "--json",
                                    dir.filePath("budget.json"), "--csv", dir.filePath("wide.csv")});
    QVERIFY2(wide.exitCode == 0, qPrintable(wide.ErrText()));
    // No output option is given, so the CSV goes to standard output and is read from there below.
    const BatchRun longForm = RunBatch({"simulate", dir.filePath("years.in"), "--long"});
    QVERIFY2(longForm.exitCode == 0, qPrintable(longForm.ErrText()));

    const QList<QByteArray> wideLines = Lines(FileBytes(dir.filePath("wide.csv")));
    // A header and, for each of the two years, twelve months and the year itself: 27 lines.
    QCOMPARE(wideLines.size(), 1 + 2 * 13);
    QCOMPARE(wideLines[0], kWideHeader);
    // The 17 quantity names between the naming columns and the version; the long form and the JSON
    // must use the same ones in this order.
    const QList<QByteArray> names = wideLines[0].split(',').mid(4, 17);
    const QList<QByteArray> longLines = Lines(longForm.out);
    QCOMPARE(longLines[0], QByteArray("year,period,month,label,quantity,value,quilvan_version"));
    // One line per quantity and period: 2 * 13 * 17 = 442, and the header makes 443.
    QCOMPARE(longLines.size(), 1 + 2 * 13 * 17);
    // Pivoted on quantity, the long lines are the wide ones.
    QMap<QByteArray, QList<QByteArray>> pivoted; // "year,period,month,label" -> values
    // A QMap sorts by key, which would put the periods in text order. This list keeps them as they
    // first appear.
    QList<QByteArray> order;
    for (qsizetype k = 1; k < longLines.size(); ++k) {
        const QList<QByteArray> cells = longLines[k].split(',');
        QCOMPARE(cells.size(), 7);
        QCOMPARE(cells[6], QByteArray(QUILVAN_VERSION));
        const QByteArray key = cells.mid(0, 4).join(',');
        if (!pivoted.contains(key))
            order << key;
        // The number of values gathered so far is the index of the name due next: 0 for a new
        // period, which expects the first quantity. The lookup also inserts an empty list for a
        // new key, so it has to come after contains().
        QCOMPARE(cells[4], names[pivoted[key].size()]);
        pivoted[key] << cells[5];
    }
    QCOMPARE(order.size(), wideLines.size() - 1);
    // Rebuilds each wide line from its long lines. The wide index is one ahead because of the
    // header.
    for (qsizetype k = 0; k < order.size(); ++k)
        QCOMPARE(order[k] + ',' + pivoted[order[k]].join(',') + "," QUILVAN_VERSION, wideLines[k + 1]);

    const QJsonDocument document = QJsonDocument::fromJson(FileBytes(dir.filePath("budget.json")));
    QCOMPARE(document["units"].toString(), QStringLiteral("cm"));
    QStringList jsonNames;
    for (const auto name : document["quantities"].toArray())
        jsonNames << name.toString();
    QCOMPARE(jsonNames.join(',').toLatin1(), names.join(','));
    const QStringList monthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int year = 1; year <= 2; ++year) {
        const QJsonObject jsonYear = document["years"][year - 1].toObject();
        QCOMPARE(jsonYear["year"].toInt(), year);
        const QJsonArray periods = jsonYear["periods"].toArray();
        QCOMPARE(periods.size(), 13);
        for (int block = 1; block <= 13; ++block) {
            const QList<QByteArray> cells = wideLines[(year - 1) * 13 + block].split(',');
            const QJsonObject period = periods[block - 1].toObject();
            QCOMPARE(cells[0].toInt(), year);
            QCOMPARE(cells[3], period["label"].toString().toLatin1());
            // The thirteenth block is the year's total. It belongs to no month, which the CSV
            // shows as an empty cell and the JSON as null.
            if (block == 13) {
                QCOMPARE(cells[1], QByteArray("year"));
                QCOMPARE(cells[2], QByteArray());
                QCOMPARE(cells[3], QByteArray("ANNUAL"));
                QCOMPARE(period["period"].toString(), QStringLiteral("year"));
                QVERIFY(period["month"].isNull());
            } else {
                // Counts on from the first month and wraps after December. From October, block 1
                // gives (9 + 0) % 12 + 1 = 10 and block 4 gives (9 + 3) % 12 + 1 = 1, January.
                const int month = (firstMonth - 1 + block - 1) % 12 + 1;
                QCOMPARE(cells[1], QByteArray("month"));
                QCOMPARE(cells[2].toInt(), month);
                // Only the start is compared, so a label may go on after the month's name.
                QVERIFY2(cells[3].startsWith(monthNames[month - 1].toLatin1()), cells[3].constData());
                QCOMPARE(period["period"].toString(), QStringLiteral("month"));
                QCOMPARE(period["month"].toInt(), month);
            }
            for (qsizetype q = 0; q < names.size(); ++q)
                QCOMPARE(period[QString::fromLatin1(names[q])].toDouble(), cells[4 + q].toDouble());
        }
    }
}

// --long shapes the CSV only: asked for with no CSV to write, it is refused
// rather than left without a word.
void BatchSimulateTest::longFormNeedsCsv()
{
    // Asking for JSON turns off the CSV that would otherwise go to standard output, so --long has
    // nothing left to shape.
    const BatchRun batch = RunBatch({"simulate", DefaultDataFile(), "--long", "--json", "-"});
    QCOMPARE(batch.exitCode, 2);
    QVERIFY2(batch.ErrText().endsWith("(--long is the form of the budget CSV: give --csv FILE (or no output "
                                      "option, for the CSV on standard output))\n"),
             qPrintable(batch.ErrText()));
    // The JSON was to go to standard output, so an empty stream shows that the refusal came before
    // any result.
    QVERIFY(batch.out.isEmpty());
}

void BatchSimulateTest::jsonTitle_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QByteArray("2001 Z\xC3\xBCrich \"Nord\"")
                           << QString::fromUtf8("2001 Z\u00fcrich \"Nord\"");
    // The byte FC cannot occur in UTF-8, so the title is taken as Latin-1, where it is the letter
    // U+00FC.
    QTest::newRow("Latin-1") << QByteArray("2001 Z\xFCrich") << QString::fromUtf8("2001 Z\u00fcrich");
    // C3 opens a two-byte UTF-8 character whose second byte is absent. The title then reads as
    // Latin-1 too, which gives U+00C3.
    QTest::newRow("cut UTF-8") << QByteArray("2001 Z\xC3") << QString::fromUtf8("2001 Z\u00c3");
}

// Whatever bytes the climate title holds, the JSON is a valid document that
// gives the title back.
void BatchSimulateTest::jsonTitle()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QByteArray bytes = FileBytes(DefaultDataFile());
    const QByteArray shipped = "2001 weather generated from the station statistics lowland-52n.txt, seed 747";
    // Without this check a changed title in the shipped file would leave the replacement without
    // effect.
    QVERIFY(bytes.contains(shipped));
    bytes.replace(shipped, title);
    WriteFileBytes(dir.filePath("titled.in"), bytes);
    const BatchRun batch =
        RunBatch({"simulate", dir.filePath("titled.in"), "--json", dir.filePath("budget.json")});
    QVERIFY2(batch.exitCode == 0, qPrintable(batch.ErrText()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(FileBytes(dir.filePath("budget.json")), &error);
    // The parser's own verdict comes first, so that broken JSON is reported as such and not as a
    // wrong title.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(document["years"][0]["climate_title"].toString(), expected);
}

void BatchSimulateTest::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A part of the error text is enough. Rows that spell it out from the program's name to the
    // line end pin the whole line.
    QTest::addColumn<QString>("message");
    // 2 a wrong command line; 1 a value this data file cannot take, or the engine refuses the run.
    QTest::addColumn<int>("status");
    // The first assignment is good: one bad assignment is enough to refuse the whole command line.
    QTest::newRow("unknown field") << QStringList{"--set", "Slope=3", "--set", "Sloap=3"}
                                   << "unknown field \"Sloap\"" << 2;
    // Status 2, because the field has no such slot in any data set. Layer 5 further down does
    // exist as a slot but not in this file, so it gives status 1.
    QTest::newRow("layer beyond five")
        << QStringList{"--set", "Porosity[6]=0.4"} << "no slot \"Porosity[6]\"" << 2;
    QTest::newRow("missing index") << QStringList{"--set", "SoilWater[2]=0.4"} << "SoilWater[1..9][1..5]"
                                   << 2;
    QTest::newRow("index on a single value")
        << QStringList{"--set", "Slope[1]=3"} << "Slope takes no index" << 2;
    QTest::newRow("layer the data set lacks")
        << QStringList{"--set", "Porosity[5]=0.4"} << "the data set has 3 soil layers" << 1;
    // The file has three layers, but the first assignment leaves one. The layer is judged by the
    // data set as the assignments make it.
    QTest::newRow("layer one layer lacks")
        << QStringList{"--set", "SoilLayerCount=1", "--set", "Porosity[2]=0.4"}
        << "Porosity[2]: the data set has 1 soil layer, so no data file carries layer 2\n"
        << 1;
    QTest::newRow("two items") << QStringList{"--set", "Slope=3 4"} << "--set Slope: the value \"3 4\"" << 2;
    QTest::newRow("decimal comma") << QStringList{"--set", "Slope=2,5"} << "--set Slope: the value \"2,5\""
                                   << 2;
    QTest::newRow("not a number") << QStringList{"--set", "Slope=abc"}
                                  << "quilvan-batch: --set Slope: \"abc\" is not a number\n"
                                  << 2;
    // Well formed, but beyond the largest double of about 1.8e308.
    QTest::newRow("not finite") << QStringList{"--set", "Slope=1e400"}
                                << "quilvan-batch: --set Slope: \"1e400\" is not a number\n"
                                << 2;
    // One grammar with the data file: hexadecimal would run as 16.
    QTest::newRow("hexadecimal") << QStringList{"--set", "Slope=0x10"}
                                 << "quilvan-batch: --set Slope: \"0x10\" is not a number\n"
                                 << 2;
    // Both ends of the range are excluded, and 1.5 lies above it.
    QTest::newRow("model key out of range")
        << QStringList{"--set", "root_beta=1.5"}
        << "quilvan-batch: --set root_beta \"1.5\": must be in (0, 1) per cm\n"
        << 2;
    // The file has no model section: the refusal names the --set, not a line of it.
    QTest::newRow("water table in the profile") << QStringList{"--set", "water_table_depth_cm=50"}
                                                << "quilvan-batch: --set water_table_depth_cm \"50\": must "
                                                   "be at least the depth of the soil profile, "
                                                   "110 cm\n"
                                                << 2;
    // 120 cm would do for the 110 cm profile of the row above. The thicker third layer makes it
    // 140 cm, so the check has to wait for all assignments, including later ones.
    QTest::newRow("water table below a deeper profile")
        << QStringList{"--set", "water_table_depth_cm=120", "--set", "LayerThickness[3]=90"}
        << "quilvan-batch: --set water_table_depth_cm \"120\": must be at least the depth of the soil "
           "profile, "
           "140 cm\n"
        << 2;
    QTest::newRow("model key twice") << QStringList{"--set", "root_beta=0.9", "--set", "root_beta=0.8"}
                                     << "--set root_beta given twice" << 2;
    QTest::newRow("a layer's value") << QStringList{"--set", "Porosity[2]=x0.4"}
                                     << "quilvan-batch: --set Porosity[2]: \"x0.4\" is not a number\n"
                                     << 2;
    // An unset shell variable: without a word the data file's value would run.
    QTest::newRow("empty value")
        << QStringList{"--set", "Slope="}
        << "quilvan-batch: --set Slope: no value; leave the --set out to keep the data file's value\n"
        << 2;
    // Rounded to three decimals, 0.0004 becomes 0.000. The refusal keeps a run from silently using
    // zero in place of a small value.
    QTest::newRow("below three decimals")
        << QStringList{"--set", "SatConductivity[1]=0.0004"}
        << "quilvan-batch: --set SatConductivity[1]: \"0.0004\" is too small for the data file's three "
           "decimals: it would run as 0.000\n"
        << 2;
    // The sign does not matter: -0.0002 would round to zero just the same.
    QTest::newRow("negative, below three decimals")
        << QStringList{"--set", "InitialWater[1]=-0.0002"}
        << "--set InitialWater[1]: \"-0.0002\" is too small for the data file's three decimals" << 2;
    QTest::newRow("built-in constant")
        << QStringList{"--set", "Gravity=9.8"} << "Gravity: a built-in constant" << 2;
    QTest::newRow("no value") << QStringList{"--set", "Slope"} << "expected FIELD=VALUE" << 2;
    // The batch program lets the number through and the engine turns it down, so the status is 1.
    // The message names the data file and shows the value with its three decimals.
    QTest::newRow("the engine refuses") << QStringList{"--set", "SatConductivity[2]=-5"}
                                        << "data.in: E306: layer 2 SatConductivity \"-5.000\"" << 1;
    QTest::newRow("unknown option") << QStringList{"--csvv", "x.csv"} << "unknown option \"--csvv\"" << 2;
    // DATAFILE stands for the path of the copied data file, which is known only when the test
    // runs.
    QTest::newRow("output is the input")
        << QStringList{"--out", "DATAFILE"} << "Output file must be different from Input file!" << 2;
}

// A refused command line names what is wrong, and nothing is written.
void BatchSimulateTest::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString dataFile = dir.filePath("data.in");
    // Works on a copy, since one row names the data file as its output.
    QVERIFY(QFile::copy(DefaultDataFile(), dataFile));
    arguments.replaceInStrings("DATAFILE", dataFile);
    const QByteArray before = FileBytes(dataFile);
    // The CSV is asked for ahead of the row's own arguments, so in every row there is a file that
    // must not appear.
    const BatchRun batch =
        RunBatch(QStringList{"simulate", dataFile, "--csv", dir.filePath("budget.csv")} + arguments);
    QCOMPARE(batch.exitCode, status);
    QVERIFY2(batch.ErrText().contains(message), qPrintable(batch.ErrText()));
    QCOMPARE(batch.ErrText().count('\n'), 1);
    QVERIFY(!QFile::exists(dir.filePath("budget.csv")));
    QCOMPARE(FileBytes(dataFile), before);
}

void BatchSimulateTest::warningsAsEngine_data()
{
    QTest::addColumn<QStringList>("assignments");
    // Whether the test first takes one day's rainfall out of the data file itself.
    QTest::addColumn<bool>("rainMissing");
    QTest::addColumn<QByteArray>("warning");
    QTest::newRow("a value the engine replaces") << QStringList{"FieldCapacity[1]=0.9"} << false
                                                 << QByteArray("W304: layer 1 FieldCapacity \"0.900\"");
    // N/A passes as a value here, where other text such as abc is refused as not a number.
    QTest::newRow("N/A, the file's no value")
        << QStringList{"Slope=N/A"} << false << QByteArray("W311: Slope missing");
    // Two warnings are due. This column names the climate's, and the comparison of the whole error
    // streams covers the other.
    QTest::newRow("the climate's and a value's")
        << QStringList{"FieldCapacity[1]=0.9"} << true << QByteArray("W405: rainfall missing");
}

// The engine's warnings reach the error stream as cquilvan prints them, and
// the run still writes its results.
void BatchSimulateTest::warningsAsEngine()
{
    QFETCH(QStringList, assignments);
    QFETCH(bool, rainMissing);
    QFETCH(QByteArray, warning);
    QTemporaryDir dir;
    QString dataFile = DefaultDataFile();
    if (rainMissing) {
        QByteArray data = FileBytes(dataFile);
        const QByteArray day2 = "Jan:2         0.00 ";
        // The new text is as long as the old one, so the columns behind it on the line stay in
        // place.
        QVERIFY(data.contains(day2));
        data.replace(day2, "Jan:2         N/A  ");
        dataFile = dir.filePath("rain-missing.in");
        WriteFileBytes(dataFile, data);
    }
    // Built from the file with the rain already taken out, so both programs see the same climate
    // and differ only in how they get the assignments.
    const QString edited = WriteDataFileWith(dataFile, assignments, dir.filePath("edited.in"));
    const EngineRun engine = RunEngine(edited, dir.filePath("engine.out"));
    QCOMPARE(engine.exitCode, 0);
    // Makes sure that the engine really warns; otherwise two empty error streams would pass as
    // equal.
    QVERIFY2(engine.err.contains("cquilvan: warning " + warning), engine.err.constData());
    QStringList arguments{"simulate", dataFile, "--out", dir.filePath("batch.out")};
    for (const QString& assignment : assignments)
        arguments << "--set" << assignment;
    const BatchRun batch = RunBatch(arguments);
    QCOMPARE(batch.exitCode, 0);
    // The whole stream must match, including the "cquilvan: warning" at the start of the line, so
    // the batch program does not put its own name there.
    QCOMPARE(batch.err, engine.err);
    QCOMPARE(FileBytes(dir.filePath("batch.out")), engine.output);
}

QTEST_GUILESS_MAIN(BatchSimulateTest)
#include "test_batch_simulate.moc"
