#include "printjob.h"

#include <QDebug>
#include <QPainter>
#include <QPrinter>

#include <cups/cups.h>

namespace {

// True when the last request of this thread to the print service failed.
// The client library keeps that status per thread, and the request Qt's
// printer makes when its painter ends is the last one before it is read.
bool lastRequestFailed()
{
    return cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

// The service's words about the last request; when no answer came at all,
// that the service could not be reached, with the system's reason.
QString lastRequestError(bool answered)
{
    QString text = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(ippErrorString(cupsLastError()));
    if (!answered || cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return PrintJob::tr("der Druckdienst ist nicht erreichbar (%1).").arg(text);
    return text;
}

QString attributeText(ipp_t *response, const char *name)
{
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_TEXT);
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)).trimmed() : QString();
}

} // namespace

PrintJob::PrintJob(QPrinter *printer)
    : m_printer(printer)
{
}

bool PrintJob::isQueue(const QPrinter *printer)
{
    return printer && printer->outputFormat() == QPrinter::NativeFormat &&
           printer->outputFileName().isEmpty() && !printer->printerName().isEmpty();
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
    const bool ended = painter->end();
    if (queue && lastRequestFailed()) {
        m_result = Refused;
        m_reason = lastRequestError(true);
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
    // The answer (and this thread's status, which a failure leaves) comes
    // from the service itself, not from what the print dialog saw.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response || lastRequestFailed()) {
        m_reason = lastRequestError(response != nullptr);
        ippDelete(response);
        return false;
    }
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
