#include "busycore.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Reliable delivery under loss: a filter in this namespace drops a fifth of
// the station datagrams at random (DATA, ACKs and heartbeats alike).
class TestNetLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thousandMessagesUnderLoss_data();
    void thousandMessagesUnderLoss();
    void restartsUnderLoss();
    void cleanupTestCase();
};

void TestNetLoss::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // Thousands of packets: the transport's per-packet debug lines stay off.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestNetLoss::cleanupTestCase()
{
    NetTestEnv::sh("nft delete table inet tvxloss 2>/dev/null; true");
}

void TestNetLoss::thousandMessagesUnderLoss_data()
{
    QTest::addColumn<int>("busyThreads");
    QTest::addColumn<int>("messages");
    QTest::newRow("quiet") << 0 << 1000;
    // Fewer messages: the run takes several times as long.
    QTest::newRow("two busy threads on its core") << 2 << 200;
}

// A thousand messages of the chief to three juries while a fifth of the
// datagrams is lost: every message is delivered once to each jury, in order;
// so are two hundred with every transport sharing one core with two busy
// threads (a loaded machine, where the programs read their sockets late).
void TestNetLoss::thousandMessagesUnderLoss()
{
    TAVIX_REQUIRE_TOOL("nft");
    QFETCH(int, busyThreads);
    QFETCH(int, messages);
    std::unique_ptr<BusyCore> load;
    if (busyThreads > 0)
        load = std::make_unique<BusyCore>(busyThreads);
    TavixNetIo chief(1, 1, 0);
    std::vector<std::unique_ptr<TavixNetIo>> juries;
    std::vector<QStringList> inbox(3);
    for (int j = 0; j < 3; ++j) {
        juries.push_back(std::make_unique<TavixNetIo>(2, 1, j + 1));
        connect(juries.back().get(), &TavixNetIo::dataReceived, this, [&inbox, j](const void *d, int n, TavixAddress &) {
            inbox[size_t(j)] << QString::fromLatin1(static_cast<const char *>(d), n);
        });
    }
    QTRY_VERIFY(chief.isAppPresent(TavixAddress(2, 1, 1)) && chief.isAppPresent(TavixAddress(2, 1, 2)) &&
                chief.isAppPresent(TavixAddress(2, 1, 3)));
    TAVIX_FIREWALL("nft add table inet tvxloss && nft add chain inet tvxloss in "
                   "'{ type filter hook input priority 0; }' && "
                   "nft add rule inet tvxloss in udp dport 20593 numgen random mod 10 '<' 2 drop");
    // A short resend interval keeps the run short; the protocol is the same.
    chief.setResendInterval(10);
    int outcomes = 0, failures = 0;
    connect(&chief, &TavixNetIo::TxSuccess, this, [&] { ++outcomes; });
    connect(&chief, &TavixNetIo::TxFailure, this, [&] { ++outcomes; ++failures; });
    const TavixAddress all(2, 1, 0);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < messages; ++i) {
        const QByteArray text = QByteArray::number(i);
        QVERIFY(chief.send(text.constData(), text.size(), &all) > 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(outcomes == messages, 50000);
    NetTestEnv::sh("nft delete table inet tvxloss");
    QStringList expected;
    for (int i = 0; i < messages; ++i)
        expected << QString::number(i);
    QTRY_VERIFY_WITH_TIMEOUT(inbox[0].size() >= messages && inbox[1].size() >= messages &&
                                 inbox[2].size() >= messages,
                             busyThreads > 0 ? 15000 : 5000);
    for (int j = 0; j < 3; ++j)
        QCOMPARE(inbox[size_t(j)], expected);
    const NetStatistic s = chief.netStatistic()->counters(0x2100);
    qInfo("%d messages in %lld ms, %d retransmissions, %d given up", messages, clock.elapsed(), int(s.resent),
          failures);
    QVERIFY(s.resent > 0);
    int duplicates = 0;
    for (auto &j : juries)
        duplicates += j->netStatistic()->counters(0x1100).duplicates;
    QVERIFY(duplicates > 0); // lost ACKs were answered again without a second delivery
}

// A jury station killed and started again twenty times while three in ten
// of its PINGs, the chief's answers and heartbeats and the DATA packets are
// lost (its SHUTDOWN never arrives, as after a kill): each run numbers its
// packets from 1 again, below the chief's last known number of the run
// before. Each start is recognised by the chief, and every packet of every
// run is acknowledged and delivered once, in order. The ACKs themselves are
// not dropped, so that a packet given up after its eleven transmissions can
// only be one the chief refused.
void TestNetLoss::restartsUnderLoss()
{
    TAVIX_REQUIRE_TOOL("nft");
    const int runs = 20, perRun = 5;
    TavixNetIo chief(1, 1, 0);
    QStringList inbox;
    connect(&chief, &TavixNetIo::dataReceived, this, [&inbox](const void *d, int n, TavixAddress &) {
        inbox << QString::fromLatin1(static_cast<const char *>(d), n);
    });
    QSignalSpy restarts(&chief, &TavixNetIo::appRestarted);
    // The packet kind is byte 15 of the UDP payload (bit 184 behind the UDP header's start).
    TAVIX_FIREWALL(
        "nft add table inet tvxloss && nft add chain inet tvxloss in "
        "'{ type filter hook input priority 0; }' && "
        "nft add rule inet tvxloss in udp dport 20593 @th,184,8 2 drop && "
        "nft add rule inet tvxloss in udp dport 20593 @th,184,8 != 3 numgen random mod 10 '<' 3 drop");
    const TavixAddress chiefAddress(1, 1, 0);
    QElapsedTimer clock;
    clock.start();
    QStringList expected;
    for (int run = 0; run < runs; ++run) {
        // A station takes a moment to start again: the chief reads what the
        // last run left in its sockets (copies of its last packet sent
        // before the ACK arrived), which a new run started at once could
        // find still unread, behind its own start.
        if (run > 0)
            QTest::qWait(300);
        // Its resends come at the transport's own interval: a shorter one
        // gives up a packet whenever a busy machine holds the chief's
        // answer back for half a second.
        TavixNetIo station(2, 1, 1);
        int acknowledged = 0, givenUp = 0;
        QStringList reasons;
        connect(&station, &TavixNetIo::TxSuccess, this, [&] { ++acknowledged; });
        connect(&station, &TavixNetIo::TxFailure, this, [&](int seq, const QString &reason) {
            ++givenUp;
            reasons << QStringLiteral("%1: %2").arg(seq).arg(reason);
        });
        // It sends once it knows its chief (from an answer or a heartbeat).
        QTRY_VERIFY_WITH_TIMEOUT(station.isAppPresent(chiefAddress), 60000);
        for (int i = 0; i < perRun; ++i) {
            const QByteArray text = QStringLiteral("run %1 packet %2").arg(run).arg(i).toLatin1();
            QCOMPARE(station.send(text.constData(), text.size(), &chiefAddress), i + 1);
            expected << QString::fromLatin1(text);
        }
        QTRY_VERIFY_WITH_TIMEOUT(acknowledged + givenUp == perRun, 60000);
        QVERIFY2(givenUp == 0,
                 qPrintable(QStringLiteral("run %1: %2 packets given up (%3)")
                                .arg(run)
                                .arg(givenUp)
                                .arg(reasons.join(QStringLiteral("; ")))));
        QTRY_COMPARE_WITH_TIMEOUT(inbox.size(), expected.size(), 10000);
        QCOMPARE(inbox, expected);
        // Announced, within a second or so when the last start was
        // announced less than a second before.
        if (run > 0)
            QTRY_VERIFY_WITH_TIMEOUT(restarts.count() >= run, 5000);
    }
    NetTestEnv::sh("nft delete table inet tvxloss");
    qInfo("%d restarts in %lld ms", runs, clock.elapsed());
    // Every run after the first announced itself anew, once (the first one
    // too when the chief missed its start entirely).
    QVERIFY2(restarts.count() >= runs - 1 && restarts.count() <= runs,
             qPrintable(QString::number(restarts.count())));
}

TAVIX_TEST_MAIN_CORE(TestNetLoss)
#include "tst_netloss.moc"
