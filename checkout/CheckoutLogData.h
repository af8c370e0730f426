#pragma once
// The data of the Checkout transaction window: the transaction list from a start date and, for its
// current transaction, the financial and commercial documents generated for it and the commercial
// document's lines. Plain C++ on the company connection; the window only displays it.
#include "pg/Connection.h"
#include "pg/Query.h"

#include <QDate>

namespace brindlo::checkout {

// The start date the window proposes: the first day of the month before the one of `today`.
QDate defaultStartDate(const QDate& today);

class CheckoutLogData {
public:
    explicit CheckoutLogData(pg::Connection& conKiv);

    // The transactions requested from pDataIncep up to 00:00 of the server's current date (the master).
    pg::Query& dsLogCheckout() { return m_logCheckout; }
    // The documents whose keys the current transaction holds (details of dsLogCheckout).
    pg::Query& dsDocFinanciar() { return m_docFinanciar; }
    pg::Query& dsDocComercial() { return m_docComercial; }
    // The lines of the current commercial document, in scv order (detail of dsDocComercial).
    pg::Query& dsDocPozComercial() { return m_docPozComercial; }

    // "Cauta": pDataIncep takes the start date, then the four datasets are opened (or refreshed when
    // open) in the order above; an invalid date lists nothing. An error stops at the dataset that raised it:
    // those before it stay opened or refreshed, those after it are left as they were.
    void search(const QDate& startDate);

    // "Cauta" in three steps, for a window that fetches the list on a worker thread. On the GUI thread,
    // beginSearch sets pDataIncep and returns the value it held (cancelSearch puts it back); fetchList,
    // on any thread, fetches the list's rows on `connection` (nothing of this object changes);
    // finishSearch, on the GUI thread, shows the rows in one step and opens or refreshes the three
    // document views as search() does.
    std::optional<QString> beginSearch(const QDate& startDate);
    pg::Query::Fetched fetchList(pg::Connection& connection,
                                 const std::function<void(std::size_t rows)>& onRows = {}) const;
    void finishSearch(pg::Query::Fetched& rows);
    void cancelSearch(const std::optional<QString>& previousStartDate);
    // The refresh of the list in the same two steps: fetchList, then installList (GUI thread).
    // finishSearch and installList leave the list's former rows in `rows`: a large table is then freed
    // by the thread that fetched the new one, not by the GUI thread.
    void installList(pg::Query::Fetched& rows);

    // Whether the list is open (the first search succeeded as far as the list).
    bool isListOpen() const { return m_logCheckout.isOpen(); }
    // Runs the list again with the start date of the last search (opens it if closed); the details
    // follow its current row. For the commands that change data on the server.
    void refreshList();
    // Rows of the list as fetched; 0 while it is closed.
    int recordCount() const { return m_logCheckout.isOpen() ? m_logCheckout.recordCount() : 0; }

    // The current transaction (a row of the list): the documents follow it, running again only when a
    // key changed. An index outside the list (-1: no row focused) leaves the current row as it is.
    void setCurrentTransaction(int record);
    // The current commercial document: the lines follow it.
    void setCurrentCommercialDocument(int row);

    // The documents fetched apart from the list, for a window that fetches them on a worker thread
    // (DocumentFollower). Once followDocumentsApart() was called, the three document views no longer
    // run by themselves when the current transaction moves or the list is installed: each move only
    // moves the list, and the documents come through the three calls below.
    void followDocumentsApart();
    bool documentsFollowApart() const { return m_documentsApart; }
    // GUI thread: the statements that bring the documents of the transaction `record` of the list (its
    // financial and commercial document and the commercial document's lines), for
    // pg::Query::fetchTogether on any thread: one round trip.
    std::vector<pg::Query::Request> documentRequests(int record) const;
    // GUI thread: shows the documents fetched for `record` (nothing fetched and `record` -1: blank
    // views). Throws the first error met.
    void installDocuments(int record, std::vector<pg::Query::FetchedOrError>& fetched);

private:
    pg::Connection& m_connection;
    pg::Query m_logCheckout;
    pg::Query m_docFinanciar;
    pg::Query m_docComercial;
    pg::Query m_docPozComercial;
    bool m_documentsApart = false;
};

} // namespace brindlo::checkout
