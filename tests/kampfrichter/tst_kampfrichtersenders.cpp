/*
 * Each data row brings a new station to a finished judgement, lets one other peer send it six
 * different messages and then compares the station's state, read through probes, with what the row
 * expects. The messages share one station and build on each other, so their order matters. Where
 * the row expects a refusal in the station's protocol, the log file is read after the station has
 * ended.
 */
#include "netmessages.h"
#include "stationfixture.h"
#include "tavixprotocol.h"
#include "testenv.h"

#include <QFile>
#include <QtTest>

#include <cstring>

// Only the chief judge of the station's own area (in pupil mode the trainer)
// is obeyed: the same messages from other stations change nothing and are
// logged.
class TestKampfrichterSenders : public StationTestBase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(prepare(&why), qPrintable(why));
    }
    // Runs after each data row, also a failed one, so no station is carried over to the next.
    void cleanup() { reset(); }

    void senders_data();
    void senders();
};

void TestKampfrichterSenders::senders_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("pupil");
    QTest::addColumn<bool>("obeyed");
    QTest::addColumn<bool>("logged"); // reaches the station's protocol, refused there
    // The right type with the wrong area; the next two rows have the right area with the wrong
    // type. Neither alone may be enough.
    QTest::newRow("chief of area 2") << int(AppChief) << 2 << false << false << true;
    QTest::newRow("display") << int(AppAnzeige) << 1 << false << false << true;
    QTest::newRow("office") << int(AppBuero) << 1 << false << false << true;
    // Outside pupil mode the transport does not deliver a trainer's messages.
    QTest::newRow("trainer without pupil mode") << int(AppAusbilder) << 0 << false << false << false;
    QTest::newRow("trainer in pupil mode") << int(AppAusbilder) << 0 << true << true << false;
}

void TestKampfrichterSenders::senders()
{
    QFETCH(int, type);
    QFETCH(int, area);
    QFETCH(bool, pupil);
    QFETCH(bool, obeyed);
    QFETCH(bool, logged);
    QVERIFY(startWithSheet());
    // The sheet is final before the stranger speaks: state 4 later means untouched, state 3
    // reopened.
    QVERIFY(station->run(QStringList{QStringLiteral("key Q")} + finishKeys));
    if (pupil)
        QVERIFY(station->run({QStringLiteral("pupil on")}));
    ProtocolPeer other(type, unsigned(area), 0);
    QVERIFY(other.waitForStation(juryAddress));
    // The peer seeing the station is not enough; the station must also know the peer before the
    // messages go out.
    QVERIFY(station->run({QStringLiteral("until present:%1.%2.0 1").arg(type).arg(area)}));
    // From here on the chief's count of 4/9 covers only answers to what follows.
    chief->clear();

    TavixProtocol *p = other.protocol();
    Competition c;
    c.Name = QStringLiteral("Fremd");
    c.Datum = QDate(2026, 5, 9);
    c.Ort = QStringLiteral("Ort");
    p->sendWettkampf(c, &juryAddress);                  // 4/1
    p->sendPause(true, &juryAddress);                   // 2/8
    p->sendStartClock(0, &juryAddress);                 // 1/1
    NetStarter record;
    // Fields not set below go out as zero.
    std::memset(&record, 0, sizeof record);
    // The start number of the sheet that startWithSheet() put on the station.
    record.startNumber = 150;
    record.state = 4;
    p->sendAnzeigeWertung(record, &juryAddress);        // 2/2
    // Must come before the sheet: it is what reopens the finished judgement.
    p->sendWbFreigeben(&juryAddress);                   // 4/5
    // A number other than 150, so that a sheet wrongly accepted would raise the starter count from
    // 1 to 2.
    QVERIFY(sendSheet(other, 151));                              // 4/3
    // The last one is delivered once the station answers it or, refused,
    // once a second has passed without an answer.
    other.waitFor(4, 9, 1500);
    QVERIFY(station->run({QStringLiteral("wait 500")}));

    // Of these four probes, "enabled" runs the other way: an obeyed sender takes it from 1 to 0.
    QCOMPARE(station->get(QStringLiteral("count:wettkampf")).toInt(), obeyed ? 1 : 0);
    QCOMPARE(station->get(QStringLiteral("enabled")).toInt(), obeyed ? 0 : 1);
    QCOMPARE(station->get(QStringLiteral("clock")).toInt(), obeyed ? 1 : 0);
    QCOMPARE(station->get(QStringLiteral("gueltig")).toInt(), obeyed ? 1 : 0);
    if (obeyed) {
        // Reopened by 4/5 and so still running when 4/3 came: answered.
        QCOMPARE(station->get(QStringLiteral("state")).toInt(), 3);
        QVERIFY(other.count(4, 9) == 1);
    } else {
        QCOMPARE(station->get(QStringLiteral("state")).toInt(), 4);
        QCOMPARE(station->get(QStringLiteral("count:starter")).toInt(), 1);
        // Both peers are counted, since an answer to the refused sheet could also have gone to the
        // chief.
        QCOMPARE(other.count(4, 9) + chief->count(4, 9), 0);
    }
    // Built while the station object still exists; it is destroyed before the log is read.
    const QString logFile = station->folder() + QStringLiteral("/tmp/TavixKampfrichter.log");
    // A station that had to be killed gives -1 and fails here.
    QCOMPARE(station->finish(), 0);
    station.reset();
    if (logged) {
        QFile log(logFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // One name for each of the six messages sent, so a single one that was not refused by name
        // fails the row.
        for (const char *what : {"Wettkampf", "Pause", "StartClock", "AnzeigeWertung", "WbFreigeben", "Starter"})
            QVERIFY2(text.contains(QStringLiteral("KampfrichterMainWindow: %1 from").arg(QLatin1String(what))), what);
    }
}

TAVIX_TEST_MAIN(TestKampfrichterSenders)
#include "tst_kampfrichtersenders.moc"
