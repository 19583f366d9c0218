/*
 * Checks the counting of network traffic per station on three levels: texts and wire form of a
 * single NetStatistic record, the collector TavixNetStatistic, and STATISTIC packets sent and
 * taken in by a real TavixNetIo. The first tests need no packets. The last three put a FakePeer on
 * the loopback network, which records what the transport sends or plays another station. Station
 * code 0 stands for the own station throughout and follows rules of its own for name, round-trip
 * text and counting.
 */
#include "fakepeer.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "tavixnetstatistic.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QtTest>

// Qt Test runs the private slots in the order of their declaration, with initTestCase() before
// them. A slot ending in _data fills the table for the slot of the same name without that ending,
// which then runs once per row.
class TestNetStatistic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();
    void formatMs_data();
    void formatMs();
    void texts_data();
    void texts();
    void wireRecord();
    void reportZeroes();
    void printSkipsUnnamed();
    void sentAsPackets_data();
    void sentAsPackets();
    void received();
    void ownStationReported();
};

// Registers the list type first because QSignalSpy keeps signal arguments as QVariant, and
// reportZeroes() casts them back to NetStatisticList. A failed isolation check here stops the
// whole run, so no packet of these tests leaves for a network that other programs use.
void TestNetStatistic::initTestCase()
{
    qRegisterMetaType<NetStatisticList>("NetStatisticList");
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

// A code holds the station type in the top four of its 16 bits, the area in the next four and the
// sub number in the low byte. The name puts the sub number before the area: 0x2102 is type 2, area
// 1, sub 2 and gives Jury_2_1.
void TestNetStatistic::names_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("orAlive");
    QTest::newRow("chief 1") << 0x1100u << "Chief_1" << "Chief_1";
    QTest::newRow("jury 2 of area 1") << 0x2102u << "Jury_2_1" << "Jury_2_1";
    QTest::newRow("office") << 0x3000u << "Buero" << "Buero";
    QTest::newRow("display 2") << 0x4200u << "Anzeige_2" << "Anzeige_2";
    // Sub number 0 of a jury addresses no single station, so there is no name and the result must
    // be a null string.
    QTest::newRow("every jury") << 0x2100u << QString() << QString();
    QTest::newRow("training times") << 0x7105u << "TrainingsZeiten_5_1" << "TrainingsZeiten_5_1";
    QTest::newRow("own station") << 0u << "NetMon_0" << "Alive";
}

void TestNetStatistic::names()
{
    QFETCH(quint32, code);
    QFETCH(QString, name);
    QFETCH(QString, orAlive);
    QCOMPARE(stationName(code), name);
    // QCOMPARE treats a null and an empty QString as equal, so the null state needs a check of its
    // own.
    QCOMPARE(stationName(code).isNull(), name.isNull());
    QCOMPARE(stationNameOrAlive(code), orAlive);
    NetStatistic s;
    s.code = code;
    QCOMPARE(s.getName(), orAlive);
}

// Milliseconds are shown as seconds with three decimals. The threshold itself still counts as
// good: 250 against 250 stays plain, while 1234 against 250 turns red and bold.
void TestNetStatistic::formatMs_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("text");
    QTest::newRow("45 ms") << 45 << 100 << "0.045";
    QTest::newRow("at the threshold") << 250 << 250 << "0.250";
    QTest::newRow("above") << 1234 << 250 << "<font color=\"red\"><b>1.234</b></font>";
}

void TestNetStatistic::formatMs()
{
    QFETCH(int, ms);
    QFETCH(int, threshold);
    QFETCH(QString, text);
    QCOMPARE(::formatMs(ms, threshold), text);
}

void TestNetStatistic::texts_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QList<int>>("v"); // rttSum procSum rttMax procMax sent resent dropped received duplicates heartbeats
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QString>("rx");
    QTest::addColumn<QString>("rtt");
    QTest::addColumn<QString>("delay");
    const QString red0 = "<font color=\"red\"><b>0</b></font>";
    // For the own station the heartbeat count decides: 12 sent and none back gives DEAD instead of
    // times, and the zero in the receive text turns red.
    QTest::newRow("own station, nothing came back")
        << 0u << QList<int>({0, 0, 0, 0, 12, 0, 0, 0, 0, 0}) << "12/-/-" << "-/-&nbsp;&nbsp;" + red0
        << "<font color=\"red\"><b>DEAD</b></font>" << "";
    // The own station's average divides by the heartbeats that came back, not by the number sent:
    // 90 / 3 = 30 ms, although 12 went out.
    QTest::newRow("own station, loops") << 0u << QList<int>({90, 0, 50, 0, 12, 0, 0, 0, 0, 3}) << "12/-/-"
                                        << "-/-&nbsp;&nbsp;3" << "0.030/0.050" << "";
    QTest::newRow("display acked after 120 ms") << 0x4100u << QList<int>({120, 0, 120, 0, 1, 0, 0, 0, 0, 4})
                                                << "1/-/-" << "-/-&nbsp;&nbsp;4" << "0.120/0.120" << "";
    // Average and maximum have separate limits. The average of 600 / 2 = 300 ms is marked red, the
    // maximum of 400 ms is not.
    QTest::newRow("average 300 ms") << 0x4100u << QList<int>({600, 0, 400, 0, 2, 0, 0, 0, 0, 4}) << "2/-/-"
                                    << "-/-&nbsp;&nbsp;4" << "<font color=\"red\"><b>0.300</b></font>/0.400" << "";
    // Without an acknowledgement the times stay at zero but are still shown, because something was
    // sent. With nothing sent, as in the next row, the round-trip text is empty.
    QTest::newRow("never acknowledged") << 0x2201u << QList<int>({0, 0, 0, 0, 1, 10, 1, 0, 0, 0})
                                        << "1/<b>10</b>/<font color=\"red\"><b>1</b></font>"
                                        << "-/-&nbsp;&nbsp;" + red0 << "0.000/0.000" << "";
    // The delay text is built from the received side: 300 / 2 = 150 ms on average, and a maximum
    // of 260 ms that is already red.
    QTest::newRow("received with duplicates") << 0x1100u << QList<int>({0, 300, 0, 260, 0, 0, 0, 2, 1, 5}) << "-/-/-"
                                              << "2/<font color=\"red\"><b>1</b></font>&nbsp;&nbsp;5" << ""
                                              << "0.150/<font color=\"red\"><b>0.260</b></font>";
}

// The list v must have its ten values in the order noted at the column in texts_data(), since they
// are assigned by index.
void TestNetStatistic::texts()
{
    QFETCH(quint32, code);
    QFETCH(QList<int>, v);
    QFETCH(QString, tx);
    QFETCH(QString, rx);
    QFETCH(QString, rtt);
    QFETCH(QString, delay);
    NetStatistic s;
    s.code = code;
    s.rttSum = quint32(v[0]);
    s.procSum = quint32(v[1]);
    s.rttMax = quint16(v[2]);
    s.procMax = quint16(v[3]);
    s.sent = quint16(v[4]);
    s.resent = quint16(v[5]);
    s.dropped = quint16(v[6]);
    s.received = quint16(v[7]);
    s.duplicates = quint16(v[8]);
    s.heartbeats = quint16(v[9]);
    QCOMPARE(s.txText(), tx);
    QCOMPARE(s.rxText(), rx);
    QCOMPARE(s.rttText(), rtt);
    QCOMPARE(s.delayText(), delay);
}

// Fixes the record layout of 32 bytes with the high byte first. Every field gets bytes of its own,
// so a swapped pair or a wrong offset shows up in the hex text. Two gaps of two bytes, at offsets
// 22 and 30, are written as zero.
void TestNetStatistic::wireRecord()
{
    NetStatistic s;
    s.code = 0x2102;
    s.rttSum = 0x01020304;
    s.procSum = 0x05060708;
    s.rttMax = 0x090a;
    s.procMax = 0x0b0c;
    s.sent = 0x0d0e;
    s.resent = 0x0f10;
    s.dropped = 0x1112;
    s.received = 0x1314;
    s.duplicates = 0x1516;
    s.heartbeats = 0x1718;
    char record[32];
    s.toWire(record);
    QCOMPARE(QByteArray(record, 32).toHex(),
             QByteArray("00002102" "01020304" "05060708" "090a" "0b0c" "0d0e" "0f10" "1112" "0000" "1314" "1516"
                        "1718" "0000"));
    const NetStatistic back = NetStatistic::fromWire(record);
    QCOMPARE(back.code, s.code);
    QCOMPARE(back.procSum, s.procSum);
    QCOMPARE(back.heartbeats, s.heartbeats);
    QCOMPARE(back.dropped, s.dropped);
}

// Counts for two stations and the own one, then calls timeout() directly instead of waiting for a
// timer. Times are added up, not averaged: acknowledgements after 120 and 80 ms give a sum of 200
// and a maximum of 120.
void TestNetStatistic::reportZeroes()
{
    TavixNetStatistic stat;
    QSignalSpy reports(&stat, &TavixNetStatistic::sendStatistic);
    stat.countSent(0x4100);
    stat.countAck(0x4100, 120);
    stat.countAck(0x4100, 80);
    stat.countReceived(0x1100, 30);
    stat.countPongSent();
    stat.countLoopTime(7);
    stat.timeout();
    QCOMPARE(reports.count(), 1);
    auto list = qvariant_cast<NetStatisticList>(reports.at(0).at(0));
    QCOMPARE(list.size(), 3);
    // The entries are picked by code because the test does not rely on their order in the list. A
    // PONG sent and a loop time both go to code 0, as one sent and one heartbeat.
    for (const NetStatistic &s : list) {
        if (s.code == 0x4100) {
            QCOMPARE(int(s.sent), 1);
            QCOMPARE(int(s.rttSum), 200);
            QCOMPARE(int(s.rttMax), 120);
        } else if (s.code == 0) {
            QCOMPARE(int(s.sent), 1);
            QCOMPARE(int(s.heartbeats), 1);
            QCOMPARE(int(s.rttSum), 7);
        } else {
            QCOMPARE(s.code, 0x1100u);
            QCOMPARE(int(s.received), 1);
            QCOMPARE(int(s.procSum), 30);
        }
    }
    // The entries stay, zeroed; a station heard again goes on from zero.
    stat.countSent(0x4100);
    // The second report must again hold three entries. Only the display has a new count, and its
    // old sum of 200 must be gone.
    stat.timeout();
    list = qvariant_cast<NetStatisticList>(reports.at(1).at(0));
    QCOMPARE(list.size(), 3);
    for (const NetStatistic &s : list) {
        QCOMPARE(int(s.rttSum), 0);
        QCOMPARE(int(s.sent), s.code == 0x4100 ? 1 : 0);
    }
}

// Code 0x2100 has no name and gets no line, even though it has a count of 3. The chief's line ends
// in a blank because its delay text is empty.
void TestNetStatistic::printSkipsUnnamed()
{
    TavixNetStatistic stat;
    NetStatistic all, chief;
    all.code = 0x2100;
    all.sent = 3;
    chief.code = 0x1100;
    chief.sent = 2;
    LogCapture log;
    stat.printStatistic({all, chief});
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.lines().at(0), QStringLiteral("Chief_1:\t 2/-/-   0.000/0.000 \t-/-&nbsp;&nbsp;<font "
                                              "color=\"red\"><b>0</b></font> "));
}

// A record takes 32 bytes, so 32 records fill 1024 bytes. 70 records become 32 + 32 + 6, the last
// packet having 6 x 32 = 192 bytes. An empty list still sends one packet with no payload.
void TestNetStatistic::sentAsPackets_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("packetSizes");
    QTest::newRow("empty") << 0 << QList<int>({0});
    QTest::newRow("three") << 3 << QList<int>({96});
    QTest::newRow("32 fit one") << 32 << QList<int>({1024});
    QTest::newRow("70 in three") << 70 << QList<int>({1024, 1024, 192});
}

// The report goes out as STATISTIC packets of at most 32 records.
void TestNetStatistic::sentAsPackets()
{
    QFETCH(int, records);
    QFETCH(QList<int>, packetSizes);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(2, 1, 2);
    NetStatisticList list;
    for (int i = 0; i < records; ++i) {
        NetStatistic s;
        s.code = quint32(0x1000 + i);
        s.sent = quint16(i);
        list << s;
    }
    io.sendStatistic(list);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == STATISTIC; }, 5000, packetSizes.size()));
    const auto packets = peer.matching([](const PeerDatagram &d) { return d.kind() == STATISTIC; });
    QCOMPARE(packets.size(), packetSizes.size());
    int index = 0;
    // The index runs on across the packets, so order is checked over packet borders too, and its
    // final value shows that no record was lost.
    for (int p = 0; p < packets.size(); ++p) {
        const PeerDatagram &d = packets.at(p);
        QCOMPARE(int(d.size()), packetSizes.at(p));
        QCOMPARE(int(d.srcAddr()), 0x21);
        QCOMPARE(int(d.dstAddr()), 0);
        QCOMPARE(d.seq(), 0u);
        for (int r = 0; r < d.size() / 32; ++r, ++index) {
            // The payload starts 80 bytes into the datagram, while size() counts the payload
            // alone.
            const NetStatistic s = NetStatistic::fromWire(d.bytes.constData() + 80 + 32 * r);
            QCOMPARE(s.code, quint32(0x1000 + index));
            QCOMPARE(int(s.sent), index);
        }
    }
    QCOMPARE(index, records);
}

// A STATISTIC packet of 100 bytes gives three records; the sender is not entered.
void TestNetStatistic::received()
{
    TavixNetIo io;
    QList<QPair<NetStatisticList, TavixAddress>> got;
    connect(&io, &TavixNetIo::StatisticReceived, this,
            [&](const NetStatisticList &l, TavixAddress &from) { got.append({l, from}); });
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    PeerPacket p;
    p.kind = STATISTIC;
    p.srcAddr = 0x21;
    p.srcSub = 2;
    p.host = "jury-pc";
    for (int i = 0; i < 3; ++i) {
        NetStatistic s;
        s.code = quint32(0x1100 + i);
        s.heartbeats = quint16(10 + i);
        char record[32];
        s.toWire(record);
        p.payload += QByteArray(record, 32);
    }
    // Four bytes are too few for a record, so this rest must be ignored without spoiling the three
    // whole records before it.
    p.payload += QByteArray("tail");
    QVERIFY(peer.send(p));
    QTRY_COMPARE(got.size(), 1);
    QCOMPARE(got.at(0).first.size(), 3);
    QCOMPARE(got.at(0).first.at(2).code, 0x1102u);
    QCOMPARE(int(got.at(0).first.at(2).heartbeats), 12);
    QCOMPARE(got.at(0).second, TavixAddress(2, 1, 2));
    // The report alone must not make its sender count as present.
    QVERIFY(!io.isAppPresent(TavixAddress(2, 1, 2)));
}

// A fresh transport reports its own station: the PONGs it sent, and DEAD
// while none of its heartbeats came back over the network (loopback only).
void TestNetStatistic::ownStationReported()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == PONG; }));
    // The peer can see the PONG before the counter is looked at, so this waits for the count.
    // Without it the report might hold no sent PONG.
    QTRY_VERIFY(io.netStatistic()->counters(0).sent > 0);
    io.netStatistic()->timeout();
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == STATISTIC; }));
    const PeerDatagram d = peer.matching([](const PeerDatagram &d) { return d.kind() == STATISTIC; }).first();
    QVERIFY(d.size() >= 32);
    bool found = false;
    for (int r = 0; r < d.size() / 32; ++r) {
        const NetStatistic s = NetStatistic::fromWire(d.bytes.constData() + 80 + 32 * r);
        if (s.code != 0)
            continue;
        found = true;
        QVERIFY(s.sent > 0);
        QCOMPARE(int(s.heartbeats), 0);
        QCOMPARE(s.rttText(), QStringLiteral("<font color=\"red\"><b>DEAD</b></font>"));
    }
    QVERIFY(found);
    // Reporting has set the own counters back to zero, as reportZeroes() checks without a network.
    QCOMPARE(int(io.netStatistic()->counters(0).sent), 0);
}

// The moc output included below is needed because a class with Q_OBJECT is defined in a .cpp file.
TAVIX_TEST_MAIN_CORE(TestNetStatistic)
#include "tst_netstatistic.moc"
