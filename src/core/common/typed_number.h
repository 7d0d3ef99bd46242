#pragma once

#include <expected>
#include <limits>
#include <string_view>

namespace quilvan {

// Why a typed text is not taken as a number.
enum class NumberRefusal {
    Empty,      // nothing but blanks
    NotANumber, // anything but one decimal number: "abc", "2,5", "0x10", "N/A", "1.5x"
    OutOfRange, // a decimal number beyond the largest magnitude allowed
};

// What a person typed where a number is needed, read the way the data file
// writes numbers and never by the locale: blanks around it are dropped, then
// an optional sign, digits with an optional point (at least one digit) and an
// optional exponent (E or e, optional sign, digits) make the whole text. A
// number too small for a double is 0. largest bounds the magnitude of the
// value; the default takes every finite double.
std::expected<double, NumberRefusal> TypedNumber(std::string_view text,
                                                 double largest = std::numeric_limits<double>::max());

} // namespace quilvan
