/*
 * Checks Person and Athlete records: validation flags, sameness and similarity, merging, name and
 * date handling, equality and assignment. Small builders create the records, and several tests are
 * driven by a table whose rows Qt Test feeds one at a time into the slot of the same name without
 * _data. Sameness is the strict match and similarity the loose one; merging needs at least
 * similarity, and its apply argument decides whether filled values may be replaced. An Athlete
 * adds club, licence and functions to these rules. The name order lives in the global
 * QuonProps::nameFormat, so a test that changes it affects whatever runs afterwards until it is
 * reset.
 */
#include "athlete.h"
#include "quonprops.h"
#include "testenv.h"

#include <QLocale>

namespace {

// Uses the setters for the names, so blanks are tidied as in real input. Their return values can
// be ignored because a name is stored even when the setter answers false, as namesAndTexts() shows
// for "Al". Without a date, birthDate becomes an invalid QDate, which the tests use for "unknown".
Person person(const QString &vorname, const QString &nachname, const QDate &born = QDate())
{
    Person p;
    p.setVorname(vorname);
    p.setNachname(nachname);
    p.birthDate = born;
    return p;
}

// A person who passes every Person check.
Person validPerson()
{
    // The year is relative to today, so the person never grows out of the accepted range of 3 to
    // 100 years. 17 May exists in every year, which keeps the date valid.
    Person p = person(QStringLiteral("Anna"), QStringLiteral("Berg"), QDate(QDate::currentDate().year() - 20, 5, 17));
    // Merge reports print 2 as "w", 1 as "m" and 0 as "?".
    p.gender = 2;
    p.setNation(QStringLiteral("GER"));
    return p;
}

Athlete athlete(const QString &vorname, const QString &nachname, int verein, const QDate &born = QDate())
{
    Athlete a;
    // The cast selects the assignment of Person. That assignment also resets the athlete's own
    // fields, so verein has to be set after it; in the opposite order the club would be 0 again.
    static_cast<Person &>(a) = person(vorname, nachname, born);
    a.verein = verein;
    return a;
}

} // namespace

// A failing QCOMPARE or QVERIFY leaves the slot at once. Many slots change the same records step
// by step, so later checks rely on the state left by the earlier ones and the order of steps
// matters.
class TstPerson : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. It undoes the value 1 that
    // similarityFollowsTheNameOrder() leaves behind.
    void init() { QuonProps::nameFormat = 0; }

    // Both limits are inclusive: 3 and 100 pass, their outer neighbours 2 and 101 fail.
    void validateAges_data()
    {
        QTest::addColumn<int>("yearsAgo");
        QTest::addColumn<bool>("valid");
        QTest::newRow("3") << 3 << true;
        QTest::newRow("100") << 100 << true;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("101") << 101 << false;
    }
    void validateAges()
    {
        QFETCH(int, yearsAgo);
        QFETCH(bool, valid);
        // Everything except the birth date is valid here, so a failure can set only FlagBirthDate.
        Person p = validPerson();
        // Day and month play no part.
        p.birthDate = QDate(QDate::currentDate().year() - yearsAgo, 12, 31);
        QCOMPARE(p.validate(), valid);
        QCOMPARE(p.flags, quint16(valid ? 0 : Person::FlagBirthDate));
    }

    // Each row spoils at most one field of a valid person and names the bit expected for it: 0x01
    // first name, 0x02 birth date, 0x04 gender, 0x08 nation. Nation needs exactly three letters,
    // so 2, 4 and 0 letters all fail.
    void validateFlags_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("flags");
        QTest::newRow("valid") << "" << 0;
        QTest::newRow("one-letter first name") << "vorname=A" << 0x01;
        QTest::newRow("two-letter names pass") << "vorname=Al" << 0;
        QTest::newRow("no birth date") << "born=" << 0x02;
        QTest::newRow("no gender") << "gender=0" << 0x04;
        QTest::newRow("gender 3") << "gender=3" << 0x04;
        QTest::newRow("nation of 2") << "nation=DE" << 0x08;
        QTest::newRow("nation of 4") << "nation=GERM" << 0x08;
        QTest::newRow("no nation") << "nation=" << 0x08;
    }
    void validateFlags()
    {
        QFETCH(QString, change);
        QFETCH(int, flags);
        Person p = validPerson();
        p.flags = 0xFF; // an earlier validation is forgotten
        // Takes everything after the first "=": "nation=DE" gives "DE", while "nation=" and the
        // empty change give an empty string.
        const QString value = change.section(QLatin1Char('='), 1);
        // The fields are written directly, past the setters, so validate() sees the raw value. The
        // empty change of the "valid" row matches no branch and leaves the person as it is.
        if (change.startsWith(QLatin1String("vorname")))
            p.vorname = value;
        else if (change.startsWith(QLatin1String("born")))
            p.birthDate = QDate();
        else if (change.startsWith(QLatin1String("gender")))
            p.gender = value.toInt();
        else if (change.startsWith(QLatin1String("nation")))
            p.nation = value;
        // The result is true exactly when no flag is set, so callers may use either one.
        QCOMPARE(p.validate(), flags == 0);
        QCOMPARE(int(p.flags), flags);
    }

    // In these rows a same pair is always similar too, but not the reverse. Two missing dates do
    // not prevent sameness, one missing date reduces it to similarity, and two different years
    // rule out both.
    void sameness_data()
    {
        QTest::addColumn<QString>("v1");
        QTest::addColumn<QString>("n1");
        QTest::addColumn<QDate>("b1");
        QTest::addColumn<QString>("v2");
        QTest::addColumn<QString>("n2");
        QTest::addColumn<QDate>("b2");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("similar");
        const QDate none;
        const QDate d1990(1990, 5, 17);
        QTest::newRow("case, blanks, dots, hyphens")
            << "Hans-Peter" << "St. Müller" << none << "hans peter" << "st müller" << none << true << true;
        QTest::newRow("double first name") << "Anna-Lena" << "Berg" << none << "Anna Lena" << "BERG" << none << true
                                           << true;
        // Only the year counts: 17 May 1990 and 1 January 1990 are still the same person.
        QTest::newRow("same year other day") << "Anna" << "Berg" << d1990 << "Anna" << "Berg" << QDate(1990, 1, 1)
                                             << true << true;
        QTest::newRow("no date against date") << "Anna" << "Berg" << none << "Anna" << "Berg" << d1990 << false
                                              << true;
        QTest::newRow("different years") << "Anna" << "Berg" << d1990 << "Anna" << "Berg" << QDate(1991, 5, 17)
                                         << false << false;
        // Swapped first and last names are taken as a likely typing mistake: similar, but not the
        // same.
        QTest::newRow("swapped names") << "Berg" << "Anna" << none << "Anna" << "Berg" << none << false << true;
        QTest::newRow("empty first name") << "" << "Berg" << none << "Anna" << "Bergmann" << d1990 << false
                                          << true;
        // A name contained in the other is enough for similarity: "Chris" in "Christian" and
        // "Meier" in "Meier-Lohr".
        QTest::newRow("contained names") << "Chris" << "Meier" << none << "Christian" << "Meier-Lohr" << none
                                         << false << true;
        QTest::newRow("unrelated") << "Anna" << "Berg" << none << "Paul" << "Krause" << none << false << false;
    }
    void sameness()
    {
        QFETCH(QString, v1);
        QFETCH(QString, n1);
        QFETCH(QDate, b1);
        QFETCH(QString, v2);
        QFETCH(QString, n2);
        QFETCH(QDate, b2);
        QFETCH(bool, same);
        QFETCH(bool, similar);
        const Person a = person(v1, n1, b1);
        const Person b = person(v2, n2, b2);
        // Each relation is checked in both directions, since the result must not depend on which
        // record asks.
        QCOMPARE(a.isSamePerson(b), same);
        QCOMPARE(b.isSamePerson(a), same);
        QCOMPARE(a.isSimilar(b), similar);
        QCOMPARE(b.isSimilar(a), similar);
    }

    // The last similarity step compares display names, so the name order of
    // the settings decides borderline cases.
    void similarityFollowsTheNameOrder()
    {
        // The names differ in one letter. In "Hans Meier" it is the seventh character, in "Meier,
        // Hans" the second, so the two formats give the last step different texts to compare.
        const Person a = person(QStringLiteral("Hans"), QStringLiteral("Meier"));
        const Person b = person(QStringLiteral("Hans"), QStringLiteral("Maier"));
        QuonProps::nameFormat = 0;
        QCOMPARE(a.displayName(), QStringLiteral("Hans Meier"));
        QVERIFY(!a.isSimilar(b));
        // The same two objects now give the other answer, so a display name or result must not be
        // cached beyond a change of the setting.
        QuonProps::nameFormat = 1;
        QCOMPARE(a.displayName(), QStringLiteral("Meier, Hans"));
        QVERIFY(a.isSimilar(b));
    }

    void keysFollowTheNames()
    {
        // Sameness works on keys derived from the names. The steps below change the names by
        // setter, assignment, merge and clear() after keys exist; a stale key in one of them would
        // give a wrong match.
        Person a = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
        Person b = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
        QVERIFY(a.isSamePerson(b)); // builds the keys
        b.setNachname(QStringLiteral("Krause"));
        QVERIFY(!a.isSamePerson(b));
        Person c;
        c = b; // copies the names with their keys
        QVERIFY(c.isSamePerson(b));
        QString report;
        // "Krause" is contained in "Krause-Berg", so the records are similar and the merge is
        // allowed. With apply the longer name replaces the filled one.
        QVERIFY(c.merge(person(QStringLiteral("Anna"), QStringLiteral("Krause-Berg")), true, &report));
        QCOMPARE(c.nachname, QStringLiteral("Krause-Berg"));
        QVERIFY(c.isSamePerson(person(QStringLiteral("anna"), QStringLiteral("krause berg"))));
        c.clear();
        // Two records without names count as the same, which holds here only if clear() dropped
        // the keys as well.
        QVERIFY(c.isSamePerson(Person()));
    }

    void mergeWithoutApplyFillsOnlyEmptyTexts()
    {
        // Both birth dates lie in 1990, so the records still match and the merge goes ahead
        // despite the different day.
        Person own = person(QStringLiteral("Anna"), QStringLiteral("Berg"), QDate(1990, 5, 17));
        own.setOrt(QStringLiteral("Kassel"));
        own.setTel(QStringLiteral("0561 1"));
        own.gender = 2;
        own.setLanguage(QStringLiteral("de"));
        Person other = person(QStringLiteral("Anna"), QStringLiteral("Berg"), QDate(1990, 5, 18));
        other.setOrt(QStringLiteral("Kassel-Wilhelmshöhe"));
        other.setPLZ(QStringLiteral("34131"));
        other.setTel(QString()); // empty: never empties the own value
        other.setEmail(QStringLiteral("anna@example.org"));
        other.gender = 1;
        other.setLanguage(QStringLiteral("en"));
        other.setPOC(QStringLiteral("Paul"));

        // merge() appends to the report, so text already in it must survive.
        QString report = QStringLiteral("before\n");
        // True because plz, email and poc were empty and got filled. Fields that were already
        // filled keep their values and appear in the report instead.
        QVERIFY(own.merge(other, false, &report));
        QCOMPARE(own.plz, QStringLiteral("34131"));
        QCOMPARE(own.email, QStringLiteral("anna@example.org"));
        QCOMPARE(own.poc, QStringLiteral("Paul"));
        QCOMPARE(own.ort, QStringLiteral("Kassel"));
        QCOMPARE(own.tel, QStringLiteral("0561 1"));
        QCOMPARE(own.birthDate, QDate(1990, 5, 17));
        QCOMPARE(own.gender, 2);
        QCOMPARE(own.language, QStringLiteral("de"));
        const QLocale locale = QLocale::system();
        // Lists only the conflicts, not the three filled fields. Dates are printed in the short
        // format of the system locale, so the expected text is built from that locale and not from
        // fixed strings.
        QCOMPARE(report, QStringLiteral("before\n"
                                        "<b>Ort:</b>  Kassel --> Kassel-Wilhelmshöhe<br>\n"
                                        "<b>geboren:</b>  %1 --> %2<br>\n"
                                        "<b>Geschlecht</b>  w --> m<br>\n"
                                        "<b>Sprache:</b>  de --> en<br>\n")
                             .arg(locale.toString(QDate(1990, 5, 17), QLocale::ShortFormat),
                                  locale.toString(QDate(1990, 5, 18), QLocale::ShortFormat)));

        // Nothing left to fill: no change, the same differences reported.
        QString again;
        QVERIFY(!own.merge(other, false, &again));
        // Each difference ends with this marker, so counting it gives the four conflicts: Ort,
        // geboren, Geschlecht and Sprache.
        QCOMPARE(again.count(QStringLiteral("<br>\n")), 4);
        // The report is optional; a null pointer does not change the result.
        QVERIFY(!own.merge(other, false, nullptr));

        // With apply everything is taken over.
        QVERIFY(own.merge(other, true, nullptr));
        QCOMPARE(own.ort, QStringLiteral("Kassel-Wilhelmshöhe"));
        QCOMPARE(own.birthDate, QDate(1990, 5, 18));
        QCOMPARE(own.gender, 1);
        QCOMPARE(own.language, QStringLiteral("en"));
        // Even with apply, the empty tel of the other record does not erase the number. The
        // licence of an Athlete behaves differently, see athleteMerge().
        QCOMPARE(own.tel, QStringLiteral("0561 1"));
    }

    void mergeBirthDatesAndGenders()
    {
        // A bare birth year gains day and month without apply.
        Person own = person(QStringLiteral("Anna"), QStringLiteral("Berg"), QDate(1990, 1, 1));
        Person other = person(QStringLiteral("Anna"), QStringLiteral("Berg"), QDate(1990, 5, 17));
        // 1 January is treated as "only the year is known", so 17 May of the same year completes
        // the date and counts as a change.
        QVERIFY(own.merge(other, false, nullptr));
        QCOMPARE(own.birthDate, QDate(1990, 5, 17));
        // An other record without birth date changes nothing.
        QVERIFY(!own.merge(person(QStringLiteral("Anna"), QStringLiteral("Berg")), false, nullptr));
        QCOMPARE(own.birthDate, QDate(1990, 5, 17));

        // A gender of 0 is taken over only with apply; shown as "?".
        own.gender = 2;
        QString report;
        QVERIFY(!own.merge(other, false, &report));
        // The birth dates are equal by now, so gender is the only difference left. The other
        // record never set its gender, which is why it is 0.
        QCOMPARE(report, QStringLiteral("<b>Geschlecht</b>  w --> ?<br>\n"));
        QVERIFY(own.merge(other, true, nullptr));
        QCOMPARE(own.gender, 0);
        other.gender = 1;
        // The own gender is 0 after the step above, so it counts as empty and is filled with 1
        // without apply.
        QVERIFY(own.merge(other, false, nullptr));
        QCOMPARE(own.gender, 1);

        // Records that are not similar are never merged.
        Person stranger = person(QStringLiteral("Paul"), QStringLiteral("Krause"));
        stranger.setOrt(QStringLiteral("Bonn"));
        // Apply does not override the similarity check. The Ort of the stranger must not arrive,
        // so the check has to come before any field is copied.
        QVERIFY(!own.merge(stranger, true, &report));
        QVERIFY(own.ort.isEmpty());
    }

    void namesAndTexts()
    {
        Person p;
        // With a comma the last name comes first; blanks around and inside both parts are reduced.
        QVERIFY(p.setName(QStringLiteral("  Berg ,  Anna  Lena ")));
        QCOMPARE(p.nachname, QStringLiteral("Berg"));
        QCOMPARE(p.vorname, QStringLiteral("Anna Lena"));
        // Without a comma the first word is the first name and all the rest the last name, which
        // keeps "von Berg" together.
        QVERIFY(p.setName(QStringLiteral("Anna von Berg")));
        QCOMPARE(p.vorname, QStringLiteral("Anna"));
        QCOMPARE(p.nachname, QStringLiteral("von Berg"));
        // A single word becomes the first name. The old last name is emptied, not kept, and the
        // result is false.
        QVERIFY(!p.setName(QStringLiteral("Anna")));
        QCOMPARE(p.vorname, QStringLiteral("Anna"));
        QVERIFY(p.nachname.isEmpty());
        QVERIFY(!p.setVorname(QStringLiteral(" Al ")));
        QCOMPARE(p.vorname, QStringLiteral("Al"));
        QVERIFY(p.setNachname(QStringLiteral("Kim  Lee")));
        QCOMPARE(p.nachname, QStringLiteral("Kim Lee"));

        QCOMPARE(p.displayName(0), QStringLiteral("Al Kim Lee"));
        QCOMPARE(p.displayName(1), QStringLiteral("Kim Lee, Al"));
        Person last;
        last.setNachname(QStringLiteral("Berg"));
        // With only a last name the separator and its blank remain. The text is empty only when
        // both names are missing.
        QCOMPARE(last.displayName(1), QStringLiteral("Berg, "));
        QCOMPARE(Person().displayName(1), QString());
        QCOMPARE(Person().displayName(0), QString());

        p.setBirthDate(QStringLiteral("17.5.1990"));
        QCOMPARE(p.birthDateText(true), QStringLiteral("17.05.1990"));
        QCOMPARE(p.birthDateText(false), QStringLiteral("1990"));
        // Age is the plain difference of the years: 2020 - 1990 = 30, although the birthday in May
        // has not yet come on 1 January.
        QCOMPARE(p.age(QDate(2020, 1, 1)), 30);
        // Unreadable text replaces the earlier date with an invalid one; the date text is then
        // empty and the age -1.
        p.setBirthDate(QStringLiteral("kein Datum"));
        QVERIFY(p.birthDateText(true).isEmpty());
        QCOMPARE(p.age(), -1);

        p.setOrt(QStringLiteral("  Bad   Wildungen "));
        QCOMPARE(p.ort, QStringLiteral("Bad Wildungen"));
    }

    void equalityAndAssignment()
    {
        Person a = validPerson();
        Person b = a;
        QVERIFY(a == b);
        b.flags = 0x7; // flags are not compared
        QVERIFY(!(a != b));
        b.setFax(QStringLiteral("1"));
        QVERIFY(a != b);
        // Equality is stricter than sameness: isSamePerson() would accept this pair, since it
        // ignores case and finds the same birth year.
        QVERIFY(!(a == person(QStringLiteral("anna"), QStringLiteral("Berg"), a.birthDate)));

        // Assigning a Person to an Athlete clears the athlete's own fields.
        Athlete target = athlete(QStringLiteral("Paul"), QStringLiteral("Krause"), 4);
        target.lizense = QStringLiteral("10012345678");
        target.attributes = Athlete::Kommissaer;
        target.id = 9;
        // Although the assignment belongs to Person, it also resets verein, id, lizense and
        // attributes. Code that assigns the person part must therefore set the athlete's fields
        // afterwards.
        static_cast<Person &>(target) = a;
        QCOMPARE(target.verein, 0);
        QCOMPARE(target.id, 0);
        QVERIFY(target.lizense.isEmpty());
        QCOMPARE(target.attributes, 0);
        QCOMPARE(target.vorname, QStringLiteral("Anna"));
    }

    // The functions are bits: 1 athlete, 2 commissaire, 4 responsible, 8 contact. They decide what
    // is required: licence (0x20) for the first two, email (0x40) for the last two. A missing club
    // sets 0x10.
    void athleteValidate_data()
    {
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("verein");
        QTest::addColumn<QString>("lizense");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("withBirthAndGender");
        QTest::addColumn<int>("flags");
        QTest::newRow("athlete") << 1 << 3 << "10012345678" << "" << true << 0;
        // Eleven characters like the valid licence, so it is the letters that make it fail.
        QTest::newRow("athlete bad licence") << 1 << 3 << "GER12345678" << "" << true << 0x20;
        QTest::newRow("commissaire no licence") << 2 << 3 << "" << "" << true << 0x20;
        // Two flags together: 0x02 for the birth date and 0x04 for the gender.
        QTest::newRow("athlete no birth, gender") << 1 << 3 << "10012345678" << "" << false << 0x06;
        QTest::newRow("responsible needs no birth") << 4 << 3 << "" << "r@example.org" << false << 0;
        QTest::newRow("responsible no email") << 4 << 3 << "" << "" << false << 0x40;
        QTest::newRow("contact no email") << 8 << 3 << "" << "" << true << 0x40;
        QTest::newRow("no function no club") << 0 << 0 << "" << "" << false << 0x10;
    }
    void athleteValidate()
    {
        QFETCH(int, attributes);
        QFETCH(int, verein);
        QFETCH(QString, lizense);
        QFETCH(QString, email);
        QFETCH(bool, withBirthAndGender);
        QFETCH(int, flags);
        Athlete a;
        // Has to come before the athlete's fields are set, because this assignment resets them.
        static_cast<Person &>(a) = validPerson();
        if (!withBirthAndGender) {
            a.birthDate = QDate();
            a.gender = 0;
        }
        a.attributes = attributes;
        a.verein = verein;
        a.lizense = lizense;
        a.setEmail(email);
        QCOMPARE(a.validate(), flags == 0);
        QCOMPARE(int(a.flags), flags);
    }

    void athleteSamenessNeedsTheSameClub()
    {
        const QDate born(1990, 5, 17);
        Athlete a = athlete(QStringLiteral("Anna"), QStringLiteral("Berg"), 1, born);
        Athlete b = athlete(QStringLiteral("Anna"), QStringLiteral("Berg"), 2, born);
        // Name and birth date agree, but the clubs 1 and 2 differ. That alone prevents sameness,
        // similarity and therefore also a merge with apply.
        QVERIFY(!a.isSamePerson(b));
        QVERIFY(!a.isSimilar(b));
        QVERIFY(!a.merge(b, true, nullptr));
        // The cast selects the comparison of Person, which does not look at the club.
        QVERIFY(a.isSamePerson(static_cast<const Person &>(b))); // as persons they are
        b.verein = 1;
        QVERIFY(a.isSamePerson(b));
        QVERIFY(a == a);
        b.id = 5;
        // Only the id differs now: it counts for equality, but not for sameness.
        QVERIFY(a != b);

        QuonDBList<Athlete> list;
        list << athlete(QStringLiteral("Paul"), QStringLiteral("Krause"), 1) << b
             << athlete(QStringLiteral("Berg"), QStringLiteral("Anna"), 1, born);
        QCOMPARE(list.findSame(a, false), &list[1]);
        QCOMPARE(list.findId(a, false), 5);
        Athlete swapped = athlete(QStringLiteral("Berg"), QStringLiteral("Anna"), 1, born);
        swapped.id = 7;
        // The third element has exactly these names, yet the second is returned: the search stops
        // at the first similar element and does not look for a better one.
        QCOMPARE(list.findSimilar(swapped, false), &list[1]);
    }

    void athleteMerge()
    {
        Athlete own = athlete(QStringLiteral("Anna"), QStringLiteral("Berg"), 1);
        own.lizense = QStringLiteral("10012345678");
        own.attributes = Athlete::Sportler;
        Athlete other = athlete(QStringLiteral("Anna"), QStringLiteral("Berg"), 1);
        other.attributes = Athlete::Kommissaer;

        QString report;
        QVERIFY(!own.merge(other, false, &report));
        // The attributes line shows the other record's value 2, not the combined value that apply
        // would store. An empty licence leaves nothing after the arrow.
        QCOMPARE(report, QStringLiteral("<b>UCI-ID:</b>  10012345678 --> <br>\n"
                                        "<b>Eigenschaften:</b>  1 --> 2<br>\n"));
        QVERIFY(own.merge(other, true, nullptr));
        // With apply an empty licence does replace the own one.
        QVERIFY(own.lizense.isEmpty());
        // Functions are combined, not replaced: 1 | 2 = 3.
        QCOMPARE(own.attributes, 3);

        Athlete empty = athlete(QStringLiteral("Anna"), QStringLiteral("Berg"), 1);
        other.lizense = QStringLiteral("10087654321");
        // Licence and attributes are both empty here, so they are filled without apply.
        QVERIFY(empty.merge(other, false, nullptr));
        QCOMPARE(empty.lizense, QStringLiteral("10087654321"));
        QCOMPARE(empty.attributes, int(Athlete::Kommissaer));
    }

    void attributeLetters()
    {
        QCOMPARE(attributesToText(0), QString());
        QCOMPARE(attributesToText(0x0F), QStringLiteral("ACRF"));
        // 0x15 is 0x10 + 0x04 + 0x01. Bits 4 and 1 give "R" and "A"; 0x10 has no letter and is
        // left out.
        QCOMPARE(attributesToText(0x15), QStringLiteral("AR"));
        Athlete a;
        a.setAttributes(QStringLiteral("xFcA"));
        // "F" gives 8 and "A" gives 1. The "x" and the lower-case "c" are ignored, so letters are
        // case-sensitive.
        QCOMPARE(a.attributes, 0x09);
        // A Fachwart also counts as verantwortlich, although bit 4 is not set. The check below
        // shows that the reverse does not hold, and that setAttributes() replaces the old set.
        QVERIFY(a.isSportler() && a.isFachwart() && a.isVerantwortlich() && !a.isKommissaer());
        a.setAttributes(QStringLiteral("R"));
        QVERIFY(a.isVerantwortlich() && !a.isFachwart());
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
TAVIX_TEST_MAIN_CORE(TstPerson)
#include "tst_person.moc"
