#pragma once
// The commands of brindlo-cli. Each takes the parsed arguments and returns its exit status; failures
// are thrown: UsageError (status 2), pg::ConnectionError (3), anything else (1).
#include "cli/CliArguments.h"

#include <string_view>
#include <vector>

namespace brindlo::cli {

struct Command {
    std::string_view name;
    std::string_view synopsis; // the arguments after the name, for the usage line
    std::string_view summary;  // one line for the command list
    std::string_view help;     // what --help adds after the usage line
    std::vector<OptionSpec> options;
    bool logsIn = false; // takes the login options
    int (*run)(const Arguments& args);
};

// Options of every command that logs in.
const std::vector<OptionSpec>& loginOptions();

std::vector<Command> sheetCommands();   // sheet2json, cells
std::vector<Command> sessionCommands(); // login
std::vector<Command> workCommands();    // import-checkout, import-airline, generate, list, export

// Writes to standard output, throwing when it cannot.
void writeOut(std::string_view text);

} // namespace brindlo::cli
