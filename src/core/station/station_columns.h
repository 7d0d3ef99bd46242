#pragma once

#include "common/error.h"

#include <array>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilvan {

// What a column of a station table holds, told by its name.
enum class StationQuantity {
    Date,
    Precipitation,
    Radiation,
    VapourPressure,
    RelativeHumidity,
    Temperature,
    TemperatureMin,
    TemperatureMax,
    Wind,
};

// One understood column name: the name (lower case), what it holds, the
// unit as a user reads it, and how a value becomes the data file's unit:
// factor x value + offset. The data file's units are cm of precipitation,
// langleys (cal cm-2) of radiation a day, mbar of vapour pressure, degrees C,
// and m/s of wind; relative humidity stays in % until it becomes a vapour
// pressure.
struct StationUnit {
    std::string_view name;
    StationQuantity quantity;
    std::string_view unit;
    double factor = 1.0;
    double offset = 0.0;
};

// Every understood name, in the order the user guide lists them.
std::span<const StationUnit> StationUnits();

// The data file's unit of a quantity ("cm", "langley", "mbar", "%",
// "degrees C", "m/s"; empty for the date).
std::string_view DataFileUnit(StationQuantity quantity);

// "precipitation", "solar radiation", "vapour pressure", "relative
// humidity", "mean temperature", "minimum temperature", "maximum
// temperature", "wind speed", "date".
std::string_view QuantityText(StationQuantity quantity);

// A column of the table that is read: its name as the header writes it, its
// place (0-based) among the cells of a row, and its unit.
struct StationColumn {
    std::string name;
    int index = 0;
    StationUnit unit;
};

// The columns a header names: those read, in the order of the header, and
// the names of the others, which are not read (also those a better column
// makes needless: relative humidity beside a vapour pressure, the minimum
// and maximum temperature beside a mean when the humidity does not need
// them). An unnamed column is "(column N)".
struct StationColumns {
    std::vector<StationColumn> used;
    std::vector<std::string> ignored;

    // The column of a quantity, or nullptr when the table has none.
    const StationColumn* Find(StationQuantity quantity) const;
};

// Which columns of the header cells the table is read from. Refused (an
// Error with no file and no line; the caller adds them) when a quantity is
// named twice, when a name is a quantity without its unit ("temperature"),
// or when the date, the precipitation, the radiation, a humidity (vapour
// pressure, or relative humidity), a temperature (mean, or minimum and
// maximum together) or the wind is missing; the message says which names
// are understood.
std::expected<StationColumns, Error> FindStationColumns(std::span<const std::string> header);

} // namespace quilvan
