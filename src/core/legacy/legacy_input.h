#pragma once

#include "common/error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quilvan {

// How a legacy file's lines end, decided once from its first line. It decides
// how titles, counts, a layer's fixed fields and the ends of fixed-width lines
// are read; the lines written are the same apart from one empty line.
enum class LineEndStyle { CrLf, Bare };

// The open legacy input: the whole file in memory and the read position. The
// reading functions below move the position; none reads past the end. Each
// failure comes back as an Error naming the file, the line where the failed
// read began and what was expected there.
class LegacyInput {
public:
    LegacyInput(std::string path, std::string_view bytes) : m_path(std::move(path)), m_bytes(bytes) {}

    const std::string& Path() const { return m_path; }
    std::size_t Position() const { return m_position; }
    bool AtEnd() const { return m_position >= m_bytes.size(); }
    std::string_view Rest() const { return m_bytes.substr(m_position); }
    void Advance(std::size_t count) { m_position += count; }

    // The 1-based line holding the byte at offset; CR LF, a lone CR and a
    // lone LF each end a line. The end of the file counts as its last line.
    int LineAt(std::size_t offset) const;

    Error ErrorAt(std::size_t offset, std::string problem) const
    {
        return {m_path, LineAt(offset), std::move(problem)};
    }

private:
    std::string m_path;
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

// In every function below `what` names the thing being read, for the error
// ("the aspect", "a soil water field"); the message says "expected <what>".

// The characters up to the first CR or LF; that one character is consumed
// and is not part of the result, so an LF after a CR stays unread. The line
// end must be there.
std::expected<std::string_view, Error> ReadRawLine(LegacyInput& input, std::string_view what);

// ReadRawLine, then one more character consumed, whatever it is.
std::expected<std::string_view, Error> ReadCrLfLine(LegacyInput& input, std::string_view what);

// Exactly count characters, CR and LF included.
std::expected<std::string_view, Error> ReadChars(LegacyInput& input, std::size_t count,
                                                 std::string_view what);

// A fixed-width field: LeadingNumber of ReadChars(width), so blanks inside
// the field are ignored.
std::expected<double, Error> ReadFixedField(LegacyInput& input, std::size_t width, std::string_view what);

// Free-format items. Before an item spaces are skipped, before a number or
// whole-number item CR and LF too; after an item spaces are skipped and then
// one comma or one line end (CR LF, CR or LF) is consumed if it comes next.

// The text up to the next space, comma, CR, LF or the end of the file; its
// value is LeadingNumber of that text.
std::expected<double, Error> ReadNumberItem(LegacyInput& input, std::string_view what);

// A number item rounded to the nearest whole number, a half going to the
// even neighbour; refused when it does not fit 16 bits.
std::expected<std::int16_t, Error> ReadWholeNumberItem(LegacyInput& input, std::string_view what);

// Between double quotes when it begins with one (the quotes are not part of
// it); otherwise up to the next comma, CR, LF or the end of the file, so a
// text item at an empty line is empty. The result points into the input.
// Text items become lines of the data file, so quotes around a line end are
// refused.
std::expected<std::string_view, Error> ReadTextItem(LegacyInput& input, std::string_view what);

// An item kept as a number when its text reads wholly as one (blanks around
// it aside) and was not quoted, and as text otherwise. Read like a text item.
struct FreeItem {
    std::string_view text;
    bool isNumber = false;
    double value = 0; // LeadingNumber of the text, 0 for a text that is no number
};
std::expected<FreeItem, Error> ReadFreeItem(LegacyInput& input, std::string_view what);

// CrLf when the character after the first line's CR or LF is an LF, Bare
// otherwise. A file without a first line end, or with nothing after it, is
// refused. The path is read whole; the overload works on bytes already read.
std::expected<LineEndStyle, Error> DetectLineEndStyle(const std::string& path);
std::expected<LineEndStyle, Error> DetectLineEndStyle(const std::string& path, std::string_view bytes);

} // namespace quilvan
