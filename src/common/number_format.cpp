/*
 * Formats numbers by working on their decimal digits as text, so no binary arithmetic disturbs the
 * rounding. ParseDecimalText splits a text into sign, digits and a power of ten; RoundDecimal and
 * PlainNumberText turn such parts back into text without an exponent. Doubles enter the same path
 * through their shortest scientific form from std::to_chars. A text that does not parse is handed
 * back unchanged by the two functions that reformat text.
 */
#include "common/number_format.h"

#include <charconv>
#include <cmath>

namespace quilvan {

namespace {

// Bounds how many zeros an exponent can add to the output. The shortest form of a finite double
// stays within it, with powers of ten from about -324 to 308.
constexpr int kExponentLimit = 400;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Zero comes back as exactly "0", however many zeros it had, which lets callers detect it with one
// comparison.
std::string StripLeadingZeros(std::string digits)
{
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    return digits.substr(first);
}

// The shortest decimal form of a finite double as DecimalText.
std::optional<DecimalText> ShortestDecimal(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The longest shortest form, such as -2.2250738585072014e-308, takes 24 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return ParseDecimalText(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

} // namespace

// The value is digits x 10^exponent: "-1.5E+02" gives negative, digits "15" and exponent 2 - 1 =
// 1. The whole item must match, so a blank or trailing letter makes it fail, as does an E without
// digits.
std::optional<DecimalText> ParseDecimalText(std::string_view item)
{
    DecimalText number;
    std::size_t i = 0;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
        number.negative = item[i] == '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    int fractionDigits = 0;
    while (i < item.size() && IsDigit(item[i])) {
        number.digits += item[i++];
        ++mantissaDigits;
    }
    if (i < item.size() && item[i] == '.') {
        ++i;
        while (i < item.size() && IsDigit(item[i])) {
            number.digits += item[i++];
            ++mantissaDigits;
            ++fractionDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    long exponent = 0;
    if (i < item.size() && (item[i] == 'E' || item[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
            negativeExponent = item[i] == '-';
            ++i;
        }
        if (i >= item.size() || !IsDigit(item[i]))
            return std::nullopt;
        while (i < item.size() && IsDigit(item[i])) {
            // Further exponent digits are consumed but no longer counted, which keeps the value
            // below 1000000 and the arithmetic from overflowing.
            if (exponent < 100000)
                exponent = exponent * 10 + (item[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != item.size())
        return std::nullopt;
    number.exponent = static_cast<int>(exponent - fractionDigits);
    return number;
}

// Rounds halves away from zero on the decimal digits; decimals must be 0 or more. For 2.345 at 2
// decimals, digits "2345" and exponent -3 give shift -1, so the last 5 is dropped and "234" goes
// up to "235", giving "2.35".
std::optional<std::string> RoundDecimal(const DecimalText& number, int decimals)
{
    std::string digits = StripLeadingZeros(number.digits);
    // Scale so that the integer we want is digits x 10^shift.
    const long shift = static_cast<long>(number.exponent) + decimals;
    if (digits == "0") {
        // zero stays zero whatever its exponent
    } else if (shift >= 0) {
        if (number.exponent > kExponentLimit)
            return std::nullopt;
        digits.append(static_cast<std::size_t>(shift), '0');
    } else {
        const auto drop = static_cast<std::size_t>(-shift);
        // With more places to drop than there are digits, the value is below a tenth of the last
        // kept place and rounds to zero. An equal count still needs the test below: 0.6 at 0
        // decimals gives "1".
        if (drop > digits.size()) {
            digits = "0";
        } else {
            const bool roundUp = digits[digits.size() - drop] >= '5';
            digits.resize(digits.size() - drop);
            if (digits.empty())
                digits = "0";
            if (roundUp) {
                // The carry turns trailing nines into zeros. When it runs off the front a new 1 is
                // put there: 9.996 at 2 decimals goes from "999" to "1000" and prints "10.00".
                int i = static_cast<int>(digits.size()) - 1;
                while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
                    digits[static_cast<std::size_t>(i--)] = '0';
                if (i < 0)
                    digits.insert(digits.begin(), '1');
                else
                    ++digits[static_cast<std::size_t>(i)];
            }
            digits = StripLeadingZeros(digits);
        }
    }
    // A value that rounds to zero loses its sign, so -0.0004 at 3 decimals prints "0.000".
    const bool isZero = digits == "0";
    // Zeros in front guarantee a digit before the point: "5" at 3 decimals becomes "0005", then
    // "0.005".
    if (digits.size() < static_cast<std::size_t>(decimals) + 1)
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    std::string text = (number.negative && !isZero) ? "-" : "";
    text += digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) {
        text += '.';
        text += digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    }
    return text;
}

std::string ReformatThreeDecimals(std::string_view item)
{
    const auto number = ParseDecimalText(item);
    if (!number)
        return std::string(item);
    const auto rounded = RoundDecimal(*number, 3);
    return rounded ? *rounded : std::string(item);
}

// Writes the number without exponent or needless zeros: "1.500E+02" has digits "1500" and exponent
// -1, which reduce to "15" and 1 and print as "150". A negative zero gives "0".
std::string PlainNumberText(std::string_view item)
{
    auto number = ParseDecimalText(item);
    if (!number)
        return std::string(item);
    std::string digits = StripLeadingZeros(number->digits);
    if (digits == "0")
        return "0";
    int exponent = number->exponent;
    // Each zero removed raises the exponent by one, so the value stays the same.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (exponent > kExponentLimit || exponent < -kExponentLimit)
        return std::string(item);
    std::string text = number->negative ? "-" : "";
    if (exponent >= 0) {
        text += digits;
        text.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const auto fraction = static_cast<std::size_t>(-exponent);
        if (digits.size() <= fraction)
            digits.insert(0, fraction + 1 - digits.size(), '0');
        text += digits.substr(0, digits.size() - fraction);
        text += '.';
        text += digits.substr(digits.size() - fraction);
    }
    return text;
}

// Rounding starts from the shortest decimal form, not the exact binary value: 2.675 is stored
// slightly below that figure, yet gives "2.68" at 2 decimals.
std::string FormatFixed(double value, int decimals)
{
    const auto number = ShortestDecimal(value);
    if (!number)
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    const auto rounded = RoundDecimal(*number, decimals);
    if (rounded)
        return *rounded;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string NumberText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return PlainNumberText(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

} // namespace quilvan
