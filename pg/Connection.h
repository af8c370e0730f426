#pragma once
// A PostgreSQL connection over libpq that connects on first use.
#include "pg/Error.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace brindlo::pg {

enum class SslMode { Disable, Allow, Prefer, Require, VerifyCa, VerifyFull };
QString sslModeName(SslMode mode); // libpq's spelling: "disable", ..., "verify-full"
// The mode of a libpq sslmode value ("disable", ..., "verify-full", in any letter case); nullopt for
// any other text.
std::optional<SslMode> sslModeFromName(const QString& name);
// Whether the mode refuses a server that does not speak SSL (require, verify-ca, verify-full).
bool sslModeRequiresEncryption(SslMode mode);

// The application_name that a connection sends when its settings name none: the program and its
// version ("Brindlo 2026.01.28", "brindlo-cli 2026.01.28"), so that a DBA tells the program's sessions
// from others in pg_stat_activity. Set once, when the program starts.
void setDefaultApplicationName(const QString& name);
QString defaultApplicationName();

// What a statement took, for a support case's log: its SQL text (never the values of its
// parameters, which may carry a password), the time from sending it to its last row, the rows it
// returned or changed, and the server's message when it failed.
struct StatementTiming {
    std::string_view sql;
    std::chrono::microseconds elapsed;
    long long rows = 0;
    QString error; // empty: it succeeded
};
// Called after every statement of every connection, on the thread that ran it; nullptr: none (the
// default). Set once, when the program starts; the observer must be safe to call from any thread.
using StatementObserver = void (*)(const StatementTiming&);
void setStatementObserver(StatementObserver observer);

// Whether a server setting names several hosts, separated by commas ("db1,db2"): a primary and its
// standbys, of which the connection takes the first that accepts writes.
bool isHostList(const QString& server);

struct ConnectionSettings {
    QString server; // a host name or address, or a host list (isHostList)
    int port = 5432;
    QString database;
    QString user;
    QString password;
    SslMode sslMode = SslMode::Prefer;
    int connectTimeoutSeconds = 15;
    QString applicationName; // empty: defaultApplicationName(), when that is set

    // TLS. sslMode above says what the server must offer; sslRootCert is the file of the certificate
    // authorities that the server's certificate must be signed by (empty: libpq's default,
    // ~/.postgresql/root.crt when it exists); notEncryptedAdvice is added to the refusal of a server
    // that does not speak SSL, to say which setting would accept it.
    QString sslRootCert;
    QString notEncryptedAdvice;
    // How a server or a network that stops answering is noticed (libpq's keepalives, keepalives_idle,
    // keepalives_interval, keepalives_count and tcp_user_timeout): with the defaults an idle connection
    // is probed after 30 s, every 10 s, and given up after 3 unanswered probes, and data the server has
    // not acknowledged for 60 s ends the connection. A server that is busy with a long statement still
    // answers the probes, so such a statement is never cut.
    bool keepalives = true;
    int keepalivesIdleSeconds = 30;
    int keepalivesIntervalSeconds = 10;
    int keepalivesCount = 3;
    int tcpUserTimeoutMs = 60000; // 0: the system's default

    bool operator==(const ConnectionSettings&) const = default;
};

// Waits, at most `limit`, until the cancel requests sent by Canceller::cancel have been answered (the
// server, or a pooler, closed their connection); false when some are still on their way. A program
// calls it before it ends: a cancel request whose connection the client closes first makes PgBouncer
// 1.18 (Debian 12's) end with a fatal error, taking every user's connections with it.
bool waitForCancelRequests(std::chrono::milliseconds limit);

// Stops the statement that runs on a connection, from any thread (see Connection::canceller()). A
// canceller belongs to the command that took it: once the connection has moved on (forget(), or the
// connection lent to another borrower), it does nothing, so a late request never reaches a stranger's
// statement.
class Canceller {
public:
    // Asks the server to cancel the statement running now (libpq's cancel request, sent from a thread
    // of its own so the caller never waits on the network). If the connection is still inside that
    // statement `grace` later, its socket is shut down: the statement then fails with a connection
    // error, which also ends a wait on a server that no longer answers. Called between two statements,
    // it stops the next one that starts, and a connection being opened gives up within a moment, until
    // forget() is called. A connection on which a cancel request was sent is not used for another
    // statement: its next statement outside a transaction runs on a fresh connection (a cancel request
    // travels on its own and may arrive after its statement ended), and a pool does not keep it.
    void cancel(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    // The command that took this canceller has ended: a pending request is dropped, and every later
    // cancel() of this canceller (or of a copy) does nothing.
    void forget();

    struct State; // shared with the connection and the threads that send cancel requests

private:
    friend class Connection;
    std::shared_ptr<State> m_state;
    std::uint64_t m_generation = 0; // the connection's command it belongs to
};

// A whole statement result (all rows are fetched at once). Owns the libpq result.
class Result {
public:
    explicit Result(pg_result* result) : m_result(result) {}
    pg_result* get() const { return m_result.get(); }
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    unsigned columnType(int column) const;      // the type OID (a domain reports its base type)
    int columnIndex(const QString& name) const; // exact name first, then case-insensitive; -1 if none
    bool isNull(int row, int column) const;
    QString text(int row, int column) const; // the value's text form, UTF-8 decoded
    // The value's text form as libpq holds it (UTF-8, valid while the result lives).
    std::string_view bytes(int row, int column) const;

private:
    struct Clear {
        void operator()(pg_result* r) const;
    };
    std::unique_ptr<pg_result, Clear> m_result;
};

// Text parameters of one statement; nullopt is NULL.
using TextParams = std::vector<std::optional<QString>>;

// The form in which a statement's values come back: PostgreSQL's text output, which follows settings of
// the server session (DateStyle, TimeZone, extra_float_digits), or each type's binary form, which
// follows none: what a reader that must not depend on the session asks for (pg/Query.cpp reads it).
enum class ResultFormat { Text = 0, Binary = 1 };

// One statement of a batch sent together (Connection::executeTogether).
struct Statement {
    std::string sql; // UTF-8 with $1..$n
    TextParams params;
    ResultFormat format = ResultFormat::Text;
};

// What became of one statement of a batch: its whole result, or the error it met (a statement after a
// failed one is not run and carries an error too).
struct Outcome {
    Result result{nullptr};
    std::exception_ptr error;
    // The result; throws the statement's error.
    const Result& get() const;
};

class Connection {
public:
    // disconnectedMode: the connection is released after each operation (each statement, or each
    // Use scope) instead of staying open until it is disconnected.
    explicit Connection(ConnectionSettings settings = {}, bool disconnectedMode = false);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectionSettings& settings() const { return m_settings; }
    // Changing the server, port or database of a connected connection to a different value disconnects
    // it; the next operation connects to the new address. Other settings apply from the next connect.
    void setServer(const QString& server);
    void setPort(int port);
    void setDatabase(const QString& database);
    void setUser(const QString& user) { m_settings.user = user; }
    void setPassword(const QString& password) { m_settings.password = password; }
    // A connected connection whose TLS settings change is disconnected, so that they apply at once.
    void setSslMode(SslMode mode);
    void setSslRootCert(const QString& path);
    void setNotEncryptedAdvice(const QString& advice) { m_settings.notEncryptedAdvice = advice; }
    void setConnectTimeoutSeconds(int seconds) { m_settings.connectTimeoutSeconds = seconds; }
    void setApplicationName(const QString& name) { m_settings.applicationName = name; }
    // The keepalive and user-timeout settings of ConnectionSettings; apply from the next connect.
    void setTcpLiveness(bool keepalives, int idleSeconds, int intervalSeconds, int count, int userTimeoutMs);

    bool disconnectedMode() const { return m_disconnectedMode; }
    void setDisconnectedMode(bool on);

    bool isConnected() const { return m_conn != nullptr; }
    // Connects when not connected. A kept connection that the server or the network has closed since its
    // last statement is opened again, quietly and once, before the next statement, however deep the
    // Use scopes, as long as it was outside a transaction; inside one the statement fails with the
    // connection's error (what the transaction did is gone with it). A statement that fails mid-way is
    // never run again. The connection is opened step by step (libpq's PQconnectPoll): a cancel
    // (canceller()) ends the attempt within a moment, and the connect timeout is the program's own.
    // Throws DatabaseError (ConnectionError when the server cannot be reached).
    void connect();
    void disconnect();
    // Closes the connection when it is open, not in use, and has not run a statement for `idle` or more:
    // an idle user holds no server connection for long. True when it closed it.
    bool closeIfIdleFor(std::chrono::milliseconds idle);
    // Whether the connection is open, usable, outside any transaction, and no cancel request was sent
    // on it: it may serve another command.
    bool isReusable() const;
    // Whether a cancel request (or the cut that follows one) went to the connection open now.
    bool cancelSent() const;
    // Ends every canceller handed out so far (Canceller::forget for all of them): the connection passes
    // to another command. The pool calls it whenever it lends a connection.
    void retireCancellers();
    // How many times this object opened a connection to a server (a reconnect counts).
    int connectCount() const { return m_connectCount; }

    // Keeps the connection open for several statements; in disconnected mode it is released when the
    // outermost Use ends. Connects on the first statement, not on construction.
    class Use {
    public:
        explicit Use(Connection& connection);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Connection& m_connection;
    };

    // Runs one parameterised statement (PQexecParams, parameters as text) and returns its whole result.
    // sql is UTF-8 with $1..$n. Throws DatabaseError with the server's message.
    Result execute(const std::string& sql, const TextParams& params = {},
                   ResultFormat format = ResultFormat::Text);
    // The same with parameters already in UTF-8, passed on without a copy or conversion (a null
    // pointer is NULL): for large texts such as an imported report.
    // `onSent`, when set, is called once the whole statement has been handed to the network, while the
    // server works on it.
    Result executeUtf8(const std::string& sql, const std::vector<const char*>& params,
                       const std::function<void()>& onSent = {}, ResultFormat format = ResultFormat::Text);

    // Runs the statements in one round trip (libpq's pipeline mode, in one implicit transaction unless
    // they open their own) and returns what became of each, in order; a connection whose libpq or
    // server does not take a pipeline runs them one after the other. Throws only when the connection
    // cannot be opened.
    std::vector<Outcome> executeTogether(const std::vector<Statement>& statements);

    // Runs one parameterised statement and hands its rows over as they arrive (libpq's single-row mode),
    // so that a large result is never held whole. `onResult` is called with results of one row each,
    // then once with a result of no rows; every one carries the column names and types. An exception
    // thrown by `onResult` cancels the statement and is passed on. Throws DatabaseError with the
    // server's message (also when the statement fails after some rows were handed over).
    void stream(const std::string& sql, const TextParams& params,
                const std::function<void(const Result&)>& onResult, ResultFormat format = ResultFormat::Text);

    // PostgreSQL's name of a type OID (looked up in the catalogue for types the layer does not know,
    // and remembered until the connection is pointed at another database).
    QString typeName(unsigned oid);
    // The name when it is known without asking the server (built in, or looked up before); else empty.
    QString knownTypeName(unsigned oid) const;

    // What another thread uses to stop the statement this connection runs, for the command that runs on
    // it now: valid until that command forgets it or retireCancellers() is called, whichever server the
    // connection is connected to meanwhile.
    Canceller canceller() const;

private:
    void releaseIfIdle();
    pg_conn* ensureConnected();
    // Whether a kept connection still answers: reads what the server sent since the last statement (a
    // connection the server terminated is closed). Never waits.
    bool stillOpen();
    void markUsed();
    // Throws the error of a connection attempt that failed after elapsedMs: a NotEncryptedError when
    // the sslmode asked for SSL and the server does not speak it, else a ConnectionError.
    [[noreturn]] void throwConnectFailure(const QString& libpqMessage, qint64 elapsedMs) const;
    // Marks the start and the end of a statement for the canceller.
    class Busy;
    // Throws the error of a failed statement, once its results are drained: the result's message, else
    // the connection's. A connection that was lost (libpq says so, or the server's error is FATAL or
    // PANIC: it ends the session) is closed and its error is a ConnectionError naming it.
    [[noreturn]] void throwFailure(pg_result* result);
    // The error of a connection lost during a statement, `detail` being the server's or libpq's text.
    ConnectionError lostError(const QString& detail) const;
    // Opens the connection (PQconnectStartParams and PQconnectPoll), checking for a cancel between
    // polls and keeping the connect timeout.
    pg_conn* open(const char* const* keys, const char* const* values);
    // Sends a cancel request for the statement running now, with the cut after its grace.
    void cancelRunning();

    ConnectionSettings m_settings;
    bool m_disconnectedMode = false;
    pg_conn* m_conn = nullptr;
    int m_useDepth = 0;
    int m_connectCount = 0;
    std::chrono::steady_clock::time_point m_lastUsed;
    std::map<unsigned, QString> m_typeNames; // looked up in the current database's catalogue
    std::shared_ptr<Canceller::State> m_cancelState; // shared with the cancellers handed out
};

} // namespace brindlo::pg
