/*
 * Forwards UDP datagrams after a random hold, so they can leave in another order than they came.
 * start() opens the sockets and a wake pipe, then runs serve() in a thread, which sorts datagrams
 * by due time and sleeps in poll() until one is due, one arrives or stop() writes to the pipe. The
 * settings change only while no thread runs; the counters can be read meanwhile and are atomic.
 */
#include "holdingrelay.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

HoldingRelay::~HoldingRelay()
{
    stop();
}

bool HoldingRelay::start(quint16 listenPort, const char *destination, quint16 port, int minMs, int maxMs,
                         quint32 seed)
{
    stop();
    m_destination = destination;
    m_port = port;
    m_minMs = minMs;
    m_maxMs = maxMs;
    m_seed = seed;
    m_in = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    m_out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_in < 0 || m_out < 0 || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        stop();
        return false;
    }
    const int one = 1;
    setsockopt(m_out, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Room for a burst of a whole venue while the thread is not scheduled.
    const int buffer = 4 << 20;
    setsockopt(m_in, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(listenPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_in, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        stop();
        return false;
    }
    m_thread = std::thread([this] { serve(); });
    return true;
}

void HoldingRelay::stop()
{
    if (m_thread.joinable()) {
        const char stopByte = 1;
        if (::write(m_wake[1], &stopByte, 1) < 0) {
        }
        // Joined before the descriptors are closed, so the thread never polls a closed one.
        m_thread.join();
    }
    for (int *fd : {&m_in, &m_out, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void HoldingRelay::serve()
{
    std::mt19937 random(m_seed);
    // Both bounds are included and minMs must not exceed maxMs; the same seed gives the same
    // series of holds.
    std::uniform_int_distribution<int> hold(m_minMs, m_maxMs);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    inet_pton(AF_INET, m_destination.constData(), &to.sin_addr);
    // A datagram taken at 1000 with a hold of 80 is due at 1080; one taken at 1020 with a hold of
    // 30 is due at 1050 and leaves first.
    std::multimap<qint64, QByteArray> waiting; // by the time each is due
    for (;;) {
        const qint64 now = steadyMs();
        while (!waiting.empty() && waiting.begin()->first <= now) {
            const auto first = waiting.begin();
            const int lag = int(now - first->first);
            if (lag > m_worstLag.load())
                m_worstLag.store(lag);
            if (::sendto(m_out, first->second.constData(), size_t(first->second.size()), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr *>(&to), sizeof to) == first->second.size())
                ++m_sent;
            waiting.erase(first);
        }
        pollfd fds[2] = {{m_in, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A negative timeout would block without limit, so a due time already past gives 0: due
        // 1050 at 1053 is -3, raised to 0.
        const int timeout = waiting.empty() ? -1 : int(qMax<qint64>(0, waiting.begin()->first - steadyMs()));
        if (::poll(fds, 2, timeout) < 0)
            continue;
        // Datagrams still waiting are dropped here, so sent() can stay below held().
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_in, buffer, sizeof buffer, 0);
            // The socket does not block, so a negative result ends the draining; an empty datagram
            // gives 0 and is forwarded too.
            if (n < 0)
                break;
            ++m_held;
            waiting.emplace(steadyMs() + hold(random), QByteArray(buffer, int(n)));
        }
    }
}
