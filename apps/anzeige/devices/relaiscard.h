#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QEventLoop;
class QSerialPort;

// Drives the relay cards (eight relays each, card addresses 0, 1, ...) on one
// serial line: the relays light up minute by minute with the exercise clock
// and relay 5 blinks on its attention signal. `setup` scans the serial ports
// for a card; the port found stays open for the life of the object.
//
// Frames in both directions are four bytes: command, card address, data and
// the XOR of those three.
class RelaisCard : public QObject
{
    Q_OBJECT

public:
    RelaisCard();
    ~RelaisCard() override;

    // Scans the serial ports; true when at least one card answered.
    bool setup();

    int cardCount() const { return m_cardCount; }
    bool isBlinking() const { return m_blinkTimer.isActive(); }

    // The ports scanned: the per-user setting "RelaisCard/Ports" when present
    // (also an empty list), otherwise every serial port the system lists.
    static QStringList portNames();

    // Waiting times (ms): the answer to a probe (3000), the all-on period after
    // a card was found (10000), the blink period (1000).
    void setTimings(int answerWaitMs, int allOnMs, int blinkMs);
    int answerWaitMs() const { return m_answerWaitMs; }
    int allOnMs() const { return m_allOnMs; }
    int blinkMs() const { return m_blinkMs; }

public slots:
    void start(int second);
    void minute(int minute);
    void Achtung();
    void resetPort();
    void recvData();
    void blink();

private:
    void processMsg();
    void closePort();
    void send(const unsigned char *frame);
    void sendToEveryCard(unsigned char *frame);

    int m_cardCount = 0;
    QSerialPort *m_port = nullptr;
    int m_recvPos = 0;
    unsigned char m_recvBuf[4] = {0, 0, 0, 0};
    QTimer m_blinkTimer;
    QEventLoop *m_waitLoop = nullptr;
    int m_answerWaitMs = 3000;
    int m_allOnMs = 10000;
    int m_blinkMs = 1000;
};
