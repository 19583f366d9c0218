#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class PrintServer;

// A print service's socket of the test's own in front of a print service
// (PrintServer's socket): it passes every connection on, both ways, until it
// is armed and the condition it was armed with holds when the service's
// next words arrive (the pages of a job are in the service's spool folder,
// so those words are its answer to them). Then those words are held back,
// the armed step runs (the test kills the service, or stops it to start it
// again), every connection through it breaks off, and its socket goes away,
// as a service that went down: nothing connects until up(). It runs in a
// thread of its own, so that it serves while the test's window thread
// prints; the step runs in that thread.
class BreakingProxy
{
public:
    BreakingProxy() = default;
    ~BreakingProxy();
    BreakingProxy(const BreakingProxy &) = delete;
    BreakingProxy &operator=(const BreakingProxy &) = delete;

    // Starts serving towards the service's socket; false when it cannot
    // listen.
    bool start(const QString &serviceSocket);
    // Its socket's path ("…/print.sock"), for CUPS_SERVER.
    QByteArray address() const;

    // Breaks off once `when` holds as the service's words arrive, after
    // `step` ran; once only.
    void arm(std::function<bool()> when, std::function<void()> step);
    // Arms it to break off once a job's pages are in the service's spool
    // (it holds more documents than now), after the service was killed
    // (SIGKILL, as a crash ends it) or told to end (SIGTERM, as a restart
    // begins); PrintServer's kill() or stop(), then start(), bring it back.
    void armAfterSpool(PrintServer *server, bool kill);
    // Arms it to break off every connection once a job's pages are in the
    // service's spool, the service left as it is and the socket still
    // taking connections: whatever the program asks after the break
    // reaches the service.
    void armAfterSpoolServiceUp(PrintServer *server);
    // Whether it broke off since it was armed.
    bool hasBroken() const { return m_broken.load(); }
    // Takes connections again after it broke off.
    bool up();
    // Once a print through it showed a box with boxText: brings the service
    // back (a killed one is started again, any other stopped and started, as
    // a restart ends) with this proxy in front of it, and checks what became
    // of the print's job. A job that prints had the sentence mayStillPrint
    // in its box; after a break a restarted service prints the job it held;
    // a refusal the service answered prints nothing; no print makes a
    // second job. A failed check ends the test.
    void checkJobOnceBack(PrintServer *server, bool killed, const QString &boxText,
                          const QString &mayStillPrint);

private:
    void serve();
    bool listen();
    void command(char what);

    QTemporaryDir m_dir;
    QByteArray m_servicePath;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::function<bool()> m_when;
    std::function<void()> m_step;
    bool m_keepListening = false;
    std::atomic<bool> m_broken{false};
    std::atomic<bool> m_listening{false};
    std::thread m_thread;
};
