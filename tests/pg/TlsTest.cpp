// TLS of a connection against the real test server: its certificate verified against the authority
// that signed it, refused with any other, and a server without SSL (a relay that answers the SSL
// request with 'N') refused unless the sslmode accepts a plain connection.
#include "pg/SslRequest.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/TcpRelay.h"

#include <gtest/gtest.h>

using namespace brindlo;
using namespace brindlo::pg;
using brindlo::test::messageOf;

namespace {

// Each test runs only once the macro has let it through, and keeps in `authority` the path of the
// certificate of the authority that signed the test server's certificate; the accepted cases
// verify against that file.
class Tls : public ::testing::Test {
protected:
    void SetUp() override {
        BRINDLO_REQUIRE_TEST_SERVER_AUTHORITY();
        authority = QString::fromStdString(test::testServer()->sslRootCert);
    }
    QString authority;
};

} // namespace

TEST_F(Tls, TheServerIsAcceptedOnlyWithTheAuthorityThatSignedItsCertificate) {
    // A fresh authority, made under the test's private home, that signed nothing of the server's;
    // every case that uses it must be refused.
    const QString other =
        test::otherAuthority(QString::fromStdString(test::privateHome()) + QStringLiteral("/ca"));
    const int port = test::testServer()->port;
    struct Case {
        const char* host;
        SslMode mode;
        QString rootCert; // empty: none (libpq's default file, absent in the test's home)
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.1", SslMode::VerifyFull, authority, true},
        {"localhost", SslMode::VerifyFull, authority, true},
        {"127.0.0.1", SslMode::VerifyCa, authority, true},
        {"127.0.0.1", SslMode::Require, {}, true}, // encrypted, the server unverified
        {"127.0.0.1", SslMode::VerifyFull, other, false},
        {"localhost", SslMode::VerifyCa, other, false},
        {"127.0.0.1", SslMode::Require, other, false}, // libpq verifies whenever it has an authority
        {"127.0.0.1", SslMode::VerifyFull, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + sslModeName(c.mode).toStdString() + " " +
                     c.rootCert.toStdString());
        // Only the host, the sslmode and the root certificate vary from case to case; the rest
        // comes from testSettings for kiv_mob.
        ConnectionSettings settings = test::testSettings(QStringLiteral("kiv_mob"));
        settings.server = QString::fromLatin1(c.host);
        settings.sslMode = c.mode;
        settings.sslRootCert = c.rootCert;
        Connection connection(settings);
        if (c.accepted) {
            EXPECT_TRUE(test::sslInUse(connection));
            continue;
        }
        // NotEncryptedError is caught first and counted as a failure: every refusal here must come
        // from certificate verification, not from a server without SSL.
        try {
            connection.connect();
            ADD_FAILURE() << "connected";
        } catch (const NotEncryptedError& e) {
            ADD_FAILURE() << e.what();
        } catch (const ConnectionError& e) {
            const QString expected =
                QStringLiteral("Identitatea serverului %1:%2 nu a putut fi verificata cu certificatul de "
                               "autoritate %3 (sslmode=%4); conexiunea a fost refuzata.\n")
                    .arg(QString::fromLatin1(c.host))
                    .arg(port)
                    .arg(c.rootCert.isEmpty() ? QStringLiteral("fisierul implicit al libpq") : c.rootCert,
                         sslModeName(c.mode));
            EXPECT_TRUE(e.message().startsWith(expected)) << e.what();
        }
        // Whatever the refusal, the connection must not be left connected.
        EXPECT_FALSE(connection.isConnected());
    }
}

TEST_F(Tls, AServerWithoutSslIsRefusedUnlessTheModeAcceptsAPlainConnection) {
    const auto server = *test::testServer();
    // The relay stands between the client and the real server and, with setRefuseTls, answers the
    // SSL request with 'N'.
    test::TcpRelay relay(server.host, server.port);
    relay.setRefuseTls(true);
    struct Case {
        SslMode mode;
        QString rootCert;
        bool refused;
    };
    // Prefer falls back to a plain connection whether or not an authority is given, and Disable
    // never asks for SSL; the other three modes must refuse.
    const Case cases[] = {
        {SslMode::Require, {}, true},           {SslMode::VerifyCa, authority, true},
        {SslMode::VerifyFull, authority, true}, {SslMode::Prefer, authority, false},
        {SslMode::Prefer, {}, false},           {SslMode::Disable, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sslModeName(c.mode).toStdString());
        ConnectionSettings settings = test::testSettings(QStringLiteral("kiv_mob"));
        settings.server = QStringLiteral("127.0.0.1");
        settings.port = relay.port();
        settings.sslMode = c.mode;
        settings.sslRootCert = c.rootCert;
        // The advice must appear at the end of the refusal message, as the exact comparison below
        // checks.
        settings.notEncryptedAdvice = QStringLiteral("Sfatul conexiunii.");
        Connection connection(settings);
        if (!c.refused) {
            EXPECT_FALSE(test::sslInUse(connection));
            continue;
        }
        try {
            connection.connect();
            ADD_FAILURE() << "connected";
        } catch (const NotEncryptedError& e) {
            // Unlike the verification refusal, this message is compared whole: the relay's port,
            // the mode's name and the advice.
            EXPECT_EQ(
                e.message(),
                QStringLiteral("Conexiunea cu serverul 127.0.0.1:%1 nu este criptata: serverul nu accepta "
                               "SSL, iar sslmode=%2 cere o conexiune criptata. Conexiunea a fost "
                               "refuzata, ca parolele sa nu treaca necriptate prin retea. Sfatul "
                               "conexiunii.")
                    .arg(relay.port())
                    .arg(sslModeName(c.mode)));
        }
    }

    // The question that tells the two refusals apart.
    EXPECT_EQ(serverSpeaksSsl(QStringLiteral("127.0.0.1"), relay.port(), 5000), std::optional<bool>(false));
    // Against the real server the answer is true.
    EXPECT_EQ(serverSpeaksSsl(QString::fromStdString(server.host), server.port, 5000),
              std::optional<bool>(true));
    // Where nothing listens, the question has no answer at all: nullopt rather than false.
    EXPECT_EQ(serverSpeaksSsl(QStringLiteral("127.0.0.1"), test::unusedPort(), 5000), std::nullopt);
}
