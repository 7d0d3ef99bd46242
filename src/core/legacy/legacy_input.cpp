/*
 * Cuts the legacy bytes into lines, fixed-width fields and free-format items by moving a single
 * position forward. Each reader looks at Rest(), finds where its piece ends, advances past it and
 * returns a view or a number. Lines and fixed fields are taken by character count or line end
 * alone, while free items also skip spaces and let FinishItem consume one separator. A failure is
 * reported by offset, which LineAt turns into a line number.
 */
#include "legacy/legacy_input.h"

#include "common/file_io.h"
#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/text.h"

namespace quilvan {

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::string EndsError(std::string_view what)
{
    std::string problem = "expected ";
    problem += what;
    problem += ", but the file ends";
    return problem;
}

// A found text shown in a message, cut short so one line stays one line.
std::string Shown(std::string_view text)
{
    constexpr std::size_t kLimit = 24;
    std::string shown;
    for (const char c : text.substr(0, kLimit))
        shown += IsLineEnd(c) ? ' ' : c;
    if (text.size() > kLimit)
        shown += "...";
    return "\"" + shown + "\"";
}

// Stops at a line end, unlike the next function. Text items rely on this: an empty line must give
// an empty text, not the text of the line below.
void SkipSpaces(LegacyInput& input)
{
    const std::string_view rest = input.Rest();
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == ' ')
        ++i;
    input.Advance(i);
}

void SkipSpacesAndLineEnds(LegacyInput& input)
{
    const std::string_view rest = input.Rest();
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || IsLineEnd(rest[i])))
        ++i;
    input.Advance(i);
}

// Takes one separator at most, so in "3,,4" the second comma remains and the item between the two
// is read as an empty text.
void FinishItem(LegacyInput& input)
{
    SkipSpaces(input);
    const std::string_view rest = input.Rest();
    if (rest.empty())
        return;
    if (rest[0] == ',' || rest[0] == '\n')
        input.Advance(1);
    else if (rest[0] == '\r')
        input.Advance(rest.size() > 1 && rest[1] == '\n' ? 2 : 1);
}

// The unquoted number text at the position, which must not be the end.
std::expected<std::string_view, Error> NumberItemText(LegacyInput& input, std::string_view what)
{
    SkipSpacesAndLineEnds(input);
    if (input.AtEnd())
        return std::unexpected(input.ErrorAt(input.Position(), EndsError(what)));
    // The view is taken before the position moves, so it still begins at the item when the text is
    // cut from it at the end.
    const std::string_view rest = input.Rest();
    std::size_t i = 0;
    while (i < rest.size() && rest[i] != ' ' && rest[i] != ',' && !IsLineEnd(rest[i]))
        ++i;
    input.Advance(i);
    FinishItem(input);
    return rest.substr(0, i);
}

struct TextItem {
    std::string_view text;
    bool quoted = false;
};

std::expected<TextItem, Error> ReadText(LegacyInput& input, std::string_view what)
{
    SkipSpaces(input);
    // Taken after the spaces, so errors point at the item itself, even when the closing quote is
    // missing.
    const std::size_t start = input.Position();
    if (input.AtEnd())
        return std::unexpected(input.ErrorAt(start, EndsError(what)));
    const std::string_view rest = input.Rest();
    TextItem item;
    if (rest[0] == '"') {
        // The search starts after the opening quote. For "" it finds index 1, and the text is the
        // empty substr(1, 0).
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos)
            return std::unexpected(input.ErrorAt(
                start, EndsError(std::string("the closing double quote of ") + std::string(what))));
        item = {rest.substr(1, close - 1), true};
        // Every text item becomes a line of the data file; a line end inside
        // would split it and shift every line after it.
        if (item.text.find_first_of("\r\n") != std::string_view::npos)
            return std::unexpected(
                input.ErrorAt(start, "expected " + std::string(what) +
                                         " on one line, found a line end between its quotes"));
        input.Advance(close + 1);
    } else {
        std::size_t i = 0;
        while (i < rest.size() && rest[i] != ',' && !IsLineEnd(rest[i]))
            ++i;
        item = {rest.substr(0, i), false};
        input.Advance(i);
    }
    FinishItem(input);
    return item;
}

} // namespace

int LegacyInput::LineAt(std::size_t offset) const
{
    if (m_bytes.empty())
        return 1;
    // Clamping to the last byte lets the end of the file count as its last line, and keeps
    // m_bytes[i + 1] in range, since i stays below offset.
    if (offset >= m_bytes.size())
        offset = m_bytes.size() - 1;
    int line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (m_bytes[i] == '\n' || (m_bytes[i] == '\r' && m_bytes[i + 1] != '\n'))
            ++line;
    }
    return line;
}

std::expected<std::string_view, Error> ReadRawLine(LegacyInput& input, std::string_view what)
{
    const std::string_view rest = input.Rest();
    std::size_t i = 0;
    while (i < rest.size() && !IsLineEnd(rest[i]))
        ++i;
    // Fails before advancing, so the position stays at the start of the unfinished line.
    if (i == rest.size())
        return std::unexpected(
            input.ErrorAt(input.Position(), EndsError(std::string(what) + " and its line end")));
    // From "ab\r\ncd" this returns "ab" and leaves "\ncd" unread.
    input.Advance(i + 1);
    return rest.substr(0, i);
}

std::expected<std::string_view, Error> ReadCrLfLine(LegacyInput& input, std::string_view what)
{
    // Kept because ReadRawLine has already moved the position when the second check fails; the
    // error should name the line where the read began.
    const std::size_t start = input.Position();
    auto line = ReadRawLine(input, what);
    if (!line)
        return line;
    if (input.AtEnd())
        return std::unexpected(
            input.ErrorAt(start, EndsError(std::string(what) + " and its CR LF line end")));
    input.Advance(1);
    return line;
}

std::expected<std::string_view, Error> ReadChars(LegacyInput& input, std::size_t count, std::string_view what)
{
    const std::string_view rest = input.Rest();
    // Checked before moving: a position beyond the end would make substr in Rest() throw.
    if (rest.size() < count)
        return std::unexpected(input.ErrorAt(
            input.Position(), EndsError(std::string(what) + " (" + std::to_string(count) + " characters)")));
    input.Advance(count);
    return rest.substr(0, count);
}

std::expected<double, Error> ReadFixedField(LegacyInput& input, std::size_t width, std::string_view what)
{
    const auto field = ReadChars(input, width, what);
    if (!field)
        return std::unexpected(field.error());
    return LeadingNumber(*field);
}

std::expected<double, Error> ReadNumberItem(LegacyInput& input, std::string_view what)
{
    const auto text = NumberItemText(input, what);
    if (!text)
        return std::unexpected(text.error());
    return LeadingNumber(*text);
}

std::expected<std::int16_t, Error> ReadWholeNumberItem(LegacyInput& input, std::string_view what)
{
    // Skipping here first puts start on the item, so a value out of range is reported on its own
    // line and not on an earlier one. The same skip inside NumberItemText then finds nothing to
    // do.
    SkipSpacesAndLineEnds(input);
    const std::size_t start = input.Position();
    const auto text = NumberItemText(input, what);
    if (!text)
        return std::unexpected(text.error());
    const WholeCount count = ToWholeCount(LeadingNumber(*text));
    if (!count.inRange)
        return std::unexpected(input.ErrorAt(start, "expected " + std::string(what) +
                                                        " as a whole number from -32768 to 32767, found " +
                                                        Shown(*text)));
    return count.value;
}

std::expected<std::string_view, Error> ReadTextItem(LegacyInput& input, std::string_view what)
{
    const auto item = ReadText(input, what);
    if (!item)
        return std::unexpected(item.error());
    return item->text;
}

std::expected<FreeItem, Error> ReadFreeItem(LegacyInput& input, std::string_view what)
{
    const auto item = ReadText(input, what);
    if (!item)
        return std::unexpected(item.error());
    FreeItem free{item->text, false, 0};
    // Quotes decide first: "12" in quotes stays text, a bare 12 becomes a number. Only the test
    // ignores surrounding blanks; the kept text is not trimmed.
    if (!item->quoted && ParseDecimalText(TrimBlanks(item->text))) {
        free.isNumber = true;
        free.value = LeadingNumber(item->text);
    }
    return free;
}

std::expected<LineEndStyle, Error> DetectLineEndStyle(const std::string& path, std::string_view bytes)
{
    // Works on an input of its own, so detection moves no position that the caller uses.
    LegacyInput input(path, bytes);
    const auto first = ReadRawLine(input, "the first line");
    if (!first)
        return std::unexpected(first.error());
    // Also guards the Rest()[0] below, which needs at least one character.
    if (input.AtEnd())
        return std::unexpected(input.ErrorAt(input.Position(), EndsError("a second line")));
    // ReadRawLine consumed just one character. After "T\r\n" an LF is next and gives CrLf; after
    // "T\nU" a U is next and gives Bare.
    return input.Rest()[0] == '\n' ? LineEndStyle::CrLf : LineEndStyle::Bare;
}

std::expected<LineEndStyle, Error> DetectLineEndStyle(const std::string& path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    return DetectLineEndStyle(path, *bytes);
}

} // namespace quilvan
