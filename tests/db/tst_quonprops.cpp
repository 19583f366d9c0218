#include "logcapture.h"
#include "quondb.h"
#include "quonprops.h"
#include "testenv.h"
#include "textroutines.h"

#include <QDir>
#include <QPointer>
#include <QPainter>
#include <QTemporaryDir>

namespace {

class PropsDB : public QuonDB
{
public:
    PropsDB() = default;
};

// The rows of a key, read past the settings object.
QList<QStringList> rowsOf(QuonDB &db, const QString &key)
{
    QuonDBResult r;
    db.select(QStringLiteral("SELECT key, value FROM QuonProps WHERE key = %1;").arg(sqlQuote(key)), r);
    return r.rows;
}

QImage testPicture(QColor colour)
{
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(2, 3, 5, 7, Qt::black);
    return image;
}

} // namespace

class TstQuonProps : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Runs first: the write transactions of this process are numbered from 0.
    void firstWritesOfTheProcess()
    {
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("first.ldb")), false));
        QuonProps *props = QuonProps::instance();
        props->setDB(&db);
        QVERIFY(db.hasTable(QStringLiteral("QuonProps")));

        LogCapture log;
        QVERIFY(props->setInt(QStringLiteral("DEFAULT_CLUB"), 12));
        QCOMPARE(log.lines(),
                 QStringList({QStringLiteral("BEGIN TRANSACTION props_0;INSERT INTO QuonProps VALUES ( "
                                             "'DEFAULT_CLUB', '12' );"),
                              QStringLiteral("COMMIT TRANSACTION props_0;")}));
        log.clear();
        QVERIFY(props->setInt(QStringLiteral("DEFAULT_CLUB"), 13));
        QCOMPARE(log.lines(),
                 QStringList({QStringLiteral("BEGIN TRANSACTION props_1;UPDATE QuonProps SET value = '13' "
                                             "WHERE key = 'DEFAULT_CLUB' ;"),
                              QStringLiteral("COMMIT TRANSACTION props_1;")}));
        QCOMPARE(rowsOf(db, QStringLiteral("DEFAULT_CLUB")),
                 QList<QStringList>({{QStringLiteral("DEFAULT_CLUB"), QStringLiteral("13")}}));
        QCOMPARE(QuonProps::getDefaultClub(), 13);

        log.clear();
        QVERIFY(props->setValue(QStringLiteral("DEFAULT_CLUB"), nullptr));
        QCOMPARE(log.lines().first(),
                 QStringLiteral("BEGIN TRANSACTION props_2;DELETE FROM QuonProps WHERE key = 'DEFAULT_CLUB';"));
        QVERIFY(rowsOf(db, QStringLiteral("DEFAULT_CLUB")).isEmpty());
        bool found = true;
        QCOMPARE(props->getInt(QStringLiteral("DEFAULT_CLUB"), 4, &found), 4);
        QVERIFY(!found);

        // Removing a missing key succeeds and runs nothing.
        log.clear();
        QVERIFY(props->setValue(QStringLiteral("DEFAULT_CLUB"), nullptr));
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(props->transactions(), 3);
        props->setDB(nullptr);
    }

    // A constructed object replaces the one that instance() made and frees
    // it; when it goes, instance() makes a new one.
    void constructedObjectReplacesMadeOne()
    {
        QPointer<QuonProps> made = QuonProps::instance();
        QVERIFY(made);
        {
            QuonProps props;
            QCOMPARE(QuonProps::instance(), &props);
            QVERIFY(made.isNull());
        }
        QPointer<QuonProps> next = QuonProps::instance();
        QVERIFY(next);
        QuonProps outer;
        QVERIFY(next.isNull());
        {
            QuonProps inner; // outer was not made by instance(): it stays
            QCOMPARE(QuonProps::instance(), &inner);
        }
        QCOMPARE(outer.database(), nullptr);
    }

    void unboundGivesDefaults()
    {
        QTemporaryDir empty;
        QDir::setCurrent(empty.path());
        QuonProps props;
        QCOMPARE(QuonProps::instance(), &props);
        QCOMPARE(QuonProps::getHeaderContent(), 7);
        QVERIFY(QuonProps::getBannerLayout());
        QVERIFY(!QuonProps::getStartgemeinschaft(1));
        for (int n = 2; n <= 7; ++n)
            QVERIFY(QuonProps::getStartgemeinschaft(n));
        QCOMPARE(QuonProps::getDecimalSeparator(), ',');
        QCOMPARE(QuonProps::getHeaderMaxHeight(), 64);
        QCOMPARE(QuonProps::getDefaultClub(), 0);
        QVERIFY(!QuonProps::getHeaderLayout());
        QVERIFY(!QuonProps::getNameFormat());
        QVERIFY(QuonProps::getHeaderLogo(2).isNull());

        bool found = true;
        QCOMPARE(props.get(QStringLiteral("PrintPath"), "/tmp/x", &found), QStringLiteral("/tmp/x"));
        QVERIFY(!found);
        QCOMPARE(props.get(QStringLiteral("PrintPath")), QString());
        QVERIFY(!props.setInt(QStringLiteral("HEADER_CONTENT"), 3));
        QVERIFY(!props.setValue(QStringLiteral("STYLE"), "Fusion"));
        QVERIFY(!props.setValue(QStringLiteral("STYLE"), nullptr));
        QVERIFY(!props.setString(QStringLiteral("STYLE"), QStringLiteral("Fusion")));
        QVERIFY(!props.setImage(QStringLiteral("HEADER_LOGO_0"), testPicture(Qt::red)));
        QCOMPARE(QuonProps::getHeaderContent(), 7);
        QCOMPARE(props.transactions(), 0);
        QVERIFY(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QDir::setCurrent(m_dir.path());
    }

    void boundWithoutKeyRefusesWrites()
    {
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("nokey.ldb")), false));
        QuonProps props;
        props.setDB(&db);
        QVERIFY(!props.setInt(QString(), 1));
        QVERIFY(!props.setValue(QString(), nullptr));
        QCOMPARE(db.count(QStringLiteral("QuonProps")), 0);
    }

    void storedValueForms_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::newRow("one") << QByteArray("1") << 1 << true;
        QTest::newRow("two") << QByteArray("2") << 2 << false;
        QTest::newRow("empty gives default") << QByteArray("") << 77 << false;
        QTest::newRow("no number") << QByteArray("abc") << 0 << false;
        QTest::newRow("leading number") << QByteArray(" 12px") << 12 << false;
    }
    void storedValueForms()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("forms.ldb")), false));
        QuonProps props;
        props.setDB(&db);
        QVERIFY(props.setValue(QStringLiteral("K"), stored.constData()));
        bool found = false;
        QCOMPARE(props.getInt(QStringLiteral("K"), 77, &found), asInt);
        QVERIFY(found);
        QCOMPARE(props.getBool(QStringLiteral("K")), asBool);
        QCOMPARE(props.get(QStringLiteral("K"), "d"), QString::fromLatin1(stored));
    }

    // Keys and values are literals of the statement: any text is stored whole
    // and can change nothing else.
    void quotedTextRoundTrips_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe path") << "PrintPath" << "/home/o'brien/Druck";
        QTest::newRow("statement text") << "STYLE" << "x'); DROP TABLE QuonProps; --";
        QTest::newRow("apostrophe key") << "it's" << "value";
        QTest::newRow("umlauts") << "MELDE_IMPORT_PATH" << "C:\\Daten\\Meldungen Müller";
    }
    void quotedTextRoundTrips()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("quoted.ldb")), false));
        QuonProps props;
        props.setDB(&db);
        QVERIFY(props.setString(key, QStringLiteral("first")));
        QVERIFY(props.setString(key, value));
        QCOMPARE(props.get(key), value);
        QVERIFY(props.setValue(key, value.toUtf8().constData()));
        QCOMPARE(props.get(key), value);
        QCOMPARE(rowsOf(db, key).size(), 1);
        QVERIFY(db.hasTable(QStringLiteral("QuonProps")));
        QVERIFY(props.setValue(key, nullptr));
        QVERIFY(rowsOf(db, key).isEmpty());
    }

    void longStringIsWrittenWholeUpToItsCut()
    {
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("long.ldb")), false));
        QuonProps props;
        props.setDB(&db);
        QVERIFY(props.setString(QStringLiteral("L"), QString(3000, QLatin1Char('a'))));
        QCOMPARE(props.get(QStringLiteral("L")), QString(1023, QLatin1Char('a')));
        // Two-byte characters: cut after the last whole one that fits.
        QVERIFY(props.setString(QStringLiteral("L"), QString(600, QChar(0xE4))));
        QCOMPARE(props.get(QStringLiteral("L")), QString(511, QChar(0xE4)));
        QCOMPARE(rowsOf(db, QStringLiteral("L")).size(), 1);
    }

    void typedSettings()
    {
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("typed.ldb")), false));
        QuonProps props;
        props.setDB(&db);
        QuonProps::setHeaderContent(3);
        QuonProps::setBannerLayout(0);
        QuonProps::setHeaderLayout(2);
        QuonProps::setHeaderMaxHeight(120);
        QuonProps::setDefaultClub(9);
        QuonProps::setStartgemeinschaft(1, true);
        QuonProps::setStartgemeinschaft(4, false);
        QuonProps::setDecimalSeparator('.');
        QCOMPARE(QuonProps::getHeaderContent(), 3);
        QVERIFY(!QuonProps::getBannerLayout());
        QVERIFY(!QuonProps::getHeaderLayout()); // on only when exactly 1
        QuonProps::setHeaderLayout(1);
        QVERIFY(QuonProps::getHeaderLayout());
        QCOMPARE(QuonProps::getHeaderMaxHeight(), 120);
        QCOMPARE(QuonProps::getDefaultClub(), 9);
        QVERIFY(QuonProps::getStartgemeinschaft(1));
        QVERIFY(!QuonProps::getStartgemeinschaft(4));
        QCOMPARE(props.get(QStringLiteral("STARTGEMEINSCHAFT_4")), QStringLiteral("0"));
        QCOMPARE(QuonProps::getDecimalSeparator(), '.');
        QCOMPARE(props.get(QStringLiteral("DEZIMALSEPARATION")), QStringLiteral("."));

        // The name order is cached; only 1 means last name first.
        QuonProps::setNameFormat(1);
        QCOMPARE(QuonProps::nameFormat, 1);
        QuonProps::nameFormat = 0;
        QVERIFY(QuonProps::getNameFormat());
        QCOMPARE(QuonProps::nameFormat, 1);
        QuonProps::setNameFormat(2);
        QVERIFY(!QuonProps::getNameFormat());
        QCOMPARE(QuonProps::nameFormat, 0);

        // An empty stored separator reads as the default.
        QuonProps::setDecimalSeparator('\0');
        QCOMPARE(QuonProps::getDecimalSeparator(), ',');

        // Rebinding reads the other database.
        PropsDB other;
        QVERIFY(other.open(path(QStringLiteral("typed2.ldb")), false));
        props.setDB(&other);
        QCOMPARE(QuonProps::getHeaderContent(), 7);
        props.setDB(&db);
        QCOMPARE(QuonProps::getHeaderContent(), 3);
    }

    void writeLockedDatabaseRefusesWrites()
    {
        const QString file = path(QStringLiteral("locked.ldb"));
        {
            PropsDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.setMagic(1));
            QuonProps props;
            props.setDB(&db);
            QVERIFY(props.setInt(QStringLiteral("HEADER_CONTENT"), 5));
            QuonProps::nameFormat = 0;
        }
        PropsDB db;
        QVERIFY(db.open(file, true));
        QVERIFY(db.isWriteLocked());
        QuonProps props;
        props.setDB(&db);
        QVERIFY(!props.setInt(QStringLiteral("HEADER_CONTENT"), 6));
        QCOMPARE(db.lastError(), QuonDB::statusText(QuonDB::StatusAccessProtected));
        QCOMPARE(QuonProps::getHeaderContent(), 5);
        // The cached name order follows the caller even when the write fails.
        QuonProps::setNameFormat(1);
        QCOMPARE(QuonProps::nameFormat, 1);
        QVERIFY(!QuonProps::getNameFormat());
    }

    void picturesRoundTrip()
    {
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("pictures.ldb")), false));
        QuonProps props;
        props.setDB(&db);
        const QImage picture = testPicture(Qt::yellow);
        LogCapture log;
        QVERIFY(QuonProps::setHeaderLogo(1, picture));
        QVERIFY(QuonProps::setHeaderLogo(1, testPicture(Qt::green))); // update of the row
        QVERIFY(log.matching(QStringLiteral("TRANSACTION")).isEmpty());
        QCOMPARE(QuonProps::getHeaderLogo(1).convertToFormat(QImage::Format_ARGB32),
                 testPicture(Qt::green));
        QCOMPARE(rowsOf(db, QStringLiteral("HEADER_LOGO_1")).size(), 1);
        const QByteArray png = QByteArray::fromBase64(props.get(QStringLiteral("HEADER_LOGO_1")).toLatin1());
        QVERIFY(png.startsWith("\x89PNG"));

        // A null picture is stored as an empty value and found as a row.
        QVERIFY(props.setImage(QStringLiteral("X"), QImage()));
        bool found = false;
        QVERIFY(props.getImage(QStringLiteral("X"), &found).isNull());
        QVERIFY(found);
        QCOMPARE(props.get(QStringLiteral("X"), "d"), QString());
    }

    void headerLogoIsReadFromTheWorkingFolderOnce()
    {
        QTemporaryDir work;
        QVERIFY(testPicture(Qt::blue).save(work.filePath(QStringLiteral("logo_left.png"))));
        QDir::setCurrent(work.path());
        PropsDB db;
        QVERIFY(db.open(path(QStringLiteral("logo.ldb")), false));
        QuonProps props;
        props.setDB(&db);

        LogCapture log;
        QCOMPARE(QuonProps::getHeaderLogo(0).convertToFormat(QImage::Format_ARGB32), testPicture(Qt::blue));
        QVERIFY(log.contains(QStringLiteral("logo HEADER_LOGO_0 not present")));
        QVERIFY(QFile::remove(work.filePath(QStringLiteral("logo_left.png"))));
        log.clear();
        QCOMPARE(QuonProps::getHeaderLogo(0).convertToFormat(QImage::Format_ARGB32), testPicture(Qt::blue));
        QVERIFY(log.lines().isEmpty());

        // Right logo missing, banner never from a file: both stored as empty.
        QVERIFY(QuonProps::getHeaderLogo(1).isNull());
        QVERIFY(QuonProps::getHeaderLogo(2).isNull());
        QCOMPARE(log.matching(QStringLiteral("not present")).size(), 2);
        QCOMPARE(rowsOf(db, QStringLiteral("HEADER_LOGO_2")),
                 QList<QStringList>({{QStringLiteral("HEADER_LOGO_2"), QString()}}));
        log.clear();
        QVERIFY(QuonProps::getHeaderLogo(2).isNull());
        QVERIFY(log.lines().isEmpty());
        QDir::setCurrent(m_dir.path());
    }
};

TAVIX_TEST_MAIN(TstQuonProps)
#include "tst_quonprops.moc"
