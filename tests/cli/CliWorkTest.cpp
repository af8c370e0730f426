// The database commands of brindlo-cli end to end, on a scratch company registered in the directory:
// the demo workbooks imported, the documents generated, the list printed and exported, and refusals
// that store nothing.
#include "BrindloVersion.h"
#include "checkout/TransactionExport.h"
#include "checkout/u_fCheckoutLog.h"
#include "platform/RegionalSettings.h"
#include "platform/ShellOpen.h"
#include "sheetimport/WorkbookFile.h"
#include "sheetimport/ZipPackage.h"
#include "tests/cli/CompanyCliTest.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/PacketDrop.h"
#include "tests/support/TcpRelay.h"
#include "widgets/grid/DataGrid.h"
#include "work/CommandRunner.h"
#include "work/ServerCall.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

namespace {

using brindlo::test::CliRun;

class CliWork : public brindlo::test::CompanyCliTest {
protected:
    static void SetUpTestSuite() {
        if (brindlo::test::testServer())
            setUpCompany(QStringLiteral("Firma CLI"), brindlo::test::testServer()->port);
    }
    static void TearDownTestSuite() { tearDownCompany(); }

    void SetUp() override {
        CompanyCliTest::SetUp();
        BRINDLO_REQUIRE_TEST_SERVER();
        writeConfig(brindlo::test::testServer()->port);
        db->execute("truncate log_checkout, doc, doc_poz cascade");
    }
};

TEST_F(CliWork, ImportsGeneratesListsAndExports) {
    const CliRun imported = cli("import-checkout", {demoFile("checkout-report.xlsx")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "rows 36\n");
    EXPECT_EQ(imported.lastErrorLine(), "Fisierul Excel a fost preluat.");
    const CliRun again = cli("import-checkout", {demoFile("checkout-report.xlsx")});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(count("select count(*) from log_checkout"), 36); // a report imported twice is stored once

    const CliRun generated = cli("generate", {});
    ASSERT_EQ(generated.exitCode, 0) << generated.err;
    EXPECT_EQ(generated.err, "Incepe generarea de documente ...\nSfarsit generare.\n");
    const long long withDocuments = count("select count(*) from log_checkout where data_fin_kiv is not null");
    const long long withErrors = count("select count(*) from log_checkout where err_ins_kiv <> ''");
    EXPECT_EQ(withDocuments + withErrors, 36);
    EXPECT_EQ(generated.out, "with documents " + std::to_string(withDocuments) + "\nwith error text " +
                                 std::to_string(withErrors) + "\n");

    const CliRun csv = cli("list", {"--from", "2000-01-01"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("action_type,payment_id,holding_currency,", 0), 0u) << csv.out.substr(0, 200);
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 37);
    size_t lineEnds = 0; // each line ends in "\r\n", as CSV's lines do, and in nothing more
    for (size_t at = csv.out.find("\r\n"); at != std::string::npos; at = csv.out.find("\r\n", at + 2))
        ++lineEnds;
    EXPECT_EQ(lineEnds, 37u);
    EXPECT_EQ(csv.out.find("\r\r"), std::string::npos);
    const CliRun json = cli("list", {"--from", "2000-01-01", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    size_t objects = 0;
    for (size_t at = json.out.find("\"uuid_log\":\""); at != std::string::npos;
         at = json.out.find("\"uuid_log\":\"", at + 1))
        ++objects;
    EXPECT_EQ(objects, 36u);

    const CliRun exported = cli("export", {"--from", "2000-01-01", path("tranzactii")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The file written, named as the platform writes paths (on Windows with backslashes).
    EXPECT_EQ(exported.out,
              QDir::toNativeSeparators(QString::fromStdString(path("tranzactii.xlsx"))).toStdString() + "\n");
    const auto workbook = brindlo::sheet::loadWorkbookFile(path("tranzactii.xlsx"));
    ASSERT_EQ(workbook->sheets.size(), 1u);
    // The captions and 36 rows, then an empty row and the footer's totals: the count and one sum per
    // currency that has amounts.
    const long long currencies =
        count("select count(distinct coalesce(holding_currency, '')) from log_checkout "
              "where holding_currency_amount is not null");
    EXPECT_GT(currencies, 0);
    EXPECT_EQ(workbook->sheets[0].rowExtent(), 37u + 2u + static_cast<std::uint32_t>(currencies));
}

// The export of the command line, with Qt's core alone (no platform plugin can load), writes the very
// workbook that the window writes for its grid as "Cauta" first shows it: every part of the package
// byte for byte, but the document's creation time.
TEST_F(CliWork, ExportsTheWorkbookTheWindowWritesForItsGrid) {
    ASSERT_EQ(cli("import-checkout", {demoFile("checkout-report.xlsx")}).exitCode, 0);
    ASSERT_EQ(cli("generate", {}).exitCode, 0);
    std::vector<std::string> env = demoUser();
    env.insert(env.end(), {"QT_QPA_PLATFORM=none-here", "QT_PLUGIN_PATH=" + path("no-plugins")});
    const CliRun exported = runWith(env, withLogin("export", {"--from", "2000-01-01", path("cli.xlsx")}));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;

    QStringList opened;
    brindlo::platform::setShellOpenHandler([&](const QString& file) { opened << file; });
    const auto restoreShell = qScopeGuard([] { brindlo::platform::setShellOpenHandler({}); });
    TfCheckoutLog window(*db, nullptr);
    window.setStartDate(QDate(2000, 1, 1));
    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ButtonCauta")), Qt::LeftButton);
    window.runner().waitForFinished();
    ASSERT_EQ(window.cxGrid1()->viewRowCount(), 36);
    const QString windowFile = QString::fromStdString(path("window.xlsx"));
    brindlo::work::runHere([&](brindlo::work::Job& job) {
        brindlo::checkout::writeExport(job, window.cxGrid1()->snapshot(), windowFile,
                                       brindlo::platform::regionalSettingsForLocale("ro_RO"));
    });
    EXPECT_EQ(opened.size(), 1);

    const auto bytesOf = [](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return f.readAll().toStdString();
    };
    const std::string cliBytes = bytesOf(QString::fromStdString(path("cli.xlsx")));
    const std::string windowBytes = bytesOf(windowFile);
    brindlo::sheet::ZipPackage cliPackage(cliBytes), windowPackage(windowBytes);
    ASSERT_EQ(cliPackage.entryCount(), windowPackage.entryCount());
    for (std::uint64_t i = 0; i < cliPackage.entryCount(); ++i) {
        const std::string& name = cliPackage.nameOf(i);
        const auto same = windowPackage.find(name);
        ASSERT_TRUE(same) << name;
        if (name == "docProps/core.xml")
            continue; // the time it was created
        EXPECT_EQ(cliPackage.read(i), windowPackage.read(*same)) << name;
    }
}

// The support log of brindlo-cli: the configuration read, the login, each command with its rows, duration
// and outcome, each error printed; never the password typed, nor its digest.
TEST_F(CliWork, TheSupportLogSaysWhatEachCommandDidAndNeverThePassword) {
    const std::string logs = path("logs");
    std::vector<std::string> env = demoUser();
    env.push_back("BRINDLO_LOG_DIR=" + logs);
    const CliRun imported = runWith(env, withLogin("import-checkout", {demoFile("checkout-report.xlsx")}));
    ASSERT_EQ(imported.exitCode, 0) << imported.err;

    const std::string secret = "Parola-Secreta-7f3";
    env.push_back("BRINDLO_PASSWORD=" + secret); // the later of two settings wins
    const CliRun refused = runWith(env, withLogin("login", {}));
    EXPECT_EQ(refused.exitCode, 1) << refused.err;

    std::ifstream file(logs + "/brindlo.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto has = [&](const std::string& text) { return log.find(text) != std::string::npos; };
    EXPECT_TRUE(has("brindlo-cli " BRINDLO_VERSION " pornit")) << log;
    EXPECT_TRUE(has("Configurare citita din " +
                    QDir::toNativeSeparators(QString::fromStdString(path("Brindlo.ini"))).toStdString()))
        << log;
    EXPECT_TRUE(
        has("Autentificare: incepe (firma \"" + companyName.toStdString() + "\", utilizator \"demo\""))
        << log;
    EXPECT_TRUE(has("Autentificare: reusita in ")) << log;
    // The rows sent and the time they took.
    const std::regex imported_line(R"(Import Checkout: reusita in [0-9]+,[0-9]+ s; 36 randuri trimise)");
    EXPECT_TRUE(std::regex_search(log, imported_line)) << log;
    // The refused login: its error as the user read it, and no trace of the password.
    EXPECT_TRUE(has("Autentificare: esuata dupa ")) << log;
    EXPECT_TRUE(has("Mesaj de eroare: User, Password eronate")) << log;
    EXPECT_FALSE(has(secret)) << log;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(secret), QCryptographicHash::Sha256).toHex();
    EXPECT_FALSE(has(digest.toStdString())) << log;
}

TEST_F(CliWork, ImportsAirlineInvoices) {
    const CliRun first = cli("import-airline", {demoFile("facturi-companii-aeriene.xlsx")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.lastErrorLine(), "Fisierul Excel a fost importat.");
    const long long invoices = count("select count(*) from doc where tip_doc = 'FACTFI'");
    EXPECT_GT(invoices, 0);
    EXPECT_EQ(first.out, "rows " + std::to_string(invoices) + "\n");
    const CliRun second = cli("import-airline", {demoFile("facturi-companii-aeriene.xlsx")});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(count("select count(*) from doc where tip_doc = 'FACTFI'"), invoices);
}

TEST_F(CliWork, RefusalsStoreNothing) {
    const struct {
        std::string command;
        std::vector<std::string> args;
        int exitCode;
        std::string lastErrorLine;
    } cases[] = {
        {"import-checkout",
         {demoFile("facturi-companii-aeriene.xlsx")},
         1,
         "Err -  Coloana B din fisier trebuie sa se numeasca \"Action Type\""},
        {"import-airline",
         {demoFile("checkout-report.xlsx")},
         1,
         "EROARE -  Coloana A din fisier trebuie sa se numeasca \"Deb Cred\""},
        {"import-checkout", {path("raport.csv")}, 1, "Extensia fisier trebuie sa fie \"xlsx\""},
        {"export",
         {"--from", "2000-01-01", path("gol.xlsx")},
         1,
         "Nu aveti inregistrari, apasati butonul \"Cauta\""},
        {"list",
         {"--from", "01.12.2026"},
         2,
         "usage: brindlo-cli list [LOGIN] --from YYYY-MM-DD [--format csv|json]"},
        {"import-checkout", {}, 2, "usage: brindlo-cli import-checkout [LOGIN] FILE.xlsx"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.command, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.command << ": " << r.err;
        EXPECT_EQ(r.lastErrorLine(), c.lastErrorLine) << c.command;
        EXPECT_EQ(r.out, "") << c.command;
    }
    EXPECT_EQ(count("select count(*) from log_checkout"), 0);
    EXPECT_EQ(count("select count(*) from doc"), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("gol.xlsx"))));
}

// Ctrl+C or a request to end the tool (SIGTERM; on Windows the console's Ctrl+C and Ctrl+Break events)
// while the server works on the import, held back by a lock on its table: the call is cancelled and
// rolled back, the tool says that nothing was stored and exits with status 4. The interrupt comes once
// the server shows the tool's call waiting for the lock.
TEST_F(CliWork, AnInterruptDuringTheServerCallCancelsItAndStoresNothing) {
    for (const brindlo::test::Interrupt how : brindlo::test::sendableInterrupts()) {
        SCOPED_TRACE(brindlo::test::interruptName(how));
        brindlo::pg::Connection locker(company->settings());
        locker.execute("begin");
        locker.execute("lock table log_checkout in access exclusive mode");
        const auto waitingForTheLock = [&] {
            return count("select count(*) from pg_stat_activity where datname = current_database() and "
                         "wait_event_type = 'Lock' and backend_type = 'client backend'") > 0;
        };
        const CliRun run =
            runInterrupted(demoUser(), withLogin("import-checkout", {demoFile("checkout-report.xlsx")}), how,
                           waitingForTheLock);
        locker.execute("rollback");
        EXPECT_EQ(run.exitCode, 4) << run.err;
        EXPECT_EQ(run.lastErrorLine(), "Comanda a fost anulata. Nu s-a salvat nimic in baza de date.");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(count("select count(*) from log_checkout"), 0);
    }
}

// The connection dies after the COMMIT was sent and before its answer came (here the server makes the
// COMMIT wait a second, and the network goes silent meanwhile): the tool cannot tell whether the rows
// were stored, says so, and exits with a status of its own, 5.
TEST_F(CliWork, ACommitWhoseAnswerNeverComesExitsWithTheUnknownOutcomeStatus) {
    if (const std::string reason = brindlo::test::PacketDrop::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cannot make the network silent: " << reason;
    const auto server = *brindlo::test::testServer();
    brindlo::test::TcpRelay relay(server.host, server.port);
    const QString name = brindlo::test::uniqueName(QStringLiteral("Firma retea"));
    const brindlo::test::DirectoryRow row(name, QString::fromStdString(server.host), relay.port(),
                                          company->name());
    {
        std::ofstream ini(path("Retea.ini"));
        ini << brindlo::test::testConfigText(
            server, server.port,
            {"", "keepalives_idle=1\nkeepalives_interval=1\nkeepalives_count=2\ntcp_user_timeout=2000\n"});
    }
    db->execute("create or replace function slow_commit() returns trigger language plpgsql as $$"
                " begin if current_setting('brindlo.slept', true) is distinct from '1' then"
                " perform set_config('brindlo.slept', '1', true); perform pg_sleep(1); end if;"
                " return null; end $$");
    db->execute("create constraint trigger slow_commit after insert on log_checkout deferrable initially "
                "deferred for each row execute function slow_commit()");
    struct DropTrigger {
        brindlo::pg::Connection& db;
        ~DropTrigger() { db.execute("drop trigger if exists slow_commit on log_checkout"); }
    } dropTrigger{*db};

    CliRun run;
    std::thread tool([&] {
        run = runWith({"BRINDLO_CONFIG=" + path("Retea.ini"), "BRINDLO_PASSWORD=demo", "LC_ALL=ro_RO.UTF-8"},
                      {"import-checkout", "--company", name.toStdString(), "--user", "demo",
                       demoFile("checkout-report.xlsx")});
    });
    bool committing = false;
    for (int i = 0; i < 3000 && !committing; ++i) {
        committing = count("select count(*) from pg_stat_activity where query = 'commit' and "
                           "wait_event = 'PgSleep'") > 0;
        if (!committing)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::optional<brindlo::test::PacketDrop> drop;
    if (committing)
        drop.emplace("brindlo_cli_commit", relay.port());
    tool.join();
    drop.reset();
    ASSERT_TRUE(committing) << run.err;
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_EQ(run.lastErrorLine(), brindlo::work::kOutcomeUnknownMessage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(count("select count(*) from log_checkout"), 36) << "this time the server had stored them";
}

} // namespace

// The server restarted (pg_ctl restart -m fast) between two commands and while each command waits at
// the server: between, the next command works; during, the command names the lost connection and exits
// with the unreachable status (3), nothing of it is stored, and the same command then works.
TEST_F(CliWork, AServerRestartBetweenOrDuringACommandLosesNothing) {
    if (const std::string reason = brindlo::test::serverRestartUnavailableReason(); !reason.empty())
        GTEST_SKIP() << "cannot restart the test server: " << reason;
    const std::string lost = "Legatura cu serverul bazei de date";
    const std::string nothingStored = brindlo::work::kNothingStoredNote;
    struct Command {
        const char* name;
        std::vector<std::string> args;
        const char* waitsIn; // the statement seen waiting for the lock
        const char* storedCount;
    };
    const std::vector<Command> commands{
        {"list", {"--from", "2000-01-01"}, "from log_checkout", nullptr},
        {"export", {"--from", "2000-01-01", path("restart.xlsx")}, "from log_checkout", nullptr},
        {"import-checkout",
         {demoFile("checkout-report.xlsx")},
         "o_checkout_log_ins",
         "select count(*) from log_checkout"},
        {"generate",
         {},
         "o_checkout_ins_kiv",
         "select count(*) from log_checkout where data_fin_kiv is not null or err_ins_kiv <> ''"},
    };
    ASSERT_EQ(cli("import-checkout", {demoFile("checkout-report.xlsx")}).exitCode, 0);
    db->execute(
        "delete from log_checkout where payment_id in (select payment_id from log_checkout limit 10)");
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        brindlo::test::restartServer();
        const CliRun between = cli(command.name, command.args);
        EXPECT_EQ(between.exitCode, 0) << between.err;

        const long long before = command.storedCount ? count(command.storedCount) : 0;
        if (command.storedCount && std::string(command.name) == "import-checkout")
            db->execute("delete from log_checkout where payment_id in (select payment_id from log_checkout "
                        "limit 10)");
        const long long stored = command.storedCount ? count(command.storedCount) : 0;
        std::optional<brindlo::pg::Connection> locker(std::in_place, company->settings());
        locker->execute("begin");
        locker->execute("lock table log_checkout in access exclusive mode");
        bool restarted = false;
        const CliRun during = runInterrupted(
            demoUser(), withLogin(command.name, command.args), brindlo::test::Interrupt::Nothing, [&] {
                if (count((std::string("select count(*) from pg_stat_activity where "
                                       "wait_event_type = 'Lock' and query like '%") +
                           command.waitsIn + "%'")
                              .c_str()) == 0)
                    return false;
                brindlo::test::restartServer();
                restarted = true;
                return true;
            });
        locker.reset();
        ASSERT_TRUE(restarted);
        EXPECT_EQ(during.exitCode, 3) << during.err;
        EXPECT_NE(during.err.find(lost), std::string::npos) << during.err;
        if (command.storedCount) {
            EXPECT_NE(during.err.find(nothingStored), std::string::npos) << during.err;
            EXPECT_EQ(count(command.storedCount), stored);
        }
        const CliRun next = cli(command.name, command.args);
        EXPECT_EQ(next.exitCode, 0) << next.err;
        if (command.storedCount) {
            EXPECT_GE(count(command.storedCount), before);
        }
    }
}
