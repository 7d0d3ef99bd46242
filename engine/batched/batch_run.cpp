/*
 * Carries several runs of one climate through their years side by side, each day in lockstep.
 * LaneYear does what belongs to one run. ProcessBatch takes the day's weather and each lane's
 * inputs to DayProcesses, and SoilBatch takes the resulting demands and layer water through the
 * soil loop and hands back fluxes and new water. A lane's ModelState lasts from year to year,
 * while its LaneYear is rebuilt for each one. The running flags gate every step, so a lane that
 * fails drops out while the rest continue. BeamTables keeps tables and links alive between calls.
 */
#include "batched/batch_run.h"

#include "batched/day_batch.h"
#include "batched/lane_year.h"
#include "run/budget_file.h"

#include <algorithm>
#include <array>
#include <memory>

namespace quilvan::batched {

namespace {

// A vector sub-step of a batch costs about this many scalar sub-steps of
// one run (measured on AVX2 and 128-bit vectors: 1.45 to 1.6).
constexpr double kVectorStepCost = 1.5;

// The sub-steps up to which the batch takes a day: a lane that needs more
// takes the scalar loop that day, one that needs fewer stands still once
// its day is done. Chosen for the least work.
int VectorSteps(const std::vector<int>& steps)
{
    // Tries each lane's own count t as the limit: the vector loop costs 1.5 t, and each lane above
    // t adds its count in scalar steps. For 10, 10 and 40, a limit of 10 costs 15 + 40 = 55 and a
    // limit of 40 costs 60, so the third lane goes scalar. For 10, 10 and 20 it is 35 against 30,
    // and all stay in the vector.
    int best = 0;
    double bestCost = 0;
    for (const int t : steps) {
        // Lanes that do not run carry 0 and must not become the limit.
        if (t <= 0)
            continue;
        double cost = kVectorStepCost * t;
        for (const int s : steps)
            if (s > t)
                cost += s;
        // On a tie the larger limit wins: 10 and 30 cost 45 either way, and 30 keeps both lanes in
        // the vector.
        if (best == 0 || cost < bestCost || (cost == bestCost && t > best)) {
            best = t;
            bestCost = cost;
        }
    }
    return best;
}

} // namespace

// Three layers give 3, or 11 with roots in every layer; the two kinds cannot collide up to 8
// layers. Only the first year is looked at, so SimulateBatch checks the layer count of later years
// itself.
int BatchKey(const BatchRun& run)
{
    if (run.years.empty())
        return 0;
    // Roots in every layer change the root layers every run of a batch
    // shares; the other processes of the model section are each lane's.
    const ModelParameters& p = run.years.front().parameters;
    return static_cast<int>(p.layers.size()) + (p.options.RootsInEveryLayer() ? 8 : 0);
}

// Looks for an exact match first, then adds a table while there is room, then reuses the one least
// recently given out. The clock rises with each request here and in LinkFor, so the smallest stamp
// marks the oldest use. The caller gets a reference, not ownership.
BeamRatioTable& BeamTables::For(const ModelParameters& p)
{
    ++m_clock;
    for (Kept& kept : m_tables)
        if (kept.table->IsFor(p.latitude, p.slope, p.aspect)) {
            kept.used = m_clock;
            return *kept.table;
        }
    // Twice a batch's runs, so that the table used longest ago is never one
    // of this batch's.
    constexpr std::size_t kTables = 2 * kMaxLanes;
    if (m_tables.size() < kTables) {
        // The table sits behind a pointer, so references given out earlier survive the growth of
        // the vector.
        m_tables.push_back({std::make_unique<BeamRatioTable>(p.latitude, p.slope, p.aspect), m_clock});
        return *m_tables.back().table;
    }
    Kept& oldest = *std::ranges::min_element(m_tables, {}, &Kept::used);
    oldest.used = m_clock;
    // Another slope at the same latitude keeps the sun's days.
    BeamRatioTable& table = *oldest.table;
    // Asking the table about its own slope and aspect leaves latitude as the only thing tested.
    if (table.IsFor(p.latitude, table.SlopeDegrees(), table.AspectDegrees()))
        table.SetSlope(p.slope, p.aspect);
    else
        oldest.table = std::make_unique<BeamRatioTable>(p.latitude, p.slope, p.aspect);
    return *oldest.table;
}

// The match covers the bottom layer, the gap and the drain factor, since the link is built from
// all three. The cache owns the link.
const WaterTableLink* BeamTables::LinkFor(const ModelParameters& p, const Layer& bottom)
{
    if (!p.options.waterTableDepth)
        return nullptr;
    ++m_clock;
    const double gap = WaterTableGap(p);
    const double factor = p.options.bottomDrainFactor;
    for (KeptLink& kept : m_links)
        if (kept.link->IsFor(bottom, gap, factor)) {
            kept.used = m_clock;
            return kept.link.get();
        }
    // As the beam tables: the link used longest ago is never one of this batch's.
    constexpr std::size_t kLinks = 2 * kMaxLanes;
    if (m_links.size() < kLinks) {
        m_links.push_back({std::make_unique<WaterTableLink>(bottom, gap, factor), m_clock});
        return m_links.back().link.get();
    }
    KeptLink& oldest = *std::ranges::min_element(m_links, {}, &KeptLink::used);
    // This destroys the old link, so a pointer to it must no longer be in use.
    oldest = {std::make_unique<WaterTableLink>(bottom, gap, factor), m_clock};
    return oldest.link.get();
}

// Takes at most kMaxLanes runs, as the layer and link arrays have that size. Every run needs at
// least one year, as many years as runs[0], and diagnostics that are not null. Each result is set
// either by fail or at the very end.
void SimulateBatch(std::span<BatchRun* const> runs, BeamTables& tables)
{
    const std::size_t lanes = runs.size();
    if (lanes == 0)
        return;
    std::vector<Simulation> simulations(lanes);
    std::vector<ModelState> states(lanes);
    std::vector<bool> running(lanes, true);
    for (std::size_t l = 0; l < lanes; ++l) {
        simulations[l].layerCount = static_cast<int>(runs[l]->years.front().parameters.layers.size());
        states[l] = ModelState::Initial(runs[l]->years.front().parameters);
    }
    // Puts the climate block's place before the message and stops the lane. Years it had already
    // finished are not handed out, because the result now holds the failure.
    const auto fail = [&](std::size_t l, const std::string& place, EngineFailure failure) {
        failure.text = place + failure.text;
        runs[l]->result = std::unexpected(std::move(failure));
        running[l] = false;
    };
    // The year count, climate and layer count are read from the first run and used for all lanes.
    const std::size_t yearCount = runs[0]->years.size();
    const int layerCount = simulations[0].layerCount;
    SoilBatch batch;
    ProcessBatch processes;
    std::vector<int> steps(lanes);
    std::vector<LaneYear::SoilDay> soil(lanes);
    for (std::size_t k = 0; k < yearCount; ++k) {
        const ClimateSeries& climate = runs[0]->years[k].climate;
        const std::string place =
            yearCount > 1 ? ClimateBlockPlace(static_cast<int>(k) + 1, climate.title) : "";
        // A stopped lane has no LaneYear here, so each access must be guarded by running.
        std::vector<std::optional<LaneYear>> year(lanes);
        std::vector<std::vector<DayRecord>> yearDays(lanes);
        std::array<const Layer*, kMaxLanes> layers{};
        std::array<const WaterTableLink*, kMaxLanes> links{};
        for (std::size_t l = 0; l < lanes; ++l) {
            const ModelInput& input = runs[l]->years[k];
            const ModelParameters& p = input.parameters;
            // This has to come before the LaneYear is made: the code below takes the last layer
            // and indexes the days by record number, which needs a layer and a full year of days.
            if (running[l] &&
                (p.layers.empty() || p.subSteps < 1 || states[l].water.size() != p.layers.size() ||
                 input.climate.days.size() != static_cast<std::size_t>(input.climate.YearLength())))
                fail(l, place, EngineFailure{503, "the model input is incomplete"});
            if (!running[l])
                continue;
            // The LaneYear works on states[l], which is why the vector of states is sized once and
            // why the end state can be copied from it after Finish.
            year[l].emplace(input, states[l], tables.For(p));
            layers[l] = year[l]->Layers().data();
            links[l] = tables.LinkFor(p, year[l]->Layers().back());
            year[l]->SetWaterTable(links[l]);
            if (runs[l]->keepDays)
                year[l]->KeepDays(&yearDays[l]);
        }
        // A lane whose run has failed keeps the layers of a running one and stands still.
        const auto first = std::ranges::find(running, true);
        // Every run has failed, and fail has already filled each result.
        if (first == running.end())
            return;
        const std::size_t anyRunning = static_cast<std::size_t>(first - running.begin());
        for (std::size_t l = 0; l < lanes; ++l)
            if (!layers[l])
                layers[l] = layers[anyRunning];
        SetLayers(batch, static_cast<int>(lanes), layers, layerCount,
                  runs[anyRunning]->years[k].parameters.RootLayerCount());
        // Starts the year afresh, so that flags such as anyDryAir and the kept rangeDay do not
        // carry over from the last one.
        processes = ProcessBatch{};
        for (std::size_t l = 0; l < lanes; ++l)
            if (running[l]) {
                year[l]->SetConstants(processes, l);
                const ModelParameters& p = runs[l]->years[k].parameters;
                batch.nsub[l] = p.subSteps;
                batch.cap[l] = p.subStepCap;
                SetBottom(batch, static_cast<int>(l), p.options.bottomDrainFactor, links[l]);
            }
        const std::vector<DayPlace> days = DaysOf(climate);
        // Runs on through all twelve months without a reset, so the days must be in month order.
        std::size_t day = 0;
        for (int m = 1; m <= 12; ++m) {
            for (std::size_t l = 0; l < lanes; ++l)
                if (running[l])
                    year[l]->OpenMonth(m);
            for (; day < days.size() && days[day].month == m; ++day) {
                // Record numbers count from 1.
                const DayWeather& weather = climate.days[static_cast<std::size_t>(days[day].record - 1)];
                processes.temperature = weather.temperature;
                processes.saturationPressure = weather.saturationPressure;
                // Brings the value to the kPa of the batch: 12 becomes 1.2.
                processes.vapourPressure = weather.vapour * 0.1;
                processes.rain = weather.rain;
                processes.wind = weather.wind;
                // PrepareDay must fill each lane's inputs before DayProcesses reads them, and
                // DemandOfDay may only follow after that.
                for (std::size_t l = 0; l < lanes; ++l)
                    if (running[l])
                        year[l]->PrepareDay(days[day], weather, processes, l);
                DayProcesses(processes, static_cast<int>(lanes));
                for (std::size_t l = 0; l < lanes; ++l) {
                    if (!running[l])
                        continue;
                    soil[l] = year[l]->DemandOfDay(processes, l);
                    batch.dayThroughfall[l] = soil[l].demand.throughfall;
                    const std::vector<double>& water = year[l]->Water();
                    // The batch stores water by layer and then by lane, the run by layer alone.
                    for (std::size_t i = 0; i < water.size(); ++i)
                        batch.water[i][l] = water[i];
                }
                DaySubStepsBatch(batch);
                for (std::size_t l = 0; l < lanes; ++l) {
                    // A stopped lane counts 0, which VectorSteps passes over.
                    steps[l] = 0;
                    if (running[l]) {
                        year[l]->SetSteps(soil[l], batch.daySteps[l], batch.cappedLayer[l]);
                        steps[l] = soil[l].steps;
                    }
                }
                const int vectorSteps = VectorSteps(steps);
                bool anyVector = false;
                for (std::size_t l = 0; l < lanes; ++l) {
                    const bool inVector = running[l] && steps[l] <= vectorSteps;
                    // Cleared for all lanes first, so that a stopped or scalar lane does not
                    // repeat an earlier day's count in the vector loop.
                    batch.steps[l] = 0;
                    if (!inVector)
                        continue;
                    anyVector = true;
                    const LaneYear::SoilDay& s = soil[l];
                    SetDay(batch, static_cast<int>(l), s.demand, s.season, s.steps);
                }
                // Some running lane is at or below the limit whenever one runs, so this is false
                // only once all have failed within the year.
                if (anyVector)
                    SoilWaterBatchDay(batch);
                for (std::size_t l = 0; l < lanes; ++l) {
                    if (!running[l])
                        continue;
                    LaneYear& lane = *year[l];
                    if (steps[l] <= vectorSteps) {
                        DayRecord& record = lane.Record();
                        record.subSteps = steps[l];
                        record.infiltration = batch.infiltration[l];
                        record.runoff = batch.runoff[l];
                        record.soilEvap = batch.soilEvap[l];
                        // Two root layers first, then the three deeper ones.
                        record.uptake = {batch.uptake[0][l], batch.uptake[1][l], batch.deepUptake[0][l],
                                         batch.deepUptake[1][l], batch.deepUptake[2][l]};
                        for (std::size_t i = 0; i < 4; ++i)
                            record.interfaceFlux[i] = batch.interfaceFlux[i][l];
                        record.drainage = batch.drainageOut[l];
                        // With a water table the drainage is the exchange with it, so the record
                        // holds the same number twice.
                        record.waterTableFlux = soil[l].demand.waterTable ? record.drainage : 0.0;
                        // The new water must be back in the lane before EndDay; the scalar branch
                        // works on the lane directly.
                        std::vector<double>& water = lane.Water();
                        for (std::size_t i = 0; i < water.size(); ++i)
                            water[i] = batch.water[i][l];
                    } else
                        lane.ScalarSoilDay(soil[l]);
                    // A failure here stops the lane from the next day on, and its month and year
                    // are not closed.
                    if (auto failure = lane.EndDay())
                        fail(l, place, std::move(*failure));
                }
            }
            for (std::size_t l = 0; l < lanes; ++l)
                if (running[l])
                    year[l]->CloseMonth(m);
        }
        for (std::size_t l = 0; l < lanes; ++l) {
            if (!running[l])
                continue;
            const WaterBudget budget = year[l]->Finish();
            // Warnings go out before the budget check, so a run that fails the check still reports
            // them.
            WarnOfYear(budget, place, *runs[l]->diagnostics);
            if (auto failure = CheckWaterBudget(budget, layerCount)) {
                fail(l, place, std::move(*failure));
                continue;
            }
            Simulation& simulation = simulations[l];
            BudgetYear& out = simulation.years.emplace_back();
            out.climateTitle = climate.title;
            // The run's own startYear counts for the first block only. Later blocks take the year
            // in their title or else the one after the previous block's: 1990 is followed by 1991.
            // A lane still running has an entry for every earlier year, so k - 1 exists.
            if (k == 0)
                out.startYear = BudgetStartYear(climate.title, runs[l]->startYear, climate.monthLength[1],
                                                climate.startMonth);
            else
                out.startYear = TitleYear(climate.title).value_or(simulation.years[k - 1].startYear + 1);
            out.startMonth = climate.startMonth;
            out.monthLabels = MonthLabels(climate, out.startYear);
            out.budget = budget;
            out.endState = states[l];
            out.days = std::move(yearDays[l]);
        }
    }
    for (std::size_t l = 0; l < lanes; ++l)
        if (running[l])
            runs[l]->result = std::move(simulations[l]);
}

} // namespace quilvan::batched
