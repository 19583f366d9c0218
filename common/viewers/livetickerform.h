#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

// One form of the live-ticker service, encoded as HTML forms are: fields in
// the order added, "name=value" joined by "&", every character outside the
// unreserved set percent-encoded ("+" and "&" inside a value included, so the
// service never reads a "+" as a blank or splits a value).
class LiveTickerForm
{
public:
    LiveTickerForm &add(const QString &name, const QString &value);
    LiveTickerForm &add(const QString &name, int value) { return add(name, QString::number(value)); }
    QByteArray body() const;
    const QVector<QPair<QString, QString>> &fields() const { return m_fields; }

    // Hundredths of points as the service reads them: single precision, up
    // to 6 significant digits (4250 gives "42.5", 0 gives "0").
    static QString points(int hundredths);
    // A starter's name for the service: a "+" between team members becomes "&".
    static QString starterName(const QString &name);

private:
    QVector<QPair<QString, QString>> m_fields;
};
