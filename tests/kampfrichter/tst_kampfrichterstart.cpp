#include "accompetitordata.h"
#include "competition.h"
#include "oldteamtable.h"
#include "processmemory.h"
#include "rawsql.h"
#include "stationprocess.h"
#include "testenv.h"
#include "userprompt.h"
#include "wertung_t.h"
#include "wettkampfdb.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString eventOf(const QJsonObject &r)
{
    return r.value(QStringLiteral("event")).toString();
}

} // namespace

// The judge's station from its start to its database question, each in a
// station driver process with its own folders.
class TestKampfrichterStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void firstStart();
    void cancelledConnectAndLayout();
    void restartOffersItsJury();
    void sheetsWithoutJudgements();
    void refusedClearing_data();
    void refusedClearing();
    void competitionList_data();
    void competitionList();
    void countsEveryJudgement_data();
    void countsEveryJudgement();
    void oldTeamTableWithJudgedSheet();
    void refusedDatabaseIsKeptWithItsLog();
    void chosenDatabaseAfterKill();
    void rowsReadingALongDefault();
    void storedRowsPastTheBound();

private:
    QString folder(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // A station database made before the station starts.
    bool prepareDatabase(StationProcess &station, WettkampfDB &db);
    int addSheet(WettkampfDB &db, int startNumber);
    // A competition with one judgement of jury 1 for the sheet of start
    // number 3; the judgement's id, else -1.
    int addJudgedCompetition(WettkampfDB &db, int sheet, const QString &name, const QDate &date);

    QTemporaryDir m_dir;
};

bool TestKampfrichterStart::prepareDatabase(StationProcess &station, WettkampfDB &db)
{
    QDir().mkpath(QFileInfo(station.databasePath()).absolutePath());
    return db.open(station.databasePath(), false);
}

int TestKampfrichterStart::addSheet(WettkampfDB &db, int startNumber)
{
    ACCompetitorData r;
    r.setDisci(1, true);
    r.setFigure(0, QStringLiteral("1001a"));
    r.setName(QStringLiteral("Starter %1").arg(startNumber));
    r.startNumber = startNumber;
    return db.insertStarter(r);
}

int TestKampfrichterStart::addJudgedCompetition(WettkampfDB &db, int sheet, const QString &name,
                                                const QDate &date)
{
    Competition c;
    c.Name = name;
    c.Datum = date;
    c.Ort = QStringLiteral("Ort");
    if (db.insertCompetition(c) <= 0)
        return -1;
    Wertung_t j;
    j.WbID = sheet;
    j.Startnummer = 3;
    j.WettID = c.ID;
    j.Gericht = 1;
    return db.insertWertung(j);
}

void TestKampfrichterStart::firstStart()
{
    StationProcess station(folder("first"));
    QVERIFY(station.start({QStringLiteral("connect 1 2")}));
    const QJsonObject ready = station.waitEvent(QStringLiteral("ready"));
    // The input method is chosen by the start-up itself: the test started
    // the driver without the variable.
    QCOMPARE(ready.value(QStringLiteral("im")).toString(), QStringLiteral("vkim"));
    QCOMPARE(station.get(QStringLiteral("status")).toString(), QStringLiteral("noch nicht konfiguriert!"));

    // The empty database is told first, then the connect dialog follows.
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    QList<QString> order;
    for (const QJsonObject &r : station.reports()) {
        if (eventOf(r) == QLatin1String("box") || eventOf(r) == QLatin1String("dialog"))
            order << eventOf(r);
    }
    QCOMPARE(order, (QList<QString>{QStringLiteral("box"), QStringLiteral("dialog")}));
    const QJsonObject box = station.boxes().value(0);
    QCOMPARE(box.value(QStringLiteral("text")).toString(), QStringLiteral("Die Datenbank enthält noch keine Wertungen"));
    QCOMPARE(box.value(QStringLiteral("kind")).toInt(), 0); // a message with its OK only
    QVERIFY(station.run({QStringLiteral("until jury 2")}));
    QVERIFY(station.get(QStringLiteral("title")).toString().contains(QStringLiteral("Jury_2 &nbsp;&nbsp;Fläche 1")));
    QCOMPARE(station.get(QStringLiteral("status")).toString(), QStringLiteral("noch nicht konfiguriert!"));

    // A second start in the same folders hands its arguments over and ends.
    StationProcess second(folder("first"));
    QVERIFY(second.start({}, {QStringLiteral("--from-second")}));
    if (second.process().state() != QProcess::NotRunning)
        QVERIFY(second.process().waitForFinished(15000));
    QCOMPARE(second.process().exitCode(), 1);
    QVERIFY(second.waitEvent(QStringLiteral("ready"), 0).isEmpty());

    QCOMPARE(station.finish(), 0);
}

void TestKampfrichterStart::cancelledConnectAndLayout()
{
    StationProcess station(folder("cancel"));
    {
        QDir().mkpath(station.folder() + QStringLiteral("/home/.config/Lumo_Tavix"));
        QSettings stored(station.folder() + QStringLiteral("/home/.config/Lumo_Tavix/TavixKampfrichter.conf"),
                         QSettings::IniFormat);
        stored.setValue(QStringLiteral("Layout"), 2);
    }
    QVERIFY(station.start({QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    QVERIFY(station.run({QStringLiteral("contains title unbenutzbar")}));
    QVERIFY(station.get(QStringLiteral("title")).toString().contains(QStringLiteral("-------- unbenutzbar ! --------")));
    QCOMPARE(station.get(QStringLiteral("jury")).toInt(), 1);
    QCOMPARE(station.get(QStringLiteral("hidden:0")).toInt(), 1);
    QCOMPARE(station.get(QStringLiteral("hidden:2")).toInt(), 0);
    QCOMPARE(station.finish(), 0);
}

// A station started again (after a crash) offers the area and jury it had:
// Enter in its connect dialog makes no second "Jury 1".
void TestKampfrichterStart::restartOffersItsJury()
{
    {
        StationProcess station(folder("restart"));
        QVERIFY(station.start({QStringLiteral("connect 2 3")}));
        QVERIFY(station.run({QStringLiteral("until jury 3")}));
        QVERIFY(station.get(QStringLiteral("title")).toString().contains(QStringLiteral("Jury_3 &nbsp;&nbsp;Fläche 2")));
        station.process().kill();
        QVERIFY(station.process().waitForFinished(10000));
    }
    StationProcess station(folder("restart"));
    QVERIFY(station.start({QStringLiteral("connect")})); // Enter: the choice as offered
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    QVERIFY(station.run({QStringLiteral("until jury 3")}));
    QVERIFY2(station.get(QStringLiteral("title")).toString().contains(QStringLiteral("Jury_3 &nbsp;&nbsp;Fläche 2")),
             qPrintable(station.get(QStringLiteral("title")).toString()));
    QCOMPARE(station.finish(), 0);
}

void TestKampfrichterStart::sheetsWithoutJudgements()
{
    StationProcess station(folder("sheets"));
    {
        WettkampfDB db;
        QVERIFY(prepareDatabase(station, db));
        QVERIFY(addSheet(db, 7) > 0);
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Datum = QDate(2026, 3, 1);
        c.Ort = QStringLiteral("Ort");
        QVERIFY(db.insertCompetition(c) > 0);
        db.close();
    }
    QVERIFY(station.start({QStringLiteral("answer Nein"), QStringLiteral("answer Wertungen"),
                           QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const QList<QJsonObject> boxes = station.boxes();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).value(QStringLiteral("text")).toString(),
             QStringLiteral("Die Datenbank enthält noch keine Wertungen<b> aber 1 Starter!</b><br><br>Möchten Sie den "
                            "aktuellen Wettkampf fortsetzen?</b>"));
    QCOMPARE(boxes.at(1).value(QStringLiteral("text")).toString(), QStringLiteral("<b>Was wollen Sie alles löschen?</b>"));
    QVERIFY(boxes.at(1).value(QStringLiteral("buttons")).toArray().contains(QStringLiteral("Starter+Wertungen")));
    QCOMPARE(station.get(QStringLiteral("count:wertung")).toInt(), 0);
    QCOMPARE(station.get(QStringLiteral("count:wettkampf")).toInt(), 0);
    QCOMPARE(station.get(QStringLiteral("count:starter")).toInt(), 1);
    QCOMPARE(station.finish(), 0);
}

void TestKampfrichterStart::refusedClearing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("judgements") << "Wertungen";
    QTest::newRow("sheets and judgements") << "Starter+Wertungen";
}

// A database that refuses to delete the judgements is told in one box and
// keeps everything.
void TestKampfrichterStart::refusedClearing()
{
    QFETCH(QString, answer);
    StationProcess station(folder(QTest::currentDataTag()));
    {
        WettkampfDB db;
        QVERIFY(prepareDatabase(station, db));
        const int sheet = addSheet(db, 3);
        QVERIFY(sheet > 0);
        QVERIFY(addJudgedCompetition(db, sheet, QStringLiteral("Pokal"), QDate(2026, 3, 1)) > 0);
        db.close();
    }
    QVERIFY(station.start({QStringLiteral("answer Nein"), QStringLiteral("answer Nein")}));
    // Once the first two questions are answered the station has its file
    // open and waits for the clearing's answer: the database now refuses the
    // removal (a trigger there before would keep the file from opening).
    auto isBox = [](const QJsonObject &e) { return e.value(QStringLiteral("event")) == QLatin1String("box"); };
    int at = -1;
    QVERIFY(!station.waitFor(isBox, 15000, 0, &at).isEmpty());
    QVERIFY(!station.waitFor(isBox, 15000, at + 1).isEmpty());
    QCOMPARE(rawSql(station.databasePath(), QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON wertung BEGIN "
                                                           "SELECT RAISE(ABORT, 'gesperrt'); END;")),
             QString());
    station.send({QStringLiteral("answer ") + answer, QStringLiteral("connect cancel")});
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const QList<QJsonObject> boxes = station.boxes();
    QCOMPARE(boxes.size(), 4);
    QCOMPARE(boxes.at(2).value(QStringLiteral("text")).toString(),
             QStringLiteral("<b>Was wollen Sie alles löschen?</b>"));
    QCOMPARE(boxes.at(3).value(QStringLiteral("text")).toString(),
             QStringLiteral("Die Wertungen konnten nicht gelöscht werden:<br>gesperrt"));
    QCOMPARE(boxes.at(3).value(QStringLiteral("icon")).toInt(), 3);
    for (const char *table : {"count:wertung", "count:wettkampf", "count:starter"})
        QCOMPARE(station.get(QLatin1String(table)).toInt(), 1);
    QCOMPARE(station.finish(), 0);
}

void TestKampfrichterStart::competitionList_data()
{
    QTest::addColumn<int>("competitions");
    QTest::addColumn<QString>("listed");
    QTest::newRow("ten, one per line") << 10
                                        << "&nbsp;&nbsp;*&nbsp;&lt;b&gt;X&lt;/b&gt;  <b>heute</b><br>"
                                           "&nbsp;&nbsp;*&nbsp;Pokal 2  02.03.2026<br>";
    QTest::newRow("eleven on one line") << 11 << "&lt;b&gt;X&lt;/b&gt;  <b>heute</b>, Pokal 2  02.03.2026, ";
}

void TestKampfrichterStart::competitionList()
{
    QFETCH(int, competitions);
    QFETCH(QString, listed);
    StationProcess station(folder(QTest::currentDataTag()));
    {
        WettkampfDB db;
        QVERIFY(prepareDatabase(station, db));
        const int sheet = addSheet(db, 3);
        for (int i = 1; i <= competitions; ++i) {
            const int id = addJudgedCompetition(
                db, sheet, i == 1 ? QStringLiteral("<b>X</b>") : QStringLiteral("Pokal %1").arg(i),
                i == 1 ? QDate::currentDate() : QDate(2026, 3, i));
            QVERIFY(id > 0);
            // The last competition holds the newest judgement.
            QVERIFY(db.exec(qPrintable(QStringLiteral("UPDATE wertung SET timeStamp = %1 WHERE ID = %2")
                                           .arg(1700000000 + i)
                                           .arg(id))));
        }
        db.close();
    }
    QVERIFY(station.start({QStringLiteral("answer Ja"), QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const QList<QJsonObject> boxes = station.boxes();
    QCOMPARE(boxes.size(), 1);
    const QString text = boxes.at(0).value(QStringLiteral("text")).toString();
    const QString head = QStringLiteral("Die Datenbank enthält <b>%1 Wertung(en)!</b><br><br>für folgende "
                                        "<b>Wettkämpfe:</b><br>")
                             .arg(competitions);
    QVERIFY2(text.startsWith(head + listed), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("<br><br><b>aktueller Wettkampf:</b> Pokal %1<br><br><br>Möchten Sie den "
                                          "aktuellen Wettkampf fortsetzen?</b>")
                               .arg(competitions)),
             qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("&nbsp;&nbsp;*&nbsp;")), competitions > 10 ? 0 : competitions);
    // Yes keeps everything.
    QCOMPARE(station.get(QStringLiteral("count:wertung")).toInt(), competitions);
    QCOMPARE(station.finish(), 0);
}

void TestKampfrichterStart::countsEveryJudgement_data()
{
    QTest::addColumn<bool>("withoutCompetition"); // one more sheet judged under competition 0
    QTest::addColumn<int>("counted");
    QTest::newRow("5 sheets, one jury") << false << 5;
    QTest::newRow("and one under no competition") << true << 6;
}

// The question counts every stored judgement: the newest of each sheet and
// jury, also one stored under no competition.
void TestKampfrichterStart::countsEveryJudgement()
{
    QFETCH(bool, withoutCompetition);
    QFETCH(int, counted);
    StationProcess station(folder(QTest::currentDataTag()));
    {
        WettkampfDB db;
        QVERIFY(prepareDatabase(station, db));
        for (int number = 1; number <= 6; ++number) {
            const int sheet = addSheet(db, number);
            QVERIFY(sheet > 0);
            if (number == 6 && !withoutCompetition)
                break;
            Wertung_t j;
            j.WbID = sheet;
            j.Startnummer = number;
            j.WettID = number == 6 ? 0 : 1;
            j.Gericht = 1;
            if (number == 1)
                QVERIFY(addJudgedCompetition(db, sheet, QStringLiteral("Pokal"), QDate(2026, 3, 1)) > 0);
            else
                QVERIFY(db.insertWertung(j) > 0);
            // An older record of the same jury is no judgement of its own.
            QVERIFY(db.insertWertung(j) > 0);
        }
        QVERIFY(db.exec("UPDATE wertung SET timeStamp = 1700000000 + ID"));
        db.close();
    }
    QVERIFY(station.start({QStringLiteral("answer Ja"), QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const QList<QJsonObject> boxes = station.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(
        boxes.at(0).value(QStringLiteral("text")).toString(),
        QStringLiteral(
            "Die Datenbank enthält <b>%1 Wertung(en)!</b><br><br>für folgende <b>Wettkämpfe:</b><br>"
            "&nbsp;&nbsp;*&nbsp;Pokal  01.03.2026<br>%2<br><br>Möchten Sie den aktuellen Wettkampf "
            "fortsetzen?</b>")
            .arg(counted)
            .arg(withoutCompetition ? QStringLiteral("&nbsp;&nbsp;*&nbsp;ohne Wettkampf<br>") : QString()));
    QCOMPARE(station.finish(), 0);
}

// A database of the old layout (the team table "mannschaft") whose pair has
// a judged and an unjudged registration opens: the continue question comes,
// the unjudged registration is linked to the new team, the judged one keeps
// its judgement.
void TestKampfrichterStart::oldTeamTableWithJudgedSheet()
{
    StationProcess station(folder("oldTeams"));
    {
        WettkampfDB db;
        QVERIFY(prepareDatabase(station, db));
        QVERIFY(addOldTeamPair(db));
        QVERIFY(addJudgedCompetition(db, 1, QStringLiteral("Pokal"), QDate(2026, 3, 1)) > 0);
        QVERIFY(db.exec("UPDATE wertung SET State = 4, timeStamp = 1700000000"));
        db.close();
    }
    QVERIFY(station.start({QStringLiteral("answer Ja"), QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const QList<QJsonObject> boxes = station.boxes();
    QCOMPARE(boxes.size(), 1);
    const QString text = boxes.at(0).value(QStringLiteral("text")).toString();
    QVERIFY2(text.startsWith(QStringLiteral("Die Datenbank enthält <b>1 Wertung(en)!</b>")),
             qPrintable(text));
    QCOMPARE(station.finish(), 0);
    WettkampfDB db;
    QVERIFY(db.open(station.databasePath(), false));
    QVERIFY(!db.hasTable(QStringLiteral("mannschaft")));
    ACCompetitorData sheet;
    QVERIFY(db.getCompetitorById(sheet, 2));
    QCOMPARE(sheet.team.ID, 1);
    QVERIFY(db.getCompetitorById(sheet, 1));
    QCOMPARE(sheet.team.ID, 0);
    QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 1 AND State = 4")), 1);
}

// The station's database from elsewhere, in write-ahead mode with its
// judgement committed only in its log (a copy of a running station) and
// with a view, which the station refuses: the file and its log stay under
// their name, unchanged, with every commit; the station says why, asks for
// another database and goes on with the one named, new and empty.
void TestKampfrichterStart::refusedDatabaseIsKeptWithItsLog()
{
    StationProcess station(folder("refused"));
    const QString given = station.databasePath();
    const QString running = folder("refused-running.ldb");
    {
        WettkampfDB db;
        QVERIFY(db.open(running, false));
        const int sheet = addSheet(db, 3);
        QVERIFY(sheet > 0);
        QVERIFY(db.checkpoint());
        QVERIFY(db.exec("PRAGMA wal_autocheckpoint=0;"));
        QVERIFY(addJudgedCompetition(db, sheet, QStringLiteral("Pokal"), QDate(2026, 3, 1)) > 0);
        QCOMPARE(rawSql(running, QStringLiteral("CREATE VIEW judged AS SELECT * FROM wertung;")), QString());
        QDir().mkpath(QFileInfo(given).absolutePath());
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY(QFile::copy(running + QLatin1String(suffix), given + QLatin1String(suffix)));
    }
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray file = bytes(given);
    const QByteArray log = bytes(given + QStringLiteral("-wal"));
    QVERIFY(!log.isEmpty());
    const QString other = folder("refused-other.ldb");
    QVERIFY(station.start({QStringLiteral("answer ") + other, QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const QList<QJsonObject> boxes = station.boxes();
    QCOMPARE(boxes.size(), 3);
    QVERIFY2(boxes.at(0).value(QStringLiteral("text")).toString().contains(QStringLiteral("nicht anlegt: judged.")),
             qPrintable(boxes.at(0).value(QStringLiteral("text")).toString()));
    QCOMPARE(boxes.at(1).value(QStringLiteral("kind")).toInt(), int(PromptRequest::TextInput));
    QVERIFY(boxes.at(1).value(QStringLiteral("text")).toString().contains(QStringLiteral("wird nicht verwendet")));
    QCOMPARE(boxes.at(2).value(QStringLiteral("text")).toString(), QStringLiteral("Die Datenbank enthält noch keine Wertungen"));
    QCOMPARE(station.finish(), 0);
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(QDir(QFileInfo(given).absolutePath()).entryList({QStringLiteral("*.unusable-*")}).isEmpty());
    QVERIFY(bytes(given) == file);
    QVERIFY(bytes(given + QStringLiteral("-wal")) == log);
    // SQLite itself reads the judgement from the file and its log.
    sqlite3 *handle = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_open_v2(given.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const bool read = sqlite3_prepare_v2(handle, "SELECT count(*) FROM wertung;", -1, &stmt, nullptr) == SQLITE_OK
                      && sqlite3_step(stmt) == SQLITE_ROW;
    const int judgements = read ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    QCOMPARE(judgements, 1);
}

// The station's database is refused (it holds a view); the question names
// that reason and the user takes the suggested new database, which gets a
// judgement. The station is killed and started again: it runs on the chosen
// database with that judgement at once, without a refusal or a question.
void TestKampfrichterStart::chosenDatabaseAfterKill()
{
    const QString given = StationProcess(folder("chosen")).databasePath();
    const QString chosen = QFileInfo(given).absolutePath() + QStringLiteral("/Kampfrichter-neu.ldb");
    {
        StationProcess station(folder("chosen"));
        {
            WettkampfDB db;
            QVERIFY(prepareDatabase(station, db));
            QVERIFY(addSheet(db, 3) > 0);
        }
        QCOMPARE(rawSql(given, QStringLiteral("CREATE VIEW judged AS SELECT * FROM wertung;")), QString());
        QVERIFY(station.start({QStringLiteral("answer ") + chosen, QStringLiteral("connect cancel")}));
        QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
        const QList<QJsonObject> boxes = station.boxes();
        QCOMPARE(boxes.size(), 3);
        const QJsonObject asked = boxes.at(1);
        QCOMPARE(asked.value(QStringLiteral("kind")).toInt(), int(PromptRequest::TextInput));
        const QString text = asked.value(QStringLiteral("text")).toString();
        QVERIFY2(text.contains(QStringLiteral("Trigger, Sichten oder virtuelle Tabellen, die dieses Programm nicht "
                                              "anlegt: judged."))
                     && !text.contains(QStringLiteral("Keine Datenbank geöffnet")),
                 qPrintable(text));
        QCOMPARE(asked.value(QStringLiteral("value")).toString(), chosen);
        QCOMPARE(boxes.at(2).value(QStringLiteral("text")).toString(),
                 QStringLiteral("Die Datenbank enthält noch keine Wertungen"));
        {
            WettkampfDB db;
            QVERIFY(db.open(chosen, false));
            const int sheet = addSheet(db, 3);
            QVERIFY(sheet > 0);
            QVERIFY(addJudgedCompetition(db, sheet, QStringLiteral("Tagespokal"), QDate(2026, 3, 1)) > 0);
        }
        station.process().kill();
        QVERIFY(station.process().waitForFinished(10000));
    }
    StationProcess again(folder("chosen"));
    QVERIFY(again.start({QStringLiteral("answer Ja"), QStringLiteral("connect cancel")}));
    QVERIFY(!again.waitEvent(QStringLiteral("dialog")).isEmpty());
    const QList<QJsonObject> boxes = again.boxes();
    QVERIFY(!boxes.isEmpty());
    const QString first = boxes.at(0).value(QStringLiteral("text")).toString();
    QVERIFY2(first.startsWith(QStringLiteral("Die Datenbank enthält <b>1 Wertung(en)!</b>"))
                 && first.contains(QStringLiteral("Tagespokal")),
             qPrintable(first));
    QCOMPARE(again.finish(), 0);
    QCOMPARE(QDir(QFileInfo(given).absolutePath()).entryList({QStringLiteral("Kampfrichter*.ldb")}, QDir::Files),
             QStringList({"Kampfrichter-neu.ldb", "Kampfrichter.ldb"}));
    QVERIFY(QDir(QFileInfo(given).absolutePath()).entryList({QStringLiteral("*.unusable-*")}).isEmpty());
}

// A station database of a few hundred kilobytes within every bound on its
// schema, whose 8,000 competitions read a default of nearly 256 KB of a
// column added later (2 GB for the read at the start): the station refuses
// it with a box that names why, keeps it unchanged and goes on with the
// database named; its memory never grew far past what it holds afterwards.
void TestKampfrichterStart::rowsReadingALongDefault()
{
    StationProcess station(folder("long-default"));
    const QString given = station.databasePath();
    {
        WettkampfDB db;
        QVERIFY(prepareDatabase(station, db));
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Ort = QStringLiteral("Halle");
        QVERIFY(db.insertCompetition(c) > 0);
    }
    QCOMPARE(rawSql(given, QStringLiteral("INSERT INTO wettkampf (Datum, Ort, Veranstalter, Name) WITH RECURSIVE c(x) "
                                          "AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < 8000) SELECT 0, "
                                          "'Halle', 'Verein', 'Pokal ' || x FROM c; ALTER TABLE wettkampf ADD COLUMN "
                                          "Bemerkung VARCHAR(32) DEFAULT '")
                               + QString(256 * 1024 - 200, QLatin1Char('x'))
                               + QStringLiteral("'; PRAGMA journal_mode=DELETE;")),
             QString());
    QFile file(given);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString other = folder("long-default-other.ldb");
    QVERIFY(station.start({QStringLiteral("answer ") + other, QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const qint64 peak = ProcessMemory::statusKb("VmHWM:", station.process().processId());
    const qint64 now = ProcessMemory::statusKb("VmRSS:", station.process().processId());
    qInfo("peak %lld MB, now %lld MB", peak / 1024, now / 1024);
    const QList<QJsonObject> boxes = station.boxes();
    QVERIFY(boxes.size() >= 2);
    QVERIFY2(boxes.at(0).value(QStringLiteral("text")).toString().contains(
                 QStringLiteral("Die Tabelle wettkampf der Datenbank hat Spalten mit langen Vorgabewerten")),
             qPrintable(boxes.at(0).value(QStringLiteral("text")).toString().left(300)));
    QCOMPARE(boxes.at(1).value(QStringLiteral("kind")).toInt(), int(PromptRequest::TextInput));
    QVERIFY(peak > 0 && now > 0);
    QVERIFY2(peak - now < 64 * 1024, qPrintable(QStringLiteral("%1 %2").arg(peak).arg(now)));
    QCOMPARE(station.finish(), 0);
    QVERIFY(QFileInfo::exists(other));
    QFile after(given);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY(after.readAll() == bytes);
}

// A station database whose 40 competitions carry names of 1 MB each: it
// opens, but the read at the start would take more than the bound on a
// query's rows. The station says why and asks nothing about judgements it
// could not count; its memory grew by no more than the bound, and the file
// keeps every competition.
void TestKampfrichterStart::storedRowsPastTheBound()
{
    StationProcess station(folder("past-the-bound"));
    const QString given = station.databasePath();
    {
        WettkampfDB db;
        QVERIFY(prepareDatabase(station, db));
        QVERIFY(db.exec("INSERT INTO wettkampf (Datum, Ort, Veranstalter, Name) WITH RECURSIVE c(x) AS (SELECT 1 "
                        "UNION ALL SELECT x + 1 FROM c WHERE x < 40) SELECT 0, 'Halle', 'Verein', "
                        "printf('%.*c', 1024 * 1024, 'x') FROM c;"));
    }
    QVERIFY(station.start({QStringLiteral("connect cancel")}));
    QVERIFY(!station.waitEvent(QStringLiteral("dialog")).isEmpty());
    const qint64 peak = ProcessMemory::statusKb("VmHWM:", station.process().processId());
    const qint64 now = ProcessMemory::statusKb("VmRSS:", station.process().processId());
    QVERIFY(peak > 0 && now > 0);
    qInfo("peak %lld MB, now %lld MB", peak / 1024, now / 1024);
    const QList<QJsonObject> boxes = station.boxes();
    QCOMPARE(boxes.size(), 1);
    const QString text = boxes.at(0).value(QStringLiteral("text")).toString();
    QVERIFY2(text.startsWith(QStringLiteral("Die Wertungen der Datenbank '%1' können nicht gelesen werden:\nDie "
                                            "gelesenen Daten wären größer als ")
                                 .arg(given)),
             qPrintable(text.left(300)));
    QVERIFY(peak > 0 && now > 0);
    // The bound on a query's rows and what the rest of the read takes (under
    // the address sanitizer also its shadow and the room around each block).
#if defined(__SANITIZE_ADDRESS__)
    const qint64 boundKb = 112 * 1024;
#else
    const qint64 boundKb = 80 * 1024;
#endif
    QVERIFY2(peak - now < boundKb, qPrintable(QStringLiteral("%1 %2").arg(peak).arg(now)));
    QCOMPARE(station.finish(), 0);
    WettkampfDB db;
    QVERIFY(db.open(given, false));
    QCOMPARE(db.count(QStringLiteral("wettkampf")), 40);
}

TAVIX_TEST_MAIN(TestKampfrichterStart)
#include "tst_kampfrichterstart.moc"
