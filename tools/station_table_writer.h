#pragma once

// Writes daily station tables as a national weather service publishes them:
// a few lines describing the station, one header line, a row a day, the
// values at the resolution such a service gives (0.1 mm, 0.1 degrees, whole
// percent). The weather is made up here, from a fixed seed, with its own
// small generator, so the tables are the same on every machine and share no
// code with the reader they test.

#include <chrono>
#include <string>
#include <vector>

namespace quilvan::station_fixture {

// One day as measured, in the service's metric units and resolution.
struct StationRecord {
    std::chrono::year_month_day date;
    int tmaxTenths = 0;          // 0.1 degrees C
    int tminTenths = 0;          // 0.1 degrees C
    int tmeanTenths = 0;         // 0.1 degrees C
    int precipitationTenths = 0; // 0.1 mm
    int radiationTenths = 0;     // 0.1 MJ m-2 in the day
    int humidityPercent = 0;     // relative humidity, %
    int windTenths = 0;          // 0.1 m/s, at 10 m
    int snowDepthCm = 0;
};

enum class UnitFamily {
    Metric,  // mm, MJ m-2, degrees C, %, m/s at 10 m
    Imperial // in, langley, degrees F, mbar (vapour pressure), mph at 10 m
};

struct StationTableLayout {
    int firstYear = 1981;
    int years = 40;
    UnitFamily units = UnitFamily::Metric;
    char delimiter = ';';
    bool decimalComma = false;
    bool crLf = true;
    bool isoDates = true;                             // else DD.MM.YYYY
    std::vector<std::chrono::year_month_day> leftOut; // days without a row: a gap
    unsigned long long seed = 20240611;
};

// The days of the layout, one a day from January 1 of firstYear to
// December 31 of the last year, the left-out days among them.
std::vector<StationRecord> StationRecords(const StationTableLayout& layout);

// The table's text.
std::string StationTableText(const StationTableLayout& layout);

} // namespace quilvan::station_fixture
