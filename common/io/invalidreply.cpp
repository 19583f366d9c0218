/*
 * A reply that is complete on construction: the constructor sets error and finished state without
 * emitting their signals, so a holder must check isFinished instead of waiting.
 */
#include "invalidreply.h"

InvalidReply::InvalidReply(QObject *parent)
    : QNetworkReply(parent)
{
    setOperation(QNetworkAccessManager::CustomOperation);
    // Opening clears the error text: open first.
    open(QIODevice::ReadOnly);
    setError(QNetworkReply::UnknownNetworkError,
             tr("Internetzugriff ausgeschaltet!<br> siehe Menü - Einstellungen - Internetzugriff "));
    setFinished(true);
}

InvalidReply::~InvalidReply() = default;

void InvalidReply::abort() {}

qint64 InvalidReply::readData(char *, qint64)
{
    return -1;
}
