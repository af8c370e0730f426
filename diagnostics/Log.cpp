/*
 * Keeps the support log shared by every program of the user. logInfo and logError format one line
 * with the time, program, process id and level, then append it to the file under a process-wide
 * mutex. Once the file grows past the size limit, it is rotated into numbered copies. startLog
 * sets the program, pid and path and writes the first line; stopLog empties the path, and every
 * later write is then dropped. CommandLog times one command on the steady clock and logs its
 * start, then its success, its failure or, when it is destroyed without either, that it was
 * stopped.
 */
#include "diagnostics/Log.h"

#include "BrindloVersion.h"
#include "platform/AppDataFolders.h"
#include "work/ErrorMessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <mutex>

namespace brindlo::diagnostics {

namespace {

struct LogState {
    std::mutex mutex;
    QString program;
    QString path; // empty: no log
    LogLimits limits;
    qint64 pid = 0;
};

// A function-local static, made on first use: a write before startLog finds an empty path and
// writes nothing.
LogState& state() {
    static LogState s;
    return s;
}

// brindlo.log -> .1 -> .2 ... the oldest dropped. Another program of the user may rotate at the same
// moment, or hold a file open (Windows then refuses the rename): whatever fails stays as it is.
void rotate(const LogState& s) {
    const QString base = s.path;
    // With keptFiles 4: .4 is removed, then .3 becomes .4, .2 becomes .3, .1 becomes .2, and the
    // log becomes .1. With keptFiles 0, the log itself is removed.
    QFile::remove(base + QStringLiteral(".%1").arg(s.limits.keptFiles));
    for (int n = s.limits.keptFiles - 1; n >= 1; --n)
        QFile::rename(base + QStringLiteral(".%1").arg(n), base + QStringLiteral(".%1").arg(n + 1));
    if (s.limits.keptFiles > 0)
        QFile::rename(base, base + QStringLiteral(".1"));
    else
        QFile::remove(base);
}

void write(const char* level, const QString& text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The lock is held through the append and the rotation, so threads of this process never
    // interleave; other processes are not covered by it.
    if (s.path.isEmpty())
        return;
    // Continuation lines of a message of several lines are indented, so that each entry starts with
    // its time.
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "a\r\nb" becomes "a\n    b": CRLF is made LF first, so no CR is left before an indent.
    body.replace(u'\n', QStringLiteral("\n    "));
    const QString line = QStringLiteral("%1 [%2 %3] %4 %5\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), s.program,
                                  QString::number(s.pid), QLatin1String(level), body);
    QFile file(s.path);
    // The file is opened anew for each line, so other processes can append and rotate between
    // lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // no log: the program goes on without one
    file.write(line.toUtf8());
    // The size after the write is what counts: the line that crosses the limit stays in the file
    // that is moved to .1.
    const qint64 size = file.size();
    file.close();
    if (size > s.limits.fileBytes)
        rotate(s);
}

} // namespace

QString logFolder() {
    // When set, the variable is used as it stands, with no check.
    const QString chosen = qEnvironmentVariable("BRINDLO_LOG_DIR");
    if (!chosen.isEmpty())
        return chosen;
    const QString local = platform::localAppDataFolder();
    if (local.isEmpty())
        return {};
#ifdef _WIN32
    return platform::joinFolderAndFile(platform::joinFolderAndFile(local, QStringLiteral("Brindlo")),
                                       QStringLiteral("logs"));
#else
    return local + QStringLiteral("/Brindlo/logs");
#endif
}

void startLog(const QString& program, const QString& folder) {
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        s.program = program;
        s.pid = QCoreApplication::applicationPid();
        s.path.clear();
        // When the folder cannot be made, the path stays empty and nothing is logged.
        if (!folder.isEmpty() && QDir().mkpath(folder))
            s.path = QDir(folder).filePath(QStringLiteral("brindlo.log"));
    }
    // This is written after the lock's scope has ended, because logInfo takes the same std::mutex,
    // which is not recursive.
    logInfo(QStringLiteral("%1 %2 pornit; sistem: %3 (%4 %5, %6); proces %7")
                .arg(program, QStringLiteral(BRINDLO_VERSION), QSysInfo::prettyProductName(),
                     QSysInfo::kernelType(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture(),
                     QString::number(QCoreApplication::applicationPid())));
}

void stopLog() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.path.clear();
}

QString logFilePath() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.path;
}

void setLogLimits(const LogLimits& limits) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.limits = limits;
}

void logInfo(const QString& text) {
    write("INFO ", text);
}

void logError(const QString& text) {
    write("EROARE", text);
}

QString describe(const std::exception_ptr& error) {
    return error ? work::messageOf(error) : QString();
}

QString durationText(std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // 0.4213 s gives "0,42 s" and 12.34 s gives "12,3 s"; from 60 s on, seconds are rounded half
    // up, so 125.4 gives 125, that is "2 min 05 s".
    if (seconds < 10)
        return QStringLiteral("%1 s").arg(QString::number(seconds, 'f', 2).replace(u'.', u','));
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(QString::number(seconds, 'f', 1).replace(u'.', u','));
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

CommandLog::CommandLog(QString name, const QString& detail)
    : m_name(std::move(name)), m_started(std::chrono::steady_clock::now()) {
    logInfo(detail.isEmpty() ? m_name + QStringLiteral(": incepe")
                             : QStringLiteral("%1: incepe (%2)").arg(m_name, detail));
}

CommandLog::~CommandLog() {
    // Reached when the object is destroyed with neither succeeded() nor failed() called, e.g. when
    // an exception unwinds past it outside runLogged.
    if (!m_ended)
        logError(QStringLiteral("%1: oprita dupa %2")
                     .arg(m_name, durationText(std::chrono::steady_clock::now() - m_started)));
}

void CommandLog::succeeded() {
    m_ended = true;
    const QString took = durationText(std::chrono::steady_clock::now() - m_started);
    // The result text, when one was set, follows the duration.
    logInfo(m_result.isEmpty() ? QStringLiteral("%1: reusita in %2").arg(m_name, took)
                               : QStringLiteral("%1: reusita in %2; %3").arg(m_name, took, m_result));
}

void CommandLog::failed(const std::exception_ptr& error) {
    m_ended = true;
    logError(QStringLiteral("%1: esuata dupa %2: %3")
                 .arg(m_name, durationText(std::chrono::steady_clock::now() - m_started), describe(error)));
}

} // namespace brindlo::diagnostics
