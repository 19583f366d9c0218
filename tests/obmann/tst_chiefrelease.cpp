#include "chieffixture.h"
#include "loadgauge.h"
#include "logcapture.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printjob.h"
#include "printserver.h"
#include "printservice.h"
#include "smalldisk.h"
#include "tavixclock.h"
#include "testenv.h"
#include "wallclock.h"
#include "wertungsbogen.h"
#include "wertungtable.h"
#include "xmlimport.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>
#include <algorithm>

// The end of a judging in the judging view: the final release with what is
// stored, sent, written and printed; the ends that are not final; the
// absent and certificate markings; the commands to the juries; against real
// stations in the private network namespace and a real "Obmann.ldb".
class TestChiefRelease : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void finalRelease();
    void clockAtRelease_data();
    void clockAtRelease();
    void endsNotFinal_data();
    void endsNotFinal();
    void absentAndCertificate_data();
    void absentAndCertificate();
    void markedOnce_data();
    void markedOnce();
    void failedStorage();
    void deletedCompetition();
    void storedOnce_data();
    void storedOnce();
    void interruptedAskedAgain();
    void correctionStoredOnce();
    void storedJudgingKept();
    void storedWhole_data();
    void storedWhole();
    void unwritablePdf();
    void printOnQueue_data();
    void printOnQueue();
    void firstPrinter_data();
    void firstPrinter();
    void printerMenuKeepsTheInstance();
    void failedStoreSendsNothing_data();
    void failedStoreSendsNothing();
    void filesAfterFullFolder_data();
    void filesAfterFullFolder();
    void printAfterFullTempFolder_data();
    void printAfterFullTempFolder();
    void commands();
    // Without the office station on the network; runs last.
    void categoryListWithoutOffice();

private:
    // A view with juryCount juries over sheet 101, confirmed by its juries.
    void load(int juryCount);
    // The view chooses the sheet, and its juries confirm it.
    void choose(int sheet);
    // Jury j sends its whole judgement of a sheet in the given state.
    void judge(int j, int state, int sheet = 101);
    // Reopens the chief's database from a copy at path; an empty path
    // reopens the original.
    bool moveDatabase(const QString &path);
    // Everything sent in answer to what happened so far has arrived.
    void markSent()
    {
        invoke("abschliessen");
        QVERIFY(f.jury[0]->waitFor(4, 6));
        settle();
    }
    void invoke(const char *slot) { QVERIFY(QMetaObject::invokeMethod(f.view, slot)); }
    // Waits until everything the view sent was acknowledged by its receivers.
    void settle() { QTRY_COMPARE_WITH_TIMEOUT(f.chiefIo->queuedPackets(), 0, 10000); }
    // State and time stamp of each stored judgement of sheet 101, by jury.
    QList<QPair<int, qint64>> stored();
    // The result messages (closing and display records, lists, place, the
    // judged sheet) the peers received since their logs were cleared.
    static QStringList resultsSent(const QList<ProtocolPeer *> &peers);
    // The text of a PDF file (pdftotext); empty when it cannot be read.
    static QString pdfText(const QString &path);
    // The ids of the prompts asked since the last clear whose text contains fragment.
    int promptsWith(const QString &fragment) const;
    QString colourOf(const QString &name) const
    {
        return f.view->findChild<QLabel *>(name)->palette().color(QPalette::Window).name();
    }

    ChiefFixture f;
    std::unique_ptr<ScriptedPrompter> prompter;
    int competition = 0;
};

void TestChiefRelease::initTestCase()
{
    QString why;
    QVERIFY2(f.setUp(&why), qPrintable(why));
    Competition c = ChiefFixture::competition(QStringLiteral("Pokal"), QDate(2026, 3, 14));
    competition = f.db.insertCompetition(c);
    QVERIFY(competition > 0);
    // The print dialog is cancelled, which prints to PDF files.
    PrinterDialog::setDialogRunner([](PrinterWindow *) { return int(QDialog::Rejected); });
}

void TestChiefRelease::cleanupTestCase()
{
    f.tearDown();
    PrinterDialog::setDialogRunner({});
}

void TestChiefRelease::cleanup()
{
    f.destroy();
    prompter.reset();
    // The working folder of a test that failed half-way points to no small disk.
    if (QFileInfo(QStringLiteral("Wertungen")).isSymLink())
        QFile::remove(QStringLiteral("Wertungen"));
}

bool TestChiefRelease::moveDatabase(const QString &path)
{
    const QString original = f.dir.filePath(QStringLiteral("Obmann.ldb"));
    f.db.close();
    if (path.isEmpty())
        return f.db.open(original, false);
    QFile::remove(path);
    return QFile::copy(original, path) && f.db.open(path, false);
}

void TestChiefRelease::load(int juryCount)
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(juryCount);
    f.view->setupPrinter(true);
    f.view->setWettID(competition);
    choose(101);
}

void TestChiefRelease::choose(int sheet)
{
    const Starter_t row = f.sheetRow(sheet);
    prompter->clear();
    f.clearLogs();
    f.view->selectWb(sheet);
    QCOMPARE(f.view->sheetId(), sheet);
    for (int j = 1; j <= f.view->juries(); ++j)
        QVERIFY(f.jury[j - 1]->waitFor(4, 3));
    for (int j = 1; j <= f.view->juries(); ++j)
        f.answer(j, sheet, row.Prufsumme);
    QTRY_VERIFY_WITH_TIMEOUT(promptsWith(QStringLiteral("erfolgreich übertragen")) == 1, 5000);
    settle();
    prompter->clear();
    f.clearLogs();
}

void TestChiefRelease::judge(int j, int state, int sheet)
{
    Wertung_t w;
    w.Startnummer = uint16_t(f.sheetRow(sheet).startNumber);
    w.WbID = sheet;
    w.Gericht = j;
    w.State = state;
    w.AbzugAusf = 100 * j;
    w.exercises[0].X = uint8_t(j);
    const TavixAddress to = ChiefFixture::chief();
    f.jury[j - 1]->protocol()->sendFullWertung(w, &to);
    QTRY_COMPARE_WITH_TIMEOUT(f.view->judgement(j).State, state, 5000);
}

QList<QPair<int, qint64>> TestChiefRelease::stored()
{
    QuonDBResult result;
    f.db.select(QStringLiteral("SELECT Gericht, State, timeStamp FROM wertung WHERE WbID = 101 ORDER BY ID;"),
                result);
    QList<QPair<int, qint64>> rows;
    for (const QStringList &row : result.rows)
        rows << qMakePair(row.at(1).toInt(), row.at(2).toLongLong());
    return rows;
}

QStringList TestChiefRelease::resultsSent(const QList<ProtocolPeer *> &peers)
{
    QStringList sent;
    for (ProtocolPeer *peer : peers) {
        for (const QString &kind : peer->kinds()) {
            if (kind == QLatin1String("2/2") || kind == QLatin1String("2/4") ||
                kind == QLatin1String("2/5") || kind == QLatin1String("5/1"))
                sent << peer->address().getAppName() + QLatin1Char(' ') + kind;
        }
    }
    return sent;
}

QString TestChiefRelease::pdfText(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

int TestChiefRelease::promptsWith(const QString &fragment) const
{
    int n = 0;
    for (const QString &text : prompter->texts())
        n += text.contains(fragment) ? 1 : 0;
    return n;
}

void TestChiefRelease::finalRelease()
{
    load(2);
    judge(1, 4);
    judge(2, 4);
    settle();
    f.clearLogs();
    invoke("WertungFreigeben");
    QVERIFY(f.view->isReleased());
    QCOMPARE(prompter->requests().size(), 0);

    const QList<QPair<int, qint64>> rows = stored();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).first, 4);
    QCOMPARE(rows.at(1).first, 4);
    QCOMPARE(rows.at(0).second, rows.at(1).second);
    QVERIFY(f.view->judgement(1).ID > 0 && f.view->judgement(2).ID > f.view->judgement(1).ID);

    QVERIFY(f.office->waitFor(5, 1));
    settle();
    // Each jury gets its closing record first: the start number, state 4.
    for (int j = 1; j <= 2; ++j) {
        const QVector<PeerMessage> closing = f.jury[j - 1]->messages(2, 2);
        QCOMPARE(closing.size(), 1);
        QCOMPARE(quint8(closing.first().body().at(2)), quint8(4));
        QCOMPARE(qFromBigEndian<quint16>(closing.first().body().constData()), quint16(101));
        // (the clock relays may come between at any time)
        QStringList kinds = f.jury[j - 1]->kinds();
        kinds.erase(std::remove_if(kinds.begin(), kinds.end(), [](const QString &k) { return k.startsWith("1/"); }),
                    kinds.end());
        QCOMPARE(kinds.first(), QStringLiteral("2/2"));
    }
    QCOMPARE(f.jury[2]->count(2, 2), 0);
    // Then the final record to display and office, the place, the sheet to
    // the office; with the office present no category list to the display.
    const qint64 lastClosing = f.jury[1]->messages(2, 2).first().wallMs;
    QVERIFY(f.display->messages(2, 2).last().wallMs >= lastClosing);
    QVERIFY2(ProtocolPeer::inOrder(f.display->kinds(), {"2/2", "2/4"}), qPrintable(f.display->kinds().join(' ')));
    QVERIFY2(ProtocolPeer::inOrder(f.office->kinds(), {"2/2", "2/4", "5/1"}), qPrintable(f.office->kinds().join(' ')));
    QCOMPARE(f.display->count(2, 5), 0);
    QCOMPARE(int(f.display->messages(2, 4).first().body().at(0)), 1);
    const QVector<PeerMessage> finals = f.display->messages(2, 2);
    QCOMPARE(quint8(finals.last().body().at(2)), quint8(4));

    // The judged sheet reads back through the suite's reader.
    XmlImport reader(QStringLiteral("Wertungen/101_gewertet.xml"));
    QVERIFY(reader.import());
    QCOMPARE(reader.starters.size(), 1);
    AutoDeleteList<Wertung_t> judged;
    judged.setAutoDelete(true);
    QVERIFY(reader.ImportWertungen(judged));
    QCOMPARE(judged.size(), 2);
    for (const Wertung_t *w : judged)
        QCOMPARE(w->State, 4);

    // The PDF names the starter.
    const QString printed = pdfText(QStringLiteral("Wertungen/101.pdf"));
    QVERIFY2(printed.contains(QStringLiteral("Muster")), qPrintable(printed.left(400)));
}

// The release stops a running clock: every station hears the stop and the
// light turns red before the result. A clock that stands is stopped already:
// nobody is told again and the light stays as it is.
void TestChiefRelease::clockAtRelease_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("abort");
    QTest::newRow("running, release") << true << false;
    QTest::newRow("running, break") << true << true;
    QTest::newRow("standing, release") << false << false;
    QTest::newRow("standing, break") << false << true;
}

void TestChiefRelease::clockAtRelease()
{
    QFETCH(bool, running);
    QFETCH(bool, abort);
    load(2);
    TavixClock *clock = f.view->findChild<TavixClock *>();
    QVERIFY(clock);
    if (running)
        clock->start(0);
    judge(1, 4);
    judge(2, 4);
    settle();
    const bool redBefore = f.view->isRed();
    f.clearLogs();
    invoke(abort ? "WertungAbbruch" : "WertungFreigeben");
    QVERIFY(f.view->isReleased());
    QVERIFY(!clock->isRunning());
    QVERIFY(f.office->waitFor(5, 1));
    settle();
    for (ProtocolPeer *peer : {f.jury[0].get(), f.jury[1].get(), f.display.get(), f.office.get()}) {
        const QStringList kinds = peer->kinds();
        QCOMPARE(kinds.count("1/2"), running ? 1 : 0);
        QCOMPARE(kinds.count("2/3"), running ? 1 : 0);
        if (running)
            QVERIFY2(ProtocolPeer::inOrder(kinds, {"1/2", "2/3"}), qPrintable(kinds.join(' ')));
    }
    if (running && !abort)
        QVERIFY2(ProtocolPeer::inOrder(f.display->kinds(), {"1/2", "2/3", "2/2", "2/4"}),
                 qPrintable(f.display->kinds().join(' ')));
    QCOMPARE(f.view->isRed(), running || redBefore);
}

void TestChiefRelease::endsNotFinal_data()
{
    QTest::addColumn<int>("second");      // state of jury 2; jury 1 is final
    QTest::addColumn<bool>("abort");      // Break instead of the release key
    QTest::addColumn<int>("answer");      // -1 none asked, 0 No, 1 Yes
    QTest::addColumn<QString>("asked");   // the question or message shown
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("storedState"); // 0: nothing stored
    QTest::addColumn<bool>("released");

    const QString open = QStringLiteral("Es sind noch nicht alle Wertung abgeschlossen!<br> <b>Eine unvollständige "
                                        "Wertung kann nur abgebrochen werden!<br><br>");
    const QString abortOpen = QStringLiteral("Es sind noch nicht alle Wertung abgeschlossen!<br> <b>Wollen Sie diese "
                                             "unvollständige Wertung trotzdem abbrechen?");
    const QString finalAfterAll = QStringLiteral("Sie haben die Wertung als <b>'unterbrochen'</b> gekennzeichnet."
                                                 "<br><br>Ist die Wertung nun doch endgültig?<br>");
    const QString breakMessage = QStringLiteral("Die Wertung wurde als <b>'unterbrochen'</b> abgespeichert.");
    QTest::newRow("open jury, release") << 1 << false << -1 << open << int(PromptRequest::Information) << 0 << false;
    QTest::newRow("open jury, break, Yes") << 1 << true << 1 << abortOpen << int(PromptRequest::Warning) << 2 << true;
    QTest::newRow("open jury, break, No") << 1 << true << 0 << abortOpen << int(PromptRequest::Warning) << 0 << false;
    QTest::newRow("interrupted, release, Yes")
        << 2 << false << 1 << finalAfterAll << int(PromptRequest::Question) << 4 << true;
    QTest::newRow("interrupted, release, No")
        << 2 << false << 0 << finalAfterAll << int(PromptRequest::Question) << 0 << false;
    QTest::newRow("interrupted, break") << 2 << true << -1 << breakMessage << int(PromptRequest::Information) << 2
                                        << true;
}

void TestChiefRelease::endsNotFinal()
{
    QFETCH(int, second);
    QFETCH(bool, abort);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(int, icon);
    QFETCH(int, storedState);
    QFETCH(bool, released);

    load(2);
    judge(1, 4);
    judge(2, second);
    if (answer == 1)
        prompter->answerYes();
    else if (answer == 0)
        prompter->answerNo();
    invoke(abort ? "WertungAbbruch" : "WertungFreigeben");

    const QList<PromptRequest> &requests = prompter->requests();
    QVERIFY(!requests.isEmpty());
    QVERIFY2(requests.first().text.startsWith(asked), qPrintable(requests.first().text));
    QCOMPARE(requests.first().icon, icon);
    if (answer >= 0)
        QCOMPARE(requests.first().defaultButton, 0); // No is the default
    QCOMPARE(f.view->isReleased(), released);

    const QList<QPair<int, qint64>> rows = stored();
    if (storedState == 0) {
        QCOMPARE(rows.size(), 0);
        return;
    }
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).first, storedState);
    QCOMPARE(rows.at(1).first, storedState);
    if (abort) {
        // The break colours the total and tells how to go on.
        QCOMPARE(colourOf(QStringLiteral("totalLabel")), QStringLiteral("#ebcd06"));
        QCOMPARE(promptsWith(QStringLiteral("Die Wertung wurde als <b>'unterbrochen'</b> abgespeichert.")), 1);
        QVERIFY(f.office->waitFor(5, 1));
        settle();
        QCOMPARE(f.display->count(2, 4), 0);
    }
}

void TestChiefRelease::absentAndCertificate_data()
{
    QTest::addColumn<QString>("before");  // how the judging ended first
    QTest::addColumn<QByteArray>("slot"); // Fehlt or Attest
    QTest::addColumn<int>("newState");    // 0: nothing new stored
    QTest::addColumn<QString>("refusal"); // what the status line says of the press that does nothing
    const QString stored = QStringLiteral("Der Starter ist bereits als Attest / Fehlt gespeichert.");
    QTest::newRow("absent after a final release")
        << "final" << QByteArray("Fehlt") << 0 << QStringLiteral("Der Starter ist bereits gewertet.");
    QTest::newRow("absent after an abort") << "abort" << QByteArray("Fehlt") << 6 << stored;
    QTest::newRow("certificate after an abort") << "abort" << QByteArray("Attest") << 5 << stored;
    QTest::newRow("certificate before any mark") << "" << QByteArray("Attest") << 5 << stored;
    QTest::newRow("absent while marks run")
        << "marks" << QByteArray("Fehlt") << 0
        << QStringLiteral("Die Wertung läuft: Brechen Sie sie erst ab (Break).");
}

// After an abort one absent or certificate press stores its state over the
// interrupted judging and sends it once; a press that does nothing (also a
// second one) stores and sends nothing and says why in the status line.
void TestChiefRelease::absentAndCertificate()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, slot);
    QFETCH(int, newState);
    QFETCH(QString, refusal);

    load(2);
    if (before == QLatin1String("final")) {
        judge(1, 4);
        judge(2, 4);
        invoke("WertungFreigeben");
    } else if (before == QLatin1String("abort")) {
        judge(1, 4);
        prompter->answerYes();
        invoke("WertungAbbruch");
    } else if (before == QLatin1String("marks")) {
        judge(1, 1);
    }
    const int rowsBefore = stored().size();
    settle();
    f.clearLogs();
    QSignalSpy said(f.view, qOverload<const QString &, int>(&TavixMainWindow::statusMessage));
    invoke(slot.constData());

    const QList<QPair<int, qint64>> rows = stored();
    if (newState == 0) {
        QCOMPARE(rows.size(), rowsBefore);
        settle();
        QCOMPARE(f.office->count(5, 1), 0);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.at(0).at(0).toString(), refusal);
        return;
    }
    QCOMPARE(said.size(), 0);
    QCOMPARE(rows.size(), rowsBefore + 2);
    QCOMPARE(rows.at(rowsBefore).first, newState);
    QCOMPARE(rows.at(rowsBefore + 1).first, newState);
    // The mark is the sheet's current judgement, also within the second of
    // the interrupted one.
    ACJudgementList current;
    QVERIFY(f.db.getCurrentJudgements(current, 101, competition));
    QCOMPARE(current.size(), 2);
    for (const ACJudgementData &judgement : current)
        QCOMPARE(judgement.State, newState);
    QVERIFY(f.view->isReleased());
    QCOMPARE(colourOf(QStringLiteral("totalLabel")), QStringLiteral("#ff4040"));
    // The juries' closing records, the sheet to the office, the display record.
    QVERIFY(f.office->waitFor(5, 1));
    QVERIFY(f.display->waitFor(2, 2));
    QCOMPARE(f.jury[0]->count(2, 2), 1);
    QVERIFY(QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")));

    // A second press stores and sends nothing.
    invoke(slot.constData());
    markSent();
    QCOMPARE(stored().size(), rowsBefore + 2);
    QCOMPARE(f.office->count(5, 1), 1);
    QCOMPARE(f.jury[0]->count(2, 2), 1);
    QCOMPARE(f.jury[1]->count(2, 2), 1);
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.at(0).at(0).toString(), refusal);
}

void TestChiefRelease::markedOnce_data()
{
    QTest::addColumn<QByteArray>("first");  // the key that stored the mark
    QTest::addColumn<QByteArray>("second"); // the key pressed after it
    QTest::addColumn<int>("storedState");
    QTest::newRow("absent twice") << QByteArray("Fehlt") << QByteArray("Fehlt") << 6;
    QTest::newRow("certificate after absent") << QByteArray("Fehlt") << QByteArray("Attest") << 6;
    QTest::newRow("break after absent") << QByteArray("Fehlt") << QByteArray("WertungAbbruch") << 6;
    QTest::newRow("absent after certificate") << QByteArray("Attest") << QByteArray("Fehlt") << 5;
    QTest::newRow("absent after a release") << QByteArray("WertungFreigeben") << QByteArray("Fehlt") << 4;
}

// Once a mark or a judging of the starter is stored, the absent, certificate
// and break keys store and send nothing more: one row per jury, one sheet to
// the office, one closing record per jury.
void TestChiefRelease::markedOnce()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, storedState);
    load(2);
    if (first == "WertungFreigeben") {
        judge(1, 4);
        judge(2, 4);
    }
    invoke(first.constData());
    QVERIFY(f.office->waitFor(5, 1));
    settle();
    QCOMPARE(stored().size(), 2);

    prompter->answerYes(); // would break off a judging, were one open
    invoke(second.constData());
    invoke(second.constData());
    markSent();
    const QList<QPair<int, qint64>> rows = stored();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).first, storedState);
    QCOMPARE(rows.at(1).first, storedState);
    QCOMPARE(f.office->count(5, 1), 1);
    QCOMPARE(f.jury[0]->count(2, 2), 1);
    QCOMPARE(f.jury[1]->count(2, 2), 1);
    QVERIFY(f.view->isReleased());
}

void TestChiefRelease::failedStorage()
{
    load(2);
    judge(1, 4);
    judge(2, 4);
    QVERIFY(f.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON wertung BEGIN SELECT RAISE(ABORT, 'no judgements "
                      "today'); END;"));
    LogCapture log;
    invoke("WertungFreigeben");
    QVERIFY(f.db.exec("DROP TRIGGER refuse;"));

    QCOMPARE(stored().size(), 0);
    // One critical box for the refused release, with the database's own
    // words, in the log too.
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Critical));
    QCOMPARE(
        prompter->requests().first().text,
        QStringLiteral("Die Wertung der Jury 1 konnte nicht gespeichert werden:<br>no judgements today"));
    QCOMPARE(log.matching(QStringLiteral("konnte nicht gespeichert werden:<br>no judgements today")).size(),
             1);
    // Nothing stored is nothing released: the stations are told nothing.
    QVERIFY(!f.view->isReleased());
    markSent();
    QCOMPARE(f.office->count(5, 1), 0);
    QCOMPARE(f.jury[0]->count(2, 2), 0);
    QCOMPARE(f.jury[1]->count(2, 2), 0);
}

// The current competition's row is deleted by another program: the judging
// is not stored under its id (a later competition may get it again), the
// chief hears why, and the same key stores it once a competition is chosen.
void TestChiefRelease::deletedCompetition()
{
    load(2);
    judge(1, 4);
    judge(2, 4);
    {
        WettkampfDB other;
        QVERIFY(other.open(f.db.fileName(), false));
        QVERIFY(other.exec(QStringLiteral("DELETE FROM wettkampf WHERE ID = %1;").arg(competition)));
    }
    Competition chosen = ChiefFixture::competition(QStringLiteral("Ersatz"), QDate(2026, 3, 15));
    int chosenId = 0;
    const auto restore = qScopeGuard([&] {
        f.destroy();
        f.db.exec(QStringLiteral("DELETE FROM wertung; UPDATE wettkampf SET ID = %1 WHERE ID = %2;")
                      .arg(competition)
                      .arg(chosenId));
    });
    invoke("WertungFreigeben");
    QCOMPARE(f.db.count(QStringLiteral("wertung")), 0);
    QVERIFY(!f.view->isReleased());
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Critical));
    QVERIFY2(prompter->texts().first().contains(QStringLiteral("nicht mehr in der Datenbank")),
             qPrintable(prompter->texts().first()));
    markSent();
    QCOMPARE(f.jury[0]->count(2, 2), 0);

    chosenId = f.db.insertCompetition(chosen);
    QVERIFY(chosenId > 0);
    f.view->setWettID(chosenId);
    invoke("WertungFreigeben");
    QVERIFY(f.view->isReleased());
    QCOMPARE(f.db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(chosenId)), 2);
    QCOMPARE(f.db.count(QStringLiteral("wertung")), 2);
}

void TestChiefRelease::storedOnce_data()
{
    QTest::addColumn<QString>("end"); // how the judging was stored first
    QTest::addColumn<int>("storedState");
    QTest::newRow("final release") << "final" << 4;
    QTest::newRow("break") << "abort" << 2;
    QTest::newRow("certificate") << "certificate" << 5;
}

// Once the judging is stored, the release key stores, writes, prints and
// sends nothing more.
void TestChiefRelease::storedOnce()
{
    QFETCH(QString, end);
    QFETCH(int, storedState);
    load(2);
    if (end == QLatin1String("certificate")) {
        invoke("Attest");
    } else {
        judge(1, 4);
        if (end == QLatin1String("final")) {
            judge(2, 4);
            invoke("WertungFreigeben");
        } else {
            prompter->answerYes(); // break off the open judging
            invoke("WertungAbbruch");
        }
    }
    QVERIFY(f.office->waitFor(5, 1));
    settle();
    QCOMPARE(stored().size(), 2);
    QCOMPARE(stored().at(1).first, storedState);
    const int displayRecords = f.display->count(2, 2);
    const int closingRecords = f.jury[0]->count(2, 2);
    QVERIFY(QFile::remove(QStringLiteral("Wertungen/101_gewertet.xml")));
    QVERIFY(QFile::remove(QStringLiteral("Wertungen/101.pdf")));
    prompter->clear();

    LogCapture log;
    invoke("WertungFreigeben");
    invoke("WertungFreigeben");
    QCOMPARE(log.matching(QStringLiteral("is stored already")).size(), 2);
    QCOMPARE(stored().size(), 2);
    QVERIFY(!QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")));
    QVERIFY(!QFile::exists(QStringLiteral("Wertungen/101.pdf")));
    QCOMPARE(prompter->requests().size(), 0);
    invoke("abschliessen"); // a later message as the mark that all was sent
    QVERIFY(f.jury[0]->waitFor(4, 6));
    settle();
    QCOMPARE(f.office->count(5, 1), 1);
    QCOMPARE(f.display->count(2, 2), displayRecords);
    QCOMPARE(f.display->count(2, 4), storedState == 4 ? 1 : 0);
    QCOMPARE(f.jury[0]->count(2, 2), closingRecords);
}

// No to whether an interrupted judging is final after all stores nothing:
// the release key asks again, and Yes then stores once.
void TestChiefRelease::interruptedAskedAgain()
{
    load(2);
    judge(1, 4);
    judge(2, 2);
    const QString question = QStringLiteral("Ist die Wertung nun doch endgültig?");
    prompter->answerNo();
    invoke("WertungFreigeben");
    QCOMPARE(promptsWith(question), 1);
    QCOMPARE(stored().size(), 0);
    prompter->answerYes();
    invoke("WertungFreigeben");
    QCOMPARE(promptsWith(question), 2);
    QCOMPARE(stored().size(), 2);
    invoke("WertungFreigeben");
    QCOMPARE(promptsWith(question), 2);
    QCOMPARE(stored().size(), 2);
    QVERIFY(f.office->waitFor(5, 1));
    settle();
    QCOMPARE(f.office->count(5, 1), 1);
}

// A released judging corrected by choosing the starter again is released,
// and stored, once more.
void TestChiefRelease::correctionStoredOnce()
{
    load(2);
    judge(1, 4);
    judge(2, 4);
    invoke("WertungFreigeben");
    QCOMPARE(stored().size(), 2);
    f.view->selectWb(102);
    QCOMPARE(f.view->sheetId(), 102);
    prompter->answerYes(); // the judgement must be corrected
    f.view->selectWb(101);
    QCOMPARE(f.view->sheetId(), 101);
    QCOMPARE(promptsWith(QStringLiteral("Muß die Wertung berichtigt werden?")), 1);
    QCOMPARE(f.view->judgement(1).State, 1);
    judge(1, 4);
    judge(2, 4);
    settle();
    f.clearLogs();
    invoke("WertungFreigeben");
    invoke("WertungFreigeben");
    const QList<QPair<int, qint64>> rows = stored();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(2).first, 4);
    QCOMPARE(rows.at(3).first, 4);
    QVERIFY(f.office->waitFor(5, 1));
    invoke("abschliessen");
    QVERIFY(f.jury[0]->waitFor(4, 6));
    settle();
    QCOMPARE(f.office->count(5, 1), 1);
}

// A stored judging keeps what was stored. A station that reopened it (started
// again after the release) and reports other marks changes nothing at the
// chief, the display or the office. A station that comes back without a
// sheet gets the sheet, the closing record and the stored judgement, and its
// answer opens no release question. A correction goes through the
// correction question, after which the jury's marks count again.
void TestChiefRelease::storedJudgingKept()
{
    load(2);
    judge(1, 4);
    judge(2, 4);
    invoke("WertungFreigeben");
    QCOMPARE(stored().size(), 2);
    settle();
    const QString total = f.view->findChild<QLabel *>(QStringLiteral("totalLabel"))->text();
    const int deduction = f.view->judgement(2).AbzugAusf;
    const QByteArray finalRecord = f.display->messages(2, 2).last().body();
    QCOMPARE(quint8(finalRecord.at(2)), quint8(4));
    prompter->clear();
    f.clearLogs();

    // The table shows the row the chief chose, not one a station reports.
    WertungTable *table = f.view->findChild<WertungTable *>();
    QVERIFY(table);
    table->selectRow(7);
    const int row = table->currentRow();

    const TavixAddress to = ChiefFixture::chief();
    Wertung_t reopened;
    reopened.Startnummer = 101;
    reopened.WbID = 101;
    reopened.Gericht = 2;
    reopened.State = 1;
    reopened.AbzugAusf = 999;
    reopened.exercises[0].X = 9;
    QVERIFY(f.jury[1]->protocol()->sendFullWertung(reopened, &to) > 0);
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 1, 5, 0, 0, 0, 0, 1, 999);
    QVERIFY(f.jury[1]->protocol()->sendCurrentUebung(2, &to) > 0);
    // The station as it starts again: no sheet, an empty judgement.
    Wertung_t empty;
    empty.Gericht = 2;
    QVERIFY(f.jury[1]->protocol()->sendFullWertung(empty, &to) > 0);
    QVERIFY(f.jury[1]->waitFor(4, 8));
    settle();
    QCOMPARE(f.view->judgement(2).State, 4);
    QCOMPARE(f.view->judgement(2).AbzugAusf, deduction);
    QCOMPARE(f.view->findChild<QLabel *>(QStringLiteral("totalLabel"))->text(), total);
    QCOMPARE(table->currentRow(), row); // the exercise report (4/4) moved nothing
    for (ProtocolPeer *peer : {f.display.get(), f.office.get()})
        for (const PeerMessage &record : peer->messages(2, 2))
            QCOMPARE(record.body(), finalRecord);
    // The sheet, then the closing record, then the stored judgement.
    QStringList kinds = f.jury[1]->kinds();
    kinds.erase(
        std::remove_if(kinds.begin(), kinds.end(), [](const QString &k) { return k.startsWith("1/"); }),
        kinds.end());
    QVERIFY2(ProtocolPeer::inOrder(kinds, {"4/3", "2/2", "4/8"}), qPrintable(kinds.join(' ')));
    QCOMPARE(quint8(f.jury[1]->messages(2, 2).last().body().at(2)), quint8(4));

    // The station confirms the sheet: no question to open the floor.
    f.answer(2, 101, f.sheetRow(101).Prufsumme);
    QTest::qWait(1000);
    QCOMPARE(promptsWith(QStringLiteral("jetzt freigeben")), 0);
    QCOMPARE(stored().size(), 2);

    // The correction: another starter, then this one again with Yes.
    f.view->selectWb(102);
    QCOMPARE(f.view->sheetId(), 102);
    prompter->answerYes();
    f.view->selectWb(101);
    QCOMPARE(f.view->sheetId(), 101);
    QCOMPARE(promptsWith(QStringLiteral("Muß die Wertung berichtigt werden?")), 1);
    QCOMPARE(f.view->judgement(2).State, 1);
    QVERIFY(f.jury[1]->protocol()->sendFullWertung(reopened, &to) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.view->judgement(2).AbzugAusf, 999, 5000);
}

void TestChiefRelease::storedWhole_data()
{
    QTest::addColumn<bool>("refuseSecond");
    QTest::newRow("the clock crosses seconds") << false;
    QTest::newRow("the second jury's row refused") << true;
}

// The rows of one release are stored together, with the one time the release
// took, or none of them is.
void TestChiefRelease::storedWhole()
{
    QFETCH(bool, refuseSecond);
    load(3);
    for (int j = 1; j <= 3; ++j)
        judge(j, 4);
    // Every reading of the clock is a second later than the one before.
    qint64 clock = 1800000000900;
    WallClock::setSource([&clock] { return (clock += 1000) - 1000; });
    if (refuseSecond)
        QVERIFY(f.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON wertung WHEN NEW.Gericht = 2 BEGIN SELECT "
                          "RAISE(ABORT, 'jury 2 refused'); END;"));
    invoke("WertungFreigeben");
    WallClock::setSource({});

    if (refuseSecond) {
        QVERIFY(f.db.exec("DROP TRIGGER refuse;"));
        QCOMPARE(stored().size(), 0);
        QCOMPARE(promptsWith(QStringLiteral("Die Wertung der Jury 2 konnte nicht gespeichert werden:<br>jury 2 "
                                            "refused")),
                 1);
        QCOMPARE(prompter->requests().size(), 1);
        // Nothing was stored: the release key stores it now.
        invoke("WertungFreigeben");
        QCOMPARE(stored().size(), 3);
        return;
    }
    const QList<QPair<int, qint64>> rows = stored();
    QCOMPARE(rows.size(), 3);
    for (int j = 1; j <= 3; ++j) {
        QCOMPARE(rows.at(j - 1).second, qint64(1800000000));
        QCOMPARE(qint64(f.view->judgement(j).timeStamp), qint64(1800000000));
    }
}

void TestChiefRelease::unwritablePdf()
{
    load(1);
    judge(1, 4);
    // A folder where the PDF should go: the file cannot be written.
    QVERIFY(QDir().mkpath(QStringLiteral("Wertungen/101.pdf")));
    LogCapture log;
    // Programs that read the folder find the judged sheet before the box is answered.
    bool xmlAtBox = false;
    prompter->setFallback([&xmlAtBox](const PromptRequest &) {
        xmlAtBox = QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml"));
        return PromptAnswer();
    });
    invoke("WertungFreigeben");
    QVERIFY(xmlAtBox);
    QVERIFY(QDir(QStringLiteral("Wertungen/101.pdf")).exists());
    int boxes = 0;
    for (const PromptRequest &r : prompter->requests())
        boxes += r.icon == PromptRequest::Critical ? 1 : 0;
    QCOMPARE(boxes, 1);
    QCOMPARE(log.matching(QStringLiteral("gedruckt")).size(), 1);
    // The judged sheet itself was stored and written.
    QCOMPARE(stored().size(), 1);
    QVERIFY(QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")));
}

void TestChiefRelease::printOnQueue_data()
{
    PrintServer::addQueueRows(true, true);
}

// Releases print on the queue the chief chose: one job each while the queue
// takes jobs. A queue that refuses them or is stopped, or a print service
// that went away after the printer was chosen, prints nothing: the chief
// says so once for the judging, with the service's reason, after the judged
// sheet was written; the release key prints it once the queue takes jobs.
void TestChiefRelease::printOnQueue()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(int, queue);
    QFETCH(QString, reason);
    PrintServer server;
    QVERIFY2(server.start(PrintServer::QueueState(queue)), qPrintable(server.error()));
    load(2);
    PrinterDialog::setDialogRunner([](PrinterWindow *d) {
        PrintService::setQueue(d->printer(), PrintServer::queue());
        return int(QDialog::Accepted);
    });
    auto pdfAgain = qScopeGuard([] {
        PrinterDialog::setDialogRunner([](PrinterWindow *) { return int(QDialog::Rejected); });
        PrintJob::setBeforeHandOver(nullptr);
        PrintJob::setBeforeAnswer(nullptr);
    });
    f.view->setupPrinter(false);
    const auto state = PrintServer::QueueState(queue);
    if (state == PrintServer::RefusedWhilePainted || state == PrintServer::GoneWhilePainted ||
        state == PrintServer::FrozenWhilePainted)
        PrintJob::setBeforeHandOver([&server, state] { QVERIFY(server.changeWhilePainted(state)); });
    if (state == PrintServer::KilledBeforeAnswer)
        PrintJob::setBeforeAnswer([&server, state] { QVERIFY(server.changeWhilePainted(state)); });
    judge(1, 4);
    judge(2, 4);
    settle();
    if (queue == PrintServer::Gone)
        server.stop();
    QStringList xmlAtBox;
    prompter->setFallback([&xmlAtBox](const PromptRequest &) {
        xmlAtBox << (QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")) ? "xml" : "none");
        return PromptAnswer();
    });
    QFile::remove(QStringLiteral("Wertungen/101_gewertet.xml"));
    QFile::remove(QStringLiteral("Wertungen/101.pdf"));
    const LoadGauge gauge;
    QElapsedTimer clock;
    clock.start();
    invoke("WertungFreigeben");
    const qint64 took = clock.elapsed();
    // A service that does not answer holds the chief a few seconds (its
    // limit is 5 s), not minutes.
    const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
    server.setFrozen(false);
    QVERIFY2(over.isEmpty(), qPrintable(over));
    QVERIFY(f.view->isReleased());
    QCOMPARE(stored().size(), 2);
    QVERIFY(f.office->waitFor(5, 1));
    QVERIFY(QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")));
    QVERIFY(!QFile::exists(QStringLiteral("Wertungen/101.pdf")));

    if (queue == PrintServer::Accepting) {
        QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
    } else {
        QCOMPARE(prompter->requests().size(), 1);
        const PromptRequest box = prompter->requests().first();
        QCOMPARE(box.icon, int(PromptRequest::Critical));
        QVERIFY2(box.text.startsWith(QStringLiteral("Der Wertungsbogen konnte nicht gedruckt werden: ")),
                 qPrintable(box.text));
        QVERIFY2(ScriptedPrompter::shownText(box).contains(reason), qPrintable(box.text));
        QCOMPARE(xmlAtBox, QStringList{QStringLiteral("xml")});
        if (server.isRunning())
            QCOMPARE(server.jobDocuments().size(), 0);
        // The queue takes jobs again: the release key prints the sheet, and
        // sends and stores nothing more.
        markSent();
        f.clearLogs();
        PrintJob::setBeforeHandOver(nullptr);
        PrintJob::setBeforeAnswer(nullptr);
        if (queue == PrintServer::Gone || queue == PrintServer::GoneWhilePainted ||
            queue == PrintServer::KilledBeforeAnswer)
            QVERIFY2(server.start(), qPrintable(server.error()));
        else
            QVERIFY2(server.setAccepting(true) && server.setStopped(false), qPrintable(server.error()));
        // Nothing of a killed service's job comes back with it.
        if (queue == PrintServer::KilledBeforeAnswer)
            QCOMPARE(server.settledDocuments(), 0);
        prompter->clear();
        invoke("WertungFreigeben");
        QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
        QCOMPARE(stored().size(), 2);
        markSent();
        const QStringList results = resultsSent({f.jury[0].get(), f.jury[1].get(), f.display.get(), f.office.get()});
        QVERIFY2(results.isEmpty(), qPrintable(results.join(", ")));
    }
    // One job, landscape with the pages of the PDF the chief writes when no
    // printer was chosen.
    const QStringList jobs = server.jobDocuments();
    QCOMPARE(jobs.size(), 1);
    QVERIFY2(pdfText(jobs.first()).contains(QStringLiteral("Muster")), qPrintable(jobs.first()));
    f.view->setupPrinter(true);
    choose(102);
    judge(1, 4, 102);
    judge(2, 4, 102);
    settle();
    prompter->clear();
    invoke("WertungFreigeben");
    const QString pdf = QStringLiteral("Wertungen/%1.pdf").arg(f.sheetRow(102).startNumber);
    QCOMPARE(PrintServer::pagesOf(jobs.first()), PrintServer::pagesOf(pdf));
    QVERIFY2(PrintServer::pagesOf(pdf).join(' ').contains(QStringLiteral("842 x 595")),
             qPrintable(PrintServer::pagesOf(pdf).join(' ')));
    QCOMPARE(server.jobDocuments().size(), 1);
}

void TestChiefRelease::firstPrinter_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("queue chosen at the release") << "queue";
    QTest::newRow("window cancelled at the release") << "cancel";
    QTest::newRow("file chosen at the release") << "file";
    QTest::newRow("service held at the release") << "held";
    QTest::newRow("service held at the printer menu") << "menu";
}

// The chief's first printer, when none was set up yet (the other tests make
// one when they load): the release makes it through the print window, on
// the queue chosen there, or as PDF files when the window is cancelled. A
// service that does not answer, at the release or at the printer menu,
// leaves a window within the limit that lists no queue and names the
// service on its state line; cancelled, the sheet is written as a PDF file.
// Once the service answers, the printer menu offers the queue again.
void TestChiefRelease::firstPrinter()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(QString, how);
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    f.view->setWettID(competition);
    choose(101);
    QStringList states;
    PrinterDialog::setDialogRunner([how, &states](PrinterWindow *d) {
        states << d->findChild<QLabel *>(QStringLiteral("queueState"))->text();
        // A window that lists no queue is cancelled, as the user would.
        if (how == QLatin1String("cancel"))
            return int(QDialog::Rejected);
        if (how == QLatin1String("file"))
            d->chooseQueue(QString());
        else if (!d->chooseQueue(PrintServer::queue()))
            return int(QDialog::Rejected);
        d->accept();
        return d->result();
    });
    // The sheets' files are named by the chief: "Datei (PDF)" asks for none.
    int fileQuestions = 0;
    PrinterDialog::setFileAsker([&fileQuestions](QWidget *, const QString &, const QString &, const QString &) {
        ++fileQuestions;
        return QStringLiteral("unused.pdf");
    });
    auto pdfAgain = qScopeGuard([] {
        PrinterDialog::setDialogRunner([](PrinterWindow *) { return int(QDialog::Rejected); });
        PrinterDialog::setFileAsker({});
    });
    const bool held = how == QLatin1String("held") || how == QLatin1String("menu");
    // Boxes other than the hint that a window closed at once may mean no
    // printer is set up.
    const auto boxes = [this] {
        QStringList texts;
        for (const QString &text : prompter->texts())
            if (!text.startsWith(QStringLiteral("Der Druckerdialog konnte nicht geöffnet werden.")))
                texts << text;
        return texts;
    };
    const auto namedInTheWindow = [&states] {
        return states.size() == 1 && states.first().contains(QStringLiteral("der Druckdienst ist nicht erreichbar (")) &&
               states.first().contains(QStringLiteral("keine Antwort nach 5 s"));
    };
    QElapsedTimer clock;
    LoadGauge gauge;
    if (how == QLatin1String("menu")) {
        QVERIFY(server.setFrozen(true));
        clock.start();
        invoke("setupPrinter");
        const qint64 took = clock.elapsed();
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        server.setFrozen(false);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        QVERIFY2(namedInTheWindow(), qPrintable(states.join('\n')));
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n')));
        // The window was cancelled: the release writes the sheet's file.
    }
    judge(1, 4);
    judge(2, 4);
    settle();
    QFile::remove(QStringLiteral("Wertungen/101.pdf"));
    if (how == QLatin1String("held"))
        QVERIFY(server.setFrozen(true));
    gauge.restart();
    clock.start();
    invoke("WertungFreigeben");
    const qint64 took = clock.elapsed();
    const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
    server.setFrozen(false);
    QVERIFY2(over.isEmpty(), qPrintable(over));
    QVERIFY(f.view->isReleased());
    QCOMPARE(stored().size(), 2);
    if (how == QLatin1String("queue")) {
        QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
        QCOMPARE(server.jobDocuments().size(), 1);
        QVERIFY(!QFile::exists(QStringLiteral("Wertungen/101.pdf")));
        return;
    }
    if (how == QLatin1String("file")) {
        QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
        QCOMPARE(fileQuestions, 0);
        QCOMPARE(server.jobDocuments().size(), 0);
        QVERIFY(pdfText(QStringLiteral("Wertungen/101.pdf")).contains(QStringLiteral("Muster")));
        QVERIFY(!QFile::exists(QStringLiteral("unused.pdf")));
        return;
    }
    // A window closed at once only hints that no printer may be set up.
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('\n')));
    QCOMPARE(server.jobDocuments().size(), 0);
    QVERIFY(QFile::exists(QStringLiteral("Wertungen/101.pdf")));
    if (!held)
        return;
    QVERIFY2(namedInTheWindow(), qPrintable(states.join('\n')));
    // With the service answering, the printer menu offers the queue again.
    prompter->clear();
    invoke("setupPrinter");
    QCOMPARE(states.size(), 2);
    QVERIFY2(states.last().isEmpty(), qPrintable(states.last()));
    QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
}

// The user's default is an instance of the queue with copies of its own,
// set up with the print system's lpoptions: chosen in the chief's first
// print window, it is what "Drucker..." opens on, with its copies, though
// that makes a new window for the printer.
void TestChiefRelease::printerMenuKeepsTheInstance()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    TAVIX_REQUIRE_TOOL("lpoptions");
    // The user's options file, or root's in CUPS_SERVERROOT, in a folder of the test's own.
    QTemporaryDir options;
    QVERIFY(options.isValid());
    const QList<QByteArray> names{"HOME", "CUPS_SERVERROOT"};
    QList<QByteArray> before;
    for (const QByteArray &name : names)
        before << (qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()) : QByteArray());
    auto restore = qScopeGuard([&] {
        for (int i = 0; i < names.size(); ++i) {
            if (before.at(i).isNull())
                qunsetenv(names.at(i).constData());
            else
                qputenv(names.at(i).constData(), before.at(i));
        }
        PrinterDialog::setDialogRunner([](PrinterWindow *) { return int(QDialog::Rejected); });
    });
    for (const char *sub : {"home", "etc"}) {
        QVERIFY(QDir().mkpath(options.filePath(QLatin1String(sub))));
        qputenv(sub == QByteArray("home") ? "HOME" : "CUPS_SERVERROOT",
                QFile::encodeName(options.filePath(QLatin1String(sub))));
    }
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString instance = PrintServer::queue() + QStringLiteral("/zwei");
    QString output;
    QVERIFY2(PrintServer::lpoptions(
                 {QStringLiteral("-p"), instance, QStringLiteral("-o"), QStringLiteral("copies=2")}, &output),
             qPrintable(output));
    QVERIFY2(PrintServer::lpoptions({QStringLiteral("-d"), instance}, &output), qPrintable(output));
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    f.view->setWettID(competition);
    QStringList opened;
    PrinterDialog::setDialogRunner([&opened](PrinterWindow *d) {
        opened << QStringLiteral("%1, %2 copies")
                      .arg(d->chosenEntry())
                      .arg(d->findChild<QSpinBox *>(QStringLiteral("copies"))->value());
        d->accept();
        return d->result();
    });
    // The first print window, then "Drucker...".
    invoke("setupPrinter");
    invoke("setupPrinter");
    const QString shown = instance + QStringLiteral(", 2 copies");
    QCOMPARE(opened, QStringList({shown, shown}));
}

void TestChiefRelease::failedStoreSendsNothing_data()
{
    QTest::addColumn<bool>("locked"); // another connection holds the write lock, else the disk is full
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("storedState");
    for (const bool locked : {false, true}) {
        const char *cause = locked ? "locked, " : "full disk, ";
        QTest::newRow(QByteArray(cause).append("release").constData())
            << locked << QByteArray("WertungFreigeben") << 4;
        QTest::newRow(QByteArray(cause).append("break").constData())
            << locked << QByteArray("WertungAbbruch") << 2;
        QTest::newRow(QByteArray(cause).append("certificate").constData())
            << locked << QByteArray("Attest") << 5;
    }
}

// A judging whose rows cannot be stored is not released: the chief sees why,
// nothing final leaves the chief, nothing is written, and the starter stays
// until the same key stores it; then everything follows once.
void TestChiefRelease::failedStoreSendsNothing()
{
    QFETCH(bool, locked);
    QFETCH(QByteArray, slot);
    QFETCH(int, storedState);
    SmallDisk disk(2 * 1024 * 1024);
    if (!locked) {
        TAVIX_REQUIRE_SMALL_DISK(disk);
        QVERIFY(moveDatabase(disk.filePath(QStringLiteral("Obmann.ldb"))));
    }
    // The view goes first, the database comes back before the disk goes.
    auto back = qScopeGuard([this] {
        f.destroy();
        moveDatabase(QString());
    });
    load(2);
    const bool marks = storedState != 5;
    if (marks) {
        judge(1, 4);
        judge(2, 4);
    }
    settle();
    f.clearLogs();

    sqlite3 *other = nullptr;
    const auto unlock = [&other] {
        if (other) {
            sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
    };
    auto unlockAtEnd = qScopeGuard(unlock);
    if (locked) {
        QCOMPARE(sqlite3_open(f.db.fileName().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        QVERIFY2(disk.fill(), qPrintable(disk.error()));
    }
    invoke(slot.constData());

    const QString reason =
        locked ? QStringLiteral("database is locked") : QStringLiteral("database or disk is full");
    // One box for the refused release, not one per jury.
    QCOMPARE(prompter->requests().size(), 1);
    const PromptRequest box = prompter->requests().first();
    QCOMPARE(box.icon, int(PromptRequest::Critical));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QVERIFY(!f.view->isReleased());
    QCOMPARE(stored().size(), 0);
    QCOMPARE(f.view->judgement(1).State, marks ? 4 : 0);
    QCOMPARE(f.view->judgement(2).State, marks ? 4 : 0);
    QVERIFY(!QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")));
    QVERIFY(!QFile::exists(QStringLiteral("Wertungen/101.pdf")));

    // The starter stays, and so does the program.
    QVERIFY(!f.view->mayClose());
    prompter->clear();
    invoke("wechseln");
    QCOMPARE(f.view->sheetId(), 101);
    QCOMPARE(promptsWith(
                 QStringLiteral("kann nicht gewechselt werden, weil er noch <b>nicht freigegeben</b> ist")),
             1);

    markSent();
    const QStringList results =
        resultsSent({f.jury[0].get(), f.jury[1].get(), f.display.get(), f.office.get()});
    QVERIFY2(results.isEmpty(), qPrintable(results.join(", ")));

    // Room again: the same key stores it, and everything follows once.
    if (locked)
        unlock();
    else
        disk.makeRoom();
    prompter->clear();
    invoke(slot.constData());
    invoke("WertungFreigeben"); // stored already
    const QList<QPair<int, qint64>> rows = stored();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).first, storedState);
    QCOMPARE(rows.at(1).first, storedState);
    QCOMPARE(rows.at(0).second, rows.at(1).second);
    QVERIFY(f.view->isReleased());
    QVERIFY(f.view->mayClose());
    QVERIFY(f.office->waitFor(5, 1));
    markSent();
    QCOMPARE(f.office->count(5, 1), 1);
    QCOMPARE(f.jury[0]->count(2, 2), 1);
    QCOMPARE(f.jury[1]->count(2, 2), 1);
    QVERIFY(QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")));
}

void TestChiefRelease::filesAfterFullFolder_data()
{
    QTest::addColumn<bool>(
        "sameAgain"); // the release key on the same starter, else the next starter's release
    QTest::newRow("next starter") << false;
    QTest::newRow("same starter again") << true;
}

// A working folder that was full at one release: once there is room again,
// the next release writes its sheet whole, and the release key on the
// starter whose files are missing writes them and sends nothing.
void TestChiefRelease::filesAfterFullFolder()
{
    QFETCH(bool, sameAgain);
    SmallDisk disk;
    TAVIX_REQUIRE_SMALL_DISK(disk);
    load(1);
    judge(1, 4);
    QVERIFY(QDir(QStringLiteral("Wertungen")).removeRecursively());
    QVERIFY(QFile::link(disk.path(), QStringLiteral("Wertungen")));
    QVERIFY(disk.fill());
    invoke("WertungFreigeben");
    QVERIFY(f.view->isReleased());
    QCOMPARE(stored().size(), 1);
    QCOMPARE(promptsWith(QStringLiteral("Die Datei <b>Wertungen/101.pdf</b> wurde nicht geschrieben.")), 1);
    QVERIFY(!QFile::exists(QStringLiteral("Wertungen/101_gewertet.xml")));
    QVERIFY(f.office->waitFor(5, 1));
    markSent();
    disk.makeRoom();

    int sheet = 101;
    if (!sameAgain) {
        sheet = 102;
        choose(sheet);
        judge(1, 4, sheet);
    }
    f.clearLogs();
    prompter->clear();
    invoke("WertungFreigeben");
    QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
    const int startNumber = f.sheetRow(sheet).startNumber;
    const QString pdf = QStringLiteral("Wertungen/%1.pdf").arg(startNumber);
    QVERIFY(QFileInfo(pdf).size() > 0);
    const QString printed = pdfText(pdf);
    QVERIFY2(printed.contains(QStringLiteral("Muster")), qPrintable(printed.left(400)));
    XmlImport reader(QStringLiteral("Wertungen/%1_gewertet.xml").arg(startNumber));
    QVERIFY(reader.import());
    markSent();
    if (!sameAgain) {
        QCOMPARE(f.office->count(5, 1), 1);
        return;
    }
    QCOMPARE(stored().size(), 1);
    const QStringList results = resultsSent({f.jury[0].get(), f.display.get(), f.office.get()});
    QVERIFY2(results.isEmpty(), qPrintable(results.join(", ")));
    // Written now, they are not written again.
    QVERIFY(QFile::remove(pdf));
    LogCapture log;
    invoke("WertungFreigeben");
    QCOMPARE(log.matching(QStringLiteral("is stored already")).size(), 1);
    QVERIFY(!QFile::exists(pdf));
}

void TestChiefRelease::printAfterFullTempFolder_data()
{
    QTest::addColumn<qint64>("left"); // bytes left free in the temporary folder; -1: read-only
    QTest::newRow("nearly full") << qint64(16 * 1024);
    QTest::newRow("full") << qint64(0);
    QTest::newRow("read-only") << qint64(-1);
}

// A temporary folder without room for a sheet's pages: the chief names the
// folder and the system's error in one box, nothing goes to the queue and
// the sheet is not printed; once there is room, the release key prints it
// on the same printer.
void TestChiefRelease::printAfterFullTempFolder()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(qint64, left);
    SmallDisk disk;
    TAVIX_REQUIRE_SMALL_DISK(disk);
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    load(1);
    PrinterDialog::setDialogRunner([](PrinterWindow *d) {
        PrintService::setQueue(d->printer(), PrintServer::queue());
        return int(QDialog::Accepted);
    });
    const QByteArray tmp = qgetenv("TMPDIR");
    auto restore = qScopeGuard([tmp] {
        PrinterDialog::setDialogRunner([](PrinterWindow *) { return int(QDialog::Rejected); });
        qputenv("TMPDIR", tmp);
    });
    f.view->setupPrinter(false);
    judge(1, 4);
    settle();
    qputenv("TMPDIR", disk.path().toLocal8Bit());
    if (left < 0)
        QVERIFY2(disk.setReadOnly(true), qPrintable(disk.error()));
    else
        QVERIFY2(disk.fillLeaving(left), qPrintable(disk.error()));
    prompter->clear();
    invoke("WertungFreigeben");
    QVERIFY(f.view->isReleased());
    QCOMPARE(prompter->requests().size(), 1);
    const QString text = ScriptedPrompter::shownText(prompter->requests().first());
    QVERIFY2(text.startsWith(QStringLiteral("Der Wertungsbogen konnte nicht gedruckt werden: die Seiten lassen "
                                            "sich im temporären Ordner %1 nicht schreiben (")
                                 .arg(disk.path())),
             qPrintable(text));
    QVERIFY2(text.contains(left < 0 ? QStringLiteral("Read-only file system") : QStringLiteral("No space left on device")),
             qPrintable(text));
    QCOMPARE(server.jobDocuments().size(), 0);
    // Nothing of the job stays in the folder.
    disk.setReadOnly(false);
    disk.makeRoom();
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());

    markSent();
    prompter->clear();
    invoke("WertungFreigeben");
    QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
    const QStringList jobs = server.jobDocuments();
    QCOMPARE(jobs.size(), 1);
    QVERIFY2(pdfText(jobs.first()).contains(QStringLiteral("Muster")), qPrintable(jobs.first()));
}

void TestChiefRelease::commands()
{
    load(2);
    // Finish: every counted jury.
    invoke("abschliessen");
    QVERIFY(f.jury[0]->waitFor(4, 6));
    QVERIFY(f.jury[1]->waitFor(4, 6));
    settle();
    QCOMPARE(f.jury[2]->count(4, 6), 0);

    // Correction: only the jury named by the action.
    QAction correct(nullptr);
    correct.setData(2);
    QVERIFY(QMetaObject::invokeMethod(f.view, "Korrigieren", Q_ARG(QAction *, &correct)));
    QVERIFY(f.jury[1]->waitFor(4, 5));
    settle();
    QCOMPARE(f.jury[0]->count(4, 5), 0);

    // A clock stop goes to juries, display and office, then the light turns red.
    f.clearLogs();
    TavixClock *clock = f.view->findChild<TavixClock *>();
    QVERIFY(clock);
    clock->start(0);
    clock->stop();
    QVERIFY(f.display->waitFor(2, 3));
    settle();
    for (ProtocolPeer *peer : {f.jury[0].get(), f.jury[1].get(), f.display.get(), f.office.get()})
        QVERIFY2(ProtocolPeer::inOrder(peer->kinds(), {"1/1", "1/2", "2/3"}), qPrintable(peer->kinds().join(' ')));
    QCOMPARE(quint8(f.display->messages(2, 3).last().body().at(0)), quint8(1));
    QVERIFY(f.view->isRed());

    // Once released, no correction is sent.
    judge(1, 4);
    judge(2, 4);
    invoke("WertungFreigeben");
    settle();
    f.clearLogs();
    QVERIFY(QMetaObject::invokeMethod(f.view, "Korrigieren", Q_ARG(QAction *, &correct)));
    invoke("abschliessen"); // a later message as the mark that all was sent
    QVERIFY(f.jury[1]->waitFor(4, 6));
    QCOMPARE(f.jury[1]->count(4, 5), 0);
}

void TestChiefRelease::categoryListWithoutOffice()
{
    f.office.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!f.chiefIo->isAppPresent(TavixAddress(AppBuero, 0, 0)), 10000);
    load(1);
    judge(1, 4);
    invoke("WertungFreigeben");
    QVERIFY2(f.display->waitFor(2, 4), qPrintable(f.display->kinds().join(' ')));
    QVERIFY2(ProtocolPeer::inOrder(f.display->kinds(), {"2/2", "2/5", "2/4"}), qPrintable(f.display->kinds().join(' ')));
}

TAVIX_TEST_MAIN(TestChiefRelease)
#include "tst_chiefrelease.moc"
