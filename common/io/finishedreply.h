#pragma once

#include "httpoutcome.h"

#include <QNetworkReply>

// A finished reply built from what the engine's network thread handed back:
// it lives on the thread of the engine and its receivers, and holds the
// answer's bytes, error and status, so that a receiver reads it as it would
// read the network's own reply.
class FinishedReply : public QNetworkReply
{
    Q_OBJECT
public:
    explicit FinishedReply(const HttpOutcome &outcome, QObject *parent = nullptr);
    ~FinishedReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};
