#pragma once

#include "weather/climate_statistics.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quilvan {

// One generated day, in the data file's units. Every value is already rounded
// to the two decimals it is written with, and the bounds below hold for the
// rounded values: rainfall 0 on a dry day and 0.01 to 100 cm on a wet one;
// radiation from 0 to clearSkyRadiation; vapour pressure above 0 and at most
// the saturation vapour pressure of the written temperature; temperature
// -60 to 60 C; wind 0 to 60 m/s (the ranges the engine accepts).
struct DailyWeather {
    int month = 1; // 1..12
    int day = 1;   // 1..31
    bool wet = false;
    double rainfall = 0.0;          // cm
    double radiation = 0.0;         // langleys per day
    double vapourPressure = 0.0;    // millibars
    double temperature = 0.0;       // C degrees
    double windSpeed = 0.0;         // m/s
    double clearSkyRadiation = 0.0; // langleys per day, the day's upper bound
};

// Gregorian calendar.
bool IsLeapYear(int year);
std::array<int, 12> MonthLengths(int year);

// Clear-sky solar radiation in langleys per day at a latitude in degrees on
// day dayOfYear of a year of daysInYear days: 0.75 times the radiation at the
// top of the atmosphere, the sea-level clear-sky fraction of FAO-56.
double ClearSkyRadiation(double latitude, int dayOfYear, int daysInYear);

// Saturation vapour pressure over water in millibars at a temperature in C
// degrees (the FAO-56 Tetens form the engine uses).
double SaturationVapourPressureMillibars(double temperature);

// The figures each day of the year is generated from, January 1 first: every
// figure interpolated linearly between mid-month values (the year wrapping
// round from December to January), the mid-month values chosen so that each
// month's average of the daily figures is the month's figure; then kept
// inside the bounds the statistics file allows for it.
std::vector<MonthlyClimate> DailyFigures(const ClimateStatistics& statistics, int year);

// One calendar year of daily weather, January 1 first, by a Richardson-type
// generator:
// - occurrence by a first-order Markov chain on P(W|W) and P(W|D);
// - wet-day rainfall from a gamma distribution with the wet-day mean and
//   standard deviation;
// - temperature as the mean plus an AR(1) anomaly (standard deviation Tsd,
//   lag-1 correlation Tlag1), shifted up on dry days and down on wet days so
//   that dry minus wet is Tdry-Twet and the mean stays Tmean;
// - radiation and vapour pressure as the mean times the dry-day or wet-day
//   ratio times a random factor of mean 1 and standard deviation 0.1;
//   vapour pressure also follows the temperature anomaly as air of steady
//   relative humidity would (a factor of mean 1), and is capped at
//   saturation; radiation is capped at clear sky;
// - wind from a gamma distribution with the wind mean and standard deviation.
// Every figure varies smoothly through the year (DailyFigures), so nothing
// jumps on the first of a month. The same statistics, latitude, year and seed
// give the same days on every platform.
std::vector<DailyWeather> GenerateWeatherYear(const ClimateStatistics& statistics, double latitude, int year,
                                              std::uint64_t seed);

} // namespace quilvan
