/*
 * Pools idle connections in m_idle, guarded by m_mutex. borrow takes the first idle connection
 * whose settings match, or makes a new one. The Lease then returns it through giveBack when the
 * lease ends. giveBack keeps only reusable connections and trims the oldest beyond m_keep.
 * Connections leaving the pool are moved into locals declared before the lock, so they are
 * destroyed after the mutex is released.
 */
#include "pg/ConnectionPool.h"

namespace brindlo::pg {

ConnectionPool::~ConnectionPool() {
    // The preparing thread's lease gives its connection back into this pool, so it must finish
    // before clear() and destruction.
    if (m_preparing.joinable())
        m_preparing.join();
    clear();
}

void ConnectionPool::prepare(const ConnectionSettings& settings) {
    {
        std::lock_guard lock(m_mutex);
        for (const auto& connection : m_idle)
            if (connection->settings() == settings)
                return;
    }
    // Assigning to a std::thread that is still joinable terminates the program, so the earlier
    // preparer is joined first.
    if (m_preparing.joinable())
        m_preparing.join();
    m_preparing = std::thread([this, settings] {
        // When the lambda ends, the lease hands the opened connection to giveBack, which leaves it
        // idle.
        Lease lease = borrow(settings);
        try {
            lease->connect();
        } catch (const DatabaseError&) {
        }
    });
}

ConnectionPool::Lease::~Lease() {
    if (m_pool && m_connection)
        m_pool->giveBack(std::move(m_connection));
}

ConnectionPool::Lease ConnectionPool::borrow(const ConnectionSettings& settings) {
    std::unique_ptr<Connection> found;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
            if ((*it)->settings() == settings) {
                found = std::move(*it);
                m_idle.erase(it);
                break;
            }
    }
    if (!found)
        found = std::make_unique<Connection>(settings);
    found->retireCancellers(); // the last borrower's, should one still fire
    return Lease(this, std::move(found));
}

void ConnectionPool::giveBack(std::unique_ptr<Connection> connection) {
    // A connection on which a cancel request was sent is not kept: the request may still be on its way
    // and would stop the next borrower's statement.
    connection->retireCancellers();
    if (!connection->isReusable())
        return; // closed here, on the borrower's thread
    std::unique_ptr<Connection> surplus;
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(connection));
    // With m_keep 2 and a third connection pushed, the front one is dropped.
    if (m_idle.size() > m_keep) {
        surplus = std::move(m_idle.front()); // the one idle longest
        m_idle.erase(m_idle.begin());
    }
}

void ConnectionPool::closeIdle(std::chrono::milliseconds idle) {
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_idle)
            if (connection->closeIfIdleFor(idle))
                closing.push_back(std::move(connection));
        // Drops the entries moved out above.
        std::erase(m_idle, nullptr);
    }
}

void ConnectionPool::clear() {
    std::vector<std::unique_ptr<Connection>> closing;
    std::lock_guard lock(m_mutex);
    // closing outlives the lock, so connections close unlocked.
    closing.swap(m_idle);
}

std::size_t ConnectionPool::idleCount() const {
    std::lock_guard lock(m_mutex);
    return m_idle.size();
}

ConnectionPool& ConnectionPool::shared() {
    static ConnectionPool pool;
    return pool;
}

} // namespace brindlo::pg
