/*
 * Builds input cases for engine tests and runs them through the model. A case is a data set of
 * text fields plus a count of used climate lines. LoamCase resets that data set and fills in a
 * plain soil with synthetic weather, and both RandomCase and Fao56Example18Case start from it and
 * overwrite fields, so whatever they leave alone keeps its loam value. Weather is held twice, as
 * split rows in ClimateTable and as text in ClimateLines, where two header lines precede the days.
 * Simulate turns a case into model input through Interpret and then runs the water balance, while
 * DataFileText writes the same case as data file text. Random values come from seeded generators,
 * so a seed reproduces its case.
 */
#include "engine_fixture.h"

#include "processes/air_properties.h"

#include "common/number_format.h"
#include "data/data_file.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace quilvan {

namespace {

// Lengths for a 365-day year. SetClimate works on a copy in which February is replaced by the
// length the caller asks for.
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<const char*, 12> kMonthLabels = {
    "Jan:", "Feb:", "Mar:", "Apr:", "May:", "Jun:", "Jul:", "Aug:", "Sep:", "Oct:", "Nov:", "Dec:"};

// Layers count from 1, the arrays from 0. Slots past the end of a vector are set to not available,
// so a shorter table leaves no points of an earlier one behind, and two empty vectors clear the
// layer's table. Points beyond kSoilWaterSlots are dropped.
void SetTable(InputDataSet& ds, int layer, const std::vector<double>& theta,
              const std::vector<double>& potential)
{
    const auto i = static_cast<std::size_t>(layer - 1);
    for (std::size_t j = 0; j < kSoilWaterSlots; ++j) {
        ds.SoilWater[j][i] = j < theta.size() ? Text(theta[j]) : NotAvailableText;
        ds.SoilWaterPotential[j][i] = j < potential.size() ? Text(potential[j]) : NotAvailableText;
    }
}

} // namespace

// Divides one 32-bit draw by 2^32, which gives a fraction from 0 up to but not including 1. With
// low 2 and high 80, a draw of 2147483648 gives 41. Each call uses exactly one draw. The standard
// fixes the output of mt19937 but not that of its distribution classes, so this arithmetic keeps a
// seed's values the same across standard libraries.
double Uniform(std::mt19937& rng, double low, double high)
{
    return low + (high - low) * (static_cast<double>(rng()) / 4294967296.0);
}

std::string Text(double value)
{
    return NumberText(value);
}

// Writes the title, the month line and one line per day, and mirrors each day in ClimateTable.
// Rows beyond the last day written keep their earlier contents; climateLines marks where the valid
// ones end.
void SetClimate(EngineCase& engineCase, const ClimateShape& climate)
{
    InputDataSet& ds = engineCase.dataSet;
    std::array<int, 12> lengths = kMonthDays;
    lengths[1] = climate.februaryLength;
    std::string monthLine = std::to_string(lengths[0]);
    for (std::size_t m = 1; m < 12; ++m)
        monthLine += " " + std::to_string(lengths[m]);
    // The start month follows the twelve lengths after two spaces, so a July start ends the line
    // with "31  7".
    monthLine += "  " + std::to_string(climate.startMonth);
    ds.ClimateLines[0] = climate.title;
    ds.ClimateLines[1] = monthLine;

    // A generator of its own, so the number of days simulated has no effect on the draws of a
    // caller such as RandomCase.
    std::mt19937 rng(climate.seed);
    int month = climate.startMonth - 1;
    int day = 1;
    for (int r = 0; r < climate.days && r < kClimateTableRows; ++r) {
        // Day of the calendar year (January first), for the seasons.
        int doy = day;
        for (int m = 0; m < month; ++m)
            doy += lengths[static_cast<std::size_t>(m)];
        const double angle = 2.0 * std::numbers::pi * doy / 365.0;
        // Coldest on day 15 at 10 - 12 = -2 degrees, and warmest half a year later at 22.
        const double temperature = 10.0 - 12.0 * std::cos(angle - 2.0 * std::numbers::pi * 15.0 / 365.0);
        // Peaks on day 172 at 650 times the scale and falls to 150 times the scale half a year
        // away.
        const double radiation = climate.radiationScale *
                                 (400.0 + 250.0 * std::cos(angle - 2.0 * std::numbers::pi * 172.0 / 365.0));
        // Saturation vapour pressure in hPa for a temperature in Celsius; 10 degrees gives about
        // 12.3. Taking 50 to 90 percent of it keeps the air below saturation at any temperature.
        const double saturation = 6.108 * std::exp(17.27 * temperature / (temperature + 237.3));
        const double vapour = Uniform(rng, 0.5, 0.9) * saturation;
        const double wind = Uniform(rng, 0.5, 4.0);
        double rain = climate.dailyRain.value_or(0.0);
        // Both rain draws are made even when dailyRain fixes the amount. A fixed-rain case
        // therefore has the same vapour and wind on each day as a random-rain case with the same
        // seed.
        const double wet = Uniform(rng, 0, 1);
        // Exponentially distributed with mean 1; a draw of 0.5 gives about 0.69. The draw stays
        // below 1, so the logarithm never sees zero. About 30 percent of days then count as wet.
        const double amount = -std::log(1.0 - Uniform(rng, 0, 1)) * 1.0;
        if (!climate.dailyRain)
            rain = wet < 0.3 ? amount * climate.rainScale : 0.0;
        ClimateRow& row = ds.ClimateTable[static_cast<std::size_t>(r)];
        // Column order is label, rain, radiation, vapour, temperature, wind. Fao56Example18Case
        // and MarkOptionalValuesMissing address these columns by position and must change along
        // with it.
        row = {kMonthLabels[static_cast<std::size_t>(month)] + std::to_string(day),
               Text(rain),
               Text(radiation),
               Text(vapour),
               Text(temperature),
               Text(wind)};
        ds.ClimateLines[static_cast<std::size_t>(r + 2)] =
            row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " " + row[4] + " " + row[5];
        // After the last day of December the month index wraps to 0, so doy restarts at 1 and the
        // seasons carry on through a run that crosses the year end.
        if (++day > lengths[static_cast<std::size_t>(month)]) {
            day = 1;
            month = (month + 1) % 12;
        }
    }
    engineCase.climateLines = 2 + std::min(climate.days, kClimateTableRows);
}

// Takes the weather through a scratch case and lets ClimateBlocks split its lines, so the block
// has the form the program itself derives from climate text.
ClimateBlockRows ShapedBlock(const ClimateShape& climate)
{
    EngineCase scratch;
    SetClimate(scratch, climate);
    return ClimateBlocks(scratch.dataSet, scratch.climateLines).front();
}

// A length of 366 days selects a 29-day February; any other length gets 28.
ClimateBlockRows TitledBlock(const std::string& title, std::uint32_t seed, int days)
{
    ClimateShape shape;
    shape.title = title;
    shape.seed = seed;
    shape.days = days;
    shape.februaryLength = days == 366 ? 29 : 28;
    return ShapedBlock(shape);
}

// The first block fills the main climate lines and table, and the rest go to FurtherClimateBlocks
// as text. The list must hold at least one block. Old lines, rows and further blocks are cleared
// first, so a shorter climate leaves nothing behind.
void SetClimateBlocks(EngineCase& engineCase, const std::vector<ClimateBlockRows>& blocks)
{
    InputDataSet& ds = engineCase.dataSet;
    const ClimateBlockRows& first = blocks.front();
    ds.ClimateLines = {};
    ds.ClimateTable = {};
    ds.ClimateLines[0] = first.title;
    ds.ClimateLines[1] = first.monthLengths;
    // The table size limits the first block only; further blocks are stored with all the lines
    // their rows yield.
    const std::size_t days = std::min<std::size_t>(first.days.size(), kClimateTableRows);
    const auto lines = DayLinesOfRows(first.days);
    for (std::size_t r = 0; r < days; ++r) {
        ds.ClimateTable[r] = first.days[r];
        ds.ClimateLines[r + 2] = r < lines.size() ? lines[r] : std::string();
    }
    engineCase.climateLines = 2 + static_cast<int>(days);
    ds.FurtherClimateBlocks.clear();
    for (std::size_t b = 1; b < blocks.size(); ++b)
        ds.FurtherClimateBlocks.push_back(
            {blocks[b].title, blocks[b].monthLengths, DayLinesOfRows(blocks[b].days)});
}

// layerCount must be at most 5, the number of entries in the thickness and conductivity lists. The
// reset has to come first, as it would otherwise wipe the values set here.
EngineCase LoamCase(int layerCount, const ClimateShape& climate)
{
    EngineCase c;
    InputDataSet& ds = c.dataSet;
    ResetDataSet(ds);
    SetBuiltInWaterConstants(ds);
    ds.Aspect = "180";
    ds.Slope = "10";
    ds.Latitude = "45";
    ds.SoilLayerCount = std::to_string(layerCount);
    ds.SwpValueCount = "6";
    ds.ConductivityIncrements = "24";
    ds.ResidualWater = "0.05";
    ds.UnsatConductivityExponent = "11";
    const std::array<double, 5> thickness{10, 20, 30, 40, 50};
    const std::array<double, 5> conductivity{30, 20, 15, 10, 8};
    for (int layer = 1; layer <= layerCount; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        ds.LayerTitle[i] = "Loam layer " + std::to_string(layer);
        ds.Porosity[i] = "0.45";
        ds.SatConductivity[i] = Text(conductivity[i]);
        ds.LayerThickness[i] = Text(thickness[i]);
        // Initial water is a depth for the whole layer, not a fraction: 0.28 times a thickness of
        // 10 gives 2.8. The fraction 0.28 is also the table's water content at -200.
        ds.InitialWater[i] = Text(0.28 * thickness[i]);
        ds.FieldCapacity[i] = "0.3";
        // Six points, in step with SwpValueCount above. Both lists rise together, from dry soil at
        // -15000 to wet soil at -10.
        SetTable(ds, layer, {0.10, 0.15, 0.20, 0.28, 0.35, 0.42}, {-15000, -3000, -800, -200, -60, -10});
    }
    ds.MiscBlockCount = "1";
    ds.MiscBlockTitle = "Loam test case";
    ds.AirPressure = "1";
    ds.AirSpecificHeat = "0.2421";
    ds.LeafLength = "5";
    ds.HiddenCanopyValue = "100";
    ds.RootArea = {"1", "1"};
    ds.RootPercent = {"60", "40"};
    ds.SoilNetEnergyFlux = "0";
    ds.SoilNetFluxVariation = "10";
    ds.HiddenVegetationValue1 = "0.2";
    ds.HiddenVegetationValue2 = "135";
    ds.HiddenVegetationValue3 = "289";
    ds.InterceptionMin = "0.01";
    ds.InterceptionMax = "0.03";
    ds.MinLeafAreaIndex = "0.5";
    ds.MaxLeafAreaIndex = "5";
    ds.LeafOutStart = "110";
    ds.LeafOutEnd = "140";
    ds.LeafFallStart = "270";
    ds.LeafFallEnd = "300";
    ds.MinStomatalResSummer = "1";
    ds.MinStomatalResWinter = "2";
    ds.ConvLatentRatioSummer = "1";
    ds.ConvLatentRatioWinter = "1";
    ds.AlbedoSummer = "15";
    ds.AlbedoWinter = "18";
    ds.PotentialAtMaxResSummer = "15";
    ds.PotentialAtMaxResWinter = "15";
    ds.MaxStomatalResSummer = "50";
    ds.MaxStomatalResWinter = "50";
    ds.RxuCurveSummer = "2.08";
    ds.RxuCurveWinter = "2.08";
    ds.LitterResistance = "2";
    SetClimate(c, climate);
    return c;
}

// Draws are taken in a fixed order from the caller's generator. Adding, removing or moving one
// changes the values drawn after it, and so the case a given seed stands for.
EngineCase RandomCase(std::mt19937& rng)
{
    ClimateShape climate;
    climate.seed = rng();
    // One case in five gets heavy rain, with a scale of 3 to 12; the others stay below 2, down to
    // almost dry.
    climate.rainScale = Uniform(rng, 0, 1) < 0.2 ? Uniform(rng, 3, 12) : Uniform(rng, 0, 2);
    climate.startMonth = 1 + static_cast<int>(rng() % 12);
    climate.radiationScale = Uniform(rng, 0.3, 1.5);
    const int n = 1 + static_cast<int>(rng() % 5);
    EngineCase c = LoamCase(n, climate);
    InputDataSet& ds = c.dataSet;
    const std::array<int, 3> steps{1, 6, 24};
    ds.ConductivityIncrements = std::to_string(steps[rng() % 3]);
    const double residual = Uniform(rng, 0, 0.1);
    ds.ResidualWater = Text(residual);
    const double exponentChoice = Uniform(rng, 0, 1);
    // One draw picks the range: a tenth of the cases get exactly 1, a tenth 0.3 to 1, and the rest
    // 2 to 25.
    ds.UnsatConductivityExponent = Text(exponentChoice < 0.1   ? 1.0
                                        : exponentChoice < 0.2 ? Uniform(rng, 0.3, 1)
                                                               : Uniform(rng, 2, 25));
    for (int layer = 1; layer <= n; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        const double porosity = Uniform(rng, 0.3, 0.6);
        const double thickness = Uniform(rng, 2, 80);
        ds.Porosity[i] = Text(porosity);
        ds.LayerThickness[i] = Text(thickness);
        // Mixed conductivities: from nearly tight to very permeable, sometimes none.
        const double kind = Uniform(rng, 0, 1);
        // The exponent is drawn evenly, so each power of ten between 0.01 and 1000 is equally
        // likely. One layer in twenty does not conduct at all.
        ds.SatConductivity[i] = Text(kind < 0.05 ? 0.0 : std::pow(10.0, Uniform(rng, -2, 3)));
        // Anywhere from empty to full: a draw of 0.5 with porosity 0.4 and thickness 50 gives 10
        // out of a possible 20.
        ds.InitialWater[i] = Text(Uniform(rng, 0, 1) * porosity * thickness);
        // The range is never reversed, since residual stays below 0.1 and porosity starts at 0.3.
        ds.FieldCapacity[i] =
            Uniform(rng, 0, 1) < 0.3 ? NotAvailableText : Text(Uniform(rng, residual, porosity));
        if (Uniform(rng, 0, 1) < 0.3) {
            SetTable(ds, layer, {}, {});
        } else {
            // Gives 3 to 9 points. The upper end agrees with the SwpValueCount of 9 set after the
            // loop; shorter tables leave the remaining slots not available.
            const int points = 3 + static_cast<int>(rng() % 7);
            std::vector<double> theta;
            std::vector<double> potential;
            // Starts between about 3162 and 100000 and shrinks by a factor below 0.9 per point, so
            // the potentials climb towards zero.
            double suction = std::pow(10.0, Uniform(rng, 3.5, 5));
            for (int k = 0; k < points; ++k) {
                theta.push_back(Uniform(rng, 0.02, 0.65));
                potential.push_back(-suction);
                suction *= Uniform(rng, 0.05, 0.9);
            }
            if (Uniform(rng, 0, 1) < 0.2)
                potential.back() = 0; // a point at zero suction
            // Water contents are drawn in no order. Sorting them makes water rise with potential,
            // as the list of potentials already runs from dry to wet.
            std::sort(theta.begin(), theta.end());
            SetTable(ds, layer, theta, potential);
        }
    }
    ds.SwpValueCount = "9";
    ds.Aspect = Text(Uniform(rng, 0, 360));
    ds.Slope = Text(Uniform(rng, 0, 1) < 0.3 ? 0.0 : Uniform(rng, 0, 60));
    ds.Latitude = Text(Uniform(rng, -70, 70));
    ds.AirPressure = Text(Uniform(rng, 0.6, 1.05));
    ds.LeafLength = Text(Uniform(rng, 0.5, 30));
    ds.HiddenCanopyValue = Text(Uniform(rng, 0, 1) < 0.1 ? 0.0 : Uniform(rng, 5, 100));
    // A braced list is evaluated left to right, so the two draws land in a fixed order. As
    // arguments of an ordinary function call they could be swapped.
    ds.RootPercent = {Text(Uniform(rng, 0, 100)), Text(Uniform(rng, 0, 100))};
    ds.SoilNetEnergyFlux = Text(Uniform(rng, -20, 20));
    ds.SoilNetFluxVariation = Text(Uniform(rng, -40, 40));
    ds.HiddenVegetationValue1 = Text(Uniform(rng, 0, 1));
    ds.HiddenVegetationValue2 = std::to_string(1 + rng() % 366);
    ds.HiddenVegetationValue3 = std::to_string(1 + rng() % 366);
    ds.InterceptionMin = Text(Uniform(rng, 0, 0.05));
    ds.InterceptionMax = Text(Uniform(rng, 0.05, 0.2));
    ds.MinLeafAreaIndex = Text(Uniform(rng, 0, 2));
    ds.MaxLeafAreaIndex = Text(Uniform(rng, 2, 9));
    const int out = 1 + static_cast<int>(rng() % 365);
    const int l1 = static_cast<int>(rng() % 60);
    const int l2 = static_cast<int>(rng() % 200);
    const int l3 = static_cast<int>(rng() % 60);
    // Wraps a day count into 1 to 365. The four dates are built by adding offsets, so they stay in
    // cyclic order but may cross the year end: out 300 with offsets 50, 100 and 30 gives 300, 350,
    // 85 and 115.
    auto date = [](int d) { return std::to_string((d - 1) % 365 + 1); };
    ds.LeafOutStart = date(out);
    ds.LeafOutEnd = date(out + l1);
    ds.LeafFallStart = date(out + l1 + l2);
    ds.LeafFallEnd = date(out + l1 + l2 + l3);
    for (auto* field : {&ds.MinStomatalResSummer, &ds.MinStomatalResWinter})
        *field = Text(Uniform(rng, 0.2, 5));
    for (auto* field : {&ds.MaxStomatalResSummer, &ds.MaxStomatalResWinter})
        *field = Text(Uniform(rng, 5, 200));
    for (auto* field : {&ds.ConvLatentRatioSummer, &ds.ConvLatentRatioWinter})
        *field = Text(Uniform(rng, 0.3, 4));
    for (auto* field : {&ds.AlbedoSummer, &ds.AlbedoWinter})
        *field = Text(Uniform(rng, 5, 40));
    for (auto* field : {&ds.PotentialAtMaxResSummer, &ds.PotentialAtMaxResWinter})
        *field = Text(-Uniform(rng, 0.5, 40));
    for (auto* field : {&ds.RxuCurveSummer, &ds.RxuCurveWinter})
        *field = Text(Uniform(rng, 0.3, 8));
    ds.LitterResistance = Text(Uniform(rng, 0, 1) < 0.3 ? 0.0 : Uniform(rng, 0, 20));
    return c;
}

// Without a diagnostics object from the caller, messages go to a local one and are dropped on
// return; the failure itself still reaches the caller.
std::expected<ModelInput, EngineFailure> Interpret(const EngineCase& engineCase, Diagnostics* diagnostics)
{
    Diagnostics local;
    return ReadModelInput(engineCase.dataSet, engineCase.climateLines, diagnostics ? *diagnostics : local);
}

// Reference grass case with identical weather on every day. Setting each minimum equal to its
// maximum, and summer equal to winter, removes the seasonal change from the vegetation values.
EngineCase Fao56Example18Case()
{
    ClimateShape july;
    july.startMonth = 7;
    EngineCase c = LoamCase(2, july);
    InputDataSet& d = c.dataSet;
    d.Latitude = "50.8";
    d.Slope = "0";
    d.AirPressure = "1.001";
    d.MinLeafAreaIndex = d.MaxLeafAreaIndex = "20";
    d.MinStomatalResSummer = d.MaxStomatalResSummer = d.MinStomatalResWinter = d.MaxStomatalResWinter = "7";
    d.ConvLatentRatioSummer = d.ConvLatentRatioWinter = "1";
    d.RxuCurveSummer = d.RxuCurveWinter = "2.08";
    d.AlbedoSummer = d.AlbedoWinter = "23";
    d.InterceptionMin = d.InterceptionMax = d.HiddenVegetationValue1 = "0";
    d.SoilNetEnergyFlux = d.SoilNetFluxVariation = "0";
    d.LitterResistance = "0";
    // Deep layers at field capacity, and no stress short of 1000 bar: the
    // soil stays unstressed over the five days before 6 July.
    d.PotentialAtMaxResSummer = d.PotentialAtMaxResWinter = "-1000";
    for (std::size_t i = 0; i < 2; ++i) {
        d.LayerThickness[i] = "100";
        // 30 in a layer of 100 is a fraction of 0.3, which matches the FieldCapacity left by
        // LoamCase.
        d.InitialWater[i] = "30";
    }
    for (int r = 0; r < c.climateLines - 2; ++r) {
        ClimateRow& row = d.ClimateTable[static_cast<std::size_t>(r)];
        // Keeps only the date label. Radiation is divided by kLangley to bring 22.07 into the unit
        // of the table column.
        row = {row[0], "0", Text(22.07 / kLangley), "14.09", "16.9", "2.078"};
    }
    return c;
}

EngineRun Simulate(const EngineCase& engineCase)
{
    return Simulate(engineCase, kDaySubStepCap);
}

// A failure at either stage is stored in run.failure and ends the run early. If reading fails,
// input and days stay as constructed; if the balance fails, the interpreted input is still there
// for the test to examine.
EngineRun Simulate(const EngineCase& engineCase, int subStepCap)
{
    EngineRun run;
    auto input = Interpret(engineCase);
    if (!input) {
        run.failure = input.error();
        return run;
    }
    run.input = std::move(*input);
    // Set after reading and before the balance, so the caller's cap replaces whatever the reader
    // put there.
    run.input.parameters.subStepCap = subStepCap;
    auto budget = RunWaterBalance(run.input, &run.days);
    if (!budget) {
        run.failure = budget.error();
        return run;
    }
    run.budget = *budget;
    return run;
}

// Copies only the rows in use, leaving out the two header lines. The clamp to zero yields an empty
// list when a case has no climate yet.
std::string DataFileText(const EngineCase& engineCase)
{
    const int days = std::max(0, engineCase.climateLines - 2);
    std::vector<ClimateRow> rows(engineCase.dataSet.ClimateTable.begin(),
                                 engineCase.dataSet.ClimateTable.begin() + days);
    return FormatDataFile(engineCase.dataSet, rows);
}

// Layer count, layer titles and thicknesses, the misc block entries, and the label and temperature
// of each day keep their values. Call it after the climate is set, because climateLines decides
// how many rows are changed.
void MarkOptionalValuesMissing(EngineCase& c)
{
    InputDataSet& d = c.dataSet;
    for (std::string* field : {&d.Aspect,
                               &d.Slope,
                               &d.Latitude,
                               &d.SwpValueCount,
                               &d.ConductivityIncrements,
                               &d.ResidualWater,
                               &d.UnsatConductivityExponent,
                               &d.AirPressure,
                               &d.AirSpecificHeat,
                               &d.LeafLength,
                               &d.HiddenCanopyValue,
                               &d.SoilNetEnergyFlux,
                               &d.SoilNetFluxVariation,
                               &d.HiddenVegetationValue1,
                               &d.HiddenVegetationValue2,
                               &d.HiddenVegetationValue3,
                               &d.InterceptionMin,
                               &d.InterceptionMax,
                               &d.MinLeafAreaIndex,
                               &d.MaxLeafAreaIndex,
                               &d.LeafOutStart,
                               &d.LeafOutEnd,
                               &d.LeafFallStart,
                               &d.LeafFallEnd,
                               &d.MinStomatalResSummer,
                               &d.MinStomatalResWinter,
                               &d.ConvLatentRatioSummer,
                               &d.ConvLatentRatioWinter,
                               &d.AlbedoSummer,
                               &d.AlbedoWinter,
                               &d.PotentialAtMaxResSummer,
                               &d.PotentialAtMaxResWinter,
                               &d.MaxStomatalResSummer,
                               &d.MaxStomatalResWinter,
                               &d.RxuCurveSummer,
                               &d.RxuCurveWinter,
                               &d.LitterResistance,
                               &d.RootArea[0],
                               &d.RootArea[1],
                               &d.RootPercent[0],
                               &d.RootPercent[1]})
        *field = NotAvailableText;
    // Covers every layer slot, including those beyond SoilLayerCount.
    for (std::size_t k = 0; k < kMaxLayers; ++k) {
        d.Porosity[k] = d.SatConductivity[k] = d.InitialWater[k] = d.FieldCapacity[k] = NotAvailableText;
        for (auto& slot : d.SoilWater)
            slot[k] = NotAvailableText;
        for (auto& slot : d.SoilWaterPotential)
            slot[k] = NotAvailableText;
    }
    // The columns are rain, radiation, vapour and wind; column 4, the temperature, is skipped.
    for (int r = 0; r < c.climateLines - 2; ++r)
        for (std::size_t column : {1, 2, 3, 5})
            d.ClimateTable[static_cast<std::size_t>(r)][column] = NotAvailableText;
}

// Returns one block per year from firstYear on, in the form SetClimateBlocks takes. A count of
// zero gives an empty list, which SetClimateBlocks does not accept.
std::vector<ClimateBlockRows> GeneratedYears(int firstYear, int count)
{
    const auto statistics =
        ReadClimateStatistics(std::string(QUILVAN_RESOURCES) + "/climate/lowland-52n.txt");
    if (!statistics) {
        // The return type has no room for a failure, so an unreadable statistics file prints its
        // message and stops the whole test program.
        std::fprintf(stderr, "%s\n", statistics.error().Message().c_str());
        std::abort();
    }
    std::vector<ClimateBlockRows> blocks;
    for (int year = firstYear; year < firstYear + count; ++year) {
        // The year and the final 5 are passed to both calls and have to stay equal, so that the
        // block is labelled with the values its weather was generated from.
        GeneratedClimate climate =
            MakeGeneratedClimate("lowland-52n.txt", year, 5, GenerateWeatherYear(*statistics, 52.1, year, 5));
        blocks.push_back({climate.title, climate.monthLengthLine, std::move(climate.dayRows)});
    }
    return blocks;
}

} // namespace quilvan
