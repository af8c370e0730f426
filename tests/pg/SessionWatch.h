#pragma once
// Watching other sessions of the test server from a connection of its own: for tests that run two
// sessions at once and must know that one of them waits for a lock the other holds.
#include "pg/Connection.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace brindlo::test {

// The server process of a connection (connecting it if needed).
inline int backendPid(pg::Connection& connection) {
    return connection.execute("select pg_backend_pid()").text(0, 0).toInt();
}

// Waits until the server process `pid` waits for a lock; false when `finished` turns true first (the
// session ran through without waiting) or after `timeout`.
inline bool waitUntilWaitingForLock(pg::Connection& observer, int pid, const std::atomic<bool>& finished,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (finished)
            return false;
        const pg::Result r = observer.execute(
            "select count(*) from pg_stat_activity where pid = $1 and wait_event_type = 'Lock'",
            {QString::number(pid)});
        if (r.text(0, 0) == QLatin1String("1"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits until the server process `pid` holds a lock of `mode` on the table `table` (a statement on it
// is under way); false when `finished` turns true first or after `timeout`.
inline bool waitUntilHoldingLock(pg::Connection& observer, int pid, const QString& table, const QString& mode,
                                 const std::atomic<bool>& finished,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (finished)
            return false;
        const pg::Result r = observer.execute("select count(*) from pg_locks where pid = $1 and granted and "
                                              "relation = to_regclass($2) and mode = $3",
                                              {QString::number(pid), table, mode});
        if (r.text(0, 0) != QLatin1String("0"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Two sessions at once in two real transactions: `first` runs in an open transaction of one session;
// then `second` runs on another session while the first still holds its transaction, and the first
// commits only once the second waits for a lock (or has run through). The caller checks the outcome.
struct Overlap {
    bool secondWaited = false; // the second session waited for a lock the first held
    std::string secondError;   // the second session's error message, "" when it had none
};
inline Overlap runOverlapping(const pg::ConnectionSettings& settings, pg::Connection& observer,
                              const std::function<void(pg::Connection&)>& first,
                              const std::function<void(pg::Connection&)>& second) {
    pg::Connection a(settings), b(settings);
    const int secondPid = backendPid(b);
    a.execute("begin");
    first(a);
    std::atomic<bool> finished{false};
    Overlap overlap;
    std::thread other([&] {
        try {
            second(b);
        } catch (const std::exception& e) {
            overlap.secondError = e.what();
        }
        finished = true;
    });
    overlap.secondWaited = waitUntilWaitingForLock(observer, secondPid, finished);
    a.execute("commit");
    other.join();
    return overlap;
}

} // namespace brindlo::test
