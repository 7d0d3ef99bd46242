/*
 * Fills fixed texts into a caller's data set in place: "N/A" for the per-layer soil slots, and the
 * five water constants. LayerTitle and LayerExtraLine are not among the reset slots, so they keep
 * what they held.
 */
#include "data/input_data_set.h"

namespace quilvan {

void ResetDataSet(InputDataSet& dataSet)
{
    for (auto& slot : dataSet.SoilWater)
        slot.fill(NotAvailableText);
    for (auto& slot : dataSet.SoilWaterPotential)
        slot.fill(NotAvailableText);
    dataSet.Porosity.fill(NotAvailableText);
    dataSet.SatConductivity.fill(NotAvailableText);
    dataSet.LayerThickness.fill(NotAvailableText);
    dataSet.InitialWater.fill(NotAvailableText);
    dataSet.FieldCapacity.fill(NotAvailableText);
}

void SetBuiltInWaterConstants(InputDataSet& dataSet)
{
    dataSet.SurfaceTension = "73.490";
    dataSet.WaterDensity = "0.999";
    dataSet.WaterViscosity = "0.01138";
    dataSet.WaterTemperature = "15.0";
    dataSet.Gravity = "980.0";
}

} // namespace quilvan
