#include "common/leading_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace quilvan {

namespace {

struct Scanned {
    std::string canonical; // blank-free "[-]digits[.digits][e[-]digits]"
    bool hasDigits = false;
};

Scanned Scan(std::string_view text)
{
    Scanned out;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };

    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            out.canonical += '-';
        ++i;
    }
    auto takeDigits = [&] {
        for (;;) {
            skipBlanks();
            if (!isDigit(i))
                return;
            out.canonical += text[i++];
            out.hasDigits = true;
        }
    };
    takeDigits();
    skipBlanks();
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::string fraction;
        for (;;) {
            skipBlanks();
            if (!isDigit(i))
                break;
            fraction += text[i++];
        }
        if (!fraction.empty()) {
            out.canonical += '.';
            out.canonical += fraction;
            out.hasDigits = true;
        }
    }
    if (!out.hasDigits)
        return out;
    skipBlanks();
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        auto skipBlanksAt = [&] {
            while (j < text.size() && text[j] == ' ')
                ++j;
        };
        skipBlanksAt();
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            if (text[j] == '-')
                exponent += '-';
            ++j;
        }
        bool any = false;
        for (;;) {
            skipBlanksAt();
            if (!(j < text.size() && text[j] >= '0' && text[j] <= '9'))
                break;
            exponent += text[j++];
            any = true;
        }
        if (any)
            out.canonical += exponent;
    }
    return out;
}

// The same grammar as Scan, straight into a mantissa and a decimal exponent.
// Where the mantissa is at most 2^53 and the exponent within +/-22, one
// multiplication or division of two exact doubles is correctly rounded, so
// the value equals what from_chars gives for the canonical text; anything
// else answers std::nullopt and takes the long way.
// Blanks, an optional minus, digits, an optional point and digits, nothing
// after: the shape of nearly every field of a legacy file, read in one loop.
// Other texts, and mantissas of more than 15 digits, answer std::nullopt.
std::optional<double> PlainLeadingNumber(std::string_view text)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // Every character from here on is a digit but the point, so the counts
    // follow from where the point stands rather than from counting each one.
    const char* const first = p;
    const char* point = nullptr;
    std::uint64_t mantissa = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - '0';
        if (digit <= 9)
            mantissa = mantissa * 10 + digit;
        else if (*p == '.' && !point)
            point = p;
        else
            return std::nullopt;
    }
    const auto digits = (end - first) - (point ? 1 : 0);
    if (digits == 0 || digits > 15)
        return std::nullopt;
    const auto fraction = point ? end - point - 1 : 0;
    // Both exact below 2^53, so the one division is correctly rounded.
    const double magnitude =
        fraction > 0 ? static_cast<double>(mantissa) / kPowers[fraction] : static_cast<double>(mantissa);
    return negative ? -magnitude : magnitude;
}

std::optional<double> FastLeadingNumber(std::string_view text)
{
    constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const std::size_t size = text.size();
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < size && text[i] == ' ')
            ++i;
    };
    auto isDigit = [&](std::size_t at) { return at < size && text[at] >= '0' && text[at] <= '9'; };
    skipBlanks();
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    bool hasDigits = false;
    auto take = [&](char c) {
        hasDigits = true;
        if (mantissa == 0 && c == '0')
            return;
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        ++significant;
    };
    for (;;) {
        skipBlanks();
        if (!isDigit(i))
            break;
        take(text[i++]);
    }
    skipBlanks();
    if (i < size && text[i] == '.') {
        ++i;
        for (;;) {
            skipBlanks();
            if (!isDigit(i))
                break;
            take(text[i++]);
            --exponent;
        }
    }
    if (!hasDigits)
        return 0.0;
    if (significant > 19)
        return std::nullopt;
    skipBlanks();
    if (i < size && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        auto skipBlanksAt = [&] {
            while (j < size && text[j] == ' ')
                ++j;
        };
        skipBlanksAt();
        bool negativeExponent = false;
        if (j < size && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        int written = 0;
        for (;;) {
            skipBlanksAt();
            if (!(j < size && text[j] >= '0' && text[j] <= '9'))
                break;
            if (written > 1000)
                return std::nullopt;
            written = written * 10 + (text[j++] - '0');
        }
        exponent += negativeExponent ? -written : written;
    }
    if (mantissa == 0)
        return negative ? -0.0 : 0.0;
    if (mantissa > kExactMantissa || exponent < -22 || exponent > 22)
        return std::nullopt;
    const double magnitude = exponent >= 0 ? static_cast<double>(mantissa) * kPowers[exponent]
                                           : static_cast<double>(mantissa) / kPowers[-exponent];
    return negative ? -magnitude : magnitude;
}

// The power of ten of the first significant digit of a canonical text with a
// digit other than 0 ("120" gives 2, "0.05" gives -2, "3e-7" gives -7). The
// written exponent is taken only as far as it can matter, so a thousand
// digits of it cannot overflow.
long long DecimalMagnitude(std::string_view canonical)
{
    const auto e = canonical.find('e');
    const std::string_view mantissa =
        canonical.substr(canonical.front() == '-' ? 1 : 0, e - (canonical.front() == '-' ? 1 : 0));
    const auto point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    long long magnitude = 0;
    if (const auto first = whole.find_first_not_of('0'); first != std::string_view::npos)
        magnitude = static_cast<long long>(whole.size() - first) - 1;
    else
        magnitude = -static_cast<long long>(fraction.find_first_not_of('0')) - 1;
    if (e == std::string_view::npos)
        return magnitude;
    constexpr long long kEnough = 1'000'000'000;
    std::size_t at = e + 1;
    const bool negative = at < canonical.size() && canonical[at] == '-';
    if (negative)
        ++at;
    long long exponent = 0;
    for (; at < canonical.size() && exponent < kEnough; ++at)
        exponent = exponent * 10 + (canonical[at] - '0');
    return magnitude + (negative ? -exponent : exponent);
}

// LeadingNumber past its plain shape, kept out of the plain shape's way:
// its text and its many registers would cost every plain field a heavier
// call.
[[gnu::noinline]] double OtherLeadingNumber(std::string_view text)
{
    if (const auto fast = FastLeadingNumber(text))
        return *fast;
    const Scanned scanned = Scan(text);
    if (!scanned.hasDigits)
        return 0.0;
    const char* first = scanned.canonical.data();
    const char* last = first + scanned.canonical.size();
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; tell
        // them apart by the magnitude: the decimal exponent of the first
        // significant digit, which is far from 0 either way.
        if (DecimalMagnitude(scanned.canonical) < 0)
            return 0.0;
        const bool negative = scanned.canonical.front() == '-';
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return value;
}

} // namespace

double LeadingNumber(std::string_view text)
{
    if (const auto plain = PlainLeadingNumber(text))
        return *plain;
    return OtherLeadingNumber(text);
}

bool BeginsWithNumber(std::string_view text)
{
    return Scan(text).hasDigits;
}

WholeCount ToWholeCount(double number)
{
    if (!std::isfinite(number))
        return {number < 0 ? std::numeric_limits<std::int16_t>::min()
                           : std::numeric_limits<std::int16_t>::max(),
                false};
    // nearbyint under the default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<std::int16_t>::min())
        return {std::numeric_limits<std::int16_t>::min(), false};
    if (rounded > std::numeric_limits<std::int16_t>::max())
        return {std::numeric_limits<std::int16_t>::max(), false};
    return {static_cast<std::int16_t>(rounded), true};
}

} // namespace quilvan
