#pragma once

#include "batch/batch_command.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quilvan::batch {

// Declaring a command's arguments and options on its CLI11 subcommand. Every
// value is kept as the text given, so that each command checks it in its own
// words. Every option may be given once (ProgramCommandLine::Parse refuses a
// second one by name), but one declared by Values, which takes any number.
// The help is the text after the name.

// A file or word the command needs, in its place on the line.
CLI::Option* Argument(CLI::App& command, const std::string& name, std::string& value,
                      const std::string& help);
// One it may be given.
CLI::Option* OptionalArgument(CLI::App& command, const std::string& name, std::optional<std::string>& value,
                              const std::string& help);
// "--name VALUE" or "--name=VALUE", at most once; placeholder names the value
// in the usage and the help ("--year K").
CLI::Option* Value(CLI::App& command, const std::string& name, const std::string& placeholder,
                   std::optional<std::string>& value, const std::string& help);
// The same, as often as the user likes ("--set FIELD=VALUE ...").
CLI::Option* Values(CLI::App& command, const std::string& name, const std::string& placeholder,
                    std::vector<std::string>& values, const std::string& help);
// "--name", with no value.
CLI::Option* Flag(CLI::App& command, const std::string& name, bool& value, const std::string& help);

// The line a usage mistake is answered with and the help begins with:
// "quilvan-batch table DATAOUT [OUT] [--year K]", from the declarations.
std::string UsageLine(const CLI::App& command);

// What the command line asks for.
struct CommandLineRequest {
    enum class Kind {
        Run,     // command is chosen and its values are set
        Help,    // --help: of command, or of the program when there is none
        Version, // --version
        Mistake, // problem says what is wrong; with command when one was chosen
        None,    // no command at all
    };
    Kind kind = Kind::None;
    CLI::App* command = nullptr;
    std::string problem;
    bool quiet = false; // --quiet
};

// The program itself: its name, --help, --version and --quiet, the help's
// layout. Each command is added to it as a subcommand (AddCommand) before
// the parse.
class ProgramCommandLine {
public:
    ProgramCommandLine();
    CLI::App& AddCommand(const std::string& name);
    // args: the words after the program's name.
    CommandLineRequest Parse(const std::vector<std::string>& args);
    std::string Help(const CLI::App* command) const; // the program's for nullptr

private:
    CLI::App m_app;
    bool m_quiet = false;
};

} // namespace quilvan::batch
