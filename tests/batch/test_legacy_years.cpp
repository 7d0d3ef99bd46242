// Legacy files of several weather blocks, one generated year a block, written
// by the legacy layout writer and converted back.
#include "convert/legacy_converter.h"
#include "data/data_file.h"
#include "data/input_data_set.h"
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

std::vector<legacy::WeatherBlock> GeneratedYears(int firstYear, int count)
{
    const auto statistics = ReadClimateStatistics(kResources + "/climate/lowland-52n.txt");
    if (!statistics)
        qFatal("%s", statistics.error().Message().c_str());
    std::vector<legacy::WeatherBlock> blocks;
    for (int year = firstYear; year < firstYear + count; ++year) {
        GeneratedClimate climate = MakeGeneratedClimate("lowland-52n.txt", year, 11,
                                                        GenerateWeatherYear(*statistics, 52.1, year, 11));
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
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        lines.push_back(bytes.substr(start, end - start));
        start = end == std::string_view::npos ? bytes.size() : end + 2;
    }
    std::vector<legacy::WeatherBlock> blocks;
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        if (next < expected.size() && lines[i] == expected[next].title) {
            blocks.push_back({std::string(lines[i]), {}, {}});
            ++next;
        } else if (!blocks.empty() && blocks.back().monthLengthLine.empty()) {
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
    QVERIFY2(legacyBytes.has_value(), legacyBytes ? "" : legacyBytes.error().c_str());

    SilentProgress progress;
    const auto converted = ConvertLegacyBytes("years.set", *legacyBytes, WeatherUnits{}, progress);
    QVERIFY2(converted.has_value(), converted ? "" : converted.error().Message().c_str());
    const auto blocks = ConvertedBlocks(*converted, years);
    QCOMPARE(blocks.size(), years.size());
    for (std::size_t b = 0; b < years.size(); ++b) {
        QCOMPARE(blocks[b].monthLengthLine, years[b].monthLengthLine);
        QCOMPARE(blocks[b].dayRows.size(), years[b].dayRows.size());
        for (std::size_t d = 0; d < years[b].dayRows.size(); ++d)
            QVERIFY2(blocks[b].dayRows[d] == years[b].dayRows[d],
                     qPrintable(
                         QStringLiteral("%1 day %2").arg(QString::fromStdString(years[b].title)).arg(d + 1)));
    }
}

QTEST_APPLESS_MAIN(LegacyYearsTest)
#include "test_legacy_years.moc"
