#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quilvan {

// A decimal number held exactly as its digits: value = digits x 10^exponent.
// Working on the digits rather than on a double means that "2.0005" rounds
// to 2.001, as a user reading the text expects, and not to whatever the
// nearest binary fraction happens to give.
struct DecimalText {
    bool negative = false;
    std::string digits; // at least one digit, no sign
    int exponent = 0;
};

// The one grammar of a number in the data file, for the engine, for the
// batch tool's values and plans: the whole item is an optional sign, digits
// with an optional decimal point (at least one digit in all) and an optional
// exponent (E or e, optional sign, digits). Anything else is no number:
// blanks, "N/A", "1,5", "0x10", "inf", "nan", "". No locale changes it.
bool IsDecimalNumber(std::string_view item);

// The item as the nearest double when IsDecimalNumber, else std::nullopt;
// also std::nullopt for a number too large for a double ("1e400"). One too
// small for a double reads as 0 with its sign ("-1e-400" is -0).
std::optional<double> ReadDecimalNumber(std::string_view item);

// The whole item as a decimal number held as its digits, for exactly the
// items IsDecimalNumber takes.
std::optional<DecimalText> ParseDecimalText(std::string_view item);

// The number rounded to the given count of decimals, halves away from zero,
// at least one digit before the point, no thousands separators, no sign on a
// value that rounds to zero. Exponents beyond +/-400 are not expanded:
// RoundDecimal then returns std::nullopt and callers keep the text.
std::optional<std::string> RoundDecimal(const DecimalText& number, int decimals);

// The data file's reformatting: an item that is a decimal number becomes that
// number with three decimals (12.5 -> 12.500, .5 -> 0.500, -3 -> -3.000,
// 7.12345 -> 7.123); any other item stays as it is.
std::string ReformatThreeDecimals(std::string_view item);

// Plain number text: an item that is a number becomes its plain text, without
// trailing zeros after the point and without leading zeros (3.0 and 03 give
// 3, 1.50 gives 1.5, 1E3 gives 1000); any other item stays as it is.
std::string PlainNumberText(std::string_view item);

// A double written with a fixed count of decimals, halves away from zero on
// its shortest decimal form (the digits a user would see), so 0.125 gives
// 0.13 with two decimals although the binary value is a hair below.
// decimals is 0 or more.
std::string FormatFixed(double value, int decimals);

// FormatFixed appended to out, without a temporary text: for writers that
// build a large file field by field. With minWidth the text is right-aligned:
// blanks go before it up to minWidth characters.
void AppendFixed(std::string& out, double value, int decimals, int minWidth = 0);

// The same written at first, in the way of std::to_chars: returns the end of
// the text, or nullptr (and nothing written) when [first, last) is too short.
char* FormatFixedTo(char* first, char* last, double value, int decimals, int minWidth = 0);

// Two decimals, as the climate grid shows its cells.
inline std::string FormatTwoDecimals(double value)
{
    return FormatFixed(value, 2);
}

// The plain text of a double: its shortest decimal form that reads back as
// the same double, without exponent, trailing zeros or leading zeros.
std::string NumberText(double value);

} // namespace quilvan
