#pragma once
// The command line of brindlo-cli: a command name, then options and positional arguments.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindlo::cli {

// Exit statuses of every command.
enum ExitStatus : int {
    kSuccess = 0,
    kRefused = 1,     // a refused input or a failed check (the message says which)
    kUsage = 2,       // wrong arguments, or a configuration file that is missing or not valid
    kUnreachable = 3, // a server cannot be reached
    kCancelled = 4,   // stopped by Ctrl+C (SIGINT) or SIGTERM before anything was stored
    kOutcomeUnknown = 5, // the connection was lost after COMMIT was sent: stored or not, nobody can tell
};

// Wrong arguments: the message, then the command's usage, exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string_view name; // "--company"
    bool takesValue;
    std::string_view valueName = {}; // "NAME", for the help
    std::string_view help = {};
};

class Arguments {
public:
    // Parses argv[first..argc). "--help" is known to every command. An option not in `known`, a
    // missing value, an option given twice and any spelling of a password option are usage errors.
    Arguments(int argc, char** argv, int first, const std::vector<OptionSpec>& known);

    bool has(std::string_view option) const;
    std::optional<std::string> value(std::string_view option) const;
    std::string required(std::string_view option) const; // UsageError when absent or empty
    const std::vector<std::string>& positional() const { return m_positional; }
    // The single positional argument (FILE); UsageError unless there is exactly one.
    const std::string& single(std::string_view what) const;
    void expectNoPositional() const;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_options;
    std::vector<std::string> m_positional;
};

} // namespace brindlo::cli
