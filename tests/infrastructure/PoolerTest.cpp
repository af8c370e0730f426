// Brindlo through PgBouncer in transaction pooling, TLS on both sides (scripts/db pooler): the directory
// and the company database are both reached through the pooler, which hands each transaction to any of
// its server connections. The login, "Cauta" and the document fetch on the window's own code, then every
// command of brindlo-cli, with what they store checked straight on the server.
#include "checkout/CheckoutLogData.h"
#include "session/LoginAttempt.h"
#include "session/u_dmCon.h"
#include "sheetimport/WorkbookFile.h"
#include "tests/cli/CompanyCliTest.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/session/SessionTestSupport.h"

#include <QDir>

#include <memory>
#include <optional>

namespace {

using brindlo::test::CliRun;

// The pooler's port (BRINDLO_TEST_PGBOUNCER_PORT, set by scripts/test), on the test server's host.
std::optional<int> poolerPort() {
    const QByteArray port = qgetenv("BRINDLO_TEST_PGBOUNCER_PORT");
    bool ok = false;
    const int value = port.toInt(&ok);
    return ok && value > 0 ? std::optional(value) : std::nullopt;
}

class ThroughPooler : public brindlo::test::CompanyCliTest {
protected:
    static void SetUpTestSuite() {
        if (brindlo::test::testServer() && poolerPort())
            setUpCompany(QStringLiteral("Firma prin pooler"), *poolerPort());
    }
    static void TearDownTestSuite() { tearDownCompany(); }

    void SetUp() override {
        CompanyCliTest::SetUp();
        BRINDLO_REQUIRE_TEST_SERVER();
        if (!poolerPort())
            GTEST_SKIP()
                << "no pooler in front of the test server (BRINDLO_TEST_PGBOUNCER_PORT; run ./scripts/test)";
        writeConfig(*poolerPort()); // the directory through the pooler too; db straight to the server
        db->execute("truncate log_checkout, doc, doc_poz, checkout_doc_numar cascade");
    }
};

TEST_F(ThroughPooler, EveryCommandOfTheCommandLine) {
    const CliRun login = cli("login", {});
    ASSERT_EQ(login.exitCode, 0) << login.err;

    const CliRun imported = cli("import-checkout", {demoFile("checkout-report.xlsx")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "rows 36\n");
    const CliRun again = cli("import-checkout", {demoFile("checkout-report.xlsx")});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(count("select count(*) from log_checkout"), 36);

    const CliRun generated = cli("generate", {});
    ASSERT_EQ(generated.exitCode, 0) << generated.err;
    EXPECT_EQ(generated.err, "Incepe generarea de documente ...\nSfarsit generare.\n");
    EXPECT_EQ(count("select count(*) from log_checkout where data_fin_kiv is null and coalesce(err_ins_kiv, "
                    "'') = ''"),
              0);
    EXPECT_EQ(count("select count(*) from doc where tip_doc in ('CKOINC', 'CKOPLT')"),
              count("select count(*) from log_checkout where data_fin_kiv is not null"));

    // The list's dates and amounts are those stored, read in their session-independent form.
    const CliRun json = cli("list", {"--from", "2000-01-01", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const std::string first =
        db->execute("select to_char(requested_on_utc, 'YYYY-MM-DD HH24:MI:SS') from log_checkout "
                    "order by requested_on_utc limit 1")
            .text(0, 0)
            .toStdString();
    EXPECT_NE(json.out.find("\"requested_on_utc\":\"" + first), std::string::npos) << json.out.substr(0, 400);
    size_t objects = 0;
    for (size_t at = json.out.find("\"uuid_log\":\""); at != std::string::npos;
         at = json.out.find("\"uuid_log\":\"", at + 1))
        ++objects;
    EXPECT_EQ(objects, 36u);

    const CliRun exported = cli("export", {"--from", "2000-01-01", path("tranzactii")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const auto workbook = brindlo::sheet::loadWorkbookFile(path("tranzactii.xlsx"));
    ASSERT_EQ(workbook->sheets.size(), 1u);
    EXPECT_GE(workbook->sheets[0].rowExtent(), 37u);

    const CliRun airline = cli("import-airline", {demoFile("facturi-companii-aeriene.xlsx")});
    ASSERT_EQ(airline.exitCode, 0) << airline.err;
    const long long invoices = count("select count(*) from doc where tip_doc = 'FACTFI'");
    EXPECT_EQ(airline.out, "rows " + std::to_string(invoices) + "\n");
    const CliRun airlineAgain = cli("import-airline", {demoFile("facturi-companii-aeriene.xlsx")});
    EXPECT_EQ(airlineAgain.exitCode, 0) << airlineAgain.err;
    EXPECT_EQ(count("select count(*) from doc where tip_doc = 'FACTFI'"), invoices);

    // A refused report stores nothing through the pooler either (its transaction is rolled back).
    const CliRun refused = cli("import-checkout", {demoFile("facturi-companii-aeriene.xlsx")});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_EQ(count("select count(*) from log_checkout"), 36);
}

// An interrupt while the server works on the import (held back by a lock on its table): the cancel
// request goes to the pooler, which passes it to the server connection the import runs on; the call is
// rolled back and nothing is stored.
TEST_F(ThroughPooler, AnInterruptedImportIsCancelledThroughThePooler) {
    // Three times: the tool ending right after its cancel took effect once made PgBouncer 1.18 end (its
    // cancel request's connection closed before the pooler was done with it).
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        brindlo::pg::Connection locker(company->settings());
        locker.execute("begin");
        locker.execute("lock table log_checkout in access exclusive mode");
        const auto waitingForTheLock = [&] {
            return count("select count(*) from pg_stat_activity where datname = current_database() and "
                         "wait_event_type = 'Lock' and backend_type = 'client backend'") > 0;
        };
        const CliRun run = runInterrupted(
            {"BRINDLO_CONFIG=" + path("Brindlo.ini"), "BRINDLO_PASSWORD=demo", "LC_ALL=ro_RO.UTF-8"},
            {"import-checkout", "--company", companyName.toStdString(), "--user", "demo",
             demoFile("checkout-report.xlsx")},
            brindlo::test::Interrupt::CtrlC, waitingForTheLock);
        locker.execute("rollback");
        EXPECT_EQ(run.exitCode, 4) << run.err;
        EXPECT_EQ(run.lastErrorLine(), "Comanda a fost anulata. Nu s-a salvat nimic in baza de date.");
        EXPECT_EQ(count("select count(*) from log_checkout"), 0);
    }
    // The pooler still serves: the next command works.
    const CliRun next = cli("import-checkout", {demoFile("checkout-report.xlsx")});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(count("select count(*) from log_checkout"), 36);
}

// The window's own code: the login (its three company queries sent together), "Cauta" and the documents
// of a row fetched in one round trip, on conKiv through the pooler.
TEST_F(ThroughPooler, LoginCautaAndTheDocumentsOfARow) {
    ASSERT_EQ(cli("import-checkout", {demoFile("checkout-report.xlsx")}).exitCode, 0);
    ASSERT_EQ(cli("generate", {}).exitCode, 0);
    qputenv("BRINDLO_CONFIG", QByteArray::fromStdString(path("Brindlo.ini")));

    TdmCon dm;
    {
        brindlo::session::LoginAttempt attempt(dm);
        attempt.prepare();
        attempt.run({companyName, QStringLiteral("demo"), QStringLiteral("demo")}, QStringLiteral("Brindlo"),
                    {});
    }
    EXPECT_EQ(dm.glUser, QStringLiteral("demo"));
    EXPECT_EQ(dm.conKiv.settings().port, *poolerPort());

    brindlo::checkout::CheckoutLogData data(dm.conKiv);
    data.followDocumentsApart();
    data.search(QDate(2000, 1, 1));
    ASSERT_EQ(data.recordCount(), 36);
    const int uuidField = data.dsLogCheckout().fieldIndex(QStringLiteral("uuid_log"));
    const int finField = data.dsLogCheckout().fieldIndex(QStringLiteral("nr_fin_kiv"));
    int withDocuments = 0;
    for (int record = 0; record < data.recordCount(); ++record) {
        if (data.dsLogCheckout().value(record, finField).isNull())
            continue;
        ++withDocuments;
        std::vector<brindlo::pg::Query::FetchedOrError> fetched =
            brindlo::pg::Query::fetchTogether(dm.conKiv, data.documentRequests(record));
        data.installDocuments(record, fetched);
        ASSERT_EQ(data.dsDocFinanciar().recordCount(), 1) << record;
        ASSERT_EQ(data.dsDocComercial().recordCount(), 1) << record;
        EXPECT_GE(data.dsDocPozComercial().recordCount(), 1) << record;
        const QString uuid = data.dsLogCheckout().value(record, uuidField).toString();
        const brindlo::pg::Result stored = db->execute(
            "select to_char(data_fin_kiv, 'YYYY-MM-DD') from log_checkout where uuid_log = $1", {uuid});
        EXPECT_EQ(data.dsDocFinanciar().value(QStringLiteral("data_doc")).toDate().toString(Qt::ISODate),
                  stored.text(0, 0));
    }
    EXPECT_GT(withDocuments, 0);
    qunsetenv("BRINDLO_CONFIG");
}

} // namespace
