#pragma once
// Runs the built brindlo-cli (through QProcess, on Linux and Windows alike) with a given environment,
// arguments and standard input, and collects its exit code, standard output and standard error; or
// interrupts it once it is busy, as its user's Ctrl+C or a request to end it would.
#include "tests/support/Wine.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <map>
#include <optional>
#else
#include <csignal>
#endif

namespace brindlo::test {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    std::string lastErrorLine() const {
        std::string text = err;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t nl = text.rfind('\n');
        return nl == std::string::npos ? text : text.substr(nl + 1);
    }
};

// How a running tool is interrupted.
enum class Interrupt {
    CtrlC,      // Linux: SIGINT; Windows: the console's CTRL_C_EVENT
    EndRequest, // Linux: SIGTERM; Windows: CTRL_BREAK_EVENT
    Nothing,    // not interrupted: `busy` itself does to the tool's world what the test needs
};

inline const char* interruptName(Interrupt how) {
#ifdef _WIN32
    return how == Interrupt::CtrlC ? "CTRL_C_EVENT" : "CTRL_BREAK_EVENT";
#else
    return how == Interrupt::CtrlC ? "SIGINT" : "SIGTERM";
#endif
}

// The interrupts a test can send here. Wine 8's console server generates CTRL_C_EVENT only
// (GenerateConsoleCtrlEvent answers CTRL_BREAK_EVENT with "not implemented"): under Wine the request to
// end the tool is left to Windows itself.
inline std::vector<Interrupt> sendableInterrupts() {
#ifdef _WIN32
    if (runningUnderWine())
        return {Interrupt::CtrlC};
#endif
    return {Interrupt::CtrlC, Interrupt::EndRequest};
}

#ifdef _WIN32
// The user's regional settings of Windows made those of `locale` ("ro-RO") for as long as it lives, as
// the Region control panel makes them (SetLocaleInfo), then put back. The tool reads them from Windows:
// no environment variable of its own chooses them, unlike LC_ALL on Linux. (Under Wine the user's locale
// follows the Unix LC_ALL/LANG that Wine itself was started with, and a variable in the environment that
// a Windows program hands its child does not change it: Wine makes the child's Unix environment from its
// own, not from that block.)
class UserRegionalSettings {
public:
    explicit UserRegionalSettings(const std::wstring& locale) {
        for (LCTYPE type : kTypes) {
            m_saved[type] = read(LOCALE_NAME_USER_DEFAULT, type);
            const std::wstring value = read(locale.c_str(), type | LOCALE_NOUSEROVERRIDE);
            EXPECT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, type, value.c_str())) << GetLastError();
        }
    }
    ~UserRegionalSettings() {
        for (const auto& [type, value] : m_saved)
            SetLocaleInfoW(LOCALE_USER_DEFAULT, type, value.c_str());
    }
    UserRegionalSettings(const UserRegionalSettings&) = delete;
    UserRegionalSettings& operator=(const UserRegionalSettings&) = delete;

private:
    // What the tool reads (platform/RegionalSettings.cpp).
    static constexpr LCTYPE kTypes[] = {LOCALE_SDECIMAL, LOCALE_STHOUSAND, LOCALE_SSHORTDATE,
                                        LOCALE_STIMEFORMAT};
    static std::wstring read(const wchar_t* locale, LCTYPE type) {
        wchar_t buffer[128];
        const int n = GetLocaleInfoEx(locale, type, buffer, 128);
        return n > 1 ? std::wstring(buffer, size_t(n - 1)) : std::wstring();
    }
    std::map<LCTYPE, std::wstring> m_saved;
};
#endif

class CliTestBase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const std::string& name) const {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // env: "NAME=value" to set, "-NAME" to remove from the environment; input: standard input (none:
    // empty). LC_ALL names the regional settings of the run: on Windows they are made the user's for
    // the run (UserRegionalSettings), "C" leaving the user's as they are.
    CliRun runWith(const std::vector<std::string>& env, const std::vector<std::string>& args,
                   const std::string* input = nullptr) const {
        return execute(env, args, input, nullptr, Interrupt::CtrlC);
    }

    // The tool started as runWith does, then interrupted (`how`) once `busy` says that it has reached
    // the point to interrupt; then left to end.
    CliRun runInterrupted(const std::vector<std::string>& env, const std::vector<std::string>& args,
                          Interrupt how, const std::function<bool()>& busy) const {
        return execute(env, args, nullptr, &busy, how);
    }

    CliRun run(const std::string& locale, const std::vector<std::string>& args) const {
        return runWith({"LC_ALL=" + locale}, args);
    }

private:
    CliRun execute(const std::vector<std::string>& env, const std::vector<std::string>& args,
                   const std::string* input, const std::function<bool()>* busy, Interrupt how) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        std::string locale;
        for (const std::string& e : env) {
            if (e.front() == '-') {
                environment.remove(QString::fromStdString(e.substr(1)));
                continue;
            }
            const size_t eq = e.find('=');
            environment.insert(QString::fromStdString(e.substr(0, eq)),
                               QString::fromStdString(e.substr(eq + 1)));
            if (e.substr(0, eq) == "LC_ALL")
                locale = e.substr(eq + 1);
        }
#ifdef _WIN32
        // "ro_RO.UTF-8" names the Windows locale "ro-RO"; "C" and "C.UTF-8" none.
        std::optional<UserRegionalSettings> regional;
        const std::string language = locale.substr(0, locale.find('.'));
        if (!language.empty() && language != "C" && language != "POSIX") {
            std::wstring name(language.begin(), language.end());
            std::replace(name.begin(), name.end(), L'_', L'-');
            regional.emplace(name);
        }
#endif
        QStringList arguments;
        for (const std::string& a : args)
            arguments << QString::fromStdString(a);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(QString::fromUtf8(BRINDLO_CLI_PATH));
        process.setArguments(arguments);
#ifdef _WIN32
        // A hidden console of the tool's own: its console events are the tool's alone (CTRL_C_EVENT
        // reaches every process on a console), and none of the test's shows a window.
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
            a->flags = (a->flags & ~DWORD(CREATE_NEW_CONSOLE | DETACHED_PROCESS)) | CREATE_NO_WINDOW;
        });
#endif
        process.start();
        CliRun r;
        if (!process.waitForStarted(60000)) {
            ADD_FAILURE() << "cannot start " << BRINDLO_CLI_PATH << ": "
                          << process.errorString().toStdString();
            return r;
        }
        if (input)
            process.write(input->data(), qint64(input->size()));
        process.closeWriteChannel();
        if (busy) {
            // Until the tool is busy (or has ended); waiting on it meanwhile drains its output.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool reached = false;
            while (!reached && process.state() == QProcess::Running &&
                   std::chrono::steady_clock::now() < deadline)
                reached = (*busy)() || process.waitForFinished(20);
            EXPECT_TRUE(reached) << "the tool never got busy";
            if (process.state() == QProcess::Running && how != Interrupt::Nothing)
                interrupt(process, how);
        }
        if (!process.waitForFinished(120000)) {
            ADD_FAILURE() << "brindlo-cli still runs after 2 minutes: killed";
            process.kill();
            process.waitForFinished();
        }
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
#ifdef _WIN32
        // Standard error stays in text mode on Windows, as a console program's messages are: its lines
        // end in "\r\n" there.
        for (size_t at = r.err.find("\r\n"); at != std::string::npos; at = r.err.find("\r\n", at))
            r.err.erase(at, 1);
#endif
        return r;
    }

    static void interrupt(const QProcess& process, Interrupt how) {
#ifdef _WIN32
        // Attached to the tool's console by a program of its own (a process has one console at a time).
        QProcess control;
        control.start(QString::fromUtf8(BRINDLO_CONSOLE_CONTROL_PATH),
                      {QString::fromLatin1(how == Interrupt::CtrlC ? "ctrl-c" : "ctrl-break"),
                       QString::number(process.processId())});
        const bool ended = control.waitForFinished(60000);
        EXPECT_TRUE(ended && control.exitStatus() == QProcess::NormalExit && control.exitCode() == 0)
            << interruptName(how) << ": " << control.readAllStandardError().toStdString();
#else
        ::kill(pid_t(process.processId()), how == Interrupt::CtrlC ? SIGINT : SIGTERM);
#endif
    }

    QTemporaryDir m_dir;
};

} // namespace brindlo::test
