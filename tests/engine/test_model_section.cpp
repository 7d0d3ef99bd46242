// The model section's reader: the keys, units and ranges it takes, its
// refusals naming the line and the key, one value for --set and plans, and
// the sweep's path with model keys changed between its runs.

#include "engine_fixture.h"

#include "input/model_section.h"
#include "run/simulation.h"

#include <QtTest>

using namespace quilvan;

namespace {

// Keeps one element per line in the same order, blank and comment lines included, because the
// parser counts positions to name the line at fault. The cases themselves are QStringList so that
// a test data column can carry them.
std::vector<std::string> Lines(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

} // namespace

// Each slot builds its own input, so none relies on another having run. Qt Test calls refuses()
// once for every row that refuses_data() adds.
class ModelSectionTest : public QObject {
    Q_OBJECT
private slots:
    void reads();
    void refuses_data();
    void refuses();
    void valueForOneKey();
    void setModelKey();
    void setModelOptionInADataSet();
    void sweepPathTakesModelKeys();
};

void ModelSectionTest::reads()
{
    // The lines differ on purpose in their spacing around the equals sign and include a comment
    // and a blank, none of which may matter.
    const auto lines = Lines({"# processes of the lowland plot", "root_beta = 0.966", "",
                              "water_table_depth_cm=250", "  bottom_drain_factor   =  0.5  ",
                              "temperature_range_C = 6 7 8.5 10 11 11 11 10.5 9 7.5 6 5.5",
                              "leaf_out_degree_days = 180", "degree_day_base_C = 4.5", "vpd_half_kPa = 0.9"});
    // The second argument is the file line of the section's first line, the third the depth of the
    // soil profile in cm. The table at 250 cm passes because it lies below the 150 cm profile.
    const auto options = ParseModelSection(lines, 1000, 150);
    // error() is read only when parsing failed; a result that holds options has no error to ask
    // for.
    QVERIFY2(options, options ? "" : options.error().Line().c_str());
    QCOMPARE(*options->rootBeta, 0.966);
    QCOMPARE(*options->waterTableDepth, 250.0);
    // Read without a dereference, unlike rootBeta: this field and degreeDayBase hold a default
    // when their key is left out, so they cannot show whether the key was given.
    QCOMPARE(options->bottomDrainFactor, 0.5);
    // The months count from 0, so index 2 is March and 11 is December.
    QCOMPARE((*options->temperatureRange)[2], 8.5);
    QCOMPARE((*options->temperatureRange)[11], 5.5);
    QCOMPARE(*options->leafOutDegreeDays, 180.0);
    QCOMPARE(options->degreeDayBase, 4.5);
    QCOMPARE(*options->vpdHalf, 0.9);
    QVERIFY(options->RootsInEveryLayer() && options->WaterTable() && options->TemperatureRange() &&
            options->LeafOutFromWarmth() && options->DryAirStomata());
    // Commas part the twelve numbers as well.
    const auto commas =
        ParseModelSection(Lines({"temperature_range_C = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"}), 0, 0);
    QVERIFY(commas);
    QCOMPARE((*commas->temperatureRange)[11], 12.0);
    // An empty section, or one of comments, switches nothing on.
    const auto empty = ParseModelSection(Lines({"", "# nothing yet"}), 0, 100);
    QVERIFY(empty);
    QVERIFY(!empty->RootsInEveryLayer() && !empty->WaterTable() && !empty->TemperatureRange() &&
            !empty->LeafOutFromWarmth() && !empty->DryAirStomata());
    QCOMPARE(empty->bottomDrainFactor, 1.0);
    QCOMPARE(empty->degreeDayBase, 5.0);
    // A range of 0 in every month is no range.
    const auto zero = ParseModelSection(Lines({"temperature_range_C = 0 0 0 0 0 0 0 0 0 0 0 0"}), 0, 0);
    // The key was given, so the optional is filled, yet the predicate says no. Code that needs to
    // know whether the range applies has to ask TemperatureRange(), not test the field.
    QVERIFY(zero && zero->temperatureRange && !zero->TemperatureRange());
    // The table may lie at the bottom of the profile itself.
    QVERIFY(ParseModelSection(Lines({"water_table_depth_cm = 150"}), 0, 150));
}

void ModelSectionTest::refuses_data()
{
    // Every row streams its values in the order of these columns, and refuses() fetches them by
    // the same names and types.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The section starts on line 801 of the file.
    QTest::newRow("no equals sign") << QStringList{"root_beta 0.9"} << 340
                                    << "line 801: \"root_beta 0.9\": not key = value";
    QTest::newRow("no key") << QStringList{"# roots", "= 0.9"} << 340
                            << "line 802: \"= 0.9\": not key = value";
    // Codes 340 to 342 are for the form of a line: no key or equals sign, unknown key, repeated
    // key. From 343 to 349 each key has one code of its own, in the order the message lists them,
    // whatever is wrong with its value.
    QTest::newRow("unknown key")
        << QStringList{"root_depth = 90"} << 341
        << "line 801: unknown key \"root_depth\" (the model section takes root_beta, water_table_depth_cm, "
           "bottom_drain_factor, temperature_range_C, leaf_out_degree_days, degree_day_base_C, vpd_half_kPa)";
    QTest::newRow("keys are written as documented")
        << QStringList{"Root_Beta = 0.9"} << 341
        << "line 801: unknown key \"Root_Beta\" (the model section takes root_beta, water_table_depth_cm, "
           "bottom_drain_factor, temperature_range_C, leaf_out_degree_days, degree_day_base_C, vpd_half_kPa)";
    // 0.95 would be accepted alone, so only the repetition can be refused here. The blank line
    // between them counts, hence 803.
    QTest::newRow("repeated key") << QStringList{"root_beta = 0.9", "", "root_beta = 0.95"} << 342
                                  << "line 803: root_beta given again (first on line 801)";
    // Both ends of the range are shut out: this row tries 1 and the next tries 0.
    QTest::newRow("beta 1") << QStringList{"root_beta = 1"} << 343
                            << "line 801: root_beta \"1\": must be in (0, 1) per cm";
    QTest::newRow("beta 0") << QStringList{"root_beta = 0"} << 343
                            << "line 801: root_beta \"0\": must be in (0, 1) per cm";
    QTest::newRow("beta no number") << QStringList{"root_beta = high"} << 343
                                    << "line 801: root_beta \"high\": not a number";
    QTest::newRow("beta N/A") << QStringList{"root_beta = N/A"} << 343
                              << "line 801: root_beta \"N/A\": not a number";
    QTest::newRow("beta empty") << QStringList{"root_beta ="} << 343 << "line 801: root_beta \"\": no value";
    // The comma must not end the number early, which would turn 0,96 into 0.
    QTest::newRow("beta decimal comma")
        << QStringList{"root_beta = 0,96"} << 343 << "line 801: root_beta \"0,96\": not a number";
    QTest::newRow("beta two numbers")
        << QStringList{"root_beta = 0.9 0.95"} << 343 << "line 801: root_beta \"0.9 0.95\": not a number";
    // A # after a value starts no comment; it stays part of the value and spoils the number.
    QTest::newRow("beta with a comment") << QStringList{"root_beta = 0.9 # forest"} << 343
                                         << "line 801: root_beta \"0.9 # forest\": not a number";
    // 120 is within the key's own range of (0, 100000] and fails only against the 150 cm profile
    // passed by refuses().
    QTest::newRow("table above the profile's bottom")
        << QStringList{"water_table_depth_cm = 120"} << 344
        << "line 801: water_table_depth_cm \"120\": must be at least the depth of the soil profile, 150 cm";
    QTest::newRow("table too deep") << QStringList{"water_table_depth_cm = 200000"} << 344
                                    << "line 801: water_table_depth_cm \"200000\": must be in (0, 100000] cm";
    // -300 breaks both rules, and the message shows that the key's own range is checked before the
    // profile's depth.
    QTest::newRow("table negative") << QStringList{"water_table_depth_cm = -300"} << 344
                                    << "line 801: water_table_depth_cm \"-300\": must be in (0, 100000] cm";
    QTest::newRow("drain factor") << QStringList{"bottom_drain_factor = 1.5"} << 345
                                  << "line 801: bottom_drain_factor \"1.5\": must be in [0, 1]";
    QTest::newRow("range count")
        << QStringList{"temperature_range_C = 8 9 10"} << 346
        << "line 801: temperature_range_C \"8 9 10\": 3 numbers, expected 12 (January "
           "to December)";
    // With twelve numbers present the message narrows to the one at fault: the third, so March and
    // "45" instead of the whole list.
    QTest::newRow("range of a month")
        << QStringList{"temperature_range_C = 6 7 45 10 11 11 11 10 9 7 6 5"} << 346
        << "line 801: temperature_range_C March \"45\": must be in [0, 40] degrees C";
    QTest::newRow("range no number") << QStringList{"temperature_range_C = 6 7 8 10 11 11 11 10 9 7 6 x"}
                                     << 346 << "line 801: temperature_range_C December \"x\": not a number";
    // Two commas in a row leave an empty item and are not merged. The count is still twelve, so
    // the sixth item, June, is refused, not the count.
    QTest::newRow("range empty item") << QStringList{"temperature_range_C = 6,7,8,10,11,,11,10,9,7,6,5"}
                                      << 346 << "line 801: temperature_range_C June \"\": not a number";
    QTest::newRow("degree days 0")
        << QStringList{"leaf_out_degree_days = 0"} << 347
        << "line 801: leaf_out_degree_days \"0\": must be in (0, 5000] degree days";
    QTest::newRow("degree day base") << QStringList{"degree_day_base_C = 25"} << 348
                                     << "line 801: degree_day_base_C \"25\": must be in [-10, 20] degrees C";
    // Infinity is turned down as no number at all, before any range is looked at.
    QTest::newRow("vpd infinite") << QStringList{"vpd_half_kPa = inf"} << 349
                                  << "line 801: vpd_half_kPa \"inf\": not a number";
    QTest::newRow("vpd too large") << QStringList{"vpd_half_kPa = 11"} << 349
                                   << "line 801: vpd_half_kPa \"11\": must be in (0, 10] kPa";
    // The first problem is the one told.
    QTest::newRow("first problem") << QStringList{"root_beta = 0.9", "vpd_half_kPa = 0", "root_beta = 2"}
                                   << 349 << "line 802: vpd_half_kPa \"0\": must be in (0, 10] kPa";
}

void ModelSectionTest::refuses()
{
    QFETCH(QStringList, lines);
    QFETCH(int, code);
    QFETCH(QString, message);
    // 801 and 150 are the line and the depth that the expected messages quote, so they must change
    // together.
    const auto options = ParseModelSection(Lines(lines), 801, 150);
    QVERIFY(!options);
    QCOMPARE(options.error().code, code);
    // The exit status is 3 for every row, whichever code it has.
    QCOMPARE(static_cast<int>(options.error().Exit()), 3);
    QCOMPARE(QString::fromStdString(options.error().text), message);
    // Without a file the section's own lines are counted.
    const auto inMemory = ParseModelSection(Lines(lines), 0, 150);
    QVERIFY(!inMemory);
    QVERIFY(QString::fromStdString(inMemory.error().text).startsWith("model section line "));
}

void ModelSectionTest::valueForOneKey()
{
    const auto beta = ModelValue("root_beta", "0.966");
    QVERIFY(beta);
    // The numbers come back as a sequence even for a key with a single value: one here, twelve for
    // the temperature range.
    QCOMPARE(beta->front(), 0.966);
    QCOMPARE(QString::fromStdString(ModelValue("root_beta", "1.2").error()),
             "root_beta \"1.2\": must be in (0, 1) per cm");
    QCOMPARE(
        QString::fromStdString(ModelValue("rootbeta", "0.9").error()),
        "unknown model key \"rootbeta\" (the keys are root_beta, water_table_depth_cm, bottom_drain_factor, "
        "temperature_range_C, leaf_out_degree_days, degree_day_base_C, vpd_half_kPa)");
    const auto range = ModelValue("temperature_range_C", "1 2 3 4 5 6 7 8 9 10 11 12");
    QVERIFY(range);
    QCOMPARE(range->size(), std::size_t(12));
    for (const ModelKey& key : ModelKeys()) {
        // Compares addresses, so FindModelKey must point into the same lasting table that
        // ModelKeys() gives. Two keys sharing a name would fail for one of them.
        QVERIFY(FindModelKey(key.name) == &key);
        QVERIFY(!key.caption.empty());
        QVERIFY(key.code >= 343 && key.code <= 349);
    }
}

void ModelSectionTest::setModelKey()
{
    std::vector<std::string> lines = Lines({"# plot 7", "root_beta = 0.9"});
    // A key already present is replaced where it stands, a new one goes to the end, and an empty
    // value takes the line out. The comment line survives all three.
    SetModelKey(lines, "root_beta", "0.966");
    SetModelKey(lines, "vpd_half_kPa", "0.8");
    QCOMPARE(lines, Lines({"# plot 7", "root_beta = 0.966", "vpd_half_kPa = 0.8"}));
    SetModelKey(lines, "root_beta", "");
    QCOMPARE(lines, Lines({"# plot 7", "vpd_half_kPa = 0.8"}));
    const auto options = ParseModelSection(lines, 0, 100);
    QVERIFY(options && options->vpdHalf && !options->rootBeta);
}

void ModelSectionTest::setModelOptionInADataSet()
{
    EngineCase c = LoamCase(2);
    QVERIFY(!c.dataSet.ModelSection);
    // A refused value changes nothing.
    QCOMPARE(QString::fromStdString(SetModelOption(c.dataSet, "root_beta", "1.5").error()),
             "root_beta \"1.5\": must be in (0, 1) per cm");
    QVERIFY(!c.dataSet.ModelSection);
    QVERIFY(!SetModelOption(c.dataSet, "snow_cm", "3"));
    // A data set without a section gains one.
    QVERIFY(SetModelOption(c.dataSet, "root_beta", "0.966"));
    QVERIFY(SetModelOption(c.dataSet, "vpd_half_kPa", "0.8"));
    // The second setting of root_beta must overwrite the first line and not add another, since the
    // parser refuses a repeated key with 342.
    QVERIFY(SetModelOption(c.dataSet, "root_beta", "0.95"));
    QCOMPARE(*c.dataSet.ModelSection, Lines({"root_beta = 0.95", "vpd_half_kPa = 0.8"}));
    // A value replaced in place keeps the file's line numbers; a line added does not.
    c.dataSet.ModelSectionLine = 400;
    QVERIFY(SetModelOption(c.dataSet, "root_beta", "0.9"));
    QCOMPARE(c.dataSet.ModelSectionLine, 400);
    // The added line has no place in the file, so the start line drops to 0 and messages count the
    // section's own lines instead.
    QVERIFY(SetModelOption(c.dataSet, "degree_day_base_C", "4"));
    QCOMPARE(c.dataSet.ModelSectionLine, 0);
    QVERIFY(SetModelOption(c.dataSet, "degree_day_base_C", "4.5"));
    const auto input = Interpret(c);
    QVERIFY(input);
    QCOMPARE(*input->parameters.options.rootBeta, 0.9);
    QCOMPARE(input->parameters.options.degreeDayBase, 4.5);
    QCOMPARE(*input->parameters.options.vpdHalf, 0.8);
}

void ModelSectionTest::sweepPathTakesModelKeys()
{
    // A sweep reads the climate once and the parameters for every row: rows
    // that change model keys give what a fresh run of each row gives.
    EngineCase c = LoamCase(3);
    Diagnostics climateWarnings;
    // Read once, before any model key is set, and shared by all rows. The climate and the memo
    // below are handed over by pointer and have to outlive the runs.
    const ModelClimate climate = ReadModelClimate(c.dataSet, c.climateLines, climateWarnings);
    NumberMemo numbers;
    for (const char* beta : {"0.9", "0.966", "0.98"}) {
        for (const char* depth : {"150", "400"}) {
            // A fresh copy for each of the six rows, so no key carries over from the row before.
            InputDataSet row = c.dataSet;
            QVERIFY(SetModelOption(row, "root_beta", beta));
            QVERIFY(SetModelOption(row, "water_table_depth_cm", depth));
            Diagnostics fresh;
            Diagnostics swept;
            SimulationOptions options;
            options.climate = &climate;
            options.numbers = &numbers;
            // Run without options, this is the reference; the second run takes the shared climate
            // and the memo that earlier rows have already used.
            const auto a = SimulateDataSet(row, c.climateLines, fresh);
            const auto b = SimulateDataSet(row, c.climateLines, swept, options);
            QVERIFY(a && b);
            // The formatted files are compared as text, so the two runs must agree in every
            // printed digit.
            QCOMPARE(FormatBudgetFile(*b), FormatBudgetFile(*a));
        }
    }
    // A key the row refuses stops the row as the file would.
    InputDataSet bad = c.dataSet;
    // Written straight into the section, past the checks of SetModelOption, so that the run itself
    // has to refuse it. 20 cm is a valid depth in itself but lies above the bottom of the profile,
    // hence 344.
    bad.ModelSection = Lines({"water_table_depth_cm = 20"});
    Diagnostics diagnostics;
    SimulationOptions options;
    options.climate = &climate;
    const auto refused = SimulateDataSet(bad, c.climateLines, diagnostics, options);
    QVERIFY(!refused);
    QCOMPARE(refused.error().code, 344);
}

// The tests need no application object or event loop. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_APPLESS_MAIN(ModelSectionTest)
#include "test_model_section.moc"
