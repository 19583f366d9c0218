#include "nettestenv.h"
#include "tavixaddress.h"
#include "testenv.h"

#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>
#include <set>

// Random start-and-kill trials of real transports, each a process of its
// own on this namespace's loopback: a chief, two juries and a display talk
// to each other; one of them at a time is killed (no goodbye) at a random
// moment, often shortly after it met the others, and started again at once.
// With no loss and with 30 % of all datagrams dropped, every other transport
// greets the new run once (a restart announced, or a newcomer where it never
// met the run before), the new run meets them all, nobody else is announced
// as started again, no run of a transport has a message delivered twice and
// every message whose sender got its ACK was delivered. A message the killed
// run took without its ACK getting back is resent to the new run, which
// takes it: the new program never had it. The seeds are fixed: a failure
// names its trial.
class TestNetKillTrials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void trials_data();
    void trials();
};

namespace {

struct Peer
{
    QString name;
    TavixAddress address;
    int run = 0; // how often it was started
    std::unique_ptr<NsPeer> process;
    // Every line of every run, and the messages each run queued.
    QStringList lines;
    std::map<int, QString> queued; // sequence number of the current run -> text
    QStringList acked;             // texts whose ACK came back
};

QString addressText(const TavixAddress &a)
{
    return QStringLiteral("%1.%2.%3").arg(a.type).arg(a.area).arg(a.sub);
}

// Lines of the current run read so far (the process's own list grows as the
// event loop runs); the earlier runs' lines stay in the peer's list.
void collect(Peer &peer, int *seen)
{
    if (!peer.process)
        return;
    const QStringList now = peer.process->lines();
    for (int i = *seen; i < now.size(); ++i) {
        const QString &line = now.at(i);
        peer.lines << line;
        if (line.startsWith(QLatin1String("TXSUCCESS "))) {
            const int seq = line.mid(10).toInt();
            if (peer.queued.count(seq))
                peer.acked << peer.queued[seq];
        }
    }
    *seen = now.size();
}

} // namespace

void TestNetKillTrials::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

void TestNetKillTrials::cleanup()
{
    NetTestEnv::sh(QStringLiteral("nft delete table inet tvxtrials 2>/dev/null; true"));
}

void TestNetKillTrials::trials_data()
{
    QTest::addColumn<int>("lossPercent");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::newRow("no loss") << 0 << 20261217u << 8;
    QTest::newRow("30 % loss") << 30 << 17122026u << 14;
}

void TestNetKillTrials::trials()
{
    QFETCH(int, lossPercent);
    QFETCH(quint32, seed);
    QFETCH(int, count);
    if (lossPercent > 0)
        TAVIX_FIREWALL(
            QStringLiteral("nft add table inet tvxtrials && nft add chain inet tvxtrials in "
                           "'{ type filter hook input priority 0; }' && "
                           "nft add rule inet tvxtrials in udp dport 20593 numgen random mod 100 '<' %1 "
                           "drop")
                .arg(lossPercent));
    QRandomGenerator rng(seed);
    std::vector<Peer> peers(4);
    const std::pair<const char *, TavixAddress> plan[] = {{"chief", TavixAddress(1, 1, 0)},
                                                          {"jury1", TavixAddress(2, 1, 1)},
                                                          {"jury2", TavixAddress(2, 1, 2)},
                                                          {"display", TavixAddress(4, 1, 0)}};
    std::vector<int> seen(peers.size(), 0);
    std::set<QString> delivered; // "receiver#run text"
    QStringList twice;
    auto startPeer = [&](int i) {
        Peer &p = peers[size_t(i)];
        p.process = std::make_unique<NsPeer>(false);
        ++p.run;
        p.queued.clear();
        seen[size_t(i)] = 0;
        if (!p.process->start())
            return false;
        p.process->command(
            QStringLiteral("start %1 %2 %3").arg(p.address.type).arg(p.address.area).arg(p.address.sub));
        return !p.process->waitLine(QStringLiteral("STARTED")).isEmpty();
    };
    // Runs the event loop, takes in every peer's new lines and notes every
    // delivery (a second one of the same text to the same receiver too).
    auto pump = [&](int ms) {
        QTest::qWait(ms);
        for (size_t i = 0; i < peers.size(); ++i) {
            const int before = int(peers[i].lines.size());
            collect(peers[i], &seen[i]);
            for (int k = before; k < peers[i].lines.size(); ++k) {
                const QString &line = peers[i].lines.at(k);
                if (!line.startsWith(QLatin1String("DATA ")))
                    continue;
                const QString key = QStringLiteral("%1#%2 %3")
                                        .arg(peers[i].name)
                                        .arg(peers[i].run)
                                        .arg(line.section(QLatin1Char(' '), 2));
                if (!delivered.insert(key).second)
                    twice << key;
            }
        }
    };
    int message = 0;
    auto send = [&](int from, int to, const QString &tag) {
        Peer &p = peers[size_t(from)];
        const QString text = QStringLiteral("%1-%2-%3").arg(tag).arg(p.name).arg(++message);
        const int before = p.process->countLines(QStringLiteral("QUEUED"));
        const TavixAddress &a = peers[size_t(to)].address;
        p.process->command(QStringLiteral("send %1 %2 %3 %4").arg(a.type).arg(a.area).arg(a.sub).arg(text));
        QDeadlineTimer deadline(5000);
        while (p.process->countLines(QStringLiteral("QUEUED")) == before && !deadline.hasExpired())
            QTest::qWait(10);
        // The tool's "QUEUED n": the sequence number the transport gave it.
        QString line;
        for (const QString &l : p.process->lines())
            if (l.startsWith(QLatin1String("QUEUED ")))
                line = l;
        const int seq = line.section(QLatin1Char(' '), 1).toInt();
        if (p.process->countLines(QStringLiteral("QUEUED")) > before && seq > 0)
            p.queued[seq] = text;
        return text;
    };
    // How many lines of a kind about a station a peer wrote from index on.
    auto countFrom = [](const Peer &p, int from, const QString &kind, const TavixAddress &about) {
        int n = 0;
        const QString prefix = kind + QLatin1Char(' ') + addressText(about) + QLatin1Char(' ');
        for (int k = from; k < p.lines.size(); ++k)
            n += p.lines.at(k).startsWith(prefix);
        return n;
    };

    for (size_t i = 0; i < peers.size(); ++i) {
        peers[i].name = QString::fromLatin1(plan[i].first);
        peers[i].address = plan[i].second;
        QVERIFY2(startPeer(int(i)), qPrintable(peers[i].name + QStringLiteral(" did not start")));
    }
    // Everybody meets everybody first.
    QElapsedTimer clock;
    clock.start();
    auto allMet = [&] {
        for (size_t i = 0; i < peers.size(); ++i)
            for (size_t j = 0; j < peers.size(); ++j)
                if (i != j && countFrom(peers[i], 0, QStringLiteral("NEWAPP"), peers[j].address) == 0)
                    return false;
        return true;
    };
    while (!allMet() && clock.elapsed() < 30000)
        pump(100);
    QVERIFY2(allMet(), "the transports did not meet each other");
    qInfo("met after %lld ms", clock.elapsed());

    int greetings = 0;
    for (int trial = 0; trial < count; ++trial) {
        const QString where = QStringLiteral("trial %1 (seed %2)").arg(trial).arg(seed);
        // Traffic between everybody, then the victim dies after a short or a
        // longer while: often before its heartbeat or while its PING is
        // still unanswered.
        const int victim = int(rng.bounded(quint32(peers.size())));
        qInfo("%s: %s dies", qPrintable(where), qPrintable(peers[size_t(victim)].name));
        for (size_t from = 0; from < peers.size(); ++from) {
            const int to = int((from + 1 + rng.bounded(quint32(peers.size() - 1))) % peers.size());
            send(int(from), to, QStringLiteral("t%1").arg(trial));
        }
        pump(rng.bounded(2) ? 150 + int(rng.bounded(400u)) : 800 + int(rng.bounded(2500u)));
        std::vector<int> marks;
        for (const Peer &p : peers)
            marks.push_back(int(p.lines.size()));
        Peer &v = peers[size_t(victim)];
        ::kill(pid_t(v.process->pid()), SIGKILL);
        pump(int(rng.bounded(800u)));
        v.process.reset();
        const int victimMark = int(v.lines.size());
        QVERIFY2(startPeer(victim),
                 qPrintable(where + QStringLiteral(": ") + v.name + QStringLiteral(" did not start again")));
        // The new run's first messages go to everybody, theirs to it.
        for (size_t other = 0; other < peers.size(); ++other) {
            if (int(other) == victim)
                continue;
            send(victim, int(other), QStringLiteral("t%1new").arg(trial));
            send(int(other), victim, QStringLiteral("t%1to").arg(trial));
        }
        auto greeted = [&] {
            for (size_t other = 0; other < peers.size(); ++other) {
                if (int(other) == victim)
                    continue;
                const Peer &p = peers[other];
                if (countFrom(p, marks[other], QStringLiteral("RESTARTED"), v.address) +
                        countFrom(p, marks[other], QStringLiteral("NEWAPP"), v.address) ==
                    0)
                    return false;
                if (countFrom(v, victimMark, QStringLiteral("NEWAPP"), p.address) == 0)
                    return false;
            }
            return true;
        };
        clock.restart();
        while (!greeted() && clock.elapsed() < 30000)
            pump(100);
        // Time for a second greeting, should one come.
        pump(2500);
        for (size_t other = 0; other < peers.size(); ++other) {
            if (int(other) == victim)
                continue;
            const Peer &p = peers[other];
            const int announced = countFrom(p, marks[other], QStringLiteral("RESTARTED"), v.address) +
                                  countFrom(p, marks[other], QStringLiteral("NEWAPP"), v.address);
            QVERIFY2(announced == 1, qPrintable(QStringLiteral("%1: %2 greeted the new run of %3 %4 times")
                                                    .arg(where, p.name, v.name)
                                                    .arg(announced)));
            QVERIFY2(
                countFrom(v, victimMark, QStringLiteral("NEWAPP"), p.address) >= 1,
                qPrintable(QStringLiteral("%1: the new run of %2 never met %3").arg(where, v.name, p.name)));
            for (const Peer &q : peers) {
                if (&q == &v)
                    continue;
                QVERIFY2(countFrom(p, marks[other], QStringLiteral("RESTARTED"), q.address) == 0,
                         qPrintable(QStringLiteral("%1: %2 took %3 for started again, which it was not")
                                        .arg(where, p.name, q.name)));
            }
        }
        ++greetings;
    }
    // Everything whose ACK came back was delivered, nothing twice.
    pump(2500);
    QVERIFY2(twice.isEmpty(),
             qPrintable(QStringLiteral("delivered twice: ") + twice.join(QStringLiteral(", "))));
    int acked = 0;
    for (const Peer &p : peers) {
        for (const QString &text : p.acked) {
            ++acked;
            bool found = false;
            for (const QString &key : delivered)
                found = found || key.endsWith(QLatin1Char(' ') + text);
            QVERIFY2(found, qPrintable(QStringLiteral("ACKed but never delivered: ") + text));
        }
    }
    qInfo("%d restarts greeted by every other transport, %d messages ACKed, %d deliveries", greetings, acked,
          int(delivered.size()));
}

TAVIX_TEST_MAIN(TestNetKillTrials)
#include "tst_netkilltrials.moc"
