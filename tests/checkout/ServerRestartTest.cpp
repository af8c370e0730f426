// The company's server restarted (pg_ctl restart -m fast, as an administrator or an update restarts it),
// for every kind of call the program makes, on a scratch company registered in the directory and a user
// logged in as the program logs in: restarted between two calls, the next call works the first time,
// with no error box; restarted while a call waits at the server, the user reads a Romanian message that
// names the lost connection, nothing of the call is stored, and the same call works next time.
#include "airline/AirlineInvoiceImport.h"
#include "checkout/CheckoutImport.h"
#include "checkout/u_fCheckoutLog.h"
#include "pg/ConnectionPool.h"
#include "session/LoginAttempt.h"
#include "session/u_dmCon.h"
#include "tests/checkout/CheckoutTestData.h"
#include "tests/checkout/CompanyDatabaseTest.h"
#include "tests/checkout/DocumentsShown.h"
#include "tests/checkout/ReportWorkbook.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "widgets/Dialogs.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"
#include "work/ErrorMessage.h"
#include "work/ServerCall.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace brindlo::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLost = "Legatura cu serverul bazei de date";

// Holds a lock in a transaction of its own, so that a call that needs the table waits at the server
// until the restart ends both sessions.
class HeldLock {
public:
    HeldLock(const pg::ConnectionSettings& settings, const char* table) : m_connection(settings) {
        m_connection.execute("begin");
        m_connection.execute(std::string("lock table ") + table + " in access exclusive mode");
    }

private:
    pg::Connection m_connection; // ended by the restart; never used again
};

class ServerRestart : public CompanyDatabaseTest {
protected:
    static void SetUpTestSuite() {
        if (!serverRestartUnavailableReason().empty())
            return;
        CompanyDatabaseTest::SetUpTestSuite();
        if (!database)
            return;
        const auto server = *testServer();
        companyName = uniqueName(QStringLiteral("Firma repornita"));
        directoryRow = std::make_unique<DirectoryRow>(companyName, QString::fromStdString(server.host),
                                                      server.port, database->name());
    }
    static void TearDownTestSuite() {
        directoryRow.reset();
        CompanyDatabaseTest::TearDownTestSuite();
    }

    void SetUp() override {
        if (const std::string reason = serverRestartUnavailableReason(); !reason.empty())
            GTEST_SKIP() << "cannot restart the test server: " << reason;
        CompanyDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        for (int i = 1; i <= 3; ++i)
            insertTransaction(*con, QStringLiteral("p%1").arg(i), QStringLiteral("'2026-01-0%1 08:00'").arg(i + 2));
        insertDocuments(*con, QStringLiteral("p2"), 2);
        con->execute("delete from doc_factfi_ca");
        writeTestConfig();
        ro = platform::regionalSettingsForLocale("ro_RO");
        report = dir.filePath(QStringLiteral("raport.xlsx"));
        writeReport(report, 50, "repornit");

        dm = std::make_unique<TdmCon>();
        dmCon = dm.get();
        login = std::make_unique<session::LoginAttempt>(*dm);
        login->prepare();
        login->run({companyName, QStringLiteral("demo"), QStringLiteral("demo")}, QStringLiteral("Brindlo"), {});
        window = std::make_unique<TfCheckoutLog>(dm->conKiv, nullptr);
        window->setStartDate(QDate(2026, 1, 1));
        window->show();
    }
    void TearDown() override {
        window.reset();
        login.reset();
        pg::ConnectionPool::shared().clear();
        dm.reset();
    }

    void press(const char* name, bool wait = true) {
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        if (wait)
            window->runner().waitForFinished();
    }
    QString lastLogLine() const {
        const QStringList lines = window->Memo1()->toPlainText().split(u'\n');
        return lines.isEmpty() ? QString() : lines.last();
    }
    long long count(const std::string& sql) const { return con->execute(sql).text(0, 0).toLongLong(); }
    bool sessionWaitsOn(const char* call) const {
        return count(std::string("select count(*) from pg_stat_activity where wait_event_type = 'Lock' and "
                                 "query like '%") +
                     call + "%'") > 0;
    }
    // The airline import of the demo workbook (12 invoices) as its window runs it; throws its error.
    void importInvoices() {
        sheet::SpreadsheetContent content;
        work::runHere([&](work::Job& job) {
            const pg::ConnectionPool::Lease connection = pg::ConnectionPool::shared().borrow(dm->conKiv.settings());
            airline::importInvoiceWorkbook(job, BRINDLO_SOURCE_DIR "/demo/facturi-companii-aeriene.xlsx", content,
                                           *connection, dm->glUser, ro, [](const QString&) {});
        });
    }
    long long invoices() const { return count("select count(*) from doc where tip_doc = 'FACTFI'"); }

    static inline std::unique_ptr<DirectoryRow> directoryRow;
    static inline QString companyName;
    QTemporaryDir dir;
    QString report;
    platform::RegionalSettings ro;
    std::unique_ptr<TdmCon> dm;
    std::unique_ptr<session::LoginAttempt> login;
    std::unique_ptr<TfCheckoutLog> window;
};

// Each call once (its connections are then open and kept), the server restarted, the same call again:
// it works the first time. Every row of the table runs, whatever the rows before it met.
TEST_F(ServerRestart, EveryKindOfCallWorksTheFirstTimeAfterARestartBetweenCalls) {
    ui::TestAnswers answers;
    struct Call {
        const char* name;
        std::function<void()> run; // records what it met through EXPECTs
    };
    const std::vector<Call> calls{
        {"login (the dialog open since before the restart)",
         [&] {
             session::LoginAttempt again(*dm);
             again.prepare(); // the dialog shown: the directory connection is open already
             restartServer();
             EXPECT_NO_THROW(again.run({companyName, QStringLiteral("demo"), QStringLiteral("demo")},
                                       QStringLiteral("Brindlo"), {}));
         }},
        {"\"Cauta\"",
         [&] {
             press("ButtonCauta");
             restartServer();
             press("ButtonCauta");
             EXPECT_EQ(window->data().recordCount(), 3);
         }},
        {"the documents of the focused row",
         [&] {
             window->cxGrid1()->setFocusedRecord(0);
             ASSERT_TRUE(documentsShown(*window));
             restartServer();
             window->cxGrid1()->setFocusedRecord(1); // p2, which has documents
             ASSERT_TRUE(documentsShown(*window));
             EXPECT_EQ(window->cxGrid2()->table()->rowCount(), 2u);
         }},
        {"the Checkout import",
         [&] {
             answers.queueOpenFileName(report);
             press("ButtonPreluareFisierExcel");
             answers.shown.clear();
             restartServer();
             answers.queueOpenFileName(report);
             press("ButtonPreluareFisierExcel");
             ASSERT_EQ(answers.shown.size(), 1);
             EXPECT_EQ(answers.shown[0].text, QString::fromUtf8(checkout::kReportImportedMessage));
             answers.shown.clear();
             EXPECT_EQ(count("select count(*) from log_checkout where payment_id like 'repornit-%'"), 50);
         }},
        {"the document generation",
         [&] {
             press("ButtonGenereazaDocumenteKIV");
             restartServer();
             press("ButtonGenereazaDocumenteKIV");
             EXPECT_EQ(lastLogLine(), QString::fromUtf8(checkout::kGenerationEndLine));
         }},
        {"the airline import",
         [&] {
             importInvoices();
             restartServer();
             EXPECT_NO_THROW(importInvoices());
             EXPECT_EQ(invoices(), 12);
         }},
    };
    press("ButtonCauta");
    ASSERT_TRUE(answers.shown.isEmpty());
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        call.run();
        for (const auto& box : answers.shown)
            ADD_FAILURE() << "a box: " << box.text.toStdString();
        answers.shown.clear();
    }
}

// The server restarted while each long call waits at the server (a lock another session holds): the
// call ends with the lost connection named, in Romanian, and nothing of it is stored; the same call
// then works.
TEST_F(ServerRestart, ACallCutByARestartNamesTheLostConnectionStoresNothingAndTheNextOneWorks) {
    ui::TestAnswers answers;
    press("ButtonCauta");
    ASSERT_TRUE(answers.shown.isEmpty());
    const auto errorShown = [&]() -> QString {
        if (answers.shown.size() != 1 || answers.shown[0].kind != ui::TestAnswers::Shown::Error)
            return QStringLiteral("(no single error box: %1 boxes)").arg(answers.shown.size());
        return answers.shown[0].text;
    };

    {
        SCOPED_TRACE("\"Cauta\"");
        std::optional<HeldLock> lock(std::in_place, database->settings(), "log_checkout");
        press("ButtonCauta", false);
        ASSERT_TRUE(waitUntil([&] { return sessionWaitsOn("from log_checkout"); }));
        restartServer();
        window->runner().waitForFinished();
        EXPECT_TRUE(errorShown().contains(QLatin1String(kLost))) << errorShown().toStdString();
        answers.shown.clear();
        lock.reset();
        press("ButtonCauta");
        EXPECT_TRUE(answers.shown.isEmpty());
        EXPECT_EQ(window->data().recordCount(), 3);
    }
    {
        SCOPED_TRACE("the Checkout import");
        std::optional<HeldLock> lock(std::in_place, database->settings(), "log_checkout");
        answers.queueOpenFileName(report);
        press("ButtonPreluareFisierExcel", false);
        ASSERT_TRUE(waitUntil([&] { return sessionWaitsOn("o_checkout_log_ins"); }));
        restartServer();
        window->runner().waitForFinished();
        EXPECT_TRUE(errorShown().startsWith(QStringLiteral("Err - ") + QLatin1String(kLost))) << errorShown().toStdString();
        EXPECT_TRUE(errorShown().contains(QLatin1String(work::kNothingStoredNote))) << errorShown().toStdString();
        EXPECT_EQ(count("select count(*) from log_checkout where payment_id like 'repornit-%'"), 0);
        answers.shown.clear();
        lock.reset();
        answers.queueOpenFileName(report);
        press("ButtonPreluareFisierExcel");
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, QString::fromUtf8(checkout::kReportImportedMessage));
        EXPECT_EQ(count("select count(*) from log_checkout where payment_id like 'repornit-%'"), 50);
        answers.shown.clear();
    }
    {
        SCOPED_TRACE("the document generation");
        const char* generated = "select count(*) from log_checkout where data_fin_kiv is not null or err_ins_kiv <> ''";
        const long long before = count(generated);
        std::optional<HeldLock> lock(std::in_place, database->settings(), "log_checkout");
        press("ButtonGenereazaDocumenteKIV", false);
        ASSERT_TRUE(waitUntil([&] { return sessionWaitsOn("o_checkout_ins_kiv"); }));
        restartServer();
        window->runner().waitForFinished();
        EXPECT_TRUE(lastLogLine().startsWith(QStringLiteral("EROARE - ") + QLatin1String(kLost)))
            << lastLogLine().toStdString();
        EXPECT_TRUE(lastLogLine().contains(QLatin1String(work::kNothingStoredNote))) << lastLogLine().toStdString();
        EXPECT_EQ(count(generated), before);
        answers.shown.clear();
        lock.reset();
        press("ButtonGenereazaDocumenteKIV");
        EXPECT_EQ(lastLogLine(), QString::fromUtf8(checkout::kGenerationEndLine));
        EXPECT_GT(count(generated), before);
        EXPECT_TRUE(answers.shown.isEmpty());
    }
    {
        SCOPED_TRACE("the airline import");
        std::optional<HeldLock> lock(std::in_place, database->settings(), "doc");
        std::exception_ptr error;
        std::thread call([&] {
            try {
                importInvoices();
            } catch (...) {
                error = std::current_exception();
            }
        });
        const bool waited = waitUntil([&] { return sessionWaitsOn("o_checkout_ins_factfi_ca"); });
        if (waited)
            restartServer();
        else
            lock.reset();
        call.join();
        ASSERT_TRUE(waited);
        const QString message = work::messageOf(error);
        EXPECT_TRUE(message.startsWith(QStringLiteral("EROARE - ") + QLatin1String(kLost))) << message.toStdString();
        EXPECT_EQ(invoices(), 0);
        lock.reset();
        EXPECT_NO_THROW(importInvoices());
        EXPECT_EQ(invoices(), 12);
    }
}

} // namespace
} // namespace brindlo::test
