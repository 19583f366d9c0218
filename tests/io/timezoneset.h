#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// The process's local time zone set to another (an IANA name such as
// "America/New_York") for the life of the object.
class TimeZoneSet
{
public:
    explicit TimeZoneSet(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneSet()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneSet(const TimeZoneSet &) = delete;
    TimeZoneSet &operator=(const TimeZoneSet &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
