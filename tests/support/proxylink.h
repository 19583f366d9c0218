#pragma once

#include <QByteArray>

#include <functional>
#include <thread>
#include <vector>

struct pollfd;

// One client's connection through a test's proxy in front of a print
// service's Unix socket, with its own connection to the service and what
// waits to go each way. The proxies poll both sockets and move the bytes.
struct ProxyLink
{
    int client = -1;
    int service = -1;
    QByteArray toClient;
    QByteArray toService;
    bool serviceClosed = false;
    bool done = false;

    // Takes the next connection waiting on the listener and connects it to
    // the service's socket; false, with nothing left open, when either fails.
    bool open(int listener, const QByteArray &servicePath);
    void close();
    // Reads what the client sent on; false when the client is gone (the link
    // is closed then).
    bool readClient();
    // Reads the service's next words; empty, with serviceClosed set when the
    // service closed its side.
    QByteArray readService();
    // Writes what waits for either side, as far as it goes now; false when
    // a side is gone.
    bool flush();
    // What to wait for on both sockets: the client's first, then the
    // service's (none once it closed its side).
    void addWaits(std::vector<pollfd> *waits) const;

    // Leaves the links that are still open.
    template <typename Link> static void dropClosed(std::vector<Link> *links)
    {
        std::vector<Link> open;
        for (const Link &link : *links)
            if (!link.done)
                open.push_back(link);
        links->swap(open);
    }
};

// The listening side of a test's proxy: a loopback port, a pipe that wakes
// its serving thread to end, and that thread.
class ProxyListener
{
public:
    ProxyListener() = default;
    ~ProxyListener() { stop(); }
    ProxyListener(const ProxyListener &) = delete;
    ProxyListener &operator=(const ProxyListener &) = delete;

    // Listens on a loopback port (each connection taking the receive buffer
    // given, 0: the system's) and runs serve in a thread of its own; false
    // when it cannot listen.
    bool start(int receiveBuffer, const std::function<void()> &serve);
    // Wakes the thread through wakeFd(), waits for it to end and closes all.
    void stop();
    // "127.0.0.1:<port>", for CUPS_SERVER.
    QByteArray address() const;
    int listener() const { return m_listener; }
    // Readable once stop() was called.
    int wakeFd() const { return m_wake[0]; }

private:
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
