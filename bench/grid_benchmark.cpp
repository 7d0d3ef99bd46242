// The climate grid against a bare QTableWidget of the same rows and columns
// holding the same texts, both measured in the same run, offscreen: opening
// (made, filled, shown and painted) and a change of year (another block's
// rows filled in and painted). Medians of interleaved rounds; the goal is a
// ratio of at most 1.3 for each.
//
// grid_bench [DATA_FILE] [ROUNDS]: without a data file, a 40-year data set:
// default.in with 39 years of the weather generator after its own.
#include "bench_support.h"
#include "data/climate_rows.h"
#include "data/data_file.h"
#include "kit/dialogs.h"
#include "kit/look.h"
#include "kit/session.h"
#include "pages/climate_grid.h"
#include "weather/generated_climate.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace quilvan;
using namespace quilvan::bench;

namespace {

constexpr int kYears = 40;
const ClimateRow kEmptyRow{};

// Row r of a block, empty beyond its days.
const ClimateRow& RowOf(const std::vector<ClimateRow>& rows, int r)
{
    return r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : kEmptyRow;
}
constexpr double kGoal = 1.3;

double Seconds(auto work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    QApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The plainest table of the grid's size: 366 rows of five cells under the
// day labels, the texts set item by item.
class BareTable {
public:
    explicit BareTable(const std::vector<ClimateRow>& rows)
    {
        m_table = std::make_unique<QTableWidget>(kClimateGridDayRows, 5);
        m_table->resize(569, 305);
        QStringList labels;
        for (int r = 0; r < kClimateGridDayRows; ++r) {
            const ClimateRow& row = RowOf(rows, r);
            labels << QString::fromLatin1(row[0].c_str());
            for (int c = 0; c < 5; ++c)
                m_table->setItem(
                    r, c,
                    new QTableWidgetItem(QString::fromLatin1(row[static_cast<std::size_t>(c + 1)].c_str())));
        }
        m_table->setVerticalHeaderLabels(labels);
        m_table->show();
    }
    // Another year: every cell's text set again.
    void Fill(const std::vector<ClimateRow>& rows)
    {
        for (int r = 0; r < kClimateGridDayRows; ++r) {
            const ClimateRow& row = RowOf(rows, r);
            m_table->verticalHeaderItem(r)->setText(QString::fromLatin1(row[0].c_str()));
            for (int c = 0; c < 5; ++c)
                m_table->item(r, c)->setText(
                    QString::fromLatin1(row[static_cast<std::size_t>(c + 1)].c_str()));
        }
    }

private:
    std::unique_ptr<QTableWidget> m_table;
};

// Asks nothing: the benchmark never brings up a question.
class SilentDialogs : public Dialogs {
public:
    Answer Ask(QWidget*, const Message&) override { return Answer::Ok; }
    QString OpenFileName(QWidget*, const FileRequest&) override { return {}; }
    QString SaveFileName(QWidget*, const FileRequest&) override { return {}; }
    SaveChoice AskToSave(QWidget*, const QString&) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallLook();
    const std::string dataFile = argc > 1 ? argv[1] : QUILVAN_BENCH_DEFAULT_IN;
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 41;

    Session session;
    session.Cycle.ClimateUnitCaptions = kDefaultClimateUnitCaptions;
    const auto lines = ReadDataFile(dataFile, session.DataSet);
    if (!lines) {
        std::fprintf(stderr, "grid_bench: %s\n", lines.error().Message().c_str());
        return 2;
    }
    InputDataSet& data = session.DataSet;
    if (argc <= 1) {
        // Years that differ, as a real record's do: a year repeated would
        // change no text of a table.
        const auto statistics = ReadClimateStatistics(QUILVAN_BENCH_CLIMATE);
        if (!statistics) {
            std::fprintf(stderr, "grid_bench: %s\n", statistics.error().Message().c_str());
            return 2;
        }
        data.FurtherClimateBlocks.clear();
        for (int year = 2002; year < 2001 + kYears; ++year) {
            const GeneratedClimate climate = MakeGeneratedClimate(
                "lowland-52n.txt", year, static_cast<std::uint64_t>(year),
                GenerateWeatherYear(*statistics, 52.1, year, static_cast<std::uint64_t>(year)));
            data.FurtherClimateBlocks.push_back(
                {climate.title, climate.monthLengthLine, DayLinesOfRows(climate.dayRows)});
        }
    }
    const auto blocks = ClimateBlocks(data, *lines);
    std::printf("grid_bench: %s, %zu climate blocks, %d rounds\n", dataFile.c_str(), blocks.size(), rounds);
    if (blocks.size() < 2) {
        std::fprintf(stderr, "grid_bench: a change of year needs a data set of several years\n");
        return 2;
    }
    SilentDialogs dialogs;

    std::vector<double> gridOpen, bareOpen, gridYear, bareYear;
    for (int round = 0; round < rounds; ++round) {
        // Each takes the lead in turn, so that neither always finds the caches warm.
        const bool gridFirst = round % 2 == 0;
        std::unique_ptr<ClimateGrid> grid;
        std::unique_ptr<BareTable> bare;
        const auto openGrid = [&] {
            gridOpen.push_back(Seconds([&] {
                grid = std::make_unique<ClimateGrid>(session, dialogs);
                grid->Load();
                grid->show();
            }));
        };
        const auto openBare = [&] {
            bareOpen.push_back(Seconds([&] { bare = std::make_unique<BareTable>(blocks[0].days); }));
        };
        if (gridFirst) {
            openGrid();
            openBare();
        } else {
            openBare();
            openGrid();
        }
        const int next = 1 + round % (static_cast<int>(blocks.size()) - 1);
        const auto yearGrid = [&] { gridYear.push_back(Seconds([&] { grid->ShowBlock(next); })); };
        const auto yearBare = [&] {
            bareYear.push_back(Seconds([&] { bare->Fill(blocks[static_cast<std::size_t>(next)].days); }));
        };
        if (gridFirst) {
            yearGrid();
            yearBare();
        } else {
            yearBare();
            yearGrid();
        }
        grid.reset();
        bare.reset();
        QApplication::processEvents();
    }
    const double openRatio = Median(gridOpen) / Median(bareOpen);
    const double yearRatio = Median(gridYear) / Median(bareYear);
    std::printf("open:           grid %.2f ms, bare table %.2f ms, ratio %.2f (goal at most %.1f)\n",
                Median(gridOpen) * 1e3, Median(bareOpen) * 1e3, openRatio, kGoal);
    std::printf("change of year: grid %.2f ms, bare table %.2f ms, ratio %.2f (goal at most %.1f)\n",
                Median(gridYear) * 1e3, Median(bareYear) * 1e3, yearRatio, kGoal);
    return openRatio <= kGoal && yearRatio <= kGoal ? 0 : 3;
}
