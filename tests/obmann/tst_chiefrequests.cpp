#include "acsheetselector.h"
#include "chieffixture.h"
#include "fakepeer.h"
#include "heldwritelock.h"
#include "logcapture.h"
#include "netimport.h"
#include "quoncombobox.h"
#include "sheetpayload.h"
#include "smalldisk.h"
#include "tavixclock.h"
#include "testenv.h"
#include "wertungsbogen.h"
#include "wertungtable.h"
#include "xmlexporter.h"

#include <cstring>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

// The judging view's service to the network and the office: stations that
// join late, requests, the score sheets and competitions the office sends,
// the clock relays, the pause, the row steering and the rule-book text, and
// the office's score sheets in the working folder; against real stations in
// the private network namespace and a real "Obmann.ldb".
class TestChiefRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void lateJury_data();
    void lateJury();
    void restartedJury();
    void spoofedPingsGreetedOncePerSecond();
    void lateStationsOfAnotherArea();
    void officeSheets();
    void importIntoFullDatabase();
    void importWaitsForLock();
    void importPastLockNamesReason();
    void refusedSheetAnswersCheck();
    void officeNamesShownAsWritten_data();
    void officeNamesShownAsWritten();
    void refusedEditionAnswered();
    void lockedDatabaseAnswersInTime();
    void requests();
    void competitionFromOffice();
    void competitionUnderLock_data();
    void competitionUnderLock();
    void chosenCompetitionStands_data();
    void chosenCompetitionStands();
    void waitingCompetitionAtTheNextStart_data();
    void waitingCompetitionAtTheNextStart();
    void waitingCompetitionOfTheOldFormat();
    void competitionsInOneLock_data();
    void competitionsInOneLock();
    void judgedSheetWaitsOnce();
    void clockRelays();
    void pause();
    void rowSteeringAndRuleBook_data();
    void rowSteeringAndRuleBook();
    void folderQuestion();
    void folderPoll();
    void declinedFileAfterClearing();
    void removeJudgedFiles();
    void declinedStarterAndNewSheets();

private:
    ChiefMainWindow *make(int juryCount);
    // The host name of a station the chief knows; empty when it knows none there.
    QByteArray stationHost(const TavixAddress &address) const
    {
        for (const AppLocation *station : f.chiefIo->stationList())
            if (station->address == address)
                return QByteArray(station->host, int(qstrnlen(station->host, sizeof station->host)));
        return QByteArray();
    }
    // Loads sheet 101 and lets the juries confirm it (the release is declined).
    void load();
    void settle() { QTRY_COMPARE_WITH_TIMEOUT(f.chiefIo->queuedPackets(), 0, 10000); }
    // Replaces a station by a new one at the same address, so that the view
    // meets it as a newcomer.
    void rejoin(std::unique_ptr<ProtocolPeer> &peer, const TavixAddress &address);
    int competitionId();
    // Writes sheet 101 under another id as an office file in the working folder.
    void writeSheetFile(const QString &name, int id);
    bool hasSheet(int id) { return f.sheetRow(id).ID == id; }
    // A score sheet that passes the rule checks of the shipped rule book:
    // Anna Adler of RV Musterstadt, women's single, open class.
    Starter_t validRow(int id) const;
    // Stores validRow(id) as sheet id.
    void storeValid(int id);
    // A 4/3 of the sheet from a station to the chief, of Anna Adler unless
    // another athlete is given.
    void sendSheet(ProtocolPeer *from, const Starter_t &row, bool forced, const Person &athlete = annaAdler());
    // A 4/3 of the office with the given riders of the given club.
    void sendOfficeSheet(const Starter_t &row, const QList<const Person *> &athletes, const QString &club,
                         const QString &federation = QStringLiteral("BDR"));
    // A view of one jury in the competition, settled, with empty logs.
    void readyForOffice()
    {
        make(1);
        f.view->setWettID(competitionId());
        settle();
        f.clearLogs();
    }
    // Collects the starter responses the office gets, as "id text", while
    // context lives.
    void collectAnswers(QObject *context, QStringList *answers)
    {
        connect(f.office->protocol(), &TavixProtocol::StarterResponseReceived, context,
                [answers](int id, int, const char *text, TavixAddress) {
                    *answers << QStringLiteral("%1 %2").arg(id).arg(QString::fromUtf8(text));
                });
    }
    int promptsWith(const QString &fragment) const
    {
        int n = 0;
        for (const QString &text : prompter->texts())
            n += text.contains(fragment) ? 1 : 0;
        return n;
    }

    ChiefFixture f;
    std::unique_ptr<ScriptedPrompter> prompter;
    int annaId = 0;
    int clubId = 0;
};

void TestChiefRequests::initTestCase()
{
    QString why;
    QVERIFY2(f.setUp(&why), qPrintable(why));
    // The office's sheets are checked against the real rule book.
    f.ruleBook.close();
    QVERIFY(f.ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
    Club club;
    club.setName(QStringLiteral("RV Musterstadt"));
    clubId = f.db.insertVerein(club);
    Athlete anna;
    anna.setVorname(QStringLiteral("Anna"));
    anna.setNachname(QStringLiteral("Adler"));
    anna.verein = clubId;
    anna.gender = 2;
    anna.birthDate = QDate(2000, 3, 4);
    anna.attributes = Athlete::Sportler;
    annaId = f.db.insertAthlete(anna);
    QVERIFY(clubId > 0 && annaId > 0);
}

Starter_t TestChiefRequests::validRow(int id) const
{
    Starter_t row = annaAdlerSingle(id);
    row.Verein = clubId;
    row.s0 = annaId;
    return row;
}

void TestChiefRequests::storeValid(int id)
{
    ACCompetitorData registration(validRow(id));
    const int stored = f.db.insertStarter(registration);
    QVERIFY(stored > 0);
    QVERIFY(f.db.exec(QStringLiteral("UPDATE starter SET ID=%1 WHERE ID=%2;").arg(id).arg(stored)));
}

void TestChiefRequests::sendSheet(ProtocolPeer *from, const Starter_t &row, bool forced, const Person &athlete)
{
    const QByteArray payload = sheetPayload(row, QString::fromUtf8(row.WbName), TavixProtocol::ruleBookYear(&f.ruleBook),
                                            forced ? 3 : 0, athlete);
    ChiefFixture::sendTo(from, 4, 3, payload.mid(TavixProtocol::FrameSize));
}

void TestChiefRequests::sendOfficeSheet(const Starter_t &row, const QList<const Person *> &athletes,
                                        const QString &club, const QString &federation)
{
    QByteArray body(int(sizeof(NetStarter_t)), '\0');
    TavixProtocol::packStarter(reinterpret_cast<NetStarter_t *>(body.data()), row, athletes, true, club,
                               QString::fromUtf8(row.WbName), federation,
                               TavixProtocol::ruleBookYear(&f.ruleBook), 0);
    ChiefFixture::sendTo(f.office.get(), 4, 3, body);
}

void TestChiefRequests::cleanupTestCase()
{
    f.tearDown();
}

void TestChiefRequests::cleanup()
{
    f.destroy();
    prompter.reset();
    QDir(QStringLiteral("Wertungen")).removeRecursively();
}

ChiefMainWindow *TestChiefRequests::make(int juryCount)
{
    prompter = std::make_unique<ScriptedPrompter>();
    ChiefMainWindow *view = f.make(juryCount);
    settle();
    f.clearLogs();
    return view;
}

void TestChiefRequests::load()
{
    const Starter_t row = f.sheetRow(101);
    f.view->selectWb(101);
    QCOMPARE(f.view->sheetId(), 101);
    for (int j = 1; j <= f.view->juries(); ++j) {
        QVERIFY(f.jury[j - 1]->waitFor(4, 3));
        f.answer(j, 101, row.Prufsumme);
    }
    QTRY_VERIFY_WITH_TIMEOUT(promptsWith(QStringLiteral("erfolgreich übertragen")) == 1, 5000);
    settle();
    f.clearLogs();
}

void TestChiefRequests::rejoin(std::unique_ptr<ProtocolPeer> &peer, const TavixAddress &address)
{
    peer.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!f.chiefIo->isAppPresent(address), 10000);
    peer = std::make_unique<ProtocolPeer>(address.type, address.area, address.sub);
}

int TestChiefRequests::competitionId()
{
    QuonDBList<Competition> list;
    f.db.getCompetitions(list);
    if (!list.isEmpty())
        return list.first().ID;
    Competition c = ChiefFixture::competition(QStringLiteral("Pokal"), QDate(2026, 3, 14));
    return f.db.insertCompetition(c);
}

void TestChiefRequests::writeSheetFile(const QString &name, int id)
{
    Starter_t row = validRow(id);
    Wertungsbogen sheet(&f.db, &row, &f.ruleBook, nullptr);
    XmlExporter exporter(QStringLiteral("Wertungen/") + name, 1, 0, false);
    QVERIFY(exporter.exportWertungsbogen(&sheet));
}

void TestChiefRequests::lateJury_data()
{
    QTest::addColumn<bool>("withSheet");
    QTest::newRow("sheet loaded") << true;
    QTest::newRow("no sheet") << false;
}

void TestChiefRequests::lateJury()
{
    QFETCH(bool, withSheet);
    make(2);
    f.view->setWettID(competitionId());
    f.view->setKampfrichter(2, QStringLiteral("Ansagerin"), QStringLiteral("Schreiber"));
    if (withSheet)
        load();
    // A new view's clock turns to counting down a moment after it was made,
    // and that change goes to every jury like any other. Only once it has
    // happened does a newcomer hear the count-down state from its greeting
    // alone; on a busy machine the test can get here before it.
    TavixClock *clock = f.view->findChild<TavixClock *>();
    QVERIFY(clock);
    QTRY_VERIFY_WITH_TIMEOUT(clock->isCountingDown(), 10000);
    settle();
    f.clearLogs();
    rejoin(f.jury[1], TavixAddress(AppJury, 1, 2));
    QVERIFY(f.jury[1]->waitFor(2, 8));
    QStringList expected{"4/1", "4/2", "4/10", "1/4", "1/1", "1/2", "2/3", "2/8"};
    if (!withSheet)
        expected.removeOne(QStringLiteral("4/10"));
    QCOMPARE(f.jury[1]->kinds(), expected);
    QCOMPARE(quint8(f.jury[1]->messages(1, 4).first().body().at(0)), quint8(1));
    // The count-down state goes to every jury.
    QVERIFY(f.jury[0]->waitFor(1, 4));
    QCOMPARE(quint8(f.jury[0]->messages(1, 4).first().body().at(0)), quint8(1));
}

// A jury's program started again at once on its computer (killed, so no
// SHUTDOWN ended its entry here) announces itself with a new PING: it is
// served as a newcomer, with the competition, its names and the status
// request that brings the sheet back; the other juries hear nothing of it.
void TestChiefRequests::restartedJury()
{
    make(2);
    const int id = competitionId();
    Competition current;
    QVERIFY(f.db.getCompetition(current, id));
    f.view->setWettID(id);
    f.view->setKampfrichter(2, QStringLiteral("Ansagerin"), QStringLiteral("Schreiber"));
    load();
    const TavixAddress address(AppJury, 1, 2);
    const QByteArray host = stationHost(address);
    QVERIFY(!host.isEmpty());

    FakePeer restarted;
    QVERIFY(restarted.openLoopback());
    QVERIFY(restarted.sendPing(quint8((AppJury << 4) | 1), 2, host));
    QVERIFY(f.jury[1]->waitFor(2, 8));
    QVERIFY2(ProtocolPeer::inOrder(f.jury[1]->kinds(), {"4/1", "4/2", "4/10", "2/8"}),
             qPrintable(f.jury[1]->kinds().join(' ')));
    const QByteArray competition = f.jury[1]->messages(4, 1).first().body();
    QVERIFY2(competition.contains(current.Name.toLatin1()), competition.constData());
    QVERIFY(f.jury[1]->messages(4, 2).first().body().contains("Ansagerin"));
    settle();
    QCOMPARE(f.jury[0]->count(4, 1), 0);
    QCOMPARE(f.jury[0]->count(4, 10), 0);
    QVERIFY(f.chiefIo->isAppPresent(address));
}

// PINGs of fresh times under a jury's name and address, 300 a second for
// four seconds (a faulty program or a spoofer on the network): the chief
// greets the jury about once a second (the competition, its names and the
// status request each time), not once for every PING.
void TestChiefRequests::spoofedPingsGreetedOncePerSecond()
{
    make(2);
    f.view->setWettID(competitionId());
    load();
    const QByteArray host = stationHost(TavixAddress(AppJury, 1, 2));
    QVERIFY(!host.isEmpty());
    settle();
    f.clearLogs();

    FakePeer spoofer;
    QVERIFY(spoofer.openLoopback());
    char field[TavixNet::HostNameSize] = {};
    std::memcpy(field, host.constData(), size_t(qMin(59, host.size())));
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    const int seconds = 4;
    int sent = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        for (int i = 0; i < 30; ++i) {
            PingPayload ping;
            TavixNet::fillPingPayload(&ping, ++stamp, field);
            const QByteArray payload(reinterpret_cast<const char *>(&ping), int(sizeof(ping)));
            sent +=
                spoofer.send(FakePeer::packet(PING, 0, quint8((AppJury << 4) | 1), 2, 0, 0, host, payload));
        }
        QTest::qWait(100);
    }
    QTest::qWait(1500);
    settle();
    const int greetings = f.jury[1]->count(4, 1);
    qInfo("%d PINGs in %d s: %d greetings", sent, seconds, greetings);
    QVERIFY(sent >= 300 * seconds / 2);
    QVERIFY2(greetings >= 1 && greetings <= seconds + 2, qPrintable(QString::number(greetings)));
    QVERIFY(f.jury[1]->count(4, 2) <= seconds + 2);
    QCOMPARE(f.jury[0]->count(4, 1), 0);
}

void TestChiefRequests::lateStationsOfAnotherArea()
{
    make(1);
    load();
    f.office.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!f.chiefIo->isAppPresent(TavixAddress(AppBuero, 0, 0)), 10000);

    ProtocolPeer display2(AppAnzeige, 2, 0);
    QVERIFY(f.waitForStation(display2.address()));
    ProtocolPeer terminal2(AppInfoTerm, 2, 0);
    QVERIFY(terminal2.waitFor(2, 8));
    QVERIFY2(ProtocolPeer::inOrder(terminal2.kinds(), {"2/1", "2/2", "2/5", "1/1", "1/2", "2/3", "2/8"}),
             qPrintable(terminal2.kinds().join(' ')));
    settle();
    QCOMPARE(display2.messages().size(), 0);

    f.office = std::make_unique<ProtocolPeer>(AppBuero, 0, 0);
    QVERIFY(f.waitForStation(f.office->address()));
}

void TestChiefRequests::officeSheets()
{
    make(1);
    const int competition = competitionId();
    f.view->setWettID(competition);
    settle();
    f.clearLogs();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);

    // A new sheet, forced out of competition: stored, confirmed, listed as
    // out of competition and announced to the display.
    sendSheet(f.office.get(), validRow(150), true);
    QVERIFY2(f.display->waitFor(2, 7), qPrintable(prompter->texts().join('|')));
    QVERIFY(hasSheet(150));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 5000);
    QVERIFY2(answers.first().startsWith(QStringLiteral("150")), qPrintable(answers.first()));
    QVERIFY(f.db.isOOC(competition, 150));

    // A judged sheet that is not taken again is refused with its reason and
    // its judgements go to the office; sent without the force flag it leaves
    // the out-of-competition list.
    QVERIFY(f.storeJudgement(101, 1, 4) > 0);
    QVERIFY(f.db.exec(QStringLiteral("UPDATE wertung SET WettID = %1;").arg(competition)));
    f.db.addOOC(competition, 101);
    settle();
    answers.clear();
    f.clearLogs();
    sendSheet(f.office.get(), f.sheetRow(101), false);
    QVERIFY(f.office->waitFor(5, 1));
    QCOMPARE(answers, QStringList("101 Starter konnte nicht importiert werden, weil er schon gewertet ist."));
    QVERIFY(ProtocolPeer::inOrder(f.office->kinds(), {"4/9", "5/1"}));
    QVERIFY(!f.db.isOOC(competition, 101));

    // A sheet sent by a display changes nothing.
    LogCapture log;
    QSignalSpy delivered(f.chiefIo.get(), &TavixNetIo::dataReceived);
    sendSheet(f.display.get(), validRow(151), true);
    QVERIFY(delivered.wait(5000));
    QVERIFY(!hasSheet(151));
    QVERIFY(!f.db.isOOC(competition, 151));
    QVERIFY(log.contains(QStringLiteral("illegal sender of 'fullWertung' ignored!")));
    settle();
    QCOMPARE(answers.size(), 1);
}

// A sheet from the office that the full database cannot store: the box and
// the office's answer give the database's reason; a judged sheet is still
// answered as judged; with room again the sheet is stored.
void TestChiefRequests::importIntoFullDatabase()
{
    SmallDisk disk;
    TAVIX_REQUIRE_SMALL_DISK(disk);
    const QString original = f.db.fileName();
    const QString onDisk = disk.filePath(QStringLiteral("Obmann.ldb"));
    f.db.close();
    QVERIFY(QFile::copy(original, onDisk));
    const auto restore = qScopeGuard([&] {
        f.destroy();
        f.db.close();
        f.db.open(original, false);
    });
    QVERIFY(f.db.open(onDisk, false));
    make(1);
    f.view->setWettID(competitionId());
    QVERIFY(f.storeJudgement(101, 1, 4) > 0);
    settle();
    f.clearLogs();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);

    QVERIFY2(disk.fill(), qPrintable(disk.error()));
    sendSheet(f.office.get(), validRow(160), false);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    // The first store that fails is that of the sheet's rider and club,
    // before the sheet's own.
    QCOMPARE(answers.first(),
             QStringLiteral("160 Starter konnte nicht gespeichert werden: database or disk is full"));
    QVERIFY(!hasSheet(160));
    QCOMPARE(prompter->texts(),
             QStringList("Der Starter 160 konnte nicht gespeichert werden:<br>database or disk is full"));

    // Refused because it is judged, before anything is written.
    answers.clear();
    sendSheet(f.office.get(), validRow(101), false);
    QVERIFY(f.office->waitFor(5, 1));
    QCOMPARE(answers, QStringList("101 Starter konnte nicht importiert werden, weil er schon gewertet ist."));
    // The full disk ends the import before the sheet is refused.
    QCOMPARE(promptsWith(QStringLiteral("database or disk is full")), 2);

    disk.makeRoom();
    answers.clear();
    sendSheet(f.office.get(), validRow(160), false);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    QVERIFY(hasSheet(160));
    QVERIFY2(!answers.first().contains(QStringLiteral("nicht")), qPrintable(answers.first()));
}

// Another program's write lock of half a second, given up within the wait
// of a store, delays an import from the office but does not fail it.
void TestChiefRequests::importWaitsForLock()
{
    readyForOffice();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);
    {
        HeldWriteLock lock(f.db.fileName(), 500);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        sendSheet(f.office.get(), validRow(161), false);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QVERIFY(lock.givenUp());
    }
    QVERIFY(answers.first().startsWith(QStringLiteral("161 ")));
    QVERIFY2(!answers.first().contains(QStringLiteral("nicht")), qPrintable(answers.first()));
    QVERIFY(hasSheet(161));
    QCOMPARE(prompter->texts(), QStringList());
    QVERIFY(f.db.removeStarter(161));
}

// Another program's write lock held past the busy timeout while the import
// stores a new rider: the box and the office's answer give the database's
// reason, instead of no answer at all.
void TestChiefRequests::importPastLockNamesReason()
{
    readyForOffice();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);
    Person berta = annaAdler(QDate(2001, 6, 7));
    berta.setVorname(QStringLiteral("Berta"));
    berta.setNachname(QStringLiteral("Bauer"));
    Starter_t row = validRow(163);
    std::strcpy(row.WbName, "Bauer, Berta");
    {
        HeldWriteLock lock(f.db.fileName(), 30000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        sendSheet(f.office.get(), row, false, berta);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 25000);
        QVERIFY(!lock.givenUp());
    }
    QVERIFY2(answers.first().startsWith(QStringLiteral("163 Starter konnte nicht gespeichert werden: "))
                 && answers.first().endsWith(QStringLiteral("database is locked")),
             qPrintable(answers.first()));
    QCOMPARE(prompter->texts(),
             QStringList("Der Starter 163 konnte nicht gespeichert werden:<br>database is locked"));
    QVERIFY(!hasSheet(163));

    // With the lock gone the same sheet is stored.
    answers.clear();
    sendSheet(f.office.get(), row, false, berta);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    QVERIFY2(!answers.first().contains(QStringLiteral("nicht")), qPrintable(answers.first()));
    QVERIFY(hasSheet(163));
    QVERIFY(f.db.removeStarter(163));
}

// A pair's sheet that the rule check refuses is answered with the check's
// text, not as judged; nothing is stored and the chief sees the check's box.
void TestChiefRequests::refusedSheetAnswersCheck()
{
    readyForOffice();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);
    Person berta = annaAdler(QDate(2001, 6, 7));
    berta.setVorname(QStringLiteral("Berta"));
    const Person anna = annaAdler();
    Starter_t row = validRow(164);
    row.Diszi = 2;
    // Two exercises on one wheel where the class asks for eight.
    const char *codes[] = {"2001a", "2104n", "2210a", "2261a", "2262a", "2250a"};
    for (int i = 0; i < 6; ++i)
        std::strcpy(row.code(i), codes[i]);
    std::strcpy(row.WbName, "Adler, Anna / Adler, Berta");
    sendOfficeSheet(row, {&anna, &berta}, QStringLiteral("RV Musterstadt"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    QVERIFY2(answers.first().startsWith(QStringLiteral("164 Starter konnte nicht importiert werden: "))
                 && answers.first().contains(QStringLiteral("weniger als die erforderlichen 8 Übungen auf einem Rad")),
             qPrintable(answers.first() + QLatin1Char('|') + prompter->texts().join('|')));
    QVERIFY(!hasSheet(164));
    QCOMPARE(promptsWith(QStringLiteral("Import Error")), 1);
    QVERIFY2(prompter->texts().first().startsWith(QStringLiteral("Starter 164:\nImport Error")),
             qPrintable(prompter->texts().first()));
    settle();
    QCOMPARE(answers.size(), 1);
}

// Names of the office's sheets that hold markup naming a file (one in the
// working folder, /dev/zero): the chief's box on an incomplete athlete and
// its question on a club that arrives with another federation (asked in the
// quiet network import too) show them as written, and the chief answers
// every sheet.
void TestChiefRequests::officeNamesShownAsWritten_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    for (const char *field : {"athlete", "club", "federation"}) {
        for (const char *name : {"<img src=p.fifo>", "<img src=/dev/zero>"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(field), QLatin1String(name))))
                << field << name;
    }
}

void TestChiefRequests::officeNamesShownAsWritten()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    readyForOffice();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);
    Person dora = annaAdler(QDate(2003, 4, 5));
    dora.setVorname(QStringLiteral("Dora"));
    Starter_t row = validRow(170);
    std::strcpy(row.WbName, "Adler, Dora");
    QString expected = name;
    int sent = 0;
    if (field == QLatin1String("athlete")) {
        dora.setVorname(name);
        dora.birthDate = QDate();
        sendOfficeSheet(row, {&dora}, QStringLiteral("RV Musterstadt"));
        ++sent;
    } else {
        // The club is stored with the first sheet, then arrives with another
        // federation.
        const bool byName = field == QLatin1String("club");
        // A club of its own per row: the database keeps the rows before.
        static char suffix = 'A';
        const QString club = byName ? name : QStringLiteral("RV Nordstadt ") + QLatin1Char(suffix++);
        sendOfficeSheet(row, {&dora}, club, byName ? QStringLiteral("BDR") : name);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        Starter_t second = validRow(171);
        std::strcpy(second.WbName, "Adler, Dora");
        sendOfficeSheet(second, {&dora}, club, QStringLiteral("SRB"));
        sent = 2;
        expected = byName ? QStringLiteral("BDR --> SRB") : name + QStringLiteral(" --> SRB");
    }
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), sent, 10000);
    QStringList shown;
    for (const PromptRequest &request : prompter->requests())
        shown << ScriptedPrompter::shownText(request);
    const QString all = shown.join(QStringLiteral("\n----\n"));
    QVERIFY2(all.contains(name) && all.contains(expected),
             qPrintable(all + QLatin1Char('|') + answers.join('|')));
    QVERIFY2(!all.contains(QChar::ObjectReplacementCharacter), qPrintable(all));
    // The chief still answers the next sheet.
    sendSheet(f.office.get(), validRow(172), false);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), sent + 1, 10000);
    QVERIFY2(answers.last().startsWith(QStringLiteral("172")), qPrintable(answers.last()));
}

// A sheet of a rule-book edition the import refuses before any sheet is
// handled still gets its one answer.
void TestChiefRequests::refusedEditionAnswered()
{
    readyForOffice();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);
    const Starter_t row = validRow(167);
    const QByteArray payload = sheetPayload(row, QString::fromUtf8(row.WbName), 2006);
    ChiefFixture::sendTo(f.office.get(), 4, 3, payload.mid(TavixProtocol::FrameSize));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    QCOMPARE(answers.first(), QStringLiteral("167 Starter nicht importiert"));
    QVERIFY(!hasSheet(167));
    settle();
    QCOMPARE(answers.size(), 1);
}

// Another program holds the chief's write lock far longer than a peer's
// transport resends: the competition and every sheet the office sends, one
// of a new club among them, are handled with one short wait each, and every
// sheet is answered with the database's reason while the lock is still held.
// The chief sees one box per sheet, naming it; the competition, stored
// before, stays as it is without a box.
// (The office's transport runs on the chief's thread here; that it gives
// nothing up is shown with the chief in a process of its own, in
// tst_obmannwindow.)
void TestChiefRequests::lockedDatabaseAnswersInTime()
{
    readyForOffice();
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);
    const Competition competition = ChiefFixture::competition(QStringLiteral("Pokal"), QDate(2026, 3, 14));
    const Person anna = annaAdler();
    Person clara = annaAdler(QDate(2002, 1, 2));
    clara.setVorname(QStringLiteral("Clara"));
    Starter_t newClub = validRow(166);
    std::strcpy(newClub.WbName, "Adler, Clara");
    {
        HeldWriteLock lock(f.db.fileName(), 30000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        const TavixAddress chief = ChiefFixture::chief();
        f.office->protocol()->sendWettkampf(competition, &chief);
        // Sent one after the other, as the office sends a list: each waits
        // for its acknowledgement while the chief handles the one before.
        sendSheet(f.office.get(), validRow(165), false);
        sendOfficeSheet(newClub, {&clara}, QStringLiteral("RV Neustadt"));
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.office->io()->queuedPackets(), 0, 5000);
        QVERIFY2(!lock.givenUp(), qPrintable(answers.join('|')));
    }
    QCOMPARE(answers.size(), 2);
    const QStringList ids{QStringLiteral("165"), QStringLiteral("166")};
    for (int i = 0; i < answers.size(); ++i) {
        QVERIFY2(answers.at(i).startsWith(ids.at(i) + QStringLiteral(" Starter konnte nicht gespeichert werden: "))
                     && answers.at(i).endsWith(QStringLiteral("database is locked")),
                 qPrintable(answers.at(i)));
    }
    QVERIFY(!hasSheet(165));
    QVERIFY(!hasSheet(166));
    QCOMPARE(prompter->texts().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString box = prompter->texts().at(i);
        QVERIFY2(box.startsWith(
                     QStringLiteral("Der Starter %1 konnte nicht gespeichert werden:<br>").arg(ids.at(i))) &&
                     box.endsWith(QStringLiteral("database is locked")),
                 qPrintable(box));
    }
    QCOMPARE(f.view->currentCompetition().ID, competitionId());
}

void TestChiefRequests::requests()
{
    make(1);
    storeValid(160);
    storeValid(161);
    storeValid(162);
    f.storeJudgement(101, 1, 4);
    const TavixAddress chief = ChiefFixture::chief();

    // The judgements of one sheet, and of all judged sheets, go to the office.
    f.display->protocol()->sendRequestWertung(101, &chief);
    QVERIFY(f.office->waitFor(5, 1));
    settle();
    QCOMPARE(f.display->count(5, 1), 0);
    f.clearLogs();
    f.office->protocol()->sendRequestWertung(0, &chief);
    QVERIFY(f.office->waitFor(5, 1));
    settle();
    QCOMPARE(f.office->count(5, 1), 1); // only 101 has judgements

    // Requested starters, then the whole list, to the asker.
    StarterRequestList ids{160, 162};
    QList<int> sent;
    QObject listening;
    connect(f.display->protocol(), &TavixProtocol::RequestedStarterReceived, &listening,
            [&](const NetStarterLong *starter, TavixAddress) { sent << starter->startNumber; });
    // (the office being present, it sends the result lists itself, except
    // to its own requests).
    f.display->protocol()->sendStarterRequest(ids, &chief);
    QVERIFY(f.display->waitFor(2, 7, 10000, 2));
    settle();
    QCOMPARE(sent, QList<int>({160, 162}));
    QCOMPARE(f.display->count(2, 5), 0);
    f.office->protocol()->sendErgebnisListRequest(&chief);
    QVERIFY(f.office->waitFor(2, 5));

    // Without a competition the view answers no competition request.
    f.display->protocol()->sendWettkampfRequest(&chief);
    f.display->protocol()->sendErgebnisListRequest(&chief);
    QSignalSpy delivered(f.chiefIo.get(), &TavixNetIo::dataReceived);
    QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 2, 5000);
    settle();
    QCOMPARE(f.display->count(4, 1), 0);
    QCOMPARE(f.display->count(2, 5), 0);
    f.view->setWettID(competitionId());
    f.display->protocol()->sendWettkampfRequest(&chief);
    QVERIFY(f.display->waitFor(4, 1));
}

void TestChiefRequests::competitionFromOffice()
{
    make(1);
    QSignalSpy chosen(f.view, &ChiefMainWindow::setWettIDfromBuero);
    const int before = f.db.count(QStringLiteral("wettkampf"));
    Competition c = ChiefFixture::competition(QStringLiteral("Landesmeisterschaft"), QDate(2026, 5, 1));
    c.ID = 77;
    const TavixAddress chief = ChiefFixture::chief();

    // From a display: ignored.
    QSignalSpy delivered(f.chiefIo.get(), &TavixNetIo::dataReceived);
    f.display->protocol()->sendWettkampf(c, &chief);
    QVERIFY(delivered.wait(5000));
    QCOMPARE(chosen.count(), 0);

    // From the office: stored once, then updated.
    f.office->protocol()->sendWettkampf(c, &chief);
    QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 1, 5000);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), before + 1);
    const int id = chosen.first().at(0).toInt();
    QVERIFY(id > 0);
    c.Ort = QStringLiteral("Halle");
    f.office->protocol()->sendWettkampf(c, &chief);
    QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 2, 5000);
    QCOMPARE(chosen.last().at(0).toInt(), id);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), before + 1);
}

void TestChiefRequests::competitionUnderLock_data()
{
    QTest::addColumn<bool>("hadOne");  // a competition was current before
    QTest::addColumn<QString>("next"); // what comes first after the lock
    QTest::newRow("none before, a sheet after the lock") << false << "sheet";
    QTest::newRow("one before, a judging after the lock") << true << "judging";
    QTest::newRow("one before, nothing after the lock") << true << "nothing";
}

// Another program holds the write lock for 5 s when the office sends a new
// competition: the chief keeps the competition it had and shows the
// database's reason once, also when the office sends it again; the received
// competition is stored before the next sheet or judging, or a little after
// the lock by itself, and every judgement belongs to a competition the
// database holds.
void TestChiefRequests::competitionUnderLock()
{
    QFETCH(bool, hadOne);
    QFETCH(QString, next);
    const bool sheetFirst = next == QLatin1String("sheet");
    make(1);
    f.view->setupPrinter(true);
    const int before = hadOne ? competitionId() : 0;
    if (hadOne)
        f.view->setWettID(before);
    if (next == QLatin1String("judging"))
        load();
    settle();
    f.clearLogs();
    prompter->clear();
    const int storedBefore = f.db.count(QStringLiteral("wettkampf"));
    QSignalSpy chosen(f.view, &ChiefMainWindow::setWettIDfromBuero);
    QStringList answers;
    QObject listening;
    collectAnswers(&listening, &answers);
    const Competition received =
        ChiefFixture::competition(QStringLiteral("Bezirksmeisterschaft"), QDate(2026, 6, 6));
    const TavixAddress chief = ChiefFixture::chief();
    const QString reason = QStringLiteral("database is locked");
    LogCapture log;
    {
        HeldWriteLock lock(f.db.fileName(), 5000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        f.office->protocol()->sendWettkampf(received, &chief);
        QTRY_COMPARE_WITH_TIMEOUT(promptsWith(reason), 1, 5000);
        QVERIFY2(prompter->texts().first().contains(QStringLiteral("Bezirksmeisterschaft")),
                 qPrintable(prompter->texts().first()));
        f.office->protocol()->sendWettkampf(received, &chief);
        QTRY_COMPARE_WITH_TIMEOUT(log.matching(QStringLiteral("WettkampfReceived not stored")).size(), 2,
                                  5000);
        QCOMPARE(prompter->texts().size(), 1);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(f.view->currentCompetition().ID, before);
        QTRY_VERIFY_WITH_TIMEOUT(lock.givenUp(), 10000);
    }

    const int sheetId = 170;
    if (sheetFirst) {
        // The office's sheet of an absent starter: the sheet and the
        // office's marking are stored.
        const Starter_t row = validRow(sheetId);
        const QByteArray payload =
            sheetPayload(row, QString::fromUtf8(row.WbName), TavixProtocol::ruleBookYear(&f.ruleBook), 1);
        ChiefFixture::sendTo(f.office.get(), 4, 3, payload.mid(TavixProtocol::FrameSize));
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QVERIFY2(!answers.first().contains(QStringLiteral("nicht")), qPrintable(answers.first()));
        QVERIFY(hasSheet(sheetId));
    } else if (next == QLatin1String("judging")) {
        QVERIFY(QMetaObject::invokeMethod(f.view, "Fehlt"));
        QVERIFY(f.view->isReleased());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 1, 10000);
    }
    QCOMPARE(chosen.count(), 1);
    const int id = chosen.first().at(0).toInt();
    QVERIFY2(id > 0 && id != before, qPrintable(QString::number(id)));
    QCOMPARE(f.view->currentCompetition().ID, id);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore + 1);
    Competition stored;
    QVERIFY(f.db.getCompetition(stored, id));
    QCOMPARE(stored.Name, received.Name);
    QCOMPARE(f.db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(id)),
             next == QLatin1String("nothing") ? 0 : 1);
    QCOMPARE(f.db.count(QStringLiteral("wertung"),
                        QStringLiteral("WHERE WettID NOT IN (SELECT ID FROM wettkampf)")),
             0);
    QCOMPARE(prompter->texts().size(), 1);

    f.destroy();
    QVERIFY(f.db.exec(QStringLiteral("DELETE FROM wertung; DELETE FROM wettkampf WHERE ID = %1;").arg(id)));
    if (sheetFirst)
        QVERIFY(f.db.removeStarter(sheetId));
}

void TestChiefRequests::chosenCompetitionStands_data()
{
    QTest::addColumn<bool>("duringLock"); // chosen while the lock is still held
    QTest::newRow("chosen after the lock") << false;
    QTest::newRow("chosen during the lock") << true;
}

// The office's competition was refused under a lock; the chief then chooses
// another stored competition. The choice stands past the retry and at the
// next judging, and the refused competition is not kept for the next start.
void TestChiefRequests::chosenCompetitionStands()
{
    QFETCH(bool, duringLock);
    make(1);
    f.view->setupPrinter(true);
    const int before = competitionId();
    f.view->setWettID(before);
    Competition other = ChiefFixture::competition(QStringLiteral("Kreismeisterschaft"), QDate(2026, 7, 7));
    const int chosenId = f.db.insertCompetition(other);
    QVERIFY(chosenId > 0);
    const auto removeAdded = qScopeGuard([&] {
        f.destroy();
        f.db.exec(QStringLiteral("DELETE FROM wertung; DELETE FROM wettkampf WHERE ID <> %1;").arg(before));
    });
    const int storedBefore = f.db.count(QStringLiteral("wettkampf"));
    settle();
    f.clearLogs();
    prompter->clear();
    QSignalSpy fromOffice(f.view, &ChiefMainWindow::setWettIDfromBuero);
    const TavixAddress chief = ChiefFixture::chief();
    {
        HeldWriteLock lock(f.db.fileName(), 5000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        f.office->protocol()->sendWettkampf(
            ChiefFixture::competition(QStringLiteral("Bezirksmeisterschaft"), QDate(2026, 6, 6)), &chief);
        QTRY_COMPARE_WITH_TIMEOUT(promptsWith(QStringLiteral("database is locked")), 1, 5000);
        if (duringLock)
            f.view->setWettID(chosenId);
    }
    if (!duringLock)
        f.view->setWettID(chosenId);
    QCOMPARE(f.view->currentCompetition().ID, chosenId);

    // Past the retry a little after the refusal.
    QTest::qWait(6500);
    QCOMPARE(fromOffice.count(), 0);
    QCOMPARE(f.view->currentCompetition().ID, chosenId);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore);

    // The next judging (an absent starter) goes under the chosen competition.
    load();
    QVERIFY(QMetaObject::invokeMethod(f.view, "Fehlt"));
    QVERIFY(f.view->isReleased());
    QCOMPARE(fromOffice.count(), 0);
    QCOMPARE(f.view->currentCompetition().ID, chosenId);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore);
    QCOMPARE(f.db.count(QStringLiteral("wertung")), 1);
    QCOMPARE(f.db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(chosenId)), 1);
    QCOMPARE(promptsWith(QStringLiteral("Bezirksmeisterschaft")), 1);
    QCOMPARE(promptsWith(QStringLiteral("nicht gespeichert")), 1);

    // The next start finds nothing waiting.
    make(1);
    QSignalSpy restored(f.view, &ChiefMainWindow::setWettIDfromBuero);
    f.view->restoreOfficeCompetition();
    QCOMPARE(restored.count(), 0);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore);
    QCOMPARE(prompter->texts(), QStringList());
}

void TestChiefRequests::waitingCompetitionAtTheNextStart_data()
{
    QTest::addColumn<bool>("keepable"); // the waiting competition can be kept beside the database
    QTest::newRow("still refused at the next start") << true;
    QTest::newRow("cannot be kept") << false;
}

// The office's competition is refused under a lock and the program ends
// while it waits. Kept, it is taken up at the next start: still refused
// there, it brings the same box and refuses a judging until it is stored.
// When it cannot be kept, the box says so and the next start finds nothing.
void TestChiefRequests::waitingCompetitionAtTheNextStart()
{
    QFETCH(bool, keepable);
    make(1);
    f.view->setupPrinter(true);
    const int before = competitionId();
    f.view->setWettID(before);
    const QString keptFile = f.db.fileName() + QStringLiteral(".wettkampf");
    if (!keepable)
        QVERIFY(QDir().mkpath(keptFile));
    const auto removeAdded = qScopeGuard([&] {
        f.destroy();
        QDir(keptFile).removeRecursively();
        QFile::remove(keptFile);
        f.db.exec(QStringLiteral("DELETE FROM wertung; DELETE FROM wettkampf WHERE ID <> %1;").arg(before));
    });
    const int storedBefore = f.db.count(QStringLiteral("wettkampf"));
    settle();
    prompter->clear();
    const TavixAddress chief = ChiefFixture::chief();
    const QString reason = QStringLiteral("database is locked");
    const QString notKept = QStringLiteral("Für den nächsten Programmstart kann er nicht aufbewahrt werden");
    auto lock = std::make_unique<HeldWriteLock>(f.db.fileName(), 30000);
    QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
    f.office->protocol()->sendWettkampf(
        ChiefFixture::competition(QStringLiteral("Bezirksmeisterschaft"), QDate(2026, 6, 6)), &chief);
    QTRY_COMPARE_WITH_TIMEOUT(promptsWith(reason), 1, 5000);
    QCOMPARE(promptsWith(notKept), keepable ? 0 : 1);

    // The program ends while the competition waits, and starts again.
    make(1);
    f.view->setupPrinter(true);
    f.view->setWettID(before);
    prompter->clear();
    QSignalSpy fromOffice(f.view, &ChiefMainWindow::setWettIDfromBuero);
    f.view->restoreOfficeCompetition();
    if (!keepable) {
        lock.reset();
        QCOMPARE(prompter->texts(), QStringList());
        QCOMPARE(fromOffice.count(), 0);
        QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore);
        return;
    }
    QCOMPARE(prompter->texts().size(), 1);
    QVERIFY2(prompter->texts().first().contains(QStringLiteral("Bezirksmeisterschaft")) &&
                 prompter->texts().first().contains(reason),
             qPrintable(prompter->texts().first()));
    QCOMPARE(f.view->currentCompetition().ID, before);

    // A judging is refused while the competition is refused.
    load();
    prompter->clear();
    QVERIFY(QMetaObject::invokeMethod(f.view, "Fehlt"));
    QVERIFY(!f.view->isReleased());
    QCOMPARE(
        promptsWith(QStringLiteral("weil der Wettkampf vom Wettkampfbüro nicht gespeichert werden konnte")),
        1);
    QCOMPARE(f.db.count(QStringLiteral("wertung")), 0);

    // Once the lock is gone, it is stored and current, and the judging goes
    // under it.
    lock.reset();
    QTRY_COMPARE_WITH_TIMEOUT(fromOffice.count(), 1, 10000);
    const int id = fromOffice.first().at(0).toInt();
    QVERIFY(id > 0 && id != before);
    QCOMPARE(f.view->currentCompetition().ID, id);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore + 1);
    QVERIFY(QMetaObject::invokeMethod(f.view, "Fehlt"));
    QVERIFY(f.view->isReleased());
    QCOMPARE(f.db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(id)), 1);
    QCOMPARE(f.db.count(QStringLiteral("wertung"),
                        QStringLiteral("WHERE WettID NOT IN (SELECT ID FROM wettkampf)")),
             0);

    // Stored, it is not taken up again.
    make(1);
    QSignalSpy again(f.view, &ChiefMainWindow::setWettIDfromBuero);
    f.view->restoreOfficeCompetition();
    QCOMPARE(again.count(), 0);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore + 1);
}

// The file of a competition kept for the next start by the version before
// the list, one competition as a JSON object: the first start after the
// update takes it up, stores it and makes it current, and removes the file.
void TestChiefRequests::waitingCompetitionOfTheOldFormat()
{
    make(1);
    f.view->setupPrinter(true);
    const int before = competitionId();
    f.view->setWettID(before);
    const QString keptFile = f.db.fileName() + QStringLiteral(".wettkampf");
    const auto removeAdded = qScopeGuard([&] {
        f.destroy();
        QFile::remove(keptFile);
        f.db.exec(QStringLiteral("DELETE FROM wettkampf WHERE ID <> %1;").arg(before));
    });
    {
        QFile file(keptFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(R"({"Datum":"2026-06-06","Name":"Bezirksmeisterschaft","Ort":"Halle",)"
                           R"("Veranstalter":"RV Nord","status":0})") > 0);
    }
    const int storedBefore = f.db.count(QStringLiteral("wettkampf"));
    prompter->clear();
    QSignalSpy fromOffice(f.view, &ChiefMainWindow::setWettIDfromBuero);
    f.view->restoreOfficeCompetition();
    QCOMPARE(prompter->texts(), QStringList());
    QCOMPARE(fromOffice.count(), 1);
    const int id = fromOffice.first().at(0).toInt();
    QVERIFY(id > 0 && id != before);
    QCOMPARE(f.view->currentCompetition().ID, id);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore + 1);
    Competition stored;
    QVERIFY(f.db.getCompetition(stored, id));
    QCOMPARE(stored.Name, QStringLiteral("Bezirksmeisterschaft"));
    QCOMPARE(stored.Datum, QDate(2026, 6, 6));
    QCOMPARE(stored.Ort, QStringLiteral("Halle"));
    QCOMPARE(stored.Veranstalter, QStringLiteral("RV Nord"));
    QVERIFY(!QFile::exists(keptFile));
}

void TestChiefRequests::competitionsInOneLock_data()
{
    QTest::addColumn<bool>("restarted"); // the program ends in the lock and starts after it
    QTest::newRow("stored after the lock") << false;
    QTest::newRow("kept for the next start") << true;
}

// Under another program's write lock the office renames the current
// competition A and then sends a new competition C: each brings its box with
// the database's reason. After the lock both are stored in the order sent, A
// under its new name and C current, also when the program ended in the lock
// and starts again after it.
void TestChiefRequests::competitionsInOneLock()
{
    QFETCH(bool, restarted);
    make(1);
    Competition a =
        ChiefFixture::competition(QStringLiteral("Bezirksmeisterschaft Kunstrad"), QDate(2026, 4, 1));
    const int aId = f.db.insertCompetition(a);
    QVERIFY(aId > 0);
    const QString keptFile = f.db.fileName() + QStringLiteral(".wettkampf");
    const auto removeAdded = qScopeGuard([&] {
        f.destroy();
        QFile::remove(keptFile);
        f.db.exec(QStringLiteral("DELETE FROM wertung; DELETE FROM wettkampf WHERE ID >= %1;").arg(aId));
    });
    f.view->setWettID(aId);
    settle();
    f.clearLogs();
    prompter->clear();
    const int storedBefore = f.db.count(QStringLiteral("wettkampf"));
    auto fromOffice = std::make_unique<QSignalSpy>(f.view, &ChiefMainWindow::setWettIDfromBuero);
    // Date, place and organiser as before: the same competition.
    Competition renamed = a;
    renamed.ID = 77;
    renamed.Name += QStringLiteral(" 2");
    const Competition c = ChiefFixture::competition(QStringLiteral("Landesmeisterschaft"), QDate(2026, 6, 6));
    const TavixAddress chief = ChiefFixture::chief();
    const QString reason = QStringLiteral("database is locked");
    auto lock = std::make_unique<HeldWriteLock>(f.db.fileName(), 30000);
    QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
    f.office->protocol()->sendWettkampf(renamed, &chief);
    QTRY_COMPARE_WITH_TIMEOUT(promptsWith(renamed.Name), 1, 10000);
    f.office->protocol()->sendWettkampf(c, &chief);
    QTRY_COMPARE_WITH_TIMEOUT(promptsWith(c.Name), 1, 10000);
    QCOMPARE(promptsWith(reason), 2);
    QCOMPARE(prompter->texts().size(), 2);
    QCOMPARE(fromOffice->count(), 0);
    QCOMPARE(f.view->currentCompetition().ID, aId);
    QCOMPARE(f.view->currentCompetition().Name, a.Name);

    if (restarted) {
        // The program ends in the lock and starts again after it, with the
        // competition it had.
        make(1);
        f.view->setWettID(aId);
        settle();
        f.clearLogs();
        prompter->clear();
        fromOffice = std::make_unique<QSignalSpy>(f.view, &ChiefMainWindow::setWettIDfromBuero);
        lock.reset();
        f.view->restoreOfficeCompetition();
    } else {
        f.clearLogs();
        lock.reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!fromOffice->isEmpty(), 15000);
    const int cId = f.view->currentCompetition().ID;
    QVERIFY2(cId > 0 && cId != aId, qPrintable(QString::number(cId)));
    QCOMPARE(fromOffice->last().at(0).toInt(), cId);
    QCOMPARE(f.view->currentCompetition().Name, c.Name);
    QCOMPARE(f.db.count(QStringLiteral("wettkampf")), storedBefore + 1);
    Competition stored;
    QVERIFY(f.db.getCompetition(stored, aId));
    QCOMPARE(stored.Name, renamed.Name);
    QVERIFY(f.db.getCompetition(stored, cId));
    QCOMPARE(stored.Name, c.Name);
    QVERIFY(!QFile::exists(keptFile));
    QCOMPARE(prompter->texts().size(), restarted ? 0 : 2);
}

// A judged sheet the office sends again while another program holds the
// lock runs several statements (the sheet's update, the office's absent
// marking, the out-of-competition list): the first that finds the lock
// waits, the others fail at once, so the sheet costs the chief one wait.
void TestChiefRequests::judgedSheetWaitsOnce()
{
    readyForOffice();
    QVERIFY(f.storeJudgement(101, 1, 4) > 0);
    const Starter_t row = f.sheetRow(101);
    QByteArray body =
        sheetPayload(row, QString::fromUtf8(row.WbName), TavixProtocol::ruleBookYear(&f.ruleBook), 1)
            .mid(TavixProtocol::FrameSize);
    const TavixAddress office(AppBuero, 0, 0);
    NetImport importer(reinterpret_cast<NetStarter_t *>(body.data()), &office);

    HeldWriteLock lock(f.db.fileName(), 30000);
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
    // The wait of one statement that finds the lock, as the floor.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!f.db.exec("DELETE FROM wertung WHERE ID = -1;"));
    const qint64 oneWait = timer.restart();
    QStringList refused;
    {
        LogCapture log;
        QVERIFY(QMetaObject::invokeMethod(f.view, "importStarter", Qt::DirectConnection,
                                          Q_ARG(NetImport &, importer)));
        refused = log.matching(QStringLiteral("database is locked"));
    }
    const qint64 sheetTook = timer.elapsed();
    QVERIFY(!lock.givenUp());
    int locked = 0;
    for (const QString &line : qAsConst(refused))
        locked += line.startsWith(QStringLiteral("SQL FAILED")) ? 1 : 0;
    const QString figures = QStringLiteral("%1 statements refused in %2 ms, one wait %3 ms")
                                .arg(locked)
                                .arg(sheetTook)
                                .arg(oneWait);
    qDebug().noquote() << figures;
    QVERIFY2(locked >= 2, qPrintable(figures));
    QVERIFY2(sheetTook < 2 * oneWait, qPrintable(figures));
}

void TestChiefRequests::clockRelays()
{
    make(2);
    TavixClock *clock = f.view->findChild<TavixClock *>();
    QVERIFY(clock && clock->directionButton());
    clock->directionButton()->click(); // counting down
    clock->start(30);
    clock->stop();
    clock->resetClock();
    QVERIFY(f.office->waitFor(1, 3));
    settle();
    for (ProtocolPeer *peer : {f.jury[0].get(), f.jury[1].get()})
        QVERIFY2(ProtocolPeer::inOrder(peer->kinds(), {"1/4", "1/1", "1/2", "2/3", "1/3"}),
                 qPrintable(peer->kinds().join(' ')));
    for (ProtocolPeer *peer : {f.display.get(), f.office.get()}) {
        QVERIFY2(ProtocolPeer::inOrder(peer->kinds(), {"1/1", "1/2", "2/3", "1/3"}), qPrintable(peer->kinds().join(' ')));
        QCOMPARE(peer->count(1, 4), 0);
    }
    // The third jury is not counted; it only hears what goes to all juries.
    QCOMPARE(f.jury[2]->count(1, 1) + f.jury[2]->count(1, 4), 0);
    QCOMPARE(qFromBigEndian<quint16>(f.display->messages(1, 1).first().body().constData()), quint16(30));
}

void TestChiefRequests::pause()
{
    make(2);
    auto *pauseButton = f.view->findChild<QToolButton *>(QStringLiteral("pauseButton"));
    QVERIFY(pauseButton);

    // Refused while a jury gives marks.
    load();
    ChiefFixture::sendMarks(f.jury[0].get(), 101, 1, 1, 0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.view->judgement(1).State, 1, 5000);
    settle();
    f.clearLogs();
    pauseButton->click();
    QVERIFY(!pauseButton->isChecked());
    settle();
    QCOMPARE(f.display->count(2, 8), 0);
    QVERIFY(f.view->findChild<QPushButton *>()->isEnabled());

    // Between starters: juries, display and office pause, the light turns red.
    make(2);
    pauseButton = f.view->findChild<QToolButton *>(QStringLiteral("pauseButton"));
    pauseButton->click();
    QVERIFY(pauseButton->isChecked());
    QVERIFY(f.display->waitFor(2, 3));
    for (ProtocolPeer *peer : {f.jury[0].get(), f.jury[1].get(), f.display.get(), f.office.get()})
        QTRY_VERIFY2_WITH_TIMEOUT(ProtocolPeer::inOrder(peer->kinds(), {"2/8", "2/3"}), qPrintable(peer->kinds().join(' ')), 5000);
    QCOMPARE(quint8(f.display->messages(2, 8).first().body().at(0)), quint8(1));
    QVERIFY(!f.view->findChild<TavixClock *>()->isEnabled());
    // A pause ended from the network enables the controls again.
    const TavixAddress chief = ChiefFixture::chief();
    f.office->protocol()->sendPause(false, &chief);
    QTRY_VERIFY_WITH_TIMEOUT(!pauseButton->isChecked(), 5000);
    QVERIFY(f.view->findChild<TavixClock *>()->isEnabled());
}

void TestChiefRequests::rowSteeringAndRuleBook_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("before the start") << 0 << "START:1001a";
    QTest::newRow("an exercise") << 2 << "1002a";
    QTest::newRow("an empty place") << 10 << "ENDE:1001a";
    QTest::newRow("after the end") << 31 << "ENDE:1001a";
}

void TestChiefRequests::rowSteeringAndRuleBook()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    make(1);
    load();
    WertungTable *table = f.view->findChild<WertungTable *>();
    table->selectRow(row);
    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(f.view, "showReglement"));
    QVERIFY2(log.contains(text), qPrintable(log.lines().join('|')));

    // Stepping by hand stays within the table and stops it following the juries.
    QVERIFY(QMetaObject::invokeMethod(f.view, "stepUebung", Q_ARG(bool, true)));
    QCOMPARE(table->currentRow(), qMin(row + 1, 31));
    QVERIFY(QMetaObject::invokeMethod(f.view, "stepUebung", Q_ARG(bool, false)));
    QCOMPARE(table->currentRow(), row == 31 ? 30 : row);
    const TavixAddress chief = ChiefFixture::chief();
    f.jury[0]->protocol()->sendCurrentUebung(5, &chief);
    settle();
    QTest::qWait(0);
    QCOMPARE(table->currentRow(), row == 31 ? 30 : row);
}

void TestChiefRequests::folderQuestion()
{
    make(1);
    QDir().mkpath(QStringLiteral("Wertungen"));
    const QDate day(2026, 3, 1);
    const QList<QPair<QString, QTime>> files{{"012.xml", QTime(10, 0)}, {"013.xml", QTime(10, 20)},
                                             {"014.xml", QTime(11, 30)}};
    for (const auto &file : files) {
        QFile out(QStringLiteral("Wertungen/") + file.first);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.setFileTime(QDateTime(day, file.second), QFileDevice::FileModificationTime));
    }
    QFile(QStringLiteral("Wertungen/keep.txt")).open(QIODevice::WriteOnly);
    prompter->answerNo();
    f.view->setFileSystemMode(true);

    QCOMPARE(prompter->requests().size(), 2);
    const QString question = prompter->requests().first().text;
    QVERIFY2(question.contains(QStringLiteral("2 Meldungen vom 01.03.2026 10:00<br>1 Meldungen vom 01.03.2026 11:30")),
             qPrintable(question));
    QVERIFY(question.startsWith(QStringLiteral("Es liegen bereits folgende Meldungen vom Wettkampfbüro vor:")));
    QVERIFY(question.endsWith(QStringLiteral("Ist das korrekt?")));
    QCOMPARE(prompter->requests().first().defaultButton, 1);
    QVERIFY(prompter->requests().at(1).text.startsWith(QStringLiteral("Die Meldungen werden jetzt gelöscht!")));
    QCOMPARE(QDir(QStringLiteral("Wertungen")).entryList(QDir::Files), QStringList("keep.txt"));
    QVERIFY(f.view->isPolling());
    f.view->setFileSystemMode(false);
    QVERIFY(!f.view->isPolling());
}

void TestChiefRequests::folderPoll()
{
    make(1);
    const int sheetsBefore = f.db.starterCount();
    QDir().mkpath(QStringLiteral("Wertungen"));
    writeSheetFile(QStringLiteral("012.xml"), 12);
    writeSheetFile(QStringLiteral("12.xml"), 13);
    writeSheetFile(QStringLiteral("1234.xml"), 14);
    prompter->answerYes();
    f.view->setFileSystemMode(true);
    QVERIFY(f.view->isPolling());

    // Only the three-character name is taken, as the sheet it names; the
    // import asks for a start number from 100 to 399 for sheet 12 and
    // stores it under the number typed, one no other sheet has.
    int typed = 399;
    while (hasSheet(typed))
        --typed;
    const auto removeAdded = qScopeGuard([this, typed] { f.db.removeStarter(typed); });
    prompter->clear();
    prompter->answerNumber(typed);
    bool imported = false;
    QVERIFY(QMetaObject::invokeMethod(f.view, "checkNewWb", Q_RETURN_ARG(bool, imported)));
    QVERIFY(imported);
    QCOMPARE(prompter->requests().size(), 1);
    const PromptRequest &number = prompter->requests().first();
    QCOMPARE(number.kind, PromptRequest::IntInput);
    QVERIFY2(number.minimum == 100 && number.maximum == 399,
             qPrintable(QStringLiteral("%1 to %2").arg(number.minimum).arg(number.maximum)));
    QVERIFY(hasSheet(typed));
    QVERIFY(!hasSheet(12));
    QVERIFY(!hasSheet(13));
    QVERIFY(!hasSheet(14));
    QVERIFY(f.display->waitFor(2, 7));
    QVERIFY(f.view->isPolling());

    // Once the folder was seen, a poll that brings nothing ends the polling:
    // the file taken under the typed number is neither imported nor asked
    // about again, by a poll or by the change key.
    settle();
    f.clearLogs();
    prompter->clear();
    QVERIFY(QMetaObject::invokeMethod(f.view, "checkNewWb", Q_RETURN_ARG(bool, imported)));
    QVERIFY(!imported);
    QVERIFY(!f.view->isPolling());
    QVERIFY(QMetaObject::invokeMethod(f.view, "wechseln"));
    QCOMPARE(prompter->texts(), QStringList());
    QCOMPARE(f.db.starterCount(), sheetsBefore + 1);
    settle();
    QCOMPARE(f.display->count(2, 7), 0);

    // Its sheet deleted, the file is taken again: the number is asked anew.
    QVERIFY(f.db.removeStarter(typed));
    prompter->clear();
    prompter->answerNumber(typed);
    QVERIFY(QMetaObject::invokeMethod(f.view, "wechseln"));
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().kind, PromptRequest::IntInput);
    QVERIFY(hasSheet(typed));
    QCOMPARE(f.db.starterCount(), sheetsBefore + 1);
    QVERIFY(f.display->waitFor(2, 7));

    // A faulty file stops the poll with the import error.
    QFile faulty(QStringLiteral("Wertungen/015.xml"));
    QVERIFY(faulty.open(QIODevice::WriteOnly));
    faulty.write("<Meldung><Startpositionen>");
    faulty.close();
    prompter->answerYes();
    f.view->setFileSystemMode(true);
    prompter->clear();
    QVERIFY(QMetaObject::invokeMethod(f.view, "checkNewWb", Q_RETURN_ARG(bool, imported)));
    QVERIFY(!imported);
    QVERIFY(!f.view->isPolling());
    bool box = false;
    for (const PromptRequest &r : prompter->requests()) {
        if (r.title == QLatin1String("Import-Error")) {
            box = true;
            QCOMPARE(r.icon, int(PromptRequest::Critical));
            QVERIFY(r.text.contains(QStringLiteral("<b>Starter 15</b>")));
        }
    }
    QVERIFY(box);
}

// A file whose start-number question was declined is neither imported nor
// asked about again, by a poll or by the change key, until a clearing deletes
// every sheet: then the change key takes it again and asks anew.
void TestChiefRequests::declinedFileAfterClearing()
{
    make(1);
    // The fixture's sheets come back for the tests after this one.
    AutoDeleteList<Starter_t> kept;
    kept.setAutoDelete(true);
    QVERIFY(f.db.getStarter(kept));
    QVERIFY(!kept.isEmpty());
    const auto restore = qScopeGuard([this, &kept] {
        f.db.removeAllStarter();
        for (Starter_t *row : kept) {
            Starter_t copy = *row;
            const int stored = f.db.insertStarter(copy);
            QVERIFY(stored > 0);
            QVERIFY(f.db.exec(QStringLiteral("UPDATE starter SET ID=%1 WHERE ID=%2;").arg(row->ID).arg(stored)));
        }
    });
    QDir().mkpath(QStringLiteral("Wertungen"));
    writeSheetFile(QStringLiteral("012.xml"), 12);
    prompter->answerYes();
    f.view->setFileSystemMode(true);

    prompter->clear();
    prompter->answerNo();
    bool imported = false;
    QVERIFY(QMetaObject::invokeMethod(f.view, "checkNewWb", Q_RETURN_ARG(bool, imported)));
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().kind, PromptRequest::IntInput);
    QVERIFY(!hasSheet(12));
    prompter->clear();
    QVERIFY(QMetaObject::invokeMethod(f.view, "checkNewWb", Q_RETURN_ARG(bool, imported)));
    QVERIFY(!imported);
    QVERIFY(QMetaObject::invokeMethod(f.view, "wechseln"));
    QCOMPARE(prompter->texts(), QStringList());

    // Every sheet deleted, as "Neu…" with "Starter+Wertungen" does.
    QVERIFY2(f.db.removeAllStarter(), qPrintable(f.db.lastError()));
    QCOMPARE(f.db.starterCount(), 0);
    prompter->clear();
    prompter->answerNumber(250);
    QVERIFY(QMetaObject::invokeMethod(f.view, "wechseln"));
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().kind, PromptRequest::IntInput);
    QVERIFY(hasSheet(250));
    f.view->setFileSystemMode(false);
}

void TestChiefRequests::removeJudgedFiles()
{
    make(1);
    QDir().mkpath(QStringLiteral("Wertungen"));
    const QStringList names{"101_gewertet.xml", "101.pdf", "012.xml", "aktuellerStarter.txt", "gewertet.txt"};
    for (const QString &name : names)
        QFile(QStringLiteral("Wertungen/") + name).open(QIODevice::WriteOnly);
    f.view->removeJudgedFiles();
    QStringList left = QDir(QStringLiteral("Wertungen")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(left, QStringList({"012.xml", "aktuellerStarter.txt", "gewertet.txt"}));
}

// A judged starter declined with no sheet loaded is not asked for again when
// new sheets come in, from the working folder's poll or from the office.
void TestChiefRequests::declinedStarterAndNewSheets()
{
    make(1);
    QVERIFY(f.storeJudgement(103, 1, 4) > 0);
    QComboBox *box = f.view->findChild<ACSheetSelector *>()->comboBox;
    const QString question = QStringLiteral("Der <b>Starter 103 ist bereits gewertet</b>");
    QDir().mkpath(QStringLiteral("Wertungen"));
    f.view->setFileSystemMode(true);
    prompter->answerNo();
    f.view->selectWb(103);
    QCOMPARE(promptsWith(question), 1);
    QCOMPARE(f.view->sheetId(), 0);
    QCOMPARE(box->currentIndex(), -1);

    // The poll of the working folder, every 10 s, takes a new sheet.
    writeSheetFile(QStringLiteral("104.xml"), 104);
    QTRY_VERIFY_WITH_TIMEOUT(hasSheet(104), 15000);
    QVERIFY(f.view->isPolling());
    QVERIFY(f.display->waitFor(2, 7));
    QCOMPARE(promptsWith(question), 1);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(f.view->sheetId(), 0);
    QCOMPARE(f.jury[0]->count(4, 3), 0);

    // A sheet from the office.
    f.view->setFileSystemMode(false);
    f.clearLogs();
    sendSheet(f.office.get(), validRow(160), false);
    QVERIFY(f.display->waitFor(2, 7));
    QVERIFY(hasSheet(160));
    QCOMPARE(promptsWith(question), 1);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(f.view->sheetId(), 0);
    QCOMPARE(f.jury[0]->count(4, 3), 0);

    QVERIFY(f.db.removeStarter(104) && f.db.removeStarter(160));
}

TAVIX_TEST_MAIN(TestChiefRequests)
#include "tst_chiefrequests.moc"
