/*
 * Relays local socket connections between a printing program and a print service, and cuts them at
 * a chosen moment. One thread runs serve(), a poll loop over a wake pipe, the listening socket and
 * both ends of each link; the test's thread steers it by single bytes in the pipe, 'u' to listen
 * again and 'q' to end. The armed condition and step are shared under m_mutex, while two atomics
 * report back whether it broke off and whether it listens. A test calls start(), arms the proxy,
 * prints, and then calls up() or checkJobOnceBack().
 */
#include "breakingproxy.h"

#include "printserver.h"
#include "proxylink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

namespace {

// Fails for a path that would leave no room for the terminating zero. The zeroed structure
// supplies that zero, so only the path's own bytes are copied.
bool addressOf(const QByteArray &path, sockaddr_un *address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.size() >= int(sizeof address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

} // namespace

BreakingProxy::~BreakingProxy()
{
    // The thread must have ended before the descriptors are closed, as it polls them. It is not
    // joinable when start() failed or was never called.
    if (m_thread.joinable()) {
        command('q');
        m_thread.join();
    }
    for (int *fd : {&m_listener, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool BreakingProxy::start(const QString &serviceSocket)
{
    m_servicePath = serviceSocket.toLocal8Bit();
    // Pipe and socket exist before the thread starts, so serve() finds them ready and a program
    // can connect as soon as this returns. After a failure the destructor closes what was opened.
    if (!m_dir.isValid() || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0 || !listen())
        return false;
    m_thread = std::thread([this] { serve(); });
    return true;
}

QByteArray BreakingProxy::address() const
{
    return QFile::encodeName(m_dir.filePath(QStringLiteral("print.sock")));
}

// Called by start() before the thread exists and afterwards only by serve(), so m_listener is not
// opened from two threads at once.
bool BreakingProxy::listen()
{
    // A socket file left at this path would make bind() fail, so it is unlinked first.
    const QByteArray path = address();
    sockaddr_un address{};
    if (!addressOf(path, &address))
        return false;
    ::unlink(path.constData());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        return false;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    // Set last, because up() takes it as the sign that connections are accepted.
    m_listening = true;
    return true;
}

void BreakingProxy::command(char what)
{
    // The empty branch only uses up the result of write().
    if (::write(m_wake[1], &what, 1) < 0) {
    }
}

// Both functions run in the proxy's thread, and when() runs with m_mutex held, so it must not arm
// the proxy itself. What they capture has to outlive the break.
void BreakingProxy::arm(std::function<bool()> when, std::function<void()> step)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_when = std::move(when);
    m_step = std::move(step);
    m_keepListening = false;
    m_broken = false;
}

void BreakingProxy::armAfterSpool(PrintServer *server, bool kill)
{
    // Count and process id are taken now: with 2 documents at this point, the condition holds from
    // the third on.
    const int documents = server->jobDocuments().size();
    const pid_t daemon = pid_t(server->processId());
    arm([server, documents] { return server->jobDocuments().size() > documents; },
        [daemon, kill] { ::kill(daemon, kill ? SIGKILL : SIGTERM); });
}

void BreakingProxy::armAfterSpoolServiceUp(PrintServer *server)
{
    const int documents = server->jobDocuments().size();
    // The step does nothing but must not be a null function, since serve() breaks off only when it
    // has a step to run.
    arm([server, documents] { return server->jobDocuments().size() > documents; }, [] {});
    // arm() clears m_keepListening, so it is set afterwards, under a lock of its own because arm()
    // has released its lock.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_keepListening = true;
}

bool BreakingProxy::up()
{
    command('u');
    QElapsedTimer clock;
    clock.start();
    // Waits up to 10 seconds for the thread to listen. If the socket never went away, this returns
    // at once and serve() ignores the 'u'.
    while (!m_listening && clock.elapsed() < 10000)
        QThread::msleep(10);
    return m_listening;
}

void BreakingProxy::checkJobOnceBack(PrintServer *server, bool killed, const QString &boxText,
                                     const QString &mayStillPrint)
{
    if (killed)
        server->kill();
    else
        server->stop();
    QVERIFY2(server->start(), qPrintable(server->error()));
    QVERIFY(up());
    PrintServer::useAddress(address());
    const QString state = server->lastJobEndState();
    const int documents = server->settledDocuments();
    // What was observed, added to each failure below so that it can be understood without another
    // run.
    const QString seen =
        QStringLiteral("job %1, %2 documents, box: %3").arg(state).arg(documents).arg(boxText);
    qDebug("%s", qPrintable(seen));
    if (state == QLatin1String("completed"))
        QVERIFY2(boxText.contains(mayStillPrint), qPrintable(seen));
    // Service told to end after the pages arrived: the job must be printed after the restart,
    // exactly once.
    if (hasBroken() && !killed)
        QVERIFY2(state == QLatin1String("completed") && documents == 1, qPrintable(seen));
    // Without a break the service's own answer reached the program, and the box then stands for a
    // refusal.
    if (!hasBroken())
        QVERIFY2(state != QLatin1String("completed"), qPrintable(seen));
    // A killed service may have lost its job.
    QVERIFY2(documents <= 1, qPrintable(seen));
}

void BreakingProxy::serve()
{
    std::vector<ProxyLink> links;
    for (;;) {
        std::vector<pollfd> waits;
        // The order is fixed: pipe at 0, listener at 1, then two entries a link, so link 1 has 4
        // and 5. A closed listener keeps its place, as poll() skips a descriptor of -1.
        waits.push_back({m_wake[0], POLLIN, 0});
        waits.push_back({m_listener, POLLIN, 0});
        for (const ProxyLink &link : links)
            link.addWaits(&waits);
        if (::poll(waits.data(), nfds_t(waits.size()), 200) < 0 && errno != EINTR)
            break;
        if (waits[0].revents & POLLIN) {
            char what = 0;
            bool quit = false;
            // The pipe does not block, so this reads until it is empty.
            while (::read(m_wake[0], &what, 1) == 1) {
                if (what == 'q')
                    quit = true;
                else if (what == 'u' && m_listener < 0)
                    listen();
            }
            if (quit)
                break;
        }
        // A link accepted now has no place in this round's poll yet.
        const size_t polled = links.size();
        if (m_listener >= 0 && (waits[1].revents & POLLIN)) {
            ProxyLink link;
            if (link.open(m_listener, m_servicePath))
                links.push_back(link);
        }
        bool breakOff = false;
        bool keepListening = false;
        size_t w = 2;
        for (size_t i = 0; i < polled && !breakOff; ++i) {
            ProxyLink &link = links[i];
            // Both entries are taken before any continue, otherwise the links after this one would
            // read the wrong results.
            const pollfd &client = waits[w++];
            const pollfd &service = waits[w++];
            if (link.done)
                continue;
            if ((client.revents & (POLLIN | POLLHUP | POLLERR)) && !link.readClient())
                continue;
            if (service.fd >= 0 && (service.revents & (POLLIN | POLLHUP | POLLERR))) {
                const QByteArray words = link.readService();
                if (!words.isEmpty()) {
                    std::function<void()> step;
                    {
                        // Under the lock the step is only moved out and the arming cleared, which
                        // makes it happen once. It runs after the lock is released.
                        const std::lock_guard<std::mutex> lock(m_mutex);
                        if (m_when && m_when()) {
                            keepListening = m_keepListening;
                            step = std::move(m_step);
                            m_when = nullptr;
                            m_step = nullptr;
                        }
                    }
                    if (step) {
                        // The service's words are held back: the step runs
                        // and every connection breaks off.
                        step();
                        breakOff = true;
                        break;
                    }
                    link.toClient.append(words);
                }
            }
            // A service that closed still gets its last words delivered: the link stays until
            // toClient is empty.
            if (!link.flush() || (link.serviceClosed && link.toClient.isEmpty()))
                link.close();
        }
        if (breakOff) {
            // The service's socket is gone until up() (unless the service
            // stays up), and the break is told before the program sees its
            // connection end.
            if (!keepListening) {
                ::close(m_listener);
                m_listener = -1;
                m_listening = false;
                ::unlink(address().constData());
            }
            m_broken = true;
            for (ProxyLink &link : links)
                link.close();
        }
        // Closed links are removed only here, as the loop above relies on links keeping their
        // positions.
        ProxyLink::dropClosed(&links);
    }
    for (ProxyLink &link : links)
        link.close();
}
