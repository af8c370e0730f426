// main() of every test binary: a QApplication, or for the libraries without widgets
// (BRINDLO_TEST_CORE_ONLY) a QCoreApplication.
#include "tests/support/TestEnvironment.h"

#if defined(_WIN32) && !defined(BRINDLO_TEST_CORE_ONLY)
#include "platform/AppDataFolders.h"
#endif

#ifdef BRINDLO_TEST_CORE_ONLY
#include <QCoreApplication>
#else
#include <QApplication>
#endif
#include <QtGlobal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace brindlo::test {
void setPrivateHome(const std::string& folder);
}

namespace {

// A new folder of this process's own under the temporary folder (as mkdtemp, on every platform).
std::filesystem::path freshFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "brindlo-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xffffffffffffULL));
        std::error_code error;
        if (std::filesystem::create_directory(base / name, error)) {
            std::filesystem::permissions(base / name, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return base / name;
        }
    }
    return {};
}

void setVariable(const char* name, const std::filesystem::path& value) {
    qputenv(name, QByteArray::fromStdString(value.string()));
}

} // namespace

int main(int argc, char** argv) {
    // A fresh home for this process, so that nothing a test writes reaches the real user's folders,
    // nor what one test program leaves (a grid's saved layout) the next.
    const std::filesystem::path home = freshFolder();
    if (home.empty())
        return 2;
    for (const char* sub : {"config", "data", "cache", "share", "xdg"})
        std::filesystem::create_directories(home / sub);
    setVariable("HOME", home);
    setVariable("XDG_CONFIG_HOME", home / "config");
    setVariable("XDG_DATA_HOME", home / "data");
    setVariable("XDG_CACHE_HOME", home / "cache");
    setVariable("XDG_DATA_DIRS", home / "share");
    setVariable("XDG_CONFIG_DIRS", home / "xdg"); // the machine's configuration: never the real /etc/xdg
    setVariable("XDG_STATE_HOME", home / "state");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    brindlo::test::setPrivateHome(home.generic_string());
#if defined(_WIN32) && !defined(BRINDLO_TEST_CORE_ONLY)
    // Windows keeps them in the known folders of the profile, which the variables above do not move.
    for (const char* sub : {"roaming", "public"})
        std::filesystem::create_directories(home / sub);
    brindlo::platform::overrideAppDataFolders(QString::fromStdWString((home / "roaming").wstring()),
                                              QString::fromStdWString((home / "public").wstring()));
#endif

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
