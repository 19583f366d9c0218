#include "httpworker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
// A download is moved into its ".part" file once more than this is waiting.
const int moveToPartAbove = 4095;
} // namespace

HttpWorker::HttpWorker() = default;

HttpWorker::~HttpWorker()
{
    // The manager is a child: it ends the reply still on its way.
    m_reply = nullptr;
}

QString HttpWorker::tooLargeText(qint64 maxReplyBytes)
{
    return QCoreApplication::translate("HttpEngine", "Die Antwort des Servers ist größer als %1 MB und wurde nicht "
                                                     "gelesen.")
        .arg(QString::number(double(maxReplyBytes) / (1 << 20), 'g', 3));
}

void HttpWorker::start(quint64 ticket, const HttpRequest &head, qint64 maxReplyBytes)
{
    if (m_retired)
        return;
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    if (m_reply) {
        // The engine starts a try only after the last one ended.
        qDebug("HttpWorker::start: a reply is still on its way, ended");
        QNetworkReply *old = m_reply;
        m_reply = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    m_ticket = ticket;
    m_maxReplyBytes = maxReplyBytes;
    m_fileName = head.fileName;
    m_engineError = -1;
    m_limitText.clear();

    QNetworkRequest request = head.request;
    // Qt would ask for a compressed answer and inflate it before anything
    // here could count it: a megabyte on the wire could become gigabytes.
    // The answer is asked for as it is sent, and counted as it arrives.
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "identity");

    QNetworkReply *reply;
    if (head.method == HttpRequest::Post)
        reply = m_manager->post(request, head.body);
    else if (head.method == HttpRequest::Put)
        reply = m_manager->put(request, head.body);
    else
        reply = m_manager->get(request);
    if (!reply) {
        qDebug().noquote() << request.url().toString() << "FAILED";
        HttpOutcome outcome;
        outcome.ticket = ticket;
        outcome.networkError = QNetworkReply::UnknownNetworkError;
        outcome.url = request.url();
        outcome.fileName = m_fileName;
        m_ticket = 0;
        if (!m_retired)
            emit done(outcome);
        return;
    }
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    // A download into a file is moved there in pieces as it arrives; any
    // other answer stays in memory until its receiver reads it, so it is
    // read only up to twice its bound: the connection then stops reading, a
    // piece short of the buffer's end at most, and the size check refuses
    // the answer. A request with a body starts its connection only from the
    // event loop, and a bound given before that start would be lost: it is
    // started here first (should it end at once, it has been handled).
    if (head.method != HttpRequest::Get) {
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
        if (m_reply != reply)
            return;
    }
    reply->setReadBufferSize(m_fileName.isEmpty() ? 2 * m_maxReplyBytes : 0);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received) { progress(reply, received); });
    connect(reply, &QNetworkReply::uploadProgress, this, [this, reply] {
        if (reply == m_reply && !m_retired)
            emit active(m_ticket, 0);
    });
    if (m_fileName.isEmpty()) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            checkEncoding(reply);
            checkSize(reply, 0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        });
        // Progress is reported at most every 100 ms; new data always.
        connect(reply, &QIODevice::readyRead, this, [this, reply] { checkSize(reply, reply->bytesAvailable(), 0); });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, reply](qint64 received, qint64 total) { checkSize(reply, received, total); });
    }
}

void HttpWorker::checkEncoding(QNetworkReply *reply)
{
    if (reply != m_reply || reply->isFinished())
        return;
    // Only the answer as sent was asked for; a compressed one could hold
    // any amount, and its bytes would not be what the receiver reads.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return;
    refuse(reply, QNetworkReply::UnknownContentError, tooLargeText(m_maxReplyBytes));
}

void HttpWorker::checkSize(QNetworkReply *reply, qint64 received, qint64 total)
{
    if (reply != m_reply || reply->isFinished())
        return;
    if (received <= m_maxReplyBytes && total <= m_maxReplyBytes)
        return;
    refuse(reply, QNetworkReply::UnknownContentError, tooLargeText(m_maxReplyBytes));
}

void HttpWorker::refuse(QNetworkReply *reply, int error, const QString &why)
{
    qDebug().noquote() << "HttpEngine: reply ended after" << reply->bytesAvailable() << "bytes:" << why;
    m_engineError = error;
    m_limitText = why;
    reply->abort();
}

void HttpWorker::progress(QNetworkReply *reply, qint64 received)
{
    if (reply != m_reply || m_retired)
        return;
    emit active(m_ticket, received);
    if (m_fileName.isEmpty() || reply->error() != QNetworkReply::NoError || reply->bytesAvailable() <= moveToPartAbove)
        return;
    QFile part(m_fileName + QStringLiteral(".part"));
    const QByteArray bytes = reply->readAll();
    if (part.open(QIODevice::Append) && part.write(bytes) == bytes.size()) {
        part.close();
        emit stored(m_ticket, m_fileName, part.size());
    } else {
        qDebug() << "writing part. failed " << part.fileName() << part.errorString();
        reply->abort();
    }
}

void HttpWorker::finish(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    HttpOutcome outcome;
    outcome.ticket = m_ticket;
    outcome.networkError = int(reply->error());
    outcome.engineError = m_engineError;
    outcome.errorString = reply->errorString();
    outcome.limitText = m_limitText;
    outcome.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.url = reply->url();
    outcome.operation = reply->operation();
    outcome.fileName = m_fileName;
    // A refused answer is not read; the rest of a download is stored by
    // the engine, which knows whether its request still stands.
    if (m_limitText.isEmpty())
        outcome.body = reply->readAll();
    m_ticket = 0;
    reply->deleteLater();
    if (!m_retired)
        emit done(outcome);
}
