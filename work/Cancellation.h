#pragma once
// Cancelling a command that runs on another thread: the user's request, the point after which it can
// no longer be granted (the server is committing), and what stops the server statement running now.
#include <QString>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace brindlo::work {

// Thrown inside a command when it stops on the user's request; nothing of it was stored.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("Comanda a fost anulata.") {}
};

class Cancellation {
public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // The user's request, from any thread. Refused (false) once the command passed its commit point;
    // otherwise the command stops at its next check, and a server statement running now is stopped
    // through the hook its connection set.
    bool request();
    bool requested() const;
    // Whether a request would still be granted.
    bool cancellable() const;
    // Throws Cancelled when a request was granted.
    void check() const;
    // The command is about to commit: throws Cancelled when a request was granted, and refuses every
    // later one.
    void enterCommit();

    // While the returned object lives, a granted request also calls `stop` (on the requesting thread; it
    // must not block). One at a time: the statement that runs now.
    class Hook {
    public:
        Hook(Cancellation& owner, std::function<void()> stop);
        ~Hook();
        Hook(const Hook&) = delete;
        Hook& operator=(const Hook&) = delete;

    private:
        Cancellation& m_owner;
    };

private:
    mutable std::mutex m_mutex;
    bool m_requested = false;
    bool m_committing = false;
    std::function<void()> m_stop;
};

} // namespace brindlo::work
