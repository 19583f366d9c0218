#pragma once

#include "athlete.h"
#include "clublogo.h"
#include "quondblist.h"

#include <QSize>
#include <QString>

class QuonDB;

// One club of the address database: name, federation, nation, number, its
// contact person with the postal and contact data, and its logo. It knows
// whether another club has the same or a similar name, takes over a similar
// club's data with an HTML report, and owns the table code of "vereine".
class Club
{
public:
    Club();

    // Empties every field but maxSize and sqlText; the contact person keeps
    // only the function F.
    void clear();
    // The simplified name; the name key is built again on next use.
    void setName(const QString &text);

    bool operator==(const Club &other) const;
    bool operator!=(const Club &other) const { return !(*this == other); }
    // The name keys (name without blanks, digits and punctuation below ':')
    // are equal ignoring case.
    bool isSameName(const Club &other) const;
    // A text two clubs share exactly when they have the same name
    // (isSameName), to find a club by its name in a hash.
    QString sameNameKey() const;
    // Same name, one key contained in the other, or keys more than 75 % alike.
    bool isSimilar(const Club &other) const;
    // Takes over a similar club's data: empty own values always, differing
    // ones only with apply; without apply each difference is appended to
    // report. True when anything changed.
    bool merge(const Club &other, bool apply, QString *report);

    // The INSERT OR REPLACE statement of the whole row, kept in sqlText.
    const QString &sqlInsertUpdate();
    // Stores the club under a new row id, written back into ID (-1 on failure).
    int insert(QuonDB *db);
    // Rewrites the stored row; without ID sets status 9 and gives false.
    bool update(QuonDB *db);

    static bool remove(QuonDB *db, int id);
    static bool removeAll(QuonDB *db);
    // Creates "vereine", or upgrades an existing one.
    static bool createTable(QuonDB *db);
    // Adds the columns Nation and Logo when an older table lacks them.
    static bool upgradeTable(QuonDB *db);
    // The clubs matching the filter's ID, Name and Nummer (empty: any);
    // order 1 name, 2 federation, 3 postal code. Without logo the Logo column
    // is not read.
    static bool getClubs(QuonDB *db, QuonDBList<Club> &list, const Club *filter = nullptr, int order = 0,
                         bool withLogo = true);
    // The one club with that id; club is left alone otherwise.
    static bool getClub(QuonDB *db, Club &club, int id, bool withLogo = true);
    static QSize logoMaxSize() { return QSize(300, 300); }
    static const char *tableName() { return "vereine"; }

    QString Verband;
    QString Nation;
    QString Nummer;
    Athlete Fachwart;
    int status = 0;
    ClubLogo logo;
    int ID = 0;
    QString Name;
    QString sqlText;

private:
    const QString &key() const;
    // Built on first comparison; dropped by setName and clear.
    mutable QString nameKey;
};

template <> struct QuonDBListTraits<Club>
{
    static QString typeWord() { return QStringLiteral("Verein"); }
    static int id(const Club &c) { return c.ID; }
    static QString name(const Club &c) { return c.Name; }
    static bool isSame(const Club &element, const Club &record) { return element.isSameName(record); }
    static bool isSimilar(const Club &element, const Club &record) { return element.isSimilar(record); }
};
