// Legacy files of several weather blocks, one generated year a block, written
// by the legacy layout writer and converted back.
#include "common/file_io.h"
#include "data/climate_rows.h"
#include "data/data_file.h"
#include "data/input_data_set.h"
#include "legacy/legacy_converter.h"
#include "legacy_writer.h"
#include "weather/climate_statistics.h"
#include "weather/generated_climate.h"
#include "weather/weather_generator.h"

#include <QtTest>

#include <string>
#include <string_view>
#include <vector>

using namespace quilvan;

namespace {

const std::string kResources = QUILVAN_RESOURCES;

// Makes one block a year for firstYear up to but not including firstYear + count: 1980 and 40 give
// 1980 to 2019. Unreadable statistics end the program through qFatal, since the return value has
// no room for an error.
std::vector<legacy::WeatherBlock> GeneratedYears(int firstYear, int count)
{
    const auto statistics = ReadClimateStatistics(kResources + "/climate/lowland-52n.txt");
    if (!statistics)
        qFatal("%s", statistics.error().Message().c_str());
    std::vector<legacy::WeatherBlock> blocks;
    for (int year = firstYear; year < firstYear + count; ++year) {
        // The same year and the same 11 go to both calls, so the title describes the rows it
        // stands above.
        GeneratedClimate climate = MakeGeneratedClimate("lowland-52n.txt", year, 11,
                                                        GenerateWeatherYear(*statistics, 52.1, year, 11));
        // The day rows can be moved out because climate is made anew in each pass and not used
        // again.
        blocks.push_back({climate.title, climate.monthLengthLine, std::move(climate.dayRows)});
    }
    return blocks;
}

// The climate blocks of a converted data file: each title, the month-length
// line after it and the day lines up to the next title.
std::vector<legacy::WeatherBlock> ConvertedBlocks(std::string_view bytes,
                                                  const std::vector<legacy::WeatherBlock>& expected)
{
    std::vector<std::string_view> lines;
    // Splits at CR LF. A last line without one gives npos: end - start is then larger than what is
    // left, substr cuts it to the rest, and start jumps to the end of bytes. The pieces are views
    // into bytes, so the blocks take copies.
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        lines.push_back(bytes.substr(start, end - start));
        start = end == std::string_view::npos ? bytes.size() : end + 2;
    }
    std::vector<legacy::WeatherBlock> blocks;
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Empty lines are passed over, so it does not matter how many of them the reading variant
        // puts around a title.
        if (lines[i].empty())
            continue;
        // Titles are looked for in the order of expected. Lines before the first title match no
        // branch and are dropped. If a title is missing, next stays where it is and the later
        // years pile up in the block before, which the caller sees as a wrong block count.
        if (next < expected.size() && lines[i] == expected[next].title) {
            blocks.push_back({std::string(lines[i]), {}, {}});
            ++next;
        } else if (!blocks.empty() && blocks.back().monthLengthLine.empty()) {
            // An empty monthLengthLine marks a block whose title has just been read, so the first
            // line with text after a title is stored here and the following ones are day lines.
            blocks.back().monthLengthLine = lines[i];
        } else if (!blocks.empty()) {
            const auto cells = SplitClimateLine(lines[i], kClimateColumns);
            ClimateRow row;
            for (std::size_t c = 0; c < row.size(); ++c)
                row[c] = cells[c];
            blocks.back().dayRows.push_back(row);
        }
    }
    return blocks;
}

} // namespace

class LegacyYearsTest : public QObject {
    Q_OBJECT

private slots:
    void everyBlockConvertsToItsYear_data();
    void everyBlockConvertsToItsYear();
};

void LegacyYearsTest::everyBlockConvertsToItsYear_data()
{
    QTest::addColumn<int>("count");
    // The enum travels as an int, a type QTest can already store, and the test compares it through
    // the same cast.
    QTest::addColumn<int>("lineEnds");
    QTest::newRow("one year, CR LF") << 1 << int(legacy::LineEnds::CrLf);
    QTest::newRow("one year, LF") << 1 << int(legacy::LineEnds::Bare);
    QTest::newRow("two years, CR LF") << 2 << int(legacy::LineEnds::CrLf);
    QTest::newRow("two years, LF") << 2 << int(legacy::LineEnds::Bare);
    QTest::newRow("forty years") << 40 << int(legacy::LineEnds::CrLf);
}

void LegacyYearsTest::everyBlockConvertsToItsYear()
{
    QFETCH(int, count);
    QFETCH(int, lineEnds);
    InputDataSet base;
    const std::string basePath = kResources + "/default-base.in";
    QVERIFY(ReadDataFile(basePath, base).has_value());
    // 1980 on, so that leap years (Feb 29, 366 days) are among them.
    const auto years = GeneratedYears(1980, count);
    const legacy::LegacyFormat format =
        lineEnds == int(legacy::LineEnds::CrLf) ? legacy::kDefaultUnitsCrLf : legacy::kDefaultUnitsBare;
    const auto legacyBytes = legacy::LegacyFile(base, years, format);
    // The message argument may be evaluated on success too, and error() may be called only where
    // there is no value, hence the conditional.
    QVERIFY2(legacyBytes.has_value(), legacyBytes ? "" : legacyBytes.error().c_str());

    SilentProgress progress;
    // The default WeatherUnits must match the units the chosen format wrote; otherwise the day
    // rows would come back scaled.
    const auto converted = ConvertLegacyBytes("years.set", *legacyBytes, WeatherUnits{}, progress);
    QVERIFY2(converted.has_value(), converted ? "" : converted.error().Message().c_str());
    const auto blocks = ConvertedBlocks(*converted, years);
    // The counts are compared before the loops, as a failing QCOMPARE leaves the test and so keeps
    // the indexing below within both lists.
    QCOMPARE(blocks.size(), years.size());
    for (std::size_t b = 0; b < years.size(); ++b) {
        QCOMPARE(blocks[b].monthLengthLine, years[b].monthLengthLine);
        QCOMPARE(blocks[b].dayRows.size(), years[b].dayRows.size());
        for (std::size_t d = 0; d < years[b].dayRows.size(); ++d)
            QVERIFY2(blocks[b].dayRows[d] == years[b].dayRows[d],
                     qPrintable(
                         QStringLiteral("%1 day %2").arg(QString::fromStdString(years[b].title)).arg(d + 1)));
    }

    // The data file reader takes every block, and writing the data set back
    // as "Simulation..." does changes no value of any year.
    QTemporaryDir dir;
    const std::string convertedPath = dir.filePath("years.in").toStdString();
    QVERIFY(WriteFileAtomically(convertedPath, *converted).has_value());
    InputDataSet dataSet;
    const auto read = ReadDataFile(convertedPath, dataSet);
    QVERIFY2(read.has_value(), read ? "" : read.error().Message().c_str());
    // The first year is held outside this list, so forty years leave 39 entries here and one year
    // leaves none.
    QCOMPARE(dataSet.FurtherClimateBlocks.size(), years.size() - 1);
    // A failing check in the lambda returns from the lambda alone: the test is marked as failed
    // but goes on after the call.
    const auto checkBlocks = [&](const InputDataSet& set, int lineCount) {
        const auto read = ClimateBlocks(set, lineCount);
        QCOMPARE(read.size(), years.size());
        for (std::size_t b = 0; b < years.size(); ++b) {
            QCOMPARE(read[b].title, years[b].title);
            QCOMPARE(read[b].monthLengths, years[b].monthLengthLine);
            QVERIFY2(read[b].days == years[b].dayRows, years[b].title.c_str());
        }
    };
    // ClimateBlocks needs the line count that ReadDataFile returned for this very data set.
    checkBlocks(dataSet, *read);
    const std::string writtenPath = dir.filePath("written.in").toStdString();
    QVERIFY(WriteDataFile(writtenPath, dataSet, FreshClimateGridRows(dataSet)).has_value());
    InputDataSet back;
    const auto readBack = ReadDataFile(writtenPath, back);
    QVERIFY(readBack.has_value());
    // An equal line count shows that writing neither added nor lost a climate line.
    QCOMPARE(*readBack, *read);
    checkBlocks(back, *readBack);

    // The file's first part is what the one-block data set writes.
    InputDataSet firstYear = dataSet;
    // Without the further blocks the copy holds 1980 alone, so its text must be the beginning of
    // the file with all years, and the whole file when count is 1.
    firstYear.FurtherClimateBlocks.clear();
    const std::string oneBlock = FormatDataFile(firstYear, FreshClimateGridRows(firstYear));
    const auto written = ReadWholeFile(writtenPath);
    QVERIFY(written.has_value());
    QVERIFY(written->starts_with(oneBlock));
    if (count == 1)
        QCOMPARE(*written, oneBlock);
}

QTEST_APPLESS_MAIN(LegacyYearsTest)
#include "test_legacy_years.moc"
