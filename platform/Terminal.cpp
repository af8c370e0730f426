#include "platform/Terminal.h"

#include <atomic>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace brindlo::platform {

namespace {

#ifdef _WIN32
bool isTerminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

// Turns the console's echo off for as long as it lives.
class EchoOff {
public:
    EchoOff() : m_input(GetStdHandle(STD_INPUT_HANDLE)) {
        m_saved = GetConsoleMode(m_input, &m_mode) != 0;
        if (m_saved)
            SetConsoleMode(m_input, m_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~EchoOff() {
        if (m_saved)
            SetConsoleMode(m_input, m_mode);
    }

private:
    HANDLE m_input;
    DWORD m_mode = 0;
    bool m_saved = false;
};
#else
bool isTerminal(FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

class EchoOff {
public:
    EchoOff() {
        m_saved = tcgetattr(STDIN_FILENO, &m_mode) == 0;
        if (m_saved) {
            termios quiet = m_mode;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff() {
        if (m_saved)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_mode);
    }

private:
    termios m_mode{};
    bool m_saved = false;
};
#endif

} // namespace

bool stdinIsTerminal() {
    return isTerminal(stdin);
}

bool stderrIsTerminal() {
    return isTerminal(stderr);
}

void useBinaryStandardOutput() {
#ifdef _WIN32
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::optional<std::string> readLine() {
    std::string line;
    if (!std::getline(std::cin, line) && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

#ifdef _WIN32

namespace {
std::atomic<bool> g_promptInterrupted{false};

// Called by Windows on a thread of its own; TRUE: the event is handled, the program goes on.
BOOL WINAPI promptConsoleHandler(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        g_promptInterrupted = true;
        // The pending console read returns (ERROR_OPERATION_ABORTED) when Ctrl+C arrives; for the other
        // events it is cancelled.
        CancelIoEx(GetStdHandle(STD_INPUT_HANDLE), nullptr);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

std::optional<std::string> readLineWithoutEcho(const std::string& prompt) {
    g_promptInterrupted = false;
    SetConsoleCtrlHandler(promptConsoleHandler, TRUE);
    std::optional<std::string> line;
    {
        const EchoOff echoOff;
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        std::string text;
        if (std::getline(std::cin, text)) {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            line = std::move(text);
        }
    }
    SetConsoleCtrlHandler(promptConsoleHandler, FALSE);
    std::fputs("\n", stderr); // the console does not echo the line end either
    if (g_promptInterrupted) {
        std::cin.clear();
        throw PromptInterrupted();
    }
    return line;
}

#else

namespace {
// The prompt's signals: the number of the one that came, and a pipe that wakes the wait.
volatile sig_atomic_t g_promptSignal = 0;
int g_promptWake = -1;

void onPromptSignal(int signal) {
    const int saved = errno;
    g_promptSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_promptWake, &byte, 1);
    errno = saved;
}

// Ctrl+C and SIGTERM wake the prompt for as long as it lives; the handling they had comes back after.
class PromptSignals {
public:
    PromptSignals() {
        if (::pipe(m_pipe) != 0)
            return;
        for (int fd : m_pipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        g_promptSignal = 0;
        g_promptWake = m_pipe[1];
        struct sigaction action {};
        action.sa_handler = onPromptSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the wait returns
        ::sigaction(SIGINT, &action, &m_previousInt);
        ::sigaction(SIGTERM, &action, &m_previousTerm);
        m_installed = true;
    }
    ~PromptSignals() {
        if (!m_installed)
            return;
        ::sigaction(SIGINT, &m_previousInt, nullptr);
        ::sigaction(SIGTERM, &m_previousTerm, nullptr);
        g_promptWake = -1;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
    PromptSignals(const PromptSignals&) = delete;
    PromptSignals& operator=(const PromptSignals&) = delete;

    int wakeFd() const { return m_installed ? m_pipe[0] : -1; }
    bool came() const { return g_promptSignal != 0; }

private:
    int m_pipe[2] = {-1, -1};
    bool m_installed = false;
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};
} // namespace

std::optional<std::string> readLineWithoutEcho(const std::string& prompt) {
    const PromptSignals signals;
    std::string text;
    bool complete = false;
    {
        const EchoOff echoOff; // before the prompt: what is typed as soon as it shows is not echoed
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        // Byte by byte from the descriptor (a terminal hands over a line at a time), waiting on the
        // terminal and the signals' pipe together, so that a signal ends the wait at once.
        while (!signals.came()) {
            pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.wakeFd(), POLLIN, 0}};
            if (::poll(watched, signals.wakeFd() < 0 ? 1 : 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (signals.came())
                break;
            char c = 0;
            const ssize_t got = ::read(STDIN_FILENO, &c, 1);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                break; // the end of the input (or an error): no line
            if (c == '\n') {
                complete = true;
                break;
            }
            text.push_back(c);
        }
    } // the echo is back before the signals' handling is
    if (signals.came()) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
        throw PromptInterrupted();
    }
    if (!complete)
        return std::nullopt;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

#endif

} // namespace brindlo::platform
