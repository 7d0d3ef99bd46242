/*
 * Hands the command line, without the program name, to RunEngineCommand and returns its exit code;
 * an exception that escapes becomes error E503 and the NumericalFailure exit code.
 */
#include "run/engine_command.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return quilvan::RunEngineCommand(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "cquilvan: error E503: internal failure: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "cquilvan: error E503: internal failure\n";
    }
    return static_cast<int>(quilvan::EngineExit::NumericalFailure);
}
