/*
 * Keeps a running command's stage and amount under one mutex, so the worker's writes and the GUI's
 * reads see a consistent pair; also formats counts, sizes and times for display.
 */
#include "work/Progress.h"

namespace brindlo::work {

void Progress::setStage(const QString& stage, const QString& amount) {
    std::lock_guard lock(m_mutex);
    m_stage = stage;
    m_amount = amount;
}

void Progress::setAmount(const QString& amount) {
    std::lock_guard lock(m_mutex);
    m_amount = amount;
}

ProgressSnapshot Progress::snapshot() const {
    std::lock_guard lock(m_mutex);
    ProgressSnapshot s;
    s.stage = m_stage;
    s.amount = m_amount;
    s.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    return s;
}

QString groupedCount(std::size_t count) {
    QString digits = QString::number(count);
    // Inserts from the right, so an insert never shifts a position still to come: 1234567 gets
    // dots at 4, then at 1, giving "1.234.567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return digits;
}

QString megabytes(std::size_t bytes) {
    // Rounds to the nearest tenth of a megabyte: 12345678 bytes gives 123 tenths, so "12,3 MB".
    const std::size_t tenths = (bytes + 50'000) / 100'000;
    return QStringLiteral("%1,%2 MB").arg(groupedCount(tenths / 10)).arg(tenths % 10);
}

QString elapsedText(std::chrono::milliseconds elapsed) {
    const long long seconds = elapsed.count() / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace brindlo::work
