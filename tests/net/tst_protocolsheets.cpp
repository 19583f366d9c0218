/*
 * Checks the bytes a chief judge's program sends for a score sheet, and what a judge's station or
 * an office reads from them. Two real transports, chief 1/1/0 and jury 2/1/1, run beside a fake
 * peer that plays the office at wire address 0x30 and records datagrams. A test builds a row with
 * registration(), wraps it in a Wertungsbogen, clears the peer's record, sends through the chief's
 * TavixProtocol and picks the packet out with sentByChief(). Databases and transports are shared
 * by the tests, so clearing the record first keeps earlier packets out of the count.
 */
#include "addressdb.h"
#include "fakepeer.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "reglementdb.h"
#include "starter_t.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"
#include "wertungsbogen.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

#include <sqlite3.h>

// The messages built from a judged score sheet (next starter 2/1, score
// sheet 4/3, whole judgement 5/1), sent by the chief judge's transport in
// the private loopback namespace over a real registration database.
class TestProtocolSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void nextStarter();
    void starterBody();
    void starterFlag_data();
    void starterFlag();
    void starterWithoutHeader();
    void wholeWertung_data();
    void wholeWertung();

private:
    Starter_t registration();
    // The payload of the newest distinct DATA packet of group/sub from the chief.
    QByteArray sentByChief(int group, int sub, int count);

    // Declared ahead of the databases whose files it holds, so it is destroyed after them.
    QTemporaryDir dir;
    AddressDB db;
    ReglementDB ruleBook;
    std::unique_ptr<FakePeer> peer;
    std::unique_ptr<TavixNetIo> chiefIo, juryIo;
    std::unique_ptr<TavixProtocol> chief, jury;
    int clubA = 0, clubB = 0, anna = 0, bea = 0;
};

void TestProtocolSheets::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // QSignalSpy stores signal arguments by metatype, so the type has to be registered before a
    // spy watches NextStarterReceived.
    qRegisterMetaType<TavixAddress>();
    QVERIFY(dir.isValid());

    QVERIFY(db.open(dir.filePath("Melde.ldb"), false));
    Club a, b;
    a.setName("RV Alpha");
    a.Verband = "BAY";
    b.setName("RV Beta");
    b.Verband = "WTB";
    clubA = db.insertVerein(a);
    clubB = db.insertVerein(b);
    // Anna has no nation set and Bea has AUT, so the AUT expected in the messages comes from the
    // second athlete. The birth dates lie on both sides of 2000, which shows how the wire format
    // packs the year.
    Athlete first, second;
    first.setVorname("Anna");
    first.setNachname(QString::fromUtf8("Müller"));
    first.verein = clubA;
    first.gender = 2;
    first.birthDate = QDate(1999, 12, 31);
    second.setVorname("Bea");
    second.setNachname("Berg");
    second.verein = clubB;
    second.gender = 2;
    second.birthDate = QDate(2001, 2, 3);
    second.setNation("AUT");
    anna = db.insertAthlete(first);
    bea = db.insertAthlete(second);
    QVERIFY(clubA > 0 && clubB > 0 && anna > 0 && bea > 0);

    // The rows have to match registration(): '2' and '7' are its Diszi and AK, and the discipline
    // name joined with nameW gives the category "2er Kunst Frauen". The year in the version, 2017,
    // is the one expected in the 4/3 body.
    const char *sql = "CREATE TABLE Descriptor ( magic INTEGER, version VARCHAR(128), rdPasswd VARCHAR(16),"
                      " wrPasswd VARCHAR(16) );"
                      "INSERT INTO Descriptor VALUES ( 640925, '01.01.2017', '', '' );"
                      "CREATE TABLE Disziplinen ( art CHAR(1), name VARCHAR(32) );"
                      "INSERT INTO Disziplinen VALUES ( '2', '2er Kunst' );"
                      "CREATE TABLE Altersklassen ( Ak CHAR(1), vonAlter INTEGER, bisAlter INTEGER, diszi CHAR(1),"
                      " anzahl INTEGER, nameM VARCHAR(32), nameW VARCHAR(32) );"
                      "INSERT INTO Altersklassen VALUES ( '7', 19, 70, '2', 0, 'Elite', 'Frauen' );";
    sqlite3 *file = nullptr;
    QCOMPARE(sqlite3_open(dir.filePath("Reglement.ldb").toUtf8().constData(), &file), SQLITE_OK);
    QCOMPARE(sqlite3_exec(file, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // The handle is closed before ReglementDB opens the same file.
    sqlite3_close(file);
    QVERIFY(ruleBook.open(dir.filePath("Reglement.ldb"), true));

    peer = std::make_unique<FakePeer>();
    QVERIFY(peer->openLoopback());
    chiefIo = std::make_unique<TavixNetIo>(1, 1, 0);
    juryIo = std::make_unique<TavixNetIo>(2, 1, 1);
    chief = std::make_unique<TavixProtocol>(chiefIo.get());
    jury = std::make_unique<TavixProtocol>(juryIo.get());
    // The fake peer is the competition office: it acknowledges what it gets.
    connect(peer.get(), &FakePeer::received, this, [this](const PeerDatagram &d) {
        // The ack repeats the sequence number and goes back to the address and sub the packet came
        // from. Packets for the jury are recorded by the peer but not answered here.
        if (d.kind() == DATA && d.dstAddr() == 0x30)
            peer->sendAck(d.seq(), 0x30, 0, d.srcAddr(), d.srcSub(), "office");
    });
    // The ping makes the office known on the network. The wait below then holds the tests back
    // until the chief sees both the jury and the office, as the messages need a present
    // destination.
    QVERIFY(peer->sendPing(0x30, 0, "office"));
    QTRY_VERIFY_WITH_TIMEOUT(chiefIo->isAppPresent(TavixAddress(2, 1, 1))
                                 && chiefIo->isAppPresent(TavixAddress(3, 0, 0)),
                             15000);
}

void TestProtocolSheets::cleanupTestCase()
{
    // The protocols were built on raw pointers to the transports, so they go first.
    chief.reset();
    jury.reset();
    chiefIo.reset();
    juryIo.reset();
}

// Returns a pair's registration whose values can be recognised in the messages. Callers hand its
// address to a Wertungsbogen, so they keep it in a local declared before the sheet.
Starter_t TestProtocolSheets::registration()
{
    Starter_t r;
    // Leaves the athlete slots and exercise codes that are not set below empty.
    std::memset(&r, 0, sizeof r);
    r.Verein = -clubA; // a start community
    r.s0 = anna;
    r.s1 = bea;
    r.Diszi = 2;
    r.m_w = 2;
    r.AK = 7;
    r.startNumber = 104;
    r.aufgestellt = 12345;
    // 30 letters plus the two bytes of one umlaut make 32 bytes. A 32-byte wire field that keeps a
    // terminator has room for 31, which would split the umlaut, so the tests expect the whole
    // character to be dropped: 30 letters and two zero bytes.
    QByteArray name(30, 'N');
    name.append("\xC3\xBC", 2);
    std::memcpy(r.WbName, name.constData(), size_t(name.size()));
    // Codes 1 to 3 stay empty between the two that are set. The gap shows whether positions are
    // kept and how the exercises are counted.
    std::strcpy(r.code(0), "2101a");
    std::strcpy(r.code(4), "2301b");
    return r;
}

// Polls the peer's record until count different packets are there or 8 seconds have passed. The
// result is the packet with the count-th lowest sequence number, or an empty array after a
// timeout, so the size checks of the callers fail too.
QByteArray TestProtocolSheets::sentByChief(int group, int sub, int count)
{
    auto packets = [=] {
        // Keyed by sequence number, a packet that was sent again counts once, and values() comes
        // out in sending order.
        QMap<quint32, QByteArray> bySeq;
        for (const PeerDatagram &d : peer->datagrams())
            if (d.kind() == DATA && d.srcAddr() == 0x11 && d.payload().size() >= 2
                && d.payload().at(0) == char(group) && d.payload().at(1) == char(sub))
                bySeq.insert(d.seq(), d.payload());
        return bySeq.values();
    };
    QElapsedTimer timer;
    timer.start();
    // qWait runs the event loop, without which the peer could not receive anything during the
    // wait.
    while (packets().size() < count && timer.elapsed() < 8000)
        QTest::qWait(10);
    return packets().value(count - 1);
}

void TestProtocolSheets::nextStarter()
{
    Starter_t r = registration();
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    peer->clear();
    QSignalSpy received(jury.get(), &TavixProtocol::NextStarterReceived);
    QString got;
    // Context object of the connection below. It is declared after got and so dies first, which
    // cuts the connection before the captured string goes away.
    QObject guard;
    connect(jury.get(), &TavixProtocol::NextStarterReceived, &guard,
            [&](const NetStarterLong *s, const TavixAddress &from) {
                got = QString("%1|%2|%3|%4|%5|%6|%7|%8|%9@%10.%11.%12")
                          .arg(s->startNumber)
                          .arg(s->givenPoints)
                          .arg(QString::fromUtf8(s->name))
                          .arg(QString::fromUtf8(s->club))
                          .arg(QString::fromUtf8(s->federation))
                          .arg(QString::fromUtf8(s->category))
                          .arg(QString::fromUtf8(s->nation))
                          .arg(s->categoryKey)
                          .arg(s->exerciseCount)
                          .arg(from.type)
                          .arg(from.area)
                          .arg(from.sub);
            });
    const TavixAddress juryAddr(2, 1, 1);
    QVERIFY(chief->sendNextStarter(sheet, &juryAddr) > 0);
    QVERIFY(received.wait(8000));
    // The club text joins the clubs of both athletes and the federation is that of club A. The key
    // is 7 + 16 + 48 = 71. Five exercises are reported although two codes are set, because the
    // count runs up to the last filled code, index 4.
    QCOMPARE(got, QString("104|12345|%1|RV Alpha / RV Beta|BAY|2er Kunst Frauen|AUT|%2|5@1.1.0")
                      .arg(QString(30, 'N'))
                      .arg(7 + 8 * 2 + 24 * 2));
    const QByteArray sent = sentByChief(2, 1, 1);
    QCOMPARE(sent.size(), 180);
    // The payload has 4 leading bytes, then the body, where the sheet name starts at offset 12.
    QCOMPARE(sent.mid(4 + 12, 32), QByteArray(30, 'N').append(QByteArray(2, '\0')));
}

// Checks the 4/3 body field by field. It has 756 bytes: club 32, sheet name 32, six athlete slots
// of 68, four single bytes, federation 32, nation 4, start number 2, year 2 and 30 codes of 8.
void TestProtocolSheets::starterBody()
{
    Starter_t r = registration();
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    peer->clear();
    LogCapture log;
    const TavixAddress juryAddr(2, 1, 1);
    QVERIFY(chief->sendStarter(sheet, &juryAddr) > 0);
    const QByteArray sent = sentByChief(4, 3, 1);
    QCOMPARE(sent.size(), 760);
    const QByteArray body = sent.mid(4);
    QCOMPARE(body.left(18), QByteArray("RV Alpha / RV Beta"));
    QCOMPARE(int(body.at(18)), 0);
    QCOMPARE(body.mid(32, 32), QByteArray(30, 'N').append(QByteArray(2, '\0')));
    // Athlete slots of 68 bytes: birth date, gender, first and last name.
    QCOMPARE(body.mid(64, 4).toHex(), QByteArray("c77f0200"));
    QCOMPARE(body.mid(68, 5), QByteArray("Anna", 5));
    QCOMPARE(body.mid(100, 8), QByteArray("M\xC3\xBCller", 8));
    // The date takes two bytes, high byte first: 7 bits for the year within its century, 4 for the
    // month counted from 0, 5 for the day. 2001-02-03 gives 1 * 512 + 1 * 32 + 3 = 547 = 0x0223;
    // Anna's 1999-12-31 gives 99 * 512 + 11 * 32 + 31 = 0xc77f. The third byte is the gender.
    QCOMPARE(body.mid(132, 4).toHex(), QByteArray("02230200"));
    QCOMPARE(body.mid(136, 4), QByteArray("Bea", 4));
    QCOMPARE(body.mid(200, 68), QByteArray(68, '\0'));
    // Discipline, gender and age class, then the flag byte at 475 that starterFlag() examines.
    QCOMPARE(body.mid(472, 4).toHex(), QByteArray("02020700"));
    QCOMPARE(body.mid(476, 4), QByteArray("BAY", 4));
    QCOMPARE(body.mid(508, 4), QByteArray("AUT", 4));
    // Two numbers with the high byte first: 0x0068 is start number 104 and 0x07e1 is the year
    // 2017.
    QCOMPARE(body.mid(512, 4).toHex(), QByteArray("006807e1"));
    QCOMPARE(body.mid(516, 6), QByteArray("2101a", 6));
    QCOMPARE(body.mid(516 + 4 * 8, 6), QByteArray("2301b", 6));
    // The log line still has the full name with its umlaut, since the cut applies to the wire
    // field.
    QVERIFY(log.contains(QString::fromUtf8("Kopf: 104'%1\u00fc' von 'RV Alpha / RV Beta' Reglement =2017")
                             .arg(QString(30, 'N'))));

    // Without rule book the year is 2006.
    Wertungsbogen plain(&db, &r, nullptr, nullptr);
    QVERIFY(chief->sendStarter(plain, &juryAddr) > 0);
    // The record was not cleared between the two sends, so this sheet is the second packet.
    QCOMPARE(sentByChief(4, 3, 2).mid(4 + 514, 2).toHex(), QByteArray("07d6"));
}

// With exactly one stored judgement its state decides the flag and the argument is ignored: 4
// gives 0, 5 gives 2, 6 gives 1. With none or two, the argument decides: 3 for out of competition,
// otherwise 0.
void TestProtocolSheets::starterFlag_data()
{
    QTest::addColumn<bool>("outOfCompetition");
    QTest::addColumn<QList<int>>("storedStates");
    QTest::addColumn<int>("flag");
    QTest::newRow("out of competition, nothing stored") << true << QList<int>{} << 3;
    QTest::newRow("out of competition, judged") << true << QList<int>{4} << 0;
    QTest::newRow("out of competition, certificate") << true << QList<int>{5} << 2;
    QTest::newRow("out of competition, absent") << true << QList<int>{6} << 1;
    QTest::newRow("absent") << false << QList<int>{6} << 1;
    QTest::newRow("two judgements keep the mark") << true << QList<int>{6, 6} << 3;
    QTest::newRow("nothing") << false << QList<int>{} << 0;
}

void TestProtocolSheets::starterFlag()
{
    QFETCH(bool, outOfCompetition);
    QFETCH(QList<int>, storedStates);
    QFETCH(int, flag);
    Starter_t r = registration();
    Wertungsbogen sheet(&db, &r, nullptr, nullptr);
    // Two entries are enough for the longest list in the data rows.
    Wertung_t stored[2];
    AutoDeleteList<Wertung_t> list;
    for (int i = 0; i < storedStates.size(); ++i) {
        stored[i].State = storedStates.at(i);
        list << &stored[i];
    }
    sheet.setWertungen(list);
    peer->clear();
    LogCapture log;
    const TavixAddress juryAddr(2, 1, 1);
    QVERIFY(chief->sendStarter(sheet, &juryAddr, outOfCompetition) > 0);
    QCOMPARE(int(sentByChief(4, 3, 1).at(4 + 475)), flag);
    // The line is logged just when a single judgement supplied the flag, even if that flag is 0.
    QCOMPARE(log.contains(QString("Attest/Fehlt = %1").arg(flag)), storedStates.size() == 1);
}

void TestProtocolSheets::starterWithoutHeader()
{
    // A club that the database lacks: no club and no sheet name travel.
    Starter_t r = registration();
    // A positive number is a single club rather than a community, and no club with this id was
    // inserted.
    r.Verein = 4711;
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    peer->clear();
    const TavixAddress juryAddr(2, 1, 1);
    QVERIFY(chief->sendStarter(sheet, &juryAddr) > 0);
    const QByteArray body = sentByChief(4, 3, 1).mid(4);
    // Both 32-byte header fields are empty although the row does have a sheet name. The athletes
    // are looked up on their own and still travel.
    QCOMPARE(body.left(64), QByteArray(64, '\0'));
    QCOMPARE(body.mid(68, 5), QByteArray("Anna", 5));
}

// A message without judgements has 284 bytes and each judgement adds 244, so three give 284 + 732
// = 1016. A fourth is not sent.
void TestProtocolSheets::wholeWertung_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("received");
    QTest::newRow("no stored judgement") << 0 << 284 << 0;
    QTest::newRow("four stored judgements: the first three") << 4 << 1016 << 3;
}

void TestProtocolSheets::wholeWertung()
{
    QFETCH(int, stored);
    QFETCH(int, size);
    QFETCH(int, received);
    Starter_t r = registration();
    Wertungsbogen sheet(&db, &r, nullptr, nullptr);
    Wertung_t judgements[4];
    AutoDeleteList<Wertung_t> list;
    for (int i = 0; i < stored; ++i) {
        judgements[i].Startnummer = 104;
        // Different deductions of 100, 200, 300 and 400 show which judgements arrive and in what
        // order.
        judgements[i].AbzugAusf = 100 * (i + 1);
        list << &judgements[i];
    }
    sheet.setWertungen(list);
    peer->clear();
    LogCapture log;
    QVERIFY(chief->sendWholeWertung(sheet) > 0);
    // The log counts the stored judgements, 4 in the second row, not the three that are sent.
    QVERIFY(log.contains(QString("sendWholeWertung (%1)").arg(stored)));
    const QByteArray sent = sentByChief(5, 1, 1);
    QCOMPARE(sent.size(), size);
    QCOMPARE(sent.mid(4 + 8, 32), QByteArray(30, 'N').append(QByteArray(2, '\0')));
    // The office was the destination (the fake peer acknowledged it).
    bool toOffice = false;
    for (const PeerDatagram &d : peer->datagrams())
        toOffice = toOffice || (d.kind() == DATA && d.srcAddr() == 0x11 && d.dstAddr() == 0x30);
    QVERIFY(toOffice);

    // What an office makes of it.
    QString got;
    QObject guard;
    connect(jury.get(), &TavixProtocol::WholeWertungReceived, &guard,
            [&](const Starter_t &s, WertungList &l, const TavixAddress &) {
                got = QString("%1 %2 %3").arg(s.startNumber).arg(QString::fromUtf8(s.code(4))).arg(l.size());
                for (Wertung_t *w : l)
                    got += QString(" %1/%2").arg(w->Gericht).arg(w->AbzugAusf);
            });
    TavixAddress from(1, 1, 0);
    // The packet went to the office, so the jury's protocol is handed the recorded bytes directly
    // to decode them. The signal is emitted within this call, and got is complete when it returns.
    jury->dataReceived(sent.constData(), sent.size(), from);
    QString expected = QString("104 2301b %1").arg(received);
    // No judge number was set on the judgements. The receiver is expected to number them 1 to 3 by
    // their position.
    for (int i = 0; i < received; ++i)
        expected += QString(" %1/%2").arg(i + 1).arg(100 * (i + 1));
    QCOMPARE(got, expected);
}

TAVIX_TEST_MAIN(TestProtocolSheets)
#include "tst_protocolsheets.moc"
