// Soil layer: relative saturation and unsaturated conductivity K = Ks Se^eta, and the constants of a layer
// that the soil water loop reads.
// Units: water in cm, conductivity in cm d-1, suction in cm of water.
// After Brooks and Corey (1964) and Campbell (1974); the engine model's section 1.3.

#include "processes/soil_layer.h"

#include <algorithm>
#include <cmath>

namespace quilvan {

double Layer::Conductivity(double water) const
{
    const double se = Saturation(water);
    // The exponents the soil loop is compiled for, written out (the same
    // products as the loop of squarings).
    switch (wholeExponent) {
    case 11:
        return satConductivity * FixedWholePower<11>(se);
    case 10:
        return satConductivity * FixedWholePower<10>(se);
    case 0:
        return satConductivity * std::pow(se, exponent);
    default:
        return satConductivity * WholePower(se, wholeExponent);
    }
}

std::vector<Layer> MakeLayers(const ModelParameters& p)
{
    std::vector<Layer> layers;
    for (const SoilLayer& soil : p.layers) {
        Layer layer{};
        layer.thickness = soil.thickness;
        layer.porosity = soil.porosity;
        layer.residual = p.residualWater;
        layer.satConductivity = soil.satConductivity;
        layer.exponent = p.conductivityExponent;
        const double eta = p.conductivityExponent;
        layer.wholeExponent = eta == std::trunc(eta) && eta >= 1 && eta <= 64 ? static_cast<int>(eta) : 0;
        layer.poreSpan = soil.porosity - p.residualWater;
        layer.perThickness = 1.0 / soil.thickness;
        layer.perPoreSpan = 1.0 / layer.poreSpan;
        layer.fullWater = soil.porosity * soil.thickness;
        layer.residualWater = p.residualWater * soil.thickness;
        layer.retention = &soil.retention;
        layer.fieldCapacity = soil.fieldCapacity;
        layer.fieldCapacitySuction = soil.retention.Suction(soil.fieldCapacity);
        const auto limitAt = [&](double suction) {
            return std::max(p.residualWater, soil.retention.WaterContentAt(suction)) * soil.thickness;
        };
        const double summer = p.summer.suctionAtMaxRes;
        const double winter = p.winter.suctionAtMaxRes;
        layer.limitWater[0] = limitAt(summer);
        // Mostly one suction for both seasons: the bisection is not done twice.
        layer.limitWater[1] = winter == summer ? layer.limitWater[0] : limitAt(winter);
        layer.cachedWater = std::numeric_limits<double>::quiet_NaN();
        layers.push_back(layer);
    }
    return layers;
}

} // namespace quilvan
