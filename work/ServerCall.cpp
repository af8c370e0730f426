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
    bool begun = false;
    try {
        connection.connect();
        job.check(); // cancelled while the connection was being opened: nothing was sent
        connection.execute("begin");
        begun = true;
        job.check();
        call();
        job.cancellation().enterCommit();
    } catch (...) {
        if (connection.isConnected() && !connection.isReusable()) { // a transaction was begun
            // After a cancel request the connection is closed instead (the server rolls back): the
            // request may still be on its way, and would stop the rollback.
            if (!connection.cancelSent()) {
                try {
                    connection.execute("rollback");
                } catch (...) {
                }
            }
            if (connection.isConnected() && !connection.isReusable())
                connection.disconnect();
        }
        // A statement stopped by a cancel fails with the server's or the connection's error: what the
        // user asked for was the cancel.
        if (job.cancellation().requested())
            throw Cancelled();
        try {
            throw;
        } catch (const pg::ConnectionError& lost) {
            if (!begun)
                throw;
            // Lost inside the transaction, before its COMMIT: the server rolled it back.
            throw pg::ConnectionError(lost.message() + u' ' + QString::fromUtf8(kNothingStoredNote));
        }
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
