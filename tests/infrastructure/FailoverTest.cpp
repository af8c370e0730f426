// A failover under a logged-in user: a company database made of a primary on 127.0.0.1 and its streaming
// standby on 127.0.0.2 (scripts/db start and standby, same port), the directory naming both
// ("127.0.0.1,127.0.0.2"). The primary is stopped while an import runs on it and the standby promoted:
// the import ends as failed (nothing stored) or with its outcome unknown, the window's next "Cauta" lists
// from the new primary without an error box, and the import run again stores each row exactly once.
#include "checkout/u_fCheckoutLog.h"
#include "pg/ConnectionPool.h"
#include "session/LoginAttempt.h"
#include "session/u_dmCon.h"
#include "tests/checkout/ReportWorkbook.h"
#include "tests/cli/CliRunner.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "widgets/Dialogs.h"
#include "work/CommandRunner.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <memory>

namespace brindlo::test {
namespace {

using namespace std::chrono_literals;

// A primary and its standby, made for the test suite by scripts/db in a folder of their own and stopped
// when it ends.
class FailoverPair {
public:
    FailoverPair() {
        m_dir.setAutoRemove(true);
        // The server programs run as the postgres account when the tests run as root: it must enter here.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                QFileDevice::ExeOther);
        port = unusedPort();
        if (!script(primaryData(), {QStringLiteral("start")}) ||
            !script(primaryData(), {QStringLiteral("standby"), standbyData()}))
            return;
        // Both servers show certificates of the pair's own authority; the directory's of the test server's.
        QFile bundle(m_dir.filePath(QStringLiteral("authorities.crt")));
        QFile pairAuthority(primaryData() + QStringLiteral("/brindlo-ca.crt"));
        QFile serverAuthority(QString::fromStdString(testServer()->sslRootCert));
        if (!bundle.open(QIODevice::WriteOnly) || !pairAuthority.open(QIODevice::ReadOnly) ||
            !serverAuthority.open(QIODevice::ReadOnly)) {
            failure = "cannot write the bundle of authorities";
            return;
        }
        bundle.write(serverAuthority.readAll() + '\n' + pairAuthority.readAll());
        authorities = bundle.fileName();
        ready = true;
    }
    ~FailoverPair() {
        script(standbyData(), {QStringLiteral("stop")});
        script(primaryData(), {QStringLiteral("stop")});
    }

    QString primaryData() const { return m_dir.filePath(QStringLiteral("primary")); }
    QString standbyData() const { return m_dir.filePath(QStringLiteral("standby")); }

    // scripts/db on the cluster in `data`, with the test server's password (the configuration file gives
    // one password for the directory and every company database).
    bool script(const QString& data, const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRINDLO_PGDATA"), data);
        env.insert(QStringLiteral("BRINDLO_PGPORT"), QString::number(port));
        env.insert(QStringLiteral("BRINDLO_PGPASSWORD"), QString::fromStdString(testServer()->password));
        env.insert(QStringLiteral("BRINDLO_PG_NOSYNC"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(BRINDLO_SOURCE_DIR "/scripts/db"), args);
        const bool ended = process.waitForFinished(180000);
        if (ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        failure = "scripts/db " + args.join(u' ').toStdString() + ": " + process.readAll().toStdString();
        return false;
    }

    pg::ConnectionSettings settings(const QString& host) const {
        pg::ConnectionSettings s = testSettings(QStringLiteral("kiv_demo"));
        s.server = host;
        s.port = port;
        s.sslRootCert = authorities;
        return s;
    }

    int port = 0;
    QString authorities;
    bool ready = false;
    std::string failure;

private:
    QTemporaryDir m_dir;
};

class Failover : public CliTestBase {
protected:
    static void SetUpTestSuite() {
#ifndef _WIN32 // the servers are Linux's; a Windows test run reaches the test server alone
        if (testServer() && !testServer()->sslRootCert.empty())
            pair = std::make_unique<FailoverPair>();
#endif
    }
    static void TearDownTestSuite() { pair.reset(); }

    void SetUp() override {
        CliTestBase::SetUp();
#ifdef _WIN32
        GTEST_SKIP() << "the failover pair is made of Linux servers (scripts/db)";
#endif
        BRINDLO_REQUIRE_TEST_SERVER_AUTHORITY();
        ASSERT_TRUE(pair && pair->ready) << (pair ? pair->failure : std::string());
        company = uniqueName(QStringLiteral("Firma failover"));
        directoryRow = std::make_unique<DirectoryRow>(company, QStringLiteral("127.0.0.1,127.0.0.2"), pair->port,
                                                      QStringLiteral("kiv_demo"));
        TestServer server = *testServer();
        server.sslRootCert = pair->authorities.toStdString();
        std::ofstream ini(path("Brindlo.ini"));
        ini << testConfigText(server, server.port);
    }
    void TearDown() override {
        window.reset();
        dm.reset();
        pg::ConnectionPool::shared().clear();
        qunsetenv("BRINDLO_CONFIG");
    }

    CliRun importReport(const QString& file) const {
        return runWith({"BRINDLO_CONFIG=" + path("Brindlo.ini"), "BRINDLO_PASSWORD=demo", "LC_ALL=ro_RO.UTF-8"},
                       {"import-checkout", "--company", company.toStdString(), "--user", "demo", file.toStdString()});
    }
    void pressCauta() {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonCauta")), Qt::LeftButton);
        window->runner().waitForFinished();
    }
    static long long countOn(pg::Connection& connection, const char* prefix) {
        return connection.execute("select count(*) from log_checkout where payment_id like $1 || '%'",
                                  {QString::fromLatin1(prefix)})
            .text(0, 0)
            .toLongLong();
    }

    static inline std::unique_ptr<FailoverPair> pair;
    QString company;
    std::unique_ptr<DirectoryRow> directoryRow;
    std::unique_ptr<TdmCon> dm;
    std::unique_ptr<TfCheckoutLog> window;
};

TEST_F(Failover, TheNextCautaFindsThePromotedStandbyAndAnImportCutByItIsStoredOnceWhenRunAgain) {
    pg::Connection primary(pair->settings(QStringLiteral("127.0.0.1")));
    primary.execute("truncate log_checkout");
    const QString before = QString::fromStdString(path("before.xlsx"));
    const QString during = QString::fromStdString(path("during.xlsx"));
    writeReport(before, 2000, "before");
    writeReport(during, 60000, "during");
    const CliRun first = importReport(before);
    ASSERT_EQ(first.exitCode, 0) << first.err;

    // Logged in, the window listing from the primary.
    qputenv("BRINDLO_CONFIG", QByteArray::fromStdString(path("Brindlo.ini")));
    dm = std::make_unique<TdmCon>();
    {
        session::LoginAttempt attempt(*dm);
        attempt.run({company, QStringLiteral("demo"), QStringLiteral("demo")}, QStringLiteral("Brindlo"), {});
    }
    ASSERT_EQ(dm->conKiv.settings().server, QStringLiteral("127.0.0.1,127.0.0.2"));
    ui::TestAnswers answers;
    window = std::make_unique<TfCheckoutLog>(dm->conKiv, nullptr);
    window->setStartDate(QDate(2026, 1, 1));
    window->show();
    pressCauta();
    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    EXPECT_EQ(window->data().recordCount(), 2000);

    // An import on its way when the primary stops: the server is inside o_checkout_log_ins.
    QProcess importing;
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRINDLO_CONFIG"), QString::fromStdString(path("Brindlo.ini")));
        env.insert(QStringLiteral("BRINDLO_PASSWORD"), QStringLiteral("demo"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ro_RO.UTF-8"));
        importing.setProcessEnvironment(env);
    }
    importing.start(QStringLiteral(BRINDLO_CLI_PATH),
                    {QStringLiteral("import-checkout"), QStringLiteral("--company"), company, QStringLiteral("--user"),
                     QStringLiteral("demo"), during});
    pg::Connection watcher(pair->settings(QStringLiteral("127.0.0.1")));
    const bool serverWorks = waitUntil(
        [&] {
            return watcher
                       .execute("select count(*) from pg_stat_activity where state = 'active' and "
                                "query like '%o_checkout_log_ins%' and pid <> pg_backend_pid()")
                       .text(0, 0)
                       .toInt() > 0;
        },
        60s);
    ASSERT_TRUE(serverWorks) << importing.readAllStandardError().toStdString();
    watcher.disconnect();
    ASSERT_TRUE(pair->script(pair->primaryData(), {QStringLiteral("stop")})) << pair->failure;
    ASSERT_TRUE(pair->script(pair->standbyData(), {QStringLiteral("promote")})) << pair->failure;
    ASSERT_TRUE(importing.waitForFinished(120000));
    const int importStatus = importing.exitCode();
    const std::string importError = importing.readAllStandardError().toStdString();
    // 3: the connection was lost before COMMIT (rolled back); 5: lost while the COMMIT's answer was due.
    EXPECT_TRUE(importStatus == 3 || importStatus == 5) << importStatus << ": " << importError;

    pg::Connection promoted(pair->settings(QStringLiteral("127.0.0.2")));
    const long long cut = countOn(promoted, "during");
    if (importStatus == 3)
        EXPECT_EQ(cut, 0) << "failed, yet stored";
    else
        EXPECT_TRUE(cut == 0 || cut == 60000) << cut << " rows half-stored";

    // The window's next "Cauta", on the connection it kept to the old primary: no error box.
    pressCauta();
    EXPECT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    EXPECT_EQ(window->data().recordCount(), 2000 + cut);

    const CliRun again = importReport(during);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(countOn(promoted, "during"), 60000);
    EXPECT_EQ(promoted.execute("select count(*) from (select payment_id from log_checkout group by payment_id "
                               "having count(*) > 1) d")
                  .text(0, 0)
                  .toInt(),
              0);
    EXPECT_EQ(countOn(promoted, "before"), 2000);
}

} // namespace
} // namespace brindlo::test
