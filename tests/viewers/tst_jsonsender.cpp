/*
 * Switches a sender on through its parameter dialog, calls its receiving slots directly and
 * compares the JSON datagrams that arrive at a UDP socket on the loopback address. That socket is
 * bound once and shared by the tests, so a test that provokes datagrams has to read them all, or
 * the next one would find them. Tables carry the calls themselves as std::function columns next to
 * the expected bytes. Checks that something is not sent rely on order: a later, known datagram
 * must be the first to arrive.
 */
#include "jsonsender.h"
#include "quonprops.h"
#include "modaldriver.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <functional>

using Trigger = std::function<void(JsonSender &)>;
// QtTest stores table cells as QVariant, so the function type must be known to the meta-type
// system before it can be a column. The macro has to stand at namespace scope, outside the class.
Q_DECLARE_METATYPE(Trigger)

class TestJsonSender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void receiverParameters_data();
    void receiverParameters();
    void events_data();
    void events();
    void clockStartSendsTwo();
    void starterRecords_data();
    void starterRecords();
    void textsAreEscaped();
    void silentWhileOff();

private:
    // Switches the sender on through its dialog with the given parameters.
    static void switchOn(JsonSender &sender, const QString &address, const QString &port);
    QByteArray receiveOne();

    QUdpSocket m_receiver;
};

void TestJsonSender::initTestCase()
{
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the tests ask
    // localPort() for it.
    QVERIFY(m_receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
}

void TestJsonSender::switchOn(JsonSender &sender, const QString &address, const QString &port)
{
    ModalDriver driver;
    // The answers are queued before setActive(), because that call opens the dialog and returns
    // only after it has been closed.
    driver.fillAndPress({{QStringLiteral("address"), address}, {QStringLiteral("port"), port}},
                        QStringLiteral("OK"));
    sender.setActive(true);
    // Nothing left in the driver shows that the dialog really appeared and was answered. A failure
    // here is recorded for the running test but returns from this helper alone.
    QCOMPARE(driver.pending(), 0);
}

QByteArray TestJsonSender::receiveOne()
{
    // The pending check comes first because two datagrams can arrive together, and waiting for a
    // new arrival would then miss the second one. After 5 s without any, the result is an empty
    // array.
    if (!m_receiver.hasPendingDatagrams() && !m_receiver.waitForReadyRead(5000))
        return QByteArray();
    return m_receiver.receiveDatagram().data();
}

void TestJsonSender::receiverParameters_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1023") << "127.0.0.1" << "1023" << false;
    QTest::newRow("1024") << "127.0.0.1" << "1024" << true;
    QTest::newRow("65535") << "127.0.0.1" << "65535" << true;
    // Cut to 16 bits, 70000 would become 4464 and 66560 would become 1024, both acceptable ports.
    // The range must therefore be checked before the number is narrowed.
    QTest::newRow("70000 would wrap") << "127.0.0.1" << "70000" << false;
    QTest::newRow("65536+1024 would wrap") << "127.0.0.1" << "66560" << false;
    QTest::newRow("not a number") << "127.0.0.1" << "abc" << false;
    // The address must be a literal one: a host name is refused even if it could be resolved,
    // whereas IPv6 is accepted.
    QTest::newRow("host name") << "localhost" << "5000" << false;
    QTest::newRow("IPv6") << "::1" << "5000" << true;
}

void TestJsonSender::receiverParameters()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, accepted);
    // Made before the sender is switched on, so that the error box goes to the script instead of
    // the screen.
    ScriptedPrompter prompter;
    JsonSender sender;
    QSignalSpy spy(&sender, &JsonSender::active);
    switchOn(sender, address, port);
    // The signal comes exactly once in both cases; a refusal is reported as false, not by silence.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toBool(), accepted);
    QCOMPARE(sender.isActive(), accepted);
    if (accepted) {
        QVERIFY(prompter.requests().isEmpty());
        QCOMPARE(sender.receiverPort(), quint16(port.toUInt()));
    } else {
        QCOMPARE(prompter.texts(),
                 QStringList(QStringLiteral("Die Parameter sind ungültig. <br>Der Sender wird nicht gestartet.")));
        QCOMPARE(prompter.requests().first().title, QStringLiteral("JSON sender"));
        QCOMPARE(prompter.requests().first().icon, int(PromptRequest::Critical));
    }
}

void TestJsonSender::events_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QByteArray>("expected");
    // The second number of the address is what appears as "area" in the output, here 1 and 3.
    const TavixAddress area1(1, 1, 0);
    const TavixAddress area3(1, 3, 0);
    // The expected texts are compared byte for byte, so the order of the keys, the indentation and
    // the closing newline all belong to the format that receivers get.
    QTest::newRow("red") << Trigger([=](JsonSender &s) { s.AmpelReceived(true, area1); })
                         << QByteArray("{\n  \"area\": 1,\n  \"comand\": \"ampel\",\n  \"value\": \"red\"\n}\n");
    QTest::newRow("green") << Trigger([=](JsonSender &s) { s.AmpelReceived(false, area3); })
                           << QByteArray("{\n  \"area\": 3,\n  \"comand\": \"ampel\",\n  \"value\": \"green\"\n}\n");
    QTest::newRow("stop") << Trigger([=](JsonSender &s) { s.stopClockReceived(area1); })
                          << QByteArray("{\n  \"area\": 1,\n  \"comand\": \"stopClock\"\n}\n");
    QTest::newRow("reset") << Trigger([=](JsonSender &s) { s.resetClockReceived(area3); })
                           << QByteArray("{\n  \"area\": 3,\n  \"comand\": \"resetClock\"\n}\n");
    QTest::newRow("rank") << Trigger([=](JsonSender &s) { s.PlatzReceived(4, area1); })
                          << QByteArray("{\n  \"area\": 1,\n  \"comand\": \"rank\",\n  \"value\": 4\n}\n");
    QTest::newRow("pause") << Trigger([=](JsonSender &s) { s.PauseReceived(true, area1); })
                           << QByteArray("{\n  \"area\": 1,\n  \"comand\": \"pause\",\n  \"value\": \"start\"\n}\n");
    QTest::newRow("pause end") << Trigger([=](JsonSender &s) { s.PauseReceived(false, area1); })
                               << QByteArray("{\n  \"area\": 1,\n  \"comand\": \"pause\",\n  \"value\": \"end\"\n}\n");
    // A record has no sender address; the first argument, 205, is written as the area unchanged.
    QTest::newRow("record") << Trigger([=](JsonSender &s) { s.RecordReceived(205, QStringLiteral("Weltrekord")); })
                            << QByteArray("{\n  \"area\": 205,\n  \"comand\": \"record\",\n  \"text\": \"Weltrekord\"\n}\n");
}

void TestJsonSender::events()
{
    QFETCH(Trigger, trigger);
    QFETCH(QByteArray, expected);
    JsonSender sender;
    switchOn(sender, QStringLiteral("127.0.0.1"), QString::number(m_receiver.localPort()));
    QVERIFY(sender.isActive());
    trigger(sender);
    QCOMPARE(receiveOne(), expected);
}

void TestJsonSender::clockStartSendsTwo()
{
    JsonSender sender;
    switchOn(sender, QStringLiteral("127.0.0.1"), QString::number(m_receiver.localPort()));
    sender.startClockReceived(12, TavixAddress(1, 2, 0));
    // One call gives two datagrams, and they are read in the order of sending: first the clock
    // with its offset, then the light set to "none".
    QCOMPARE(receiveOne(), QByteArray("{\n  \"area\": 2,\n  \"comand\": \"startClock\",\n  \"offset\": 12\n}\n"));
    QCOMPARE(receiveOne(), QByteArray("{\n  \"area\": 2,\n  \"comand\": \"ampel\",\n  \"value\": \"none\"\n}\n"));
}

using Filler = std::function<void(JsonSender &, const TavixAddress &)>;
// A type of its own is needed besides Trigger, because the fillers also take the sender's address.
Q_DECLARE_METATYPE(Filler)

template <std::size_t N>
static void put(char (&field)[N], const char *text)
{
    // N is deduced from the array, so the copy fits the field whatever its size. A longer text is
    // cut to N - 1 bytes, and the terminating zero is written in any case.
    qstrncpy(field, text, N);
}

void TestJsonSender::starterRecords_data()
{
    QTest::addColumn<char>("separator");
    QTest::addColumn<Filler>("fill");
    QTest::addColumn<QByteArray>("expected");
    const Filler competitor = [](JsonSender &s, const TavixAddress &from) {
        // The braces zero the whole record, so fields that are not set come out as 0 or as empty
        // texts.
        NetStarterLong n{};
        n.startNumber = 201;
        // Points are counted in hundredths: 4250 is written as 42.50.
        n.givenPoints = 4250;
        // The two escapes are the UTF-8 bytes of "ü". They must arrive unchanged, while the
        // quotation marks around the nickname gain a backslash.
        put(n.name, "Anna \"Speedy\" M\xc3\xbcller");
        put(n.club, "RV Ost");
        put(n.category, "1er Juniorinnen");
        put(n.federation, "BDR");
        put(n.nation, "GER");
        s.NextStarterReceived(&n, from);
    };
    const QByteArray competitorText("{\n  \"area\": 2,\n  \"comand\": \"competitor\",\n  \"startnumber\": 201,\n"
                                    "  \"name\": \"Anna \\\"Speedy\\\" M\xc3\xbcller\",\n  \"given\": 42.50,\n"
                                    "  \"disciplin\": \"1er Juniorinnen\",\n  \"club\": \"RV Ost\",\n"
                                    "  \"federation\": \"BDR\",\n  \"nation\": \"GER\"\n}\n");
    QTest::newRow("competitor, point") << '.' << competitor << competitorText;
    // The same text is expected with either separator: JSON knows only the point, and 42,50 would
    // read as two values.
    QTest::newRow("competitor, comma") << ',' << competitor << competitorText;
    const Filler zero = [](JsonSender &s, const TavixAddress &from) {
        NetStarterLong n{};
        n.startNumber = 7;
        s.NextStarterReceived(&n, from);
    };
    QTest::newRow("declared 0 with comma")
        << ',' << zero
        << QByteArray("{\n  \"area\": 2,\n  \"comand\": \"competitor\",\n  \"startnumber\": 7,\n  \"name\": \"\",\n"
                      "  \"given\": 0.00,\n  \"disciplin\": \"\",\n  \"club\": \"\",\n  \"federation\": \"\",\n"
                      "  \"nation\": \"\"\n}\n");
    const auto judgement = [](int state) {
        // The state is captured by value, because the filler runs long after this function has
        // returned.
        return Filler([state](JsonSender &s, const TavixAddress &from) {
            NetStarter n{};
            n.startNumber = 105;
            n.state = quint8(state);
            n.points = 3817;
            put(n.name, "Team Nord");
            s.AnzeigeWertungReceived(&n, from);
        });
    };
    const auto judgementText = [](int final) {
        return QByteArray("{\n  \"area\": 2,\n  \"comand\": \"judgement\",\n  \"startnumber\": 105,\n"
                          "  \"name\": \"Team Nord\",\n  \"points\": 38.17,\n  \"isFinal\": ")
               + QByteArray::number(final) + "\n}\n";
    };
    // State 3 is still running and gives isFinal 0; states 4 and 6 both give 1. The points of 3817
    // appear as 38.17 in each case.
    QTest::newRow("judgement running") << ',' << judgement(3) << judgementText(0);
    QTest::newRow("judgement final") << '.' << judgement(4) << judgementText(1);
    QTest::newRow("judgement absent") << '.' << judgement(6) << judgementText(1);
}

void TestJsonSender::starterRecords()
{
    QFETCH(char, separator);
    QFETCH(Filler, fill);
    QFETCH(QByteArray, expected);
    // The separator is a setting of the whole process. It is put back before the comparisons,
    // since a failing QCOMPARE leaves the function and would pass the changed setting on to later
    // tests.
    const char before = QuonProps::getDecimalSeparator();
    QuonProps::setDecimalSeparator(separator);
    JsonSender sender;
    switchOn(sender, QStringLiteral("127.0.0.1"), QString::number(m_receiver.localPort()));
    // A null record sends nothing: the next datagram is the filled one.
    sender.NextStarterReceived(nullptr, TavixAddress(1, 2, 0));
    sender.AnzeigeWertungReceived(nullptr, TavixAddress(1, 2, 0));
    fill(sender, TavixAddress(1, 2, 0));
    const QByteArray received = receiveOne();
    QuonProps::setDecimalSeparator(before);
    QCOMPARE(received, expected);
    // Parsed as well as compared, so that an expected text which is itself no valid JSON cannot
    // pass.
    QJsonParseError error;
    QJsonDocument::fromJson(received, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

void TestJsonSender::textsAreEscaped()
{
    JsonSender sender;
    switchOn(sender, QStringLiteral("127.0.0.1"), QString::number(m_receiver.localPort()));
    // Holds what JSON requires to be escaped, namely quotation marks, a backslash and control
    // characters including one without a short form, and a letter outside ASCII that must survive.
    // Parsing the datagram has to give back exactly this text.
    const QString text = QStringLiteral("Anna \"Speedy\" M\u00fcller \\ A\tB\nC\x01");
    sender.RecordReceived(101, text);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(receiveOne(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.object().value(QLatin1String("text")).toString(), text);
}

void TestJsonSender::silentWhileOff()
{
    ScriptedPrompter prompter;
    JsonSender sender;
    switchOn(sender, QStringLiteral("127.0.0.1"), QString::number(m_receiver.localPort()));
    sender.AmpelReceived(true, TavixAddress(1, 1, 0));
    // Shows that the way to the receiver works while the sender is on; without this the later
    // silence would prove nothing.
    QVERIFY(!receiveOne().isEmpty());
    sender.setActive(false);
    sender.AmpelReceived(true, TavixAddress(1, 1, 0));
    sender.startClockReceived(3, TavixAddress(1, 1, 0));
    sender.RecordReceived(101, QStringLiteral("x"));
    // A marker sent by the test itself arrives first only if the sender stayed silent.
    QUdpSocket marker;
    marker.writeDatagram("marker", QHostAddress::LocalHost, m_receiver.localPort());
    QCOMPARE(receiveOne(), QByteArray("marker"));
    // The marker was the first datagram to arrive, and nothing may follow it either.
    QVERIFY(!m_receiver.hasPendingDatagrams());
}

TAVIX_TEST_MAIN(TestJsonSender)
#include "tst_jsonsender.moc"
