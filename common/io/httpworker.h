#pragma once

#include "httpoutcome.h"
#include "httprequest.h"

#include <QObject>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

// The HTTP engine's network side, on a thread of its own: it sends one try
// of a request at a time through a network access manager that lives on
// that thread, bounds the answer as it arrives (its size, and an encoding
// the engine did not ask for), moves a download into its ".part" file, and
// hands the outcome back through `done`. Qt reads an answer's header lines
// on this thread too, so however many a service sends, the windows' thread
// and the station network's acknowledgements on it never wait for them.
class HttpWorker : public QObject
{
    Q_OBJECT
public:
    HttpWorker();
    ~HttpWorker() override;

    // Called from the engine's thread: from now on nothing is written or
    // handed back any more (the engine has ended the try itself).
    void retire() { m_retired = true; }

    // Sends one try; runs on the worker's thread.
    void start(quint64 ticket, const HttpRequest &request, qint64 maxReplyBytes);

    // The text of a refusal for an answer larger than `maxReplyBytes`.
    static QString tooLargeText(qint64 maxReplyBytes);

signals:
    // Bytes moved (sent, or `received` of the answer so far): the engine's
    // silence timer starts again.
    void active(quint64 ticket, qlonglong received);
    // A download's ".part" file holds `bytes` now.
    void stored(quint64 ticket, const QString &fileName, qlonglong bytes);
    void done(const HttpOutcome &outcome);

private:
    void checkSize(QNetworkReply *reply, qint64 received, qint64 total);
    void checkEncoding(QNetworkReply *reply);
    void refuse(QNetworkReply *reply, int error, const QString &why);
    void progress(QNetworkReply *reply, qint64 received);
    void finish(QNetworkReply *reply);

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    quint64 m_ticket = 0;
    qint64 m_maxReplyBytes = 0;
    QString m_fileName;
    int m_engineError = -1;
    QString m_limitText;
    std::atomic<bool> m_retired{false};
};
