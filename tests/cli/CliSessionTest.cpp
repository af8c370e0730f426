// brindlo-cli login on the test server: the login's own messages, the exit statuses, and where the
// password may come from.
#include "tests/cli/CliRunner.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/support/TcpRelay.h"

#include <QDirIterator>

#include <fstream>

namespace {

using brindlo::test::CliRun;

// Each test of this fixture runs against the shared test server: SetUp first checks that the
// temporary folder exists, then requires the server, then points the configuration's directory at
// the server's port, so a test that wants another directory rewrites Brindlo.ini before it calls
// login.
class CliSession : public brindlo::test::CliTestBase {
protected:
    void SetUp() override {
        CliTestBase::SetUp();
        BRINDLO_REQUIRE_TEST_SERVER();
        writeConfig(brindlo::test::testServer()->port);
    }

    // Rewrites Brindlo.ini in full on each call. As the cases of
    // AConfigurationKeyOrValueNotAllowedExitsWithTwoBeforeAnyConnection expect, the first text of
    // `extra` ends up under [directory] and the second under [kiv]; an empty pair adds nothing.
    void writeConfig(int port, const std::pair<std::string, std::string>& extra = {}) const {
        std::ofstream ini(path("Brindlo.ini"));
        ini << brindlo::test::testConfigText(*brindlo::test::testServer(), port, extra);
    }

    // The tool with its own configuration and data folder; BRINDLO_PASSWORD only when given.
    CliRun login(std::vector<std::string> args, const char* password,
                 const std::string* input = nullptr) const {
        // XDG_DATA_HOME points into the temporary folder, so anything the tool would keep between
        // runs lands under path("data"), where LogsInOrSaysWhyNot looks for it afterwards.
        std::vector<std::string> env{"BRINDLO_CONFIG=" + path("Brindlo.ini"), "XDG_DATA_HOME=" + path("data"),
                                     "LC_ALL=C.UTF-8"};
        // A null password becomes "-BRINDLO_PASSWORD", which execute removes from the inherited
        // environment, so a variable set in the developer's own shell cannot supply a password to
        // a case that expects none.
        env.push_back(password ? std::string("BRINDLO_PASSWORD=") + password : "-BRINDLO_PASSWORD");
        args.insert(args.begin(), "login");
        return runWith(env, args, input);
    }
};

TEST_F(CliSession, LogsInOrSaysWhyNot) {
    // The second case gives BRINDLO_PASSWORD "wrong" and this text on standard input with
    // --password-stdin, and still expects status 0: the password read from standard input is the
    // one used.
    const std::string sha2Password = "parola\n";
    const struct {
        std::vector<std::string> args;
        const char* password;
        const std::string* input;
        int exitCode;
        std::string out;
        std::string lastErrorLine;
    } cases[] = {
        {{"--company", "Demo", "--user", "demo"}, "demo", nullptr, 0, "database kiv_demo\nuser demo\n", ""},
        {{"--company", "Demo SHA2", "--user", "contabil", "--password-stdin"},
         "wrong",
         &sha2Password,
         0,
         "database kiv_demo\nuser contabil\n",
         ""},
        {{"--company", "Demo", "--user", "demo"}, "parola", nullptr, 1, "", "User, Password eronate"},
        {{"--company", "demo", "--user", "demo"}, "demo", nullptr, 1, "", "Companie inexistenta"},
        {{"--company", "Demo", "--user", "demo", "--app", "Brindlotest"},
         "demo",
         nullptr,
         1,
         "",
         "Aplicatia Brindlotest nu este disponibila pentru user-ul demo"},
    };
    for (const auto& c : cases) {
        const CliRun r = login(c.args, c.password, c.input);
        // c.args[1] is the company name, which tells the cases apart in a failure message.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.lastErrorLine(), c.lastErrorLine) << c.args[1];
    }
    // The command line keeps no remembered login.
    QDirIterator files(QString::fromStdString(path("data")), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

// Nothing listens on the unused port, so the connection to the directory fails: status 3, with the
// directory's host named in standard error.
TEST_F(CliSession, AnUnreachableDirectoryExitsWithThree) {
    writeConfig(brindlo::test::unusedPort());
    const CliRun r = login({"--company", "Demo", "--user", "demo"}, "demo");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("127.0.0.1"), std::string::npos) << r.err;
}

TEST_F(CliSession, AConfigurationKeyOrValueNotAllowedExitsWithTwoBeforeAnyConnection) {
    const struct {
        std::pair<std::string, std::string> extra;
        const char* named;
    } cases[] = {
        {{"sslrotcert=/etc/ca.crt\n", ""}, "Cheia [directory] sslrotcert din fisierul de configurare "},
        {{"", "sslmode=verify_full\n"}, "Cheia [kiv] sslmode din fisierul de configurare "},
    };
    for (const auto& c : cases) {
        writeConfig(brindlo::test::unusedPort(), c.extra); // nothing listens: a connection would exit 3
        const CliRun r = login({"--company", "Demo", "--user", "demo"}, "demo");
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.out, "");
        // rfind with position 0 is a starts-with test: the last error line must begin with the
        // named key, whatever follows it.
        EXPECT_EQ(r.lastErrorLine().rfind(c.named, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(path("Brindlo.ini")), std::string::npos) << r.err;
    }
}

// The password options are refused with status 2 whatever their spelling: separate value, "=value"
// and the short -p.
TEST_F(CliSession, ThePasswordNeverComesFromAnArgument) {
    const std::vector<std::vector<std::string>> refused = {
        {"--company", "Demo", "--user", "demo", "--password", "demo"},
        {"--company", "Demo", "--user", "demo", "--password=demo"},
        {"--company", "Demo", "--user", "demo", "-p", "demo"},
    };
    for (const auto& args : refused) {
        const CliRun r = login(args, nullptr);
        // args[4] is the refused option itself, which tells the cases apart.
        EXPECT_EQ(r.exitCode, 2) << args[4];
        EXPECT_NE(r.err.find("never taken on the command line"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Standard input is no terminal here and no other source is named.
    const CliRun none = login({"--company", "Demo", "--user", "demo"}, nullptr);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("BRINDLO_PASSWORD"), std::string::npos) << none.err;
    // With a password at hand but no --user, the status is still 2 and the message names the
    // missing option.
    const CliRun noUser = login({"--company", "Demo"}, "demo");
    EXPECT_EQ(noUser.exitCode, 2);
    EXPECT_NE(noUser.err.find("--user"), std::string::npos) << noUser.err;
}

// The relay stands between the tool and the server and refuses TLS, so a company row pointing at
// the relay's port looks like a database without SSL. The first login must fail with status 3 and
// a message telling the user to set sslmode=prefer in [kiv]; after that line is added, the same
// login succeeds.
TEST_F(CliSession, ACompanyDatabaseWithoutSslIsRefusedUnlessKivSaysPrefer) {
    const auto server = *brindlo::test::testServer();
    brindlo::test::TcpRelay relay(server.host, server.port);
    relay.setRefuseTls(true);
    const QString company = brindlo::test::uniqueName(QStringLiteral("Firma CLI fara SSL"));
    brindlo::pg::Connection directory(brindlo::test::testSettings(QStringLiteral("kiv_mob")));
    directory.execute("insert into m_firma (nume_firma, ip, port, db_name, activ, m_site)"
                      " values ($1, '127.0.0.1', $2, 'kiv_demo', true, false)",
                      {company, QString::number(relay.port())});
    const std::vector<std::string> args{"--company", company.toStdString(), "--user", "demo"};

    const CliRun refused = login(args, "demo");
    EXPECT_EQ(refused.exitCode, 3) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("nu este criptata"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("sslmode=prefer in sectiunea [kiv]"), std::string::npos) << refused.err;

    // The directory stays on the server's own port; only the [kiv] section gains sslmode=prefer.
    writeConfig(server.port, {"", "sslmode=prefer\n"});
    const CliRun accepted = login(args, "demo");
    EXPECT_EQ(accepted.exitCode, 0) << accepted.err;
    EXPECT_EQ(accepted.out, "database kiv_demo\nuser demo\n");
    // The inserted company row is removed here. The EXPECT failures above do not end the test, so
    // this line runs even when they fail.
    directory.execute("delete from m_firma where nume_firma = $1", {company});
}

} // namespace
