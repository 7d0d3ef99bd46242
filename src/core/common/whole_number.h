#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace quilvan {

// The whole text as a whole number of type Number, by std::from_chars: digits,
// with a minus for a signed type; no blanks, no plus, no point. std::nullopt
// for anything else or a number that does not fit.
template <class Number> std::optional<Number> WholeNumber(std::string_view text)
{
    Number n{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

} // namespace quilvan
