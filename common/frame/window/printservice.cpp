#include "printservice.h"

#include <QByteArray>
#include <QDebug>
#include <QElapsedTimer>
#include <QPrinter>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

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

// Points the client library of this thread at no service while it lives,
// so that what Qt's printer asks fails at once, and then back at the one it
// used before.
class NoService
{
public:
    NoService()
    {
        m_server = cupsServer();
        if (!m_server.startsWith('/'))
            m_server += ':' + QByteArray::number(ippPort());
        cupsSetServer("/nonexistent/tavix-no-print-service");
    }
    ~NoService() { cupsSetServer(m_server.constData()); }
    NoService(const NoService &) = delete;
    NoService &operator=(const NoService &) = delete;

private:
    QByteArray m_server;
};

} // namespace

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
    ipp_t *response = cupsDoRequest(http, request, "/");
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

PrintService::State PrintService::probe(QString *reason)
{
    bool timedOut = false;
    http_t *http = connect(&timedOut, reason);
    if (!http) {
        qDebug().noquote() << "PrintService::probe:" << *reason;
        return timedOut ? Silent : Absent;
    }
    // What Qt's printer and its dialog ask first: the default queue and the
    // queues. "None" (not found) is an answer too.
    bool answered = true;
    for (const ipp_op_t operation : {IPP_OP_CUPS_GET_DEFAULT, IPP_OP_CUPS_GET_PRINTERS}) {
        ipp_t *request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-name");
        ipp_t *response = cupsDoRequest(http, request, "/");
        answered = response && !timedOut;
        ippDelete(response);
        if (!answered)
            break;
    }
    httpClose(http);
    if (answered)
        return Answers;
    *reason = timedOut ? noAnswer() : unreachable(lastErrorText());
    qDebug().noquote() << "PrintService::probe:" << *reason;
    return timedOut ? Silent : Absent;
}

std::unique_ptr<QPrinter> PrintService::newPrinter(QString *reason)
{
    if (probe(reason) == Silent)
        return nullptr;
    reason->clear();
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

std::unique_ptr<QPrinter> PrintService::newPdfPrinter()
{
    NoService none;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
}
