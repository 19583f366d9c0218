#pragma once

#include <QCoreApplication>
#include <QString>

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
// dropped). Every print path makes its printer here, after the service
// answered what the printer and its dialog ask (the default queue and the
// list of queues), and so never waits longer than the limit for it.
class PrintService
{
    Q_DECLARE_TR_FUNCTIONS(PrintService)

public:
    // How long a question to the print service waits for its answer.
    static constexpr int answerTimeoutMs = 5000;

    enum State {
        Answers, // the service answered
        Absent,  // nothing takes the connection (no socket, refused): asking fails at once
        Silent   // the service took no connection or gave no answer within the limit
    };

    // Asks the service for its default queue and its queues; *reason says
    // why when it did not answer.
    static State probe(QString *reason);

    // A printer in high resolution for the default queue, made after the
    // service answered; with no service at all, a printer that writes PDF.
    // Null with *reason when the service does not answer.
    static std::unique_ptr<QPrinter> newPrinter(QString *reason);
    // A printer in high resolution that writes PDF, made without asking the
    // service at all.
    static std::unique_ptr<QPrinter> newPdfPrinter();

    // A connection of its own to the service, which sets *timedOut when an
    // answer takes longer than the limit; null with *failure saying why when
    // the service cannot be reached.
    static http_t *connect(bool *timedOut, QString *failure);
    // Sends the request (which it frees) on a connection of its own. The
    // answer, or null with *failure saying why there is none.
    static ipp_t *ask(ipp_t *request, QString *failure);

    // "der Druckdienst ist nicht erreichbar (<server>: <why>)."
    static QString unreachable(const QString &why);
    // The same, for a service that gave no answer within the limit.
    static QString noAnswer();
    // The library's words about the last request of this thread; when the
    // service could not be reached, that it is not, with the reason.
    static QString lastRequestError();
    // True when the last request of this thread to the service failed.
    static bool lastRequestFailed();
};
