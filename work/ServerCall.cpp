#include "work/ServerCall.h"

namespace brindlo::work {

namespace {

// While it lives, a granted cancel stops the statement running on the connection (or the next one).
class StopOnCancel {
public:
    StopOnCancel(Job& job, pg::Connection& connection)
        : m_canceller(connection.canceller()),
          m_hook(job.cancellation(), [canceller = m_canceller]() mutable { canceller.cancel(); }) {}
    ~StopOnCancel() { m_canceller.forget(); }
    StopOnCancel(const StopOnCancel&) = delete;
    StopOnCancel& operator=(const StopOnCancel&) = delete;

private:
    pg::Canceller m_canceller;
    Cancellation::Hook m_hook;
};

} // namespace

OutcomeUnknown::OutcomeUnknown() : std::runtime_error(kOutcomeUnknownMessage) {}

void callAndCommit(Job& job, pg::Connection& connection, const std::function<void()>& call) {
    const pg::Connection::Use use(connection);
    const StopOnCancel stop(job, connection);
    job.check();
    try {
        connection.connect();
        job.check(); // cancelled while the connection was being opened: nothing was sent
        connection.execute("begin");
        job.check();
        call();
        job.cancellation().enterCommit();
    } catch (...) {
        // A statement stopped by a cancel fails with the server's or the connection's error: what the
        // user asked for was the cancel.
        if (connection.isConnected() && !connection.isReusable()) { // a transaction was begun
            try {
                connection.execute("rollback");
            } catch (...) {
            }
        }
        if (job.cancellation().requested())
            throw Cancelled();
        throw;
    }
    try {
        connection.execute("commit");
    } catch (const pg::ConnectionError&) {
        throw OutcomeUnknown();
    }
}

void cancellableRead(Job& job, pg::Connection& connection, const std::function<void()>& read) {
    const pg::Connection::Use use(connection);
    const StopOnCancel stop(job, connection);
    job.check();
    try {
        read();
    } catch (...) {
        if (job.cancellation().requested())
            throw Cancelled();
        throw;
    }
    job.check();
}

} // namespace brindlo::work
