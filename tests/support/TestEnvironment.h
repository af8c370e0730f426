#pragma once
// What every test binary shares: a private home folder and the address of the test database server.
#include <optional>
#include <string>

namespace brindlo::test {

// The temporary folder that HOME and the XDG folders point at for this test process.
const std::string& privateHome();

// The PostgreSQL server that ./scripts/test starts, from BRINDLO_TEST_PGHOST, BRINDLO_TEST_PGPORT and
// BRINDLO_TEST_PGPASSWORD (password of the database user `kiv`). Empty when they are not set; database
// tests then skip with GTEST_SKIP.
struct TestServer {
    std::string host;
    int port = 0;
    std::string password;
};
std::optional<TestServer> testServer();

} // namespace brindlo::test

// Skips the current test when no test database server is configured.
#define BRINDLO_REQUIRE_TEST_SERVER()                                                                        \
    do {                                                                                                     \
        if (!::brindlo::test::testServer())                                                                  \
            GTEST_SKIP() << "no test PostgreSQL server (run ./scripts/test)";                                \
    } while (0)
