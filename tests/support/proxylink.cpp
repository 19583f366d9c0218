/*
 * Carries bytes between clients on a loopback TCP port and a service's Unix socket, with poll()
 * deciding when each side is touched. A ProxyLink buffers both directions: readClient() fills
 * toService itself, while readService() hands its bytes back for the caller to put into toClient,
 * and flush() sends what waits in both. ProxyListener owns the port, the wake pipe and the thread
 * that runs the caller's loop, which has to return once wakeFd() is readable, or stop() waits
 * forever in join().
 */
#include "proxylink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A full socket counts as success: the unsent rest stays at the front of the buffer for the next
// call. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
// process.
bool writeSome(int fd, QByteArray *data)
{
    while (!data->isEmpty()) {
        const ssize_t n = ::send(fd, data->constData(), size_t(data->size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        data->remove(0, int(n));
    }
    return true;
}

} // namespace

bool ProxyLink::open(int listener, const QByteArray &servicePath)
{
    client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    service = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, servicePath.constData(), sizeof address.sun_path - 1);
    // The service socket is still blocking here, so connect() has either succeeded or failed when
    // it returns.
    if (client < 0 || service < 0 ||
        ::connect(service, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close();
        return false;
    }
    ::fcntl(service, F_SETFL, O_NONBLOCK);
    return true;
}

void ProxyLink::close()
{
    if (client >= 0)
        ::close(client);
    if (service >= 0)
        ::close(service);
    client = service = -1;
    done = true;
}

bool ProxyLink::readClient()
{
    char buffer[65536];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0 && !(n < 0 && errno == EAGAIN)) {
        close();
        return false;
    }
    if (n > 0)
        toService.append(buffer, int(n));
    return true;
}

QByteArray ProxyLink::readService()
{
    char buffer[65536];
    const ssize_t n = ::recv(service, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
        return QByteArray(buffer, int(n));
    // End of stream only marks the service's side, so bytes already in toClient can still be sent.
    if (!(n < 0 && errno == EAGAIN))
        serviceClosed = true;
    return QByteArray();
}

bool ProxyLink::flush()
{
    return writeSome(client, &toClient) && writeSome(service, &toService);
}

void ProxyLink::addWaits(std::vector<pollfd> *waits) const
{
    short clientEvents = POLLIN;
    // POLLOUT is asked for only with bytes waiting; an idle socket is nearly always writable and
    // would make poll() return at once.
    if (!toClient.isEmpty())
        clientEvents |= POLLOUT;
    short serviceEvents = serviceClosed ? 0 : POLLIN;
    if (!toService.isEmpty())
        serviceEvents |= POLLOUT;
    waits->push_back({client, clientEvents, 0});
    // poll() skips a descriptor of -1, yet the entry stays, so callers can count two per link.
    waits->push_back({serviceClosed ? -1 : service, serviceEvents, 0});
}

bool ProxyListener::start(int receiveBuffer, const std::function<void()> &serve)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Taken over by every connection.
    if (receiveBuffer > 0)
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname() reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(m_listener);
        // The pipe is made last, so a failure leaves only the listener to close.
        m_listener = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(serve);
    return true;
}

void ProxyListener::stop()
{
    // Not joinable after a failed start() or an earlier stop(), so calling again is harmless.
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

QByteArray ProxyListener::address() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
}
