/*
 * Words the messages about failed prints and shows a failure to the user. The variants for the
 * score sheet pass sheet() to the general ones, and refusals and start failures all end in the
 * notPrinted that takes two texts.
 */
#include "failurereport.h"

#include "printjob.h"
#include "userprompt.h"

#include <QDebug>

void FailureReport::show(const QString &title, const QString &text)
{
    qWarning().noquote() << text;
    showMessage(title, text, PromptRequest::Critical, true);
}

QString FailureReport::printerNotStarted()
{
    return notStarted(sheet());
}

QString FailureReport::sheetIncomplete()
{
    return printIncomplete(sheet());
}

QString FailureReport::notPrinted(const QString &reason)
{
    return notPrinted(sheet(), reason);
}

QString FailureReport::printFailure(const PrintJob &job)
{
    return printFailure(job, sheet());
}

QString FailureReport::printFailure(const PrintJob &job, const QString &what)
{
    switch (job.result()) {
    case PrintJob::NotStarted:
        return notStarted(what);
    case PrintJob::Refused:
    case PrintJob::NotWritten:
        return notPrinted(what, job.reason());
    // Printed shares the wording for an incomplete print, so this is to be asked only about a job
    // that failed.
    case PrintJob::NotFinished:
    case PrintJob::Printed:
        break;
    }
    return printIncomplete(what);
}

QString FailureReport::printIncomplete(const QString &what)
{
    return tr("%1 konnte nicht vollständig gedruckt werden.").arg(what.toHtmlEscaped());
}

QString FailureReport::notStarted(const QString &what)
{
    return notPrinted(what, tr("der Drucker lässt sich nicht starten."));
}

// Both arguments must be plain text: already escaped input would be escaped twice and show "&amp;"
// for "&".
QString FailureReport::notPrinted(const QString &what, const QString &reason)
{
    return tr("%1 konnte nicht gedruckt werden: %2").arg(what.toHtmlEscaped(), reason.toHtmlEscaped());
}

QString FailureReport::sheet()
{
    return tr("Der Wertungsbogen");
}
