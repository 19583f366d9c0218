#include "chiefprocess.h"
#include "competition.h"
#include "processmemory.h"
#include "rawsql.h"
#include "smalldisk.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString emptyDatabase = QStringLiteral("<b>Die Datenbank enthält noch keine Wertungen");
const QString readOnlyWarning = QStringLiteral("Die Datenbank ist <b>schreibgeschützt und kann nicht bearbeitet werden!</b>");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int addCompetition(WettkampfDB &db, const QString &name)
{
    Competition c;
    c.Name = name;
    c.Datum = QDate(2025, 1, 1);
    c.Ort = QStringLiteral("Halle");
    c.Veranstalter = QStringLiteral("Verein");
    return db.insertCompetition(c);
}

// The bytes the files named name below folder take on the disk.
qint64 bytesOf(const QString &folder, const QString &name)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() == name)
            bytes += it.fileInfo().size();
    }
    return bytes;
}

// A released judgement of jury 1 for the competition and sheet 1.
int storeJudgement(WettkampfDB &db, int competition)
{
    Wertung_t w;
    w.clear();
    w.WettID = competition;
    w.WbID = 1;
    w.Startnummer = 1;
    w.Gericht = 1;
    w.State = 4;
    w.timeStamp = 5000;
    w.ID = db.insertWertung(w);
    return w.ID > 0 && db.updateWertung(w) ? w.ID : -1;
}

// A memory figure of a process ("VmHWM:", "VmRSS:") in kilobytes, -1 when
// it cannot be read.
qint64 memoryKb(qint64 pid, const char *field)
{
    return ProcessMemory::statusKb(field, pid);
}

} // namespace

// The chief judge's real window given database files from elsewhere: files
// whose objects it does not create, and a database in a read-only folder
// whose log lies beside it.
class TstChiefGivenFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_runs = 0;
    QString newRoot() { return m_dir.filePath(QStringLiteral("run%1").arg(++m_runs)); }

    // Answers the chief's dialogs with OK until one whose text begins with
    // text comes (answered too); that dialog, or an empty object.
    static QJsonObject dialogStartingWith(ChiefProcess &chief, const QString &text, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!clock.hasExpired(timeoutMs)) {
            const QJsonObject dialog = chief.answerDialog(QStringLiteral("OK"), int(timeoutMs - clock.elapsed()));
            if (dialog.isEmpty() || dialog.value(QStringLiteral("text")).toString().startsWith(text))
                return dialog;
            qDebug() << "answered" << dialog.value(QStringLiteral("text")).toString().left(80);
        }
        return QJsonObject();
    }

private slots:
    void loopingTriggerWrittenAnotherWay_data()
    {
        QTest::addColumn<QString>("retype");
        QTest::addColumn<QString>("named");
        const QString retyped = QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET type = '%1' "
                                               "WHERE name = '%2'; PRAGMA writable_schema=OFF;");
        QTest::newRow("typed 'Trigger', view typed 'View'")
            << retyped.arg("Trigger", "hang") + retyped.arg("View", "endless") << "endless, hang";
        QTest::newRow("typed 'TRIGGER', view typed 'VIEW'")
            << retyped.arg("TRIGGER", "hang") + retyped.arg("VIEW", "endless") << "endless, hang";
    }

    // An Obmann.ldb from elsewhere whose upgrade would run its own trigger,
    // which reads a view over an endless query, with the trigger's entry
    // typed in other letters, left in write-ahead mode with its last
    // commits only in its log (a copy of a running program): the chief
    // refuses it within 20 s with a box that names them, keeps the file and
    // its log unchanged under its name, every commit in them, and asks for
    // another database; the one named is made, and its window goes on
    // there (the start-up dialogue on the new database comes).
    void loopingTriggerWrittenAnotherWay()
    {
        QFETCH(QString, retype);
        QFETCH(QString, named);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        const QString running = chief.path("work") + QStringLiteral("/running.ldb");
        WettkampfDB db;
        QVERIFY(db.open(running, false));
        QVERIFY(addCompetition(db, QStringLiteral("Pokal")) > 0);
        QVERIFY(db.checkpoint());
        QVERIFY(db.exec("PRAGMA wal_autocheckpoint=0;"));
        QVERIFY(addCompetition(db, QStringLiteral("Cup")) > 0);
        QCOMPARE(rawSql(running,
                        QStringLiteral("ALTER TABLE sportler DROP COLUMN Attributes; "
                                       "CREATE VIEW endless AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                       "SELECT x + 1 FROM c) SELECT count(*) AS n FROM c; "
                                       "CREATE TRIGGER hang BEFORE UPDATE ON sportler BEGIN SELECT n FROM endless; END;")
                            + retype),
                 QString());
        QFile::remove(chief.database);
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY(QFile::copy(running + QLatin1String(suffix), chief.database + QLatin1String(suffix)));
        db.close();
        const QByteArray given = contents(chief.database);
        const QByteArray log = contents(chief.database + QStringLiteral("-wal"));
        QVERIFY(!log.isEmpty());
        QElapsedTimer clock;
        clock.start();
        chief.send(QStringLiteral("start"));
        const QString refusal = chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
        qDebug() << "refused after" << clock.elapsed() << "ms";
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(refusal, chief.database + QStringLiteral("<br>Die Datenbank enthält Trigger, Sichten oder virtuelle "
                                                          "Tabellen, die dieses Programm nicht anlegt: ")
                              + named + QStringLiteral(". Sie wird nicht geöffnet."));
        const QString other = chief.path("work") + QStringLiteral("/Neu.ldb");
        const QString asked = chief.nextDialog().value(QStringLiteral("text")).toString();
        QVERIFY2(asked.contains(QStringLiteral("wird nicht verwendet")), qPrintable(asked));
        QVERIFY(chief.command(QStringLiteral("fill QLineEdit ") + other));
        QVERIFY(chief.command(QStringLiteral("accept")));
        // The window is free: its timers run, and the start-up dialogue on
        // the new database comes.
        QCOMPARE(chief.nextDialog().value(QStringLiteral("text")).toString(), emptyDatabase);
        QVERIFY(!chief.state().isEmpty());
        QCOMPARE(chief.quit(), 0);
        QVERIFY(QFileInfo::exists(other));
        const QString folder = QFileInfo(chief.database).absolutePath();
        QVERIFY(QDir(folder).entryList({QFileInfo(chief.database).fileName() + QStringLiteral(".unusable-*")}).isEmpty());
        QVERIFY(contents(chief.database) == given);
        QVERIFY(contents(chief.database + QStringLiteral("-wal")) == log);
        // SQLite itself reads both competitions from the file and its log.
        sqlite3 *handle = nullptr;
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_open_v2(chief.database.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const bool read = sqlite3_prepare_v2(handle, "SELECT count(*) FROM wettkampf;", -1, &stmt, nullptr) == SQLITE_OK
                          && sqlite3_step(stmt) == SQLITE_ROW;
        const int competitions = read ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        QCOMPARE(competitions, 2);
    }

    // The chief's Obmann.ldb is refused (it holds a view); the question
    // names that reason, and the user takes the suggested new database and
    // judges on it. The chief is killed, as a crash ends it, and started
    // again: it runs on the chosen database with its judgement at once,
    // without a refusal or a question, and no further database is made.
    void chosenDatabaseAfterKill()
    {
        const QString root = newRoot();
        QString folder;
        QString chosen;
        QByteArray refused;
        {
            ChiefProcess chief(root);
            QVERIFY(chief.start());
            {
                WettkampfDB db;
                QVERIFY(db.open(chief.database, false));
                QVERIFY(addCompetition(db, QStringLiteral("Pokal")) > 0);
            }
            QCOMPARE(rawSql(chief.database, QStringLiteral("CREATE VIEW judged AS SELECT * FROM wettkampf;")), QString());
            refused = contents(chief.database);
            folder = QFileInfo(chief.database).absolutePath();
            chosen = folder + QStringLiteral("/Obmann-neu.ldb");
            chief.send(QStringLiteral("start"));
            const QString refusal = chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
            QVERIFY2(refusal.contains(QStringLiteral("nicht anlegt: judged.")), qPrintable(refusal));
            const QString asked = chief.nextDialog().value(QStringLiteral("text")).toString();
            QVERIFY2(asked.contains(QStringLiteral("wird nicht verwendet"))
                         && asked.contains(QStringLiteral("Trigger, Sichten oder virtuelle Tabellen, die dieses "
                                                          "Programm nicht anlegt: judged."))
                         && !asked.contains(QStringLiteral("Keine Datenbank geöffnet")),
                     qPrintable(asked));
            // Enter: the suggestion as it stands.
            QVERIFY(chief.command(QStringLiteral("accept")));
            QCOMPARE(chief.nextDialog().value(QStringLiteral("text")).toString(), emptyDatabase);
            QVERIFY(QFileInfo::exists(chosen));
            {
                WettkampfDB db;
                QVERIFY(db.open(chosen, false));
                const int id = addCompetition(db, QStringLiteral("Tagespokal"));
                QVERIFY(id > 0);
                QVERIFY(storeJudgement(db, id) > 0);
            }
            chief.kill();
        }
        ChiefProcess again(root);
        QVERIFY(again.start());
        again.send(QStringLiteral("start"));
        const QString first = again.nextDialog().value(QStringLiteral("text")).toString();
        QVERIFY2(first.startsWith(QStringLiteral("Die Datenbank entält <b>1 Wertung(en)!</b>"))
                     && first.contains(QStringLiteral("Tagespokal")),
                 qPrintable(first));
        again.kill();
        QCOMPARE(QDir(folder).entryList({QStringLiteral("Obmann*.ldb")}, QDir::Files),
                 QStringList({"Obmann-neu.ldb", "Obmann.ldb"}));
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.unusable-*")}).isEmpty());
        QVERIFY(contents(QFileInfo(chosen).absolutePath() + QStringLiteral("/Obmann.ldb")) == refused);
    }

    // The chief's own sound Obmann.ldb, held locked by another program (a
    // write of it under way) when the chief starts: the chief says that
    // another program uses it and offers to try again. Enter while the lock
    // is held tries again and asks again; Enter once the lock is gone runs
    // the chief on its own database. No new, empty database is made.
    void lockedDatabaseTriedAgain()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QVERIFY(addCompetition(db, QStringLiteral("Pokal")) > 0);
        }
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(chief.database.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        chief.send(QStringLiteral("start"));
        for (int round = 0; round < 2; ++round) {
            const QString refusal = chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
            QVERIFY2(refusal.contains(QStringLiteral("database is locked")), qPrintable(refusal));
            const QString asked = chief.nextDialog().value(QStringLiteral("text")).toString();
            QVERIFY2(asked.contains(QStringLiteral("von einem anderen Programm verwendet"))
                         && asked.contains(chief.database),
                     qPrintable(asked));
            if (round == 1)
                QCOMPARE(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY(chief.command(QStringLiteral("key Return")));
        }
        // The start-up dialogue on the chief's own database.
        QCOMPARE(chief.nextDialog().value(QStringLiteral("text")).toString(), emptyDatabase);
        QVERIFY(!chief.state().isEmpty());
        QCOMPARE(chief.quit(), 0);
        const QString folder = QFileInfo(chief.database).absolutePath();
        QCOMPARE(QDir(folder).entryList({QStringLiteral("Obmann*")}, QDir::Files), QStringList{"Obmann.ldb"});
        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        QCOMPARE(db.count(QStringLiteral("wettkampf")), 1);
    }

    // An Obmann.ldb of a few hundred kilobytes within every bound on its
    // schema, whose 8,000 competitions read a default of nearly 256 KB of a
    // column added later (2 GB for the read at the start): the chief
    // refuses it with a box that names why, keeps it unchanged, asks for
    // another database and goes on there; its memory never grew far past
    // what it holds afterwards.
    void rowsReadingALongDefault()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        QFile::remove(chief.database);
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QVERIFY(addCompetition(db, QStringLiteral("Pokal")) > 0);
        }
        QCOMPARE(rawSql(chief.database,
                        QStringLiteral("INSERT INTO wettkampf (Datum, Ort, Veranstalter, Name) WITH RECURSIVE c(x) AS "
                                       "(SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < 8000) SELECT 0, 'Halle', "
                                       "'Verein', 'Pokal ' || x FROM c; ALTER TABLE wettkampf ADD COLUMN Bemerkung "
                                       "VARCHAR(32) DEFAULT '")
                            + QString(256 * 1024 - 200, QLatin1Char('x'))
                            + QStringLiteral("'; PRAGMA journal_mode=DELETE;")),
                 QString());
        const QByteArray given = contents(chief.database);
        qInfo("a file of %d bytes", int(given.size()));
        chief.send(QStringLiteral("start"));
        const QString refusal = chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
        QVERIFY2(refusal.startsWith(chief.database + QStringLiteral("<br>Die Tabelle wettkampf der Datenbank hat "
                                                                    "Spalten mit langen Vorgabewerten, die jede ihrer ")),
                 qPrintable(refusal.left(300)));
        const QString asked = chief.nextDialog().value(QStringLiteral("text")).toString();
        QVERIFY2(asked.contains(QStringLiteral("wird nicht verwendet")), qPrintable(asked.left(300)));
        const QString other = chief.path("work") + QStringLiteral("/Neu.ldb");
        QVERIFY(chief.command(QStringLiteral("fill QLineEdit ") + other));
        QVERIFY(chief.command(QStringLiteral("accept")));
        QCOMPARE(chief.nextDialog().value(QStringLiteral("text")).toString(), emptyDatabase);
        const qint64 peak = memoryKb(chief.processId(), "VmHWM:");
        const qint64 now = memoryKb(chief.processId(), "VmRSS:");
        qInfo("peak %lld MB, now %lld MB", peak / 1024, now / 1024);
        QVERIFY(peak > 0 && now > 0);
        QVERIFY2(peak - now < 64 * 1024, qPrintable(QStringLiteral("%1 %2").arg(peak).arg(now)));
        QCOMPARE(chief.quit(), 0);
        QVERIFY(contents(chief.database) == given);
        QVERIFY(QFileInfo::exists(other));
    }

    // An Obmann.ldb whose 40 competitions carry names of 1 MB each: it
    // opens, but the read at the start would take more than the bound on a
    // query's rows. The chief says why and judges nothing on it (no
    // question about judgements it could not count); its memory grew by
    // no more than the bound, and the file keeps every competition.
    void storedRowsPastTheBound()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        QFile::remove(chief.database);
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QVERIFY(addCompetition(db, QStringLiteral("Pokal")) > 0);
            QVERIFY(db.exec("INSERT INTO wettkampf (Datum, Ort, Veranstalter, Name) WITH RECURSIVE c(x) AS (SELECT 2 "
                            "UNION ALL SELECT x + 1 FROM c WHERE x < 40) SELECT 0, 'Halle', 'Verein', "
                            "printf('%.*c', 1024 * 1024, 'x') FROM c;"));
        }
        chief.send(QStringLiteral("start"));
        const QString box = chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
        QVERIFY2(box.startsWith(QStringLiteral("Die Wertungen der Datenbank '%1' können nicht gelesen werden:\nDie "
                                               "gelesenen Daten wären größer als ")
                                    .arg(chief.database)),
                 qPrintable(box.left(300)));
        QVERIFY(!chief.state().isEmpty());
        QVERIFY(chief.nextDialog(2000).isEmpty());
        const qint64 peak = memoryKb(chief.processId(), "VmHWM:");
        const qint64 now = memoryKb(chief.processId(), "VmRSS:");
        qInfo("peak %lld MB, now %lld MB", peak / 1024, now / 1024);
        QVERIFY(peak > 0 && now > 0);
        // The bound on a query's rows and what the rest of the read takes (under
        // the address sanitizer also its shadow and the room around each block).
#if defined(__SANITIZE_ADDRESS__)
        const qint64 boundKb = 112 * 1024;
#else
        const qint64 boundKb = 80 * 1024;
#endif
        QVERIFY2(peak - now < boundKb, qPrintable(QStringLiteral("%1 %2").arg(peak).arg(now)));
        QCOMPARE(chief.quit(), 0);
        QCOMPARE(rawSql(chief.database, QStringLiteral("PRAGMA wal_checkpoint;")), QString());
        sqlite3 *handle = nullptr;
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_open_v2(chief.database.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const bool read = sqlite3_prepare_v2(handle, "SELECT count(*) FROM wettkampf;", -1, &stmt, nullptr) == SQLITE_OK
                          && sqlite3_step(stmt) == SQLITE_ROW;
        const int competitions = read ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        QCOMPARE(competitions, 40);
    }

    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("hugeLog");
        QTest::newRow("a commit in the log") << false;
        QTest::newRow("the log claims 3 GiB") << true;
    }

    // The chief's database (the alternative one of the settings) in a
    // folder mounted read-only, left in write-ahead mode with a commit in
    // its log, the file itself writable: the chief opens it read-only and
    // says so with its warning. Where the log claims 3 GiB (a sparse file)
    // only its real frames are copied, and the warning comes within seconds.
    void readOnlyFolder()
    {
        QFETCH(bool, hugeLog);
        SmallDisk disk(4 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        const QString work = chief.path("work") + QStringLiteral("/prepared.ldb");
        const QString file = disk.filePath(QStringLiteral("Obmann.ldb"));
        {
            WettkampfDB db;
            QVERIFY(db.open(work, false));
            QVERIFY(addCompetition(db, QStringLiteral("Pokal")) > 0);
            QVERIFY(db.checkpoint());
            QVERIFY(db.exec("PRAGMA wal_autocheckpoint=0;"));
            QVERIFY(addCompetition(db, QStringLiteral("Cup")) > 0);
            QVERIFY(QFile::copy(work + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
            QVERIFY(QFile::copy(work, file));
        }
        const qint64 realLog = QFileInfo(file + QStringLiteral("-wal")).size();
        if (hugeLog)
            QVERIFY(QFile::resize(file + QStringLiteral("-wal"), qint64(3) << 30));
        QVERIFY2(disk.setReadOnly(true), qPrintable(disk.error()));
        auto restore = qScopeGuard([&] { disk.setReadOnly(false); });
        QVERIFY(chief.command(QStringLiteral("setting ALTERNATIVE_DB ") + file));

        QElapsedTimer clock;
        clock.start();
        chief.send(QStringLiteral("start"));
        const QJsonObject warning = dialogStartingWith(chief, readOnlyWarning, 30000);
        qDebug() << "warned after" << clock.elapsed() << "ms";
        QVERIFY2(!warning.isEmpty(), "no read-only warning");
        // The window's start-up timer ran: the opening held it no longer
        // than a few seconds, and the chief answers.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!chief.state().isEmpty());
        // What the chief reads from: its copy holds the real frames only.
        const qint64 copied = bytesOf(chief.path("tmp"), QStringLiteral("copy.ldb-wal"));
        QVERIFY2(copied > 0 && copied <= realLog, qPrintable(QStringLiteral("%1 of %2").arg(copied).arg(realLog)));
        QCOMPARE(chief.quit(), 0);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList({"Obmann.ldb", "Obmann.ldb-wal"}));
    }
};

TAVIX_TEST_MAIN(TstChiefGivenFile)

#include "tst_chiefgivenfile.moc"
