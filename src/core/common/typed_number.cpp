#include "common/typed_number.h"

#include "common/number_format.h"
#include "common/text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace quilvan {

std::expected<double, NumberRefusal> TypedNumber(std::string_view text, double largest)
{
    const std::string_view item = TrimBlanks(text);
    if (item.empty())
        return std::unexpected(NumberRefusal::Empty);
    const auto decimal = ParseDecimalText(item);
    if (!decimal)
        return std::unexpected(NumberRefusal::NotANumber);
    // from_chars takes no plus sign, and reads the same in every locale.
    const std::string_view bare = item.front() == '+' || item.front() == '-' ? item.substr(1) : item;
    double value = 0;
    const auto [end, error] = std::from_chars(bare.data(), bare.data() + bare.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small: the place of the first digit that is not 0 tells which.
        const auto first = decimal->digits.find_first_not_of('0');
        const long magnitude =
            first == std::string::npos
                ? -1
                : static_cast<long>(decimal->digits.size() - first) - 1 + decimal->exponent;
        if (magnitude >= 0)
            return std::unexpected(NumberRefusal::OutOfRange);
        value = 0;
    } else if (error != std::errc() || end != bare.data() + bare.size()) {
        return std::unexpected(NumberRefusal::NotANumber);
    }
    if (!std::isfinite(value) || value > largest)
        return std::unexpected(NumberRefusal::OutOfRange);
    return decimal->negative ? -value : value;
}

} // namespace quilvan
