#include "datagramrun.h"
#include "fakepeer.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>
#include <queue>
#include <set>

// A generated venue against the real transport of a chief: stations
// modelled as their transports behave (a counter per datagram from 0 at each
// start, a PING at the start repeated until the chief answers it, its own
// answer to it, heartbeats with their clock, answers to other stations,
// ACKs, DATA one at a time resent every 200 ms at most 11 times, the age 0
// outside DATA and PING repeats; some write the wire as the previous build
// does: every PING with the age 0, none repeated), restarted at counters
// near 0, 30,000, 61,440-65,535 and past the wrap, their start PINGs lost
// in some runs, one card of two silent for up to 40,000 datagrams, clocks
// set back by 2 s to an hour, a PING repeat just before the heartbeat that
// follows the step, a station met only briefly (its first run under way at
// a counter of 40-880 when the chief started, its PINGs lost, no heartbeat
// in it: only its answers, ACKs and DATA heard) and started again below
// that run's newest counter; the network between them delays each datagram
// by up to 200 ms on each card (so it reorders them), loses 30 % and copies
// 5 %; hosts written with a station's header send datagrams of their own,
// some of them runs of heartbeats each 200-250 counters ahead of the
// station, DATA for the chief at the station's next counters with its next
// number, and a verbatim copy of a station's datagram followed by DATA
// numbered 1.
// Everything runs on a simulated clock: the datagrams go through real
// loopback sockets (each card and each other host its own 127.x
// address) in the order the model's network delivers them, and the chief's
// ACKs and answers go back through it.
//
// What must hold: each message of a run is delivered once at most, in the
// order of its numbers, and every message whose ACK came back was
// delivered; each start after one the chief heard is announced once, while
// the new run goes on (only where one of the two runs sent at most 16
// datagrams, the chief heard no PING of one of them and no DATA number it
// took in the old run came again in the new one may it go unannounced),
// and a new run whose DATA number the chief took in the old run has that
// packet delivered; nothing else is announced, added or lost. The seeds
// are fixed: a failure names its seed and what went wrong.
class TestNetModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void venue_data();
    void venue();
};

namespace {
constexpr quint8 ChiefAddr = 0x11;
constexpr qint64 WallBase = 1767225600000; // 2026-01-01 00:00 UTC
constexpr int Jitter = 200;
// The first DATA numbers of a run the chief keeps with their payloads.
constexpr int TakenKept = 64;

QByteArray pingPayload(qint64 ms, const QByteArray &host)
{
    char field[TavixNet::HostNameSize] = {};
    std::memcpy(field, host.constData(), size_t(qMin(59, host.size())));
    PingPayload ping;
    TavixNet::fillPingPayload(&ping, ms, field);
    return QByteArray(reinterpret_cast<const char *>(&ping), int(sizeof(ping)));
}

QByteArray littleEndian(quint32 v)
{
    return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff) + char((v >> 16) & 0xff) + char(v >> 24);
}

// One run of a station as the chief saw it.
struct RunRecord
{
    qint64 startAt = 0;
    qint64 endAt = -1; // -1 while it runs
    qint64 firstHeardAt = -1;
    quint16 firstCounter = 0;
    quint16 endCounter = 0;
    bool pingsLost = false;
    bool pingHeard = false;
    qint64 lastPingHeardAt = -1;
    qint64 stamp = 0; // of its PINGs
    int length = 0;
    std::set<quint32> sent, acked, delivered;
    // The numbers of its DATA for the chief that reached the chief.
    std::set<quint32> arrived;
    QVector<quint32> deliveries;
};

// A packet the chief delivered: of which run, its number and when.
struct Taken
{
    int run;
    quint32 seq;
    qint64 at;
};

struct Message
{
    quint32 seq = 0;
    bool forChief = false;
    QByteArray payload;
    qint64 queuedAt = 0;
    int transmissions = 0;
    int needed = 0; // for another station: the transmission its ACK follows
    qint64 nextAt = 0;
};

struct Station
{
    int index = 0;
    quint8 addr = 0;
    QByteArray host;
    std::vector<std::shared_ptr<FakePeer>> cards; // each sends from an address of its own
    bool partsWire = false; // every PING with the age 0, and no PING repeated
    bool sendsData = true; // displays and information terminals send none
    int interval = 5000;
    qint64 clockOffset = 0; // of its wall clock
    qint64 clockStepAt = -1;
    int clockStepRun = -1; // the step comes just after this run's start
    bool stepTold = false;
    QByteArray lastSent; // its last datagram
    // the plan: start counter and length in datagrams of each run
    QVector<QPair<int, int>> plan;
    int burst = 0; // datagrams of the long run sent fast, one card silent
    bool brief = false; // its first run met only briefly: PINGs lost, no heartbeat, DATA for the chief first
    // the current run
    int run = -1;
    bool alive = false;
    qint64 restartAt = 0;
    quint16 counter = 0;
    int left = 0;
    qint64 runStart = 0;
    qint64 stamp = 0;
    bool pingsLost = false;
    bool greeted = false;
    qint64 firstPingAt = 0, nextPingAt = 0, lastPingAt = 0;
    int pingStep = 1000;
    qint64 nextBeatAt = 0, nextFillAt = 0, nextMessageAt = 0;
    quint32 seq = 0;
    bool busy = false;
    Message message;
    int silentCard = -1, silentLeft = 0;
    QVector<RunRecord> runs;
    QVector<Taken> taken; // every packet of it the chief delivered, in order

    qint64 wall(qint64 now) const { return WallBase + now + (clockStepAt >= 0 && now >= clockStepAt ? clockOffset : 0); }
};

struct InFlight
{
    qint64 at;
    quint64 order;
    std::shared_ptr<FakePeer> from;
    QByteArray bytes;
    int station; // -1 for another host
    int run;
    bool operator<(const InFlight &o) const { return at != o.at ? at > o.at : order > o.order; }
};

// What goes back to a station: an ACK of a number, or the chief's answer to a stamp.
struct Reply
{
    qint64 at;
    quint64 order;
    int station;
    bool ack;
    quint64 value;
    bool operator<(const Reply &o) const { return at != o.at ? at > o.at : order > o.order; }
};

class Venue
{
public:
    Venue(quint32 seed, bool longSilence, bool briefMeeting)
        : rng(seed), m_longSilence(longSilence), m_briefMeeting(briefMeeting)
    {
    }

    QRandomGenerator rng;
    std::vector<Station> stations;
    std::priority_queue<InFlight> wire;
    std::priority_queue<Reply> replies;
    quint64 order = 0;
    qint64 now = 0;
    FakePeer builder;
    std::shared_ptr<FakePeer> foreignHost;
    int foreignSent = 0, datagrams = 0, copies = 0;
    bool m_longSilence;
    bool m_briefMeeting;

    bool chance(double p) { return rng.generateDouble() < p; }
    int between(int lo, int hi) { return lo + int(rng.bounded(quint32(hi - lo + 1))); }

    void setUp()
    {
        const quint8 addrs[] = {0x21, 0x22, 0x30, 0x41, 0x51, 0x23};
        const int count = between(3, 5);
        for (int i = 0; i < count; ++i) {
            Station st;
            st.index = i;
            st.addr = addrs[i];
            st.host = "station" + QByteArray::number(i) + "-pc";
            st.interval = 5000 + 500 * (st.addr >> 4) + 100 * (st.addr & 15);
            st.sendsData = (st.addr >> 4) != AppAnzeige && (st.addr >> 4) != AppInfoTerm;
            const int cards = (m_longSilence && i == 0) || chance(0.4) ? 2 : 1;
            for (int c = 0; c < cards; ++c) {
                st.cards.push_back(std::make_shared<FakePeer>());
                opened = st.cards.back()->openSender(QStringLiteral("127.0.%1.%2").arg(c + 1).arg(i + 1)) && opened;
            }
            st.partsWire = chance(0.3);
            if (chance(0.25)) {
                const int offsets[] = {-2000, -60000, -3600000};
                st.clockOffset = offsets[between(0, 2)];
                st.clockStepRun = between(0, 2);
            }
            // The first run was under way when the chief started, at one of
            // the counters that matter; each later one starts at 0.
            const int kind = between(0, 3);
            const int first = kind == 0 ? between(0, 4) : kind == 1 ? between(29900, 30000)
                                    : kind == 2 ? between(61300, 65300) : between(65440, 65520);
            st.plan << qMakePair(first, kind == 0 ? between(8, 16) : between(60, 250));
            const int runs = between(2, 3);
            for (int r = 0; r < runs; ++r) {
                const int length = chance(0.35) ? between(2, 16) : between(40, 400);
                st.plan << qMakePair(0, length);
            }
            stations.push_back(st);
        }
        // One long run: a card silent while tens of thousands go over the other.
        if (m_longSilence) {
            Station &st = stations.front();
            st.burst = between(30000, 40000);
            st.plan[1].second += st.burst;
        }
        // A jury met only briefly: its first run was under way at a counter
        // of 40-880 when the chief started and sends it DATA first, its
        // PINGs are lost, and it is too short for a heartbeat or a clock
        // step; its next run counts from 0 below that run's newest.
        if (m_briefMeeting) {
            Station &st = stations.front();
            st.brief = true;
            st.plan[0] = qMakePair(between(40, 880), between(8, 16));
            st.clockOffset = 0;
            st.clockStepRun = -1;
        }
    }
    bool opened = true;

    void schedule(Station &st, const QByteArray &bytes, bool isPing)
    {
        ++datagrams;
        for (int c = 0; c < int(st.cards.size()); ++c) {
            if (c == st.silentCard && st.silentLeft > 0)
                continue;
            if (isPing && st.pingsLost)
                continue;
            if (chance(0.3))
                continue;
            wire.push(InFlight{now + between(0, Jitter), order++, st.cards.at(size_t(c)), bytes, st.index, st.run});
            if (chance(0.05)) {
                ++copies;
                wire.push(InFlight{now + between(0, Jitter), order++, st.cards.at(size_t(c)), bytes, st.index, st.run});
            }
        }
        if (st.silentLeft > 0)
            --st.silentLeft;
        st.runs[st.run].endCounter = quint16(st.counter - 1);
        if (--st.left <= 0) {
            st.alive = false;
            st.runs[st.run].endAt = now;
            st.restartAt = now + between(1200, 3000);
        }
    }

    void emitPacket(Station &st, PeerPacket p)
    {
        p.srcAddr = st.addr;
        p.host = st.host;
        p.counter = st.counter++;
        if (p.kind != DATA && (p.kind != PING || st.partsWire))
            p.age = 0;
        st.lastSent = builder.build(p);
        schedule(st, st.lastSent, p.kind == PING);
    }

    void ping(Station &st)
    {
        PeerPacket p = FakePeer::packet(PING, 0, st.addr, 0, 0, 0, st.host, pingPayload(st.stamp, st.host));
        p.age = quint16(qMin<qint64>(now - st.firstPingAt, 0xFFFF));
        st.lastPingAt = now;
        emitPacket(st, p);
        // It hears its own PING over loopback and answers it.
        if (st.alive)
            emitPacket(st, FakePeer::packet(PONG, 0, st.addr, 0, 0, 0, st.host,
                                            pingPayload(st.stamp, st.host) + littleEndian(0x7f000001)));
    }

    void start(Station &st)
    {
        ++st.run;
        st.alive = true;
        st.counter = quint16(st.plan.at(st.run).first);
        st.left = st.plan.at(st.run).second;
        st.runStart = now;
        st.stamp = st.wall(now);
        // Its start PINGs lost (the first and every repeat), unless the
        // run before was too short to tell it by (see below).
        st.pingsLost =
            (st.brief && st.run == 0) || (st.run > 0 && st.plan.at(st.run - 1).second > 16 && chance(0.3));
        st.greeted = false;
        st.seq = 0;
        st.busy = false;
        st.silentCard = -1;
        st.silentLeft = 0;
        RunRecord record;
        record.startAt = now;
        record.pingsLost = st.pingsLost;
        record.stamp = st.stamp;
        record.length = st.left;
        st.runs << record;
        st.firstPingAt = now;
        st.pingStep = 1000;
        st.nextPingAt = now + 1000;
        st.nextBeatAt = now + st.interval;
        st.nextFillAt = now + between(20, 200);
        st.nextMessageAt = now + between(100, 800);
        if (st.run == st.clockStepRun && st.clockStepAt < 0)
            st.clockStepAt = now + between(100, 900);
        if (st.burst > 0 && st.run == 1) {
            st.silentCard = st.cards.size() > 1 ? 1 : -1;
            st.silentLeft = st.burst;
        }
        ping(st);
    }

    void act(Station &st)
    {
        if (!st.alive) {
            if (st.run + 1 < st.plan.size() && now >= st.restartAt)
                start(st);
            return;
        }
        // The clock set back: a PING repeat, then the heartbeat of the
        // stepped clock right after it.
        if (st.clockStepAt >= 0 && now >= st.clockStepAt && !st.stepTold) {
            st.stepTold = true;
            if (!st.greeted && !st.partsWire)
                ping(st);
            if (st.alive)
                emitPacket(st, FakePeer::packet(PONG, 0, st.addr, 0, 0, 0, st.host,
                                                pingPayload(st.wall(now), st.host) + littleEndian(0)));
        }
        if (!st.alive)
            return;
        if (!st.greeted && !st.partsWire && now >= st.nextPingAt && now - st.firstPingAt <= 26000) {
            ping(st);
            st.pingStep = qMin(st.pingStep * 2, 8000);
            st.nextPingAt = now + st.pingStep;
        }
        if (st.alive && now >= st.nextBeatAt) {
            st.nextBeatAt += st.interval;
            PeerPacket p = FakePeer::packet(PONG, 0, st.addr, 0, 0, 0, st.host,
                                            pingPayload(st.wall(now), st.host) + littleEndian(0));
            emitPacket(st, p);
        }
        // Answers to other stations' PINGs and ACKs of their DATA; fast
        // while the long run's burst lasts.
        while (st.alive && now >= st.nextFillAt) {
            const bool fast = st.silentLeft > 0;
            st.nextFillAt += fast ? 1 : between(20, 300);
            if (chance(0.5))
                emitPacket(st, FakePeer::packet(PONG, 0, st.addr, 0, 0, 0, st.host,
                                                pingPayload(WallBase + between(0, 100000), "other-pc") +
                                                    littleEndian(0x7f000009)));
            else
                emitPacket(st, FakePeer::packet(ACK, quint32(between(1, 500)), st.addr, 0, 0x2f, 1, st.host));
        }
        if (st.alive && st.sendsData && !st.busy && now >= st.nextMessageAt) {
            Message &m = st.message;
            m = Message();
            m.seq = ++st.seq;
            m.forChief = (st.brief && st.run == 0 && m.seq == 1) || chance(0.6);
            m.payload = "s" + QByteArray::number(st.index) + " r" + QByteArray::number(st.run) + " m" +
                        QByteArray::number(m.seq);
            m.queuedAt = now;
            m.needed = between(1, 3);
            m.nextAt = now;
            st.busy = true;
            if (m.forChief)
                st.runs[st.run].sent.insert(m.seq);
        }
        if (st.alive && st.busy && now >= st.message.nextAt) {
            Message &m = st.message;
            if (m.transmissions == 11 || (!m.forChief && m.transmissions == m.needed)) {
                st.busy = false;
                st.nextMessageAt = now + between(50, 1500);
                return;
            }
            // A receiver that has not answered the start PING gets it first.
            if (m.forChief && !st.greeted && !st.partsWire &&
                (now - st.firstPingAt <= 26000 || now - st.lastPingAt >= 5000))
                ping(st);
            if (!st.alive)
                return;
            PeerPacket p = FakePeer::packet(DATA, m.seq, st.addr, 0, m.forChief ? ChiefAddr : 0x2f,
                                            m.forChief ? 0 : 1, st.host, m.payload);
            p.age = quint16(qMin<qint64>(now - m.queuedAt, 0xFFFF));
            ++m.transmissions;
            m.nextAt = now + 200;
            emitPacket(st, p);
        }
    }

    // Datagrams of a station's header from another host: a DATA for no
    // station 30,000 counters and 1,000 numbers ahead, a heartbeat or an
    // answer at any counter, a PING of another stamp near its counter, an
    // ACK, a run of heartbeats each 200-250 counters further on, DATA for
    // the chief at the station's next counters with its next number, or a
    // verbatim copy of its last datagram and then DATA numbered 1.
    void foreign(Station &st)
    {
        const int n = ++foreignSent;
        // Each from an address of its own.
        foreignHost = std::make_shared<FakePeer>();
        foreignHost->openSender(QStringLiteral("127.0.%1.%2").arg(10 + n / 200).arg(1 + n % 200));
        QVector<QByteArray> datagrams;
        PeerPacket p;
        switch (between(0, 6)) {
        case 0:
            p = FakePeer::packet(DATA, st.seq + 1000, st.addr, 0, 0x7e, 0, st.host, "forged");
            p.counter = quint16(st.counter + 30000);
            break;
        case 1:
            p = FakePeer::packet(PONG, 0, st.addr, 0, 0, 0, st.host,
                                 pingPayload(WallBase + between(0, 10000000), st.host) + littleEndian(0));
            p.counter = int(rng.bounded(65536u));
            p.age = quint16(rng.bounded(65536u));
            break;
        case 2:
            p = FakePeer::packet(PING, 0, st.addr, 0, 0, 0, st.host, pingPayload(st.wall(now) + 77, st.host));
            p.counter = quint16(st.counter + between(-20, 20));
            break;
        case 3:
            p = FakePeer::packet(ACK, 5, st.addr, 0, 0x2f, 1, st.host);
            p.counter = quint16(st.counter + between(-300, 300));
            p.age = quint16(rng.bounded(65536u));
            break;
        case 4: {
            int ahead = 0;
            for (int i = between(5, 8); i > 0; --i) {
                ahead += between(200, 250);
                PeerPacket beat = FakePeer::packet(PONG, 0, st.addr, 0, 0, 0, st.host,
                                                   pingPayload(st.wall(now) + ahead, st.host) + littleEndian(0));
                beat.counter = quint16(st.counter + ahead);
                datagrams << builder.build(beat);
            }
            break;
        }
        case 5:
            for (int k = 1; k <= 3; ++k) {
                PeerPacket data = FakePeer::packet(DATA, st.seq + 1, st.addr, 0, ChiefAddr, 0, st.host, "forged next");
                data.counter = quint16(st.counter + 4 + k);
                datagrams << builder.build(data);
            }
            break;
        default: {
            datagrams << st.lastSent;
            PeerPacket data = FakePeer::packet(DATA, 1, st.addr, 0, ChiefAddr, 0, st.host, "forged first");
            data.counter = quint16(st.counter + 2);
            datagrams << builder.build(data);
            break;
        }
        }
        if (datagrams.isEmpty())
            datagrams << builder.build(p);
        for (const QByteArray &d : datagrams)
            wire.push(InFlight{now + between(0, Jitter), order++, foreignHost, d, -1, -1});
    }

    bool done() const
    {
        for (const Station &st : stations)
            if (st.alive || st.run + 1 < st.plan.size())
                return false;
        return true;
    }
};
} // namespace

void TestNetModel::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // The transport's lines for every datagram: hundreds of thousands here.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestNetModel::venue_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("longSilence");
    QTest::addColumn<bool>("briefMeeting");
    for (quint32 seed = 1; seed <= 100; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false << false;
    for (quint32 seed = 1001; seed <= 1008; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1, a card silent for 30,000-40,000 datagrams").arg(seed)))
            << seed << true << false;
    for (quint32 seed = 2001; seed <= 2030; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1, a jury met only briefly").arg(seed)))
            << seed << false << true;
}

void TestNetModel::venue()
{
    QFETCH(quint32, seed);
    QFETCH(bool, longSilence);
    QFETCH(bool, briefMeeting);
    Venue v(seed, longSilence, briefMeeting);
    v.setUp();

    qint64 simMs = 0;
    TavixNetIo chief(1, 1, 0);
    chief.setMonotonicClock([&simMs] { return 100000000 + simMs; });
    chief.setClock([&simMs] { return (WallBase + simMs) / 1000; });
    const QByteArray chiefHost = chief.ownHostName().toUtf8();
    std::map<QByteArray, int> byHost;
    for (const Station &st : v.stations)
        byHost[st.host] = st.index;
    std::map<int, QVector<qint64>> announced;
    std::map<int, int> added, lost;
    connect(&chief, &TavixNetIo::appRestarted, this, [&](const AppLocation &loc) {
        const auto it = byHost.find(QByteArray(loc.host));
        announced[it == byHost.end() ? -1 : it->second] << simMs;
        chief.setProperty("announced", chief.property("announced").toInt() + 1);
    });
    connect(&chief, &TavixNetIo::newApp, this, [&](const AppLocation &loc) {
        const auto it = byHost.find(QByteArray(loc.host));
        if (it != byHost.end())
            ++added[it->second];
    });
    connect(&chief, &TavixNetIo::appLost, this, [&](const AppLocation &loc) {
        // A station whose last run ended goes after its silence.
        const auto it = byHost.find(QByteArray(loc.host));
        if (it != byHost.end() && (v.stations.at(size_t(it->second)).alive ||
                                   v.stations.at(size_t(it->second)).runs.last().endAt > simMs - 20000))
            ++lost[it->second];
    });
    QStringList strays;
    connect(&chief, &TavixNetIo::dataReceived, this, [&](const void *data, int size, TavixAddress &) {
        const QList<QByteArray> parts = QByteArray(static_cast<const char *>(data), size).split(' ');
        if (parts.size() != 3) {
            strays << QString::fromLatin1(QByteArray(static_cast<const char *>(data), size));
            return;
        }
        Station &st = v.stations.at(size_t(parts.at(0).mid(1).toInt()));
        RunRecord &r = st.runs[parts.at(1).mid(1).toInt()];
        const quint32 seq = parts.at(2).mid(1).toUInt();
        st.taken << Taken{parts.at(1).mid(1).toInt(), seq, simMs};
        r.deliveries << seq;
        r.delivered.insert(seq);
    });
    FakePeer listener; // what the chief sends: its ACKs and answers
    QVERIFY(listener.openLoopback());
    QVERIFY(v.opened);

    for (Station &st : v.stations)
        v.start(st);
    int ticks = 0;
    qint64 nextForeign = 3000, nextHousekeeping = 200;
    const qint64 limit = 400000;
    while (simMs < limit && !(v.done() && v.wire.empty())) {
        v.now = simMs;
        for (Station &st : v.stations)
            v.act(st);
        if (simMs >= nextForeign) {
            nextForeign += v.between(1000, 6000);
            Station &st = v.stations.at(size_t(v.between(0, int(v.stations.size()) - 1)));
            if (st.alive && st.run >= 0 && st.runs.at(st.run).firstHeardAt >= 0)
                v.foreign(st);
        }
        bool wrote = false;
        while (!v.wire.empty() && v.wire.top().at <= simMs) {
            const InFlight d = v.wire.top();
            v.wire.pop();
            if (d.station >= 0) {
                RunRecord &r = v.stations.at(size_t(d.station)).runs[d.run];
                if (r.firstHeardAt < 0) {
                    r.firstHeardAt = simMs;
                    r.firstCounter = qFromBigEndian<quint16>(d.bytes.constData() + 78);
                }
                r.pingHeard = r.pingHeard || d.bytes.at(15) == PING;
                if (d.bytes.at(15) == PING)
                    r.lastPingHeardAt = simMs;
                PeerDatagram sent;
                sent.bytes = d.bytes;
                if (sent.kind() == DATA && sent.dstAddr() == ChiefAddr)
                    r.arrived.insert(sent.seq());
            }
            d.from->sendRaw(d.bytes);
            wrote = true;
        }
        if (wrote || ++ticks % 10 == 0) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        if (simMs >= nextHousekeeping) {
            nextHousekeeping += 200;
            chief.checkAlive();
        }
        listener.poll();
        for (const PeerDatagram &d : listener.datagrams()) {
            if (!d.isValidHeader() || d.srcAddr() != ChiefAddr || d.host().toUtf8() != chiefHost)
                continue;
            if (d.kind() == ACK) {
                for (const Station &st : v.stations)
                    if (st.addr == d.dstAddr() && !v.chance(0.3))
                        v.replies.push(Reply{simMs + v.between(0, Jitter), v.order++, st.index, true, d.seq()});
            } else if (d.kind() == PONG && d.size() == 72) {
                const QByteArray payload = d.payload();
                const auto *pong = reinterpret_cast<const PongPayload *>(payload.constData());
                const auto it = byHost.find(QByteArray(pong->ping.host));
                if (qFromLittleEndian(pong->ipv4) != 0 && it != byHost.end() && !v.chance(0.3))
                    v.replies.push(Reply{simMs + v.between(0, Jitter), v.order++, it->second, false,
                                         quint64(TavixNet::pingPayloadTime(&pong->ping))});
            }
        }
        listener.clear();
        while (!v.replies.empty() && v.replies.top().at <= simMs) {
            const Reply r = v.replies.top();
            v.replies.pop();
            Station &st = v.stations.at(size_t(r.station));
            if (!st.alive)
                continue;
            if (!r.ack) {
                st.greeted = st.greeted || qint64(r.value) == st.stamp;
            } else if (st.busy && st.message.forChief && st.message.seq == quint32(r.value)) {
                st.runs[st.run].acked.insert(st.message.seq);
                st.busy = false;
                st.nextMessageAt = simMs + v.between(50, 1500);
            }
        }
        simMs += 5;
    }
    v.now = simMs;
    for (Station &st : v.stations)
        if (st.runs.last().endAt < 0)
            st.runs.last().endAt = simMs;
    // Pending announcements are made a second after the last one.
    simMs += 1500;
    chief.checkAlive();
    QCoreApplication::processEvents();

    QStringList faults;
    int expectedStarts = 0, optionalStarts = 0, messages = 0, delivered = 0;
    for (const Station &st : v.stations) {
        const QString who = QString::fromLatin1(st.host);
        // Where each start is announced. Two runs of which one sent no more
        // than 16 datagrams and the chief heard no PING of one: nothing it
        // heard may tell them apart (their counters overlap, and neither
        // clock nor heartbeat may have been heard on both sides), so that
        // start may go unannounced, unless the new run's DATA came with a
        // number the chief took in the old run (among the first it keeps
        // since it last told a start of the station); announced, it is
        // announced once. The announcements are matched in order.
        struct Window
        {
            qint64 from, to;
            bool optional;
        };
        QVector<Window> windows;
        QStringList positions;
        int previous = -1, previousOfBefore = -1;
        const QVector<qint64> got = announced[st.index];
        bool match = true;
        int g = 0;
        qint64 lastToldAt = -1;
        // When the start of the run before was announced where its DATA
        // could tell it; -1 where not, or where it was met or went untold.
        qint64 previousToldAt = -1;
        // When the start of the run before was announced; -1 where not.
        qint64 previousAnnouncedAt = -1;
        for (int r = 0; r < st.runs.size(); ++r) {
            const RunRecord &run = st.runs.at(r);
            for (quint32 seq : run.acked)
                if (!run.delivered.count(seq))
                    faults << QStringLiteral("%1 run %2: message %3 acknowledged, not delivered").arg(who).arg(r).arg(seq);
            for (int i = 1; i < run.deliveries.size(); ++i)
                if (run.deliveries.at(i) <= run.deliveries.at(i - 1))
                    faults << QStringLiteral("%1 run %2: delivered %3 after %4").arg(who).arg(r)
                                  .arg(run.deliveries.at(i)).arg(run.deliveries.at(i - 1));
            for (quint32 seq : run.delivered)
                if (!run.sent.count(seq))
                    faults << QStringLiteral("%1 run %2: message %3 never sent").arg(who).arg(r).arg(seq);
            messages += int(run.sent.size());
            delivered += run.deliveries.size();
            if (run.firstHeardAt < 0)
                continue;
            if (previous >= 0) {
                const RunRecord &before = st.runs.at(previous);
                // The PINGs tell the two runs apart where both were heard
                // and each stamp is later than the one before it (a clock
                // set back gives a start an earlier one: its PING, read
                // before anything else told the start, is of no run). Where
                // the old run's DATA told its start, one of its PINGs must
                // have been read after that: one read before (below the
                // newest counter of the run before it, so nothing told)
                // went to the run that start ended.
                const bool beforeTold =
                    before.pingHeard && before.lastPingHeardAt >= previousToldAt &&
                    (previousOfBefore < 0 || before.stamp > st.runs.at(previousOfBefore).stamp);
                const bool pingsTell = beforeTold && run.pingHeard && run.stamp > before.stamp;
                // A station that sends no DATA, its new start's PINGs all
                // lost, its old run near the wrap: nothing tells the new
                // run's first counters from the old run's next (a limit the
                // README names).
                const bool nearWrap = !st.sendsData && !run.pingHeard && before.endCounter >= 61440;
                // A PING of the new run read, which went out first at its
                // start, well after the chief began the run before (first
                // heard it, or told its start): its age tells the start
                // whatever the counters and clocks say.
                const qint64 beganBefore = qMax(before.firstHeardAt, previousAnnouncedAt);
                const bool ageTells =
                    run.pingHeard && run.startAt - beganBefore > DatagramRun::LateArrivalMs + Jitter + 50;
                // A number of the new run's DATA that the chief took in a run
                // before, with another payload (each run's differ).
                bool dataTells = false;
                quint32 signSeq = 0;
                int kept = 0;
                for (const Taken &t : st.taken) {
                    if (t.at < lastToldAt)
                        continue;
                    if (kept++ == TakenKept)
                        break;
                    if (t.run < r && run.arrived.count(t.seq) && (!dataTells || t.seq < signSeq)) {
                        dataTells = true;
                        signSeq = t.seq;
                    }
                }
                if (dataTells && !run.delivered.count(signSeq))
                    faults << QStringLiteral("%1 run %2: message %3, which told its start, not delivered")
                                  .arg(who).arg(r).arg(signSeq);
                const Window w{
                    run.firstHeardAt, run.endAt + 1200,
                    ((before.length <= 16 || run.length <= 16) && !pingsTell && !dataTells && !ageTells) ||
                        nearWrap};
                windows << w;
                previousToldAt = -1;
                previousAnnouncedAt = -1;
                if (g < got.size() && got.at(g) >= w.from && got.at(g) <= w.to) {
                    lastToldAt = got.at(g++);
                    previousAnnouncedAt = lastToldAt;
                    if (dataTells)
                        previousToldAt = lastToldAt;
                } else if (!w.optional) {
                    match = false;
                }
                positions << QStringLiteral("run %1 after %2 (%3, PINGs %4, %5 datagrams%6)")
                                 .arg(r).arg(st.runs.at(previous).endCounter).arg(run.firstCounter)
                                 .arg(run.pingsLost ? "lost" : "sent").arg(run.length)
                                 .arg(dataTells ? QStringLiteral(", its DATA %1 taken before").arg(signSeq)
                                                : QString());
            }
            previousOfBefore = previous;
            previous = r;
        }
        expectedStarts += windows.size();
        for (const Window &w : windows)
            optionalStarts += w.optional;
        QStringList at;
        for (qint64 t : got)
            at << QString::number(t);
        match = match && g == got.size();
        if (!match) {
            QStringList w;
            for (const Window &p : windows)
                w << QStringLiteral("%1-%2%3").arg(p.from).arg(p.to).arg(p.optional ? "?" : "");
            faults << QStringLiteral("%1: starts announced at [%2], due in [%3] (%4; %5 cards%6%7)")
                          .arg(who, at.join(QLatin1Char(' ')), w.join(QLatin1Char(' ')), positions.join(QLatin1String("; ")))
                          .arg(st.cards.size())
                          .arg(st.partsWire ? QStringLiteral(", previous build's wire") : QString())
                          .arg(st.clockStepAt >= 0 ? QStringLiteral(", clock set back %1 s at %2").arg(-st.clockOffset / 1000).arg(st.clockStepAt)
                                                   : QString());
        }
        if (added[st.index] != 1 || lost[st.index] != 0)
            faults << QStringLiteral("%1: added %2 times, lost %3 times").arg(who).arg(added[st.index]).arg(lost[st.index]);
    }
    if (!announced[-1].isEmpty())
        faults << QStringLiteral("%1 starts announced of other stations").arg(announced[-1].size());
    if (!strays.isEmpty())
        faults << QStringLiteral("delivered what no station sent: %1").arg(strays.join(QLatin1String(", ")));
    qInfo("seed %u: %d s simulated, %d datagrams (%d copies), %d of other hosts, %d starts due (%d that may go "
          "untold), %d announced, %d messages, %d delivered",
          seed, int(simMs / 1000), v.datagrams, v.copies, v.foreignSent, expectedStarts, optionalStarts,
          int(chief.property("announced").toInt()), messages, delivered);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("seed %1:\n  ").arg(seed) + faults.join(QLatin1String("\n  "))));
}

TAVIX_TEST_MAIN_CORE(TestNetModel)
#include "tst_netmodel.moc"
