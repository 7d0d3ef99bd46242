#pragma once

#include <array>

namespace quilvan {

// Everything the model did on one day: the fluxes the budget adds up and the
// diagnostics the daily file and the tests read. Amounts in cm.
struct DayRecord {
    int record = 0;    // 1-based, in simulation order
    int month = 0;     // simulation month 1..12
    int dayOfYear = 0; // J
    bool summer = false;
    double leafArea = 0;
    double tiltFactor = 1;
    double netRadiation = 0;
    int subSteps = 0;    // N_d
    int cappedLayer = 0; // the layer that would have needed more sub-steps than the cap, or 0
    double rain = 0;
    double throughfall = 0;
    double interceptET = 0;
    double canopyStore = 0; // C at the end of the day
    double infiltration = 0;
    double runoff = 0;
    double soilEvap = 0;
    std::array<double, 5> uptake{};        // by layer; beyond layer 2 only with roots in every layer
    std::array<double, 4> interfaceFlux{}; // down across the bottom of layers 1..4
    double drainage = 0;           // down out of the bottom layer; negative when a water table lifts water
    double waterTableFlux = 0;     // the same through the link to a water table, 0 without one
    int leafOutDay = 0;            // the year's leaf-out start (J_a, or from warmth J_a*; 0: none that year)
    std::array<double, 5> water{}; // W_i at the end of the day
    double soilStorage = 0;
    bool operator==(const DayRecord&) const = default;
};

} // namespace quilvan
