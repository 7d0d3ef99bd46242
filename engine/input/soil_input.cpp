/*
 * Reads the soil of the site into the model parameters, from the number of layers to the daily
 * sub-steps. It goes through the layers twice, because the limit for residual water is the
 * smallest porosity of them all, and each retention curve needs both its layer's porosity and that
 * residual water. The cleaned tables are kept between the two passes. Values the model cannot do
 * without stop the reading with a failure in the reader, while many others are replaced by a
 * default with a warning.
 */
#include "input/soil_input.h"

#include "data/data_file.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

namespace {

// Field capacity's default: the water content at a third of a bar.
constexpr double kFieldCapacitySuction = 340.0;

// What the first pass keeps of a layer's table for the second. largestTheta stays 0 when no pair
// is usable.
struct LayerTable {
    CleanedRetentionTable table;
    double largestTheta = 0;
};

// layer counts from 1, while the data set's arrays are indexed by slot first and then by layer
// from 0. Pairs are passed on as read; CleanRetentionTable does the sorting out, and its findings
// become the warnings here.
LayerTable ReadRetentionTable(FieldReader& reader, const InputDataSet& dataSet, int layer, int pairCount,
                              bool countGiven)
{
    const auto i = static_cast<std::size_t>(layer - 1);
    std::vector<RetentionPair> pairs;
    for (int j = 0; j < pairCount; ++j) {
        const auto slot = static_cast<std::size_t>(j);
        pairs.push_back(
            {reader.Number(dataSet.SoilWater[slot][i]), reader.Number(dataSet.SoilWaterPotential[slot][i])});
    }
    LayerTable result{CleanRetentionTable(pairs), 0};
    const auto& table = result.table;
    const std::string subject = "layer " + std::to_string(layer) + " soil water table";
    // Without a usable count every slot is read, and unused ones are then expected to be empty, so
    // dropped pairs are worth a warning only when the count was given.
    if (countGiven && table.dropped > 0)
        reader.Warn(kRetentionTable,
                    subject + ": " + std::to_string(table.dropped) +
                        " pairs missing a value or with a water content outside [0, 1] are left out");
    if (table.duplicates > 0)
        reader.Warn(kRetentionTable, subject + ": " + std::to_string(table.duplicates) +
                                         " pairs repeat a water content; the first of each is used");
    if (table.mixedSigns)
        reader.Warn(kRetentionTable,
                    subject + ": the potentials have mixed signs; their sizes are used as suction");
    if (table.madeMonotone)
        reader.Warn(kRetentionTable,
                    subject +
                        ": suction rises with water content somewhere; it is held at the running minimum");
    // Only the warning is given here. The curve is built in the second pass from these same
    // points.
    if (table.points.size() < 2)
        reader.Warn(kRetentionTable, subject + ": fewer than 2 usable pairs; using the default curve "
                                               "(Brooks-Corey, 20 cm, lambda 0.25)");
    // Looks at every point and so does not depend on the order of the table.
    for (const auto& point : table.points)
        result.largestTheta = std::max(result.largestTheta, point.theta);
    return result;
}

} // namespace

// A false return follows a failure recorded in the reader, and p may then be partly filled.
bool ReadSoilLayers(FieldReader& reader, const InputDataSet& ds, ModelParameters& p)
{
    const Field countField = SiteField(ds, &InputDataSet::SoilLayerCount);
    const auto count = reader.WholePart(kLayerCount, countField);
    if (!count) {
        reader.Fail(kLayerCount,
                    reader.MissingText(countField) + ": the number of soil layers (1..5) is required");
        return false;
    }
    // Checked before the cast to int and the resize below, which both rely on a small positive
    // count.
    if (*count < 1 || *count > kMaxLayers) {
        reader.Fail(kLayerCount, "SoilLayerCount " + Quoted(ds.SoilLayerCount) + ": must be in 1..5");
        return false;
    }
    const int n = static_cast<int>(*count);

    const Field pairCountField = SiteField(ds, &InputDataSet::SwpValueCount);
    const auto pairCount = reader.WholePart(kRetentionTable, pairCountField);
    // A count that cannot be used is no failure. With 5, the first five slots are read; with 2, or
    // with none, all slots are read and the cleaning drops what is incomplete.
    const bool pairCountGiven = pairCount && *pairCount >= 3 && *pairCount <= kSoilWaterSlots;
    if (!pairCountGiven)
        reader.Warn(kRetentionTable, (pairCount ? "SwpValueCount " + Quoted(ds.SwpValueCount) + " is not 3..9"
                                                : reader.MissingText(pairCountField)) +
                                         ": using every pair present in the soil water tables");
    const int pairs = pairCountGiven ? static_cast<int>(*pairCount) : kSoilWaterSlots;

    p.layers.resize(static_cast<std::size_t>(n));
    std::vector<LayerTable> tables;
    // Starts at 1, the open upper end of the porosity range, so the first layer's porosity already
    // replaces it.
    double smallestPorosity = 1;
    for (int layer = 1; layer <= n; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        SoilLayer& soil = p.layers[i];
        const Field thickness = LayerField(ds, &InputDataSet::LayerThickness, layer);
        const Range thicknessRange = OpenLow(0, 1e4, "cm");
        // Read with Value and not with Real because thickness has no default: a missing one ends
        // the reading.
        const auto thicknessValue = reader.Value(thickness);
        if (!thicknessValue) {
            reader.Fail(kThickness, reader.MissingText(thickness) + ": every layer needs its thickness in " +
                                        thicknessRange.Text());
            return false;
        }
        if (!thicknessRange.Contains(*thicknessValue)) {
            reader.FailRange(kThickness, thickness, thicknessRange);
            return false;
        }
        soil.thickness = *thicknessValue;

        tables.push_back(ReadRetentionTable(reader, ds, layer, pairs, pairCountGiven));
        // The default must not lie below a water content in the layer's own table. A largest
        // content of 0.52 gives 0.52, one of 0.38 gives 0.45, and an empty table gives 0.45.
        const double defaultPorosity = std::max(0.45, tables.back().largestTheta);
        const Field porosity = LayerField(ds, &InputDataSet::Porosity, layer);
        soil.porosity = reader.Real(kPorosity, porosity, {0, 1, true, true, ""}, defaultPorosity,
                                    "the larger of 0.45 and the table's largest water content");
        // Real hands back a number even when it has recorded a failure, so this is asked before
        // the porosity is used further.
        if (reader.Failed())
            return false;
        smallestPorosity = std::min(smallestPorosity, soil.porosity);
    }

    const Field residual = SiteField(ds, &InputDataSet::ResidualWater);
    // 0 is allowed, but the upper end is open, so residual water stays below the porosity of every
    // layer. With porosities 0.45 and 0.40, 0.39 is accepted and 0.40 is not.
    p.residualWater = reader.Real(kResidual, residual, {0, smallestPorosity, false, true, ""}, 0.0);
    if (reader.Failed())
        return false;

    for (int layer = 1; layer <= n; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        SoilLayer& soil = p.layers[i];
        // Must come before field capacity, whose default is read off this curve.
        soil.retention = RetentionCurve(tables[i].table.points, soil.porosity, p.residualWater);
        // Asked only when it is used: 60 steps of bisection on the curve.
        const auto defaultCapacity = [&] { return soil.retention.WaterContentAt(kFieldCapacitySuction); };
        const Field capacity = LayerField(ds, &InputDataSet::FieldCapacity, layer);
        const auto capacityValue = reader.Value(capacity);
        // Both ends are open. With residual water 0.05 and porosity 0.45, a field capacity of 0.45
        // counts as outside. Such a value does not stop the run: it is replaced by the default
        // with a warning.
        const Range capacityRange{p.residualWater, soil.porosity, true, true, ""};
        const std::string capacityWhy = "the water content at 340 cm suction";
        if (!capacityValue) {
            soil.fieldCapacity = defaultCapacity();
            reader.WarnDefault(kFieldCapacity, capacity, soil.fieldCapacity, "", capacityWhy);
        } else if (!capacityRange.Contains(*capacityValue)) {
            soil.fieldCapacity = defaultCapacity();
            reader.Warn(kFieldCapacity, capacity.Subject() + " " + Quoted(capacity.Text()) + " is outside " +
                                            capacityRange.Text() + ": using " + Short(soil.fieldCapacity) +
                                            " (" + capacityWhy + ")");
        } else {
            soil.fieldCapacity = *capacityValue;
        }

        // Water contents are fractions, and initial water is a depth in cm, hence the thickness. A
        // 20 cm layer with field capacity 0.3 and porosity 0.45 holds 6 cm and 9 cm.
        const double capacityWater = soil.fieldCapacity * soil.thickness;
        const double fullWater = soil.porosity * soil.thickness;
        const Field initial = LayerField(ds, &InputDataSet::InitialWater, layer);
        // For that layer a missing value becomes 6 cm, 10 is cut to 9 with a warning, and -1 is a
        // failure, as no layer can hold less than nothing.
        const auto initialValue = reader.Value(initial);
        if (!initialValue) {
            reader.WarnDefault(kInitialWater, initial, capacityWater, "cm", "field capacity times thickness");
            soil.initialWater = capacityWater;
        } else if (*initialValue < 0) {
            reader.Fail(kInitialWater, initial.Subject() + " " + Quoted(initial.Text()) +
                                           ": must be in [0, " + Short(fullWater) + "] cm");
            return false;
        } else if (*initialValue > fullWater) {
            reader.Warn(kInitialWater, initial.Subject() + " " + Quoted(initial.Text()) +
                                           " is more than the layer holds at saturation: using " +
                                           Short(fullWater) + " cm");
            soil.initialWater = fullWater;
        } else {
            soil.initialWater = *initialValue;
        }

        soil.satConductivity =
            reader.Real(kSatConductivity, LayerField(ds, &InputDataSet::SatConductivity, layer),
                        Closed(0, 1e5, "cm/d"), 10.0);
        // Ends the pass at the first layer that fails, before the next one is read.
        if (reader.Failed())
            return false;
    }

    // The default follows from the lambda of the default retention curve: 3 + 2/0.25 = 11.
    p.conductivityExponent = reader.Real(kExponent, SiteField(ds, &InputDataSet::UnsatConductivityExponent),
                                         OpenLow(0, 50), 11.0, "Brooks-Corey 3 + 2/lambda with lambda 0.25");

    const Field increments = SiteField(ds, &InputDataSet::ConductivityIncrements);
    // Each branch leaves p.subSteps between 1 and 1440. A missing value or 0 gives 24, 2000 gives
    // 1440, and the cast to int is reached only by a number already within those limits.
    const auto incrementValue = reader.WholePart(kIncrements, increments);
    if (!incrementValue) {
        reader.WarnDefault(kIncrements, increments, 24, "sub-steps a day");
        p.subSteps = 24;
    } else if (*incrementValue < 1) {
        reader.Warn(kIncrements, "ConductivityIncrements " + Quoted(ds.ConductivityIncrements) +
                                     " is below 1: using 24 sub-steps a day");
        p.subSteps = 24;
    } else if (*incrementValue > 1440) {
        reader.Warn(kIncrements, "ConductivityIncrements " + Quoted(ds.ConductivityIncrements) +
                                     " is above 1440: using 1440 sub-steps a day");
        p.subSteps = 1440;
    } else {
        p.subSteps = static_cast<int>(*incrementValue);
    }
    return true;
}

} // namespace quilvan
