/*
 * Relays TCP connections on loopback to a target host, so tests can stall, slow down, cut or strip
 * TLS negotiation from a client's traffic. The constructor binds a free port and starts one thread
 * running run(). That thread polls a wake channel, the listener and both sockets of every Link,
 * dials the target for each accepted client, and passes received bytes to forward. forward either
 * sends them at once or queues timed Chunks that sendDue releases. The setters change members from
 * the test thread and call wake() so the poll notices; m_links is modified under m_mutex, which
 * the destructor and the close path also take.
 */
#include "tests/support/TcpRelay.h"

#include "tests/support/Sockets.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace brindlo::test {

namespace {

// Looked for in a client's first 8 bytes when TLS refusal is on; such a request gets the single
// byte "N".
constexpr std::uint32_t kSslRequestCode = 80877103;
constexpr std::uint32_t kGssEncRequestCode = 80877104;

// The unsigned cast keeps bytes of 0x80 and above from sign-extending; 00 00 00 08 gives 8.
std::uint32_t bigEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}

// send may take only part of the buffer, so this loops; kNoSignal turns a closed peer into an
// error return instead of SIGPIPE on POSIX.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto sent = ::send(fd, data, size, sockets::kNoSignal);
        if (sent < 0) {
            if (sockets::interrupted())
                continue;
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Keeps the first IPv4 or IPv6 address that connects; -1 when none does.
int connectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | sockets::kCloseOnExec, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        sockets::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // Nagle's algorithm is off so small messages are not held back beyond the delay setDelay
        // asks for.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    }
    return fd;
}

} // namespace

TcpRelay::TcpRelay(std::string targetHost, int targetPort)
    : m_targetHost(std::move(targetHost)), m_targetPort(targetPort) {
    sockets::start();
    m_listen = ::socket(AF_INET, SOCK_STREAM | sockets::kCloseOnExec, 0);
    if (m_listen < 0)
        throw std::runtime_error("relay socket: " + sockets::lastError());
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // a free port
    sockets::Length length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string reason = sockets::lastError();
        sockets::close(m_listen);
        throw std::runtime_error("relay listen: " + reason);
    }
    m_port = ntohs(address.sin_port);
    if (!sockets::openWakeChannel(m_wake)) {
        sockets::close(m_listen);
        throw std::runtime_error("relay wake channel: " + sockets::lastError());
    }
    // Started last, so the thread finds the listener, port and wake channel ready.
    m_thread = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay() {
    m_stop = true;
    {
        // A send that waits on a peer that does not read returns once its socket is shut down.
        std::lock_guard lock(m_mutex);
        // Shutting the sockets down makes a sendAll blocked in the relay thread fail, so the join
        // cannot hang on a peer that stopped reading.
        for (const Link& link : m_links) {
            ::shutdown(link.client, sockets::kShutBoth);
            ::shutdown(link.server, sockets::kShutBoth);
        }
    }
    wake();
    m_thread.join();
    // Closed only after the join, so the thread never uses a closed descriptor.
    for (Link& link : m_links)
        closeLink(link);
    sockets::close(m_listen);
    sockets::closeWakeChannel(m_wake);
}

void TcpRelay::wake() {
    sockets::signalWake(m_wake[1]);
}

void TcpRelay::setForwarding(bool on) {
    m_forwarding = on;
    wake();
}

void TcpRelay::setRefuseTls(bool on) {
    m_refuseTls = on;
}

// Waits until m_closesDone moves past the value read before the request; gives up silently after
// 10 seconds.
void TcpRelay::closeConnections() {
    const int done = m_closesDone.load();
    m_closeRequested = true;
    wake();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (m_closesDone.load() == done && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TcpRelay::closeLink(Link& link) {
    if (link.client >= 0)
        sockets::close(link.client);
    if (link.server >= 0)
        sockets::close(link.server);
    link.client = link.server = -1;
}

void TcpRelay::setDelay(std::chrono::milliseconds oneWay) {
    // Only chunks forwarded later use the new delay; wake() makes the poll recompute its timeout.
    m_delayMs = oneWay.count();
    wake();
}

// Client-to-server bytes are counted even when only queued. With a delay, or with chunks still
// waiting, the bytes join the queue so they never overtake earlier ones.
bool TcpRelay::forward(Link& link, bool toServer, const char* data, std::size_t size) {
    const long long delay = m_delayMs;
    if (toServer)
        m_bytesToServer += size;
    std::deque<Chunk>& queue = toServer ? link.toServer : link.toClient;
    if (delay <= 0 && queue.empty())
        return sendAll(toServer ? link.server : link.client, data, size);
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(delay);
    // With a 50 ms delay, a link accepted at t=0 has handshakeDone at 100 ms, so its first bytes
    // to the server are due at 150 ms at the earliest.
    if (toServer)
        due = std::max(due, link.handshakeDone + std::chrono::milliseconds(delay));
    queue.push_back({due, std::string(data, size)});
    return true;
}

bool TcpRelay::sendDue(Link& link, Clock::time_point now) {
    for (const bool toServer : {true, false}) {
        std::deque<Chunk>& queue = toServer ? link.toServer : link.toClient;
        // Each queue is in due order, so sending stops at the first chunk not yet due; a failed
        // send ends the link.
        while (!queue.empty() && queue.front().due <= now) {
            if (!sendAll(toServer ? link.server : link.client, queue.front().bytes.data(),
                         queue.front().bytes.size()))
                return false;
            queue.pop_front();
        }
    }
    return true;
}

int TcpRelay::pollTimeoutMs() const {
    std::optional<Clock::time_point> next;
    for (const Link& link : m_links)
        for (const auto* queue : {&link.toServer, &link.toClient})
            if (!queue->empty() && (!next || queue->front().due < *next))
                next = queue->front().due;
    if (!next)
        return -1;
    // Rounded up so poll does not wake just before a chunk is due: 2.3 ms left gives 3. Overdue
    // gives 0; no queued chunk gives -1, waiting without limit.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::max<long long>(wait, 0));
}

bool TcpRelay::pump(Link& link, bool fromClient) {
    char buffer[64 * 1024];
    const auto got = ::recv(fromClient ? link.client : link.server, buffer, sizeof buffer, 0);
    if (got < 0)
        return sockets::interrupted();
    if (got == 0)
        return false; // the peer closed its side: so does the relay
    return forward(link, fromClient, buffer, static_cast<std::size_t>(got));
}

bool TcpRelay::serveClient(Link& link) {
    if (link.startupSeen)
        return pump(link, true);
    char buffer[4096];
    const auto got = ::recv(link.client, buffer, sizeof buffer, 0);
    if (got < 0)
        return sockets::interrupted();
    if (got == 0)
        return false;
    link.startup.append(buffer, static_cast<std::size_t>(got));
    // An 8-byte request with either code is answered "N" through the delay queue and dropped, and
    // the loop looks at what follows it. Any other header marks the startup seen. Fewer than 8
    // buffered bytes wait for the next read.
    while (!link.startupSeen && link.startup.size() >= 8) {
        const std::uint32_t length = bigEndian32(link.startup.data());
        const std::uint32_t code = bigEndian32(link.startup.data() + 4);
        if (length == 8 && (code == kSslRequestCode || code == kGssEncRequestCode)) {
            if (!forward(link, false, "N", 1))
                return false;
            ++m_refusedTls;
            link.startup.erase(0, 8);
            continue; // the client goes on with its startup message in the clear
        }
        link.startupSeen = true;
    }
    if (link.startupSeen) {
        const bool sent = forward(link, true, link.startup.data(), link.startup.size());
        link.startup.clear();
        return sent;
    }
    return true;
}

void TcpRelay::run() {
    std::vector<pollfd> fds;
    while (!m_stop) {
        fds.clear();
        fds.push_back({sockets::handle(m_wake[0]), POLLIN, 0});
        fds.push_back({sockets::handle(m_listen), POLLIN, 0});
        // Read once so the poll entries and the index loop below agree. With forwarding off, link
        // sockets are not polled and incoming data waits in kernel buffers, though queued chunks
        // still go out.
        const bool forwarding = m_forwarding;
        if (forwarding)
            for (const Link& link : m_links) {
                fds.push_back({sockets::handle(link.client), POLLIN, 0});
                fds.push_back({sockets::handle(link.server), POLLIN, 0});
            }
        if (sockets::poll(fds.data(), fds.size(), pollTimeoutMs()) < 0) {
            if (sockets::interrupted())
                continue;
            break;
        }
        if (m_stop)
            break;
        if (fds[0].revents)
            sockets::drainWake(m_wake[0]);
        if (m_closeRequested.exchange(false)) {
            std::lock_guard lock(m_mutex);
            for (Link& link : m_links)
                closeLink(link);
            m_links.clear();
            // closeConnections waits for this counter to change.
            ++m_closesDone;
            continue; // the poll entries named the closed sockets
        }

        // Which links ended, by index into m_links (the poll entries follow the same order).
        std::vector<bool> finished(m_links.size(), false);
        if (forwarding)
            for (std::size_t i = 0; i < m_links.size(); ++i) {
                const pollfd& client = fds[2 + 2 * i];
                const pollfd& server = fds[3 + 2 * i];
                // A link whose client had data skips its server side this round; poll reports the
                // server again on the next pass.
                if (client.revents && !serveClient(m_links[i]))
                    finished[i] = true;
                else if (server.revents && !pump(m_links[i], false))
                    finished[i] = true;
            }
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < m_links.size(); ++i)
            if (!finished[i] && !sendDue(m_links[i], now))
                finished[i] = true;
        {
            std::lock_guard lock(m_mutex);
            // Removed from the back so the indices still to be checked do not shift.
            for (std::size_t i = m_links.size(); i-- > 0;)
                if (finished[i]) {
                    closeLink(m_links[i]);
                    m_links.erase(m_links.begin() + static_cast<std::ptrdiff_t>(i));
                }
        }

        if (fds[1].revents & POLLIN) {
            const int client = sockets::accept(m_listen);
            if (client < 0)
                continue;
            ++m_accepted;
            // A client whose target cannot be reached is closed at once but still counted in
            // m_accepted.
            const int server = connectTo(m_targetHost, m_targetPort);
            if (server < 0) {
                sockets::close(client);
                continue;
            }
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
            Link link;
            link.client = client;
            link.server = server;
            // With refusal off the link is pumped from its first byte; setRefuseTls affects only
            // connections accepted later.
            link.startupSeen = !m_refuseTls;
            // A simulated setup of two one-way delays, which forward uses to hold back data to the
            // server.
            link.handshakeDone = Clock::now() + std::chrono::milliseconds(2 * m_delayMs);
            std::lock_guard lock(m_mutex);
            m_links.push_back(std::move(link));
        }
    }
}

} // namespace brindlo::test
