#include "platform/SocketShutdown.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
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

} // namespace brindlo::platform
