#include "ratelimitedproxy.h"

#include "proxylink.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// How often the link lets the next bytes through.
constexpr int tickMs = 10;

} // namespace

RateLimitedProxy::~RateLimitedProxy()
{
    stop();
}

bool RateLimitedProxy::start(const QString &socketPath, int bytesPerSecond)
{
    m_socketPath = socketPath.toLocal8Bit();
    m_bytesPerSecond = bytesPerSecond;
    // The link holds little beyond its rate.
    return m_proxy.start(16 * 1024, [this] { serve(); });
}

void RateLimitedProxy::stop()
{
    m_proxy.stop();
}

QByteArray RateLimitedProxy::address() const
{
    return m_proxy.address();
}

void RateLimitedProxy::serve()
{
    QElapsedTimer clock;
    clock.start();
    std::vector<ProxyLink> links;
    // The bytes the link may still take from clients in this tick.
    qint64 allowance = 0;
    qint64 lastTick = 0;
    for (;;) {
        const qint64 now = clock.elapsed();
        if (now - lastTick >= tickMs) {
            // Unused allowance does not pile up beyond one tick's worth.
            allowance = qMin<qint64>(allowance + (now - lastTick) * m_bytesPerSecond / 1000,
                                     qMax<qint64>(1, qint64(m_bytesPerSecond) * tickMs / 1000));
            lastTick = now;
        }
        std::vector<pollfd> waits;
        waits.push_back({m_proxy.wakeFd(), POLLIN, 0});
        waits.push_back({m_proxy.listener(), POLLIN, 0});
        for (ProxyLink &link : links) {
            if (link.serviceClosed && link.toClient.isEmpty()) {
                link.close();
                continue;
            }
            link.addWaits(&waits);
            // The client is read only while the link takes more, and while
            // what it took has gone on to the service.
            if (allowance <= 0 || !link.toService.isEmpty())
                waits[waits.size() - 2].events &= short(~POLLIN);
        }
        if (::poll(waits.data(), nfds_t(waits.size()), tickMs) < 0 && errno != EINTR)
            return;
        if (waits[0].revents)
            break;
        // A link accepted now has no place in this round's poll yet.
        const size_t polled = links.size();
        if (waits[1].revents & POLLIN) {
            ProxyLink link;
            if (link.open(m_proxy.listener(), m_socketPath))
                links.push_back(link);
        }
        size_t w = 2;
        for (size_t i = 0; i < polled; ++i) {
            ProxyLink &link = links[i];
            if (link.done)
                continue;
            const pollfd &client = waits[w++];
            const pollfd &service = waits[w++];
            if (client.revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const size_t most = size_t(qBound<qint64>(1, allowance, qint64(sizeof buffer)));
                const ssize_t n = ::recv(link.client, buffer, most, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    link.close();
                    continue;
                }
                if (n > 0) {
                    link.toService.append(buffer, int(n));
                    allowance -= n;
                    m_passed += n;
                }
            }
            if (service.fd >= 0 && (service.revents & (POLLIN | POLLHUP | POLLERR)))
                link.toClient += link.readService();
            if (!link.flush())
                link.close();
        }
        ProxyLink::dropClosed(&links);
    }
    for (ProxyLink &link : links)
        link.close();
}
