#pragma once
// A small TCP relay for tests: listens on 127.0.0.1 on a free port and forwards every connection to a
// target server (the test PostgreSQL), in a thread of its own. Tests point a connection at the relay's
// port and then pause it, cut it, make it behave like a server without TLS, or give it the delay of a
// real network.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindlo::test {

class TcpRelay {
public:
    // Throws std::runtime_error when it cannot listen.
    TcpRelay(std::string targetHost, int targetPort);
    ~TcpRelay(); // closes every connection and ends the thread
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }

    // Paused, the relay reads nothing from either side of any connection: the bytes wait in the kernel's
    // buffers until it forwards again. (The relay's own kernel still acknowledges TCP packets, keepalive
    // probes included: to a peer the link looks slow, not dead.)
    void setForwarding(bool on);
    // Answers a PostgreSQL SSLRequest (or GSSENCRequest) at the start of a new connection with 'N', as a
    // server without TLS does, instead of forwarding it; the startup message that follows is forwarded.
    void setRefuseTls(bool on);
    // Closes every open connection (both sides) and returns once the relay's thread has closed them, so
    // that the peers can already see the end; new connections are still accepted.
    void closeConnections();
    // Delays every byte by `oneWay` in each direction, as a network whose round trip is twice that: a
    // new connection also waits one round trip for its TCP handshake before its first byte goes on.
    void setDelay(std::chrono::milliseconds oneWay);

    int acceptedCount() const { return m_accepted.load(); } // connections accepted so far
    int refusedTlsCount() const { return m_refusedTls.load(); }
    std::uint64_t bytesToServer() const { return m_bytesToServer.load(); } // forwarded from the clients

private:
    using Clock = std::chrono::steady_clock;
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    struct Link {
        int client = -1;
        int server = -1;
        bool startupSeen = false; // the first message of the client was looked at
        std::string startup;      // bytes of the client's first message while they are still coming
        Clock::time_point handshakeDone; // with a delay: when the TCP handshake would have ended
        std::deque<Chunk> toServer;      // with a delay: bytes on their way
        std::deque<Chunk> toClient;
    };

    void run();
    void wake();
    bool serveClient(Link& link);             // false: the link is finished
    bool pump(Link& link, bool fromClient);   // false: the link is finished
    bool forward(Link& link, bool toServer, const char* data, std::size_t size);
    bool sendDue(Link& link, Clock::time_point now); // false: the link is finished
    int pollTimeoutMs() const;
    static void closeLink(Link& link);

    std::string m_targetHost;
    int m_targetPort = 0;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};

    std::mutex m_mutex; // guards m_links against closeConnections() and the destructor
    std::vector<Link> m_links;
    std::atomic<bool> m_forwarding{true};
    std::atomic<bool> m_refuseTls{false};
    std::atomic<long long> m_delayMs{0};
    std::atomic<bool> m_closeRequested{false};
    std::atomic<int> m_closesDone{0}; // closeConnections requests the relay's thread has carried out
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_refusedTls{0};
    std::atomic<std::uint64_t> m_bytesToServer{0};
    std::thread m_thread;
};

} // namespace brindlo::test
