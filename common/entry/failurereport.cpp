/*
 * Words the reasons why a score sheet was not printed, and shows a failure text in a critical box
 * after logging it.
 */
#include "failurereport.h"

#include "printjob.h"
#include "userprompt.h"

#include <QDebug>

void FailureReport::show(const QString &title, const QString &text)
{
    qWarning().noquote() << text;
    showMessage(title, text, PromptRequest::Critical);
}

QString FailureReport::printerNotStarted()
{
    return tr("Der Wertungsbogen konnte nicht gedruckt werden: der Drucker lässt sich nicht starten.");
}

QString FailureReport::sheetIncomplete()
{
    return tr("Der Wertungsbogen konnte nicht vollständig gedruckt werden.");
}

QString FailureReport::notPrinted(const QString &reason)
{
    // The reason may hold characters such as < or &, which the box must not read as markup.
    return tr("Der Wertungsbogen konnte nicht gedruckt werden: %1").arg(reason.toHtmlEscaped());
}

QString FailureReport::printFailure(const PrintJob &job)
{
    switch (job.result()) {
    case PrintJob::NotStarted:
        return printerNotStarted();
    case PrintJob::Refused:
        return notPrinted(job.reason());
    case PrintJob::NotFinished:
    case PrintJob::Printed:
        // A job without a reason of its own ends in the general text below.
        break;
    }
    return sheetIncomplete();
}
