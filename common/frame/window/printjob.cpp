#include "printjob.h"

#include <QDebug>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstring>

#include <cups/cups.h>

namespace {

std::function<void()> &beforeHandOver()
{
    static std::function<void()> step;
    return step;
}

// True when the last request of this thread to the print service failed.
// The client library keeps that status per thread, and the request Qt's
// printer makes when its painter ends is the last one before it is read.
bool lastRequestFailed()
{
    return cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

// The service could not be reached: it was not there, the connection broke
// or it gave no answer in time (the library reports its own failures as an
// internal error, with the system's words).
bool serviceUnreachable(ipp_status_t status)
{
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

QString unreachable(const QString &why)
{
    const QString server = QString::fromUtf8(cupsServer());
    return PrintJob::tr("der Druckdienst ist nicht erreichbar (%1).")
        .arg(server.isEmpty() ? why : server + QStringLiteral(": ") + why);
}

// The library's words about the last request of this thread; a failure
// without an error of the system's leaves "Success" there.
QString lastErrorText()
{
    QString text = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(ippErrorString(cupsLastError()));
    if (text.isEmpty() || text == QLatin1String("Success"))
        text = PrintJob::tr("keine Antwort");
    return text;
}

// The service's words about the last request; when it could not be reached,
// that it is not, with the system's reason.
QString lastRequestError()
{
    return serviceUnreachable(cupsLastError()) ? unreachable(lastErrorText()) : lastErrorText();
}

QString attributeText(ipp_t *response, const char *name)
{
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_TEXT);
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)).trimmed() : QString();
}

int giveUp(http_t *, void *timedOut)
{
    *static_cast<bool *>(timedOut) = true;
    return 0;
}

// Sends the request (which it frees) on a connection of its own that waits
// at most PrintJob::answerTimeoutMs for the service: the library's shared
// connection would wait a minute for a service that does not answer. The
// answer, or null with *failure saying why there is none.
ipp_t *askService(ipp_t *request, QString *failure)
{
    const int timeout = PrintJob::answerTimeoutMs;
    http_t *http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeout, nullptr);
    if (!http) {
        const int error = errno;
        ippDelete(request);
        *failure = unreachable(error ? QString::fromLocal8Bit(std::strerror(error))
                                     : PrintJob::tr("keine Verbindung"));
        return nullptr;
    }
    bool timedOut = false;
    httpSetTimeout(http, timeout / 1000.0, giveUp, &timedOut);
    ipp_t *response = cupsDoRequest(http, request, "/");
    httpClose(http);
    if (timedOut) {
        ippDelete(response);
        *failure = unreachable(PrintJob::tr("keine Antwort nach %1 s").arg(timeout / 1000));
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

} // namespace

PrintJob::PrintJob(QPrinter *printer)
    : m_printer(printer)
{
}

void PrintJob::setBeforeHandOver(std::function<void()> step)
{
    beforeHandOver() = std::move(step);
}

bool PrintJob::isQueue(const QPrinter *printer)
{
    if (!printer || printer->outputFormat() != QPrinter::NativeFormat ||
        !printer->outputFileName().isEmpty() || printer->printerName().isEmpty())
        return false;
    // The preview puts an engine of its own on the printer that records the
    // pages: nothing goes to the service then.
    const QPaintEngine *engine = printer->paintEngine();
    return !engine || engine->type() != QPaintEngine::Picture;
}

bool PrintJob::begin(QPainter *painter)
{
    m_result = Printed;
    m_reason.clear();
    if (isQueue(m_printer) && !queueReady()) {
        m_result = Refused;
        qDebug().noquote() << "PrintJob::begin: the queue" << m_printer->printerName()
                           << "takes no job:" << m_reason;
        return false;
    }
    if (!painter->begin(m_printer)) {
        m_result = NotStarted;
        qDebug() << "PrintJob::begin: the printer could not be started" << m_printer->printerName()
                 << m_printer->outputFileName();
        return false;
    }
    return true;
}

bool PrintJob::end(QPainter *painter)
{
    const bool queue = isQueue(m_printer);
    if (queue && beforeHandOver())
        beforeHandOver()();
    const bool ended = painter->end();
    if (queue && lastRequestFailed()) {
        m_result = Refused;
        m_reason = lastRequestError();
        qDebug().noquote() << "PrintJob::end: the print service refused the job on"
                           << m_printer->printerName() << ":" << m_reason;
        return false;
    }
    if (!ended) {
        m_result = NotFinished;
        qDebug() << "PrintJob::end: the printer did not finish the job" << m_printer->printerName()
                 << m_printer->outputFileName();
        return false;
    }
    m_result = Printed;
    return true;
}

bool PrintJob::queueReady()
{
    // A printer name may carry an instance after a slash; the queue is the part before it.
    const QString name = m_printer->printerName().section(QLatin1Char('/'), 0, 0);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.toUtf8().constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // The answer comes from the service itself, not from what the print
    // dialog saw.
    ipp_t *response = askService(request, &m_reason);
    if (!response)
        return false;
    ipp_attribute_t *accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t *state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    const QString message = attributeText(response, "printer-state-message");
    QString why;
    if (accepting && !ippGetBoolean(accepting, 0))
        why = tr("der Drucker %1 nimmt keine Aufträge an").arg(name);
    else if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
        why = tr("der Drucker %1 ist angehalten").arg(name);
    ippDelete(response);
    if (why.isEmpty())
        return true;
    m_reason = message.isEmpty() ? why + QLatin1Char('.')
                                 : why + QStringLiteral(" (") + message + QStringLiteral(").");
    return false;
}
