#pragma once

#include <array>
#include <optional>

// The optional processes a data file's model section switches on, in the
// engine's units. A process whose value is absent is off; with every one
// off the model is the one without the section.

namespace quilvan {

struct ModelOptions {
    std::optional<double> rootBeta;                         // beta, per cm: roots in every layer
    std::optional<double> waterTableDepth;                  // cm below the surface
    double bottomDrainFactor = 1;                           // f, 0 a closed bottom
    std::optional<std::array<double, 12>> temperatureRange; // degrees C, January to December
    std::optional<double> leafOutDegreeDays;                // degree days (C d)
    double degreeDayBase = 5;                               // degrees C
    std::optional<double> vpdHalf;                          // D0, kPa

    bool RootsInEveryLayer() const { return rootBeta.has_value(); }
    bool WaterTable() const { return waterTableDepth.has_value(); }
    bool LeafOutFromWarmth() const { return leafOutDegreeDays.has_value(); }
    bool DryAirStomata() const { return vpdHalf.has_value(); }
    // A range of 0 in every month changes nothing.
    bool TemperatureRange() const
    {
        if (!temperatureRange)
            return false;
        for (double r : *temperatureRange)
            if (r != 0)
                return true;
        return false;
    }
};

} // namespace quilvan
