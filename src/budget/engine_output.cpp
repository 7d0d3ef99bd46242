/*
 * Reads an engine output file into numbered slots and computes the graph scale from them.
 * ReadEngineOutput loads the whole file, ReadListItems cuts it into items, EntryText takes the
 * value out of each item, and Store puts it into the slot with the item's number. The position of
 * an item alone decides its slot; the label in front of the colon is not checked.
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

// Each pass takes one item and then steps over the one separator that ended it. For the line "a,b"
// x,c with its quotes, the first item is a,b, the x is passed over, and the second item is c.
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
            // The search also stops at a line end, so a missing closing quote costs at most the
            // rest of its line; the separator search then starts at that line end.
            std::size_t close = at + 1;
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
                // CR LF is stepped over as one line end; taken as two, it would add an empty item
                // after each line and shift all later slots.
                at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
            }
        }
    }
    return items;
}

// The limit counts from the colon, before trimming, so leading blanks use up part of the 30
// characters.
std::string_view EntryText(std::string_view item)
{
    const auto colon = item.find(':');
    const auto behind = colon == std::string_view::npos ? item : item.substr(colon + 1);
    return TrimBlanks(behind.substr(0, kEntryTextLimit));
}

std::expected<EngineOutput, Error> ReadEngineOutput(const std::string& path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    // The items are views into the file's text, so bytes has to outlive the loop below, where
    // Store copies them.
    const auto items = ReadListItems(SkipByteOrderMark(*bytes), EngineOutputEntries::kCount);
    // Has to come before the loop, which indexes the items without a bounds check.
    if (items.size() < static_cast<std::size_t>(EngineOutputEntries::kCount)) {
        const auto count = std::to_string(items.size());
        return std::unexpected(Error{path, 0,
                                     "holds " + count + (items.size() == 1 ? " item" : " items") +
                                         " of engine output; " + std::to_string(EngineOutputEntries::kCount) +
                                         " are needed"});
    }
    EngineOutput output;
    for (int number = 1; number <= EngineOutputEntries::kCount; ++number)
        output.entries.Store(number, EntryText(items[static_cast<std::size_t>(number - 1)]));
    output.scale = ComputeGraphScale(output.entries);
    return output;
}

} // namespace quilvan
