/*
 * Turns SIGINT and SIGTERM, or the Windows console's Ctrl+C, Ctrl+Break and close events, into a
 * call of the watch's callback through the State that g_state points at. On POSIX the signal
 * handler only writes a byte into a pipe. A reader thread started by the constructor reads that
 * byte, sets the flag and calls the callback. A zero byte written by the destructor ends that
 * thread. On Windows the console handler does both on a thread Windows provides.
 */
#include "platform/InterruptSignal.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace brindlo::platform {

// Held through a shared_ptr, so the reader thread's reference to it stays valid until the
// destructor has joined that thread.
struct InterruptWatch::State {
    std::function<void()> onInterrupt;
    std::atomic<bool> interrupted{false};
#ifndef _WIN32
    int pipe[2] = {-1, -1};
    std::thread reader;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
#endif
};

namespace {
// The one watch that signals reach (a console program watches one command at a time).
std::atomic<InterruptWatch::State*> g_state{nullptr};
} // namespace

#ifdef _WIN32

namespace {
BOOL WINAPI consoleHandler(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (InterruptWatch::State* state = g_state.load()) {
            state->interrupted = true;
            state->onInterrupt(); // Windows calls the handler on a thread of its own
            // TRUE tells Windows the event is handled, so the process is not ended by default;
            // with no watch, FALSE leaves the default in place.
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt) : m_state(std::make_shared<State>()) {
    m_state->onInterrupt = std::move(onInterrupt);
    g_state = m_state.get();
    SetConsoleCtrlHandler(consoleHandler, TRUE);
}

InterruptWatch::~InterruptWatch() {
    SetConsoleCtrlHandler(consoleHandler, FALSE);
    g_state = nullptr;
}

#else

namespace {
// Async-signal-safe: one byte into the pipe, read by the watch's thread.
void onSignal(int) {
    // write may change errno, and the code the signal interrupted may be about to read it.
    const int saved = errno;
    if (InterruptWatch::State* state = g_state.load()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(state->pipe[1], &byte, 1);
    }
    errno = saved;
}
} // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt) : m_state(std::make_shared<State>()) {
    State& state = *m_state;
    state.onInterrupt = std::move(onInterrupt);
    if (::pipe(state.pipe) != 0)
        return; // no watch: the signals keep their default handling
    ::fcntl(state.pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(state.pipe[1], F_SETFD, FD_CLOEXEC);
    state.reader = std::thread([&state] {
        char byte = 0;
        for (;;) {
            const ssize_t got = ::read(state.pipe[0], &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            // A signal writes 1; only the destructor writes 0.
            if (got <= 0 || byte == 0)
                return; // 0: the watch ends
            state.interrupted = true;
            state.onInterrupt();
        }
    });
    g_state = &state;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of having them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &state.previousInt);
    ::sigaction(SIGTERM, &action, &state.previousTerm);
}

InterruptWatch::~InterruptWatch() {
    State& state = *m_state;
    // When the pipe failed, no thread was started and no handler was installed, so nothing needs
    // undoing.
    if (state.pipe[0] < 0)
        return;
    ::sigaction(SIGINT, &state.previousInt, nullptr);
    ::sigaction(SIGTERM, &state.previousTerm, nullptr);
    // Cleared before the pipe closes, so a late signal finds no state and writes nothing.
    g_state = nullptr;
    const char stop = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(state.pipe[1], &stop, 1);
    state.reader.join();
    ::close(state.pipe[0]);
    ::close(state.pipe[1]);
}

#endif

bool InterruptWatch::interrupted() const {
    return m_state->interrupted;
}

} // namespace brindlo::platform
