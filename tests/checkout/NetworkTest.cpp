// The Checkout window and its commands over a network, through a relay on a scratch company database:
// the document views following a burst of row changes (only where the focus stops, never another row's
// documents), one error box for a failed fetch, and the faults of a network ending cleanly: a cancel on
// a dead network, a cancel while the connection is opened, a client that vanishes holding the import's
// lock, and a COMMIT whose answer never comes.
#include "checkout/CheckoutImport.h"
#include "checkout/u_fCheckoutLog.h"
#include "pg/ConnectionPool.h"
#include "sheetimport/SheetImport.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/checkout/CompanyDatabaseTest.h"
#include "tests/checkout/ReportWorkbook.h"
#include "tests/checkout/DocumentsShown.h"
#include "tests/sheetimport/WrittenWorkbook.h"
#include "tests/support/PacketDrop.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/WaitUntil.h"
#include "widgets/Dialogs.h"
#include "widgets/grid/DataGrid.h"
#include "work/ErrorMessage.h"
#include "work/CommandRunner.h"
#include "work/ServerCall.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace brindlo::test {
namespace {

using namespace std::chrono_literals;

class OverANetwork : public CompanyDatabaseTest {
protected:
    void SetUp() override {
        CompanyDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        const auto server = testServer();
        relay = std::make_unique<TcpRelay>(server->host, server->port);
        relay->setDelay(20ms); // a 40 ms round trip
        settings = database->settings();
        settings.server = QStringLiteral("127.0.0.1");
        settings.port = relay->port();
        // A dead network is noticed within seconds here (the defaults take a minute).
        settings.keepalivesIdleSeconds = 1;
        settings.keepalivesIntervalSeconds = 1;
        settings.keepalivesCount = 2;
        settings.tcpUserTimeoutMs = 2000;
        ro = platform::regionalSettingsForLocale("ro_RO");
    }
    void TearDown() override {
        window.reset();
        pg::ConnectionPool::shared().clear();
        if (con)
            con->execute("drop trigger if exists slow_commit on log_checkout");
    }

    // The window on the relay, its list searched from 2026-01-01.
    void openWindow() {
        windowConnection = std::make_unique<pg::Connection>(settings);
        window = std::make_unique<TfCheckoutLog>(*windowConnection, nullptr);
        window->setStartDate(QDate(2026, 1, 1));
        window->show();
        QObject::connect(&window->documents(), &checkout::DocumentFollower::fetchStarted,
                         [this](int record) { fetchedRecords.push_back(record); });
        QObject::connect(&window->documents(), &checkout::DocumentFollower::shown,
                         [this](int record) { shownRecords.push_back(record); });
    }
    void press(const char* name) {
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        window->runner().waitForFinished();
    }
    QString paymentOf(int record) const {
        return window->data().dsLogCheckout().table().column(1).qtext(static_cast<std::size_t>(record));
    }
    QString shownCommercialDocument() const {
        return window->findChild<QLineEdit*>(QStringLiteral("cxDBTextEditComercial_nr_doc"))->text();
    }
    bool viewsDimmed() const {
        return !window->findChild<QGroupBox*>(QStringLiteral("GroupBox2"))->isEnabled() &&
               !window->findChild<QGroupBox*>(QStringLiteral("GroupBox3"))->isEnabled();
    }
    int stored() const { return con->execute("select count(*) from log_checkout").text(0, 0).toInt(); }
    bool sessionShows(const char* condition) const {
        return con->execute(std::string("select count(*) from pg_stat_activity where pid <> pg_backend_pid() and ") +
                            condition)
                   .text(0, 0)
                   .toInt() > 0;
    }
    sheet::SpreadsheetContent loadedReport(int rows, const std::string& prefix) {
        const QString path = dir.filePath(QString::fromStdString(prefix) + QStringLiteral(".xlsx"));
        writeReport(path, rows, prefix);
        sheet::SpreadsheetContent content;
        sheet::loadWorkbook(content, path.toStdString(), true);
        return content;
    }
    // Makes each transaction's COMMIT wait a second at the server (a deferred trigger), so that a
    // test can cut the network while the answer to the COMMIT is due.
    void slowCommits() {
        con->execute("create or replace function slow_commit() returns trigger language plpgsql as $$"
                     " begin if current_setting('brindlo.slept', true) is distinct from '1' then"
                     " perform set_config('brindlo.slept', '1', true); perform pg_sleep(1); end if;"
                     " return null; end $$");
        con->execute("create constraint trigger slow_commit after insert on log_checkout deferrable initially "
                     "deferred for each row execute function slow_commit()");
    }

    QTemporaryDir dir;
    std::unique_ptr<TcpRelay> relay;
    pg::ConnectionSettings settings;
    platform::RegionalSettings ro;
    std::unique_ptr<pg::Connection> windowConnection;
    std::unique_ptr<TfCheckoutLog> window;
    std::vector<int> fetchedRecords;
    std::vector<int> shownRecords;
};

// A burst of row changes (keys that follow each other faster than the focus rests): the views dim at
// once, the rows passed over are never asked for, a result for a row no longer focused is not shown,
// and the views end with the documents of the row where the focus stopped.
TEST_F(OverANetwork, TheDocumentViewsFollowABurstOfRowChangesToTheRowWhereItStops) {
    for (int i = 1; i <= 6; ++i)
        insertTransaction(*con, QStringLiteral("p%1").arg(i), QStringLiteral("'2026-01-0%1 08:00'").arg(i));
    for (int i = 2; i <= 6; ++i)
        insertDocuments(*con, QStringLiteral("p%1").arg(i), i);
    ui::TestAnswers answers;
    openWindow();
    press("ButtonCauta");
    ASSERT_TRUE(documentsShown(*window));
    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    ui::DataGrid& grid = *window->cxGrid1();
    ASSERT_EQ(grid.focusedRecord(), 0);
    EXPECT_TRUE(shownCommercialDocument().isEmpty()); // p1 has none
    fetchedRecords.clear();
    shownRecords.clear();

    for (int record = 1; record <= 4; ++record) {
        grid.setFocusedRecord(record);
        EXPECT_TRUE(viewsDimmed()) << "loading: the documents shown are not this row's";
    }
    ASSERT_TRUE(documentsShown(*window));
    EXPECT_FALSE(viewsDimmed());
    EXPECT_EQ(paymentOf(grid.focusedRecord()), QStringLiteral("p5"));
    EXPECT_EQ(shownCommercialDocument(), QStringLiteral("C-p5"));
    EXPECT_EQ(window->cxGrid2()->table()->rowCount(), 5u);
    // The first move after a rest is asked for at once (the focus may stop there); the rows passed over
    // after it are not asked for, and its answer, come for a row no longer focused, is not shown.
    EXPECT_EQ(fetchedRecords, (std::vector<int>{1, 4}));
    EXPECT_EQ(shownRecords, std::vector<int>{4});

    // Back to a row without documents: blank views, not the last row's.
    grid.setFocusedRecord(0);
    ASSERT_TRUE(documentsShown(*window));
    EXPECT_TRUE(shownCommercialDocument().isEmpty());
    EXPECT_EQ(window->cxGrid2()->table()->rowCount(), 0u);

    // A held arrow key: its first press is where the focus may stop, its repeats pass rows over, even
    // the first repeat after the pause before the repeats begin.
    fetchedRecords.clear();
    QWidget* keys = grid.tableView();
    keys->setFocus();
    QTest::keyPress(keys, Qt::Key_Down);
    ASSERT_TRUE(documentsShown(*window));
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/true);
        QCoreApplication::sendEvent(keys, &press);
        QTest::qWait(30);
    }
    QTest::keyRelease(keys, Qt::Key_Down);
    ASSERT_TRUE(documentsShown(*window));
    EXPECT_EQ(paymentOf(grid.focusedRecord()), QStringLiteral("p5"));
    EXPECT_EQ(shownCommercialDocument(), QStringLiteral("C-p5"));
    EXPECT_EQ(fetchedRecords, (std::vector<int>{1, 4}));
    EXPECT_LE(relay->acceptedCount(), 2) << "the window's commands and its views on kept connections";
}

// A fetch of documents that fails is shown once, in the standard error box, however many rows the
// focus passed over meanwhile; the views stay dimmed (they show no row's documents as this row's).
TEST_F(OverANetwork, AFailedFetchOfDocumentsShowsOneErrorBox) {
    for (int i = 1; i <= 5; ++i)
        insertTransaction(*con, QStringLiteral("p%1").arg(i), QStringLiteral("'2026-01-0%1 08:00'").arg(i));
    insertDocuments(*con, QStringLiteral("p4"), 1);
    ui::TestAnswers answers;
    openWindow();
    press("ButtonCauta");
    ASSERT_TRUE(documentsShown(*window));
    con->execute("alter table doc rename column partener to partener_altundeva");
    struct Restore {
        pg::Connection& connection;
        ~Restore() { connection.execute("alter table doc rename column partener_altundeva to partener"); }
    } restore{*con};
    ui::DataGrid& grid = *window->cxGrid1();
    for (int record = 1; record <= 4; ++record)
        grid.setFocusedRecord(record);
    ASSERT_TRUE(waitUntil([&] { return !answers.shown.isEmpty(); }));
    QTest::qWait(300); // anything else would come by now
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_TRUE(answers.shown[0].text.contains(QStringLiteral("partener"))) << answers.shown[0].text.toStdString();
    EXPECT_TRUE(viewsDimmed());
}

// A cancel while the server works and the network has died: the statement is cut within the cancel's
// grace (3 s), whatever libpq's own cancel request does on that network, and nothing is stored.
TEST_F(OverANetwork, ACancelOnADeadNetworkReturnsWithinItsGraceAndStoresNothing) {
    if (const std::string reason = PacketDrop::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cannot make the network silent: " << reason;
    settings.tcpUserTimeoutMs = 0; // only the cut can end it quickly
    settings.keepalives = false;
    const sheet::SpreadsheetContent content = loadedReport(20, "anulat");
    pg::Connection connection(settings);
    pg::Connection locker(database->settings());
    locker.execute("begin");
    locker.execute("lock table log_checkout in access exclusive mode");
    work::Job job([](const std::function<void()>& step) { step(); });
    std::exception_ptr error;
    std::thread call([&] {
        try {
            work::runHere(job, [&](work::Job& j) { checkout::storeCheckoutReport(j, content, connection, ro); });
        } catch (...) {
            error = std::current_exception();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return sessionShows("wait_event_type = 'Lock' and query like '%o_checkout_log_ins%'"); }));
    PacketDrop drop("brindlo_cancel_dead", relay->port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(job.cancellation().request());
    call.join();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 8s) << "cut 3 s after the cancel, not after the network's timeouts";
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), work::Cancelled);
    locker.execute("rollback");
    drop.lift();
    relay->closeConnections();
    EXPECT_EQ(stored(), 0);
}

// A cancel pressed while the command's connection is still being opened: the call is never sent (the
// relay forwards fewer bytes than the report holds) and the user reads the cancel message.
TEST_F(OverANetwork, ACancelWhileTheConnectionOpensMakesNoCall) {
    insertTransaction(*con, QStringLiteral("p1"), QStringLiteral("'2026-01-03 08:00'"));
    ui::TestAnswers answers;
    openWindow();
    press("ButtonCauta");
    ASSERT_TRUE(documentsShown(*window));
    pg::ConnectionPool::shared().clear(); // the import opens a connection of its own
    const QString report = dir.filePath(QStringLiteral("raport.xlsx"));
    writeReport(report, 1000, "neimportat"); // some 200 kB of JSON
    relay->setForwarding(false); // the connection attempt waits
    const std::uint64_t sentBefore = relay->bytesToServer();
    const int accepted = relay->acceptedCount();
    answers.queueOpenFileName(report);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonPreluareFisierExcel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return relay->acceptedCount() == accepted + 1; }));
    EXPECT_TRUE(window->runner().cancel());
    relay->setForwarding(true);
    window->runner().waitForFinished();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text, QString::fromUtf8(checkout::kCancelledNothingStoredMessage));
    EXPECT_LT(relay->bytesToServer() - sentBefore, 20000u) << "the connection's handshake, not the report";
    EXPECT_EQ(stored(), 1);
}

// A client that vanishes while its import holds the import's lock (its network gone, its transaction
// open at the server): the server ends that session once it has waited idle in its transaction for
// its bound (short here; a minute by default), so another import that waited behind it stores its rows.
TEST_F(OverANetwork, AnImportBehindAVanishedOneWaitsForItsBoundThenStores) {
    if (const std::string reason = PacketDrop::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cannot make the network silent: " << reason;
    const sheet::SpreadsheetContent first = loadedReport(10, "disparut");
    const sheet::SpreadsheetContent second = loadedReport(20, "urmator");
    pg::Connection vanishing(settings);
    vanishing.execute("set idle_in_transaction_session_timeout = '2s'"); // the function keeps a tighter bound
    pg::Connection locker(database->settings());
    locker.execute("begin");
    locker.execute("lock table log_checkout in access exclusive mode");
    std::exception_ptr firstError;
    std::thread firstCall([&] {
        try {
            work::runHere([&](work::Job& job) { checkout::storeCheckoutReport(job, first, vanishing, ro); });
        } catch (...) {
            firstError = std::current_exception();
        }
    });
    // The first import holds the import's lock and waits for the table: its network dies now.
    ASSERT_TRUE(waitUntil([&] { return sessionShows("wait_event_type = 'Lock' and query like '%o_checkout_log_ins%'"); }));
    PacketDrop drop("brindlo_vanished", relay->port());

    pg::ConnectionSettings direct = database->settings();
    pg::Connection waiting(direct);
    waiting.execute("set statement_timeout = '30s'"); // without the bound the wait would end here, failing
    std::exception_ptr secondError;
    std::size_t secondRows = 0;
    std::thread secondCall([&] {
        try {
            work::runHere([&](work::Job& job) { secondRows = checkout::storeCheckoutReport(job, second, waiting, ro); });
        } catch (...) {
            secondError = std::current_exception();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return sessionShows("wait_event_type = 'Lock' and wait_event = 'advisory'"); }));
    locker.execute("rollback"); // the first import's function ends; its client never answers
    secondCall.join();
    firstCall.join();
    ASSERT_FALSE(secondError) << work::messageOf(secondError).toStdString();
    EXPECT_EQ(secondRows, 20u);
    ASSERT_TRUE(firstError);
    EXPECT_THROW(std::rethrow_exception(firstError), pg::ConnectionError);
    EXPECT_EQ(con->execute("select count(*) from log_checkout where payment_id like 'urmator-%'").text(0, 0),
              QStringLiteral("20"));
    EXPECT_EQ(con->execute("select count(*) from log_checkout where payment_id like 'disparut-%'").text(0, 0),
              QStringLiteral("0"));
}

// Each function that serialises on a lock bounds its caller's session for the rest of the transaction:
// a minute idle in the transaction, and the TCP probes and user timeout of a connection over TCP; a
// tighter bound the session set stays, and the bounds end with the transaction.
TEST_F(OverANetwork, EachFunctionThatTakesALockBoundsItsSessionUntilTheTransactionEnds) {
    pg::Connection caller(settings); // over TCP, through the relay
    const char* const calls[] = {"select o_checkout_log_ins('[]')", "select o_checkout_ins_kiv('demo')",
                                 "select o_checkout_ins_factfi_ca('demo', '[]')"};
    const auto bounds = [&] {
        return caller
            .execute("select string_agg(setting, ' ' order by name) from pg_settings where name in"
                     " ('idle_in_transaction_session_timeout', 'tcp_keepalives_idle', 'tcp_user_timeout')")
            .text(0, 0);
    };
    const QString before = bounds();
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        caller.execute("begin");
        caller.execute(call);
        EXPECT_EQ(bounds(), QStringLiteral("60000 15 30000"));
        caller.execute("rollback");
        EXPECT_EQ(bounds(), before);
    }
    caller.execute("set idle_in_transaction_session_timeout = '5s'");
    caller.execute("begin");
    caller.execute(calls[0]);
    EXPECT_EQ(bounds(), QStringLiteral("5000 15 30000"));
    caller.execute("rollback");
}

// The connection dies after the COMMIT was sent and before its answer: the import is reported as of
// unknown outcome, with the message that says to look at the list before importing again, and not as
// "nothing was stored" nor as a plain connection error (here the server did store the rows).
TEST_F(OverANetwork, ACommitWhoseAnswerNeverComesIsReportedAsOfUnknownOutcome) {
    if (const std::string reason = PacketDrop::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cannot make the network silent: " << reason;
    insertTransaction(*con, QStringLiteral("p1"), QStringLiteral("'2026-01-03 08:00'"));
    slowCommits();
    ui::TestAnswers answers;
    openWindow();
    press("ButtonCauta");
    ASSERT_TRUE(documentsShown(*window));
    const QString report = dir.filePath(QStringLiteral("raport.xlsx"));
    writeReport(report, 15, "necunoscut");
    answers.queueOpenFileName(report);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonPreluareFisierExcel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sessionShows("query = 'commit' and wait_event = 'PgSleep'"); }));
    std::optional<PacketDrop> drop;
    drop.emplace("brindlo_lost_commit", relay->port());
    window->runner().waitForFinished();
    drop.reset();
    relay->closeConnections();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text, ui::errorBoxText(QString::fromUtf8(work::kOutcomeUnknownMessage)));
    EXPECT_TRUE(answers.shown[0].text.contains(QStringLiteral("\"Cauta\"")));
    EXPECT_EQ(stored(), 16) << "this time the server had stored them";
}

} // namespace
} // namespace brindlo::test
