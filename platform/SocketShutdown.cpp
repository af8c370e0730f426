/*
 * Wraps the few socket calls the PostgreSQL layer makes beside libpq, each written once for
 * Winsock and once for POSIX behind _WIN32. A caller takes a second descriptor with
 * duplicateSocket, may call shutdownSocket on it from another thread to break a blocked read or
 * write, and releases it with closeSocket. waitForSocket polls one descriptor with a timeout.
 */
#include "platform/SocketShutdown.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace brindlo::platform {

void shutdownSocket(int socket) {
    if (socket < 0)
        return;
#ifdef _WIN32
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
    ::shutdown(socket, SHUT_RDWR);
#endif
}

int duplicateSocket(int socket) {
    if (socket < 0)
        return -1;
#ifdef _WIN32
    // A socket handle duplicated within the process: a descriptor of its own on the same connection.
    WSAPROTOCOL_INFOW info;
    if (WSADuplicateSocketW(static_cast<SOCKET>(socket), GetCurrentProcessId(), &info) != 0)
        return -1;
    const SOCKET copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                   WSA_FLAG_OVERLAPPED);
    // Socket handles are kernel handles, whose values fit in 32 bits (as libpq's PQsocket assumes).
    return copy == INVALID_SOCKET ? -1 : static_cast<int>(copy);
#else
    // F_DUPFD_CLOEXEC takes the lowest free descriptor at or above 0 and marks it close-on-exec;
    // fcntl's -1 on failure is returned as it is.
    return ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
#endif
}

void closeSocket(int socket) {
    if (socket < 0)
        return;
#ifdef _WIN32
    ::closesocket(static_cast<SOCKET>(socket));
#else
    ::close(socket);
#endif
}

int waitForSocket(int socket, bool forWrite, int timeoutMs) {
#ifdef _WIN32
    WSAPOLLFD entry{};
    entry.fd = static_cast<SOCKET>(socket);
    entry.events = forWrite ? POLLWRNORM : POLLRDNORM;
    const int ready = WSAPoll(&entry, 1, timeoutMs);
    // WSAPoll's count is folded into the same three results as the POSIX branch.
    return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
#else
    pollfd entry{};
    entry.fd = socket;
    entry.events = forWrite ? POLLOUT : POLLIN;
    const int ready = ::poll(&entry, 1, timeoutMs);
    // A signal interrupting poll reads as a time-out (0) rather than an error.
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
#endif
}

} // namespace brindlo::platform
