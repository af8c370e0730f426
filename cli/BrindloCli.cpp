// brindlo-cli: what the windows do, from the command line, on the same code: the sheet import preview
// (sheet2json, cells) and the database commands, each logging in as the login dialog does.
//
// Exit status: 0 success; 1 a refused input or a failed check; 2 wrong arguments, or a configuration file
// that is missing or holds a key or value not allowed; 3 a server cannot be reached; 4 cancelled by
// Ctrl+C (SIGINT) or SIGTERM, nothing stored; 5 the connection was lost after the commit was sent, so
// whether the data were stored is unknown (list them before importing again). Messages are the system's
// own texts, on standard error.
#include "checkout/CheckoutImport.h"
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "pg/Error.h"
#include "platform/Terminal.h"
#include "session/SessionError.h"
#include "work/Cancellation.h"
#include "work/ServerCall.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <string>

using namespace brindlo::cli;

namespace {

std::vector<Command> allCommands() {
    std::vector<Command> commands = sessionCommands();
    for (auto&& group : {workCommands(), sheetCommands()})
        commands.insert(commands.end(), group.begin(), group.end());
    return commands;
}

std::string usageLine(const Command& command) {
    return "usage: brindlo-cli " + std::string(command.name) + " " + std::string(command.synopsis) + "\n";
}

std::string overview(const std::vector<Command>& commands) {
    std::string text = "usage: brindlo-cli COMMAND [OPTIONS] [ARGUMENTS]\n\ncommands:\n";
    for (const Command& c : commands) {
        std::string name(c.name);
        name.resize(std::max<size_t>(name.size() + 2, 18), ' ');
        text += "  " + name + std::string(c.summary) + "\n";
    }
    text +=
        "\n'brindlo-cli COMMAND --help' describes a command. Exit status: 0 success, 1 refused input or\n"
        "failed check, 2 wrong arguments or configuration, 3 a server cannot be reached, 4 cancelled by\n"
        "Ctrl+C or SIGTERM (a server call running then is rolled back: nothing is stored), 5 the connection\n"
        "was lost after the commit was sent: whether the data were stored is unknown (check before\n"
        "importing again).\n";
    return text;
}

std::string optionLines(const std::vector<OptionSpec>& options) {
    std::string text;
    for (const OptionSpec& o : options) {
        std::string left = "  " + std::string(o.name);
        if (o.takesValue)
            left += " " + std::string(o.valueName);
        left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
        text += left + std::string(o.help) + "\n";
    }
    return text;
}

std::string commandHelp(const Command& command) {
    std::string text = usageLine(command) + "\n" + std::string(command.help);
    if (!command.options.empty() || command.logsIn)
        text += "\noptions:\n" + optionLines(command.options);
    if (command.logsIn)
        text += optionLines(loginOptions()) +
                "\nThe password is taken from BRINDLO_PASSWORD, else asked on the terminal without echo, or\n"
                "read from standard input with --password-stdin; never from an argument. The connection\n"
                "settings come from the configuration file, as for the program.\n";
    return text;
}

} // namespace

namespace brindlo::cli {

void writeOut(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write to standard output");
}

} // namespace brindlo::cli

int main(int argc, char** argv) {
    // What the commands print (JSON, CSV with its own "\r\n", cell texts) is the same bytes everywhere;
    // standard error stays text for people.
    brindlo::platform::useBinaryStandardOutput();
    const std::vector<Command> commands = allCommands();
    const std::string_view name = argc > 1 ? argv[1] : "";
    const Command* command = nullptr;
    for (const Command& c : commands)
        if (c.name == name)
            command = &c;
    // Qt's core only (settings, text, the grid's engine): the command line needs no display and no
    // platform plugin.
    // Standard error carries the system's messages: Qt's own notes (a missing runtime folder and the
    // like) stay out of it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    QCoreApplication app(argc, argv);
    if (name == "--help" || name == "help") {
        std::fputs(overview(commands).c_str(), stdout);
        return kSuccess;
    }
    if (name == "--version") {
        std::printf("brindlo-cli %s\n", BRINDLO_VERSION);
        return kSuccess;
    }
    if (!command) {
        std::fprintf(stderr, "brindlo-cli: %s\n%s",
                     name.empty() ? "no command given" : ("unknown command " + std::string(name)).c_str(),
                     overview(commands).c_str());
        return kUsage;
    }

    try {
        std::vector<OptionSpec> known = command->options;
        if (command->logsIn)
            known.insert(known.end(), loginOptions().begin(), loginOptions().end());
        const Arguments args(argc, argv, 2, known);
        if (args.has("--help")) {
            std::fputs(commandHelp(*command).c_str(), stdout);
            return kSuccess;
        }
        return command->run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "brindlo-cli: %s\n%s", e.what(), usageLine(*command).c_str());
        return kUsage;
    } catch (const brindlo::work::Cancelled&) {
        std::fflush(stdout);
        progress({});
        std::fprintf(stderr, "%s\n", brindlo::checkout::kCancelledNothingStoredMessage);
        return kCancelled;
    } catch (const brindlo::work::OutcomeUnknown& e) {
        std::fflush(stdout);
        progress({});
        std::fprintf(stderr, "%s\n", e.what());
        return kOutcomeUnknown;
    } catch (const brindlo::session::ConfigError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return kUsage;
    } catch (const brindlo::pg::ConnectionError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return kUnreachable;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return kRefused;
    }
}
