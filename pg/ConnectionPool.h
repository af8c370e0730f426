#pragma once
// Open connections kept for the commands of the work windows: a command borrows one for its worker
// thread and gives it back when it ends, so that it does not pay a new connection (TCP, TLS and the
// password exchange: several round trips) each time. A connection is used by one thread at a time: the
// borrower's. Connections left idle are closed after a while by closeIdle().
#include "pg/Connection.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brindlo::pg {

class ConnectionPool {
public:
    // `keep`: how many idle connections are kept at most (one per window that runs commands).
    explicit ConnectionPool(std::size_t keep = 2) : m_keep(keep) {}
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // A borrowed connection, given back when the lease ends: kept when it is still open, outside any
    // transaction and no cancel request was sent on it, closed otherwise. The cancellers taken from it
    // during the lease do nothing once it ends.
    class Lease {
    public:
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        Connection& operator*() const { return *m_connection; }
        Connection* operator->() const { return m_connection.get(); }

    private:
        friend class ConnectionPool;
        Lease(ConnectionPool* pool, std::unique_ptr<Connection> connection)
            : m_pool(pool), m_connection(std::move(connection)) {}
        ConnectionPool* m_pool;
        std::unique_ptr<Connection> m_connection;
    };

    // From any thread: an idle connection with these settings, else a new one (not connected yet: it
    // connects at its first statement, on the borrower's thread).
    Lease borrow(const ConnectionSettings& settings);
    // Opens one connection with these settings on a thread of its own and keeps it idle, unless one is
    // idle already: the first command after the login then finds it open. Its failure is left for
    // that command to meet (it opens its own connection).
    void prepare(const ConnectionSettings& settings);
    // From any thread: closes the idle connections that have not been used for `idle` or more.
    void closeIdle(std::chrono::milliseconds idle);
    // From any thread: closes every idle connection.
    void clear();
    std::size_t idleCount() const;

    // The pool of the program's company connection.
    static ConnectionPool& shared();

private:
    void giveBack(std::unique_ptr<Connection> connection);

    std::size_t m_keep;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::thread m_preparing;
};

} // namespace brindlo::pg
