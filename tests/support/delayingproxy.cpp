/*
 * Relays bytes between clients and a Unix socket in one poll loop, delaying only the direction
 * from the service to the client. Each piece read from the service is stamped with a due time and
 * queued in its link's held; a later round moves it to toClient, and flush sends it on. start
 * stores the path and the bounds before the thread that runs serve begins, and stop wakes that
 * loop through wakeFd.
 */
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
    return m_proxy.start(0, [this] { serve(); });
}

void DelayingProxy::stop()
{
    m_proxy.stop();
}

QByteArray DelayingProxy::address() const
{
    return m_proxy.address();
}

void DelayingProxy::serve()
{
    QElapsedTimer clock;
    clock.start();
    std::vector<Link> links;
    for (;;) {
        std::vector<pollfd> waits;
        waits.push_back({m_proxy.wakeFd(), POLLIN, 0});
        waits.push_back({m_proxy.listener(), POLLIN, 0});
        int timeout = 200;
        const qint64 now = clock.elapsed();
        for (Link &link : links) {
            // What is due goes on to the client.
            while (!link.held.empty() && link.held.front().due <= now) {
                link.toClient += link.held.front().data;
                link.held.pop_front();
            }
            // Sleep no longer than until the next piece is due: with now at 200 and a piece due at
            // 230, poll waits at most 30 ms.
            if (!link.held.empty())
                timeout = int(qBound<qint64>(0, link.held.front().due - now, timeout));
            // The service closing does not end the link at once, since pieces still held or not
            // yet written have to reach the client first.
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
            if (link.open(m_proxy.listener(), m_socketPath))
                links.push_back(link);
        }
        const qint64 arrived = clock.elapsed();
        // Entries 0 and 1 are the wake descriptor and the listener. From 2 on there are two for
        // each link that is not done, in the order of links, so a done link must be skipped
        // without advancing w.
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
                    // The upper bound of bounded is exclusive, hence the + 1: bounds of 20 and 50
                    // give delays from 20 to 50, both included.
                    const int delay = m_minMs + int(QRandomGenerator::global()->bounded(m_maxMs - m_minMs + 1));
                    const qint64 after = link.held.empty() ? 0 : link.held.back().due;
                    // A piece is never due before the one queued ahead of it: if that one is due
                    // at 150, a piece arriving at 110 with a delay of 10 also waits until 150,
                    // which keeps the byte order.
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
