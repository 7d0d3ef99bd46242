// The batched sweep against the scalar sweep and against one engine
// process per row, measured in the same run on the same plan: 10,000 runs
// of the default data set with four fields varied, on the cores this
// process may use. Each round runs, in an order that turns from round to
// round: cquilvan once per row under xargs -P, the sweep with --scalar, the
// sweep (batched, the processor's widest vectors), the sweep with
// QUILVAN_ISA=avx2 and with QUILVAN_ISA=sse2, and, on a fifth of the rows,
// the batched and the scalar sweep on one thread (for the thread
// efficiency). The figures are medians; every batched results.csv is
// compared with the scalar one, whole.
//
//   batched_sweep_bench [--model] [RUNS] [ROUNDS] [CORES]
//                        --model: the data set with all five processes of
//                        the model section on (kModelSection)
//   batched_sweep_bench --memory [ROWS]...   peak RSS of quilvan-batch sweep
//                                            (scalar and batched) on plans of
//                                            ROWS rows (default 10^4 10^5 10^6),
//                                            median of 3 rounds

#include "batch/batch_command.h"
#include "batch/command_line.h"
#include "batch/model_run.h"

#include "batched/isa.h"
#include "batched/soil_batch.h"
#include "common/usable_cores.h"
#include "data/climate_rows.h"
#include "data/data_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace quilvan;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The seconds a sweep of the plan takes in-process; isa empty: QUILVAN_ISA unset.
double TimeSweep(const std::string& data, const std::string& plan, const fs::path& out, int threads,
                 bool scalar, const char* isa)
{
    fs::remove_all(out);
    std::vector<std::string> args{"sweep", data, plan, out.string(), "-j", std::to_string(threads)};
    if (scalar)
        args.push_back("--scalar");
    if (isa)
        setenv("QUILVAN_ISA", isa, 1);
    else
        unsetenv("QUILVAN_ISA");
    // The command line as the program parses it, so that the sweep is the program's.
    batch::ProgramCommandLine commandLine;
    const batch::CommandRun sweep = batch::DeclareSweep(commandLine.AddCommand("sweep"));
    if (commandLine.Parse(args).kind != batch::CommandLineRequest::Kind::Run) {
        std::fprintf(stderr, "batched_sweep_bench: the sweep's command line was refused\n");
        std::exit(2);
    }
    std::ostringstream sink;
    const batch::CommandContext context{sink, sink};
    const auto start = Clock::now();
    const auto result = sweep(context);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    unsetenv("QUILVAN_ISA");
    if (!result) {
        std::fprintf(stderr, "batched_sweep_bench: the sweep failed: %s\n", sink.str().c_str());
        std::exit(2);
    }
    return seconds;
}

pid_t Spawn(std::vector<std::string> words, const char* input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input)
        posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "batched_sweep_bench: %s cannot be started\n", argv[0]);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The seconds xargs -P takes to start cquilvan once per line of the list.
double TimeEngineProcesses(const std::string& xargsList, const std::string& engine, int cores)
{
    const auto start = Clock::now();
    const pid_t pid = Spawn({"xargs", "-P", std::to_string(cores), "-n", "3", engine}, xargsList.c_str());
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "batched_sweep_bench: a cquilvan run failed\n");
        std::exit(2);
    }
    return seconds;
}

// A plan of rows rows over four fields, from a fixed generator; with
// overrides, each row's values as overrides too.
std::string MakePlan(int rows, std::vector<std::vector<batch::Override>>* overrides)
{
    const char* columns[] = {"Slope", "Aspect", "SatConductivity[1]", "LeafLength"};
    const double low[] = {0, 0, 10, 1}, high[] = {30, 360, 60, 5};
    std::string plan = "Slope,Aspect,SatConductivity[1],LeafLength\n";
    unsigned long long state = 747;
    for (int row = 1; row <= rows; ++row) {
        std::vector<batch::Override> values;
        for (std::size_t c = 0; c < 4; ++c) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
            char value[32];
            std::snprintf(value, sizeof value, "%.3f", low[c] + u * (high[c] - low[c]));
            plan += (c ? "," : "") + std::string(value);
            if (overrides)
                values.push_back({*batch::SlotOfName(columns[c]), value});
        }
        plan += "\n";
        if (overrides)
            overrides->push_back(std::move(values));
    }
    return plan;
}

// Peak RSS of quilvan-batch sweep on plans of the given sizes, the median
// of three rounds (the rounds interleaved, so that a busy spell of the
// machine falls on every size alike).
int Memory(const std::vector<long>& sizes, const fs::path& dir)
{
    const std::string program = QUILVAN_BENCH_BATCH;
    constexpr int kRounds = 3;
    std::printf("peak RSS of %s sweep (%d threads), median of %d rounds\n", program.c_str(), UsableCores(),
                kRounds);
    for (const long rows : sizes) {
        const fs::path plan = dir / ("plan-" + std::to_string(rows) + ".csv");
        std::ofstream(plan, std::ios::binary) << MakePlan(static_cast<int>(rows), nullptr);
    }
    std::map<std::pair<long, bool>, std::vector<double>> kilobytes, seconds;
    for (int round = 0; round < kRounds; ++round)
        for (const long rows : sizes)
            for (const bool scalar : {true, false}) {
                const fs::path plan = dir / ("plan-" + std::to_string(rows) + ".csv");
                fs::remove_all(dir / "out");
                std::vector<std::string> words{
                    program,  "sweep", QUILVAN_BENCH_DEFAULT_IN, plan.string(), (dir / "out").string(),
                    "--quiet"};
                if (scalar)
                    words.push_back("--scalar");
                const auto start = Clock::now();
                const pid_t pid = Spawn(words, nullptr);
                int status = 0;
                rusage usage{};
                wait4(pid, &status, 0, &usage);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    std::fprintf(stderr, "batched_sweep_bench: the sweep of %ld rows failed\n", rows);
                    return 2;
                }
                kilobytes[{rows, scalar}].push_back(static_cast<double>(usage.ru_maxrss));
                seconds[{rows, scalar}].push_back(
                    std::chrono::duration<double>(Clock::now() - start).count());
            }
    for (const long rows : sizes)
        for (const bool scalar : {true, false}) {
            const double kB = Median(kilobytes[{rows, scalar}]);
            std::printf("%8ld rows, %-8s: peak RSS %8.1f MB (%.3f kB a row), %.1f s\n", rows,
                        scalar ? "scalar" : "batched", kB / 1024.0, kB / static_cast<double>(rows),
                        Median(seconds[{rows, scalar}]));
        }
    fs::remove_all(dir);
    return 0;
}

} // namespace

// Every process of the model section on, at values a forest on a lowland
// site might have.
constexpr const char* kModelSection = "[model]\r\n"
                                      "root_beta = 0.966\r\n"
                                      "water_table_depth_cm = 250\r\n"
                                      "temperature_range_C = 6 7 8.5 10 11 11 11 10.5 9 7.5 6 5.5\r\n"
                                      "leaf_out_degree_days = 250\r\n"
                                      "vpd_half_kPa = 0.8\r\n";

int main(int argc, char** argv)
{
    const fs::path dir = fs::temp_directory_path() / ("quilvan-batched-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string data = QUILVAN_BENCH_DEFAULT_IN;
    if (argc > 1 && std::strcmp(argv[1], "--model") == 0) {
        std::string text = ReadAll(data);
        if (!text.empty() && text.back() != '\n')
            text += "\r\n";
        data = (dir / "model.in").string();
        std::ofstream(data, std::ios::binary) << text << kModelSection;
        --argc;
        ++argv;
    }
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
        std::vector<long> sizes;
        for (int k = 2; k < argc; ++k)
            sizes.push_back(std::max(1L, std::atol(argv[k])));
        if (sizes.empty())
            sizes = {10000, 100000, 1000000};
        return Memory(sizes, dir);
    }
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int cores = argc > 3 ? std::max(1, std::atoi(argv[3])) : UsableCores();
    const int serialRuns = std::max(1, runs / 5);
    const std::string engine = QUILVAN_BENCH_ENGINE;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");

    InputDataSet base;
    const auto lines = ReadDataFile(data, base);
    if (!lines) {
        std::fprintf(stderr, "batched_sweep_bench: %s\n", lines.error().Message().c_str());
        return 2;
    }
    std::vector<std::vector<batch::Override>> overrides;
    const std::string plan = MakePlan(runs, &overrides);
    std::string xargsList;
    for (int row = 1; row <= runs; ++row) {
        InputDataSet dataSet = base;
        if (auto applied = batch::ApplyOverrides(dataSet, overrides[static_cast<std::size_t>(row - 1)]);
            !applied) {
            std::fprintf(stderr, "batched_sweep_bench: %s\n", applied.error().c_str());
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
    const std::string serialPlanPath = write("serial.csv", MakePlan(serialRuns, nullptr));
    const std::string listPath = write("xargs.txt", xargsList);

    batched::CapIsa(batched::Isa::Avx512);
    std::printf("%d runs of %s, 4 fields varied, %d cores, %d rounds (one thread: %d runs); widest vectors: "
                "%s, %d runs a batch\n",
                runs, data.c_str(), cores, rounds, serialRuns,
                std::string(batched::BatchTargetName()).c_str(), batched::BatchLanes());
    enum Phase { Processes, Scalar, Batched, Avx2, Sse2, SerialBatched, SerialScalar, kPhases };
    const char* names[] = {"xargs -P cquilvan", "scalar sweep",        "batched sweep",     "batched, avx2",
                           "batched, sse2",     "batched, one thread", "scalar, one thread"};
    std::map<int, std::vector<double>> perRun; // seconds a run
    bool identical = true;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < kPhases; ++k) {
            const int phase = (r + k) % kPhases;
            // Each phase writes to a place the last round's outputs were
            // cleared from, and the disk's writeback of one is not left to run
            // in the next. Both untimed.
            fs::remove_all(dir / "out");
            fs::create_directories(dir / "out");
            sync();
            double seconds = 0;
            const fs::path out = dir / ("sweep-" + std::to_string(phase));
            switch (phase) {
            case Processes:
                seconds = TimeEngineProcesses(listPath, engine, cores) / runs;
                break;
            case Scalar:
                seconds = TimeSweep(data, planPath, out, cores, true, nullptr) / runs;
                break;
            case Batched:
                seconds = TimeSweep(data, planPath, out, cores, false, nullptr) / runs;
                break;
            case Avx2:
                seconds = TimeSweep(data, planPath, out, cores, false, "avx2") / runs;
                break;
            case Sse2:
                seconds = TimeSweep(data, planPath, out, cores, false, "sse2") / runs;
                break;
            case SerialBatched:
                seconds = TimeSweep(data, serialPlanPath, out, 1, false, nullptr) / serialRuns;
                break;
            case SerialScalar:
                seconds = TimeSweep(data, serialPlanPath, out, 1, true, nullptr) / serialRuns;
                break;
            }
            perRun[phase].push_back(seconds);
        }
        // The batched sweeps' results against the scalar sweep's, whole files.
        const std::string scalarResults = ReadAll(dir / ("sweep-" + std::to_string(Scalar)) / "results.csv");
        for (const int phase : {Batched, Avx2, Sse2})
            identical = identical &&
                        ReadAll(dir / ("sweep-" + std::to_string(phase)) / "results.csv") == scalarResults;
        std::printf("round %d:", r + 1);
        for (int phase = 0; phase < kPhases; ++phase)
            std::printf("%s %s %.4f ms", phase ? "," : "", names[phase], perRun[phase].back() * 1e3);
        std::printf("\n");
    }
    std::vector<double> m(kPhases);
    for (int phase = 0; phase < kPhases; ++phase)
        m[static_cast<std::size_t>(phase)] = Median(perRun[phase]);
    std::printf("median ms a run:");
    for (int phase = 0; phase < kPhases; ++phase)
        std::printf("%s %s %.4f", phase ? "," : "", names[phase], m[static_cast<std::size_t>(phase)] * 1e3);
    std::printf("\n");
    std::printf("%d runs: xargs -P %.2f s, scalar sweep %.2f s, batched sweep %.2f s\n", runs,
                m[Processes] * runs, m[Scalar] * runs, m[Batched] * runs);
    std::printf("batched sweep against xargs -P cquilvan: %.1fx faster (goal >= 20x)\n",
                m[Processes] / m[Batched]);
    std::printf("batched sweep against the scalar sweep: %.2fx faster (goal >= 2x)\n",
                m[Scalar] / m[Batched]);
    std::printf("batched, avx2, against the scalar sweep: %.2fx faster (goal >= 1.5x)\n",
                m[Scalar] / m[Avx2]);
    std::printf("batched, sse2, against the scalar sweep: %.2fx faster\n", m[Scalar] / m[Sse2]);
    std::printf("scalar sweep against xargs -P cquilvan: %.1fx faster\n", m[Processes] / m[Scalar]);
    std::printf("thread efficiency on %d threads, one thread / (threads x all): batched %.2f (goal >= 0.8), "
                "scalar %.2f\n",
                cores, m[SerialBatched] / (cores * m[Batched]), m[SerialScalar] / (cores * m[Scalar]));
    std::printf("results.csv of every batched sweep %s the scalar sweep's\n",
                identical ? "is byte for byte" : "DIFFERS FROM");
    fs::remove_all(dir);
    return identical ? 0 : 1;
}
