#include "data/value_line.h"

#include "common/text.h"

#include <algorithm>

namespace quilvan {

bool IsEmptyItem(std::string_view item)
{
    return TrimBlanks(item).empty();
}

std::string FormatDayRow(const ClimateRow& row)
{
    if (std::ranges::all_of(row, IsEmptyItem))
        return FormatValueLine(row);
    ClimateRow written = row;
    for (auto& cell : written)
        if (IsEmptyItem(cell))
            cell = NotAvailableText;
    return FormatValueLine(written);
}

std::vector<std::string> SplitValueItems(std::string_view line)
{
    const std::string_view rest = TrimBlanks(line);
    std::vector<std::string> items;
    if (rest.empty()) {
        items.emplace_back();
        return items;
    }
    std::size_t i = 0;
    for (;;) {
        const std::size_t start = i;
        while (i < rest.size() && rest[i] != ' ' && rest[i] != ',')
            ++i;
        items.emplace_back(rest.substr(start, i - start));
        while (i < rest.size() && rest[i] == ' ')
            ++i;
        if (i >= rest.size())
            break;
        if (rest[i] == ',') {
            // One comma, with or without blanks around it, is one separator;
            // a comma at the end still separates off an empty last item.
            ++i;
            while (i < rest.size() && rest[i] == ' ')
                ++i;
            if (i >= rest.size()) {
                items.emplace_back();
                break;
            }
        }
    }
    return items;
}

std::string FormatValueLine(std::span<const std::string> items)
{
    // An empty item before a filled one would vanish among the zones' blanks
    // and move the filled one forward; single commas keep every item in its
    // place. Empty items at the end shift nothing and keep the zones.
    const auto lastFilled = std::ranges::find_if_not(items.rbegin(), items.rend(), IsEmptyItem);
    const bool emptyBeforeFilled =
        lastFilled != items.rend() && std::any_of(items.begin(), lastFilled.base() - 1, IsEmptyItem);
    std::string line;
    if (emptyBeforeFilled) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k > 0)
                line += ',';
            line += TrimBlanks(items[k]);
        }
        return line;
    }
    constexpr std::size_t kZoneWidth = 14;
    for (std::size_t k = 0; k < items.size(); ++k) {
        line += items[k];
        if (k + 1 == items.size())
            break;
        // The next zone start (0-based column) that leaves at least one blank.
        const std::size_t next = (line.size() / kZoneWidth + 1) * kZoneWidth;
        line.append(next - line.size(), ' ');
    }
    return line;
}

std::vector<std::string> SplitClimateLine(std::string_view line, int n)
{
    n = std::clamp(n, 1, 9);
    std::vector<std::string> fields(static_cast<std::size_t>(n));
    std::string_view rest;
    const auto firstBlank = line.find(' ');
    if (firstBlank == std::string_view::npos) {
        rest = TrimBlanks(line);
    } else {
        fields[0] = std::string(line.substr(0, firstBlank));
        rest = TrimBlanks(line.substr(firstBlank));
    }
    if (n == 1) {
        fields[0] = std::string(TrimBlanks(line));
        return fields;
    }
    for (int f = 1; f < n - 1; ++f) {
        const auto blank = rest.find(' ');
        if (blank == std::string_view::npos)
            continue;
        fields[static_cast<std::size_t>(f)] = std::string(rest.substr(0, blank));
        rest = TrimBlanks(rest.substr(blank));
    }
    fields[static_cast<std::size_t>(n - 1)] = std::string(rest);
    return fields;
}

} // namespace quilvan
