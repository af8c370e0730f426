#include "checkout/DocumentFollower.h"

#include "pg/ConnectionPool.h"

#include <QScopeGuard>

namespace brindlo::checkout {

namespace {

// Longer than the pause between two repeats of a held key (25 to 40 ms) with room for a busy machine;
// the first move after a rest does not wait for it.
constexpr std::chrono::milliseconds kSettle(60);

} // namespace

DocumentFollower::DocumentFollower(CheckoutLogData& data, QObject* parent) : QObject(parent), m_data(data) {
    m_data.followDocumentsApart();
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettle);
    connect(&m_settle, &QTimer::timeout, this, &DocumentFollower::settled);
}

DocumentFollower::~DocumentFollower() {
    {
        std::lock_guard lock(m_fetchMutex);
        m_stopping = true;
        if (m_fetchCanceller)
            m_fetchCanceller->cancel(std::chrono::milliseconds(0));
    }
    if (m_worker.joinable())
        m_worker.join();
}

void DocumentFollower::follow(int record, bool listChanged, bool passing) {
    if (listChanged)
        ++m_listVersion;
    else if (record == m_wanted)
        return;
    m_wanted = record;
    if (record < 0) {
        m_settle.stop();
        std::vector<pg::Query::FetchedOrError> none;
        m_data.installDocuments(-1, none);
        setLoading(false);
        return;
    }
    m_data.dsLogCheckout().setCurrentRow(record);
    setLoading(true);
    // A move after a rest (a click, PgDown, the first press of a key) is fetched at once; the moves
    // that follow it quickly, and those of a held key's repeats, only once the focus rests again, so
    // that the rows passed over cost no query. After a new list, the command that fetched it gives its
    // connection back meanwhile, and the fetch finds it open.
    const bool afterRest = !m_settle.isActive() && !m_inFlight && !listChanged && !passing;
    m_settle.start();
    if (afterRest)
        startFetch();
}

void DocumentFollower::settled() {
    if (!m_inFlight && m_wanted >= 0 && !startedForWanted())
        startFetch();
    // else: fetched() starts the next fetch when the one under way ends
}

void DocumentFollower::startFetch() {
    const int record = m_wanted;
    const unsigned version = m_listVersion;
    m_startedRecord = record;
    m_startedVersion = version;
    std::vector<pg::Query::Request> requests = m_data.documentRequests(record);
    const pg::ConnectionSettings settings = m_data.dsLogCheckout().connection().settings();
    if (m_worker.joinable())
        m_worker.join();
    m_inFlight = true;
    emit fetchStarted(record);
    m_worker = std::thread([this, record, version, requests = std::move(requests), settings] {
        std::vector<pg::Query::FetchedOrError> rows;
        std::exception_ptr error;
        try {
            const pg::ConnectionPool::Lease connection = pg::ConnectionPool::shared().borrow(settings);
            {
                std::lock_guard lock(m_fetchMutex);
                if (m_stopping)
                    return; // the window is going: nobody waits for these documents
                m_fetchCanceller = connection->canceller();
            }
            const auto forget = qScopeGuard([this] {
                std::lock_guard lock(m_fetchMutex);
                m_fetchCanceller->forget();
                m_fetchCanceller.reset();
            });
            rows = pg::Query::fetchTogether(*connection, requests);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m_fetchMutex);
            if (m_stopping)
                return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, record, version, rows = std::move(rows), error]() mutable {
                fetched(record, version, std::move(rows), error);
            },
            Qt::QueuedConnection);
    });
}

void DocumentFollower::fetched(int record, unsigned listVersion, std::vector<pg::Query::FetchedOrError> rows,
                               std::exception_ptr error) {
    if (m_worker.joinable())
        m_worker.join();
    m_inFlight = false;
    if (record != m_wanted || listVersion != m_listVersion) {
        // The focus moved on meanwhile: this row's documents are not shown. The row it rests on now is
        // fetched once it has settled (at once when it already has).
        if (m_wanted >= 0 && !m_settle.isActive() && !startedForWanted())
            startFetch();
        return;
    }
    try {
        if (error)
            std::rethrow_exception(error);
        m_data.installDocuments(record, rows);
    } catch (const std::exception& e) {
        emit failed(QString::fromUtf8(e.what()));
        return;
    }
    setLoading(false);
    emit shown(record);
}

bool DocumentFollower::startedForWanted() const {
    return m_startedRecord == m_wanted && m_startedVersion == m_listVersion;
}

void DocumentFollower::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged(loading);
}

} // namespace brindlo::checkout
