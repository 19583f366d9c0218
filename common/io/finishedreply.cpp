/*
 * Serves a stored answer through the QNetworkReply interface: the constructor copies the outcome
 * in and marks the reply finished, and readData hands out the body from m_offset on.
 */
#include "finishedreply.h"

#include <cstring>

FinishedReply::FinishedReply(const HttpOutcome &outcome, QObject *parent)
    : QNetworkReply(parent)
    , m_body(outcome.body)
{
    setUrl(outcome.url);
    setOperation(outcome.operation);
    if (outcome.httpStatus > 0)
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, outcome.httpStatus);
    // Opening clears the error text: open first.
    open(QIODevice::ReadOnly);
    if (outcome.networkError != 0)
        setError(QNetworkReply::NetworkError(outcome.networkError), outcome.errorString);
    setFinished(true);
}

FinishedReply::~FinishedReply() = default;

void FinishedReply::abort() {}

qint64 FinishedReply::bytesAvailable() const
{
    // QIODevice reads ahead into its own buffer, so m_offset can be past what the receiver has
    // taken; the base call counts those buffered bytes.
    return m_body.size() - m_offset + QNetworkReply::bytesAvailable();
}

qint64 FinishedReply::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin(maxSize, qint64(m_body.size()) - m_offset);
    if (n <= 0)
        return -1; // all read
    std::memcpy(data, m_body.constData() + m_offset, size_t(n));
    m_offset += n;
    return n;
}
