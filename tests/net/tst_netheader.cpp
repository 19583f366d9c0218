/*
 * Pins the byte format of the network packets without opening a socket: the names and bytes
 * derived from an address, the checksum, the header layout and the PING payload. The layout cases
 * fill a header in host order, let TavixNetIo::headerToNet() swap it and compare raw bytes, so a
 * field that moves or changes its byte order fails here. Where a payload size is set, it is in
 * network order before the checksum is taken, because the checksum reads it that way.
 */
#include "netpacketheader.h"
#include "tavixaddress.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QtTest>
#include <cstring>

class TestNetHeader : public QObject
{
    Q_OBJECT

private slots:
    void appNames_data();
    void appNames();
    void addressBytes();
    void checksumBytes();
    void checksumOfOversize();
    void checksumCoversPayload();
    void byteOrderRoundTrip();
    void wireLayout();
    void pingPayloadLittleEndian();
};

void TestNetHeader::appNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("monitor") << 0 << 0 << "NetMon" << "NetMon";
    QTest::newRow("chief, sub ignored") << 1 << 5 << "Chief" << "Chief";
    QTest::newRow("jury 3") << 2 << 3 << "Jury_3" << "Jury";
    QTest::newRow("office") << 3 << 0 << "Buero" << "Buero";
    QTest::newRow("display") << 4 << 0 << "Anzeige" << "Anzeige";
    QTest::newRow("info terminal") << 5 << 0 << "InfoTerm" << "InfoTerm";
    QTest::newRow("trainer") << 6 << 0 << "Ausbilder" << "Ausbilder";
    QTest::newRow("training times 0") << 7 << 0 << "TrainingsZeiten_0" << "TrainingsZeiten";
    QTest::newRow("timekeeper") << 8 << 0 << "Timekeeper" << "Timekeeper";
    QTest::newRow("type 9") << 9 << 1 << "UNKNOWN" << "UNKNOWN";
    QTest::newRow("type -1") << -1 << 0 << "UNKNOWN" << "UNKNOWN";
}

void TestNetHeader::appNames()
{
    QFETCH(int, type);
    QFETCH(int, sub);
    QFETCH(QString, appName);
    QFETCH(QString, typeName);
    QCOMPARE(TavixAddress(type, 1, sub).getAppName(), appName);
    QCOMPARE(appTypeName(type), typeName);
}

void TestNetHeader::addressBytes()
{
    const TavixAddress jury(2, 1, 2);
    // The type sits in the high four bits and the area in the low four: (2 << 4) | 1 = 0x21. The
    // station code appends the sub as its low byte, giving 0x2102.
    QCOMPARE(int(jury.addrByte()), 0x21);
    QCOMPARE(int(jury.sub), 0x02);
    QCOMPARE(int(jury.stationCode()), 0x2102);
    QCOMPARE(TavixAddress::fromWire(0x21, 0x02), jury);
    QVERIFY(TavixAddress(2, 1, 3) != jury);
    QCOMPARE(int(TavixAddress(1, 1, 0).stationCode()), 0x1100);
    QCOMPARE(TavixNetIo::getProtocolVersion(), 12);
}

void TestNetHeader::checksumBytes()
{
    alignas(8) char buffer[TavixNet::MaxDatagram] = {};
    auto *header = reinterpret_cast<NetPacketHeader *>(buffer);
    header->version = 12;
    header->packetType = ACK;
    // The sum covers the bytes behind the checksum field and comes back in network order, so it is
    // stored without a swap: 12 for the version plus 3 for ACK gives 15, bytes 00 00 00 0f.
    header->checksum = TavixNetIo::checksum(header);
    const QByteArray bytes(buffer, 4);
    QCOMPARE(bytes, QByteArray::fromHex("0000000f"));
}

void TestNetHeader::checksumOfOversize()
{
    alignas(8) char buffer[TavixNet::MaxDatagram] = {};
    auto *header = reinterpret_cast<NetPacketHeader *>(buffer);
    std::memset(buffer, 0x5a, sizeof(buffer));
    // Set after the fill, which would overwrite it. One byte above the limit of 1024 yields all
    // ones in place of a sum.
    header->size = qToBigEndian(quint16(1025));
    QCOMPARE(TavixNetIo::checksum(header), 0xFFFFFFFFu);
    QCOMPARE(TavixNet::checksumOfDatagram(buffer, sizeof(buffer)), 0xFFFFFFFFu);
}

void TestNetHeader::checksumCoversPayload()
{
    alignas(8) char buffer[TavixNet::MaxDatagram] = {};
    auto *header = reinterpret_cast<NetPacketHeader *>(buffer);
    header->version = 12;
    header->size = 3;
    buffer[80] = char(0xff);
    buffer[81] = 1;
    buffer[82] = 2;
    buffer[83] = 100; // behind the payload: not counted
    TavixNetIo::headerToNet(header);
    // The size counts through its two wire bytes 0 and 3, and the payload byte 0xff counts as 255,
    // not as -1; the total is 273.
    const quint32 expected = 12 + 3 + 255 + 1 + 2;
    QCOMPARE(qFromBigEndian(TavixNetIo::checksum(header)), expected);
    // A datagram cut short counts its missing bytes as zero, never reads past its end.
    QCOMPARE(qFromBigEndian(TavixNet::checksumOfDatagram(buffer, 81)), quint32(12 + 3 + 255));
}

void TestNetHeader::byteOrderRoundTrip()
{
    NetPacketHeader header{};
    header.seq = 0x7FFFFFFE;
    header.size = 1024;
    header.age = 321;
    header.counter = 65535;
    TavixNetIo::headerToNet(&header);
    QCOMPARE(header.seq, qToBigEndian(quint32(0x7FFFFFFE)));
    // The swap is its own inverse, so the same call turns a header back into host order; one call
    // too many undoes it.
    TavixNetIo::headerToNet(&header);
    QCOMPARE(header.seq, 0x7FFFFFFEu);
    QCOMPARE(int(header.size), 1024);
    QCOMPARE(int(header.age), 321);
    QCOMPARE(int(header.counter), 65535);
}

void TestNetHeader::wireLayout()
{
    NetPacketHeader header{};
    header.seq = 0x01020304;
    header.size = 0x0506;
    header.version = 12;
    header.srcAddr = 0x21;
    header.srcSub = 2;
    header.dstAddr = 0x11;
    header.dstSub = 0;
    header.packetType = DATA;
    std::strcpy(header.host, "judge-pc");
    header.age = 0x0708;
    header.counter = 0x090a;
    TavixNetIo::headerToNet(&header);
    const QByteArray bytes(reinterpret_cast<const char *>(&header), 80);
    // Bytes 4 to 19 hold seq, size, version, source, destination, packet type (DATA is 4) and the
    // first four letters of the host, with no padding between them.
    QCOMPARE(bytes.mid(4, 16).toHex(), QByteArray("010203040506" "0c" "21" "02" "11" "00" "04" "6a756467"));
    QCOMPARE(bytes.mid(16, 9), QByteArray("judge-pc\0", 9));
    QCOMPARE(bytes.mid(76, 4).toHex(), QByteArray("0708090a"));
}

void TestNetHeader::pingPayloadLittleEndian()
{
    PingPayload ping;
    char host[60] = "station";
    TavixNet::fillPingPayload(&ping, qint64(0x01020304) * 1000 + 999, host);
    const QByteArray bytes(reinterpret_cast<const char *>(&ping), 68);
    // Unlike the header, the payload is little-endian, and it splits the milliseconds into two
    // 32-bit words: seconds 0x01020304, then the remainder 999 = 0x3e7.
    QCOMPARE(bytes.left(8).toHex(), QByteArray("04030201e7030000"));
    QCOMPARE(bytes.mid(8, 8), QByteArray("station\0", 8));
    QCOMPARE(TavixNet::pingPayloadTime(&ping), qint64(0x01020304) * 1000 + 999);
}

TAVIX_TEST_MAIN_CORE(TestNetHeader)
#include "tst_netheader.moc"
