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
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Taken over by every connection: the link holds little beyond its rate.
    const int small = 16 * 1024;
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void RateLimitedProxy::stop()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        if (::write(m_wake[1], &byte, 1) < 0) {
        }
        m_thread.join();
    }
    for (int *fd : {&m_listener, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

QByteArray RateLimitedProxy::address() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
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
        waits.push_back({m_wake[0], POLLIN, 0});
        waits.push_back({m_listener, POLLIN, 0});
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
            if (link.open(m_listener, m_socketPath))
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
