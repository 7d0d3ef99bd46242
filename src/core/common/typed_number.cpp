#include "common/typed_number.h"

#include "common/number_format.h"
#include "common/text.h"

#include <cmath>

namespace quilvan {

std::expected<double, NumberRefusal> TypedNumber(std::string_view text, double largest)
{
    const std::string_view item = TrimBlanks(text);
    if (item.empty())
        return std::unexpected(NumberRefusal::Empty);
    if (!IsDecimalNumber(item))
        return std::unexpected(NumberRefusal::NotANumber);
    // The data file's own grammar; only a number too large for a double is
    // refused by it from here on.
    const auto value = ReadDecimalNumber(item);
    if (!value || std::fabs(*value) > largest)
        return std::unexpected(NumberRefusal::OutOfRange);
    return *value;
}

} // namespace quilvan
