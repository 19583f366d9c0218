#pragma once

#include <QByteArray>
#include <QString>

#include "proxylink.h"

#include <atomic>

// A print server behind a slow link: listens on a loopback port and passes
// each connection on to a print service's Unix socket, taking what the
// client sends at no more than the given bytes a second (the service's
// answers go back at once). Its receive buffer is small, so that the
// sender's socket fills and empties at the link's rate, as over a network.
// It runs in a thread of its own, so that it serves while the test's window
// thread waits.
class RateLimitedProxy
{
public:
    RateLimitedProxy() = default;
    ~RateLimitedProxy();
    RateLimitedProxy(const RateLimitedProxy &) = delete;
    RateLimitedProxy &operator=(const RateLimitedProxy &) = delete;

    // Starts serving towards the Unix socket; false when it cannot listen.
    bool start(const QString &socketPath, int bytesPerSecond);
    void stop();
    // "127.0.0.1:<port>", for CUPS_SERVER.
    QByteArray address() const;
    // The bytes the clients sent that went on to the service so far.
    qint64 passedBytes() const { return m_passed.load(); }

private:
    void serve();

    QByteArray m_socketPath;
    int m_bytesPerSecond = 0;
    std::atomic<qint64> m_passed{0};
    ProxyListener m_proxy;
};
