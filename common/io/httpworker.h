#pragma once

#include "httpoutcome.h"
#include "httprequest.h"

#include <QMutex>
#include <QObject>

#include <atomic>

// The HTTP engine's network side, on a thread of its own: it sends one try
// of a request at a time and reads its answer with every part bounded (the
// status and header lines, chunk-size lines, the body as sent and as
// inflated), moves a download into its ".part" file, and hands the outcome
// back through `done`. The engine can end the try at any moment, also in
// the middle of a header line: `retire` stops the transfer at once, closes
// its connection and lets `start` return, so that the thread ends soon after
// whatever the service still sends. Nothing here runs on the windows' thread.
class HttpWorker : public QObject
{
    Q_OBJECT
public:
    // The most an answer's status and header lines may take together.
    static const int MaxHeaderBytes = 64 * 1024;

    HttpWorker();
    ~HttpWorker() override;

    // Called from the engine's thread: the try in flight is ended at once,
    // nothing is written or handed back any more, and no later try starts.
    void retire();

    // Sends one try and returns when it is over; runs on the worker's thread.
    void start(quint64 ticket, const HttpRequest &request, qint64 maxReplyBytes);

    // The text of a refusal for an answer larger than `maxReplyBytes`.
    static QString tooLargeText(qint64 maxReplyBytes);
    // The text of a refusal for status and header lines over MaxHeaderBytes.
    static QString headerTooLargeText();
    // The text of a refusal for an answer compressed in a way that cannot be read.
    static QString unreadableEncodingText();

signals:
    // Bytes moved (sent, or `received` of the answer so far): the engine's
    // silence timer starts again.
    void active(quint64 ticket, qlonglong received);
    // A download's ".part" file holds `bytes` now.
    void stored(quint64 ticket, const QString &fileName, qlonglong bytes);
    void done(const HttpOutcome &outcome);

private:
    // The transfer's callbacks, which see the try in flight.
    friend struct HttpWorkerCallbacks;

    bool keepsInMemory() const;
    void refuse(int error, const QString &why);
    bool storeWaiting();
    void headersEnded();

    // The try in flight (worker thread only).
    void *m_easy = nullptr;
    quint64 m_ticket = 0;
    qint64 m_maxReplyBytes = 0;
    QString m_fileName;
    int m_engineError = -1;
    QString m_limitText;
    QByteArray m_body; // the answer, or the part of a download not yet stored
    qint64 m_headerBytes = 0;
    bool m_headersEnded = false;
    int m_status = 0;
    QByteArray m_reason;
    qint64 m_lastMoved = 0; // bytes moved when `active` was last emitted
    bool m_storeFailed = false;

    // The multi handle of the try in flight, woken by `retire`.
    QMutex m_wakeMutex;
    void *m_multi = nullptr;
    std::atomic<bool> m_retired{false};
};
