#pragma once
// The few BSD socket calls the tests' network helpers use, on POSIX and on Winsock alike. A socket is
// kept in an int on both (Winsock's handles fit: they are kernel handles, 32 bits significant).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>

namespace brindlo::test::sockets {

#ifdef _WIN32
using Length = int;
constexpr int kNoSignal = 0;   // Winsock raises no SIGPIPE
constexpr int kCloseOnExec = 0; // Winsock handles are not inherited by default
constexpr int kShutBoth = SD_BOTH;

// Winsock wants WSAStartup before the first call; libpq does it too, but a helper may come first.
inline void start() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
inline int close(int s) { return ::closesocket(static_cast<SOCKET>(s)); }
inline int poll(pollfd* fds, std::size_t n, int timeout) { return ::WSAPoll(fds, static_cast<ULONG>(n), timeout); }
inline bool interrupted() { return false; } // Winsock calls are not interrupted by signals
inline std::string lastError() { return "Winsock error " + std::to_string(::WSAGetLastError()); }
inline int accept(int s) { return static_cast<int>(::accept(static_cast<SOCKET>(s), nullptr, nullptr)); }
inline SOCKET handle(int s) { return static_cast<SOCKET>(s); }

// A wake-up channel that poll() can wait on: Winsock polls sockets only, so a UDP socket on loopback
// connected to itself stands for the pipe (both ends are the same socket).
inline bool openWakeChannel(int ends[2]) {
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(s);
        return false;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    ends[0] = ends[1] = static_cast<int>(s);
    return true;
}
inline void signalWake(int end) {
    const char byte = 0;
    ::send(static_cast<SOCKET>(end), &byte, 1, 0);
}
inline void drainWake(int end) {
    char drain[64];
    while (::recv(static_cast<SOCKET>(end), drain, sizeof drain, 0) > 0) {
    }
}
inline void closeWakeChannel(int ends[2]) {
    ::closesocket(static_cast<SOCKET>(ends[0]));
}
#else
using Length = socklen_t;
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kCloseOnExec = SOCK_CLOEXEC;
constexpr int kShutBoth = SHUT_RDWR;

inline void start() {}
inline int close(int s) { return ::close(s); }
inline int poll(pollfd* fds, std::size_t n, int timeout) { return ::poll(fds, n, timeout); }
inline bool interrupted() { return errno == EINTR || errno == EAGAIN; }
inline std::string lastError() { return std::strerror(errno); }
inline int accept(int s) { return ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC); }
inline int handle(int s) { return s; }

inline bool openWakeChannel(int ends[2]) { return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0; }
inline void signalWake(int end) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(end, &byte, 1);
}
inline void drainWake(int end) {
    char drain[64];
    while (::read(end, drain, sizeof drain) > 0) {
    }
}
inline void closeWakeChannel(int ends[2]) {
    ::close(ends[0]);
    ::close(ends[1]);
}
#endif

} // namespace brindlo::test::sockets
