#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

// What became of one try of a request, as the HTTP engine's network thread
// hands it back to the engine: the reply's own outcome, the engine's reason
// where it ended the reply itself, and the bytes of the answer that are kept.
struct HttpOutcome
{
    quint64 ticket = 0;     // the try it belongs to
    int networkError = 0;   // QNetworkReply::NetworkError of the reply
    int engineError = -1;   // the engine's own code where it ended the reply, else -1
    QString errorString;    // the reply's error text
    QString limitText;      // why the engine ended it, for the user; empty otherwise
    int httpStatus = 0;     // 0 without an HTTP status
    QUrl url;
    QNetworkAccessManager::Operation operation = QNetworkAccessManager::UnknownOperation;
    QString fileName;       // the download target; empty for answers kept in memory
    QByteArray body;        // the answer, or the part of a download not yet stored
};

Q_DECLARE_METATYPE(HttpOutcome)
