#include "common/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quilvan {

namespace {

constexpr int kExponentLimit = 400;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string StripLeadingZeros(std::string digits)
{
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    return digits.substr(first);
}

// Appends digits x 10^exponent rounded to the given count of decimals,
// halves away from zero. The only rounding there is: texts and doubles both
// come through here. Works on the digits in place, without a scratch copy, so
// a large conversion formats its fields without allocating.
bool AppendRounded(std::string& out, bool negative, std::string_view digits, int exponent, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    const auto first = digits.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
    // The integer wanted is kept (+1 when rounding up) followed by zeros.
    std::string_view kept = digits;
    std::size_t zeros = 0;
    bool roundUp = false;
    const long shift = static_cast<long>(exponent) + decimals;
    if (!digits.empty()) {
        if (shift >= 0) {
            if (exponent > kExponentLimit)
                return false;
            zeros = static_cast<std::size_t>(shift);
        } else {
            const auto drop = static_cast<std::size_t>(-shift);
            if (drop > digits.size()) {
                kept = {};
            } else {
                roundUp = digits[digits.size() - drop] >= '5';
                kept = digits.substr(0, digits.size() - drop);
            }
        }
    }
    // A carry runs through trailing nines; all nines (or nothing kept) grow by a digit.
    const std::size_t carryAt = roundUp ? kept.find_last_not_of('9') : std::string_view::npos;
    const bool grows = roundUp && carryAt == std::string_view::npos;
    const std::size_t length = kept.size() + zeros + (grows ? 1 : 0);
    if (negative && length > 0)
        out += '-';
    const std::size_t places = static_cast<std::size_t>(decimals);
    if (length < places + 1)
        out.append(places + 1 - length, '0');
    if (grows) {
        out += '1';
        out.append(kept.size(), '0');
    } else if (roundUp) {
        out.append(kept.substr(0, carryAt));
        out += static_cast<char>(kept[carryAt] + 1);
        out.append(kept.size() - carryAt - 1, '0');
    } else {
        out.append(kept);
    }
    out.append(zeros, '0');
    if (places > 0)
        out.insert(out.end() - static_cast<std::ptrdiff_t>(places), '.');
    return true;
}

} // namespace

bool IsDecimalNumber(std::string_view item)
{
    const std::size_t n = item.size();
    std::size_t i = 0;
    if (i < n && (item[i] == '+' || item[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < n && IsDigit(item[i]); ++i)
        ++digits;
    if (i < n && item[i] == '.')
        for (++i; i < n && IsDigit(item[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < n && (item[i] == 'E' || item[i] == 'e')) {
        ++i;
        if (i < n && (item[i] == '+' || item[i] == '-'))
            ++i;
        if (!(i < n && IsDigit(item[i])))
            return false;
        while (i < n && IsDigit(item[i]))
            ++i;
    }
    return i == n;
}

namespace {

// Whether a decimal number whose value from_chars found out of range is
// below 1 in magnitude (too small for a double) rather than above: the
// power of ten of its first significant digit, with the written exponent
// taken only as far as it can matter.
bool BelowOne(std::string_view item)
{
    std::size_t i = item.front() == '+' || item.front() == '-' ? 1 : 0;
    long long magnitude = 0;
    bool found = false;
    long long whole = 0;
    for (; i < item.size() && IsDigit(item[i]); ++i)
        if (found || item[i] != '0') {
            found = true;
            ++whole;
        }
    if (found)
        magnitude = whole - 1;
    if (i < item.size() && item[i] == '.')
        for (++i; i < item.size() && IsDigit(item[i]); ++i) {
            if (found)
                continue;
            --magnitude;
            if (item[i] != '0')
                found = true;
        }
    if (i < item.size()) { // the exponent
        ++i;
        const bool negative = item[i] == '-';
        if (item[i] == '+' || item[i] == '-')
            ++i;
        constexpr long long kEnough = 1'000'000'000;
        long long exponent = 0;
        for (; i < item.size() && exponent < kEnough; ++i)
            exponent = exponent * 10 + (item[i] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude < 0;
}

} // namespace

std::optional<double> ReadDecimalNumber(std::string_view item)
{
    if (!IsDecimalNumber(item))
        return std::nullopt;
    // from_chars takes a minus but no plus, and never a locale's comma.
    const char* first = item.data() + (item.front() == '+' ? 1 : 0);
    const char* const last = item.data() + item.size();
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && end == last)
        return value;
    if (ec == std::errc::result_out_of_range && BelowOne(item))
        return item.front() == '-' ? -0.0 : 0.0;
    return std::nullopt;
}

std::optional<DecimalText> ParseDecimalText(std::string_view item)
{
    if (!IsDecimalNumber(item))
        return std::nullopt;
    DecimalText number;
    std::size_t i = 0;
    if (item[i] == '+' || item[i] == '-')
        number.negative = item[i++] == '-';
    int fractionDigits = 0;
    while (i < item.size() && IsDigit(item[i]))
        number.digits += item[i++];
    if (i < item.size() && item[i] == '.') {
        ++i;
        while (i < item.size() && IsDigit(item[i])) {
            number.digits += item[i++];
            ++fractionDigits;
        }
    }
    long exponent = 0;
    if (i < item.size()) { // E or e, then the exponent
        ++i;
        const bool negativeExponent = item[i] == '-';
        if (item[i] == '+' || item[i] == '-')
            ++i;
        for (; i < item.size(); ++i)
            if (exponent < 100000)
                exponent = exponent * 10 + (item[i] - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    number.exponent = static_cast<int>(exponent - fractionDigits);
    return number;
}

std::optional<std::string> RoundDecimal(const DecimalText& number, int decimals)
{
    std::string text;
    if (!AppendRounded(text, number.negative, number.digits, number.exponent, decimals))
        return std::nullopt;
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

std::string PlainNumberText(std::string_view item)
{
    auto number = ParseDecimalText(item);
    if (!number)
        return std::string(item);
    std::string digits = StripLeadingZeros(number->digits);
    if (digits == "0")
        return "0";
    int exponent = number->exponent;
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

namespace {

// FormatFixed by the shortest decimal form of the value: exact, and slow.
void AppendFixedExact(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
        return;
    }
    // The shortest form "-d.ddde+xx" gives at most 17 digits and their exponent.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    std::size_t count = 0;
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    ++p;
    if (*p == '+')
        ++p;
    int exponent = 0;
    std::from_chars(p, result.ptr, exponent);
    exponent -= static_cast<int>(count) - 1;
    AppendRounded(out, negative, std::string_view(digits, count), exponent, decimals);
}

// "00" to "99", so a number's digits go two per division.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n written right to left, ending at end: their start.
char* WriteDigitsBackwards(char* end, std::uint64_t n)
{
    while (n >= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + n % 100 * 2, 2);
        n /= 100;
    }
    if (n >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + n * 2, 2);
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

// rounded / 10^Decimals with Decimals decimals, ending at end: the start of
// the text. A divisor known when compiling becomes a multiplication; a
// variable one would cost two hardware divisions per field.
template <int Decimals> char* WriteScaledBackwards(char* end, std::uint64_t rounded)
{
    if constexpr (Decimals == 0) {
        return WriteDigitsBackwards(end, rounded);
    } else {
        constexpr std::uint64_t kScale = [] {
            std::uint64_t scale = 1;
            for (int i = 0; i < Decimals; ++i)
                scale *= 10;
            return scale;
        }();
        // The decimals with their leading zeros: write 10^Decimals plus
        // them, then put the point over the leading 1.
        char* const point = WriteDigitsBackwards(end, kScale + rounded % kScale);
        *point = '.';
        return WriteDigitsBackwards(point, rounded / kScale);
    }
}

// FormatFixed without the shortest decimal form, where that form cannot
// change the result. The shortest form lies within half an ulp of the value,
// so rounding it and rounding the value differ only when a rounding boundary
// lies that close; the scaled value x = |value| x 10^decimals carries one
// more rounding error of about the same size. Outside a margin of a few ulps
// around x's halves the nearest whole number of x is the answer; inside it,
// or for large or many-decimal values, nullptr sends the caller the long way.
// Writes right to left, padding included, so the text ends at end; at most
// kFastRoom characters.
constexpr std::size_t kFastRoom = 48;
char* FormatFixedFast(char* end, double value, int decimals, std::size_t minWidth)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    constexpr double kLargest = 4503599627370496.0; // 2^52: every double above is whole
    if (decimals < 0 || decimals > 8 || minWidth > kFastRoom)
        return nullptr;
    const double x = std::fabs(value) * kPowers[decimals];
    if (!(x < kLargest))
        return nullptr;
    // x is at least 0 and below 2^52, so truncating is floor, and cheaper
    // than the call std::floor needs on the baseline instruction set.
    const auto truncated = static_cast<std::uint64_t>(x);
    const double fraction = x - static_cast<double>(truncated); // exact: x and its whole part are close
    if (std::fabs(fraction - 0.5) <= x * 1e-15 + 1e-300)
        return nullptr;
    const std::uint64_t rounded = truncated + (fraction > 0.5 ? 1 : 0);
    const bool negative = rounded != 0 && value < 0;
    char* p = nullptr;
    switch (decimals) {
    case 0:
        p = WriteScaledBackwards<0>(end, rounded);
        break;
    case 1:
        p = WriteScaledBackwards<1>(end, rounded);
        break;
    case 2:
        p = WriteScaledBackwards<2>(end, rounded);
        break;
    case 3:
        p = WriteScaledBackwards<3>(end, rounded);
        break;
    case 4:
        p = WriteScaledBackwards<4>(end, rounded);
        break;
    case 5:
        p = WriteScaledBackwards<5>(end, rounded);
        break;
    case 6:
        p = WriteScaledBackwards<6>(end, rounded);
        break;
    case 7:
        p = WriteScaledBackwards<7>(end, rounded);
        break;
    default:
        p = WriteScaledBackwards<8>(end, rounded);
        break;
    }
    if (negative)
        *--p = '-';
    while (static_cast<std::size_t>(end - p) < minWidth)
        *--p = ' ';
    return p;
}

// FormatFixed for FormatFixedTo when the fast way declines: at most a
// handful of a large file's fields, so the text it builds costs little.
// Kept out of line so that its text does not weigh on every fast call.
[[gnu::noinline]] char* FormatFixedToExact(char* first, char* last, double value, int decimals, int minWidth)
{
    std::string exact;
    AppendFixed(exact, value, decimals, minWidth);
    if (exact.size() > static_cast<std::size_t>(last - first))
        return nullptr;
    return std::copy(exact.begin(), exact.end(), first);
}

} // namespace

char* FormatFixedTo(char* first, char* last, double value, int decimals, int minWidth)
{
    const std::size_t width = minWidth > 0 ? static_cast<std::size_t>(minWidth) : 0;
    char buffer[kFastRoom];
    char* const end = buffer + kFastRoom;
    const char* begin = FormatFixedFast(end, value, decimals, width);
    if (!begin)
        return FormatFixedToExact(first, last, value, decimals, minWidth);
    const auto length = static_cast<std::size_t>(end - begin);
    if (length > static_cast<std::size_t>(last - first))
        return nullptr;
    std::memcpy(first, begin, length);
    return first + length;
}

void AppendFixed(std::string& out, double value, int decimals, int minWidth)
{
    const std::size_t width = minWidth > 0 ? static_cast<std::size_t>(minWidth) : 0;
    char buffer[kFastRoom];
    char* const end = buffer + kFastRoom;
    if (const char* begin = FormatFixedFast(end, value, decimals, width)) {
        out.append(begin, static_cast<std::size_t>(end - begin));
        return;
    }
    const std::size_t start = out.size();
    AppendFixedExact(out, value, decimals);
    if (out.size() - start < width)
        out.insert(start, width - (out.size() - start), ' ');
}

std::string FormatFixed(double value, int decimals)
{
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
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
