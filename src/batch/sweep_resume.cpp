/*
 * Works out how much of an interrupted sweep's partial output a resumed one can keep.
 * SweepMarkerText describes a sweep by its shard, result form, program version and the digests of
 * its plan and data file, and CheckMarker compares such a text with the one stored beside the
 * partial results. FindResumePoint then scans each partial file against the plan, finds the first
 * row that is not done and gives the length to which each file stays valid. The files are only
 * read here; cutting them to those lengths is left to the caller.
 */
#include "batch/sweep_resume.h"

#include "common/file_io.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace quilvan::batch {

namespace {

// Hashes the file in pieces of 1 MiB, so its size does not matter for memory, and returns the
// digest as lowercase hex. A byte 0xa7 becomes "a7".
std::expected<std::string, Error> Sha256OfFile(const std::string& path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::unexpected(Error{path, 0, std::string("cannot be opened: ") + std::strerror(errno)});
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1)
        return std::unexpected(Error{path, 0, "cannot be read: no SHA-256 at hand"});
    std::string buffer(std::size_t{1} << 20, '\0');
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;)
        EVP_DigestUpdate(digest.get(), buffer.data(), got);
    // fread returns 0 both at the end and on an error; without this check the digest of a
    // half-read file would pass for the whole one's.
    if (std::ferror(file.get()))
        return std::unexpected(Error{path, 0, std::string("cannot be read: ") + std::strerror(errno)});
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(digest.get(), bytes, &size);
    std::string hex;
    for (unsigned int k = 0; k < size; ++k) {
        constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[bytes[k] >> 4];
        hex += kDigits[bytes[k] & 15];
    }
    return hex;
}

// A CSV file record by record: a record ends at a line end outside quotes,
// and one the file ends inside is not returned.
class RecordReader {
public:
    // The file stays the caller's: it is not closed here and must outlive the reader.
    explicit RecordReader(std::FILE* file) : m_file(file), m_buffer(std::size_t{1} << 20, '\0') {}

    // Gives the record without its LF. On false, record may hold the start of an unfinished one
    // and must not be used as a record.
    bool Next(std::string& record)
    {
        record.clear();
        bool quoted = false;
        for (;;) {
            // A record may span several buffers: record keeps what was gathered while the buffer
            // is filled anew.
            if (m_at == m_size) {
                m_size = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
                m_at = 0;
                if (m_size == 0)
                    return false;
            }
            const char c = m_buffer[m_at++];
            ++m_offset;
            // A doubled quote inside a quoted cell flips this twice, so the cell stays open and a
            // line end in it does not end the record.
            if (c == '"')
                quoted = !quoted;
            if (c == '\n' && !quoted) {
                m_end = m_offset;
                ++m_line;
                return true;
            }
            record += c;
        }
    }
    bool Failed() const { return std::ferror(m_file) != 0; }
    // Bytes after the last record returned: the file was cut inside a record.
    bool Cut() const { return m_offset > m_end; }
    std::uint64_t End() const { return m_end; } // just after the last record returned
    int Line() const { return m_line; }         // the line the last record returned began on

private:
    std::FILE* m_file;
    std::string m_buffer;
    // Bytes from m_at up to m_size are read but not yet used, and carry over to the next call.
    std::size_t m_size = 0;
    std::size_t m_at = 0;
    std::uint64_t m_offset = 0;
    std::uint64_t m_end = 0;
    int m_line = 0;
};

// A row and the end of its last record in a file.
struct RowEnd {
    int number;
    std::uint64_t end;
};

struct Scanned {
    // Stays 0 if no header is expected or the file ends before its header is whole; the file is
    // then kept from byte 0 at the least.
    std::uint64_t headerEnd = 0;
    std::vector<RowEnd> rows; // in file order, one for each row the file holds
    bool cut = false;         // it ends inside a record
};

// The number must start the record and be followed by a comma: "12,0.5" gives 12, while "12", "
// 12," and a number too large for int give nothing.
std::optional<int> LeadingRowNumber(std::string_view record)
{
    int number = 0;
    const auto [end, problem] = std::from_chars(record.data(), record.data() + record.size(), number);
    if (problem != std::errc() || end == record.data() || end == record.data() + record.size() || *end != ',')
        return std::nullopt;
    return number;
}

// Checks that the records of one partial file can come from this plan, in ascending row order, and
// notes where each row ends. A foreign or misplaced record refuses the whole file, whereas an
// unfinished last record is only reported through cut.
std::expected<Scanned, Error> Scan(const PartialFile& partial, const Plan& plan)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(partial.path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        return std::unexpected(
            Error{partial.path, 0, std::string("cannot be opened: ") + std::strerror(errno)});
    RecordReader reader(file.get());
    Scanned scanned;
    std::string record;
    const auto refuse = [&](const std::string& problem) {
        return std::unexpected(Error{partial.path, reader.Line(),
                                     problem + ": it does not belong to this sweep; run without --resume "
                                               "to start over"});
    };
    if (!partial.header.empty()) {
        std::string head;
        // The header may take several lines, so records are joined, each with its LF back, until
        // they are as long as the header.
        while (head.size() < partial.header.size() && reader.Next(record))
            head += record + '\n';
        if (reader.Failed())
            return refuse("cannot be read");
        if (head.size() < partial.header.size() && partial.header.starts_with(head))
            return scanned; // not even the header is whole
        if (head != partial.header)
            return refuse("does not begin as this sweep's " +
                          std::filesystem::path(partial.path).stem().string() + " does");
        scanned.headerEnd = reader.End();
    }
    while (reader.Next(record)) {
        const auto number = LeadingRowNumber(record);
        if (!number)
            return refuse("begins with no row number");
        // FindRow gives the first row at or after the number, so both tests are needed. In a shard
        // of rows 1, 4 and 7, a record of row 5 finds row 7 and one of row 8 finds RowCount();
        // both are refused.
        const std::size_t at = plan.FindRow(*number);
        if (at == plan.RowCount() || plan.Number(at) != *number)
            return refuse("is of row " + std::to_string(*number) + ", which this sweep does not run");
        if (partial.rows == PartialFile::Rows::Runs) {
            // Read again from the plan: the records come in row order, and so does the reading.
            const auto row = plan.ReadRow(at);
            if (!row)
                return std::unexpected(row.error());
            if (!record.starts_with(row->prefix))
                return refuse("does not hold row " + std::to_string(*number) + "'s values");
        }
        // Comparing with the last row is enough to find repeats, since the numbers may not go
        // down.
        const bool sameRow = !scanned.rows.empty() && scanned.rows.back().number == *number;
        if (sameRow && partial.rows == PartialFile::Rows::Failures)
            return refuse("names row " + std::to_string(*number) + " twice");
        if (!scanned.rows.empty() && scanned.rows.back().number > *number)
            return refuse("is of row " + std::to_string(*number) + ", after row " +
                          std::to_string(scanned.rows.back().number));
        // Further records of a row only move its end. Records of rows 4, 4 and 7 ending at bytes
        // 120, 150 and 180 leave {4, 150} and {7, 180}.
        if (sameRow)
            scanned.rows.back().end = reader.End();
        else
            scanned.rows.push_back({*number, reader.End()});
    }
    if (reader.Failed())
        return refuse("cannot be read");
    scanned.cut = reader.Cut();
    return scanned;
}

} // namespace

// CheckMarker looks lines up by their first word, so the words here and the keys there must change
// together. The digests are of contents, not paths: a plan moved elsewhere unchanged still
// matches.
std::expected<std::string, Error> SweepMarkerText(const std::string& dataFile, const std::string& plan,
                                                  PlanShare share, CsvForm form)
{
    const auto planDigest = Sha256OfFile(plan);
    if (!planDigest)
        return std::unexpected(planDigest.error());
    const auto dataDigest = Sha256OfFile(dataFile);
    if (!dataDigest)
        return std::unexpected(dataDigest.error());
    return "quilvan-batch sweep " QUILVAN_VERSION "\nshard " + std::to_string(share.shard) + "/" +
           std::to_string(share.shardCount) + "\nplan sha256 " + *planDigest + "\ndata sha256 " +
           *dataDigest + "\nresults " + (form == CsvForm::Long ? "long" : "wide") + "\n";
}

// Equal texts pass at once. Otherwise the lines are compared one key at a time only to name the
// cause, and where several differ, the first one tested is reported.
std::expected<void, Error> CheckMarker(const std::string& markerPath, const std::string& marker,
                                       const std::string& dataFile, const std::string& plan)
{
    const std::string folder = std::filesystem::path(markerPath).parent_path().string();
    const std::string startOver = "; run without --resume to start over";
    std::error_code ec;
    // With an error code given, exists does not throw; a path that cannot be examined counts as
    // missing.
    if (!std::filesystem::exists(markerPath, ec))
        return std::unexpected(Error{markerPath, 0,
                                     "missing, so the partial results in " + folder +
                                         " cannot be checked against the plan and the data file" +
                                         startOver});
    const auto found = ReadWholeFile(markerPath);
    if (!found)
        return std::unexpected(found.error());
    if (*found == marker)
        return {};
    // The rest of the first line that starts with key, or "(none)", so that a damaged marker still
    // yields a readable message.
    const auto line = [](std::string_view text, std::string_view key) {
        for (std::size_t start = 0; start < text.size();) {
            auto end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view got = text.substr(start, end - start);
            if (got.starts_with(key))
                return std::string(got.substr(key.size()));
            start = end + 1;
        }
        return std::string("(none)");
    };
    if (line(*found, "plan ") != line(marker, "plan "))
        return std::unexpected(Error{plan, 0,
                                     "is not the plan the partial results in " + folder +
                                         " were made with (its bytes differ)" + startOver});
    if (line(*found, "data ") != line(marker, "data "))
        return std::unexpected(Error{dataFile, 0,
                                     "is not the data file the partial results in " + folder +
                                         " were made with (its bytes differ)" + startOver});
    if (line(*found, "results ") != line(marker, "results "))
        return std::unexpected(Error{markerPath, 0,
                                     "the partial results are in the " + line(*found, "results ") +
                                         " form, not in the " + line(marker, "results ") + " form (--long)" +
                                         startOver});
    if (line(*found, "shard ") != line(marker, "shard "))
        return std::unexpected(Error{markerPath, 0,
                                     "the partial results are of shard " + line(*found, "shard ") +
                                         ", not of " + line(marker, "shard ") + startOver});
    // Plan, data, form and shard agree by now, so what is left to differ is chiefly the program's
    // own line.
    return std::unexpected(Error{markerPath, 0,
                                 "the partial results were made by " + line(*found, "quilvan-batch ") +
                                     ", not by this quilvan-batch " QUILVAN_VERSION + startOver});
}

// Rows are kept as an unbroken run from the shard's first. With rows 1, 4, 7 and 10, runs held for
// 1, 4 and 7 and a failure for 10, row 7 is dropped as the last of its file; rowsDone is 2, and
// the failure of row 10 goes too, since that row is run again.
std::expected<ResumePoint, Error> FindResumePoint(const Plan& plan, std::span<const PartialFile> files)
{
    std::vector<Scanned> scans;
    for (const PartialFile& file : files) {
        auto scanned = Scan(file, plan);
        if (!scanned)
            return std::unexpected(scanned.error());
        // The last run's lines may be cut short anywhere: it is run again.
        if (file.rows == PartialFile::Rows::Runs && !scanned->rows.empty())
            scanned->rows.pop_back();
        scans.push_back(std::move(*scanned));
    }
    // Notes are written before the lines that say a row is done, so they
    // reach as far; but one cut inside a record (by a full disk, say) is
    // whole only before the row of its last record.
    int notesEnd = std::numeric_limits<int>::max();
    // If the last whole note is of row 7, the cut one may be of row 7 as well, so rows from 7 on
    // are not kept. With no whole note the limit is 0, below the first row number, and no row is
    // kept.
    for (std::size_t f = 0; f < files.size(); ++f)
        if (files[f].rows == PartialFile::Rows::Notes && scans[f].cut)
            notesEnd = std::min(notesEnd, scans[f].rows.empty() ? 0 : scans[f].rows.back().number);
    // A row is done when a file that says so holds it; the first that is
    // not ends what is kept.
    std::vector<std::size_t> next(files.size(), 0);
    ResumePoint point;
    for (; point.rowsDone < plan.RowCount(); ++point.rowsDone) {
        const int number = plan.Number(point.rowsDone);
        if (number >= notesEnd)
            break;
        bool done = false;
        for (std::size_t f = 0; f < files.size(); ++f) {
            // A note does not show that its row was finished, so it cannot make a row done.
            if (files[f].rows == PartialFile::Rows::Notes)
                continue;
            auto& k = next[f];
            while (k < scans[f].rows.size() && scans[f].rows[k].number < number)
                ++k;
            done = done || (k < scans[f].rows.size() && scans[f].rows[k].number == number);
        }
        if (!done)
            break;
    }
    // The number of the first row to run again; with all rows done, a limit above the others, so
    // that nothing is dropped.
    const int boundary =
        point.rowsDone < plan.RowCount() ? plan.Number(point.rowsDone) : std::numeric_limits<int>::max();
    for (const Scanned& scanned : scans) {
        // A file with no row to keep is kept up to its header. As rows ascend, the last one below
        // the boundary sets the length.
        std::uint64_t keep = scanned.headerEnd;
        std::size_t keptRows = 0;
        for (const RowEnd& row : scanned.rows)
            if (row.number < boundary) {
                keep = row.end;
                ++keptRows;
            }
        // Both vectors follow the order of files, one entry each.
        point.keepBytes.push_back(keep);
        point.keptRows.push_back(keptRows);
    }
    return point;
}

} // namespace quilvan::batch
