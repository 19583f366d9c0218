#pragma once

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <thread>
#include <vector>

// A print service of the test's own on a loopback port that answers the
// print protocol in one wrong way, to show that every question to it ends
// within its limit. It serves one connection at a time, from a thread of its
// own, until it is destroyed or has served for giveUpMs; then it closes
// every connection, so that code which would wait on it without end fails
// instead of hanging.
class HostilePrintService
{
public:
    enum Kind {
        Redirect301, // every request is answered with 301 to the service itself
        Redirect307, // the same with 307, and the connection closed after it
        Password,    // every request is answered with 401, Basic authentication
        Silent,      // each request is read, none answered
        // Each request is read and answered in part: the status line and
        // headers of an answer whose body never comes, the connection kept
        // open.
        HeadOnly,
        // The queue is asked and answers that it takes jobs, the job is
        // created; then the pages are not read (the service falls silent
        // while they go over).
        PagesUnread,
        // As PagesUnread, but the pages are read whole; the answer to them
        // then comes one byte every half second and never ends.
        AnswerTrickled,
        // As PagesUnread, but the pages are read whole and answered with
        // HTTP 413 (too large), the connection closed, or 401 (a password
        // wanted); a job cancelled then is answered and counted.
        PagesTooLarge,
        PagesUnauthorized,
        // The queue and the job are answered, the pages read whole and
        // answered with success; no go-ahead ("100 Continue") is ever sent,
        // as by a service whose answers a slow link holds back.
        PagesTaken
    };

    // With acceptAfterMs the service takes no connection before that long:
    // the system's queue of connections waiting for it is full, so that a
    // connect waits (the client tries again after 1 s and 3 s).
    explicit HostilePrintService(Kind kind, int acceptAfterMs = 0, int giveUpMs = 20000);
    // The same, holding the answer to each operation named back for its
    // milliseconds (the operation's code, for example IPP_OP_CREATE_JOB).
    HostilePrintService(Kind kind, const QHash<int, int> &answerDelays);
    ~HostilePrintService();
    HostilePrintService(const HostilePrintService &) = delete;
    HostilePrintService &operator=(const HostilePrintService &) = delete;

    bool isListening() const { return m_port != 0; }
    // "127.0.0.1:<port>".
    QByteArray address() const;
    // How many connections the service took.
    int connections() const { return m_connections; }
    // When the first connection of a client was taken, in ms from the start;
    // -1 before.
    qint64 firstAcceptedMs() const { return m_firstAcceptedMs; }
    // How many requests to cancel a job it took.
    int cancelRequests() const { return m_cancels; }

private:
    void serve();
    // False when the connection is to be kept open.
    bool answer(int client);
    bool stopping() const;
    bool readSome(int client, QByteArray *buffer, int waitMs);
    bool sendAll(int client, const QByteArray &bytes);

    Kind m_kind;
    QHash<int, int> m_answerDelays;
    int m_acceptAfterMs;
    int m_giveUpMs;
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
    qint64 m_startMs = 0;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_connections{0};
    std::atomic<qint64> m_firstAcceptedMs{-1};
    std::atomic<int> m_cancels{0};
    std::vector<int> m_held;
    std::thread m_thread;
};
