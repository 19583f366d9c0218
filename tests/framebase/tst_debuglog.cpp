#include "debuglog.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray onDisk(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class Logger : public QThread
{
public:
    Logger(char name, int count) : name(name), count(count) {}
    void run() override
    {
        for (int i = 0; i < count; ++i)
            qDebug("%c %d some text to make the line longer than a few bytes", name, i);
    }
    char name;
    int count;
};

} // namespace

// The process's debug log: line format, flushing, safe opening of the file
// and lines written from several threads.
class TstDebugLog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qInstallMessageHandler(nullptr); }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << QTime(10, 15, 2, 7) << "abc" << "10:15:02:007 Debug abc";
        QTest::newRow("warning") << int(QtWarningMsg) << QTime(0, 0, 0, 0) << "w" << "00:00:00:000 Warning w";
        QTest::newRow("critical") << int(QtCriticalMsg) << QTime(23, 59, 59, 999) << "c"
                                  << "23:59:59:999 Critical c";
        QTest::newRow("fatal") << int(QtFatalMsg) << QTime(9, 5, 1, 30) << "f" << "09:05:01:030 Fatal f";
        QTest::newRow("info") << int(QtInfoMsg) << QTime(12, 0, 0, 100) << "i" << "12:00:00:100 Assert i";
        QTest::newRow("placeholder kept") << int(QtDebugMsg) << QTime(1, 2, 3, 4) << "x %1 %2 y"
                                          << "01:02:03:004 Debug x %1 %2 y";
        QTest::newRow("empty") << int(QtDebugMsg) << QTime(1, 2, 3, 4) << "" << "01:02:03:004 Debug ";
    }
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QTime, time);
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(DebugLog::formatLine(QtMsgType(type), message, time), line);

        QTemporaryDir dir;
        DebugLog log;
        const QString path = dir.filePath("x.log");
        QVERIFY(log.open(path));
        log.write(QtMsgType(type), message, time, 0);
        log.close();
        QCOMPARE(onDisk(path), line.toLocal8Bit() + '\n');
    }

    // Debug lines wait in the buffer until a second has passed since the last
    // flush; any other type flushes at once, everything written before it too.
    void flushRule()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("flush.log");
        DebugLog log;
        QVERIFY(log.open(path));
        const QTime t(8, 0, 0, 0);
        log.write(QtDebugMsg, "one", t, 10);
        log.write(QtDebugMsg, "two", t, 50);
        log.write(QtDebugMsg, "three", t, 200);
        QCOMPARE(onDisk(path), QByteArray());
        log.write(QtWarningMsg, "four", t, 210);
        QCOMPARE(onDisk(path).count('\n'), 4);
        QVERIFY(onDisk(path).endsWith("Warning four\n"));

        log.write(QtDebugMsg, "five", t, 1210); // exactly one second: not yet
        QCOMPARE(onDisk(path).count('\n'), 4);
        log.write(QtDebugMsg, "six", t, 1211);
        QCOMPARE(onDisk(path).count('\n'), 6);

        log.write(QtInfoMsg, "seven", t, 1300);
        QCOMPARE(onDisk(path).count('\n'), 7);
        log.write(QtCriticalMsg, "eight", t, 1301);
        log.write(QtDebugMsg, "nine", t, 1302);
        QCOMPARE(onDisk(path).count('\n'), 8);
        log.write(QtFatalMsg, "ten", t, 1303);
        QCOMPARE(onDisk(path).count('\n'), 10);
        log.close();
    }

    // The installed handler: file named after the program in the temporary
    // folder, owner-only, and lines of two threads never mixed.
    void installedHandlerAndThreads()
    {
        QTemporaryDir dir;
        // The temporary folder is this folder only for this case: later cases
        // must not make their folders where it was (Qt then falls back to "/").
        struct RestoreTmpdir
        {
            const QByteArray old = qgetenv("TMPDIR");
            ~RestoreTmpdir() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
        } restore;
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        QCoreApplication::setApplicationName(QStringLiteral("TavixProbe"));
        const QString path = dir.path() + "/TavixProbe.log";
        QVERIFY(writeFile(path, "left by an earlier run\n"));
        QFile::setPermissions(path, QFileDevice::Permissions(0x6666));

        installDebugLog();
        QCOMPARE(DebugLog::instance().fileName(), path);
        QVERIFY(DebugLog::instance().isOpen());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);

        Logger a('A', 3000), b('B', 3000);
        a.start();
        b.start();
        QVERIFY(a.wait(50000));
        QVERIFY(b.wait(50000));
        qWarning("end of %s", "run");
        qInstallMessageHandler(nullptr);

        const QList<QByteArray> lines = onDisk(path).split('\n');
        QCOMPARE(lines.size(), 6002); // 6001 lines and the empty rest after the last line feed
        QVERIFY(lines.last().isEmpty());
        const QRegularExpression pattern(
            "^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d Debug [AB] \\d+ some text to make the line longer than a few bytes$");
        int perThread[2] = {0, 0};
        int next[2] = {0, 0};
        for (int i = 0; i < 6000; ++i) {
            const QString line = QString::fromLocal8Bit(lines.at(i));
            QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
            const int who = line.at(19) == QLatin1Char('A') ? 0 : 1;
            QCOMPARE(line.mid(21).section(' ', 0, 0).toInt(), next[who]++);
            ++perThread[who];
        }
        QCOMPARE(perThread[0], 3000);
        QCOMPARE(perThread[1], 3000);
        QVERIFY(QString::fromLocal8Bit(lines.at(6000)).endsWith(" Warning end of run"));
        DebugLog::instance().close();
    }

    // A line written now carries the local time of day, also in a zone whose
    // offset is not whole hours.
    void timeOfDayIsLocal()
    {
        const QByteArray oldZone = qgetenv("TZ");
        qputenv("TZ", "NPT-5:45");
        tzset();
        QTemporaryDir dir;
        const QString path = dir.filePath("t.log");
        {
            DebugLog log;
            QVERIFY(log.open(path));
            const QTime before = QTime::currentTime();
            log.message(QtDebugMsg, QStringLiteral("now"));
            const QTime after = QTime::currentTime();
            log.close();
            const QTime stamped = QTime::fromString(QString::fromLatin1(onDisk(path).left(12)), "hh:mm:ss:zzz");
            QVERIFY(stamped.isValid());
            // Around midnight the three may wrap; the day has far more than a minute.
            if (before <= after) {
                QVERIFY2(before.msecsTo(stamped) >= -5 && stamped.msecsTo(after) >= -5,
                         qPrintable(before.toString("hh:mm:ss:zzz") + " " + stamped.toString("hh:mm:ss:zzz") + " "
                                    + after.toString("hh:mm:ss:zzz")));
            }
        }
        if (oldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldZone);
        tzset();
    }

    // Nothing but our own plain file is ever opened or emptied.
    void refusesForeignFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("other owner") << "owner";
        QTest::newRow("folder") << "folder";
        QTest::newRow("missing folder") << "missing";
    }
    void refusesForeignFiles()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString victim = dir.filePath("victim.txt");
        const QByteArray content = "precious\n";
        QVERIFY(writeFile(victim, content));
        QString path = dir.filePath("Tavix.log");
        if (kind == "link") {
            QVERIFY(QFile::link(victim, path));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(dir.filePath("created-by-us"), path));
        } else if (kind == "owner") {
            path = victim;
            // Only a privileged process can give a file away; a user namespace
            // of an ordinary user has no other user to give it to.
            if (::chown(QFile::encodeName(victim).constData(), 4242, 4242) != 0)
                QSKIP(qPrintable(QStringLiteral("cannot give a file to another user here: ") +
                                 QString::fromLocal8Bit(std::strerror(errno))));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("Tavix.log"));
        } else {
            path = dir.filePath("no/such/folder/Tavix.log");
        }

        DebugLog log;
        QVERIFY(!log.open(path));
        QVERIFY(!log.isOpen());
        log.write(QtWarningMsg, "dropped", QTime(1, 0), 5000); // silently lost
        QCOMPARE(onDisk(victim), content);
        QVERIFY(!QFileInfo::exists(dir.filePath("created-by-us")));
    }
};

TAVIX_TEST_MAIN_CORE(TstDebugLog)
#include "tst_debuglog.moc"
