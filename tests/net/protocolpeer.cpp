/*
 * Joins a real transport to the application protocol and keeps a log of the payloads that arrive.
 * Each delivery passes through logData(), which stores it and then emits messageReceived(); the
 * queries filter that log in arrival order. The waiting methods run the event loop, since messages
 * arrive only while it runs.
 */
#include "protocolpeer.h"

#include "tavixnetio.h"
#include "tavixprotocol.h"

#include <QDateTime>
#include <QTest>

ProtocolPeer::ProtocolPeer(int type, unsigned area, int sub, QObject *parent)
    : QObject(parent), m_address(type, area, sub)
{
    qRegisterMetaType<TavixAddress>();
    // Started before the transport, so elapsedMs is valid for the first message too.
    m_started.start();
    m_io = std::make_unique<TavixNetIo>(type, area, sub);
    // Logged before the protocol turns the payload into its signal, so a
    // test reacting to a signal already finds the message in the log.
    connect(m_io.get(), &TavixNetIo::dataReceived, this, &ProtocolPeer::logData);
    m_protocol = std::make_unique<TavixProtocol>(m_io.get());
}

ProtocolPeer::~ProtocolPeer()
{
    // The protocol was given a plain pointer to the transport, so it has to go first.
    m_protocol.reset();
    m_io.reset();
}

void ProtocolPeer::logData(const void *data, int size, TavixAddress &from)
{
    // Too short to hold group and sub; it is neither logged nor signalled.
    if (size < 2)
        return;
    PeerMessage m;
    m.wallMs = QDateTime::currentMSecsSinceEpoch();
    m.elapsedMs = m_started.elapsed();
    // Copies the bytes, so the log does not depend on the caller's buffer.
    m.payload = QByteArray(static_cast<const char *>(data), size);
    // Through quint8 a byte of 0xC8 reads as 200, not as -56.
    m.group = quint8(m.payload.at(0));
    m.sub = quint8(m.payload.at(1));
    m.from = from;
    m_messages.append(m);
    emit messageReceived(m);
}

QVector<PeerMessage> ProtocolPeer::messages(int group, int sub) const
{
    QVector<PeerMessage> out;
    for (const PeerMessage &m : m_messages)
        if (m.group == group && m.sub == sub)
            out.append(m);
    return out;
}

QVector<PeerMessage> ProtocolPeer::messagesFrom(const TavixAddress &from, int group, int sub) const
{
    QVector<PeerMessage> out;
    for (const PeerMessage &m : m_messages)
        if (m.from == from && m.group == group && m.sub == sub)
            out.append(m);
    return out;
}

QStringList ProtocolPeer::kinds() const
{
    QStringList out;
    for (const PeerMessage &m : m_messages)
        out << m.kind();
    return out;
}

QStringList ProtocolPeer::kindsFrom(const TavixAddress &from) const
{
    QStringList out;
    for (const PeerMessage &m : m_messages)
        if (m.from == from)
            out << m.kind();
    return out;
}

bool ProtocolPeer::waitFor(int group, int sub, int timeoutMs, int count)
{
    QElapsedTimer timer;
    timer.start();
    // The parameter count hides the method of that name, hence this->.
    while (this->count(group, sub) < count) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool ProtocolPeer::waitForStation(const TavixAddress &station, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_io->isAppPresent(station)) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// One pass with a single position: log 4/1, 2/3, 4/3 against expected 4/1, 4/3 moves it to 1, 1,
// 2, which is a match. An entry expected twice must occur twice; an empty list matches.
bool ProtocolPeer::inOrder(const QStringList &log, const QStringList &expected)
{
    int at = 0;
    for (const QString &entry : log)
        if (at < expected.size() && entry == expected.at(at))
            ++at;
    return at == expected.size();
}
