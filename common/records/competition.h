#pragma once

#include "quondblist.h"

#include <QDate>
#include <QMetaType>
#include <QString>

#include <cstdint>

class QuonDB;
struct NetWettkampf_t;

// One competition: its day, place, organiser and name, with the table code of
// "wettkampf" as class-wide operations that take the database first.
class Competition
{
public:
    Competition() = default;

    void clear();
    // A date, a place and a name.
    bool isValid() const;
    // Same date and name, place and organiser each more than 95 % alike.
    bool isSame(const Competition &other) const;
    // At most two days apart and name, place and organiser each more than
    // 80 % alike.
    bool isSimilar(const Competition &other) const;

    QString &sqlInsertUpdate();
    // Stores the competition as a new row: its id, or -1 when the database
    // refused it (ID then stays 0).
    int insert(QuonDB &db);
    bool update(QuonDB &db);

    static bool createTable(QuonDB &db);
    static bool upgradeTable(QuonDB &db);
    static bool remove(QuonDB &db, int id);
    static bool removeAll(QuonDB &db);
    // The competitions that filter selects (null: all), in table order.
    static bool getCompetitions(QuonDB &db, QuonDBList<Competition> &list, const Competition *filter);
    // Exactly one competition by id; out is left alone otherwise.
    static bool getCompetition(QuonDB &db, Competition &out, int id);

    // The wire form of the station network; fromNet converts the year in
    // place and replaces date, place, organiser and name of c.
    static bool toNet(const Competition &c, NetWettkampf_t *net);
    static void fromNet(NetWettkampf_t *net, Competition *c);

    static const char *tableName() { return "wettkampf"; }

    // An empty competition for users that have none.
    static const Competition defaultCompetition;

    QDate Datum;
    QString Ort;
    QString Veranstalter;
    QString Name;
    int32_t status = 0;
    int32_t ID = 0;
    QString sql;
};

template <>
struct QuonDBListTraits<Competition>
{
    static QString typeWord() { return QStringLiteral("Wettbewerb"); }
    static int id(const Competition &c) { return c.ID; }
    static QString name(const Competition &c) { return c.Name; }
    static bool isSame(const Competition &element, const Competition &record) { return element.isSame(record); }
};

Q_DECLARE_METATYPE(Competition)
