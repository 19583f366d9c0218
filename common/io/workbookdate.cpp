#include "workbookdate.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {
bool isDateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'd':
    case 'm':
    case 'y':
    case 'h':
    case 's':
        return true;
    default:
        return false;
    }
}

// Whether the text between brackets is an elapsed time such as [h] or [mm].
bool isElapsedTime(const QChar *begin, const QChar *end)
{
    if (begin == end)
        return false;
    for (const QChar *c = begin; c != end; ++c) {
        const char16_t letter = c->toLower().unicode();
        if (letter != 'h' && letter != 'm' && letter != 's')
            return false;
    }
    return true;
}
} // namespace

bool WorkbookDate::isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    // One pass over the first section, however long the code: a '[' that
    // no ']' follows is an ordinary character, and so is every '[' after it.
    const QChar *c = code.constData();
    const QChar *const end = c + code.size();
    bool unclosed = false;
    while (c != end && *c != QLatin1Char(';')) {
        switch (c->unicode()) {
        case '"': { // quoted text, to its closing quote
            const QChar *close = std::find(c + 1, end, QLatin1Char('"'));
            c = close == end ? end : close + 1;
            continue;
        }
        case '\\': // an escaped character, a space as wide as one, a fill character
        case '_':
        case '*':
            c = c + 1 == end ? end : c + 2;
            continue;
        case '[': { // a colour, a locale or a condition; [h], [mm], [ss] are times
            if (unclosed)
                break;
            const QChar *close = std::find(c + 1, end, QLatin1Char(']'));
            if (close != end) {
                if (isElapsedTime(c + 1, close))
                    return true;
                c = close + 1;
                continue;
            }
            unclosed = true;
            break;
        }
        default:
            if (isDateLetter(*c))
                return true;
        }
        ++c;
    }
    return false;
}

QVariant WorkbookDate::fromSerial(double serial, bool base1904)
{
    // 2958466 is 10000-01-01 in the 1900 date system; nothing a spreadsheet
    // program shows as a date lies that far either way.
    constexpr double limit = 2958466;
    if (!std::isfinite(serial) || std::fabs(serial) >= limit)
        return QVariant();
    qint64 days = qint64(std::floor(serial));
    qint64 msecs = qint64(std::llround((serial - double(days)) * 86400000.0));
    if (msecs >= 86400000) {
        ++days;
        msecs -= 86400000;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    if (serial < 1 && serial >= 0 && !base1904)
        return time;
    QDate date;
    if (base1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 1 && days < 60)
        date = QDate(1899, 12, 31).addDays(days); // before the fictitious 29 February 1900
    else if (days == 60)
        date = QDate(1900, 2, 28); // the fictitious 29 February 1900
    else
        date = QDate(1899, 12, 30).addDays(days);
    if (msecs == 0)
        return date;
    return QDateTime(date, time, Qt::UTC);
}
