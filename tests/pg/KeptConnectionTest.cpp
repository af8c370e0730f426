// The company connection kept open between statements, on the real test server: statements sent
// together in one round trip, a connection the server terminated opened again before the next
// statement (never during one), the idle close, the pool of the commands' connections, and a cancel
// that ends a statement on a dead network whatever libpq's cancel request does.
#include "pg/ConnectionPool.h"
#include "pg/Query.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/PacketDrop.h"
#include "tests/support/TcpRelay.h"

#include <gtest/gtest.h>
#include <thread>

using namespace brindlo;
using namespace brindlo::pg;
using namespace std::chrono_literals;
using brindlo::test::messageOf;
using brindlo::test::testSettings;

namespace {

int backendPid(Connection& connection) {
    return connection.execute("select pg_backend_pid()").text(0, 0).toInt();
}

// Ends the session `pid` from another connection, as an administrator or a server restart would.
void terminate(const ConnectionSettings& settings, int pid) {
    Connection admin(settings);
    admin.execute("select pg_terminate_backend($1::int)", {QString::number(pid)});
    // Until the session is gone the next statement could still reach it.
    for (int i = 0; i < 500; ++i) {
        if (admin.execute("select count(*) from pg_stat_activity where pid = $1::int", {QString::number(pid)})
                .text(0, 0) == QLatin1String("0"))
            return;
        std::this_thread::sleep_for(10ms);
    }
    FAIL() << "the session did not end";
}

// Settings that reach the test server through `relay`.
ConnectionSettings throughRelay(const QString& database, const test::TcpRelay& relay) {
    ConnectionSettings settings = testSettings(database);
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = relay.port();
    return settings;
}

} // namespace

// Statements sent together come back in order, each with its own result or error; a failed one stops
// those after it (they do not run), and the connection serves the next statement as usual. Through a
// relay that counts connections: all of it on one.
TEST(KeptConnection, StatementsSentTogetherComeBackInOrderWithTheirOwnErrors) {
    BRINDLO_REQUIRE_TEST_SERVER();
    const auto server = test::testServer();
    test::ScratchDatabase db;
    test::TcpRelay relay(server->host, server->port);
    Connection connection(throughRelay(db.name(), relay));
    connection.execute("create table t (n integer)");

    // The statement before streamed its rows one by one: the batch still gets each result whole.
    connection.stream("select generate_series(1, 3)", {}, [](const Result&) {});
    const std::vector<Outcome> fine = connection.executeTogether(
        {{"select n, n * 2 from generate_series(1, $1::int) n", {QStringLiteral("3")}},
         {"insert into t values (1), (2)", {}},
         {"select count(*) from t", {}}});
    ASSERT_EQ(fine.size(), 3u);
    ASSERT_EQ(fine[0].get().rowCount(), 3);
    EXPECT_EQ(fine[0].get().text(2, 1), QStringLiteral("6"));
    EXPECT_EQ(fine[2].get().text(0, 0), QStringLiteral("2"));

    const std::vector<Outcome> failing = connection.executeTogether(
        {{"insert into t values (3)", {}}, {"select 1 / $1::int", {QStringLiteral("0")}},
         {"insert into t values (4)", {}}});
    EXPECT_EQ(failing[0].get().rowCount(), 0);
    EXPECT_TRUE(messageOf([&] { (void)failing[1].get(); }).contains(QLatin1String("division by zero")));
    EXPECT_THROW((void)failing[2].get(), DatabaseError);
    // The batch is one implicit transaction: the insert before the failure is undone with it.
    EXPECT_EQ(connection.execute("select string_agg(n::text, ',' order by n) from t").text(0, 0),
              QStringLiteral("1,2"));
    EXPECT_EQ(relay.acceptedCount(), 1);
}

// Queries fetched together get their own rows, checked against their declared fields like open().
TEST(KeptConnection, QueriesFetchedTogetherTakeTheirOwnRowsAndFieldErrors) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    Connection connection(db.settings());
    connection.execute("create table t (n integer, s text)");
    connection.execute("insert into t values (1, 'unu'), (2, 'doi'), (3, 'trei')");
    Query few(connection, QStringLiteral("few"), QStringLiteral("select n, s from t where n <= :pN order by n"),
              {{QStringLiteral("n"), FieldKind::Integer, 0}, {QStringLiteral("s"), FieldKind::Text, 0}});
    Query wrong(connection, QStringLiteral("wrong"), QStringLiteral("select s as n from t"),
                {{QStringLiteral("n"), FieldKind::Integer, 0}});
    std::vector<Query::FetchedOrError> rows = Query::fetchTogether(
        connection, {{&few, few.paramsWith({{QStringLiteral("pN"), QStringLiteral("2")}})},
                     {&wrong, wrong.paramsWith({})},
                     {&few, few.paramsWith({{QStringLiteral("pN"), QStringLiteral("3")}})}});
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_FALSE(rows[0].error);
    few.install(rows[0].rows);
    EXPECT_EQ(few.recordCount(), 2);
    EXPECT_EQ(few.value(1, 1).toString(), QStringLiteral("doi"));
    EXPECT_EQ(few.param(QStringLiteral("pN")), std::nullopt) << "the query's own parameters are not touched";
    ASSERT_TRUE(rows[1].error);
    EXPECT_THROW(std::rethrow_exception(rows[1].error), FieldError);
    ASSERT_FALSE(rows[2].error);
    EXPECT_EQ(rows[2].rows.table.rowCount(), 3u);
}

// A kept connection that the server terminated between two statements is opened again, quietly, before
// the next one; a statement that was under way when the connection broke is reported, not run again.
TEST(KeptConnection, ReconnectsBeforeTheNextStatementButNeverRunsAFailedOneAgain) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    Connection connection(db.settings());
    connection.execute("create table calls (n integer)");
    const int first = backendPid(connection);
    terminate(db.settings(), first);
    connection.execute("insert into calls values (1)"); // found closed: opened again first
    const int second = backendPid(connection);
    EXPECT_NE(second, first);
    EXPECT_EQ(connection.connectCount(), 2);

    // Terminated while its statement runs: the statement fails with a connection error and is not
    // sent again (one row, not two).
    std::thread killer([&] {
        Connection admin(db.settings());
        for (int i = 0; i < 500; ++i) {
            if (admin.execute("select count(*) from pg_stat_activity where pid = $1::int and wait_event = 'PgSleep'",
                              {QString::number(second)})
                    .text(0, 0) == QLatin1String("1"))
                break;
            std::this_thread::sleep_for(10ms);
        }
        admin.execute("select pg_terminate_backend($1::int)", {QString::number(second)});
    });
    EXPECT_THROW(connection.execute("insert into calls select 2 from pg_sleep(30)"), ConnectionError);
    killer.join();
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(connection.execute("select count(*) from calls").text(0, 0), QStringLiteral("1"));
}

// The idle close: a connection unused for the given while closes, one in use or used recently stays.
TEST(KeptConnection, ClosesItselfOnlyAfterTheIdleWhile) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    Connection connection(db.settings());
    connection.execute("select 1");
    EXPECT_FALSE(connection.closeIfIdleFor(1h));
    {
        const Connection::Use use(connection);
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(connection.closeIfIdleFor(10ms)) << "in use";
    }
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(connection.closeIfIdleFor(10ms));
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(connection.execute("select 1").text(0, 0), QStringLiteral("1"));
}

// The pool lends one connection at a time and takes it back open; one left in a transaction or
// broken is not kept; one idle for long is closed.
TEST(KeptConnection, ThePoolLendsOpenConnectionsAndKeepsOnlyUsableOnes) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    ConnectionPool pool;
    int pid = 0;
    {
        const ConnectionPool::Lease lease = pool.borrow(db.settings());
        pid = backendPid(*lease);
        const ConnectionPool::Lease other = pool.borrow(db.settings());
        EXPECT_NE(backendPid(*other), pid) << "a lent connection is nobody else's";
    }
    EXPECT_EQ(pool.idleCount(), 2u);
    {
        const ConnectionPool::Lease lease = pool.borrow(db.settings());
        EXPECT_EQ(lease->connectCount(), 1) << "an idle connection was lent, not a new one";
        lease->execute("begin");
    }
    EXPECT_EQ(pool.idleCount(), 1u) << "left inside a transaction: closed, not kept";
    ConnectionSettings elsewhere = db.settings();
    elsewhere.applicationName = QStringLiteral("elsewhere");
    {
        const ConnectionPool::Lease lease = pool.borrow(elsewhere);
        EXPECT_FALSE(lease->isConnected()) << "no idle connection with these settings";
    }
    std::this_thread::sleep_for(30ms);
    pool.closeIdle(10ms);
    EXPECT_EQ(pool.idleCount(), 0u);
}

// On a dead network libpq's cancel request waits for the network itself (its connection attempt is
// never answered); the statement is still cut within the grace the cancel gives, and the connection
// is closed. Without the cut on its own the statement would end only with the TCP timeouts.
TEST(KeptConnection, ACancelOnADeadNetworkEndsTheStatementWithinItsGrace) {
    BRINDLO_REQUIRE_TEST_SERVER();
    if (const std::string reason = test::PacketDrop::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cannot make the network silent: " << reason;
    const auto server = test::testServer();
    test::ScratchDatabase db;
    test::TcpRelay relay(server->host, server->port);
    ConnectionSettings settings = throughRelay(db.name(), relay);
    settings.tcpUserTimeoutMs = 0; // the system's: minutes
    settings.keepalives = false;
    Connection connection(settings);
    connection.execute("select 1");

    std::exception_ptr error;
    std::thread statement([&] {
        try {
            connection.execute("select pg_sleep(60)");
        } catch (...) {
            error = std::current_exception();
        }
    });
    std::this_thread::sleep_for(200ms); // the statement is at the server
    test::PacketDrop drop("brindlo_cancel_cut", relay.port());
    const auto start = std::chrono::steady_clock::now();
    connection.canceller().cancel(1500ms);
    statement.join();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 10s) << "cut after the 1.5 s grace, not after the network's timeouts";
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), ConnectionError);
    EXPECT_FALSE(connection.isConnected());
}

// The quiet reopen follows the connection's state, not the nesting of the code that uses it: a query
// fetched inside a Use scope (as every list and login query is) finds a terminated connection opened
// again; inside a transaction it is never replaced (the statement fails, the transaction is gone), and
// the statement after that runs on a fresh connection.
TEST(KeptConnection, ReopensAtAnyDepthOutsideATransactionAndNeverInsideOne) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    Connection connection(db.settings());
    connection.execute("create table calls (n integer)");
    Query list(connection, QStringLiteral("list"), QStringLiteral("select n from calls order by n"),
               {{QStringLiteral("n"), FieldKind::Integer, 0}});
    {
        const Connection::Use outer(connection);
        const Connection::Use inner(connection);
        terminate(db.settings(), backendPid(connection));
        ASSERT_NO_THROW(list.open()) << "a fetch three uses deep";
        EXPECT_EQ(connection.connectCount(), 2);
    }

    connection.execute("begin");
    connection.execute("insert into calls values (1)");
    terminate(db.settings(), backendPid(connection));
    EXPECT_THROW(connection.execute("insert into calls values (2)"), ConnectionError)
        << "the second insert must not run alone, without the first";
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(connection.execute("select count(*) from calls").text(0, 0), QStringLiteral("0"));
    EXPECT_EQ(connection.connectCount(), 3);
}

// The server ends the session while the client still has to read it (its termination notice, FATAL
// 57P01, waits in the network when the next statement is sent): the statement gets the notice as its
// error. That is a lost connection, not the statement's refusal: the connection is closed, the error is
// a ConnectionError naming it, the statement did not run, and the next one runs on a fresh connection.
TEST(KeptConnection, ASessionEndedByTheServerIsALostConnectionEvenWhenLibpqHasNotSeenTheEnd) {
    BRINDLO_REQUIRE_TEST_SERVER();
    const auto server = test::testServer();
    test::ScratchDatabase db;
    test::TcpRelay relay(server->host, server->port);
    Connection connection(throughRelay(db.name(), relay));
    connection.execute("create table calls (n integer)");
    const int pid = backendPid(connection);
    relay.setForwarding(false); // the notice stays in the relay's buffers
    terminate(db.settings(), pid);
    std::exception_ptr error;
    std::thread statement([&] {
        try { // rows handed over as they come, as every query of the windows fetches them
            connection.stream("insert into calls values (1) returning n", {}, [](const Result&) {});
        } catch (...) {
            error = std::current_exception();
        }
    });
    std::this_thread::sleep_for(300ms); // sent: libpq waits for its answer
    relay.setForwarding(true);
    statement.join();
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), ConnectionError);
    EXPECT_TRUE(messageOf([&] { std::rethrow_exception(error); }).startsWith(QStringLiteral("Legatura cu serverul")))
        << messageOf([&] { std::rethrow_exception(error); }).toStdString();
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(connection.execute("select count(*) from calls").text(0, 0), QStringLiteral("0"));
}

// A cancel that comes after its command ended (the hook of a command that was just finishing) does
// nothing: the connection, lent to the next borrower, runs that one's statements. A connection on which
// a cancel request was sent is not lent again: the request may still be on its way.
TEST(KeptConnection, ALateCancelNeverReachesTheNextBorrower) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    ConnectionPool pool;
    Canceller late;
    {
        const ConnectionPool::Lease lease = pool.borrow(db.settings());
        late = lease->canceller();
        lease->execute("select 1");
    }
    late.cancel();
    {
        const ConnectionPool::Lease lease = pool.borrow(db.settings());
        EXPECT_EQ(lease->connectCount(), 1) << "the same connection, lent again";
        EXPECT_NO_THROW(lease->execute("select pg_sleep(0.3)"));
        EXPECT_NO_THROW(lease->execute("begin"));
        EXPECT_NO_THROW(lease->execute("commit"));
    }

    // Cancelled while its statement ran: not kept.
    {
        const ConnectionPool::Lease lease = pool.borrow(db.settings());
        Canceller canceller = lease->canceller();
        std::thread cancel([canceller]() mutable {
            std::this_thread::sleep_for(300ms);
            canceller.cancel();
        });
        EXPECT_THROW(lease->execute("select pg_sleep(10)"), DatabaseError);
        cancel.join();
        EXPECT_FALSE(lease->isReusable());
    }
    EXPECT_EQ(pool.idleCount(), 0u);
    const ConnectionPool::Lease next = pool.borrow(db.settings());
    EXPECT_FALSE(next->isConnected()) << "a new connection";
    EXPECT_NO_THROW(next->execute("select pg_sleep(0.3)"));
}

// A cancel while the connection is being opened on a silent network (the server never answers) ends the
// attempt within a moment, not after the connect timeout (15 s).
TEST(KeptConnection, ACancelWhileConnectingOnASilentNetworkEndsWithinThreeSeconds) {
    BRINDLO_REQUIRE_TEST_SERVER();
    const auto server = test::testServer();
    test::TcpRelay relay(server->host, server->port);
    relay.setForwarding(false);
    Connection connection(throughRelay(QStringLiteral("postgres"), relay));
    ASSERT_EQ(connection.settings().connectTimeoutSeconds, 15);
    std::exception_ptr error;
    std::thread connecting([&] {
        try {
            connection.connect();
        } catch (...) {
            error = std::current_exception();
        }
    });
    std::this_thread::sleep_for(500ms);
    const auto start = std::chrono::steady_clock::now();
    connection.canceller().cancel();
    connecting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), ConnectionError);
    EXPECT_FALSE(connection.isConnected());
}

// A reader of streamed rows that stops (its callback throws) on a network that went silent: the
// statement is cancelled through the connection's canceller, and cut when the server's answer does not
// come, so the error reaches the caller within the grace instead of the network's timeouts.
TEST(KeptConnection, AStreamWhoseReaderStopsOnASilentNetworkEndsWithinTheGrace) {
    BRINDLO_REQUIRE_TEST_SERVER();
    const auto server = test::testServer();
    test::ScratchDatabase db;
    test::TcpRelay relay(server->host, server->port);
    ConnectionSettings settings = throughRelay(db.name(), relay);
    settings.tcpUserTimeoutMs = 0;
    settings.keepalives = false;
    Connection connection(settings);
    connection.execute("select 1");
    struct Stop {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(connection.stream("select n, pg_sleep(0.01) from generate_series(1, 100000) n", {},
                                   [&](const Result& result) {
                                       if (result.rowCount() > 0) {
                                           relay.setForwarding(false);
                                           throw Stop();
                                       }
                                   }),
                 Stop);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    relay.setForwarding(true);
    EXPECT_FALSE(connection.isReusable());
    EXPECT_EQ(connection.execute("select 1").text(0, 0), QStringLiteral("1")) << "on a fresh connection";
}
