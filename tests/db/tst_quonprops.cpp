#include "blackpng.h"
#include "logcapture.h"
#include "processmemory.h"
#include "quondb.h"
#include "quonprops.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "textroutines.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QPointer>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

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

// Stores a settings row straight through SQLite, as an older version of the
// programs did, without any bound on its length (the table made as the
// programs make it, where the file has none).
bool storeRaw(const QString &file, const QString &key, const QByteArray &value)
{
    sqlite3 *handle = nullptr;
    sqlite3_stmt *stmt = nullptr;
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                  == SQLITE_OK
              && sqlite3_exec(handle, "CREATE TABLE IF NOT EXISTS QuonProps ( key VARCHAR(64), value VARCHAR(1024));",
                              nullptr, nullptr, nullptr)
                     == SQLITE_OK
              && sqlite3_prepare_v2(handle, "INSERT INTO QuonProps VALUES (?, ?);", -1, &stmt, nullptr) == SQLITE_OK;
    const QByteArray name = key.toUtf8();
    ok = ok && sqlite3_bind_text(stmt, 1, name.constData(), name.size(), SQLITE_TRANSIENT) == SQLITE_OK
         && sqlite3_bind_text(stmt, 2, value.constData(), value.size(), SQLITE_STATIC) == SQLITE_OK
         && sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return ok;
}

// The length of a settings row's value as SQLite itself reads it.
qint64 rawLength(const QString &file, const QString &key)
{
    sqlite3 *handle = nullptr;
    sqlite3_stmt *stmt = nullptr;
    qint64 length = -1;
    const QByteArray name = key.toUtf8();
    if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(handle, "SELECT length(value) FROM QuonProps WHERE key = ?;", -1, &stmt, nullptr)
               == SQLITE_OK
        && sqlite3_bind_text(stmt, 1, name.constData(), name.size(), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        length = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return length;
}

// The connection of another program that holds the file, given up on the
// first line this process logs after it was set (see logoLookUpLocked).
sqlite3 *s_lockHolder = nullptr;
QtMessageHandler s_previousHandler = nullptr;

void releaseOnFirstLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (s_lockHolder) {
        sqlite3_exec(s_lockHolder, "COMMIT;", nullptr, nullptr, nullptr);
        s_lockHolder = nullptr;
    }
    if (s_previousHandler)
        s_previousHandler(type, context, text);
}

using ProcessMemory::resetPeak;

// A memory figure of this process (kilobytes), -1 when it cannot be read.
qint64 memoryKb(const char *field)
{
    return ProcessMemory::statusKb(field);
}

// A one-bit PNG of the size, all black: small however large it declares
// itself (20,000 x 20,000 pixels in a few kilobytes).
QByteArray blankPng(const QSize &size)
{
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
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

    // A logo as older versions stored it: 68.9 MB of Base64 of a picture
    // file of 51.7 MB (a PNG, and bytes after its end). It is read at every
    // look-up, and no look-up adds a row.
    void largeLogoOfAnOlderVersionIsRead()
    {
        const QString file = path(QStringLiteral("old-logo.ldb"));
        QByteArray picture;
        {
            QBuffer buffer(&picture);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(testPicture(Qt::cyan).save(&buffer, "PNG"));
        }
        picture.append(QByteArray(51700000 - picture.size(), '\0'));
        QVERIFY(storeRaw(file, QStringLiteral("HEADER_LOGO_0"), picture.toBase64()));
        picture.clear();

        PropsDB db;
        QVERIFY(db.open(file, false));
        QuonProps props;
        props.setDB(&db);
        LogCapture log;
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QuonProps::getHeaderLogo(0).convertToFormat(QImage::Format_ARGB32), testPicture(Qt::cyan));
        QCOMPARE(db.count(QStringLiteral("QuonProps"), QStringLiteral("WHERE key = 'HEADER_LOGO_0'")), 1);
        QVERIFY(log.matching(QStringLiteral("HEADER_LOGO_0")).isEmpty());
    }

    // A given file may hold any number of rows of a key: a look-up reads
    // the first of them only, so that the rows together never count against
    // the bound on a query's rows (lowered here, so that the file stays
    // small), and the value is found.
    void settingOfManyRowsReadsTheFirst()
    {
        const qint64 kept = QuonDB::resultSizeLimit();
        QuonDB::setResultSizeLimit(1024 * 1024);
        auto restore = qScopeGuard([kept] { QuonDB::setResultSizeLimit(kept); });
        const QString file = path(QStringLiteral("many-rows.ldb"));
        QVERIFY(storeRaw(file, QStringLiteral("STYLE"), QByteArray("Fusion")));
        for (int i = 0; i < 2; ++i)
            QVERIFY(storeRaw(file, QStringLiteral("STYLE"), QByteArray(600 * 1024, 'x')));
        PropsDB db;
        QVERIFY(db.open(file, false));
        QuonProps props;
        props.setDB(&db);
        QuonDBResult all;
        QVERIFY(!db.select("SELECT value FROM QuonProps WHERE key = 'STYLE';", all));
        bool found = false;
        QCOMPARE(props.get(QStringLiteral("STYLE"), "Windows", &found), QStringLiteral("Fusion"));
        QVERIFY(found);
        QVERIFY(props.setString(QStringLiteral("STYLE"), QStringLiteral("Breeze")));
        QCOMPARE(props.get(QStringLiteral("STYLE")), QStringLiteral("Breeze"));
    }

    // A look-up of a stored logo that fails for a moment, because another
    // program holds the file, keeps the stored logo: the default of the
    // working folder is not written over it when the lock is gone before
    // the next statement, and the next look-up reads the stored one.
    void logoLookUpLocked()
    {
        QTemporaryDir work;
        QVERIFY(testPicture(Qt::blue).save(work.filePath(QStringLiteral("logo_left.png"))));
        QDir::setCurrent(work.path());
        auto back = qScopeGuard([this] { QDir::setCurrent(m_dir.path()); });
        const QString file = path(QStringLiteral("locked-logo.ldb"));
        QByteArray red;
        {
            QBuffer buffer(&red);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(testPicture(Qt::red).save(&buffer, "PNG"));
        }
        QVERIFY(storeRaw(file, QStringLiteral("HEADER_LOGO_0"), red.toBase64()));
        // The other program reads while the file is opened, so that the file
        // stays in the journal mode in which a writer's lock holds readers
        // off; then it takes that lock.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        auto closeOther = qScopeGuard([&other] {
            s_lockHolder = nullptr;
            sqlite3_close(other);
        });
        QCOMPARE(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM QuonProps;", nullptr, nullptr, nullptr), SQLITE_OK);
        PropsDB db;
        QVERIFY(db.open(file, false));
        QuonProps props;
        props.setDB(&db);
        QuonDBResult mode;
        QVERIFY(db.select("PRAGMA journal_mode;", mode));
        QCOMPARE(mode.rows.value(0).value(0), QStringLiteral("delete"));
        QCOMPARE(sqlite3_exec(other, "COMMIT; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

        ScriptedPrompter prompter;
        s_lockHolder = other;
        s_previousHandler = qInstallMessageHandler(releaseOnFirstLine);
        const QImage first = QuonProps::getHeaderLogo(0);
        qInstallMessageHandler(s_previousHandler);
        QVERIFY2(!s_lockHolder, "the look-up logged nothing");
        QVERIFY(first.isNull());
        QCOMPARE(rowsOf(db, QStringLiteral("HEADER_LOGO_0")),
                 QList<QStringList>({{QStringLiteral("HEADER_LOGO_0"), QString::fromLatin1(red.toBase64())}}));
        QCOMPARE(QuonProps::getHeaderLogo(0).convertToFormat(QImage::Format_ARGB32), testPicture(Qt::red));
        QVERIFY(prompter.requests().isEmpty());
    }

    // A picture is read only when its declared size is within the bounds:
    // one far beyond what a page or a screen shows (20,000 x 20,000 pixels
    // in a PNG of a few kilobytes would take 1.5 GB to decode) is not
    // decoded, the user is told once, and the stored logo is kept (nor is a
    // picture file of the working folder stored in its place). A picture
    // past the bounds is not stored either.
    void pictureBeyondTheBounds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("read");
        const QSize huge(20000, 20000);
        const QByteArray colour = BlackPng::blackColourPng(huge.width());
        QTest::newRow("20,000 x 20,000 in colour stored") << huge << colour << true << false;
        QTest::newRow("20,000 x 20,000 in colour in the working folder") << huge << colour << false << false;
        QTest::newRow("20,000 x 20,000 of one bit stored") << huge << blankPng(huge) << true << false;
        const QSize side(QuonProps::pictureSideLimit() + 1, 1);
        QTest::newRow("a side past the bound") << side << blankPng(side) << true << false;
        QTest::newRow("a pixel past the bound") << QSize(4097, 4096) << blankPng(QSize(4097, 4096)) << true << false;
        QTest::newRow("the pixels of the bound") << QSize(4096, 4096) << blankPng(QSize(4096, 4096)) << true << true;
        const QSize longest(QuonProps::pictureSideLimit(), 1024);
        QTest::newRow("the side of the bound") << longest << blankPng(longest) << true << true;
        QTest::newRow("the side of the bound, a file") << longest << blankPng(longest) << false << true;
        QTest::newRow("the pixels of the bound in colour")
            << QSize(4096, 4096) << BlackPng::blackColourPng(4096) << true << true;
    }
    void pictureBeyondTheBounds()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, png);
        QFETCH(bool, stored);
        QFETCH(bool, read);
        QTemporaryDir work;
        QDir::setCurrent(work.path());
        auto back = qScopeGuard([this] { QDir::setCurrent(m_dir.path()); });
        const QString file = path(QStringLiteral("large-picture.ldb"));
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        qInfo("a PNG of %d bytes declares %d x %d pixels", int(png.size()), size.width(), size.height());
        if (stored) {
            QVERIFY(storeRaw(file, QStringLiteral("HEADER_LOGO_0"), png.toBase64()));
            QVERIFY(testPicture(Qt::blue).save(work.filePath(QStringLiteral("logo_left.png"))));
        } else {
            QFile picture(work.filePath(QStringLiteral("logo_left.png")));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            QCOMPARE(picture.write(png), qint64(png.size()));
        }
        PropsDB db;
        QVERIFY(db.open(file, false));
        QuonProps props;
        props.setDB(&db);
        ScriptedPrompter prompter;
        const bool measured = resetPeak();
        const qint64 before = memoryKb("VmRSS:");
        for (int i = 0; i < 2; ++i) {
            const QImage logo = QuonProps::getHeaderLogo(0);
            QCOMPARE(logo.isNull(), !read);
            if (read)
                QCOMPARE(logo.size(), size);
        }
        const qint64 grownKb = memoryKb("VmHWM:") - before;
        const QLocale locale;
        const QString declared = QStringLiteral("Das Bild ist %1 × %2 Pixel groß, weit mehr, als eine Seite oder ein "
                                                "Bildschirm zeigt")
                                     .arg(locale.toString(size.width()), locale.toString(size.height()));
        if (read) {
            QVERIFY(prompter.requests().isEmpty());
        } else {
            QCOMPARE(prompter.requests().size(), 1);
            QVERIFY2(prompter.texts().first().startsWith(
                         (stored ? QStringLiteral("Das gespeicherte Bild HEADER_LOGO_0 wird nicht gelesen: ")
                                 : QStringLiteral("Das Bild %1 wird nicht gelesen: ")
                                       .arg(work.filePath(QStringLiteral("logo_left.png"))))
                         + declared),
                     qPrintable(prompter.texts().first()));
        }
        // The stored logo stays; a file is stored only when it was read.
        if (stored)
            QCOMPARE(rowsOf(db, QStringLiteral("HEADER_LOGO_0")),
                     QList<QStringList>({{QStringLiteral("HEADER_LOGO_0"), QString::fromLatin1(png.toBase64())}}));
        else
            QCOMPARE(rowsOf(db, QStringLiteral("HEADER_LOGO_0")).size(), read ? 1 : 0);
        if (measured && !read) {
            qInfo("the look-ups grew the memory by %lld KB", grownKb);
            QVERIFY2(grownKb < 64 * 1024, qPrintable(QString::number(grownKb)));
        }

        prompter.clear();
        QImage picture(size, QImage::Format_Mono);
        picture.fill(0);
        QCOMPARE(QuonProps::setHeaderLogo(1, picture), read);
        QCOMPARE(prompter.requests().size(), read ? 0 : 1);
        if (!read)
            QVERIFY2(prompter.texts().first().startsWith(
                         QStringLiteral("Das Bild ist zu groß, um gespeichert zu werden (%1 × %2 Pixel")
                             .arg(locale.toString(size.width()), locale.toString(size.height()))),
                     qPrintable(prompter.texts().first()));
        QCOMPARE(rowsOf(db, QStringLiteral("HEADER_LOGO_1")).size(), read ? 1 : 0);
    }

    // A stored logo that a look-up cannot read (longer than a statement may
    // read) is neither replaced nor joined by a second row; a logo chosen
    // that could not be read back is not stored, and the user is told.
    // The bound is lowered here, so that the files stay small.
    void logoBeyondTheValueBound()
    {
        const int kept = QuonDB::valueLengthLimit();
        QuonDB::setValueLengthLimit(64 * 1024);
        auto restore = qScopeGuard([kept] { QuonDB::setValueLengthLimit(kept); });
        const QString file = path(QStringLiteral("bound-logo.ldb"));
        const QByteArray stored = QByteArray(100 * 1024, 'A');
        QVERIFY(storeRaw(file, QStringLiteral("HEADER_LOGO_1"), stored));

        PropsDB db;
        QVERIFY(db.open(file, false));
        QuonProps props;
        props.setDB(&db);
        ScriptedPrompter prompter;
        for (int i = 0; i < 2; ++i)
            QVERIFY(QuonProps::getHeaderLogo(1).isNull());
        QVERIFY(!props.setString(QStringLiteral("HEADER_LOGO_1"), QStringLiteral("x")));
        QCOMPARE(db.count(QStringLiteral("QuonProps"), QStringLiteral("WHERE key = 'HEADER_LOGO_1'")), 1);
        QVERIFY(prompter.requests().isEmpty());

        QImage noise(200, 200, QImage::Format_ARGB32);
        QRandomGenerator random(99);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate());
        QVERIFY(!QuonProps::setHeaderLogo(0, noise));
        QCOMPARE(prompter.requests().size(), 1);
        QVERIFY2(prompter.texts().first().startsWith(QStringLiteral("Das Bild ist zu groß, um gespeichert zu werden")),
                 qPrintable(prompter.texts().first()));
        QCOMPARE(db.count(QStringLiteral("QuonProps"), QStringLiteral("WHERE key = 'HEADER_LOGO_0'")), 0);
        // One of the bound's size is stored and read back.
        QVERIFY(QuonProps::setHeaderLogo(0, testPicture(Qt::red)));
        QCOMPARE(QuonProps::getHeaderLogo(0).convertToFormat(QImage::Format_ARGB32), testPicture(Qt::red));
        db.close();
        QCOMPARE(rawLength(file, QStringLiteral("HEADER_LOGO_1")), qint64(stored.size()));
    }
};

TAVIX_TEST_MAIN(TstQuonProps)
#include "tst_quonprops.moc"
