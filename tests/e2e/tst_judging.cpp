// One judging as at the venue: the chief judge's program, three judge's
// stations, a display and the competition office, each a process of its own
// with its own folders, meet on the station network (this test's private
// loopback namespace). The office sends the competition and two score
// sheets; the chief distributes sheet 101, the juries enter their marks, the
// chief finishes, releases and stores the judging and the display shows the
// result; then the chief moves on to 102. Built with TAVIX_E2E_LOSS, the same
// judging runs while a fifth of the station datagrams is dropped.
#include "driverprocess.h"
#include "fakepeer.h"
#include "meldelistedb.h"
#include "nettestenv.h"
#include "person.h"
#include "reglementdb.h"
#include "starter_t.h"
#include "testenv.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <sqlite3.h>

#ifndef TAVIX_E2E_LOSS
#define TAVIX_E2E_LOSS 0
#endif

namespace {

const QStringList sheetCodes{"1001a", "1104n", "1181a", "1301n"};
const int LongWait = 60000;

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// Rows of an SQLite table as text, columns joined by '|'.
QStringList rows(const QString &file, const QString &sql, int firstColumn = 0)
{
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            for (int c = firstColumn; c < sqlite3_column_count(stmt); ++c)
                cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            out << cells.join('|');
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestJudging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeJudging();
    void greetedOnce_data();
    void greetedOnce();
    void officeCopyReadLate();
    void cleanupTestCase();

private:
    QString folder(const QString &name) const;
    QMap<QString, QString> ownHome(const QString &name) const;
    bool makeOfficeDatabase();
    bool startPeer(std::unique_ptr<DriverProcess> &peer, const QString &name, const QString &address);
    // Starts the station of a jury in its folder; answers: script lines
    // for its start-up question.
    bool startStation(int jury, const QStringList &answers = {});
    bool startChief();
    // Steps of a station script; true when every step ran in time.
    bool station(int jury, const QStringList &lines, int timeoutMs = LongWait);
    // Answers every box the chief shows as a chief judge at work would.
    void answerChief();
    // Processes events (and the chief's boxes) until done() or the time is up.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = LongWait);
    bool chiefCommand(const QString &line, int timeoutMs = LongWait);
    QList<QJsonObject> peerMessages(DriverProcess &peer, const QString &decoded, int from = 0) const;
    // When a peer got its first message of that kind from event `from` on (the
    // line of the message, which has the time, precedes its decoded line);
    // 0 when none came.
    double messageMs(DriverProcess &peer, const QString &decoded, int from) const;
    // The same for the final display record (2/2, state 4) of sheet 101.
    double finalRecordMs(DriverProcess &peer, int from) const;
    // The chief's table shows each jury's marks as the jury's own table does,
    // the totals under them and the comparison colours.
    void checkChiefTable();
    QString stationDatabase(int jury) const
    {
        return folder(QStringLiteral("station%1").arg(jury)) + "/home/AppData/Local/Lumo_Tavix/databases/Kampfrichter.ldb";
    }
    // The chief's "state" report.
    QJsonObject chiefState();
    // The transport totals of every process, one line each.
    void reportTraffic();
    // Ends every program of the judging.
    void stopAll();
    // Of the DATA packets the chief sent to a station (from datagram `from`
    // of the wire on): the message kinds ("group/sub") that more than one
    // packet carried, and how many kinds there were.
    static QStringList kindsSentTwice(const FakePeer &wire, quint8 dstAddr, quint8 dstSub, int from, int *kinds);

    QTemporaryDir m_dir;
    std::unique_ptr<DriverProcess> m_office, m_display, m_chief, m_terminal;
    std::unique_ptr<DriverProcess> m_stations[3];
    QString m_officeDb;
    int m_ids[2] = {0, 0};
    int m_chiefDialogs = 0;
    int m_chiefAnswers = 0;
    // Answers for the chief's boxes, taken in order: a box whose text
    // contains the first text is answered with the button of the second.
    QList<QPair<QString, QString>> m_chiefScript;
    // The chief's boxes whose text contains this.
    int chiefBoxes(const QString &fragment) const
    {
        return m_chief
            ->matching([&](const QJsonObject &e) {
                return text(e, "event") == "dialog" && text(e, "text").contains(fragment);
            })
            .size();
    }
    QString m_prefix; // of the folders of the programs
};

QString TestJudging::folder(const QString &name) const
{
    const QString path = m_dir.filePath(m_prefix + name);
    QDir().mkpath(path);
    return path;
}

QMap<QString, QString> TestJudging::ownHome(const QString &name) const
{
    const QString root = folder(name);
    for (const char *sub : {"home", "tmp", "work"})
        QDir(root).mkpath(QLatin1String(sub));
    return {{"HOME", root + "/home"}, {"TMPDIR", root + "/tmp"}, {"XDG_RUNTIME_DIR", root + "/tmp"}};
}

bool TestJudging::makeOfficeDatabase()
{
    m_officeDb = folder("office") + "/Melde.ldb";
    MeldeListeDB db;
    if (!db.open(m_officeDb, false))
        return false;
    Club club;
    club.setName(QStringLiteral("RV Musterstadt"));
    club.Verband = QStringLiteral("BDR");
    const int clubId = db.insertVerein(club);
    const char *names[2][2] = {{"Anna", "Adler"}, {"Berta", "Bauer"}};
    for (int i = 0; i < 2; ++i) {
        Athlete a;
        a.setVorname(QString::fromLatin1(names[i][0]));
        a.setNachname(QString::fromLatin1(names[i][1]));
        a.verein = clubId;
        a.gender = 2;
        a.birthDate = QDate(2000, 3, 4 + i);
        a.setNation(QStringLiteral("GER"));
        const int athlete = db.insertAthlete(a);
        Starter_t row;
        std::memset(&row, 0, sizeof row);
        row.Verein = clubId;
        row.s0 = athlete;
        row.startNumber = 101 + i;
        row.m_w = 2;
        row.Diszi = 1;
        row.AK = 7;
        const QByteArray sheetName = QStringLiteral("%1 %2").arg(names[i][1]).arg(101 + i).toUtf8();
        std::strncpy(row.WbName, sheetName.constData(), sizeof row.WbName - 1);
        for (int c = 0; c < sheetCodes.size(); ++c)
            std::strcpy(row.code(c), qPrintable(sheetCodes.at(c)));
        m_ids[i] = db.insertStarter(row);
        if (m_ids[i] <= 0)
            return false;
    }
    return clubId > 0;
}

bool TestJudging::startPeer(std::unique_ptr<DriverProcess> &peer, const QString &name, const QString &address)
{
    peer = std::make_unique<DriverProcess>(name);
    const QMap<QString, QString> env = ownHome(name);
    if (!peer->start(TestEnv::binaryDir() + "/tests/tavix_protocolpeer", address.split(' '), folder(name) + "/work",
                     env, folder(name) + "/stderr.txt"))
        return false;
    return !peer->waitFor([](const QJsonObject &e) { return text(e, "event") == "ready"; }, 20000).isEmpty();
}

bool TestJudging::startStation(int jury, const QStringList &answers)
{
    auto &s = m_stations[jury - 1];
    const QString name = QStringLiteral("station%1").arg(jury);
    s = std::make_unique<DriverProcess>(name);
    const QString root = folder(name);
    if (!s->start(TestEnv::binaryDir() + "/tests/tavix_stationdriver", {}, root,
                  {{"STATION_DIR", root}, {"TAVIX_BINARY_DIR", TestEnv::binaryDir()}}, root + "/stderr.txt"))
        return false;
    s->send(answers);
    s->send(QStringLiteral("connect 1 %1").arg(jury));
    if (s->waitFor([](const QJsonObject &e) { return text(e, "event") == "ready"; }, LongWait).isEmpty())
        return false;
    return station(jury, {QStringLiteral("until address 2.1.%1").arg(jury)});
}

bool TestJudging::station(int jury, const QStringList &lines, int timeoutMs)
{
    DriverProcess &s = *m_stations[jury - 1];
    static const QStringList answers{"answer", "connect", "dialog"};
    QString last;
    for (const QString &line : lines)
        if (!line.isEmpty() && !line.startsWith('#') && !answers.contains(line.section(' ', 0, 0)))
            last = line;
    const int from = s.events().size();
    s.send(lines);
    // Steps run in order: once the last one reported, all have.
    auto isOk = [](const QJsonObject &e) { return text(e, "event") == "ok"; };
    bool ok = waitUntil(
        [&] {
            return !s.matching([&](const QJsonObject &e) { return isOk(e) && text(e, "command") == last; }, from).isEmpty();
        },
        timeoutMs);
    for (const QJsonObject &e : s.matching(isOk, from))
        ok = ok && !e.value("timeout").toBool() && !e.contains("error");
    if (!ok) {
        for (int i = qMax(0, s.events().size() - 12); i < s.events().size(); ++i)
            qInfo("station %d: %s", jury, QJsonDocument(s.events().at(i)).toJson(QJsonDocument::Compact).constData());
    }
    return ok;
}

bool TestJudging::startChief()
{
    m_chief = std::make_unique<DriverProcess>("chief");
    const QMap<QString, QString> env = ownHome("chief");
    const QString work = folder("chief") + "/work";
    if (!m_chief->start(TestEnv::binaryDir() + "/tests/tavix_chiefdriver", {"--workdir", work}, work, env,
                        folder("chief") + "/stderr.txt"))
        return false;
    if (m_chief->waitFor([](const QJsonObject &e) { return text(e, "event") == "ready"; }, LongWait).isEmpty())
        return false;
    return chiefCommand("start");
}

bool TestJudging::chiefCommand(const QString &line, int timeoutMs)
{
    const int from = m_chief->events().size();
    m_chief->send(line);
    QJsonObject answer;
    waitUntil(
        [&] {
            answer = m_chief->waitFor(
                [&](const QJsonObject &e) {
                    return (text(e, "event") == "ok" || text(e, "event") == "error") && text(e, "cmd") == line;
                },
                0, from);
            return !answer.isEmpty();
        },
        timeoutMs);
    return text(answer, "event") == "ok";
}

void TestJudging::answerChief()
{
    if (!m_chief)
        return;
    const QList<QJsonObject> dialogs =
        m_chief->matching([](const QJsonObject &e) { return text(e, "event") == "dialog"; });
    while (m_chiefAnswers < dialogs.size()) {
        const QJsonObject d = dialogs.at(m_chiefAnswers++);
        QStringList buttons;
        for (const QJsonValue &b : d.value("buttons").toArray())
            buttons << b.toString().remove('&');
        const QString cls = text(d, "class");
        qInfo("chief box: %s | %s | %s | %s", qPrintable(cls), qPrintable(text(d, "title")),
              qPrintable(text(d, "text").left(160)), qPrintable(buttons.join(',')));
        QStringList lines;
        if (!m_chiefScript.isEmpty() && text(d, "text").contains(m_chiefScript.first().first))
            lines << "press " + m_chiefScript.takeFirst().second;
        else if (d.contains("spin"))
            lines << "fill - 3" << "press OK";
        else if (buttons.contains("Tavix-Qt"))
            lines << "press Tavix-Qt";
        else {
            QString press;
            for (const char *b : {"Yes", "Ja", "Ok", "OK"})
                if (press.isEmpty() && buttons.contains(b))
                    press = QString::fromLatin1(b);
            lines << (press.isEmpty() ? QStringLiteral("accept") : "press " + press);
        }
        for (const QString &line : lines)
            m_chief->send(line);
    }
}

bool TestJudging::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        answerChief();
        if (done())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QTest::qWait(20);
    }
}

QList<QJsonObject> TestJudging::peerMessages(DriverProcess &peer, const QString &decoded, int from) const
{
    return peer.matching([&](const QJsonObject &e) { return text(e, "decoded") == decoded; }, from);
}

double TestJudging::messageMs(DriverProcess &peer, const QString &decoded, int from) const
{
    const QList<QJsonObject> &events = peer.events();
    for (int i = qMax(1, from + 1); i < events.size(); ++i)
        if (text(events.at(i), "decoded") == decoded)
            return events.at(i - 1).value("ms").toDouble();
    return 0;
}

double TestJudging::finalRecordMs(DriverProcess &peer, int from) const
{
    const QList<QJsonObject> &events = peer.events();
    for (int i = qMax(1, from + 1); i < events.size(); ++i)
        if (text(events.at(i), "decoded") == "2/2" && events.at(i).value("startNumber").toInt() == 101
            && events.at(i).value("state").toInt() == 4)
            return events.at(i - 1).value("ms").toDouble();
    return 0;
}

void TestJudging::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    QVERIFY(m_dir.isValid());
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("E2E_KEEP"));
    QVERIFY(makeOfficeDatabase());
    if (TAVIX_E2E_LOSS) {
        TAVIX_REQUIRE_TOOL("nft");
        NetTestEnv::sh("nft delete table inet tvxloss 2>/dev/null; true");
        TAVIX_FIREWALL(QStringLiteral("nft add table inet tvxloss && nft add chain inet tvxloss in "
                                      "'{ type filter hook input priority 0; policy accept; }' && "
                                      "nft add rule inet tvxloss in udp dport 20593 numgen random mod 10 '<' 2 drop"));
    }
}

void TestJudging::stopAll()
{
    for (auto &s : m_stations)
        if (s)
            s->send("exit");
    if (m_chief)
        m_chief->send("quit");
    for (DriverProcess *p : {m_office.get(), m_display.get(), m_terminal.get()})
        if (p)
            p->send("quit");
    m_chief.reset();
    for (auto &s : m_stations)
        s.reset();
    m_office.reset();
    m_display.reset();
    m_terminal.reset();
    m_chiefDialogs = m_chiefAnswers = 0;
}

void TestJudging::cleanupTestCase()
{
    stopAll();
    if (TAVIX_E2E_LOSS)
        NetTestEnv::sh("nft delete table inet tvxloss");
}

void TestJudging::wholeJudging()
{
    QVERIFY(startPeer(m_display, "display", "4 1 0"));
    QVERIFY(startPeer(m_office, "office", "3 0 0"));
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY2(startStation(jury), qPrintable(QStringLiteral("station %1 did not start").arg(jury)));
    QVERIFY(startChief());

    // The office sends the competition and the two sheets once the area is
    // ready, as the office does at the venue: the chief knows its juries,
    // display and office (a message to a station it does not know yet goes
    // out once, unacknowledged) and has sent all it greets them with once
    // connected to its area (queued for every station at once; with a fifth
    // of the datagrams lost, that backlog alone can take about as long as the
    // chief waits for the juries' answers to a sheet).
    auto greeted = [](DriverProcess &peer) {
        return !peer.matching([](const QJsonObject &e) { return text(e, "from") == "1.1.0"; }).isEmpty();
    };
    QVERIFY2(waitUntil([&] {
        if (!greeted(*m_display) || !greeted(*m_office)) {
            QTest::qWait(300);
            return false;
        }
        const QJsonObject state = chiefState();
        const QVariantList known = state.value("stations").toArray().toVariantList();
        for (const char *station : {"2.1.1", "2.1.2", "2.1.3", "4.1.0", "3.0.0"})
            if (!known.contains(QString::fromLatin1(station))) {
                QTest::qWait(300);
                return false;
            }
        if (state.value("queued").toInt() != 0) {
            QTest::qWait(300);
            return false;
        }
        return true;
    }), "the chief's area did not get ready");
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"until present:1.1.0 1"}));
    m_office->send("station 1 1 0 60000");
    QVERIFY(waitUntil([&] {
        return !m_office->matching([](const QJsonObject &e) { return text(e, "event") == "station" && e.value("present").toBool(); }).isEmpty();
    }));
    const QString ruleBook = TestEnv::binaryDir() + "/bin/DE/Reglement.ldb";
    m_office->send(QStringLiteral("wettkampf 1 1 0 %1;Halle Nord;Frühjahrspokal;RV Musterstadt")
                       .arg(QDate::currentDate().toString("yyyy-MM-dd")));
    for (int i = 0; i < 2; ++i)
        m_office->send(QStringLiteral("starter 1 1 0 %1 %2 %3 %4").arg(m_officeDb, ruleBook).arg(m_ids[i]).arg(101 + i));
    QVERIFY(waitUntil([&] {
        return m_office->matching([](const QJsonObject &e) { return text(e, "cmd") == "starter" && e.value("ok").toBool(); }).size() == 2;
    }));

    // Distribution: the chief changes to 101; every station answers with the sheet and its checksum.
    const QString current = folder("chief") + "/work/Wertungen/aktuellerStarter.txt";
    QVERIFY2(waitUntil([&] {
        QFile f(current);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "101\n";
    }), "the chief did not change to sheet 101");
    for (DriverProcess *peer : {m_display.get(), m_office.get()})
        QVERIFY(waitUntil([&] { return !peer->matching([](const QJsonObject &e) { return text(e, "kind") == "2/1"; }).isEmpty(); }));
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"until startnumber 101"}));
    // Each station keeps sheet 101 in its own database with the exercise-list
    // checksum the chief holds (the one its answer carries).
    const QString chiefDb = folder("chief") + "/home/AppData/Local/Lumo_Tavix/databases/Obmann.ldb";
    const QStringList checksum = rows(chiefDb, "SELECT Prufsumme FROM starter WHERE ID = 101");
    QCOMPARE(checksum.size(), 1);
    for (int jury = 1; jury <= 3; ++jury)
        QCOMPARE(rows(stationDatabase(jury), "SELECT Prufsumme FROM starter WHERE ID = 101"), checksum);

    // The release question came and was answered: the light turns green everywhere.
    auto green = [](DriverProcess &peer) {
        return !peer.matching([](const QJsonObject &e) { return text(e, "decoded") == "2/3" && !e.value("red").toBool(); }).isEmpty();
    };
    QVERIFY2(waitUntil([&] { return green(*m_display) && green(*m_office); }), "no green light");
    // The release question came right after the last jury's answer, not when
    // the chief's answer window ran out.
    {
        const QList<QJsonObject> &events = m_chief->events();
        qint64 lastAnswer = 0;
        int answers = 0;
        for (const QJsonObject &e : events) {
            if (text(e, "event") == "log" && text(e, "text").startsWith("StarterResponse:")) {
                lastAnswer = qint64(e.value("ms").toDouble());
                ++answers;
            } else if (text(e, "event") == "dialog" && text(e, "text").contains("erfolgreich übertragen")) {
                QVERIFY2(answers >= 3, "the release question came before the juries answered");
                const qint64 delay = qint64(e.value("ms").toDouble()) - lastAnswer;
                qInfo("release question %lld ms after the last jury's answer", delay);
                QVERIFY(delay < 5000);
                break;
            }
        }
    }

    // Marks, paced like a jury at work: each jury its own marks in its rows.
    const QStringList marks[3] = {
        {"row 1", "key Q", "wait 300", "key Down", "key W", "wait 300", "key Up", "key Up", "key Up", "wait 300",
         "key Down", "key Down", "key Down", "key Down", "key Down", "key Down", "key E"},
        {"row 1", "key Q", "wait 300", "key Down", "key L", "key L", "wait 300", "key Down", "key R", "wait 300"},
        {"row 1", "key Q", "wait 300", "key Down", "key R", "wait 300", "key Down", "key K", "wait 300"},
    };
    for (int jury = 1; jury <= 3; ++jury)
        m_stations[jury - 1]->send(marks[jury - 1]);
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"wait 1500", "until running 1"}));
    QVERIFY(waitUntil([&] { return !m_display->matching([](const QJsonObject &e) { return text(e, "decoded") == "2/2"; }).isEmpty(); }));
    checkChiefTable();

    // The chief asks the juries to finish; each steps past the last row and finishes.
    QVERIFY(chiefCommand("winkey A"));
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"contains hint Abschlie"}));
    for (int jury = 1; jury <= 3; ++jury) {
        // Down from where the jury stands past the last exercise (row 31) and once more
        // (finished), then "->".
        DriverProcess &s = *m_stations[jury - 1];
        const int from = s.events().size();
        QVERIFY(station(jury, {"get row"}));
        const QJsonObject row = s.waitFor([](const QJsonObject &e) { return text(e, "event") == "value"; }, 5000, from);
        const int current = row.value("value").toInt();
        QStringList finish;
        for (int r = current; r != 31; r = r >= sheetCodes.size() ? 31 : r + 1)
            finish << "key Down";
        finish << "until row 31" << "key Down" << "until state 3" << "key Right" << "until state 4";
        QVERIFY2(station(jury, finish), qPrintable(QStringLiteral("jury %1 from row %2").arg(jury).arg(current)));
    }

    // Release: three stored judgements of state 4 equal to the stations' own.
    const int displayFrom = m_display->events().size();
    const int officeFrom = m_office->events().size();
    auto stored = [&] { return rows(chiefDb, "SELECT state FROM wertung WHERE Startnummer = 101").size() == 3; };
    auto refusals = [&] {
        return m_chief->matching([](const QJsonObject &e) {
            return text(e, "event") == "dialog" && text(e, "text").startsWith("Es sind noch nicht alle Wertung");
        }).size();
    };
    // The chief judge releases once the view shows every jury finished (a
    // jury's final judgement may still be on its way, resent after a loss).
    QVERIFY2(waitUntil([&] {
        const QJsonArray states = chiefState().value("judgementStates").toArray();
        if (states.size() == 3 && std::all_of(states.begin(), states.end(), [](const QJsonValue &v) { return v.toInt() == 4; }))
            return true;
        QTest::qWait(200);
        return false;
    }), "the chief never had three final judgements");
    const qint64 releasedAt = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(chiefCommand("winkey F"));
    QVERIFY2(waitUntil(stored), "the chief stored no three judgements");
    QCOMPARE(refusals(), 0);
    QCOMPARE(rows(chiefDb, "SELECT DISTINCT state FROM wertung WHERE Startnummer = 101"), QStringList{"4"});
    QCOMPARE(rows(chiefDb, "SELECT COUNT(DISTINCT timeStamp) FROM wertung WHERE Startnummer = 101"), QStringList{"1"});
    for (int jury = 1; jury <= 3; ++jury) {
        const QString stationDb = stationDatabase(jury);
        const QString sql = QStringLiteral("SELECT * FROM wertung WHERE Startnummer = 101 AND Gericht = %1").arg(jury);
        const QStringList atChief = rows(chiefDb, sql, 10);
        QCOMPARE(atChief.size(), 1);
        QCOMPARE(atChief, rows(stationDb, sql, 10));
        QVERIFY(station(jury, {"contains release freigegeben"}));
    }
    QCOMPARE(rows(chiefDb, "SELECT COUNT(*) FROM zeiten").value(0).toInt(), 3);

    // Files: the judged sheet as XML and PDF.
    const QString wertungen = folder("chief") + "/work/Wertungen/";
    QVERIFY(waitUntil([&] { return QFile::exists(wertungen + "101_gewertet.xml") && QFile::exists(wertungen + "101.pdf"); }));
    QFile xml(wertungen + "101_gewertet.xml");
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray judged = xml.readAll();
    QCOMPARE(judged.count("<Wertungsblatt"), 1);
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(judged.contains(QStringLiteral("<Wertung Kampfgericht=\"%1\"").arg(jury).toUtf8()));
    QVERIFY(runTool("pdfinfo", {wertungen + "101.pdf"}).contains("Pages:"));
    QVERIFY(runTool("pdftotext", {wertungen + "101.pdf", "-"}).contains("Adler"));

    // The result on the display and at the office.
    // (a decoded line follows the line of its message, which has the time)
    double finalMs = 0;
    int finalPoints = 0;
    QVERIFY(waitUntil([&] {
        const QList<QJsonObject> &events = m_display->events();
        for (int i = displayFrom + 1; i < events.size(); ++i)
            if (text(events.at(i), "decoded") == "2/2" && events.at(i).value("startNumber").toInt() == 101
                && events.at(i).value("state").toInt() == 4) {
                finalMs = events.at(i - 1).value("ms").toDouble();
                finalPoints = events.at(i).value("points").toInt();
            }
        return finalMs > 0;
    }));
    // The display shows the chief's combined total of the three juries.
    {
        const int from = m_chief->events().size();
        m_chief->send("table");
        const QJsonObject table =
            m_chief->waitFor([](const QJsonObject &e) { return text(e, "event") == "table"; }, 5000, from);
        const QString total = table.value("totals").toObject().value("totalLabel").toString();
        QVERIFY2(!total.isEmpty(), "the chief shows no combined total");
        QString digits = total;
        digits.remove(QRegularExpression(QStringLiteral("[^-0-9]")));
        QVERIFY(finalPoints > 0);
        QCOMPARE(digits.toInt(), finalPoints);
    }
    QVERIFY(waitUntil([&] { return !peerMessages(*m_display, "2/4", displayFrom).isEmpty(); }));
    QCOMPARE(peerMessages(*m_display, "2/4", displayFrom).first().value("place").toInt(), 1);
    QVERIFY(waitUntil([&] { return !peerMessages(*m_office, "5/1").isEmpty(); }));
    QCOMPARE(peerMessages(*m_office, "5/1").last().value("judgements").toInt(), 3);
    const double officeFinalMs = finalRecordMs(*m_office, officeFrom);
    const double officeSheetMs = messageMs(*m_office, "5/1", officeFrom);

    // Jury 2's program killed after the release and started again at once:
    // the chief greets it with the sheet and its stored judgement, which the
    // station shows closed as released. The judges' keys there change nothing
    // at the station, the chief, the display or the office, and the chief
    // does not ask again to open the floor for the released sheet. (The run
    // with lost datagrams leaves this out: the one PING of the new start may
    // be lost, and then the chief does not greet it.)
    if (!TAVIX_E2E_LOSS) {
        const QString sql = QStringLiteral("SELECT * FROM wertung WHERE Startnummer = 101 AND Gericht = 2");
        const QStringList storedAtChief = rows(chiefDb, sql, 10);
        const int floorQuestions = chiefBoxes("jetzt freigeben");
        const int restartDisplayFrom = m_display->events().size();
        const int restartOfficeFrom = m_office->events().size();
        m_stations[1]->kill();
        QVERIFY2(startStation(2, {"answer Ja"}), "station 2 did not start again");
        QVERIFY(station(2, {"timeout 30000", "until startnumber 101", "until gueltig 1", "until state 4",
                            "contains release freigegeben", "contains hint abgeschlossen", "key Down",
                            "key Q", "key Q", "wait 1500", "until state 4", "until gueltig 1"}));
        // Time for what the keys or the greeting might have sent to arrive.
        waitUntil([] { return false; }, 2000);
        QCOMPARE(rows(chiefDb, sql, 10), storedAtChief);
        QCOMPARE(rows(stationDatabase(2), sql, 10), storedAtChief);
        const QJsonArray states = chiefState().value("judgementStates").toArray();
        QCOMPARE(states.size(), 3);
        for (const QJsonValue &state : states)
            QCOMPARE(state.toInt(), 4);
        for (DriverProcess *peer : {m_display.get(), m_office.get()}) {
            const int from = peer == m_display.get() ? restartDisplayFrom : restartOfficeFrom;
            for (const QJsonObject &record : peerMessages(*peer, "2/2", from)) {
                QCOMPARE(record.value("startNumber").toInt(), 101);
                QCOMPARE(record.value("state").toInt(), 4);
                QCOMPARE(record.value("points").toInt(), finalPoints);
            }
            // The floor stays closed.
            for (const QJsonObject &light : peerMessages(*peer, "2/3", from))
                QVERIFY(light.value("red").toBool());
        }
        QCOMPARE(chiefBoxes("jetzt freigeben"), floorQuestions);
        const int from = m_chief->events().size();
        m_chief->send("table");
        const QString total =
            m_chief->waitFor([](const QJsonObject &e) { return text(e, "event") == "table"; }, 5000, from)
                .value("totals")
                .toObject()
                .value("totalLabel")
                .toString();
        QString digits = total;
        digits.remove(QRegularExpression(QStringLiteral("[^-0-9]")));
        QCOMPARE(digits.toInt(), finalPoints);
    }

    // Next starter: 102 at every station without a question, the light red again.
    const int redFrom = m_display->events().size();
    // The sheet change ends with the box of the starter's athletes, after the
    // juries confirmed the sheet and the area was released.
    const int athleteBoxes = chiefBoxes(QStringLiteral("<b> Wettbewerber </b>"));
    QVERIFY(chiefCommand("winkey W"));
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"until startnumber 102"}));
    QVERIFY(waitUntil([&] {
        for (const QJsonObject &e : peerMessages(*m_display, "2/3", redFrom))
            if (e.value("red").toBool())
                return true;
        return false;
    }));
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(m_stations[jury - 1]->matching([](const QJsonObject &e) {
            return text(e, "event") == "box" && text(e, "text").contains("freigegeben");
        }).isEmpty());
    // Nothing of 101 was stored twice.
    QCOMPARE(rows(chiefDb, "SELECT COUNT(*) FROM wertung WHERE Startnummer = 101"), QStringList{"3"});
    // The chief never reported a transfer error.
    QVERIFY(m_chief->matching([](const QJsonObject &e) {
        return text(e, "event") == "dialog" && text(e, "title") == QStringLiteral("Übertragungsfehler");
    }).isEmpty());
    // "New ..." deleting sheets and judgements while 102 is at the stations
    // with no mark yet: the chief ends 102 at every station as well. The
    // judges' keys there change nothing, and nothing of 102 is stored at the
    // chief, a station or the office. The office sends the competition and
    // 102 again, and the chief's next send reaches every station without a
    // question there or a transfer error at the chief.
    {
        const int officeFrom = m_office->events().size();
        const int transferErrors = chiefBoxes("nicht richtig übertragen");
        const int floorQuestions = chiefBoxes("jetzt freigeben");
        m_chiefScript = {{"fortsetzen", "Nein"},
                         {"vorher sichern", "Nein"},
                         {"Was wollen Sie alles", "Starter+Wertungen"}};
        // The chief judge chooses "New ..." once the boxes of the sheet change
        // are closed: under loss the juries' confirmations, and so the release
        // question, can come well after the stations show 102.
        QVERIFY2(waitUntil([&] { return chiefBoxes(QStringLiteral("<b> Wettbewerber </b>")) > athleteBoxes; }),
                 "the sheet change to 102 did not end");
        QVERIFY(waitUntil([&] {
            if (chiefState().value("modal").isNull())
                return true;
            QTest::qWait(200);
            return false;
        }));
        QVERIFY(chiefCommand("trigger 0/1"));
        const bool cleared = waitUntil([&] {
            if (!m_chiefScript.isEmpty() || chiefState().value("sheetId").toInt() != 0) {
                QTest::qWait(200);
                return false;
            }
            return true;
        });
        if (!cleared)
            for (int i = qMax(0, m_chief->events().size() - 60); i < m_chief->events().size(); ++i)
                qInfo("chief: %s", QJsonDocument(m_chief->events().at(i))
                                       .toJson(QJsonDocument::Compact)
                                       .left(300)
                                       .constData());
        QVERIFY2(cleared, "the chief did not clear");
        QCOMPARE(rows(chiefDb, "SELECT COUNT(*) FROM starter"), QStringList{"0"});
        QCOMPARE(rows(chiefDb, "SELECT COUNT(*) FROM wertung"), QStringList{"0"});
        for (int jury = 1; jury <= 3; ++jury)
            QVERIFY2(station(jury, {"timeout 30000", "until gueltig 1", "contains hint abgeschlossen",
                                    "row 1", "key Q", "key Down", "key E", "wait 800", "until gueltig 1"}),
                     qPrintable(QStringLiteral("jury %1 still judges the deleted sheet").arg(jury)));
        // Time for what the keys might have sent to arrive.
        waitUntil([] { return false; }, 1500);
        for (int jury = 1; jury <= 3; ++jury)
            QCOMPARE(rows(stationDatabase(jury), "SELECT COUNT(*) FROM wertung WHERE Startnummer = 102"),
                     QStringList{"0"});
        QCOMPARE(rows(chiefDb, "SELECT COUNT(*) FROM wertung"), QStringList{"0"});

        m_office->send(QStringLiteral("wettkampf 1 1 0 %1;Halle Nord;Frühjahrspokal;RV Musterstadt")
                           .arg(QDate::currentDate().toString("yyyy-MM-dd")));
        m_office->send(QStringLiteral("starter 1 1 0 %1 %2 %3 102").arg(m_officeDb, ruleBook).arg(m_ids[1]));
        QVERIFY(waitUntil([&] {
            return m_office
                       ->matching(
                           [](const QJsonObject &e) {
                               return text(e, "cmd") == "starter" && e.value("ok").toBool();
                           },
                           officeFrom)
                       .size() == 1;
        }));
        QVERIFY(chiefCommand("select 102"));
        QVERIFY2(waitUntil([&] { return chiefBoxes("jetzt freigeben") > floorQuestions; }),
                 "the juries did not confirm 102");
        for (int jury = 1; jury <= 3; ++jury)
            QVERIFY(station(jury, {"until startnumber 102", "until gueltig 0", "until state 0"}));
        QCOMPARE(chiefBoxes("nicht richtig übertragen"), transferErrors);
        for (int jury = 1; jury <= 3; ++jury)
            QVERIFY(m_stations[jury - 1]
                        ->matching([](const QJsonObject &e) {
                            return text(e, "event") == "box" && text(e, "text").contains("freigegeben");
                        })
                        .isEmpty());
        // The office heard of no judging of 102: no judged sheet, no final record.
        QVERIFY(peerMessages(*m_office, "5/1", officeFrom).isEmpty());
        for (const QJsonObject &record : peerMessages(*m_office, "2/2", officeFrom))
            QVERIFY(record.value("state").toInt() != 4);
    }
    // Jury 1's program killed while it judges 102 and started again at once
    // (continuing with its database, the same area and jury): the chief
    // greets it as a newcomer, so it gets the competition and the sheet with
    // its marks back, judges it as jury 1 under the chief's competition and
    // prints that. (The greeting answers the PING of the new start; the run
    // with lost datagrams leaves this out, as that one PING may be lost.)
    if (!TAVIX_E2E_LOSS) {
        QVERIFY(station(1, {"row 1", "key Q", "until state 1", "wait 1000"}));
        m_stations[0]->kill();
        QVERIFY2(startStation(1, {"answer Ja"}), "station 1 did not start again");
        QVERIFY(station(1, {"contains statuslabel Frühjahrspokal", "until startnumber 102", "until state 1",
                            "row 4", "key Q", "key Down", "until row 31", "key Down", "until state 3",
                            "key Right", "until state 4", "printto restarted.pdf", "call print"}));
        const QString stationDb = stationDatabase(1);
        const QStringList competition =
            rows(stationDb, "SELECT ID FROM wettkampf WHERE Name = 'Frühjahrspokal'");
        QCOMPARE(competition.size(), 1);
        QCOMPARE(rows(stationDb, "SELECT WettID, Gericht, state FROM wertung WHERE Startnummer = 102"),
                 QStringList{competition.first() + "|1|4"});
        const QString printed = runTool("pdftotext", {folder("station1") + "/work/restarted.pdf", "-"});
        QVERIFY2(printed.contains("Frühjahrspokal") && printed.contains("Halle Nord"), qPrintable(printed));
    }

    qInfo("release key to the display's final record: %.0f ms", finalMs - double(releasedAt));
    qInfo("release key to the office's final record: %.0f ms, to its judged sheet (5/1): %.0f ms",
          officeFinalMs - double(releasedAt), officeSheetMs - double(releasedAt));
    reportTraffic();
}

void TestJudging::checkChiefTable()
{
    // Marks kinds: 0 T, 1 P, 2 X, 3 W, 4 S, 5 O.
    QJsonObject own[3];
    for (int jury = 1; jury <= 3; ++jury) {
        DriverProcess &s = *m_stations[jury - 1];
        const int from = s.events().size();
        s.send("get table");
        own[jury - 1] = s.waitFor([](const QJsonObject &e) { return text(e, "event") == "value"; }, 5000, from)
                            .value("value")
                            .toObject();
        QCOMPARE(own[jury - 1].value("cells").toArray().size(), 32);
    }
    // Every jury marked an X in the first exercise; jury 1 a W in the second,
    // jury 2 a P of 50 (two steps: 10, 50) in the second and an O in the
    // third, jury 3 an O in the
    // second.
    auto mark = [&](int jury, int row, int kind) {
        const QJsonObject &t = own[jury - 1];
        return t.value("cells").toArray().at(row).toArray().at(t.value("markColumns").toArray().at(kind).toInt()).toString();
    };
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY2(!mark(jury, 1, 2).isEmpty(), qPrintable(QStringLiteral("jury %1 has no X").arg(jury)));
    QVERIFY(!mark(1, 2, 3).isEmpty());
    QCOMPARE(mark(2, 2, 1), QStringLiteral("50"));
    QVERIFY(!mark(2, 3, 5).isEmpty());
    QVERIFY(!mark(3, 2, 5).isEmpty());

    // The chief has the same marks in each jury's columns, row by row from
    // before the first (0) to after the last exercise (31), once the marks
    // sent (and resent after a loss) arrived.
    QJsonObject chief;
    QString mismatch;
    const bool same = waitUntil([&] {
        const int from = m_chief->events().size();
        m_chief->send("table");
        chief = m_chief->waitFor([](const QJsonObject &e) { return text(e, "event") == "table"; }, 5000, from);
        const QJsonArray cells = chief.value("cells").toArray();
        for (int jury = 1; jury <= 3; ++jury) {
            const QJsonArray columns = chief.value("markColumns").toArray().at(jury - 1).toArray();
            for (int row = 0; row < 32; ++row)
                for (int kind = 0; kind < 6; ++kind) {
                    const QString atChief = cells.at(row).toArray().at(columns.at(kind).toInt()).toString();
                    if (atChief != mark(jury, row, kind)) {
                        mismatch = QStringLiteral("jury %1 row %2 kind %3: chief '%4', station '%5'")
                                       .arg(jury).arg(row).arg(kind).arg(atChief, mark(jury, row, kind));
                        QTest::qWait(200);
                        return false;
                    }
                }
        }
        return true;
    });
    QVERIFY2(same, qPrintable(mismatch));

    // The totals under the columns: the counts of X, W, S and O of each jury.
    const QJsonObject totals = chief.value("totals").toObject();
    const char *const groups[] = {"x", "w", "s", "o"};
    for (int jury = 1; jury <= 3; ++jury)
        for (int g = 0; g < 4; ++g) {
            int sum = 0;
            for (int row = 0; row < 32; ++row)
                sum += mark(jury, row, 2 + g).toInt();
            QCOMPARE(totals.value(QStringLiteral("%1Total%2").arg(QLatin1String(groups[g])).arg(jury)).toString(),
                     QString::number(sum));
        }

    // Comparison: in the second exercise only jury 3 gave an O, which shows
    // that row's O group red; jury 2's P against the others' none shows the P
    // group orange.
    const QJsonArray backgrounds = chief.value("backgrounds").toArray();
    auto background = [&](int row, int kind, int jury) {
        const int column = chief.value("markColumns").toArray().at(jury - 1).toArray().at(kind).toInt();
        return backgrounds.at(row).toArray().at(column).toString();
    };
    for (int jury = 1; jury <= 3; ++jury) {
        QCOMPARE(background(2, 5, jury), QColor("#Ff4040").name());
        QCOMPARE(background(2, 1, jury), QColor(0xf7, 0xa0, 0x12).name());
    }
}

QStringList TestJudging::kindsSentTwice(const FakePeer &wire, quint8 dstAddr, quint8 dstSub, int from, int *kinds)
{
    QMap<QString, QSet<quint32>> packets; // kind -> sequence numbers (a resent copy keeps its number)
    const QVector<PeerDatagram> &all = wire.datagrams();
    for (int i = from; i < all.size(); ++i) {
        const PeerDatagram &d = all.at(i);
        if (d.isValidHeader() && d.kind() == DATA && d.srcAddr() == 0x11 && d.srcSub() == 0 &&
            d.dstAddr() == dstAddr && d.dstSub() == dstSub && d.payload().size() >= 2)
            packets[QStringLiteral("%1/%2").arg(quint8(d.payload().at(0))).arg(quint8(d.payload().at(1)))]
                .insert(d.seq());
    }
    *kinds = packets.size();
    QStringList twice;
    for (auto it = packets.cbegin(); it != packets.cend(); ++it)
        if (it.value().size() > 1)
            twice << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value().size());
    return twice;
}

void TestJudging::greetedOnce_data()
{
    QTest::addColumn<bool>("chiefFirst");
    QTest::newRow("stations, then the chief") << false;
    QTest::newRow("the chief, then the stations") << true;
}

// The chief started after its stations, as a venue starts them, or before
// them: it greets the display, the information terminal and the jury once
// each (no message kind goes to one of them twice) and takes none of them for
// started again. The jury killed and started again: the chief recognises the
// start once and greets the new run once.
void TestJudging::greetedOnce()
{
    if (TAVIX_E2E_LOSS)
        QSKIP("the greetings are counted without loss");
    QFETCH(bool, chiefFirst);
    stopAll();
    m_prefix = chiefFirst ? QStringLiteral("greetings-chief-first/") : QStringLiteral("greetings/");
    FakePeer wire; // records every datagram on the station network
    QVERIFY(wire.openLoopback());
    if (chiefFirst)
        QVERIFY(startChief());
    QVERIFY(startPeer(m_display, "display", "4 1 0"));
    QVERIFY(startPeer(m_terminal, "terminal", "5 1 0"));
    QVERIFY(startStation(1));
    if (!chiefFirst)
        QVERIFY(startChief());
    auto knowsAll = [&] {
        const QJsonObject state = chiefState();
        const QVariantList known = state.value("stations").toArray().toVariantList();
        for (const char *station : {"2.1.1", "4.1.0", "5.1.0"})
            if (!known.contains(QString::fromLatin1(station)))
                return false;
        return state.value("queued").toInt() == 0;
    };
    QVERIFY2(waitUntil([&] {
        if (knowsAll())
            return true;
        QTest::qWait(300);
        return false;
    }), "the chief did not meet its stations");
    // The stations repeat their start PINGs for the newcomer for a few seconds.
    waitUntil([] { return false; }, 5000);
    QVERIFY2(waitUntil([&] { return knowsAll(); }, 20000), "the chief's queue did not empty");
    for (const auto &[addr, sub, name] : {std::tuple<quint8, quint8, const char *>{0x21, 1, "jury"},
                                          {0x41, 0, "display"},
                                          {0x51, 0, "terminal"}}) {
        int kinds = 0;
        const QStringList twice = kindsSentTwice(wire, addr, sub, 0, &kinds);
        qInfo("%s greeted with %d kinds of message", name, kinds);
        QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(name, twice.join(", "))));
        QVERIFY2(kinds > 0, name);
    }
    const QJsonArray restartedEarly = chiefState().value("restarted").toArray();
    if (!restartedEarly.isEmpty()) {
        for (const QJsonObject &e : m_chief->matching([](const QJsonObject &e) {
                 return text(e, "event") == "log" && text(e, "text").contains("anew");
             }))
            qInfo("chief: %s", qPrintable(text(e, "text")));
    }
    QVERIFY2(restartedEarly.isEmpty(),
             QJsonDocument(restartedEarly).toJson(QJsonDocument::Compact).constData());

    const int mark = wire.datagrams().size();
    m_stations[0]->kill();
    QVERIFY2(startStation(1), "the jury did not start again");
    QVERIFY(station(1, {"until present:1.1.0 1"}));
    QVERIFY2(waitUntil([&] {
        if (chiefState().value("restarted").toArray().size() > 0)
            return true;
        QTest::qWait(300);
        return false;
    }, 30000), "the chief did not recognise the new start");
    waitUntil([] { return false; }, 4000);
    QVERIFY2(waitUntil([&] { return knowsAll(); }, 20000), "the chief's queue did not empty");
    const QJsonArray restarted = chiefState().value("restarted").toArray();
    QCOMPARE(restarted.size(), 1);
    QCOMPARE(restarted.at(0).toString(), QStringLiteral("2.1.1"));
    int kinds = 0;
    const QStringList twice = kindsSentTwice(wire, 0x21, 1, mark, &kinds);
    qInfo("the new run of the jury greeted with %d kinds of message", kinds);
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(", ")));
    QVERIFY(kinds > 0);
    stopAll();
}

// The office's packet 1 (the competition) comes to the chief once more
// after its packet 2, as the copy over a second socket or a resend read late
// does: the chief takes the competition once and does not take the office for
// started again.
void TestJudging::officeCopyReadLate()
{
    if (TAVIX_E2E_LOSS)
        QSKIP("the copies are counted without loss");
    stopAll();
    m_prefix = QStringLiteral("copies/");
    FakePeer wire; // records every datagram, and sends the copy
    QVERIFY(wire.openLoopback());
    QVERIFY(startChief());
    QVERIFY(startPeer(m_office, "office", "3 0 0"));
    QVERIFY2(waitUntil([&] {
                 const QJsonObject state = chiefState();
                 if (state.value("stations").toArray().toVariantList().contains(QStringLiteral("3.0.0")) &&
                     state.value("queued").toInt() == 0)
                     return true;
                 QTest::qWait(300);
                 return false;
             }),
             "the chief did not meet the office");
    const QString ruleBook = TestEnv::binaryDir() + "/bin/DE/Reglement.ldb";
    m_office->send(QStringLiteral("wettkampf 1 1 0 %1;Halle Nord;Frühjahrspokal;RV Musterstadt")
                       .arg(QDate::currentDate().toString("yyyy-MM-dd")));
    m_office->send(
        QStringLiteral("starter 1 1 0 %1 %2 %3 %4").arg(m_officeDb, ruleBook).arg(m_ids[0]).arg(101));
    QVERIFY(waitUntil([&] {
        return m_office
                   ->matching([](const QJsonObject &e) {
                       return text(e, "cmd") == "starter" && e.value("ok").toBool();
                   })
                   .size() == 1;
    }));
    // The office's first DATA packet to the chief (4/1).
    auto officeData = [&](quint32 seq) {
        QVector<PeerDatagram> out;
        for (const PeerDatagram &d : wire.datagrams())
            if (d.isValidHeader() && d.kind() == DATA && d.srcAddr() == 0x30 && d.dstAddr() == 0x11 &&
                d.seq() == seq)
                out << d;
        return out;
    };
    QVERIFY(waitUntil([&] { return !officeData(2).isEmpty(); }));
    const PeerDatagram first = officeData(1).value(0);
    QVERIFY(first.isValidHeader());
    QCOMPARE(QStringLiteral("%1/%2").arg(quint8(first.payload().at(0))).arg(quint8(first.payload().at(1))),
             QStringLiteral("4/1"));
    // Both went through at the first transmission.
    waitUntil([] { return false; }, 2000);
    QCOMPARE(officeData(1).size(), 1);
    QCOMPARE(officeData(2).size(), 1);
    QVERIFY(wire.sendRaw(first.bytes));
    waitUntil([] { return false; }, 3000);
    QCOMPARE(chiefState().value("restarted").toArray().size(), 0);
    for (const QJsonObject &e :
         m_chief->matching([](const QJsonObject &e) { return text(e, "event") == "log"; }))
        QVERIFY2(!text(e, "text").contains("started anew"), qPrintable(text(e, "text")));
    stopAll();
}

QJsonObject TestJudging::chiefState()
{
    const int from = m_chief->events().size();
    m_chief->send("state");
    return m_chief->waitFor([](const QJsonObject &e) { return text(e, "event") == "state"; }, 5000, from);
}

void TestJudging::reportTraffic()
{
    auto line = [](const QString &name, const QJsonObject &t) {
        qInfo("%-8s %4d datagrams sent, %4d resent, %d given up, %d duplicates received", qPrintable(name),
              t.value("sent").toInt(), t.value("resent").toInt(), t.value("dropped").toInt(),
              t.value("duplicates").toInt());
    };
    const QJsonObject chief = chiefState().value("traffic").toObject();
    line("chief", chief);
    const QJsonObject wait = chief.value("queueWait").toObject();
    qInfo("chief    send queue wait before the first transmission: median %d ms, max %d ms (%d packets)",
          wait.value("median").toInt(), wait.value("max").toInt(), wait.value("count").toInt());
    for (int jury = 1; jury <= 3; ++jury) {
        DriverProcess &s = *m_stations[jury - 1];
        const int from = s.events().size();
        s.send("get traffic");
        const QJsonObject value = s.waitFor([](const QJsonObject &e) { return text(e, "event") == "value"; }, 5000, from);
        line(QStringLiteral("jury %1").arg(jury), value.value("value").toObject());
    }
    for (DriverProcess *peer : {m_display.get(), m_office.get()}) {
        const int from = peer->events().size();
        peer->send("traffic");
        line(peer == m_display.get() ? "display" : "office",
             peer->waitFor([](const QJsonObject &e) { return text(e, "event") == "traffic"; }, 5000, from));
    }
}

TAVIX_TEST_MAIN(TestJudging)
#include "tst_judging.moc"
