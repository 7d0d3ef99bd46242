// The sweep against its two floors, measured in the same run: 10,000 runs of
// the default data set with four fields varied, on all cores in-process
// (quilvan-batch sweep), serially in-process (-j 1), and as 10,000 cquilvan
// processes under xargs -P on the same cores. Rounds interleave the three;
// the figures are medians. The serial sweep runs a fifth of the rows (its
// time per run is what counts), so a round stays short.
//
//   sweep_bench [RUNS] [ROUNDS] [CORES]
//
// CORES (default: all of them) is the threads of the sweep and the processes
// of xargs -P: on a machine that others use, the cores left free.

#include "batch/batch_command.h"
#include "batch/command_line.h"
#include "batch/model_run.h"
#include "bench_support.h"

#include "common/usable_cores.h"
#include "data/climate_rows.h"
#include "data/data_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace quilvan;
using namespace quilvan::bench;
namespace fs = std::filesystem;

namespace {

// The seconds a sweep of the plan takes in-process.
double TimeSweep(const std::string& data, const std::string& plan, const std::string& out, int threads)
{
    // The command line as the program parses it, so that the sweep is the program's.
    batch::ProgramCommandLine commandLine;
    const batch::CommandRun sweep = batch::DeclareSweep(commandLine.AddCommand("sweep"));
    if (commandLine.Parse({"sweep", data, plan, out, "-j", std::to_string(threads)}).kind !=
        batch::CommandLineRequest::Kind::Run) {
        std::fprintf(stderr, "sweep_bench: the sweep's command line was refused\n");
        std::exit(2);
    }
    std::ostringstream sink;
    const batch::CommandContext context{sink, sink};
    const auto start = Clock::now();
    if (!sweep(context)) {
        std::fprintf(stderr, "sweep_bench: the sweep failed: %s\n", sink.str().c_str());
        std::exit(2);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seconds xargs -P takes to start cquilvan once per line of the list.
double TimeEngineProcesses(const std::string& xargsList, const std::string& engine, int cores)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, xargsList.c_str(), O_RDONLY, 0);
    const std::string parallel = std::to_string(cores);
    std::vector<std::string> words{"xargs", "-P", parallel, "-n", "3", engine};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xargs", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "sweep_bench: xargs cannot be started\n");
        std::exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sweep_bench: a cquilvan run failed\n");
        std::exit(2);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int serialRuns = std::max(1, runs / 5);
    const int cores = argc > 3 ? std::max(1, std::atoi(argv[3])) : UsableCores();
    const std::string data = QUILVAN_BENCH_DEFAULT_IN;
    const std::string engine = QUILVAN_BENCH_ENGINE;
    const fs::path dir = fs::temp_directory_path() / ("quilvan-sweep-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");

    InputDataSet base;
    const auto lines = ReadDataFile(data, base);
    if (!lines) {
        std::fprintf(stderr, "sweep_bench: %s\n", lines.error().Message().c_str());
        return 2;
    }
    // Four fields over plausible ranges, from a fixed generator.
    const char* columns[] = {"Slope", "Aspect", "SatConductivity[1]", "LeafLength"};
    const double low[] = {0, 0, 10, 1}, high[] = {30, 360, 60, 5};
    std::vector<batch::Override> slots;
    for (const char* column : columns)
        slots.push_back({*batch::SlotOfName(column), {}});
    std::string plan = "Slope,Aspect,SatConductivity[1],LeafLength\n";
    std::string xargsList;
    std::string serialPlan;
    unsigned long long state = 747;
    for (int row = 1; row <= runs; ++row) {
        std::vector<batch::Override> overrides = slots;
        std::string line;
        for (std::size_t c = 0; c < overrides.size(); ++c) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
            char value[32];
            std::snprintf(value, sizeof value, "%.3f", low[c] + u * (high[c] - low[c]));
            overrides[c].value = value;
            line += (c ? "," : "") + std::string(value);
        }
        plan += line + "\n";
        if (row == serialRuns)
            serialPlan = plan;
        InputDataSet dataSet = base;
        if (auto applied = batch::ApplyOverrides(dataSet, overrides); !applied) {
            std::fprintf(stderr, "sweep_bench: %s\n", applied.error().c_str());
            return 2;
        }
        const std::string in = (dir / "in" / (std::to_string(row) + ".in")).string();
        if (!WriteDataFile(in, dataSet, FreshClimateGridRows(dataSet)))
            return 2;
        xargsList += "/d " + in + " " + (dir / "out" / (std::to_string(row) + ".out")).string() + "\n";
    }
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string planPath = write("plan.csv", plan);
    const std::string serialPlanPath = write("serial.csv", serialPlan);
    const std::string listPath = write("xargs.txt", xargsList);

    std::printf("%d runs of %s, 4 fields varied, %d cores, %d rounds (serial: %d runs a round)\n", runs,
                data.c_str(), cores, rounds, serialRuns);
    std::vector<double> serial, parallel, processes;
    for (int r = 0; r < rounds; ++r) {
        // The order turns each round, so that no one of them always runs warm.
        for (int k = 0; k < 3; ++k) {
            // Each phase writes its outputs (the processes 10,000 files) to
            // places the last round's are cleared from, as a first sweep
            // would, and the disk's writeback of one is not left to run in
            // the next. Both untimed: removing 42 MB takes ext4 some 45 ms.
            fs::remove_all(dir / "serial");
            fs::remove_all(dir / "parallel");
            fs::remove_all(dir / "out");
            fs::create_directories(dir / "out");
            sync();
            switch ((r + k) % 3) {
            case 0:
                serial.push_back(TimeSweep(data, serialPlanPath, (dir / "serial").string(), 1) / serialRuns);
                break;
            case 1:
                parallel.push_back(TimeSweep(data, planPath, (dir / "parallel").string(), cores) / runs);
                break;
            case 2:
                processes.push_back(TimeEngineProcesses(listPath, engine, cores) / runs);
                break;
            }
        }
        std::printf(
            "round %d: serial %.3f ms/run, %d threads %.4f ms/run, xargs -P %d cquilvan %.4f ms/run\n", r + 1,
            serial.back() * 1e3, cores, parallel.back() * 1e3, cores, processes.back() * 1e3);
    }
    const double s = Median(serial), p = Median(parallel), x = Median(processes);
    std::printf(
        "median per run: serial %.3f ms, in-process on %d cores %.4f ms, cquilvan processes %.4f ms\n",
        s * 1e3, cores, p * 1e3, x * 1e3);
    std::printf("10,000 runs: serial %.1f s, in-process on %d cores %.2f s, cquilvan processes %.2f s\n",
                s * 1e4, cores, p * 1e4, x * 1e4);
    std::printf("parallel efficiency serial/(cores x parallel): %.2f (goal >= 0.75)\n", s / (cores * p));
    std::printf("in-process on all cores against xargs -P cquilvan: %.2fx faster (goal >= 10x)\n", x / p);
    fs::remove_all(dir);
    return 0;
}
