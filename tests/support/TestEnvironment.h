#pragma once
// What every test binary shares: a private home folder and the address of the test database server.
#include <optional>
#include <string>
#include <utility>

namespace brindlo::test {

// The temporary folder that HOME and the XDG folders point at for this test process.
const std::string& privateHome();

// The PostgreSQL server that ./scripts/test starts, from BRINDLO_TEST_PGHOST, BRINDLO_TEST_PGPORT and
// BRINDLO_TEST_PGPASSWORD (password of the database user `kiv`). Empty when they are not set; database
// tests then skip with GTEST_SKIP. BRINDLO_TEST_PGSSLROOTCERT, when set, is the certificate of the
// authority that signed the server's certificate: connections then verify it (verify-full).
struct TestServer {
    std::string host;
    int port = 0;
    std::string password;
    std::string sslRootCert; // empty: not known, the connections only require SSL
};
std::optional<TestServer> testServer();

// The text of a configuration file (Brindlo.ini) for the test server: the directory at its host and
// `port`, the password of `kiv`, and sslrootcert in both sections when the server's authority is known.
// `extra` is added at the end of each section: extra.first to [directory], extra.second to [kiv].
std::string testConfigText(const TestServer& server, int port,
                           const std::pair<std::string, std::string>& extra = {});

} // namespace brindlo::test

// Skips the current test when no test database server is configured.
#define BRINDLO_REQUIRE_TEST_SERVER()                                                                        \
    do {                                                                                                     \
        if (!::brindlo::test::testServer())                                                                  \
            GTEST_SKIP() << "no test PostgreSQL server (run ./scripts/test)";                                \
    } while (0)

// Skips the current test unless the test database server and the authority that signed its certificate
// are known.
#define BRINDLO_REQUIRE_TEST_SERVER_AUTHORITY()                                                              \
    do {                                                                                                     \
        BRINDLO_REQUIRE_TEST_SERVER();                                                                       \
        if (::brindlo::test::testServer()->sslRootCert.empty())                                              \
            GTEST_SKIP()                                                                                     \
                << "the test server's certificate authority is not known (BRINDLO_TEST_PGSSLROOTCERT)";      \
    } while (0)
