#pragma once

#include "accompetitordata.h"
#include "athlete.h"
#include "chiefmainwindow.h"
#include "club.h"
#include "monotonicclock.h"
#include "netmessages.h"
#include "nettestenv.h"
#include "protocolpeer.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "wettkampfdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sqlite3.h>

// The world of the judging view's tests: a chief judge of area 1 on a real
// transport, protocol peers as its juries 1 to 3, the display of area 1 and
// the competition office, a real "Obmann.ldb" with score sheets 101 to 103
// and a rule book, and the working folder in a temporary directory. The view
// itself is made per test (make()), the stations live for the whole program.
class ChiefFixture
{
public:
    enum { Declared = 4600 };

    // Sets everything up; false (with the reason in *why) when it fails.
    bool setUp(QString *why)
    {
        if (!NetTestEnv::isolated(why))
            return false;
        qRegisterMetaType<TavixAddress>();
        qRegisterMetaType<Wertung_t>();
        if (!dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        QDir::setCurrent(dir.path());
        sqlite3 *file = nullptr;
        if (sqlite3_open(dir.filePath("Reglement.ldb").toUtf8().constData(), &file) != SQLITE_OK
            || sqlite3_exec(file, ruleBookSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(file);
            *why = QStringLiteral("rule book not written");
            return false;
        }
        sqlite3_close(file);
        if (!ruleBook.open(dir.filePath("Reglement.ldb"), true) || !db.open(dir.filePath("Obmann.ldb"), false)) {
            *why = QStringLiteral("databases not opened");
            return false;
        }
        // Two sheets of one category, then one of another age class.
        if (addSheet(101, QStringLiteral("Eva <Muster>"), 1) != 101 || addSheet(102, QStringLiteral("Zweite"), 1) != 102
            || addSheet(103, QStringLiteral("Dritte"), 2) != 103) {
            *why = QStringLiteral("sheets not stored: ") + db.lastError();
            return false;
        }
        MonotonicClock::setSource([this] { return now; });

        chiefIo = std::make_unique<TavixNetIo>(AppChief, 1, 0);
        for (int j = 0; j < 3; ++j)
            jury[j] = std::make_unique<ProtocolPeer>(AppJury, 1, j + 1);
        display = std::make_unique<ProtocolPeer>(AppAnzeige, 1, 0);
        office = std::make_unique<ProtocolPeer>(AppBuero, 0, 0);
        foreignJury = std::make_unique<ProtocolPeer>(AppJury, 2, 1);
        for (ProtocolPeer *peer : peers()) {
            if (!peer->waitForStation(chief()) || !waitForStation(peer->address())) {
                *why = QStringLiteral("station not seen: ") + peer->address().getAppName();
                return false;
            }
        }
        return true;
    }

    void tearDown()
    {
        destroy();
        for (auto &j : jury)
            j.reset();
        display.reset();
        office.reset();
        foreignJury.reset();
        chiefIo.reset();
        MonotonicClock::setSource({});
        db.close();
    }

    // A fresh view over the transport, with juryCount juries; the time
    // source stands 20 s after its construction unless told otherwise.
    ChiefMainWindow *make(int juryCount)
    {
        destroy();
        db.exec("DELETE FROM wertung;");
        QDir(QStringLiteral("Wertungen")).removeRecursively();
        host = new QWidget;
        view = new ChiefMainWindow(host, &db, chiefIo.get(), &ruleBook);
        view->setJuryCount(juryCount);
        now += 20000;
        clearLogs();
        return view;
    }

    void destroy()
    {
        delete host;
        host = nullptr;
        view = nullptr;
    }

    void clearLogs()
    {
        for (ProtocolPeer *peer : peers()) {
            if (peer) // a test may take a station off the network
                peer->clear();
        }
    }

    QList<ProtocolPeer *> peers() const
    {
        return {jury[0].get(), jury[1].get(), jury[2].get(), display.get(), office.get(), foreignJury.get()};
    }

    static TavixAddress chief() { return TavixAddress(AppChief, 1, 0); }

    bool waitForStation(const TavixAddress &station)
    {
        QElapsedTimer timer;
        timer.start();
        while (!chiefIo->isAppPresent(station) && timer.elapsed() < 15000)
            QTest::qWait(20);
        return chiefIo->isAppPresent(station);
    }

    Starter_t sheetRow(int id)
    {
        Starter_t row;
        std::memset(static_cast<void *>(&row), 0, sizeof(row));
        db.getStarterById(row, id);
        return row;
    }

    // A judgement of jury j stored for a sheet.
    int storeJudgement(int sheet, int j, int state)
    {
        Wertung_t w;
        w.WbID = sheet;
        w.Startnummer = sheet;
        w.Gericht = j;
        w.State = state;
        w.timeStamp = 1700000000;
        w.AbzugAusf = 120;
        w.exercises[0].X = 3;
        return db.insertWertung(w);
    }

    // A competition in Halle, organised by "RV".
    static Competition competition(const QString &name, const QDate &date)
    {
        Competition c;
        c.Name = name;
        c.Ort = QStringLiteral("Halle");
        c.Veranstalter = QStringLiteral("RV");
        c.Datum = date;
        return c;
    }

    // Sends a raw application message from a peer to the chief.
    static void sendTo(ProtocolPeer *peer, int group, int sub, const QByteArray &body,
                       const TavixAddress &to = chief())
    {
        QByteArray payload(4, '\0');
        payload[0] = char(group);
        payload[1] = char(sub);
        payload += body;
        peer->io()->send(payload.constData(), payload.size(), &to);
    }

    // A per-exercise message (4/7) of a jury.
    static void sendMarks(ProtocolPeer *peer, int startNumber, int exercise, int x, int w, int s, int o, int p,
                          int state = 1, int ausf = 0, int tacticalCount = 0, int tacticalPoints = 0)
    {
        NetUebungsWertung_t m;
        std::memset(&m, 0, sizeof(m));
        m.Startnummer = uint16_t(startNumber);
        m.exercise = uint8_t(exercise);
        m.state = uint8_t(state);
        m.AbzugAusf = ausf;
        m.tacticalCount = uint8_t(tacticalCount);
        m.tacticalPoints = tacticalPoints;
        const uint8_t marks[5] = {uint8_t(x), uint8_t(w), uint8_t(s), uint8_t(o), uint8_t(p)};
        std::memcpy(m.marks, marks, 5);
        m.swap(true);
        sendTo(peer, 4, 7, QByteArray(reinterpret_cast<const char *>(&m), int(sizeof(m))));
    }

    // The answer of a jury station to a sheet (4/9).
    void answer(int j, int id, int checksum, const QString &text = QString())
    {
        Starter_t row = sheetRow(101);
        row.ID = id;
        row.Prufsumme = checksum;
        const TavixAddress to = chief();
        jury[j - 1]->protocol()->sendStarterResponse(row, text, &to);
    }

    QTemporaryDir dir;
    WettkampfDB db;
    ReglementDB ruleBook;
    qint64 now = 1000000;
    std::unique_ptr<TavixNetIo> chiefIo;
    std::unique_ptr<ProtocolPeer> jury[3];
    std::unique_ptr<ProtocolPeer> display;
    std::unique_ptr<ProtocolPeer> office;
    std::unique_ptr<ProtocolPeer> foreignJury;
    QWidget *host = nullptr;
    ChiefMainWindow *view = nullptr;

private:
    int addSheet(int id, const QString &name, int ageClass)
    {
        Club club;
        club.setName(QStringLiteral("RV Muster"));
        const int clubId = db.insertVerein(club);
        Athlete a;
        a.setVorname(QStringLiteral("Eva"));
        a.setNachname(QStringLiteral("Muster"));
        a.verein = clubId;
        a.gender = 2;
        a.birthDate = QDate(2000, 1, 1);
        a.attributes = Athlete::Sportler;
        ACCompetitorData r;
        r.setDisci(1, true);
        r.setAthlete(0, db.insertAthlete(a));
        r.setAgeClass(ageClass);
        const QStringList codes{"1001a", "1002a", "1003a", "1004a"};
        for (int i = 0; i < codes.size(); ++i)
            r.setFigure(i, codes.at(i));
        r.setName(name);
        r.setGiven(int(Declared));
        const int stored = db.insertStarter(r);
        if (stored <= 0 || !db.exec(QStringLiteral("UPDATE starter SET ID=%1 WHERE ID=%2;").arg(id).arg(stored)))
            return -1;
        return id;
    }

    // Exercises 1001a to 1004a; edition 2010.
    static constexpr const char *ruleBookSql = R"(
CREATE TABLE Descriptor ( magic INTEGER, version VARCHAR(128), rdPasswd VARCHAR(16), wrPasswd VARCHAR(16) );
INSERT INTO Descriptor VALUES ( 640925, '2010-01-01', '', '' );
CREATE TABLE uebungen ( Nr VARCHAR(8), Text VARCHAR(128), Ziffer REAL );
INSERT INTO uebungen VALUES ( '1001a', 'Reitsitz', 7.8 ), ( '1002a', 'Damensitz', 3.35 ),
  ( '1003a', 'Seitsitz', 3.35 ), ( '1004a', 'Standsitz', 1.0 );
CREATE TABLE taktisch ( Nr VARCHAR(8), anzahl INTEGER, Ziffer REAL );
INSERT INTO taktisch VALUES ( '1001a', 2, 1.6 ), ( '1001a', 1, 1.0 );
)";
};
