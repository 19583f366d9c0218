#pragma once

#include "httprequest.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class HttpWorker;
class QNetworkReply;
class QThread;
class QUrlQuery;
struct HttpOutcome;

// The system's one HTTP client: a process-wide queue that sends requests
// strictly one at a time, retries a failed request a few times, aborts a reply
// that stays silent too long, can stream a download into a file, and hands
// each finished reply to the slot of the object that asked for it (or, for
// requests without receiver, to its own `finished` signal).
//
// The network itself is served on a thread of its own (HttpWorker): however
// a service answers, the engine's thread (the windows' thread) only starts
// requests, keeps their time and hands over finished replies. The engine
// keeps a request's limits itself; a try it ends is stopped on the network
// thread at once, whatever the service is sending, and that thread ends.
//
// A receiver slot has the form `name(QNetworkReply *)` and is given in Qt's
// slot-string form (SLOT(name(QNetworkReply *))). The reply belongs to the
// engine and is deleted after the call: read what you need during it, and use
// HttpEngine::replyError() for the outcome.
class HttpEngine : public QObject
{
    Q_OBJECT
public:
    // Per-user settings the engine reads.
    static const char *const EnabledKey; // "HTTP_enabled": online access allowed (default true)
    static const char *const CaFileKey;  // "HTTP_CAFile": extra trusted CA certificates (PEM)

    HttpEngine();
    ~HttpEngine() override;

    // The process-wide engine, created on first use.
    static HttpEngine *instance();
    // "Lumo-HttpEngine (<system> <cpu>) <host>", sent as "User-Agent".
    static QString userAgent();
    // The outcome of a delivered reply: its network error,
    // QNetworkReply::OperationCanceledError when storing the download failed,
    // UnknownContentError for an answer larger than maxReplyBytes() (as sent
    // or as inflated), ProtocolFailure for status and header lines over
    // their bound or an answer compressed in a way that cannot be read, or
    // TimeoutError for one that took longer than totalTimeoutMs().
    static int replyError(const QNetworkReply *reply);
    // Why the engine ended a reply itself, as a sentence for the user: its
    // answer was larger than maxReplyBytes(), its header lines longer than
    // their bound, its compression unreadable, or it took longer than
    // totalTimeoutMs(). Empty for every other reply.
    static QString limitText(const QNetworkReply *reply);
    // The text of a delivered failure: limitText() or the reply's own.
    static QString replyErrorString(const QNetworkReply *reply);

    // Queue a request; false when it was refused (nothing queued).
    bool get(const QUrl &url, const QString &fileName, QObject *receiver, const char *slot);
    bool get(const QUrl &url, QObject *receiver, const char *slot);
    bool put(const QNetworkRequest &request, const QByteArray &body, QObject *receiver, const char *slot);
    // Form-encoded POSTs; their replies come through `finished`.
    void post(const QUrl &url, const QByteArray &body);
    void postQuery(const QUrl &url, const QUrlQuery &query);

    void setTimeout(int ms) { m_timeout = ms; }
    int timeoutMs() const { return m_timeout; }
    // The longest a request may take from its first sending to its last
    // byte, its further tries included (the inactivity time-out still ends
    // a silent try sooner).
    void setTotalTimeout(int ms) { m_totalTimeout = ms; }
    int totalTimeoutMs() const { return m_totalTimeout; }
    // The largest answer kept in memory; a larger one is refused. Downloads
    // into a file are not held in memory and have no such bound.
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxTries(int n) { m_maxTries = n; }
    int maxTries() const { return m_maxTries; }
    // The online switch: while off every request is answered at once with an
    // InvalidReply (error 99).
    void setOnline(bool on) { m_online = on; }
    bool isOnline() const { return m_online; }

    // Drops every queued request, the head included; a reply still on its
    // way for a dropped request reaches nobody.
    void clearQueue();
    int queueLength() const;
    bool isBusy() const { return m_busy; }
    // Delay in ms of the next scheduled sending, -1 when none is scheduled.
    int scheduledSendDelay() const { return m_sendTimer.isActive() ? m_sendTimer.interval() : -1; }

    // Removes an old copy of a download target and its ".part" file; shows the
    // "Download" box and returns false when one cannot be replaced.
    static bool prepareTargetFile(const QString &fileName);
    // Accepts a request whose receiver slot takes the reply (or that has no
    // receiver, then both receiver and slot are cleared).
    bool checkReceiver(HttpRequest &request);
    // Takes ownership of the request and queues it.
    void enqueue(HttpRequest *request);

signals:
    void finished(QNetworkReply *reply);
    void downloadProgress(QString fileName, qlonglong bytes);

public slots:
    void enableHttp();
    void httpResponse(QNetworkReply *reply);
    void progress();
    void timeout();
    void sendFromQueue();
    void objectDeleted(QObject *object);
    void quit();

private:
    void removeHead(quint64 serial);
    void scheduleSend(int ms);
    bool storeRest(QNetworkReply *reply, const QString &fileName);
    void startWorker();
    void retireWorker();
    void sweepRetired();
    void workerActive(quint64 ticket, qlonglong received);
    void workerStored(quint64 ticket, const QString &fileName, qlonglong bytes);
    void workerDone(const HttpOutcome &outcome);
    // Ends the try in flight, or a request waiting for its next try, here
    // and now with `error` (and the limit's sentence, if any).
    void endHere(int networkError, const QString &errorString, int engineError, const QString &limitText);
    void totalTimeout();
    static QString bodyForLog(const QNetworkRequest &request, const QByteArray &body);
    static void applyTls(QNetworkRequest &request);

    QList<HttpRequest *> m_queue;
    mutable QMutex m_mutex;
    bool m_running = true; // until quit()
    QThread *m_thread = nullptr;
    HttpWorker *m_worker = nullptr;
    // Threads of workers set aside, until they have ended.
    QList<QThread *> m_retired;
    QNetworkReply *m_reply = nullptr;
    quint64 m_ticket = 0; // the try in flight on the worker, 0 when none
    quint64 m_nextTicket = 1;
    qint64 m_received = 0; // bytes of the answer of that try so far
    HttpRequest m_inFlight; // a copy of the request of that try
    quint64 m_inFlightSerial = 0;
    quint64 m_totalSerial = 0; // the request the total timer runs for
    quint64 m_nextSerial = 1;
    int m_maxTries = 3;
    int m_timeout = 10000;
    int m_totalTimeout = 30000;
    qint64 m_maxReplyBytes = qint64(4) << 20;
    int m_tries = 0;
    QTimer m_timer;
    QTimer m_totalTimer;
    QTimer m_sendTimer;
    QTimer m_sweepTimer;
    bool m_busy = false;
    bool m_online = true;
};
