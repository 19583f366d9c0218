#include "benchharness.h"
#include "internetadapter.h"
#include "internetadapterwidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <vector>

// The internet relay between two places: one client sends two records in a
// row, as a chief judge's program sends a message to the juries and one to the
// display, and the client at the far side answers each pair with a record of
// its own, as the stations acknowledge. Suite: through a relay server (on
// loopback only) from one client to another. Floor: the same two records and
// the answer over one plain loopback TCP connection with TCP_NODELAY set. The
// note gives how long the second record of a pair arrived after the first.
namespace {

const int Pairs = 100;         // pairs per timed step
const int PayloadSize = 60;    // about a station message with its header
const int RecordSize = 4 + PayloadSize;
const quint16 StationPort = 20594;

QByteArray makeRecord(char fill)
{
    QByteArray record(RecordSize, fill);
    qToLittleEndian<quint16>(quint16(PayloadSize + 2), record.data());
    qToLittleEndian<quint16>(StationPort, record.data() + 2);
    return record;
}

// Two connected sockets: `sender` writes the pairs, `answerer` answers each
// pair once both records are in. All records have the same size, so bytes
// count records.
class Exchange
{
public:
    Exchange(QTcpSocket *sender, QTcpSocket *answerer)
        : m_sender(sender)
        , m_answerer(answerer)
        , m_pairRecord(makeRecord('p'))
        , m_answer(makeRecord('a'))
    {
        for (QTcpSocket *socket : {sender, answerer})
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Tied to the timer, so the connection ends with this exchange.
        QObject::connect(answerer, &QIODevice::readyRead, &m_tick, [this] { takeAtAnswerer(); });
        // Wakes the waiting loop now and then, so that a lost record ends the
        // step instead of hanging it.
        m_tick.setInterval(50);
        m_tick.start();
        m_clock.start();
    }

    // Pairs pairs and their answers; false when one did not come back in time.
    bool run(std::vector<double> *gaps)
    {
        for (int i = 0; i < Pairs; ++i) {
            m_sender->write(m_pairRecord);
            m_sender->flush();
            m_sender->write(m_pairRecord);
            m_sender->flush();
            const qint64 deadline = m_clock.elapsed() + 5000;
            while (m_sender->bytesAvailable() < RecordSize) {
                if (m_clock.elapsed() > deadline || m_sender->state() != QAbstractSocket::ConnectedState)
                    return false;
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            if (m_sender->read(RecordSize) != m_answer)
                return false;
            gaps->push_back(m_lastGapMs);
        }
        return true;
    }

private:
    void takeAtAnswerer()
    {
        const qint64 before = m_received;
        m_received += m_answerer->readAll().size();
        if (before < RecordSize && m_received >= RecordSize)
            m_firstAt = m_clock.nsecsElapsed();
        if (m_received >= 2 * RecordSize) {
            m_lastGapMs = double(m_clock.nsecsElapsed() - m_firstAt) / 1e6;
            m_received -= 2 * RecordSize;
            m_answerer->write(m_answer);
            m_answerer->flush();
        }
    }

    QTcpSocket *m_sender;
    QTcpSocket *m_answerer;
    const QByteArray m_pairRecord;
    const QByteArray m_answer;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_received = 0;
    qint64 m_firstAt = 0;
    double m_lastGapMs = 0;
};

std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString gapText(std::vector<double> gaps)
{
    if (gaps.empty())
        return QStringLiteral("-");
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&gaps](double q) { return gaps[std::min(gaps.size() - 1, size_t(q * double(gaps.size())))]; };
    return QStringLiteral("median %1 ms, p90 %2 ms").arg(at(0.5), 0, 'f', 3).arg(at(0.9), 0, 'f', 3);
}

} // namespace

TAVIX_BENCH(InternetRelay)
{
    const QString name = QStringLiteral("Internet relay (2 records, answer back)");
    auto failed = [&name](const QString &why) { Bench::fail(name, why); };

    // The relay server, listening on loopback only, and two clients of it.
    InternetAdapter relay(true, false);
    relay.widget()->serverAddressEdit()->setText(QStringLiteral("127.0.0.1"));
    relay.startButton();
    if (!relay.isListening())
        return failed(QStringLiteral("the relay server does not listen"));
    auto near = connectTo(InternetAdapter::TcpPort);
    auto far = connectTo(InternetAdapter::TcpPort);
    if (!near || !far || !waitFor([&relay] { return relay.clientCount() == 2; }))
        return failed(QStringLiteral("the clients did not get in"));

    // The floor: one direct connection.
    QTcpServer direct;
    if (!direct.listen(QHostAddress::LocalHost, 0))
        return failed(QStringLiteral("no listening socket for the floor"));
    auto directNear = connectTo(direct.serverPort());
    if (!directNear || !waitFor([&direct] { return direct.hasPendingConnections(); }))
        return failed(QStringLiteral("the floor's connection did not open"));
    std::unique_ptr<QTcpSocket> directFar(direct.nextPendingConnection());
    directFar->setParent(nullptr);

    Exchange throughRelay(near.get(), far.get());
    Exchange plain(directNear.get(), directFar.get());
    std::vector<double> relayGaps, plainGaps;
    Bench::compare(name, QStringLiteral("%1 pairs").arg(Pairs), QStringLiteral("plain TCP, no delay"),
                   [&] { return throughRelay.run(&relayGaps); }, [&] { return plain.run(&plainGaps); });
    Bench::note(name, QStringLiteral("second record after the first: relay %1; plain %2")
                          .arg(gapText(relayGaps), gapText(plainGaps)));
    relay.stop();
}
