// Several climate blocks run as consecutive years: what carries over from one
// year to the next, what each year is checked against, and how it is labelled.

#include "engine_fixture.h"

#include "input/model_input.h"
#include "run/budget_file.h"
#include "run/simulation.h"

#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <QtTest>

#include <cmath>
#include <cstdio>

using namespace quilvan;

namespace {

// Stops the whole test program through qFatal when the engine refuses the data set, so callers use
// the result unchecked. Tests that expect a refusal call SimulateDataSet themselves. Without a
// diagnostics argument the warnings go into a local object and are lost on return.
Simulation Run(const EngineCase& c, Diagnostics* diagnostics = nullptr, const SimulationOptions& options = {})
{
    Diagnostics local;
    auto simulation = SimulateDataSet(c.dataSet, c.climateLines, diagnostics ? *diagnostics : local, options);
    if (!simulation)
        qFatal("%s", simulation.error().Line().c_str());
    return std::move(*simulation);
}

// Every value of every block, bit for bit.
bool SameBudget(const WaterBudget& a, const WaterBudget& b)
{
    // b is indexed by a's block count, so both budgets must have the same number of blocks. The
    // comparison has no tolerance, and a NaN on either side counts as a difference. Month labels
    // and end states are not compared.
    for (std::size_t k = 0; k < a.blocks.size(); ++k)
        if (a.blocks[k].values != b.blocks[k].values || a.blocks[k].soilStart != b.blocks[k].soilStart ||
            a.blocks[k].canopyStart != b.blocks[k].canopyStart)
            return false;
    return true;
}

// |BALANCE| of every block of the year against its own rain and start storage.
double WorstRelativeBalance(const BudgetYear& year)
{
    double worst = 0;
    for (const BudgetBlock& block : year.budget.blocks) {
        // The floor of 1 keeps a block with little rain and storage from turning rounding noise
        // into a large ratio. With 5 of rain, 36 in the soil and an empty canopy the scale is 41,
        // so a balance of 4.1e-8 gives 1e-9, the limit the tests use.
        const double scale =
            std::max(1.0, block[BudgetQuantity::Precipitation] + block.soilStart + block.canopyStart);
        worst = std::max(worst, std::fabs(block[BudgetQuantity::Balance]) / scale);
    }
    return worst;
}

// Rounds to three decimals, so the text is at most 0.0005 from the value: 12.34567 becomes
// "12.346".
std::string Digits3(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. Each test builds its own case, so none
// depends on an earlier one.
class EngineYearsTest : public QObject {
    Q_OBJECT
private slots:
    void twoIdenticalBlocks();
    void restartFromTheEndStateOfAYear();
    void fortyGeneratedYearsBalance();
    void yearLabels_data();
    void yearLabels();
    void fatalBlockIsNamed_data();
    void fatalBlockIsNamed();
    void warningsNameTheirBlock();
    void climateReadBeforeGivesTheSameRuns();
    void moreThan200BlocksAreRefused();
};

void EngineYearsTest::twoIdenticalBlocks()
{
    const EngineCase one = LoamCase(4);
    // The block comes from the case's own climate table, so the two-year case differs from the
    // one-year case only by the repeat.
    const ClimateBlockRows block = ClimateBlocks(one.dataSet, one.climateLines).front();
    EngineCase two = one;
    SetClimateBlocks(two, {block, block});

    const Simulation single = Run(one);
    const Simulation pair = Run(two);
    QCOMPARE(pair.years.size(), std::size_t(2));
    // Year 1 is the one-block run, to the bit and in the file.
    QVERIFY(SameBudget(pair.years[0].budget, single.years[0].budget));
    QVERIFY(pair.years[0].endState.water == single.years[0].endState.water);
    const std::string singleFile = FormatBudgetFile(single);
    const std::string pairFile = FormatBudgetFile(pair);
    // The one-year file must be an exact prefix of the two-year file: a later year may not change
    // how an earlier one is written. The count after it holds each year to kOutputSlotCount lines.
    QCOMPARE(pairFile.substr(0, singleFile.size()), singleFile);
    QCOMPARE(std::count(pairFile.begin(), pairFile.end(), '\n'), 2 * kOutputSlotCount);

    // Year 2 starts where year 1 ended, and differs from year 1 by that alone:
    // the same weather run from that state gives it to the bit.
    const BudgetYear& first = pair.years[0];
    const BudgetYear& second = pair.years[1];
    const BudgetBlock& annual2 = second.budget.blocks[kAnnualBlock];
    // QCOMPARE lets two doubles differ by a relative 1e-12 or so. The bit-for-bit proof of the
    // carry-over is the rerun with SameBudget below.
    QCOMPARE(annual2.soilStart, first.budget.blocks[kAnnualBlock][BudgetQuantity::SoilStorage]);
    QCOMPARE(annual2.canopyStart, first.budget.blocks[kAnnualBlock][BudgetQuantity::IntercepStore]);
    // Makes sure the carry-over can be seen: had year 1 ended with the soil water it started with,
    // the check on soilStart would also pass for a year 2 that simply started afresh.
    QVERIFY(annual2.soilStart != first.budget.blocks[kAnnualBlock].soilStart);
    Diagnostics diagnostics;
    const auto input = ReadModelInput(one.dataSet, one.climateLines, diagnostics);
    QVERIFY(input);
    // A copy, because RunWaterBalance moves the state it is given on to the end of the year. It is
    // compared with the end state of year 2 afterwards.
    ModelState state = first.endState;
    const auto again = RunWaterBalance(*input, state);
    QVERIFY(again);
    QVERIFY(SameBudget(second.budget, *again));
    QVERIFY(state.water == second.endState.water && state.canopy == second.endState.canopy);
    // The same weather from another start has to give another budget. Otherwise the match with the
    // rerun would say nothing about the state passed on.
    QVERIFY(!SameBudget(first.budget, second.budget));

    for (const BudgetYear& year : pair.years)
        QVERIFY2(WorstRelativeBalance(year) <= 1e-9, qPrintable(QString::number(WorstRelativeBalance(year))));
    QVERIFY(!CheckWaterBudget(second.budget, 4));
    QCOMPARE(second.monthLabels[0], "JAN. 2002");
    // The output slot holds the same label filled up with blanks to 15 characters.
    QCOMPARE(OutputEntries(second).Slot(3), "JAN. 2002      ");
}

void EngineYearsTest::restartFromTheEndStateOfAYear()
{
    // Block 1 ends in two dry weeks, so its canopy is empty and the soil
    // water is all a data set's InitialWater needs to hold.
    ClimateShape wet;
    wet.seed = 7;
    ClimateBlockRows first = ShapedBlock(wet);
    for (std::size_t r = first.days.size() - 14; r < first.days.size(); ++r)
        first.days[r][1] = "0";
    ClimateShape other;
    other.seed = 8;
    other.rainScale = 1.4;
    const ClimateBlockRows second = ShapedBlock(other);

    EngineCase pair = LoamCase(4);
    SetClimateBlocks(pair, {first, second});
    const Simulation run = Run(pair);
    QCOMPARE(run.years.size(), std::size_t(2));
    const ModelState& end = run.years[0].endState;
    // Checks the premise of the restart: InitialWater has no place for water on the canopy, so any
    // left there would be missing from the restarted year.
    QVERIFY(end.canopy < 1e-9);

    // Given to the last bit, the start is the same and so is the year.
    EngineCase restarted = LoamCase(4);
    SetClimateBlocks(restarted, {second});
    for (std::size_t i = 0; i < end.water.size(); ++i)
        restarted.dataSet.InitialWater[i] = Text(end.water[i]);
    QVERIFY(SameBudget(Run(restarted).years[0].budget, run.years[1].budget));

    // With the three decimals a data file holds, each layer starts up to
    // 0.0005 cm off, and a day may take other sub-steps; the year stays
    // within a hundredth of a centimetre.
    for (std::size_t i = 0; i < end.water.size(); ++i)
        restarted.dataSet.InitialWater[i] = Digits3(end.water[i]);
    // Four layers, each off by at most 0.0005 cm, put the starting soil water off by at most 0.002
    // cm in total. The limit of 0.01 cm below leaves room for what the year makes of that.
    const Simulation alone = Run(restarted);
    double worst = 0;
    for (int b = 0; b < kBudgetBlocks; ++b)
        for (int r = 0; r < kBudgetRows; ++r)
            worst = std::max(
                worst,
                std::fabs(
                    run.years[1].budget.blocks[static_cast<std::size_t>(b)].values[static_cast<std::size_t>(
                        r)] -
                    alone.years[0].budget.blocks[static_cast<std::size_t>(b)].values[static_cast<std::size_t>(
                        r)]));
    QVERIFY2(worst <= 0.01, qPrintable(QString::number(worst)));
}

void EngineYearsTest::fortyGeneratedYearsBalance()
{
    EngineCase years = LoamCase(4);
    SetClimateBlocks(years, GeneratedYears(1961, 40));
    Diagnostics diagnostics;
    const Simulation run = Run(years, &diagnostics, {std::nullopt, true});
    QCOMPARE(run.years.size(), std::size_t(40));
    // The balance is checked year by year, so an error in one year cannot be hidden by an opposite
    // one in another. The soil storage is also followed across each year boundary, from the second
    // year on.
    for (std::size_t k = 0; k < run.years.size(); ++k) {
        const BudgetYear& year = run.years[k];
        QVERIFY2(WorstRelativeBalance(year) <= 1e-9, qPrintable(QString("year %1").arg(k + 1)));
        QCOMPARE(year.startYear, 1961 + static_cast<int>(k));
        if (k > 0)
            QCOMPARE(year.budget.blocks[kAnnualBlock].soilStart,
                     run.years[k - 1].budget.blocks[kAnnualBlock][BudgetQuantity::SoilStorage]);
    }
    // Each year has its own calendar: 1964 has a February 29.
    QCOMPARE(run.years[2].days.size(), std::size_t(365));
    // Index 3 is 1961 + 3 = 1964. The common year 1963 just before it shows that the length is
    // taken afresh for each block.
    QCOMPARE(run.years[3].days.size(), std::size_t(366));
    QCOMPARE(run.years[3].days.back().dayOfYear, 366);
    QCOMPARE(run.years[3].monthLabels[1], "FEB. 1964");
}

void EngineYearsTest::yearLabels_data()
{
    QTest::addColumn<QStringList>("titles");
    // Length of February in the first block only; the later blocks keep the default calendar.
    QTest::addColumn<int>("firstFebruary");
    QTest::addColumn<int>("commandLineYear"); // 0: none
    QTest::addColumn<QStringList>("januaryLabels");
    // With no year in a title or on the command line, a first block of 365 days is labelled 2001.
    // The leap row below gets 2000 instead, so the label agrees with the calendar.
    QTest::newRow("no year anywhere") << QStringList{"Synthetic", "Synthetic", "Synthetic"} << 28 << 0
                                      << QStringList{"JAN. 2001", "JAN. 2002", "JAN. 2003"};
    QTest::newRow("first titled") << QStringList{"Station 1962", "Station", "Station"} << 28 << 0
                                  << QStringList{"JAN. 1962", "JAN. 1963", "JAN. 1964"};
    // The first title has no year, so the command line's 1950 labels it. The 1990 in the second
    // title then replaces the running count, which would have given 1951, and the third block
    // counts on to 1991.
    QTest::newRow("a later title restarts the count")
        << QStringList{"Station", "Station 1990", "Station"} << 28 << 1950
        << QStringList{"JAN. 1950", "JAN. 1990", "JAN. 1991"};
    QTest::newRow("leap first year") << QStringList{"Leap", "Next", "Again"} << 29 << 0
                                     << QStringList{"JAN. 2000", "JAN. 2001", "JAN. 2002"};
}

void EngineYearsTest::yearLabels()
{
    QFETCH(QStringList, titles);
    QFETCH(int, firstFebruary);
    QFETCH(int, commandLineYear);
    QFETCH(QStringList, januaryLabels);
    std::vector<ClimateBlockRows> blocks;
    for (qsizetype k = 0; k < titles.size(); ++k) {
        ClimateShape shape;
        shape.title = titles[k].toStdString();
        shape.seed = static_cast<std::uint32_t>(k + 1);
        if (k == 0 && firstFebruary == 29) {
            // The two change together: with 29 days in February the months add up to 366, which
            // the number of day records has to match.
            shape.februaryLength = 29;
            shape.days = 366;
        }
        blocks.push_back(ShapedBlock(shape));
    }
    EngineCase c = LoamCase(2);
    SetClimateBlocks(c, blocks);
    SimulationOptions options;
    // The table's 0 leaves startYear unset, so the engine finds the first year by itself.
    if (commandLineYear)
        options.startYear = commandLineYear;
    const Simulation run = Run(c, nullptr, options);
    QStringList labels;
    for (const BudgetYear& year : run.years)
        labels << QString::fromStdString(year.monthLabels[0]);
    QCOMPARE(labels, januaryLabels);
    // mid(5) cuts off "JAN. " and leaves the year, so "JAN. 2003" asks for "DEC. 2003": a block
    // stays in one calendar year to its last month.
    QCOMPARE(QString::fromStdString(run.years.back().monthLabels[11]), "DEC. " + januaryLabels.last().mid(5));
}

void EngineYearsTest::fatalBlockIsNamed_data()
{
    QTest::addColumn<int>("badBlock");
    // Picks the branch of the test that spoils the block; said is a piece of text the error line
    // must contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    // 300 records are too few to run at all, while the 360 in warningsNameTheirBlock bring only a
    // warning.
    QTest::newRow("too few records") << 2 << "records" << 402 << "holds 300 day records";
    QTest::newRow("no temperature") << 3 << "temperature" << 403 << "valid air temperature";
    QTest::newRow("month lengths") << 2 << "months" << 401 << "month-length line \"31 28 31\"";
}

void EngineYearsTest::fatalBlockIsNamed()
{
    QFETCH(int, badBlock);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, said);
    std::vector<ClimateBlockRows> blocks;
    for (int k = 1; k <= 3; ++k) {
        ClimateShape shape;
        shape.title = "Year " + std::to_string(k);
        shape.seed = static_cast<std::uint32_t>(k);
        blocks.push_back(ShapedBlock(shape));
    }
    // badBlock counts from 1, as the error messages do. The reference points into blocks, so the
    // block has to be spoiled before SetClimateBlocks puts the blocks into the case.
    ClimateBlockRows& bad = blocks[static_cast<std::size_t>(badBlock - 1)];
    EngineCase c = LoamCase(3);
    if (fault == "records") {
        bad.days.resize(300);
    } else if (fault == "temperature") {
        // Every row loses its temperature, column 4, so the block is left without a single valid
        // one.
        for (auto& row : bad.days)
            row[4] = "N/A";
    } else {
        // The data file reader would not start a block here; a data set made in memory may.
        bad.monthLengths = "31 28 31";
        bad.days.resize(340);
    }
    SetClimateBlocks(c, blocks);
    Diagnostics diagnostics;
    const auto simulation = SimulateDataSet(c.dataSet, c.climateLines, diagnostics);
    QVERIFY(!simulation);
    QCOMPARE(simulation.error().code, code);
    const QString line = QString::fromStdString(simulation.error().Line());
    // One arg call fills both %1 marks, which works because each title carries the block's own
    // number.
    QVERIFY2(line.contains(QString("climate block %1 \"Year %1\": ").arg(badBlock)), qPrintable(line));
    QVERIFY2(line.contains(said), qPrintable(line));

    // With the climate read before, as a sweep reads it, the same failure;
    // and a bad parameter is still the one reported first.
    Diagnostics again;
    // A bad block does not stop the reading: the failure is kept in the climate and comes out when
    // a simulation uses it. The options hold only a pointer, so climate has to outlive the runs
    // below.
    const ModelClimate climate = ReadModelClimate(c.dataSet, c.climateLines, again);
    SimulationOptions options;
    options.climate = &climate;
    const auto cached = SimulateDataSet(c.dataSet, c.climateLines, again, options);
    QVERIFY(!cached);
    QCOMPARE(cached.error().Line(), simulation.error().Line());
    // A porosity is a fraction, so 2 is out of range. The climate is still bad as well, so the
    // data set now has two errors and the order of reporting shows. The climate read earlier stays
    // usable, since only a soil parameter changes.
    c.dataSet.Porosity[0] = "2";
    Diagnostics fresh;
    const auto parameterFirst = SimulateDataSet(c.dataSet, c.climateLines, fresh);
    const auto cachedParameterFirst = SimulateDataSet(c.dataSet, c.climateLines, again, options);
    QVERIFY(!parameterFirst && !cachedParameterFirst);
    QVERIFY2(!QString::fromStdString(parameterFirst.error().Line()).contains("climate block"),
             parameterFirst.error().Line().c_str());
    QCOMPARE(cachedParameterFirst.error().Line(), parameterFirst.error().Line());
}

void EngineYearsTest::climateReadBeforeGivesTheSameRuns()
{
    EngineCase c = LoamCase(3);
    SetClimateBlocks(c, {TitledBlock("Year 1", 1), TitledBlock("Year 2", 2, 366), TitledBlock("Year 3", 3)});
    Diagnostics diagnostics;
    const ModelClimate climate = ReadModelClimate(c.dataSet, c.climateLines, diagnostics);
    // A failure kept in the climate would come back in each run that uses it, so this is ruled out
    // before the comparison.
    QVERIFY(!climate.failure);
    SimulationOptions options;
    options.climate = &climate;
    // One reading of the climate serves two different soils, so a run that altered the shared
    // climate would show up in the second round. Each round is compared with a run that reads the
    // climate itself.
    for (const char* conductivity : {"20", "300"}) {
        c.dataSet.SatConductivity[1] = conductivity;
        const auto whole = SimulateDataSet(c.dataSet, c.climateLines, diagnostics);
        const auto cached = SimulateDataSet(c.dataSet, c.climateLines, diagnostics, options);
        QVERIFY(whole && cached);
        QCOMPARE(cached->years.size(), std::size_t{3});
        QCOMPARE(FormatBudgetFile(*cached), FormatBudgetFile(*whole));
    }
}

void EngineYearsTest::warningsNameTheirBlock()
{
    EngineCase c = LoamCase(2);
    SetClimateBlocks(c, {TitledBlock("Year 1", 1), TitledBlock("Year 2", 2, 360)});
    Diagnostics diagnostics;
    QVERIFY(SimulateDataSet(c.dataSet, c.climateLines, diagnostics));
    // back() on an empty list is undefined, so no warning at all becomes an empty string and fails
    // the check below in the normal way.
    const QString warnings =
        QString::fromStdString(diagnostics.Warnings().empty() ? "" : diagnostics.Warnings().back());
    QVERIFY2(warnings.startsWith(
                 "cquilvan: warning W402: climate block 2 \"Year 2\": the climate section holds 360 "
                 "day records for a year of 365 days"),
             qPrintable(warnings));
    // Exactly one warning: the complete first block must not cause any.
    QCOMPARE(diagnostics.Warnings().size(), std::size_t(1));
}

void EngineYearsTest::moreThan200BlocksAreRefused()
{
    EngineCase c = LoamCase(2);
    const ClimateBlockRows block = ClimateBlocks(c.dataSet, c.climateLines).front();
    // 200 blocks are the most that still run, so both sides of the limit are tested: these pass,
    // and one more is refused.
    std::vector<ClimateBlockRows> blocks(200, block);
    SetClimateBlocks(c, blocks);
    Diagnostics diagnostics;
    QVERIFY(SimulateDataSet(c.dataSet, c.climateLines, diagnostics));
    blocks.push_back(block);
    // The other blocks are copies with one shared title, so a title of its own proves that the
    // message names the block that went over the limit.
    blocks.back().title = "One too many";
    SetClimateBlocks(c, blocks);
    const auto refused = SimulateDataSet(c.dataSet, c.climateLines, diagnostics);
    QVERIFY(!refused);
    QCOMPARE(refused.error().code, 404);
    QCOMPARE(refused.error().Exit(), EngineExit::BadClimate);
    QVERIFY(QString::fromStdString(refused.error().text).contains("climate block 201 \"One too many\""));
}

// Runs the tests under a QCoreApplication, without the GUI classes.
QTEST_GUILESS_MAIN(EngineYearsTest)
#include "test_engine_years.moc"
