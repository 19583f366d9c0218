/*
 * Keeps the personal data of one person, checks it for plausibility, compares it with another
 * person's and merges two entries of the same person. Comparison works on name keys that are built
 * on first use and cached next to the names, so code that changes a name must clear its key.
 * Merging starts with the similarity test and then applies one rule to the text fields, with
 * special cases for birth date and gender. Differences that are not taken over can be collected as
 * an HTML report.
 */
#include "person.h"

#include "basetext.h"
#include "conversions.h"
#include "quonprops.h"
#include "textroutines.h"

#include <QLocale>
#include <QRegExp>

namespace {

// The current year at the first validation of the process.
int referenceYear()
{
    static const int year = QDate::currentDate().year();
    return year;
}

int birthYear(const QDate &date)
{
    // 0 stands for an unknown year, so two persons without a birth date agree in isSamePerson(),
    // while a known and an unknown year differ.
    return date.isValid() ? date.year() : 0;
}

bool contains(const QString &key, const QString &part)
{
    return key.contains(part, Qt::CaseInsensitive);
}

QString reportLine(const QString &label, const QString &own, const QString &other)
{
    // The values are escaped because the line is HTML. Passing all three to one arg() call keeps a
    // "%1" inside a name from being replaced.
    return QStringLiteral("<b>%1</b>  %2 --> %3<br>\n")
        .arg(label, own.toHtmlEscaped(), other.toHtmlEscaped());
}

QString genderLabel(int gender)
{
    if (gender == 1)
        return baseText(58);
    if (gender == 2)
        return baseText(59);
    return QString(QLatin1Char(genderToChar(gender)));
}

// The rule of every text field: an empty or equal other value changes nothing;
// an empty own value (or apply) takes it over; otherwise it is reported.
bool mergeText(QString &own, const QString &other, const QString &label, bool apply, QString *report)
{
    if (other.isEmpty() || other == own)
        return false;
    if (own.isEmpty() || apply) {
        own = other;
        return true;
    }
    if (report)
        *report += reportLine(label, own, other);
    return false;
}

} // namespace

Person &Person::operator=(const Person &other)
{
    // Without this test, clear() would empty the source of a self-assignment before it is copied.
    if (this == &other)
        return *this;
    clear();
    vorname = other.vorname;
    nachname = other.nachname;
    plz = other.plz;
    ort = other.ort;
    strasse = other.strasse;
    tel = other.tel;
    fax = other.fax;
    email = other.email;
    nation = other.nation;
    language = other.language;
    poc = other.poc;
    emergencyPhone = other.emergencyPhone;
    birthDate = other.birthDate;
    gender = other.gender;
    flags = other.flags;
    vornameKey = other.vornameKey;
    nachnameKey = other.nachnameKey;
    return *this;
}

// Rebuilds flags from scratch, one bit for each kind of problem, and returns true only when none
// is set.
bool Person::validate()
{
    flags = (gender == 1 || gender == 2) ? 0 : FlagGender;
    if (vorname.size() < 2 || nachname.size() < 2)
        flags |= FlagName;
    if (!birthDate.isValid()) {
        flags |= FlagBirthDate;
    } else {
        // Compares calendar years only. If the reference year is 2024, birth years from 1924 to
        // 2021 pass.
        const int years = referenceYear() - birthDate.year();
        if (years > 100 || years < 3)
            flags |= FlagBirthDate;
    }
    if (nation.size() == 3)
        return flags == 0;
    flags |= FlagNation;
    return false;
}

// Leaves flags alone; validate() sets them anew.
void Person::clear()
{
    vorname.clear();
    nachname.clear();
    plz.clear();
    ort.clear();
    strasse.clear();
    tel.clear();
    fax.clear();
    email.clear();
    nation.clear();
    language.clear();
    poc.clear();
    emergencyPhone.clear();
    birthDate = QDate();
    gender = 0;
    vornameKey.clear();
    nachnameKey.clear();
}

QString Person::nameKey(const QString &name)
{
    // Blanks, dots and hyphens are dropped, so "Hans-Peter" and "Hans Peter" share a key.
    static const QRegExp separators(QStringLiteral("[ .-]"));
    return sqlSafe(name).remove(separators);
}

const QString &Person::vornameKeyOf() const
{
    // An empty key means not built yet. A key that is already filled is returned unchecked, even
    // if the name has been altered since.
    if (vornameKey.isEmpty() && !vorname.isEmpty())
        vornameKey = nameKey(vorname);
    return vornameKey;
}

const QString &Person::nachnameKeyOf() const
{
    if (nachnameKey.isEmpty() && !nachname.isEmpty())
        nachnameKey = nameKey(nachname);
    return nachnameKey;
}

bool Person::isSamePerson(const Person &other) const
{
    if (birthYear(birthDate) != birthYear(other.birthDate))
        return false;
    return vornameKeyOf().compare(other.vornameKeyOf(), Qt::CaseInsensitive) == 0
           && nachnameKeyOf().compare(other.nachnameKeyOf(), Qt::CaseInsensitive) == 0;
}

// Looser than isSamePerson(): only two known and different birth years rule a match out, so a
// missing date does not.
bool Person::isSimilar(const Person &other) const
{
    if (birthDate.isValid() && other.birthDate.isValid() && birthDate.year() != other.birthDate.year())
        return false;
    if (isSamePerson(other))
        return true;
    const QString &vn = vornameKeyOf();
    const QString &nn = nachnameKeyOf();
    const QString &ovn = other.vornameKeyOf();
    const QString &onn = other.nachnameKeyOf();
    // Each name must contain its counterpart or be contained in it, as "Anna" in "Annamaria". An
    // empty key is contained in every key and so matches any name.
    if ((contains(vn, ovn) || contains(ovn, vn)) && (contains(nn, onn) || contains(onn, nn)))
        return true;
    // The same test with the names swapped: "Anna" "Schmidt" matches an entry with first name
    // "Schmidt" and last name "Anna".
    if ((contains(nn, ovn) || contains(onn, vn)) && (contains(vn, onn) || contains(ovn, nn)))
        return true;
    return ::isSimilar(displayName(), other.displayName(), 75, 3, Qt::CaseInsensitive);
}

// Compares the data exactly, including case and the full birth date. The flags and the cached keys
// are derived and left out.
bool Person::operator==(const Person &other) const
{
    return vorname == other.vorname && nachname == other.nachname && plz == other.plz && ort == other.ort
           && strasse == other.strasse && tel == other.tel && fax == other.fax && email == other.email
           && nation == other.nation && language == other.language && poc == other.poc
           && emergencyPhone == other.emergencyPhone && birthDate == other.birthDate
           && gender == other.gender;
}

// False means either that the persons are not similar or that nothing was changed. Differences
// that were kept are appended to report, if given, and do not count as a change. The flags are not
// updated here.
bool Person::merge(const Person &other, bool apply, QString *report)
{
    if (!isSimilar(other))
        return false;
    bool changed = false;
    if (mergeText(vorname, other.vorname, baseText(56), apply, report)) {
        // isSimilar() has already cached a key for the old name, so it must be dropped.
        vornameKey.clear();
        changed = true;
    }
    if (mergeText(nachname, other.nachname, baseText(55), apply, report)) {
        nachnameKey.clear();
        changed = true;
    }
    // The operator |= always evaluates its right side, so the remaining fields are merged even
    // after an earlier change.
    changed |= mergeText(plz, other.plz, baseText(49), apply, report);
    changed |= mergeText(ort, other.ort, baseText(50), apply, report);
    changed |= mergeText(strasse, other.strasse, baseText(48), apply, report);
    changed |= mergeText(tel, other.tel, baseText(51), apply, report);
    changed |= mergeText(fax, other.fax, baseText(52), apply, report);
    changed |= mergeText(email, other.email, baseText(53), apply, report);
    changed |= mergeText(nation, other.nation, baseText(63), apply, report);

    if (other.birthDate.isValid() && other.birthDate != birthDate) {
        // 1 January is treated as a date of which only the year is known. An own 01.01.1990 gives
        // way to 14.05.1990 without apply, but 14.05.1990 does not give way to 01.01.1990.
        const bool bareYear = birthDate.isValid() && birthDate.month() == 1 && birthDate.day() == 1
                              && birthDate.year() == other.birthDate.year();
        if (!birthDate.isValid() || bareYear || apply) {
            birthDate = other.birthDate;
            changed = true;
        } else if (report) {
            const QLocale locale = QLocale::system();
            *report += reportLine(baseText(57), locale.toString(birthDate, QLocale::ShortFormat),
                                  locale.toString(other.birthDate, QLocale::ShortFormat));
        }
    }

    if (gender != other.gender) {
        if (gender == 0 || apply) {
            gender = other.gender;
            changed = true;
        } else if (report) {
            *report += reportLine(QStringLiteral("Geschlecht"), genderLabel(gender), genderLabel(other.gender));
        }
    }

    changed |= mergeText(language, other.language, QStringLiteral("Sprache:"), apply, report);
    changed |= mergeText(poc, other.poc, QStringLiteral("Notfall:"), apply, report);
    changed |= mergeText(emergencyPhone, other.emergencyPhone, QStringLiteral("Notfall Tel,:"), apply, report);
    return changed;
}

QString Person::displayName(int lastFirst) const
{
    // Keeps a person without any name from being shown as a bare separator.
    if (vorname.isEmpty() && nachname.isEmpty())
        return QString();
    return lastFirst ? nachname + QStringLiteral(", ") + vorname : vorname + QLatin1Char(' ') + nachname;
}

QString Person::displayName() const
{
    return displayName(QuonProps::nameFormat);
}

// The text is stored in any case; the result only tells whether at least three characters remain
// after trimming.
bool Person::setVorname(const QString &text)
{
    vorname = text.simplified();
    vornameKey.clear();
    return vorname.size() > 2;
}

bool Person::setNachname(const QString &text)
{
    nachname = text.simplified();
    nachnameKey.clear();
    return nachname.size() > 2;
}

bool Person::setName(const QString &text)
{
    const QString name = text.simplified();
    bool first;
    bool last;
    const int comma = name.indexOf(QLatin1Char(','));
    // "Schmidt, Anna Maria" is split at the comma. Without a comma the first blank decides, so
    // "Anna Maria Schmidt" gives the last name "Maria Schmidt", and a single word becomes the
    // first name with an empty last name, which returns false.
    if (comma >= 0) {
        last = setNachname(name.left(comma));
        first = setVorname(name.mid(comma + 1));
    } else {
        const int blank = name.indexOf(QLatin1Char(' '));
        first = setVorname(blank >= 0 ? name.left(blank) : name);
        last = setNachname(blank >= 0 ? name.mid(blank + 1) : QString());
    }
    return first && last;
}

QString Person::birthDateText(bool full) const
{
    if (!birthDate.isValid())
        return QString();
    return birthDate.toString(full ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy"));
}

void Person::setBirthDate(const QString &text)
{
    char buffer[64];
    copyToBuffer(buffer, text, int(sizeof buffer));
    // Replaces the old date with whatever parseDate() returns.
    birthDate = parseDate(buffer);
}

// Counts calendar years, not birthdays: someone born on 31.12.2010 is 10 on 01.01.2020. An invalid
// date for at means today, and -1 an unknown birth date.
int Person::age(const QDate &at) const
{
    if (!birthDate.isValid())
        return -1;
    return (at.isValid() ? at : QDate::currentDate()).year() - birthDate.year();
}
