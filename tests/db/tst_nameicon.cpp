/*
 * Checks the lookup tables of nations and federations, whose rows share the type NameIcon with a
 * code, a long name and a picture. Each test that needs a database opens a new file through
 * openNew, so ids and row counts start from nothing. The code lists differ when there is no table:
 * nations fall back to the built-in list, federations come back empty.
 */
#include "federations.h"
#include "logcapture.h"
#include "nations.h"
#include "quondb.h"
#include "testenv.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

class IconDB : public QuonDB
{
public:
    IconDB() = default;
};

QStringList namesOf(const QuonDBList<NameIcon> &rows)
{
    QStringList out;
    for (const NameIcon &row : rows)
        out << row.name;
    return out;
}

} // namespace

class TstNameIcon : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files in m_dir, which the tests share; a repeated name would reopen the tables
    // of an earlier test.
    int m_files = 0;

    bool openNew(IconDB &db)
    {
        return db.open(m_dir.filePath(QStringLiteral("n%1.ldb").arg(++m_files)), false);
    }

private slots:
    void newNationsTable()
    {
        // The flags are read from the working folder.
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("LOGOS/Nationen")));
        QFile flag(work.filePath(QStringLiteral("LOGOS/Nationen/GER.png")));
        QVERIFY(flag.open(QIODevice::WriteOnly));
        flag.write("flag bytes of GER");
        // Closing writes out the buffered bytes, which ensureTable reads while it fills the table.
        flag.close();
        const QString before = QDir::currentPath();
        // The working folder belongs to the whole process, so it is switched only while the table
        // is filled and set back right after. The database path comes from m_dir and does not
        // depend on it.
        QDir::setCurrent(work.path());

        IconDB db;
        QVERIFY(openNew(db));
        Nations nations;
        QVERIFY(nations.ensureTable(&db));
        QDir::setCurrent(before);

        QuonDBResult r;
        // SQLite keeps the text of the CREATE statement, so the comparison covers the inner blanks
        // as well.
        QVERIFY(db.select("SELECT sql FROM sqlite_master WHERE name = 'Nations';", r));
        QCOMPARE(r.rows.value(0).value(0),
                 QStringLiteral("CREATE TABLE Nations ( ID INTEGER PRIMARY KEY,Name     VARCHAR(32),LongName "
                                "VARCHAR(32),Icon     BLOB )"));
        QuonDBList<NameIcon> rows;
        QVERIFY(nations.select(&db, rows));
        QCOMPARE(rows.size(), 36);
        QStringList codes;
        Nations::builtInCodes(codes);
        QCOMPARE(namesOf(rows), codes);
        // Ids follow the order of the built-in codes from 1, so moving a code in that list changes
        // the ids in new tables. UNK at index 33 has id 34.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).id, i + 1);
        QCOMPARE(rows.at(33).name, QStringLiteral("UNK"));
        QCOMPARE(rows.at(33).longName, QStringLiteral("UNKNOWN"));
        QCOMPARE(rows.at(34).name, QStringLiteral("UKR"));
        QCOMPARE(rows.at(35).longName, QStringLiteral("United States of Amerika"));
        QCOMPARE(rows.first().tableName, QStringLiteral("Nations"));

        const Nations ger = Nations::byCode(&db, QStringLiteral(" GER "));
        QCOMPARE(ger.id, 13);
        QCOMPARE(ger.longName, QStringLiteral("Germany"));
        QCOMPARE(ger.icon, QByteArray("flag bytes of GER"));
        QVERIFY(Nations::byCode(&db, QStringLiteral("AUT")).icon.isEmpty()); // no flag file
        const Nations missing = Nations::byCode(&db, QStringLiteral("XYZ"));
        QCOMPARE(missing.id, 0);
        QVERIFY(!missing.isValid());
        // An empty code, like id 0 in byId, gives the first row instead of none, whereas getById
        // refuses 0.
        QCOMPARE(Nations::byCode(&db, QString()).name, QStringLiteral("ARM"));
        QCOMPARE(Nations::byCode(&db, QStringLiteral("G\"ER")).id, 0);
        QCOMPARE(Nations::byId(&db, 35).name, QStringLiteral("UKR"));
        QCOMPARE(Nations::byId(&db, 0).name, QStringLiteral("ARM"));
        NameIcon byId;
        QVERIFY(nations.getById(&db, byId, 34));
        QCOMPARE(byId.name, QStringLiteral("UNK"));
        QCOMPARE(byId.tableName, QStringLiteral("Nations"));
        QVERIFY(!nations.getById(&db, byId, 0));
        QVERIFY(!nations.getById(&db, byId, 99));

        // an existing table is left alone
        QVERIFY(Nations().ensureTable(&db));
        QCOMPARE(db.count(QStringLiteral("Nations")), 36);
        QVERIFY(!NameIcon().ensureTable(&db));
    }

    void shippedFlags()
    {
        // Every built-in nation but UNK has its flag in the programs' working folder.
        QStringList codes;
        Nations::builtInCodes(codes);
        for (const QString &code : codes) {
            const QString path =
                TestEnv::binaryDir() + QStringLiteral("/bin/LOGOS/Nationen/") + code + ".png";
            // The comparison works both ways: a nation without a readable picture fails, and so
            // does a picture for UNK.
            QCOMPARE(QImage(path).isNull(), code == QLatin1String("UNK"));
        }
    }

    void codesWithAndWithoutTable()
    {
        IconDB db;
        QVERIFY(openNew(db));
        QStringList codes;
        LogCapture log;
        Nations::getNationCodes(&db, codes);
        QCOMPARE(codes.size(), 36);
        QCOMPARE(codes.first(), QStringLiteral("ARM"));
        QCOMPARE(codes.indexOf(QStringLiteral("UNK")), 33);
        // The list still holds the 36 nations here, so the empty result shows that the call clears
        // it.
        Federations::getFederationCodes(&db, codes);
        QVERIFY(codes.isEmpty());
        QVERIFY(Federations::byCode(&db, QStringLiteral("BAY")).name.isEmpty());
        Nations row;
        row.setName(QStringLiteral("GER"));
        QCOMPARE(row.insert(&db), -1);
        QVERIFY(!log.matching(QStringLiteral("SQL FAILED: '")).isEmpty());

        // an empty table: built-in codes; one stored row: that code only
        QVERIFY(row.NameIcon::createTable(&db));
        Nations::getNationCodes(&db, codes);
        QCOMPARE(codes.size(), 36);
        row.setName(QStringLiteral("  XKX  "));
        QCOMPARE(row.insert(&db), 1);
        Nations::getNationCodes(&db, codes);
        QCOMPARE(codes, QStringList{QStringLiteral("XKX")});

        Federations federations;
        QVERIFY(federations.createTable(&db));
        Federations::getFederationCodes(&db, codes);
        QCOMPARE(codes.size(), 17);
        QCOMPARE(codes.at(15), QStringLiteral("THÜ"));
        // Ü is two bytes in UTF-8; a length of 3 shows that the code was decoded as text and not
        // byte by byte.
        QCOMPARE(codes.at(15).size(), 3);
        QCOMPARE(Federations::byCode(&db, QStringLiteral("BRA")).longName, QStringLiteral("Brandenburg"));
    }

    void builtInFederationMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::newRow("code in small letters") << "bay" << 1;
        QTest::newRow("name") << "Bayern" << 1;
        QTest::newRow("name in capitals") << "NORDRHEIN-WESTFALEN" << 9;
        // Case is ignored but the hyphen counts, so a blank in its place finds nothing.
        QTest::newRow("name too far off") << "Nordrhein Westfalen" << -1;
        QTest::newRow("umlaut code") << "thü" << 15;
        QTest::newRow("three letters, no code") << "XYZ" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("long texts never match codes") << "BAYx" << -1;
    }
    void builtInFederationMatch()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        // 42 is no possible result, so a call that left the index untouched would be noticed.
        int found = 42;
        const QuonDBList<NameIcon> rows = Federations::builtInList(text, &found);
        QCOMPARE(found, index);
        QCOMPARE(rows.size(), 17);
        QCOMPARE(rows.at(3).name, QStringLiteral("BRA"));
        QCOMPARE(rows.at(16).longName, QStringLiteral("Württemberg"));
        QCOMPARE(rows.at(0).id, 0);
        QCOMPARE(rows.at(0).tableName, QStringLiteral("Federations"));
    }

    void rowOperations()
    {
        IconDB db;
        QVERIFY(openNew(db));
        Nations row;
        // The qualified call runs the NameIcon version, which creates the table without the
        // built-in rows; the count of 0 at the end relies on that.
        QVERIFY(row.NameIcon::createTable(&db));
        // Values stand between double quotes in the statement, so an inner one is turned into an
        // apostrophe. Outer blanks go, a semicolon becomes a comma and double blanks shrink to
        // one.
        row.setName(QStringLiteral("  G\"ER "));
        row.setLongName(QStringLiteral("Germany;  West"));
        row.icon = QByteArray("\x01\x02", 2);
        LogCapture log;
        const QString sql = row.insertSql();
        QVERIFY(sql.startsWith(QStringLiteral("INSERT OR REPLACE INTO Nations VALUES ( NULL, \"G'ER\", "
                                              "\"Germany, West\", \"")));
        QVERIFY(sql.endsWith(QStringLiteral("\" );")));
        QVERIFY(log.contains(sql));
        // Id 0 was written as NULL, which lets SQLite choose the id; a set id is written as it is
        // and replaces a row that already has it.
        row.id = 5;
        QVERIFY(row.insertSql().startsWith(QStringLiteral("INSERT OR REPLACE INTO Nations VALUES ( 5, ")));
        QVERIFY(row.update(&db)); // writes row 5
        QCOMPARE(Nations::byId(&db, 5).icon, row.icon);

        Nations plain;
        // Without an id there is no row to address, so both calls refuse.
        QVERIFY(!plain.update(&db));
        QVERIFY(!plain.remove(&db));
        Nations other = Nations::byId(&db, 5);
        NameIcon untyped;
        untyped.assign(other);
        QVERIFY(untyped == other); // tableName not compared
        QVERIFY(!untyped.sameTable(other));
        untyped.icon.clear();
        QVERIFY(untyped != other);

        QVERIFY(other.remove(&db));
        // Removing the row also empties the object, but its table name stays.
        QCOMPARE(other.id, 0);
        QVERIFY(other.name.isEmpty());
        QCOMPARE(other.tableName, QStringLiteral("Nations"));
        QCOMPARE(db.count(QStringLiteral("Nations")), 0);
    }
};

TAVIX_TEST_MAIN(TstNameIcon)
#include "tst_nameicon.moc"
