#pragma once
// The document views of the Checkout window following its focused transaction without making the GUI
// thread wait for the server: the documents of the row the user stops on are fetched on a worker thread
// (the three statements in one round trip, on a connection borrowed from the pool) and shown when they
// arrive, if that row is still the focused one. A move after a rest (a click, PgDown, the first press of
// an arrow key) is fetched at once; the rows passed over by the moves that follow it quickly (a held
// key) cost no query: the next fetch starts only once the focus has rested for a moment, and while one
// is under way the next waits for it. A result that comes for a row no longer focused is dropped.
#include "checkout/CheckoutLogData.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace brindlo::checkout {

class DocumentFollower : public QObject {
    Q_OBJECT
public:
    // Turns the data's own following off (CheckoutLogData::followDocumentsApart).
    explicit DocumentFollower(CheckoutLogData& data, QObject* parent = nullptr);
    // A fetch under way is cancelled through its connection (cut at once: nothing waits for a server
    // that does not answer) and waited for; its result is dropped.
    ~DocumentFollower() override;

    // GUI thread: the focused transaction is now `record` of the list (-1: none, the views go blank at
    // once). The list moves to it at once; its documents follow. `listChanged`: the list was fetched
    // again, so the documents are fetched again even for the same row. `passing`: the move comes from
    // a held key's repeat, so the focus is known not to stop there (not even after a rest).
    void follow(int record, bool listChanged = false, bool passing = false);
    // Whether the views wait for the documents of the focused row.
    bool loading() const { return m_loading; }
    // How long the focus must rest on a row before its documents are fetched.
    void setSettle(std::chrono::milliseconds settle) { m_settle.setInterval(settle); }

signals:
    void loadingChanged(bool loading);
    // A fetch for `record` starts (the server is asked for its documents).
    void fetchStarted(int record);
    // The documents of `record` are shown.
    void shown(int record);
    // The fetch of the focused row's documents failed; the views stay loading until the focus moves.
    void failed(const QString& message);

private:
    void settled();
    void startFetch();
    void fetched(int record, unsigned listVersion, std::vector<pg::Query::FetchedOrError> rows,
                 std::exception_ptr error);
    void setLoading(bool loading);
    bool startedForWanted() const; // a fetch for the focused row of this list was started already

    CheckoutLogData& m_data;
    QTimer m_settle;
    int m_wanted = -1;
    unsigned m_listVersion = 0;
    int m_startedRecord = -1; // the last fetch started: its row and list
    unsigned m_startedVersion = 0;
    bool m_inFlight = false;
    bool m_loading = false;
    std::thread m_worker;
    // The worker's connection, for the destructor to stop its fetch; guarded by m_fetchMutex.
    std::mutex m_fetchMutex;
    std::optional<pg::Canceller> m_fetchCanceller;
    bool m_stopping = false;
};

} // namespace brindlo::checkout
