/*
 * Reads the number at the front of a text, tolerating blanks between its characters, and narrows a
 * double to a 16-bit count. Scan copies what it recognises into a canonical spelling that
 * std::from_chars accepts and ignores the rest of the text. LeadingNumber converts that spelling,
 * while BeginsWithNumber just asks whether Scan met a digit, so the two agree on what counts as a
 * number. ToWholeCount works apart from them.
 */
#include "common/leading_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace quilvan {

namespace {

struct Scanned {
    std::string canonical; // blank-free "[-]digits[.digits][e[-]digits]"
    bool hasDigits = false;
};

// " + 1 2.5 E 3x" becomes "12.5e3". Plus signs are dropped because from_chars rejects a leading
// one.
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
        // A point with no digit after it is left out: "5." gives "5", and a lone "." leaves
        // hasDigits false.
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
        // The exponent is read with its own index and text and joined on once a digit is found, so
        // "3 east" still gives 3.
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

} // namespace

double LeadingNumber(std::string_view text)
{
    const Scanned scanned = Scan(text);
    if (!scanned.hasDigits)
        return 0.0;
    const char* first = scanned.canonical.data();
    const char* last = first + scanned.canonical.size();
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; tell
        // them apart by the exponent's sign.
        const auto e = scanned.canonical.find('e');
        const bool tiny = e != std::string::npos && e + 1 < scanned.canonical.size() &&
                          scanned.canonical[e + 1] == '-';
        // The result stays finite: "-1e400" gives the lowest double, "-1e-400" gives -0.0.
        const bool negative = scanned.canonical.front() == '-';
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return value;
}

bool BeginsWithNumber(std::string_view text)
{
    return Scan(text).hasDigits;
}

WholeCount ToWholeCount(double number)
{
    // NaN compares false with 0, so it takes the upper limit just as positive infinity does.
    if (!std::isfinite(number))
        return {number < 0 ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int16_t>::max(),
                false};
    // nearbyint under the default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(number);
    // The range is tested after rounding, which can cross a limit: 32767.5 becomes 32768 and is
    // clamped with false, while -32768.5 becomes -32768 and passes.
    if (rounded < std::numeric_limits<std::int16_t>::min())
        return {std::numeric_limits<std::int16_t>::min(), false};
    if (rounded > std::numeric_limits<std::int16_t>::max())
        return {std::numeric_limits<std::int16_t>::max(), false};
    return {static_cast<std::int16_t>(rounded), true};
}

} // namespace quilvan
