/*
 * Writes the Checkout window's test rows through SQL. It can give a session its own empty
 * temporary copies of the four tables. It inserts transactions into log_checkout, and it adds a
 * financial and a commercial document with lines that it then links back to a transaction. Call
 * shadowCheckoutTables before inserting, or the rows land in whichever tables the session
 * resolves. Call insertDocuments after the transaction exists: its final update matches on
 * payment_id and changes nothing when no row has it.
 */
#include "tests/checkout/CheckoutTestData.h"

#include "tests/pg/PgTestSupport.h"

namespace brindlo::test {

void shadowCheckoutTables(pg::Connection& connection) {
    // Under PostgreSQL's LIKE without further options, the copy gets the columns, not-null rules
    // and defaults, but no indexes or keys, so inserts that omit columns fill them as on the real
    // tables.
    for (const char* table : {"log_checkout_actions", "log_checkout", "doc", "doc_poz"})
        connection.execute(std::string("create temporary table ") + table + " (like public." + table +
                           " including defaults)");
    // The copy starts empty, so it is seeded with the two action and breakdown pairs the tests
    // insert: Capture/Gross and Refund/Gross.
    connection.execute("insert into log_checkout_actions values ('Capture', 'Gross', 'Incasare card'),"
                       " ('Refund', 'Gross', 'Restituire')");
}

std::unique_ptr<pg::Connection> connectionWithOwnCheckoutTables() {
    auto connection = std::make_unique<pg::Connection>(testSettings(QStringLiteral("kiv_demo")));
    shadowCheckoutTables(*connection);
    return connection;
}

void insertTransaction(pg::Connection& connection, const QString& paymentId, const QString& requested,
                       const QString& actionType, const QString& breakdownType) {
    // `requested` is spliced into the SQL text as %1 rather than passed as a parameter, so it can
    // be an expression such as current_date - 2. It fills both the requested and processed times.
    // The amount and currency are fixed.
    connection.execute(QStringLiteral("insert into log_checkout (action_type, payment_id, holding_currency,"
                                      " breakdown_type, holding_currency_amount, requested_on_utc,"
                                      " processed_on_utc) values ($1, $2, 'EUR', $3, 1234.5, %1, %1)")
                           .arg(requested)
                           .toStdString(),
                       {actionType, paymentId, breakdownType});
}

void insertDocuments(pg::Connection& connection, const QString& paymentId, int lines) {
    // The document numbers derive from the payment id, e.g. "p2" gives "F-p2" and "C-p2".
    const QString financial = QStringLiteral("F-") + paymentId;
    const QString commercial = QStringLiteral("C-") + paymentId;
    // $2 is reused for both rows. The OP document has da_nu_direct true and the FACT document
    // false.
    connection.execute("insert into doc (data_doc, tip_doc, nr_doc, partener, val_mon, moneda, operator,"
                       " payment_id, da_nu_direct) values ('2026-01-10', 'OP', $1, 'Checkout', 1234.5, 'EUR',"
                       " 'demo', $2, true), ('2026-01-10', 'FACT', $3, 'Checkout', 1234.5, 'EUR', 'demo', $2,"
                       " false)",
                       {financial, paymentId, commercial});
    // Lines are inserted from the highest scv down: lines = 3 inserts scv 3, 2, 1. Zero or a
    // negative count inserts none.
    for (int scv = lines; scv >= 1; --scv)
        connection.execute("insert into doc_poz (data_doc, tip_doc, nr_doc, scv, articol, um, cant)"
                           " values ('2026-01-10', 'FACT', $1, $2, $3, 'buc', 1)",
                           {commercial, QString::number(scv), QStringLiteral("Articol %1").arg(scv)});
    // Every log_checkout row with this payment id gets both document keys.
    connection.execute(
        "update log_checkout set data_fin_kiv = '2026-01-10', tip_fin_kiv = 'OP', nr_fin_kiv = $1,"
        " data_com_kiv = '2026-01-10', tip_com_kiv = 'FACT', nr_com_kiv = $2 where payment_id = $3",
        {financial, commercial, paymentId});
}

} // namespace brindlo::test
