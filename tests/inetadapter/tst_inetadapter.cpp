#include "internetadapter.h"
#include "internetadapterwidget.h"
#include "loadgauge.h"
#include "logcapture.h"
#include "multiplexer.h"
#include "nettestenv.h"
#include "peerallowlist.h"
#include "relayarguments.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QHostAddress loopbackBroadcast(QStringLiteral("127.255.255.255"));

QByteArray makeRecord(quint16 port, const QByteArray &payload, int sizeField = -1)
{
    QByteArray record(4, '\0');
    qToLittleEndian<quint16>(quint16(sizeField < 0 ? payload.size() + 2 : sizeField), record.data());
    qToLittleEndian<quint16>(port, record.data() + 2);
    return record + payload;
}

QByteArray pattern(int length, char seed)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}

// Takes one whole record from a raw TCP peer of the relay (empty on time-out).
QByteArray readRecord(QTcpSocket *socket)
{
    auto complete = [socket] {
        if (socket->bytesAvailable() < 2)
            return false;
        const QByteArray head = socket->peek(2);
        return socket->bytesAvailable() >= qFromLittleEndian<quint16>(head.constData()) + 2;
    };
    if (!QTest::qWaitFor(complete, 5000))
        return QByteArray();
    const QByteArray head = socket->peek(2);
    return socket->read(qFromLittleEndian<quint16>(head.constData()) + 2);
}

// Takes one datagram from a station socket (empty on time-out).
QByteArray readDatagram(QUdpSocket *socket, quint16 *senderPort = nullptr)
{
    if (!QTest::qWaitFor([socket] { return socket->hasPendingDatagrams(); }, 5000))
        return QByteArray();
    QByteArray datagram(int(socket->pendingDatagramSize()), '\0');
    socket->readDatagram(datagram.data(), datagram.size(), nullptr, senderPort);
    return datagram;
}

// A station's receiving socket on the loopback broadcast of one port.
std::unique_ptr<QUdpSocket> stationReceiver(quint16 port)
{
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(loopbackBroadcast, port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return nullptr;
    return socket;
}

bool sendFromStation(quint16 port, const QByteArray &payload)
{
    QUdpSocket station;
    if (!station.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return false;
    return station.writeDatagram(payload, loopbackBroadcast, port) == payload.size();
}

std::unique_ptr<QTcpSocket> connectRaw(const QHostAddress &to = QHostAddress::LocalHost,
                                       const QHostAddress &from = QHostAddress())
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!from.isNull())
        socket->bind(from, 0);
    socket->connectToHost(to, InternetAdapter::TcpPort);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

bool runCommand(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return false;
    const QByteArray text = process.readAll();
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << program << arguments << "failed:" << text;
        return false;
    }
    return true;
}

// A headless relay server, the log of what it does, and one raw client from
// 127.0.0.2 that sends to it.
struct ServerWithSender
{
    LogCapture log;
    InternetAdapter far{true, true};
    std::unique_ptr<QTcpSocket> sender =
        connectRaw(QHostAddress::LocalHost, QHostAddress(QStringLiteral("127.0.0.2")));
    // The server listens and has accepted the sender.
    bool ready()
    {
        return far.isListening() && sender &&
               QTest::qWaitFor([this] { return far.clientCount() == 1; }, 5000);
    }
};

// TCP_NODELAY as the kernel has it for the socket (-1 when it cannot be read).
int kernelNoDelay(const QTcpSocket *socket)
{
    int value = -1;
    socklen_t length = sizeof(value);
    if (!socket || socket->socketDescriptor() < 0
        || ::getsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0)
        return -1;
    return value;
}

// Full records, numbered, from a sender to a reader through the relay: the
// reader checks that each arrives once, in order.
class NumberedRecords
{
public:
    enum { Length = demultiplex_t::MaxPayload + 4 };
    NumberedRecords(char seed, quint16 port)
        : m_seed(seed)
        , m_port(port)
    {
    }
    QByteArray record(quint32 number) const
    {
        QByteArray payload = pattern(demultiplex_t::MaxPayload, m_seed);
        qToLittleEndian<quint32>(number, payload.data());
        return makeRecord(m_port, payload);
    }
    // The next records to send.
    QByteArray next(int count)
    {
        QByteArray chunk;
        for (int i = 0; i < count; ++i)
            chunk += record(m_sent++);
        return chunk;
    }
    // Takes what the reader has; true once every record sent has arrived.
    bool take(QTcpSocket *reader)
    {
        m_stream += reader->readAll();
        while (m_stream.size() >= Length) {
            m_inOrder = m_inOrder && m_stream.left(Length) == record(m_received);
            m_stream.remove(0, Length);
            ++m_received;
        }
        return m_received == m_sent;
    }
    quint32 sent() const { return m_sent; }
    quint32 received() const { return m_received; }
    bool inOrder() const { return m_inOrder; }
    QString progress() const
    {
        return QStringLiteral("%1 of %2 records arrived").arg(m_received).arg(m_sent);
    }

private:
    char m_seed;
    quint16 m_port;
    quint32 m_sent = 0;
    quint32 m_received = 0;
    QByteArray m_stream;
    bool m_inOrder = true;
};

// The resident memory of this process in KB (-1 when it cannot be read).
// How much the process may grow while the relay holds its bounded backlogs.
// AddressSanitizer keeps freed memory in quarantine (256 MB by default), so
// there only the relay's own count of queued bytes is bounded.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 growthLimitKb = 512 * 1024;
#else
constexpr qint64 growthLimitKb = 64 * 1024;
#endif

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The tests change addresses and create namespaces: only where nothing but
// loopback is there to touch.
bool onlyLoopback()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces)
        if (!(interface.flags() & QNetworkInterface::IsLoopBack))
            return false;
    return true;
}
} // namespace

class TestInternetAdapter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void modes_data();
    void modes();
    void stateTexts();
    void programRunsHeadlessServer();
    void datagramBecomesRecord_data();
    void datagramBecomesRecord();
    void streamFraming_data();
    void streamFraming();
    void brokenSizeClosesConnection_data();
    void brokenSizeClosesConnection();
    void serverPassesRecordToOtherClients();
    void clientThatStopsReadingIsClosed();
    void stalledConnectionsHoldBoundedMemory_data();
    void stalledConnectionsHoldBoundedMemory();
    void clientReconnectsWhenServerStopsReading();
    void healthyClientsOfOneAddressStayConnected();
    void quietClientsOfOneAddressStayConnected();
    void stalledConnectionsOfOneAddressAreClosed();
    void idleConnectionsLeaveRoomForOthers_data();
    void idleConnectionsLeaveRoomForOthers();
    void totalBoundClosesFirstStalledFirst();
    void fullTableClosesLongestQuiet_data();
    void fullTableClosesLongestQuiet();
    void fullTablePauseIsShown();
    void everyConnectionSendsWithoutDelay();
    void recordForForeignPortIsDropped();
    void allowList_data();
    void allowList();
    void unreadableAllowListKeepsServerClosed();
    void busySendingPortIsReported();
    void clientRetriesUntilDisconnect();
    void endToEndOverTwoNamespaces();

private:
    bool m_loopbackOnly = false;
};

void TestInternetAdapter::initTestCase()
{
    m_loopbackOnly = onlyLoopback();
    if (m_loopbackOnly)
        QVERIFY(runCommand(QStringLiteral("ip"), {"addr", "add", "10.77.0.1/32", "dev", "lo"}));
}

void TestInternetAdapter::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QString>("allow");
    const QString program = QStringLiteral("relay");
    QTest::newRow("none") << QStringList{program} << false << false << QString();
    QTest::newRow("SERVER") << QStringList{program, "SERVER"} << true << false << QString();
    QTest::newRow("HEADLESS SERVER") << QStringList{program, "HEADLESS", "SERVER"} << true << true
                                     << QString();
    QTest::newRow("server Headless") << QStringList{program, "server", "Headless"} << true << true
                                     << QString();
    QTest::newRow("headless alone") << QStringList{program, "headless"} << false << false << QString();
    QTest::newRow("allow") << QStringList{program, "server", "headless", "--allow=10.0.0.0/8", "--allow=::1"}
                           << true << true << QStringLiteral("10.0.0.0/8,::1");
    QTest::newRow("program name only matches whole words")
        << QStringList{program, "servers", "-server"} << false << false << QString();
}

void TestInternetAdapter::arguments()
{
    QFETCH(QStringList, arguments);
    const RelayArguments parsed = RelayArguments::parse(arguments);
    QFETCH(bool, server);
    QFETCH(bool, headless);
    QFETCH(QString, allow);
    QCOMPARE(parsed.server, server);
    QCOMPARE(parsed.headless, headless);
    QCOMPARE(parsed.allowList, allow);
}

void TestInternetAdapter::modes_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<QString>("status");
    QTest::newRow("client window") << false << false << "Tavix Internet Adapter -- Widget"
                                   << "not connected";
    QTest::newRow("server window") << true << false << "Tavix Internet Adapter (Server) -- Widget"
                                   << "not connected";
    QTest::newRow("headless server") << true << true << QString() << "listening";
}

void TestInternetAdapter::modes()
{
    QFETCH(bool, server);
    QFETCH(bool, headless);
    QFETCH(QString, windowTitle);
    QFETCH(QString, status);
    InternetAdapter adapter(server, headless);
    QCOMPARE(adapter.isServer(), server);
    QCOMPARE(adapter.statusText(), status);
    QVERIFY(adapter.sendingBound());
    if (headless) {
        QVERIFY(!adapter.widget());
        QVERIFY(adapter.isListening());
        QVERIFY(adapter.autoRestart());
        QCOMPARE(adapter.multiplexer()->boundCount(), 5);
        QVERIFY(connectRaw());
        return;
    }
    QVERIFY(adapter.widget());
    QCOMPARE(adapter.widget()->windowTitle(), windowTitle);
    QVERIFY(adapter.widget()->isVisible());
    QCOMPARE(adapter.widget()->statusLabel()->text(), status);
    QCOMPARE(adapter.widget()->serverAddressEdit()->text(), QString());
    QCOMPARE(adapter.widget()->clientsLabel() != nullptr, server);
    QVERIFY(adapter.widget()->connectButton()->isEnabled());
    QVERIFY(!adapter.isListening());
    QCOMPARE(adapter.multiplexer()->boundCount(), 0);
    if (server) {
        QCOMPARE(adapter.widget()->clientsLabel()->text(), QStringLiteral("0"));
        // Connect opens the server on any address and binds the station ports.
        adapter.widget()->connectButton()->click();
        QVERIFY(adapter.isListening());
        QCOMPARE(adapter.statusText(), QStringLiteral("listening"));
        QVERIFY(!adapter.widget()->connectButton()->isEnabled());
        QCOMPARE(adapter.multiplexer()->boundCount(), 5);
        auto peer = connectRaw();
        QVERIFY(peer);
        QTRY_COMPARE(adapter.widget()->clientsLabel()->text(), QStringLiteral("1"));
        adapter.widget()->disconnectButton()->click();
        QVERIFY(!adapter.isListening());
        QCOMPARE(adapter.statusText(), QStringLiteral("not connected"));
        QCOMPARE(adapter.multiplexer()->boundCount(), 0);
        QTRY_COMPARE(adapter.clientCount(), 0);
        QCOMPARE(adapter.widget()->clientsLabel()->text(), QStringLiteral("0"));
    }
}

void TestInternetAdapter::stateTexts()
{
    const QList<QPair<QAbstractSocket::SocketState, QString>> expected = {
        {QAbstractSocket::UnconnectedState, "not connected"},
        {QAbstractSocket::HostLookupState, "looking up .."},
        {QAbstractSocket::ConnectingState, "connecting .."},
        {QAbstractSocket::ConnectedState, "connected"},
        {QAbstractSocket::BoundState, "bounded"},
        {QAbstractSocket::ListeningState, "listening"},
        {QAbstractSocket::ClosingState, "closing .."}};
    for (const auto &row : expected)
        QCOMPARE(InternetAdapter::stateText(row.first), row.second);
}

void TestInternetAdapter::programRunsHeadlessServer()
{
    QProcess relay;
    relay.setProcessChannelMode(QProcess::ForwardedChannels);
    relay.start(QStringLiteral(RELAY_PROGRAM), {"SERVER", "HEADLESS"});
    QVERIFY(relay.waitForStarted());
    // Listening at once, without a window: a client gets in and is relayed to.
    std::unique_ptr<QTcpSocket> peer;
    QTRY_VERIFY_WITH_TIMEOUT((peer = connectRaw()) != nullptr, 10000);
    auto station = stationReceiver(20595);
    QVERIFY(station);
    const QByteArray payload = pattern(40, 'a');
    peer->write(makeRecord(20595, payload));
    quint16 from = 0;
    QCOMPARE(readDatagram(station.get(), &from), payload);
    QCOMPARE(from, quint16(Multiplexer::RelaySendPort));
    relay.kill();
    relay.waitForFinished();
}

void TestInternetAdapter::datagramBecomesRecord_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("recordLength");
    QTest::newRow("100 bytes on 20594") << 20594 << 100 << 104;
    QTest::newRow("1 byte on 20593") << 20593 << 1 << 5;
    QTest::newRow("2048 bytes on 20597") << 20597 << 2048 << 2052;
    QTest::newRow("3000 bytes cut to 2048") << 20596 << 3000 << 2052;
}

void TestInternetAdapter::datagramBecomesRecord()
{
    QFETCH(int, port);
    QFETCH(int, length);
    QFETCH(int, recordLength);
    InternetAdapter far(true, true);
    auto peer = connectRaw();
    QVERIFY(peer);
    QTRY_COMPARE(far.clientCount(), 1);

    // Local station -> record on the stream.
    const QByteArray payload = pattern(length, 'A');
    QVERIFY(sendFromStation(quint16(port), payload));
    const QByteArray record = readRecord(peer.get());
    QCOMPARE(record.size(), recordLength);
    QCOMPARE(qFromLittleEndian<quint16>(record.constData()), quint16(recordLength - 2));
    QCOMPARE(qFromLittleEndian<quint16>(record.constData() + 2), quint16(port));
    QCOMPARE(record.mid(4), payload.left(2048));
    if (length == 100)
        QCOMPARE(record.left(4), QByteArray::fromHex("66007250"));

    // Record on the stream -> datagram to the stations, from the sending port.
    auto station = stationReceiver(quint16(port));
    QVERIFY(station);
    peer->write(record);
    quint16 from = 0;
    QCOMPARE(readDatagram(station.get(), &from), payload.left(2048));
    QCOMPARE(from, quint16(Multiplexer::RelaySendPort));

    // The relay's own delivery reached its station port too, from 25964: it
    // must not come back over the stream. The next record is the station's.
    const QByteArray marker("marker");
    QVERIFY(sendFromStation(quint16(port), marker));
    QCOMPARE(readRecord(peer.get()), makeRecord(quint16(port), marker));
    QCOMPARE(peer->bytesAvailable(), qint64(0));
}

void TestInternetAdapter::streamFraming_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("one record over two segments") << true;
    QTest::newRow("two records in one segment") << false;
}

void TestInternetAdapter::streamFraming()
{
    QFETCH(bool, split);
    InternetAdapter far(true, true);
    auto peer = connectRaw();
    QVERIFY(peer);
    QTRY_COMPARE(far.clientCount(), 1);
    auto station = stationReceiver(20593);
    QVERIFY(station);
    peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    const QByteArray first = pattern(300, 'a');
    const QByteArray second = pattern(77, 'K');
    if (split) {
        const QByteArray record = makeRecord(20593, first);
        peer->write(record.left(150));
        peer->flush();
        // The first half has arrived and waits for the rest.
        QTcpSocket *inbound = far.clients().value(0);
        QVERIFY(inbound);
        QTRY_COMPARE(inbound->bytesAvailable(), qint64(150));
        QVERIFY(!station->hasPendingDatagrams());
        peer->write(record.mid(150));
        peer->write(makeRecord(20593, "end"));
    } else {
        peer->write(makeRecord(20593, first) + makeRecord(20593, second) + makeRecord(20593, "end"));
    }
    peer->flush();
    QList<QByteArray> received;
    while (received.isEmpty() || received.last() != "end") {
        const QByteArray datagram = readDatagram(station.get());
        QVERIFY(!datagram.isEmpty());
        received << datagram;
    }
    const QList<QByteArray> expected =
        split ? QList<QByteArray>{first, "end"} : QList<QByteArray>{first, second, "end"};
    QCOMPARE(received, expected);
}

void TestInternetAdapter::brokenSizeClosesConnection_data()
{
    QTest::addColumn<int>("sizeField");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("3000") << 3000;
}

void TestInternetAdapter::brokenSizeClosesConnection()
{
    QFETCH(int, sizeField);
    InternetAdapter far(true, true);
    auto peer = connectRaw();
    QVERIFY(peer);
    QTRY_COMPARE(far.clientCount(), 1);
    LogCapture log;
    peer->write(makeRecord(20594, pattern(20, 'x'), sizeField));
    QTRY_VERIFY(log.contains(QStringLiteral("FAILED to read data from Internet, closing connection")));
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(far.clientCount(), 0);
    QVERIFY(far.isListening());
}

void TestInternetAdapter::serverPassesRecordToOtherClients()
{
    InternetAdapter far(true, true);
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(connectRaw());
        QVERIFY(peers.back());
        QTRY_COMPARE(far.clientCount(), i + 1);
    }
    auto station = stationReceiver(20596);
    QVERIFY(station);
    const QByteArray record = makeRecord(20596, pattern(64, 'q'));
    peers[0]->write(record);
    QCOMPARE(readRecord(peers[1].get()), record);
    QCOMPARE(readRecord(peers[2].get()), record);
    QCOMPARE(readDatagram(station.get()), record.mid(4));

    // Nothing went back to the first: the next it gets is the second's record.
    const QByteArray reply = makeRecord(20596, "reply");
    peers[1]->write(reply);
    QCOMPARE(readRecord(peers[0].get()), reply);
    QCOMPARE(readRecord(peers[2].get()), reply);
    QCOMPARE(peers[0]->bytesAvailable(), qint64(0));

    // A departed client is removed and the others go on.
    peers[2]->disconnectFromHost();
    QTRY_COMPARE(far.clientCount(), 2);
    peers[0]->write(record);
    QCOMPARE(readRecord(peers[1].get()), record);
}

// A plain socket of this process connected to the relay server that never
// reads: its small receive window fills at once, and what the server writes
// to it stays in the server. Closed when the object goes.
class StalledPeer
{
public:
    explicit StalledPeer(quint32 fromAddress = INADDR_ANY)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0)
            return;
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        // Small segments also keep the server's kernel buffer for it small
        // (it grows with the segment size), so that its backlog soon stays
        // in the relay.
        const int segment = 1024;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof(segment));
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(fromAddress);
        if (fromAddress != INADDR_ANY && ::bind(m_fd, reinterpret_cast<sockaddr *>(&at), sizeof(at)) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(InternetAdapter::TcpPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in from {};
        socklen_t length = sizeof(from);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&from), &length) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(from.sin_port);
    }
    ~StalledPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isConnected() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }
    bool send(const QByteArray &bytes)
    {
        return m_fd >= 0 &&
               ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Reads what has arrived, as a client that takes what it is sent would,
    // or at most that many bytes, as a slow one; the number of bytes read.
    qint64 drain(qint64 most = std::numeric_limits<qint64>::max())
    {
        char buffer[16384];
        qint64 read = 0;
        while (m_fd >= 0 && read < most) {
            const ssize_t got =
                ::recv(m_fd, buffer, size_t(qMin<qint64>(sizeof(buffer), most - read)), MSG_DONTWAIT);
            if (got <= 0)
                break;
            read += got;
        }
        return read;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// The server's socket of the client with that port (null when it has none).
QTcpSocket *serverSocketOf(const InternetAdapter &far, quint16 port)
{
    for (QTcpSocket *client : far.clients())
        if (client->isOpen() && client->peerPort() == port)
            return client;
    return nullptr;
}

// Keeps the kernel's buffer of the server's socket for that client small, so
// that a client that stops reading soon leaves its backlog in the relay.
bool keepSendBufferSmall(const InternetAdapter &far, quint16 port)
{
    QTcpSocket *socket = serverSocketOf(far, port);
    if (!socket)
        return false;
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    return true;
}

// The ports of the clients the server closed, in the order it closed them,
// from its log lines for the notice.
QList<quint16> closedPorts(const LogCapture &log, const QString &notice)
{
    QList<quint16> ports;
    static const QRegularExpression closing(QStringLiteral("connection to [0-9.]+:([0-9]+) closed"));
    for (const QString &line : log.matching(notice)) {
        const QRegularExpressionMatch match = closing.match(line);
        if (match.hasMatch())
            ports << quint16(match.captured(1).toUInt());
    }
    return ports;
}

// Connections from one address that read nothing and send nothing unless
// told, opened without waiting for each handshake; closed when the object goes.
class IdleConnections
{
public:
    IdleConnections(quint32 fromAddress, int count)
    {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(fromAddress);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(InternetAdapter::TcpPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0) {
                m_failed = true;
                return;
            }
            m_fds.push_back(fd);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof(from)) != 0 ||
                (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0 && errno != EINPROGRESS)) {
                m_failed = true;
                return;
            }
        }
    }
    ~IdleConnections()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    bool isOpened() const { return !m_failed; }
    // Those whose handshake is done (or that ended before), and those the
    // relay has closed.
    int settled() const { return count(POLLOUT | POLLRDHUP | POLLHUP | POLLERR); }
    int closedByRelay() const { return count(POLLRDHUP | POLLHUP | POLLERR); }
    // Sends the bytes on each connection still open on this side.
    void sendEach(const QByteArray &bytes)
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    // Closes at most that many on this side, the ones opened first; the number closed.
    int closeFirst(int most)
    {
        int closed = 0;
        for (size_t i = 0; i < m_fds.size() && closed < most; ++i) {
            if (m_fds[i] < 0)
                continue;
            ::close(m_fds[i]);
            m_fds[i] = -1;
            ++closed;
        }
        return closed;
    }

private:
    int count(short events) const
    {
        std::vector<pollfd> polled;
        for (int fd : m_fds)
            polled.push_back({fd, short(POLLOUT | POLLRDHUP), 0});
        if (::poll(polled.data(), polled.size(), 0) < 0)
            return -1;
        return int(std::count_if(polled.begin(), polled.end(),
                                 [events](const pollfd &entry) { return (entry.revents & events) != 0; }));
    }

    std::vector<int> m_fds;
    bool m_failed = false;
};

// The processor time a process has used, user and system, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name in parentheses: utime and stime are the 12th and 13th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(::sysconf(_SC_CLK_TCK));
}

// The descriptors a process holds open.
int descriptorCount(qint64 pid)
{
    DIR *dir = ::opendir(QStringLiteral("/proc/%1/fd").arg(pid).toLocal8Bit().constData());
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

// Connections the kernel holds for the relay's listening socket until it
// takes them (-1 when it cannot be read).
int waitingToBeAccepted()
{
    int waiting = -1;
    for (const QString &table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "sl local_address rem_address st tx_queue:rx_queue ...": for a
        // listening socket (state 0A) the receive queue is the connections waiting.
        const QString port =
            QStringLiteral(":%1").arg(int(InternetAdapter::TcpPort), 4, 16, QLatin1Char('0')).toUpper();
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 4 && fields[1].endsWith(port.toLatin1()) && fields[3] == "0A")
                waiting = qMax(waiting, 0) + fields[4].split(':').value(1).toInt(nullptr, 16);
        }
    }
    return waiting;
}

// Raises this process's soft limit of open files for as long as it lives.
class OpenFilesLimit
{
public:
    explicit OpenFilesLimit(rlim_t needed)
    {
        if (::getrlimit(RLIMIT_NOFILE, &m_before) != 0)
            return;
        if (m_before.rlim_cur >= needed) {
            m_enough = true;
            return;
        }
        const rlimit raised{needed, m_before.rlim_max};
        m_enough = needed <= m_before.rlim_max && ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
        m_raised = m_enough;
    }
    ~OpenFilesLimit()
    {
        if (m_raised)
            ::setrlimit(RLIMIT_NOFILE, &m_before);
    }
    bool isEnough() const { return m_enough; }

private:
    rlimit m_before{};
    bool m_enough = false;
    bool m_raised = false;
};

// A relay client from a given address that reads everything it is sent and,
// as a client relay with auto-restart does, connects again a second after its
// connection ends. Takes numbered records apart and keeps their numbers.
class ReadingClient : public QObject
{
public:
    explicit ReadingClient(const QHostAddress &from)
        : m_from(from)
    {
        m_retry.setSingleShot(true);
        m_retry.setInterval(1000);
        connect(&m_retry, &QTimer::timeout, this, &ReadingClient::connectNow);
        connectNow();
    }
    static QByteArray record(quint32 number, int payloadLength = 40)
    {
        QByteArray payload(payloadLength, 'n');
        qToLittleEndian<quint32>(number, payload.data());
        return makeRecord(20594, payload);
    }
    bool isConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    bool send(quint32 number) { return isConnected() && m_socket->write(record(number)) > 0; }
    int connections() const { return m_connections; }
    int closes() const { return m_closes; }
    const QVector<quint32> &received() const { return m_received; }

private:
    void connectNow()
    {
        if (m_socket)
            m_socket->deleteLater();
        m_socket = new QTcpSocket(this);
        m_stream.clear();
        connect(m_socket, &QIODevice::readyRead, this, &ReadingClient::take);
        connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::ConnectedState) {
                ++m_connections;
            } else if (state == QAbstractSocket::UnconnectedState) {
                ++m_closes;
                m_retry.start();
            }
        });
        m_socket->bind(m_from, 0);
        m_socket->connectToHost(QHostAddress::LocalHost, InternetAdapter::TcpPort);
    }
    void take()
    {
        m_stream += m_socket->readAll();
        int at = 0;
        while (m_stream.size() - at >= 8) {
            const int length = qFromLittleEndian<quint16>(m_stream.constData() + at) + 2;
            if (m_stream.size() - at < length)
                break;
            m_received << qFromLittleEndian<quint32>(m_stream.constData() + at + 4);
            at += length;
        }
        m_stream.remove(0, at);
    }

    QHostAddress m_from;
    QTcpSocket *m_socket = nullptr;
    QTimer m_retry;
    QByteArray m_stream;
    QVector<quint32> m_received;
    int m_connections = 0;
    int m_closes = 0;
};

// Takes every free descriptor of this process but a given number, as the
// libraries beneath a relay would, by lowering its soft limit of open files
// a little above the highest in use and opening /dev/null into the rest.
// Everything is given back when the object goes.
class FullTable
{
public:
    FullTable()
    {
        if (::getrlimit(RLIMIT_NOFILE, &m_before) != 0)
            return;
        int highest = 0;
        for (const QString &entry :
             QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = qMax(highest, entry.toInt());
        const rlimit lowered{rlim_t(highest + 64), m_before.rlim_max};
        if (lowered.rlim_cur > m_before.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            return;
        m_lowered = true;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
        m_full = errno == EMFILE;
    }
    ~FullTable()
    {
        for (int fd : m_taken)
            ::close(fd);
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_before);
    }
    bool isFull() const { return m_full; }
    // Gives that many descriptors back.
    void release(int count)
    {
        for (; count > 0 && !m_taken.empty(); --count) {
            ::close(m_taken.back());
            m_taken.pop_back();
        }
    }

private:
    rlimit m_before{};
    bool m_lowered = false;
    bool m_full = false;
    std::vector<int> m_taken;
};

// The descriptors this process could still open.
int freeDescriptors()
{
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    for (int fd : taken)
        ::close(fd);
    return int(taken.size());
}

void TestInternetAdapter::clientThatStopsReadingIsClosed()
{
    // A client that stops reading must not make the server keep every byte
    // for it: once its backlog passes the bound it is closed, and the others
    // go on receiving.
    InternetAdapter far(true, false);
    far.widget()->connectButton()->click();
    QVERIFY(far.isListening());
    auto sender = connectRaw();
    QVERIFY(sender);
    QTRY_COMPARE(far.clientCount(), 1);
    StalledPeer stalled;
    QVERIFY(stalled.isConnected());
    QTRY_COMPARE(far.clientCount(), 2);
    auto reader = connectRaw();
    QVERIFY(reader);
    QTRY_COMPARE(far.clientCount(), 3);
    QCOMPARE(far.widget()->clientsLabel()->text(), QStringLiteral("3"));
    LogCapture log;

    NumberedRecords records('r', 20593);
    auto takeRecords = [&] { return records.take(reader.get()); };
    const int recordLength = NumberedRecords::Length;
    // Far more than the bound and what the kernel holds for the stalled
    // client, yet a bounded load: the old relay keeps it all and fails here.
    const quint32 limit = quint32(48 * 1024 * 1024 / recordLength);
    const int batch = 128;
    while (far.clientCount() == 3 && records.sent() < limit) {
        sender->write(records.next(batch));
        QVERIFY2(QTest::qWaitFor(takeRecords, 30000), qPrintable(records.progress()));
        QVERIFY(records.inOrder());
    }
    QVERIFY2(far.clientCount() == 2,
             qPrintable(QStringLiteral("the stalled client still connected after %1 MB")
                            .arg(double(records.sent()) * recordLength / (1024 * 1024))));
    QVERIFY(!far.clients().contains(nullptr));
    for (const QTcpSocket *client : far.clients())
        QVERIFY(client->peerPort() != stalled.port());
    QCOMPARE(far.widget()->clientsLabel()->text(), QStringLiteral("2"));
    // The server says which client it closed and why, in the log and in its window.
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(stalled.port());
    const QString notice = QStringLiteral("Client %1 getrennt: mehr als %2 KB nicht abgenommen")
                               .arg(peer)
                               .arg(int(InternetAdapter::MaxClientBacklog / 1024));
    QVERIFY2(far.statusText().contains(notice), qPrintable(far.statusText()));
    QVERIFY(far.statusText().startsWith(QStringLiteral("listening")));
    QCOMPARE(far.widget()->statusLabel()->text(), far.statusText());
    QCOMPARE(log.matching(peer).size(), 1);
    // Closed by its own bound, on the record that took its backlog past it.
    const QRegularExpression closing(QStringLiteral("connection to %1 closed, ([0-9]+) bytes not taken")
                                         .arg(QRegularExpression::escape(peer)));
    const qint64 backlog = closing.match(log.matching(peer).first()).captured(1).toLongLong();
    QVERIFY2(backlog > InternetAdapter::MaxClientBacklog &&
                 backlog <= InternetAdapter::MaxClientBacklog + recordLength,
             qPrintable(QStringLiteral("closed with %1 bytes waiting for it").arg(backlog)));
    QVERIFY(far.isListening());

    // The others keep receiving, both ways.
    sender->write(records.next(3));
    QVERIFY(QTest::qWaitFor(takeRecords, 30000));
    QVERIFY(records.inOrder());
    const QByteArray reply = makeRecord(20594, "reply");
    reader->write(reply);
    QCOMPARE(readRecord(sender.get()), reply);
}

void TestInternetAdapter::stalledConnectionsHoldBoundedMemory_data()
{
    QTest::addColumn<int>("peers");
    QTest::addColumn<int>("perPeer");
    QTest::addColumn<QString>("firstClosedFor");
    // The connections of one address are all accepted, and stall before
    // they have stalled long enough to count against their address: one
    // address, like many addresses, meets the bound of all clients together.
    QTest::newRow("one peer, 800 connections") << 1 << 800 << "zusammen mehr als";
    QTest::newRow("20 peers, 4 connections each") << 20 << 4 << "zusammen mehr als";
}

void TestInternetAdapter::stalledConnectionsHoldBoundedMemory()
{
    // Connections that never read must not make the server keep everything
    // it sends them, whatever their number. The ones that stalled first are
    // closed; the clients that read go on.
    QFETCH(int, peers);
    QFETCH(int, perPeer);
    QFETCH(QString, firstClosedFor);
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    const qint64 startKb = residentKb();
    QVERIFY(startKb > 0);
    ServerWithSender server;
    QVERIFY(server.ready());
    const LogCapture &log = server.log;
    InternetAdapter &far = server.far;
    QTcpSocket *sender = server.sender.get();
    auto reader = connectRaw(QHostAddress::LocalHost, QHostAddress(QStringLiteral("127.0.0.3")));
    QVERIFY(reader);
    QTRY_COMPARE(far.clientCount(), 2);
    std::vector<std::unique_ptr<StalledPeer>> stalled;
    auto accepted = [&] { return far.clientCount() + log.matching(QStringLiteral("removed")).size(); };
    auto openFrom = [&](const QHostAddress &address) {
        int count = 0;
        for (const QTcpSocket *client : far.clients())
            count += client->isOpen() && PeerAllowList::plainAddress(client->peerAddress()) == address;
        return count;
    };
    for (int i = 0; i < perPeer; ++i) {
        for (int peer = 0; peer < peers; ++peer) {
            // 127.0.1.1, 127.0.1.2, ...
            stalled.push_back(std::make_unique<StalledPeer>(0x7f000101 + quint32(peer)));
            QVERIFY(stalled.back()->isConnected());
        }
        // A few at a time: the server takes them from its queue in the event loop.
        if (stalled.size() % 20 == 0 || i == perPeer - 1)
            QTRY_COMPARE_WITH_TIMEOUT(accepted(), 2 + int(stalled.size()), 10000);
    }
    // None is closed for its number before it stalls: it may be a working
    // computer of a venue behind one router.
    QCOMPARE(openFrom(QHostAddress(QStringLiteral("127.0.1.1"))), perPeer);
    QVERIFY(log.matching(QStringLiteral("bytes not taken")).isEmpty());

    NumberedRecords records('s', 20595);
    auto takeRecords = [&] { return records.take(reader.get()); };
    const int recordLength = NumberedRecords::Length;
    const quint32 total = quint32(4 * 1024 * 1024 / recordLength);
    qint64 mostQueued = 0;
    qint64 mostGrowthKb = 0;
    while (records.sent() < total) {
        sender->write(records.next(int(qMin<quint32>(32, total - records.sent()))));
        QVERIFY2(QTest::qWaitFor(takeRecords, 30000), qPrintable(records.progress()));
        QVERIFY(records.inOrder());
        mostQueued = qMax(mostQueued, far.queuedBytes());
        mostGrowthKb = qMax(mostGrowthKb, residentKb() - startKb);
        // Fails at once where nothing bounds the total, before it takes much.
        QVERIFY2(mostQueued <= InternetAdapter::MaxTotalBacklog,
                 qPrintable(QStringLiteral("%1 bytes queued for %2 clients after %3 records")
                                .arg(mostQueued)
                                .arg(far.clientCount())
                                .arg(records.sent())));
        QVERIFY2(mostGrowthKb < growthLimitKb, qPrintable(QStringLiteral("grew by %1 KB").arg(mostGrowthKb)));
    }
    fprintf(stderr, "%d stalled connections, %u records: at most %lld bytes queued, grown by %lld KB\n",
            int(stalled.size()), records.sent(), mostQueued, mostGrowthKb);
    // Stalled connections were closed, and the server said why (which one
    // goes first: totalBoundClosesFirstStalledFirst).
    const QStringList closing = log.matching(QStringLiteral("bytes not taken"));
    QVERIFY(!closing.isEmpty());
    for (const QString &line : closing)
        QVERIFY2(line.contains(QStringLiteral("connection to 127.0.1.")), qPrintable(line));
    QVERIFY2(closing.first().contains(firstClosedFor), qPrintable(closing.first()));
    QVERIFY(far.clientCount() < 2 + int(stalled.size()));
    QVERIFY(far.statusText().startsWith(QStringLiteral("listening -- Client ")));
    QVERIFY(openFrom(QHostAddress(QStringLiteral("127.0.1.1"))) <= InternetAdapter::MaxConnectionsPerPeer);
    // The sender and the reader are still served, both ways.
    QList<quint16> served;
    for (const QTcpSocket *client : far.clients())
        served << client->peerPort();
    QVERIFY(served.contains(sender->localPort()));
    QVERIFY(served.contains(reader->localPort()));
    sender->write(records.next(1));
    QVERIFY(QTest::qWaitFor(takeRecords, 30000));
    QVERIFY(records.inOrder());
    const QByteArray reply = makeRecord(20594, "reply");
    reader->write(reply);
    QCOMPARE(readRecord(sender), reply);
}

// A TCP server on the relay's port whose connections never read: their small
// receive window fills at once, and what a client relay writes stays in it.
class DeafServer
{
public:
    DeafServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (m_fd < 0)
            return;
        const int on = 1;
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // Taken over by every accepted connection.
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(InternetAdapter::TcpPort);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&at), sizeof(at)) != 0 || ::listen(m_fd, 8) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~DeafServer()
    {
        for (int fd : m_accepted)
            ::close(fd);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isListening() const { return m_fd >= 0; }
    // Takes the waiting connections; the number taken in all.
    int accepted()
    {
        for (int fd; m_fd >= 0 && (fd = ::accept(m_fd, nullptr, nullptr)) >= 0;)
            m_accepted.push_back(fd);
        return int(m_accepted.size());
    }

private:
    int m_fd = -1;
    std::vector<int> m_accepted;
};

void TestInternetAdapter::clientReconnectsWhenServerStopsReading()
{
    // A server that stops reading must not make the client relay keep every
    // local datagram: past the bound the client closes the connection, says
    // so in its window and connects again.
    DeafServer deaf;
    QVERIFY(deaf.isListening());
    const qint64 startKb = residentKb();
    QVERIFY(startKb > 0);
    InternetAdapter near(false, false);
    near.widget()->serverAddressEdit()->setText(QStringLiteral("127.0.0.1"));
    near.widget()->connectButton()->click();
    QTRY_COMPARE(near.statusText(), QStringLiteral("connected"));
    QTRY_COMPARE(deaf.accepted(), 1);
    int closed = 0;
    connect(near.serverConnection(), &QAbstractSocket::stateChanged, this,
            [&closed](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::UnconnectedState)
                    ++closed;
            });
    quint32 relayed = 0;
    connect(near.multiplexer(), &Multiplexer::dataToSend, this, [&relayed] { ++relayed; });
    LogCapture log;

    QUdpSocket station;
    QVERIFY(station.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray datagram = pattern(demultiplex_t::MaxPayload, 'c');
    const int recordLength = demultiplex_t::MaxPayload + 4;
    // Far more than the bound and what the kernel holds for the connection,
    // yet a bounded load: the old relay keeps it all and fails here.
    const quint32 limit = quint32(48 * 1024 * 1024 / recordLength);
    quint32 sent = 0;
    qint64 mostQueued = 0;
    while (closed == 0 && sent < limit) {
        // A few at a time, so that the datagram socket's buffer holds them.
        for (int i = 0; i < 8; ++i, ++sent)
            QCOMPARE(station.writeDatagram(datagram, loopbackBroadcast, 20595), qint64(datagram.size()));
        QVERIFY2(QTest::qWaitFor([&] { return relayed == sent || closed > 0; }, 10000),
                 qPrintable(QStringLiteral("%1 of %2 datagrams relayed").arg(relayed).arg(sent)));
        mostQueued = qMax(mostQueued, near.queuedBytes());
        QVERIFY2(mostQueued <= InternetAdapter::MaxClientBacklog,
                 qPrintable(QStringLiteral("%1 bytes queued after %2 records").arg(mostQueued).arg(sent)));
    }
    const qint64 growthKb = residentKb() - startKb;
    fprintf(stderr, "%u records relayed, at most %lld bytes queued, grown by %lld KB\n", relayed, mostQueued,
            growthKb);
    QVERIFY2(
        closed == 1,
        qPrintable(
            QStringLiteral("still connected after %1 MB").arg(double(sent) * recordLength / (1024 * 1024))));
    QVERIFY2(growthKb < growthLimitKb, qPrintable(QStringLiteral("grew by %1 KB").arg(growthKb)));
    // Closed at the bound: the last record passed it.
    const QStringList closing = log.matching(QStringLiteral("bytes not taken"));
    QCOMPARE(closing.size(), 1);
    const QString notice = QStringLiteral("Server 127.0.0.1:%1 getrennt: mehr als %2 KB nicht abgenommen")
                               .arg(int(InternetAdapter::TcpPort))
                               .arg(int(InternetAdapter::MaxClientBacklog / 1024));
    QVERIFY2(near.statusText().contains(notice), qPrintable(near.statusText()));
    QCOMPARE(near.widget()->statusLabel()->text(), near.statusText());
    QCOMPARE(near.queuedBytes(), qint64(0));

    // And connects again a second later, keeping the notice in its window.
    QVERIFY(near.autoRestart());
    QTRY_COMPARE_WITH_TIMEOUT(deaf.accepted(), 2, 10000);
    QTRY_VERIFY(near.statusText().startsWith(QStringLiteral("connected")));
    QVERIFY(near.statusText().contains(notice));
    QCOMPARE(near.multiplexer()->boundCount(), 5);
    const quint32 before = relayed;
    QCOMPARE(station.writeDatagram(datagram, loopbackBroadcast, 20595), qint64(datagram.size()));
    QTRY_COMPARE(relayed, before + 1);
    QCOMPARE(near.serverConnection()->state(), QAbstractSocket::ConnectedState);
}

void TestInternetAdapter::healthyClientsOfOneAddressStayConnected()
{
    // A venue of many computers behind one router reaches the server from
    // one address. Connections that take what they are sent are never closed
    // for their number, and each one gets every record.
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    LogCapture log;
    InternetAdapter far(true, true);
    QVERIFY(far.isListening());
    const int count = InternetAdapter::MaxConnectionsPerPeer + 4;
    std::vector<std::unique_ptr<ReadingClient>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<ReadingClient>(QHostAddress(QStringLiteral("127.0.1.1"))));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(),
                                         [](const auto &client) { return client->connections() > 0; }),
                             10000);

    // One of them sends a record every 100 ms for 30 s.
    ReadingClient &sender = *clients.front();
    quint32 sent = 0;
    QTimer tick;
    tick.setInterval(100);
    connect(&tick, &QTimer::timeout, this, [&] { sent += sender.send(sent) ? 1 : 0; });
    tick.start();
    QTest::qWait(30000);
    tick.stop();
    auto caughtUp = [&] {
        return std::all_of(clients.begin() + 1, clients.end(),
                           [&](const auto &client) { return quint32(client->received().size()) >= sent; });
    };
    const bool allArrived = QTest::qWaitFor(caughtUp, 10000);

    int closes = 0;
    int hit = 0;
    int mostMissed = 0;
    QVector<quint32> every(int(sent), 0u);
    std::iota(every.begin(), every.end(), 0u);
    for (const auto &client : clients) {
        closes += client->closes();
        hit += client->closes() > 0;
        if (client.get() != &sender) {
            QSet<quint32> got(client->received().begin(), client->received().end());
            mostMissed = qMax(mostMissed, int(sent) - got.size());
        }
    }
    const QString figures =
        QStringLiteral("%1 records sent; %2 closes seen by the clients (%3 of %4 clients hit), "
                       "%5 by the server; at most %6 records missed by one client")
            .arg(sent)
            .arg(closes)
            .arg(hit)
            .arg(count)
            .arg(log.matching(QStringLiteral("bytes not taken")).size())
            .arg(mostMissed);
    fprintf(stderr, "%s\n", qPrintable(figures));
    QVERIFY2(closes == 0 && log.matching(QStringLiteral("bytes not taken")).isEmpty(), qPrintable(figures));
    QVERIFY2(allArrived && sent >= 100, qPrintable(figures));
    QCOMPARE(far.clientCount(), count);
    QCOMPARE(sender.received().size(), 0);
    for (int i = 1; i < count; ++i)
        QVERIFY2(clients[size_t(i)]->received() == every,
                 qPrintable(QStringLiteral("client %1: ").arg(i) + figures));
}

void TestInternetAdapter::quietClientsOfOneAddressStayConnected()
{
    // Client relays of a venue whose stations are closed between two
    // competitions send and take nothing. Behind one router they share an
    // address; while the server has descriptors to spare, none of them is
    // closed for its quiet, and each gets every record once traffic comes back.
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    LogCapture log;
    InternetAdapter far(true, false);
    far.widget()->connectButton()->click();
    QVERIFY(far.isListening());
    const QHostAddress address(QStringLiteral("127.0.1.1"));
    const int count = 20;
    std::vector<std::unique_ptr<ReadingClient>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<ReadingClient>(address));
    ReadingClient sender(address);
    QTRY_COMPARE_WITH_TIMEOUT(far.clientCount(), count + 1, 10000);
    quint32 sent = 0;
    auto sendAndCheck = [&](int records) {
        for (int i = 0; i < records; ++i)
            if (!sender.send(sent++))
                return false;
        return QTest::qWaitFor(
            [&] {
                return std::all_of(clients.begin(), clients.end(), [&](const auto &client) {
                    return quint32(client->received().size()) >= sent;
                });
            },
            10000);
    };
    QVERIFY(sendAndCheck(5));
    QTest::qWait(40000);
    QVERIFY2(sendAndCheck(5), qPrintable(log.matching(QStringLiteral("getrennt")).join('\n')));

    QVector<quint32> every(int(sent), 0u);
    std::iota(every.begin(), every.end(), 0u);
    int closes = sender.closes();
    for (const auto &client : clients)
        closes += client->closes();
    QVERIFY2(closes == 0, qPrintable(QStringLiteral("%1 closes: ").arg(closes) +
                                     log.matching(QStringLiteral("getrennt")).join('\n')));
    for (int i = 0; i < count; ++i)
        QVERIFY2(clients[size_t(i)]->received() == every, qPrintable(QStringLiteral("client %1").arg(i)));
    QCOMPARE(far.clientCount(), count + 1);
    QCOMPARE(far.statusText(), QStringLiteral("listening"));
}

void TestInternetAdapter::stalledConnectionsOfOneAddressAreClosed()
{
    // Past the bound of one address, its connections that stopped taking what
    // they are sent are closed, the one that stalled first first; those that
    // read stay, so does a connection whose backlog is still young (a reader
    // behind a short hold-up of its link), and so does one that takes its
    // backlog slowly.
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    const QHostAddress address(QStringLiteral("127.0.1.1"));
    ServerWithSender server;
    QVERIFY(server.ready());
    const LogCapture &log = server.log;
    InternetAdapter &far = server.far;
    QTcpSocket *sender = server.sender.get();
    // The readers are the address's oldest connections.
    std::vector<std::unique_ptr<ReadingClient>> readers;
    for (int i = 0; i < 4; ++i)
        readers.push_back(std::make_unique<ReadingClient>(address));
    QTRY_COMPARE(far.clientCount(), 5);
    quint32 sent = 0;
    auto sendOne = [&] {
        sender->write(ReadingClient::record(sent++, demultiplex_t::MaxPayload));
        return QTest::qWaitFor(
            [&] {
                return std::all_of(readers.begin(), readers.end(), [&](const auto &reader) {
                    return quint32(reader->received().size()) == sent;
                });
            },
            10000);
    };

    // Stalled connections from the address, one after the other; the first
    // reads a little every half second.
    std::vector<std::unique_ptr<StalledPeer>> stalled;
    qint64 slowlyRead = 0;
    QTimer slowly;
    connect(&slowly, &QTimer::timeout, this, [&] { slowlyRead += stalled.front()->drain(4096); });
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(std::make_unique<StalledPeer>(0x7f000101));
        QVERIFY(stalled.back()->isConnected());
        QTRY_COMPARE(far.clientCount(), 6 + i);
        QVERIFY(keepSendBufferSmall(far, stalled.back()->port()));
        QTcpSocket *socket = serverSocketOf(far, stalled.back()->port());
        for (int records = 0; socket->bytesToWrite() == 0 && records < 500; ++records)
            QVERIFY2(sendOne(), qPrintable(QStringLiteral("record %1 not read").arg(sent)));
        QVERIFY(socket->bytesToWrite() > 0);
        if (i == 0)
            slowly.start(500);
    }
    QTcpSocket *slow = serverSocketOf(far, stalled.front()->port());
    fprintf(stderr, "%u records until 20 connections stalled, %lld bytes queued, %lld for the slow reader\n",
            sent, far.queuedBytes(), slow->bytesToWrite());
    // Their backlogs are young: nothing is closed yet.
    QVERIFY2(log.matching(QStringLiteral("bytes not taken")).isEmpty(),
             qPrintable(log.matching(QStringLiteral("bytes not taken")).join('\n')));
    QCOMPARE(far.clientCount(), 25);

    // Once they have taken nothing for a while, the next record closes the
    // address's stalled connections down to the bound, in the order they stalled.
    const qint64 readBefore = slowlyRead;
    QTest::qWait(InternetAdapter::StallMs + 2000);
    fprintf(stderr, "the slow reader took %lld bytes while waiting, %lld still queued for it\n",
            slowlyRead - readBefore, slow->bytesToWrite());
    QVERIFY(slow->bytesToWrite() > 0);
    QVERIFY(slowlyRead > readBefore);
    QVERIFY(sendOne());
    QList<quint16> expected;
    for (int i = 1; i <= 25 - 1 - InternetAdapter::MaxConnectionsPerPeer; ++i)
        expected << stalled[size_t(i)]->port();
    const QString notice = QStringLiteral("getrennt: mehr als %1 Verbindungen von 127.0.1.1")
                               .arg(int(InternetAdapter::MaxConnectionsPerPeer));
    QTRY_COMPARE(closedPorts(log, notice), expected);
    QCOMPARE(log.matching(QStringLiteral("bytes not taken")).size(), expected.size());
    QTRY_COMPARE(far.clientCount(), 1 + InternetAdapter::MaxConnectionsPerPeer);
    QVERIFY(far.statusText().startsWith(QStringLiteral("listening -- Client 127.0.1.1:")));
    QVERIFY(far.statusText().endsWith(notice));
    // The readers go on, and so does the slow one.
    QVERIFY(sendOne());
    for (const auto &reader : readers)
        QCOMPARE(reader->closes(), 0);
    QCOMPARE(serverSocketOf(far, stalled.front()->port()), slow);
}

void TestInternetAdapter::idleConnectionsLeaveRoomForOthers_data()
{
    QTest::addColumn<int>("descriptors");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");
    QTest::addColumn<int>("talkEveryMs");
    QTest::addColumn<int>("closedByPeers");
    // One address takes every descriptor: its quietest connections make room
    // for other peers.
    QTest::newRow("one address, 1,050 silent connections, 1,024 descriptors") << 1024 << 1 << 1050 << 0 << 0;
    // Its connections send now and then (a record the relay drops): still
    // the ones quiet longest make room.
    QTest::newRow("one address, 1,050 connections that talk, 1,024 descriptors")
        << 1024 << 1 << 1050 << 2000 << 0;
    // Addresses within their bound take every descriptor: however few each
    // holds, the quietest make room; peers that close meanwhile change nothing.
    QTest::newRow("20 addresses, 13 each, 256 descriptors") << 256 << 20 << 13 << 0 << 40;
    QTest::newRow("64 addresses, 16 each, 1,024 descriptors") << 1024 << 64 << 16 << 0 << 0;
}

void TestInternetAdapter::idleConnectionsLeaveRoomForOthers()
{
    // Connections that send and read nothing take the relay's descriptors.
    // Without a free one the kernel keeps the next connection waiting and the
    // listening socket stays readable: the relay must not spin on it, and a
    // venue's client and sender must still exchange their records.
    QFETCH(int, descriptors);
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    QFETCH(int, talkEveryMs);
    QFETCH(int, closedByPeers);
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    // This process holds every connection the relay has and more.
    const OpenFilesLimit limit(rlim_t(addresses * perAddress + 512));
    if (!limit.isEnough())
        QSKIP("the hard limit of open files is too low for the idle connections");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logFile = dir.filePath(QStringLiteral("relay.log"));
    QProcess relay;
    relay.setProcessChannelMode(QProcess::MergedChannels);
    relay.setStandardOutputFile(logFile);
    relay.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("ulimit -n %1 && exec \"$0\" server headless").arg(descriptors),
                 QStringLiteral(RELAY_PROGRAM)});
    QVERIFY(relay.waitForStarted());
    const qint64 pid = relay.processId();
    // The relay keeps a few descriptors to spare: its table is full without them.
    const int spare = InternetAdapter::SpareDescriptors;
    const QHostAddress probeFrom(QStringLiteral("127.0.0.4"));
    QTRY_VERIFY_WITH_TIMEOUT(connectRaw(QHostAddress::LocalHost, probeFrom) != nullptr, 10000);
    // What the relay holds of its own: the room left is for its clients.
    QTRY_VERIFY(waitingToBeAccepted() <= 0);
    QTest::qWait(200);
    const int ownDescriptors = descriptorCount(pid);
    const int room = descriptors - spare - ownDescriptors;

    // 127.0.1.1, 127.0.1.2, ...; a few at a time, which the kernel's queue
    // of waiting connections holds, once the relay has taken the ones before
    // or has no room left.
    QElapsedTimer phase;
    phase.start();
    std::vector<std::unique_ptr<IdleConnections>> idle;
    auto total = [&idle](int (IdleConnections::*count)() const) {
        int sum = 0;
        for (const auto &batch : idle)
            sum += (batch.get()->*count)();
        return sum;
    };
    // A record for no station port: taken and dropped.
    const QByteArray talk = makeRecord(0, QByteArray());
    QTimer talking;
    connect(&talking, &QTimer::timeout, this, [&] {
        for (const auto &batch : idle)
            batch->sendEach(talk);
    });
    if (talkEveryMs > 0)
        talking.start(talkEveryMs);
    int opened = 0;
    for (int address = 0; address < addresses; ++address) {
        for (int left = perAddress; left > 0; left -= 40) {
            QTRY_VERIFY_WITH_TIMEOUT(
                waitingToBeAccepted() <= 0 || descriptorCount(pid) >= descriptors - spare, 10000);
            idle.push_back(std::make_unique<IdleConnections>(0x7f000101 + quint32(address), qMin(40, left)));
            QVERIFY(idle.back()->isOpened());
            opened += qMin(40, left);
            QTRY_COMPARE_WITH_TIMEOUT(total(&IdleConnections::settled), opened, 20000);
        }
    }
    const qint64 opening = phase.elapsed();
    // Where the opening took longer than the idle time (a busy machine, the
    // sanitizers), the relay has rightly closed the first ones already.
    const bool slowOpening = opening >= 15000;
    QTRY_VERIFY2_WITH_TIMEOUT(
        slowOpening || descriptorCount(pid) >= descriptors - spare,
        qPrintable(QStringLiteral("the relay holds %1 descriptors").arg(descriptorCount(pid))), 10000);

    // The relay holds every descriptor it may take: it waits without spinning.
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds(pid);
    QTest::qWait(3000);
    const double cpuShare = (cpuSeconds(pid) - cpuBefore) / (double(wall.elapsed()) / 1000);
    fprintf(stderr,
            "%d idle connections opened in %.1f s; relay at %d descriptors: %.0f %% of a core in %.1f s\n",
            opened, double(opening) / 1000, descriptorCount(pid), 100 * cpuShare,
            double(wall.elapsed()) / 1000);
    QVERIFY2(cpuShare >= 0 && cpuShare < 0.3,
             qPrintable(QStringLiteral("%1 % of a core").arg(100 * cpuShare)));
    // Eight descriptors stay free for what the relay and the libraries
    // beneath it open on their own, such as its station sockets when it
    // listens again, as the README says.
    const int held = descriptorCount(pid);
    QVERIFY2(held > 0 && held <= descriptors - 8,
             qPrintable(QStringLiteral("the relay holds %1 of %2 descriptors").arg(held).arg(descriptors)));

    // The venue's client and sender connect; the quietest connections make
    // room for them at once, and they exchange their records within a few
    // seconds.
    LoadGauge gauge(pid);
    QElapsedTimer venue;
    venue.start();
    auto sender = connectRaw(QHostAddress::LocalHost, QHostAddress(QStringLiteral("127.0.0.2")));
    auto reader = connectRaw(QHostAddress::LocalHost, QHostAddress(QStringLiteral("127.0.0.3")));
    QVERIFY(sender && reader);
    int left = closedByPeers;
    for (const auto &batch : idle)
        left -= batch->closeFirst(left);
    // Both are taken once a greeting of one reaches the other.
    const QByteArray hello = makeRecord(20594, "hello");
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     reader->write(hello);
                     return QTest::qWaitFor([&] { return sender->bytesAvailable() > 0; }, 300);
                 },
                 30000),
             "the venue's records never passed the relay");
    NumberedRecords records('v', 20595);
    auto takeRecords = [&] { return records.take(reader.get()); };
    sender->write(records.next(20));
    QVERIFY2(QTest::qWaitFor(takeRecords, 20000), qPrintable(records.progress()));
    QVERIFY(records.inOrder());
    const qint64 exchangeMs = venue.elapsed();
    gauge.stop();
    fprintf(stderr, "the venue's client and sender exchanged their records %.1f s after they connected\n",
            double(exchangeMs) / 1000);
    const QString late = gauge.overLimit(exchangeMs, 5000);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    // The sender may still get greetings written before the first one passed.
    const QByteArray reply = makeRecord(20594, "reply");
    reader->write(reply);
    QByteArray got;
    while ((got = readRecord(sender.get())) == hello)
        ;
    QCOMPARE(got, reply);

    // The relay closed no more than the newcomers needed: it keeps its quiet
    // connections while descriptors remain.
    QTest::qWait(1000);
    const int closedByRelay = total(&IdleConnections::closedByRelay);
    const int needed = qMax(0, opened - closedByPeers + 2 - room);
    fprintf(stderr,
            "room for %d clients beside the relay's own %d descriptors: %d of %d idle connections closed by "
            "the relay, %d needed\n",
            room, ownDescriptors, closedByRelay, opened, needed);
    QVERIFY2(closedByRelay <= needed + 2,
             qPrintable(QStringLiteral("%1 closed, %2 needed").arg(closedByRelay).arg(needed)));
    // The venue's connections were never closed.
    QCOMPARE(sender->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(reader->state(), QAbstractSocket::ConnectedState);
    relay.kill();
    relay.waitForFinished();
    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(!text.contains("127.0.0.2:") && !text.contains("127.0.0.3:"));
    QVERIFY(!text.contains("accepting stops"));
}

void TestInternetAdapter::totalBoundClosesFirstStalledFirst()
{
    // Past the bound of all clients together the client that stalled first
    // goes first: not the one connected first, nor the one stalled last.
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    ServerWithSender server;
    QVERIFY(server.ready());
    const LogCapture &log = server.log;
    InternetAdapter &far = server.far;
    QTcpSocket *sender = server.sender.get();
    ReadingClient reader(QHostAddress(QStringLiteral("127.0.0.3")));
    QTRY_COMPARE(far.clientCount(), 2);
    // Three probes connected in this order, then many more clients, each from
    // an address of its own, all reading at first.
    std::vector<std::unique_ptr<StalledPeer>> peers;
    for (quint32 i = 0; i < 3; ++i)
        peers.push_back(std::make_unique<StalledPeer>(0x7f000101 + i));
    for (quint32 i = 0; i < 30; ++i)
        peers.push_back(std::make_unique<StalledPeer>(0x7f000201 + i));
    for (const auto &peer : peers)
        QVERIFY(peer->isConnected());
    QTRY_COMPARE(far.clientCount(), 2 + int(peers.size()));
    std::vector<StalledPeer *> reading;
    for (const auto &peer : peers) {
        QVERIFY(keepSendBufferSmall(far, peer->port()));
        reading.push_back(peer.get());
    }
    quint32 sent = 0;
    auto sendOne = [&] {
        sender->write(ReadingClient::record(sent++, demultiplex_t::MaxPayload));
        const bool read = QTest::qWaitFor([&] { return quint32(reader.received().size()) == sent; }, 10000);
        for (StalledPeer *peer : reading)
            peer->drain();
        return read;
    };
    // The probes stop reading in the order second, first, third.
    auto stall = [&](StalledPeer *peer) {
        reading.erase(std::find(reading.begin(), reading.end(), peer));
        QTcpSocket *socket = serverSocketOf(far, peer->port());
        for (int records = 0; socket && socket->bytesToWrite() == 0 && records < 500; ++records)
            if (!sendOne())
                return false;
        return socket && socket->bytesToWrite() > 0;
    };
    const QList<quint16> stallOrder = {peers[1]->port(), peers[0]->port(), peers[2]->port()};
    QVERIFY(stall(peers[1].get()));
    QVERIFY(stall(peers[0].get()));
    QVERIFY(stall(peers[2].get()));
    fprintf(stderr, "%u records until the three stalled, %lld bytes queued\n", sent, far.queuedBytes());
    // Then all the others at once.
    reading.clear();
    const QString notice = QStringLiteral("die Clients haben zusammen mehr als");
    while (closedPorts(log, notice).size() < 3 && sent < 5000)
        QVERIFY(sendOne());
    fprintf(stderr, "%u records sent, %lld bytes queued\n", sent, far.queuedBytes());
    const QStringList closing = log.matching(QStringLiteral("bytes not taken"));
    QVERIFY2(closing.size() == 3, qPrintable(closing.join('\n')));
    QCOMPARE(closedPorts(log, notice), stallOrder);
    QVERIFY(far.queuedBytes() <= InternetAdapter::MaxTotalBacklog);
    QCOMPARE(reader.closes(), 0);
}

void TestInternetAdapter::fullTableClosesLongestQuiet_data()
{
    // Connections as "name@address" in the order they connect; the one that
    // stops reading; those that send a record (one the relay drops) after
    // all are connected, in this order; the newcomers that each take a spare
    // descriptor; the connections the relay closes for them, in this order.
    QTest::addColumn<QStringList>("connections");
    QTest::addColumn<QString>("stalled");
    QTest::addColumn<QStringList>("talkers");
    QTest::addColumn<QStringList>("newcomers");
    QTest::addColumn<QStringList>("closed");
    QStringList twenty;
    QStringList talkingTwenty;
    for (int i = 1; i <= 20; ++i) {
        twenty << QStringLiteral("b%1@127.0.2.1").arg(i);
        talkingTwenty << QStringLiteral("b%1").arg(i);
    }
    // However many connections an address holds, the quietest of all goes.
    QTest::newRow("an address holding one before one holding twenty")
        << QStringList{"a@127.0.1.1"} + twenty << QString() << talkingTwenty << QStringList{"n@127.0.3.1"}
        << QStringList{"a"};
    QTest::newRow("one that talked lately stays, one of its address goes")
        << QStringList{"a@127.0.1.1", "b@127.0.1.1"} << QString() << QStringList{"a"}
        << QStringList{"n@127.0.3.1"} << QStringList{"b"};
    // A newcomer is quiet only from its own connect: the next one does not
    // close it, however long the relay ran before.
    QTest::newRow("a newcomer counts its quiet from its connect")
        << QStringList{"a@127.0.1.1", "b@127.0.1.1", "c@127.0.1.1"} << QString() << QStringList{"a", "b", "c"}
        << QStringList{"n1@127.0.3.1", "n2@127.0.3.2"} << QStringList{"a", "b"};
    // One that stopped taking what it is sent holds memory besides its
    // descriptor: it goes before one that has been quiet longer.
    QTest::newRow("a stalled one before one quiet longer")
        << QStringList{"sender@127.0.0.2", "q@127.0.1.1", "s@127.0.2.1"} << QStringLiteral("s")
        << QStringList{"s", "sender"} << QStringList{"n@127.0.3.1"} << QStringList{"s"};
}

void TestInternetAdapter::fullTableClosesLongestQuiet()
{
    // A newcomer that takes one of the server's spare descriptors makes one
    // other connection go: a stalled one first, else the one of any address
    // quiet longest, never the newcomer itself.
    QFETCH(QStringList, connections);
    QFETCH(QString, stalled);
    QFETCH(QStringList, talkers);
    QFETCH(QStringList, newcomers);
    QFETCH(QStringList, closed);
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    LogCapture log;
    InternetAdapter far(true, true);
    QVERIFY(far.isListening());
    struct Peer
    {
        std::unique_ptr<QTcpSocket> socket;
        std::unique_ptr<StalledPeer> stalled;
        quint16 port = 0;
    };
    std::map<QString, Peer> peers;
    QHash<quint16, QString> nameOf;
    auto connectPeer = [&](const QString &entry) {
        const QString name = entry.section('@', 0, 0);
        const QHostAddress from(entry.section('@', 1));
        Peer &peer = peers[name];
        if (name == stalled) {
            peer.stalled = std::make_unique<StalledPeer>(from.toIPv4Address());
            peer.port = peer.stalled->isConnected() ? peer.stalled->port() : 0;
        } else {
            peer.socket = connectRaw(QHostAddress::LocalHost, from);
            peer.port = peer.socket ? peer.socket->localPort() : 0;
        }
        nameOf.insert(peer.port, name);
        return peer.port != 0;
    };
    for (const QString &entry : connections) {
        QVERIFY(connectPeer(entry));
        QTRY_COMPARE(far.clientCount(), int(peers.size()));
    }
    if (!stalled.isEmpty()) {
        // The sender's records fill what the stalled one does not take; the
        // others read them.
        QVERIFY(keepSendBufferSmall(far, peers[stalled].port));
        QTcpSocket *socket = serverSocketOf(far, peers[stalled].port);
        // Enough that what the kernels hold for it is full, whatever moves.
        quint32 sent = 0;
        while (socket->bytesToWrite() < 4 * demultiplex_t::MaxPayload && sent < 500) {
            peers["sender"].socket->write(ReadingClient::record(sent++, demultiplex_t::MaxPayload));
            QTest::qWait(10);
        }
        QTest::qWait(InternetAdapter::StallMs + 1000);
        QVERIFY(socket->bytesToWrite() > 0);
    }
    // A record for no station port: the relay takes and drops it.
    const QByteArray talk = makeRecord(0, QByteArray());
    for (const QString &name : talkers) {
        QTest::qWait(20);
        Peer &peer = peers[name];
        if (peer.stalled)
            QVERIFY(peer.stalled->send(talk));
        else
            QVERIFY(peer.socket->write(talk) == talk.size() && peer.socket->flush());
    }
    QTest::qWait(100);
    QVERIFY(log.matching(QStringLiteral("getrennt")).isEmpty());

    const QString notice = QStringLiteral("keine Dateideskriptoren frei");
    const QString paused = QStringLiteral("keine Verbindungen an");
    {
        FullTable table;
        QVERIFY(table.isFull());
        const int free = InternetAdapter::SpareDescriptors + 1;
        table.release(free);
        QCOMPARE(freeDescriptors(), free);
        for (int i = 0; i < newcomers.size(); ++i) {
            QVERIFY(connectPeer(newcomers.at(i)));
            QTRY_VERIFY2(closedPorts(log, notice).size() > i || far.statusText().contains(paused),
                         qPrintable(far.statusText()));
            QVERIFY2(closedPorts(log, notice).size() == i + 1, qPrintable(far.statusText()));
            // The closed one's own end goes too: the table is as before.
            Peer &gone = peers[nameOf.value(closedPorts(log, notice).last())];
            if (gone.socket)
                QTRY_COMPARE(gone.socket->state(), QAbstractSocket::UnconnectedState);
            gone.socket.reset();
            gone.stalled.reset();
            QTRY_COMPARE(freeDescriptors(), free);
        }
    }
    QStringList closedNames;
    for (quint16 port : closedPorts(log, notice))
        closedNames << nameOf.value(port);
    QCOMPARE(closedNames, closed);
    QCOMPARE(log.matching(QStringLiteral("getrennt")).size(), closed.size());
    QTRY_COMPARE(far.clientCount(), connections.size() + newcomers.size() - closed.size());
    QVERIFY2(!far.statusText().contains(paused), qPrintable(far.statusText()));
    // The newcomers are served.
    for (const QString &entry : newcomers)
        QVERIFY(serverSocketOf(far, peers[entry.section('@', 0, 0)].port));
}

void TestInternetAdapter::fullTablePauseIsShown()
{
    // With no other connection to close for a newcomer that takes a spare
    // descriptor, the server stops accepting until the spares are free again,
    // and its window says so, then that it accepts again.
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    InternetAdapter far(true, false);
    far.widget()->connectButton()->click();
    QVERIFY(far.isListening());
    const QLabel *status = far.widget()->statusLabel();
    std::unique_ptr<QTcpSocket> first;
    std::unique_ptr<QTcpSocket> second;
    {
        FullTable table;
        QVERIFY(table.isFull());
        table.release(InternetAdapter::SpareDescriptors + 1);
        first = connectRaw(QHostAddress::LocalHost, QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(first);
        QTRY_COMPARE(far.clientCount(), 1);
        const QRegularExpression paused(
            QStringLiteral("^listening -- nimmt seit \\d\\d:\\d\\d:\\d\\d keine Verbindungen an: "
                           "keine Dateideskriptoren frei$"));
        QTRY_VERIFY2(paused.match(status->text()).hasMatch(), qPrintable(status->text()));
        QCOMPARE(far.statusText(), status->text());
        // The next one waits in the kernel's queue; the first one stays.
        second = connectRaw(QHostAddress::LocalHost, QHostAddress(QStringLiteral("127.0.0.3")));
        QVERIFY(second);
        QTest::qWait(InternetAdapter::AcceptPauseMs + 500);
        QCOMPARE(far.clientCount(), 1);
        QCOMPARE(first->state(), QAbstractSocket::ConnectedState);
        QVERIFY(paused.match(status->text()).hasMatch());
        // Descriptors come free: the server takes the waiting one.
        table.release(InternetAdapter::SpareDescriptors + 2);
        QTRY_COMPARE_WITH_TIMEOUT(far.clientCount(), 2, 3 * InternetAdapter::AcceptPauseMs + 2000);
        const QRegularExpression resumed(
            QStringLiteral("^listening -- nimmt seit \\d\\d:\\d\\d:\\d\\d wieder Verbindungen an$"));
        QVERIFY2(resumed.match(status->text()).hasMatch(), qPrintable(status->text()));
    }
    const QByteArray record = makeRecord(20594, "after the pause");
    second->write(record);
    QCOMPARE(readRecord(first.get()), record);
    QCOMPARE(far.clientCount(), 2);
}

void TestInternetAdapter::everyConnectionSendsWithoutDelay()
{
    // A record that follows another closely must not wait for the far side's
    // acknowledgement of the first: the relay's connections switch off the
    // kernel's small-segment batching, the ones a server accepts and a client's
    // own each time it connects.
    InternetAdapter server(true, true);
    auto peer = connectRaw();
    QVERIFY(peer);
    QTRY_COMPARE(server.clientCount(), 1);
    InternetAdapter client(false, false);
    client.widget()->serverAddressEdit()->setText(QStringLiteral("127.0.0.1"));
    client.widget()->connectButton()->click();

    for (int connection = 1; connection <= 2; ++connection) {
        // Both relays run in this process: the client's sending port is taken.
        QTRY_COMPARE_WITH_TIMEOUT(client.serverConnection()->state(), QAbstractSocket::ConnectedState, 5000);
        QTRY_COMPARE(server.clientCount(), 2);

        // Records both ways: the peer's record reaches the stations here; a
        // station's datagram goes from the server to both clients and from
        // the client relay through the server to the peer.
        auto station = stationReceiver(20595);
        QVERIFY(station);
        const QByteArray up = makeRecord(20595, "from the peer");
        peer->write(up);
        QCOMPARE(readDatagram(station.get()), QByteArray("from the peer"));
        const QByteArray down = pattern(30, 'd');
        QVERIFY(sendFromStation(20596, down));
        QCOMPARE(readRecord(peer.get()), makeRecord(20596, down));
        QCOMPARE(readRecord(peer.get()), makeRecord(20596, down));

        const QList<QTcpSocket *> accepted = server.clients();
        QCOMPARE(accepted.size(), 2);
        for (const QTcpSocket *socket : accepted)
            QCOMPARE(kernelNoDelay(socket), 1);
        QCOMPARE(kernelNoDelay(client.serverConnection()), 1);

        if (connection == 2)
            break;
        // The server goes away and comes back: the client connects again on
        // a new socket, and the server accepts both anew.
        server.stop();
        QTRY_COMPARE(client.serverConnection()->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(server.clientCount(), 0);
        server.startButton();
        QVERIFY(server.isListening());
        peer = connectRaw();
        QVERIFY(peer);
    }
}

void TestInternetAdapter::recordForForeignPortIsDropped()
{
    InternetAdapter far(true, true);
    auto source = connectRaw();
    QVERIFY(source);
    QTRY_COMPARE(far.clientCount(), 1);
    auto other = connectRaw();
    QVERIFY(other);
    QTRY_COMPARE(far.clientCount(), 2);
    auto foreign = stationReceiver(20592);
    QVERIFY(foreign);
    auto station = stationReceiver(20597);
    QVERIFY(station);

    LogCapture log;
    const QByteArray good = makeRecord(20597, "good");
    for (quint16 port : {quint16(20592), quint16(20598), quint16(22), quint16(25964)})
        source->write(makeRecord(port, "bad"));
    source->write(good);
    QCOMPARE(readRecord(other.get()), good);
    QCOMPARE(readDatagram(station.get()), QByteArray("good"));
    QCOMPARE(log.matching(QStringLiteral("dropped")).size(), 4);
    QVERIFY(!foreign->hasPendingDatagrams());
    QCOMPARE(far.clientCount(), 2);
}

void TestInternetAdapter::allowList_data()
{
    QTest::addColumn<QString>("allow");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no list, loopback") << QString() << "127.0.0.1" << true;
    QTest::newRow("no list, other address") << QString() << "10.77.0.1" << false;
    QTest::newRow("network") << "10.77.0.0/24"
                             << "10.77.0.1" << true;
    QTest::newRow("network, loopback not in it") << "10.77.0.0/24"
                                                 << "127.0.0.1" << false;
    QTest::newRow("other network") << "10.78.0.0/16"
                                   << "10.77.0.1" << false;
    QTest::newRow("single addresses") << "192.168.5.5; 10.77.0.1"
                                      << "10.77.0.1" << true;
}

void TestInternetAdapter::allowList()
{
    QFETCH(QString, allow);
    QFETCH(QString, from);
    QFETCH(bool, accepted);
    if (!m_loopbackOnly)
        QSKIP("needs the private network namespace of the test harness");
    InternetAdapter far(true, true);
    if (!allow.isEmpty())
        QVERIFY(far.setAllowList(allow));
    LogCapture log;
    const QHostAddress source(from);
    auto peer = connectRaw(source, source);
    QVERIFY(peer);
    QTRY_VERIFY(log.contains(QStringLiteral("newClient")));
    if (accepted) {
        QCOMPARE(far.clientCount(), 1);
        QVERIFY(log.matching(QStringLiteral("refused")).isEmpty());
        const QByteArray record = makeRecord(20593, "in");
        auto station = stationReceiver(20593);
        QVERIFY(station);
        peer->write(record);
        QCOMPARE(readDatagram(station.get()), QByteArray("in"));
    } else {
        QCOMPARE(far.clientCount(), 0);
        QCOMPARE(log.matching(QStringLiteral("refused peer")).size(), 1);
        QVERIFY(log.matching(QStringLiteral("refused peer")).first().contains(from));
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    }
}

void TestInternetAdapter::unreadableAllowListKeepsServerClosed()
{
    PeerAllowList list;
    QVERIFY(!list.parse(QStringLiteral("10.0.0.0/8, 10.0.0.300")));
    QVERIFY(list.isEmpty());
    QVERIFY(!list.parse(QStringLiteral("example.org")));
    {
        InternetAdapter headless(true, true);
        QVERIFY(!headless.setAllowList(QStringLiteral("10.1.2.3/99")));
    }
    InternetAdapter window(true, false);
    window.widget()->allowEdit()->setText(QStringLiteral("not-an-address"));
    window.widget()->connectButton()->click();
    QVERIFY(!window.isListening());
    QVERIFY(!window.autoRestart());
    QVERIFY(!window.retryPending());
    QVERIFY(window.statusText().startsWith(QStringLiteral("not connected")));
    QVERIFY(window.statusText().contains(QStringLiteral("not-an-address")));
    window.widget()->allowEdit()->setText(QStringLiteral("127.0.0.0/8"));
    // A listening address that is none fails like a taken port: retried.
    window.widget()->serverAddressEdit()->setText(QStringLiteral("no.such.address"));
    window.widget()->connectButton()->click();
    QVERIFY(!window.isListening());
    QCOMPARE(window.statusText(), QStringLiteral("not connected"));
    QVERIFY(window.retryPending());
    window.widget()->serverAddressEdit()->setText(QStringLiteral("127.0.0.1"));
    QTRY_VERIFY(window.isListening());
    QCOMPARE(window.statusText(), QStringLiteral("listening"));
    QVERIFY(connectRaw());
}

void TestInternetAdapter::busySendingPortIsReported()
{
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::LocalHost, Multiplexer::RelaySendPort));
    LogCapture log;
    InternetAdapter far(true, true);
    QVERIFY(!far.sendingBound());
    QVERIFY(far.statusText().startsWith(QStringLiteral("listening")));
    QVERIFY(far.statusText().contains(QStringLiteral("25964")));
    QCOMPARE(log.matching(QStringLiteral("cannot bind the sending socket")).size(), 1);

    // Records are still passed between clients.
    auto first = connectRaw();
    auto second = connectRaw();
    QVERIFY(first && second);
    QTRY_COMPARE(far.clientCount(), 2);
    const QByteArray record = makeRecord(20594, "still relayed");
    first->write(record);
    QCOMPARE(readRecord(second.get()), record);
}

void TestInternetAdapter::clientRetriesUntilDisconnect()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, InternetAdapter::TcpPort));
    InternetAdapter near(false, false);
    QVERIFY(!near.autoRestart());
    near.widget()->serverAddressEdit()->setText(QStringLiteral("127.0.0.1"));
    near.widget()->connectButton()->click();
    QVERIFY(near.autoRestart());
    QTRY_COMPARE(near.statusText(), QStringLiteral("connected"));
    QCOMPARE(near.widget()->statusLabel()->text(), QStringLiteral("connected"));
    QCOMPARE(near.multiplexer()->boundCount(), 5);
    QTRY_VERIFY(server.hasPendingConnections());
    QScopedPointer<QTcpSocket> accepted(server.nextPendingConnection());

    // The server disappears.
    QVector<qint64> attempts;
    QElapsedTimer clock;
    clock.start();
    connect(near.serverConnection(), &QAbstractSocket::stateChanged, this,
            [&](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::ConnectingState)
                    attempts << clock.elapsed();
            });
    server.close();
    accepted->abort();
    QTRY_COMPARE(near.statusText(), QStringLiteral("not connected"));
    QCOMPARE(near.multiplexer()->boundCount(), 0);
    QVERIFY(near.widget()->connectButton()->isEnabled());
    QVERIFY(near.retryPending());
    QTRY_VERIFY_WITH_TIMEOUT(attempts.size() >= 3, 10000);
    for (int i = 1; i < attempts.size(); ++i)
        QVERIFY2(attempts[i] - attempts[i - 1] >= 950,
                 qPrintable(QString::number(attempts[i] - attempts[i - 1])));

    // Back again: the next attempt gets in.
    QVERIFY(server.listen(QHostAddress::LocalHost, InternetAdapter::TcpPort));
    QTRY_COMPARE_WITH_TIMEOUT(near.statusText(), QStringLiteral("connected"), 10000);
    QCOMPARE(near.multiplexer()->boundCount(), 5);

    // Disconnect ends the retries.
    server.close();
    near.widget()->disconnectButton()->click();
    QTRY_COMPARE(near.statusText(), QStringLiteral("not connected"));
    QVERIFY(!near.autoRestart());
    QVERIFY(!near.retryPending());
    QCOMPARE(near.multiplexer()->boundCount(), 0);
}

void TestInternetAdapter::endToEndOverTwoNamespaces()
{
    QString why;
    if (!NetTestEnv::isolated(&why))
        QSKIP(qPrintable(why));
    TAVIX_REQUIRE_TOOL("nft");
    // Two places joined by a veth link that carries no station traffic: the
    // relays' TCP connection is the only way between the two stations.
    QVERIFY(NetTestEnv::vethPair("tvxa", "169.254.205.1", "tvxb", "169.254.205.2"));
    NsPeer far(true);
    QVERIFY(far.start());
    QVERIFY(far.takeLink("tvxb", "169.254.205.2"));
    const QString pid = QString::number(far.pid());
    const QString blockStations =
        QStringLiteral("nft add table inet relaytest && "
                       "nft add chain inet relaytest out '{ type filter hook output priority 0; }' && "
                       "nft add chain inet relaytest in '{ type filter hook input priority 0; }' && "
                       "nft add rule inet relaytest out oifname \"tvx*\" udp dport 20593-20597 drop && "
                       "nft add rule inet relaytest in iifname \"tvx*\" udp dport 20593-20597 drop");
    TAVIX_FIREWALL(blockStations);
    QVERIFY(runCommand("nsenter", {"-t", pid, "-n", "--", "sh", "-c", blockStations}));

    // There: a headless relay server beside the far station.
    QProcess farRelay;
    farRelay.setProcessChannelMode(QProcess::ForwardedChannels);
    farRelay.start("nsenter",
                   {"-t", pid, "-n", "--", RELAY_PROGRAM, "server", "headless", "--allow=169.254.205.0/24"});
    QVERIFY(farRelay.waitForStarted());
    // Here: a station and this relay client.
    NsPeer near(false);
    QVERIFY(near.start());
    InternetAdapter relay(false, false);
    relay.widget()->serverAddressEdit()->setText(QStringLiteral("169.254.205.2"));
    relay.widget()->connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(relay.statusText(), QStringLiteral("connected"), 15000);

    near.command("start");
    QVERIFY(!near.waitLine("STARTED").isEmpty());
    near.command("addr 1 1 0");
    QVERIFY(!near.waitLine("ADDR ok").isEmpty());
    far.command("start");
    QVERIFY(!far.waitLine("STARTED").isEmpty());
    far.command("addr 2 1 2");
    QVERIFY(!far.waitLine("ADDR ok").isEmpty());
    QVERIFY(!near.waitLine("NEWAPP 2.1.2", 20000).isEmpty());
    QVERIFY(!far.waitLine("NEWAPP 1.1.0", 20000).isEmpty());

    // DATA both ways, each acknowledged over the relays as well.
    near.command("send 2 1 2 hello from near");
    QVERIFY(!far.waitLine("DATA 1.1.0 hello from near").isEmpty());
    QVERIFY(!near.waitLine("TXSUCCESS").isEmpty());
    far.command("send 1 1 0 hello from far");
    QVERIFY(!near.waitLine("DATA 2.1.2 hello from far").isEmpty());
    QVERIFY(!far.waitLine("TXSUCCESS").isEmpty());
    QCOMPARE(far.countLines("DATA "), 1);
    QCOMPARE(near.countLines("DATA "), 1);

    relay.stop();
    farRelay.kill();
    farRelay.waitForFinished();
}

TAVIX_TEST_MAIN(TestInternetAdapter)
#include "tst_inetadapter.moc"
