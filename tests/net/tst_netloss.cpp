#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QtTest>
#include <memory>

// Reliable delivery under loss: a filter in this namespace drops a fifth of
// the station datagrams at random (DATA, ACKs and heartbeats alike).
class TestNetLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thousandMessagesUnderLoss();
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

void TestNetLoss::thousandMessagesUnderLoss()
{
    TAVIX_REQUIRE_TOOL("nft");
    const int messages = 1000;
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
    QVERIFY(NetTestEnv::sh("nft add table inet tvxloss && nft add chain inet tvxloss in "
                           "'{ type filter hook input priority 0; }' && "
                           "nft add rule inet tvxloss in udp dport 20593 numgen random mod 10 '<' 2 drop"));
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
    QTRY_VERIFY_WITH_TIMEOUT(inbox[0].size() >= messages && inbox[1].size() >= messages && inbox[2].size() >= messages,
                             5000);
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

TAVIX_TEST_MAIN_CORE(TestNetLoss)
#include "tst_netloss.moc"
