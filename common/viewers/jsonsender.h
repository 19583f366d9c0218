#pragma once

#include "netmessages.h"
#include "tavixaddress.h"

#include <QHostAddress>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class QUdpSocket;
class TavixProtocol;

// One JSON object written member by member in the feed's fixed layout: "{",
// one line per member with two blanks of indent in the order added, "}", each
// line ending in a single line feed.
class JsonText
{
public:
    // A text value, quoted and escaped.
    JsonText &add(const QString &key, const QString &text);
    JsonText &add(const QString &key, const char *text) { return add(key, QString::fromUtf8(text)); }
    JsonText &add(const QString &key, int number);
    // A value written as it is (a number already formatted).
    JsonText &addRaw(const QString &key, const QString &raw);
    QString text() const;

    // The text as a JSON string literal, quotes included.
    static QString quoted(const QString &text);

private:
    QVector<QPair<QString, QString>> m_members;
};

// Repeats display events of the station network as JSON datagrams to one
// receiver that the user names when switching the feed on.
class JsonSender : public QObject
{
    Q_OBJECT
public:
    // Connects the protocol's received-message signals (when given) to the
    // slots of the same names.
    explicit JsonSender(TavixProtocol *protocol = nullptr);

    bool isActive() const { return m_active; }
    QHostAddress receiverAddress() const { return m_address; }
    quint16 receiverPort() const { return m_port; }
    // Sends the text as one UTF-8 datagram while active.
    void send(const QString &text);

    // The receiver as the user typed it; false for anything but a numeric
    // address with a port from 1024 to 65535.
    bool setReceiver(const QString &address, const QString &port);

signals:
    void active(bool on);

public slots:
    void setActive(bool on);
    void AmpelReceived(bool red, TavixAddress from);
    void startClockReceived(int seconds, TavixAddress from);
    void stopClockReceived(TavixAddress from);
    void resetClockReceived(TavixAddress from);
    void NextStarterReceived(const NetStarterLong *starter, TavixAddress from);
    void AnzeigeWertungReceived(const NetStarter *starter, TavixAddress from);
    void PlatzReceived(int place, TavixAddress from);
    void PauseReceived(bool on, TavixAddress from);
    void RecordReceived(int number, QString text);

private:
    static JsonText event(int area, const char *comand);
    // Points as a JSON number: the shared points text with a point for the
    // decimal character.
    static QString points(int hundredths);

    QUdpSocket *m_socket = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    bool m_active = false;
};
