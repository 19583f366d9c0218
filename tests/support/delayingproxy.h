#pragma once

#include <QByteArray>
#include <QString>

#include "proxylink.h"

#include <atomic>

// A print server over a poor link: listens on a loopback port and passes
// each connection on to a print service's socket, holding every piece of
// the service's answers back for a while (between minMs and maxMs, in
// order), so that each answer comes that much later. It runs in a thread
// of its own, so that it serves while the test's window thread waits.
class DelayingProxy
{
public:
    DelayingProxy() = default;
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy &) = delete;
    DelayingProxy &operator=(const DelayingProxy &) = delete;

    // Starts serving towards the Unix socket; false when it cannot listen.
    bool start(const QString &socketPath, int minMs, int maxMs);
    void stop();
    // "127.0.0.1:<port>", for CUPS_SERVER.
    QByteArray address() const;
    // The answers held back so far.
    int heldAnswers() const { return m_held.load(); }

private:
    void serve();

    QByteArray m_socketPath;
    int m_minMs = 0;
    int m_maxMs = 0;
    std::atomic<int> m_held{0};
    ProxyListener m_proxy;
};
