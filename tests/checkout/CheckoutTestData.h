#pragma once
// Transactions and documents for the Checkout window's tests, written through SQL.
#include "pg/Connection.h"

#include <QString>
#include <memory>

namespace brindlo::test {

// Row 1 of a Checkout report: a column A heading, then the headers of columns B to L.
inline constexpr const char* kCheckoutReportHeaders[] = {"Entity",
                                                         "Action Type",
                                                         "Payment ID",
                                                         "Holding Currency",
                                                         "Breakdown Type",
                                                         "Holding Currency Amount",
                                                         "UDF 2",
                                                         "UDF 3",
                                                         "Requested On UTC",
                                                         "Processed On UTC",
                                                         "Compania Aeriana",
                                                         "Nr bilet"};

// Makes the session's own empty copies of the window's four tables (temporary tables, which the
// session finds before the real ones), so a test sees only its own rows and leaves nothing behind.
// The connection must stay connected (not in disconnected mode).
void shadowCheckoutTables(pg::Connection& connection);
// A connection to the demo company database (kept connected) with those tables of its own.
std::unique_ptr<pg::Connection> connectionWithOwnCheckoutTables();

// One transaction: requested at `requested` (SQL timestamp expression), with the given pair and
// payment id; the document keys stay null.
void insertTransaction(pg::Connection& connection, const QString& paymentId, const QString& requested,
                       const QString& actionType = QStringLiteral("Capture"),
                       const QString& breakdownType = QStringLiteral("Gross"));

// A financial and a commercial document for the transaction, with `lines` lines numbered in reverse
// insertion order (so only "order by scv" lists them 1, 2, ...); the transaction gets their keys.
// The documents are numbered "F-<paymentId>" and "C-<paymentId>", dated 2026-01-10.
void insertDocuments(pg::Connection& connection, const QString& paymentId, int lines);

} // namespace brindlo::test
