#pragma once

#include <functional>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <atomic>
#include <thread>

// A print service of the test's own: the system's print daemon started on a
// socket in a temporary folder, with one queue that takes jobs and throws
// their output away while it keeps every job's document in its spool folder.
// The test process (and every program it starts) is pointed at it through
// CUPS_SERVER. The queue can refuse jobs, be stopped, and the service can be
// stopped and started again, as an operator would do it.
class PrintServer
{
public:
    PrintServer();
    ~PrintServer();
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    // The queue's states the print tests try. Gone is a service that goes
    // away after the printer was chosen (the test stops it then). The last
    // three change while the job is painted, after the queue was asked and
    // before the pages go to the service: the queue starts refusing, the
    // service goes away, or it is held still and answers nothing
    // (changeWhilePainted, called by the test then).
    enum QueueState {
        Accepting,
        Refusing,
        Stopped,
        Gone,
        RefusedWhilePainted,
        GoneWhilePainted,
        FrozenWhilePainted,
        RemovedWhilePainted, // the queue is deleted at the service
        // The service is killed (SIGKILL) once the pages went over, before
        // it answered them (changeWhilePainted, called by the test then,
        // through PrintJob::setBeforeAnswer).
        KilledBeforeAnswer
    };
    // The data columns "queue" (a QueueState) and "reason" (what a box about
    // a sheet not printed says of that state, as the user reads it), one row
    // per state; Gone only with withGone, the states that change while the
    // job is painted only with whilePainted.
    // withRemoved adds the row of a queue deleted while the job is painted.
    // With whilePainted comes the row of a service killed before it answered
    // the pages too.
    static void addQueueRows(bool withGone, bool whilePainted = false, bool withRemoved = false);
    // Makes the change of a state that changes while the job is painted.
    bool changeWhilePainted(QueueState state);

    // Starts the daemon (again) and sets the queue up, accepting and not stopped;
    // false with error() when it could not.
    bool start();
    // The same, then the queue is put in the given state (a refusing queue
    // gives the reason "Papier fehlt").
    bool start(QueueState state);
    // The largest request the daemon takes from its next start on (0: no
    // limit, the default); a larger one it answers with HTTP 413.
    void setMaxRequestSize(int bytes) { m_maxRequestSize = bytes; }
    // The jobs of the queue the service has not ended (pending, held,
    // processing).
    int openJobs(const QString &name = queue()) const;
    // Ends the daemon; the queue and its jobs stay for a start() again.
    void stop();
    // Kills the daemon at once (SIGKILL), as a crash would end it: it
    // finishes nothing it was doing. start() starts it again.
    void kill();
    // Holds the daemon still (SIGSTOP), so that it takes connections and
    // answers nothing, or lets it go on (SIGCONT). stop() and the destructor
    // let it go on first.
    bool setFrozen(bool frozen);
    bool isRunning() const;
    // Points the test (and the programs it starts) at a loopback port whose
    // packets a firewall rule drops, as a print server that went away from
    // the network: connecting waits until the caller gives up. Only in a
    // private network namespace (the test command's) and with nft; false
    // with error() otherwise. canDropPackets tells beforehand, by trying a
    // rule, whether the machine lacks it (nft missing, no namespace of the
    // test's own, the kernel refusing the firewall to it): the reason to
    // skip for. Any other failure is dropPackets()'s, to fail the case.
    bool dropPackets();
    static bool canDropPackets(QString *why);
    // Removes the rule and points the test at this service again.
    void passPackets();
    QString error() const { return m_error; }

    // The service's socket, and pointing this process (and the programs it
    // starts) at a service's address.
    QString socketPath() const;
    static void useAddress(const QByteArray &server);
    // The daemon's process (for a test that holds it still from a thread of
    // its own).
    qint64 processId() const { return m_daemon.processId(); }

    // Adds a queue like the first one under another name, and makes a
    // queue the service's default; false with error() when the service
    // refused.
    bool addQueue(const QString &name);
    bool setDefault(const QString &name);

    // Adds a second queue that prints on both sides (long and short edge)
    // and whose paper is Letter unless asked otherwise; false with error()
    // when the service refused it.
    bool addDuplexQueue();
    static QString duplexQueue() { return QStringLiteral("tavixduplex"); }

    // A test's print window that did not list the queue (the service did
    // not answer its question) notes it here, for the checks that follow.
    static void noteWindowWithoutQueue();
    static int windowsWithoutQueue();

    // A print against a service that answers nothing, or late, is over
    // within this: the print window's question (5 s at most), the job's
    // waits for a silent service together (PrintJob::silenceLimitMs, 10 s),
    // and the cancel of a job refused, with room for a busy machine, far
    // from the minute that waiting for the service would take. Checked with
    // LoadGauge::overLimit, which stretches it while other processes share
    // the cores.
    static constexpr int heldLimitMs = 20000;

    // The queue's name, as the print dialog lists it.
    static QString queue() { return QStringLiteral("tavixsheets"); }

    // Whether the queue takes jobs (accept or reject), and whether it prints
    // them (resumed or stopped); false with error() when the service refused.
    bool setAccepting(bool accepting, const QString &reason = QString());
    bool setStopped(bool stopped);

    // The attributes of the last job the queue took, as the service keeps
    // them (copies, sides, media, …): name to value, several values joined
    // with a comma.
    QVariantMap lastJobAttributes(const QString &name = queue()) const;
    // The state the last job of the queue ends in ("completed", "canceled",
    // "aborted"), waited for up to waitMs; what it is then (empty when the
    // service holds no job).
    QString lastJobEndState(const QString &name = queue(), int waitMs = 20000) const;
    // The documents of every job the queues took so far, oldest first.
    QStringList jobDocuments() const;
    // How many there are once none has come for quietMs: pages a print gave
    // over just before the service was held are taken once it goes on.
    int settledDocuments(int quietMs = 300) const;
    // Runs the print system's lpoptions with the service this process is
    // pointed at; it writes the user's options file ($HOME/.cups/lpoptions),
    // or as root the system's one in CUPS_SERVERROOT, so a test points both
    // at folders of its own first. False with *output saying why when it
    // failed.
    static bool lpoptions(const QStringList &arguments, QString *output);
    // What pdfinfo says of a PDF's pages: its "Pages:" and "Page size:" lines.
    static QStringList pagesOf(const QString &document);

private:
    bool request(int operation, bool accepting, const QString &message);
    bool request(const QString &name, int operation, bool accepting, const QString &message);
    bool waitReady(int ms);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_error;
    bool m_frozen = false;
    bool m_dropping = false;
    int m_maxRequestSize = 0;
};

// Lets a held print service go on after a while, from a thread of its own,
// so that a test of code that would wait for it ends (and fails) instead of
// hanging; at once when the test is done before.
class ReleaseLater
{
public:
    ReleaseLater(qint64 pid, int afterMs);
    ~ReleaseLater();
    ReleaseLater(const ReleaseLater &) = delete;
    ReleaseLater &operator=(const ReleaseLater &) = delete;

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Holds a print service still after a while, from a thread of its own, as
// a service that freezes while the test's window thread prints; the end of
// the scope waits for that moment (the service stays held).
// Runs print() while the service is held still atMs after it begins, then
// lets the service go on; returns how long print() took.
qint64 printHeldAfter(PrintServer *server, int atMs, const std::function<void()> &print);

class ScriptedPrompter;

// Prints thirty times with the service held still at a random moment 0 to
// 3 s after print() begins, every other moment within the time a print takes
// while the service answers. Each print must be over within the limit and
// the time a print took with the service answering, and either print (its job arrives once the service goes on),
// or show one box whose text holds boxText, with at most one late job
// (pages that were whole at the service when it was held), or, held before
// it answered the print window's question, end with the window listing no
// queue (PrintServer::noteWindowWithoutQueue(); cancelled, no box, no job).
// After each print check(trial, printed) runs the caller's own checks. Then, with the service
// going on, one print gives one job and no box. A failed check ends the
// test (QTest::currentTestFailed()); what shows the print is named in the
// summary line.
void printHeldAtRandomMoments(PrintServer *server, ScriptedPrompter *prompter, const char *what,
                              const std::function<void()> &print, const QString &boxText,
                              const std::function<void(const QString &trial, bool printed)> &check = {});

class FreezeLater
{
public:
    FreezeLater(PrintServer *server, int afterMs);
    ~FreezeLater();
    FreezeLater(const FreezeLater &) = delete;
    FreezeLater &operator=(const FreezeLater &) = delete;

private:
    std::thread m_thread;
};
