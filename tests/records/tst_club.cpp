/*
 * Checks how clubs are recognised, merged and stored. Names are compared through a key that
 * follows setName, and lists and merge build on that comparison. Logos are scaled when they are
 * set, so the pictures generated here are decoded again to measure the result. Most slots work in
 * memory; the last two open databases with openNew and follow the vereine table from creation or
 * upgrade through queries to deletion.
 */
#include "club.h"
#include "logcapture.h"
#include "quondb.h"
#include "testenv.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace {

class ClubDB : public QuonDB
{
public:
    ClubDB() = default;
};

// Must match the stored text exactly. Each column name is padded with blanks to nine characters,
// for example Fachwart with one and ID with seven. The literal holding a single blank belongs to
// this padding: it is the sixth blank after Tel.
const char *const createText =
    "CREATE TABLE vereine ( ID       INTEGER PRIMARY KEY,Name     VARCHAR(32),Verband  VARCHAR(32),Nummer   "
    "VARCHAR(16),Fachwart VARCHAR(32),PLZ      VARCHAR(10),Ort      VARCHAR(32),Str      VARCHAR(32),Tel     "
    " "
    "VARCHAR(32),Email    VARCHAR(64),Fax      VARCHAR(32),Nation   VARCHAR (4),Logo     BLOB )";

// Goes through setName instead of assigning Name, because the comparisons rely on what setName
// derives from the text.
Club named(const QString &name)
{
    Club c;
    c.setName(name);
    return c;
}

// Encodes a plain red picture in memory. A new QImage has undefined pixels, so without fill the
// bytes would not be repeatable; two pictures differ here only by their size.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Decodes the bytes to learn the true size. Bytes that are no picture give 0 x 0, which fails the
// comparison instead of crashing.
QSize sizeOf(const QByteArray &bytes)
{
    return QImage::fromData(bytes).size();
}

} // namespace

class TstClub : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts on over all slots, so each call of openNew gets a file name of its own in the shared
    // directory.
    int m_files = 0;

    bool openNew(ClubDB &db, bool withTable = true)
    {
        if (!db.open(m_dir.filePath(QStringLiteral("c%1.ldb").arg(++m_files)), false))
            return false;
        // Without the table the caller can create an older layout itself or provoke failures.
        return !withTable || Club::createTable(&db);
    }

private slots:
    // The rows fix what counts in a name. Digits, dots, blanks, hyphens and case do not: in the
    // first row both names come down to rsvmusterstadtev.
    void nameKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("similar");
        QTest::newRow("digits, dots, case") << "1. RSV Musterstadt 1912 e.V."
                                            << "rsv musterstadt e.v." << true << true;
        QTest::newRow("blank in e. V.") << "1. RSV Musterstadt 1912 e.V."
                                        << "RSV Musterstadt e. V." << true << true;
        QTest::newRow("hyphen removed") << "RSV-Musterstadt"
                                        << "RSV Musterstadt" << true << true;
        // One name without blanks and hyphens, rsvmusterstadt, is the beginning of the other,
        // rsvmusterstadtnord. That makes them similar but not the same.
        QTest::newRow("contained") << "RSV Musterstadt"
                                   << "RSV Musterstadt-Nord" << false << true;
        QTest::newRow("both empty") << ""
                                    << "" << true << true;
        // Nothing remains of 1912 once digits are dropped. An empty key is similar to any other
        // but the same only as another empty one.
        QTest::newRow("empty key in every key") << "1912"
                                                << "RSV Musterstadt" << false << true;
        QTest::newRow("different") << "RSV Musterstadt"
                                   << "Radfahrverein Beispielhausen" << false << false;
        // ö is not turned into o, so the names are not the same; the remaining letters still make
        // them similar.
        QTest::newRow("accents stay") << "RV Möhringen"
                                      << "RV Mohringen" << false << true;
        // The names differ in one letter and neither contains the other, so only the comparison by
        // letter groups can find them similar.
        QTest::newRow("n-grams above 75") << "Radsportverein Musterstadt"
                                          << "Radsportverein Musterstatt" << false << true;
    }
    void nameKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QFETCH(bool, similar);
        const Club ca = named(a), cb = named(b);
        // Each relation is asked in both directions, since containment must not depend on which
        // club holds the shorter name.
        QCOMPARE(ca.isSameName(cb), same);
        QCOMPARE(cb.isSameName(ca), same);
        QCOMPARE(ca.isSimilar(cb), similar);
        QCOMPARE(cb.isSimilar(ca), similar);
    }

    // Word order counts, so the two clubs differ at first. After the rename they match only if
    // setName renews the key.
    void keyFollowsTheName()
    {
        Club a = named(QStringLiteral("RSV Musterstadt"));
        const Club b = named(QStringLiteral("Musterstadt RSV"));
        QVERIFY(!a.isSameName(b));
        a.setName(QStringLiteral("musterstadt rsv"));
        QVERIFY(a.isSameName(b));
    }

    void listFindsTheSameClub()
    {
        QuonDBList<Club> list;
        Club stored = named(QStringLiteral("RSV Musterstadt 1912"));
        stored.ID = 4;
        list << named(QStringLiteral("RV Beispielhausen")) << stored;
        const Club *found = list.findSame(named(QStringLiteral("rsv musterstadt")), false);
        QVERIFY(found);
        // The ID proves that the result is the stored element and not the club that was searched
        // for, which has none.
        QCOMPARE(found->ID, 4);
        // A merely similar name must not yield an id: findId answers 0, while findSimilar on the
        // next line does find the club.
        QCOMPARE(list.findId(named(QStringLiteral("RSV Musterstadt-Nord")), false), 0);
        QVERIFY(list.findSimilar(named(QStringLiteral("RSV Musterstadt-Nord")), false));
    }

    // Follows one club through four merges: report only, apply, a difference in the contact
    // person, and an unrelated club.
    void mergeReportsAndTakesOver()
    {
        Club own = named(QStringLiteral("RSV Musterstadt"));
        own.Nummer = QStringLiteral("17");
        own.Verband = QStringLiteral("BAY");
        Club other = named(QStringLiteral("RSV Musterstadt e.V."));
        other.Nummer = QStringLiteral("18");
        other.Nation = QStringLiteral("GER");
        other.logo.setData(png(20, 10));
        other.Fachwart.setEmail(QStringLiteral("a@b.de"));

        // The initial text shows that merge appends to the report instead of replacing it.
        QString report = QStringLiteral("start|");
        LogCapture log;
        // The result says whether own was changed, not whether differences exist. Name and number
        // differ but are only reported; the true comes from the empty fields that were filled.
        QVERIFY(own.merge(other, false, &report)); // empty own nation, logo, e-mail taken over
        // Fields filled because they were empty are not listed, and neither is Verband, which
        // other leaves empty. An empty value on the other side does not erase BAY either.
        QCOMPARE(report, QStringLiteral("start|<b>Name:</b>  RSV Musterstadt --> RSV Musterstadt e.V.<br>\n"
                                        "<b>Nummer:</b>  17 --> 18<br>\n"));
        QCOMPARE(own.Nummer, QStringLiteral("17"));
        QCOMPARE(own.Nation, QStringLiteral("GER"));
        QCOMPARE(own.Verband, QStringLiteral("BAY"));
        QCOMPARE(own.logo.data, other.logo.data);
        QCOMPARE(own.Fachwart.email, QStringLiteral("a@b.de"));
        // The logged text is the whole report, including what the caller had put in before.
        QVERIFY(log.contains(QStringLiteral("Club.merge ") + report));

        // A different logo is reported, and taken over with apply.
        other.logo.setData(png(30, 10));
        report.clear();
        own.merge(other, false, &report);
        QVERIFY(report.contains(QStringLiteral("<b>Logo</b> ist geändert<br>\n")));
        // With apply set, the reported differences are overwritten too. The report pointer may be
        // null.
        QVERIFY(own.merge(other, true, nullptr));
        QCOMPARE(own.Nummer, QStringLiteral("18"));
        QCOMPARE(own.Name, QStringLiteral("RSV Musterstadt e.V."));
        QCOMPARE(own.logo.data, other.logo.data);

        // A contact person difference comes under "Kontakt".
        other.Fachwart.setEmail(QStringLiteral("c@d.de"));
        report.clear();
        // After the merge with apply only the e-mail differs. Nothing is empty and apply is off,
        // so nothing changes and the result is false.
        QVERIFY(!own.merge(other, false, &report));
        QVERIFY(report.startsWith(QStringLiteral("<p>Kontakt:<br>")));

        // Not similar: nothing changes, nothing reported.
        Club stranger = named(QStringLiteral("Radfahrverein Beispielhausen"));
        // The number differs and apply is set below, yet similarity of the names is required
        // first, so 18 stays.
        stranger.Nummer = QStringLiteral("99");
        report.clear();
        QVERIFY(!own.merge(stranger, true, &report));
        QVERIFY(report.isEmpty());
        QCOMPARE(own.Nummer, QStringLiteral("18"));
    }

    // The aspect ratio is kept and the tighter side decides: 600 x 300 is halved to 300 x 150, and
    // 100 x 900 shrinks to a third, 33 x 300. Smaller pictures are not enlarged. A limit with
    // width -1 leaves 900 x 900 as it is, although the height given is 300.
    void logoScaling_data()
    {
        QTest::addColumn<QSize>("limit");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("too wide") << QSize(300, 300) << QSize(600, 300) << QSize(300, 150);
        QTest::newRow("within") << QSize(300, 300) << QSize(200, 100) << QSize(200, 100);
        QTest::newRow("too high") << QSize(300, 300) << QSize(100, 900) << QSize(33, 300);
        QTest::newRow("no width limit") << QSize(-1, 300) << QSize(900, 900) << QSize(900, 900);
    }
    void logoScaling()
    {
        QFETCH(QSize, limit);
        QFETCH(QSize, picture);
        QFETCH(QSize, stored);
        ClubLogo logo(limit);
        QVERIFY(logo.setData(png(picture.width(), picture.height())));
        QCOMPARE(sizeOf(logo.data), stored);
        // The stored bytes must still be PNG. The hex escape ends before the P because P is no hex
        // digit.
        QVERIFY(logo.data.startsWith("\x89PNG"));
    }

    void logoEdges()
    {
        ClubLogo logo(Club::logoMaxSize());
        // Bytes that cannot be decoded are refused and leave the logo empty, as the check after
        // the next one confirms.
        QVERIFY(!logo.setData("not a picture"));
        QVERIFY(!logo.setMaxSize(QSize(300, 300))); // no logo
        QVERIFY(logo.data.isEmpty());
        QVERIFY(logo.setData(png(200, 100)));
        // A new limit also rescales a logo that is already stored: 200 x 100 becomes 50 x 25.
        QVERIFY(logo.setMaxSize(QSize(50, 50)));
        QCOMPARE(sizeOf(logo.data), QSize(50, 25));
        QCOMPARE(Club().logo.maxSize, QSize(300, 300));
    }

    // clear resets the contact person to the Fachwart attribute, not to none, whatever was set
    // before. ID and status go back to 0, but the text of the last statement survives.
    void clearKeepsContactFunction()
    {
        Club c = named(QStringLiteral("X"));
        c.ID = 3;
        c.status = 9;
        c.sqlText = QStringLiteral("kept");
        c.Fachwart.attributes = Athlete::Sportler;
        c.clear();
        QCOMPARE(c.ID, 0);
        QCOMPARE(c.status, 0);
        QCOMPARE(c.Fachwart.attributes, int(Athlete::Fachwart));
        QCOMPARE(c.sqlText, QStringLiteral("kept"));
        QVERIFY(c.Name.isEmpty());
    }

    // The thirteen values follow the column order of vereine, since the statement names no
    // columns. The contact person has no table of its own: name and place go into columns of the
    // club's row. An ID of 0 is written as NULL, which lets SQLite choose one.
    void statementText()
    {
        Club c = named(QStringLiteral("RSV \"Blitz\"; Musterstadt"));
        c.Fachwart.setName(QStringLiteral("Hans Meier"));
        c.Fachwart.setOrt(QStringLiteral("Musterstadt"));
        c.Nation = QStringLiteral("GER");
        QCOMPARE(c.sqlInsertUpdate(),
                 QStringLiteral(
                     "INSERT OR REPLACE INTO vereine VALUES ( NULL, \"RSV 'Blitz', Musterstadt\", \"\", "
                     "\"\", \"Hans Meier\", \"\", \"Musterstadt\", \"\", \"\", \"\", \"\", \"GER\", "
                     "\"AAAAAA==\" );"));
        // With an id in the statement, INSERT OR REPLACE overwrites the row that has this primary
        // key.
        c.ID = 7;
        QVERIFY(
            c.sqlInsertUpdate().startsWith(QStringLiteral("INSERT OR REPLACE INTO vereine VALUES ( 7, ")));
    }

    void tableTextAndUpgrade()
    {
        ClubDB db;
        QVERIFY(openNew(db));
        QuonDBResult r;
        QVERIFY(db.select("SELECT sql FROM sqlite_master WHERE name = 'vereine';", r));
        QCOMPARE(r.rows.value(0).value(0), QString::fromLatin1(createText));

        // An older layout of eleven columns, without Nation and Logo, and one row that has to
        // survive.
        ClubDB old;
        QVERIFY(openNew(old, false));
        QVERIFY(old.exec(
            "CREATE TABLE vereine ( ID INTEGER PRIMARY KEY,Name VARCHAR(32),Verband VARCHAR(32),"
            "Nummer VARCHAR(16),Fachwart VARCHAR(32),PLZ VARCHAR(10),Ort VARCHAR(32),Str VARCHAR(32),"
            "Tel VARCHAR(32),Email VARCHAR(64),Fax VARCHAR(32) );"));
        QVERIFY(old.exec(
            "INSERT INTO vereine VALUES ( 3, \"RV Alt\", \"BAD\", \"1\", \"Eva Alt\", \"\", \"\", \"\", "
            "\"\", \"\", \"\" );"));
        LogCapture log;
        QVERIFY(Club::createTable(&old));
        QCOMPARE(log.matching(QStringLiteral("ALTER Club")).size(), 2);
        QVERIFY(log.contains(QStringLiteral("ALTER TABLE vereine ADD COLUMN Nation VARCHAR (4);")));
        QVERIFY(log.contains(QStringLiteral("ALTER TABLE vereine ADD COLUMN Logo BLOB;")));
        QVERIFY(old.describeTable(QStringLiteral("vereine"), r));
        // The old columns keep the positions 0 to 10, so the new ones start at 11, in the order
        // that insert relies on.
        QCOMPARE(r.names.mid(11), QStringList({QStringLiteral("Nation"), QStringLiteral("Logo")}));
        Club read;
        QVERIFY(Club::getClub(&old, read, 3));
        QCOMPARE(read.Name, QStringLiteral("RV Alt"));
        QCOMPARE(read.Fachwart.vorname, QStringLiteral("Eva"));
        // A column added without a default holds NULL in existing rows; it must read as empty text
        // and as no logo.
        QVERIFY(read.Nation.isEmpty());
        QVERIFY(read.logo.data.isEmpty());
        // Drops the lines of the first upgrade, so the last check sees only what the second one
        // logs.
        log.clear();
        QVERIFY(Club::upgradeTable(&old));
        QVERIFY(log.matching(QStringLiteral("ALTER")).isEmpty());
    }

    void storeQueryAndRemove()
    {
        ClubDB db;
        QVERIFY(openNew(db));
        Club a = named(QStringLiteral("RSV Musterstadt"));
        a.Verband = QStringLiteral("WTB");
        a.Nummer = QStringLiteral("12");
        a.Nation = QStringLiteral("GER");
        a.Fachwart.setName(QStringLiteral("Hans Meier"));
        a.Fachwart.setTel(QStringLiteral("0711 1"));
        a.logo.setData(png(600, 300));
        a.ID = 5; // insert ignores an old id
        // The table is new, so the ids run 1, 2, 3; the rest of the test uses these numbers
        // directly.
        QCOMPARE(a.insert(&db), 1);
        Club b = named(QStringLiteral("Name")); // a name like a column is text
        b.Verband = QStringLiteral("BAD");
        b.Nummer = QStringLiteral("3' OR '1'='1");
        QCOMPARE(b.insert(&db), 2);
        Club c = named(QStringLiteral("Ort"));
        c.Verband = QStringLiteral("BAY");
        QCOMPARE(c.insert(&db), 3);

        Club read;
        QVERIFY(Club::getClub(&db, read, 1));
        QVERIFY(read == a);
        QCOMPARE(sizeOf(read.logo.data), QSize(300, 150));
        // Without the logo the other fields are still read. read held the picture from the
        // previous call, so the empty data shows that it is reset.
        QVERIFY(Club::getClub(&db, read, 1, false));
        QVERIFY(read.logo.data.isEmpty());
        QCOMPARE(read.Fachwart.tel, QStringLiteral("0711 1"));

        QuonDBList<Club> list;
        Club filter;
        filter.setName(QStringLiteral("Name"));
        // SQLite takes a double-quoted word that matches a column as that column. The condition
        // would then compare Name with itself and return all three clubs; one result shows that
        // the filter is treated as text.
        QVERIFY(Club::getClubs(&db, list, &filter));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().ID, 2);
        filter.clear();
        // The stored number itself contains quotes and an OR, so it is found only if the filter
        // compares it unchanged.
        filter.Nummer = b.Nummer;
        QVERIFY(Club::getClubs(&db, list, &filter));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().ID, 2);
        filter.clear();
        // Club 3 is called Ort, so no row meets both conditions: filter fields are joined with
        // AND.
        filter.ID = 3;
        filter.setName(QStringLiteral("Name"));
        QVERIFY(Club::getClubs(&db, list, &filter));
        QVERIFY(list.isEmpty());
        // Sort 2 goes by Verband. The clubs were inserted as WTB, BAD, BAY, so WTB has to move
        // from first to last.
        QVERIFY(Club::getClubs(&db, list, nullptr, 2, false));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).Verband, QStringLiteral("BAD"));
        QCOMPARE(list.at(2).Verband, QStringLiteral("WTB"));

        // update needs an id; getClub of a missing id leaves the club alone
        Club fresh = named(QStringLiteral("Neu"));
        QVERIFY(!fresh.update(&db));
        QCOMPARE(fresh.status, 9);
        read.Nummer = QStringLiteral("untouched");
        QVERIFY(!Club::getClub(&db, read, 42));
        QVERIFY(!Club::getClub(&db, read, 0));
        QCOMPARE(read.Nummer, QStringLiteral("untouched"));
        a.Nummer = QStringLiteral("13");
        // Works on row 1 only because insert replaced the preset ID 5 with the new one. With 5
        // still in place, a fourth row would appear and row 1 would keep the number 12.
        QVERIFY(a.update(&db));
        QVERIFY(Club::getClub(&db, read, 1));
        QCOMPARE(read.Nummer, QStringLiteral("13"));

        QVERIFY(!Club::remove(&db, 0));
        QVERIFY(Club::remove(&db, 2));
        QVERIFY(Club::remove(&db, 99));
        // Of three clubs one was deleted; the id 99 matched nothing and still counted as a
        // success.
        QCOMPARE(db.count(QStringLiteral("vereine")), 2);
        QVERIFY(Club::removeAll(&db));
        QCOMPARE(db.count(QStringLiteral("vereine")), 0);
        ClubDB empty;
        QVERIFY(openNew(empty, false));
        // Without the table both removeAll and insert must report the failure.
        QVERIFY(!Club::removeAll(&empty));
        QCOMPARE(Club().insert(&empty), -1);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in the .cpp file
// itself.
TAVIX_TEST_MAIN(TstClub)
#include "tst_club.moc"
