/*
 * Turns signals of the station protocol into small JSON objects and sends each one as a UDP
 * datagram. A slot starts an object with event(), which sets the area and the command, appends its
 * own members, and hands the finished text to send(). Everything hangs on m_active: while it is
 * false the slots build nothing and send() drops what it is given. Only setActive() turns it on,
 * after the user has entered a receiver that setReceiver() accepts.
 */
#include "jsonsender.h"

#include "conversions.h"
#include "tavixprotocol.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>

JsonText &JsonText::add(const QString &key, const QString &text)
{
    return addRaw(key, quoted(text));
}

JsonText &JsonText::add(const QString &key, int number)
{
    return addRaw(key, QString::number(number));
}

JsonText &JsonText::addRaw(const QString &key, const QString &raw)
{
    // Members are kept in call order and keys are not compared, so adding a key twice writes it
    // twice.
    m_members.append(qMakePair(key, raw));
    return *this;
}

QString JsonText::text() const
{
    QString out = QStringLiteral("{\n");
    for (int i = 0; i < m_members.size(); ++i) {
        out += QStringLiteral("  ") + quoted(m_members[i].first) + QStringLiteral(": ") + m_members[i].second;
        // The last member must not be followed by a comma, which JSON forbids. Without members the
        // result is just the two brace lines.
        out += i + 1 < m_members.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    return out + QStringLiteral("}\n");
}

QString JsonText::quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

JsonSender::JsonSender(TavixProtocol *protocol)
    : m_socket(new QUdpSocket(this))
{
    // Without a protocol nothing is connected, but the slots can still be called directly.
    if (!protocol)
        return;
    connect(protocol, &TavixProtocol::AmpelReceived, this, &JsonSender::AmpelReceived);
    connect(protocol, &TavixProtocol::startClockReceived, this, &JsonSender::startClockReceived);
    connect(protocol, &TavixProtocol::stopClockReceived, this, &JsonSender::stopClockReceived);
    connect(protocol, &TavixProtocol::resetClockReceived, this, &JsonSender::resetClockReceived);
    connect(protocol, &TavixProtocol::NextStarterReceived, this, &JsonSender::NextStarterReceived);
    connect(protocol, &TavixProtocol::AnzeigeWertungReceived, this, &JsonSender::AnzeigeWertungReceived);
    connect(protocol, &TavixProtocol::PlatzReceived, this, &JsonSender::PlatzReceived);
    connect(protocol, &TavixProtocol::PauseReceived, this, &JsonSender::PauseReceived);
    connect(protocol, &TavixProtocol::RecordReceived, this, &JsonSender::RecordReceived);
}

void JsonSender::send(const QString &text)
{
    if (m_active)
        m_socket->writeDatagram(text.toUtf8(), m_address, m_port);
}

// Both members are overwritten even when the result is false, so a refused entry does not bring
// the earlier receiver back. The caller has to keep the sender off in that case, as setActive()
// does.
bool JsonSender::setReceiver(const QString &address, const QString &port)
{
    // Host names are not looked up: only a numeric address parses.
    m_address = QHostAddress(address.trimmed());
    bool ok = false;
    // Read as a wider type so that the range can be checked before narrowing: 70000 cut to 16 bits
    // would be port 4464.
    const uint number = port.trimmed().toUInt(&ok);
    // A port beyond 16 bits would wrap to another port: refused like the
    // privileged ones.
    m_port = ok && number <= 65535 ? quint16(number) : 0;
    // Text that is no number has left port 0, which this comparison refuses together with the
    // ports up to 1023.
    return !m_address.isNull() && m_port > 1023;
}

void JsonSender::setActive(bool on)
{
    // Switched off before the dialog opens, because its event loop still delivers protocol signals
    // and these must not go out while the receiver is being changed. Cancelling or entering
    // invalid values leaves the sender off, even if it was on before.
    m_active = false;
    if (on) {
        QDialog dialog;
        auto *form = new QFormLayout(&dialog);
        form->addRow(new QLabel(tr("Bitte geben Sie die Verbindungsparameter\ndes Emplängers ein."), &dialog));
        auto *address = new QLineEdit(&dialog);
        address->setObjectName(QStringLiteral("address"));
        auto *port = new QLineEdit(&dialog);
        port->setObjectName(QStringLiteral("port"));
        form->addRow(tr("IP-adresse:"), address);
        form->addRow(tr("Port:"), port);
        auto *buttons = new QHBoxLayout;
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        buttons->addStretch();
        buttons->addWidget(ok);
        form->addRow(buttons);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        if (dialog.exec() == QDialog::Accepted) {
            if (setReceiver(address->text(), port->text())) {
                m_active = true;
            } else {
                PromptRequest request;
                request.title = QStringLiteral("JSON sender");
                request.icon = PromptRequest::Critical;
                request.text = QStringLiteral("Die Parameter sind ungültig. <br>Der Sender wird nicht gestartet.");
                request.richText = true;
                UserPrompt::ask(request);
            }
        }
    }
    // Reports the state reached, not the one asked for, so a listener learns when switching on
    // came to nothing.
    emit active(m_active);
}

// Returned by value: the slots chain add() on the temporary, which lives until the end of the full
// expression and so until text() has copied its content. The key is spelled "comand" in the feed,
// and changing it would change every message.
JsonText JsonSender::event(int area, const char *comand)
{
    JsonText json;
    json.add(QStringLiteral("area"), area).add(QStringLiteral("comand"), comand);
    return json;
}

void JsonSender::AmpelReceived(bool red, TavixAddress from)
{
    if (m_active)
        send(event(from.area, "ampel").add(QStringLiteral("value"), red ? "red" : "green").text());
}

// Sends two datagrams: the clock start with its offset, then a traffic light of "none", a value
// that AmpelReceived() never sends.
void JsonSender::startClockReceived(int seconds, TavixAddress from)
{
    if (!m_active)
        return;
    send(event(from.area, "startClock").add(QStringLiteral("offset"), seconds).text());
    send(event(from.area, "ampel").add(QStringLiteral("value"), "none").text());
}

void JsonSender::stopClockReceived(TavixAddress from)
{
    if (m_active)
        send(event(from.area, "stopClock").text());
}

void JsonSender::resetClockReceived(TavixAddress from)
{
    if (m_active)
        send(event(from.area, "resetClock").text());
}

// The shared format has a decimal comma, which is not valid in a JSON number. The result goes
// through addRaw() and so stands without quotes.
QString JsonSender::points(int hundredths)
{
    return QString::fromLatin1(formatPoints(hundredths)).replace(QLatin1Char(','), QLatin1Char('.'));
}

// The texts of a fixed field, up to its end when no zero ends them.
template <std::size_t N>
static QString fieldText(const char (&field)[N])
{
    // The search for the zero stops after N characters, the size taken from the array type, so a
    // completely filled field is not read past its end.
    return decodeText(field, int(qstrnlen(field, N)));
}

void JsonSender::NextStarterReceived(const NetStarterLong *starter, TavixAddress from)
{
    if (!m_active || !starter)
        return;
    send(event(from.area, "competitor")
             .add(QStringLiteral("startnumber"), int(starter->startNumber))
             .add(QStringLiteral("name"), fieldText(starter->name))
             .addRaw(QStringLiteral("given"), points(starter->givenPoints))
             .add(QStringLiteral("disciplin"), fieldText(starter->category))
             .add(QStringLiteral("club"), fieldText(starter->club))
             .add(QStringLiteral("federation"), fieldText(starter->federation))
             .add(QStringLiteral("nation"), fieldText(starter->nation))
             .text());
}

void JsonSender::AnzeigeWertungReceived(const NetStarter *starter, TavixAddress from)
{
    if (!m_active || !starter)
        return;
    // States from 4 upwards count as final: state 3 gives isFinal 0, states 4 and 5 give 1.
    send(event(from.area, "judgement")
             .add(QStringLiteral("startnumber"), int(starter->startNumber))
             .add(QStringLiteral("name"), fieldText(starter->name))
             .addRaw(QStringLiteral("points"), points(starter->points))
             .add(QStringLiteral("isFinal"), starter->state > 3 ? 1 : 0)
             .text());
}

void JsonSender::PlatzReceived(int place, TavixAddress from)
{
    if (m_active)
        send(event(from.area, "rank").add(QStringLiteral("value"), place).text());
}

void JsonSender::PauseReceived(bool on, TavixAddress from)
{
    if (m_active)
        send(event(from.area, "pause").add(QStringLiteral("value"), on ? "start" : "end").text());
}

// This signal carries no sender address, so its number takes the place of the area.
void JsonSender::RecordReceived(int number, QString text)
{
    if (m_active)
        send(event(number, "record").add(QStringLiteral("text"), text).text());
}
