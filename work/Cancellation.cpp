/*
 * Keeps one mutex-guarded cancellation state shared by the command's thread and any requesting
 * thread. request sets the flag unless enterCommit ran first. check and enterCommit turn a granted
 * request into Cancelled, and a Hook installs the running statement's stop function.
 */
#include "work/Cancellation.h"

namespace brindlo::work {

bool Cancellation::request() {
    std::function<void()> stop;
    {
        std::lock_guard lock(m_mutex);
        if (m_committing)
            return false;
        m_requested = true;
        stop = m_stop;
    }
    // The stop function is called after the lock is released, so a stop that calls back into this
    // object does not deadlock.
    if (stop)
        stop();
    return true;
}

bool Cancellation::requested() const {
    std::lock_guard lock(m_mutex);
    return m_requested;
}

bool Cancellation::cancellable() const {
    std::lock_guard lock(m_mutex);
    return !m_committing && !m_requested;
}

void Cancellation::check() const {
    if (requested())
        throw Cancelled();
}

void Cancellation::enterCommit() {
    std::lock_guard lock(m_mutex);
    if (m_requested)
        throw Cancelled();
    m_committing = true;
}

Cancellation::Hook::Hook(Cancellation& owner, std::function<void()> stop) : m_owner(owner) {
    bool stopNow = false;
    {
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_stop = stop;
        stopNow = m_owner.m_requested;
    }
    if (stopNow && stop)
        stop(); // requested just before the statement started
}

Cancellation::Hook::~Hook() {
    std::lock_guard lock(m_owner.m_mutex);
    m_owner.m_stop = nullptr;
}

} // namespace brindlo::work
