// The real programs of a venue on a station network that reorders: the
// chief judge's program, three judge's stations, the office and a display,
// each a process of its own with a host name of its own, judge for minutes
// while a firewall rule of this test's namespace steers one datagram in
// about sixteen to a relay that holds it 20-60 ms, so that the datagrams
// sent after it overtake it. Two stations are killed and started again
// meanwhile. Only those two restarts are announced, the competition goes to
// a jury only at its greeting and when it asks, no queue alarm is raised and
// no program takes a message twice. Besides: a display started again while
// its counter stood near the wrap is greeted again, and a forged datagram of
// another host with a station's header and a counter far ahead keeps none
// of the station's messages out.
#include "driverprocess.h"
#include "fakepeer.h"
#include "holdingrelay.h"
#include "nettestenv.h"
#include "testenv.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int LongWait = 60000;
// Where the firewall rule steers the datagrams it holds.
const quint16 HoldPort = 20600;

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// How long the reordered venue judges: ten minutes; under the sanitizers,
// which slow every program down several times, two. TAVIX_VENUE_SECONDS
// sets another time.
int venueSeconds()
{
    bool ok = false;
    const int chosen = qEnvironmentVariableIntValue("TAVIX_VENUE_SECONDS", &ok);
    if (ok && chosen > 0)
        return chosen;
#ifdef __SANITIZE_ADDRESS__
    return 120;
#else
    return 600;
#endif
}

// The venue judges for ten minutes, more than the five QtTest gives a test
// function unless told otherwise before it starts.
const bool longFunctions = [] {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    return true;
}();

// The kind ("group/sub") of a DATA packet.
QString kindOf(const PeerDatagram &d)
{
    const QByteArray p = d.payload();
    return p.size() >= 2 ? QStringLiteral("%1/%2").arg(quint8(p.at(0))).arg(quint8(p.at(1))) : QString();
}

} // namespace

class TestVenueReorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reorderedVenue();
    void displayRestartNearWrap_data();
    void displayRestartNearWrap();
    void forgedCounterFarAhead();
    void cleanup();
    void cleanupTestCase();

private:
    QString folder(const QString &name) const;
    // Starts a program under a host name of its own (a UTS namespace of its
    // own), as every program of a venue runs on a computer of its own.
    bool startProgram(std::unique_ptr<DriverProcess> &process, const QString &name, const QString &program,
                      const QStringList &arguments, const QString &workDir,
                      QMap<QString, QString> environment, const QString &errorFile);
    bool startChief();
    bool startStation(int jury, const QStringList &answers = {});
    bool startPeer(std::unique_ptr<DriverProcess> &peer, const QString &name, const QString &address);
    bool station(int jury, const QStringList &lines, int timeoutMs = LongWait);
    void answerChief();
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = LongWait);
    QJsonObject chiefState();
    // The chief knows these stations and has nothing queued.
    bool chiefSettled(const QStringList &stations);
    void stopAll();
    // The debug log of a station's current run (its folder's tmp/*.log).
    QString stationLog(int jury) const;

    QTemporaryDir m_dir;
    QString m_prefix;
    std::unique_ptr<DriverProcess> m_chief, m_display, m_office;
    std::unique_ptr<DriverProcess> m_stations[3];
    int m_chiefAnswers = 0;
    bool m_holding = false;
};

QString TestVenueReorder::folder(const QString &name) const
{
    const QString path = m_dir.filePath(m_prefix + name);
    QDir().mkpath(path);
    return path;
}

bool TestVenueReorder::startProgram(std::unique_ptr<DriverProcess> &process, const QString &name,
                                    const QString &program, const QStringList &arguments,
                                    const QString &workDir, QMap<QString, QString> environment,
                                    const QString &errorFile)
{
    process = std::make_unique<DriverProcess>(name);
    QStringList args{QStringLiteral("--uts"),      QStringLiteral("sh"),
                     QStringLiteral("-c"),         QStringLiteral("hostname \"$0\" && exec \"$@\""),
                     name + QStringLiteral("-pc"), program};
    args += arguments;
    return process->start(TestEnv::systemTool(QStringLiteral("unshare")), args, workDir, environment,
                          errorFile);
}

bool TestVenueReorder::startChief()
{
    const QString root = folder(QStringLiteral("chief"));
    for (const char *sub : {"home", "tmp", "work"})
        QDir(root).mkpath(QLatin1String(sub));
    const QMap<QString, QString> env{
        {"HOME", root + "/home"}, {"TMPDIR", root + "/tmp"}, {"XDG_RUNTIME_DIR", root + "/tmp"}};
    if (!startProgram(m_chief, QStringLiteral("chief"), TestEnv::binaryDir() + "/tests/tavix_chiefdriver",
                      {"--workdir", root + "/work"}, root + "/work", env, root + "/stderr.txt"))
        return false;
    if (m_chief->waitFor([](const QJsonObject &e) { return text(e, "event") == "ready"; }, LongWait)
            .isEmpty())
        return false;
    const int from = m_chief->events().size();
    m_chief->send(QStringLiteral("start"));
    return waitUntil([&] {
        return !m_chief
                    ->matching(
                        [](const QJsonObject &e) {
                            return text(e, "event") == "ok" && text(e, "cmd") == "start";
                        },
                        from)
                    .isEmpty();
    });
}

bool TestVenueReorder::startStation(int jury, const QStringList &answers)
{
    const QString name = QStringLiteral("jury%1").arg(jury);
    const QString root = folder(name);
    auto &s = m_stations[jury - 1];
    if (!startProgram(s, name, TestEnv::binaryDir() + "/tests/tavix_stationdriver", {}, root,
                      {{"STATION_DIR", root}, {"TAVIX_BINARY_DIR", TestEnv::binaryDir()}},
                      root + "/stderr.txt"))
        return false;
    s->send(answers);
    s->send(QStringLiteral("connect 1 %1").arg(jury));
    if (s->waitFor([](const QJsonObject &e) { return text(e, "event") == "ready"; }, LongWait).isEmpty())
        return false;
    return station(jury, {QStringLiteral("until address 2.1.%1").arg(jury)});
}

bool TestVenueReorder::startPeer(std::unique_ptr<DriverProcess> &peer, const QString &name,
                                 const QString &address)
{
    const QString root = folder(name);
    for (const char *sub : {"home", "tmp", "work"})
        QDir(root).mkpath(QLatin1String(sub));
    const QMap<QString, QString> env{
        {"HOME", root + "/home"}, {"TMPDIR", root + "/tmp"}, {"XDG_RUNTIME_DIR", root + "/tmp"}};
    if (!startProgram(peer, name, TestEnv::binaryDir() + "/tests/tavix_protocolpeer", address.split(' '),
                      root + "/work", env, root + "/stderr.txt"))
        return false;
    return !peer->waitFor([](const QJsonObject &e) { return text(e, "event") == "ready"; }, LongWait)
                .isEmpty();
}

bool TestVenueReorder::station(int jury, const QStringList &lines, int timeoutMs)
{
    DriverProcess &s = *m_stations[jury - 1];
    static const QStringList answers{"answer", "connect", "dialog"};
    QString last;
    for (const QString &line : lines)
        if (!line.isEmpty() && !answers.contains(line.section(' ', 0, 0)))
            last = line;
    const int from = s.events().size();
    s.send(lines);
    auto isOk = [](const QJsonObject &e) { return text(e, "event") == "ok"; };
    bool ok = waitUntil(
        [&] {
            return !s.matching([&](const QJsonObject &e) { return isOk(e) && text(e, "command") == last; },
                               from)
                        .isEmpty();
        },
        timeoutMs);
    for (const QJsonObject &e : s.matching(isOk, from))
        ok = ok && !e.value("timeout").toBool() && !e.contains("error");
    if (!ok)
        for (int i = qMax(0, s.events().size() - 12); i < s.events().size(); ++i)
            qInfo("jury %d: %s", jury,
                  QJsonDocument(s.events().at(i)).toJson(QJsonDocument::Compact).constData());
    return ok;
}

// Answers every box of the chief as a chief judge at work would: yes, OK.
void TestVenueReorder::answerChief()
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
        qInfo("chief box: %s | %s | %s", qPrintable(text(d, "title")), qPrintable(text(d, "text").left(120)),
              qPrintable(buttons.join(',')));
        if (d.contains("spin")) {
            m_chief->send(QStringList{"fill - 3", "press OK"});
            continue;
        }
        if (buttons.contains("Tavix-Qt")) {
            m_chief->send(QStringLiteral("press Tavix-Qt"));
            continue;
        }
        QString press;
        for (const char *b : {"Yes", "Ja", "Ok", "OK"})
            if (press.isEmpty() && buttons.contains(b))
                press = QString::fromLatin1(b);
        m_chief->send(press.isEmpty() ? QStringLiteral("accept") : "press " + press);
    }
}

bool TestVenueReorder::waitUntil(const std::function<bool()> &done, int timeoutMs)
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

QJsonObject TestVenueReorder::chiefState()
{
    const int from = m_chief->events().size();
    m_chief->send(QStringLiteral("state"));
    return m_chief->waitFor([](const QJsonObject &e) { return text(e, "event") == "state"; }, 5000, from);
}

bool TestVenueReorder::chiefSettled(const QStringList &stations)
{
    const QJsonObject state = chiefState();
    const QVariantList known = state.value("stations").toArray().toVariantList();
    for (const QString &s : stations)
        if (!known.contains(s))
            return false;
    return state.value("queued").toInt() == 0;
}

QString TestVenueReorder::stationLog(int jury) const
{
    const QDir tmp(folder(QStringLiteral("jury%1/tmp").arg(jury)));
    const QStringList logs = tmp.entryList({QStringLiteral("*.log")}, QDir::Files);
    return logs.isEmpty() ? QString() : tmp.filePath(logs.first());
}

void TestVenueReorder::stopAll()
{
    for (auto &s : m_stations)
        if (s)
            s->send(QStringLiteral("exit"));
    if (m_chief)
        m_chief->send(QStringLiteral("quit"));
    for (DriverProcess *peer : {m_display.get(), m_office.get()})
        if (peer)
            peer->send(QStringLiteral("quit"));
    m_chief.reset();
    for (auto &s : m_stations)
        s.reset();
    m_display.reset();
    m_office.reset();
    m_chiefAnswers = 0;
}

void TestVenueReorder::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    QVERIFY(m_dir.isValid());
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("E2E_KEEP"));
}

void TestVenueReorder::cleanup()
{
    stopAll();
    if (m_holding)
        NetTestEnv::sh(QStringLiteral("nft delete table inet tvxhold"));
    m_holding = false;
}

void TestVenueReorder::cleanupTestCase()
{
    cleanup();
}

void TestVenueReorder::reorderedVenue()
{
    TAVIX_REQUIRE_TOOL("nft");
    TAVIX_REQUIRE_TOOL("unshare");
    m_prefix = QStringLiteral("venue/");
    const int seconds = venueSeconds();

    // One datagram in about sixteen the programs send (from the station
    // port) goes to the relay's port instead, which holds it and sends it
    // on from a port of its own.
    HoldingRelay relay;
    QVERIFY(relay.start(HoldPort, TavixNet::LoopbackBroadcast, TavixNet::Port, 20, 60, 0x5eed));
    NetTestEnv::sh(QStringLiteral("nft delete table inet tvxhold 2>/dev/null; true"));
    // Some kernels refuse the firewall to the namespace of an ordinary
    // user's test command: without the rule there is no reordered venue.
    TAVIX_FIREWALL(QStringLiteral("nft add table inet tvxhold && nft add chain inet tvxhold in "
                                  "'{ type filter hook input priority 0; policy accept; }' && "
                                  "nft add rule inet tvxhold in udp dport %1 udp sport %1 "
                                  "numgen random mod 100 '<' 6 udp dport set %2")
                       .arg(TavixNet::Port)
                       .arg(HoldPort));
    m_holding = true;
    FakePeer wire; // every datagram as the programs read it
    QVERIFY(wire.openLoopback());

    QVERIFY(startPeer(m_display, QStringLiteral("display"), QStringLiteral("4 1 0")));
    QVERIFY(startPeer(m_office, QStringLiteral("office"), QStringLiteral("3 0 0")));
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY2(startStation(jury), qPrintable(QStringLiteral("jury %1 did not start").arg(jury)));
    QVERIFY(startChief());
    const QStringList everyone{"2.1.1", "2.1.2", "2.1.3", "3.0.0", "4.1.0"};
    QVERIFY2(waitUntil([&] {
                 if (chiefSettled(everyone))
                     return true;
                 QTest::qWait(300);
                 return false;
             }),
             "the chief did not meet its stations");
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"until present:1.1.0 1"}));

    // The office sends the competition, which the chief passes on to its
    // juries; then a sheet of the demonstration goes to every station.
    m_office->send(QStringLiteral("station 1 1 0 60000"));
    QVERIFY(waitUntil([&] {
        return !m_office
                    ->matching([](const QJsonObject &e) {
                        return text(e, "event") == "station" && e.value("present").toBool();
                    })
                    .isEmpty();
    }));
    m_office->send(QStringLiteral("wettkampf 1 1 0 %1;Halle Nord;Frühjahrspokal;RV Musterstadt")
                       .arg(QDate::currentDate().toString("yyyy-MM-dd")));
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"timeout 30000", "contains statuslabel Frühjahrspokal"}));
    m_chief->send(QStringLiteral("call DemoWB"));
    int sheet = 0;
    QVERIFY2(waitUntil([&] {
                 sheet = chiefState().value("sheetId").toInt();
                 if (sheet != 0)
                     return true;
                 QTest::qWait(300);
                 return false;
             }),
             "the chief took no sheet");
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"timeout 30000", QStringLiteral("until sheet %1").arg(sheet)}));
    waitUntil([] { return false; }, 3000);
    QVERIFY(waitUntil([&] {
        if (chiefSettled(everyone))
            return true;
        QTest::qWait(300);
        return false;
    }));

    // The competition (4/1) each jury got so far, counted by packet number
    // (a resend keeps its number).
    auto competitionsTo = [&](int jury) {
        QSet<quint32> seqs;
        for (const PeerDatagram &d : wire.datagrams())
            if (d.isValidHeader() && d.kind() == DATA && d.srcAddr() == 0x11 && d.dstAddr() == 0x21 &&
                d.dstSub() == jury && kindOf(d) == QLatin1String("4/1"))
                seqs.insert(d.seq());
        return seqs.size();
    };
    int competitionsBefore[3];
    for (int jury = 1; jury <= 3; ++jury)
        competitionsBefore[jury - 1] = competitionsTo(jury);
    const int runFrom = wire.datagrams().size();
    QMap<int, int> killedOnWire; // jury -> the wire's datagram count at its kill
    // A jury's requests for the competition (3/2) from datagram `from` on, by
    // run and packet number: a station asks for it when it joins.
    auto requestsOf = [&](int jury, int from) {
        QSet<QPair<bool, quint32>> requests;
        const QVector<PeerDatagram> &all = wire.datagrams();
        for (int i = from; i < all.size(); ++i) {
            const PeerDatagram &d = all.at(i);
            if (d.isValidHeader() && d.kind() == DATA && d.srcAddr() == 0x21 && d.srcSub() == jury &&
                d.dstAddr() == 0x11 && kindOf(d) == QLatin1String("3/2"))
                requests.insert({killedOnWire.contains(jury) && i >= killedOnWire.value(jury), d.seq()});
        }
        return requests.size();
    };
    const QJsonArray restartedBefore = chiefState().value("restarted").toArray();

    // The juries mark and clear a mark in turn, row after row, as fast as
    // judges at work; jury 2 is killed and started again after a third of
    // the time, jury 3 after two thirds.
    auto marking = [](int jury) {
        QStringList lines;
        for (int round = 0; round < 8; ++round)
            for (int row = 1; row <= 4; ++row)
                lines << QStringLiteral("row %1").arg(row) << "key Q"
                      << QStringLiteral("wait %1").arg(250 + 50 * jury) << "key 0"
                      << QStringLiteral("wait %1").arg(250 + 50 * jury);
        return lines;
    };
    int killed[3] = {0, 0, 0};
    QMap<int, qint64> killedAt; // jury -> wall-clock ms
    QStringList oldLogs[3];
    QElapsedTimer venue;
    venue.start();
    int nextRestart = 2;
    while (venue.elapsed() < qint64(seconds) * 1000) {
        if (nextRestart <= 3 && venue.elapsed() > qint64(seconds) * 1000 * (nextRestart - 1) / 3) {
            const int jury = nextRestart++;
            killedAt.insert(jury, QDateTime::currentMSecsSinceEpoch());
            killedOnWire.insert(jury, wire.datagrams().size());
            m_stations[jury - 1]->kill();
            ++killed[jury - 1];
            // Its log of the run that ended stays for the count.
            const QString log = stationLog(jury);
            const QString kept = log + QStringLiteral(".run%1").arg(killed[jury - 1]);
            QVERIFY(QFile::rename(log, kept));
            oldLogs[jury - 1] << kept;
            QVERIFY2(startStation(jury, {"answer Ja"}),
                     qPrintable(QStringLiteral("jury %1 did not start again").arg(jury)));
        }
        // A new round once a jury's last one is through.
        for (int jury = 1; jury <= 3; ++jury) {
            DriverProcess &s = *m_stations[jury - 1];
            const int cleared =
                s.matching([](const QJsonObject &e) {
                     return text(e, "event") == "ok" && text(e, "command") == QLatin1String("key 0");
                 }).size();
            const int rounds = s.property("rounds").toInt();
            if (cleared >= rounds * 32) {
                s.setProperty("rounds", rounds + 1);
                s.send(marking(jury));
            }
        }
        waitUntil([] { return false; }, 500);
    }

    // Everything in flight arrives, then the figures.
    for (int jury = 1; jury <= 3; ++jury)
        QVERIFY(station(jury, {"wait 100"}, 120000));
    QVERIFY(waitUntil([&] {
        if (chiefSettled(everyone))
            return true;
        QTest::qWait(300);
        return false;
    }));
    waitUntil([] { return false; }, 3000);

    // Restarts the chief announced, against the real ones.
    const QJsonArray restarted = chiefState().value("restarted").toArray();
    QStringList announced;
    for (int i = restartedBefore.size(); i < restarted.size(); ++i)
        announced << restarted.at(i).toString();
    qInfo("%d of %d datagrams held 20-60 ms (worst lag of the relay %d ms) in %d s", relay.held(),
          wire.datagrams().size(), relay.worstLagMs(), seconds);
    qInfo("restarts announced by the chief: %d (%s), real: 2 (2.1.2, 2.1.3)", int(announced.size()),
          qPrintable(announced.join(QLatin1String(", "))));

    // The competition sent to each jury meanwhile: due at the greeting of
    // each real restart and for each request of the jury.
    QStringList competitionMismatch;
    int competitionsSent = 0, competitionsDue = 0;
    for (int jury = 1; jury <= 3; ++jury) {
        const int sent = competitionsTo(jury) - competitionsBefore[jury - 1];
        const int due = killed[jury - 1] + requestsOf(jury, runFrom);
        competitionsSent += sent;
        competitionsDue += due;
        if (sent != due)
            competitionMismatch << QStringLiteral("jury %1: %2 sent, %3 due").arg(jury).arg(sent).arg(due);
    }
    qInfo("competition (4/1) sent to the juries: %d, due: %d", competitionsSent, competitionsDue);

    // Queue alarms and double deliveries in every program's log. A DATA
    // packet taken is logged with its number and sender; a killed sender's
    // new run begins with its packet 1.
    const QRegularExpression taken(QStringLiteral("data #(\\d+) received from (\\S+) "));
    const QRegularExpression anew(QStringLiteral("\\): (\\S+) started anew"));
    QStringList alarms, twice, restartLines;
    int deliveries = 0;
    auto scan = [&](const QString &receiver, const QStringList &lines, const QList<qint64> &wallMs) {
        QMap<QString, QMap<QString, int>> seen; // sender run -> number -> its line
        QSet<QString> newRuns;                  // the senders whose new run began
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.contains(QLatin1String("permanent voll")))
                alarms << receiver + ": " + line.trimmed();
            const QRegularExpressionMatch m = taken.match(line);
            if (m.hasMatch()) {
                ++deliveries;
                QString run = m.captured(2);
                const int jury = run.startsWith(QLatin1String("jury")) ? run.mid(4, 1).toInt() : 0;
                // The new run of a jury begins with its packet 1 taken after
                // its kill; packets of the old run may still come in flight.
                if (!wallMs.isEmpty() && killedAt.contains(jury) && wallMs.at(i) > killedAt.value(jury) &&
                    m.captured(1) == QLatin1String("1"))
                    newRuns.insert(run);
                if (newRuns.contains(run))
                    run += QLatin1String("/new");
                if (seen[run].contains(m.captured(1))) {
                    const int first = seen[run].value(m.captured(1));
                    twice << QStringLiteral("%1 took #%2 of %3 twice (lines %4 and %5%6)")
                                 .arg(receiver, m.captured(1), run)
                                 .arg(first)
                                 .arg(i)
                                 .arg(wallMs.isEmpty() ? QString()
                                                       : QStringLiteral(", %1 ms apart")
                                                             .arg(wallMs.at(i) - wallMs.at(first)));
                    continue;
                }
                seen[run].insert(m.captured(1), i);
            }
            const QRegularExpressionMatch a = anew.match(line);
            if (a.hasMatch())
                restartLines << receiver + ": " + a.captured(1);
        }
    };
    {
        QStringList lines;
        QList<qint64> at;
        for (const QJsonObject &e : m_chief->events())
            if (text(e, "event") == QLatin1String("log")) {
                lines << text(e, "text");
                at << qint64(e.value("ms").toDouble());
            }
        scan(QStringLiteral("chief"), lines, at);
    }
    for (int jury = 1; jury <= 3; ++jury) {
        QStringList logs = oldLogs[jury - 1];
        logs << stationLog(jury);
        for (const QString &log : logs) {
            QFile f(log);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(log));
            scan(QStringLiteral("jury %1").arg(jury), QString::fromUtf8(f.readAll()).split('\n'), {});
        }
    }
    {
        QFile err(folder(QStringLiteral("display")) + "/stderr.txt");
        QVERIFY(err.open(QIODevice::ReadOnly));
        scan(QStringLiteral("display"), QString::fromUtf8(err.readAll()).split('\n'), {});
    }
    qInfo("queue alarms: %d; messages taken: %d, of them twice: %d", int(alarms.size()), deliveries,
          int(twice.size()));
    qInfo("starts taken in the logs: %d (%s)", int(restartLines.size()),
          qPrintable(restartLines.mid(0, 20).join(QLatin1String(", "))));

    QVERIFY2(relay.held() >= seconds / 2, "the relay held next to nothing");
    QCOMPARE(announced, (QStringList{"2.1.2", "2.1.3"}));
    QVERIFY2(competitionMismatch.isEmpty(), qPrintable(competitionMismatch.join(QLatin1String("; "))));
    QVERIFY2(alarms.isEmpty(), qPrintable(alarms.mid(0, 5).join('\n')));
    // The logs name every message taken: without them nothing above counts.
    QVERIFY2(deliveries > 100, qPrintable(QString::number(deliveries)));
    QVERIFY2(twice.isEmpty(), qPrintable(twice.mid(0, 10).join('\n')));
    for (const QString &line : restartLines)
        QVERIFY2(line.endsWith(QLatin1String("jury2-pc")) || line.endsWith(QLatin1String("jury3-pc")),
                 qPrintable(line));
}

void TestVenueReorder::displayRestartNearWrap_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("byData");
    // Met by its heartbeat alone, its PINGs lost and no DATA sent, the new
    // run near the wrap cannot be told from the old one going on (the
    // README names this limit): no rows for it.
    QTest::newRow("at 62,000, met by its DATA 1") << 62000 << true;
    QTest::newRow("at 64,000, met by its DATA 1") << 64000 << true;
    QTest::newRow("at 65,535, met by its DATA 1") << 65535 << true;
}

// A display (scripted, speaking as one) whose transport's counter stood at
// `position` is started again, its start PINGs lost: the chief meets its new
// run by its heartbeat or by its DATA 1 (a request for the result list, as
// its first run's DATA 1 was), announces the start once, greets it with the
// records it greets a display with and answers the new run's request.
void TestVenueReorder::displayRestartNearWrap()
{
    TAVIX_REQUIRE_TOOL("unshare");
    QFETCH(int, position);
    QFETCH(bool, byData);
    m_prefix = QStringLiteral("wrap-%1-%2/").arg(position).arg(byData);
    QVERIFY(startChief());
    FakePeer display;
    QVERIFY(display.openLoopback());
    const QByteArray host = "screen-pc";
    // Its transport's run age, which every datagram but a PING or DATA
    // carries: past the field's end in the first run, which ran for hours;
    // in the new one from its start 700 ms before its first datagram heard.
    QElapsedTimer newRun;
    auto withAge = [&](PeerPacket p) {
        p.age = newRun.isValid() ? quint16(qMin<qint64>(0xFFFF, 700 + newRun.elapsed())) : quint16(0xFFFF);
        return p;
    };
    // The display acknowledges every DATA of the chief, as its transport does.
    connect(&display, &FakePeer::received, this, [&](const PeerDatagram &d) {
        if (d.isValidHeader() && d.kind() == DATA && d.srcAddr() == 0x11 && d.dstAddr() == 0x41)
            display.send(withAge(FakePeer::packet(ACK, d.seq(), 0x41, 0, 0x11, 0, host)));
    });
    auto recordsFrom = [&](int from) {
        QVector<PeerDatagram> out;
        const QVector<PeerDatagram> &all = display.datagrams();
        for (int i = from; i < all.size(); ++i)
            if (all.at(i).isValidHeader() && all.at(i).kind() == DATA && all.at(i).srcAddr() == 0x11 &&
                all.at(i).dstAddr() == 0x41)
                out << all.at(i);
        return out;
    };
    auto kinds = [](const QVector<PeerDatagram> &records) {
        QSet<QString> out;
        for (const PeerDatagram &d : records)
            out.insert(kindOf(d));
        return out;
    };
    auto ping = [&](qint64 stamp) {
        char field[TavixNet::HostNameSize] = {};
        std::memcpy(field, host.constData(), size_t(host.size()));
        PingPayload payload;
        TavixNet::fillPingPayload(&payload, stamp, field);
        return QByteArray(reinterpret_cast<const char *>(&payload), int(sizeof payload));
    };
    // Its heartbeat: a PONG of its own clock and host, address field 0.
    auto heartbeat = [&] {
        return withAge(FakePeer::packet(PONG, 0, 0x41, 0, 0, 0, host,
                                        ping(QDateTime::currentMSecsSinceEpoch()) + QByteArray(4, '\0')));
    };
    // A request for the result list (3/3).
    auto request = [&](quint32 seq) {
        return FakePeer::packet(DATA, seq, 0x41, 0, 0x11, 0, host, QByteArray::fromHex("03030000"));
    };
    // The chief's acknowledgement of a request sent from datagram `from` on.
    auto acknowledged = [&](quint32 seq, int from) {
        const QVector<PeerDatagram> &all = display.datagrams();
        for (int i = from; i < all.size(); ++i)
            if (all.at(i).isValidHeader() && all.at(i).kind() == ACK && all.at(i).srcAddr() == 0x11 &&
                all.at(i).dstAddr() == 0x41 && all.at(i).seq() == seq)
                return true;
        return false;
    };
    // Its first run: the chief, started later, meets it by its heartbeat;
    // it asks twice for the result list; its counter ends at `position`.
    display.setCounter(quint16(position - 40));
    QVERIFY(display.send(heartbeat()));
    QVERIFY2(waitUntil([&] { return recordsFrom(0).size() >= 3; }), "the chief never greeted the display");
    for (quint32 seq : {1u, 2u}) {
        const int from = display.datagrams().size();
        QVERIFY(display.send(request(seq)));
        QVERIFY(waitUntil([&] { return acknowledged(seq, from); }, 30000));
    }
    waitUntil([] { return false; }, 2000);
    // A display is greeted with the result list (2/5), the clock (1/1, 1/2),
    // the light (2/3) and the pause (2/8).
    const QSet<QString> greeting{"2/5", "1/1", "1/2", "2/3", "2/8"};
    QVERIFY(kinds(recordsFrom(0)).contains(greeting));
    QVERIFY2(display.nextCounter() < position, "the first run sent more than it should");
    display.setCounter(quint16(position));
    QVERIFY(display.send(heartbeat()));
    waitUntil([] { return false; }, 500);
    QCOMPARE(chiefState().value("restarted").toArray().size(), 0);

    // Its new run: PINGs 0 and 1 lost, then its heartbeat, or its DATA 1
    // (the same request, numbered 1 again) sent again until acknowledged as
    // its transport does, and then its heartbeat.
    const int mark = display.datagrams().size();
    newRun.start();
    display.setCounter(2);
    if (byData) {
        for (int attempt = 0; attempt < 8 && !acknowledged(1, mark); ++attempt) {
            PeerPacket data = request(1);
            data.age = quint16(attempt * 1000); // since its first transmission
            QVERIFY(display.send(data));
            waitUntil([&] { return acknowledged(1, mark); }, 1000);
        }
    }
    QVERIFY(display.send(heartbeat()));
    // (A loaded machine may take seconds; the old rule never greeted it.)
    // The request of the new run is answered with a result list of its own.
    const int lists = byData ? 2 : 1;
    auto done = [&] {
        const QVector<PeerDatagram> records = recordsFrom(mark);
        return kinds(records).contains(greeting) &&
               std::count_if(records.begin(), records.end(), [](const PeerDatagram &d) {
                   return kindOf(d) == QLatin1String("2/5");
               }) >= lists;
    };
    const bool greeted = waitUntil(done, 20000);
    const QJsonArray restarted = chiefState().value("restarted").toArray();
    QStringList sent;
    for (const PeerDatagram &d : recordsFrom(mark))
        sent << kindOf(d);
    qInfo("records sent to the display after its new start: %d (%s), restarts announced: %d",
          int(sent.size()), qPrintable(sent.join(' ')), int(restarted.size()));
    QVERIFY2(greeted, qPrintable(QStringLiteral("the chief did not greet the display's new run%1")
                                     .arg(byData ? QStringLiteral(" and answer its request") : QString())));
    QCOMPARE(restarted.size(), 1);
    QCOMPARE(restarted.at(0).toString(), QStringLiteral("4.1.0"));
}

// A host of the venue network sends one datagram from its own address with
// the display's header: a DATA to nobody, its number 1,000 and its counter
// 30,000 ahead. The display's next 50 requests all reach the chief, once
// each, and its transport gives none up.
void TestVenueReorder::forgedCounterFarAhead()
{
    TAVIX_REQUIRE_TOOL("unshare");
    m_prefix = QStringLiteral("forged/");
    QVERIFY(startChief());
    FakePeer wire;
    QVERIFY(wire.openLoopback());
    QVERIFY(startPeer(m_display, QStringLiteral("display"), QStringLiteral("4 1 0")));
    QVERIFY(waitUntil([&] {
        if (chiefSettled({"4.1.0"}))
            return true;
        QTest::qWait(300);
        return false;
    }));
    // The chief greeted the display: it has its address.
    QVERIFY(waitUntil([&] {
        return !m_display
                    ->matching([](const QJsonObject &e) { return text(e, "from") == QLatin1String("1.1.0"); })
                    .isEmpty();
    }));
    auto requestsTaken = [&] {
        return m_chief
            ->matching([](const QJsonObject &e) {
                return text(e, "event") == "log" &&
                       text(e, "text").contains(QLatin1String("received from display-pc"));
            })
            .size();
    };
    m_display->send(QStringLiteral("raw 1 1 0 03030000"));
    QVERIFY(waitUntil([&] { return requestsTaken() == 1; }, 30000));
    waitUntil([] { return false; }, 1000);

    // The display's newest datagram, as the other host saw it.
    PeerDatagram last;
    for (const PeerDatagram &d : wire.datagrams())
        if (d.isValidHeader() && d.srcAddr() == 0x41)
            last = d;
    QVERIFY(last.isValidHeader());
    PeerPacket forged = FakePeer::packet(DATA, last.seq() + 1000, 0x41, 0, 0x71, 0, "display-pc",
                                         QByteArray::fromHex("03030000"), (last.counter() + 30000) & 0xffff);
    const QByteArray bytes = wire.build(forged);
    const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(other >= 0);
    const int one = 1;
    setsockopt(other, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &own.sin_addr);
    QVERIFY(::bind(other, reinterpret_cast<sockaddr *>(&own), sizeof own) == 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(TavixNet::Port);
    inet_pton(AF_INET, TavixNet::LoopbackBroadcast, &to.sin_addr);
    const ssize_t written = ::sendto(other, bytes.constData(), size_t(bytes.size()), 0,
                                     reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(other);
    QCOMPARE(int(written), bytes.size());

    for (int i = 0; i < 50; ++i) {
        m_display->send(QStringLiteral("raw 1 1 0 03030000"));
        m_display->send(QStringLiteral("wait 100"));
    }
    const bool all = waitUntil([&] { return requestsTaken() >= 51; });
    waitUntil([] { return false; }, 1000);
    const int from = m_display->events().size();
    m_display->send(QStringLiteral("traffic"));
    const QJsonObject traffic =
        m_display->waitFor([](const QJsonObject &e) { return text(e, "event") == "traffic"; }, 5000, from);
    qInfo("requests taken by the chief after the forged datagram: %d of 50; given up by the display: %d",
          requestsTaken() - 1, traffic.value("dropped").toInt());
    QVERIFY(all);
    QCOMPARE(requestsTaken(), 51);
    QCOMPARE(traffic.value("dropped").toInt(), 0);
}

TAVIX_TEST_MAIN(TestVenueReorder)
#include "tst_venuereorder.moc"
