#include "autodeletelist.h"
#include "breakingproxy.h"
#include "heldwritelock.h"
#include "hostileprintservice.h"
#include "loadgauge.h"
#include "netmessages.h"
#include "nettestenv.h"
#include "printjob.h"
#include "printserver.h"
#include "rawsql.h"
#include "smalldisk.h"
#include "stationfixture.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"
#include "wertung_t.h"
#include "wettkampfdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

// The judge's station in a station driver process with a protocol peer as its
// chief judge: sheets, marks, release, pause, competition, requests.
class TestKampfrichterStation : public StationTestBase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(prepare(&why), qPrintable(why));
    }
    void cleanup() { reset(); }

    void sheets();
    void throttle();
    void movingOn();
    void releaseAndPause();
    void printingFreesTheStation();
    void printOnQueue_data();
    void printOnQueue();
    void printBrokenOffAfterTheSpool_data();
    void printBrokenOffAfterTheSpool();
    void ownCopyNotStored();
    void competitionUnderLock_data();
    void competitionUnderLock();
    void competitionAndRequests();
    void competitionRetriedUntilStored();
    void refusedJudgementStoredLater();
    void clearingKeepsTheCompetition();
    void restartedMidJudging();
    void releasedSheetAfterRestart();
    void endedSheetSentAgain();
    void asksItsChiefForTheCompetition();
    void judgingKeysBeforeShortcuts_data();
    void judgingKeysBeforeShortcuts();
    void pauseWhenJoining_data();
    void pauseWhenJoining();
    void renamedCompetitionPrinted();
    void longerNameKeepsTheStoredName();
    void waitingJudgementsStoredOldestFirst();
    void restartWithStartPingDropped();

private:
    QStringList chiefKinds() const { return chief->kinds(); }
    static Competition competition(const QString &name, const QDate &date, const QString &place,
                                   const QString &organiser)
    {
        Competition c;
        c.Name = name;
        c.Datum = date;
        c.Ort = place;
        c.Veranstalter = organiser;
        return c;
    }
    // The competition the chief sends, and the status line it gives.
    static Competition pokal()
    {
        return competition(QStringLiteral("Pokal"), QDate(2026, 5, 9), QStringLiteral("Halle"),
                           QStringLiteral("RV Nord"));
    }
    static QString pokalLine() { return QStringLiteral("Pokal am: 09.05.2026 in Halle  Veranstalter:  RV Nord"); }
    // A second competition the chief sends later.
    static Competition meisterschaft()
    {
        return competition(QStringLiteral("Meisterschaft"), QDate(2026, 6, 13), QStringLiteral("Arena"),
                           QStringLiteral("RV Süd"));
    }
    // A new station that received "Pokal" from the chief and shows it.
    bool startUnderPokal()
    {
        if (!startStation())
            return false;
        chief->protocol()->sendWettkampf(pokal(), &juryAddress);
        return station->run({QStringLiteral("contains statuslabel Pokal")});
    }
    // The chief sends a sheet and has the station's answer.
    bool sendAnswered(int startNumber)
    {
        chief->clear();
        return sendSheet(*chief, startNumber) && chief->waitFor(4, 9);
    }
    // Selects a sheet the chief sends, judges it to the end and lets the
    // chief release it.
    bool judgeSheet(int startNumber)
    {
        chief->clear();
        if (!sendSheet(*chief, startNumber) || !chief->waitFor(4, 9))
            return false;
        if (!station->run(QStringList{QStringLiteral("row 1"), QStringLiteral("key Q")} + finishKeys))
            return false;
        sendFinalRecord(startNumber, 4);
        return station->run({QStringLiteral("until gueltig 1")});
    }
    // Starts the station again in its folder with "Ja" for the start-up
    // question about its stored judgements; the question's text.
    QString startAgainForQuestion()
    {
        const QString folder = station->folder();
        station = std::make_unique<StationProcess>(folder);
        if (!station->start({QStringLiteral("answer Ja")}))
            return QString();
        return station->waitEvent(QStringLiteral("box")).value(QStringLiteral("text")).toString();
    }
    // The id of the one competition stored at the station; 0 unless it
    // holds exactly one.
    static int onlyCompetitionId(WettkampfDB &db)
    {
        QuonDBList<Competition> stored;
        return db.getCompetitions(stored) && stored.size() == 1 ? stored.first().ID : 0;
    }
    // The one judgement of a sheet stored at the station, in any
    // competition; false unless it holds exactly one.
    static bool onlyJudgementOf(WettkampfDB &db, int sheet, Wertung_t *out)
    {
        AutoDeleteList<Wertung_t> judgements;
        judgements.setAutoDelete(true);
        Wertung_t filter;
        filter.WbID = sheet;
        filter.WettID = -1;
        if (!db.getWertung(judgements, &filter) || judgements.size() != 1)
            return false;
        *out = *judgements.first();
        return true;
    }
    // The judgements stored under an id the competitions lack.
    static int orphans(WettkampfDB &db)
    {
        return db.count(QStringLiteral("wertung"),
                        QStringLiteral("WHERE WettID NOT IN (SELECT ID FROM wettkampf)"));
    }
    // The text of the PDF file a station printed into.
    static QString pdfText(const QString &pdf)
    {
        QProcess run;
        run.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        run.waitForFinished(30000);
        return QString::fromUtf8(run.readAllStandardOutput());
    }
    // Starts the station again in its folder, connected as before, after
    // a kill; answers: for its start-up question.
    bool killAndStartAgain(const QStringList &answers = {})
    {
        station->process().kill();
        if (!station->process().waitForFinished(10000))
            return false;
        const QString folder = station->folder();
        station = std::make_unique<StationProcess>(folder);
        const bool ok = station->start(answers + QStringList{QStringLiteral("connect 1 1")}) &&
                        station->run({QStringLiteral("until address 2.1.1")});
        if (!ok)
            for (const QJsonObject &report : station->reports())
                qInfo("station: %s", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
        return ok;
    }
    // Processes events until the chief's transport has the packet with this
    // number acknowledged.
    bool acknowledged(int seq)
    {
        QSignalSpy done(chief->io(), &TavixNetIo::TxSuccess);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            for (const QList<QVariant> &args : done)
                if (args.at(0).toInt() == seq)
                    return true;
            done.wait(100);
        }
        return false;
    }
    static QString pauseLine()
    {
        return QStringLiteral("<b><font color=\"red\">PAUSE  ---  keine Eingaben möglich");
    }
    // The chief's final display record of a start number in a state.
    void sendFinalRecord(int startNumber, int state)
    {
        NetStarter record;
        std::memset(&record, 0, sizeof record);
        record.startNumber = quint16(startNumber);
        record.state = quint8(state);
        chief->protocol()->sendAnzeigeWertung(record, &juryAddress);
    }
};

void TestKampfrichterStation::sheets()
{
    QVERIFY(startStation());
    // A sheet is imported and answered with its id and exercise checksum.
    QVERIFY(sendSheet(*chief, 150));
    QVERIFY(chief->waitFor(4, 9));
    QCOMPARE(m_responses.value(0), qMakePair(150, exerciseChecksum()));
    QCOMPARE(station->get(QStringLiteral("sheet")).toInt(), 150);
    QCOMPARE(station->get(QStringLiteral("count:starter")).toInt(), 1);
    QVERIFY(QFileInfo(station->databasePath()).fileName() == QLatin1String("Kampfrichter.ldb"));

    // The same sheet while marks are entered: the full judgement, then the
    // response; the marks stay.
    QVERIFY(station->run({QStringLiteral("row 1"), QStringLiteral("key Q"), QStringLiteral("until state 1")}));
    QVERIFY(sendAnswered(150));
    QVERIFY(ProtocolPeer::inOrder(chiefKinds(), {QStringLiteral("4/8"), QStringLiteral("4/9")}));
    QCOMPARE(responses().last(), 150);
    QCOMPARE(station->get(QStringLiteral("cell:1,5")).toString(), QStringLiteral("1"));
    QCOMPARE(station->get(QStringLiteral("state")).toInt(), 1);

    // Another sheet while marks are entered: the old sheet stays and is
    // answered, so the chief sees the transfer failed.
    QVERIFY(sendAnswered(151));
    QVERIFY(ProtocolPeer::inOrder(chiefKinds(), {QStringLiteral("4/8"), QStringLiteral("4/9")}));
    QCOMPARE(responses().last(), 150);
    QCOMPARE(station->get(QStringLiteral("sheet")).toInt(), 150);

    // Finished but not released: the question; No keeps the old sheet.
    QVERIFY(station->run(finishKeys));
    station->send(QStringLiteral("answer Nein"));
    QVERIFY(sendAnswered(151));
    QVERIFY(ProtocolPeer::inOrder(chiefKinds(), {QStringLiteral("4/8"), QStringLiteral("4/9")}));
    QCOMPARE(responses().last(), 150);
    QCOMPARE(station->get(QStringLiteral("sheet")).toInt(), 150);
    QCOMPARE(station->boxes().size(), 2); // the start-up's message and the question
    const QJsonObject question = station->boxes().last();
    QVERIFY(question.value(QStringLiteral("text")).toString().endsWith(
        QStringLiteral("<br><br><b>Wurde die Wertung vom Chief freigegeben?</b>")));
    QCOMPARE(question.value(QStringLiteral("icon")).toInt(), 3);

    // Yes selects the new sheet and opens its stored judgement with state 1:
    // sheet 151 was judged here before (a stored judgement with one X).
    {
        WettkampfDB db;
        QVERIFY(db.open(station->databasePath(), false));
        Wertung_t stored;
        stored.WbID = 151;
        stored.Startnummer = 151;
        stored.Gericht = 1;
        stored.State = 4;
        stored.timeStamp = 1000;
        stored.exercises[1].X = 2; // entry 2
        QVERIFY(db.insertWertung(stored) > 0);
        db.close();
    }
    station->send(QStringLiteral("answer Ja"));
    QVERIFY(sendAnswered(151));
    QCOMPARE(responses().last(), 151);
    QCOMPARE(station->get(QStringLiteral("sheet")).toInt(), 151);
    QCOMPARE(station->get(QStringLiteral("state")).toInt(), 1);
    QCOMPARE(station->get(QStringLiteral("cell:2,5")).toString(), QStringLiteral("2"));
    QCOMPARE(station->boxes().size(), 3);

    // A sheet of the outdated edition: refused without a box, answered for
    // the sheet that stays.
    chief->clear();
    QVERIFY(sendSheet(*chief, 152, 2006));
    QVERIFY(chief->waitFor(4, 9));
    QCOMPARE(responses().last(), 151);
    QCOMPARE(station->get(QStringLiteral("sheet")).toInt(), 151);
    QCOMPARE(station->get(QStringLiteral("count:starter")).toInt(), 2);
    QCOMPARE(station->boxes().size(), 3);
}

void TestKampfrichterStation::throttle()
{
    QVERIFY(startWithSheet());

    // One change: one message about half a second later.
    int from = station->reports().size();
    QVERIFY(station->run({QStringLiteral("key Q")}));
    const double changed = msOf(station->waitEvent(QStringLiteral("ok"), 1000, from));
    QVERIFY(chief->waitFor(4, 7));
    QTest::qWait(800);
    QCOMPARE(chief->count(4, 7), 1);
    const double delay = chief->messages(4, 7).at(0).wallMs - changed;
    QVERIFY2(delay >= 450 && delay < 2500, qPrintable(QString::number(delay)));

    // Two changes within the delay: one message with the marks of its own
    // moment (two X), not those of the first change.
    chief->clear();
    QVERIFY(station->run({QStringLiteral("key Q"), QStringLiteral("key Q")}));
    QVERIFY(chief->waitFor(4, 7));
    QTest::qWait(800);
    QCOMPARE(chief->count(4, 7), 1);
    const QByteArray body = chief->messages(4, 7).at(0).body();
    NetUebungsWertung_t marks;
    std::memset(&marks, 0, sizeof marks);
    std::memcpy(&marks, body.constData(), size_t(qMin(body.size(), int(sizeof marks))));
    QCOMPARE(int(marks.marks[0]), 3);
    QCOMPARE(int(marks.exercise), 1);

    // Changes every 210 ms for 5 s: a message at the first change more than
    // 3 s after the first unsent one, one after the last change, none between.
    chief->clear();
    QStringList burst;
    for (int i = 0; i < 24; ++i) {
        burst << (i % 2 ? QStringLiteral("key Shift+Q") : QStringLiteral("key Q"));
        if (i < 23)
            burst << QStringLiteral("wait 210");
    }
    from = station->reports().size();
    QVERIFY(station->run(burst, 30000));
    QList<double> keys;
    for (int i = from; i < station->reports().size(); ++i) {
        const QJsonObject r = station->reports().at(i);
        if (r.value(QStringLiteral("command")).toString().startsWith(QLatin1String("key")))
            keys << msOf(r);
    }
    QCOMPARE(keys.size(), 24);
    QTest::qWait(1500);
    // What the rule gives for the key times as they happened: one send at
    // the first change more than 3 s after the first unsent one, one 500 ms
    // after the last change. A pause of the key script near the delay may
    // let the timer send in between (or not, when the next change restarts
    // it first): such runs check the bounds only.
    QList<double> forced;
    double first = -1;
    int pauses = 0;
    for (int i = 0; i < keys.size(); ++i) {
        const double t = keys.at(i);
        if (i > 0 && t - keys.at(i - 1) >= 400) {
            ++pauses;
            first = -1;
        }
        if (first >= 0 && t - first > 3000) {
            forced << t;
            first = t;
        } else if (first < 0) {
            first = t;
        }
    }
    const QVector<PeerMessage> sent = chief->messages(4, 7);
    QString seen;
    for (const PeerMessage &m : sent)
        seen += QString::number(m.wallMs - keys.first()) + QLatin1Char(' ');
    QVERIFY2(!sent.isEmpty() && sent.last().wallMs - keys.last() >= 450, qPrintable(seen));
    if (pauses == 0) {
        QVERIFY2(sent.size() == 2 && forced.size() == 1, qPrintable(seen));
        QVERIFY2(sent.at(0).wallMs - keys.first() > 3000, qPrintable(seen));
        const double late = sent.at(0).wallMs - forced.at(0);
        QVERIFY2(late > -100 && late < 300, qPrintable(seen));
    } else {
        const int most = int((keys.last() - keys.first()) / 3000) + pauses + 1;
        QVERIFY2(sent.size() >= 2 && sent.size() <= most, qPrintable(seen));
    }
}

void TestKampfrichterStation::movingOn()
{
    QVERIFY(startWithSheet());
    // A change, then the next exercise 100 ms later: the marks at once, then
    // the number of the exercise.
    int from = station->reports().size();
    QVERIFY(station->run({QStringLiteral("key Q"), QStringLiteral("wait 100"), QStringLiteral("key Down")}));
    QVERIFY(chief->waitFor(4, 4));
    const auto keyAt = [&](const char *key) {
        return msOf(station->waitFor(
            [key](const QJsonObject &r) { return r.value(QStringLiteral("command")) == QLatin1String(key); }, 1000,
            from));
    };
    const double changed = keyAt("key Q");
    const double moved = keyAt("key Down");
    const QStringList kinds = chief->kinds();
    const QVector<PeerMessage> marks = chief->messages(4, 7);
    QString seen = kinds.join(QLatin1Char(' ')) + QStringLiteral("; marks at");
    for (const PeerMessage &m : marks)
        seen += QStringLiteral(" %1").arg(m.wallMs - moved);
    seen += QStringLiteral(" ms from the move, %1 ms after the change").arg(moved - changed);
    // A busy machine may hold the station past the send delay (500 ms)
    // before the move: the delay then sent the marks first, and the move
    // sends them again.
    const bool sentBefore =
        marks.size() == 2 && marks.first().wallMs - changed >= 450 && marks.first().wallMs < moved;
    QVERIFY2(kinds == (sentBefore ? QStringList{QStringLiteral("4/7"), QStringLiteral("4/7"), QStringLiteral("4/4")}
                                  : QStringList{QStringLiteral("4/7"), QStringLiteral("4/4")}),
             qPrintable(seen));
    QVERIFY2(!marks.isEmpty() && marks.last().wallMs - moved < 400, qPrintable(seen));
    // Moving without a change pending sends the number only.
    QTest::qWait(700);
    chief->clear();
    QVERIFY(station->run({QStringLiteral("key Down")}));
    QVERIFY(chief->waitFor(4, 4));
    QTest::qWait(700);
    QCOMPARE(chief->kinds(), QStringList{QStringLiteral("4/4")});
}

void TestKampfrichterStation::releaseAndPause()
{
    QVERIFY(startWithSheet());
    QVERIFY(station->run({QStringLiteral("key Q"), QStringLiteral("until state 1")}));

    // A running judgement refuses the connect command and closing.
    QVERIFY(station->run({QStringLiteral("call Verbinden"), QStringLiteral("quit"), QStringLiteral("wait 300")}));
    QList<QJsonObject> boxes = station->boxes().mid(1); // after the start-up's message
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).value(QStringLiteral("text")).toString(),
             QStringLiteral("Eine laufende Wertung kann nicht neu Verbunden werden!<br> <b>Schließen Sie die Wertung erst "
                            "ab!</b>"));
    QCOMPARE(boxes.at(1).value(QStringLiteral("text")).toString(),
             QStringLiteral("Eine laufende Wertung kann nicht beendet werden!<br><br> <b>Schließen Sie die Wertung erst "
                            "ab!</b>"));
    QCOMPARE(station->process().state(), QProcess::Running);

    // Pause: the panel takes no input.
    chief->protocol()->sendPause(true, &juryAddress);
    QVERIFY(station->run({QStringLiteral("until enabled 0")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(),
             QStringLiteral("<b><font color=\"red\">PAUSE  ---  keine Eingaben möglich"));
    chief->protocol()->sendPause(false, &juryAddress);
    QVERIFY(station->run({QStringLiteral("until enabled 1")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), QString()); // no competition yet

    // Finished, not released: closing names the missing release.
    QVERIFY(station->run(finishKeys));
    QVERIFY(station->run({QStringLiteral("quit"), QStringLiteral("wait 300")}));
    boxes = station->boxes().mid(1);
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(2).value(QStringLiteral("text")).toString(),
             QStringLiteral("Die Wertung wurde zwar beendet, aber <b>noch nicht freigegeben</b>!<br><br>Lassen Sie die "
                            "<b>Wertung durch den Chief freigeben</b>, oder <b>drucken Sie die Wertung</b> aus!"));

    // Final display records of another starter or in state 2 change nothing.
    struct Case
    {
        int startNumber;
        int state;
    };
    for (const Case c : {Case{151, 4}, Case{150, 2}})
        sendFinalRecord(c.startNumber, c.state);
    QVERIFY(station->run({QStringLiteral("wait 500")}));
    QCOMPARE(station->get(QStringLiteral("gueltig")).toInt(), 0);
    QCOMPARE(station->get(QStringLiteral("release")).toString(), QString());

    // The chief's final record for this starter releases it.
    sendFinalRecord(150, 4);
    QVERIFY(station->run({QStringLiteral("until gueltig 1")}));
    QCOMPARE(station->get(QStringLiteral("release")).toString(), QStringLiteral("Wertung freigegeben"));
    QCOMPARE(station->get(QStringLiteral("state")).toInt(), 4);
    station->send(QStringLiteral("quit"));
    QVERIFY(station->process().waitForFinished(15000));
    QCOMPARE(station->process().exitCode(), 0);
    QCOMPARE(station->boxes().size(), 4);
}

void TestKampfrichterStation::printingFreesTheStation()
{
    QVERIFY(startWithSheet());
    QVERIFY(station->run(QStringList{QStringLiteral("key Q")} + finishKeys));
    QCOMPARE(station->get(QStringLiteral("gueltig")).toInt(), 0);
    QVERIFY(station->run({QStringLiteral("printto sheet.pdf"), QStringLiteral("call print")}));
    QCOMPARE(station->get(QStringLiteral("gueltig")).toInt(), 1);
    QVERIFY(QFileInfo(station->folder() + QStringLiteral("/work/sheet.pdf")).size() > 0);
    station->send(QStringLiteral("quit"));
    QVERIFY(station->process().waitForFinished(15000));
    QCOMPARE(station->boxes().size(), 1); // only the start-up's message
}

void TestKampfrichterStation::printOnQueue_data()
{
    PrintServer::addQueueRows(false);
}

// Printed on a queue of the print service, the sheet frees the station only
// when the service took the job; otherwise the station stays and says that
// the sheet was not printed.
void TestKampfrichterStation::printOnQueue()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(int, queue);
    QFETCH(QString, reason);
    PrintServer server;
    QVERIFY2(server.start(PrintServer::QueueState(queue)), qPrintable(server.error()));
    QVERIFY(startWithSheet());
    QVERIFY(station->run(QStringList{QStringLiteral("key Q")} + finishKeys));
    QVERIFY(station->run({QStringLiteral("printon ") + PrintServer::queue(), QStringLiteral("call print")}));
    const bool printed = queue == PrintServer::Accepting;
    QCOMPARE(station->get(QStringLiteral("gueltig")).toInt(), printed ? 1 : 0);
    QCOMPARE(server.jobDocuments().size(), printed ? 1 : 0);
    const QList<QJsonObject> boxes = station->boxes();
    QCOMPARE(boxes.size(), printed ? 1 : 2); // the start-up's message, and what went wrong
    if (!printed) {
        const QString text = boxes.last().value(QStringLiteral("text")).toString();
        QVERIFY2(text.startsWith(QStringLiteral("Der Wertungsbogen konnte nicht gedruckt werden: ")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
    }
    QCOMPARE(station->finish(), 0);
}

void TestKampfrichterStation::printBrokenOffAfterTheSpool_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("service restarted") << "restarted";
    QTest::newRow("service killed") << "killed";
    QTest::newRow("queue refusing") << "refusing";
    // The service answers the pages with an HTTP refusal: its own limit on
    // what it takes (413), or a password wanted (401, a service of the
    // test's own).
    QTest::newRow("pages too large") << "too large";
    QTest::newRow("pages refused, password wanted") << "password";
}

// The print service restarted, or killed, just after the sheet's pages
// reached its spool, before its answer reached the station (the service
// behind a socket that then breaks off): the station stays, and its box
// says that the sheet may still come out; the restarted service prints it.
// A refusal the service answered, of the queue or of the pages, says "not
// printed" without that sentence, and a job made for refused pages is
// cancelled. No second job comes of any.
void TestKampfrichterStation::printBrokenOffAfterTheSpool()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(QString, how);
    const bool refusing = how == QLatin1String("refusing");
    const bool tooLarge = how == QLatin1String("too large");
    const bool password = how == QLatin1String("password");
    const bool refused = refusing || tooLarge || password;
    PrintServer server;
    if (tooLarge)
        server.setMaxRequestSize(4096);
    QVERIFY2(server.start(refusing ? PrintServer::Refusing : PrintServer::Accepting),
             qPrintable(server.error()));
    BreakingProxy proxy;
    QVERIFY(proxy.start(server.socketPath()));
    PrintServer::useAddress(proxy.address());
    std::unique_ptr<HostilePrintService> hostile;
    if (password) {
        hostile = std::make_unique<HostilePrintService>(HostilePrintService::PagesUnauthorized);
        QVERIFY(hostile->isListening());
        PrintServer::useAddress(hostile->address());
    }
    QVERIFY(startWithSheet());
    QVERIFY(station->run(QStringList{QStringLiteral("key Q")} + finishKeys));
    if (!refused)
        proxy.armAfterSpool(&server, how == QLatin1String("killed"));
    // The station is a program the test started and does the print: the
    // gauge counts the wait of its main thread.
    LoadGauge gauge(station->process().processId());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(station->run({QStringLiteral("printon ") + PrintServer::queue(), QStringLiteral("call print")}));
    const qint64 took = clock.elapsed();
    gauge.stop();
    QCOMPARE(proxy.hasBroken(), !refused);
    QCOMPARE(station->get(QStringLiteral("gueltig")).toInt(), 0);
    const QList<QJsonObject> boxes = station->boxes();
    QCOMPARE(boxes.size(), 2); // the start-up's message, and the print's
    const QString text = boxes.last().value(QStringLiteral("text")).toString();
    qDebug("%s: %lld ms, %s", QTest::currentDataTag(), took, qPrintable(text));
    QVERIFY2(text.startsWith(QStringLiteral("Der Wertungsbogen konnte nicht gedruckt werden: ")),
             qPrintable(text));
    QCOMPARE(text.contains(PrintJob::mayStillPrint()), !refused);
    const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
    QVERIFY2(over.isEmpty(), qPrintable(over));
    QCOMPARE(station->finish(), 0);
    if (password) {
        QCOMPARE(hostile->cancelRequests(), 1);
        return;
    }
    if (tooLarge) {
        QCOMPARE(server.lastJobEndState(), QStringLiteral("canceled"));
        QCOMPARE(server.openJobs(), 0);
    }

    // The service back: a sheet that prints had the sentence.
    proxy.checkJobOnceBack(&server, how == QLatin1String("killed"), text, PrintJob::mayStillPrint());
}

// A station whose database is full tells its jury in the status line that
// its own copy of the judgement was not stored, and why; the judging goes on,
// and the warning goes once a judgement is stored again.
void TestKampfrichterStation::ownCopyNotStored()
{
    SmallDisk disk;
    TAVIX_REQUIRE_SMALL_DISK(disk);
    // The next station keeps its database on the small disk.
    const QString local =
        m_dir.filePath(QStringLiteral("station%1/home/AppData/Local/Lumo_Tavix").arg(m_stations + 1));
    QVERIFY(QDir().mkpath(local));
    QVERIFY(QFile::link(disk.path(), local + QStringLiteral("/databases")));
    QVERIFY(startWithSheet());
    QVERIFY(QFileInfo(station->databasePath()).canonicalFilePath().startsWith(disk.path()));
    // The status line shows the competition before anything fails.
    const QString competitionLine = pokalLine();
    chief->protocol()->sendWettkampf(pokal(), &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Pokal")}));

    const QString warning = QStringLiteral(
        "Die Wertung konnte auf dieser Station nicht gespeichert werden: database or disk is full");
    QVERIFY2(disk.fill(), qPrintable(disk.error()));
    QVERIFY(station->run(QStringList{QStringLiteral("key Q")} + finishKeys));
    QCOMPARE(station->get(QStringLiteral("state")).toInt(), 4);
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), warning);
    QVERIFY(chief->waitFor(4, 8));
    QCOMPARE(station->get(QStringLiteral("count:wertung")).toInt(), 0);

    // The chief's release is shown as before; the warning stays, nothing of
    // this station was stored since.
    sendFinalRecord(150, 4);
    QVERIFY(station->run({QStringLiteral("until gueltig 1")}));
    QCOMPARE(station->get(QStringLiteral("release")).toString(), QStringLiteral("Wertung freigegeben"));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), warning);

    // Room again: the waiting judgement is stored without another change,
    // which takes the warning away and gives the line back to the
    // competition; the next starter's first mark is stored beside it.
    disk.makeRoom();
    QVERIFY(station->run({QStringLiteral("timeout 30000"), QStringLiteral("until count:wertung 1")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), competitionLine);
    QVERIFY(sendAnswered(151));
    QCOMPARE(station->get(QStringLiteral("sheet")).toInt(), 151);
    QVERIFY(
        station->run({QStringLiteral("row 1"), QStringLiteral("key Q"), QStringLiteral("until state 1")}));
    QCOMPARE(station->get(QStringLiteral("count:wertung")).toInt(), 2);
    QCOMPARE(station->boxes().size(), 1); // only the start-up's message
}

// Another program holds the station's database when the chief sends a new
// competition: the station judges under it from then on, prints it on the
// sheet, and stores its own copy as soon as the database allows, at the
// latest before the next judgement. While the copy cannot be stored, no
// judgement under it is: the jury reads why, as when the database refuses
// the judgement itself.
void TestKampfrichterStation::competitionUnderLock_data()
{
    QTest::addColumn<bool>("lockOutlastsJudgement");
    QTest::newRow("the lock ends during the judgement") << false;
    QTest::newRow("the lock outlasts the judgement") << true;
}

void TestKampfrichterStation::competitionUnderLock()
{
    QFETCH(bool, lockOutlastsJudgement);
    QVERIFY(startUnderPokal());
    QVERIFY(judgeSheet(101));

    QVERIFY(sendAnswered(102));
    auto lock = std::make_unique<HeldWriteLock>(station->databasePath(), 60000);
    QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
    const Competition next = meisterschaft();
    chief->protocol()->sendWettkampf(next, &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Meisterschaft")}));
    QCOMPARE(station->get(QStringLiteral("count:wettkampf")).toInt(), 1);

    // A mark while the competition's copy cannot be stored: not stored, and
    // the jury reads why.
    QVERIFY(
        station->run({QStringLiteral("row 1"), QStringLiteral("key Q"), QStringLiteral("until state 1")}));
    const QString warning =
        QStringLiteral("Die Wertung konnte auf dieser Station nicht gespeichert werden: database is locked");
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), warning);
    if (!lockOutlastsJudgement)
        lock.reset();
    QVERIFY(station->run(QStringList{QStringLiteral("key Q")} + finishKeys));
    QCOMPARE(station->get(QStringLiteral("count:wertung")).toInt(), lockOutlastsJudgement ? 1 : 2);
    QCOMPARE(station->get(QStringLiteral("count:wettkampf")).toInt(), lockOutlastsJudgement ? 1 : 2);
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(),
             lockOutlastsJudgement
                 ? warning
                 : QStringLiteral("Meisterschaft am: 13.06.2026 in Arena  Veranstalter:  RV Süd"));

    // The sheet names the competition the chief sent, stored or not.
    QVERIFY(station->run({QStringLiteral("printto sheet102.pdf"), QStringLiteral("call print")}));
    QCOMPARE(station->get(QStringLiteral("gueltig")).toInt(), 1);
    const QString printed = pdfText(station->folder() + QStringLiteral("/work/sheet102.pdf"));
    QVERIFY2(printed.contains(QStringLiteral("Meisterschaft")) && printed.contains(QStringLiteral("Arena")) &&
                 !printed.contains(QStringLiteral("Pokal")),
             qPrintable(printed));

    // Once the lock is gone the station stores its copy without waiting for
    // a judgement.
    lock.reset();
    QVERIFY(station->run({QStringLiteral("until count:wettkampf 2")}));
    QVERIFY(judgeSheet(103));
    QCOMPARE(station->boxes().size(), 1); // only the start-up's message
    QCOMPARE(station->finish(), 0);

    {
        WettkampfDB db;
        QVERIFY(db.open(station->databasePath(), false));
        QuonDBList<Competition> stored;
        QVERIFY(db.getCompetitions(stored));
        QCOMPARE(stored.size(), 2);
        const Competition *copy = stored.findSame(next, false);
        QVERIFY(copy);
        const QString under = QStringLiteral("WHERE WettID = %1 AND WbID = %2").arg(copy->ID);
        // A judgement that waited for the copy is stored under it too.
        QCOMPARE(db.count(QStringLiteral("wertung"), under.arg(102)), 1);
        QCOMPARE(db.count(QStringLiteral("wertung"), under.arg(103)), 1);
        QCOMPARE(orphans(db), 0);
    }

    // The next start lists the judgements under the competition the chief sent.
    const QString question = startAgainForQuestion();
    // It counts every judgement: one of each of the three sheets.
    const QString listed =
        QStringLiteral("Die Datenbank enthält <b>3 Wertung(en)!</b><br><br>für folgende "
                       "<b>Wettkämpfe:</b><br>&nbsp;&nbsp;*&nbsp;Pokal  09.05.2026<br>"
                       "&nbsp;&nbsp;*&nbsp;Meisterschaft  13.06.2026<br><br><br><b>aktueller "
                       "Wettkampf:</b> Meisterschaft<br>");
    QVERIFY2(question.startsWith(listed), qPrintable(question));
}

void TestKampfrichterStation::competitionAndRequests()
{
    QVERIFY(startStation());
    const Competition c = pokal();
    const QString status = pokalLine();
    chief->protocol()->sendWettkampf(c, &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Pokal")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), status);
    QCOMPARE(station->get(QStringLiteral("count:wettkampf")).toInt(), 1);
    // A pause covers the line; its end, as when the chief greets a station
    // that joins (the competition, then the pause state), shows the
    // competition again.
    chief->protocol()->sendPause(true, &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel PAUSE")}));
    chief->protocol()->sendPause(false, &juryAddress);
    QVERIFY(station->run({QStringLiteral("until enabled 1")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), status);
    chief->protocol()->sendWettkampf(c, &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Pokal")}));
    QCOMPARE(station->get(QStringLiteral("count:wettkampf")).toInt(), 1);
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), status);

    // Requests on a final judgement.
    QVERIFY(sendSheet(*chief, 150));
    QVERIFY(chief->waitFor(4, 9));
    QVERIFY(station->run(QStringList{QStringLiteral("row 1"), QStringLiteral("key Q")} + finishKeys));
    chief->protocol()->sendWbFreigeben(&juryAddress);
    QVERIFY(station->run({QStringLiteral("until state 3")}));
    chief->protocol()->sendWbAbschliessen(&juryAddress);
    QVERIFY(station->run({QStringLiteral("contains hint bitte")}));
    QCOMPARE(station->get(QStringLiteral("hint")).toString(), QStringLiteral("Wertung bitte Abschließen"));
    chief->clear();
    chief->protocol()->sendStatusRequest(&juryAddress);
    QVERIFY(chief->waitFor(4, 8));

    // The clock follows the chief; a reset while it runs is ignored.
    chief->protocol()->sendStartClock(0, &juryAddress);
    QVERIFY(station->run({QStringLiteral("until clock 1")}));
    QVERIFY(station->run({QStringLiteral("until seconds 1")}));
    chief->protocol()->sendResetClock(&juryAddress);
    QVERIFY(station->run({QStringLiteral("wait 300")}));
    QVERIFY(station->get(QStringLiteral("seconds")).toInt() >= 1);
    chief->protocol()->sendStopClock(&juryAddress);
    QVERIFY(station->run({QStringLiteral("until clock 0")}));
    chief->protocol()->sendResetClock(&juryAddress);
    QVERIFY(station->run({QStringLiteral("until seconds 0")}));
}

void TestKampfrichterStation::judgingKeysBeforeShortcuts_data()
{
    QTest::addColumn<int>("keymap");
    QTest::addColumn<QString>("markKey");
    QTest::addColumn<QString>("finishKey");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("help");
    // The window's help entry holds F1 and its about entry Ctrl+F1.
    QTest::newRow("Dovrin: F1 finishes") << 1 << "F6" << "F1" << 4 << 0;
    QTest::newRow("Dovrin: Ctrl+F1 finishes") << 1 << "F6" << "Ctrl+F1" << 4 << 0;
    QTest::newRow("Tavix: F1 is the help") << 0 << "Q" << "F1" << 3 << 1;
}

void TestKampfrichterStation::judgingKeysBeforeShortcuts()
{
    QFETCH(int, keymap);
    QFETCH(QString, markKey);
    QFETCH(QString, finishKey);
    QFETCH(int, state);
    QFETCH(int, help);
    QVERIFY(startWithSheet());
    const QString layout = QString::number(keymap);
    QVERIFY(station->run({QStringLiteral("keymap ") + layout, QStringLiteral("until keymap ") + layout}));

    // Every key as the keyboard gives it, through the window's shortcuts.
    QStringList keys{QStringLiteral("press ") + markKey, QStringLiteral("until state 1")};
    for (int i = 0; i < 5; ++i)
        keys << QStringLiteral("press Down");
    keys << QStringLiteral("until state 3");
    QVERIFY(station->run(keys));
    QCOMPARE(station->get(QStringLiteral("cell:1,5")).toString(), QStringLiteral("1"));
    const int from = station->reports().size();
    QVERIFY(station->run({QStringLiteral("press ") + finishKey, QStringLiteral("wait 300")}));
    QCOMPARE(station->get(QStringLiteral("state")).toInt(), state);
    QCOMPARE(station->get(QStringLiteral("help")).toInt(), help);
    // No about box either.
    const QJsonObject dialog = station->waitEvent(QStringLiteral("dialog"), 200, from);
    QVERIFY2(dialog.isEmpty(), qPrintable(dialog.value(QStringLiteral("class")).toString()));

    // A finished judgement leaves the keys to the window again.
    if (state == 4)
        QVERIFY(station->run({QStringLiteral("press F1"), QStringLiteral("until help 1")}));
}

// A competition arrives while another program holds the station's database
// for longer than one retry period: the station keeps trying every few
// seconds and stores its copy once the lock has gone, with no judgement
// asking for it.
void TestKampfrichterStation::competitionRetriedUntilStored()
{
    QVERIFY(startStation());
    // Twice the retry period and a little more: the first two retries find
    // the lock, the third does not.
    HeldWriteLock lock(station->databasePath(), 11000);
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
    chief->protocol()->sendWettkampf(pokal(), &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Pokal")}));
    QCOMPARE(station->get(QStringLiteral("count:wettkampf")).toInt(), 0);
    QVERIFY(station->run({QStringLiteral("timeout 40000"), QStringLiteral("until count:wettkampf 1")}));
    QVERIFY(lock.givenUp());
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pokalLine());
}

// Another program holds the station's database while a sheet is finished:
// the judgement waits, with the warning, and is stored as it was last once
// the lock has gone, without another change. A judgement the database keeps
// refusing waits while the next sheet is judged and stored, and so does its
// warning, until it is stored too.
void TestKampfrichterStation::refusedJudgementStoredLater()
{
    QVERIFY(startUnderPokal());
    QVERIFY(sendAnswered(150));

    auto lock = std::make_unique<HeldWriteLock>(station->databasePath(), 120000);
    QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
    QVERIFY(station->run(
        QStringList{QStringLiteral("row 1"), QStringLiteral("key Q"), QStringLiteral("key Q")} + finishKeys));
    QCOMPARE(
        station->get(QStringLiteral("statuslabel")).toString(),
        QStringLiteral("Die Wertung konnte auf dieser Station nicht gespeichert werden: database is locked"));
    sendFinalRecord(150, 4);
    QVERIFY(station->run({QStringLiteral("until gueltig 1")}));
    QCOMPARE(station->get(QStringLiteral("count:wertung")).toInt(), 0);
    lock.reset();
    QVERIFY(station->run({QStringLiteral("timeout 30000"), QStringLiteral("until count:wertung 1")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pokalLine());

    // The database refuses the judgement of 151 alone.
    QCOMPARE(rawSql(station->databasePath(), QStringLiteral("CREATE TRIGGER refuse151 BEFORE INSERT ON wertung "
                                                            "WHEN NEW.WbID = 151 BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;")),
             QString());
    const QString refused =
        QStringLiteral("Die Wertung konnte auf dieser Station nicht gespeichert werden: gesperrt");
    QVERIFY(judgeSheet(151));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), refused);
    QVERIFY(sendAnswered(152));
    QVERIFY(
        station->run({QStringLiteral("row 1"), QStringLiteral("key Q"), QStringLiteral("until state 1")}));
    QCOMPARE(station->get(QStringLiteral("count:wertung")).toInt(), 2);
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), refused);
    QCOMPARE(rawSql(station->databasePath(), QStringLiteral("DROP TRIGGER refuse151;")), QString());
    QVERIFY(station->run({QStringLiteral("timeout 30000"), QStringLiteral("until count:wertung 3")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pokalLine());
    QCOMPARE(station->boxes().size(), 1); // only the start-up's message
    QCOMPARE(station->finish(), 0);

    WettkampfDB db;
    QVERIFY(db.open(station->databasePath(), false));
    const int competition = onlyCompetitionId(db);
    QVERIFY(competition > 0);
    const QString under = QStringLiteral("WHERE WettID = %1 AND Gericht = 1 AND ").arg(competition);
    QCOMPARE(db.count(QStringLiteral("wertung"), under + QStringLiteral("WbID = 150 AND state = 4")), 1);
    QCOMPARE(db.count(QStringLiteral("wertung"), under + QStringLiteral("WbID = 151 AND state = 4")), 1);
    QCOMPARE(db.count(QStringLiteral("wertung"), under + QStringLiteral("WbID = 152 AND state = 1")), 1);
    Wertung_t first;
    QVERIFY(onlyJudgementOf(db, 150, &first));
    QCOMPARE(int(first.exercises[0].X), 2);
}

// "New ..." at the station deletes its judgements (and with them its
// competitions): the competition the chief sent is stored again at once, the
// next judgement is stored under it, and the next start lists that judgement
// instead of offering to clear a database "without judgements".
void TestKampfrichterStation::clearingKeepsTheCompetition()
{
    QVERIFY(startUnderPokal());
    QVERIFY(judgeSheet(150));
    QVERIFY(station->run({QStringLiteral("answer Nein"), QStringLiteral("answer Nein"),
                          QStringLiteral("answer Wertungen"), QStringLiteral("call neu")}));
    QCOMPARE(station->get(QStringLiteral("count:wertung")).toInt(), 0);
    QCOMPARE(station->get(QStringLiteral("count:wettkampf")).toInt(), 1);
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pokalLine());
    QVERIFY(judgeSheet(151));
    QCOMPARE(station->finish(), 0);

    {
        WettkampfDB db;
        QVERIFY(db.open(station->databasePath(), false));
        QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 151")), 1);
        QCOMPARE(orphans(db), 0);
    }
    const QString question = startAgainForQuestion();
    QVERIFY2(
        question.startsWith(QStringLiteral("Die Datenbank enthält <b>1 Wertung(en)!</b><br><br>für folgende "
                                           "<b>Wettkämpfe:</b><br>&nbsp;&nbsp;*&nbsp;Pokal  09.05.2026<br>")),
        qPrintable(question));
}

// The station killed while the clock of a sheet runs and started again at
// once: the chief greets it as a newcomer (competition, names, status
// request, pause state), then sends the sheet and its copy of the judgement, which
// carries no jury, competition or names. The station judges it under the
// chief's competition as its own jury, with the names, and prints them.
// Whether the chief notices a restart or not (its single PING may be lost),
// the station asks its chief for the competition when it joins.
void TestKampfrichterStation::asksItsChiefForTheCompetition()
{
    chief->clear();
    QVERIFY(startStation());
    QVERIFY(chief->waitFor(3, 2));
    chief->clear();
    QVERIFY(killAndStartAgain());
    QVERIFY(chief->waitFor(3, 2));
    QVERIFY(chief->kindsFrom(juryAddress).contains(QStringLiteral("3/2")));
    chief->protocol()->sendWettkampf(pokal(), &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Pokal")}));
    QCOMPARE(station->finish(), 0);
}

void TestKampfrichterStation::restartedMidJudging()
{
    QVERIFY(startUnderPokal());
    QVERIFY(judgeSheet(101));
    QVERIFY(sendAnswered(102));
    chief->protocol()->sendStartClock(0, &juryAddress);
    QVERIFY(station->run({QStringLiteral("until clock 1")}));
    QVERIFY(killAndStartAgain({QStringLiteral("answer Ja")}));
    chief->clear();
    chief->protocol()->sendWettkampf(pokal(), &juryAddress);
    chief->protocol()->sendKampfrichter(QStringLiteral("Ansagerin Anna"), QStringLiteral("Schreiber Sven"),
                                        QStringLiteral("Obmann Otto"), &juryAddress);
    chief->protocol()->sendStatusRequest(&juryAddress);
    chief->protocol()->sendPause(false, &juryAddress);
    QVERIFY(chief->waitFor(4, 8));
    QVERIFY(station->run({QStringLiteral("until enabled 1")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pokalLine());
    QVERIFY(sendSheet(*chief, 102));
    QVERIFY(chief->waitFor(4, 9));
    Wertung_t copy;
    copy.Startnummer = 102;
    copy.State = 1;
    copy.exercises[0].X = 1;
    copy.AbzugAusf = 20;
    chief->protocol()->sendFullWertung(copy, &juryAddress);
    QVERIFY(station->run(
        QStringList{QStringLiteral("until state 1"), QStringLiteral("row 1"), QStringLiteral("key Q")} +
        finishKeys));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pokalLine());
    QVERIFY(station->run({QStringLiteral("printto sheet102.pdf"), QStringLiteral("call print")}));
    const QString printed = pdfText(station->folder() + QStringLiteral("/work/sheet102.pdf"));
    QVERIFY2(printed.contains(QStringLiteral("Pokal")) && printed.contains(QStringLiteral("Halle")) &&
                 printed.contains(QStringLiteral("Schreiber Sven")),
             qPrintable(printed));
    QCOMPARE(station->finish(), 0);

    WettkampfDB db;
    QVERIFY(db.open(station->databasePath(), false));
    const int competition = onlyCompetitionId(db);
    QVERIFY(competition > 0);
    Wertung_t judged;
    QVERIFY(onlyJudgementOf(db, 102, &judged));
    QCOMPARE(judged.WettID, competition);
    QCOMPARE(judged.Gericht, 1);
    QCOMPARE(int(judged.exercises[0].X), 2);
    QCOMPARE(QString::fromUtf8(judged.Schreiber), QStringLiteral("Schreiber Sven"));
    QCOMPARE(QString::fromUtf8(judged.Obmann), QStringLiteral("Obmann Otto"));
}

// The station killed after the chief released its sheet and started again:
// the chief sends the sheet, the closing record and its stored judgement.
// The station shows the chief's judgement closed as released; the judges'
// keys change nothing there, and it stores nothing new.
void TestKampfrichterStation::releasedSheetAfterRestart()
{
    QVERIFY(startUnderPokal());
    QVERIFY(judgeSheet(101));
    QVERIFY(killAndStartAgain({QStringLiteral("answer Ja")}));
    chief->protocol()->sendWettkampf(pokal(), &juryAddress);
    QVERIFY(sendAnswered(101));
    sendFinalRecord(101, 4);
    Wertung_t storedAtChief;
    storedAtChief.Startnummer = 101;
    storedAtChief.State = 4;
    storedAtChief.exercises[0].X = 2;
    storedAtChief.AbzugAusf = 40;
    chief->protocol()->sendFullWertung(storedAtChief, &juryAddress);
    QVERIFY(station->run({QStringLiteral("until cell:1,5 2"), QStringLiteral("until state 4"),
                          QStringLiteral("until gueltig 1"), QStringLiteral("contains release freigegeben"),
                          QStringLiteral("contains hint abgeschlossen"), QStringLiteral("key Down"),
                          QStringLiteral("key Q"), QStringLiteral("key Q"), QStringLiteral("wait 1000")}));
    QCOMPARE(station->get(QStringLiteral("state")).toInt(), 4);
    QCOMPARE(station->get(QStringLiteral("cell:1,5")).toString(), QStringLiteral("2"));
    QCOMPARE(station->finish(), 0);
    WettkampfDB db;
    QVERIFY(db.open(station->databasePath(), false));
    Wertung_t own;
    QVERIFY(onlyJudgementOf(db, 101, &own));
    QCOMPARE(int(own.exercises[1].X), 0); // the keys' marks would be on the second row
    QCOMPARE(own.State, 4);
}

// A sheet the chief ends before this jury entered anything (the chief
// deleted it): the station closes it and may move on. Sent again, the same
// sheet is judged afresh.
void TestKampfrichterStation::endedSheetSentAgain()
{
    QVERIFY(startUnderPokal());
    QVERIFY(sendAnswered(101));
    sendFinalRecord(101, 4);
    QVERIFY(station->run({QStringLiteral("until gueltig 1"), QStringLiteral("contains hint abgeschlossen")}));
    QVERIFY(sendAnswered(101));
    QCOMPARE(responses().last(), 101);
    QVERIFY(
        station->run({QStringLiteral("until state 0"), QStringLiteral("until gueltig 0"),
                      QStringLiteral("row 1"), QStringLiteral("key Q"), QStringLiteral("until state 1")}));
    QVERIFY(station->boxes().size() <= 1); // the start-up's message only
    QCOMPARE(station->finish(), 0);
}

void TestKampfrichterStation::pauseWhenJoining_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("joins") << false;
    QTest::newRow("started again") << true;
}

// A station that joins or starts again while its chief pauses: the chief
// greets it with the competition and the pause, then answers its request for
// the competition. The line keeps saying PAUSE until the pause ends, then
// names the competition.
void TestKampfrichterStation::pauseWhenJoining()
{
    QFETCH(bool, restart);
    QVERIFY(startStation());
    if (restart) {
        chief->protocol()->sendWettkampf(pokal(), &juryAddress);
        QVERIFY(station->run({QStringLiteral("contains statuslabel Pokal")}));
        QVERIFY(killAndStartAgain());
        QVERIFY(station->run({QStringLiteral("until present:1.1.0 1")}));
    }
    chief->protocol()->sendWettkampf(pokal(), &juryAddress);
    chief->protocol()->sendPause(true, &juryAddress);
    QVERIFY(acknowledged(chief->protocol()->sendWettkampf(pokal(), &juryAddress)));
    QVERIFY(station->run({QStringLiteral("until enabled 0"), QStringLiteral("wait 300")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pauseLine());

    chief->protocol()->sendPause(false, &juryAddress);
    QVERIFY(station->run({QStringLiteral("until enabled 1")}));
    QCOMPARE(station->get(QStringLiteral("statuslabel")).toString(), pokalLine());
    QCOMPARE(station->finish(), 0);
}

// The office corrects the competition's name; the chief sends it again and
// the station takes it for the competition it stored: its next printed sheet
// names the competition as the chief has it.
void TestKampfrichterStation::renamedCompetitionPrinted()
{
    Competition cup = competition(QStringLiteral("Kreispokal kunstrad"), QDate(2026, 5, 9),
                                  QStringLiteral("Halle"), QStringLiteral("RV Nord"));
    QVERIFY(startStation());
    chief->protocol()->sendWettkampf(cup, &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Kreispokal kunstrad")}));
    QVERIFY(judgeSheet(150));
    QVERIFY(station->run({QStringLiteral("printto sheet150.pdf"), QStringLiteral("call print")}));
    QVERIFY(pdfText(station->folder() + QStringLiteral("/work/sheet150.pdf")).contains(cup.Name));

    cup.Name = QStringLiteral("Kreispokal Kunstrad");
    chief->protocol()->sendWettkampf(cup, &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Kreispokal Kunstrad")}));
    QVERIFY(judgeSheet(151));
    QVERIFY(station->run({QStringLiteral("printto sheet151.pdf"), QStringLiteral("call print")}));
    const QString printed = pdfText(station->folder() + QStringLiteral("/work/sheet151.pdf"));
    QVERIFY2(printed.contains(QStringLiteral("Kreispokal Kunstrad")) &&
                 !printed.contains(QStringLiteral("Kreispokal kunstrad")),
             qPrintable(printed));
    QCOMPARE(station->finish(), 0);

    // One competition, under the new name; both judgements belong to it.
    WettkampfDB db;
    QVERIFY(db.open(station->databasePath(), false));
    const int id = onlyCompetitionId(db);
    QVERIFY(id > 0);
    Competition stored;
    QVERIFY(db.getCompetition(stored, id));
    QCOMPARE(stored.Name, QStringLiteral("Kreispokal Kunstrad"));
    QCOMPARE(orphans(db), 0);
    QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(id)), 2);
}

// Two competitions on one day, in one place, by one organiser, whose names
// differ by a word: the station takes them for the same competition, but the
// stored row keeps the first name, so its judgements keep it; each sheet
// printed names the competition as the chief sent it. The name field carries
// 31 bytes: the longer name arrives cut.
void TestKampfrichterStation::longerNameKeepsTheStoredName()
{
    const QString first = QStringLiteral("Deutschland-Cup Kunstrad");
    const QString longer = QStringLiteral("Deutschland-Cup Kunstrad Junior");
    Competition cup = competition(first, QDate(2026, 5, 9), QStringLiteral("Halle"), QStringLiteral("RV Nord"));
    const auto storedName = [this](QString *name) {
        WettkampfDB db;
        Competition stored;
        const bool one = db.open(station->databasePath(), false) && db.getCompetition(stored, onlyCompetitionId(db));
        *name = stored.Name;
        return one;
    };
    QVERIFY(startStation());
    int sheet = 150;
    QString name;
    for (const QString &sent : {first, longer + QStringLiteral("en"), first}) {
        cup.Name = sent;
        chief->protocol()->sendWettkampf(cup, &juryAddress);
        const QString shown = sent.left(longer.size());
        QVERIFY(station->run({QStringLiteral("contains statuslabel ") + shown}));
        QVERIFY(judgeSheet(sheet));
        const QString pdf = QStringLiteral("sheet%1.pdf").arg(sheet);
        QVERIFY(station->run({QStringLiteral("printto ") + pdf, QStringLiteral("call print")}));
        const QString printed = pdfText(station->folder() + QStringLiteral("/work/") + pdf);
        QVERIFY2(printed.contains(shown) && (shown == longer || !printed.contains(longer)), qPrintable(printed));
        QVERIFY(storedName(&name));
        QCOMPARE(name, first);
        ++sheet;
    }
    QCOMPARE(station->finish(), 0);

    WettkampfDB db;
    QVERIFY(db.open(station->databasePath(), false));
    const int id = onlyCompetitionId(db);
    QVERIFY(id > 0);
    QCOMPARE(orphans(db), 0);
    QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(id)), 3);
}

// Judgements of several sheets that the database refused wait; once it
// takes them again they are stored oldest first: their ids and time stamps
// follow the order in which the sheets were judged.
void TestKampfrichterStation::waitingJudgementsStoredOldestFirst()
{
    QVERIFY(startUnderPokal());
    QCOMPARE(rawSql(station->databasePath(),
                    QStringLiteral("CREATE TRIGGER refuseAll BEFORE INSERT ON wertung BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;")),
             QString());
    for (int sheet : {150, 151, 152})
        QVERIFY(judgeSheet(sheet));
    QVERIFY(sendAnswered(153)); // the last one judged waits with the others
    QCOMPARE(station->get(QStringLiteral("count:wertung")).toInt(), 0);
    QCOMPARE(rawSql(station->databasePath(), QStringLiteral("DROP TRIGGER refuseAll;")), QString());
    QVERIFY(station->run({QStringLiteral("timeout 30000"), QStringLiteral("until count:wertung 3")}));
    QCOMPARE(station->finish(), 0);

    WettkampfDB db;
    QVERIFY(db.open(station->databasePath(), false));
    QuonDBResult result;
    QVERIFY(db.select(QStringLiteral("SELECT WbID, timeStamp FROM wertung ORDER BY ID;"), result));
    QList<int> sheets;
    qint64 lastStamp = 0;
    for (const QStringList &row : result.rows) {
        sheets << row.at(0).toInt();
        const qint64 stamp = row.at(1).toLongLong();
        QVERIFY2(stamp >= lastStamp, qPrintable(row.join(QLatin1Char(' '))));
        lastStamp = stamp;
    }
    QCOMPARE(sheets, QList<int>({150, 151, 152}));
}

// The station killed and started again while its PINGs are dropped: the
// PING of its start never reaches the chief, whose entry still holds the
// numbers of the run before, just above those the new run starts with. The
// station sends its PING again until the chief has answered it, and its DATA
// is numbered from 1 again; the chief takes the new start (and greets the
// station), every packet of the new run
// is acknowledged, and the station judges under the chief's competition
// until the chief releases the sheet.
void TestKampfrichterStation::restartWithStartPingDropped()
{
    TAVIX_REQUIRE_TOOL("nft");
    QVERIFY(startUnderPokal());
    QVERIFY(sendAnswered(150));
    QSignalSpy restarted(chief->io(), &TavixNetIo::appRestarted);
    // The PINGs of jury 1 of area 1: kind 0 in byte 15 of the UDP payload,
    // the sender 0x21 0x01 in bytes 11 and 12.
    NetTestEnv::sh(QStringLiteral("nft delete table inet tvxping 2>/dev/null; true"));
    TAVIX_FIREWALL(QStringLiteral("nft add table inet tvxping && nft add chain inet tvxping in "
                                  "'{ type filter hook input priority 0; }' && "
                                  "nft add rule inet tvxping in udp dport 20593 @th,184,8 0 "
                                  "@th,152,16 0x2101 counter drop"));
    chief->clear();
    // The station holds sheet 150: it asks whether to go on with it.
    QVERIFY(killAndStartAgain({QStringLiteral("answer Ja")}));
    // Asked every half second: each question forks this process, which
    // under the sanitizers holds the chief's transport still for a while.
    QString rules;
    QElapsedTimer asking;
    asking.start();
    bool dropping = false;
    while (!dropping && asking.elapsed() < 10000) {
        dropping = NetTestEnv::sh(QStringLiteral("nft list table inet tvxping"), &rules) &&
                   !rules.contains(QStringLiteral("packets 0 "));
        if (!dropping)
            QTest::qWait(500);
    }
    QVERIFY(dropping);
    NetTestEnv::sh(QStringLiteral("nft delete table inet tvxping"));
    // Not by its start PING; the new run's first DATA, numbered from 1
    // again, may have told the chief already.
    QVERIFY(restarted.count() <= 1);

    // Greeted: the chief takes the new start and the station's request.
    QTRY_VERIFY_WITH_TIMEOUT(restarted.count() >= 1, 30000);
    QCOMPARE(restarted.at(0).at(0).value<AppLocation>().address, juryAddress);
    QVERIFY(chief->waitFor(3, 2, 30000));
    chief->protocol()->sendWettkampf(pokal(), &juryAddress);
    chief->protocol()->sendPause(false, &juryAddress);
    QVERIFY(station->run({QStringLiteral("contains statuslabel Pokal")}));

    // A sheet judged to the end and released.
    chief->clear();
    QVERIFY(sendSheet(*chief, 151) && chief->waitFor(4, 9));
    QVERIFY(station->run(QStringList{QStringLiteral("row 1"), QStringLiteral("key Q")} + finishKeys));
    QVERIFY(chief->waitFor(4, 8));
    sendFinalRecord(151, 4);
    QVERIFY(station->run({QStringLiteral("until gueltig 1")}));
    const QJsonObject traffic = station->get(QStringLiteral("traffic")).toObject();
    QVERIFY2(traffic.value(QStringLiteral("sent")).toInt() > 0, qPrintable(QJsonDocument(traffic).toJson()));
    QCOMPARE(traffic.value(QStringLiteral("dropped")).toInt(), 0);
    QCOMPARE(station->finish(), 0);

    WettkampfDB db;
    QVERIFY(db.open(station->databasePath(), false));
    const int competition = onlyCompetitionId(db);
    QVERIFY(competition > 0);
    Wertung_t judged;
    QVERIFY(onlyJudgementOf(db, 151, &judged));
    QCOMPARE(judged.WettID, competition);
    QCOMPARE(judged.State, 4);
}

TAVIX_TEST_MAIN(TestKampfrichterStation)
#include "tst_kampfrichterstation.moc"
