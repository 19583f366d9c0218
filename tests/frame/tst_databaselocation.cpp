#include "applicationwindow.h"
#include "frametestdb.h"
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

} // namespace

class TstDatabaseLocation : public QObject
{
    Q_OBJECT
    QTemporaryDir *work = nullptr;
    ScriptedPrompter *prompter = nullptr;
    QString systemTemp;

    QString home() const { return work->filePath(QStringLiteral("home")); }
    QString dataFolder() const { return home() + QStringLiteral("/AppData/Local/Lumo_Tavix/databases/"); }
    QString marker(const QString &name) const { return home() + QStringLiteral("/Kunstrad/update/oldPath_") + name; }

private slots:
    void initTestCase() { systemTemp = QDir::tempPath(); }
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
