#pragma once

#include <QByteArray>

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
