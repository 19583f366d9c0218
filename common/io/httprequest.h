#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

class QObject;

// One request in the HTTP engine's queue: what to send and who gets the reply.
struct HttpRequest
{
    enum Method { Get = 1, Post = 2, Put = 3 };

    QByteArray body;         // empty for GET
    QNetworkRequest request; // URL and headers
    int method = Get;
    QObject *receiver = nullptr; // gets the reply through `slot`; none: the engine's `finished`
    QByteArray slot;             // Qt slot-string form, e.g. "1dataFromHttp(QNetworkReply *)"
    QString fileName;            // where a download is stored; empty: not stored
    quint64 serial = 0;          // tag of this request; its reply carries it
};
