/*
 * Checks the conversions between stored numbers and text: points in hundredths, seconds,
 * one-character codes, category keys and dates. Many tests come in pairs, where the _data slot
 * fills a table and Qt Test runs the slot of the same name once per row. Rows cover ordinary
 * values as well as cut, refused and missing input. The decimal character is shared state reached
 * through QuonProps, so the test that binds settings unbinds them before it ends, because the
 * other tables expect the comma.
 */
#include "conversions.h"
#include "logcapture.h"
#include "quondb.h"
#include "quonprops.h"
#include "testenv.h"

#include <QTemporaryDir>

#include <climits>

namespace {

class PropsDB : public QuonDB
{
public:
    PropsDB() = default;
};

} // namespace

class TstConversions : public QObject
{
    Q_OBJECT

private slots:
    void formatPoints_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("-5") << -5 << QByteArray("-0,05");
        QTest::newRow("-99") << -99 << QByteArray("-0,99");
        QTest::newRow("-100") << -100 << QByteArray("-1,00");
        QTest::newRow("-150") << -150 << QByteArray("-1,50");
        QTest::newRow("0") << 0 << QByteArray("0,00");
        QTest::newRow("7") << 7 << QByteArray("0,07");
        QTest::newRow("1234") << 1234 << QByteArray("12,34");
        QTest::newRow("100000") << 100000 << QByteArray("1000,00");
        // The text is limited to 8 characters: 1234567,89 loses its decimals and keeps the comma.
        // For INT_MIN the sign takes one of the 8 places.
        QTest::newRow("cut to 8") << 123456789 << QByteArray("1234567,");
        QTest::newRow("int min") << INT_MIN << QByteArray("-2147483");
    }
    void formatPoints()
    {
        QFETCH(int, points);
        QFETCH(QByteArray, text);
        // The :: is needed because the slot has the same name and would hide the free function.
        QCOMPARE(QByteArray(::formatPoints(points)), text);
    }

    void formatPointsRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even last
        // digit: 0,12 and 0,38.
        QTest::newRow("half to even down") << 0.125 << QByteArray("0,12");
        QTest::newRow("half to even up") << 0.375 << QByteArray("0,38");
        QTest::newRow("negative half") << -0.125 << QByteArray("-0,12");
        QTest::newRow("whole") << 12.34 << QByteArray("12,34");
    }
    void formatPointsRounding()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray(::formatPoints(value)), text);
    }

    // The decimal character is read from the bound settings on every call, and
    // whatever it is, parsePoints reads the text back.
    void pointsFollowTheSettingsAndRoundTrip()
    {
        QTemporaryDir dir;
        PropsDB db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("p.ldb")), false));
        QuonProps props;
        props.setDB(&db);
        QCOMPARE(QByteArray(::formatPoints(1234)), QByteArray("12,34"));
        QuonProps::setDecimalSeparator('.');
        QCOMPARE(QByteArray(::formatPoints(1234)), QByteArray("12.34"));
        QCOMPARE(QByteArray(::formatPoints(-5)), QByteArray("-0.05"));

        for (char separator : {',', '.'}) {
            QuonProps::setDecimalSeparator(separator);
            // 99999 is the highest value parsePoints accepts. The step of 37 shares no factor with
            // 100, so the loop meets every pair of final digits, with both signs.
            for (int v = -99999; v <= 99999; v += 37)
                QCOMPARE(::parsePoints(::formatPoints(v)), v);
            // The loop above stops at 99986, so the upper limit is tested here, together with the
            // values around zero and one whole point, through the QString form.
            for (int v : {-100, -99, -1, 0, 1, 99, 100, 99999})
                QCOMPARE(::parsePoints(QString::fromLatin1(::formatPoints(v))), v);
        }
        // The separator last set is the point, so the comma in the next check shows that unbinding
        // brings back the default.
        props.setDB(nullptr);
        QCOMPARE(QByteArray(::formatPoints(1234)), QByteArray("12,34"));
    }

    void parsePoints_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("points");
        QTest::newRow("comma") << QByteArray("12,34") << 1234;
        QTest::newRow("point one decimal") << QByteArray("12.3") << 1230;
        QTest::newRow("whole") << QByteArray("12") << 1200;
        QTest::newRow("7,5") << QByteArray("7,5") << 750;
        // Digits after the second decimal are dropped, not rounded: 12,345 gives 1234 and 9,999
        // stays at 999.
        QTest::newRow("third decimal ignored") << QByteArray("12,345") << 1234;
        QTest::newRow("9,999 no carry") << QByteArray("9,999") << 999;
        QTest::newRow("negative") << QByteArray("-1,50") << -150;
        // The whole part -0 is plain 0 as an integer, so the minus has to be taken from the text.
        QTest::newRow("negative below one") << QByteArray("-0,05") << -5;
        QTest::newRow("blanks and sign") << QByteArray("  -0,5") << -50;
        // A comma takes precedence over a point: the whole part ends at 12 and the tenths digit is
        // the 4 after the comma, which gives 1240.
        QTest::newRow("comma first") << QByteArray("12.3,4") << 1240;
        QTest::newRow("separator at end") << QByteArray("12,") << 1200;
        // A character that is no digit counts as 0 in its own place, and the 5 still counts as
        // hundredths.
        QTest::newRow("non-digit tenths") << QByteArray("12,x5") << 1205;
        QTest::newRow("highest") << QByteArray("999,99") << 99999;
        QTest::newRow("no lower bound") << QByteArray("-1000") << -100000;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("letters") << QByteArray("abc") << 0;
        QTest::newRow("huge negative") << QByteArray("-99999999999") << INT_MIN;
    }
    void parsePoints()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, points);
        QCOMPARE(::parsePoints(text.constData()), points);
        QCOMPARE(::parsePoints(QString::fromLatin1(text)), points);
    }

    void parsePointsRefusesWholePartsAbove999()
    {
        LogCapture log;
        // A refused value gives 0, the same result as a real 0, so the log line is what tells them
        // apart. It holds the text and the whole part read from it.
        QCOMPARE(::parsePoints("1000"), 0);
        QVERIFY(log.contains(QStringLiteral("invalid Punkte: 1000 -> 1000")));
        QCOMPARE(::parsePoints("12345,5"), 0);
        QVERIFY(log.contains(QStringLiteral("invalid Punkte: 12345,5 -> 12345")));
        QCOMPARE(::parsePoints(static_cast<const char *>(nullptr)), 0);
        QCOMPARE(parsePointsOrZero(nullptr), 0);
        QCOMPARE(parsePointsOrZero("1,5"), 150);
        // The Qt form reads only the first 15 bytes.
        QCOMPARE(::parsePoints(QStringLiteral("          12,34")), 1234);
        // Ten blanks and 12,34 fill the 15 bytes exactly; with eleven the 4 falls off and 12,3 is
        // read as 1230.
        QCOMPARE(::parsePoints(QStringLiteral("           12,34")), 1230);
    }

    void formatSeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("125") << 125 << QByteArray("2:05");
        QTest::newRow("0") << 0 << QByteArray("");
        QTest::newRow("negative") << -3 << QByteArray("");
        QTest::newRow("3600") << 3600 << QByteArray("60:00");
        QTest::newRow("59") << 59 << QByteArray("0:59");
        // INT_MAX seconds are 35791394 minutes and 7 seconds; the 8 characters are used up before
        // the colon.
        QTest::newRow("cut to 8") << INT_MAX << QByteArray("35791394");
    }
    void formatSeconds()
    {
        QFETCH(int, seconds);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray(::formatSeconds(seconds)), text);
    }

    void formatBuffersAreSeparate()
    {
        // Both pointers are held before either is compared. If the two functions shared one
        // buffer, the second call would overwrite the points text.
        const char *points = ::formatPoints(1234);
        const char *seconds = ::formatSeconds(125);
        QCOMPARE(QByteArray(points), QByteArray("12,34"));
        QCOMPARE(QByteArray(seconds), QByteArray("2:05"));
    }

    void codes()
    {
        for (int n = 1; n <= 7; ++n) {
            const char c = char('0' + n);
            QCOMPARE(akFromChar(c), n);
            QCOMPARE(akToChar(n), c);
            QCOMPARE(akFromText(QString(QLatin1Char(c))), n);
            QCOMPARE(disziFromChar(c), n);
            QCOMPARE(disziToChar(n), c);
            QCOMPARE(disziFromText(QString::number(n)), n);
        }
        for (char c : {'0', '8', 'a', ' ', '\0'}) {
            QCOMPARE(akFromChar(c), 0);
            QCOMPARE(disziFromChar(c), 0);
        }
        for (int n : {0, 8, -1, 100}) {
            QCOMPARE(akToChar(n), '0');
            QCOMPARE(disziToChar(n), '0');
        }
        // The whole text has to be a valid number: 3a and -3 are refused although they contain a
        // 3.
        for (const char *t : {"0", "8", "x", "", "3a", "-3"}) {
            QCOMPARE(akFromText(QString::fromLatin1(t)), 0);
            QCOMPARE(disziFromText(QString::fromLatin1(t)), 0);
        }

        QCOMPARE(genderFromChar('m'), 1);
        QCOMPARE(genderFromChar('M'), 1);
        QCOMPARE(genderFromChar('w'), 2);
        QCOMPARE(genderFromChar('W'), 2);
        QCOMPARE(genderFromChar('f'), 0);
        QCOMPARE(genderToChar(1), 'm');
        QCOMPARE(genderToChar(2), 'w');
        QCOMPARE(genderToChar(0), '?');
        QCOMPARE(genderToChar(3), '?');
    }

    void genderFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("gender");
        QTest::newRow("männlich") << "männlich" << 1;
        QTest::newRow("Male") << "Male" << 1;
        QTest::newRow("weiblich") << "weiblich" << 2;
        QTest::newRow("blank then F") << " F" << 2;
        QTest::newRow("female") << "female" << 2;
        QTest::newRow("other letter") << "xy" << 0;
        QTest::newRow("d") << "divers" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void genderFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, gender);
        QCOMPARE(::genderFromText(text), gender);
    }

    void disciplineOfExercises_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fromNumber");
        QTest::addColumn<int>("fromCode");
        QTest::newRow("1104") << "1104" << 1 << 1;
        QTest::newRow("1104n") << "1104n" << 1 << 1;
        QTest::newRow("7001a") << "7001a" << 7 << 7;
        // The one row where the two functions differ: disziOfUebung takes 3 from the thousands of
        // 3104, but disziOfFigureCode yields 0.
        QTest::newRow("3104n") << "3104n" << 3 << 0;
        QTest::newRow("0999") << "0999" << 0 << 0;
        QTest::newRow("8000") << "8000" << 0 << 0;
        QTest::newRow("negative") << "-2000" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void disciplineOfExercises()
    {
        QFETCH(QString, text);
        QFETCH(int, fromNumber);
        QFETCH(int, fromCode);
        QCOMPARE(disziOfUebung(text), fromNumber);
        QCOMPARE(disziOfUebung(text.toLatin1().constData()), fromNumber);
        QCOMPARE(disziOfFigureCode(text), fromCode);
    }

    void categoryKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("discipline");
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("ageClass");
        QTest::addColumn<bool>("valid");
        // The key is discipline * 24 + gender * 8 + age class: 24 + 16 + 3 = 43. The highest valid
        // one is 168 + 16 + 7 = 191.
        QTest::newRow("43") << 43 << 1 << 2 << 3 << true;
        QTest::newRow("48") << 48 << 2 << 0 << 0 << false;
        QTest::newRow("highest") << categoryKey(7, 2, 7) << 7 << 2 << 7 << true;
        // Key 201 splits into 8, 1 and 1; the discipline out of range is reported as 0 while the
        // other two parts are still filled in.
        QTest::newRow("discipline 8") << categoryKey(8, 1, 1) << 0 << 1 << 1 << false;
        QTest::newRow("zero") << 0 << 0 << 0 << 0 << false;
        QTest::newRow("negative") << -43 << 0 << 0 << 0 << false;
    }
    void categoryKeys()
    {
        QFETCH(int, key);
        QFETCH(int, discipline);
        QFETCH(int, gender);
        QFETCH(int, ageClass);
        QFETCH(bool, valid);
        // Starting at -1 shows that all three outputs are written even when the split fails.
        int d = -1, g = -1, a = -1;
        QCOMPARE(splitCategoryKey(key, d, g, a), valid);
        QCOMPARE(d, discipline);
        QCOMPARE(g, gender);
        QCOMPARE(a, ageClass);
        if (valid)
            QCOMPARE(categoryKey(d, g, a), key);
    }

    void storedDates()
    {
        QCOMPARE(categoryKey(1, 2, 3), 43);
        // Dates are stored as noon UTC: one day of 86400 seconds plus 43200 gives 129600.
        QCOMPARE(dateToTime(QDate(1970, 1, 2)), qint64(129600));
        QCOMPARE(timeToDate(129600), QDate(1970, 1, 2));
        // 1 January 1970 is stored as 0, the value for no date, so it does not survive the round
        // trip, though 43200 is still read as that day.
        QCOMPARE(dateToTime(QDate(1970, 1, 1)), qint64(0));
        QVERIFY(!timeToDate(0).isValid());
        QCOMPARE(dateToTime(QDate()), qint64(0));
        QCOMPARE(timeToDate(43200), QDate(1970, 1, 1));
        // Times before 1970 need a division rounded down; truncation towards zero would put -43200
        // on 1 January 1970.
        QCOMPARE(timeToDate(-43200), QDate(1969, 12, 31));
        QCOMPARE(dateToTime(QDate(1969, 12, 31)), qint64(-43200));
        for (const QDate &d : {QDate(1900, 3, 1), QDate(2000, 2, 29), QDate(2023, 5, 1), QDate(2100, 12, 31)})
            QCOMPARE(timeToDate(dateToTime(d)), d);
        QCOMPARE(dateToTime(QDate(2023, 5, 1)), qint64(19478) * 86400 + 43200);
    }

    void parseDate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dots") << QByteArray("1.5.2023") << QDate(2023, 5, 1);
        QTest::newRow("iso") << QByteArray("2023-05-01") << QDate(2023, 5, 1);
        QTest::newRow("slashes") << QByteArray("1/5/2023") << QDate(2023, 5, 1);
        QTest::newRow("one number") << QByteArray("20230501") << QDate(2023, 5, 1);
        QTest::newRow("day first") << QByteArray("05/01/2023") << QDate(2023, 1, 5);
        QTest::newRow("year 23") << QByteArray("1.5.23") << QDate(23, 5, 1);
        // A first number above 31 can only be a year, so 32.1.5 is year, month, day; with 31 the
        // order is day, month, year.
        QTest::newRow("32 is a year") << QByteArray("32.1.5") << QDate(32, 1, 5);
        QTest::newRow("31 is a day") << QByteArray("31.1.5") << QDate(5, 1, 31);
        QTest::newRow("two numbers") << QByteArray("1.5") << QDate();
        QTest::newRow("empty") << QByteArray("") << QDate();
        QTest::newRow("impossible day") << QByteArray("30.2.2023") << QDate();
        QTest::newRow("month 13") << QByteArray("2023-13-01") << QDate();
        QTest::newRow("letters") << QByteArray("Mai") << QDate();
        QTest::newRow("letters with dot") << QByteArray("a.b.c") << QDate();
    }
    void parseDate()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDate, date);
        QCOMPARE(::parseDate(text.constData()), date);
        QCOMPARE(::parseDate(QString::fromLatin1(text)), date);
        // The expected value is computed by Qt, independently of the tested functions, and 0
        // stands for an unreadable date.
        const qint64 seconds = date.isValid() ? QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch() : 0;
        QCOMPARE(dateTextToTime(text.constData()), seconds);
        QCOMPARE(dateTextToTime(QString::fromLatin1(text)), seconds);
    }

    void parseDateOfNull()
    {
        QVERIFY(!::parseDate(static_cast<const char *>(nullptr)).isValid());
        QCOMPARE(dateTextToTime(static_cast<const char *>(nullptr)), qint64(0));
    }

    void calendarFields()
    {
        // 1 March 2100 follows 28 February: 2100 is no leap year.
        const qint64 t = dateTextToTime("1.3.2100");
        QCOMPARE(t - dateTextToTime("28.2.2100"), qint64(86400));
        // 3723 seconds are 1:02:03, which added to the stored noon gives 13:02:03.
        const struct tm *f = timeToFields(t + 3723);
        // struct tm counts years from 1900, and months and days of the year from 0: 2100 is 200,
        // March is 2, and 31 + 28 = 59 days come before 1 March.
        QCOMPARE(f->tm_year, 200);
        QCOMPARE(f->tm_mon, 2);
        QCOMPARE(f->tm_mday, 1);
        QCOMPARE(f->tm_hour, 13);
        QCOMPARE(f->tm_min, 2);
        QCOMPARE(f->tm_sec, 3);
        QCOMPARE(f->tm_yday, 59);
        f = timeToFields(-1);
        QCOMPARE(f->tm_year, 69);
        QCOMPARE(f->tm_mon, 11);
        QCOMPARE(f->tm_mday, 31);
        QCOMPARE(f->tm_hour, 23);
        QCOMPARE(f->tm_yday, 364);
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below.
TAVIX_TEST_MAIN_CORE(TstConversions)
#include "tst_conversions.moc"
