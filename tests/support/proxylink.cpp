#include "proxylink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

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
    if (!toClient.isEmpty())
        clientEvents |= POLLOUT;
    short serviceEvents = serviceClosed ? 0 : POLLIN;
    if (!toService.isEmpty())
        serviceEvents |= POLLOUT;
    waits->push_back({client, clientEvents, 0});
    waits->push_back({serviceClosed ? -1 : service, serviceEvents, 0});
}
