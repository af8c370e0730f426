#include "platform/Terminal.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#else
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

std::optional<std::string> readLine() {
    std::string line;
    if (!std::getline(std::cin, line) && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> readLineWithoutEcho(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    std::optional<std::string> line;
    {
        const EchoOff echoOff;
        line = readLine();
    }
#ifdef _WIN32
    std::fputs("\n", stderr); // the console does not echo the line end either
#endif
    return line;
}

} // namespace brindlo::platform
