// The login shared by the database commands, and the login command itself.
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "platform/Terminal.h"
#include "session/Config.h"
#include "session/LoginAttempt.h"
#include "work/Cancellation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace brindlo::cli {

namespace {

constexpr const char* kDefaultApplication = "Brindlo";

QString passwordFor(const Arguments& args, const QString& company, const QString& user) {
    std::optional<std::string> password;
    if (args.has("--password-stdin")) {
        password = platform::readLine();
        if (!password)
            throw UsageError("--password-stdin: standard input ended before the password");
    } else if (const char* fromEnvironment = std::getenv("BRINDLO_PASSWORD")) {
        password = fromEnvironment;
    } else if (platform::stdinIsTerminal()) {
        try {
            password = platform::readLineWithoutEcho(
                QStringLiteral("Parola pentru %1 la %2: ").arg(user, company).toStdString());
        } catch (const platform::PromptInterrupted&) {
            throw work::Cancelled(); // nothing typed is used: no login is attempted
        }
        if (!password)
            throw UsageError("no password was typed");
    } else {
        throw UsageError(
            "no password: set BRINDLO_PASSWORD, type it on a terminal, or give --password-stdin");
    }
    return QString::fromStdString(*password);
}

int login(const Arguments& args) {
    args.expectNoPositional();
    CliSession session(args);
    writeOut(QStringLiteral("database %1\nuser %2\n")
                 .arg(session.dm().glDataBase, session.dm().glUser)
                 .toStdString());
    return kSuccess;
}

} // namespace

const std::vector<OptionSpec>& loginOptions() {
    static const std::vector<OptionSpec> options{
        {"--company", true, "NAME", "the company, as typed in the login dialog"},
        {"--user", true, "NAME", "the user name"},
        {"--app", true, "NAME", "the application name of the rights check (default Brindlo)"},
        {"--password-stdin", false, {}, "read the password from the first line of standard input"},
    };
    return options;
}

CliSession::CliSession(const Arguments& args) {
    session::LoginInput input;
    input.company = QString::fromStdString(args.required("--company"));
    input.user = QString::fromStdString(args.required("--user"));
    const QString application = QString::fromStdString(args.value("--app").value_or(kDefaultApplication));
    // A configuration file that is missing or not valid is said before the password is asked for.
    session::readSessionConfig();
    input.password = passwordFor(args, input.company, input.user);
    session::LoginAttempt attempt(m_dm);
    attempt.run(input, application, QString());
}

bool showProgress() {
    static const bool terminal = platform::stderrIsTerminal();
    return terminal;
}

void progress(std::string_view text) {
    if (!showProgress())
        return;
    // The line rewritten from its start, blanks over what is left of the longer one before: no terminal
    // sequence, which a Windows console would show as text.
    static size_t shown = 0; // characters on the line now
    size_t length = 0;
    for (char c : text)
        length += (static_cast<unsigned char>(c) & 0xC0) != 0x80; // UTF-8: one per character
    const std::string blanks(shown > length ? shown - length : 0, ' ');
    std::fprintf(stderr, "\r%.*s%s", static_cast<int>(text.size()), text.data(), blanks.c_str());
    if (text.empty())
        std::fputs("\r", stderr);
    shown = text.empty() ? 0 : std::max(shown, length);
    std::fflush(stderr);
}

std::vector<Command> sessionCommands() {
    return {
        {"login",
         "--company NAME --user NAME [--app NAME] [--password-stdin]",
         "log in once and print the company database and the user",
         "Makes one login attempt as the login dialog does and prints the company database and the user.\n"
         "Every database command logs in the same way first.\n",
         {},
         true,
         login},
    };
}

} // namespace brindlo::cli
