// The station import of 100 years of daily rows beside a plain read of the
// same file (std::ifstream, getline, cut at each semicolon into strings).
// Rounds interleave the three measures; the figures are medians.
//
//   station_bench [ROUNDS]
//
// The import is measured twice: the table read alone (ReadStationFile:
// cells, numbers, dates, units, checks), and the whole climate command
// (the base read, the table, the climate blocks, the data file written
// through its temporary file).
#include "batch/batch_command.h"
#include "batch/command_line.h"
#include "bench_support.h"
#include "data/data_file.h"
#include "station/station_climate.h"
#include "station/station_table.h"
#include "station_table_writer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace quilvan;
using namespace quilvan::bench;
namespace fs = std::filesystem;

namespace {

// The work's result is dropped, so what a measure has to report goes out through variables it
// captures. The destruction of the work's own locals falls inside the timed span.
template <class Work> double Seconds(Work work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, so "abc" and "-4" both end as one round and the
    // medians always have a value to work on.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    // The process id keeps two benchmarks running at once out of each other's files.
    const fs::path folder =
        fs::temp_directory_path() / ("quilvan-station-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string table = (folder / "station.csv").string();
    const std::string out = (folder / "station.in").string();
    station_fixture::StationTableLayout layout;
    // The years run from 1921 to 2020, 25 of them leap years.
    layout.firstYear = 1921;
    layout.years = 100;
    {
        // The inner scope closes the stream, so the table is flushed to the file before anything
        // reads it.
        std::ofstream file(table, std::ios::binary);
        file << station_fixture::StationTableText(layout);
        if (!file) {
            std::fprintf(stderr, "station_bench: cannot write %s\n", table.c_str());
            return 2;
        }
    }

    std::size_t plainCells = 0;
    const auto plainRead = [&] {
        std::ifstream file(table, std::ios::binary);
        std::string line;
        std::vector<std::string> cells;
        // Reset on each call, so the summary shows the cells of one read and not the sum over the
        // rounds.
        plainCells = 0;
        while (std::getline(file, line)) {
            cells.clear();
            std::size_t start = 0;
            // A line with n semicolons gives n + 1 cells, empty ones included: "a;;b" is cut at 1
            // and 2 into "a", "" and "b". After a closing semicolon start equals the line's
            // length, which the string constructor accepts and turns into an empty last cell.
            for (;;) {
                const std::size_t end = line.find(';', start);
                cells.emplace_back(line, start, end == std::string::npos ? std::string::npos : end - start);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            plainCells += cells.size();
        }
    };
    StationOptions options;
    // The same height as the command line's --wind-height below, so both measures ask for the same
    // wind conversion.
    options.windHeight = 10;
    std::size_t days = 0;
    const auto tableRead = [&] {
        const auto read = ReadStationFile(table, options);
        if (!read) {
            std::fprintf(stderr, "station_bench: %s\n", read.error().Message().c_str());
            std::exit(2);
        }
        days = read->days.size();
    };
    // The whole import taken apart: the blocks and the data file's text,
    // without the files.
    InputDataSet base;
    if (!ReadDataFile(QUILVAN_BENCH_DEFAULT_IN, base)) {
        std::fprintf(stderr, "station_bench: cannot read %s\n", QUILVAN_BENCH_DEFAULT_IN);
        return 2;
    }
    // Parsed once outside the rounds, so that format's time holds no table reading.
    const auto parsed = ReadStationFile(table, options);
    if (!parsed) {
        std::fprintf(stderr, "station_bench: %s\n", parsed.error().Message().c_str());
        return 2;
    }
    std::size_t bytes = 0;
    const auto format = [&] {
        // A fresh copy each time keeps one round's blocks out of the next; the copying counts in
        // the measured time.
        InputDataSet dataSet = base;
        const auto blocks = StationClimateBlocks(*parsed, "station.csv");
        const auto climate = ApplyClimateBlocks(dataSet, blocks);
        bytes = FormatDataFile(dataSet, climate->firstBlockRows).size();
    };
    // The command line as the program parses it, so that the import is the program's.
    batch::ProgramCommandLine commandLine;
    // The command has to be declared before Parse can recognise it. Both happen once, untimed, and
    // each round then calls only the parsed command.
    const batch::CommandRun climateCommand = batch::DeclareClimate(commandLine.AddCommand("climate"));
    if (commandLine
            .Parse(
                {"climate", table, "--out", out, "--base", QUILVAN_BENCH_DEFAULT_IN, "--wind-height", "10"})
            .kind != batch::CommandLineRequest::Kind::Run) {
        std::fprintf(stderr, "station_bench: the climate command line was refused\n");
        std::exit(2);
    }
    const auto command = [&] {
        // Takes the command's output and errors, keeping them out of the printed figures.
        std::ostringstream sink;
        if (!climateCommand(batch::CommandContext{sink, sink})) {
            std::fprintf(stderr, "station_bench: the climate command failed\n");
            std::exit(2);
        }
    };

    std::vector<double> plain, read, blocks, whole;
    // All four run in every round, so a slow drift of the machine's speed falls on each alike.
    for (int round = 0; round < rounds; ++round) {
        plain.push_back(Seconds(plainRead));
        read.push_back(Seconds(tableRead));
        blocks.push_back(Seconds(format));
        whole.push_back(Seconds(command));
    }
    const double plainMedian = Median(plain);
    const double readMedian = Median(read);
    const double wholeMedian = Median(whole);
    std::printf("station table: %d years, %zu days, %ju bytes, %zu cells; %d interleaved rounds\n",
                layout.years, days, static_cast<std::uintmax_t>(fs::file_size(table)), plainCells, rounds);
    std::printf("plain read (getline + split):   %8.2f ms median\n", plainMedian * 1e3);
    std::printf("table read (ReadStationFile):   %8.2f ms median, %5.2f x the plain read\n", readMedian * 1e3,
                readMedian / plainMedian);
    std::printf("whole import (climate command): %8.2f ms median, %5.2f x the plain read\n",
                wholeMedian * 1e3, wholeMedian / plainMedian);
    // Timed by its own calls, not inside the command, so it is only an estimate of that share.
    std::printf("  of it, blocks and file text: %8.2f ms median (%zu bytes, in memory)\n",
                Median(blocks) * 1e3, bytes);
    fs::remove_all(folder);
    return 0;
}
