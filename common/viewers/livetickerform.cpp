/*
 * Collects name/value pairs and joins them into one percent-encoded request body, with two static
 * helpers that prepare points and names.
 */
#include "livetickerform.h"

#include <QUrl>

LiveTickerForm &LiveTickerForm::add(const QString &name, const QString &value)
{
    m_fields.append(qMakePair(name, value));
    return *this;
}

QByteArray LiveTickerForm::body() const
{
    QByteArray out;
    for (const auto &field : m_fields) {
        // Only the first field finds the buffer empty, since even a blank field writes its "=".
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return out;
}

QString LiveTickerForm::points(int hundredths)
{
    return QString::number(double(float(hundredths) / 100.0f), 'g', 6);
}

QString LiveTickerForm::starterName(const QString &name)
{
    QString out = name;
    return out.replace(QLatin1Char('+'), QLatin1Char('&'));
}
