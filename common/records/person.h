#pragma once

#include <QDate>
#include <QString>

// The value record of one person (athlete, commissaire, a club's responsible
// or contact person): name, address and contact data, birth date and gender.
// It checks itself, decides whether another record is the same or a similar
// person, and takes over another record's data with an HTML report of what
// would change. Stored only through its subclass Athlete.
class Person
{
public:
    enum Flag : quint16 {
        FlagName = 0x01,
        FlagBirthDate = 0x02,
        FlagGender = 0x04,
        FlagNation = 0x08
    };

    Person() = default;
    Person(const Person &other) = default;
    virtual ~Person() = default;
    // Clears the target through the virtual clear() first, then copies the
    // person fields with their keys and flags.
    Person &operator=(const Person &other);

    // Rebuilds flags; true when none is set.
    virtual bool validate();
    // Empties the texts, the birth date, the gender and the keys; flags stay.
    virtual void clear();
    // Same birth year (no date counts as year 0) and the same names, ignoring
    // case, blanks, full stops and hyphens.
    virtual bool isSamePerson(const Person &other) const;
    // Same person, names contained in one another (also swapped), or display
    // names at least 75 % alike; never for different known birth years.
    virtual bool isSimilar(const Person &other) const;
    virtual bool operator==(const Person &other) const;
    virtual bool operator!=(const Person &other) const { return !(*this == other); }
    // Takes over the other record's data when it is similar: empty own values
    // always, every other difference only with apply; without apply each such
    // difference is appended to report as "<b>label</b>  own --> other<br>\n".
    // True when a field was taken over.
    virtual bool merge(const Person &other, bool apply, QString *report);

    // "Nachname, Vorname" when lastFirst is set, else "Vorname Nachname";
    // empty when both names are.
    QString displayName(int lastFirst) const;
    // In the name order of the settings.
    QString displayName() const;

    // Store the simplified text; true when the name is longer than 2 characters.
    bool setVorname(const QString &text);
    bool setNachname(const QString &text);
    // Splits "Nachname, Vorname" or "Vorname Nachname ..." into both names.
    bool setName(const QString &text);
    void setPLZ(const QString &text) { plz = text.simplified(); }
    void setOrt(const QString &text) { ort = text.simplified(); }
    void setStrasse(const QString &text) { strasse = text.simplified(); }
    void setTel(const QString &text) { tel = text.simplified(); }
    void setFax(const QString &text) { fax = text.simplified(); }
    void setEmail(const QString &text) { email = text.simplified(); }
    void setNation(const QString &text) { nation = text.simplified(); }
    void setLanguage(const QString &text) { language = text.simplified(); }
    void setPOC(const QString &text) { poc = text.simplified(); }
    void setEmergencyPhone(const QString &text) { emergencyPhone = text.simplified(); }

    // "dd.MM.yyyy" (full) or "yyyy"; empty without a birth date.
    QString birthDateText(bool full) const;
    // Reads the text (at most 63 bytes of it) as a date; invalid when none.
    void setBirthDate(const QString &text);
    // Year of at (of today when invalid) minus the birth year; -1 without birth date.
    int age(const QDate &at = QDate()) const;

    QString vorname;
    QString nachname;
    QString plz;
    QString ort;
    QString strasse;
    QString tel;
    QString fax;
    QString email;
    QString nation;
    QString language;
    QString poc;
    QString emergencyPhone;
    // Invalid when unknown; a bare birth year is held as 1 January.
    QDate birthDate;
    // 1 male, 2 female, 0 not set.
    int gender = 0;
    // Result of the last validate().
    quint16 flags = 0;

protected:
    // The comparison form of a name: sqlSafe, without blanks, '.' and '-'.
    static QString nameKey(const QString &name);
    const QString &vornameKeyOf() const;
    const QString &nachnameKeyOf() const;

private:
    // Built when a comparison needs them; dropped when the name changes.
    mutable QString vornameKey;
    mutable QString nachnameKey;
};
