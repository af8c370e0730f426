// main() of every test binary: a QApplication, or for the libraries without widgets
// (BRINDLO_TEST_CORE_ONLY) a QCoreApplication.
#include "tests/support/TestEnvironment.h"

#ifdef BRINDLO_TEST_CORE_ONLY
#include <QCoreApplication>
#else
#include <QApplication>
#endif
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace brindlo::test {
void setPrivateHome(const std::string& folder);
}

int main(int argc, char** argv) {
    // A fresh home for this process, so that nothing a test writes reaches the real user's folders.
    std::string pattern = (std::filesystem::temp_directory_path() / "brindlo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 2;
    const std::filesystem::path home = pattern;
    for (const char* sub : {"config", "data", "cache", "share"})
        std::filesystem::create_directories(home / sub);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_DATA_DIRS", (home / "share").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    brindlo::test::setPrivateHome(home.string());

#ifdef BRINDLO_TEST_CORE_ONLY
    QCoreApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
