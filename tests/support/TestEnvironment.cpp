#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace brindlo::test {

namespace {
std::string g_home;
}

const std::string& privateHome() {
    return g_home;
}

void setPrivateHome(const std::string& folder) {
    g_home = folder;
}

std::optional<TestServer> testServer() {
    const char* host = std::getenv("BRINDLO_TEST_PGHOST");
    const char* port = std::getenv("BRINDLO_TEST_PGPORT");
    const char* password = std::getenv("BRINDLO_TEST_PGPASSWORD");
    if (!host || !port || !password || !*host || !*port)
        return std::nullopt;
    return TestServer{host, std::atoi(port), password};
}

} // namespace brindlo::test
