#pragma once

#include "person.h"
#include "quondblist.h"

class QuonDB;

// The letters of the function bits 0x01 A, 0x02 C, 0x04 R, 0x08 F, in that
// order; higher bits are ignored.
QString attributesToText(int bits);

// The stored person of the system: a Person of a club, with a licence number
// (a UCI ID for athletes and commissaires) and a set of functions. Owns the
// table code of "sportler".
class Athlete : public Person
{
public:
    enum Attribute { Sportler = 0x01, Kommissaer = 0x02, Verantwortlich = 0x04, Fachwart = 0x08 };
    enum Flag : quint16 { FlagNoClub = 0x10, FlagLicence = 0x20, FlagEmail = 0x40 };

    Athlete() { clear(); }
    Athlete(const Athlete &other) = default;
    Athlete &operator=(const Athlete &other) = default;
    ~Athlete() override = default;

    // Person bits, then 0x10 no club, 0x20 licence no UCI ID (A or C), 0x40
    // no e-mail (R or F); birth date and gender count only for A or C.
    bool validate() override;
    // Person::clear, then id, club, licence and functions.
    void clear() override;

    using Person::isSamePerson;
    using Person::isSimilar;
    using Person::merge;
    using Person::operator==;
    using Person::operator!=;
    // Same club and same / similar person.
    virtual bool isSamePerson(const Athlete &other) const;
    virtual bool isSimilar(const Athlete &other) const;
    virtual bool operator==(const Athlete &other) const;
    virtual bool operator!=(const Athlete &other) const { return !(*this == other); }
    // Person::merge, then the licence and the union of the functions.
    virtual bool merge(const Athlete &other, bool apply, QString *report);

    bool isSportler() const { return attributes & Sportler; }
    bool isKommissaer() const { return attributes & Kommissaer; }
    // Responsible person or club contact person.
    bool isVerantwortlich() const { return attributes & (Verantwortlich | Fachwart); }
    bool isFachwart() const { return attributes & Fachwart; }
    QString attributesText() const { return attributesToText(attributes); }
    // Each of the letters A, C, R, F in the text sets its bit.
    void setAttributes(const QString &text);

    // The INSERT OR REPLACE statement of the whole row, kept in sqlText.
    const QString &sqlInsertUpdate();
    // Stores the record under a new row id, written back into id (-1 on failure).
    int insert(QuonDB *db);
    // Rewrites the stored row; without id sets status 9 and gives false.
    bool update(QuonDB *db);

    static bool remove(QuonDB *db, int id);
    static bool removeAll(QuonDB *db);
    // Creates "sportler", or upgrades an existing one.
    static bool createTable(QuonDB *db);
    // Adds the columns an older table lacks; marks every old row an athlete
    // when the functions column is added (with a notice to the user).
    static bool upgradeTable(QuonDB *db);
    // The persons matching the filter (zero and empty fields mean any) that
    // hold the function letters of attributeBits; order 1 last name, 2 club,
    // 3 birth date.
    static bool getAthletes(QuonDB *db, QuonDBList<Athlete> &list, const Athlete *filter = nullptr,
                            int attributeBits = 0, int order = 0);
    // The one person with that id (no condition for id 0).
    static bool getAthlete(QuonDB *db, Athlete &out, int id);
    // Fills the fields from a row of "sportler", by column position.
    void readRow(const QStringList &row);

    int verein = 0;
    int status = 0;
    int id = 0;
    QString lizense;
    int attributes = 0;
    QString sqlText;
};

// An athlete with the name and federation of its club, for lists and documents.
class ExpandedAthlete : public Athlete
{
public:
    ExpandedAthlete() = default;
    ~ExpandedAthlete() override = default;

    QString vereinName;
    QString verband;
};

template <>
struct QuonDBListTraits<Athlete>
{
    static QString typeWord() { return QStringLiteral("Sportler"); }
    static int id(const Athlete &a) { return a.id; }
    static QString name(const Athlete &a) { return a.displayName(); }
    static bool isSame(const Athlete &element, const Athlete &record) { return element.isSamePerson(record); }
    static bool isSimilar(const Athlete &element, const Athlete &record) { return element.isSimilar(record); }
};
