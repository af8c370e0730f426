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
    const char* rootCert = std::getenv("BRINDLO_TEST_PGSSLROOTCERT");
    std::string rootCertPath = rootCert ? rootCert : "";
#ifdef _WIN32
    // Under Wine the test scripts give the Linux path ("/tmp/.../ca.crt"), which Windows reads on the
    // current drive (Wine's Z:, the Linux root). Written into a configuration file, it would be read on
    // the drive of that file's folder instead: it is given its drive here.
    if (rootCertPath.size() > 1 && rootCertPath[0] == '/' && rootCertPath[1] != '/')
        rootCertPath = std::filesystem::absolute(rootCertPath).generic_string();
#endif
    return TestServer{host, std::atoi(port), password, rootCertPath};
}

std::string testConfigText(const TestServer& server, int port,
                           const std::pair<std::string, std::string>& extra) {
    // Values in double quotes (QSettings' INI form), so that any password or path reads back whole.
    auto quoted = [](const std::string& value) {
        std::string q = "\"";
        for (char c : value) {
            if (c == '"' || c == '\\')
                q += '\\';
            q += c;
        }
        return q + '"';
    };
    const std::string rootCert =
        server.sslRootCert.empty() ? "" : "sslrootcert=" + quoted(server.sslRootCert) + "\n";
    return "[directory]\nhost=" + server.host + "\nport=" + std::to_string(port) + "\n" + rootCert +
           extra.first + "\n[kiv]\npassword=" + quoted(server.password) + "\n" + rootCert + extra.second;
}

} // namespace brindlo::test
