#pragma once
// Server statements of a command that the user may cancel.
#include "pg/Connection.h"
#include "work/Job.h"

#include <functional>

namespace brindlo::work {

// Runs `call` (statements on `connection` that change data) in a transaction of its own that commits
// only when no cancel was granted before the commit: a cancel stops the statement running at the
// server (its cancel request), and the transaction is rolled back, so nothing is stored; the command
// then ends with Cancelled. Once the commit starts, cancel is refused.
void callAndCommit(Job& job, pg::Connection& connection, const std::function<void()>& call);

// Runs `read` (statements that change nothing) so that a cancel stops the statement running at the
// server; the command then ends with Cancelled.
void cancellableRead(Job& job, pg::Connection& connection, const std::function<void()>& read);

} // namespace brindlo::work
