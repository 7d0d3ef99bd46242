#pragma once

#include "data/input_data_set.h"

#include "input/diagnostics.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quilvan {

// A text read strictly as a number: surrounding blanks allowed, the rest a
// decimal number in the data file's grammar (ReadDecimalNumber) that a
// double holds; anything else ("N/A", "", "0x10", "inf") is missing.
std::optional<double> StrictNumber(std::string_view text);

// Message codes of the input; the hundreds digit is the exit status.
enum InputCode : int {
    kLayerCount = 201,
    kThickness = 301,
    kPorosity,
    kResidual,
    kFieldCapacity,
    kInitialWater,
    kSatConductivity,
    kExponent,
    kRetentionTable,
    kIncrements,
    kAspect,
    kSlope,
    kLatitude,
    kAirPressure,
    kSpecificHeat,
    kLeafLength,
    kCanopyCover,
    kRootPercent,
    kRootArea,
    kSoilHeat,
    kBarkStorage,
    kSeasonDays,
    kInterception,
    kLeafArea,
    kLeafDates,
    kStomatalRes,
    kConvLatentRatio,
    kAlbedo,
    kPotentialAtMaxRes,
    kRxuCurve,
    kLitterResistance,
    kMonthLengths = 401,
    kRecordCount,
    kTemperatureColumn,
    kStartMonth,
    kRainfall,
    kRadiation,
    kVapour,
    kTemperature,
    kWind,
    // An error where W404 is the start month's warning.
    kBlockCount = 404,
};

// A number as the messages show it: "%.6g".
std::string Short(double value);

struct Range {
    double low;
    double high;
    bool lowOpen;
    bool highOpen;
    std::string unit;

    bool Contains(double v) const
    {
        return (lowOpen ? v > low : v >= low) && (highOpen ? v < high : v <= high);
    }
    std::string Text() const;
};

Range Closed(double low, double high, std::string unit = "");
Range OpenLow(double low, double high, std::string unit = "");

// A field as the messages name it: "layer 2 Porosity" or "AirPressure".
struct Field {
    std::string_view name; // the field registry's
    const std::string* text;
    int layer = 0;

    std::string Subject() const
    {
        return (layer ? "layer " + std::to_string(layer) + " " : "") + std::string(name);
    }
    std::string_view Text() const { return *text; }
};

// A field of the data set, named as the data set's field registry names it.
Field SiteField(const InputDataSet& ds, std::string InputDataSet::*member);
Field LayerField(const InputDataSet& ds, LayerTexts InputDataSet::*member, int layer);
Field LayerField(const InputDataSet& ds, RootTexts InputDataSet::*member, int layer);

// The numbers of a data set's texts, kept for the next run on the same
// data set: a sweep's rows change a few of its hundred fields, and reading
// them all again was 3 % of a run. An entry is found by where its
// text lives and used only while that text is the same, so a text changed
// or moved is read afresh.
class NumberMemo {
public:
    std::optional<double> Number(const std::string& text);

private:
    struct Entry {
        std::uintptr_t where = 0;
        std::string text;
        std::optional<double> value;
    };
    static constexpr std::size_t kEntries = 512;
    std::array<Entry, kEntries> m_entries;
};

// Reads fields with the policy of defaults and ranges. The first fatal
// problem is kept and later ones are not looked at: the user fixes one thing
// at a time, and every later value may depend on the one refused.
class FieldReader {
public:
    explicit FieldReader(Diagnostics& diagnostics, NumberMemo* numbers = nullptr)
        : m_diagnostics(diagnostics), m_numbers(numbers)
    {
    }

    bool Failed() const { return m_failure.has_value(); }
    const EngineFailure& Failure() const { return *m_failure; }

    void Fail(int code, std::string text);
    void Warn(int code, std::string text);

    // Put before the text of every later message ("climate block 2 "1962": "),
    // so that a message about one of several years says which one.
    void SetPlace(std::string place) { m_place = std::move(place); }

    std::optional<double> Value(const Field& field) const { return Number(*field.text); }
    // A text of the data set read as StrictNumber reads it.
    std::optional<double> Number(const std::string& text) const;

    // Why a value counts as missing, for the warning.
    std::string MissingText(const Field& field) const;

    void WarnDefault(int code, const Field& field, double value, const std::string& unit,
                     const std::string& why = "");
    void FailRange(int code, const Field& field, const Range& range);

    // A real value: missing gives the default with a warning, a value
    // outside the range is fatal.
    double Real(int code, const Field& field, const Range& range, double fallback,
                const std::string& why = "");

    // The integer part of a value, with a warning when there was more.
    std::optional<double> WholePart(int code, const Field& field);

    // A whole-number field with a fatal range.
    int Whole(int code, const Field& field, const Range& range, int fallback);

private:
    Diagnostics& m_diagnostics;
    NumberMemo* m_numbers;
    std::optional<EngineFailure> m_failure;
    std::string m_place;
};

// Summer and winter values of one quantity: a season without a value takes
// the other season's before the default.
std::array<double, 2> SeasonPair(FieldReader& reader, int code, const Field& summer, const Field& winter,
                                 const Range& range, double fallback);

// A pair that must not be inverted: a minimum above its maximum is swapped.
void OrderPair(FieldReader& reader, int code, const std::string& what, double& low, double& high);

} // namespace quilvan
