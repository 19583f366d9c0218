/*
 * Converts points, times, age classes, genders, disciplines and dates between text, single
 * characters and numbers. Points are held as whole hundredths, dates as UTC seconds at noon, and
 * input that can't be read mostly becomes 0 or an invalid QDate rather than an error. Several
 * QString overloads only turn their text into a char string and pass it to the char version. The
 * formatters and timeToFields return static storage, so a caller must copy a result before the
 * same function runs again.
 */
#include "conversions.h"

#include "quonprops.h"
#include "textroutines.h"

#include <QDateTime>
#include <QDebug>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QDate &referenceDate()
{
    static const QDate date(1970, 1, 1);
    return date;
}

int clampToInt(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

int digitOrZero(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

int inRange(int v, int low, int high)
{
    return v >= low && v <= high ? v : 0;
}

} // namespace

// Reads the whole part and at most two decimals: "7,5" gives 7 * 100 + 50 = 750, and a third
// decimal is dropped without rounding. Null and whole parts above 999 give 0.
int parsePoints(const char *text)
{
    if (!text)
        return 0;
    // atoi with its range made explicit: a huge number cannot overflow.
    const long long whole = std::strtoll(text, nullptr, 10);
    if (whole > 999) {
        qDebug("invalid Punkte: %s -> %d", text, clampToInt(whole));
        return 0;
    }
    const char *p = text;
    while (std::isspace(uchar(*p)))
        ++p;
    // The sign is taken from the text because the whole part of "-0,5" is 0 and has lost it; the
    // result is 0 - 50 = -50.
    const bool negative = *p == '-';

    const char *separator = std::strchr(text, ',');
    if (!separator)
        separator = std::strchr(text, '.');
    long long fraction = 0;
    if (separator) {
        const char tenths = separator[1];
        fraction = 10 * digitOrZero(tenths);
        // With nothing after the separator, separator[2] would lie beyond the terminator, so it is
        // read only when a first decimal position exists.
        if (tenths != '\0')
            fraction += digitOrZero(separator[2]);
    }
    return clampToInt(negative ? whole * 100 - fraction : whole * 100 + fraction);
}

int parsePoints(const QString &text)
{
    char buffer[16];
    copyToBuffer(buffer, text, int(sizeof buffer));
    return parsePoints(buffer);
}

int parsePointsOrZero(const char *text)
{
    return text ? parsePoints(text) : 0;
}

const char *formatPoints(int points)
{
    static char buffer[9];
    const char separator = QuonProps::getDecimalSeparator();
    char text[32];
    // Integer division turns -50 / 100 into 0 without a sign, so -99 to -1 get their minus written
    // out: -50 becomes "-0", the separator and "50".
    if (points >= -99 && points <= -1)
        std::snprintf(text, sizeof text, "-%d%c%02d", 0, separator, -points);
    else
        std::snprintf(text, sizeof text, "%d%c%02d", points / 100, separator, std::abs(points % 100));
    qstrncpy(buffer, text, sizeof buffer); // cut to 8 characters
    return buffer;
}

const char *formatPoints(double value)
{
    const double hundredths = std::nearbyint(value * 100.0);
    // Limits come before the cast, since converting an out-of-range double to int is undefined.
    // NaN fails both comparisons and is caught by the third test.
    const int points = hundredths >= double(INT_MAX)   ? INT_MAX
                       : hundredths <= double(INT_MIN) ? INT_MIN
                       : std::isnan(hundredths)        ? 0
                                                       : int(hundredths);
    return formatPoints(points);
}

const char *formatSeconds(int seconds)
{
    static char buffer[9];
    if (seconds <= 0) {
        buffer[0] = '\0';
        return buffer;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    qstrncpy(buffer, text, sizeof buffer); // cut to 8 characters
    return buffer;
}

int akFromChar(char c)
{
    return c >= '1' && c <= '7' ? c - '0' : 0;
}

int akFromText(const QString &text)
{
    return inRange(text.toInt(nullptr, 10), 1, 7);
}

char akToChar(int ageClass)
{
    return ageClass >= 1 && ageClass <= 7 ? char('0' + ageClass) : '0';
}

int genderFromChar(char c)
{
    if (c == 'm' || c == 'M')
        return 1;
    if (c == 'w' || c == 'W')
        return 2;
    return 0;
}

char genderToChar(int gender)
{
    return gender == 1 ? 'm' : gender == 2 ? 'w' : '?';
}

// Unlike genderFromChar, this also takes a leading "f" as 2 and ignores leading white space.
int genderFromText(const QString &text)
{
    const QString s = text.simplified().toLower();
    if (s.startsWith(QLatin1Char('m')))
        return 1;
    if (s.startsWith(QLatin1Char('w')) || s.startsWith(QLatin1Char('f')))
        return 2;
    return 0;
}

int disziFromText(const QString &text)
{
    return inRange(text.toInt(nullptr, 10), 1, 7);
}

int disziFromChar(char c)
{
    return c >= '1' && c <= '7' ? c - '0' : 0;
}

char disziToChar(int discipline)
{
    return discipline >= 1 && discipline <= 7 ? char('0' + discipline) : '0';
}

int disziOfUebung(const char *number)
{
    if (!number)
        return 0;
    // The thousands digit is the discipline: "5132" gives 5132 / 1000 = 5.
    return inRange(std::atoi(number) / 1000, 1, 7);
}

int disziOfUebung(const QString &number)
{
    return disziOfUebung(number.toLatin1().constData());
}

int disziOfFigureCode(const QString &code)
{
    if (code.isEmpty())
        return 0;
    switch (code.at(0).unicode()) {
    case '1': case '2': case '4': case '5': case '6': case '7':
        return code.at(0).unicode() - '0';
    default:
        return 0;
    }
}

// Packs three values into one number, with age class below 8 and gender below 3 so that they can't
// overlap. Discipline 2, gender 1, age class 3 gives 3 + 8 + 48 = 59.
int categoryKey(int discipline, int gender, int ageClass)
{
    return ageClass + 8 * gender + 24 * discipline;
}

// Undoes categoryKey: 59 gives 59 % 8 = 3, 7 % 3 = 1 and 59 / 24 = 2. The outputs are written even
// when it returns false; a part out of range is then 0.
bool splitCategoryKey(int key, int &discipline, int &gender, int &ageClass)
{
    ageClass = inRange(key % 8, 1, 7);
    gender = inRange((key / 8) % 3, 1, 2);
    discipline = inRange(key / 24, 1, 7);
    return ageClass && gender && discipline;
}

qint64 dateToTime(const QDate &date)
{
    const qint64 days = date.isValid() ? referenceDate().daysTo(date) : 0;
    // 0 means no date, so 1 January 1970 also yields 0; the next day gives 86400 + 43200 = 129600.
    return days == 0 ? 0 : days * 86400 + 43200;
}

QDate timeToDate(qint64 value)
{
    if (value == 0)
        return QDate();
    return referenceDate().addDays((value - 43200) / 86400);
}

QDate parseDate(const char *text)
{
    if (!text)
        return QDate();
    int a = 0, b = 0, c = 0;
    int read;
    if (std::strchr(text, '.'))
        read = std::sscanf(text, "%d.%d.%d", &a, &b, &c);
    else if (std::strchr(text, '/'))
        read = std::sscanf(text, "%d/%d/%d", &a, &b, &c);
    else if (std::strchr(text, '-'))
        read = std::sscanf(text, "%d-%d-%d", &a, &b, &c);
    else {
        // A number without separators is read as year, month, day: 20240315 splits into a = 15, b
        // = 3, c = 2024.
        if (std::sscanf(text, "%d", &a) != 1)
            return QDate();
        const int n = std::atoi(text);
        a = n % 100;
        b = (n % 10000) / 100;
        c = n / 10000;
        read = 3;
    }
    if (read < 3)
        return QDate();
    // A first number above 31 can't be a day, so it is taken as the year; otherwise the order is
    // day, month, year.
    if (a >= 32)
        return QDate(a, b, c);
    return QDate(c, b, a);
}

QDate parseDate(const QString &text)
{
    return parseDate(text.toUtf8().constData());
}

qint64 dateTextToTime(const char *text)
{
    const QDate date = parseDate(text);
    if (!date.isValid())
        return 0;
    return QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
}

qint64 dateTextToTime(const QString &text)
{
    char buffer[64];
    copyToBuffer(buffer, text, int(sizeof buffer));
    return dateTextToTime(buffer);
}

const struct tm *timeToFields(qint64 seconds)
{
    static struct tm fields;
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    std::memset(&fields, 0, sizeof fields);
    fields.tm_sec = t.time().second();
    fields.tm_min = t.time().minute();
    fields.tm_hour = t.time().hour();
    fields.tm_mday = t.date().day();
    fields.tm_mon = t.date().month() - 1;
    fields.tm_year = t.date().year() - 1900;
    fields.tm_yday = t.date().dayOfYear() - 1;
    // Qt counts Monday as 1 to Sunday as 7, while struct tm wants Sunday as 0.
    fields.tm_wday = t.date().dayOfWeek() % 7;
    return &fields;
}
