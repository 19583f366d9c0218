#include "applicationwindow.h"
#include "frametestdb.h"
#include "quonprops.h"
#include "rawsql.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "windowsversion.h"
#include "withoutcapabilities.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sqlite3.h>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether this process may write where the permissions forbid it (root, or
// the root of a user namespace): tried, not guessed from the user id.
bool writesDespitePermissions(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    f.close();
    return true;
}

bool createsInFolder(const QString &folder)
{
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

// The check of a database file that cannot be set aside, as the child
// process runs it: its result and the texts of its boxes as JSON.
int setAsideChild(const QString &file)
{
    ScriptedPrompter prompter;
    FrameTestDB db;
    if (db.open(file, false))
        return 2;
    const bool result = ApplicationWindow::checkDatabase(nullptr, &db);
    const QJsonObject out{{QStringLiteral("result"), result},
                          {QStringLiteral("texts"), QJsonArray::fromStringList(prompter.texts())}};
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// Makes a database in write-ahead mode at path whose table t holds 1 in the
// file and 2 and 3 only in its log, and, with extra, that statement's object
// in the log too; copies its three files to copy while the connection is
// open, as a copy of a running program, or as a crash leaves them.
bool leaveLoggedDatabase(const QString &path, const QString &copy, const char *extra)
{
    FrameTestDB db;
    if (!db.open(path, false) || !db.exec("CREATE TABLE t (v); INSERT INTO t VALUES (1);") || !db.checkpoint()
        || !db.exec("PRAGMA wal_autocheckpoint=0;") || !db.exec("INSERT INTO t VALUES (2);")
        || !db.exec("INSERT INTO t VALUES (3);") || (extra && !db.exec(extra)))
        return false;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (!QFile::copy(path + QLatin1String(suffix), copy + QLatin1String(suffix)))
            return false;
    }
    return QFileInfo(copy + QStringLiteral("-wal")).size() > 0;
}

// The values of t as SQLite itself reads them from the file and its log,
// through a connection of its own that changes nothing.
QString committedValues(const QString &path)
{
    sqlite3 *handle = nullptr;
    QStringList values;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT v FROM t ORDER BY v;", -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                values << QString::number(sqlite3_column_int(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return values.join(QLatin1Char(','));
}

// The bytes of a database file and its log, by suffix; of the log's
// shared memory, which every reader of the file writes, only that it is
// there.
QMap<QString, QByteArray> databaseFiles(const QString &path)
{
    QMap<QString, QByteArray> files;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            files.insert(QLatin1String(suffix), qstrcmp(suffix, "-shm") == 0 ? QByteArray("there")
                                                                             : readBytes(path + QLatin1String(suffix)));
    }
    return files;
}

// Every file whose name begins with prefix in folder, with its bytes.
QMap<QString, QByteArray> filesNamed(const QString &folder, const QString &prefix)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        files.insert(name, readBytes(folder + QLatin1Char('/') + name));
    return files;
}

// Answers every box as a user who presses Enter does: the default button,
// the suggested text, OK; Escape instead once enough boxes came.
PromptAnswer pressEnter(const PromptRequest &request, bool escape)
{
    PromptAnswer answer;
    answer.accepted = !escape;
    answer.button = escape ? request.escapeButton : request.defaultButton;
    answer.text = escape ? QString() : request.value;
    return answer;
}

// Holds the whole lock of a database file in rollback-journal mode, as
// another program writing to it does, until release().
class ExclusiveHolder
{
public:
    explicit ExclusiveHolder(const QString &path)
    {
        m_held = sqlite3_open_v2(path.toUtf8().constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                 && sqlite3_exec(m_handle, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveHolder()
    {
        release();
        sqlite3_close(m_handle);
    }
    bool isHeld() const { return m_held; }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_handle, "COMMIT;", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3 *m_handle = nullptr;
    bool m_held = false;
};

} // namespace

class TstDatabaseLocation : public QObject
{
    Q_OBJECT
    QTemporaryDir *work = nullptr;
    ScriptedPrompter *prompter = nullptr;
    QString systemTemp;
    QTemporaryDir *settingsFolder = nullptr;

    QString home() const { return work->filePath(QStringLiteral("home")); }
    QString dataFolder() const { return home() + QStringLiteral("/AppData/Local/Lumo_Tavix/databases/"); }
    QString marker(const QString &name) const { return home() + QStringLiteral("/Kunstrad/update/oldPath_") + name; }

private slots:
    void initTestCase()
    {
        systemTemp = QDir::tempPath();
        // The per-user settings stay in one folder of their own from the
        // first test to the last, whatever home each test gives.
        settingsFolder = new QTemporaryDir(systemTemp + QStringLiteral("/settings-XXXXXX"));
        QVERIFY(settingsFolder->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder->path());
    }
    void cleanupTestCase() { delete settingsFolder; }
    void init()
    {
        work = new QTemporaryDir(systemTemp + QStringLiteral("/tst-XXXXXX"));
        QVERIFY(work->isValid());
        QVERIFY(QDir(work->path()).mkpath(QStringLiteral("home")));
        QVERIFY(QDir(work->path()).mkpath(QStringLiteral("tmp")));
        qputenv("HOME", home().toUtf8());
        qputenv("TMPDIR", work->filePath(QStringLiteral("tmp")).toUtf8());
        QVERIFY(QDir::setCurrent(work->path()));
        QCoreApplication::setOrganizationName(QStringLiteral("Lumo_Tavix"));
        QCoreApplication::setApplicationName(QStringLiteral("TavixObmann"));
        prompter = new ScriptedPrompter;
    }
    void cleanup()
    {
        setWindowsVersionSource(nullptr);
        QSettings().remove(QStringLiteral("ALTERNATIVE_DB"));
        QSettings().remove(QStringLiteral("CHOSEN_DB"));
        QSettings().remove(QStringLiteral("CHOSEN_DB_FOR"));
        delete prompter;
        QDir::setCurrent(systemTemp);
        qputenv("TMPDIR", systemTemp.toUtf8());
        delete work;
    }

    void alternativeDatabase()
    {
        QSettings().setValue(QStringLiteral("ALTERNATIVE_DB"), QStringLiteral("/srv/elsewhere/Test.ldb"));
        for (const char *name : {"Obmann.ldb", "Kampfrichter.ldb", "x"})
            QCOMPARE(ApplicationWindow::getDatabasePath(name), QStringLiteral("/srv/elsewhere/Test.ldb"));
        QCOMPARE(prompter->texts().size(), 3);
        QCOMPARE(prompter->texts().first(), QStringLiteral("Hinweis:<p>Sie verwenden die <b>alternative "
                                                           "Datenbank</b><br>'/srv/elsewhere/Test.ldb'"));
        QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/AppData")));
    }

    void standardPath()
    {
        QCOMPARE(ApplicationWindow::getDatabasePath("Obmann.ldb"), dataFolder() + QStringLiteral("Obmann.ldb"));
        QVERIFY(QFileInfo(dataFolder()).isDir());
        QVERIFY(prompter->texts().isEmpty());
    }

    void takeover_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("markerName");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("warned");
        QTest::newRow("chief, too small") << "TavixObmann" << "Tavix-Qt.txt" << 2047 << false << false;
        QTest::newRow("chief, just large enough") << "TavixObmann" << "Tavix-Qt.txt" << 2048 << true << false;
        QTest::newRow("judge, too small") << "TavixKampfrichter" << "Tavix-Qt.txt" << 2047 << false << false;
        QTest::newRow("judge") << "TavixKampfrichter" << "Tavix-Qt.txt" << 4000 << true << false;
        QTest::newRow("other program, too small") << "TavixInfoTerm" << "Tavix-Qt.txt" << 100 << false << true;
        QTest::newRow("older program") << "Lumo2008" << "Lumo2008.txt" << 2048 << true << false;
        QTest::newRow("training times") << "TrainingsAnzeige" << "TrainingsZeiten.txt" << 3000 << true << false;
    }
    void takeover()
    {
        QFETCH(QString, application);
        QFETCH(QString, markerName);
        QFETCH(int, size);
        QFETCH(bool, copied);
        QFETCH(bool, warned);
        QCoreApplication::setApplicationName(application);
        const QString old = work->filePath(QStringLiteral("old install"));
        const QByteArray database(size, 'd');
        QVERIFY(writeBytes(old + QStringLiteral("/Obmann.ldb"), database));
        // Written by a Windows installer: backslashes, and junk after a zero byte.
        QByteArray line = QString(old).replace(QLatin1Char('/'), QLatin1Char('\\')).toLatin1();
        QVERIFY(writeBytes(marker(markerName), line + QByteArray("\0junk", 5) + "\nsecond line\n"));

        const QString path = ApplicationWindow::getDatabasePath("Obmann.ldb");
        QCOMPARE(path, dataFolder() + QStringLiteral("Obmann.ldb"));
        QCOMPARE(QFileInfo::exists(path), copied);
        if (copied)
            QCOMPARE(readBytes(path), database);
        QCOMPARE(prompter->texts().size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(prompter->requests().first().title, QStringLiteral("Windows Migration"));
            QVERIFY(prompter->texts().first().contains(old + QStringLiteral("/Obmann.ldb")));
        }
        // The marker is used once: renamed, and never read again.
        QVERIFY(!QFileInfo::exists(marker(markerName)));
        QVERIFY(QFileInfo::exists(marker(markerName) + QStringLiteral(".txt")));
        QFile::remove(path);
        QVERIFY(writeBytes(old + QStringLiteral("/Obmann.ldb"), QByteArray(5000, 'n')));
        ApplicationWindow::getDatabasePath("Obmann.ldb");
        QVERIFY(!QFileInfo::exists(path));
    }

    void virtualStore_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("storeSize");
        QTest::addColumn<int>("expected");
        QTest::newRow("Windows 10, large copy") << 0xA0 << 4000 << 4000;
        QTest::newRow("Windows 10, copy of 2048 bytes") << 0xA0 << 2048 << 3000;
        QTest::newRow("older Windows") << 0x30 << 4000 << 3000;
        QTest::newRow("this system") << -1 << 4000 << 3000;
    }
    void virtualStore()
    {
        QFETCH(int, version);
        QFETCH(int, storeSize);
        QFETCH(int, expected);
        if (version >= 0)
            setWindowsVersionSource([version] { return version; });
        // The old folder, relative to the working folder here.
        QVERIFY(writeBytes(QStringLiteral("C:/Program Files/Tavix/Obmann.ldb"), QByteArray(3000, 'o')));
        QVERIFY(writeBytes(home() + QStringLiteral("/AppData/Local/VirtualStore/Program Files/Tavix/Obmann.ldb"),
                           QByteArray(storeSize, 'v')));
        QVERIFY(writeBytes(marker(QStringLiteral("Tavix-Qt.txt")), "C:\\Program Files\\Tavix\n"));
        const QString path = ApplicationWindow::getDatabasePath("Obmann.ldb");
        QCOMPARE(QFileInfo(path).size(), qint64(expected));
    }

    void checkDatabaseLocked_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("text");
        QTest::newRow("read-only file") << false << "<b>schreibgeschützt und kann nicht bearbeitet werden!</b>";
        QTest::newRow("write password") << true << "<b>Passwort geschützt und kann nicht bearbeitet werden!</b>";
    }
    void checkDatabaseLocked()
    {
        QFETCH(bool, password);
        QFETCH(QString, text);
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        {
            FrameTestDB db;
            QVERIFY(db.open(file, false));
            if (password)
                QVERIFY(db.setWritePassword(QStringLiteral("geheim")));
        }
        FrameTestDB db;
        if (password) {
            QVERIFY(db.open(file, false));
        } else {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
            // A privileged process may write the file all the same: it opens it read-only.
            QVERIFY(db.open(file, writesDespitePermissions(file)));
        }
        prompter->clear();
        QWidget parent;
        parent.setWindowTitle(QStringLiteral("Obmann"));
        QVERIFY(!ApplicationWindow::checkDatabase(&parent, &db));
        QCOMPARE(prompter->texts().size(), 1);
        QVERIFY2(prompter->texts().first().contains(text), qPrintable(prompter->texts().first()));
        if (!password)
            QVERIFY(prompter->texts().first().contains(file));
        QCOMPARE(prompter->requests().first().title, QStringLiteral("Obmann"));
        QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Warning));
        QVERIFY(db.isOpen());
    }

    void checkDatabaseWritable()
    {
        FrameTestDB db;
        QVERIFY(db.open(work->filePath(QStringLiteral("Obmann.ldb")), false));
        QVERIFY(ApplicationWindow::checkDatabase(nullptr, &db));
        QVERIFY(prompter->texts().isEmpty());
    }

    void unusableFileIsKept()
    {
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        const QByteArray garbage = QByteArray("no database at all, but maybe precious\n").repeated(100);
        QVERIFY(writeBytes(file, garbage));
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        prompter->clear();
        QVERIFY(ApplicationWindow::checkDatabase(nullptr, &db));
        QVERIFY(db.isOpen());
        QCOMPARE(db.magic(), 4711);
        const QStringList kept = QDir(work->path()).entryList({QStringLiteral("Obmann.ldb.unusable-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readBytes(work->filePath(kept.first())), garbage);
        QCOMPARE(prompter->texts().size(), 1);
        QVERIFY(prompter->texts().first().contains(kept.first()));
        QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Warning));
    }

    void refusedDatabaseIsKept_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("chooses");
        QTest::newRow("view, a new database named") << "CREATE VIEW tv AS SELECT v FROM t;" << true;
        QTest::newRow("trigger, a new database named")
            << "CREATE TRIGGER tt AFTER INSERT ON t BEGIN SELECT 1; END;" << true;
        QTest::newRow("view, no other database chosen") << "CREATE VIEW tv AS SELECT v FROM t;" << false;
    }

    // A database in write-ahead mode, its last commits only in its log, that
    // is refused for what it holds: the file, its log and every commit stay
    // under its name, unchanged; the user is told why and names another
    // database, which is used, or none, and nothing is used at all.
    void refusedDatabaseIsKept()
    {
        QFETCH(QString, object);
        QFETCH(bool, chooses);
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        QVERIFY(leaveLoggedDatabase(work->filePath(QStringLiteral("running.ldb")), file, object.toUtf8().constData()));
        const QMap<QString, QByteArray> given = databaseFiles(file);
        QCOMPARE(given.keys(), QStringList({"", "-shm", "-wal"}));
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        QVERIFY(db.isRefused());
        prompter->clear();
        const QString other = work->filePath(QStringLiteral("Anders.ldb"));
        if (chooses) {
            prompter->answerText(other);
        } else {
            PromptAnswer cancel;
            cancel.accepted = false;
            prompter->answer(cancel);
        }
        QWidget parent;
        parent.setWindowTitle(QStringLiteral("Obmann"));
        QCOMPARE(ApplicationWindow::checkDatabase(&parent, &db), chooses);
        QCOMPARE(prompter->requests().size(), 1);
        const PromptRequest &asked = prompter->requests().first();
        QCOMPARE(asked.kind, PromptRequest::TextInput);
        QCOMPARE(asked.title, QStringLiteral("Obmann"));
        QVERIFY2(asked.text.contains(file) && asked.text.contains(QStringLiteral("Sichten")), qPrintable(asked.text));
        QCOMPARE(asked.value, work->filePath(QStringLiteral("Obmann-neu.ldb")));
        QCOMPARE(db.isOpen(), chooses);
        if (chooses) {
            QCOMPARE(db.fileName(), other);
            QCOMPARE(db.magic(), 4711);
            db.close();
        }
        // Nothing was set aside or made under the refused name.
        QCOMPARE(QDir(work->path()).entryList({QStringLiteral("Obmann*")}, QDir::Files),
                 QStringList({"Obmann.ldb", "Obmann.ldb-shm", "Obmann.ldb-wal"}));
        QVERIFY(databaseFiles(file) == given);
        QCOMPARE(committedValues(file), QStringLiteral("1,2,3"));
    }

    // A file that is no database, with a log beside it: both are set
    // aside together, so that no log of it is read into
    // or deleted beside the new database.
    void damagedFileGoesWithItsLog()
    {
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        const QByteArray garbage = QByteArray("no database at all\n").repeated(200);
        const QMap<QString, QByteArray> given{
            {"", garbage}, {"-wal", QByteArray("a log of it\n").repeated(100)}, {"-shm", QByteArray("there")}};
        QVERIFY(writeBytes(file, garbage));
        QVERIFY(writeBytes(file + QStringLiteral("-wal"), given.value(QStringLiteral("-wal"))));
        QVERIFY(writeBytes(file + QStringLiteral("-shm"), QByteArray(32768, '\0')));
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        QVERIFY(!db.isRefused());
        prompter->clear();
        QVERIFY(ApplicationWindow::checkDatabase(nullptr, &db));
        QCOMPARE(db.magic(), 4711);
        const QStringList kept = QDir(work->path()).entryList({QStringLiteral("Obmann.ldb.unusable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 3);
        QVERIFY(databaseFiles(work->filePath(kept.first())) == given);
        QCOMPARE(prompter->texts().size(), 1);
        for (const QString &name : kept)
            QVERIFY2(prompter->texts().first().contains(name), qPrintable(prompter->texts().first()));
    }

    // The same for a write-ahead database whose main file was damaged
    // (overwritten at its start): its log goes with it, and SQLite reads
    // nothing of it into the new database.
    void damagedWriteAheadDatabaseGoesWithItsLog()
    {
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        QVERIFY(leaveLoggedDatabase(work->filePath(QStringLiteral("running.ldb")), file, nullptr));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.write(QByteArray(100, 'x')) == 100);
        }
        const QMap<QString, QByteArray> given = databaseFiles(file);
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        QVERIFY(!db.isRefused());
        prompter->clear();
        QVERIFY(ApplicationWindow::checkDatabase(nullptr, &db));
        QVERIFY(!db.hasTable(QStringLiteral("t")));
        const QStringList kept = QDir(work->path()).entryList({QStringLiteral("Obmann.ldb.unusable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 3);
        QVERIFY(databaseFiles(work->filePath(kept.first())) == given);
    }


    void namedAtTheQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder with a backup") << "Sicherungen" << "Ordner";
        QTest::newRow("text file") << "notizen.txt" << "keine Datenbank";
        QTest::newRow("database of another program") << "Fremd.ldb" << "vom erforderlichen Typ";
        QTest::newRow("database with a view") << "Sicht.ldb" << "Sichten";
    }

    // The chief's database is refused; the user names a folder, a text
    // file or a database the program may not use: the name is left as it
    // is (nothing renamed, nothing made in its place), the question comes
    // again naming it and why, and the database named next is used.
    void namedAtTheQuestion()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        QVERIFY(leaveLoggedDatabase(work->filePath(QStringLiteral("running.ldb")), file,
                                    "CREATE VIEW tv AS SELECT v FROM t;"));
        const QString named = work->filePath(name);
        if (name == QLatin1String("Sicherungen")) {
            QVERIFY(writeBytes(named + QStringLiteral("/Obmann.ldb"), QByteArray("a backup\n").repeated(300)));
        } else if (name == QLatin1String("notizen.txt")) {
            QVERIFY(writeBytes(named, QByteArray("Notizen zum Wettkampf\n").repeated(100)));
        } else {
            sqlite3 *handle = nullptr;
            QCOMPARE(sqlite3_open(named.toUtf8().constData(), &handle), SQLITE_OK);
            const char *sql = name == QLatin1String("Fremd.ldb")
                                  ? "CREATE TABLE Descriptor (magic INTEGER, version VARCHAR(128), rdPasswd "
                                    "VARCHAR(16), wrPasswd VARCHAR(16)); INSERT INTO Descriptor VALUES (99, '', '', '');"
                                  : "CREATE TABLE t (v); CREATE VIEW tv AS SELECT v FROM t;";
            QCOMPARE(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(handle);
        }
        const QMap<QString, QByteArray> before = filesNamed(work->path(), name);
        const QStringList folderBefore = QDir(named).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        prompter->clear();
        const QString other = work->filePath(QStringLiteral("Anders.ldb"));
        QStringList names{name, other};
        prompter->setFallback([&names](const PromptRequest &request) {
            PromptAnswer answer;
            if (request.kind == PromptRequest::TextInput)
                answer.text = names.isEmpty() ? QString() : names.takeFirst();
            return answer;
        });
        QVERIFY(ApplicationWindow::checkDatabase(nullptr, &db));
        QCOMPARE(db.fileName(), other);
        QCOMPARE(db.magic(), 4711);
        db.close();

        QList<PromptRequest> questions;
        for (const PromptRequest &r : prompter->requests()) {
            if (r.kind == PromptRequest::TextInput)
                questions << r;
        }
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions.at(1).text.contains(QStringLiteral("'") + named + QStringLiteral("'"))
                     && questions.at(1).text.contains(reason),
                 qPrintable(questions.at(1).text));
        // Still the suggestion beside the refused file.
        QCOMPARE(questions.at(1).value, work->filePath(QStringLiteral("Obmann-neu.ldb")));
        QVERIFY(QDir(work->path()).entryList({QStringLiteral("*.unusable-*")}, QDir::AllEntries).isEmpty());
        if (name == QLatin1String("Fremd.ldb")) {
            // Opened to read its type, it keeps its name and rows.
            QCOMPARE(filesNamed(work->path(), name).keys(), before.keys());
            sqlite3 *handle = nullptr;
            sqlite3_stmt *stmt = nullptr;
            QCOMPARE(sqlite3_open_v2(named.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            const bool read = sqlite3_prepare_v2(handle, "SELECT magic FROM Descriptor;", -1, &stmt, nullptr) == SQLITE_OK
                              && sqlite3_step(stmt) == SQLITE_ROW;
            const int magic = read ? sqlite3_column_int(stmt, 0) : -1;
            sqlite3_finalize(stmt);
            sqlite3_close(handle);
            QCOMPARE(magic, 99);
        } else {
            QVERIFY(filesNamed(work->path(), name) == before);
        }
        QCOMPARE(QDir(named).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), folderBefore);
        if (name == QLatin1String("Sicherungen")) {
            QVERIFY(QFileInfo(named).isDir());
            QCOMPARE(readBytes(named + QStringLiteral("/Obmann.ldb")), QByteArray("a backup\n").repeated(300));
        }
    }

    // The question after a refusal names the refusal's reason, also when
    // statements ran on the closed database since (the program binds its
    // settings to it first); the database chosen gets the settings' table.
    void questionNamesTheRefusal()
    {
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        QVERIFY(leaveLoggedDatabase(work->filePath(QStringLiteral("running.ldb")), file,
                                    "CREATE TRIGGER tt AFTER INSERT ON t BEGIN SELECT 1; END;"));
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        QuonProps props;
        props.setDB(&db);
        QCOMPARE(props.getInt(QStringLiteral("X"), 7), 7);
        prompter->clear();
        prompter->answerText(QStringLiteral("Anders.ldb"));
        QVERIFY(ApplicationWindow::checkDatabase(nullptr, &db));
        QCOMPARE(prompter->requests().size(), 1);
        const QString asked = prompter->requests().first().text;
        QVERIFY2(asked.contains(QStringLiteral("Die Datenbank enthält Trigger, Sichten oder virtuelle Tabellen, die "
                                               "dieses Programm nicht anlegt: tt."))
                     && !asked.contains(QuonDB::statusText(QuonDB::StatusNoDatabase)),
                 qPrintable(asked));
        QVERIFY(props.setInt(QStringLiteral("X"), 3));
        QCOMPARE(props.getInt(QStringLiteral("X"), 7), 3);
        props.setDB(nullptr);
    }

    void lockedDatabase_data()
    {
        QTest::addColumn<bool>("releasedBeforeEnter");
        QTest::newRow("lock given up, Enter tries again") << true;
        QTest::newRow("lock kept, Enter twice, then Escape") << false;
    }

    // A sound database that another program holds locked is no refusal:
    // the user is told that another program uses it and may try again.
    // Enter never puts the program on a new, empty database; once the lock
    // is gone it opens the user's database with its rows.
    void lockedDatabase()
    {
        QFETCH(bool, releasedBeforeEnter);
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        {
            FrameTestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.exec("CREATE TABLE t (v); INSERT INTO t VALUES (1);"));
        }
        const QByteArray given = readBytes(file);
        ExclusiveHolder other(file);
        QVERIFY(other.isHeld());
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        prompter->clear();
        int asked = 0;
        prompter->setFallback([&](const PromptRequest &request) {
            if (request.kind == PromptRequest::Message)
                return PromptAnswer();
            ++asked;
            if (releasedBeforeEnter)
                other.release();
            return pressEnter(request, asked > 2);
        });
        QCOMPARE(ApplicationWindow::checkDatabase(nullptr, &db), releasedBeforeEnter);
        // Each try that finds the lock again shows the opening's box first.
        int questions = 0;
        for (const PromptRequest &r : prompter->requests()) {
            if (r.kind == PromptRequest::Message)
                continue;
            ++questions;
            QCOMPARE(r.kind, PromptRequest::Buttons);
            QVERIFY2(r.text.contains(file) && r.text.contains(QStringLiteral("anderen Programm")), qPrintable(r.text));
        }
        QCOMPARE(questions, releasedBeforeEnter ? 1 : 3);
        QCOMPARE(db.isOpen(), releasedBeforeEnter);
        if (releasedBeforeEnter) {
            QCOMPARE(db.fileName(), file);
            QCOMPARE(db.count(QStringLiteral("t")), 1);
            db.close();
        }
        other.release();
        QCOMPARE(QDir(work->path()).entryList({QStringLiteral("Obmann*")}, QDir::AllEntries),
                 QStringList{QStringLiteral("Obmann.ldb")});
        if (!releasedBeforeEnter)
            QCOMPARE(readBytes(file), given);
    }

    void noDatabaseWithItsFiles_data()
    {
        QTest::addColumn<QStringList>("suffixes");
        QTest::newRow("journal") << QStringList{"", "-journal"};
        QTest::newRow("log, shared memory and journal") << QStringList{"", "-wal", "-shm", "-journal"};
    }

    // A file that is no database with the files SQLite keeps beside one: no
    // journal is played into it or deleted, no shared memory rebuilt; all
    // are set aside together with their bytes as they were, and the new
    // database under the name takes nothing of them.
    void noDatabaseWithItsFiles()
    {
        QFETCH(QStringList, suffixes);
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        QMap<QString, QByteArray> given;
        for (const QString &suffix : suffixes) {
            const QByteArray bytes =
                QByteArray("content of Obmann.ldb") + suffix.toUtf8() + QByteArray(" - no database\n").repeated(300);
            given.insert(suffix, bytes);
            QVERIFY(writeBytes(file + suffix, bytes));
        }
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        QVERIFY(!db.isRefused());
        prompter->clear();
        QVERIFY(ApplicationWindow::checkDatabase(nullptr, &db));
        QCOMPARE(db.magic(), 4711);
        QVERIFY(!db.hasTable(QStringLiteral("t")));
        const QStringList kept = QDir(work->path()).entryList({QStringLiteral("Obmann.ldb.unusable-*")}, QDir::Files);
        QCOMPARE(kept.size(), suffixes.size());
        const QString aside = work->filePath(kept.first());
        for (const QString &suffix : suffixes)
            QVERIFY2(readBytes(aside + suffix) == given.value(suffix), qPrintable(suffix));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));
        db.close();
    }

    void setAsideFailsHalfWay_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("log") << "-wal";
        QTest::newRow("shared memory") << "-shm";
        QTest::newRow("journal") << "-journal";
    }

    // Setting a file that is no database aside fails half-way (a name the
    // companion would take is there already): every file renamed already
    // goes back, so that no log or journal is left under the name for a
    // new database to take, and none is made.
    void setAsideFailsHalfWay()
    {
        QFETCH(QString, failing);
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        QMap<QString, QByteArray> given;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QByteArray bytes = QByteArray("Obmann.ldb") + suffix + QByteArray(": no database\n").repeated(200);
            given.insert(QStringLiteral("Obmann.ldb") + QLatin1String(suffix), bytes);
            QVERIFY(writeBytes(file + QLatin1String(suffix), bytes));
        }
        // The name the companion gets, for every second the check may take.
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = -2; second <= 120; ++second) {
            const QString name = QStringLiteral("Obmann.ldb.unusable-")
                                 + now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss")) + failing;
            given.insert(name, QByteArray("taken"));
            QVERIFY(writeBytes(work->filePath(name), "taken"));
        }
        FrameTestDB db;
        QVERIFY(!db.open(file, false));
        prompter->clear();
        QVERIFY(!ApplicationWindow::checkDatabase(nullptr, &db));
        QVERIFY(!db.isOpen());
        QVERIFY(!prompter->texts().isEmpty());
        QVERIFY2(prompter->texts().last().contains(QStringLiteral("kann nicht angelegt werden")),
                 qPrintable(prompter->texts().last()));
        QVERIFY(filesNamed(work->path(), QStringLiteral("Obmann")) == given);
    }


    // The database chosen at the question stands in for the program's file
    // from then on (also for another process: the choice is on the disk at
    // once); one chosen later in place of it stands for the same file;
    // naming that file itself again forgets the choice; a chosen file that
    // is gone leaves the program's file, never a new, empty database under
    // the chosen name.
    void chosenDatabaseIsKept()
    {
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        const QString first = work->filePath(QStringLiteral("Erste.ldb"));
        const QString second = work->filePath(QStringLiteral("Zweite.ldb"));
        const QString view = QStringLiteral("CREATE VIEW tv AS SELECT 1;");
        QVERIFY(leaveLoggedDatabase(work->filePath(QStringLiteral("running.ldb")), file, "CREATE VIEW tv AS SELECT 1;"));
        QCOMPARE(ApplicationWindow::databaseInUse(file), file);
        const auto choose = [this](const QString &opened, const QString &name) {
            FrameTestDB db;
            if (db.open(opened, false))
                return false;
            prompter->answerText(name);
            const bool chosen = ApplicationWindow::checkDatabase(nullptr, &db) && db.fileName() == name;
            db.close();
            return chosen;
        };
        const auto stored = [] {
            QSettings settings(QStringLiteral("Lumo_Tavix"), QStringLiteral("TavixObmann"));
            return QStringList{settings.value(QStringLiteral("CHOSEN_DB")).toString(),
                               settings.value(QStringLiteral("CHOSEN_DB_FOR")).toString()};
        };

        QVERIFY(choose(file, first));
        QCOMPARE(ApplicationWindow::databaseInUse(file), first);
        QCOMPARE(ApplicationWindow::databaseInUse(second), second);
        QCOMPARE(stored(), QStringList({first, file}));

        QCOMPARE(rawSql(first, view), QString());
        QVERIFY(choose(ApplicationWindow::databaseInUse(file), second));
        QCOMPARE(ApplicationWindow::databaseInUse(file), second);
        QCOMPARE(ApplicationWindow::databaseInUse(first), first);

        QCOMPARE(rawSql(second, view), QString());
        QCOMPARE(rawSql(file, QStringLiteral("DROP VIEW tv;")), QString());
        QVERIFY(choose(ApplicationWindow::databaseInUse(file), file));
        QCOMPARE(ApplicationWindow::databaseInUse(file), file);
        QCOMPARE(stored(), QStringList({QString(), QString()}));

        const QString third = work->filePath(QStringLiteral("Dritte.ldb"));
        QVERIFY(choose(second, third));
        QCOMPARE(ApplicationWindow::databaseInUse(second), third);
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(third + QLatin1String(suffix));
        QCOMPARE(ApplicationWindow::databaseInUse(second), second);
        QVERIFY(!QFileInfo::exists(third));
    }

    void unusableFileThatCannotBeSetAside()
    {
        const QString folder = work->filePath(QStringLiteral("locked"));
        const QString file = folder + QStringLiteral("/Obmann.ldb");
        const QByteArray garbage = QByteArray("garbage\n").repeated(400);
        QVERIFY(writeBytes(file, garbage));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // A process that may write into the read-only folder anyway (root, or
        // the root of a user namespace) runs the check in a child without its
        // capabilities, where the folder's permissions hold.
        QProcess child;
        const bool started =
            WithoutCapabilities::start(child,
                                       {QCoreApplication::applicationFilePath(), QStringLiteral("--child"),
                                        QStringLiteral("set-aside"), file},
                                       createsInFolder(folder));
        const bool finished = started && child.waitForFinished(60000);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!started)
            QSKIP("setpriv is needed to drop the capabilities of this privileged process");
        QVERIFY(finished);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        const QJsonObject out = QJsonDocument::fromJson(child.readAllStandardOutput().trimmed()).object();
        QCOMPARE(out.value(QStringLiteral("result")), QJsonValue(false));
        QCOMPARE(readBytes(file), garbage);
        const QJsonArray texts = out.value(QStringLiteral("texts")).toArray();
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.last().toString().contains(QStringLiteral("kann nicht angelegt werden")),
                 qPrintable(texts.last().toString()));
        QVERIFY(QDir(folder).entryList(QDir::Files) == QStringList{QStringLiteral("Obmann.ldb")});
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0 && qstrcmp(argv[2], "set-aside") == 0) {
        QApplication app(argc, argv);
        return setAsideChild(QString::fromLocal8Bit(argv[3]));
    }
    TestEnv::prepare();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstDatabaseLocation tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_databaselocation.moc"
