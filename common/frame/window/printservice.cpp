#include "printservice.h"

#include <QByteArray>
#include <QDebug>
#include <QElapsedTimer>
#include <QPrintEngine>
#include <QPrinter>

#include <cups/cups.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <linux/sockios.h>
#include <mutex>
#include <thread>

#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int giveUp(http_t *, void *timedOut)
{
    *static_cast<bool *>(timedOut) = true;
    return 0;
}

// The service could not be reached: it was not there, the connection broke
// or it gave no answer in time (the library reports its own failures as an
// internal error, with the system's words).
bool serviceUnreachable(ipp_status_t status)
{
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

// The library's words about the last request of this thread; a failure
// without an error of the system's leaves "Success" there.
QString lastErrorText()
{
    QString text = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(ippErrorString(cupsLastError()));
    if (text.isEmpty() || text == QLatin1String("Success"))
        text = PrintService::tr("keine Antwort");
    return text;
}

// Why the last request of this thread failed where the library left no
// word of its own (a redirect, a password wanted, a connection that broke
// off before the answer); empty once a request was answered.
thread_local QString sendFailure;
// Whether the service asked this thread for a password since the last
// request began.
thread_local bool passwordAsked = false;
// Whether the last request of this thread was answered at all.
thread_local bool lastAnswered = false;
// Whether the service answered the last request of this thread with an
// HTTP status that refuses it.
thread_local bool lastRefused = false;

// A new request of this thread begins: nothing is known of it yet.
void beginRequest()
{
    sendFailure.clear();
    passwordAsked = false;
    lastAnswered = false;
    lastRefused = false;
}

// An HTTP status the service answered with instead of an answer of the
// print protocol (a redirect, a password wanted, a request refused, an
// error of its own), or the library's own for a password it did not give;
// not a connection that broke or fell silent.
bool refusingStatus(int status)
{
    return passwordAsked || status >= HTTP_STATUS_MULTIPLE_CHOICES;
}

// The library's password callback: the programs never ask for a password,
// on a terminal or elsewhere; a service that wants one is told no.
const char *noPassword(const char *, http_t *, const char *, const char *, void *)
{
    passwordAsked = true;
    return nullptr;
}

// The addresses of the print service, looked up within msec: a name whose
// look-up does not end in time leaves the look-up running on a thread of its
// own, which frees its result, and gives null with *timedOut set. A socket's
// path needs no look-up.
http_addrlist_t *lookUp(const QByteArray &host, int port, int msec, bool *timedOut)
{
    const QByteArray service = QByteArray::number(port);
    if (host.startsWith('/'))
        return httpAddrGetList(host.constData(), AF_UNSPEC, service.constData());
    struct Result
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        http_addrlist_t *addresses = nullptr;
    };
    const auto result = std::make_shared<Result>();
    std::thread([result, host, service] {
        http_addrlist_t *addresses = httpAddrGetList(host.constData(), AF_UNSPEC, service.constData());
        const std::lock_guard<std::mutex> lock(result->mutex);
        if (result->abandoned) {
            httpAddrFreeList(addresses);
        } else {
            result->addresses = addresses;
            result->finished = true;
            result->done.notify_all();
        }
    }).detach();
    std::unique_lock<std::mutex> lock(result->mutex);
    if (!result->done.wait_for(lock, std::chrono::milliseconds(qMax(0, msec)),
                               [&] { return result->finished; })) {
        result->abandoned = true;
        *timedOut = true;
        return nullptr;
    }
    return result->addresses;
}

// The system's error of a plain connect to the service's first address that
// fails, 0 when one takes the connection; ETIMEDOUT when none answered
// within msec. The library reports every failed connect as "host is down",
// whatever the system said.
int connectError(http_addrlist_t *addresses, int msec)
{
    QElapsedTimer clock;
    clock.start();
    int error = ETIMEDOUT;
    for (http_addrlist_t *address = addresses; address; address = address->next) {
        const int fd =
            ::socket(httpAddrFamily(&address->addr), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            continue;
        }
        error =
            ::connect(fd, &address->addr.addr, socklen_t(httpAddrLength(&address->addr))) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd wait = {fd, POLLOUT, 0};
            const int left = qMax(0, msec - int(clock.elapsed()));
            if (::poll(&wait, 1, left) == 1) {
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            } else {
                error = ETIMEDOUT;
            }
        }
        ::close(fd);
        if (error == 0)
            break;
    }
    return error;
}

// The connection is in a state for a new request: a request cut short is
// flushed, and a connection the service closes or that broke is made again
// within the limit (the library would take 30 s for it).
bool readyForRequest(http_t *http)
{
    const http_state_t state = httpGetState(http);
    if (state == HTTP_STATE_GET_SEND || state == HTTP_STATE_POST_SEND)
        httpFlush(http);
    const char *connection = httpGetField(http, HTTP_FIELD_CONNECTION);
    if (httpGetState(http) == HTTP_STATE_WAITING && httpGetFd(http) >= 0 &&
        !(connection && !strcasecmp(connection, "close")))
        return true;
    httpClearFields(http);
    return httpReconnect2(http, PrintService::answerTimeoutMs, nullptr) == 0;
}

} // namespace

QString PrintService::failureOf(http_t *http, int status)
{
    if (passwordAsked || status == HTTP_STATUS_UNAUTHORIZED ||
        status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED)
        return passwordWanted();
    if (status >= HTTP_STATUS_MULTIPLE_CHOICES && status < HTTP_STATUS_BAD_REQUEST)
        return unreachable(tr("Umleitung %1 statt einer Antwort").arg(status));
    if (status >= HTTP_STATUS_BAD_REQUEST)
        return unreachable(QString::fromUtf8(httpStatus(http_status_t(status))));
    // The connection broke before an answer came (the service went away).
    const int error = httpError(http);
    return unreachable(error ? QString::fromLocal8Bit(std::strerror(error))
                             : tr("die Verbindung endete ohne Antwort"));
}

namespace {

QStringList keywords(ipp_attribute_t *attribute)
{
    QStringList words;
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i)
        words.append(QString::fromUtf8(ippGetString(attribute, i, nullptr)));
    return words;
}

// The programs' printer: a PDF printer that keeps the sides its queue's jobs
// are printed on.
class QueuePrinter : public QPrinter
{
public:
    QueuePrinter()
        : QPrinter(QPrinter::HighResolution)
    {
    }
    int sides = QPrinter::DuplexNone;
    // The queue or instance the user chose for it ("queue/instance").
    QString entry;
};

} // namespace

struct PrintService::AnswerLimit::Watch {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> fired{false};
    // How long the service was silent, and how long it took data, so far.
    std::atomic<qint64> silentMs{0};
    std::atomic<qint64> takingMs{0};
    std::thread thread;
};

namespace {

// The bytes written to the socket that its peer has not taken yet (for a
// TCP connection: not acknowledged); -1 when the system does not say.
int unreadBytes(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

// Whether two socket addresses name the same peer.
bool samePeer(const sockaddr_storage &a, const sockaddr_storage &b)
{
    if (a.ss_family != b.ss_family)
        return false;
    switch (a.ss_family) {
    case AF_INET: {
        const auto &x = reinterpret_cast<const sockaddr_in &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in &>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    case AF_INET6: {
        const auto &x = reinterpret_cast<const sockaddr_in6 &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in6 &>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    case AF_UNIX: {
        const auto &x = reinterpret_cast<const sockaddr_un &>(a);
        const auto &y = reinterpret_cast<const sockaddr_un &>(b);
        return ::strncmp(x.sun_path, y.sun_path, sizeof x.sun_path) == 0;
    }
    default:
        return false;
    }
}

// The connection's socket while it is connected to the peer, else -1.
int socketTo(http_t *http, const sockaddr_storage &peer)
{
    const int fd = httpGetFd(http);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd >= 0 && ::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
        samePeer(address, peer))
        return fd;
    return -1;
}

// The library's wait for the socket while data go: it waits on as long as
// the watch has not ended the question.
int waitWhileWatched(http_t *, void *fired)
{
    return static_cast<std::atomic<bool> *>(fired)->load() ? 0 : 1;
}

} // namespace

PrintService::AnswerLimit::AnswerLimit(http_t *http, bool *timedOut, int msec)
    : AnswerLimit(http, timedOut, msec, msec, nullptr)
{
}

PrintService::AnswerLimit::AnswerLimit(http_t *http, bool *timedOut, int silenceMs, int totalMs,
                                       qint64 *takingMs)
    : m_watch(std::make_unique<Watch>())
    , m_http(http)
    , m_timedOut(timedOut)
    , m_takingMs(takingMs)
{
    // The connection is known by its socket and the address it is connected
    // to: a socket the library closed meanwhile and the system gave to
    // somebody else is left alone. The watch reads the connection's socket
    // anew each time, as the library may have connected again.
    // A connection the service closed after its last answer is known by
    // the address the library connects to again.
    const int fd = httpGetFd(http);
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0) {
        const http_addr_t *address = httpGetAddress(http);
        if (!address)
            return;
        std::memcpy(&peer, address, qMin(sizeof peer, size_t(httpAddrLength(address))));
    }
    Watch *watch = m_watch.get();
    const bool dataGo = takingMs != nullptr;
    // While data go, the library's own waits for the socket end only when
    // the watch ends the question: a slow link may keep the socket from
    // taking more for longer than the library's limit while the service
    // still takes what was written.
    if (dataGo)
        httpSetTimeout(http, answerTimeoutMs / 1000.0, waitWhileWatched, &watch->fired);
    watch->thread = std::thread([watch, http, peer, silenceMs, totalMs, dataGo] {
        std::unique_lock<std::mutex> lock(watch->mutex);
        QElapsedTimer clock;
        clock.start();
        qint64 before = 0;
        qint64 lastTaken = 0;
        int socket = socketTo(http, peer);
        int unread = dataGo && socket >= 0 ? unreadBytes(socket) : -1;
        for (;;) {
            const qint64 silence = before - lastTaken;
            const qint64 step = qBound<qint64>(
                0, qMin<qint64>(silenceMs - silence, totalMs - watch->silentMs), progressStepMs);
            if (silence >= silenceMs || watch->silentMs >= totalMs)
                break;
            if (watch->wake.wait_for(lock, std::chrono::milliseconds(step), [watch] { return watch->done; }))
                return;
            const qint64 now = clock.elapsed();
            // The service took data when fewer of the written bytes wait for
            // it on the same socket than before: an answer coming a byte at
            // a time, or a connection made anew, is no sign of it.
            bool taken = false;
            if (dataGo) {
                const int nowSocket = socketTo(http, peer);
                const int nowUnread = nowSocket >= 0 ? unreadBytes(nowSocket) : -1;
                taken = nowSocket == socket && unread >= 0 && nowUnread >= 0 && nowUnread < unread;
                socket = nowSocket;
                unread = nowUnread;
            }
            if (taken) {
                lastTaken = now;
                watch->takingMs += now - before;
            } else {
                watch->silentMs += now - before;
            }
            before = now;
        }
        // The library may connect again on its own (an answer that closes
        // the connection, a redirect, a password asked for): every socket
        // it then holds to the same address is shut down too, until the
        // question ends.
        do {
            const int now = socketTo(http, peer);
            if (now >= 0) {
                watch->fired = true;
                ::shutdown(now, SHUT_RDWR);
            }
        } while (!watch->wake.wait_for(lock, std::chrono::milliseconds(20), [watch] { return watch->done; }));
    });
}

PrintService::AnswerLimit::~AnswerLimit()
{
    if (m_watch->thread.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(m_watch->mutex);
            m_watch->done = true;
        }
        m_watch->wake.notify_all();
        m_watch->thread.join();
        if (m_takingMs) {
            httpSetTimeout(m_http, answerTimeoutMs / 1000.0, giveUp, m_timedOut);
            *m_takingMs += m_watch->takingMs;
        }
    }
    if (m_watch->fired)
        *m_timedOut = true;
}

PrintService::Offline::Offline()
{
    m_server = cupsServer();
    if (!m_server.startsWith('/'))
        m_server += ':' + QByteArray::number(ippPort());
    cupsSetServer("/nonexistent/tavix-no-print-service");
}

PrintService::Offline::~Offline()
{
    cupsSetServer(m_server.constData());
}

// A socket's path, or the host with its port.
static QString serverName()
{
    QString server = QString::fromUtf8(cupsServer());
    if (!server.isEmpty() && !server.startsWith(QLatin1Char('/')))
        server += QLatin1Char(':') + QString::number(ippPort());
    return server;
}

QString PrintService::unreachable(const QString &why)
{
    const QString server = serverName();
    return tr("der Druckdienst ist nicht erreichbar (%1).")
        .arg(server.isEmpty() ? why : server + QStringLiteral(": ") + why);
}

QString PrintService::noAnswer()
{
    return unreachable(tr("keine Antwort nach %1 s").arg(answerTimeoutMs / 1000));
}

QString PrintService::passwordWanted()
{
    return tr("der Druckdienst verlangt ein Kennwort (%1).").arg(serverName());
}

bool PrintService::lastRequestFailed()
{
    return !sendFailure.isEmpty() || cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

bool PrintService::lastRequestRefused()
{
    return lastRefused;
}

bool PrintService::lastAnswerWas(int status)
{
    return lastAnswered && cupsLastError() == status;
}

QString PrintService::lastRequestError()
{
    if (!sendFailure.isEmpty())
        return sendFailure;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
        cupsLastError() == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED)
        return passwordWanted();
    return serviceUnreachable(cupsLastError()) ? unreachable(lastErrorText()) : lastErrorText();
}

http_t *PrintService::connect(bool *timedOut, QString *failure, int msec)
{
    cupsSetPasswordCB2(noPassword, nullptr);
    QElapsedTimer clock;
    clock.start();
    const QByteArray host = cupsServer();
    const int port = ippPort();
    // The look-up of a name counts within the limit: a resolver that does
    // not answer would hold it for the system's own time (10 s and more).
    bool lookUpTimedOut = false;
    http_addrlist_t *addresses = lookUp(host, port, msec, &lookUpTimedOut);
    if (!addresses) {
        if (lookUpTimedOut)
            *timedOut = true;
        *failure =
            unreachable(lookUpTimedOut ? tr("der Name lässt sich nicht auflösen, keine Antwort nach %1 s")
                                             .arg(answerTimeoutMs / 1000)
                                       : tr("der Name lässt sich nicht auflösen"));
        return nullptr;
    }
    // Made without connecting, so that the connect's own error is kept.
    http_t *http =
        httpConnect2(host.constData(), port, addresses, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    if (!http) {
        httpAddrFreeList(addresses);
        *failure = unreachable(lastErrorText());
        return nullptr;
    }
    const int left = qMax(200, msec - int(clock.elapsed()));
    if (httpReconnect2(http, left, nullptr) != 0) {
        const int error = httpError(http) == ETIMEDOUT
                              ? ETIMEDOUT
                              : connectError(addresses, qMax(200, msec - int(clock.elapsed())));
        httpClose(http);
        httpAddrFreeList(addresses);
        if (error == ETIMEDOUT)
            *timedOut = true;
        *failure = error == ETIMEDOUT ? noAnswer()
                   : error            ? unreachable(QString::fromLocal8Bit(std::strerror(error)))
                                      : unreachable(tr("keine Verbindung"));
        return nullptr;
    }
    httpAddrFreeList(addresses);
    httpSetTimeout(http, answerTimeoutMs / 1000.0, giveUp, timedOut);
    return http;
}

ipp_t *PrintService::send(http_t *http, ipp_t *request, const char *resource)
{
    beginRequest();
    cupsSetPasswordCB2(noPassword, nullptr);
    ipp_t *response = nullptr;
    http_status_t status = HTTP_STATUS_ERROR;
    // The library answers a password request itself where it needs none
    // (the local service's own certificate) and asks for encryption: then
    // the request goes once more, a few times at most. A redirect is not
    // followed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!readyForRequest(http)) {
            status = HTTP_STATUS_ERROR;
            break;
        }
        status = cupsSendRequest(http, request, resource, ippLength(request));
        if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
            response = cupsGetResponse(http, resource);
            status = httpGetStatus(http);
        }
        if (response || passwordAsked ||
            (status != HTTP_STATUS_UNAUTHORIZED && status != HTTP_STATUS_UPGRADE_REQUIRED))
            break;
    }
    ippDelete(request);
    if (response) {
        lastAnswered = true;
        return response;
    }
    lastRefused = refusingStatus(status);
    sendFailure = failureOf(http, status);
    return nullptr;
}

int PrintService::startRequest(http_t *http, ipp_t *request, const char *resource)
{
    beginRequest();
    cupsSetPasswordCB2(noPassword, nullptr);
    bool sent = readyForRequest(http);
    if (sent) {
        httpClearFields(http);
        httpSetExpect(http, HTTP_STATUS_NONE);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        // Length 0: the data follow in chunks.
        httpSetLength(http, 0);
        sent = httpPost(http, resource) == 0;
    }
    if (sent) {
        ippSetState(request, IPP_STATE_IDLE);
        ipp_state_t state;
        while ((state = ippWrite(http, request)) != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
        }
        sent = state == IPP_STATE_DATA;
    }
    ippDelete(request);
    if (!sent)
        sendFailure = failureOf(http, HTTP_STATUS_ERROR);
    return sent ? HTTP_STATUS_CONTINUE : HTTP_STATUS_ERROR;
}

ipp_t *PrintService::answer(http_t *http, const char *resource)
{
    beginRequest();
    ipp_t *response = cupsGetResponse(http, resource);
    if (response) {
        lastAnswered = true;
        return response;
    }
    http_status_t status = httpGetStatus(http);
    // A service that refused the data and closed the connection leaves the
    // library unable to end them; its answer may still wait to be read.
    if (status < HTTP_STATUS_OK && httpGetState(http) != HTTP_STATE_WAITING) {
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
    }
    lastRefused = refusingStatus(status);
    sendFailure = failureOf(http, status);
    return nullptr;
}

ipp_t *PrintService::ask(ipp_t *request, QString *failure, int msec)
{
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    http_t *http = connect(&timedOut, failure, msec);
    if (!http) {
        ippDelete(request);
        return nullptr;
    }
    ipp_t *response = nullptr;
    {
        const AnswerLimit limit(http, &timedOut, qMax(0, msec - int(clock.elapsed())));
        response = send(http, request, "/");
    }
    httpClose(http);
    if (timedOut) {
        ippDelete(response);
        *failure = noAnswer();
        return nullptr;
    }
    if (!response) {
        *failure = lastRequestError();
        return nullptr;
    }
    if (lastRequestFailed()) {
        ippDelete(response);
        *failure = lastRequestError();
        return nullptr;
    }
    return response;
}

PrintService::State PrintService::queues(QList<Queue> *queues, QString *defaultQueue, QString *reason)
{
    queues->clear();
    defaultQueue->clear();
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    http_t *http = connect(&timedOut, reason);
    if (!http) {
        qDebug().noquote() << "PrintService::queues:" << *reason;
        return timedOut ? Silent : Absent;
    }
    // The whole exchange keeps to the limit: the question waits only for
    // what is left of it.
    const int left = qMax(200, answerTimeoutMs - int(clock.elapsed()));
    httpSetTimeout(http, left / 1000.0, giveUp, &timedOut);
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char *const wanted[] = {"printer-name",          "printer-type",  "printer-is-accepting-jobs",
                                         "printer-state",         "printer-state-message",
                                         "sides-supported",       "media-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof wanted / sizeof *wanted), nullptr, wanted);
    ipp_t *response = nullptr;
    {
        const AnswerLimit limit(http, &timedOut, left + continueWaitMs);
        response = send(http, request, "/");
    }
    // "None" (not found) is an answer too.
    const bool answered =
        response && !timedOut && (!lastRequestFailed() || lastAnswerWas(IPP_STATUS_ERROR_NOT_FOUND));
    if (!answered) {
        *reason = timedOut ? noAnswer() : response ? unreachable(lastErrorText()) : lastRequestError();
        ippDelete(response);
        httpClose(http);
        qDebug().noquote() << "PrintService::queues:" << *reason;
        return timedOut ? Silent : Absent;
    }
    Queue queue;
    bool isDefault = false;
    const auto take = [&] {
        if (queue.name.isEmpty())
            return;
        if (isDefault)
            *defaultQueue = queue.name;
        queues->append(queue);
    };
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        const char *name = ippGetName(attribute);
        if (!name) {
            // The next queue's attributes begin.
            take();
            queue = Queue();
            isDefault = false;
            continue;
        }
        const QByteArray key(name);
        if (key == "printer-name")
            queue.name = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        else if (key == "printer-type")
            isDefault = ippGetInteger(attribute, 0) & CUPS_PRINTER_DEFAULT;
        else if (key == "printer-is-accepting-jobs")
            queue.accepting = ippGetBoolean(attribute, 0);
        else if (key == "printer-state")
            queue.stopped = ippGetInteger(attribute, 0) == IPP_PSTATE_STOPPED;
        else if (key == "printer-state-message")
            queue.message = QString::fromUtf8(ippGetString(attribute, 0, nullptr)).trimmed();
        else if (key == "sides-supported")
            queue.sides = keywords(attribute);
        else if (key == "media-supported")
            queue.media = keywords(attribute);
    }
    take();
    ippDelete(response);
    httpClose(http);
    return Answers;
}

PrintService::State PrintService::probe(QString *reason)
{
    QList<Queue> list;
    QString defaultQueue;
    return queues(&list, &defaultQueue, reason);
}

std::unique_ptr<QPrinter> PrintService::newPdfPrinter()
{
    // Qt's printer asks its printer support for the default queue when it
    // is made; pointed at no service, that question fails at once and the
    // printer writes PDF.
    Offline none;
    std::unique_ptr<QPrinter> printer = std::make_unique<QueuePrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
}

void PrintService::setQueue(QPrinter *printer, const QString &queue)
{
    // On the engine itself: the printer's own setters ask the service about
    // the queue, or for the default queue when the file name is cleared.
    printer->printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, QString());
    printer->printEngine()->setProperty(QPrintEngine::PPK_PrinterName, queue);
}

void PrintService::setChoice(QPrinter *printer, const QString &entry)
{
    setQueue(printer, entry.section(QLatin1Char('/'), 0, 0));
    if (auto *own = dynamic_cast<QueuePrinter *>(printer))
        own->entry = entry;
}

QString PrintService::choice(const QPrinter *printer)
{
    const QString queue = printer->printerName();
    const auto *own = dynamic_cast<const QueuePrinter *>(printer);
    if (own && !queue.isEmpty() && own->entry.section(QLatin1Char('/'), 0, 0) == queue)
        return own->entry;
    return queue;
}

void PrintService::setSides(QPrinter *printer, int duplex)
{
    if (auto *own = dynamic_cast<QueuePrinter *>(printer))
        own->sides = duplex;
    else
        printer->setDuplex(QPrinter::DuplexMode(duplex));
}

int PrintService::sides(const QPrinter *printer)
{
    if (const auto *own = dynamic_cast<const QueuePrinter *>(printer))
        return own->sides;
    return printer->duplex();
}
