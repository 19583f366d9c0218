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
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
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

// The system's error of a plain connect to the service's first address that
// fails, 0 when one takes the connection; ETIMEDOUT when none answered
// within msec. The library reports every failed connect as "host is down",
// whatever the system said.
int connectError(int msec)
{
    const QByteArray port = QByteArray::number(ippPort());
    http_addrlist_t *addresses = httpAddrGetList(cupsServer(), AF_UNSPEC, port.constData());
    if (!addresses)
        return EHOSTUNREACH;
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
    httpAddrFreeList(addresses);
    return error;
}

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
};

} // namespace

struct PrintService::AnswerLimit::Watch {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> fired{false};
    std::thread thread;
};

PrintService::AnswerLimit::AnswerLimit(http_t *http, bool *timedOut, int msec)
    : m_watch(std::make_unique<Watch>())
    , m_timedOut(timedOut)
{
    // The connection is known by its socket and the address it is connected
    // to: a socket the library closed meanwhile and the system gave to
    // somebody else is left alone.
    const int fd = httpGetFd(http);
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
        return;
    Watch *watch = m_watch.get();
    watch->thread = std::thread([watch, fd, peer, peerLength, msec] {
        std::unique_lock<std::mutex> lock(watch->mutex);
        if (watch->wake.wait_for(lock, std::chrono::milliseconds(msec), [watch] { return watch->done; }))
            return;
        sockaddr_storage now{};
        socklen_t nowLength = sizeof now;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&now), &nowLength) == 0 && nowLength == peerLength &&
            std::memcmp(&now, &peer, peerLength) == 0) {
            watch->fired = true;
            ::shutdown(fd, SHUT_RDWR);
        }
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

QString PrintService::unreachable(const QString &why)
{
    // A socket's path, or the host with its port.
    QString server = QString::fromUtf8(cupsServer());
    if (!server.isEmpty() && !server.startsWith(QLatin1Char('/')))
        server += QLatin1Char(':') + QString::number(ippPort());
    return tr("der Druckdienst ist nicht erreichbar (%1).")
        .arg(server.isEmpty() ? why : server + QStringLiteral(": ") + why);
}

QString PrintService::noAnswer()
{
    return unreachable(tr("keine Antwort nach %1 s").arg(answerTimeoutMs / 1000));
}

bool PrintService::lastRequestFailed()
{
    return cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

QString PrintService::lastRequestError()
{
    return serviceUnreachable(cupsLastError()) ? unreachable(lastErrorText()) : lastErrorText();
}

http_t *PrintService::connect(bool *timedOut, QString *failure)
{
    // Made without connecting, so that the connect's own error is kept.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    if (!http) {
        *failure = unreachable(lastErrorText());
        return nullptr;
    }
    if (httpReconnect2(http, answerTimeoutMs, nullptr) != 0) {
        const int error = httpError(http) == ETIMEDOUT ? ETIMEDOUT : connectError(answerTimeoutMs);
        httpClose(http);
        if (error == ETIMEDOUT)
            *timedOut = true;
        *failure = error == ETIMEDOUT ? noAnswer()
                   : error            ? unreachable(QString::fromLocal8Bit(std::strerror(error)))
                                      : unreachable(tr("keine Verbindung"));
        return nullptr;
    }
    httpSetTimeout(http, answerTimeoutMs / 1000.0, giveUp, timedOut);
    return http;
}

ipp_t *PrintService::ask(ipp_t *request, QString *failure)
{
    bool timedOut = false;
    http_t *http = connect(&timedOut, failure);
    if (!http) {
        ippDelete(request);
        return nullptr;
    }
    ipp_t *response = nullptr;
    {
        const AnswerLimit limit(http, &timedOut);
        response = cupsDoRequest(http, request, "/");
    }
    httpClose(http);
    if (timedOut) {
        ippDelete(response);
        *failure = noAnswer();
        return nullptr;
    }
    if (!response) {
        *failure = unreachable(lastErrorText());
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
        response = cupsDoRequest(http, request, "/");
    }
    // "None" (not found) is an answer too.
    const bool answered =
        response && !timedOut && (!lastRequestFailed() || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND);
    if (!answered) {
        *reason = timedOut ? noAnswer() : unreachable(lastErrorText());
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
