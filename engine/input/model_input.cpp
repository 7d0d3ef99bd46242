/*
 * Assembles the model's input: one set of parameters from the data set's fields, joined with each
 * climate block to give one ModelInput a year. The parameter readers run in a fixed order and stop
 * at the first group that fails; each year then gets its own copy, whose leaf dates are fitted to
 * that year's length. ReadYears does everything in one pass. For repeated runs over the same
 * climate, ReadModelClimate reads the blocks once and the second ReadModelYears combines them with
 * the parameters of each data set, reporting errors in the same order.
 */
#include "input/model_input.h"

#include "input/climate_input.h"
#include "input/field_reader.h"
#include "input/model_section.h"
#include "input/soil_input.h"

#include "common/text.h"
#include "data/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace quilvan {

namespace {

// The site and the air.
bool ReadSite(FieldReader& reader, const InputDataSet& ds, ModelParameters& p)
{
    const Field aspect = SiteField(ds, &InputDataSet::Aspect);
    if (const auto value = reader.Value(aspect)) {
        // Any number is accepted and brought into one turn. fmod keeps the sign, hence the
        // correction: -90 becomes 270, and 725 becomes 5.
        p.aspect = std::fmod(*value, 360.0);
        if (p.aspect < 0)
            p.aspect += 360.0;
    } else {
        reader.WarnDefault(kAspect, aspect, 180, "degrees", "facing south");
        p.aspect = 180;
    }
    p.slope =
        reader.Real(kSlope, SiteField(ds, &InputDataSet::Slope), Closed(0, 89, "degrees"), 0.0, "level");
    p.latitude =
        reader.Real(kLatitude, SiteField(ds, &InputDataSet::Latitude), Closed(-90, 90, "degrees"), 40.0);
    // From bar to kPa: the default of 1.013 bar becomes 101.3.
    p.airPressure = 100.0 * reader.Real(kAirPressure, SiteField(ds, &InputDataSet::AirPressure),
                                        Closed(0.3, 1.1, "bar"), 1.013);
    // From cal/(g K) to MJ/(kg K): 4184 gives J/(kg K) and 1e-6 makes them MJ, so 0.2421 becomes
    // about 0.001013.
    p.specificHeat = reader.Real(kSpecificHeat, SiteField(ds, &InputDataSet::AirSpecificHeat),
                                 Closed(0.1, 0.5, "cal/(g K)"), 0.2421) *
                     4184.0 * 1e-6;
    // From cm to m, 5 cm being 0.05.
    p.leafLength =
        reader.Real(kLeafLength, SiteField(ds, &InputDataSet::LeafLength), OpenLow(0, 100, "cm"), 5.0) /
        100.0;
    p.canopyCover = reader.Real(kCanopyCover, SiteField(ds, &InputDataSet::HiddenCanopyValue),
                                Closed(0, 100, "%"), 100.0, "full cover") /
                    100.0;
    // A refused field has left its fallback in p, so p may be used only when this returns true.
    return !reader.Failed();
}

// Roots in layers 1 and 2 as far as they exist, and the soil heat flux.
bool ReadRootsAndSoilHeat(FieldReader& reader, const InputDataSet& ds, ModelParameters& p)
{
    // Needs the soil layers in p, which is why ReadSoilLayers has to run before this.
    const int rootLayers = p.RootLayerCount();
    double rootDepth = 0;
    for (int r = 0; r < rootLayers; ++r)
        rootDepth += p.layers[static_cast<std::size_t>(r)].thickness;
    // With a single root layer the second share stays 0, so that layer ends up with the whole
    // weight.
    std::array<double, 2> percent{0, 0};
    for (int r = 0; r < rootLayers; ++r) {
        const auto k = static_cast<std::size_t>(r);
        // The default for a missing percentage: layers of 10 and 30 cm get 25 and 75.
        const double proportional = 100.0 * p.layers[k].thickness / rootDepth;
        percent[k] = reader.Real(kRootPercent, LayerField(ds, &InputDataSet::RootPercent, r + 1),
                                 Closed(0, 100, "%"), proportional, "in proportion to the layer thickness");
        const Field area = LayerField(ds, &InputDataSet::RootArea, r + 1);
        if (const auto value = reader.Value(area); value && *value < 0)
            reader.Warn(kRootArea,
                        area.Subject() + " " + Quoted(area.Text()) + " is negative (the value is not used)");
    }
    // Leaves before the sum is judged, because a refused percentage has been replaced by its
    // fallback.
    if (reader.Failed())
        return false;
    // Neither share can be negative, so this holds only when both are 0. It keeps the division
    // below from being 0 / 0.
    if (percent[0] + percent[1] <= 0) {
        reader.Warn(kRootPercent,
                    "RootPercent of the root layers sums to 0: roots in proportion to the layer thickness");
        // These are fractions and not percentages, which does not matter: only their ratio
        // survives the division by the sum.
        for (int r = 0; r < rootLayers; ++r)
            percent[static_cast<std::size_t>(r)] =
                p.layers[static_cast<std::size_t>(r)].thickness / rootDepth;
    }
    // The percentages need not add up to 100; the weights are scaled to add up to 1. Shares of 30
    // and 10 give 0.75 and 0.25.
    const double percentSum = percent[0] + percent[1];
    p.rootWeight = {percent[0] / percentSum, percent[1] / percentSum};

    p.soilHeatMean = reader.Real(kSoilHeat, SiteField(ds, &InputDataSet::SoilNetEnergyFlux),
                                 Closed(-1000, 1000, "ly/d"), 0.0);
    p.soilHeatAmplitude = reader.Real(kSoilHeat, SiteField(ds, &InputDataSet::SoilNetFluxVariation),
                                      Closed(-1000, 1000, "ly/d"), 0.0);
    return !reader.Failed();
}

// The canopy: bark storage, the summer season, interception and the leaf calendar.
bool ReadCanopy(FieldReader& reader, const InputDataSet& ds, ModelParameters& p)
{
    p.barkStorage =
        reader.Real(kBarkStorage, SiteField(ds, &InputDataSet::HiddenVegetationValue1), Closed(0, 1), 0.2);
    // The year's length is not known yet, so day 366 is let through; FitLeafDatesToYear later
    // lowers the leaf dates to the real length.
    const Range dayRange = Closed(1, 366);
    p.summerStart =
        reader.Whole(kSeasonDays, SiteField(ds, &InputDataSet::HiddenVegetationValue2), dayRange, 135);
    p.summerEnd =
        reader.Whole(kSeasonDays, SiteField(ds, &InputDataSet::HiddenVegetationValue3), dayRange, 289);
    p.interceptionMin =
        reader.Real(kInterception, SiteField(ds, &InputDataSet::InterceptionMin), Closed(0, 1, "cm"), 0.01);
    p.interceptionMax =
        reader.Real(kInterception, SiteField(ds, &InputDataSet::InterceptionMax), Closed(0, 1, "cm"), 0.02);
    // Defaults take part in this too: a given minimum of 0.05 with a missing maximum (0.02) is
    // swapped to 0.02 and 0.05.
    OrderPair(reader, kInterception, "InterceptionMin and InterceptionMax", p.interceptionMin,
              p.interceptionMax);
    p.leafAreaMin =
        reader.Real(kLeafArea, SiteField(ds, &InputDataSet::MinLeafAreaIndex), Closed(0, 20), 0.0);
    p.leafAreaMax =
        reader.Real(kLeafArea, SiteField(ds, &InputDataSet::MaxLeafAreaIndex), Closed(0, 20), 4.0);
    OrderPair(reader, kLeafArea, "MinLeafAreaIndex and MaxLeafAreaIndex", p.leafAreaMin, p.leafAreaMax);
    p.leafOutStart = reader.Whole(kLeafDates, SiteField(ds, &InputDataSet::LeafOutStart), dayRange, 120);
    p.leafOutEnd = reader.Whole(kLeafDates, SiteField(ds, &InputDataSet::LeafOutEnd), dayRange, 150);
    p.leafFallStart = reader.Whole(kLeafDates, SiteField(ds, &InputDataSet::LeafFallStart), dayRange, 270);
    p.leafFallEnd = reader.Whole(kLeafDates, SiteField(ds, &InputDataSet::LeafFallEnd), dayRange, 300);
    return !reader.Failed();
}

// The summer and winter values of the leaves, the air above and the litter.
bool ReadSeasons(FieldReader& reader, const InputDataSet& ds, ModelParameters& p)
{
    // Each pair holds summer at index 0 and winter at index 1, the order the loop at the end
    // relies on.
    const auto minRes =
        SeasonPair(reader, kStomatalRes, SiteField(ds, &InputDataSet::MinStomatalResSummer),
                   SiteField(ds, &InputDataSet::MinStomatalResWinter), OpenLow(0, 1e4, "s/cm"), 1.0);
    const auto maxRes =
        SeasonPair(reader, kStomatalRes, SiteField(ds, &InputDataSet::MaxStomatalResSummer),
                   SiteField(ds, &InputDataSet::MaxStomatalResWinter), OpenLow(0, 1e4, "s/cm"), 50.0);
    const auto ratio =
        SeasonPair(reader, kConvLatentRatio, SiteField(ds, &InputDataSet::ConvLatentRatioSummer),
                   SiteField(ds, &InputDataSet::ConvLatentRatioWinter), Closed(0.1, 10), 1.0);
    const auto albedo = SeasonPair(reader, kAlbedo, SiteField(ds, &InputDataSet::AlbedoSummer),
                                   SiteField(ds, &InputDataSet::AlbedoWinter), Closed(0, 100, "%"), 15.0);
    if (reader.Failed())
        return false;
    // The potential may be given with either sign; its size must lie in (0, 1000] bar.
    std::array<double, 2> potential{15.0, 15.0};
    {
        // SeasonPair does not fit here, because it would test the signed value and refuse -15. The
        // same borrowing between seasons is therefore written out for the size of the value.
        const Field summer = SiteField(ds, &InputDataSet::PotentialAtMaxResSummer);
        const Field winter = SiteField(ds, &InputDataSet::PotentialAtMaxResWinter);
        const Range size = OpenLow(0, 1000, "bar (its size)");
        // Both given values are checked before either is borrowed, so a refusal names the field
        // that holds the bad one. A missing value is passed over here and handled next.
        for (const Field* field : {&summer, &winter}) {
            const auto value = reader.Value(*field);
            if (value && !size.Contains(std::fabs(*value))) {
                reader.FailRange(kPotentialAtMaxRes, *field, size);
                return false;
            }
        }
        const auto s = reader.Value(summer);
        const auto w = reader.Value(winter);
        if (!s && !w) {
            reader.WarnDefault(kPotentialAtMaxRes, summer, 15, "bar");
            reader.WarnDefault(kPotentialAtMaxRes, winter, 15, "bar");
        } else if (!s) {
            reader.Warn(kPotentialAtMaxRes,
                        reader.MissingText(summer) + ": using " + std::string(winter.name) + " " + Short(*w));
        } else if (!w) {
            reader.Warn(kPotentialAtMaxRes,
                        reader.MissingText(winter) + ": using " + std::string(summer.name) + " " + Short(*s));
        }
        // Each season takes its own value, then the other's, then 15, and drops the sign: summer
        // -20 with no winter value gives 20 and 20.
        potential = {std::fabs(s.value_or(w.value_or(15.0))), std::fabs(w.value_or(s.value_or(15.0)))};
    }
    const auto rxu =
        SeasonPair(reader, kRxuCurve, SiteField(ds, &InputDataSet::RxuCurveSummer),
                   SiteField(ds, &InputDataSet::RxuCurveWinter), OpenLow(0, 1000, "(s/cm)(m/s)"), 2.08);
    p.litterResistance = reader.Real(kLitterResistance, SiteField(ds, &InputDataSet::LitterResistance),
                                     Closed(0, 1000, "d"), 0.0);
    // Nothing is written to the seasons unless all pairs were accepted.
    if (reader.Failed())
        return false;
    for (int season = 0; season < 2; ++season) {
        const auto k = static_cast<std::size_t>(season);
        SeasonParameters& set = season == 0 ? p.summer : p.winter;
        set.minStomatalRes = minRes[k];
        set.maxStomatalRes = maxRes[k];
        // Minimum and maximum were read as separate season pairs, so only here do the two limits
        // of one season meet and can be put in order.
        OrderPair(reader, kStomatalRes,
                  season == 0 ? "MinStomatalResSummer and MaxStomatalResSummer"
                              : "MinStomatalResWinter and MaxStomatalResWinter",
                  set.minStomatalRes, set.maxStomatalRes);
        set.convLatentRatio = ratio[k];
        // From percent to a fraction, the default of 15 becoming 0.15.
        set.albedo = albedo[k] / 100.0;
        // From bar to cm of water; the size taken above makes this a positive suction.
        set.suctionAtMaxRes = potential[k] * kCmWaterPerBar;
        set.rxu = rxu[k];
    }
    return !reader.Failed();
}

// The leaf dates within the year, which must leave room for each other.
bool FitLeafDatesToYear(FieldReader& reader, int yearLength, ModelParameters& p)
{
    // In a year of 365 days a date of 366 becomes 365; dates within the year stay as they are.
    for (int* date : {&p.leafOutStart, &p.leafOutEnd, &p.leafFallStart, &p.leafFallEnd})
        *date = std::min(*date, yearLength);
    // Days from one date forward to the next, across the year's end if need be. The second % is
    // needed because C++ keeps the sign: from 300 to 60 in 365 days is -240, then 125. Equal dates
    // give 0.
    auto span = [&](int from, int to) { return ((to - from) % yearLength + yearLength) % yearLength; };
    const int leafYear = span(p.leafOutStart, p.leafOutEnd) + span(p.leafOutEnd, p.leafFallStart) +
                         span(p.leafFallStart, p.leafFallEnd);
    // Dates in cyclic order fit within one turn: 120, 150, 270, 300 take 30 + 120 + 30 = 180 days.
    // Out of order they go round more than once: 150, 120, 270, 300 take 335 + 150 + 30 = 515.
    if (leafYear > yearLength) {
        reader.Fail(kLeafDates, "leaf dates LeafOutStart " + std::to_string(p.leafOutStart) +
                                    ", LeafOutEnd " + std::to_string(p.leafOutEnd) + ", LeafFallStart " +
                                    std::to_string(p.leafFallStart) + ", LeafFallEnd " +
                                    std::to_string(p.leafFallEnd) +
                                    ": leaf-out, full leaf and leaf-fall take " + std::to_string(leafYear) +
                                    " days, more than the year's " + std::to_string(yearLength));
        return false;
    }
    return true;
}

} // namespace

std::string ClimateBlockPlace(int block, std::string_view title)
{
    // Ends in a colon and a blank because the reader puts it directly before the message.
    return "climate block " + std::to_string(block) + " " + Quoted(title) + ": ";
}

namespace {

bool ReadParameters(FieldReader& reader, const InputDataSet& ds, ModelParameters& p)
{
    // The && chain stops at the first group that fails, and the order matters: the root shares are
    // worked out from the layers.
    return ReadSoilLayers(reader, ds, p) && ReadSite(reader, ds, p) && ReadRootsAndSoilHeat(reader, ds, p) &&
           ReadCanopy(reader, ds, p) && ReadSeasons(reader, ds, p) && ReadModelSection(reader, ds, p);
}

std::optional<EngineFailure> BlockCountFailure(const std::vector<ClimateBlockRows>& blocks)
{
    if (blocks.size() <= static_cast<std::size_t>(kMaxSimulatedYears))
        return std::nullopt;
    // Counting from 0, this index is the first block over the limit; the size check above makes it
    // exist.
    const auto& first = blocks[kMaxSimulatedYears];
    return EngineFailure{kBlockCount,
                         "the climate section holds " + std::to_string(blocks.size()) +
                             " blocks, one a year: at most " + std::to_string(kMaxSimulatedYears) +
                             " years are run (the first one over is climate block " +
                             std::to_string(kMaxSimulatedYears + 1) + " " + Quoted(first.title) + ")"};
}

// A message about one of several blocks begins with its place; a one-block
// run says what it always said.
void SetBlockPlace(FieldReader& reader, std::size_t blockCount, std::size_t block, const std::string& title)
{
    // Blocks are numbered from 1 in messages. With one block the place is left unset and stays
    // empty.
    if (blockCount > 1)
        reader.SetPlace(ClimateBlockPlace(static_cast<int>(block) + 1, title));
}

// The year of a block: the parameters with the leaf dates fitted to its length.
bool AddYear(FieldReader& reader, const ModelParameters& p, ClimateSeries climate,
             std::vector<ModelInput>& years)
{
    // The year is added before it is known to be good. On failure the callers return the error and
    // drop the whole vector, so a half-made year does not get out.
    ModelInput& year = years.emplace_back();
    // A copy for each year: fitting the dates to a 365-day year must not shorten them for a leap
    // year that follows.
    year.parameters = p;
    year.climate = std::move(climate);
    if (!FitLeafDatesToYear(reader, year.climate.YearLength(), year.parameters))
        return false;
    // Runs on dates already fitted to the year. It returns nothing here, so a failure it leaves in
    // the reader is picked up by the line below.
    FindWarmthLeafOut(reader, year.climate, year.parameters);
    return !reader.Failed();
}

// Reads the parameters, then the blocks of climate: all of them, or only the first.
std::expected<std::vector<ModelInput>, EngineFailure> ReadYears(const InputDataSet& ds, int climateLineCount,
                                                                Diagnostics& diagnostics, bool firstOnly)
{
    FieldReader reader(diagnostics);
    ModelParameters p;
    // To be called only after a failure, since Failure() dereferences the one kept.
    const auto failed = [&]() { return std::unexpected(reader.Failure()); };
    if (!ReadParameters(reader, ds, p))
        return failed();
    std::vector<ClimateBlockRows> blocks = ClimateBlocks(ds, climateLineCount);
    // Done before the blocks are counted, so reading only the first year is not refused for having
    // too many blocks, and its messages carry no place.
    if (firstOnly)
        blocks.resize(1);
    if (auto failure = BlockCountFailure(blocks))
        return std::unexpected(std::move(*failure));
    std::vector<ModelInput> years;
    years.reserve(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        SetBlockPlace(reader, blocks.size(), b, blocks[b].title);
        auto climate = ReadClimate(reader, blocks[b]);
        if (!climate || !AddYear(reader, p, std::move(*climate), years))
            return failed();
    }
    return years;
}

} // namespace

std::expected<std::vector<ModelInput>, EngineFailure>
ReadModelYears(const InputDataSet& dataSet, int climateLineCount, Diagnostics& diagnostics)
{
    return ReadYears(dataSet, climateLineCount, diagnostics, false);
}

ModelClimate ReadModelClimate(const InputDataSet& dataSet, int climateLineCount, Diagnostics& diagnostics)
{
    FieldReader reader(diagnostics);
    const std::vector<ClimateBlockRows> blocks = ClimateBlocks(dataSet, climateLineCount);
    ModelClimate climate;
    climate.blockCount = blocks.size();
    climate.failure = BlockCountFailure(blocks);
    // Stops at the first block that fails. The years before it are kept and the failure is stored
    // beside them, for ReadModelYears to report in its turn; with too many blocks no year is read
    // at all.
    for (std::size_t b = 0; b < blocks.size() && !climate.failure; ++b) {
        SetBlockPlace(reader, blocks.size(), b, blocks[b].title);
        auto year = ReadClimate(reader, blocks[b]);
        if (!year)
            climate.failure = reader.Failure();
        else
            climate.years.push_back(std::move(*year));
    }
    return climate;
}

std::expected<std::vector<ModelInput>, EngineFailure> ReadModelYears(const InputDataSet& dataSet,
                                                                     const ModelClimate& climate,
                                                                     Diagnostics& diagnostics,
                                                                     NumberMemo* numbers)
{
    // The memo outlives this reader, so a following run on the same data set parses only the texts
    // that changed. Warnings about the climate went to the Diagnostics given to ReadModelClimate
    // and are not repeated here.
    FieldReader reader(diagnostics, numbers);
    ModelParameters p;
    if (!ReadParameters(reader, dataSet, p))
        return std::unexpected(reader.Failure());
    std::vector<ModelInput> years;
    years.reserve(climate.years.size());
    for (std::size_t b = 0; b < climate.years.size(); ++b) {
        // Uses the number of blocks in the data set and not of the years read, so the place still
        // appears when a failure left only one year.
        SetBlockPlace(reader, climate.blockCount, b, climate.years[b].title);
        // The climate is copied, not moved, because it serves further calls.
        if (!AddYear(reader, p, climate.years[b], years))
            return std::unexpected(reader.Failure());
    }
    // Reported only after the parameters and the years before the failed block, as in ReadYears: a
    // leaf-date error in year 1 comes before a bad climate block 2.
    if (climate.failure)
        return std::unexpected(*climate.failure);
    return years;
}

std::expected<ModelInput, EngineFailure> ReadModelInput(const InputDataSet& dataSet, int climateLineCount,
                                                        Diagnostics& diagnostics)
{
    auto years = ReadYears(dataSet, climateLineCount, diagnostics, true);
    if (!years)
        return std::unexpected(years.error());
    // Asking for the first block alone leaves exactly one, so a successful read holds one year and
    // front() is valid.
    return std::move(years->front());
}

} // namespace quilvan
