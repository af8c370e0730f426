#include "pg/Connection.h"

#include "pg/Fields.h"
#include "pg/SslRequest.h"

#include <QElapsedTimer>
#include "platform/SocketShutdown.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <mutex>
#include <thread>
#include <utility>

namespace brindlo::pg {

namespace {

QString trimmedMessage(const char* message) {
    QString text = QString::fromUtf8(message ? message : "");
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// What the user reads of a statement's error: the server's sentence (a RAISE EXCEPTION's text as written)
// and its detail, without libpq's severity prefix ("ERROR:  ") and the context lines (which PL/pgSQL
// function and line raised it).
QString serverMessage(const pg_result* result) {
    QString message = trimmedMessage(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    if (message.isEmpty())
        return trimmedMessage(PQresultErrorMessage(result));
    const QString detail = trimmedMessage(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
    if (!detail.isEmpty())
        message += u'\n' + detail;
    return message;
}

std::mutex g_applicationNameMutex;
QString g_defaultApplicationName;
std::atomic<StatementObserver> g_statementObserver{nullptr};

// Tells the statement observer, if there is one, what the statement in its scope took.
class StatementClock {
public:
    explicit StatementClock(const std::string& sql) : m_sql(sql), m_observer(g_statementObserver.load()) {
        if (m_observer)
            m_started = std::chrono::steady_clock::now();
    }
    ~StatementClock() {
        if (!m_observer)
            return;
        StatementTiming timing{m_sql, std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - m_started),
                               m_rows, m_error};
        if (std::uncaught_exceptions() > m_uncaught && m_error.isEmpty())
            timing.error = QStringLiteral("(esuat)");
        m_observer(timing);
    }
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;
    void finished(const pg_result* result) {
        if (m_observer && result) {
            const char* tuples = PQcmdTuples(const_cast<pg_result*>(result));
            m_rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result)
                                                                 : (tuples && *tuples ? std::atoll(tuples) : 0);
        }
    }
    void addRows(long long rows) { m_rows += rows; }
    void failed(const QString& message) { m_error = message; }
    bool observed() const { return m_observer != nullptr; }

private:
    std::string_view m_sql;
    StatementObserver m_observer;
    std::chrono::steady_clock::time_point m_started;
    long long m_rows = 0;
    QString m_error;
    int m_uncaught = std::uncaught_exceptions();
};

} // namespace

void setDefaultApplicationName(const QString& name) {
    std::lock_guard lock(g_applicationNameMutex);
    g_defaultApplicationName = name;
}

QString defaultApplicationName() {
    std::lock_guard lock(g_applicationNameMutex);
    return g_defaultApplicationName;
}

void setStatementObserver(StatementObserver observer) {
    g_statementObserver.store(observer);
}

struct Canceller::State {
    std::mutex mutex;
    std::condition_variable statementEnded;
    std::shared_ptr<PGcancel> cancel; // of the open connection; null while disconnected
    // A descriptor of the open connection's socket of the cut's own (closed only under the mutex, at
    // disconnect), so that the cut can never shut down a socket that libpq closed and the system gave to
    // another connection; -1 while disconnected.
    int socket = -1;
    bool busy = false;                            // a statement runs
    bool pending = false;                         // cancel() came between statements: the next one is stopped
    std::chrono::milliseconds pendingGrace{3000}; // the grace that cancel() asked for
    bool sent = false;                            // a cancel request or a cut went to the open connection
    std::uint64_t statement = 0;  // counts the statements, so that a late cut spares the next one
    std::uint64_t generation = 0; // counts the commands: a canceller of an earlier one does nothing
};

namespace {

// The cancel requests still on their way (see waitForCancelRequests).
struct CancelRequestsInFlight {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};
CancelRequestsInFlight& cancelRequestsInFlight() {
    static CancelRequestsInFlight requests;
    return requests;
}

// PQcancel opens a connection of its own to the server and waits for it: never on the caller's thread,
// which may be the GUI's, and the server may not answer at all. A cancel request that reaches a server
// still reading the statement is ignored; the cut after `grace` ends that case too.
// The cut does not wait for the cancel request: on a dead network PQcancel itself waits for the
// network's own timeout (over a minute), and the user was promised the end within `grace`.
// The caller has marked the connection (State::sent) under the mutex.
void cancelStatement(const std::shared_ptr<Canceller::State>& state, std::shared_ptr<PGcancel> request,
                     std::uint64_t statement, std::chrono::milliseconds grace) {
    if (request) {
        CancelRequestsInFlight& inFlight = cancelRequestsInFlight();
        {
            std::lock_guard lock(inFlight.mutex);
            ++inFlight.count;
        }
        std::thread([request, &inFlight] {
            char error[256];
            PQcancel(request.get(), error, sizeof error);
            std::lock_guard lock(inFlight.mutex);
            --inFlight.count;
            inFlight.ended.notify_all();
        }).detach();
    }
    std::thread([state, statement, grace] {
        std::unique_lock lock(state->mutex);
        const bool ended = state->statementEnded.wait_for(
            lock, grace, [&] { return !state->busy || state->statement != statement; });
        if (!ended)
            platform::shutdownSocket(state->socket); // the cut's own descriptor, valid under the mutex
    }).detach();
}

// How long a statement that the program itself cancels may take to stop before its connection is cut.
constexpr std::chrono::milliseconds kCancelGrace(3000);

// How often a connection being opened looks for a cancel.
constexpr int kConnectPollSliceMs = 50;

} // namespace

bool waitForCancelRequests(std::chrono::milliseconds limit) {
    CancelRequestsInFlight& inFlight = cancelRequestsInFlight();
    std::unique_lock lock(inFlight.mutex);
    return inFlight.ended.wait_for(lock, limit, [&] { return inFlight.count == 0; });
}

bool isHostList(const QString& server) {
    return server.contains(u',');
}

void Canceller::cancel(std::chrono::milliseconds grace) {
    std::shared_ptr<PGcancel> request;
    std::uint64_t statement = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->generation != m_generation)
            return; // its command has ended: the connection may serve another one now
        if (!m_state->busy) {
            m_state->pending = true;
            m_state->pendingGrace = grace;
            return;
        }
        request = m_state->cancel;
        statement = m_state->statement;
        m_state->sent = true;
    }
    cancelStatement(m_state, request, statement, grace);
}

void Canceller::forget() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->generation != m_generation)
        return; // a later command's cancellers are not this one's to end
    ++m_state->generation;
    m_state->pending = false;
}

// Marks a statement as running for the canceller, from after the connect to the end of its result.
class Connection::Busy {
public:
    explicit Busy(Connection& connection) : m_state(*connection.m_cancelState) {
        std::shared_ptr<PGcancel> request;
        std::uint64_t statement = 0;
        bool pending = false;
        std::chrono::milliseconds grace{};
        {
            std::lock_guard lock(m_state.mutex);
            m_state.busy = true;
            statement = ++m_state.statement;
            pending = std::exchange(m_state.pending, false);
            grace = m_state.pendingGrace;
            request = m_state.cancel;
            if (pending)
                m_state.sent = true;
        }
        if (pending)
            cancelStatement(connection.m_cancelState, request, statement, grace);
    }
    ~Busy() {
        {
            std::lock_guard lock(m_state.mutex);
            m_state.busy = false;
        }
        m_state.statementEnded.notify_all();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Canceller::State& m_state;
};

QString sslModeName(SslMode mode) {
    switch (mode) {
    case SslMode::Disable:
        return QStringLiteral("disable");
    case SslMode::Allow:
        return QStringLiteral("allow");
    case SslMode::Prefer:
        return QStringLiteral("prefer");
    case SslMode::Require:
        return QStringLiteral("require");
    case SslMode::VerifyCa:
        return QStringLiteral("verify-ca");
    case SslMode::VerifyFull:
        return QStringLiteral("verify-full");
    }
    return QStringLiteral("prefer");
}

std::optional<SslMode> sslModeFromName(const QString& name) {
    for (SslMode mode : {SslMode::Disable, SslMode::Allow, SslMode::Prefer, SslMode::Require,
                         SslMode::VerifyCa, SslMode::VerifyFull})
        if (name.compare(sslModeName(mode), Qt::CaseInsensitive) == 0)
            return mode;
    return std::nullopt;
}

bool sslModeRequiresEncryption(SslMode mode) {
    return mode == SslMode::Require || mode == SslMode::VerifyCa || mode == SslMode::VerifyFull;
}

void Result::Clear::operator()(pg_result* r) const {
    PQclear(r);
}

int Result::rowCount() const {
    return PQntuples(get());
}
int Result::columnCount() const {
    return PQnfields(get());
}
QString Result::columnName(int column) const {
    return QString::fromUtf8(PQfname(get(), column));
}
unsigned Result::columnType(int column) const {
    return PQftype(get(), column);
}
int Result::columnIndex(const QString& name) const {
    for (int c = 0; c < columnCount(); ++c)
        if (columnName(c) == name)
            return c;
    for (int c = 0; c < columnCount(); ++c)
        if (columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}
bool Result::isNull(int row, int column) const {
    return PQgetisnull(get(), row, column) != 0;
}
QString Result::text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(get(), row, column), PQgetlength(get(), row, column));
}
std::string_view Result::bytes(int row, int column) const {
    return std::string_view(PQgetvalue(get(), row, column),
                            static_cast<std::size_t>(PQgetlength(get(), row, column)));
}

Connection::Connection(ConnectionSettings settings, bool disconnectedMode)
    : m_settings(std::move(settings)), m_disconnectedMode(disconnectedMode) {
    m_cancelState = std::make_shared<Canceller::State>();
}

void Connection::setTcpLiveness(bool keepalives, int idleSeconds, int intervalSeconds, int count,
                                int userTimeoutMs) {
    m_settings.keepalives = keepalives;
    m_settings.keepalivesIdleSeconds = idleSeconds;
    m_settings.keepalivesIntervalSeconds = intervalSeconds;
    m_settings.keepalivesCount = count;
    m_settings.tcpUserTimeoutMs = userTimeoutMs;
}

Connection::~Connection() {
    disconnect();
}

void Connection::setServer(const QString& server) {
    if (server != m_settings.server) {
        disconnect();
        m_typeNames.clear();
    }
    m_settings.server = server;
}

void Connection::setPort(int port) {
    if (port != m_settings.port) {
        disconnect();
        m_typeNames.clear();
    }
    m_settings.port = port;
}

void Connection::setDatabase(const QString& database) {
    if (database != m_settings.database) {
        disconnect();
        m_typeNames.clear();
    }
    m_settings.database = database;
}

void Connection::setSslMode(SslMode mode) {
    if (mode != m_settings.sslMode)
        disconnect();
    m_settings.sslMode = mode;
}

void Connection::setSslRootCert(const QString& path) {
    if (path != m_settings.sslRootCert)
        disconnect();
    m_settings.sslRootCert = path;
}

void Connection::setDisconnectedMode(bool on) {
    m_disconnectedMode = on;
    releaseIfIdle();
}

void Connection::connect() {
    ensureConnected();
}

bool Connection::closeIfIdleFor(std::chrono::milliseconds idle) {
    if (!m_conn || m_useDepth > 0 || std::chrono::steady_clock::now() - m_lastUsed < idle)
        return false;
    disconnect();
    return true;
}

bool Connection::isReusable() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE &&
           !cancelSent();
}

bool Connection::cancelSent() const {
    std::lock_guard lock(m_cancelState->mutex);
    return m_cancelState->sent;
}

void Connection::retireCancellers() {
    std::lock_guard lock(m_cancelState->mutex);
    ++m_cancelState->generation;
    m_cancelState->pending = false;
}

Canceller Connection::canceller() const {
    Canceller canceller;
    canceller.m_state = m_cancelState;
    std::lock_guard lock(m_cancelState->mutex);
    canceller.m_generation = m_cancelState->generation;
    return canceller;
}

void Connection::markUsed() {
    m_lastUsed = std::chrono::steady_clock::now();
}

bool Connection::stillOpen() {
    // libpq's socket never blocks: PQconsumeInput reads what is there and returns. A server that
    // terminated the session sent its notice and closed: the second read meets the end of the stream.
    for (int read = 0; read < 3 && PQstatus(m_conn) == CONNECTION_OK; ++read)
        if (!PQconsumeInput(m_conn))
            break;
    return PQstatus(m_conn) == CONNECTION_OK;
}

void Connection::disconnect() {
    if (m_conn) {
        {
            std::lock_guard lock(m_cancelState->mutex);
            m_cancelState->cancel.reset();
            platform::closeSocket(m_cancelState->socket);
            m_cancelState->socket = -1;
            m_cancelState->sent = false;
        }
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

ConnectionError Connection::lostError(const QString& detail) const {
    return ConnectionError(QStringLiteral("Legatura cu serverul bazei de date %1 (%2:%3) s-a pierdut: %4")
                               .arg(m_settings.database, m_settings.server)
                               .arg(m_settings.port)
                               .arg(detail));
}

pg_conn* Connection::ensureConnected() {
    if (m_conn) {
        // What libpq knew at the end of the last statement: whether a transaction is open on it.
        const bool outsideTransaction = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
        if (!stillOpen()) {
            // The server (a restart, an administrator) or the network closed it since the last statement.
            if (!outsideTransaction) {
                const QString detail = trimmedMessage(PQerrorMessage(m_conn));
                const ConnectionError error = lostError(detail);
                disconnect();
                throw error; // the transaction is gone with it: its next statement must not run alone
            }
            disconnect(); // connect afresh, quietly, once
        } else if (outsideTransaction && cancelSent()) {
            disconnect(); // a late cancel request must not reach the next statement
        }
    }
    if (m_conn)
        return m_conn;

    const QByteArray host = m_settings.server.toUtf8();
    const QByteArray port = QByteArray::number(m_settings.port);
    const QByteArray dbname = m_settings.database.toUtf8();
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const QByteArray sslmode = sslModeName(m_settings.sslMode).toUtf8();
    const QByteArray timeout = QByteArray::number(m_settings.connectTimeoutSeconds);
    const QByteArray appName =
        (m_settings.applicationName.isEmpty() ? defaultApplicationName() : m_settings.applicationName).toUtf8();
    const QByteArray sslRootCert = m_settings.sslRootCert.toUtf8();

    // No startup options: a pooler in transaction pooling (PgBouncer) refuses them, and a setting made
    // for the session would not follow the statements to the server connections they run on. Nothing
    // read depends on the session's settings (typed values come in binary form, see pg/Query.cpp).
    std::vector<const char*> keys{"host",     "port",    "dbname",          "user",
                                  "password", "sslmode", "connect_timeout", "client_encoding"};
    std::vector<const char*> values{host.constData(),     port.constData(),    dbname.constData(),
                                    user.constData(),     password.constData(), sslmode.constData(),
                                    timeout.constData(),  "UTF8"};
    if (!appName.isEmpty()) {
        keys.push_back("application_name");
        values.push_back(appName.constData());
    }
    if (!sslRootCert.isEmpty()) {
        keys.push_back("sslrootcert");
        values.push_back(sslRootCert.constData());
    }
    // A host list ("db1,db2": a primary and its standbys, all on the port given): libpq tries them in
    // order and keeps the first that accepts writes, so that after a failover the promoted standby is
    // found. Each host's certificate is checked against its own name.
    if (isHostList(m_settings.server)) {
        keys.push_back("target_session_attrs");
        values.push_back("read-write");
    }
    // TCP liveness: keepalive probes and the user timeout.
    const QByteArray keepalives = m_settings.keepalives ? "1" : "0";
    const QByteArray idle = QByteArray::number(m_settings.keepalivesIdleSeconds);
    const QByteArray interval = QByteArray::number(m_settings.keepalivesIntervalSeconds);
    const QByteArray count = QByteArray::number(m_settings.keepalivesCount);
    const QByteArray userTimeout = QByteArray::number(m_settings.tcpUserTimeoutMs);
    for (const auto& [key, value] : {std::pair{"keepalives", &keepalives},
                                     {"keepalives_idle", &idle},
                                     {"keepalives_interval", &interval},
                                     {"keepalives_count", &count},
                                     {"tcp_user_timeout", &userTimeout}}) {
        keys.push_back(key);
        values.push_back(value->constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    pg_conn* conn = open(keys.data(), values.data());
    // The server's notices (and the FATAL of a session it ends between statements, which the next
    // statement reports as a lost connection) are not printed on the program's standard error.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    m_conn = conn;
    ++m_connectCount;
    markUsed();
    {
        std::lock_guard lock(m_cancelState->mutex);
        m_cancelState->cancel.reset(PQgetCancel(conn), &PQfreeCancel);
        m_cancelState->socket = platform::duplicateSocket(PQsocket(conn));
        m_cancelState->sent = false;
    }
    return m_conn;
}

pg_conn* Connection::open(const char* const* keys, const char* const* values) {
    QElapsedTimer clock;
    clock.start();
    pg_conn* conn = PQconnectStartParams(keys, values, 0);
    if (!conn)
        throw DatabaseError(QStringLiteral("Nu se poate aloca o conexiune PostgreSQL"));
    const auto fail = [&](const QString& message) {
        PQfinish(conn);
        throwConnectFailure(message, clock.elapsed());
    };
    if (PQstatus(conn) == CONNECTION_BAD)
        fail(trimmedMessage(PQerrorMessage(conn)));
    // libpq leaves the connect timeout of a connection opened step by step to its caller. Each host of a
    // list has the whole timeout, as PQconnectdbParams gives it.
    const qint64 hosts = m_settings.server.count(u',') + 1;
    const qint64 limitMs = m_settings.connectTimeoutSeconds > 0
                               ? qint64{m_settings.connectTimeoutSeconds} * 1000 * hosts
                               : -1;
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    for (;;) {
        if (polling == PGRES_POLLING_OK)
            return conn;
        if (polling == PGRES_POLLING_FAILED)
            fail(trimmedMessage(PQerrorMessage(conn)));
        {
            std::lock_guard lock(m_cancelState->mutex);
            if (m_cancelState->pending) {
                PQfinish(conn);
                throw ConnectionError(QStringLiteral("Conectarea la serverul %1:%2 a fost oprita la cerere.")
                                          .arg(m_settings.server)
                                          .arg(m_settings.port));
            }
        }
        if (limitMs >= 0 && clock.elapsed() >= limitMs)
            fail(QStringLiteral("timeout expired"));
        const int socket = PQsocket(conn);
        const int ready = socket < 0 ? 1
                                     : platform::waitForSocket(socket, polling == PGRES_POLLING_WRITING,
                                                               kConnectPollSliceMs);
        if (ready != 0) // ready, or an error that the next poll reports
            polling = PQconnectPoll(conn);
    }
}

void Connection::throwConnectFailure(const QString& libpqMessage, qint64 elapsedMs) const {
    const ConnectionSettings& s = m_settings;
    const QString address = QStringLiteral("%1:%2").arg(s.server).arg(s.port);
    // Whether the refusal came from a server that does not speak SSL: asked again, apart, since
    // libpq's own sentence may come in the user's language. Not when libpq waited out its timeout
    // (nobody answers there) or when the server is reached through a socket folder (no SSL there).
    const bool timedOut = s.connectTimeoutSeconds > 0 && elapsedMs >= s.connectTimeoutSeconds * 1000 - 500;
    const bool ask = sslModeRequiresEncryption(s.sslMode) && !timedOut && !s.server.startsWith(u'/') &&
                     !s.server.contains(u',');
    if (ask && serverSpeaksSsl(s.server, s.port, 5000) == false) {
        QString message =
            QStringLiteral("Conexiunea cu serverul %1 nu este criptata: serverul nu accepta SSL, iar "
                           "sslmode=%2 cere o conexiune criptata. Conexiunea a fost refuzata, ca parolele "
                           "sa nu treaca necriptate prin retea.")
                .arg(address, sslModeName(s.sslMode));
        if (!s.notEncryptedAdvice.isEmpty())
            message += u' ' + s.notEncryptedAdvice;
        throw NotEncryptedError(message);
    }
    // OpenSSL's reasons ("certificate verify failed") are never translated; a server refusing the
    // client's own certificate speaks of "certificate authentication".
    if (libpqMessage.contains(QLatin1String("certificate")) &&
        !libpqMessage.contains(QLatin1String("authentication"))) {
        const QString authority =
            s.sslRootCert.isEmpty() ? QStringLiteral("fisierul implicit al libpq") : s.sslRootCert;
        throw ConnectionError(QStringLiteral("Identitatea serverului %1 nu a putut fi verificata cu "
                                             "certificatul de autoritate %2 (sslmode=%3); conexiunea a "
                                             "fost refuzata.\n%4")
                                  .arg(address, authority, sslModeName(s.sslMode), libpqMessage));
    }
    throw ConnectionError(libpqMessage);
}

void Connection::releaseIfIdle() {
    if (m_disconnectedMode && m_useDepth == 0)
        disconnect();
}

Connection::Use::Use(Connection& connection) : m_connection(connection) {
    ++m_connection.m_useDepth;
}

Connection::Use::~Use() {
    --m_connection.m_useDepth;
    m_connection.markUsed();
    m_connection.releaseIfIdle();
}

namespace {

// The parameters as libpq takes them: UTF-8 texts, a null pointer for NULL.
class ParamValues {
public:
    explicit ParamValues(const TextParams& params) {
        m_storage.reserve(params.size());
        m_values.reserve(params.size());
        for (const auto& param : params) {
            if (param) {
                m_storage.push_back(param->toUtf8());
                m_values.push_back(m_storage.back().constData());
            } else {
                m_values.push_back(nullptr);
            }
        }
    }
    int count() const { return static_cast<int>(m_values.size()); }
    const char* const* values() const { return m_values.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<const char*> m_values;
};

} // namespace

void Connection::throwFailure(pg_result* result) {
    QString message = result ? serverMessage(result) : QString();
    if (message.isEmpty())
        message = trimmedMessage(PQerrorMessage(m_conn));
    // A FATAL error ends the session (a server shut down or restarted, an administrator's terminate):
    // libpq may not have read the end of the stream yet, but the connection is gone.
    const char* severity = result ? PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED) : nullptr;
    const bool sessionEnded =
        severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
    if (sessionEnded || PQstatus(m_conn) != CONNECTION_OK) {
        const ConnectionError error = lostError(message);
        disconnect();
        throw error;
    }
    throw DatabaseError(message);
}

void Connection::cancelRunning() {
    std::shared_ptr<PGcancel> request;
    std::uint64_t statement = 0;
    {
        std::lock_guard lock(m_cancelState->mutex);
        request = m_cancelState->cancel;
        statement = m_cancelState->statement;
        m_cancelState->sent = true;
    }
    cancelStatement(m_cancelState, request, statement, kCancelGrace);
}

Result Connection::execute(const std::string& sql, const TextParams& params, ResultFormat format) {
    const ParamValues values(params);
    return executeUtf8(sql, std::vector<const char*>(values.values(), values.values() + values.count()), {},
                       format);
}

Result Connection::executeUtf8(const std::string& sql, const std::vector<const char*>& values,
                               const std::function<void()>& onSent, ResultFormat format) {
    Use use(*this);
    pg_conn* conn = ensureConnected();
    const Busy busy(*this);
    StatementClock clock(sql);
    Result result(nullptr);
    if (!onSent) {
        result = Result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, static_cast<int>(format)));
    } else {
        // A blocking connection sends the whole statement before PQsendQueryParams returns.
        if (!PQsendQueryParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, static_cast<int>(format)))
            throwFailure(nullptr);
        onSent();
        // As PQexecParams: the last result is the statement's, unless an earlier one failed.
        while (pg_result* next = PQgetResult(conn)) {
            const bool failedBefore = result.get() && PQresultStatus(result.get()) == PGRES_FATAL_ERROR;
            if (failedBefore)
                PQclear(next);
            else
                result = Result(next);
        }
    }
    const ExecStatusType status = result.get() ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        if (clock.observed())
            clock.failed(result.get() ? serverMessage(result.get()) : trimmedMessage(PQerrorMessage(conn)));
        throwFailure(result.get());
    }
    clock.finished(result.get());
    return result;
}

const Result& Outcome::get() const {
    if (error)
        std::rethrow_exception(error);
    return result;
}

std::vector<Outcome> Connection::executeTogether(const std::vector<Statement>& statements) {
    Use use(*this);
    pg_conn* conn = ensureConnected();
    std::vector<Outcome> outcomes(statements.size());
    const auto failure = [this](pg_result* result) {
        try {
            throwFailure(result);
        } catch (...) {
            return std::current_exception();
        }
    };
    const auto notRun = [] {
        return std::make_exception_ptr(
            DatabaseError(QStringLiteral("Instructiunea nu a rulat: una dinaintea ei a esuat")));
    };
#ifdef LIBPQ_HAS_PIPELINING
    if (statements.size() > 1 && PQenterPipelineMode(conn)) {
        const Busy busy(*this);
        std::string together; // what the observer of statements is told: the batch, timed as one
        if (g_statementObserver.load())
            for (const Statement& statement : statements)
                together += (together.empty() ? "" : " ; ") + statement.sql;
        StatementClock clock(together);
        bool sent = true;
        for (const Statement& statement : statements) {
            const ParamValues values(statement.params);
            if (!PQsendQueryParams(conn, statement.sql.c_str(), values.count(), nullptr, values.values(),
                                   nullptr, nullptr, static_cast<int>(statement.format))) {
                sent = false;
                break;
            }
        }
        if (!sent || !PQpipelineSync(conn) || PQflush(conn) != 0) {
            const std::exception_ptr error = failure(nullptr); // closes a connection that was lost
            for (Outcome& outcome : outcomes)
                outcome.error = error;
            if (m_conn)
                PQexitPipelineMode(m_conn);
            return outcomes;
        }
        // Each statement's result is followed by a null; the synchronisation point ends the batch.
        std::size_t at = 0;
        bool filled = false;
        for (;;) {
            pg_result* next = PQgetResult(conn);
            if (!next) {
                if (PQstatus(conn) != CONNECTION_OK)
                    break;
                if (filled)
                    ++at;
                filled = false;
                continue;
            }
            const ExecStatusType status = PQresultStatus(next);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(next);
                break;
            }
            if (at >= outcomes.size() || filled) {
                PQclear(next);
                continue;
            }
            if (status == PGRES_SINGLE_TUPLE) {
                // libpq (15) leaves the single-row mode of the connection's last statement on for the
                // first statement of a pipeline: its rows come one by one, gathered here into one result.
                if (!outcomes[at].result.get())
                    outcomes[at].result = Result(PQcopyResult(next, PG_COPYRES_ATTRS));
                pg_result* whole = outcomes[at].result.get();
                const int row = PQntuples(whole);
                for (int column = 0; column < PQnfields(next); ++column) {
                    const bool null = PQgetisnull(next, 0, column) != 0;
                    PQsetvalue(whole, row, column, null ? nullptr : PQgetvalue(next, 0, column),
                               null ? -1 : PQgetlength(next, 0, column));
                }
                PQclear(next);
                continue;
            }
            filled = true;
            if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
                if (outcomes[at].result.get())
                    PQclear(next); // the end of rows gathered one by one
                else
                    outcomes[at].result = Result(next);
            } else if (status == PGRES_PIPELINE_ABORTED) {
                PQclear(next);
                outcomes[at].error = notRun();
            } else {
                Result failed(next);
                outcomes[at].error = failure(failed.get());
                if (!m_conn) {
                    conn = nullptr;
                    break;
                }
            }
        }
        if (m_conn && PQstatus(m_conn) != CONNECTION_OK) {
            const std::exception_ptr error = failure(nullptr);
            for (Outcome& outcome : outcomes)
                if (!outcome.error && !outcome.result.get())
                    outcome.error = error;
        }
        if (m_conn)
            PQexitPipelineMode(m_conn);
        for (Outcome& outcome : outcomes)
            if (!outcome.error && !outcome.result.get())
                outcome.error = m_conn ? notRun()
                                       : std::make_exception_ptr(lostError(QStringLiteral(
                                             "instructiunea nu a primit raspuns")));
        for (const Outcome& outcome : outcomes) {
            if (outcome.result.get())
                clock.addRows(PQntuples(outcome.result.get()));
            else if (clock.observed())
                clock.failed(QStringLiteral("o instructiune a esuat"));
        }
        return outcomes;
    }
#endif
    // One after the other; after a failure the rest is not run (a lost connection is not reopened).
    (void)conn;
    bool failed = false;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        if (failed) {
            outcomes[i].error = notRun();
            continue;
        }
        try {
            outcomes[i].result = execute(statements[i].sql, statements[i].params, statements[i].format);
        } catch (...) {
            outcomes[i].error = std::current_exception();
            failed = true;
        }
    }
    return outcomes;
}

void Connection::stream(const std::string& sql, const TextParams& params,
                        const std::function<void(const Result&)>& onResult, ResultFormat format) {
    Use use(*this);
    pg_conn* conn = ensureConnected();
    const Busy busy(*this);
    StatementClock clock(sql);
    const ParamValues values(params);
    if (!PQsendQueryParams(conn, sql.c_str(), values.count(), nullptr, values.values(), nullptr, nullptr,
                           static_cast<int>(format)))
        throwFailure(nullptr);
    PQsetSingleRowMode(conn); // when refused, the whole result arrives at once: still correct

    std::exception_ptr error;
    Result failed(nullptr);
    for (;;) {
        Result result(PQgetResult(conn));
        if (!result.get())
            break;
        if (error || failed.get())
            continue; // drain what the server still sends
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            clock.addRows(PQntuples(result.get()));
            try {
                onResult(result);
            } catch (...) {
                error = std::current_exception();
                // Through the canceller: the request on a thread of its own, the cut when the server does
                // not stop within the grace (a dead network), and the connection not used again.
                cancelRunning();
            }
        } else {
            failed = std::move(result);
        }
    }
    if (error) {
        if (PQstatus(conn) != CONNECTION_OK)
            disconnect();
        std::rethrow_exception(error);
    }
    if (failed.get())
        throwFailure(failed.get()); // the results drained: libpq knows whether the connection survived
}

QString Connection::knownTypeName(unsigned oid) const {
    QString name = builtinTypeName(oid);
    if (name.isEmpty())
        if (const auto found = m_typeNames.find(oid); found != m_typeNames.end())
            name = found->second;
    return name;
}

QString Connection::typeName(unsigned oid) {
    QString name = knownTypeName(oid);
    if (!name.isEmpty())
        return name;
    Result r = execute("select typname from pg_catalog.pg_type where oid = $1", {QString::number(oid)});
    if (r.rowCount() != 1)
        return QStringLiteral("oid %1").arg(oid);
    name = r.text(0, 0);
    m_typeNames[oid] = name;
    return name;
}

} // namespace brindlo::pg
