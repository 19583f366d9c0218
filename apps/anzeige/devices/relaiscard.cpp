/*
 * Drives the relay cards by writing checksummed command frames to a serial port and reading the
 * cards' answers. `setup` opens one port after another and sends a probe. It then waits in a
 * nested event loop while `recvData` collects the bytes and `processMsg` derives the card count
 * and ends the wait. Later commands go through `sendToEveryCard`, which sends nothing while the
 * count is zero, so they have an effect only after a successful `setup`. The frame templates are
 * changed in place before each send.
 */
#include "relaiscard.h"

#include "userprompt.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSettings>

namespace {

// Frame templates shared by every card driver of the process; the card
// address byte is rewritten before each send.
unsigned char probeFrame[3] = {1, 0, 0};
// The data byte is a mask with one bit per relay; `setup`, `minute` and `resetPort` fill it in
// before sending.
unsigned char setRelaysFrame[3] = {3, 0, 0};
// 0x10 has only bit 4 set, which is relay 5 counted from one.
unsigned char toggleFrame[3] = {8, 0, 0x10};

const char *const portsKey = "RelaisCard/Ports";

} // namespace

RelaisCard::RelaisCard()
{
    qDebug("using RelaisCard with QSerialPort()");
    m_port = new QSerialPort(this);
    connect(m_port, &QSerialPort::readyRead, this, &RelaisCard::recvData);
    // The blink and the reset keep their periods: a coarse timer may end
    // them up to 5 % early.
    m_blinkTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_blinkTimer, &QTimer::timeout, this, &RelaisCard::blink);
}

// The order matters: `send` drops frames once the port is closed, so the relays are switched off
// first. `closePort` then lets the queued frames out before the port object goes.
RelaisCard::~RelaisCard()
{
    resetPort();
    closePort();
    delete m_port;
    m_port = nullptr;
}

// A blink that is already running keeps its old period; the new values count from the next `setup`
// or `Achtung`.
void RelaisCard::setTimings(int answerWaitMs, int allOnMs, int blinkMs)
{
    m_answerWaitMs = answerWaitMs;
    m_allOnMs = allOnMs;
    m_blinkMs = blinkMs;
}

QStringList RelaisCard::portNames()
{
    QSettings settings;
    // A stored empty list wins over the system's list too, and `setup` then reports that there is
    // no serial port.
    if (settings.contains(portsKey))
        return settings.value(portsKey).toStringList();
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    return names;
}

bool RelaisCard::setup()
{
    // The count is also the condition of the wait below; a value left from an earlier scan would
    // end that wait before any card had answered.
    m_cardCount = 0;
    if (!m_port) {
        showMessage(tr("keine serielle Schnittstelle gefunden"), PromptRequest::Critical);
        return false;
    }
    // A port left open by an earlier scan would refuse to open again.
    closePort();
    m_recvPos = 0;

    // Line settings, applied to every port opened below.
    m_port->setBaudRate(QSerialPort::Baud19200, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);

    const QStringList ports = portNames();
    qDebug("%d serial devices found", int(ports.size()));
    if (ports.isEmpty()) {
        showMessage(tr("keine serielle Schnittstelle gefunden"), PromptRequest::Critical);
        return false;
    }

    QString found;
    for (const QString &name : ports) {
        m_port->setPortName(name);
        if (!m_port->open(QIODevice::ReadWrite)) {
            showMessage(tr("unable to open device '%1', %2").arg(name, m_port->errorString()),
                        PromptRequest::Critical);
            m_port->close();
            continue;
        }
        // Bytes of an incomplete frame from the previous port must not be joined with the answer
        // from this one.
        m_recvPos = 0;

        probeFrame[1] = 0;
        send(probeFrame);

        // Replies arrive through recvData while the nested loop runs.
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        timeout.setTimerType(Qt::PreciseTimer);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        // `processMsg` ends the wait through this pointer. It refers to a local object, so it has
        // to be cleared before the loop goes out of scope.
        m_waitLoop = &loop;
        while (m_cardCount == 0) {
            // Only the rest of the time is waited for, so the total stays bounded however often
            // the loop returns: back after 1200 of 3000 ms without a card, it waits another 1800
            // ms.
            const qint64 remaining = m_answerWaitMs - elapsed.elapsed();
            if (remaining <= 0)
                break;
            timeout.start(int(remaining));
            loop.exec();
        }
        m_waitLoop = nullptr;
        // Takes in what has arrived but has not been read yet, before the port is given up.
        recvData();

        if (m_cardCount == 0) {
            showMessage(tr("no realiscard found at '%1'").arg(name), PromptRequest::Information);
            m_port->close();
            continue;
        }
        found = name;
        break;
    }
    if (m_cardCount == 0)
        return false;

    showMessage(tr("%1 cards found on '%2'").arg(m_cardCount).arg(found), PromptRequest::Information);
    // Switches on all eight relays of each card found; `resetPort` switches them off again after
    // `m_allOnMs`.
    setRelaysFrame[2] = 0xFF;
    sendToEveryCard(setRelaysFrame);
    QTimer::singleShot(m_allOnMs, Qt::PreciseTimer, this, &RelaisCard::resetPort);
    return true;
}

void RelaisCard::closePort()
{
    if (!m_port || !m_port->isOpen())
        return;
    // Frames still queued must leave before the line is closed.
    m_port->flush();
    // The wait is limited to one second so that a blocked line cannot hold up closing for good.
    if (m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(1000);
    m_port->close();
}

void RelaisCard::start(int second)
{
    qDebug("RelaisCard::start (%d)", second);
    // Whole minutes only: 130 seconds give minute 2, which lights three relays.
    minute(second / 60);
}

void RelaisCard::minute(int minute)
{
    // Minute n lights relays 1 to n + 1: 0 gives 0x01, 3 gives 0x0F, 7 gives 0xFF. Outside 0 to 7
    // all relays go off.
    setRelaysFrame[2] =
        (minute >= 0 && minute <= 7) ? static_cast<unsigned char>((1 << (minute + 1)) - 1) : 0;
    sendToEveryCard(setRelaysFrame);
    m_blinkTimer.stop();
}

void RelaisCard::Achtung()
{
    // The first toggle is sent at once rather than after a full period; a repeated signal restarts
    // the period.
    m_blinkTimer.start(m_blinkMs);
    sendToEveryCard(toggleFrame);
}

void RelaisCard::blink()
{
    sendToEveryCard(toggleFrame);
}

void RelaisCard::resetPort()
{
    setRelaysFrame[2] = 0;
    sendToEveryCard(setRelaysFrame);
    m_blinkTimer.stop();
}

// Writes the addresses 0 to count - 1 into the caller's template, which keeps the last one
// afterwards.
void RelaisCard::sendToEveryCard(unsigned char *frame)
{
    for (int card = 0; card < m_cardCount; ++card) {
        frame[1] = static_cast<unsigned char>(card);
        send(frame);
    }
}

void RelaisCard::send(const unsigned char *frame)
{
    if (!m_port || !m_port->isOpen())
        return;
    // The fourth byte is the XOR of the first three: 3, 0, 0xFF gives 0xFC.
    const char check = static_cast<char>(frame[0] ^ frame[1] ^ frame[2]);
    m_port->write(reinterpret_cast<const char *>(frame), 3);
    m_port->write(&check, 1);
}

// Builds frames byte by byte, so an answer may arrive in several pieces; `m_recvPos` carries the
// position over to the next call. With a stray 9 before the frame 1 2 0 3, the candidate 9 1 2 0
// fails its check, the 9 is dropped, and the 3 completes the frame.
void RelaisCard::recvData()
{
    if (!m_port || !m_port->isOpen())
        return;
    qDebug("RelaisCard::recvData() avail:=%ld", long(m_port->bytesAvailable()));
    while (m_port->bytesAvailable() > 0) {
        if (m_recvPos > 3)
            m_recvPos = 0;
        char byte = 0;
        if (m_port->read(&byte, 1) != 1)
            qDebug().noquote() << "RelaisCard: Error reading from" << m_port->portName()
                               << m_port->errorString();
        m_recvBuf[m_recvPos] = static_cast<unsigned char>(byte);
        ++m_recvPos;
        if (m_recvPos != 4)
            continue;
        const unsigned char crc = m_recvBuf[0] ^ m_recvBuf[1] ^ m_recvBuf[2];
        qDebug("recv (): %02x %02x %02x %02x CRC=%02x", m_recvBuf[0], m_recvBuf[1], m_recvBuf[2],
               m_recvBuf[3], crc);
        if (crc == m_recvBuf[3]) {
            processMsg();
            m_recvPos = 0;
        } else {
            // Resynchronise: drop the first byte, the next one completes a new candidate.
            m_recvBuf[0] = m_recvBuf[1];
            m_recvBuf[1] = m_recvBuf[2];
            m_recvBuf[2] = m_recvBuf[3];
            m_recvPos = 3;
        }
    }
}

void RelaisCard::processMsg()
{
    qDebug("RelaisCard::processMsg() CMD=%d", m_recvBuf[0]);
    switch (m_recvBuf[0]) {
    case 1:
        if (m_recvBuf[1] != m_cardCount)
            qDebug("cardcount differ %d != %d", m_recvBuf[1], m_cardCount);
        // This answer can only raise the count, never lower it.
        if (m_recvBuf[1] > m_cardCount)
            m_cardCount = m_recvBuf[1];
        break;
    case 254:
        // Addresses start at 0, so an answer from card 2 means three cards.
        m_cardCount = m_recvBuf[1] + 1;
        qDebug("card(%d) firmware=%d", m_recvBuf[1], m_recvBuf[2]);
        break;
    default:
        break;
    }
    if (m_cardCount != 0 && m_waitLoop)
        m_waitLoop->quit();
}
