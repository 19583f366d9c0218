#include "delayingproxy.h"

#include "proxylink.h"

#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <deque>
#include <vector>

namespace {

struct Piece {
    qint64 due;
    QByteArray data;
};

// One client's connection, with the service's words waiting for their time.
struct Link : ProxyLink
{
    std::deque<Piece> held;
};

} // namespace

DelayingProxy::~DelayingProxy()
{
    stop();
}

bool DelayingProxy::start(const QString &socketPath, int minMs, int maxMs)
{
    m_socketPath = socketPath.toLocal8Bit();
    m_minMs = minMs;
    m_maxMs = maxMs;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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

void DelayingProxy::stop()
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

QByteArray DelayingProxy::address() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
}

void DelayingProxy::serve()
{
    QElapsedTimer clock;
    clock.start();
    std::vector<Link> links;
    for (;;) {
        std::vector<pollfd> waits;
        waits.push_back({m_wake[0], POLLIN, 0});
        waits.push_back({m_listener, POLLIN, 0});
        int timeout = 200;
        const qint64 now = clock.elapsed();
        for (Link &link : links) {
            // What is due goes on to the client.
            while (!link.held.empty() && link.held.front().due <= now) {
                link.toClient += link.held.front().data;
                link.held.pop_front();
            }
            if (!link.held.empty())
                timeout = int(qBound<qint64>(0, link.held.front().due - now, timeout));
            if (link.serviceClosed && link.held.empty() && link.toClient.isEmpty()) {
                link.close();
                continue;
            }
            link.addWaits(&waits);
        }
        if (::poll(waits.data(), nfds_t(waits.size()), timeout) < 0 && errno != EINTR)
            return;
        if (waits[0].revents)
            break;
        // A link accepted now has no place in this round's poll yet.
        const size_t polled = links.size();
        if (waits[1].revents & POLLIN) {
            Link link;
            if (link.open(m_listener, m_socketPath))
                links.push_back(link);
        }
        const qint64 arrived = clock.elapsed();
        size_t w = 2;
        for (size_t i = 0; i < polled; ++i) {
            Link &link = links[i];
            if (link.done)
                continue;
            const pollfd &client = waits[w++];
            const pollfd &service = waits[w++];
            if ((client.revents & (POLLIN | POLLHUP | POLLERR)) && !link.readClient())
                continue;
            if (service.fd >= 0 && (service.revents & (POLLIN | POLLHUP | POLLERR))) {
                const QByteArray words = link.readService();
                if (!words.isEmpty()) {
                    const int delay = m_minMs + int(QRandomGenerator::global()->bounded(m_maxMs - m_minMs + 1));
                    const qint64 after = link.held.empty() ? 0 : link.held.back().due;
                    link.held.push_back({qMax(arrived + delay, after), words});
                    ++m_held;
                }
            }
            if (!link.flush())
                link.close();
        }
        ProxyLink::dropClosed(&links);
    }
    for (Link &link : links)
        link.close();
}
