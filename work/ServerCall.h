#pragma once
// Server statements of a command that the user may cancel.
#include "pg/Connection.h"
#include "work/Job.h"

#include <functional>
#include <stdexcept>

namespace brindlo::work {

// The connection was lost after the COMMIT was sent and before its answer came: the server may have
// stored everything or nothing, and the program cannot tell which.
class OutcomeUnknown : public std::runtime_error {
public:
    OutcomeUnknown();
};

inline constexpr const char* kOutcomeUnknownMessage =
    "Legatura cu serverul s-a pierdut dupa ce s-a cerut salvarea datelor, inainte de raspunsul serverului: "
    "nu se stie daca datele au fost salvate sau nu. Apasati butonul \"Cauta\" si verificati lista inainte "
    "de a importa din nou.";

// Added to the error of a connection lost inside the transaction, before its COMMIT.
inline constexpr const char* kNothingStoredNote = "Nu s-a salvat nimic in baza de date.";

// Runs `call` (statements on `connection` that change data) in a transaction of its own that commits
// only when no cancel was granted before the commit: a cancel stops the statement running at the
// server (its cancel request), and the transaction is rolled back, so nothing is stored; the command
// then ends with Cancelled. A cancel granted while the connection is being opened or the transaction
// begun stops the command before `call` runs. A connection lost inside the transaction ends the command
// with a pg::ConnectionError that says nothing was stored. Once the commit starts, cancel is refused; a
// commit whose answer never comes ends with OutcomeUnknown.
void callAndCommit(Job& job, pg::Connection& connection, const std::function<void()>& call);

// Runs `read` (statements that change nothing) so that a cancel stops the statement running at the
// server; the command then ends with Cancelled.
void cancellableRead(Job& job, pg::Connection& connection, const std::function<void()>& read);

} // namespace brindlo::work
