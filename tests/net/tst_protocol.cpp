/*
 * Runs the application protocol between three real transports, a chief (1.1.0), a jury (2.1.1) and
 * a display (4.2.0), and compares what the receiving side's signals deliver with what was sent.
 * The fake peer plays the office (3.0.0): it acknowledges packets addressed to it, injects
 * payloads a normal sender would not build, and records the traffic so that sent bytes can be
 * checked. Every payload starts with four bytes, the message group, the sub number and two bytes
 * that are ignored on receipt. The stations are built once in initTestCase() and shared, so tests
 * clear the peer's record before looking for a packet and tie their signal connections to a local
 * guard object. Some tests call the packing functions directly, without a transport.
 */
#include "fakepeer.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "person.h"
#include "quondb.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"

#include <QtTest>
#include <functional>
#include <memory>

// The application protocol between real transports in the private loopback
// namespace; crafted payloads come from the fake peer.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void constructorSizes();
    void dispatch_data();
    void dispatch();
    void roundTrip();
    void lengthRules_data();
    void lengthRules();
    void sentBytes_data();
    void sentBytes();
    void resultLists();
    void nextStarterOlderForms_data();
    void nextStarterOlderForms();
    void trainingTimes_data();
    void trainingTimes();
    void shortBodiesZeroFilled();
    void senderDuringDelivery();
    void longLists();
    void wholeWertungReceived_data();
    void wholeWertungReceived();
    void packers();
    void fixedTextFields_data();
    void fixedTextFields();
    void sheetPackers();
    void awardToThreeAreas();
    void textMessages();
    void transportAlarm();

private:
    // Sends payload from the fake peer (station src/srcSub) to the jury and
    // waits until the jury's transport has delivered it.
    void inject(const QByteArray &payload, quint16 age = 0, quint8 src = 0x30, quint8 srcSub = 0);
    // The payload of the next DATA packet from src with group/sub seen by the peer.
    QByteArray sentPayload(quint8 src, int group, int sub, int nth = 1);

    // The protocols hold plain pointers to the transports, so they are declared after them and are
    // destroyed before them.
    std::unique_ptr<FakePeer> peer;
    std::unique_ptr<TavixNetIo> chiefIo, juryIo, displayIo;
    std::unique_ptr<TavixProtocol> chief, jury, display;
    // The last sequence number used by inject(). It goes on across tests so that the jury's
    // transport sees each injected packet as new and not as a repeat.
    quint32 seq = 0;
};

// Brings up all stations and returns only when they know each other, because the tests send at
// once and do not wait for presence again. If one of the checks fails, Qt Test runs none of the
// test functions.
void TestProtocol::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // The signal spy in inject() stores signal arguments as QVariant, which needs the address type
    // to be known to the meta-type system.
    qRegisterMetaType<TavixAddress>();
    peer = std::make_unique<FakePeer>();
    QVERIFY(peer->openLoopback());
    chiefIo = std::make_unique<TavixNetIo>(1, 1, 0);
    juryIo = std::make_unique<TavixNetIo>(2, 1, 1);
    displayIo = std::make_unique<TavixNetIo>(4, 2, 0);
    chief = std::make_unique<TavixProtocol>(chiefIo.get());
    jury = std::make_unique<TavixProtocol>(juryIo.get());
    display = std::make_unique<TavixProtocol>(displayIo.get());
    // The fake peer is the competition office: it acknowledges what it gets.
    connect(peer.get(), &FakePeer::received, this, [this](const PeerDatagram &d) {
        // Only packets for the office, address byte 0x30, are acknowledged. The real transports
        // answer for their own addresses, and an extra acknowledgement from here would disturb
        // that.
        if (d.kind() == DATA && d.dstAddr() == 0x30)
            peer->sendAck(d.seq(), 0x30, 0, d.srcAddr(), d.srcSub(), "office");
    });
    QVERIFY(peer->sendPing(0x30, 0, "office"));
    // An address byte holds the type in its upper and the area in its lower half, so 2.1.1 is byte
    // 0x21 with sub 1. Up to 15 seconds are allowed for the stations to find each other.
    QTRY_VERIFY_WITH_TIMEOUT(chiefIo->isAppPresent(TavixAddress(2, 1, 1)) && chiefIo->isAppPresent(TavixAddress(4, 2, 0))
                                 && juryIo->isAppPresent(TavixAddress(1, 1, 0)),
                             15000);
}

// The protocols go first because each was given a plain pointer to its transport.
void TestProtocol::cleanupTestCase()
{
    chief.reset();
    jury.reset();
    display.reset();
    chiefIo.reset();
    juryIo.reset();
    displayIo.reset();
}

// The receiver is fixed: 0x21 with sub 1 is the jury. A failed check in here ends only this
// helper. The calling test goes on and then usually fails at its own comparison.
void TestProtocol::inject(const QByteArray &payload, quint16 age, quint8 src, quint8 srcSub)
{
    PeerPacket p = FakePeer::packet(DATA, ++seq, src, srcSub, 0x21, 1, "office", payload);
    p.age = age;
    // The spy must exist before the packet is sent, or the signal could be missed. wait() also
    // runs the event loop the sockets depend on.
    QSignalSpy delivered(juryIo.get(), &TavixNetIo::dataReceived);
    QVERIFY(peer->send(p));
    QVERIFY(delivered.wait(5000));
}

// nth counts from 1 in the order of the sequence numbers. The sub number of the sender is not
// compared. Packets recorded earlier count too, so a caller clears the peer before sending.
QByteArray TestProtocol::sentPayload(quint8 src, int group, int sub, int nth)
{
    // Distinct packets by sequence number (a resent packet counts once).
    auto packets = [=] {
        QMap<quint32, QByteArray> bySeq;
        for (const PeerDatagram &d : peer->datagrams())
            if (d.kind() == DATA && d.srcAddr() == src && d.payload().size() >= 2
                && d.payload().at(0) == char(group) && d.payload().at(1) == char(sub))
                bySeq.insert(d.seq(), d.payload());
        return bySeq.values();
    };
    QElapsedTimer timer;
    timer.start();
    // The list is built anew in each round because qWait() lets new datagrams arrive. After 8
    // seconds the loop gives up, and value() then returns an empty array, so a missing packet
    // shows as a wrong size in the caller.
    while (packets().size() < nth && timer.elapsed() < 8000)
        QTest::qWait(10);
    return packets().value(nth - 1);
}

// The sizes are part of the wire format. With the four leading bytes, 756 becomes a starter
// message of 760 bytes, and 1012 is a fixed part of 280 plus three judgements of 244. The log
// capture comes first because the constructor writes the line.
void TestProtocol::constructorSizes()
{
    LogCapture log;
    TavixNetIo io(5, 9, 0);
    TavixProtocol p(&io);
    QVERIFY(log.contains("sizeof(NetSprotler_t)=68 sizeof(NetStarter_t)=756 sizeof(FullWertung)=244 "
                         "sizeof(WholeWertung=1012"));
    QVERIFY(log.contains("sizeof(TaktischWertung)=8"));
}

// Covers what is decided from the first bytes alone. Groups 0 and 6 lie just outside the valid
// range of 1 to 5, and sub number 0 is unknown in each group. The byte arrays get an explicit
// length because they contain zeros, at which a plain C string would end.
void TestProtocol::dispatch_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("signal");
    QTest::newRow("three bytes") << QByteArray("\x01\x01\x00", 3) << "TavixProtocol::dataReceived: payload too short: 3"
                                 << "";
    QTest::newRow("group 0") << QByteArray("\x00\x01\x00\x00", 4) << "unknown message ID=0" << "";
    QTest::newRow("group 6") << QByteArray("\x06\x01\x00\x00", 4) << "unknown message ID=6" << "";
    const char *names[] = {"Clock", "Anzeige", "Obmann", "Gericht", "Buero"};
    for (int g = 1; g <= 5; ++g)
        QTest::addRow("sub 0 of group %d", g)
            << QByteArray(1, char(g)).append(QByteArray(3, '\0'))
            << QString("TavixProtocol::handle%1Msg unknown sub=0").arg(names[g - 1]) << "";
    // The third and fourth byte have no influence: with AB CD in them the clock is still stopped.
    QTest::newRow("reserved bytes") << QByteArray("\x01\x02\xAB\xCD", 4) << "TavixProtocol::dataReceived type: 1/2"
                                    << "stop";
    // A result list without a body is valid and is delivered as a list of no rows.
    QTest::newRow("empty result list") << QByteArray("\x02\x05\xFF\xFF", 4) << "" << "list 0";
    QTest::newRow("list request") << QByteArray("\x03\x03\x00\x00", 4) << "" << "listrequest";
}

void TestProtocol::dispatch()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, line);
    QFETCH(QString, signal);
    QString got;
    // The guard is the context of the connections and is declared after the string they write to.
    // It is therefore destroyed first and no handler can touch a string that is gone.
    QObject guard;
    connect(jury.get(), &TavixProtocol::stopClockReceived, &guard, [&] { got += "stop"; });
    connect(jury.get(), &TavixProtocol::ErgebnisListReceived, &guard,
            [&](StartErgebnisList &l, const TavixAddress &) { got += QString("list %1").arg(l.size()); });
    connect(jury.get(), &TavixProtocol::RequestErgebnisListReceived, &guard, [&] { got += "listrequest"; });
    LogCapture log;
    TavixAddress from(3, 0, 0);
    // Fewer than four bytes hold no complete message head, so the slot is called directly here.
    if (payload.size() < 4) {
        jury->dataReceived(payload.constData(), payload.size(), from); // a transport never delivers this
    } else {
        inject(payload);
    }
    if (!line.isEmpty())
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
    // The handlers append to the text, so an unwanted second signal would be noticed as well.
    QCOMPARE(got, signal);
}

// Sends each message through the public send function and turns the arguments of the matching
// signal into one text, including the sender's address where the signal carries it. Numbers are
// chosen at the edges of their fields, such as 254, 65535 or a negative value, to expose a wrong
// width or sign.
void TestProtocol::roundTrip()
{
    // One message to test. hook connects the signal and writes the text into the given string,
    // send triggers the message, and expected is the text that must come out.
    struct Case
    {
        const char *name;
        TavixProtocol *receiver;
        std::function<void(const TavixAddress *)> send;
        std::function<void(QObject *, QString *)> hook;
        QString expected;
    };
    const TavixAddress juryAddr(2, 1, 1), displayAddr(4, 2, 0);
    auto addr = [](const TavixAddress &a) { return QString("@%1.%2.%3").arg(a.type).arg(a.area).arg(a.sub); };
    TavixProtocol *J = jury.get();
    TavixProtocol *C = chief.get();
    Wertung_t w;
    w.Startnummer = 104;
    w.State = 4;
    w.AbzugSchw = 1234;
    w.AbzugAusf = -5;
    w.exercises[2] = {1, 2, 3, 4, 5};
    w.beforeStart = {9, 8, 7, 6, 5};
    w.afterEnd = {1, 1, 1, 1, 2};
    // Two entries belong to exercise 3, which the message about a single exercise at the end of
    // this test makes use of.
    w.tactical[0] = {700, 3, 1};
    w.tactical[1] = {900, 3, 2};
    w.tactical[8] = {65535, 30, 9};
    Competition comp;
    comp.Datum = QDate(2024, 2, 29);
    comp.Ort = "Halle";
    comp.Veranstalter = "Verein";
    comp.Name = QString::fromUtf8("Hallenmeisterschaft Süd");
    const QVector<Case> cases = {
        {"1/1", J, [=](const TavixAddress *to) { C->sendStartClock(65, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::startClockReceived, g,
                     [=](int s, const TavixAddress &f) { *r = QString::number(s) + addr(f); });
         },
         "65@1.1.0"},
        {"1/2", J, [=](const TavixAddress *to) { C->sendStopClock(to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::stopClockReceived, g, [=](const TavixAddress &f) { *r = "stop" + addr(f); });
         },
         "stop@1.1.0"},
        {"1/3", J, [=](const TavixAddress *to) { C->sendResetClock(to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::resetClockReceived, g, [=](const TavixAddress &f) { *r = "reset" + addr(f); });
         },
         "reset@1.1.0"},
        {"1/4", J, [=](const TavixAddress *to) { C->sendCountDown(true, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::countDownReceived, g,
                     [=](bool on, const TavixAddress &f) { *r = QString::number(on) + addr(f); });
         },
         "1@1.1.0"},
        {"2/2", J,
         [=](const TavixAddress *to) {
             NetStarter s{};
             s.startNumber = 101;
             s.state = 4;
             s.progress = 17;
             s.points = 15432;
             s.earned = -3;
             std::strcpy(s.name, "Anna");
             C->sendAnzeigeWertung(s, to);
         },
         [=](QObject *g, QString *r) {
             // The signal passes a pointer to the received record, so the handler turns it into
             // text at once and does not keep the pointer.
             connect(J, &TavixProtocol::AnzeigeWertungReceived, g, [=](const NetStarter *s, const TavixAddress &f) {
                 *r = QString("%1 %2 %3 %4 %5 %6").arg(s->startNumber).arg(s->state).arg(s->progress).arg(s->points)
                          .arg(s->earned).arg(s->name) + addr(f);
             });
         },
         "101 4 17 15432 -3 Anna@1.1.0"},
        {"2/3", J, [=](const TavixAddress *to) { C->sendAmpel(true, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::AmpelReceived, g,
                     [=](bool red, const TavixAddress &f) { *r = QString::number(red) + addr(f); });
         },
         "1@1.1.0"},
        {"2/4", J, [=](const TavixAddress *to) { C->sendPlatz(130, to); },
         [=](QObject *g, QString *r) {
             // A place of 130 or 254 would turn negative if the byte were read as signed.
             connect(J, &TavixProtocol::PlatzReceived, g,
                     [=](int p, const TavixAddress &f) { *r = QString::number(p) + addr(f); });
         },
         "130@1.1.0"},
        {"2/4 highest place", J, [=](const TavixAddress *to) { C->sendPlatz(254, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::PlatzReceived, g,
                     [=](int p, const TavixAddress &f) { *r = QString::number(p) + addr(f); });
         },
         "254@1.1.0"},
        {"2/8", J, [=](const TavixAddress *to) { C->sendPause(true, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::PauseReceived, g,
                     [=](bool on, const TavixAddress &f) { *r = QString::number(on) + addr(f); });
         },
         "1@1.1.0"},
        {"2/6", J,
         [=](const TavixAddress *to) {
             // 65535 is the highest number that fits the two bytes of an id.
             StarterRequestList ids{101, 65535, 3};
             C->sendStarterRequest(ids, to);
         },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::StarterRequestReceived, g, [=](StarterRequestList &ids, const TavixAddress &f) {
                 QStringList s;
                 for (int id : ids)
                     s << QString::number(id);
                 *r = s.join(',') + addr(f);
             });
         },
         "101,65535,3@1.1.0"},
        {"2/7", J,
         [=](const TavixAddress *to) {
             StartErgebnisList_t row{};
             row.startNumber = 205;
             row.declared = 12345;
             row.category = 57;
             std::strcpy(row.sheetName, "Team Nord");
             std::strcpy(row.club, "RV Halle");
             std::strcpy(row.federation, "BDR");
             // Four letters fill the nation field completely. The sender keeps the last byte for
             // the ending zero, so GER arrives.
             std::memcpy(row.nation, "GERX", 4);
             C->sendRequestedStarter(&row, "2er Kunst Offene Klasse", to);
         },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::RequestedStarterReceived, g,
                     [=](const NetStarterLong *s, const TavixAddress &f) {
                         *r = QString("%1 %2 %3 %4 %5 %6 %7 %8 %9").arg(s->startNumber).arg(s->exerciseCount)
                                  .arg(s->givenPoints).arg(s->categoryKey).arg(s->name).arg(s->club)
                                  .arg(s->category).arg(s->federation).arg(s->nation) + addr(f);
                     });
         },
         "205 0 12345 57 Team Nord RV Halle 2er Kunst Offene Klasse BDR GER@1.1.0"},
        {"2/10", J,
         [=](const TavixAddress *to) {
             // The fourth decimal is lost on the way: 1.2345 arrives as 1.234.
             FactorList l;
             l.entries = {{57, 1.2345}, {3, 0.5}};
             C->sendFactorList(l, to);
         },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::FactorListReceived, g, [=](FactorList &l, const TavixAddress &f) {
                 QStringList s;
                 for (const auto &e : l.entries)
                     s << QString("%1=%2").arg(e.categoryKey).arg(e.factor);
                 *r = s.join(',') + addr(f);
             });
         },
         "57=1.234,3=0.5@1.1.0"},
        {"2/11", display.get(), [=](const TavixAddress *) { C->sendRecord(215, QString::fromUtf8("Rekord Ä")); },
         [=](QObject *g, QString *r) {
             connect(display.get(), &TavixProtocol::RecordReceived, g,
                     [=](int n, const QString &t) { *r = QString::number(n) + " " + t; });
         },
         QString::fromUtf8("215 Rekord Ä")},
        {"2/12", display.get(), [=](const TavixAddress *) { C->sendSiegerehrung(57, 3); },
         [=](QObject *g, QString *r) {
             connect(display.get(), &TavixProtocol::SiegerehrungReceived, g,
                     [=](int d, int l) { *r = QString("%1 %2").arg(d).arg(l); });
         },
         "57 3"},
        {"3/1", J, [=](const TavixAddress *to) { C->sendRequestWertung(-2, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::RequestWertungReceived, g,
                     [=](short n, const TavixAddress &f) { *r = QString::number(n) + addr(f); });
         },
         "-2@1.1.0"},
        {"3/2", J, [=](const TavixAddress *to) { C->sendWettkampfRequest(to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::RequestWettkampfReceived, g,
                     [=](const TavixAddress *f) { *r = "comp" + addr(*f); });
         },
         "comp@1.1.0"},
        {"3/3", J, [=](const TavixAddress *to) { C->sendErgebnisListRequest(to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::RequestErgebnisListReceived, g,
                     [=](const TavixAddress &f) { *r = "list" + addr(f); });
         },
         "list@1.1.0"},
        {"3/4", J,
         [=](const TavixAddress *to) {
             // The points are unsigned 16-bit values, so 65535 passes unchanged.
             QualiList q;
             q.entries = {{57, 9000}, {1, 65535}};
             C->sendQualiList(q, to);
         },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::QualiListReceived, g, [=](QualiList &q, const TavixAddress &f) {
                 QStringList s;
                 for (const auto &e : q.entries)
                     s << QString("%1=%2").arg(e.categoryKey).arg(e.points);
                 *r = s.join(',') + addr(f);
             });
         },
         "57=9000,1=65535@1.1.0"},
        {"3/5", J, [=](const TavixAddress *to) { C->sendReady(to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::ReadyReceived, g, [=](const TavixAddress &f) { *r = "ready" + addr(f); });
         },
         "ready@1.1.0"},
        {"4/1", J, [=](const TavixAddress *to) { C->sendWettkampf(comp, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::WettkampfReceived, g, [=](const Competition &c, const TavixAddress &f) {
                 *r = c.Datum.toString("dd.MM.yyyy") + " " + c.Ort + "/" + c.Veranstalter + "/" + c.Name + addr(f);
             });
         },
         QString::fromUtf8("29.02.2024 Halle/Verein/Hallenmeisterschaft Süd@1.1.0")},
        {"4/2", J,
         [=](const TavixAddress *to) { C->sendKampfrichter(QString::fromUtf8("Jörg"), "", "Obmann O", to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::KampfrichterReceived, g,
                     [=](const QString &a, const QString &s, const QString &o, const TavixAddress &f) {
                         *r = a + "|" + s + "|" + o + addr(f);
                     });
         },
         QString::fromUtf8("Jörg||Obmann O@1.1.0")},
        {"4/4", J, [=](const TavixAddress *to) { C->sendCurrentUebung(31, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::CurrentUebungReceived, g,
                     [=](int e, const TavixAddress &f) { *r = QString::number(e) + addr(f); });
         },
         "31@1.1.0"},
        {"4/5", J, [=](const TavixAddress *to) { C->sendWbFreigeben(to); },
         [=](QObject *g, QString *r) { connect(J, &TavixProtocol::WbFreigebenReceived, g, [=] { *r = "free"; }); },
         "free"},
        {"4/6", J, [=](const TavixAddress *to) { C->sendWbAbschliessen(to); },
         [=](QObject *g, QString *r) { connect(J, &TavixProtocol::WbAbschliessenReceived, g, [=] { *r = "end"; }); },
         "end"},
        {"4/8", J, [=](const TavixAddress *to) { C->sendFullWertung(w, to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::FullWertungReceived, g, [=](const Wertung_t &x, const TavixAddress &f) {
                 // The whole structure is compared byte by byte. Fields the message does not carry
                 // must therefore be the same in the received record as in one that was never
                 // assigned them.
                 Wertung_t expect = w;
                 const bool same = std::memcmp(&x, &expect, sizeof(Wertung_t)) == 0;
                 *r = QString("%1 %2").arg(x.Startnummer).arg(same) + addr(f);
             });
         },
         "104 1@1.1.0"},
        {"4/9", J,
         [=](const TavixAddress *to) {
             Starter_t s;
             std::memset(static_cast<void *>(&s), 0, sizeof(s));
             // Only the low 16 bits of the id travel: 70000 - 65536 = 4464. The checksum keeps all
             // 32 bits and is shown as unsigned hex to avoid a minus sign.
             s.ID = 70000;
             s.Prufsumme = int32_t(0xDEADBEEF);
             C->sendStarterResponse(s, QString::fromUtf8("übernommen"), to);
         },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::StarterResponseReceived, g,
                     [=](int id, int sum, const char *t, const TavixAddress &f) {
                         *r = QString("%1 %2 ").arg(id).arg(quint32(sum), 0, 16) + QString::fromUtf8(t) + addr(f);
                     });
         },
         QString::fromUtf8("4464 deadbeef übernommen@1.1.0")},
        {"4/10", J, [=](const TavixAddress *to) { C->sendStatusRequest(to); },
         [=](QObject *g, QString *r) {
             connect(J, &TavixProtocol::StatusRequestReceived, g, [=](const TavixAddress &f) { *r = "status" + addr(f); });
         },
         "status@1.1.0"},
    };
    // A jury's messages go to its chief.
    Wertung_t wJ = w;
    for (const Case &c : cases) {
        // Each case gets a guard of its own, so its connection ends with the round. Otherwise the
        // two cases for 2/4 would both have their handlers called.
        QObject guard;
        QString result;
        // The signal is connected before sending so that even a fast delivery is caught.
        c.hook(&guard, &result);
        c.send(&juryAddr);
        QTRY_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), c.name, 5000);
        QVERIFY2(result == c.expected, qPrintable(QString("%1: %2").arg(c.name, result)));
    }
    {
        QObject guard;
        QString result;
        connect(C, &TavixProtocol::UebungsWertungReceived, &guard,
                [&](const NetUebungsWertung_t &m, const TavixAddress &f) {
                    result = QString("%1 %2 %3 %4 %5 %6 %7 %8%9%10%11%12").arg(m.Startnummer).arg(m.exercise)
                                 .arg(m.state).arg(m.AbzugSchw).arg(m.AbzugAusf).arg(m.tacticalPoints)
                                 .arg(m.tacticalCount).arg(m.marks[0]).arg(m.marks[1]).arg(m.marks[2])
                                 .arg(m.marks[3]).arg(m.marks[4]) + addr(f);
                });
        // Exercise 3 takes its marks from exercises[2], which gives 12345. The tactical points of
        // 700 come from {700, 3, 1}, the first of the two entries for this exercise. No address is
        // given, and the message reaches the chief of the jury's area.
        J->sendUebungsWertung(wJ, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!result.isEmpty(), 5000);
        QCOMPARE(result, QString("104 3 4 1234 -5 700 1 12345@2.1.1"));
    }
}

// Some messages demand an exact length, others take what is there and fill up the rest. The rows
// lie directly on both sides of these limits.
void TestProtocol::lengthRules_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("expected");
    // The age of the packet is added to the 65 seconds sent, rounded to whole seconds: 1499 ms
    // counts as 1 and gives 66, 1500 ms counts as 2 and gives 67.
    QTest::newRow("1499 ms") << QByteArray("\x01\x01\x00\x00\x00\x41", 6) << 1499 << "66";
    QTest::newRow("1500 ms") << QByteArray("\x01\x01\x00\x00\x00\x41", 6) << 1500 << "67";
    // A clock start has exactly 6 bytes, so one byte more makes it invalid and no signal comes.
    QTest::newRow("7 bytes") << QByteArray("\x01\x01\x00\x00\x00\x41\x00", 7) << 0 << "";
    // Any value other than zero means on: the 7 arrives as true. The length must be exactly 5.
    QTest::newRow("countdown 5 bytes") << QByteArray("\x01\x04\x00\x00\x07", 5) << 0 << "cd1";
    QTest::newRow("countdown 6 bytes") << QByteArray("\x01\x04\x00\x00\x07\x00", 6) << 0 << "";
    // The second number is missing and is read as zero, while the first, 0x39 = 57, is still used.
    QTest::newRow("award of 6 bytes") << QByteArray("\x02\x0c\x00\x00\x00\x39", 6) << 0 << "57/0";
    // An entry takes 4 bytes. Three bytes hold none, so an empty list is delivered. In the next
    // row 6 bytes hold one entry, 57 with 0x2328 = 9000, and the last two are dropped.
    QTest::newRow("quali list of 7 bytes") << QByteArray("\x03\x04\x00\x00\x00\x39\x01", 7) << 0 << "q";
    QTest::newRow("quali list of 10 bytes") << QByteArray("\x03\x04\x00\x00\x00\x39\x23\x28\x00\x01", 10) << 0
                                            << "q57=9000";
    // A record message has 68 bytes, as its row in sentBytes_data() shows. With one byte less it
    // is refused and the refusal is logged.
    QTest::newRow("record of 67 bytes") << QByteArray("\x02\x0b\x00\x00", 4).append(QByteArray(63, 'x')) << 0 << "";
}

// The result can be compared right after inject(), which returns only after delivery. An expected
// empty text thus means the message was really handled and not just late.
void TestProtocol::lengthRules()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, age);
    QFETCH(QString, expected);
    QObject guard;
    QString got;
    connect(jury.get(), &TavixProtocol::startClockReceived, &guard, [&](int s) { got += QString::number(s); });
    connect(jury.get(), &TavixProtocol::countDownReceived, &guard, [&](bool on) { got += QString("cd%1").arg(on); });
    connect(jury.get(), &TavixProtocol::SiegerehrungReceived, &guard,
            [&](int d, int l) { got += QString("%1/%2").arg(d).arg(l); });
    connect(jury.get(), &TavixProtocol::RecordReceived, &guard, [&] { got += "record"; });
    connect(jury.get(), &TavixProtocol::QualiListReceived, &guard, [&](QualiList &q) {
        got += "q";
        for (const auto &e : q.entries)
            got += QString("%1=%2").arg(e.categoryKey).arg(e.points);
    });
    LogCapture log;
    inject(payload, quint16(age));
    QCOMPARE(got, expected);
    if (payload.at(1) == 0x0b)
        QVERIFY(log.contains(">>>>>>>>> TavixProtocol::recvRecord  INVALID size <<<<<<<<<<<<"));
}

// The expected text has two characters per byte. A dot accepts one hex digit, so two dots skip a
// byte, for example the two ignored ones after the sub number.
void TestProtocol::sentBytes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QByteArray>("expected"); // hex of the whole payload, '.' = any byte
    // The date is sent as day 1d = 29, month 02 and year 07e8 = 2024. The place takes 32 bytes:
    // five letters, the ending zero and 26 more zeros.
    QTest::newRow("competition")
        << 1 << 4 << 1
        << QByteArray("0401....1d0207e848616c6c6500")
               .append(QByteArray(26 * 2, '0')) // rest of the place field
               .append(QByteArray(64 * 2, '0')) // organiser and name empty
               .append("01..");
    QTest::newRow("judges empty") << 2 << 5 << 2 << QByteArray("0502....").append(QByteArray(288 * 2, '0'));
    // An empty text still has its time, its kind of 2 and an ending zero. The time is skipped
    // because it depends on the clock.
    QTest::newRow("text empty") << 3 << 5 << 3 << QByteArray("0503..........0200");
    QTest::newRow("record") << 4 << 2 << 11 << QByteArray("020b....00d7414200").append(QByteArray(59 * 2, '.'));
    // The exercise number in the byte after 0068 selects the marks: 0 takes beforeStart and 1f =
    // 31 takes afterEnd. Neither has tactical points here, so those four bytes are zero.
    QTest::newRow("marks before start") << 5 << 4 << 7
                                        << QByteArray("0407....000004d2fffffffb000000000068000400000000090807060500....");
    QTest::newRow("marks after end") << 6 << 4 << 7
                                     << QByteArray("0407....000004d2fffffffb000000000068"
                                                   "1f0400000000010101010200....");
}

// Checks the bytes as the peer records them on the network. That includes packets meant for other
// stations, such as the jury's marks, which go to the chief.
void TestProtocol::sentBytes()
{
    QFETCH(int, which);
    QFETCH(int, group);
    QFETCH(int, sub);
    QFETCH(QByteArray, expected);
    const TavixAddress office(3, 0, 0);
    Wertung_t w;
    w.Startnummer = 104;
    w.State = 4;
    w.AbzugSchw = 1234;
    w.AbzugAusf = -5;
    w.beforeStart = {9, 8, 7, 6, 5};
    w.afterEnd = {1, 1, 1, 1, 2};
    w.tactical[0] = {700, 3, 1};
    quint8 src = 0x11;
    // Earlier tests have sent messages with the same group and sub number, and sentPayload() would
    // return the first of those.
    peer->clear();
    switch (which) {
    case 1: {
        Competition c;
        c.Datum = QDate(2024, 2, 29);
        c.Ort = "Halle";
        chief->sendWettkampf(c, &office);
        break;
    }
    case 2: chief->sendAllKampfrichter("", "", "", "", "", "", ""); break;
    case 3: chief->sendTextMessage(QString()); break;
    case 4: chief->sendRecord(215, "AB"); break;
    case 5:
        src = 0x21;
        jury->sendUebungsWertung(w, 0);
        break;
    case 6:
        src = 0x21;
        jury->sendUebungsWertung(w, 31);
        break;
    }
    const QByteArray got = sentPayload(src, group, sub, 1).toHex();
    // The sizes must match before the loop, because it uses the same index for both texts.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        if (expected.at(i) != '.')
            QVERIFY2(got.at(i) == expected.at(i), qPrintable(QString("at %1: %2").arg(i / 2).arg(QString(got))));
    if (which == 4) {
        // The record went to the display of area 2.
        const auto d = peer->matching([](const PeerDatagram &x) {
            return x.kind() == DATA && x.srcAddr() == 0x11 && x.payload().startsWith(QByteArray("\x02\x0b", 2));
        });
        // Byte 0x42 with sub 0 is the station 4.2.0, although sendRecord() was given no address.
        QCOMPARE(int(d.last().dstAddr()), 0x42);
        QCOMPARE(int(d.last().dstSub()), 0);
    }
}

// Sends 130 rows to show which are left out, how the rest is split and how each row is changed.
// Two rows have start number 0 and are skipped. Of the remaining 128, the first 127 fill one
// packet and the last goes into a second.
void TestProtocol::resultLists()
{
    StartErgebnisList list;
    // The list owns its rows, which are allocated here and never deleted by the test.
    list.setAutoDelete(true);
    for (int i = 0; i < 130; ++i) {
        auto *row = new StartErgebnisList_t();
        std::memset(row, 0, sizeof(*row));
        row->startNumber = i < 2 ? 0 : 100 + i; // two rows without a start number
        row->place = i == 128 ? 130 : i == 129 ? 254 : i; // places above 127 too
        row->points = 1000 * i;
        row->outOfCompetition = i == 5;
        list.append(row);
    }
    QObject guard;
    QStringList got;
    connect(display.get(), &TavixProtocol::ErgebnisListReceived, &guard, [&](StartErgebnisList &l, const TavixAddress &) {
        // The received list must own its rows too, since the handler does not delete them.
        QVERIFY(l.isAutoDelete());
        got << QString::number(l.size());
        for (StartErgebnisList_t *r : l)
            if (r->startNumber == 105 || r->startNumber == 228 || r->startNumber == 229)
                got << QString("%1:%2:%3:%4").arg(r->startNumber).arg(r->place).arg(r->points)
                           .arg(r->outOfCompetition);
    });
    peer->clear();
    const TavixAddress to(4, 2, 0);
    chief->sendErgebnisList(list, &to);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 5, 10000);
    // Each packet arrives as a list of its own. Row 105 was given place 5 but is out of
    // competition, and arrives with place 100 and the flag set. 128000 points show that the field
    // is wider than 16 bits.
    QCOMPARE(got, QStringList({"127", "105:100:5000:1", "228:130:128000:0", "1", "229:254:129000:0"}));
    // A row takes 8 bytes: 4 + 127 x 8 = 1020 for the first packet and 4 + 8 = 12 for the second.
    QCOMPARE(sentPayload(0x11, 2, 5, 1).size(), 1020);
    QCOMPARE(sentPayload(0x11, 2, 5, 2).size(), 12);
    // Sending walks through the caller's list, and afterwards the list must have no current row.
    QCOMPARE(list.current(), nullptr);
}

// The full message has 4 + 176 = 180 bytes. Shorter forms are accepted, and a field past their end
// is read as empty or zero: 172 bytes end before the nation, 144 before the federation, and 120
// before the category key as well.
void TestProtocol::nextStarterOlderForms_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("older");
    QTest::newRow("180") << 180 << "101|7|Fed|GER|57|Name" << false;
    QTest::newRow("179") << 179 << "101|7|Fed|GER|57|Name" << true;
    QTest::newRow("172") << 172 << "101|7|Fed||57|Name" << true;
    QTest::newRow("144") << 144 << "101|7|||57|Name" << true;
    QTest::newRow("120") << 120 << "101|7|||0|Name" << true;
}

void TestProtocol::nextStarterOlderForms()
{
    QFETCH(int, size);
    QFETCH(QString, expected);
    QFETCH(bool, older);
    NetStarterLong s{};
    s.startNumber = 101;
    s.exerciseCount = 7;
    std::strcpy(s.name, "Name");
    std::strcpy(s.federation, "Fed");
    std::memcpy(s.nation, "GER", 3);
    s.nation[3] = 'X'; // not terminated inside the received bytes
    s.categoryKey = 57;
    // Turns the numbers into the byte order of the network, so every field has to be set before
    // this.
    s.swap(true);
    QByteArray payload("\x02\x01\x00\x00", 4);
    payload.append(reinterpret_cast<const char *>(&s), sizeof(s));
    payload.truncate(size);
    QObject guard;
    QString got;
    connect(jury.get(), &TavixProtocol::NextStarterReceived, &guard, [&](const NetStarterLong *r) {
        // The length is limited to the four bytes of the field, because a nation without an ending
        // zero would otherwise be read beyond it.
        got = QString("%1|%2|%3|%4|%5|%6").arg(r->startNumber).arg(r->exerciseCount).arg(r->federation)
                  .arg(QString::fromLatin1(r->nation, NetWire::fieldLength(r->nation, 4)))
                  .arg(r->categoryKey).arg(r->name);
    });
    LogCapture log;
    inject(payload);
    // A complete message delivers all four nation bytes as they came, so the row of 180 is
    // compared with GERX and not with the text of its table row. With 179 bytes the X is cut off
    // and GER remains.
    QCOMPARE(got, size == 180 ? QString("101|7|Fed|GERX|57|Name") : expected);
    QCOMPARE(log.contains(QString("handle older NetStarterLong size: %1 / 176").arg(size)), older);
}

// Four leading bytes and 24 bytes of head make 28, and each entry takes 64. So 92 bytes hold one
// entry and 156 hold two. With 91 the entry is incomplete and is dropped, but the area is still
// reported.
void TestProtocol::trainingTimes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("91") << 91 << QStringList{"area 3"};
    QTest::newRow("92") << 92 << QStringList{"area 3", QString("1000 ") + QString(60, 'L')};
    QTest::newRow("156") << 156 << QStringList{"area 3", QString("1000 ") + QString(60, 'L'), "2000 next"};
}

void TestProtocol::trainingTimes()
{
    QFETCH(int, size);
    QFETCH(QStringList, expected);
    QByteArray p("\x02\x09\x00\x00", 4);
    QByteArray head(24, '\0');
    // The sender's time lies at byte 12 of the head and the area number at byte 20.
    NetWire::put32(head.data() + 12, 100);
    NetWire::put32(head.data() + 20, 3);
    p.append(head);
    QByteArray e1(64, 'L');
    // The label fills its 60 bytes without an ending zero, so the receiver must stop at the
    // field's end and not run into the next entry.
    NetWire::put32(e1.data(), 1000); // label of 60 bytes without a zero
    QByteArray e2(64, '\0');
    NetWire::put32(e2.data(), 2000);
    std::memcpy(e2.data() + 4, "next", 4);
    p.append(e1).append(e2);
    p.truncate(size);
    QObject guard;
    QStringList got;
    qint64 senderTime = 0;
    connect(jury.get(), &TavixProtocol::TrainingsZeitenReceived, &guard,
            [&](time_t t, int area, const TrainingsData &d) {
                senderTime = t;
                got << QString("area %1").arg(area);
                for (const auto &e : d.entries)
                    got << QString("%1 %2").arg(e.begin).arg(e.label);
            });
    inject(p, 2600);
    QCOMPARE(got, expected);
    // The age of 2600 ms is rounded to 3 seconds and added to the sender's time of 100.
    QCOMPARE(senderTime, qint64(103));
}

// The injected filler has an unknown sub number and causes no signal, but leaves bytes of 7f
// wherever the receiver might reuse a buffer. Any of them turning up in a later short message
// would change the text.
void TestProtocol::shortBodiesZeroFilled()
{
    // A full-size datagram of other bytes first, then short ones.
    QByteArray filler("\x02\x63\x00\x00", 4);
    filler.append(QByteArray(1020, char(0x7f)));
    QObject guard;
    QStringList got;
    connect(jury.get(), &TavixProtocol::AnzeigeWertungReceived, &guard, [&](const NetStarter *s) {
        got << QString("%1 %2 %3 %4").arg(s->startNumber).arg(s->points).arg(s->earned).arg(s->name);
    });
    connect(jury.get(), &TavixProtocol::FullWertungReceived, &guard, [&](const Wertung_t &w) {
        got << QString("%1 %2 %3 %4%5 %6 %7").arg(w.Startnummer).arg(w.State).arg(w.tactical[8].points)
                   .arg(w.exercises[2].X).arg(w.exercises[2].W).arg(w.exercises[2].S + w.afterEnd.P)
                   .arg(w.ID + w.WbID + w.WettID + w.timeStamp + w.Gericht + w.Ansager[0]);
    });
    connect(jury.get(), &TavixProtocol::KampfrichterReceived, &guard,
            [&](const QString &a, const QString &s, const QString &o, const TavixAddress &f) {
                got << QString("%1|%2|%3|%4").arg(a, s, o).arg(f.sub);
            });
    inject(filler);
    QByteArray p22("\x02\x02\x00\x00\x00\x65\x04\x01\x00\x00\x00\x07\xff\xff\xff\xff", 16);
    // The message stops right after the four letters. The name must still end there, which only
    // works if the rest of the record is zero.
    p22.append("Hans", 4);
    inject(p22);
    inject(filler);
    QByteArray p48("\x04\x08\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x68\x04\x00", 16);
    // Of the 84 bytes, 72 fill the nine tactical entries of 8 bytes, so the points of the last are
    // 0x01010101 = 16843009. The other 12 are marks: two whole exercises of five and the first two
    // marks of the third. Everything after that must be zero, as must the fields the message does
    // not carry.
    p48.append(QByteArray(84, char(1)));
    inject(p48);
    inject(filler);
    QByteArray p52("\x05\x02\x00\x00", 4);
    // 46 bytes fill the first name field of 32 and 14 bytes of the second. One 5/2 message is
    // delivered as three signals with sub numbers 1 to 3, so the later two arrive with empty
    // names.
    p52.append(QByteArray(46, 'a'));
    inject(p52, 0, 0x12, 0);
    QCOMPARE(got, QStringList({"101 7 -1 Hans", "104 4 16843009 11 0 0", QString(32, 'a') + "|" + QString(14, 'a')
                                                                              + "||1",
                               "|||2", "|||3"}));
}

// The sender can be asked for only while a message is being delivered. Signals such as this one
// carry no address, and their handlers depend on it.
void TestProtocol::senderDuringDelivery()
{
    QObject guard;
    QString during;
    connect(jury.get(), &TavixProtocol::WbFreigebenReceived, &guard, [&] {
        // The address is turned into text inside the handler, since currentSender() returns null
        // again once the delivery is over.
        const TavixAddress *s = jury->currentSender();
        during = s ? QString("%1.%2.%3").arg(s->type).arg(s->area).arg(s->sub) : "none";
    });
    QCOMPARE(jury->currentSender(), nullptr);
    const TavixAddress to(2, 1, 1);
    chief->sendWbFreigeben(&to);
    QTRY_VERIFY_WITH_TIMEOUT(!during.isEmpty(), 5000);
    QCOMPARE(during, QString("1.1.0"));
    QCOMPARE(jury->currentSender(), nullptr);
}

// Two ways to treat a list that is too long for one packet: starter ids are split over several
// packets, factors are cut off.
void TestProtocol::longLists()
{
    StarterRequestList ids;
    for (int i = 0; i < 600; ++i)
        ids << 1000 + i;
    QObject guard;
    QList<int> got;
    QList<int> sizes;
    connect(chief.get(), &TavixProtocol::StarterRequestReceived, &guard, [&](StarterRequestList &l) {
        sizes << l.size();
        got += l;
    });
    // Without an address the request goes from the jury to its chief.
    jury->sendStarterRequest(ids, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(sizes.size(), 2, 10000);
    // An id takes two bytes, so 4 + 510 x 2 = 1024 bytes fill a packet and the other 90 ids follow
    // in a second. Each packet raises its own signal, and the receiver has to put the parts
    // together in order.
    QCOMPARE(sizes, QList<int>({510, 90}));
    QCOMPARE(got, ids);

    FactorList factors;
    for (int i = 0; i < 300; ++i)
        factors.entries.append({i, 1.0});
    int received = -1;
    connect(display.get(), &TavixProtocol::FactorListReceived, &guard,
            [&](FactorList &l) { received = l.entries.size(); });
    LogCapture log;
    const TavixAddress to(4, 2, 0);
    chief->sendFactorList(factors, &to);
    // At most 255 factors are sent. The remaining 300 - 255 = 45 are lost for the receiver, and
    // the log line is the sign of it.
    QVERIFY(log.contains("TavixProtocol::sendFactorList: 45 entries dropped"));
    QTRY_COMPARE_WITH_TIMEOUT(received, 255, 5000);
}

// Valid sizes are 284 plus a multiple of 244, up to three: 528 is one judgement and 1016 is three.
// A count of -1 marks a size that must be refused, either because a part of a judgement is left
// over or because the fixed part is incomplete.
void TestProtocol::wholeWertungReceived_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("judgements");
    QTest::newRow("284") << 284 << 0;
    QTest::newRow("528") << 528 << 1;
    QTest::newRow("1016") << 1016 << 3;
    QTest::newRow("530") << 530 << -1;
    QTest::newRow("268") << 268 << -1;
    QTest::newRow("24") << 24 << -1;
}

void TestProtocol::wholeWertungReceived()
{
    QFETCH(int, size);
    QFETCH(int, judgements);
    Starter_t reg;
    std::memset(static_cast<void *>(&reg), 0, sizeof(reg));
    reg.startNumber = 311;
    reg.m_w = 2;
    reg.AK = 7;
    std::strcpy(reg.WbName, "Lena Maier");
    std::strcpy(reg.code(0), "1101a");
    Wertung_t w[3];
    const Wertung_t *list[3] = {&w[0], &w[1], &w[2]};
    for (int i = 0; i < 3; ++i) {
        w[i].Startnummer = 311;
        w[i].AbzugAusf = 100 * (i + 1);
    }
    WholeWertung body;
    TavixProtocol::packWholeWertung(&body, reg, list, 3);
    QByteArray p("\x05\x01\x00\x00", 4);
    p.append(reinterpret_cast<const char *>(&body), sizeof(body));
    // The complete message has 1016 bytes, so this only ever shortens it or leaves it as it is.
    p.resize(size);
    QObject guard;
    QString got;
    connect(jury.get(), &TavixProtocol::WholeWertungReceived, &guard,
            [&](const Starter_t &s, WertungList &l, const TavixAddress &) {
                got = QString("%1 %2 %3 %4 %5").arg(s.startNumber).arg(s.m_w).arg(s.AK).arg(s.WbName).arg(s.code(0));
                // The jury number is not set in the records packed above. It comes out as the
                // position in the message, starting with 1.
                for (Wertung_t *x : l)
                    got += QString(" %1:%2").arg(x->Gericht).arg(x->AbzugAusf);
            });
    LogCapture log;
    inject(p);
    if (judgements < 0) {
        QVERIFY(got.isEmpty());
        // The log names what remains after the fixed part: 530 - 284 = 246. For a message shorter
        // than that the number is negative, as with 268 - 284 = -16.
        QVERIFY(log.contains(QString("recvWholeWertung: invalid size %1 != 244").arg(size - 284)));
    } else {
        QString expected = "311 2 7 Lena Maier 1101a";
        for (int i = 0; i < judgements; ++i)
            expected += QString(" %1:%2").arg(i + 1).arg(100 * (i + 1));
        QCOMPARE(got, expected);
    }
}

// A text field keeps its last byte for the ending zero and fills unused bytes with zeros.
void TestProtocol::fixedTextFields_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("fits") << QByteArray("Anna") << 8 << QByteArray("Anna\0\0\0\0", 8);
    QTest::newRow("cut at the last byte") << QByteArray("Annabella") << 5 << QByteArray("Anna\0", 5);
    // Three bytes are available for text, and the third would be the first half of a two-byte
    // character. It is left out so that the field stays valid UTF-8.
    QTest::newRow("cut inside a character") << QByteArray("Ab\xC3\xBC") << 4 << QByteArray("Ab\0\0", 4);
    QTest::newRow("one byte") << QByteArray("Anna") << 1 << QByteArray("\0", 1);
    // A field of no bytes takes nothing, and nothing around it changes.
    QTest::newRow("no bytes") << QByteArray("Anna") << 0 << QByteArray();
    QTest::newRow("negative size") << QByteArray("Anna") << -3 << QByteArray();
}

// The size is raised to at least 0 when building the buffer, because a negative size is one of the
// cases. Writing even a single byte there would destroy a guard byte.
void TestProtocol::fixedTextFields()
{
    QFETCH(QByteArray, source);
    QFETCH(int, size);
    QFETCH(QByteArray, field);
    // The field lies between guard bytes that must stay as they are.
    QByteArray buffer(8 + qMax(size, 0) + 8, '#');
    NetWire::copyFixedText(buffer.data() + 8, source.constData(), size);
    QCOMPARE(buffer.left(8), QByteArray(8, '#'));
    QCOMPARE(buffer.mid(8, qMax(size, 0)), field);
    QCOMPARE(buffer.right(8), QByteArray(8, '#'));
}

void TestProtocol::packers()
{
    // Birth dates.
    QCOMPARE(int(NetStarter_t::packBirth(QDate(1999, 12, 31))), 0xC77F);
    // A date is packed into 16 bits as years since 1900, month counted from 0 and day. The date
    // above gives 99 x 512 + 11 x 32 + 31 = 0xC77F. An invalid date has day 0 and all other bits
    // set, which can be told from a real one.
    QCOMPARE(int(NetStarter_t::packBirth(QDate())), 0xFFE0);
    QVERIFY(!NetStarter_t::unpackBirth(0xFFE0).isValid());

    // Exercise counts.
    Starter_t s;
    std::memset(static_cast<void *>(&s), 0, sizeof(s));
    std::strcpy(s.code(0), "1101a");
    QCOMPARE(TavixProtocol::exerciseCount(s), 1);
    std::strcpy(s.code(29), "1101a");
    // The count is the position of the last filled slot, not the number of filled slots: with only
    // slots 0 and 29 in use it is 30.
    QCOMPARE(TavixProtocol::exerciseCount(s), 30);
    std::strcpy(s.code(4), "1101a");
    s.code(29)[0] = 0;
    QCOMPARE(TavixProtocol::exerciseCount(s), 5);

    // Starter flag of a transmitted sheet.
    QCOMPARE(TavixProtocol::starterFlag(true, 0, 0), 3);
    QCOMPARE(TavixProtocol::starterFlag(true, 1, 4), 0);
    // With the first two arguments unchanged, the step of the third from 4 to 5 turns the result
    // from 0 into 2.
    QCOMPARE(TavixProtocol::starterFlag(true, 1, 5), 2);
    QCOMPARE(TavixProtocol::starterFlag(false, 1, 6), 1);
    QCOMPARE(TavixProtocol::starterFlag(true, 2, 6), 3);

    // Whole judgement: empty, four stored (three taken), names cut at a character.
    WholeWertung body;
    // Fills the structure with a pattern, so a byte that packing forgets to write does not pass
    // for a zero.
    std::memset(&body, 0x55, sizeof(body));
    QByteArray name(30, 'N');
    name.append("\xC3\xBC", 2); // 30 ASCII bytes and a two-byte character
    std::memcpy(s.WbName, name.constData(), size_t(name.size()));
    s.WbName[32] = 0;
    // The name field has 32 bytes, leaving 31 for text. After 30 letters only half of the last
    // character would fit, so it is dropped whole. Without judgements the null list is accepted
    // and the size is that of the fixed part alone.
    QCOMPARE(TavixProtocol::packWholeWertung(&body, s, nullptr, 0), 284);
    QCOMPARE(QByteArray(body.name, 32), QByteArray(30, 'N').append(QByteArray(2, '\0')));
    Wertung_t w[4];
    const Wertung_t *four[4] = {&w[0], &w[1], &w[2], &w[3]};
    // The fourth judgement is ignored: 284 + 3 x 244 = 1016 is the most that is packed.
    QCOMPARE(TavixProtocol::packWholeWertung(&body, s, four, 4) + 0, 1016);

    // The same cut in a requested starter.
    StartErgebnisList_t row{};
    row.startNumber = 101;
    std::memcpy(row.sheetName, name.constData(), 32);
    peer->clear();
    const TavixAddress to(4, 2, 0);
    // Without a row nothing can be sent and the call reports -1. A missing category text, as in
    // the next call, is accepted.
    QCOMPARE(chief->sendRequestedStarter(nullptr, "x", &to), -1);
    chief->sendRequestedStarter(&row, nullptr, &to);
    const QByteArray sent = sentPayload(0x11, 2, 7, 1);
    QCOMPARE(sent.size(), 180);
    // The name starts at byte 12 of the record, which is byte 16 of the payload.
    QCOMPARE(sent.mid(16, 32), QByteArray(30, 'N').append(QByteArray(2, '\0')));
}

namespace {
// Adds nothing to QuonDB but a public default constructor, so that sheetPackers() can have a rule
// book of its own as a local object.
class RuleBook : public QuonDB
{
public:
    RuleBook() = default;
};
} // namespace

// Checks the two starter records by byte offset. A field that moves would still pass a round trip,
// where both sides change together, but not this test.
void TestProtocol::sheetPackers()
{
    Starter_t reg;
    std::memset(static_cast<void *>(&reg), 0, sizeof(reg));
    reg.startNumber = 0x10065; // low 16 bits travel
    reg.aufgestellt = 0xF000;
    reg.Diszi = 2;
    reg.m_w = 2;
    reg.AK = 3;
    QByteArray name(30, 'N');
    name.append("\xC3\xBC", 2);
    std::memcpy(reg.WbName, name.constData(), size_t(name.size()));
    std::strcpy(reg.code(0), "2101");
    // The code has no ending zero inside its 8 bytes, so anything reading it must stop at the
    // field's end.
    std::memcpy(reg.code(29), "12345678", 8); // fills all 8 bytes
    Person a, b;
    a.vorname = "Anna";
    a.nachname = QString::fromUtf8("Müller");
    a.birthDate = QDate(1999, 12, 31);
    a.gender = 2;
    b.vorname = "Bea";
    b.nation = "AUT";
    const QList<const Person *> athletes{&a, &b};

    // 2/1: count 30, byte 43 zero, the name cut before the two-byte character.
    NetStarterLong next;
    TavixProtocol::packNextStarter(&next, reg, "RV Halle", "", "2er Kunst Frauen", athletes);
    const QByteArray n(reinterpret_cast<const char *>(&next), sizeof(next));
    QCOMPARE(n.mid(0, 2).toHex(), QByteArray("0065"));
    QCOMPARE(int(next.exerciseCount), 30);
    QCOMPARE(n.mid(4, 8).toHex(), QByteArray("0000f00000000000"));
    QCOMPARE(n.mid(12, 32), QByteArray(30, 'N').append(QByteArray(2, '\0')));
    QCOMPARE(n.mid(44, 9), QByteArray("RV Halle", 9));
    QCOMPARE(n.mid(136, 4).toHex(), QByteArray("00000043")); // 3 + 8 x 2 + 24 x 2
    QCOMPARE(int(n.at(140)), 0);
    // The first athlete was given no nation, and the record takes the one of the second.
    QCOMPARE(n.mid(172, 4), QByteArray("AUT", 4));
    std::memset(reg.code(29), 0, 8);
    TavixProtocol::packNextStarter(&next, reg, "", "", "", {});
    // With slot 29 cleared only slot 0 is in use. Empty texts and an empty list of athletes are
    // allowed.
    QCOMPARE(int(next.exerciseCount), 1);

    // 4/3 through the transport: 760 bytes, birth dates, rule-book year.
    QTemporaryDir dir;
    RuleBook book;
    QVERIFY(book.open(dir.filePath("Reglement.ldb"), false));
    QVERIFY(book.setVersion("01.01.2017"));
    // The year comes from the version text. Without a rule book it is 2006, and a version that is
    // no date gives 0.
    QCOMPARE(TavixProtocol::ruleBookYear(&book), 2017);
    QCOMPARE(TavixProtocol::ruleBookYear(nullptr), 2006);
    QVERIFY(book.setVersion("Ausgabe"));
    QCOMPARE(TavixProtocol::ruleBookYear(&book), 0);
    Person invalid;
    invalid.vorname = "X";
    NetStarter_t st;
    LogCapture log;
    TavixProtocol::packStarter(&st, reg, {&a, &invalid}, true, "RV Halle", "Anna", "", 2017,
                               TavixProtocol::starterFlag(true, 0, 0));
    // The log shows the full start number, 0x10065 = 65637, while the record further down holds
    // only 0x0065.
    QVERIFY(log.contains("Kopf: 65637'Anna' von 'RV Halle' Reglement =2017"));
    const QByteArray s3(reinterpret_cast<const char *>(&st), sizeof(st));
    QCOMPARE(s3.size() + 4, 760);
    // Athletes start at byte 64 and take 68 bytes each, so the second is at 132. Here the packed
    // birth date is followed by the gender. The second athlete has no birth date and gets ffe0.
    QCOMPARE(s3.mid(64, 4).toHex(), QByteArray("c77f0200"));
    QCOMPARE(s3.mid(68, 5), QByteArray("Anna", 5));
    QCOMPARE(s3.mid(132, 2).toHex(), QByteArray("ffe0"));
    // At 64 + 6 x 68 = 472 follow discipline, gender and age class values from the sheet, and then
    // the starter flag, which is 3 for the arguments used above.
    QCOMPARE(s3.mid(472, 4).toHex(), QByteArray("02020303"));
    // The start number is followed by the rule-book year, 0x07e1 = 2017. The exercise codes begin
    // directly behind it.
    QCOMPARE(s3.mid(512, 4).toHex(), QByteArray("006507e1"));
    QCOMPARE(s3.mid(516, 5), QByteArray("2101", 5));
    TavixProtocol::packStarter(&st, reg, {}, false, "RV Halle", "Anna", "", 2006, 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&st), 4).toHex(), QByteArray("00000000"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&st) + 514, 2).toHex(), QByteArray("07d6"));
}

// One call without an address sends the same message to the displays of three areas, in separate
// packets.
void TestProtocol::awardToThreeAreas()
{
    peer->clear();
    chief->sendSiegerehrung(57, 5);
    // Only the packet for area 3 is waited for. The other two must have been recorded by then,
    // since the comparison below does not wait.
    QVERIFY(peer->waitFor([](const PeerDatagram &d) {
        return d.kind() == DATA && d.srcAddr() == 0x11 && d.dstAddr() == 0x43;
    }));
    QSet<int> areas;
    for (const PeerDatagram &d : peer->datagrams())
        if (d.kind() == DATA && d.srcAddr() == 0x11 && d.payload() == QByteArray("\x02\x0c\x00\x00\x00\x39\x00\x05", 8))
            areas.insert(d.dstAddr());
    QCOMPARE(areas, QSet<int>({0x41, 0x42, 0x43}));
}

// Covers the limits of a text message: a text that is too long, a kind that does not fit its byte,
// an impossible time and a missing ending zero.
void TestProtocol::textMessages()
{
    char body[1024];
    NetTextMessage m;
    m.time = QTime(12, 34, 56);
    m.kind = 258;
    m.text = QString(898, 'a') + QString::fromUtf8("ü");
    // Three bytes of time, one of kind, 898 letters and the ending zero make 903. The two-byte
    // character at the end would not fit completely and is dropped.
    QCOMPARE(NetTextMessage::toNet(body, m), 903); // the cut character is left out
    QObject guard;
    NetTextMessage got;
    QString from;
    connect(jury.get(), &TavixProtocol::TextMessageReceived, &guard,
            [&](const NetTextMessage &t, const TavixAddress &f) {
                got = t;
                from = QString("%1.%2.%3").arg(f.type).arg(f.area).arg(f.sub);
            });
    peer->clear();
    chief->sendTextMessage(m, TavixAddress(2, 1, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!got.text.isEmpty(), 5000);
    QCOMPARE(sentPayload(0x11, 5, 3, 1).size(), 907);
    QCOMPARE(got.text, QString(898, 'a'));
    // The kind travels in one byte, so 258 arrives as 258 - 256 = 2.
    QCOMPARE(got.kind, 2);
    QCOMPARE(got.time, QTime(12, 34, 56));
    QCOMPARE(from, QString("1.1.0"));

    // Out-of-range time and a text that ends with the payload.
    got = NetTextMessage();
    // The first time byte is 0x19 = 25, which is no hour. The message is delivered all the same,
    // with an invalid time. The text ends where the payload ends.
    inject(QByteArray("\x05\x03\x00\x00\x19\x00\x00\x07hello", 13));
    QVERIFY(!got.time.isValid());
    QCOMPARE(got.text, QString("hello"));
    QCOMPARE(got.kind, 7);

    // 4/9 whose text field holds no zero.
    QByteArray p49("\x04\x09\x00\x00\x00\x00\x00\x01\x00\x02\x01\x01", 12);
    p49.append(QByteArray(256, 'z'));
    // The handler gets a plain C string. All 256 letters and nothing more must arrive, so the
    // receiver has to add the ending zero itself.
    QString text;
    connect(jury.get(), &TavixProtocol::StarterResponseReceived, &guard,
            [&](int, int, const char *t) { text = QString::fromLatin1(t); });
    inject(p49);
    QCOMPARE(text, QString(256, 'z'));
}

void TestProtocol::transportAlarm()
{
    // The transport's own alarm reaches the office as a text message of kind 2.
    peer->clear();
    // The method is called by its name. If it is renamed or is no longer known to the meta-object
    // system, this still compiles and the test fails only because no packet is found.
    QMetaObject::invokeMethod(chiefIo.get(), "sendTextMessage", Q_ARG(QString, QString("Alarm")));
    const QByteArray p = sentPayload(0x11, 5, 3, 1);
    // Four leading bytes, then three of time and one of kind, then five letters with the ending
    // zero.
    QCOMPARE(p.size(), 4 + 4 + 6);
    QCOMPARE(int(p.at(7)), 2);
    QCOMPARE(p.mid(8), QByteArray("Alarm", 6));
    const auto d = peer->matching([](const PeerDatagram &x) {
        return x.kind() == DATA && x.payload().startsWith(QByteArray("\x05\x03", 2));
    });
    QCOMPARE(int(d.last().dstAddr()), 0x30);
}

TAVIX_TEST_MAIN_CORE(TestProtocol)
#include "tst_protocol.moc"
