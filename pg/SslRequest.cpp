/*
 * Asks the server over a direct TCP connection by sending the fixed eight-byte request and reading
 * a single answer byte, all within one shared time budget. The socket is aborted right after that
 * byte, so nothing else is ever exchanged.
 */
#include "pg/SslRequest.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <algorithm>

namespace brindlo::pg {

std::optional<bool> serverSpeaksSsl(const QString& host, int port, int timeoutMs) {
    // An empty host or an out-of-range port gives nullopt before any network traffic.
    if (host.isEmpty() || port < 1 || port > 65535)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    // Each wait gets only what is left of timeoutMs, never less than zero: with 3000 ms allowed
    // and 1200 spent connecting, the write may wait at most 1800.
    auto left = [&] { return std::max(0, timeoutMs - static_cast<int>(clock.elapsed())); };

    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy); // libpq goes straight to the server: so does the question
    socket.connectToHost(host, static_cast<quint16>(port));
    if (!socket.waitForConnected(left()))
        return std::nullopt;
    // Length 8, then the request code 1234 << 16 | 5679, both big-endian.
    static const char request[8] = {0, 0, 0, 8, 0x04, static_cast<char>(0xd2), 0x16, 0x2f};
    if (socket.write(request, sizeof request) != sizeof request || !socket.waitForBytesWritten(left()))
        return std::nullopt;
    // Waits until at least one byte is there; a closed connection or an expired budget makes
    // waitForReadyRead fail and ends with nullopt.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(left()))
            return std::nullopt;
    char answer = 0;
    socket.read(&answer, 1);
    socket.abort();
    if (answer == 'S')
        return true;
    if (answer == 'N')
        return false;
    return std::nullopt;
}

} // namespace brindlo::pg
