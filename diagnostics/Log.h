#pragma once
// The log for support staff: what each program did, in one file per user, read when a user calls about
// a problem. Its first lines say the program, its version and the system; then the configuration file
// read, each login (company, user, servers: never a password or a password's digest), each command with
// its rows, duration and outcome, and every error shown to the user with its full text.
//
// brindlo.log in logFolder(), rotated by size: past about 1 MB it becomes brindlo.log.1 (the older ones
// .2 to .4, the oldest dropped), so a log never takes more than about 5 MB. Every program of the user
// (Brindlo, brindlo-cli, two windows at once) writes into the same file, each line opened, appended and
// closed, and marked with the program and its process id.
//
// A log that cannot be written (a full disk, a folder without rights) is given up quietly: the program
// goes on as if there were none. Safe to call from any thread.
#include <QString>

#include <chrono>
#include <exception>
#include <type_traits>
#include <utility>

namespace brindlo::diagnostics {

// Where the log and the crash reports go: $BRINDLO_LOG_DIR when set (an administrator's choice, or a
// test's), else on Windows %LOCALAPPDATA%\Brindlo\logs, elsewhere ${XDG_STATE_HOME:-~/.local/state}/
// Brindlo/logs. Empty when none can be determined.
QString logFolder();

// Starts this process's log in `folder` (made when missing) as `program` ("Brindlo", "brindlo-cli") and
// writes its first lines: program, version, operating system, process. A log already started is
// replaced.
void startLog(const QString& program, const QString& folder = logFolder());
// Stops writing (tests; a program's log lasts as long as the program).
void stopLog();
// The file written now; empty when no log is started.
QString logFilePath();

// Sizes of the rotation (tests make them small).
struct LogLimits {
    qint64 fileBytes = 1024 * 1024; // a file is rotated once it has grown past this
    int keptFiles = 4;              // brindlo.log.1 .. .N besides brindlo.log
};
void setLogLimits(const LogLimits& limits);

void logInfo(const QString& text);
void logError(const QString& text);

// The message of an error in flight, as the user reads it.
QString describe(const std::exception_ptr& error);
// "0,42 s", "12,3 s", "2 min 05 s".
QString durationText(std::chrono::steady_clock::duration elapsed);

// One command (an import, a generation, a list, an export) in the log: its name and what it works on
// when it starts; its rows, duration and outcome when it ends.
class CommandLog {
public:
    CommandLog(QString name, const QString& detail);
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    // What the command did, said when it ends: "36 randuri trimise".
    void result(const QString& text) { m_result = text; }
    void succeeded();
    void failed(const std::exception_ptr& error);

private:
    QString m_name;
    QString m_result;
    std::chrono::steady_clock::time_point m_started;
    bool m_ended = false;
};

// Runs body(CommandLog&) inside a CommandLog: its success, or the error it raises (raised on), logged.
template <class Body> decltype(auto) runLogged(QString name, const QString& detail, Body&& body) {
    CommandLog log(std::move(name), detail);
    try {
        if constexpr (std::is_void_v<decltype(body(log))>) {
            body(log);
            log.succeeded();
        } else {
            decltype(auto) value = body(log);
            log.succeeded();
            return value;
        }
    } catch (...) {
        log.failed(std::current_exception());
        throw;
    }
}

} // namespace brindlo::diagnostics
