/*
 * Reads an engine output file into one set of entries and one graph scale a year. ReadListItems
 * cuts the text into views, ReadEngineOutput checks their count before it stores anything, and
 * EntryText trims each item for its slot. years and scales grow together, so one index serves
 * both. The views point into the bytes read, which must stay alive until the last item is stored.
 */
#include "budget/engine_output.h"

#include "common/file_io.h"
#include "common/text.h"

namespace quilvan {

namespace {

constexpr std::size_t kEntryTextLimit = 30;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

std::vector<std::string_view> ReadListItems(std::string_view text, std::size_t maxItems)
{
    auto findSeparator = [&](std::size_t from) {
        while (from < text.size() && text[from] != ',' && !IsLineEnd(text[from]))
            ++from;
        return from;
    };
    std::vector<std::string_view> items;
    std::size_t at = 0;
    // A comma always promises one more item, even at the end of the text.
    bool afterComma = false;
    while (items.size() < maxItems && (at < text.size() || afterComma)) {
        afterComma = false;
        std::size_t separator;
        if (at < text.size() && text[at] == '"') {
            std::size_t close = at + 1;
            // A quote left open ends at its line end, so it cannot swallow the following lines.
            // Commas inside the quotes are kept: "a,b"x,c gives a,b and then c.
            while (close < text.size() && text[close] != '"' && !IsLineEnd(text[close]))
                ++close;
            items.push_back(text.substr(at + 1, close - at - 1));
            separator = findSeparator(close < text.size() && text[close] == '"' ? close + 1 : close);
        } else {
            separator = findSeparator(at);
            items.push_back(text.substr(at, separator - at));
        }
        at = separator;
        if (at < text.size()) {
            if (text[at] == ',') {
                afterComma = true;
                ++at;
            } else {
                // CR LF is passed as one line end; taken singly, its LF would add an empty item.
                at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
            }
        }
    }
    return items;
}

std::string_view EntryText(std::string_view item)
{
    const auto colon = item.find(kOutputLabelEnd);
    const auto behind = colon == std::string_view::npos ? item : item.substr(colon + 1);
    // The cut comes before the trim, so leading blanks count towards the 30: behind 20 blanks at
    // most ten characters remain.
    return TrimBlanks(behind.substr(0, kEntryTextLimit));
}

std::expected<EngineOutput, Error> ReadEngineOutput(const std::string& path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    constexpr auto kYear = static_cast<std::size_t>(EngineOutputEntries::kCount);
    // One item past the largest output tells a file that holds too many.
    const auto items = ReadListItems(SkipByteOrderMark(*bytes), kYear * kMaxEngineYears + 1);
    const auto count = std::to_string(items.size());
    const std::string held =
        "holds " + count + (items.size() == 1 ? " item" : " items") + " of engine output";
    if (items.size() < kYear)
        return std::unexpected(Error{path, 0, held + "; " + std::to_string(kYear) + " are needed"});
    // Has to come before the remainder test: reading stops one item past the limit, and that odd
    // item would look like a year cut short. The message gives the limit because the true count is
    // not known here.
    if (items.size() > kYear * kMaxEngineYears)
        return std::unexpected(Error{path, 0,
                                     "holds more than " + std::to_string(kMaxEngineYears) + " years of " +
                                         std::to_string(kYear) + " items of engine output"});
    if (items.size() % kYear != 0) {
        // A year cut short: the engine was stopped or its disk ran full.
        const std::size_t whole = items.size() / kYear;
        // 600 items of 261 a year read as "2 years of 261 items and 78 more".
        return std::unexpected(Error{path, 0,
                                     held + ": " + std::to_string(whole) + (whole == 1 ? " year" : " years") +
                                         " of " + std::to_string(kYear) + " items and " +
                                         std::to_string(items.size() % kYear) + " more; every year needs " +
                                         std::to_string(kYear)});
    }
    EngineOutput output;
    for (std::size_t start = 0; start < items.size(); start += kYear) {
        EngineOutputEntries& entries = output.years.emplace_back();
        // Slots are numbered from 1 and items from 0, hence number - 1; the scale is computed only
        // once the year's slots are filled.
        for (int number = 1; number <= EngineOutputEntries::kCount; ++number)
            entries.Store(number, EntryText(items[start + static_cast<std::size_t>(number - 1)]));
        output.scales.push_back(ComputeGraphScale(entries));
    }
    // front() has a year to give, as fewer than kYear items were refused above.
    output.entries = output.years.front();
    output.scale = output.scales.front();
    return output;
}

} // namespace quilvan
