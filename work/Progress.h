#pragma once
// What a command running on another thread tells about itself: its stage, what is known of the amount,
// and since when it runs. The progress dialog reads it a few times a second.
#include <QString>
#include <chrono>
#include <mutex>

namespace brindlo::work {

struct ProgressSnapshot {
    QString stage;  // "Se citeste fisierul"
    QString amount; // "120.000 randuri citite"; empty when nothing is known
    std::chrono::milliseconds elapsed{0};
    bool cancellable = true; // false once the command passed its commit point or was cancelled
};

class Progress {
public:
    Progress() : m_start(std::chrono::steady_clock::now()) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void setStage(const QString& stage, const QString& amount = {});
    void setAmount(const QString& amount);
    // The stage and amount as they are now, with the time since the command started.
    ProgressSnapshot snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_start;
    QString m_stage;
    QString m_amount;
};

// "1.234.567": a count with the thousands grouped by dots, as Romanian text writes it.
QString groupedCount(std::size_t count);
// "12,3 MB" (megabytes of 10^6 bytes, one decimal).
QString megabytes(std::size_t bytes);
// "1:05" (minutes and seconds) of an elapsed time.
QString elapsedText(std::chrono::milliseconds elapsed);

} // namespace brindlo::work
