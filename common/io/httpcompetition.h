#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

class QNetworkReply;

// One competition of the online calendar.
struct HttpCompetition
{
    QDate date; // invalid when the service gave none
    QString name;
    QString place;
    QString nation; // three-letter code, or "INT" for an international competition
    QString url;    // the competition's page, may be empty
};

// The flag picture of a nation code ("GER", "SUI", ...); empty for unknown codes.
QPixmap nationFlag(const QString &code);

// A source of calendar entries. A query delivers one list per nation group
// through `competitionsReceived`, filtered to the queried window.
class HttpCompetitionReader : public QObject
{
    Q_OBJECT
public:
    // The most of one answer that is shown: competitions inside the window,
    // and nations (tabs). A five-day window holds a few dozen competitions;
    // what lies beyond these bounds is left out and the user told.
    static constexpr int MaxCompetitions = 250;
    static constexpr int MaxNations = 40;
    // The most entries of one answer that are read at all (inside the window
    // or not), and the longest one entry may be.
    static constexpr int MaxEntriesRead = 20000;
    static constexpr int MaxEntryBytes = 16 * 1024;

    explicit HttpCompetitionReader(QObject *parent = nullptr);

    virtual QString sourceName() const = 0;
    virtual void query(const QDate &from, const QDate &until) = 0;

    QDate from() const { return m_from; }
    QDate until() const { return m_until; }
    QPixmap icon() const { return m_icon; }
    bool isIncomplete() const { return m_incomplete; }
    bool doNotInform() const { return m_doNotInform; }

signals:
    void competitionsReceived(QList<HttpCompetition> &list);

protected:
    // Tells the user once per group about an incomplete reply (until told not
    // to), keeps the competitions inside the window and emits them.
    void deliver(QList<HttpCompetition> &list);
    // Tells the user that not all of the source's data could be read, and
    // `why` where the engine named a limit, unless told not to.
    void informIncomplete(const QString &why = QString());
    bool isInside(const QDate &date) const;

    QDate m_from;
    QDate m_until;
    QPixmap m_icon;
    bool m_incomplete = false;
    bool m_doNotInform = false;
};

// The reader of the online calendar service: one GET per query, a JSON array
// of competitions in reply.
class HttpSarnixReader : public HttpCompetitionReader
{
    Q_OBJECT
public:
    // Per-user settings naming the service; neutral defaults.
    static const char *const QueryUrlKey;       // "CALENDAR_QUERY_URL": the query page
    static const char *const SourceNameKey;     // "CALENDAR_SOURCE_NAME": label on tabs and in messages
    static const char *const NationalSourceKey; // "CALENDAR_NATIONAL_SOURCE": "source" of the national calendar

    explicit HttpSarnixReader(QObject *parent = nullptr);

    QString sourceName() const override;
    void query(const QDate &from, const QDate &until) override;

    static QString queryPage();
    static QString nationalSource();
    // The request URL for a window.
    static QUrl queryUrl(const QDate &from, const QDate &until);

public slots:
    void dataFromHttp(QNetworkReply *reply);
};
