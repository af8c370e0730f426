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
    void SetUp() override {
        CliTestBase::SetUp();
#ifdef _WIN32
        GTEST_SKIP() << "the failover pair is made of Linux servers (scripts/db)";
#endif
        BRINDLO_REQUIRE_TEST_SERVER_AUTHORITY();
        pair = std::make_unique<FailoverPair>(); // each test fails over: a pair of its own
        ASSERT_TRUE(pair->ready) << pair->failure;
        company = uniqueName(QStringLiteral("Firma failover"));
        directoryRow = std::make_unique<DirectoryRow>(company, QStringLiteral("127.0.0.1,127.0.0.2"), pair->port,
                                                      QStringLiteral("kiv_demo"));
        TestServer server = *testServer();
        server.sslRootCert = pair->authorities.toStdString();
        std::ofstream ini(path("Brindlo.ini"));
        ini << testConfigText(server, server.port);
        ini.close();
        pg::Connection primary(pair->settings(QStringLiteral("127.0.0.1")));
        primary.execute("truncate log_checkout");
    }
    void TearDown() override {
        window.reset();
        dm.reset();
        pg::ConnectionPool::shared().clear();
        qunsetenv("BRINDLO_CONFIG");
        pair.reset();
    }

    CliRun importReport(const QString& file) const {
        return runWith({"BRINDLO_CONFIG=" + path("Brindlo.ini"), "BRINDLO_PASSWORD=demo", "LC_ALL=ro_RO.UTF-8"},
                       {"import-checkout", "--company", company.toStdString(), "--user", "demo", file.toStdString()});
    }
    QString report(const char* name, int rows) const {
        const QString file = QString::fromStdString(path(std::string(name) + ".xlsx"));
        writeReport(file, rows, name);
        return file;
    }
    // Logged in as the login dialog does it, the Checkout window open on conKiv and its list searched.
    void logInAndSearch() {
        qputenv("BRINDLO_CONFIG", QByteArray::fromStdString(path("Brindlo.ini")));
        dm = std::make_unique<TdmCon>();
        {
            session::LoginAttempt attempt(*dm);
            attempt.run({company, QStringLiteral("demo"), QStringLiteral("demo")}, QStringLiteral("Brindlo"), {});
        }
        ASSERT_EQ(dm->conKiv.settings().server, QStringLiteral("127.0.0.1,127.0.0.2"));
        window = std::make_unique<TfCheckoutLog>(dm->conKiv, nullptr);
        window->setStartDate(QDate(2026, 1, 1));
        window->show();
        pressCauta();
    }
    void pressCauta() {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonCauta")), Qt::LeftButton);
        window->runner().waitForFinished();
    }
    // The primary stopped (its sessions ended as by a shutdown), then the standby promoted.
    void failOver() {
        ASSERT_TRUE(pair->script(pair->primaryData(), {QStringLiteral("stop")})) << pair->failure;
        ASSERT_TRUE(pair->script(pair->standbyData(), {QStringLiteral("promote")})) << pair->failure;
    }
    static long long countOn(pg::Connection& connection, const char* prefix) {
        return connection.execute("select count(*) from log_checkout where payment_id like $1 || '%'",
                                  {QString::fromLatin1(prefix)})
            .text(0, 0)
            .toLongLong();
    }

    std::unique_ptr<FailoverPair> pair;
    QString company;
    std::unique_ptr<DirectoryRow> directoryRow;
    std::unique_ptr<TdmCon> dm;
    std::unique_ptr<TfCheckoutLog> window;
};

// An import on its way when the primary stops: it ends as failed with nothing stored, or with its
// outcome unknown (all or nothing stored), never half-stored; run again on the promoted standby it stores
// each row exactly once.
TEST_F(Failover, AnImportCutByAFailoverEndsCleanlyAndRunAgainStoresEachRowOnce) {
    const CliRun first = importReport(report("before", 2000));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const QString during = report("during", 60000);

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
    {
        // Until the server is inside o_checkout_log_ins.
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
    }
    failOver();
    ASSERT_TRUE(importing.waitForFinished(120000));
    const int status = importing.exitCode();
    const QString error = QString::fromUtf8(importing.readAllStandardError()).trimmed();
    // 3: the connection was lost before the COMMIT (rolled back); 5: lost while the COMMIT's answer was due.
    EXPECT_TRUE(status == 3 || status == 5) << status << ": " << error.toStdString();
    std::printf("the import cut by the failover ended with status %d: %s\n", status, error.toUtf8().constData());

    pg::Connection promoted(pair->settings(QStringLiteral("127.0.0.2")));
    const long long cut = countOn(promoted, "during");
    if (status == 3)
        EXPECT_EQ(cut, 0) << "reported failed, yet stored";
    else
        EXPECT_TRUE(cut == 0 || cut == 60000) << cut << " rows half-stored";

    const CliRun again = importReport(during);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(countOn(promoted, "during"), 60000);
    EXPECT_EQ(countOn(promoted, "before"), 2000);
    EXPECT_EQ(promoted.execute("select count(*) from (select payment_id from log_checkout group by payment_id "
                               "having count(*) > 1) d")
                  .text(0, 0)
                  .toInt(),
              0);
}

// Logged in and listing from the primary when it stops and the standby is promoted: the next "Cauta",
// on the connection the window kept to the old primary, lists from the new one without an error box.
// Needs a kept connection that the server closed to be opened afresh before any statement outside a
// transaction, whatever the nesting of its uses (today only the outermost use checks it): enable then.
TEST_F(Failover, TheNextCautaFindsThePromotedStandby) {
    const CliRun first = importReport(report("before", 2000));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ui::TestAnswers answers;
    logInAndSearch();
    ASSERT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    EXPECT_EQ(window->data().recordCount(), 2000);
    failOver();
    // Rows that only the new primary has: the list that shows them comes from it.
    const CliRun after = importReport(report("after", 3));
    ASSERT_EQ(after.exitCode, 0) << after.err;
    pressCauta();
    EXPECT_TRUE(answers.shown.isEmpty()) << answers.shown.value(0).text.toStdString();
    EXPECT_EQ(window->data().recordCount(), 2003);
}

} // namespace
} // namespace brindlo::test
