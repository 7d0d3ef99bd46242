#pragma once

// One run's year inside a batch: the scalar model's day (run/water_budget)
// cut at the soil step, which the batch takes for all of its runs at once.
// Before it, the day's processes up to the soil's demands and sub-steps;
// after it, the day's record, its checks and the budget's sums. Each makes
// the scalar run's operations in its order, so the budget is the scalar
// run's to the bit.

#include "batched/day_batch.h"
#include "input/model_input.h"
#include "processes/energy_partition.h"
#include "processes/interception.h"
#include "processes/leaf_area.h"
#include "processes/leaf_out.h"
#include "processes/net_radiation.h"
#include "processes/soil_layer.h"
#include "processes/soil_water.h"
#include "run/water_budget.h"

#include <optional>
#include <vector>

namespace quilvan::batched {

// A day of the year as the scalar run counts it.
struct DayPlace {
    int record = 0; // 1-based
    int month = 0;  // simulation month
    int dayOfYear = 0;
};

// The days of a climate, month by month, in the order the scalar run takes them.
std::vector<DayPlace> DaysOf(const ClimateSeries& climate);

class LaneYear {
public:
    // state: the water the year starts from, which receives its end.
    LaneYear(const ModelInput& input, ModelState& state, BeamRatioTable& beamRatios);

    const std::vector<Layer>& Layers() const { return m_layers; }
    std::vector<double>& Water() { return m_water; }

    // The link to the water table this run's bottom drains to, made by the
    // batch (a thread's one link would not serve runs that differ).
    void SetWaterTable(const WaterTableLink* link) { m_waterTable = link; }
    // Where each day's record goes once the day is done, as the scalar run
    // keeps them with keepDays; none: nowhere.
    void KeepDays(std::vector<DayRecord>* days) { m_days = days; }

    void OpenMonth(int month);
    // This run's constants in lane `lane` of the batch's processes.
    void SetConstants(ProcessBatch& batch, std::size_t lane) const;
    // The day up to its processes: what is this run's alone and not
    // arithmetic (its leaf area, its sun and slope, the suctions of its
    // curves, Beer's law) put into its lane.
    void PrepareDay(const DayPlace& place, const DayWeather& weather, ProcessBatch& batch, std::size_t lane);
    // The day after the batch's processes: its demands on the soil and its
    // season; the sub-steps the batch counts (DaySubStepsBatch) and gives
    // with SetSteps.
    struct SoilDay {
        SoilDemand demand;
        std::size_t season = 0;
        int steps = 0;
    };
    SoilDay DemandOfDay(const ProcessBatch& batch, std::size_t lane);
    void SetSteps(SoilDay& soil, int steps, int cappedLayer)
    {
        soil.steps = steps;
        m_cappedLayer = cappedLayer;
    }
    // The soil step on the scalar loop, for a day the batch does not take.
    void ScalarSoilDay(const SoilDay& soil);
    // The day after its soil step, whose fluxes the batch has put in the
    // day's record (Record()); a failed check ends the run.
    std::optional<EngineFailure> EndDay();
    DayRecord& Record() { return m_day; }
    void CloseMonth(int month);
    // The year's budget, its blocks closed and derived.
    WaterBudget Finish();

private:
    double SoilStorage() const;
    void OpenBlock(BudgetBlock& block) const;
    void CloseBlock(BudgetBlock& block) const;
    std::optional<EngineFailure> CheckDay(const DayRecord& day) const;

    const ModelInput& m_input;
    const ModelParameters& m_p;
    std::vector<Layer> m_layers;
    std::vector<double>& m_water;
    double& m_canopy;
    const int m_yearLength;
    const LeafSeason m_leafSeason;
    const RadiationSite m_radiation;
    const EnergySite m_energy;
    const CanopyStorage m_storage;
    BeamRatioTable& m_beamRatios;
    const WaterTableLink* m_waterTable = nullptr;
    std::vector<DayRecord>* m_days = nullptr;
    WaterBudget m_budget;
    DayRecord m_day;
    const DayWeather* m_weather = nullptr;
    LeafDay m_leafDay;
    std::size_t m_season = 0;
    RadiationDay m_radiationDay;
    InterceptionDay m_canopyDay;
    int m_cappedLayer = 0;
};

} // namespace quilvan::batched
