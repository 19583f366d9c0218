#include "heldwritelock.h"
#include "logcapture.h"
#include "processmemory.h"
#include "quondb.h"
#include "quontransaction.h"
#include "rawsql.h"
#include "scriptedprompter.h"
#include "smalldisk.h"
#include "testenv.h"
#include "textroutines.h"
#include "withoutcapabilities.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// A database class with a settable type number and set-up result.
class TestDB : public QuonDB
{
public:
    explicit TestDB(int expected = 940829) { m_expectedMagic = expected; }
    bool setup() override
    {
        ++setupCalls;
        if (failSetup) {
            setLastStatus(StatusWrongType);
            return false;
        }
        if (magic() == -1 && !setMagic(m_expectedMagic))
            return false;
        if (magic() != m_expectedMagic) {
            unlockRead(QString());
            unlockWrite(QString());
            setLastStatus(StatusWrongType);
            return false;
        }
        // An upgrade as the record classes run it: a statement, then a
        // look at the tables, which sets the last error to "Ok" again.
        if (!upgrade.isEmpty() && !exec(upgrade)) {
            tables();
            return false;
        }
        return true;
    }
    int setupCalls = 0;
    bool failSetup = false;
    QString upgrade;
};

QString rawSchema(const QString &path, const QString &table)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT sql FROM sqlite_master WHERE name=?;", -1, &st, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    QString sql;
    if (sqlite3_step(st) == SQLITE_ROW)
        sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return sql;
}

// The values of table t in order, comma separated.
QString values(QuonDB &db)
{
    QuonDBResult r;
    db.select("SELECT v FROM t ORDER BY v;", r);
    QStringList v;
    for (const QStringList &row : r.rows)
        v << row.first();
    return v.join(QLatin1Char(','));
}

// The resident memory of this process now (kilobytes), as the kernel counts it.
qint64 residentKb()
{
    return ProcessMemory::statusKb("VmRSS:");
}

// Child modes of this test program, started by the tests below.
int childMain(const QString &mode, const QString &path, const ScriptedPrompter &prompter)
{
    if (mode == QLatin1String("select-peak")) {
        // Opens a file, runs the statements of <file>.after on it (what a
        // given file may hold that its opening does not refuse), then reads
        // table t whole, under the bound on memory of "open-peak". Prints
        // the result, the rows, the memory before and the peak (kilobytes),
        // and the last error.
#if !defined(__SANITIZE_ADDRESS__)
        const rlim_t bound = rlim_t(1536) * 1024 * 1024;
        const struct rlimit limit = {bound, bound};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        TestDB db;
        if (!db.open(path, false))
            return 2;
        QFile after(path + QStringLiteral(".after"));
        if (after.open(QIODevice::ReadOnly) && !db.exec(QString::fromUtf8(after.readAll())))
            return 3;
        const qint64 before = residentKb();
        QuonDBResult r;
        const bool ok = db.select("SELECT * FROM t;", r);
        struct rusage usage;
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%d %d %lld %ld\n%s\n", ok ? 1 : 0, int(r.rows.size()), before, long(usage.ru_maxrss),
                    qPrintable(db.lastError()));
        return 0;
    }
    if (mode == QLatin1String("insert-and-die")) {
        TestDB db;
        if (!db.open(path, false))
            return 2;
        if (!db.exec("CREATE TABLE t (v INTEGER);") || !db.exec("INSERT INTO t VALUES (4711);"))
            return 3;
        ::kill(::getpid(), SIGKILL);
        return 4;
    }
    if (mode == QLatin1String("open-rw")) {
        TestDB db;
        const bool ok = db.open(path, false);
        std::printf("%d %d %s\n", ok ? 1 : 0, db.isWriteLocked() ? 1 : 0, qPrintable(db.lastError()));
        return 0;
    }
    if (mode == QLatin1String("slow-steps")) {
        TestDB db;
        if (!db.open(path, false))
            return 2;
        QuonDB::setStatementTimeLimit(300);
        QuonDBResult r;
        QElapsedTimer clock;
        clock.start();
        const bool ok = db.select("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                  "SELECT count(length(randomblob(4000000))) FROM c;",
                                  r);
        const bool interrupted = !ok && db.lastError().startsWith(QStringLiteral("Der Zugriff auf die Datenbank wurde"));
        std::printf("%s %lld\n", interrupted ? "interrupted" : "other", clock.elapsed());
        return 0;
    }
    if (mode == QLatin1String("open-peak")) {
        // Opens a given file under a bound on memory where the address space
        // can be bounded (not under the address sanitizer, whose shadow takes
        // terabytes of it): a file that reads without end fails here rather
        // than taking the machine's memory. The peak resident memory is
        // the result's last number (in kilobytes).
#if !defined(__SANITIZE_ADDRESS__)
        const rlim_t bound = rlim_t(1536) * 1024 * 1024;
        const struct rlimit limit = {bound, bound};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        TestDB db;
        QElapsedTimer clock;
        clock.start();
        const bool ok = db.open(path, false);
        struct rusage usage;
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%d %d %ld %lld\n", ok ? 1 : 0, db.isWriteLocked() ? 1 : 0, long(usage.ru_maxrss), clock.elapsed());
        for (const PromptRequest &box : prompter.requests())
            std::printf("%s\n", qPrintable(box.text));
        return 0;
    }
    if (mode == QLatin1String("open-upgrade") || mode == QLatin1String("open-count")) {
        // Opens as the programs do (an upgrade runs on every opening), then
        // names the result, the rows of t and every box shown.
        TestDB db;
        if (mode == QLatin1String("open-upgrade"))
            db.upgrade = QStringLiteral("UPDATE t SET v = v + 1;");
        // The statement bound lowered, so that a statement it does not end
        // shows within the tests' wait.
        QuonDB::setStatementTimeLimit(5000);
        const bool ok = db.open(path, false);
        std::printf("%d %d %d\n", ok ? 1 : 0, db.isWriteLocked() ? 1 : 0, db.count(QStringLiteral("t")));
        for (const PromptRequest &box : prompter.requests())
            std::printf("%s\n", qPrintable(box.text));
        return 0;
    }
    return 1;
}

// A write-ahead log as SQLite writes it, for the logs a test crafts: the
// header and each frame carry the running checksum (big-endian words).
class WalWriter
{
public:
    WalWriter(quint32 version, quint32 pageSize, quint32 salt1, quint32 salt2)
        : m_pageSize(pageSize)
    {
        m_salts.resize(8);
        qToBigEndian(salt1, m_salts.data());
        qToBigEndian(salt2, m_salts.data() + 4);
        QByteArray header(24, '\0');
        qToBigEndian<quint32>(0x377f0683, header.data());
        qToBigEndian(version, header.data() + 4);
        qToBigEndian(pageSize, header.data() + 8);
        header.replace(16, 8, m_salts);
        add(header);
        m_bytes = header + sum();
    }
    // A frame of the page; commitSize (the pages of the file after it) marks a commit.
    void frame(quint32 page, quint32 commitSize, const QByteArray &data)
    {
        QByteArray head(16, '\0');
        qToBigEndian(page, head.data());
        qToBigEndian(commitSize, head.data() + 4);
        head.replace(8, 8, m_salts);
        add(head.left(8));
        add(data);
        m_bytes += head + sum() + data;
    }
    // A frame whose page ends in the two words that bring the running
    // checksum to zero: from there on, frames of nothing but zero bytes
    // pass the checksum test.
    void zeroingFrame(quint32 page)
    {
        QByteArray head(8, '\0');
        qToBigEndian(page, head.data());
        const quint32 k0 = m_s0;
        const quint32 k1 = m_s1;
        add(head);
        QByteArray data(int(m_pageSize), 'z');
        add(data.left(data.size() - 8));
        qToBigEndian<quint32>(0u - (m_s0 + m_s1), data.data() + data.size() - 8);
        qToBigEndian<quint32>(0u - m_s1, data.data() + data.size() - 4);
        m_s0 = k0;
        m_s1 = k1;
        frame(page, 0, data);
    }
    // Skips frames of zero bytes (a hole in the file).
    void zeroFrames(qint64 count) { m_hole += count * (24 + m_pageSize); }
    bool write(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (m_hole == 0)
            return file.write(m_bytes) == m_bytes.size();
        return file.write(m_bytes) == m_bytes.size() && file.seek(m_bytes.size() + m_hole)
               && file.write(m_tail) == m_tail.size();
    }
    // A frame after the hole (the checksum runs on from zero, as the zero frames leave it).
    void frameAfterHole(quint32 page, quint32 commitSize, const QByteArray &data)
    {
        const QByteArray kept = m_bytes;
        m_s0 = m_s1 = 0;
        m_bytes.clear();
        frame(page, commitSize, data);
        m_tail = m_bytes;
        m_bytes = kept;
    }
    qint64 size() const { return m_bytes.size(); }

private:
    void add(const QByteArray &data)
    {
        for (int i = 0; i + 8 <= data.size(); i += 8) {
            m_s0 += qFromBigEndian<quint32>(data.constData() + i) + m_s1;
            m_s1 += qFromBigEndian<quint32>(data.constData() + i + 4) + m_s0;
        }
    }
    QByteArray sum() const
    {
        QByteArray out(8, '\0');
        qToBigEndian(m_s0, out.data());
        qToBigEndian(m_s1, out.data() + 4);
        return out;
    }
    quint32 m_pageSize;
    quint32 m_s0 = 0;
    quint32 m_s1 = 0;
    QByteArray m_salts;
    QByteArray m_bytes;
    QByteArray m_tail;
    qint64 m_hole = 0;
};

// The frames of a real log: page number, commit size and page.
struct WalFrame {
    quint32 page;
    quint32 commitSize;
    QByteArray data;
};
QList<WalFrame> walFrames(const QString &path, quint32 *pageSize)
{
    QFile file(path);
    QList<WalFrame> frames;
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray all = file.readAll();
    *pageSize = qFromBigEndian<quint32>(all.constData() + 8);
    for (qint64 at = 32; at + 24 + *pageSize <= quint32(all.size()); at += 24 + *pageSize)
        frames << WalFrame{qFromBigEndian<quint32>(all.constData() + at), qFromBigEndian<quint32>(all.constData() + at + 4),
                           all.mid(int(at + 24), int(*pageSize))};
    return frames;
}

// The bytes this process has read from files so far.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small disk mounted read-only and TMPDIR pointed at another folder (kept
// when none is given), both until the object goes.
class ReadOnlyRun
{
public:
    ReadOnlyRun(SmallDisk &disk, const QString &temporary)
        : m_disk(disk)
        , m_tmp(qgetenv("TMPDIR"))
        , m_readOnly(disk.setReadOnly(true))
    {
        if (!temporary.isEmpty())
            qputenv("TMPDIR", temporary.toLocal8Bit());
    }
    ~ReadOnlyRun()
    {
        qputenv("TMPDIR", m_tmp);
        m_disk.setReadOnly(false);
    }
    ReadOnlyRun(const ReadOnlyRun &) = delete;
    ReadOnlyRun &operator=(const ReadOnlyRun &) = delete;
    bool isReadOnly() const { return m_readOnly; }

private:
    SmallDisk &m_disk;
    QByteArray m_tmp;
    bool m_readOnly;
};

// The sizes of the files below folder, by name.
QMap<QString, qint64> fileSizes(const QString &folder)
{
    QMap<QString, qint64> sizes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        sizes.insert(it.fileName(), it.fileInfo().size());
    }
    return sizes;
}

} // namespace

class TstQuonDB : public QObject
{
    Q_OBJECT

private:
    // Makes a file with a table t of one row, changed by schema, and opens
    // it in a child as the programs do, which must end within 90 s (seconds
    // in a release build; a loaded sanitizer run is many times slower): the
    // file as given, and the child's lines (its result, then each box).
    void openGivenFile(const QString &file, const QString &schema, QByteArray *given, QStringList *lines,
                       const QString &mode = QStringLiteral("open-upgrade"))
    {
        QFile::remove(file);
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);"));
        }
        QCOMPARE(rawSql(file, schema), QString());
        *given = fileContents(file);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, file});
        const bool finished = child.waitForFinished(90000);
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
        }
        QVERIFY2(finished, "the opening did not end within 90 s");
        *lines = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        QVERIFY2(lines->size() == 2,
                 qPrintable(lines->join(QLatin1Char('|')) + QString::fromUtf8(child.readAllStandardError().right(2000))));
        QVERIFY2(lines->at(0).startsWith(QStringLiteral("0 ")), qPrintable(lines->at(0)));
    }

    // Makes work a file with a table t of one row, left in write-ahead mode
    // with the commit of the statement given (none: an empty log), as a
    // copy taken while a program had it open; copies it to file, with its
    // log when copyLog is set.
    static void leaveLoggedFile(const QString &work, const QString &file, const char *commit, bool copyLog)
    {
        TestDB db;
        QVERIFY(db.open(work, false));
        QVERIFY(db.exec("CREATE TABLE t (v); INSERT INTO t VALUES (1);"));
        QVERIFY(db.checkpoint());
        QVERIFY(db.exec("PRAGMA wal_autocheckpoint=0;"));
        if (commit)
            QVERIFY(db.exec(commit));
        if (copyLog)
            QVERIFY(QFile::copy(work + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
        QVERIFY(QFile::copy(work, file));
    }

    QTemporaryDir m_dir;
    ScriptedPrompter *m_prompter = nullptr;
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Runs this program's child mode on a file without the capabilities of a
    // privileged process (root, or the root of a user namespace), where the
    // file's and folder's permissions hold; its output, or why it did not run.
    // False with *skip set when the capabilities cannot be dropped.
    static bool runChild(const QString &mode, const QString &file, bool privileged, QByteArray *out, bool *skip)
    {
        QProcess child;
        *skip = !WithoutCapabilities::start(
            child, {QCoreApplication::applicationFilePath(), QStringLiteral("--child"), mode, file}, privileged);
        if (*skip)
            return false;
        if (!child.waitForFinished(30000))
            return false;
        *out = child.readAllStandardOutput().trimmed();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            *out = child.readAllStandardError();
            return false;
        }
        return true;
    }

private slots:
    void init() { m_prompter = new ScriptedPrompter; }
    void cleanup() { delete m_prompter; }

    void statusTexts()
    {
        const QStringList expected = {QStringLiteral("Ok"),
                                      QStringLiteral("Keine Datenbank geöffnet."),
                                      QStringLiteral("Die Datenbank ist Zugriffgeschützt."),
                                      QStringLiteral("Die Datenbank ist lesegeschützt."),
                                      QStringLiteral("Die Datenbank ist schreibgeschützt."),
                                      QStringLiteral("Das Layout konnte nicht gelesen werden."),
                                      QStringLiteral("????"),
                                      QStringLiteral("Die Ergebnisse konnten nicht gelesen werden."),
                                      QStringLiteral("Dies ist keine Datenbank vom erforderlichen Typ!"),
                                      QStringLiteral("Der angegebene Index ist ungültig (<=0).")};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(QuonDB::statusText(i), expected.at(i));
        QCOMPARE(QuonDB::statusText(10), QStringLiteral("????"));
        QCOMPARE(QuonDB::statusText(-1), QStringLiteral("????"));
        QCOMPARE(QuonDB::sqliteVersion(), QString::fromLatin1(sqlite3_libversion()));
    }

    void refusalsWithoutFile()
    {
        TestDB db;
        QVERIFY(!db.exec("SELECT 1;"));
        QCOMPARE(db.lastError(), QStringLiteral("Keine Datenbank geöffnet."));
        QuonDBResult r;
        QVERIFY(!db.select("SELECT 1;", r));
        QCOMPARE(db.execInsert("SELECT 1;"), -1);
        QVERIFY(db.tables().isEmpty());
        QVERIFY(!db.vacuum());
        QCOMPARE(db.lastError(), QStringLiteral("Die Datenbank ist schreibgeschützt."));
    }

    void newFileGetsDescriptor()
    {
        const QString file = path("new.ldb");
        TestDB db;
        LogCapture log;
        QSignalSpy spy(&db, &QuonDB::newDB);
        QVERIFY(db.open(file, false));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(log.countStartingWith(QStringLiteral("SQL FAILED: '")), 1);
        QVERIFY(log.matching(QStringLiteral("SQL FAILED: '"))
                    .first()
                    .contains(QStringLiteral("DROP TABLE Descriptor;")));
        QCOMPARE(db.magic(), 940829);
        QCOMPARE(rawSchema(file, QStringLiteral("Descriptor")),
                 QStringLiteral("CREATE TABLE Descriptor (  magic INTEGER, version VARCHAR(128),  rdPasswd "
                                "VARCHAR(16), wrPasswd VARCHAR(16) )"));
        QVERIFY(!db.isReadLocked());
        QVERIFY(!db.isWriteLocked());
        QVERIFY(m_prompter->requests().isEmpty());
    }

    void statementsAndQueries()
    {
        TestDB db;
        QVERIFY(db.open(path("stmts.ldb"), false));
        QVERIFY(db.exec("CREATE TABLE Teams (id INTEGER PRIMARY KEY, name VARCHAR(20), n INTEGER);"));
        QCOMPARE(db.execInsert("INSERT INTO Teams VALUES (NULL, NULL, 7);"), 1);
        int rowId = 0;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Teams VALUES (NULL, '', 8);"), &rowId));
        QCOMPARE(rowId, 2);

        QuonDBResult r;
        QVERIFY(db.select("SELECT * FROM Teams ORDER BY id;", r));
        QCOMPARE(r.names, (QStringList{"id", "name", "n"}));
        QCOMPARE(r.types, (QStringList{"INTEGER", "VARCHAR(20)", "INTEGER"}));
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows.at(0), (QStringList{"1", "", "7"}));
        QCOMPARE(r.rows.at(1), (QStringList{"2", "", "8"}));

        QVERIFY(db.hasTable(QStringLiteral("Teams")));
        QVERIFY(!db.hasTable(QStringLiteral("teams")));
        QCOMPARE(db.count(QStringLiteral("Teams")), 2);
        QCOMPARE(db.count(QStringLiteral("Teams"), QStringLiteral("WHERE n = 8")), 1);
        QCOMPARE(db.count(QStringLiteral("Teams"), QStringLiteral("WHERE n = 9")), 0);
        QCOMPARE(db.count(QStringLiteral("Missing")), 0);

        QVERIFY(db.describeTable(QStringLiteral("Teams"), r));
        QCOMPARE(r.names.size(), 3);
        QVERIFY(r.rows.isEmpty());

        LogCapture log;
        QCOMPARE(db.execInsert("INSERT INTO Nowhere VALUES (1);"), -1);
        QCOMPARE(db.lastError(), QStringLiteral("no such table: Nowhere"));
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral(
                     "SQL FAILED: ' INSERT INTO Nowhere VALUES (1); ':  \"no such table: Nowhere\"")});

        // A failed prepare is not logged.
        log.clear();
        QVERIFY(!db.select("SELEKT 1;", r));
        QVERIFY(log.lines().isEmpty());
        // An error while stepping fails the query.
        QVERIFY(!db.select("SELECT abs(-9223372036854775807 - 1);", r));
        QVERIFY(db.lastError().contains(QStringLiteral("overflow")));
        QVERIFY(db.vacuum());
    }

    void writeLockAndReadOnlyOpen()
    {
        const QString file = path("ro.ldb");
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);"));
        }
        TestDB db;
        QVERIFY(db.open(file, true));
        QVERIFY(db.isWriteLocked());
        LogCapture log;
        QVERIFY(!db.exec("INSERT INTO t VALUES (2);"));
        QCOMPARE(db.lastError(), QStringLiteral("Die Datenbank ist Zugriffgeschützt."));
        QVERIFY(log.lines().isEmpty());
        QuonDBResult r;
        QVERIFY(db.select("SELECT v FROM t;", r));
        QCOMPARE(r.rows.size(), 1);
        QVERIFY(!db.vacuum());
        QVERIFY(!db.writeDescriptor());
    }

    void readOnlyWithoutDescriptorIsRefused()
    {
        const QString file = path("plain.ldb");
        {
            sqlite3 *h = nullptr;
            sqlite3_open(file.toUtf8().constData(), &h);
            sqlite3_exec(h, "CREATE TABLE x (a);", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        }
        TestDB db;
        QSignalSpy spy(&db, &QuonDB::newDB);
        QVERIFY(!db.open(file, true));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(db.setupCalls, 0);
        QVERIFY(!db.isOpen());
        QCOMPARE(m_prompter->requests().size(), 1);
        QCOMPARE(m_prompter->requests().first().icon, 3);
        QCOMPARE(m_prompter->requests().first().text, file + QStringLiteral("<br>") + QuonDB::statusText(8));
    }

    void writeAheadFileInReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("temporaryFolder");
        QTest::newRow("the file alone") << false << true;
        QTest::newRow("commits in the log") << true << true;
        QTest::newRow("commits in the log, read-only temporary folder") << true << false;
    }

    // A file left in write-ahead mode (a copy taken while it was open) in a
    // folder mounted read-only, where no -shm file can be made: it opens
    // read-only with the commits of its log, or names why it cannot.
    void writeAheadFileInReadOnlyFolder()
    {
        QFETCH(bool, logged);
        QFETCH(bool, temporaryFolder);
        SmallDisk disk(4 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        const QString work = path(logged ? (temporaryFolder ? "left-logged.ldb" : "left-logged-ro-tmp.ldb") : "left.ldb");
        const QString file = disk.filePath(QStringLiteral("left.ldb"));
        leaveLoggedFile(work, file, logged ? "INSERT INTO t VALUES (2);" : nullptr, logged);
        if (QTest::currentTestFailed())
            return;
        // Without a temporary folder of its own: the read-only disk as well.
        ReadOnlyRun run(disk, temporaryFolder ? QString() : disk.path());
        QVERIFY2(run.isReadOnly(), qPrintable(disk.error()));

        TestDB db;
        if (!temporaryFolder) {
            QVERIFY(!db.open(file, false));
            QVERIFY(!db.isOpen());
            QCOMPARE(m_prompter->requests().size(), 1);
            QCOMPARE(m_prompter->requests().first().text, file + QStringLiteral("<br>unable to open database file"));
            return;
        }
        QVERIFY2(db.open(file, false), qPrintable(db.lastError()));
        QVERIFY(m_prompter->requests().isEmpty());
        QVERIFY(db.isWriteLocked());
        QCOMPARE(db.count(QStringLiteral("t")), logged ? 2 : 1);
        QVERIFY(!db.exec("INSERT INTO t VALUES (3);"));
        db.close();
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files),
                 logged ? QStringList({"left.ldb", "left.ldb-wal"}) : QStringList({"left.ldb"}));
    }

    void failedSetupKeepsOwnTypeOpen()
    {
        const QString file = path("typed.ldb");
        {
            TestDB db(640112);
            QVERIFY(db.open(file, false));
        }
        {
            TestDB db(640112);
            db.failSetup = true;
            QVERIFY(!db.open(file, false));
            QVERIFY(db.isOpen());
            QVERIFY(db.isWriteLocked());
            QuonDBResult r;
            QVERIFY(db.select("SELECT * FROM Descriptor;", r));
        }
        {
            TestDB db(940829);
            QVERIFY(!db.open(file, false));
            QVERIFY(!db.isOpen());
            QCOMPARE(db.lastError(), QuonDB::statusText(8));
            QVERIFY(m_prompter->requests().last().text.endsWith(QuonDB::statusText(8)));
        }
    }

    void unopenablePath()
    {
        TestDB db;
        QSignalSpy spy(&db, &QuonDB::newDB);
        QVERIFY(!db.open(path("no/such/folder/x.ldb"), false));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!db.isOpen());
        QCOMPARE(m_prompter->requests().size(), 1);
        QVERIFY(m_prompter->requests().first().text.contains(QStringLiteral("unable to open")));
    }

    void passwords()
    {
        const QString file = path("pw.ldb");
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.setReadPassword(QStringLiteral("geheimnis")));
            QuonDBResult r;
            QVERIFY(db.select("SELECT rdPasswd FROM Descriptor;", r));
            QCOMPARE(r.rows.first().first(), QStringLiteral("ge/MXGE4LGrJc"));
            // Hashes DES cannot make are refused, not stored.
            QVERIFY(!db.setWritePassword(QStringLiteral("x")));
            QVERIFY(!db.lastError().isEmpty());
        }
        {
            TestDB db;
            QVERIFY(db.open(file, false)); // the descriptor is read past the read lock
            QVERIFY(db.hasReadPassword());
            QVERIFY(db.isReadLocked());
            QVERIFY(db.unlockRead(QStringLiteral("geheimni"))); // only eight characters count
            QVERIFY(!db.isReadLocked());
            QVERIFY(!db.unlockRead(QStringLiteral("geheim")));
            QVERIFY(db.isReadLocked());
            QVERIFY(!db.unlockRead(QString()));
            QVERIFY(db.unlockRead(QStringLiteral("geheimnis")));
            // No write password: any password sets the lock.
            QVERIFY(!db.unlockWrite(QStringLiteral("abc")));
            QVERIFY(db.isWriteLocked());
        }
        // A failure token stored in the file is opened by no password.
        const QString tokenFile = path("token.ldb");
        {
            TestDB db;
            QVERIFY(db.open(tokenFile, false));
            QVERIFY(db.exec("UPDATE Descriptor SET wrPasswd = '*0';"));
        }
        TestDB db;
        db.open(tokenFile, false);
        QVERIFY(db.isWriteLocked());
        for (const char *pw : {"*0", "x", "", "ab", "geheimnis", "*"})
            QVERIFY2(!db.unlockWrite(QString::fromLatin1(pw)), pw);
    }

    void descriptorReadKeepsLastError()
    {
        TestDB db;
        QVERIFY(db.open(path("desc.ldb"), false));
        QVERIFY(db.exec("DROP TABLE Descriptor;"));
        db.setLastError(QStringLiteral("vorher"));
        QVERIFY(!db.readDescriptor());
        QCOMPARE(db.lastError(), QStringLiteral("vorher"));
        QCOMPARE(db.magic(), -1);
        QVERIFY(db.version().isEmpty());
        QVERIFY(db.setVersion(QStringLiteral("o'brien")));
        QCOMPARE(db.version(), QStringLiteral("o'brien"));
    }

    void committedInsertSurvivesKill()
    {
        const QString file = path("kill.ldb");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QStringLiteral("insert-and-die"), file});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        TestDB db;
        QVERIFY(db.open(file, false));
        QuonDBResult r;
        QVERIFY(db.select("SELECT v FROM t;", r));
        QCOMPARE(r.rows, QList<QStringList>{QStringList{QStringLiteral("4711")}});
        QVERIFY(db.select("PRAGMA integrity_check;", r));
        QCOMPARE(r.rows.first().first(), QStringLiteral("ok"));
        QVERIFY(db.select("PRAGMA journal_mode;", r));
        QCOMPARE(r.rows.first().first(), QStringLiteral("wal"));
        QVERIFY(db.select("PRAGMA synchronous;", r));
        QCOMPARE(r.rows.first().first(), QStringLiteral("2")); // FULL
    }

    // Groups commit whole or not at all; a nested group is undone alone, and
    // what an outer group rolls back takes its committed inner groups with it.
    void transactionsNest()
    {
        TestDB db;
        QVERIFY(db.open(path("tx.ldb"), false));
        QVERIFY(db.exec("CREATE TABLE t (v INTEGER);"));
        {
            QuonTransaction outer(db);
            QVERIFY(outer.isActive());
            QVERIFY(db.inTransaction());
            QVERIFY(db.exec("INSERT INTO t VALUES (1);"));
            {
                QuonTransaction inner(db);
                QVERIFY(inner.isActive());
                QVERIFY(db.exec("INSERT INTO t VALUES (2);"));
                // not committed: undone alone
            }
            {
                QuonTransaction inner(db);
                QVERIFY(db.exec("INSERT INTO t VALUES (3);"));
                QVERIFY(inner.commit());
            }
            QVERIFY(outer.commit());
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(values(db), QStringLiteral("1,3"));
        {
            QuonTransaction outer(db);
            QVERIFY(db.exec("INSERT INTO t VALUES (4);"));
            QuonTransaction inner(db);
            QVERIFY(db.exec("INSERT INTO t VALUES (5);"));
            QVERIFY(inner.commit());
            outer.rollback();
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(values(db), QStringLiteral("1,3"));

        // A second connection cannot write while the group holds the lock,
        // and sees nothing of it before the commit.
        TestDB other;
        QVERIFY(other.open(path("tx.ldb"), false));
        {
            QuonTransaction group(db);
            QVERIFY(db.exec("INSERT INTO t VALUES (6);"));
            QVERIFY(!other.exec("INSERT INTO t VALUES (7);"));
            QCOMPARE(other.count(QStringLiteral("t")), 2);
            QVERIFY(group.commit());
        }
        QCOMPARE(other.count(QStringLiteral("t")), 3);
        QVERIFY(!db.commitTransaction());
    }

    // SQLite gives the whole transaction up after some failures: a full disk
    // while a group's pages spill from the cache, or a statement inside the
    // groups that ends it. Whatever follows inside the groups open around it
    // then fails with the reason until the outermost ends, so that nothing
    // of it is stored on its own, and the outer commit fails.
    void lostTransactionFailsItsGroups_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<int>("depth"); // groups open around the failing one
        QTest::addColumn<QString>("then");
        QTest::newRow("full disk, group") << true << 1 << "group";
        QTest::newRow("full disk, transaction") << true << 1 << "transaction";
        QTest::newRow("full disk, statement") << true << 1 << "statement";
        QTest::newRow("full disk, two deep, group") << true << 2 << "group";
        QTest::newRow("rolled back, group") << false << 1 << "group";
        QTest::newRow("rolled back, two deep, statement") << false << 2 << "statement";
    }
    void lostTransactionFailsItsGroups()
    {
        QFETCH(bool, fullDisk);
        QFETCH(int, depth);
        QFETCH(QString, then);
        SmallDisk disk;
        TAVIX_REQUIRE_SMALL_DISK(disk);
        TestDB db;
        QVERIFY(db.open(disk.filePath("lost.ldb"), false));
        QVERIFY(db.exec("CREATE TABLE t (v);"));
        QVERIFY(db.exec("INSERT INTO t VALUES (0);"));
        const QString reason = fullDisk ? QStringLiteral("database or disk is full")
                                        : QStringLiteral("Die Transaktion wurde abgebrochen");
        {
            QuonTransaction outer(db);
            QVERIFY(db.execGroup("INSERT INTO t VALUES (1);"));
            std::unique_ptr<QuonTransaction> inner;
            if (depth > 1) {
                inner = std::make_unique<QuonTransaction>(db);
                QVERIFY(db.execGroup("INSERT INTO t VALUES (2);"));
            }
            if (fullDisk) {
                // Four times the disk, twice the page cache.
                QVERIFY(!db.execGroup("INSERT INTO t VALUES (zeroblob(4000000));"));
                QCOMPARE(db.lastError(), reason);
            } else {
                QVERIFY(db.exec("ROLLBACK TRANSACTION;"));
            }
            QVERIFY(!db.inTransaction());

            bool stored = false;
            if (then == QLatin1String("group")) {
                stored = db.execGroup("INSERT INTO t VALUES (3);");
            } else if (then == QLatin1String("transaction")) {
                QuonTransaction group(db);
                stored = group.isActive() && db.exec("INSERT INTO t VALUES (3);") && group.commit();
            } else {
                stored = db.exec("INSERT INTO t VALUES (3);");
            }
            QVERIFY(!stored);
            QVERIFY2(db.lastError().contains(reason), qPrintable(db.lastError()));
            QVERIFY(!db.execGroup("INSERT INTO t VALUES (4);"));
            if (inner)
                QVERIFY(!inner->commit());
            QVERIFY(!outer.commit());
            QVERIFY2(db.lastError().contains(reason), qPrintable(db.lastError()));
        }
        QCOMPARE(values(db), QStringLiteral("0"));
        // The next group after the outer one stands alone again.
        QVERIFY2(db.execGroup("INSERT INTO t VALUES (5);"), qPrintable(db.lastError()));
        QCOMPARE(values(db), QStringLiteral("0,5"));
    }

    // A select keeps its compiled statement for the next one of the same
    // text; the result still follows the file, and the kept statement holds
    // no read transaction and no lock on its table.
    void keptSelectsFollowTheFile()
    {
        const QString file = path("kept.ldb");
        TestDB db;
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE t (v INTEGER);"));
        QVERIFY(db.exec("INSERT INTO t VALUES (1);"));
        const char *const all = "SELECT * FROM t ORDER BY v;";
        QuonDBResult r;
        QVERIFY(db.select(all, r));
        QCOMPARE(r.rows, (QList<QStringList>{{"1"}}));

        // A row of another connection, then a new column of this one.
        TestDB other;
        QVERIFY(other.open(file, false));
        QVERIFY(other.exec("INSERT INTO t VALUES (2);"));
        QVERIFY(db.select(all, r));
        QCOMPARE(r.rows, (QList<QStringList>{{"1"}, {"2"}}));
        QVERIFY(db.exec("ALTER TABLE t ADD COLUMN w INTEGER DEFAULT 5;"));
        QVERIFY(db.select(all, r));
        QCOMPARE(r.names, (QStringList{"v", "w"}));
        QCOMPARE(r.rows, (QList<QStringList>{{"1", "5"}, {"2", "5"}}));

        // No read transaction is left open: another connection moves the
        // whole log into the file without waiting for a reader.
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        int logFrames = -1, moved = -1;
        QCOMPARE(sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &moved),
                 SQLITE_OK);
        sqlite3_close(raw);

        // Many other texts push the first out; it is compiled again.
        for (int i = 0; i < 100; ++i)
            QVERIFY(db.select(QStringLiteral("SELECT v FROM t WHERE v = %1;").arg(i), r));
        QVERIFY(db.select(all, r));
        QCOMPARE(r.rows.size(), 2);
        // A failed select does not stand in the way of the next.
        QVERIFY(!db.select("SELECT * FROM nowhere;", r));
        QVERIFY(db.select(all, r));

        // The table can go while its selects are kept; then they fail.
        QVERIFY(db.exec("DROP TABLE t;"));
        QVERIFY(!db.select(all, r));
        QCOMPARE(db.lastError(), QStringLiteral("no such table: t"));
        other.close();
        db.close();
        // Closed with kept statements, the file is left without its log.
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    }

    // A run of selects under one read transaction, also on a file opened
    // for reading only; not inside a transaction of the connection.
    void readsHeldTogether()
    {
        const QString file = path("reads.ldb");
        TestDB db;
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE t (v INTEGER);"));
        QVERIFY(db.exec("INSERT INTO t VALUES (1);"));
        {
            QuonTransaction group(db);
            QVERIFY(!db.beginRead());
            QVERIFY(group.commit());
        }
        QVERIFY(db.checkpoint());
        TestDB reader;
        QVERIFY(reader.open(file, true));
        QVERIFY(reader.beginRead());
        QVERIFY(!reader.beginRead());
        QCOMPARE(reader.count(QStringLiteral("t")), 1);
        // The snapshot stays while it is held; the writer is not kept out.
        QVERIFY(db.exec("INSERT INTO t VALUES (2);"));
        QCOMPARE(reader.count(QStringLiteral("t")), 1);
        reader.endRead();
        QCOMPARE(reader.count(QStringLiteral("t")), 2);
        QVERIFY(db.exec("INSERT INTO t VALUES (3);"));
        QCOMPARE(reader.count(QStringLiteral("t")), 3);
    }

    // A statement waits a few seconds for another connection's write lock:
    // one held for a second delays it, one held longer makes it fail with
    // SQLite's reason.
    // A statement waits for another connection's short write lock, but gives
    // up on a long one well before a peer's transport would give up on an
    // unacknowledged datagram (about two seconds); readers of the file do not
    // wait for the writer at all.
    void waitsForAnotherWriter()
    {
        const QString file = path("busy.ldb");
        TestDB db;
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE t (v INTEGER);"));
        {
            HeldWriteLock lock(file, 300);
            QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
            QVERIFY2(db.exec("INSERT INTO t VALUES (1);"), qPrintable(db.lastError()));
            QVERIFY(lock.givenUp());
        }
        QCOMPARE(db.count(QStringLiteral("t")), 1);

        HeldWriteLock lock(file, 2000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        QVERIFY(!db.exec("INSERT INTO t VALUES (2);"));
        QCOMPARE(db.lastError(), QStringLiteral("database is locked"));
        QVERIFY(!lock.givenUp());
        QuonDBResult rows;
        QVERIFY2(db.select("SELECT v FROM t;", rows), qPrintable(db.lastError()));
        QCOMPARE(rows.rows.size(), 1);
        QVERIFY(!lock.givenUp());
    }

    // Within one operation the first statement that found the file locked
    // ends the waits: the following ones fail at once, so the operation waits
    // once. After the operation statements wait again.
    void operationWaitsOnce()
    {
        const QString file = path("operation.ldb");
        TestDB db;
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE t (v INTEGER);"));
        {
            HeldWriteLock lock(file, 1200);
            QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
            {
                const QuonDB::Operation operation(db);
                QuonTransaction group(db);
                QVERIFY(!group.isActive());
                QCOMPARE(db.lastError(), QStringLiteral("database is locked"));
                for (int i = 0; i < 3; ++i)
                    QVERIFY(!db.exec("INSERT INTO t VALUES (1);"));
                QCOMPARE(db.lastError(), QStringLiteral("database is locked"));
                // A second wait would have outlasted the lock.
                QVERIFY(!lock.givenUp());
            }
            // After the operation a statement waits again, and the lock
            // goes while it waits.
            QVERIFY2(db.exec("INSERT INTO t VALUES (2);"), qPrintable(db.lastError()));
            QVERIFY(lock.givenUp());
        }
        QCOMPARE(db.count(QStringLiteral("t"), QStringLiteral("WHERE v = 1")), 0);
        QCOMPARE(db.count(QStringLiteral("t"), QStringLiteral("WHERE v = 2")), 1);
    }

    void givenFileWithForeignObjects_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("named");
        QTest::newRow("looping view read by a trigger")
            << "CREATE VIEW endless AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
               "SELECT count(*) AS n FROM c; "
               "CREATE TRIGGER t_update BEFORE UPDATE ON t BEGIN SELECT n FROM endless; END;"
            << "endless, t_update";
        QTest::newRow("trigger writing elsewhere")
            << "CREATE TABLE seen (v); "
               "CREATE TRIGGER \"<b>seen</b>\" AFTER UPDATE ON t BEGIN INSERT INTO seen VALUES (1); END;"
            << "&lt;b&gt;seen&lt;/b&gt;";
        QTest::newRow("view alone") << "CREATE VIEW tv AS SELECT v FROM t;" << "tv";
        QTest::newRow("view in a file in write-ahead mode")
            << "PRAGMA journal_mode=WAL; CREATE VIEW tv AS SELECT v FROM t;" << "tv";
        QTest::newRow("virtual table") << "CREATE VIRTUAL TABLE words USING fts4(w);" << "words";
        // The same objects, their entries written as SQLite reads them too.
        const QString retyped = QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET type = '%1' "
                                               "WHERE name = '%2'; PRAGMA writable_schema=OFF;");
        QTest::newRow("looping trigger typed 'Trigger'")
            << "CREATE VIEW endless AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
               "SELECT count(*) AS n FROM c; "
               "CREATE TRIGGER t_update BEFORE UPDATE ON t BEGIN SELECT n FROM endless; END;"
               + retyped.arg("Trigger", "t_update") + retyped.arg("VIEW", "endless")
            << "endless, t_update";
        QTest::newRow("trigger typed 'TRIGGER'")
            << "CREATE TABLE seen (v); CREATE TRIGGER w AFTER UPDATE ON t BEGIN INSERT INTO seen VALUES (1); END;"
               + retyped.arg("TRIGGER", "w")
            << "w";
        QTest::newRow("view typed 'VIEW'") << "CREATE VIEW tv AS SELECT v FROM t;" + retyped.arg("VIEW", "tv") << "tv";
        const QString respelled = QStringLiteral("CREATE VIRTUAL TABLE words USING fts4(w); PRAGMA writable_schema=ON; "
                                                 "UPDATE sqlite_master SET sql = replace(sql, 'CREATE VIRTUAL TABLE', "
                                                 "'%1') WHERE name = 'words'; PRAGMA writable_schema=OFF;");
        QTest::newRow("virtual table with two blanks") << respelled.arg("CREATE  VIRTUAL TABLE") << "words";
        QTest::newRow("virtual table with a tab") << respelled.arg("CREATE\tVIRTUAL TABLE") << "words";
        QTest::newRow("virtual table with a comment") << respelled.arg("CREATE/**/VIRTUAL TABLE") << "words";
        QTest::newRow("virtual table in small letters") << respelled.arg("create virtual table") << "words";
    }

    // A database file given from elsewhere carries triggers or views that
    // the programs never create: it is refused with a box that names them,
    // within a few seconds, and none of them runs.
    void givenFileWithForeignObjects()
    {
        QFETCH(QString, schema);
        QFETCH(QString, named);
        const QString file = path("given.ldb");
        QByteArray given;
        QStringList lines;
        openGivenFile(file, schema, &given, &lines);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(lines.at(1).startsWith(file + QStringLiteral("<br>Die Datenbank enthält Trigger, Sichten oder "
                                                              "virtuelle Tabellen, die dieses Programm nicht anlegt: ")),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).contains(named), qPrintable(lines.at(1)));
        // Nothing of the file ran: t keeps its value.
        QuonDBResult r;
        sqlite3 *h = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT v FROM t;", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(st, 0), 1);
        sqlite3_finalize(st);
        sqlite3_close(h);
        // Nor was anything written to it.
        QVERIFY(fileContents(file) == given);
    }

    void givenFileWithComputedValues_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("named");
        // Each call builds 100 MB: 600 of them take minutes, a few steps each.
        QStringList calls;
        for (int i = 0; i < 600; ++i)
            calls << QStringLiteral("length(printf('%.*c', 100000000, 'x'))");
        QTest::newRow("costly computed column in the descriptor")
            << "ALTER TABLE Descriptor ADD COLUMN costly AS (" + calls.join(QLatin1String(" + ")) + ") VIRTUAL;"
            << "Descriptor";
        QTest::newRow("check building 100 MB per row")
            << "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < 30) "
               "SELECT x FROM c; PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = "
               "'CREATE TABLE t (v INTEGER CHECK (length(printf(''%.*c'', 100000000, v)) > 0))' WHERE name = 't'; "
               "PRAGMA writable_schema=OFF;"
            << "t";
        QTest::newRow("default calling a function")
            << "CREATE TABLE d (v INTEGER, w DEFAULT (length(printf('%.*c', 100000000, 'x'))));" << "d";
        QTest::newRow("generated column calling no function") << "CREATE TABLE g (v INTEGER, w AS (v * 2));" << "g";
        QTest::newRow("index over a function")
            << "CREATE INDEX ti ON t (length(printf('%.*c', 1000, v)));" << "t";
    }

    // A file given from elsewhere whose tables compute values the programs
    // never compute (a generated column, a check, a default or an index
    // calling a function, each of which may take long in one step): refused
    // at once with a box that says why, nothing of it run, the file unchanged.
    void givenFileWithComputedValues()
    {
        QFETCH(QString, schema);
        QFETCH(QString, named);
        const QString file = path("computed.ldb");
        QByteArray given;
        QStringList lines;
        openGivenFile(file, schema, &given, &lines);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lines.at(1), file + QStringLiteral("<br>Die Datenbank enthält Tabellen mit berechneten Spalten oder "
                                                    "Regeln, die dieses Programm nicht anlegt: ")
                                  + named + QStringLiteral(". Sie wird nicht geöffnet."));
        QVERIFY(fileContents(file) == given);
    }

    void givenFileBeyondBounds_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("box");
        const QString tables = QStringLiteral(
            "PRAGMA writable_schema=ON; INSERT INTO sqlite_master WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
            "SELECT x + 1 FROM c WHERE x < %1) SELECT 'table', 'f' || x, 'f' || x, 2, 'CREATE TABLE f' || x || "
            "' (a)' FROM c; PRAGMA writable_schema=OFF;");
        const QString tooMany = QStringLiteral("Die Datenbank enthält weit mehr Tabellen und Indizes, als die Programme "
                                               "anlegen (mehr als 2000). Sie wird nicht geöffnet.");
        QTest::newRow("200,000 tables") << tables.arg(200000) << tooMany;
        QTest::newRow("one table more than the bound") << tables.arg(QuonDB::schemaEntryLimit() - 1) << tooMany;
        const QString rows = QStringLiteral("INSERT INTO Descriptor (magic) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                            "SELECT x + 1 FROM c WHERE x < 100000) SELECT x FROM c; ");
        const QString longer = QStringLiteral("Die Beschreibung der Tabellen und Indizes der Datenbank ist weit länger");
        // A default added later (as ALTER TABLE ... ADD COLUMN does), made
        // by SQLite itself, which each of the rows reads.
        const QString added = QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = "
                                             "'CREATE TABLE Descriptor (magic INTEGER, version VARCHAR(128), rdPasswd "
                                             "VARCHAR(16), wrPasswd VARCHAR(16), a DEFAULT ''' || printf('%.*c', %1, "
                                             "'x') || ''')' WHERE name = 'Descriptor'; PRAGMA writable_schema=OFF;");
        QTest::newRow("1 MB default read by 100,000 descriptor rows") << rows + added.arg(1024 * 1024) << longer;
        QTest::newRow("60 MB default read by 100,000 descriptor rows") << rows + added.arg(60 * 1024 * 1024) << longer;
        // Within the schema's bound, the descriptor's own four columns: a
        // 200 KB default of the last one that each of 100,000 rows reads.
        // Every entry within its own bound, all of them together past 4 MB.
        QTest::newRow("4 MB of schema in entries of 250 KB")
            << QStringLiteral("PRAGMA writable_schema=ON; INSERT INTO sqlite_master WITH RECURSIVE c(x) AS (SELECT 1 "
                              "UNION ALL SELECT x + 1 FROM c WHERE x < 17) SELECT 'table', 'f' || x, 'f' || x, 2, "
                              "'CREATE TABLE f' || x || ' (a /*' || printf('%.*c', 250 * 1024, 'x') || '*/)' FROM c; "
                              "PRAGMA writable_schema=OFF;")
            << longer;
        // A file of a few hundred kilobytes: a column added later with a
        // default of nearly 256 KB (its table's schema within the bound),
        // which each of 8,000 rows stored before reads.
        QTest::newRow("8,000 rows read a 256 KB default added later")
            << QStringLiteral("INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < "
                              "8000) SELECT x FROM c; ALTER TABLE t ADD COLUMN Bemerkung VARCHAR(32) DEFAULT '")
                   + QString(256 * 1024 - 200, QLatin1Char('x')) + QStringLiteral("';")
            << QStringLiteral("Die Tabelle t der Datenbank hat Spalten mit langen Vorgabewerten, die jede ihrer %1 "
                              "Zeilen liest: zusammen mehr als %2,")
                   .arg(QLocale().toString(8000), QLocale().formattedDataSize(QuonDB::resultSizeLimit()));
        QTest::newRow("200 KB descriptor value read by 100,000 rows")
            << "DROP TABLE Descriptor; CREATE TABLE Descriptor (magic INTEGER, version VARCHAR(128), rdPasswd "
               "VARCHAR(16)); INSERT INTO Descriptor WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
               "WHERE x < 100000) SELECT 940829, '', '' FROM c; ALTER TABLE Descriptor ADD COLUMN wrPasswd VARCHAR(16) "
               "DEFAULT '" + QString(200 * 1024, QLatin1Char('x')) + "';"
            << "Die Beschreibung der Datenbank (Tabelle Descriptor) enthält Werte von mehr als 4096 Bytes";
    }

    // A given file of plain tables only, whose schema or rows read far more
    // than the programs make: refused at once with a box that names why, at
    // a bounded memory (the child's address space is bounded where it can
    // be; its peak is measured), the file unchanged.
    void givenFileBeyondBounds()
    {
        QFETCH(QString, schema);
        QFETCH(QString, box);
        const QString file = path("beyond.ldb");
        QByteArray given;
        QStringList lines;
        openGivenFile(file, schema, &given, &lines, QStringLiteral("open-peak"));
        if (QTest::currentTestFailed())
            return;
        const qint64 peakKb = lines.at(0).section(QLatin1Char(' '), 2, 2).toLongLong();
        qInfo("file of %lld bytes refused after %s ms at a peak of %lld MB", qint64(given.size()),
              qPrintable(lines.at(0).section(QLatin1Char(' '), 3, 3)), peakKb / 1024);
        QVERIFY2(lines.at(1).startsWith(file + QStringLiteral("<br>") + box), qPrintable(lines.at(1).left(400)));
        QVERIFY2(peakKb < 1024 * 1024, qPrintable(lines.at(0)));
        QVERIFY(fileContents(file) == given);
    }

    // A schema up to the bound is read whole and opens: the bound on the
    // schema's reading (progress checks, each after a number of steps)
    // leaves room for every entry the count allows.
    void schemaUpToTheBoundOpens()
    {
        const QString file = path("many-tables.ldb");
        {
            TestDB db;
            QVERIFY(db.open(file, false));
        }
        // The descriptor and the tables made here: the bound exactly.
        QCOMPARE(rawSql(file, QStringLiteral("PRAGMA writable_schema=ON; INSERT INTO sqlite_master WITH RECURSIVE "
                                             "c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) SELECT "
                                             "'table', 'f' || x, 'f' || x, 2, 'CREATE TABLE f' || x || ' (a)' FROM c;")
                                  .arg(QuonDB::schemaEntryLimit() - 1)),
                 QString());
        TestDB db;
        QVERIFY2(db.open(file, false), qPrintable(db.lastError()));
        QVERIFY(m_prompter->requests().isEmpty());
        QCOMPARE(db.tables().size(), QuonDB::schemaEntryLimit());
    }

    // The schema text of all entries together, each far within its own
    // bound: up to 4 MB opens, one byte more is refused.
    void schemaTextInAll_data()
    {
        QTest::addColumn<int>("past");
        QTest::newRow("4 MB exactly") << 0;
        QTest::newRow("one byte more") << 1;
    }
    void schemaTextInAll()
    {
        QFETCH(int, past);
        const QString file = path("schema-text.ldb");
        QFile::remove(file);
        {
            TestDB db;
            QVERIFY(db.open(file, false));
        }
        const auto total = [&file] {
            sqlite3 *handle = nullptr;
            sqlite3_stmt *stmt = nullptr;
            qint64 n = -1;
            if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
                && sqlite3_prepare_v2(handle, "SELECT total(length(sql)) FROM sqlite_master;", -1, &stmt, nullptr)
                       == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
            sqlite3_close(handle);
            return n;
        };
        // Tables of 200 KB of schema text each, the last one filling up to
        // the bound (or one byte past it).
        const int entry = 200 * 1024;
        const QString table = QStringLiteral("'CREATE TABLE f%1 (a /*' || printf('%.*c', %2, 'x') || '*/)'");
        const int frame = QStringLiteral("CREATE TABLE f00 (a /**/)").size();
        QStringList inserts;
        qint64 left = QuonDB::schemaTextLimit() + past - total();
        for (int i = 10; left > 0; ++i) {
            const int text = int(qMin<qint64>(left, entry));
            QVERIFY(text > frame);
            inserts << QStringLiteral("INSERT INTO sqlite_master VALUES ('table', 'f%1', 'f%1', 2, %2);")
                           .arg(i)
                           .arg(table.arg(i).arg(text - frame));
            left -= text;
        }
        QCOMPARE(rawSql(file, QStringLiteral("PRAGMA writable_schema=ON; ") + inserts.join(QLatin1Char(' '))
                                  + QStringLiteral(" PRAGMA writable_schema=OFF;")),
                 QString());
        QCOMPARE(total(), qint64(QuonDB::schemaTextLimit() + past));
        TestDB db;
        QCOMPARE(db.open(file, false), past == 0);
        if (past == 0) {
            QVERIFY(m_prompter->requests().isEmpty());
            return;
        }
        QVERIFY(db.isRefused());
        QCOMPARE(m_prompter->requests().size(), 1);
        QVERIFY2(m_prompter->requests().first().text.startsWith(
                     file + QStringLiteral("<br>Die Beschreibung der Tabellen und Indizes der Datenbank ist weit länger")),
                 qPrintable(m_prompter->requests().first().text.left(300)));
    }

    // The descriptor is read from exactly its four columns: one with a
    // column less or more does not type the file, and a rule book opened
    // read-only with it is refused.
    void descriptorOfFourColumns_data()
    {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<bool>("typed");
        QTest::newRow("four columns") << "CREATE TABLE Descriptor (magic INTEGER, version VARCHAR(128), rdPasswd "
                                         "VARCHAR(16), wrPasswd VARCHAR(16)); INSERT INTO Descriptor VALUES (640925, "
                                         "'', '', '');"
                                      << true;
        QTest::newRow("no write password column")
            << "CREATE TABLE Descriptor (magic INTEGER, version VARCHAR(128), rdPasswd VARCHAR(16)); INSERT INTO "
               "Descriptor VALUES (640925, '', '');"
            << false;
        QTest::newRow("a fifth column")
            << "CREATE TABLE Descriptor (magic INTEGER, version VARCHAR(128), rdPasswd VARCHAR(16), wrPasswd "
               "VARCHAR(16), extra); INSERT INTO Descriptor VALUES (640925, '', '', '', 1);"
            << false;
        QTest::newRow("one column") << "CREATE TABLE Descriptor (magic INTEGER); INSERT INTO Descriptor VALUES "
                                       "(640925);"
                                    << false;
    }
    void descriptorOfFourColumns()
    {
        QFETCH(QString, descriptor);
        QFETCH(bool, typed);
        const QString file = path("four.ldb");
        QFile::remove(file);
        {
            sqlite3 *h = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
            sqlite3_close(h);
        }
        QCOMPARE(rawSql(file, descriptor), QString());
        TestDB rules(640925);
        QCOMPARE(rules.open(file, true), typed);
        QCOMPARE(rules.isOpen(), typed);
        if (typed) {
            QCOMPARE(rules.magic(), 640925);
            QVERIFY(!rules.hasWritePassword());
            QVERIFY(m_prompter->requests().isEmpty());
        } else {
            QCOMPARE(m_prompter->requests().size(), 1);
            QCOMPARE(m_prompter->requests().first().text, file + QStringLiteral("<br>") + QuonDB::statusText(8));
        }
    }

    // Whatever a file holds, the rows of one select take no more memory
    // than the bound: a read past it fails with the reason and an empty
    // result; one within it reads whole. Run in a child whose memory is
    // bounded, which prints its peak.
    void selectStopsAtTheResultBound_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("rows");
        const QString values = QStringLiteral("CREATE TABLE t (v); INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 "
                                              "UNION ALL SELECT x + 1 FROM c WHERE x < %1) SELECT printf('%.*c', "
                                              "1024 * 1024, 'x') FROM c;");
        // Added after the opening, as a forgotten caller reads it: 2 GB
        // of text from a file of a few hundred kilobytes.
        QTest::newRow("8,000 rows read a 256 KB default")
            << "CREATE TABLE t (v); INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
               "WHERE x < 8000) SELECT x FROM c;"
            << "ALTER TABLE t ADD COLUMN w DEFAULT '" + QString(256 * 1024 - 200, QLatin1Char('x')) + "';" << -1;
        QTest::newRow("40 values of 1 MB stored") << values.arg(40) << QString() << -1;
        QTest::newRow("30 values of 1 MB stored") << values.arg(30) << QString() << 30;
    }
    void selectStopsAtTheResultBound()
    {
        QFETCH(QString, content);
        QFETCH(QString, after);
        QFETCH(int, rows);
        const QString file = path("result-bound.ldb");
        for (const char *suffix : {"", "-wal", "-shm", ".after"})
            QFile::remove(file + QLatin1String(suffix));
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.exec(content));
        }
        if (!after.isEmpty()) {
            QFile statements(file + QStringLiteral(".after"));
            QVERIFY(statements.open(QIODevice::WriteOnly));
            statements.write(after.toUtf8());
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("select-peak"), file});
        const bool finished = child.waitForFinished(90000);
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
        }
        QVERIFY2(finished, "the read did not end within 90 s");
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && out.size() == 2,
                 qPrintable(out.join(QLatin1Char('|')) + QString::fromUtf8(child.readAllStandardError().right(2000))));
        const QStringList figures = out.at(0).split(QLatin1Char(' '));
        const qint64 grownKb = figures.value(3).toLongLong() - figures.value(2).toLongLong();
        qInfo("read %s rows, memory grew by %lld MB", qPrintable(figures.value(1)), grownKb / 1024);
        if (rows < 0) {
            QCOMPARE(figures.value(0), QStringLiteral("0"));
            QCOMPARE(figures.value(1), QStringLiteral("0"));
            QVERIFY2(out.at(1).startsWith(QStringLiteral("Die gelesenen Daten wären größer als %1,")
                                              .arg(QLocale().formattedDataSize(64 * 1024 * 1024))),
                     qPrintable(out.at(1)));
        } else {
            QCOMPARE(figures.value(0), QStringLiteral("1"));
            QCOMPARE(figures.value(1), QString::number(rows));
        }
        // The bound, and what SQLite and the last value take beside it. The
        // address sanitizer's allocator keeps what SQLite freed row by row
        // resident (several hundred megabytes for these reads): there the
        // figure says nothing of the read, which the release tree measures.
#if defined(__SANITIZE_ADDRESS__)
        qInfo("the memory figure is the sanitizer's, not compared");
#else
        const qint64 slack = 16 * 1024 * 1024;
        QVERIFY2(grownKb < (QuonDB::resultSizeLimit() + slack) / 1024, qPrintable(out.at(0)));
#endif
    }

    // The bounds on a given file's schema lie far above what the programs
    // ship: the rule book (a copy of it, opened as the programs open it)
    // opens under the checks and stays below a tenth of every bound.
    void shippedFilesFarWithinTheBounds()
    {
        const QString ruleBook = path("Reglement.ldb");
        QFile::remove(ruleBook);
        QVERIFY2(QFile::copy(TestEnv::binaryDir() + QStringLiteral("/bin/DE/Reglement.ldb"), ruleBook),
                 "the rule book of the build");
        {
            TestDB rules(640925);
            QVERIFY2(rules.open(ruleBook, true), qPrintable(rules.lastError()));
            QCOMPARE(rules.magic(), 640925);
            QVERIFY(m_prompter->requests().isEmpty());
        }
        const QString schema = QStringLiteral("SELECT count(*), max(length(sql)), total(length(sql)) FROM sqlite_master;");
        QuonDBResult r;
        TestDB rules(640925);
        QVERIFY(rules.open(ruleBook, true));
        QVERIFY(rules.select(schema, r));
        qInfo("rule book: %s entries, longest %s, all %s characters", qPrintable(r.rows.value(0).value(0)),
              qPrintable(r.rows.value(0).value(1)), qPrintable(r.rows.value(0).value(2)));
        QVERIFY(r.rows.value(0).value(0).toInt() * 10 < QuonDB::schemaEntryLimit());
        QVERIFY(r.rows.value(0).value(1).toInt() * 10 < QuonDB::schemaEntryTextLimit());
        QVERIFY(r.rows.value(0).value(2).toDouble() * 10 < QuonDB::schemaTextLimit());
        QVERIFY(rules.readDescriptor());
    }

    // Schema texts as SQLite reads them, in any letter case, with tabs, line
    // breaks and comments between the words: a database of the programs'
    // own kinds of object opens whatever its spelling.
    void ownObjectsInAnySpelling_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        QTest::newRow("small letters") << "create table" << "create unique index";
        QTest::newRow("mixed letters") << "Create Table" << "cReAtE InDeX";
        QTest::newRow("tabs") << "CREATE\tTABLE" << "CREATE\tUNIQUE\tINDEX";
        QTest::newRow("line breaks") << "CREATE\nTABLE" << "CREATE\r\n\nINDEX";
        QTest::newRow("comments and a form feed") << "CREATE /* x */ TABLE" << "CREATE\f--\nINDEX";
    }
    void ownObjectsInAnySpelling()
    {
        QFETCH(QString, table);
        QFETCH(QString, index);
        const QString file = path("spelled.ldb");
        QFile::remove(file);
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.exec("CREATE TABLE t (v INTEGER); CREATE UNIQUE INDEX ti ON t (v);"));
        }
        // SQLite writes its own spelling into the schema: another program's
        // (or SQLite's of another version) is put there as it may be.
        const QString respell = QStringLiteral("UPDATE sqlite_master SET sql = %1 || substr(sql, %2) WHERE name = '%3';");
        QCOMPARE(rawSql(file, QStringLiteral("PRAGMA writable_schema=ON; ")
                                  + respell.arg(sqlQuote(table)).arg(int(qstrlen("CREATE TABLE")) + 1).arg("t")
                                  + respell.arg(sqlQuote(index)).arg(int(qstrlen("CREATE UNIQUE INDEX")) + 1).arg("ti")
                                  + QStringLiteral("PRAGMA writable_schema=OFF;")),
                 QString());
        QCOMPARE(rawSchema(file, QStringLiteral("t")), table + QStringLiteral(" t (v INTEGER)"));
        TestDB db;
        QVERIFY2(db.open(file, false), qPrintable(db.lastError()));
        QVERIFY(m_prompter->requests().isEmpty());
        QVERIFY(db.hasTable(QStringLiteral("t")));
    }

    // No statement makes or reads a value past the bound: a value of what
    // the programs store (a header logo of 68.9 MB that older versions
    // stored) is stored and read, one byte past the bound is refused.
    void valueLengthBound()
    {
        QVERIFY(QuonDB::valueLengthLimit() > 69 * 1000 * 1000);
        TestDB db;
        QVERIFY(db.open(path("values.ldb"), false));
        QuonDBResult r;
        QVERIFY(!db.select(QStringLiteral("SELECT length(zeroblob(%1));").arg(QuonDB::valueLengthLimit() + 1), r));
        QCOMPARE(db.lastError(), QStringLiteral("string or blob too big"));
        QVERIFY(db.select(QStringLiteral("SELECT length(zeroblob(%1));").arg(QuonDB::valueLengthLimit()), r));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE p (v); INSERT INTO p VALUES (printf('%.*c', %1, 'x'));")
                            .arg(68900000)));
        QVERIFY(db.select("SELECT length(v) FROM p;", r));
        QCOMPARE(r.rows.value(0).value(0), QStringLiteral("68900000"));
    }

    // The bound on a statement's time looks at the clock every few steps:
    // a statement whose steps each take long (megabytes each) still ends
    // soon after the bound. Run in a child, which is ended after 60 s.
    void statementBoundLooksOftenEnough()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QStringLiteral("slow-steps"), path("grain.ldb")});
        const bool finished = child.waitForFinished(60000);
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
        }
        QVERIFY2(finished, "the statement was not interrupted within 60 s");
        const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        QCOMPARE(out.value(0), QStringLiteral("interrupted"));
        const qint64 took = out.value(1).toLongLong();
        qInfo("interrupted after %lld ms", took);
        // About a hundred steps lie between two looks: a tenth of a second
        // or so; far more steps would take many seconds.
        QVERIFY2(took < 300 + 5000, qPrintable(QString::number(took)));
    }

    // A statement of the programs' own that the bound ends: the box says
    // so in words.
    void interruptedOpeningSaysWhy()
    {
        const QString file = path("slow-upgrade.ldb");
        {
            TestDB db;
            QVERIFY(db.open(file, false));
        }
        const int kept = QuonDB::statementTimeLimit();
        QuonDB::setStatementTimeLimit(500);
        auto restore = qScopeGuard([kept] { QuonDB::setStatementTimeLimit(kept); });
        TestDB db;
        db.upgrade = QStringLiteral("CREATE TABLE n AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                    "SELECT x FROM c;");
        QVERIFY(!db.open(file, false));
        QCOMPARE(m_prompter->requests().size(), 1);
        QVERIFY2(m_prompter->requests().first().text.startsWith(
                     file + QStringLiteral("<br>Der Zugriff auf die Datenbank wurde nach ")),
                 qPrintable(m_prompter->requests().first().text));
        QVERIFY(m_prompter->requests().first().text.endsWith(
            QStringLiteral(" Sekunden abgebrochen, weil er zu lange dauerte.")));
    }

    // The indexes the programs create, and those SQLite makes for a unique
    // column, do not refuse a file.
    void ownIndexesAreAccepted()
    {
        const QString file = path("indexed.ldb");
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.exec("CREATE TABLE t (v INTEGER UNIQUE); CREATE INDEX t_v ON t (v);"));
        }
        TestDB db;
        QVERIFY(db.open(file, false));
        QVERIFY(m_prompter->requests().isEmpty());
    }

    // A failed opening names SQLite's reason, also when later statements of
    // the upgrade set the last error back to "Ok".
    void failedOpenNamesReason()
    {
        const QString file = path("checked.ldb");
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            QVERIFY(db.exec("CREATE TABLE t (v INTEGER CHECK (v < 5)); INSERT INTO t VALUES (1);"));
        }
        TestDB db;
        db.upgrade = QStringLiteral("UPDATE t SET v = v + 10;");
        QVERIFY(!db.open(file, false));
        QCOMPARE(m_prompter->requests().size(), 1);
        QCOMPARE(m_prompter->requests().first().text, file + QStringLiteral("<br>CHECK constraint failed: v &lt; 5"));
    }

    // A statement that does not end is interrupted at the limit; the file's
    // own schema is not trusted and cannot be written as text.
    void runawayStatementIsInterrupted()
    {
        TestDB db;
        QVERIFY(db.open(path("runaway.ldb"), false));
        QuonDBResult r;
        QVERIFY(db.select("PRAGMA trusted_schema;", r));
        QCOMPARE(r.rows, QList<QStringList>({{QStringLiteral("0")}}));
        QVERIFY(!db.exec("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = sql;"));

        const int kept = QuonDB::statementTimeLimit();
        QuonDB::setStatementTimeLimit(500);
        auto restore = qScopeGuard([kept] { QuonDB::setStatementTimeLimit(kept); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!db.select("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c;", r));
        const QString interrupted = QStringLiteral("Der Zugriff auf die Datenbank wurde nach %1 Sekunden abgebrochen, "
                                                   "weil er zu lange dauerte.")
                                        .arg(QLocale().toString(0.5));
        QCOMPARE(db.lastError(), interrupted);
        QVERIFY(!db.exec("CREATE TABLE n AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                         "SELECT x FROM c;"));
        QCOMPARE(db.lastError(), interrupted);
        QVERIFY(clock.elapsed() < 20000);
        // Statements after it run as before, each with the whole limit.
        QVERIFY(db.exec("CREATE TABLE m (v); INSERT INTO m VALUES (1);"));
        QCOMPARE(db.count(QStringLiteral("m")), 1);
    }

    void logInReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("room");
        QTest::newRow("sparse log of 3 GiB") << true;
        QTest::newRow("no room in the temporary folder") << false;
    }

    // A write-ahead log in a read-only folder that claims 3 GiB (a sparse
    // file) holds one commit: only its real frames are copied to be read,
    // or, without room for them, the opening says why.
    void logInReadOnlyFolder()
    {
        QFETCH(bool, room);
        SmallDisk disk(4 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        SmallDisk temporary(4 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(temporary);
        const QString work = path(room ? "sparse.ldb" : "sparse-full.ldb");
        const QString file = disk.filePath(QStringLiteral("left.ldb"));
        leaveLoggedFile(work, file, "INSERT INTO t VALUES (2);", true);
        if (QTest::currentTestFailed())
            return;
        const qint64 realLog = QFileInfo(file + QStringLiteral("-wal")).size();
        QVERIFY(realLog > 0);
        QFile log(file + QStringLiteral("-wal"));
        QVERIFY(log.resize(qint64(3) << 30));
        if (!room)
            QVERIFY(temporary.fillLeaving(realLog / 2));
        ReadOnlyRun run(disk, temporary.path());
        QVERIFY2(run.isReadOnly(), qPrintable(disk.error()));

        TestDB db;
        QElapsedTimer clock;
        clock.start();
        const bool opened = db.open(file, false);
        QVERIFY(clock.elapsed() < 20000);
        if (!room) {
            QVERIFY(!opened);
            QCOMPARE(m_prompter->requests().size(), 1);
            QVERIFY2(m_prompter->requests().first().text.startsWith(
                         file + QStringLiteral("<br>Für eine Kopie der schreibgeschützten Datenbank ist im "
                                               "temporären Ordner kein Platz")),
                     qPrintable(m_prompter->requests().first().text));
            return;
        }
        QVERIFY2(opened, qPrintable(db.lastError()));
        QVERIFY(m_prompter->requests().isEmpty());
        QCOMPARE(db.count(QStringLiteral("t")), 2);
        const QMap<QString, qint64> copied = fileSizes(temporary.path());
        QVERIFY2(copied.value(QStringLiteral("copy.ldb-wal")) > 0, qPrintable(QStringList(copied.keys()).join(' ')));
        QVERIFY(copied.value(QStringLiteral("copy.ldb-wal")) <= realLog);
        db.close();
        QVERIFY(fileSizes(temporary.path()).isEmpty());
    }

    void logSQLiteWouldNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("another format version") << "version" << 1;
        QTest::newRow("frames of page 0 before a commit far in") << "page 0" << 1;
        QTest::newRow("frames after the last commit") << "after commit" << 2;
    }

    // A log in a read-only folder of which SQLite reads less than its file
    // holds: of another format version (none of it), with frames that name
    // no page before a commit 64 MB in (nothing after them), or with frames
    // after its last commit (not those). Only what SQLite reads is copied,
    // and the opening is over within seconds.
    void logSQLiteWouldNotRead()
    {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        SmallDisk disk(4 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        SmallDisk temporary(4 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(temporary);
        const QString work = path("crafted-") + QString(kind).remove(QLatin1Char(' ')) + QStringLiteral(".ldb");
        const QString file = disk.filePath(QStringLiteral("left.ldb"));
        qint64 committed = 0;
        leaveLoggedFile(work, file, "INSERT INTO t VALUES (2);", true);
        if (QTest::currentTestFailed())
            return;
        {
            // The log is written anew from the real one's frames.
            quint32 pageSize = 0;
            const QList<WalFrame> frames = walFrames(file + QStringLiteral("-wal"), &pageSize);
            QVERIFY(!frames.isEmpty() && frames.last().commitSize > 0);
            // Frames of zero bytes carry zero salts: the header's are zero too.
            const bool zeroes = kind == QLatin1String("page 0");
            WalWriter log(kind == QLatin1String("version") ? 3007001 : 3007000, pageSize, zeroes ? 0 : 0x1234,
                          zeroes ? 0 : 0x5678);
            if (zeroes) {
                log.zeroingFrame(frames.first().page);
                log.zeroFrames((qint64(64) << 20) / (24 + pageSize));
                for (const WalFrame &frame : frames)
                    log.frameAfterHole(frame.page, frame.commitSize, frame.data);
            } else {
                for (const WalFrame &frame : frames)
                    log.frame(frame.page, frame.commitSize, frame.data);
            }
            committed = log.size();
            if (kind == QLatin1String("after commit")) {
                for (int i = 0; i < 3; ++i)
                    log.frame(frames.first().page, 0, frames.first().data);
            }
            QVERIFY(log.write(file + QStringLiteral("-wal")));
        }
        ReadOnlyRun run(disk, temporary.path());
        QVERIFY2(run.isReadOnly(), qPrintable(disk.error()));

        TestDB db;
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(db.open(file, false), qPrintable(db.lastError()));
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(m_prompter->requests().isEmpty());
        QCOMPARE(db.count(QStringLiteral("t")), rows);
        const QMap<QString, qint64> copied = fileSizes(temporary.path());
        if (rows == 1)
            QVERIFY2(copied.value(QStringLiteral("copy.ldb-wal")) == 0, qPrintable(QStringList(copied.keys()).join(' ')));
        else
            QCOMPARE(copied.value(QStringLiteral("copy.ldb-wal")), committed);
    }

    // A real log (every byte on the disk) of 24 MB in a read-only folder,
    // and a temporary folder of 4 MB: the opening is refused as soon as the
    // frames read outgrow the room, long before the log is read whole.
    void realLogWithoutRoom()
    {
        SmallDisk disk(40 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        SmallDisk temporary(4 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(temporary);
        const QString work = path("real-log.ldb");
        const QString file = disk.filePath(QStringLiteral("left.ldb"));
        leaveLoggedFile(work, file,
                        "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 6000) "
                        "SELECT randomblob(3900) FROM c;",
                        true);
        if (QTest::currentTestFailed())
            return;
        const qint64 logSize = QFileInfo(file + QStringLiteral("-wal")).size();
        QVERIFY2(logSize > 20 * 1024 * 1024, qPrintable(QString::number(logSize)));
        ReadOnlyRun run(disk, temporary.path());
        QVERIFY2(run.isReadOnly(), qPrintable(disk.error()));

        TestDB db;
        const qint64 before = bytesRead();
        QVERIFY(before >= 0);
        QVERIFY(!db.open(file, false));
        const qint64 read = bytesRead() - before;
        QCOMPARE(m_prompter->requests().size(), 1);
        QVERIFY2(m_prompter->requests().first().text.startsWith(
                     file + QStringLiteral("<br>Für eine Kopie der schreibgeschützten Datenbank ist im "
                                           "temporären Ordner kein Platz")),
                 qPrintable(m_prompter->requests().first().text));
        qDebug() << "read" << read << "bytes of a log of" << logSize;
        QVERIFY2(read < logSize / 2, qPrintable(QStringLiteral("%1 of %2 bytes read").arg(read).arg(logSize)));
        QVERIFY(fileSizes(temporary.path()).isEmpty());
    }

    // A writable file in a write-protected folder, with a commit in its
    // log, opens read-only with that commit, as a write-protected file does.
    void writableFileInReadOnlyFolder()
    {
        const QString folder = path("protected");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/Kampfrichter.ldb");
        const QString work = path("protected-work.ldb");
        leaveLoggedFile(work, file, "INSERT INTO t VALUES (2);", true);
        if (QTest::currentTestFailed())
            return;
        const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(file, rw));
        QVERIFY(QFile::setPermissions(file + QStringLiteral("-wal"), rw));
        const auto rx = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(folder, rx));
        auto restore = qScopeGuard([&] { QFile::setPermissions(folder, rx | QFileDevice::WriteOwner); });
        QFile probe(folder + QStringLiteral("/probe"));
        const bool privileged = probe.open(QIODevice::WriteOnly);
        probe.remove();
        QByteArray out;
        bool skip = false;
        const bool ran = runChild(QStringLiteral("open-count"), file, privileged, &out, &skip);
        if (skip)
            QSKIP("setpriv is needed to drop the capabilities of this privileged process");
        QVERIFY2(ran, out.constData());
        // Opened, write-locked, with both rows and no box.
        QCOMPARE(out, QByteArray("1 1 2"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"Kampfrichter.ldb", "Kampfrichter.ldb-wal"}));
    }

    void unwritableFileIsWriteLocked()
    {
        const QString file = path("locked.ldb");
        {
            TestDB db;
            QVERIFY(db.open(file, false));
            db.checkpoint();
        }
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        // A process that may write the file all the same (root, or the root of
        // a user namespace) opens it in a child without its capabilities,
        // where the permissions hold; tried, not guessed from the user id.
        QFile probe(file);
        const bool privileged = probe.open(QIODevice::ReadWrite);
        probe.close();
        QByteArray out;
        bool skip = false;
        const bool ran = runChild(QStringLiteral("open-rw"), file, privileged, &out, &skip);
        if (skip)
            QSKIP("setpriv is needed to drop the capabilities of this privileged process");
        QVERIFY2(ran, out.constData());
        QCOMPARE(out, QByteArray("1 1 Ok"));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        ScriptedPrompter prompter;
        return childMain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), prompter);
    }
    TestEnv::prepare();
    QApplication app(argc, argv);
    TstQuonDB tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_quondb.moc"
