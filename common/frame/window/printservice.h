#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;
struct _http_s;
struct _ipp_s;
typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

// The programs' questions to the print service, each on a connection of its
// own that waits at most answerTimeoutMs: the client library's shared
// connection, which Qt's printer and print dialog use, waits minutes for a
// service that does not answer (a held daemon, a server whose packets are
// dropped). So the programs never use that connection: their printers write
// PDF and are made without asking the service, a queue chosen for them is
// only a name they carry, and the print window shows what queues() answered.
class PrintService
{
    Q_DECLARE_TR_FUNCTIONS(PrintService)

public:
    // A queue as the service described it.
    struct Queue {
        QString name;
        bool accepting = true;
        bool stopped = false;
        QString message;   // the queue's state message
        QStringList sides; // "one-sided", "two-sided-long-edge", "two-sided-short-edge"
        QStringList media; // the paper sizes, as the service names them
    };

    // How long a question to the print service waits for its answer.
    static constexpr int answerTimeoutMs = 5000;
    // The library's own wait for the service's go-ahead once a question was
    // sent, before it waits for the answer.
    static constexpr int continueWaitMs = 1000;

    enum State {
        Answers, // the service answered
        Absent,  // nothing takes the connection (no socket, refused), or the service refuses
                 // every question (it wants a password, it redirects): asking fails at once
        Silent   // the service took no connection or gave no answer within the limit
    };

    // Asks the service for its queues, with their states, sides and paper,
    // and which is the default (*defaultQueue, empty when none), in one
    // exchange on a connection of its own that takes at most
    // answerTimeoutMs in all; *reason says why when it did not answer.
    static State queues(QList<Queue> *queues, QString *defaultQueue, QString *reason);
    // The same, for a caller that needs only the state.
    static State probe(QString *reason);

    // A printer in high resolution that writes PDF, made without asking the
    // service at all; a queue set on it with setQueue() gets its pages
    // through PrintJob.
    static std::unique_ptr<QPrinter> newPdfPrinter();
    // Points a printer at a queue of the service (an empty name: at no
    // queue) without asking the service; its pages no longer go to a file.
    static void setQueue(QPrinter *printer, const QString &queue);
    // Points a printer at what the user chose in the print window, a queue
    // or an instance of one ("queue/instance"), which the programs' printers
    // keep; choice() gives it back while the printer still prints on its
    // queue, else the printer's queue (empty: none).
    static void setChoice(QPrinter *printer, const QString &entry);
    static QString choice(const QPrinter *printer);
    // The sides a queue's job is printed on (a QPrinter::DuplexMode): Qt's
    // PDF printer keeps no such setting, so the programs' printers keep it
    // themselves.
    static void setSides(QPrinter *printer, int duplex);
    static int sides(const QPrinter *printer);

    // While it lives, the client library of this thread is pointed at no
    // service, so that whatever Qt's printer support asks it fails at once
    // instead of waiting on the shared connection; then back at the service
    // it used before. For making printers only, never around a question of
    // the programs' own.
    class Offline
    {
    public:
        Offline();
        ~Offline();
        Offline(const Offline &) = delete;
        Offline &operator=(const Offline &) = delete;

    private:
        QByteArray m_server;
    };

    // While it lives, a question on the connection ends once the service has
    // been silent for msec (the limit and the wait for the go-ahead): it
    // neither answered nor took any of the question's data. The library
    // waits the connection's limit for each piece of an answer, on an answer
    // cut short once more while it reads on and flushes it, and it connects
    // again on its own where an answer tells it to. At the limit the
    // connection is shut down, which ends any wait on it at once, and so is
    // every connection the library makes to the same address after it,
    // until the question ends; *timedOut is then set when it ends.
    class AnswerLimit
    {
    public:
        AnswerLimit(http_t *http, bool *timedOut, int msec = answerTimeoutMs + continueWaitMs);
        // For a question whose data (a job's pages) go over while it lives:
        // the service is silent only while it takes none of them, and the
        // question ends once it was silent for silenceMs in a row, or for
        // totalMs in all. Data the service keeps taking go on however long
        // they take; *takingMs gets the time it took them added, and the
        // library's own waits for the socket end only with the question.
        AnswerLimit(http_t *http, bool *timedOut, int silenceMs, int totalMs, qint64 *takingMs);
        ~AnswerLimit();
        AnswerLimit(const AnswerLimit &) = delete;
        AnswerLimit &operator=(const AnswerLimit &) = delete;

    private:
        // How often the watch looks whether the service took data.
        static constexpr int progressStepMs = 50;
        struct Watch;
        std::unique_ptr<Watch> m_watch;
        http_t *m_http;
        bool *m_timedOut;
        qint64 *m_takingMs;
    };

    // A connection of its own to the service, which sets *timedOut when an
    // answer takes longer than the limit; null with *failure saying why when
    // the service cannot be reached. The look-up of the service's name and
    // the connect take at most msec together (*timedOut is set when they
    // did not end in time). Nothing the library does on it asks for a
    // password on a terminal: a service that wants one is refused.
    static http_t *connect(bool *timedOut, QString *failure, int msec = answerTimeoutMs);
    // Sends the request (which it frees) once on the connection and reads
    // the service's answer, as the library's cupsDoRequest does but without
    // following a redirect, which the library does without end; a service
    // that asks for a password gets none. The answer, whatever its status,
    // or null when there is none (lastRequestError() says why). Callers
    // bound it with an AnswerLimit.
    static ipp_t *send(http_t *http, ipp_t *request, const char *resource);
    // Sends the head of a request (which it frees) whose data follows in
    // pieces (cupsWriteRequestData), without asking for the service's
    // go-ahead first: the library would wait a second for it on a slow
    // service. HTTP_STATUS_CONTINUE when the head went over.
    static int startRequest(http_t *http, ipp_t *request, const char *resource);
    // Reads the service's answer to a request whose data went over, also
    // when writing the data failed because the service answered and closed
    // the connection before it read them all; null when there is none
    // (lastRequestError() says why, lastRequestRefused() whether the
    // service itself refused it).
    static ipp_t *answer(http_t *http, const char *resource);
    // Sends the request (which it frees) on a connection of its own, all
    // within msec. The answer, or null with *failure saying why there is
    // none.
    static ipp_t *ask(ipp_t *request, QString *failure, int msec);

    // "der Druckdienst ist nicht erreichbar (<server>: <why>)."
    static QString unreachable(const QString &why);
    // The same, for a service that gave no answer within the limit.
    static QString noAnswer();
    // Why a request on the connection got no answer, by the HTTP status the
    // library left (a redirect, a password wanted, a connection that broke).
    static QString failureOf(http_t *http, int status);
    // "der Druckdienst verlangt ein Kennwort (<server>)."
    static QString passwordWanted();
    // The library's words about the last request of this thread; when the
    // service could not be reached, that it is not, with the reason.
    static QString lastRequestError();
    // True when the last request of this thread to the service failed.
    static bool lastRequestFailed();
    // True when the service itself answered the last request of this thread
    // with an HTTP status that refuses it (too large, a password wanted, a
    // redirect, an error of its own) instead of an answer of the print
    // protocol: it read the request and will not act on it.
    static bool lastRequestRefused();
    // True when the service answered the last request of this thread with
    // the status.
    static bool lastAnswerWas(int status);
};
