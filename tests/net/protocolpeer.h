#pragma once

#include "tavixaddress.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <memory>

class TavixNetIo;
class TavixProtocol;

// One application message a protocol peer received.
struct PeerMessage
{
    qint64 wallMs = 0;   // time of day in ms since 1970 (comparable across processes)
    qint64 elapsedMs = 0; // ms since the peer started (monotonic)
    int group = 0;
    int sub = 0;
    TavixAddress from;
    QByteArray payload; // the whole payload: group, sub, two reserved bytes, body

    QString kind() const { return QString("%1/%2").arg(group).arg(sub); }
    QByteArray body() const { return payload.mid(4); }
};

// A station for tests: a real transport and the application protocol at any
// station address. It logs every application message delivered to it with
// its time stamps and sender; the typed signals of protocol() are there for
// tests that need the decoded contents, and protocol() sends.
class ProtocolPeer : public QObject
{
    Q_OBJECT

public:
    ProtocolPeer(int type, unsigned area, int sub, QObject *parent = nullptr);
    ~ProtocolPeer() override;

    TavixNetIo *io() const { return m_io.get(); }
    TavixProtocol *protocol() const { return m_protocol.get(); }
    TavixAddress address() const { return m_address; }

    const QVector<PeerMessage> &messages() const { return m_messages; }
    // The messages of one kind, optionally only from one sender.
    QVector<PeerMessage> messages(int group, int sub) const;
    QVector<PeerMessage> messagesFrom(const TavixAddress &from, int group, int sub) const;
    // "g/s" of every message in arrival order (from: only that sender).
    QStringList kinds() const;
    QStringList kindsFrom(const TavixAddress &from) const;
    int count(int group, int sub) const { return messages(group, sub).size(); }
    void clear() { m_messages.clear(); }

    // Processes events until count messages of the kind arrived (counting the
    // ones already logged) or the time is up.
    bool waitFor(int group, int sub, int timeoutMs = 10000, int count = 1);
    // Processes events until the transport knows the station.
    bool waitForStation(const TavixAddress &station, int timeoutMs = 15000);

    // True when expected occurs in log in this order, other entries allowed
    // between them.
    static bool inOrder(const QStringList &log, const QStringList &expected);

signals:
    void messageReceived(const PeerMessage &message);

private:
    void logData(const void *data, int size, TavixAddress &from);

    TavixAddress m_address;
    std::unique_ptr<TavixNetIo> m_io;
    std::unique_ptr<TavixProtocol> m_protocol;
    QVector<PeerMessage> m_messages;
    QElapsedTimer m_started;
};
