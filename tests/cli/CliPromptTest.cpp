// brindlo-cli's password prompt on a terminal: Ctrl+C or a request to end the tool while the password is
// being typed ends the command at once with the cancelled status, the terminal's echo back on and no
// login attempted with what was typed. No database needed: the directory is a listening socket that no
// one may connect to. On Linux the terminal is a pseudo-terminal and the request SIGTERM; on Windows the
// tool runs on a console of its own, which a helper program (console-control) attaches to, reads and
// types on, and the request is the console's Ctrl+Break (which Wine cannot send: sendableInterrupts).
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <QTcpServer>
#else
#include <csignal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The configuration of a directory at `port`, which the test listens on and never answers.
std::string writeConfig(const QTemporaryDir& dir, int port) {
    const std::string config = dir.filePath(QStringLiteral("Brindlo.ini")).toStdString();
    std::ofstream(config) << "[directory]\nhost=127.0.0.1\nport=" << port
                          << "\nsslmode=disable\n[kiv]\npassword=p\nsslmode=disable\n";
    return config;
}

#ifdef _WIN32

TEST(CliPrompt, CtrlCOrCtrlBreakAtThePasswordPromptCancelsAtOnceWithTheEchoBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTcpServer directory;
    ASSERT_TRUE(directory.listen(QHostAddress::LocalHost));
    const std::string config = writeConfig(dir, directory.serverPort());

    // The login alone, and an import, which watches for Ctrl+C to cancel its server call. Ctrl+C typed on
    // the console, and the events a program sends (under Wine CTRL_C_EVENT only: see
    // sendableInterrupts).
    const std::string report = dir.filePath(QStringLiteral("report.xlsx")).toStdString();
    struct Case {
        const char* how; // console-control's name of the interrupt
        const char* command;
    };
    std::vector<Case> cases = {
        {"key-ctrl-c", "login"}, {"key-ctrl-c", "import-checkout"}, {"ctrl-c", "login"}};
    if (brindlo::test::sendableInterrupts().size() > 1)
        cases.insert(cases.end(), {{"ctrl-break", "login"}, {"ctrl-break", "import-checkout"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " at the prompt of " + c.command);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BRINDLO_CONFIG"), QString::fromStdString(config));
        environment.remove(QStringLiteral("BRINDLO_PASSWORD"));
        QStringList args{QString::fromLatin1(c.command), QStringLiteral("--company"), QStringLiteral("Demo"),
                         QStringLiteral("--user"), QStringLiteral("demo")};
        if (std::string(c.command) != "login")
            args << QString::fromStdString(report);
        QProcess tool;
        tool.setProcessEnvironment(environment);
        // A hidden console of its own, which its standard streams are (none redirected).
        tool.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
            a->flags = (a->flags & ~DWORD(CREATE_NEW_CONSOLE | DETACHED_PROCESS)) | CREATE_NO_WINDOW;
            a->startupInfo->dwFlags &= ~DWORD(STARTF_USESTDHANDLES);
        });
        tool.start(QString::fromUtf8(BRINDLO_CLI_PATH), args);
        ASSERT_TRUE(tool.waitForStarted(60000)) << tool.errorString().toStdString();

        QProcess control;
        control.start(QString::fromUtf8(BRINDLO_CONSOLE_CONTROL_PATH),
                      {QStringLiteral("prompt"), QString::number(tool.processId()),
                       QStringLiteral("Parola pentru demo la Demo:"), QStringLiteral("hal"),
                       QString::fromLatin1(c.how)});
        const bool controlEnded = control.waitForFinished(90000);
        const std::string seen = control.readAllStandardOutput().toStdString();
        EXPECT_TRUE(controlEnded && control.exitCode() == 0) << control.readAllStandardError().toStdString();
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished();
        }
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 4) << seen;
        EXPECT_NE(seen.find("echo during: off"), std::string::npos)
            << "the prompt turns the echo off: " << seen;
        EXPECT_NE(seen.find("echo after: on"), std::string::npos) << "the echo is back: " << seen;
        EXPECT_NE(seen.find("Comanda a fost anulata. Nu s-a salvat nimic in baza de date."),
                  std::string::npos)
            << seen;
        EXPECT_EQ(seen.find("hal"), std::string::npos) << "nothing typed is shown: " << seen;
        // A console that does not take terminal sequences would show them as text.
        EXPECT_EQ(seen.find('\x1b'), std::string::npos) << "no escape sequence is shown: " << seen;
        EXPECT_FALSE(directory.waitForNewConnection(0)) << "no login was attempted";
    }
}

#else

// A TCP socket listening on a free port of 127.0.0.1, which accepts nothing: a connection made to it
// waits in its backlog, where pendingConnection() sees it.
class ListeningSocket {
public:
    ListeningSocket() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 8) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
    }
    ~ListeningSocket() { ::close(m_fd); }
    int port() const { return m_port; }
    bool pendingConnection() const {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Reads what the child wrote to the terminal until `until` appears or the child's side closes; a
// guard of 30 s ends the wait on a child that hangs (the test then fails on what it shows).
std::string readUntil(int master, const std::string& until, std::string& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO: the child's side is closed
        seen.append(buffer, size_t(got));
    }
    return seen;
}

// The child's exit status, or -1 when it was killed by a signal or still ran after the guard (then
// it is killed).
int waitForExit(pid_t pid, int& signal) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            signal = SIGKILL;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliPrompt, CtrlCOrSigtermAtThePasswordPromptCancelsAtOnceWithTheEchoBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ListeningSocket directory;
    const std::string config = writeConfig(dir, directory.port());

    // The login alone, and an import, which watches for Ctrl+C to cancel its server call.
    const std::string report = dir.filePath(QStringLiteral("report.xlsx")).toStdString();
    const struct {
        const char* how;
        bool sigterm; // else Ctrl+C typed on the terminal
        const char* command;
    } cases[] = {{"Ctrl+C", false, "login"},
                 {"SIGTERM", true, "login"},
                 {"Ctrl+C", false, "import-checkout"},
                 {"SIGTERM", true, "import-checkout"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " at the prompt of " + c.command);
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("BRINDLO_CONFIG", config.c_str(), 1);
            ::unsetenv("BRINDLO_PASSWORD");
            ::setenv("LC_ALL", "C.UTF-8", 1);
            if (std::string(c.command) == "login")
                ::execl(BRINDLO_CLI_PATH, "brindlo-cli", "login", "--company", "Demo", "--user", "demo", nullptr);
            else
                ::execl(BRINDLO_CLI_PATH, "brindlo-cli", c.command, "--company", "Demo", "--user", "demo",
                        report.c_str(), nullptr);
            ::_exit(127);
        }
        std::string seen;
        readUntil(master, "Parola pentru demo la Demo: ", seen);
        ASSERT_NE(seen.find("Parola pentru demo la Demo: "), std::string::npos) << seen;
        termios during{};
        ASSERT_EQ(::tcgetattr(master, &during), 0);
        EXPECT_FALSE(during.c_lflag & ECHO) << "the prompt turns the echo off";

        ASSERT_EQ(::write(master, "hal", 3), 3); // half a password, no Enter
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the terminal hand it over
        if (c.sigterm)
            ::kill(pid, SIGTERM);
        else
            ASSERT_EQ(::write(master, "\x03", 1), 1);

        readUntil(master, "Nu s-a salvat nimic in baza de date.", seen);
        int signal = 0;
        const int status = waitForExit(pid, signal);
        EXPECT_EQ(status, 4) << "signal " << signal << "; terminal:\n" << seen;
        EXPECT_NE(seen.find("Comanda a fost anulata. Nu s-a salvat nimic in baza de date."), std::string::npos)
            << seen;
        EXPECT_EQ(seen.find("hal"), std::string::npos) << "nothing typed is shown: " << seen;
        termios after{};
        ASSERT_EQ(::tcgetattr(master, &after), 0);
        EXPECT_TRUE(after.c_lflag & ECHO) << "the echo is back";
        EXPECT_FALSE(directory.pendingConnection()) << "no login was attempted";
        ::close(master);
    }
}

#endif

} // namespace
