/*
 * Runs HTTP requests strictly one after the other. Requests enter a locked queue through
 * `enqueue`, and `sendFromQueue` copies the head and hands it to an `HttpWorker` on its own
 * thread. The result comes back through `workerDone`, or is made up by `endHere` when a time limit
 * strikes; both leave a reply in `m_reply` for `httpResponse`, which tries again or delivers it,
 * then drops the head and schedules the next send. `m_busy` keeps a second send from starting, a
 * ticket marks one try, and a serial marks one request across its tries, so that late results and
 * cleared requests are recognised.
 */
#include "httpengine.h"
#include "finishedreply.h"
#include "httpworker.h"
#include "invalidreply.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QThread>
#include <QUrlQuery>

// Counts as true while unset; `enableHttp` writes the user's answer here.
const char *const HttpEngine::EnabledKey = "HTTP_enabled";
// Path of a PEM file with further CA certificates; empty means the system's own set alone.
const char *const HttpEngine::CaFileKey = "HTTP_CAFile";

namespace {
// Made by `instance` on first use and reset by `quit`, so a call after that builds a new engine.
HttpEngine *s_instance = nullptr;
// Only the start of the text: the first constructor run appends system and host. The flag below
// keeps a later engine from appending them again.
QString s_userAgent = QStringLiteral("Lumo-HttpEngine");
bool s_userAgentComplete = false;

// Carries the target file's name on the reply, so that `httpResponse` knows it even when the
// request has left the queue.
const char *const FileNameProperty = "FILENAME";
// Set on a reply whose download could not be stored.
const char *const StoreErrorProperty = "HTTP_STORE_ERROR";
// Set on a reply the engine ended for its size or its time: why, for the user.
const char *const LimitTextProperty = "HTTP_LIMIT_TEXT";
// Pauses before the next send. The longer one also separates two tries of the same request.
const int nextAfterSuccessMs = 100;
const int nextAfterFailureMs = 1000;
// How long quitting waits for the network threads to end, all of them
// together; one still held is left to end with the process.
const int threadEndWaitMs = 1000;

// Per-user settings of the program.
QVariant userSetting(const char *key, const QVariant &fallback = QVariant())
{
    const QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    return settings.value(QLatin1String(key), fallback);
}

void setUserSetting(const char *key, const QVariant &value)
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    settings.setValue(QLatin1String(key), value);
}

QString trEngine(const char *text)
{
    return QCoreApplication::translate("HttpEngine", text);
}

const char *operationName(QNetworkAccessManager::Operation operation)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DEL";
    case QNetworkAccessManager::CustomOperation:
        return "CUSTOM";
    default:
        return "???";
    }
}

// Any method other than Post and Put counts as GET.
QNetworkAccessManager::Operation operationOf(int method)
{
    return method == HttpRequest::Post  ? QNetworkAccessManager::PostOperation
           : method == HttpRequest::Put ? QNetworkAccessManager::PutOperation
                                        : QNetworkAccessManager::GetOperation;
}

// The name of a slot given as "1name(QNetworkReply *)".
QByteArray slotName(const QByteArray &slot)
{
    // "1dataFromHttp(QNetworkReply *)" is first cut to "1dataFromHttp"; skipping the leading digit
    // that SLOT() adds leaves "dataFromHttp", the bare name that QMetaObject::invokeMethod looks
    // up.
    QByteArray name = slot.left(slot.indexOf('('));
    int digits = 0;
    while (digits < name.size() && name.at(digits) >= '0' && name.at(digits) <= '9')
        ++digits;
    return name.mid(digits);
}
} // namespace

HttpEngine::HttpEngine()
{
    if (!s_userAgentComplete) {
        s_userAgent += QStringLiteral(" (") + QSysInfo::prettyProductName() + QLatin1Char(' ') +
                       QSysInfo::currentCpuArchitecture() + QStringLiteral(") ") + QHostInfo::localHostName();
        s_userAgentComplete = true;
    }
    // Read once here; afterwards only `enableHttp` changes it, so editing the setting by hand
    // takes effect with the next engine.
    m_online = userSetting(EnabledKey, true).toBool();
    // Outcomes travel from the worker's thread in queued signals, which Qt can only store for
    // registered types.
    qRegisterMetaType<HttpOutcome>();
    m_timer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    m_sendTimer.setSingleShot(true);
    // Requests are spaced at least the full delay apart.
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    // A coarse timer may end a try or a request up to 5 % before its limit.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_totalTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &HttpEngine::timeout);
    connect(&m_totalTimer, &QTimer::timeout, this, &HttpEngine::totalTimeout);
    connect(&m_sendTimer, &QTimer::timeout, this, &HttpEngine::sendFromQueue);
    // Repeats, unlike the other timers, until `sweepRetired` finds no retired thread left.
    m_sweepTimer.setInterval(500);
    connect(&m_sweepTimer, &QTimer::timeout, this, &HttpEngine::sweepRetired);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &HttpEngine::quit);
}

HttpEngine::~HttpEngine()
{
    // Usually a repeat of the call made on aboutToQuit; it then finds the queue, the worker and
    // the retired list empty.
    quit();
}

HttpEngine *HttpEngine::instance()
{
    if (!s_instance)
        s_instance = new HttpEngine;
    return s_instance;
}

QString HttpEngine::userAgent()
{
    return s_userAgent;
}

// The error to act on: the engine's own code, where one was set, wins over the network error. A
// request over its total time thus reports TimeoutError although the reply itself says
// OperationCanceledError. A null reply counts as an error too.
int HttpEngine::replyError(const QNetworkReply *reply)
{
    if (!reply)
        return QNetworkReply::UnknownNetworkError;
    const QVariant stored = reply->property(StoreErrorProperty);
    return stored.isValid() ? stored.toInt() : int(reply->error());
}

QString HttpEngine::limitText(const QNetworkReply *reply)
{
    return reply ? reply->property(LimitTextProperty).toString() : QString();
}

// The engine's limit text comes first, because the reply's own text would only say that the
// operation was canceled.
QString HttpEngine::replyErrorString(const QNetworkReply *reply)
{
    if (!reply)
        return QString();
    const QString limit = limitText(reply);
    return limit.isEmpty() ? reply->errorString() : limit;
}

bool HttpEngine::get(const QUrl &url, QObject *receiver, const char *slot)
{
    return get(url, QString(), receiver, slot);
}

// With a file name the answer is stored there, otherwise it stays in the reply. True means queued,
// not loaded. An existing target is deleted right here, before anything is sent.
bool HttpEngine::get(const QUrl &url, const QString &fileName, QObject *receiver, const char *slot)
{
    if (!prepareTargetFile(fileName))
        return false;
    auto *request = new HttpRequest;
    request->request = QNetworkRequest(url);
    request->request.setRawHeader("User-Agent", userAgent().toUtf8());
    request->method = HttpRequest::Get;
    request->receiver = receiver;
    request->slot = slot;
    request->fileName = fileName;
    if (!checkReceiver(*request)) {
        delete request;
        return false;
    }
    qDebug() << "HttpEngine::get" << url.toString();
    enqueue(request);
    return true;
}

// The caller brings the complete request: unlike `get` and `post`, no User-Agent or other header
// is set here.
bool HttpEngine::put(const QNetworkRequest &networkRequest, const QByteArray &body, QObject *receiver,
                     const char *slot)
{
    auto *request = new HttpRequest;
    request->request = networkRequest;
    request->body = body;
    request->method = HttpRequest::Put;
    request->receiver = receiver;
    request->slot = slot;
    if (!checkReceiver(*request)) {
        delete request;
        return false;
    }
    qDebug() << "HttpEngine::put" << networkRequest.url().toString();
    enqueue(request);
    return true;
}

// Takes no receiver, so its reply goes out through the `finished` signal.
void HttpEngine::post(const QUrl &url, const QByteArray &body)
{
    auto *request = new HttpRequest;
    request->request = QNetworkRequest(url);
    request->request.setRawHeader("User-Agent", userAgent().toUtf8());
    request->request.setHeader(QNetworkRequest::ContentTypeHeader,
                               QStringLiteral("application/x-www-form-urlencoded"));
    request->body = body;
    request->method = HttpRequest::Post;
    qDebug() << "HttpEngine::post" << url.toString();
    enqueue(request);
}

void HttpEngine::postQuery(const QUrl &url, const QUrlQuery &query)
{
    post(url, query.toString().toUtf8());
}

// Does not stop a try in flight: its reply later finds another serial, or none, at the head, and
// `httpResponse` drops it without telling the receiver.
void HttpEngine::clearQueue()
{
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_queue);
    m_queue.clear();
}

// Includes the request in flight, which stays at the head until its reply has been delivered.
int HttpEngine::queueLength() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

// Clears the way for a download: neither the target nor its ".part" file may remain, since
// `storeRest` appends to the one and renames it to the other. Called when the request is made and
// again before each try, which also removes what a broken try left behind. Returns false, after
// telling the user, if something cannot be removed.
bool HttpEngine::prepareTargetFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    QString message;
    for (const QString &path : {fileName, fileName + QStringLiteral(".part")}) {
        const QFileInfo info(path);
        // exists() follows links and reports a dangling one as absent, hence the second test. Such
        // a link is no file either and ends in the refusal below.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (info.isFile()) {
            if (!QFile::remove(path))
                message += QStringLiteral("<br>") +
                           trEngine("%1 existiert, kann aber nicht überschrieben werden!").arg(path.toHtmlEscaped());
        } else {
            message += QStringLiteral("<br>") + trEngine("%1 existiert, ist aber keine Datei!").arg(path.toHtmlEscaped());
        }
    }
    if (message.isEmpty())
        return true;
    PromptRequest box;
    box.kind = PromptRequest::Message;
    box.title = QStringLiteral("Download");
    box.text =
        message + QStringLiteral("<br><br>") + trEngine("Die Datei kann nicht heruntergeladen werden!");
    box.icon = PromptRequest::Information;
    box.richText = true;
    UserPrompt::ask(box);
    return false;
}

// Decides how the reply will be delivered. False means the slot cannot take it, and the caller
// must delete the request.
bool HttpEngine::checkReceiver(HttpRequest &request)
{
    if (!request.receiver || request.slot.isEmpty()) {
        // Both are cleared together: `httpResponse` looks at the slot first, and a slot left
        // without a receiver would look like a deleted receiver and lose the reply.
        request.receiver = nullptr;
        request.slot.clear();
        return true;
    }
    QByteArray signature = request.slot;
    while (!signature.isEmpty() && signature.at(0) >= '0' && signature.at(0) <= '9')
        signature.remove(0, 1);
    // Makes spelling irrelevant: "dataFromHttp(QNetworkReply *)" becomes
    // "dataFromHttp(QNetworkReply*)", the form the meta-object compares.
    signature = QMetaObject::normalizedSignature(signature.constData());
    // The slot is called by name with the reply as its one argument, so the
    // receiver must have exactly that method.
    const QByteArray callable = slotName(request.slot) + "(QNetworkReply*)";
    // checkConnectArgs alone would also accept a slot with fewer arguments, such as "go()", which
    // the later call with one argument would not find.
    const bool compatible =
        QMetaObject::checkConnectArgs("finished(QNetworkReply*)", signature.constData()) &&
        request.receiver->metaObject()->indexOfMethod(callable.constData()) >= 0;
    if (!compatible) {
        qDebug("HttpEngine::get: receiver method is not compatible, ignoring request");
        return false;
    }
    // Several requests may share a receiver; the unique connection lets `objectDeleted` run once
    // for it, not once per request.
    connect(request.receiver, &QObject::destroyed, this, &HttpEngine::objectDeleted, Qt::UniqueConnection);
    return true;
}

// Takes ownership of the request. Only an empty queue needs a start here; otherwise the request
// ahead schedules the next send when it is finished.
void HttpEngine::enqueue(HttpRequest *request)
{
    bool wasEmpty;
    {
        QMutexLocker lock(&m_mutex);
        wasEmpty = m_queue.isEmpty();
        // A number rather than the pointer identifies the request, as a new one may get the
        // address of one already deleted.
        request->serial = m_nextSerial++;
        m_queue.append(request);
    }
    if (wasEmpty) {
        m_tries = 0;
        sendFromQueue();
    }
}

// Restarts the timer if it is running, so the latest delay counts. `endHere` takes a running timer
// as the sign that the engine is between two tries.
void HttpEngine::scheduleSend(int ms)
{
    m_sendTimer.start(ms);
}

void HttpEngine::applyTls(QNetworkRequest &request)
{
    // Certificates are checked as usual; a self-hosted service can name its
    // own CA in the settings.
    QSslConfiguration tls = request.sslConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = userSetting(CaFileKey).toString();
    // The extra certificates are added to the system's, so servers with a public certificate still
    // verify. A file without any leaves the configured set as it is.
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (extra.isEmpty())
            qDebug() << "HttpEngine: no certificate in" << caFile;
        else
            tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    request.setSslConfiguration(tls);
}

QString HttpEngine::bodyForLog(const QNetworkRequest &request, const QByteArray &body)
{
    const bool form = request.header(QNetworkRequest::ContentTypeHeader)
                          .toString()
                          .startsWith(QLatin1String("application/x-www-form-urlencoded"));
    // Other bodies are logged by size only, as their fields are not known here.
    if (!form)
        return QStringLiteral("(%1 bytes)").arg(body.size());
    // The ticker's password travels in the field "Benutzer".
    QList<QByteArray> fields = body.split('&');
    // Split while still encoded, so an encoded "&" inside a value does not cut it.
    // "Benutzer=abc&x=1" is logged as "Benutzer=***&x=1".
    for (QByteArray &field : fields) {
        const int equals = field.indexOf('=');
        QByteArray key = field.left(equals < 0 ? field.size() : equals);
        // In a form "+" stands for a blank, which fromPercentEncoding does not undo. Decoding the
        // key also catches spellings such as "%42enutzer".
        key.replace('+', ' ');
        if (QUrl::fromPercentEncoding(key) == QLatin1String("Benutzer"))
            field = field.left(equals < 0 ? field.size() : equals) + "=***";
    }
    return QString::fromUtf8(fields.join('&'));
}

// Starts one try of the queue's head, which stays queued meanwhile. Called by `enqueue` for an
// empty queue and otherwise by the send timer.
void HttpEngine::sendFromQueue()
{
    // Can happen when a receiver clears the queue and adds a request from within its slot;
    // `httpResponse` schedules that one afterwards.
    if (m_busy) {
        qDebug(">>>>>>>>>>>  HttpEngine::sendFromQueue  called, while active <<<<<<<<<<<<<<<<<<");
        return;
    }
    // After `quit` nothing is sent any more, even if a timer was started again.
    if (!m_running)
        return;
    HttpRequest head;
    {
        QMutexLocker lock(&m_mutex);
        if (m_queue.isEmpty())
            return; // idle; the next enqueue starts again
        // A copy, so that the lock need not be held during the send and `clearQueue` may delete
        // the original meanwhile.
        head = *m_queue.first();
        m_busy = true;
    }
    // The request is dropped without a reply; the receiver's slot is not called.
    if (!prepareTargetFile(head.fileName)) {
        removeHead(head.serial);
        m_busy = false;
        scheduleSend(nextAfterSuccessMs);
        return;
    }
    m_inFlightSerial = head.serial;

    // Answered at once, without a worker. With an empty queue this runs inside `get` or `put`, so
    // the receiver's slot may be called before they return.
    if (!m_online) {
        m_reply = new InvalidReply(this);
        m_reply->setProperty(FileNameProperty, head.fileName);
        // Leaves no try over, so an error is delivered at once instead of being repeated offline.
        m_tries = m_maxTries;
        httpResponse(m_reply);
        return;
    }

    QUrl url = head.request.url();
    // An address without a scheme is taken as a local file.
    if (url.scheme().isEmpty()) {
        url.setScheme(QStringLiteral("file"));
        head.request.setUrl(url);
    }
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        applyTls(head.request);

    if (!m_worker)
        startWorker();
    // Each try gets its own ticket, by which results of an earlier try are told apart; 0 means
    // that no try is running.
    m_ticket = m_nextTicket++;
    m_received = 0;
    // Kept for `endHere`, which must still describe the request when the queue has been cleared.
    m_inFlight = head;
    qDebug("HttpEngine::sendFromQueue try=%llu %s %s", m_ticket, operationName(operationOf(head.method)),
           qPrintable(url.toString()));
    const QList<QByteArray> headers = head.request.rawHeaderList();
    for (const QByteArray &name : headers)
        qDebug("%s=%s", name.constData(), head.request.rawHeader(name).constData());
    if (!head.body.isEmpty()) {
        qDebug("-----  content ---------");
        qDebug().noquote() << bodyForLog(head.request, head.body);
    }
    HttpWorker *worker = m_worker;
    const quint64 ticket = m_ticket;
    const qint64 maxBytes = m_maxReplyBytes;
    // Runs in the worker's thread. All it needs is captured by value, so the worker does not touch
    // engine members that may change meanwhile.
    QMetaObject::invokeMethod(
        worker, [worker, ticket, head, maxBytes] { worker->start(ticket, head, maxBytes); }, Qt::QueuedConnection);
    // Limits silence, not the whole transfer: `progress` starts it afresh with every sign of life.
    m_timer.start(m_timeout);
    // The overall limit holds for the request, its further tries included.
    if (m_tries == 0 || m_totalSerial != head.serial) {
        // Lets `totalTimeout` check that the limit still belongs to the head of the queue.
        m_totalSerial = head.serial;
        m_totalTimer.start(m_totalTimeout);
    }
}

void HttpEngine::startWorker()
{
    // Without a parent, because a retired thread may have to outlive the engine. The worker has
    // none either, as moveToThread refuses objects with a parent.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("HttpEngine"));
    m_worker = new HttpWorker;
    m_worker->moveToThread(m_thread);
    // The worker is deleted by its own thread as that ends, not by the engine.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The worker lives in another thread, so these signals are queued and the slots run in the
    // engine's thread.
    connect(m_worker, &HttpWorker::active, this, &HttpEngine::workerActive);
    connect(m_worker, &HttpWorker::stored, this, &HttpEngine::workerStored);
    connect(m_worker, &HttpWorker::done, this, &HttpEngine::workerDone);
    m_thread->start();
}

void HttpEngine::retireWorker()
{
    if (!m_worker)
        return;
    // The worker stops its transfer at once and closes the connection; it is
    // set aside, hands nothing back any more, and its thread ends as soon as
    // the transfer has returned. The next try gets a new one.
    m_worker->retire();
    // Calls already queued can still arrive after this; they are dropped by ticket, which is why
    // callers set `m_ticket` to 0 first.
    disconnect(m_worker, nullptr, this, nullptr);
    m_retired.append(m_thread);
    m_thread->quit();
    m_worker = nullptr;
    m_thread = nullptr;
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start();
}

void HttpEngine::sweepRetired()
{
    // A thread is deleted only once it has ended, so that deleting it never
    // waits here (isFinished() is true a moment before the thread has truly
    // ended; a wait that may not wait is exact).
    for (int i = m_retired.size() - 1; i >= 0; --i) {
        if (m_retired.at(i)->wait(QDeadlineTimer(0)))
            delete m_retired.takeAt(i);
    }
    if (m_retired.isEmpty())
        m_sweepTimer.stop();
}

void HttpEngine::workerActive(quint64 ticket, qlonglong received)
{
    if (ticket != m_ticket)
        return;
    // The count never goes back, and even an unchanged one restarts the silence timer.
    m_received = qMax(m_received, qint64(received));
    progress();
}

void HttpEngine::workerStored(quint64 ticket, const QString &fileName, qlonglong bytes)
{
    if (ticket == m_ticket)
        emit downloadProgress(fileName, bytes);
}

void HttpEngine::workerDone(const HttpOutcome &outcome)
{
    // The second test matters between tries, when an outcome with ticket 0 would otherwise match.
    if (outcome.ticket != m_ticket || !m_ticket)
        return; // a try the engine has ended itself
    // The try is over for the engine, so a silence timeout still to come finds nothing to end.
    m_ticket = 0;
    auto *reply = new FinishedReply(outcome, this);
    reply->setProperty(FileNameProperty, outcome.fileName);
    // A negative value means the engine has no error of its own to report.
    if (outcome.engineError >= 0)
        reply->setProperty(StoreErrorProperty, outcome.engineError);
    if (!outcome.limitText.isEmpty())
        reply->setProperty(LimitTextProperty, outcome.limitText);
    m_reply = reply;
    httpResponse(reply);
}

// Ends the current request's try from the engine's side, with an outcome made up here, so that
// `httpResponse` handles it like one from the worker. Works during a try and in the pause between
// two; in any other state it does nothing.
void HttpEngine::endHere(int networkError, const QString &errorString, int engineError, const QString &limitText)
{
    HttpOutcome outcome;
    const qint64 received = m_ticket ? m_received : 0;
    if (m_ticket) {
        // The worker may not be free to end the try: it is set aside.
        m_ticket = 0;
        retireWorker();
    } else {
        // Between two tries.
        if (m_busy || !m_sendTimer.isActive())
            return;
        QMutexLocker lock(&m_mutex);
        if (m_queue.isEmpty())
            return;
        // Takes over the state a sent try would have, so that `httpResponse` accepts the reply as
        // the head's. The pending send must be stopped, or it would start the request again.
        m_inFlight = *m_queue.first();
        m_sendTimer.stop();
        m_busy = true;
        m_inFlightSerial = m_inFlight.serial;
    }
    if (!limitText.isEmpty())
        qDebug().noquote() << "HttpEngine: reply ended after" << received << "bytes:" << limitText;
    outcome.networkError = networkError;
    outcome.errorString = errorString;
    outcome.engineError = engineError;
    outcome.limitText = limitText;
    outcome.url = m_inFlight.request.url();
    outcome.operation = operationOf(m_inFlight.method);
    outcome.fileName = m_inFlight.fileName;
    auto *reply = new FinishedReply(outcome, this);
    reply->setProperty(FileNameProperty, outcome.fileName);
    if (engineError >= 0)
        reply->setProperty(StoreErrorProperty, engineError);
    if (!limitText.isEmpty())
        reply->setProperty(LimitTextProperty, limitText);
    m_reply = reply;
    httpResponse(reply);
}

void HttpEngine::totalTimeout()
{
    bool current;
    {
        QMutexLocker lock(&m_mutex);
        // False once the request the limit was started for has been finished or cleared.
        current = !m_queue.isEmpty() && m_queue.first()->serial == m_totalSerial;
    }
    // A cleared request may still have a try running, which is ended too.
    if (!current && !m_ticket)
        return;
    // The limit text passed along keeps `httpResponse` from trying again. The seconds are divided
    // as a real number, so 2500 ms reads "2.5" and 90000 ms "90".
    endHere(QNetworkReply::OperationCanceledError, QCoreApplication::translate("QNetworkReply", "Operation canceled"),
            QNetworkReply::TimeoutError,
            trEngine("Die Antwort des Servers kam nicht innerhalb von %1 Sekunden vollständig an.")
                .arg(QString::number(m_totalTimeout / 1000.0)));
}

void HttpEngine::progress()
{
    m_timer.start(m_timeout);
}

void HttpEngine::timeout()
{
    qDebug("HttpEngine::timeout() try=%llu", m_ticket);
    // Neither an engine error nor a limit text is given, so silence counts as an ordinary failure
    // and the request may be tried again.
    if (m_ticket)
        endHere(QNetworkReply::OperationCanceledError,
                QCoreApplication::translate("QNetworkReply", "Operation canceled"), -1, QString());
}

// Completes a download: appends what the reply still holds to the ".part" file and only then gives
// it the final name, so an unfinished file never appears under that name.
bool HttpEngine::storeRest(QNetworkReply *reply, const QString &fileName)
{
    QFile part(fileName + QStringLiteral(".part"));
    const QByteArray rest = reply->readAll();
    // Append creates a missing file, so an empty answer still yields an empty file. A short write,
    // as on a full disk, counts as failure.
    if (!part.open(QIODevice::Append) || part.write(rest) != rest.size()) {
        qDebug() << "HttpEngine::httpResponse: writing" << part.fileName() << "failed" << part.errorString();
        part.close();
        part.remove();
        return false;
    }
    part.close();
    if (!part.rename(fileName)) {
        qDebug() << "HttpEngine::httpResponse: renaming" << part.fileName() << "failed" << part.errorString();
        return false;
    }
    return true;
}

// The single end of every try, whoever made the reply: it is dropped, tried again or delivered.
// The argument is ignored in favour of `m_reply`.
void HttpEngine::httpResponse(QNetworkReply *)
{
    m_timer.stop();
    QNetworkReply *reply = m_reply;
    // Taken out at once, so that a second call finds nothing and cannot deliver the reply twice.
    m_reply = nullptr;
    if (!reply) {
        qDebug(">>>>>>>>>>>>>><< void HttpEngine::httpResponse  called twice !!! <<<<<<<<<<<<<<<<<<< ");
        return;
    }
    int error = replyError(reply);
    const QString fileName = reply->property(FileNameProperty).toString();

    HttpRequest head;
    bool current;
    {
        QMutexLocker lock(&m_mutex);
        // Compared by serial, as another request may have moved to the head since the send.
        current = !m_queue.isEmpty() && m_queue.first()->serial == m_inFlightSerial;
        if (current)
            head = *m_queue.first();
    }
    if (!current) {
        // Its request was cleared from the queue: nobody may get this reply.
        qDebug("HttpEngine::httpResponse: reply of a cleared request dropped, error=%d", error);
        if (!fileName.isEmpty())
            QFile::remove(fileName + QStringLiteral(".part"));
        m_totalTimer.stop();
        m_busy = false;
        scheduleSend(error == 0 ? nextAfterSuccessMs : nextAfterFailureMs);
        reply->deleteLater();
        return;
    }

    // Storing comes before the error check, so a download that cannot be written counts as a
    // failed try.
    if (error == 0 && !fileName.isEmpty() && !storeRest(reply, fileName)) {
        error = QNetworkReply::OperationCanceledError;
        reply->setProperty(StoreErrorProperty, error);
    }

    if (error != 0) {
        // Counts failures, so `m_maxTries` is the number of sends in all: with 3, the first and
        // second failure lead to another try and the third is delivered.
        ++m_tries;
        // An answer too large or too slow would only take as long again.
        if (!limitText(reply).isEmpty())
            m_tries = m_maxTries;
        if (m_tries < m_maxTries) {
            m_busy = false;
            // The request stays at the head, where the next send finds it again.
            scheduleSend(nextAfterFailureMs);
            reply->deleteLater();
            return;
        }
    }

    // The overall limit keeps running between tries; it ends here.
    m_totalTimer.stop();
    qDebug("HttpEngine::httpResponse finished error=%d", error);
    if (!head.slot.isEmpty()) {
        qDebug("special processing required");
        // The slot is still set, which tells this case from a request that never had a receiver.
        if (!head.receiver) {
            qDebug("receiver was deleted, ignoring data ...");
        } else {
            // Called directly because the reply is deleted soon after; the receiver must read what
            // it needs inside its slot and not keep the pointer.
            QMetaObject::invokeMethod(head.receiver, slotName(head.slot).constData(), Qt::DirectConnection,
                                      Q_ARG(QNetworkReply *, reply));
        }
    } else {
        emit finished(reply);
    }

    // Removed only after delivery, so a request added by the receiver queues up behind it instead
    // of starting at once. The serial protects a new head if the receiver cleared the queue.
    removeHead(head.serial);
    m_busy = false;
    scheduleSend(error == 0 ? nextAfterSuccessMs : nextAfterFailureMs);
    reply->deleteLater();
}

void HttpEngine::removeHead(quint64 serial)
{
    QMutexLocker lock(&m_mutex);
    if (!m_queue.isEmpty() && m_queue.first()->serial == serial)
        delete m_queue.takeFirst();
    // Reset even if nothing was removed, since the next send is for another request.
    m_tries = 0;
}

// Runs while the receiver is being destroyed, so only its address is compared.
void HttpEngine::objectDeleted(QObject *object)
{
    qDebug("object %p will be deleted now", static_cast<void *>(object));
    QMutexLocker lock(&m_mutex);
    if (!m_queue.isEmpty() && m_queue.first()->receiver == object) {
        qDebug("resetting receiver for current request ...");
        // The head may be in flight and stays queued until its reply is in; setting the tries to
        // the maximum rules out a repeat nobody waits for.
        m_queue.first()->receiver = nullptr;
        m_tries = m_maxTries;
    }
    // Runs backwards, as takeAt moves the later entries down, and stops before index 0, which was
    // handled above.
    for (int i = m_queue.size() - 1; i >= 1; --i) {
        if (m_queue.at(i)->receiver != object)
            continue;
        qDebug("removing request (%d) ...", i);
        delete m_queue.takeAt(i);
    }
}

void HttpEngine::quit()
{
    qDebug("HttpEngine::quit()");
    if (s_instance == this)
        s_instance = nullptr;
    clearQueue();
    m_timer.stop();
    m_totalTimer.stop();
    m_sendTimer.stop();
    m_reply = nullptr;
    // Set before the worker is retired, so that its calls still queued are ignored.
    m_ticket = 0;
    m_running = false;
    // Puts the current thread on the retired list too, so the loop below covers them all.
    retireWorker();
    const QList<QThread *> threads = m_retired;
    m_retired.clear();
    m_sweepTimer.stop();
    // Every worker was told to stop at once, whatever it was reading: they
    // end together, so one deadline holds for all of them.
    const QDeadlineTimer deadline(threadEndWaitMs);
    for (QThread *thread : threads) {
        // The deadline is shared: if the first thread takes 700 ms, the next has 300 ms left.
        if (thread->wait(deadline)) {
            delete thread;
        } else {
            // Held still (a name look-up the system does not let go of):
            // it ends with the process.
            qDebug("HttpEngine::quit: a network thread is still held, left to end with the program");
            static QList<QThread *> held;
            // Deleting a QThread that still runs would abort the program, so it is kept instead.
            held.append(thread);
        }
    }
}

// Asks the user whether the engine may go online.
void HttpEngine::enableHttp()
{
    PromptRequest question;
    question.kind = PromptRequest::YesNo;
    question.icon = PromptRequest::Critical;
    question.title = trEngine("Internetzugriff");
    question.text = trEngine(
        "Bei <b>neueren Linuxversionen</b> kann es bei der Initialisierung der Internetverbindung zum "
        "<b>Programmabsturz</b> kommen.<br>Weiter Informationen finden Sie unter <b>Details</b>.<p>Sollte es "
        "zum Programmabsturz kommen, wird der Internetzugriff automatisch deaktiviert.<p>Wollen Sie den "
        "<b>Internetzugriff</b> erlauben?");
    question.richText = true;
    question.detailedText = trEngine(
        "Das Problem liegt an OpenSSL.\n\nZur Lösung bitte in der Datei     /etc/ssl/openssl.cnf \nfolgende "
        "Einträge wie dargestellt auskommentieren\n(ein # an den Zeilenfang einfügen)\n\n[openssl_init]\n# "
        "providers = provider_sect\n# ssl_conf = ssl_sect\n\nHinweise: \n  - Wenn die Datei nicht existiert, "
        "sollte es auch keine Probleme geben.\n  - Es werden root-Rechte benötigt.\n");
    question.defaultButton = 0;
    const bool allowed = UserPrompt::ask(question).accepted;
    // Stored for the next start, while `m_online` applies from the next send on, also to requests
    // already queued.
    setUserSetting(EnabledKey, allowed);
    m_online = allowed;
}
