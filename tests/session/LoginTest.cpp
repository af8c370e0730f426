// Login attempts against the real test server: every way an attempt can fail, with the message and
// the state it leaves behind, and the successful logins that fill the session variables.
#include "BrindloVersion.h"
#include "diagnostics/Log.h"
#include "diagnostics/Program.h"
#include "pg/ConnectionPool.h"
#include "session/LoginAttempt.h"
#include "session/RememberedLogin.h"
#include "session/u_dmCon.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/TcpRelay.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace brindlo;
using brindlo::session::LoginInput;

namespace {

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString testHost() {
    return QString::fromStdString(test::testServer()->host);
}

// How far a failed attempt got: each stage includes the changes of the ones before it.
enum class Reached {
    Nothing,         // not even the remembered-login file
    Directory,       // remembered-login file and glNumeFirma
    CompanyDatabase, // conKiv points at the company database
    RightsQuery,     // dsAplicatieMobEmitent stays open (and empty)
    Settings,        // glUser, glUserPass, glDataBase, glUserRol, glEuPL are set
};

struct Scenario {
    LoginInput input;
    QString title = QStringLiteral("Brindlo");
    QString rememberedPath;
    QString expectedServer; // where conKiv must point once the directory row is read
    int expectedPort = 0;
    QString expectedDatabase;
    std::vector<std::shared_ptr<void>> keepAlive; // extra rows and databases of the scenario
};

struct FailureRow {
    const char* what;
    std::function<void(Scenario&)> prepare;
    std::function<bool(const Scenario&, const QString&)> messageIsRight;
    Reached reached;
};

std::function<bool(const Scenario&, const QString&)> exactly(const QString& expected) {
    return [expected](const Scenario&, const QString& message) { return message == expected; };
}

void useDemo(Scenario& s, const QString& company, const QString& user, const QString& password) {
    s.input = {company, user, password};
    s.expectedServer = testHost();
    s.expectedPort = test::testServer()->port;
    s.expectedDatabase = QStringLiteral("kiv_demo");
}

// A directory row of its own pointing at `database` on the test server (or at `port`).
void useOwnCompany(Scenario& s, const QString& database, std::optional<int> port, const QString& user,
                   const QString& password) {
    const QString company = test::uniqueName(QStringLiteral("Firma test"));
    s.expectedServer = testHost();
    s.expectedPort = port ? *port : test::testServer()->port;
    s.expectedDatabase = database;
    s.keepAlive.push_back(
        std::make_shared<test::DirectoryRow>(company, s.expectedServer, s.expectedPort, database));
    s.input = {company, user, password};
}

std::shared_ptr<test::ScratchCompany> scratchCompany(const test::ScratchCompany::Overrides& overrides) {
    TdmCon declarations;
    auto company = std::make_shared<test::ScratchCompany>(declarations.dsEmitent.fields(),
                                                          declarations.dsAplicatieMobEmitent.fields(),
                                                          declarations.dsEu.fields(), overrides);
    company->addUser(QStringLiteral("ion"), QStringLiteral("secret"), QStringLiteral("Depozit"),
                     QStringLiteral("Brindlo"), QStringLiteral("operator"));
    company->addSettingsRow(QStringLiteral("Firma Test SRL"));
    return company;
}

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        BRINDLO_REQUIRE_TEST_SERVER();
        test::writeTestConfig();
    }

    static QString attempt(session::LoginAttempt& login, const Scenario& s) {
        try {
            login.run(s.input, s.title, s.rememberedPath);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    static QString freshRememberedPath() {
        const QString folder =
            QString::fromStdString(test::privateHome()) + u'/' + test::uniqueName(QStringLiteral("roaming"));
        return folder + QStringLiteral("/KivMirvel.json");
    }
};

} // namespace

TEST_F(Login, EachFailureShowsItsMessageAndLeavesWhatItReached) {
    const FailureRow rows[] = {
        {"remembered-login file cannot be written",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("Demo"), QStringLiteral("demo"), QStringLiteral("demo"));
             const QString blocker = QString::fromStdString(test::privateHome()) + u'/' +
                                     test::uniqueName(QStringLiteral("file"));
             QFile(blocker).open(QIODevice::WriteOnly); // a file where the folder should be
             s.rememberedPath = blocker + QStringLiteral("/KivMirvel.json");
         },
         [](const Scenario& s, const QString& m) { return m.contains(s.rememberedPath); }, Reached::Nothing},
        {"directory unreachable",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("Demo"), QStringLiteral("demo"), QStringLiteral("demo"));
             const int port = test::unusedPort();
             test::writeTestConfig(port);
             s.expectedPort = port; // only for the message
         },
         [](const Scenario& s, const QString& m) { return m.contains(QString::number(s.expectedPort)); },
         Reached::Directory},
        {"unknown company",
         [](Scenario& s) {
             useDemo(s, test::uniqueName(QStringLiteral("Nimeni")), QStringLiteral("demo"),
                     QStringLiteral("demo"));
         },
         exactly(QStringLiteral("Companie inexistenta")), Reached::Directory},
        {"company name in another letter case",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("demo"));
         },
         exactly(QStringLiteral("Companie inexistenta")), Reached::Directory},
        {"company database unreachable",
         [](Scenario& s) {
             useOwnCompany(s, QStringLiteral("kiv_demo"), test::unusedPort(), QStringLiteral("demo"),
                           QStringLiteral("demo"));
         },
         [](const Scenario& s, const QString& m) { return m.contains(QString::number(s.expectedPort)); },
         Reached::CompanyDatabase},
        {"user table delivers a declared column with another type",
         [](Scenario& s) {
             auto company = scratchCompany({{QStringLiteral("data_ins"), QStringLiteral("text")}});
             useOwnCompany(s, company->name(), std::nullopt, QStringLiteral("ion"), QStringLiteral("secret"));
             s.keepAlive.push_back(company);
         },
         exactly(QStringLiteral("Campul data_ins al interogarii dsEmitent este de tipul PostgreSQL text, "
                                "incompatibil cu tipul declarat date")),
         Reached::CompanyDatabase},
        {"wrong password",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("Demo"), QStringLiteral("demo"), QStringLiteral("Demo"));
         },
         exactly(QStringLiteral("User, Password eronate")), Reached::CompanyDatabase},
        {"unknown user",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("Demo"), test::uniqueName(QStringLiteral("nimeni")),
                     QStringLiteral("demo"));
         },
         exactly(QStringLiteral("User, Password eronate")), Reached::CompanyDatabase},
        {"stored digest typed as the password of a HashSHA2 company",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("Demo SHA2"), QStringLiteral("contabil"),
                     sha256Hex(QStringLiteral("parola")));
         },
         exactly(QStringLiteral("User, Password eronate")), Reached::CompanyDatabase},
        {"plain company sends the password as typed",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("Demo"), QStringLiteral("contabil"), QStringLiteral("parola"));
         },
         exactly(QStringLiteral("User, Password eronate")), Reached::CompanyDatabase},
        {"application not granted to the user",
         [](Scenario& s) {
             useDemo(s, QStringLiteral("Demo"), QStringLiteral("demo"), QStringLiteral("demo"));
             s.title = QStringLiteral("Brindlotest");
         },
         exactly(QStringLiteral("Aplicatia Brindlotest nu este disponibila pentru user-ul demo")),
         Reached::RightsQuery},
        {"settings query fails",
         [](Scenario& s) {
             auto company = scratchCompany({{QStringLiteral("jas_ip"), QString()}});
             useOwnCompany(s, company->name(), std::nullopt, QStringLiteral("ion"), QStringLiteral("secret"));
             s.keepAlive.push_back(company);
         },
         exactly(QStringLiteral("Campul jas_ip lipseste din rezultatul interogarii dsEu")),
         Reached::Settings},
    };

    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.what);
        test::writeTestConfig();
        Scenario s;
        s.rememberedPath = freshRememberedPath();
        row.prepare(s);
        TdmCon dm;
        session::LoginAttempt login(dm);

        const QString message = attempt(login, s);
        EXPECT_TRUE(row.messageIsRight(s, message)) << message.toStdString();

        const bool wrote = row.reached >= Reached::Directory;
        EXPECT_EQ(QFile::exists(s.rememberedPath), wrote);
        if (wrote) {
            const auto remembered = session::loadRememberedLogin(s.rememberedPath);
            ASSERT_TRUE(remembered);
            EXPECT_EQ(remembered->company, s.input.company);
            EXPECT_EQ(remembered->username, s.input.user);
        }
        EXPECT_EQ(dm.glNumeFirma, wrote ? s.input.company : QString());

        const auto& kiv = dm.conKiv.settings();
        if (row.reached >= Reached::CompanyDatabase) {
            EXPECT_EQ(kiv.server, s.expectedServer);
            EXPECT_EQ(kiv.port, s.expectedPort);
            EXPECT_EQ(kiv.database, s.expectedDatabase);
        } else {
            EXPECT_EQ(kiv.database, QStringLiteral("kiv1"));
        }
        // The configured TLS once the configuration is read (verify-full with the test server's
        // authority, else require), the data module's require before.
        const bool verified = row.reached >= Reached::Directory && !test::testServer()->sslRootCert.empty();
        EXPECT_EQ(kiv.sslMode, verified ? pg::SslMode::VerifyFull : pg::SslMode::Require);
        if (row.reached < Reached::CompanyDatabase) {
            EXPECT_FALSE(dm.conKiv.isConnected());
        }

        EXPECT_FALSE(dm.dsEmitent.isOpen());
        EXPECT_FALSE(login.dsKivMobil.isOpen());
        EXPECT_EQ(dm.dsAplicatieMobEmitent.isOpen(), row.reached >= Reached::RightsQuery);
        if (row.reached == Reached::RightsQuery) {
            EXPECT_EQ(dm.dsAplicatieMobEmitent.recordCount(), 0);
        }

        const bool checked = row.reached == Reached::Settings;
        EXPECT_EQ(dm.glUser, checked ? s.input.user : QString());
        EXPECT_EQ(dm.glUserPass, checked ? s.input.password : QString());
        EXPECT_EQ(dm.glDataBase, checked ? s.expectedDatabase : QString());
        EXPECT_EQ(dm.glUserRol, checked ? QStringLiteral("operator") : QString());
        EXPECT_EQ(dm.glEuPL, checked ? QStringLiteral("Depozit") : QString());
        EXPECT_TRUE(dm.glJasIP.isEmpty());
        EXPECT_TRUE(dm.glJasProtocol.isEmpty());
        EXPECT_TRUE(dm.glUserDocsPath.isEmpty());
        EXPECT_FALSE(dm.dsEu.isOpen());
    }
}

TEST_F(Login, SuccessFillsTheSessionVariables) {
    struct Row {
        const char* company;
        const char* user;
        const char* password;
        const char* title;
        const char* role;
        const char* workPoint;
    };
    // Run on one data module, so that the second login refreshes the settings query opened by the first.
    const Row rows[] = {
        {"Demo", "demo", "demo", "Brindlo", "admin", "Sediu central"},
        {"Demo SHA2", "contabil", "parola", "brindlo", "contabil", "Punct de lucru 1"},
    };
    TdmCon dm;
    session::LoginAttempt login(dm);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.company);
        const QString path = freshRememberedPath();
        const LoginInput input{QString::fromUtf8(row.company), QString::fromUtf8(row.user),
                               QString::fromUtf8(row.password)};
        ASSERT_NO_THROW(login.run(input, QString::fromUtf8(row.title), path));
        EXPECT_EQ(dm.glNumeFirma, input.company);
        EXPECT_EQ(dm.glUser, input.user);
        EXPECT_EQ(dm.glUserPass, input.password); // as typed, also where the company stores digests
        EXPECT_EQ(dm.glDataBase, QStringLiteral("kiv_demo"));
        EXPECT_EQ(dm.glUserRol, QString::fromUtf8(row.role));
        EXPECT_EQ(dm.glEuPL, QString::fromUtf8(row.workPoint));
        EXPECT_EQ(dm.glJasIP, QStringLiteral("192.168.1.10:8080"));
        EXPECT_EQ(dm.glJasProtocol, QStringLiteral("http"));
        EXPECT_TRUE(dm.glUserDocsPath.isEmpty());
        EXPECT_FALSE(dm.dsEmitent.isOpen());
        EXPECT_FALSE(login.dsKivMobil.isOpen());
        EXPECT_TRUE(dm.dsAplicatieMobEmitent.isOpen());
        EXPECT_TRUE(dm.dsEu.isOpen());
        EXPECT_TRUE(dm.conKiv.isConnected()); // kept for the next statement
        EXPECT_TRUE(dm.conKivMob.isConnected());
        EXPECT_TRUE(QFile::exists(path));
    }
}

// A DBA tells the program's sessions from others in pg_stat_activity: each connection, to the directory
// and to the company database, names the program and its version.
TEST_F(Login, EveryConnectionNamesTheProgramAndItsVersionToTheServer) {
    diagnostics::startProgram(QStringLiteral("Brindlo")); // as the program does first
    TdmCon dm;
    session::LoginAttempt login(dm);
    ASSERT_NO_THROW(login.run({QStringLiteral("Demo"), QStringLiteral("demo"), QStringLiteral("demo")},
                              QStringLiteral("Brindlo"), QString()));
    const std::string own = "select datname, application_name from pg_stat_activity where pid = pg_backend_pid()";
    const pg::Result company = dm.conKiv.execute(own);
    EXPECT_EQ(company.text(0, 0), QStringLiteral("kiv_demo"));
    EXPECT_EQ(company.text(0, 1), QStringLiteral("Brindlo " BRINDLO_VERSION));
    const pg::Result directory = dm.conKivMob.execute(own);
    EXPECT_EQ(directory.text(0, 0), QStringLiteral("kiv_mob"));
    EXPECT_EQ(directory.text(0, 1), QStringLiteral("Brindlo " BRINDLO_VERSION));
    pg::setDefaultApplicationName({});
    diagnostics::stopLog();
}

// The company connection is kept: the login's three company queries go to the server on one
// connection, a second attempt finds it open, one the server terminated is opened again quietly before
// the next statement, and once idle for the configured while it closes itself. Through a relay that
// counts the connections made to the company database.
TEST_F(Login, TheCompanyConnectionIsKeptReopenedWhenBrokenAndClosedWhenIdle) {
    const auto server = test::testServer();
    test::TcpRelay relay(server->host, server->port);
    Scenario s;
    useOwnCompany(s, QStringLiteral("kiv_demo"), relay.port(), QStringLiteral("demo"), QStringLiteral("demo"));
    TdmCon dm;
    session::LoginAttempt login(dm);
    ASSERT_EQ(attempt(login, s), QString());
    EXPECT_EQ(relay.acceptedCount(), 1) << "the three company queries on one connection";
    ASSERT_TRUE(dm.conKiv.isConnected());
    ASSERT_EQ(attempt(login, s), QString());
    EXPECT_EQ(relay.acceptedCount(), 1) << "a second attempt on the kept connection";

    // The server ends the session (an administrator, a restart): the next attempt opens it again,
    // without an error.
    const QString pid = dm.conKiv.execute("select pg_backend_pid()").text(0, 0);
    pg::Connection admin(test::testSettings(QStringLiteral("kiv_demo")));
    admin.execute("select pg_terminate_backend($1::int)", {pid});
    for (int i = 0; i < 500 && admin.execute("select count(*) from pg_stat_activity where pid = $1::int", {pid})
                                       .text(0, 0) != QLatin1String("0");
         ++i)
        QTest::qWait(10);
    ASSERT_EQ(attempt(login, s), QString());
    EXPECT_EQ(relay.acceptedCount(), 2);
    EXPECT_EQ(dm.glUser, QStringLiteral("demo"));

    // Idle for the configured while (short here): closed, and the server's session ends with it; so is
    // a connection kept for the work windows' commands.
    const QString reopened = dm.conKiv.execute("select pg_backend_pid()").text(0, 0);
    pg::ConnectionPool::shared().clear();
    pg::ConnectionPool::shared().borrow(dm.conKiv.settings())->execute("select 1");
    ASSERT_EQ(pg::ConnectionPool::shared().idleCount(), 1u);
    dm.setIdleClose(std::chrono::milliseconds(200));
    for (int i = 0; i < 500 && (dm.conKiv.isConnected() || pg::ConnectionPool::shared().idleCount() > 0); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(dm.conKiv.isConnected());
    EXPECT_EQ(pg::ConnectionPool::shared().idleCount(), 0u);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = admin.execute("select count(*) from pg_stat_activity where pid = $1::int", {reopened}).text(0, 0) ==
               QLatin1String("0");
        if (!gone)
            QTest::qWait(10);
    }
    EXPECT_TRUE(gone);
    ASSERT_EQ(attempt(login, s), QString());
    EXPECT_EQ(relay.acceptedCount(), 4); // the company connection three times, the kept one once
}

// A directory that does not answer: the connection opened while the dialog is shown fails after its
// connect timeout, and Login then reports that failure at once instead of connecting again (the user
// would wait two timeouts): one connection attempt, one timeout. The next Login tries again.
TEST_F(Login, ADirectoryThatDoesNotAnswerIsWaitedForOnce) {
    const auto server = test::testServer();
    test::TcpRelay relay(server->host, server->port);
    relay.setForwarding(false);
    test::writeTestConfig(relay.port());
    Scenario s;
    useDemo(s, QStringLiteral("Demo"), QStringLiteral("demo"), QStringLiteral("demo"));
    TdmCon dm;
    dm.conKivMob.setConnectTimeoutSeconds(2); // 15 s in the program
    session::LoginAttempt login(dm);
    QElapsedTimer clock;
    clock.start();
    login.prepare();
    EXPECT_NE(attempt(login, s), QString());
    EXPECT_LT(clock.elapsed(), 3500) << "one timeout of 2 s, not two";
    EXPECT_EQ(relay.acceptedCount(), 1);

    relay.setForwarding(true);
    EXPECT_EQ(attempt(login, s), QString());
    EXPECT_EQ(relay.acceptedCount(), 2);
}
