/*
 * Sets up each program at its start: it names the database connections after the program and its
 * version, starts the log in the log folder, and installs the crash reports in that same folder,
 * told where the log file is. logStatement turns one statement's timing into a single log line,
 * and logStatementTimings installs or removes it as the statement observer.
 */
#include "diagnostics/Program.h"

#include "BrindloVersion.h"
#include "diagnostics/Log.h"
#include "pg/Connection.h"
#include "platform/CrashHandler.h"

#include <QDir>

#include <stdexcept>

namespace brindlo::diagnostics {

namespace {

void logStatement(const pg::StatementTiming& timing) {
    constexpr std::size_t kShown = 300; // a statement's text is cut here: the log is for people
    // The text is cut at 300 bytes before it is decoded, and simplified() turns line breaks and
    // runs of spaces into single spaces, so each statement takes one line.
    QString sql = QString::fromUtf8(timing.sql.data(), qsizetype(std::min(timing.sql.size(), kShown))).simplified();
    if (timing.sql.size() > kShown)
        sql += QStringLiteral(" ...");
    // The elapsed count is divided by 1000 and shown with one decimal: a count of 12345 gives
    // "12.3".
    const QString ms = QString::number(double(timing.elapsed.count()) / 1000.0, 'f', 1);
    if (timing.error.isEmpty())
        logInfo(QStringLiteral("Instructiune: %1 ms; %2 randuri; %3").arg(ms, QString::number(timing.rows), sql));
    else
        logError(QStringLiteral("Instructiune esuata dupa %1 ms: %2; %3").arg(ms, timing.error, sql));
}

} // namespace

void startProgram(const QString& program) {
    pg::setDefaultApplicationName(program + u' ' + QStringLiteral(BRINDLO_VERSION));
    const QString folder = logFolder();
    startLog(program, folder);
    // logFilePath() is read after startLog, so the crash handler gets the file actually opened, or
    // an empty path when no log could be started.
    platform::installCrashHandler({QDir::toNativeSeparators(folder).toStdString(), program.toStdString(),
                                   BRINDLO_VERSION, QDir::toNativeSeparators(logFilePath()).toStdString()});
#ifdef BRINDLO_CRASH_SWITCH
    crashIfAskedForTest();
#endif
}

void logStatementTimings(bool on) {
    pg::setStatementObserver(on ? &logStatement : nullptr);
}

#ifdef BRINDLO_CRASH_SWITCH
// Not inlined, so that the report's first frame of ours is this function.
[[gnu::noinline]] void crashIfAskedForTest() {
    const QByteArray how = qgetenv("BRINDLO_CRASH_FOR_TEST");
    // Any other value, or an unset variable, does nothing.
    if (how == "segv") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (how == "throw") {
        throw std::runtime_error("o eroare pe care nu o prinde nimeni");
    }
}
#endif

} // namespace brindlo::diagnostics
