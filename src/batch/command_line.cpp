/*
 * Puts the command line on CLI11: helpers declare arguments and options, a formatter lays out
 * usage and help from those declarations, and a parse turns the words into one request. Commands
 * take over the program's help flag and layout as they are added, so the program is set up first,
 * then the commands, then the parse. CLI11 is told to let unknown words and repeated options
 * through, and the parse then looks for them itself, so that these mistakes are answered in the
 * program's own wording. The chosen command in a request points into the program object, which
 * must outlive it.
 */
#include "batch/command_line.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace quilvan::batch {

namespace {

constexpr const char* kProgram = "quilvan-batch";
constexpr std::size_t kWidth = 79;
// Names longer than this put their help on a line of its own.
constexpr std::size_t kNameColumn = 26;

constexpr const char* kProgramSummary = "The jobs of the Quilvan front end, without windows.";
constexpr const char* kValueForms =
    "Options take their value as --option VALUE or --option=VALUE; \"--\" ends the options, "
    "so a file whose name begins with \"-\" follows it. \"-\" as a file name is standard output (or "
    "standard input, where a command reads one file).";
constexpr const char* kExitStatus =
    "Exit status: 0 success; 1 a run or a check failed (unreadable or bad data, an engine error, a file "
    "that cannot be written, a failed run in a sweep); 2 wrong usage (an unknown command or option, a "
    "missing argument, an option given twice, a bad option value); 130 or 143 stopped by SIGINT or "
    "SIGTERM.";

// Splits at blanks only, and drops the empty pieces that double, leading or trailing blanks would
// give. Without a further blank, find gives npos, which min turns into the end of the text.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The words on lines of at most kWidth columns, the first going on from
// column firstUsed, the others beginning at column indent.
std::string Wrapped(const std::vector<std::string>& words, std::size_t indent, std::size_t firstUsed)
{
    std::string out;
    std::size_t used = firstUsed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The 1 is the blank before the word: with 74 columns used, a word of 4 still fits in 79,
        // one of 5 goes to the next line. The first word is never moved, and a word longer than
        // the line is not cut but runs past the edge.
        if (i > 0 && used + 1 + words[i].size() > kWidth) {
            out += '\n' + std::string(indent, ' ');
            used = indent;
        } else if (i > 0) {
            out += ' ';
            ++used;
        }
        out += words[i];
        used += words[i].size();
    }
    return out;
}

// For running text; the overload above takes its items as they are, so a usage item such as
// "[--year K]" is not broken at its blank.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t firstUsed)
{
    return Wrapped(Words(text), indent, firstUsed);
}

// Values is the one helper that sets TakeAll, so the policy doubles as the mark for the "..." in
// the usage and for the options Parse lets through more than once.
bool Repeatable(const CLI::Option& option)
{
    return option.get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
}

bool IsFlag(const CLI::Option& option)
{
    return !option.get_positional() && option.get_expected_max() == 0;
}

// "--year K", "-h, --help", "DATAOUT".
std::string Shown(const CLI::Option& option)
{
    if (option.get_positional())
        return option.get_name();
    std::string names;
    for (const auto& name : option.get_snames())
        names += (names.empty() ? "-" : ", -") + name;
    for (const auto& name : option.get_lnames())
        names += (names.empty() ? "--" : ", --") + name;
    if (!IsFlag(option) && !option.get_type_name().empty())
        names += ' ' + option.get_type_name();
    return names;
}

// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

void AppendOptions(std::string& out, const std::vector<const CLI::Option*>& options)
{
    for (const CLI::Option* option : options) {
        // Two blanks, a name of up to 22 characters and two more blanks make the 26 columns of
        // kNameColumn; a longer name sends its help to the next line, indented to the same column.
        std::string shown = "  " + Shown(*option);
        // Two blanks at least between the name and its help.
        if (shown.size() + 2 > kNameColumn)
            shown += '\n' + std::string(kNameColumn, ' ');
        else
            shown.resize(kNameColumn, ' ');
        out += shown + Wrapped(option->get_description(), kNameColumn, kNameColumn) + '\n';
    }
}

// The program's options after the command's own: --quiet, then --help and
// --version, as the program's help lists them.
std::vector<const CLI::Option*> InHelpOrder(std::vector<const CLI::Option*> options, const CLI::App& program)
{
    // Keys 0, 1 and 2 move only help and version to the end; the stable sort leaves the other
    // options in the order they came in.
    const auto last = [&](const CLI::Option* o) {
        return o == program.get_help_ptr() ? 1 : o->get_name() == "--version" ? 2 : 0;
    };
    std::ranges::stable_sort(options, {}, last);
    return options;
}

// The command's word, then each argument and option as the usage line shows
// it: "[--year K]".
std::vector<std::string> UsageItems(const CLI::App& command)
{
    std::vector<std::string> items{command.get_name()};
    for (const CLI::Option* option : command.get_options()) {
        if (option == command.get_help_ptr())
            continue;
        const std::string shown = Shown(*option);
        // A required "--out" shows as "--out DATA.in", an optional "--base" as "[--base BASE.in]";
        // the dots for a repeatable one go outside the bracket.
        items.push_back(option->get_required() ? shown : '[' + shown + ']');
        if (Repeatable(*option))
            items.back() += "...";
    }
    return items;
}

class HelpFormatter final : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override
    {
        return app->get_parent() ? CommandHelp(*app) : ProgramHelp(*app);
    }

private:
    static std::string CommandHelp(const CLI::App& command)
    {
        const CLI::App& program = *command.get_parent();
        std::vector<std::string> usage = UsageItems(command);
        usage.insert(usage.begin(), kProgram);
        // 7 is the length of "usage: ", so further lines begin under the program's name.
        std::string out = "usage: " + Wrapped(usage, 7, 7) + '\n';
        out += Wrapped(command.get_description(), 0, 0) + "\n";
        std::vector<const CLI::Option*> arguments;
        std::vector<const CLI::Option*> options;
        for (const CLI::Option* option : command.get_options())
            if (option != command.get_help_ptr())
                (option->get_positional() ? arguments : options).push_back(option);
        // The program's options work after the command word too; its help is the command's.
        for (const CLI::Option* option : program.get_options())
            if (option->get_name() != "--version")
                options.push_back(option == program.get_help_ptr() ? command.get_help_ptr() : option);
        if (!arguments.empty()) {
            out += "\narguments:\n";
            AppendOptions(out, arguments);
        }
        out += "\noptions:\n";
        // The command is passed, not the program, as the help option in this list is the command's
        // and InHelpOrder knows it by its pointer.
        AppendOptions(out, InHelpOrder(options, command));
        if (!command.get_footer().empty())
            out += '\n' + Wrapped(command.get_footer(), 0, 0) + '\n';
        return out + Trailer();
    }

    static std::string ProgramHelp(const CLI::App& program)
    {
        std::string out = std::string("usage: ") + kProgram + " [--quiet] COMMAND ARGUMENTS...\n       " +
                          kProgram + " COMMAND --help\n       " + kProgram + " --help | --version\n" +
                          kProgramSummary + "\n\ncommands:\n";
        // The empty filter gives all declared commands, where the call without arguments in Parse
        // gives those found on the line. For "climate" the indent is 3 + 7 = 10: two blanks, the
        // word and one blank.
        for (const CLI::App* command : program.get_subcommands({}))
            // The usage goes on under its arguments, the summary below it.
            out += "  " + Wrapped(UsageItems(*command), 3 + command->get_name().size(), 2) + "\n      " +
                   Wrapped(command->get_description(), 6, 6) + '\n';
        out += "\noptions:\n";
        AppendOptions(out, InHelpOrder(program.get_options(), program));
        return out + Trailer();
    }

    static std::string Trailer()
    {
        return '\n' + Wrapped(kValueForms, 0, 0) + '\n' + Wrapped(kExitStatus, 0, 0) + '\n';
    }
};

} // namespace

CLI::Option* Argument(CLI::App& command, const std::string& name, std::string& value, const std::string& help)
{
    return command.add_option(name, value, help)->required();
}

CLI::Option* OptionalArgument(CLI::App& command, const std::string& name, std::optional<std::string>& value,
                              const std::string& help)
{
    return command.add_option(name, value, help);
}

CLI::Option* Value(CLI::App& command, const std::string& name, const std::string& placeholder,
                   std::optional<std::string>& value, const std::string& help)
{
    // Kept as given, all of them: a second one is refused after the parse.
    return command.add_option(name, value, help)
        ->type_name(placeholder)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* Values(CLI::App& command, const std::string& name, const std::string& placeholder,
                    std::vector<std::string>& values, const std::string& help)
{
    // expected(1) gives each use of the option a single value; a vector would otherwise go on
    // taking the words after it, arguments included.
    return command.add_option(name, values, help)
        ->type_name(placeholder)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* Flag(CLI::App& command, const std::string& name, bool& value, const std::string& help)
{
    return command.add_flag(name, value, help);
}

std::string UsageLine(const CLI::App& command)
{
    std::string line = std::string(kProgram);
    for (const std::string& item : UsageItems(command))
        line += ' ' + item;
    return line;
}

ProgramCommandLine::ProgramCommandLine() : m_app(kProgramSummary, kProgram)
{
    m_app.formatter(std::make_shared<HelpFormatter>());
    m_app.set_help_flag("-h,--help", "print this help and exit");
    m_app.set_version_flag("--version", std::string(QUILVAN_VERSION), "print the version and exit");
    m_app.add_flag("--quiet", m_quiet,
                   "no progress lines or notes on standard error (warnings and errors are still printed)");
    // The words that are no option nor command are said by name after the parse.
    m_app.allow_extras();
    // Zero is allowed so that a line without a command raises no exception but ends in Kind::None.
    m_app.require_subcommand(0, 1);
    // --quiet after the command word too.
    m_app.fallthrough();
}

CLI::App& ProgramCommandLine::AddCommand(const std::string& name)
{
    CLI::App* command = m_app.add_subcommand(name);
    command->allow_extras();
    command->fallthrough();
    // Inherited from the program when the command is added, but not its words.
    command->get_help_ptr()->description("print this help and exit");
    return *command;
}

std::string ProgramCommandLine::Help(const CLI::App* command) const
{
    return command ? command->help() : m_app.help();
}

// Mistakes are looked for in a fixed order: those CLI11 throws, leftover words, then option by
// option a missing value or a repeat; the first found is returned. Quiet is set only once the
// parse has passed without an exception, so a request for help, for the version, or for a mistake
// thrown by CLI11 has it false.
CommandLineRequest ProgramCommandLine::Parse(const std::vector<std::string>& args)
{
    using Kind = CommandLineRequest::Kind;
    CommandLineRequest request;
    const auto chosen = [this]() -> CLI::App* {
        const auto commands = m_app.get_subcommands();
        return commands.empty() ? nullptr : commands.front();
    };
    // The first word that is neither an option nor an argument of the command.
    const auto extra = [&]() -> std::optional<std::string> {
        std::vector<std::string> words = m_app.remaining(false);
        // A command that reads its own words has them as its remaining ones.
        if (chosen() && !chosen()->get_prefix_command())
            std::ranges::copy(chosen()->remaining(), std::back_inserter(words));
        for (const std::string& word : words) {
            if (word == "--")
                continue;
            // A lone "-" is a file name by the rules in the help, so it is called an argument
            // here, not an option.
            if (word.size() > 1 && word.front() == '-')
                return "unknown option \"" + word + "\"";
            return (chosen() ? "unexpected argument \"" : "unknown command \"") + word + "\"";
        }
        return std::nullopt;
    };
    // CLI11 takes the words of a vector from its back, so they are handed over in reverse; it also
    // changes the vector, hence the copy.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        m_app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        request.kind = Kind::Help;
        request.command = chosen();
        return request;
    } catch (const CLI::CallForVersion&) {
        request.kind = Kind::Version;
        return request;
    } catch (const CLI::RequiredError&) {
        request.kind = Kind::Mistake;
        request.command = chosen();
        // A misspelt option also leaves the right one missing. The leftover word is named first,
        // as "unknown option" shows the cause and "needs --out" only its effect.
        if (const auto word = extra()) {
            request.problem = *word;
            return request;
        }
        std::vector<std::string> missing;
        // An option counts as missing when it is required and was not seen: climate without
        // further words gives "climate needs STATION.csv and --out".
        if (request.command)
            for (const CLI::Option* option : request.command->get_options())
                if (option->get_required() && option->count() == 0)
                    missing.push_back(option->get_name());
        request.problem = (request.command ? request.command->get_name() : std::string(kProgram)) +
                          " needs " + Listed(missing);
        return request;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--year: 1 required K missing": the option came last, or before another option.
        request.kind = Kind::Mistake;
        request.command = chosen();
        const std::string what = e.what();
        // Without a colon this is the whole text. Either way it counts as a name only if the
        // chosen command, or without one the program, has such an option; otherwise CLI11's
        // message is passed on as it is.
        const std::string name = what.substr(0, what.find(':'));
        const CLI::App* scope = request.command ? request.command : &m_app;
        request.problem = scope->get_option_no_throw(name) ? name + " needs a value" : what;
        return request;
    } catch (const CLI::ParseError& e) {
        request.kind = Kind::Mistake;
        request.command = chosen();
        request.problem = e.what();
        return request;
    }
    request.quiet = m_quiet;
    request.command = chosen();
    if (const auto word = extra()) {
        request.kind = Kind::Mistake;
        request.problem = *word;
        return request;
    }
    if (!request.command)
        return request; // Kind::None
    const auto isOption = [&](const std::string& word) {
        // "--out=x" is looked up as "--out". Only names known to the command or the program count,
        // so a value such as "-5" passes, and so does a lone "-".
        const std::string name = word.substr(0, word.find('='));
        return word.size() > 1 && word.front() == '-' &&
               (request.command->get_option_no_throw(name) || m_app.get_option_no_throw(name));
    };
    for (const CLI::App* scope : std::initializer_list<const CLI::App*>{request.command, &m_app})
        for (const CLI::Option* option : scope->get_options()) {
            if (option->get_positional())
                continue;
            // "--year --quiet": the value is missing, not "--quiet".
            if (!IsFlag(*option) && std::ranges::any_of(option->results(), isOption)) {
                request.kind = Kind::Mistake;
                request.problem = option->get_name() + " needs a value";
                return request;
            }
            if (Repeatable(*option) || option->count() < 2)
                continue;
            // The values are all still here, though the policy takes only the last, so the message
            // can quote the first and the last: "--out given 3 times ("a", then "c"); give it
            // once". A flag has no value to quote and ends after the count.
            const auto& given = option->results();
            request.kind = Kind::Mistake;
            request.problem =
                option->get_name() + " given " +
                (given.size() == 2 ? std::string("twice") : std::to_string(given.size()) + " times");
            if (!IsFlag(*option))
                request.problem +=
                    " (\"" + given.front() + "\", then \"" + given.back() + "\"); give it once";
            return request;
        }
    // Only here does a request become Run: a command is chosen and its options have passed the
    // checks above.
    request.kind = Kind::Run;
    return request;
}

} // namespace quilvan::batch
