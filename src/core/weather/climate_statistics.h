#pragma once

#include "common/error.h"

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace quilvan {

// The figures of one calendar month that drive the weather generator, in the
// data file's units (C degrees, langleys per day, millibars, m/s, cm).
struct MonthlyClimate {
    double meanTemperature = 0.0;        // Tmean
    double temperatureSd = 0.0;          // Tsd: of the daily anomaly
    double dryMinusWetTemperature = 0.0; // Tdry-Twet: mean of dry days minus mean of wet days
    double temperatureLag1 = 0.0;        // Tlag1: day-to-day correlation of the anomaly
    double radiation = 0.0;              // Rad(ly/d)
    double radiationDryRatio = 1.0;      // Rad_dry/mean
    double radiationWetRatio = 1.0;      // Rad_wet/mean
    double vapourPressure = 0.0;         // Vap(mb)
    double vapourDryRatio = 1.0;         // Vap_dry/mean
    double vapourWetRatio = 1.0;         // Vap_wet/mean
    double windSpeed = 0.0;              // Wind(m/s)
    double windSd = 0.0;                 // Wind_sd
    double wetAfterWet = 0.0;            // P(W|W)
    double wetAfterDry = 0.0;            // P(W|D)
    double wetDayMean = 0.0;             // Wet_mean(cm): mean rainfall of a wet day
    double wetDaySd = 0.0;               // Wet_sd(cm)
};

// A station's statistics: months[0] is January.
struct ClimateStatistics {
    std::array<MonthlyClimate, 12> months{};
};

// One figure of a month: its column name in the header (the unit is part of
// the name), what it is, and the values it may take. The bounds are the
// physical ones, or for the means the ranges the engine accepts for the
// daily values; an open bound is itself refused.
struct ClimateFigure {
    double MonthlyClimate::*field;
    const char* column;
    const char* meaning;
    double low;
    double high;
    bool lowOpen = false;
    bool highOpen = false;
};

// The sixteen figures in the order of the header, after its first column
// "month".
const std::array<ClimateFigure, 16>& ClimateFigures();

// Reads a statistics file: the header line ("month" and the sixteen column
// names, separated by blanks or tabs), then twelve rows, one per month 1 to
// 12 in order, each the month number and the sixteen figures. Blank
// lines are skipped; lines may end in CR LF, LF or CR. A file that breaks
// this, or holds a figure outside its range (a probability outside 0..1, a
// negative standard deviation, ...), is refused with an Error naming the
// file, the line and the problem.
std::expected<ClimateStatistics, Error> ReadClimateStatistics(const std::string& path);

// The same for a file's text; path only names the file in errors.
std::expected<ClimateStatistics, Error> ParseClimateStatistics(std::string_view text,
                                                               const std::string& path);

// The long-run share of wet days of a two-state Markov chain with these
// transition probabilities. A chain that never changes state (P(W|W) 1,
// P(W|D) 0) has no single long-run share; it counts as dry.
double WetDayShare(double wetAfterWet, double wetAfterDry);

} // namespace quilvan
