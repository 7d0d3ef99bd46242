#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quilvan {

// A field and the range a plan or a fit moves it in: "Slope=5:30", or
// "log:SatConductivity[2]=1:1000" for a range spread evenly over the
// logarithm (fields that span orders of magnitude). The name is the slot's
// as --set writes it; the caller finds the slot.
struct FieldRange {
    std::string name;
    double low = 0;
    double high = 1;
    bool log = false;
};

// Reads the option's text. LOW and HIGH are finite numbers with LOW below
// HIGH, and above zero for a log range; the problem quotes the text.
std::expected<FieldRange, std::string> ParseFieldRange(std::string_view text);

// The value at u (0 at LOW, 1 at HIGH), evenly in the value or in its
// logarithm; and back.
double RangeValue(const FieldRange& range, double u);
double RangeUnit(const FieldRange& range, double value);

// "log:SatConductivity[2]=1:1000" again, the numbers as their shortest text.
std::string FieldRangeText(const FieldRange& range);

// The data file holds three decimals: the value as the reader stores it
// (halves away from zero), and that text's value.
std::string DataFileText(double value);
double DataFileValue(double value);
inline constexpr double kDataFileStep = 0.001;

} // namespace quilvan
