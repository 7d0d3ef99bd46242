// A stand-in for the engine in the front end's tests. What it does is set by
// QUILVAN_FAKE_ENGINE: "ok" copies the file named by QUILVAN_FAKE_OUTPUT to
// the output, "fail" says why on standard error and exits with 3, "silent"
// exits with 0 and writes nothing, "crash" aborts, "wait" waits until a file
// "go" appears beside the output (the test makes it when it wants the run to
// end; a request to end ends it at once) and then does as "ok", "hang"
// ignores the request to end and never ends, "warnings" prints twelve long
// warnings and then an error, and exits with 3. With QUILVAN_FAKE_WARNINGS=N
// a run that succeeds first prints N warnings on standard error, as the
// engine prints them: at most 50, then a line that counts the rest.
// Given --daily FILE after the output, a run that succeeds copies the file
// named by QUILVAN_FAKE_DAILY there, if that is set.
// In every case it first writes its arguments, one a line, to args.txt
// beside the output, and then its process id to pid.txt, which a test may
// take as the sign that it runs.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

void PrintWarnings(int count)
{
    constexpr int kPrinted = 50;
    for (int i = 1; i <= count && i <= kPrinted; ++i)
        std::fprintf(stderr, "cquilvan: warning W210: layer 1, day %d: the soil step reached its cap\n", i);
    if (count > kPrinted)
        std::fprintf(stderr, "cquilvan: warning W900: %d further warnings not shown\n", count - kPrinted);
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = std::getenv("QUILVAN_FAKE_ENGINE");
    const std::string behaviour = mode ? mode : "ok";
    const bool daily = argc == 6 && std::strcmp(argv[4], "--daily") == 0;
    if ((argc != 4 && !daily) || std::strcmp(argv[1], "/d") != 0) {
        std::fprintf(stderr, "usage: cquilvan /d INPUT OUTPUT [--daily FILE]\n");
        return 1;
    }
    const std::string output = argv[3];
    const auto slash = output.find_last_of('/');
    const std::string folder = output.substr(0, slash == std::string::npos ? 0 : slash + 1);
    std::ofstream args(folder + "args.txt");
    for (int i = 1; i < argc; ++i)
        args << argv[i] << '\n';
    args.close();
    // Once pid.txt is there, a hung engine ignores the request to end.
    if (behaviour == "hang")
        std::signal(SIGTERM, SIG_IGN);
    std::ofstream(folder + "pid.txt") << ::getpid() << '\n';
    if (behaviour == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (behaviour == "warnings") {
        for (int i = 1; i <= 12; ++i)
            std::fprintf(stderr, "cquilvan: warning W405: day %d: %s\n", i, std::string(300, 'w').c_str());
        std::fprintf(stderr, "cquilvan: error E301: layer 1 Porosity \"1.4\": must be in [0.05, 0.95]\n");
        return 3;
    }
    if (behaviour == "fail") {
        std::fprintf(stderr, "cquilvan: %s: line 7: Porosity of layer 1 is 1.4, valid 0.05 to 0.95\n",
                     argv[2]);
        return 3;
    }
    if (behaviour == "silent")
        return 0;
    if (behaviour == "crash")
        std::abort();
    if (behaviour == "wait")
        while (!std::filesystem::exists(folder + "go"))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (const char* warnings = std::getenv("QUILVAN_FAKE_WARNINGS"))
        PrintWarnings(std::atoi(warnings));
    if (const char* days = std::getenv("QUILVAN_FAKE_DAILY"); daily && days) {
        std::ifstream in(days, std::ios::binary);
        std::ofstream out(argv[5], std::ios::binary);
        out << in.rdbuf();
        if (!in || !out)
            return 4;
    }
    const char* source = std::getenv("QUILVAN_FAKE_OUTPUT");
    std::ifstream in(source ? source : "", std::ios::binary);
    std::ofstream out(output, std::ios::binary);
    out << in.rdbuf();
    return in && out ? 0 : 4;
}
