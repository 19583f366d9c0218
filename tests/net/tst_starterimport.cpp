/*
 * Follows a score sheet from the chief's transport to the jury's, and from there into a
 * registration import. A payload is sent as raw bytes; the jury's TavixProtocol turns it into a
 * NetImport and passes that by reference with StarterReceived. The tests read the importer or run
 * the import engine inside that signal's handler and keep copies of the results for the checks
 * afterwards. Both transports live for the whole run, so each handler is disconnected once its
 * delivery is done.
 */
#include "logcapture.h"
#include "meldeimportengine.h"
#include "netimport.h"
#include "nettestenv.h"
#include "person.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "tavixnetio.h"
#include "sheetpayload.h"
#include "tavixprotocol.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

// A score sheet travelling from a chief judge's program to a judge's station
// (4/3) between real transports in the private loopback namespace, and what
// the station's registration import makes of it.
class TestStarterImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void receivedSheetNamesSender();
    void shortBodyZeroFilled();
    void endToEndImport_data();
    void endToEndImport();

private:
    // Sends a 4/3 payload of the given length from the chief's transport to
    // the jury and waits for its StarterReceived; the fields read inside the
    // delivery go to the out-parameters.
    void deliver(const QByteArray &payload, QString *sender, QString *club, QStringList *athletes, int *startNumber,
                 int *year, QStringList *codes);

    std::unique_ptr<TavixNetIo> chiefIo, juryIo;
    std::unique_ptr<TavixProtocol> chief, jury;
};

void TestStarterImport::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    qRegisterMetaType<TavixAddress>();
    chiefIo = std::make_unique<TavixNetIo>(1, 1, 0);
    juryIo = std::make_unique<TavixNetIo>(2, 1, 1);
    chief = std::make_unique<TavixProtocol>(chiefIo.get());
    jury = std::make_unique<TavixProtocol>(juryIo.get());
    // Both directions are awaited: the chief has to know the jury to reach it, and the jury has to
    // know the chief to name it as the sender.
    QTRY_VERIFY_WITH_TIMEOUT(chiefIo->isAppPresent(TavixAddress(2, 1, 1)) && juryIo->isAppPresent(TavixAddress(1, 1, 0)),
                             15000);
}

void TestStarterImport::cleanupTestCase()
{
    // The protocols were built on raw pointers to the transports and therefore go first.
    chief.reset();
    jury.reset();
    chiefIo.reset();
    juryIo.reset();
}

// The strings and numbers are overwritten, but athletes and codes are appended to, so a caller
// that uses the lists again clears them first. On a timeout the check fails inside this helper and
// the out-parameters keep their old values.
void TestStarterImport::deliver(const QByteArray &payload, QString *sender, QString *club, QStringList *athletes,
                                int *startNumber, int *year, QStringList *codes)
{
    bool delivered = false;
    auto connection = connect(jury.get(), &TavixProtocol::StarterReceived, this, [&](NetImport &importer) {
        delivered = true;
        *sender = importer.hasSender() ? importer.sender().getAppName() : QString();
        *startNumber = importer.getStarterId();
        *year = importer.getReglementYear();
        // Sender, start number and year are read from the importer before this call; the clubs,
        // athletes and starters are read from its lists after it.
        importer.import();
        *club = importer.clubs.isEmpty() ? QString() : importer.clubs.first().Name;
        for (const Athlete &a : qAsConst(importer.athletes))
            *athletes << QStringLiteral("%1 %2 %3").arg(a.vorname, a.nachname, a.birthDate.toString(Qt::ISODate));
        // A starter yields all 30 code positions, with an empty string for an unused one. Without
        // a starter the list stays as it was.
        if (!importer.starters.isEmpty())
            for (int i = 0; i < 30; ++i)
                *codes << importer.starters.first().getFigure(i);
    });
    const TavixAddress to(2, 1, 1);
    QVERIFY(chiefIo->send(payload.constData(), payload.size(), &to) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(delivered, 10000);
    // The handler refers to locals of this call while its context object, the test, lives on. Left
    // connected, it would run again at the next delivery with dangling references.
    disconnect(connection);
}

// The sender's name is compared with the one that the address 1/1/0 gives, so it must come from
// the transport's source address; the payload is built without it.
void TestStarterImport::receivedSheetNamesSender()
{
    Starter_t row;
    // Codes and fields that are not set below have to be empty, as the third code is expected to
    // arrive as an empty string.
    std::memset(&row, 0, sizeof row);
    row.startNumber = 150;
    row.m_w = 2;
    row.Diszi = 1;
    row.AK = 7;
    std::strcpy(row.code(0), "1001a");
    std::strcpy(row.code(1), "1104na");
    const QByteArray payload = sheetPayload(row, QStringLiteral("Adler, Anna"), 2026, 0, annaAdler(QDate(2008, 5, 17)));
    QString sender, club;
    QStringList athletes, codes;
    int startNumber = 0, year = 0;
    deliver(payload, &sender, &club, &athletes, &startNumber, &year, &codes);
    QCOMPARE(sender, TavixAddress(1, 1, 0).getAppName());
    QCOMPARE(club, QStringLiteral("RV Musterstadt"));
    QCOMPARE(athletes, QStringList({"Anna Adler 2008-05-17"}));
    QCOMPARE(startNumber, 150);
    QCOMPARE(year, 2026);
    // The two-letter suffix of "1104na" survives, and the first unused position follows directly.
    QCOMPARE(codes.mid(0, 3), QStringList({"1001a", "1104na", ""}));
}

void TestStarterImport::shortBodyZeroFilled()
{
    // A long 4/3 first, then one cut after the club name: the second one must
    // not read the athletes, numbers and codes of the first.
    Starter_t row;
    std::memset(&row, 0, sizeof row);
    row.startNumber = 222;
    std::strcpy(row.code(0), "1001a");
    Person bea;
    bea.setVorname(QStringLiteral("Bea"));
    bea.setNachname(QStringLiteral("Berg"));
    // The buffer holds the frame and one complete body. Its first two bytes are the message's
    // group and sub, 4/3; packStarter fills in the body behind the frame.
    QByteArray full(TavixProtocol::FrameSize + int(sizeof(NetStarter_t)), '\0');
    full[0] = 4;
    full[1] = 3;
    TavixProtocol::packStarter(reinterpret_cast<NetStarter_t *>(full.data() + TavixProtocol::FrameSize), row, {&bea},
                               true, QStringLiteral("SC Erster"), QStringLiteral("Berg"), QString(), 2025, 0);
    QString sender, club;
    QStringList athletes, codes;
    int startNumber = 0, year = 0;
    deliver(full, &sender, &club, &athletes, &startNumber, &year, &codes);
    // Shows that the first message did leave a start number behind which the short one could
    // wrongly repeat.
    QCOMPARE(startNumber, 222);

    // Keeps the frame and the 32-byte club field, the first one of the body. The field is zeroed
    // before the new name goes in, so nothing of "SC Erster" remains after the shorter "SC Kurz".
    QByteArray cut = full.left(TavixProtocol::FrameSize + 32);
    std::memset(cut.data() + TavixProtocol::FrameSize, 0, 32);
    std::strcpy(cut.data() + TavixProtocol::FrameSize, "SC Kurz");
    // deliver() appends to these lists; Bea from the first message would otherwise still be in
    // them.
    athletes.clear();
    codes.clear();
    deliver(cut, &sender, &club, &athletes, &startNumber, &year, &codes);
    QCOMPARE(club, QStringLiteral("SC Kurz"));
    QVERIFY(athletes.isEmpty());
    // The first message carried 222 and 2025. Zero in both places means that the missing part of
    // the body reads as zero bytes.
    QCOMPARE(startNumber, 0);
    QCOMPARE(year, 0);
    // value() gives an empty string for a missing entry as well, so this holds with or without a
    // starter in the importer.
    QCOMPARE(codes.value(0), QString());
}

// The rows differ in the year the chief puts into the sheet. The station has the rule book in both
// of them.
void TestStarterImport::endToEndImport_data()
{
    QTest::addColumn<bool>("withRuleBook");
    QTest::newRow("chief with rule book") << true;
    QTest::newRow("chief without rule book") << false;
}

// Runs the import into a new, empty database from within the delivery. A sheet with the rule
// book's year must be stored with its club and athlete; one with the year of a chief without rule
// book must be refused and leave the database empty.
void TestStarterImport::endToEndImport()
{
    QFETCH(bool, withRuleBook);
    // Declared before the database, so the directory is removed after the database object is gone.
    QTemporaryDir dir;
    WettkampfDB juryDb;
    QVERIFY(juryDb.open(dir.filePath(QStringLiteral("jury.ldb")), false));
    ReglementDB rules;
    QVERIFY(rules.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));

    // The chief's sheet of start number 150.
    Starter_t row;
    std::memset(&row, 0, sizeof row);
    row.startNumber = 150;
    row.m_w = 2;
    row.Diszi = 1;
    row.AK = 7;
    const char *codes[] = {"1001a", "1104n", "1181a", "1301n"};
    for (int i = 0; i < 4; ++i)
        std::strcpy(row.code(i), codes[i]);
    // With a null rule book ruleBookYear() supplies the year that the import treats as the old
    // rules, the period ending in 2006.
    const QByteArray payload = sheetPayload(row, QStringLiteral("Adler, Anna"),
                                            TavixProtocol::ruleBookYear(withRuleBook ? &rules : nullptr));

    // Records the questions and messages that would open a box. The check below expects none in
    // either row, so the refusal shows up in the log alone.
    ScriptedPrompter prompter;
    LogCapture log;
    bool delivered = false, result = false;
    QString sender;
    QList<int> ids;
    auto connection = connect(jury.get(), &TavixProtocol::StarterReceived, this, [&](NetImport &importer) {
        delivered = true;
        sender = importer.hasSender() ? importer.sender().getAppName() : QString();
        // The engine lives as long as this handler, hence the copy of its ids. The import runs
        // here because the importer is passed by reference for the delivery.
        MeldeImportEngine engine;
        result = engine.importMeldung(&importer, &juryDb, &rules, true, true, true);
        ids = engine.importedIds;
    });
    const TavixAddress to(2, 1, 1);
    QVERIFY(chiefIo->send(payload.constData(), payload.size(), &to) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(delivered, 10000);
    disconnect(connection);

    QCOMPARE(sender, TavixAddress(1, 1, 0).getAppName());
    QVERIFY(prompter.requests().isEmpty());
    ACCompetitorData stored;
    if (withRuleBook) {
        QVERIFY(result);
        // The station keeps the chief's start number as the id of the stored row instead of giving
        // out a new one.
        QCOMPARE(ids, QList<int>{150});
        QVERIFY(juryDb.getCompetitorById(stored, 150));
        QCOMPARE(stored.WbName, QStringLiteral("Adler, Anna"));
        QCOMPARE(stored.getFigure(3), QStringLiteral("1301n"));
        Club club;
        // Club and athlete are reached through the ids in the stored row, which also checks that
        // the import linked the three records.
        QVERIFY(juryDb.getVerein(club, stored.getClubID()));
        QCOMPARE(club.Name, QStringLiteral("RV Musterstadt"));
        Athlete athlete;
        QVERIFY(juryDb.getAthlete(athlete, stored.getAthleteId(0)));
        QCOMPARE(athlete.nachname, QStringLiteral("Adler"));
        QCOMPARE(athlete.birthDate, QDate(2000, 3, 4));
    } else {
        QVERIFY(!result);
        QVERIFY(ids.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Die Meldung basiert auf dem <b>veralteten Reglement</b> (1998 - 2006)."
                                            "<br><br>Die Wertungsbogen können nicht import werden.<br>")));
        QVERIFY(!juryDb.getCompetitorById(stored, 150));
        // The lookup by id would miss a row stored under another number; the count rules that out.
        QCOMPARE(juryDb.starterCount(), 0);
    }
}

TAVIX_TEST_MAIN_CORE(TestStarterImport)
#include "tst_starterimport.moc"
