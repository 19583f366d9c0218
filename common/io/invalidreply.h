#pragma once

#include <QNetworkReply>

// The answer the HTTP engine gives instead of a real reply while online access
// is switched off: already finished, with error 99 and a text saying why.
class InvalidReply : public QNetworkReply
{
    Q_OBJECT
public:
    explicit InvalidReply(QObject *parent = nullptr);
    ~InvalidReply() override;

    void abort() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
};
