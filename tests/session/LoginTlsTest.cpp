// The login's TLS: both connections verify their server against the configured authority, a company
// database or a directory without SSL is refused with the setting that would accept it, and a
// directory that another authority vouches for never sees the query (nor, so, the password).
#include "session/LoginAttempt.h"
#include "session/u_dmCon.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/TcpRelay.h"

#include <gtest/gtest.h>

using namespace brindlo;
using brindlo::session::LoginInput;

namespace {

class LoginTls : public ::testing::Test {
protected:
    void SetUp() override {
        BRINDLO_REQUIRE_TEST_SERVER_AUTHORITY();
        const auto server = *test::testServer();
        relay = std::make_unique<test::TcpRelay>(server.host, server.port);
        relay->setRefuseTls(true);
    }

    // One attempt as demo / demo of `company`; the error's message, or empty on success.
    static QString attempt(TdmCon& dm, const QString& company) {
        session::LoginAttempt login(dm);
        try {
            login.run({company, QStringLiteral("demo"), QStringLiteral("demo")}, QStringLiteral("Brindlo"),
                      {});
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    std::unique_ptr<test::TcpRelay> relay;
};

} // namespace

TEST_F(LoginTls, BothConnectionsVerifyTheirServerWithTheConfiguredAuthority) {
    test::writeTestConfig();
    TdmCon dm;
    EXPECT_EQ(attempt(dm, QStringLiteral("Demo")), QString());
    const QString authority = QString::fromStdString(test::testServer()->sslRootCert);
    for (pg::Connection* connection : {&dm.conKivMob, &dm.conKiv}) {
        EXPECT_EQ(connection->settings().sslMode, pg::SslMode::VerifyFull);
        EXPECT_EQ(connection->settings().sslRootCert, authority);
        EXPECT_TRUE(test::sslInUse(*connection));
    }
}

TEST_F(LoginTls, ACompanyDatabaseWithoutSslIsRefusedUnlessKivSaysPrefer) {
    const QString company = test::uniqueName(QStringLiteral("Firma fara SSL"));
    test::DirectoryRow row(company, QStringLiteral("127.0.0.1"), relay->port(), QStringLiteral("kiv_demo"));

    const QString config = test::writeTestConfig();
    TdmCon dm;
    EXPECT_EQ(
        attempt(dm, company),
        QStringLiteral("Conexiunea cu serverul 127.0.0.1:%1 nu este criptata: serverul nu accepta SSL, iar "
                       "sslmode=verify-full cere o conexiune criptata. Conexiunea a fost refuzata, ca "
                       "parolele sa nu treaca necriptate prin retea. Daca serverul firmei nu poate folosi "
                       "SSL si reteaua pana la el este de incredere, scrieti sslmode=prefer in sectiunea "
                       "[kiv] a fisierului de configurare %2.")
            .arg(relay->port())
            .arg(config));
    EXPECT_TRUE(dm.glUser.isEmpty());
    EXPECT_GE(relay->refusedTlsCount(), 1);

    // Without an authority (the last value of a key counts) the default is require, refused the same way.
    test::writeTestConfig(std::nullopt, {"sslrootcert=\n", "sslrootcert=\n"});
    EXPECT_TRUE(attempt(dm, company).contains(QStringLiteral("sslmode=require cere o conexiune criptata")));

    // The documented way to accept it; the directory is still verified.
    test::writeTestConfig(std::nullopt, {"", "sslmode=prefer\n"});
    EXPECT_EQ(attempt(dm, company), QString());
    EXPECT_EQ(dm.glUser, QStringLiteral("demo"));
    EXPECT_EQ(dm.conKiv.settings().sslMode, pg::SslMode::Prefer);
    EXPECT_FALSE(test::sslInUse(dm.conKiv));
    EXPECT_EQ(dm.conKivMob.settings().sslMode, pg::SslMode::VerifyFull);
}

TEST_F(LoginTls, ADirectoryWithoutSslOrVouchedForByAnotherAuthorityIsRefused) {
    const QString config = test::writeTestConfig(relay->port());
    TdmCon dm;
    const QString plain = attempt(dm, QStringLiteral("Demo"));
    EXPECT_TRUE(plain.startsWith(
        QStringLiteral("Conexiunea cu serverul 127.0.0.1:%1 nu este criptata: ").arg(relay->port())))
        << plain.toStdString();
    EXPECT_TRUE(plain.endsWith(QStringLiteral("sslmode=prefer in sectiunea [directory] a fisierului de "
                                              "configurare %1 ar accepta o conexiune necriptata.")
                                   .arg(config)))
        << plain.toStdString();

    const QString other =
        test::otherAuthority(QString::fromStdString(test::privateHome()) + QStringLiteral("/directory-ca"));
    test::writeTestConfig(std::nullopt, {"sslrootcert=" + other.toStdString() + "\n", ""});
    TdmCon fresh;
    const QString unverified = attempt(fresh, QStringLiteral("Demo"));
    EXPECT_TRUE(unverified.startsWith(
        QStringLiteral(
            "Identitatea serverului %1:%2 nu a putut fi verificata cu certificatul de autoritate %3 "
            "(sslmode=verify-full); conexiunea a fost refuzata.\n")
            .arg(QString::fromStdString(test::testServer()->host))
            .arg(test::testServer()->port)
            .arg(other)))
        << unverified.toStdString();
    EXPECT_FALSE(fresh.conKivMob.isConnected());
    EXPECT_EQ(fresh.conKiv.settings().database, QStringLiteral("kiv1")); // the directory said nothing
}
