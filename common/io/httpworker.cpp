/*
 * Performs one try of a request with libcurl and hands its end back as a single HttpOutcome.
 * start() sets up an easy handle and drives it through a multi handle, blocking its thread until
 * the transfer is over or retire() stops it. Meanwhile curl calls the header, body and progress
 * callbacks, which fill the worker's per-try state and end the transfer by their return value;
 * refuse() notes the reason first where a limit was broken. After the loop start() weighs that
 * state against curl's result and emits done, unless the worker was retired, in which case the
 * result is dropped.
 */
#include "httpworker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <curl/curl.h>

#include <mutex>

namespace {
// A download is moved into its ".part" file once more than this is waiting.
const int moveToPartAbove = 4095;
// The longest the transfer loop sleeps without looking at the stop flag
// (`retire` wakes it at once anyway).
const int pollMs = 200;

// Workers on different threads may arrive here together; call_once lets one of them run the global
// set-up and makes the others wait until it has finished.
void initializeCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The texts are looked up in the translation context "HttpEngine", so translations have to be
// filed under that name and not under the worker's.
QString trWorker(const char *text)
{
    return QCoreApplication::translate("HttpEngine", text);
}

QNetworkAccessManager::Operation workerOperationOf(int method)
{
    return method == HttpRequest::Post  ? QNetworkAccessManager::PostOperation
           : method == HttpRequest::Put ? QNetworkAccessManager::PutOperation
                                        : QNetworkAccessManager::GetOperation;
}

// The network error a failed transfer counts as.
QNetworkReply::NetworkError errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return QNetworkReply::NoError;
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QNetworkReply::ProxyNotFoundError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
        return QNetworkReply::SslHandshakeFailedError;
    // In this group the connection existed but broke off early; CURLE_PARTIAL_FILE, for instance,
    // means fewer bytes came than the answer had announced.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QNetworkReply::ProtocolUnknownError;
    case CURLE_URL_MALFORMAT:
        return QNetworkReply::ProtocolInvalidOperationError;
    case CURLE_FILE_COULDNT_READ_FILE:
        return QNetworkReply::ContentNotFoundError;
    // These are curl's codes for a transfer stopped by a callback. start() looks at m_limitText
    // and m_storeFailed before it asks here, so a refusal or a failed store gets its own text
    // instead.
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
        return QNetworkReply::OperationCanceledError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return QNetworkReply::ProtocolFailure;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The network error an HTTP status of 400 or more counts as.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        // Statuses without a case fall into two groups: 502 becomes UnknownServerError, 429
        // becomes UnknownContentError.
        return status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

// The certificates a request trusts, as PEM, when it names any; empty
// leaves the system's own.
QByteArray trustedPem(const QNetworkRequest &request)
{
    // PEM blocks may simply follow one another, so the joined text serves curl as one CA bundle.
    QByteArray pem;
    const QList<QSslCertificate> certificates = request.sslConfiguration().caCertificates();
    for (const QSslCertificate &certificate : certificates)
        pem += certificate.toPem();
    return pem;
}
} // namespace

// The transfer's callbacks: they run on the worker's thread, inside
// curl_multi_perform, and end the transfer by their answer.
struct HttpWorkerCallbacks
{
    // Called once per header line, status line and closing blank line included. The data has no
    // terminating null, so its length comes from the arguments; returning anything but that length
    // makes curl fail with CURLE_WRITE_ERROR.
    static size_t header(char *data, size_t size, size_t count, void *self)
    {
        auto *worker = static_cast<HttpWorker *>(self);
        const size_t bytes = size * count;
        if (worker->m_retired || !worker->m_limitText.isEmpty())
            return 0;
        // The count runs over the whole try and is not reset by a new status line, so interim
        // answers use up the same allowance as the final one.
        worker->m_headerBytes += qint64(bytes);
        if (worker->m_headerBytes > HttpWorker::MaxHeaderBytes) {
            worker->refuse(QNetworkReply::ProtocolFailure, HttpWorker::headerTooLargeText());
            return 0;
        }
        const QByteArray line = QByteArray(data, int(bytes)).trimmed();
        if (line.startsWith("HTTP/")) {
            // The status line of an answer (an interim one comes before the last).
            const int first = line.indexOf(' ');
            // For "HTTP/1.1 404 Not Found" first is 8 and second is 12, which gives status 404 and
            // reason "Not Found". For "HTTP/1.1 200" there is no second space: the number runs to
            // the end of the line and the reason stays empty.
            const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
            worker->m_status = first < 0 ? 0 : line.mid(first + 1, second < 0 ? -1 : second - first - 1).toInt();
            worker->m_reason = second < 0 ? QByteArray() : line.mid(second + 1);
            worker->m_headersEnded = false;
        } else if (line.isEmpty() && (worker->m_status < 100 || worker->m_status >= 200)) {
            // The blank line after an interim status such as 100 does not get here, because the
            // final status line is still to come. The declared length can cause a refusal at this
            // point, before any of the body is read.
            worker->headersEnded();
            if (!worker->m_limitText.isEmpty())
                return 0;
        }
        return bytes;
    }

    static size_t body(char *data, size_t size, size_t count, void *self)
    {
        auto *worker = static_cast<HttpWorker *>(self);
        const size_t bytes = size * count;
        if (worker->m_retired || !worker->m_limitText.isEmpty())
            return 0;
        // With a limit of 4194304 bytes and 4194000 already held, a block of 304 bytes still fits
        // and one of 305 is refused whole.
        if (worker->keepsInMemory()) {
            // Counted as it is handed over: a compressed answer after inflating.
            if (qint64(worker->m_body.size()) + qint64(bytes) > worker->m_maxReplyBytes) {
                worker->refuse(QNetworkReply::UnknownContentError, HttpWorker::tooLargeText(worker->m_maxReplyBytes));
                return 0;
            }
            worker->m_body.append(data, int(bytes));
            return bytes;
        }
        worker->m_body.append(data, int(bytes));
        // 4095 waiting bytes stay in memory, 4096 are written out. A failed write is flagged so
        // that start() can tell it from other write errors.
        if (worker->m_body.size() > moveToPartAbove && !worker->storeWaiting()) {
            worker->m_storeFailed = true;
            return 0;
        }
        return bytes;
    }

    // curl calls this repeatedly, even when nothing moves, which makes it a second place where
    // retirement is noticed. A non-zero answer ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    static int progress(void *self, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
    {
        auto *worker = static_cast<HttpWorker *>(self);
        if (worker->m_retired)
            return 1;
        // The answer's bytes as sent, before any inflating: bounded as well.
        if (worker->keepsInMemory() && qint64(downNow) > worker->m_maxReplyBytes) {
            worker->refuse(QNetworkReply::UnknownContentError, HttpWorker::tooLargeText(worker->m_maxReplyBytes));
            return 1;
        }
        // Uploaded and header bytes count as movement too, so a long upload is reported as active.
        // A stalled transfer leaves the sum unchanged and emits nothing, which keeps its silence
        // visible to whoever listens.
        const qint64 moved = qint64(downNow) + qint64(upNow) + worker->m_headerBytes;
        if (moved != worker->m_lastMoved) {
            worker->m_lastMoved = moved;
            emit worker->active(worker->m_ticket, qlonglong(downNow));
        }
        return 0;
    }
};

HttpWorker::HttpWorker() = default;

HttpWorker::~HttpWorker() = default;

QString HttpWorker::tooLargeText(qint64 maxReplyBytes)
{
    // Three significant digits: 4194304 bytes read as 4, 1572864 bytes as 1.5.
    return trWorker("Die Antwort des Servers ist größer als %1 MB und wurde nicht gelesen.")
        .arg(QString::number(double(maxReplyBytes) / (1 << 20), 'g', 3));
}

QString HttpWorker::headerTooLargeText()
{
    return trWorker("Die Kopfzeilen der Antwort des Servers sind länger als %1 KB und wurden nicht gelesen.")
        .arg(MaxHeaderBytes / 1024);
}

QString HttpWorker::unreadableEncodingText()
{
    return trWorker("Die Antwort des Servers ist in einer Form komprimiert, die nicht gelesen werden kann.");
}

// Meant to be called directly from another thread, as start() keeps the worker's own thread busy.
// The flag is set before the wake-up so that the woken loop finds it. The mutex keeps the multi
// handle alive during the call, since start() clears m_multi under the same lock before cleaning
// up. Nothing in this code resets the flag: a retired worker starts no further try.
void HttpWorker::retire()
{
    m_retired = true;
    QMutexLocker lock(&m_wakeMutex);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
}

// The answer can change during a try: a download counts as not kept until its status line arrives,
// and a 404 then turns it into an in-memory answer with the size limit applied.
bool HttpWorker::keepsInMemory() const
{
    // An error page is never stored as the download.
    return m_fileName.isEmpty() || m_status >= 400;
}

// Only records the refusal, and the first reason stands. The callback that calls it must also
// return its failure value, or the transfer would go on.
void HttpWorker::refuse(int error, const QString &why)
{
    if (!m_limitText.isEmpty())
        return;
    qDebug().noquote() << "HttpEngine: reply ended after" << m_body.size() << "bytes:" << why;
    m_engineError = error;
    m_limitText = why;
}

// An answer without a declared length leaves length at -1 and passes; the body and progress
// callbacks then enforce the limit while it arrives. m_headersEnded later helps start() recognise
// an overlong header line.
void HttpWorker::headersEnded()
{
    m_headersEnded = true;
    curl_off_t length = -1;
    if (keepsInMemory() &&
        curl_easy_getinfo(static_cast<CURL *>(m_easy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        qint64(length) > m_maxReplyBytes)
        refuse(QNetworkReply::UnknownContentError, tooLargeText(m_maxReplyBytes));
}

bool HttpWorker::storeWaiting()
{
    // Append creates the file for the first batch and continues it for later ones, so a leftover
    // ".part" would be extended, not replaced.
    QFile part(m_fileName + QStringLiteral(".part"));
    if (!part.open(QIODevice::Append) || part.write(m_body) != m_body.size()) {
        qDebug() << "writing part. failed " << part.fileName() << part.errorString();
        return false;
    }
    part.close();
    m_body.clear();
    // Reports the size of the whole file so far: batches of 5000 and 6000 bytes into a new file
    // give 5000, then 11000.
    emit stored(m_ticket, m_fileName, part.size());
    return true;
}

// Blocks until the try is over, so calls queued to this thread wait meanwhile. All per-try state
// is reset first, because the callbacks and the outcome rely on it and the same worker may serve
// several tries.
void HttpWorker::start(quint64 ticket, const HttpRequest &head, qint64 maxReplyBytes)
{
    if (m_retired)
        return;
    initializeCurl();
    m_ticket = ticket;
    m_maxReplyBytes = maxReplyBytes;
    m_fileName = head.fileName;
    m_engineError = -1;
    m_limitText.clear();
    m_body.clear();
    m_headerBytes = 0;
    m_headersEnded = false;
    m_status = 0;
    m_reason.clear();
    m_lastMoved = 0;
    m_storeFailed = false;

    const QUrl url = head.request.url();
    CURL *easy = curl_easy_init();
    m_easy = easy;
    // curl keeps a pointer to this buffer, so it has to outlive the easy handle, which is cleaned
    // up before the function returns.
    char errorText[CURL_ERROR_SIZE] = {0};
    const QByteArray target = url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, target.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Keeps curl from using signals for its time-outs, which would affect the whole process and
    // not just this thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A name look-up still running when the try ends is left to finish on
    // its own, instead of being waited for here.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    // Straight to the service, as always: no proxy from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray trusted = trustedPem(head.request);
    if (!trusted.isEmpty()) {
        // CURL_BLOB_COPY makes curl take its own copy, so the blob may go out of scope here; the
        // const_cast is needed because the struct holds a non-const pointer.
        curl_blob blob{const_cast<char *>(trusted.constData()), size_t(trusted.size()), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    // An answer kept in memory may come compressed: it is inflated here and
    // bounded by what it inflates to. A download is stored as sent.
    if (m_fileName.isEmpty())
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpWorkerCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpWorkerCallbacks::body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpWorkerCallbacks::progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // Progress calls are off by default; without this line there would be no active signals and no
    // bound on the bytes as sent.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    // The request's own header lines, exactly as given; none that the
    // request does not name is added for a body.
    curl_slist *headers = nullptr;
    bool hasContentType = false;
    const QList<QByteArray> names = head.request.rawHeaderList();
    for (const QByteArray &name : names) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            hasContentType = true;
        const QByteArray value = head.request.rawHeader(name);
        // "Name;" sends a header line without a value, "Name:" none at all.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        headers = curl_slist_append(headers, line.constData());
    }
    // Suppresses the "Expect: 100-continue" line that curl can add for larger bodies, which would
    // hold the body back while waiting for an interim answer.
    headers = curl_slist_append(headers, "Expect:");
    if (head.method != HttpRequest::Get) {
        // Without this, curl would label the body as form-encoded on its own.
        if (!hasContentType)
            headers = curl_slist_append(headers, "Content-Type:");
        // The size must be set before COPYPOSTFIELDS, which copies at once; otherwise curl would
        // measure the body as a C string and cut it at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(head.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, head.body.constData());
        // A PUT takes the same path as a POST, with just the method word replaced.
        if (head.method == HttpRequest::Put)
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
    }
    // curl does not copy the list, so it is freed only after the easy handle is gone.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    CURLM *multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    {
        QMutexLocker lock(&m_wakeMutex);
        m_multi = multi;
    }
    CURLcode result = CURLE_OK;
    bool over = false;
    while (!over && !m_retired) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                over = true;
            }
        }
        // Ends the loop when no transfer is running and no completion message came, which would
        // otherwise leave it polling for nothing.
        if (!over && running == 0)
            over = true;
        if (!over)
            curl_multi_poll(multi, nullptr, 0, pollMs, nullptr);
    }
    {
        // Must come before the clean-up below: from here on retire() finds no handle to wake.
        QMutexLocker lock(&m_wakeMutex);
        m_multi = nullptr;
    }
    // Has to be read while the easy handle still exists; it stays 0 when no HTTP status arrived.
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Ending the handle closes its connection.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    m_easy = nullptr;
    if (m_retired) {
        m_body = QByteArray();
        return;
    }

    // A header line longer than the transfer takes ends it before it is seen.
    if (result == CURLE_OUT_OF_MEMORY && !m_headersEnded && url.scheme() != QLatin1String("file"))
        refuse(QNetworkReply::ProtocolFailure, headerTooLargeText());
    else if (result == CURLE_BAD_CONTENT_ENCODING)
        refuse(QNetworkReply::ProtocolFailure, unreadableEncodingText());

    HttpOutcome outcome;
    outcome.ticket = ticket;
    outcome.url = url;
    outcome.operation = workerOperationOf(head.method);
    outcome.fileName = m_fileName;
    outcome.httpStatus = int(status);
    // The worker's own reasons come before curl's result, which after a refusal in a callback is
    // merely a write error or an abort. An answer over the size limit thus carries
    // OperationCanceledError as networkError and UnknownContentError as engineError.
    if (!m_limitText.isEmpty()) {
        outcome.networkError = QNetworkReply::OperationCanceledError;
        outcome.errorString = m_limitText;
        outcome.engineError = m_engineError;
        outcome.limitText = m_limitText;
    } else if (m_storeFailed) {
        outcome.networkError = QNetworkReply::OperationCanceledError;
        outcome.errorString = QCoreApplication::translate("QNetworkReply", "Operation canceled");
    } else if (result != CURLE_OK) {
        outcome.networkError = errorOf(result);
        // curl may leave the buffer empty, and then its general text for the code is used.
        outcome.errorString = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
    } else {
        // curl regards a completed 404 as a success, so the status is judged here. The error page
        // still goes along as the body.
        if (status >= 400) {
            outcome.networkError = errorOfStatus(int(status));
            outcome.errorString = QStringLiteral("Error transferring %1 - server replied: %2")
                                      .arg(url.toString(), QString::fromUtf8(m_reason));
        }
        // The rest of a download is stored by the engine, which knows
        // whether its request still stands.
        outcome.body = m_body;
    }
    // Drops the worker's hold on the data; the outcome keeps its own reference. For a stored
    // download that is at most 4095 bytes, as larger amounts have already gone to the ".part"
    // file.
    m_body = QByteArray();
    m_ticket = 0;
    emit done(outcome);
}
