#include "failurereport.h"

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
