// Converting a legacy file of 20 weather blocks, in megabytes of legacy
// input per second, beside merely reading the same file line by line in the
// same run. Both are measured from the file on disk; the conversion includes
// writing the data file through its temporary file.
#include "common/file_io.h"
#include "legacy/legacy_converter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quilvan;

namespace {

constexpr int kBlocks = 20;
constexpr int kRounds = 200;

// A CrLf legacy file with two layers, a misc block and kBlocks full years.
std::string LegacyFile()
{
    std::string text = "180.0 15.0 45.25\r\n2\r\n";
    for (int layer = 0; layer < 2; ++layer) {
        text += "Layer\r\n9 24 0.45 10.5 0.05\r\n1.0 2.0 3.0 4.0 5.0\r\n12.5\r\n";
        text += " .10 .20 .30 .40 .45 .50 .55 .60 .65\r\n";
        text += "-100.0 -50.0 -30.0 -20.0 -10.0  -5.0  -3.0  -1.0  -0.5\r\n";
    }
    text += "1\r\nMisc\r\n";
    for (const int size : {5, 5, 5, 4, 2, 2, 2, 7, 4, 6, 7}) {
        for (int i = 0; i < size; ++i)
            text += "1.5 ";
        text += "\r\n";
    }
    text += std::to_string(kBlocks) + "\r\n";
    const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned seed = 12345;
    auto field = [&seed] {
        seed = seed * 1103515245u + 12345u;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%6.1f",
                      static_cast<double>((seed >> 8) % 20000) / 10.0 - 500.0);
        return std::string(buffer);
    };
    for (int b = 1; b <= kBlocks; ++b) {
        text += "Year " + std::to_string(b) + "\r\n";
        for (int m = 1; m <= 12; ++m)
            text += std::to_string(days[m]) + " ";
        text += "1\r\n";
        for (int q = 0; q < 5; ++q) {
            for (int m = 1; m <= 12; ++m) {
                for (int line = 0; line < 3; ++line) {
                    text += "LABEL MON " + std::to_string(line + 1) + " ";
                    const int fields = line < 2 ? 10 : days[m] - 23;
                    for (int f = 0; f < fields; ++f)
                        text += field();
                    text += field() + "\r\n";
                }
            }
        }
    }
    return text;
}

struct Timing {
    double median = 0; // steadier on a shared machine
    double best = 0;   // closer to what the code costs on a quiet one
};

template <class Work> Timing Measure(Work work)
{
    std::vector<double> seconds;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::sort(seconds);
    return {seconds[seconds.size() / 2], seconds.front()};
}

} // namespace

int main()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("quilvan-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string input = (folder / "legacy.set").string();
    const std::string output = (folder / "converted.in").string();
    const std::string legacy = LegacyFile();
    if (!WriteFileAtomically(input, legacy)) {
        std::fprintf(stderr, "cannot write %s\n", input.c_str());
        return 1;
    }

    std::size_t readBytes = 0;
    const Timing read = Measure([&] {
        std::ifstream file(input, std::ios::binary);
        std::string line;
        readBytes = 0;
        while (std::getline(file, line))
            readBytes += line.size() + 1;
    });

    // Units that convert, so the arithmetic is in the figure too.
    const WeatherUnits units{1, 1, 1, 1, 2};
    bool ok = true;
    const Timing convert = Measure([&] {
        SilentProgress progress;
        ok = ok && ConvertLegacyFile(input, output, units, progress).has_value();
    });
    // The same without the files: how much of it the atomic write takes.
    const Timing inMemory = Measure([&] {
        SilentProgress progress;
        ok = ok && ConvertLegacyBytes(input, legacy, units, progress).has_value();
    });
    // The file-to-file figure taken apart: its reading, its atomic write, and
    // the same bytes written to a file just removed, which shows what the
    // rename over an existing file adds (ext4 starts writing it back then).
    SilentProgress quiet;
    const auto converted = ConvertLegacyBytes(input, legacy, units, quiet);
    ok = ok && converted.has_value();
    const std::string data = converted ? *converted : std::string();
    const Timing readWhole = Measure([&] { ok = ok && ReadWholeFile(input).has_value(); });
    const Timing writeAtomic = Measure([&] { ok = ok && WriteFileAtomically(output, data).has_value(); });
    const std::string plain = (folder / "plain.in").string();
    const Timing writePlain = Measure([&] {
        std::remove(plain.c_str());
        std::FILE* file = std::fopen(plain.c_str(), "wb");
        ok = ok && file && std::fwrite(data.data(), 1, data.size(), file) == data.size();
        ok = file && std::fclose(file) == 0 && ok;
    });
    if (!ok || readBytes != legacy.size()) {
        std::fprintf(stderr, "conversion failed\n");
        return 1;
    }

    const double megabytes = static_cast<double>(legacy.size()) / 1e6;
    auto line = [&](const char* what, const Timing& timing) {
        std::printf("%-34s %8.1f MB/s median, %8.1f MB/s best\n", what, megabytes / timing.median,
                    megabytes / timing.best);
    };
    std::printf("legacy file: %d weather blocks, %zu bytes; %d rounds each\n", kBlocks, legacy.size(),
                kRounds);
    line("plain line-by-line read:", read);
    line("conversion, file to file:", convert);
    line("conversion in memory (no files):", inMemory);
    auto part = [&](const char* what, const Timing& timing) {
        std::printf("%-34s %8.3f ms median, %8.3f ms best\n", what, timing.median * 1e3, timing.best * 1e3);
    };
    part("  file to file, per conversion:", convert);
    part("  in memory, per conversion:", inMemory);
    part("  reading the legacy file alone:", readWhole);
    part("  writing the data file atomically:", writeAtomic);
    part("  the same to a new file, no rename:", writePlain);
    const double ratio = read.median / convert.median;
    std::printf("ratio conversion/read (median):    %8.3f (goal >= 0.25, and >= 100 MB/s)\n", ratio);
    const double convertRate = megabytes / convert.median;
    fs::remove_all(folder);
    return convertRate >= 100 && ratio >= 0.25 ? 0 : 3;
}
