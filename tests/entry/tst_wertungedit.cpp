#include "accompetitordata.h"
#include "accompetitorsheet.h"
#include "autodeletelist.h"
#include "defaultcompetition.h"
#include "delayingproxy.h"
#include "heldwritelock.h"
#include "hostileprintservice.h"
#include "loadgauge.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "monotonicclock.h"
#include "ownprintuser.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printjob.h"
#include "printserver.h"
#include "printservice.h"
#include "queuechoice.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "smalldisk.h"
#include "tavixclock.h"
#include "testenv.h"
#include "wertungedit.h"
#include "wertungkeymap.h"
#include "wertungtable.h"
#include "wettkampfdb.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sqlite3.h>

#include <memory>

namespace {

// Exercises 1001a (7.8 points, tactical rows 1.0 and 1.6), 1002a and 1003a
// (3.35 each) and 1004a (1.0); edition 2010.
const char *ruleBookSql = R"(
CREATE TABLE Descriptor ( magic INTEGER, version VARCHAR(128), rdPasswd VARCHAR(16), wrPasswd VARCHAR(16) );
INSERT INTO Descriptor VALUES ( 640925, '2010-01-01', '', '' );
CREATE TABLE uebungen ( Nr VARCHAR(8), Text VARCHAR(128), Ziffer REAL );
INSERT INTO uebungen VALUES ( '1001a', 'Reitsitz', 7.8 ), ( '1002a', 'Damensitz', 3.35 ),
  ( '1003a', 'Seitsitz', 3.35 ), ( '1004a', 'Standsitz', 1.0 );
CREATE TABLE taktisch ( Nr VARCHAR(8), anzahl INTEGER, Ziffer REAL );
INSERT INTO taktisch VALUES ( '1001a', 2, 1.6 ), ( '1001a', 1, 1.0 );
)";

QList<Wertung_t> judgementsOf(const QSignalSpy &spy)
{
    QList<Wertung_t> list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).value<Wertung_t>();
    return list;
}

} // namespace

class TestWertungEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void executionMarks();
    void difficulty_data();
    void difficulty();
    void rowRanges();
    void tacticalSteps();
    void stepsAndFinish();
    void closingByKeys_data();
    void closingByKeys();
    void refusals();
    void receivedJudgement();
    void releaseAndReopen();
    void namesAndClock();
    void storage();
    void failedStore();
    void receivedCompetition_data();
    void receivedCompetition();
    void networkJudgement_data();
    void networkJudgement();
    void refusedJudgementWaits();
    void clearedDatabase();
    void print_data();
    void print();
    void printOnQueue_data();
    void printOnQueue();
    void printFailsOnService_data();
    void printFailsOnService();
    void printHeldAtARandomMoment();
    void printOverASlowService_data();
    void printOverASlowService();
    void failureBoxReadsAsWritten();
    void printWindowOffersLastChoice();

private:
    int registration(const QString &name, const QStringList &codes, int startNumber);
    void selectRow(int row) { panel->table()->selectRow(row); }

    QTemporaryDir dir;
    WettkampfDB db;
    ReglementDB ruleBook;
    int sheetId = 0;
    int pairSheet = 0;
    int dbFiles = 0;
    QWidget *host = nullptr;
    WertungEdit *panel = nullptr;
};

namespace {

// The text of a PDF file.
QString pdfText(const QString &pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace

int TestWertungEdit::registration(const QString &name, const QStringList &codes, int startNumber)
{
    Club club;
    club.setName(QStringLiteral("RV Muster"));
    const int clubId = db.insertVerein(club);
    Athlete a;
    a.setVorname(QStringLiteral("Eva"));
    a.setNachname(QStringLiteral("Muster"));
    a.verein = clubId;
    a.gender = 2;
    a.birthDate = QDate(2000, 1, 1);
    a.attributes = Athlete::Sportler;
    const int athlete = db.insertAthlete(a);
    ACCompetitorData r;
    r.setDisci(1, true);
    r.setAthlete(0, athlete);
    for (int i = 0; i < codes.size(); ++i)
        r.setFigure(i, codes.at(i));
    r.setName(name);
    r.startNumber = startNumber;
    return db.insertStarter(r);
}

void TestWertungEdit::initTestCase()
{
    qRegisterMetaType<Wertung_t>();
    QVERIFY(dir.isValid());
    sqlite3 *file = nullptr;
    QCOMPARE(sqlite3_open(dir.filePath("Reglement.ldb").toUtf8().constData(), &file), SQLITE_OK);
    QCOMPARE(sqlite3_exec(file, ruleBookSql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(file);
    QVERIFY(ruleBook.open(dir.filePath("Reglement.ldb"), true));
}

void TestWertungEdit::init()
{
    QVERIFY(db.open(dir.filePath(QStringLiteral("Station%1.ldb").arg(++dbFiles)), false));
    sheetId = registration(QStringLiteral("<b>X</b>"), {"1001a", "1002a", "1003a", "", "1004a"}, 104);
    QVERIFY(sheetId > 0);
    host = new QWidget;
    panel = new WertungEdit(host, host, &db, &ruleBook, sheetId, 104, 2, 0);
}

void TestWertungEdit::cleanup()
{
    delete host;
    host = nullptr;
    panel = nullptr;
    db.close();
    DefaultCompetition::clearDate();
    PrinterDialog::setDialogRunner({});
    PrinterDialog::setFileAsker({});
    PrintJob::setBeforeHandOver(nullptr);
    MonotonicClock::setSource({});
}

void TestWertungEdit::executionMarks()
{
    QCOMPARE(panel->state(), 0);
    QCOMPARE(db.count("wertung"), 0);
    QSignalSpy changed(panel, &WertungEdit::Wertung);
    selectRow(3);
    QTest::keyClick(host, Qt::Key_Q); // through the key legend
    QCOMPARE(panel->getJudgement().AbzugAusf, 20);
    QCOMPARE(panel->state(), 1);
    QCOMPARE(db.count("wertung"), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(1).toInt(), 3);
    QCOMPARE(judgementsOf(changed).at(0).AbzugAusf, 20);
    QCOMPARE(judgementsOf(changed).at(0).Gericht, 2);
    const int id = panel->getJudgement().ID;
    QVERIFY(id > 0);
    QCOMPARE(panel->table()->item(3, 5)->text(), QStringLiteral("1"));

    QTest::keyClick(host, Qt::Key_Q, Qt::ShiftModifier); // taken back
    QCOMPARE(panel->getJudgement().AbzugAusf, 0);
    QCOMPARE(panel->state(), 1);
    QCOMPARE(db.count("wertung"), 1);
    ACJudgementData stored;
    QVERIFY(db.getJudgementById(stored, id));
    QCOMPARE(stored.AbzugAusf, 0);
    QCOMPARE(stored.State, 1);
    // Nothing to take back: no recomputation.
    panel->stepX(false);
    QCOMPARE(changed.count(), 2);
    // W 50, S 100, O 200, and X on row 31 counts.
    panel->stepWelle(true);
    panel->stepStrich(true);
    panel->stepKreis(true);
    selectRow(31);
    panel->stepX(true);
    QCOMPARE(panel->getJudgement().AbzugAusf, 370);
    QCOMPARE(panel->getJudgement().marks.at(31).X, uint8_t(1));
}

void TestWertungEdit::difficulty_data()
{
    QTest::addColumn<QList<int>>("rowsWithP");
    QTest::addColumn<int>("percentSteps");
    QTest::addColumn<int>("tacticalSteps");
    QTest::addColumn<int>("deduction");
    QTest::newRow("7.8 points at 50 %") << QList<int>{1} << 2 << 0 << 390;
    QTest::newRow("7.8 points and 60 tactical at 50 %") << QList<int>{1} << 2 << 1 << 420;
    QTest::newRow("two of 3.35 at 10 %, each truncated") << QList<int>{2, 3} << 1 << 0 << 66;
    QTest::newRow("100 %") << QList<int>{5} << 3 << 0 << 100;
}

void TestWertungEdit::difficulty()
{
    QFETCH(QList<int>, rowsWithP);
    QFETCH(int, percentSteps);
    QFETCH(int, tacticalSteps);
    QFETCH(int, deduction);
    for (int row : rowsWithP) {
        selectRow(row);
        for (int i = 0; i < tacticalSteps; ++i)
            panel->stepTaktisch(true);
        for (int i = 0; i < percentSteps; ++i)
            panel->stepProzent(true);
    }
    QCOMPARE(panel->getJudgement().AbzugSchw, deduction);
    QCOMPARE(panel->state(), 1);
    // Beyond 100 % nothing changes.
    panel->stepProzent(true);
    panel->stepProzent(true);
    panel->stepProzent(true);
    QCOMPARE(panel->getJudgement().marks.at(rowsWithP.last()).P, uint8_t(100));
}

void TestWertungEdit::rowRanges()
{
    QSignalSpy changed(panel, &WertungEdit::Wertung);
    LogCapture log;
    selectRow(0);
    panel->stepProzent(true);
    panel->stepTaktisch(true);
    selectRow(31);
    panel->stepProzent(true);
    QVERIFY(log.contains("WertungEdit::stepProzent idx out-of-rnage: 0"));
    QVERIFY(log.contains("WertungEdit::stepTaktisch idx out-of-rnage: -1"));
    QVERIFY(log.contains("WertungEdit::stepProzent idx out-of-rnage: 31"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(panel->state(), 0);
    // No tactical rows for 1002a.
    selectRow(2);
    panel->stepTaktisch(true);
    QCOMPARE(changed.count(), 0);
    // Up on row 0: nothing.
    QSignalSpy moved(panel, &WertungEdit::currentUebung);
    selectRow(0);
    panel->stepUebung(false);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(panel->table()->currentRow(), 0);
}

void TestWertungEdit::tacticalSteps()
{
    selectRow(1);
    panel->stepTaktisch(true);
    QCOMPARE(int(panel->getJudgement().marks.at(1).T), 1);
    QCOMPARE(int(panel->getJudgement().marks.at(1).tacticalPoints), 60);
    QCOMPARE(panel->state(), 1);
    panel->stepTaktisch(true); // only two rows: count 1 is the last
    QCOMPARE(int(panel->getJudgement().marks.at(1).T), 1);
    QCOMPARE(panel->table()->item(1, 3)->text(), QStringLiteral("+1"));
    panel->stepTaktisch(false);
    QCOMPARE(int(panel->getJudgement().marks.at(1).T), 0);
    QCOMPARE(int(panel->getJudgement().marks.at(1).tacticalPoints), 0);
    QCOMPARE(panel->state(), 1);
}

void TestWertungEdit::stepsAndFinish()
{
    QSignalSpy moved(panel, &WertungEdit::currentUebung);
    QSignalSpy final(panel, &WertungEdit::fullWertung);
    selectRow(0);
    for (int i = 0; i < 4; ++i)
        panel->stepUebung(true);
    QCOMPARE(moved.count(), 4);
    QCOMPARE(moved.at(3).at(0).toInt(), 5); // the empty place 4 is skipped
    panel->stepX(true);
    panel->abschliessen(); // state 1: nothing
    QCOMPARE(panel->state(), 1);
    panel->stepUebung(true);
    QCOMPARE(moved.last().at(0).toInt(), 31);
    QCOMPARE(panel->table()->currentRow(), 31);
    QCOMPARE(moved.count(), 5);
    panel->clock()->start(75);
    panel->stepUebung(true); // complete: no signal
    QCOMPARE(moved.count(), 5);
    QCOMPARE(panel->state(), 3);
    QVERIFY(panel->getJudgement().times.total >= 75);
    QCOMPARE(panel->keymap()->hintText(), QString::fromUtf8("Zum Abschließen '->' drücken"));
    QTest::keyClick(host, Qt::Key_Right);
    QCOMPARE(panel->state(), 4);
    QVERIFY(!panel->clock()->isRunning());
    QCOMPARE(final.count(), 1);
    QCOMPARE(judgementsOf(final).at(0).State, 4);
    QVERIFY(panel->printButton()->isEnabled());
    QVERIFY(!panel->keymap()->isEnabled());
    // Up steps back over the gap.
    selectRow(5);
    panel->stepUebung(false);
    QCOMPARE(panel->table()->currentRow(), 3);
}

// A jury closes its sheet with the keys alone, as the README tells it: the
// map's mark keys (with its modifier one back), Down past the last exercise
// to the end row, Down once more, then the map's finish key.
void TestWertungEdit::closingByKeys_data()
{
    QTest::addColumn<int>("map");
    QTest::addColumn<int>("xKey");
    QTest::addColumn<int>("backModifier");
    QTest::addColumn<int>("finishKey");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Tavix") << int(KeymapTavix) << int(Qt::Key_Q) << int(Qt::ShiftModifier) << int(Qt::Key_Right)
                           << QString::fromUtf8("Zum Abschließen '->' drücken");
    QTest::newRow("Dovrin") << int(KeymapDovrin) << int(Qt::Key_F6) << int(Qt::ControlModifier) << int(Qt::Key_F1)
                            << QString::fromUtf8("Zum Abschließen 'F1' drücken");
}

void TestWertungEdit::closingByKeys()
{
    QFETCH(int, map);
    QFETCH(int, xKey);
    QFETCH(int, backModifier);
    QFETCH(int, finishKey);
    QFETCH(QString, hint);
    panel->keymap()->setKeymap(KeymapType(map));
    QSignalSpy final(panel, &WertungEdit::fullWertung);
    QTest::keyClick(host, Qt::Key_Down);
    QTest::keyClick(host, Qt::Key(xKey));
    QTest::keyClick(host, Qt::Key(xKey));
    QCOMPARE(panel->getJudgement().AbzugAusf, 40);
    QTest::keyClick(host, Qt::Key(xKey), Qt::KeyboardModifiers(backModifier));
    QCOMPARE(panel->getJudgement().AbzugAusf, 20);
    // The finish key does nothing before the end row.
    QTest::keyClick(host, Qt::Key(finishKey));
    QCOMPARE(panel->state(), 1);
    int downs = 0;
    while (panel->table()->currentRow() != 31 && downs < 40) {
        QTest::keyClick(host, Qt::Key_Down);
        ++downs;
    }
    QCOMPARE(panel->table()->currentRow(), 31);
    QVERIFY(panel->keymap()->hintText().isEmpty());
    QTest::keyClick(host, Qt::Key_Down);
    QCOMPARE(panel->state(), 3);
    QCOMPARE(panel->keymap()->hintText(), hint);
    QTest::keyClick(host, Qt::Key(finishKey));
    QCOMPARE(panel->state(), 4);
    QCOMPARE(final.count(), 1);
    QCOMPARE(panel->keymap()->hintText(), QString::fromUtf8("Wertungsbogen ist abgeschlossen"));
    // Closed: the keys change nothing.
    QTest::keyClick(host, Qt::Key(xKey));
    QCOMPARE(panel->getJudgement().AbzugAusf, 20);
}

void TestWertungEdit::refusals()
{
    selectRow(2);
    panel->stepX(true);
    const int other = registration(QStringLiteral("Andere"), {"1004a"}, 105);
    LogCapture log;
    QVERIFY(!panel->setWb(other, 105));
    QVERIFY(log.contains("WertungEdit::setCompetitorData --> is Edited!"));
    QCOMPARE(panel->getJudgement().WbID, sheetId);
    QCOMPARE(panel->getJudgement().marks.at(2).X, uint8_t(1));
    QCOMPARE(panel->headerText(0), QStringLiteral("104"));
}

void TestWertungEdit::receivedJudgement()
{
    QSignalSpy final(panel, &WertungEdit::fullWertung);
    Wertung_t other;
    other.Startnummer = 999;
    other.State = 2;
    other.exercises[0].X = 5;
    panel->setWertung(other);
    QCOMPARE(final.count(), 1);
    QCOMPARE(judgementsOf(final).at(0).Startnummer, 104);
    QCOMPARE(panel->state(), 0);
    QCOMPARE(int(panel->getJudgement().marks.at(1).X), 0);

    ACJudgementData same;
    same.Startnummer = 104;
    same.State = 5;
    same.Gericht = 2;
    same.marks[4].X = 2;
    panel->setJudgement(same);
    QCOMPARE(panel->state(), 5);
    QCOMPARE(panel->getJudgement().WbID, sheetId);
    QCOMPARE(panel->getJudgement().AbzugAusf, 40);
    QCOMPARE(panel->table()->item(4, 5)->text(), QStringLiteral("2"));
    QCOMPARE(db.count("wertung"), 0); // taken, not stored
}

void TestWertungEdit::releaseAndReopen()
{
    panel->setFreigegeben(true);
    QCOMPARE(panel->releaseText(), QStringLiteral("Wertung freigegeben"));
    QCOMPARE(panel->state(), 4);
    QSignalSpy changed(panel, &WertungEdit::Wertung);
    panel->freigeben();
    QCOMPARE(panel->state(), 3);
    QCOMPARE(changed.count(), 1);
    panel->setFreigegeben(false);
    QVERIFY(panel->releaseText().isEmpty());
    QCOMPARE(panel->state(), 3);
    QSignalSpy final(panel, &WertungEdit::fullWertung);
    panel->statusRequest();
    QCOMPARE(final.count(), 1);
    panel->setAmpel(true);
    QVERIFY(panel->startNumberLabel()->styleSheet().contains("#Ff4040"));
    panel->setAmpel(false);
    QVERIFY(panel->startNumberLabel()->styleSheet().contains("#00E900"));
}

void TestWertungEdit::namesAndClock()
{
    // Record texts are shown as text.
    QCOMPARE(panel->headerText(1), QStringLiteral("<b>X</b>"));
    QLabel *nameLabel = nullptr;
    for (QLabel *label : panel->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("<b>X</b>"))
            nameLabel = label;
    QVERIFY(nameLabel);
    QCOMPARE(nameLabel->textFormat(), Qt::PlainText);

    panel->setKampfrichter("Ansager A", "", "Obmann O");
    QCOMPARE(panel->getJudgement().Ansager, QStringLiteral("Ansager A"));
    QVERIFY(panel->getJudgement().Schreiber.isEmpty());
    QCOMPARE(panel->getJudgement().Obmann, QStringLiteral("Obmann O"));
    selectRow(1);
    panel->stepX(true);
    panel->setKampfrichter("Neu", "Schreiber S", "Anderer");
    QCOMPARE(panel->announcerName(), QStringLiteral("Neu"));
    QCOMPARE(panel->writerName(), QStringLiteral("Schreiber S"));
    QCOMPARE(panel->getJudgement().Ansager, QStringLiteral("Ansager A"));
    QVERIFY(panel->getJudgement().Schreiber.isEmpty());

    LogCapture log;
    selectRow(3);
    panel->minute(2);
    QCOMPARE(int(panel->getJudgement().times.m2), 3);
    QVERIFY(log.contains(QString::fromUtf8("Min=2  Übung (Lfd) =3")));
    panel->table()->setCellText(4, 5, "1");
    panel->Achtung();
    QCOMPARE(panel->table()->item(4, 5)->background().color().name(), QStringLiteral("#ffff00"));
    panel->minute(5);
    QCOMPARE(panel->table()->item(4, 5)->background().color().name(), QStringLiteral("#ffb8b8"));
    QCOMPARE(panel->table()->item(4, 0)->background().color().name(), QStringLiteral("#d3d3d3"));
}

void TestWertungEdit::storage()
{
    selectRow(1);
    panel->stepX(true);
    panel->stepX(true);
    const int id = panel->getJudgement().ID;
    // A new sheet cannot be taken while running; a stored judgement after
    // the entry is complete opens in state 4 with its marks.
    panel->setState(4);
    QVERIFY(panel->setWb(0, 104, id));
    QCOMPARE(panel->state(), 4);
    QCOMPARE(panel->getJudgement().WbID, sheetId);
    QCOMPARE(int(panel->getJudgement().marks.at(1).X), 2);
    QCOMPARE(panel->table()->item(1, 5)->text(), QStringLiteral("2"));
    QVERIFY(!panel->keymap()->isEnabled());
    // Another sheet without judgement: state 0, nothing stored.
    const int other = registration(QStringLiteral("Andere"), {"1004a"}, 105);
    QVERIFY(panel->setWb(other, 105));
    QCOMPARE(panel->state(), 0);
    QCOMPARE(panel->headerText(0), QStringLiteral("105"));
    QCOMPARE(panel->getJudgement().Gericht, 2);
    QCOMPARE(db.count("wertung"), 1);
}

void TestWertungEdit::failedStore()
{
    QVERIFY(db.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON wertung BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    QVERIFY(db.exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON wertung BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    QSignalSpy changed(panel, &WertungEdit::Wertung);
    LogCapture log;
    selectRow(2);
    panel->stepX(true);
    QCOMPARE(log.countStartingWith("updateWertung failed "), 1);
    QVERIFY(log.matching("updateWertung failed ").first().contains("gesperrt"));
    QCOMPARE(panel->getJudgement().AbzugAusf, 20);
    QCOMPARE(panel->state(), 1);
    QCOMPARE(changed.count(), 1);
    panel->stepX(true);
    QCOMPARE(panel->getJudgement().AbzugAusf, 40);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(db.count("wertung"), 0);
}

// A competition that another program's lock keeps out of the database when
// it arrives: the judgement that takes it is stored under its copy's id once
// the copy is stored, and not before; a judgement that runs under the
// competition before keeps that one.
void TestWertungEdit::receivedCompetition_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("arrives before the first mark") << false;
    QTest::newRow("arrives while the judgement runs") << true;
}

void TestWertungEdit::receivedCompetition()
{
    QFETCH(bool, running);
    Competition before;
    before.Name = QStringLiteral("Pokal");
    before.Datum = QDate(2026, 5, 9);
    before.Ort = QStringLiteral("Halle");
    QVERIFY(panel->setWettkampf(before));
    const int first = panel->receivedWettkampf().record().ID;
    QVERIFY(first > 0);
    selectRow(1);
    if (running)
        panel->stepX(true);
    Competition next = before;
    next.Name = QStringLiteral("Meisterschaft");
    next.Datum = QDate(2026, 6, 13);
    QSignalSpy failed(panel, &WertungEdit::storeFailed);
    QSignalSpy sent(panel, &WertungEdit::Wertung);
    {
        HeldWriteLock lock(db.fileName(), 60000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        QVERIFY(!panel->setWettkampf(next));
        QCOMPARE(DefaultCompetition::get().Name, next.Name); // what a printed sheet names
        panel->stepX(true);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("database is locked"));
        // The record the chief gets names no competition while the copy
        // waits, the one it runs under otherwise.
        QCOMPARE(sent.count(), 1);
        QCOMPARE(judgementsOf(sent).at(0).WettID, running ? first : 0);
    }
    panel->stepX(true);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!panel->receivedWettkampf().isWaiting());
    const int second = panel->receivedWettkampf().record().ID;
    QVERIFY(second > first);
    QCOMPARE(db.count("wettkampf"), 2);
    QCOMPARE(db.count("wertung"), 1);
    ACJudgementData stored;
    QVERIFY(db.getJudgementById(stored, panel->getJudgement().ID));
    QCOMPARE(stored.WettID, running ? first : second);
    QCOMPARE(int(stored.marks.at(1).X), running ? 3 : 2);
    // The next sheet is judged under the new competition.
    panel->setState(4);
    QVERIFY(panel->setWb(sheetId, 104));
    QCOMPARE(panel->getJudgement().WettID, second);
}

// A judgement from the chief judge carries marks and state only: the panel
// keeps its own jury number, the competition it judges (stored under its
// copy's id, also when the copy had to wait, never under the chief's id)
// and the names it shows.
void TestWertungEdit::networkJudgement_data()
{
    QTest::addColumn<bool>("copyWaits");
    QTest::newRow("copy stored") << false;
    QTest::newRow("copy waits for a lock") << true;
}

void TestWertungEdit::networkJudgement()
{
    QFETCH(bool, copyWaits);
    Competition sent;
    sent.ID = 7; // the chief's id
    sent.Name = QStringLiteral("Pokal");
    sent.Datum = QDate(2026, 5, 9);
    sent.Ort = QStringLiteral("Halle");
    panel->setKampfrichter("Ansager A", "Schreiber S", "Obmann O");
    std::unique_ptr<HeldWriteLock> lock;
    if (copyWaits) {
        lock = std::make_unique<HeldWriteLock>(db.fileName(), 60000);
        QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
    }
    QCOMPARE(panel->setWettkampf(sent), !copyWaits);

    Wertung_t w;
    w.Startnummer = 104;
    w.State = 1;
    w.exercises[0].X = 1;
    panel->setWertung(w);
    QCOMPARE(panel->state(), 1);
    QCOMPARE(panel->getJudgement().Gericht, 2);
    selectRow(1);
    panel->stepX(true);
    QCOMPARE(db.count("wertung"), 0 + (copyWaits ? 0 : 1));
    lock.reset();
    panel->stepX(true);

    QuonDBList<Competition> competitions;
    QVERIFY(db.getCompetitions(competitions));
    QCOMPARE(competitions.size(), 1);
    ACJudgementData stored;
    QVERIFY(db.getJudgementById(stored, panel->getJudgement().ID));
    QCOMPARE(stored.WettID, competitions.first().ID);
    QCOMPARE(stored.Gericht, 2);
    QCOMPARE(stored.WbID, sheetId);
    QCOMPARE(int(stored.marks.at(1).X), 3);
    QCOMPARE(stored.Ansager, QStringLiteral("Ansager A"));
    QCOMPARE(stored.Schreiber, QStringLiteral("Schreiber S"));
    QCOMPARE(stored.Obmann, QStringLiteral("Obmann O"));
}

// The database refuses the judgement: it waits, the panel moves on to the
// next sheet, and the refused judgement is stored, as it was last, before
// the next one once the database takes stores again, by the retry or by the
// next store, whichever comes first.
void TestWertungEdit::refusedJudgementWaits()
{
    const int other = registration(QStringLiteral("Andere"), {"1004a"}, 105);
    QSignalSpy failed(panel, &WertungEdit::storeFailed);
    QSignalSpy storedAll(panel, &WertungEdit::judgementStored);
    auto lock = std::make_unique<HeldWriteLock>(db.fileName(), 60000);
    QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
    selectRow(1);
    panel->stepX(true);
    panel->stepX(true);
    panel->setState(4);
    QVERIFY(panel->hasUnstoredJudgement());
    QCOMPARE(failed.count(), 2);
    QVERIFY(panel->setWb(other, 105));
    QVERIFY(panel->hasUnstoredJudgement());
    QVERIFY(!panel->storeWaiting());
    QCOMPARE(failed.count(), 3);
    QCOMPARE(storedAll.count(), 0);
    lock.reset();

    QVERIFY(panel->storeWaiting());
    QVERIFY(!panel->hasUnstoredJudgement());
    QCOMPARE(storedAll.count(), 1);
    QCOMPARE(db.count("wertung"), 1);
    AutoDeleteList<Wertung_t> rows;
    rows.setAutoDelete(true);
    QVERIFY(db.getWertung(rows));
    QCOMPARE(rows.first()->WbID, sheetId);
    QCOMPARE(rows.first()->State, 4);
    QCOMPARE(int(rows.first()->exercises[0].X), 2);
    // Nothing waits: a retry stores nothing and reports nothing.
    QVERIFY(panel->storeWaiting());
    QCOMPARE(storedAll.count(), 1);
    QCOMPARE(failed.count(), 3);
}

// The station's judgements and competitions were deleted: the received
// competition is stored again at once, and the next judgement goes under
// the new copy, never under the deleted row's id.
void TestWertungEdit::clearedDatabase()
{
    Competition sent;
    sent.Name = QStringLiteral("Pokal");
    sent.Datum = QDate(2026, 5, 9);
    QVERIFY(panel->setWettkampf(sent));
    selectRow(1);
    panel->stepX(true);
    QCOMPARE(db.count("wertung"), 1);
    QVERIFY(db.clearJudging(false).isEmpty());
    QCOMPARE(db.count("wettkampf"), 0);
    // A competition of someone else takes the freed id first.
    Competition foreign;
    foreign.Name = QStringLiteral("Fremd");
    foreign.Datum = QDate(2026, 1, 1);
    QVERIFY(db.insertCompetition(foreign) > 0);

    QVERIFY(panel->databaseCleared());
    QVERIFY(!panel->receivedWettkampf().isWaiting());
    const int copy = panel->receivedWettkampf().record().ID;
    Competition stored;
    QVERIFY(db.getCompetition(stored, copy));
    QCOMPARE(stored.Name, sent.Name);
    panel->setState(4);
    const int other = registration(QStringLiteral("Andere"), {"1004a"}, 105);
    QVERIFY(panel->setWb(other, 105));
    selectRow(1);
    panel->stepX(true);
    ACJudgementData judged;
    QVERIFY(db.getJudgementById(judged, panel->getJudgement().ID));
    QCOMPARE(judged.WettID, copy);
}

void TestWertungEdit::print_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QString>("failure"); // the box that tells the jury, if any
    const QString notStarted = QStringLiteral("Der Wertungsbogen konnte nicht gedruckt werden: der Drucker lässt "
                                              "sich nicht starten.");
    QTest::newRow("open") << 0 << true << "sheet.pdf" << false << QString();
    QTest::newRow("entered") << 1 << true << "sheet.pdf" << false << QString();
    QTest::newRow("complete") << 3 << true << "sheet.pdf" << false << QString();
    QTest::newRow("interrupted") << 2 << true << "sheet.pdf" << true << QString();
    QTest::newRow("final") << 4 << true << "sheet.pdf" << true << QString();
    QTest::newRow("cancelled") << 4 << false << "sheet.pdf" << false << QString();
    QTest::newRow("unwritable") << 4 << true << "missing/folder/sheet.pdf" << false << notStarted;
}

void TestWertungEdit::print()
{
    QFETCH(int, state);
    QFETCH(bool, accept);
    QFETCH(QString, file);
    QFETCH(bool, printed);
    QFETCH(QString, failure);
    const QString pdf = dir.filePath(file);
    QFile::remove(pdf);
    qint64 now = 0;
    MonotonicClock::setSource([&now] { return now; });
    int choices = 0;
    PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
        ++choices;
        now += 1000; // the user took a while: no "no printer" hint
        d->printer()->setOutputFileName(pdf);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    PrinterDialog::setFileAsker([&](QWidget *, const QString &, const QString &, const QString &) {
        return accept ? pdf : QString();
    });
    ScriptedPrompter prompter;
    QSignalSpy done(panel, &WertungEdit::WertungPrinted);
    selectRow(1);
    panel->stepX(true);
    panel->setState(state);
    panel->print();

    const bool unfinished = state == 0 || state == 1 || state == 3;
    QCOMPARE(prompter.requests().size(), unfinished || !failure.isEmpty() ? 1 : 0);
    if (!failure.isEmpty()) {
        QCOMPARE(prompter.requests().at(0).text, failure);
        QCOMPARE(prompter.requests().at(0).icon, int(PromptRequest::Critical));
    }
    if (unfinished) {
        QCOMPARE(prompter.requests().at(0).text,
                 QString::fromUtf8("Eine unvollständige Wertung kann nicht gedruckt werden!<br> <b>Schließen Sie "
                                   "die Wertung erst ab!</b>"));
        QCOMPARE(prompter.requests().at(0).icon, int(PromptRequest::Warning));
    }
    QCOMPARE(choices, unfinished ? 0 : 1);
    QCOMPARE(done.count(), printed ? 1 : 0);
    QCOMPARE(QFile::exists(pdf), printed);
    if (printed) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(content.contains(QStringLiteral("Eva Muster")), qPrintable(content)); // the starter
        // The button prints the same way.
        QFile::remove(pdf);
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            d->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        PrinterDialog::setFileAsker([&](QWidget *, const QString &, const QString &, const QString &) { return pdf; });
        panel->printButton()->click();
        QCOMPARE(done.count(), 2);
        QVERIFY(QFile::exists(pdf));
    }
}

// Printing on a queue of the print service counts only when the service took
// the job: a queue that refuses jobs or is stopped, or a service that went
// away after the printer was chosen, leaves the sheet unprinted and says so.
void TestWertungEdit::printOnQueue_data()
{
    PrintServer::addQueueRows(true);
}

void TestWertungEdit::printOnQueue()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(int, queue);
    QFETCH(QString, reason);
    PrintServer server;
    QVERIFY2(server.start(PrintServer::QueueState(queue)), qPrintable(server.error()));
    qint64 now = 0;
    MonotonicClock::setSource([&now] { return now; });
    PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
        now += 1000;
        PrintService::setQueue(d->printer(), PrintServer::queue());
        if (queue == PrintServer::Gone)
            server.stop(); // after the printer was chosen
        return int(QDialog::Accepted);
    });
    ScriptedPrompter prompter;
    QSignalSpy done(panel, &WertungEdit::WertungPrinted);
    selectRow(1);
    panel->stepX(true);
    panel->setState(4);
    panel->print();

    const bool printed = queue == PrintServer::Accepting;
    QCOMPARE(done.count(), printed ? 1 : 0);
    if (printed) {
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
        // One job, with the pages of the PDF export.
        const QStringList jobs = server.jobDocuments();
        QCOMPARE(jobs.size(), 1);
        QVERIFY2(pdfText(jobs.first()).contains(QStringLiteral("Eva Muster")),
                 qPrintable(jobs.first()));
        const QString pdf = dir.filePath(QStringLiteral("export.pdf"));
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            d->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        PrinterDialog::setFileAsker([&](QWidget *, const QString &, const QString &, const QString &) { return pdf; });
        panel->print();
        QCOMPARE(done.count(), 2);
        QCOMPARE(PrintServer::pagesOf(jobs.first()), PrintServer::pagesOf(pdf));
        QCOMPARE(PrintServer::pagesOf(pdf).size(), 2);
        return;
    }
    QCOMPARE(prompter.requests().size(), 1);
    const QString text = prompter.requests().at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("Der Wertungsbogen konnte nicht gedruckt werden: ")), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(prompter.requests().at(0).icon, int(PromptRequest::Critical));
    if (server.isRunning())
        QCOMPARE(server.jobDocuments().size(), 0);
}

// What the print service does to a sheet's job, before the print (the
// window then lists no queue and says why on its state line), while the
// printer is chosen (before the job starts) or while the sheet is painted
// (before its pages go to the service): the sheet stays unprinted, and one
// box (or the window's state line) tells the reason as the service or the
// system wrote it, soon.
void TestWertungEdit::printFailsOnService_data()
{
    QTest::addColumn<QString>("when"); // "before" the print, at the "choice", while "painted"
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown"); // what the box shows
    const QString unreachable = QStringLiteral("der Druckdienst ist nicht erreichbar (");
    const QString silent = QStringLiteral("keine Antwort nach 5 s");
    QTest::newRow("frozen before the print") << "before" << "freeze" << QStringList{unreachable, silent};
    // The temporary folder has no room for the sheet's pages: the box names
    // the folder and the system's error.
    const QStringList noRoom{QStringLiteral("die Seiten lassen sich im temporären Ordner "),
                             QStringLiteral(" nicht schreiben (No space left on device).")};
    QTest::newRow("temporary folder nearly full") << "before" << "nearly full" << noRoom;
    QTest::newRow("temporary folder full") << "before" << "full" << noRoom;
    QTest::newRow("temporary folder read-only")
        << "before" << "read-only"
        << QStringList{QStringLiteral("die Seiten lassen sich im temporären Ordner "),
                       QStringLiteral(" nicht schreiben (Read-only file system).")};
    QTest::newRow("packets dropped before the print") << "before" << "drop" << QStringList{unreachable, silent};
    QTest::newRow("refusing, reason with & and quotes")
        << "choice" << "refuse"
        << QStringList{QString::fromUtf8("nimmt keine Aufträge an (Papier & Toner \"leer\").")};
    QTest::newRow("frozen") << "choice" << "freeze" << QStringList{unreachable, silent};
    QTest::newRow("refusing while painted")
        << "painted" << "refuse"
        << QStringList{QString::fromUtf8("der Drucker %1 nimmt keine Aufträge an (Papier & Toner \"leer\").")
                           .arg(PrintServer::queue())};
    QTest::newRow("gone while painted")
        << "painted" << "stop"
        << QStringList{unreachable, QStringLiteral("print.sock: No such file or directory")};
    QTest::newRow("frozen while painted") << "painted" << "freeze" << QStringList{unreachable, silent};
    // A service that wants a password is named; nothing is asked.
    const QString password = QStringLiteral("der Druckdienst verlangt ein Kennwort (127.0.0.1:");
    QTest::newRow("password wanted") << "choice" << "password" << QStringList{password};
    // Killed once the pages went over, before it answered them: the sheet
    // is not printed, and the service is named.
    QTest::newRow("killed before the answer")
        << "answer"
        << "kill" << QStringList{unreachable, QStringLiteral("print.sock: ")};
}

void TestWertungEdit::printFailsOnService()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(QString, when);
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QString why;
    if (change == QLatin1String("drop") && !PrintServer::canDropPackets(&why))
        QSKIP(qPrintable(why));
    const bool noRoom = change.endsWith(QLatin1String("full")) || change == QLatin1String("read-only");
    SmallDisk disk;
    if (noRoom)
        TAVIX_REQUIRE_SMALL_DISK(disk);
    const QByteArray tmp = qgetenv("TMPDIR");
    auto restore = qScopeGuard([tmp] { qputenv("TMPDIR", tmp); });
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    std::unique_ptr<HostilePrintService> hostile;
    const auto act = [&] {
        if (change == QLatin1String("refuse"))
            QVERIFY2(server.setAccepting(false, QString::fromUtf8("Papier & Toner \"leer\"")),
                     qPrintable(server.error()));
        else if (change == QLatin1String("freeze"))
            QVERIFY(server.setFrozen(true));
        else if (change == QLatin1String("drop"))
            QVERIFY2(server.dropPackets(), qPrintable(server.error()));
        else if (change == QLatin1String("kill"))
            server.kill();
        else if (change == QLatin1String("password")) {
            hostile = std::make_unique<HostilePrintService>(HostilePrintService::Password);
            PrintServer::useAddress(hostile->address());
        }
        else if (noRoom) {
            qputenv("TMPDIR", disk.path().toLocal8Bit());
            if (change == QLatin1String("read-only"))
                QVERIFY2(disk.setReadOnly(true), qPrintable(disk.error()));
            else
                QVERIFY2(disk.fillLeaving(change == QLatin1String("full") ? 0 : 16 * 1024),
                         qPrintable(disk.error()));
        }
        else
            server.stop();
    };
    qint64 now = 0;
    MonotonicClock::setSource([&now] { return now; });
    int dialogs = 0;
    QString windowState;
    PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
        ++dialogs;
        now += 1000;
        windowState = d->findChild<QLabel *>(QStringLiteral("queueState"))->text();
        // A window that lists no queue is cancelled, as the user would.
        if (!d->chooseQueue(PrintServer::queue()))
            return int(QDialog::Rejected);
        PrintService::setQueue(d->printer(), PrintServer::queue());
        if (when == QLatin1String("choice"))
            act();
        return int(QDialog::Accepted);
    });
    if (when == QLatin1String("painted"))
        PrintJob::setBeforeHandOver(act);
    if (when == QLatin1String("answer"))
        PrintJob::setBeforeAnswer(act);
    auto unhook = qScopeGuard([] { PrintJob::setBeforeAnswer(nullptr); });
    if (when == QLatin1String("before"))
        act();
    ScriptedPrompter prompter;
    QSignalSpy done(panel, &WertungEdit::WertungPrinted);
    selectRow(1);
    panel->stepX(true);
    panel->setState(4);
    LoadGauge gauge;
    QElapsedTimer clock;
    clock.start();
    panel->print();
    const qint64 took = clock.elapsed();
    gauge.stop();
    server.setFrozen(false);

    QCOMPARE(done.count(), 0);
    QCOMPARE(dialogs, 1);
    // A service silent before the print lists no queue in the window: its
    // state line says so, and the window is cancelled without a box.
    const bool noQueue = when == QLatin1String("before") && !noRoom;
    QCOMPARE(prompter.requests().size(), noQueue ? 0 : 1);
    const QString text = noQueue ? windowState : ScriptedPrompter::shownText(prompter.requests().at(0));
    QVERIFY2(text.startsWith(noQueue ? QStringLiteral("Kein Drucker aufgeführt: ")
                                     : QStringLiteral("Der Wertungsbogen konnte nicht gedruckt werden: ")),
             qPrintable(text));
    for (const QString &part : shown)
        QVERIFY2(text.contains(part), qPrintable(text));
    // A service that does not answer holds the station a few seconds (its
    // limit is 5 s), not a minute.
    const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
    QVERIFY2(over.isEmpty(), qPrintable(over));
    if (server.isRunning())
        QCOMPARE(server.jobDocuments().size(), 0);
    if (change == QLatin1String("kill")) {
        // Started again, the service holds no job of the print; the next
        // print gives one.
        PrintJob::setBeforeAnswer(nullptr);
        QVERIFY2(server.start(), qPrintable(server.error()));
        QCOMPARE(server.settledDocuments(), 0);
        prompter.clear();
        panel->print();
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
        QCOMPARE(done.count(), 1);
        QCOMPARE(server.jobDocuments().size(), 1);
        return;
    }
    if (when != QLatin1String("before"))
        return;
    // Once the service answers again, or the folder has room, one print
    // gives one job, and nothing of the failed one stays behind.
    server.passPackets();
    disk.setReadOnly(false);
    disk.makeRoom();
    if (noRoom)
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    prompter.clear();
    panel->print();
    QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
    QCOMPARE(done.count(), 1);
    QCOMPARE(server.jobDocuments().size(), 1);
}

// The real box about a sheet not printed shows the service's reason with its
// "&" and quotes as the service wrote them.
void TestWertungEdit::failureBoxReadsAsWritten()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.setAccepting(false, QString::fromUtf8("Papier & Toner \"leer\"")),
             qPrintable(server.error()));
    qint64 now = 0;
    MonotonicClock::setSource([&now] { return now; });
    PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
        now += 1000;
        PrintService::setQueue(d->printer(), PrintServer::queue());
        return int(QDialog::Accepted);
    });
    ModalDriver driver;
    QString shown;
    ModalDriver::Step step;
    step.action = [&shown](QWidget *box) {
        auto *messageBox = qobject_cast<QMessageBox *>(box);
        if (!messageBox)
            return;
        const Qt::TextFormat format = messageBox->textFormat();
        if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(messageBox->text()))) {
            QTextDocument document;
            document.setHtml(messageBox->text());
            shown = document.toPlainText();
        } else {
            shown = messageBox->text();
        }
    };
    step.button = QStringLiteral("OK");
    driver.step(step);
    selectRow(1);
    panel->stepX(true);
    panel->setState(4);
    panel->print();
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(shown,
             QString::fromUtf8("Der Wertungsbogen konnte nicht gedruckt werden: der Drucker %1 nimmt keine "
                               "Aufträge an (Papier & Toner \"leer\").")
                 .arg(PrintServer::queue()));
}

// The print service held still at a random moment 0 to 3 s after the print
// key, several times: the station is free again within the limit and a
// little more each time, the sheet either printed (one job, no box) or not
// printed with one box that names the service; once the service goes on,
// one print gives one job.
void TestWertungEdit::printHeldAtARandomMoment()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    qint64 now = 0;
    MonotonicClock::setSource([&now] { return now; });
    PrinterDialog::setDialogRunner([&now](PrinterWindow *d) {
        now += 1000;
        return chooseQueueAndAccept(d);
    });
    ScriptedPrompter prompter;
    QSignalSpy done(panel, &WertungEdit::WertungPrinted);
    selectRow(1);
    panel->stepX(true);
    panel->setState(4);
    // Every print that ended neither in a box nor in a window without the
    // queue is a printed sheet, the first one (with the service answering)
    // and the last one too.
    const int base = done.count();
    int printed = 1;
    printHeldAtRandomMoments(
        &server, &prompter, "station prints", [&] { panel->print(); },
        QStringLiteral("der Druckdienst ist nicht erreichbar ("), [&](const QString &trial, bool sheetPrinted) {
            printed += sheetPrinted ? 1 : 0;
            QVERIFY2(done.count() == base + printed, qPrintable(trial));
        });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(done.count(), base + printed + 1);
}

void TestWertungEdit::printOverASlowService_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::newRow("answers after 0.6-0.9 s") << 600;
    QTest::newRow("answers after 4.9 s") << 4900;
}

// A print service that answers every question late (a print server over a
// poor link): the station's print takes a few of its answers and ends
// within one limit from the print key: the window's question and the job's
// questions together. Answers just inside the limit of a question leave no
// time for all of the job's: the print ends with one box (or with a window
// that lists no queue), and a job comes later only where the box says that
// the sheet may still come out. Answers that leave time print the sheet,
// one job and no box.
void TestWertungEdit::printOverASlowService()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(int, answerMs);
    const bool slowest = answerMs > 1000;
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    DelayingProxy proxy;
    QVERIFY(proxy.start(server.socketPath(), answerMs, slowest ? answerMs : answerMs + 300));
    PrintServer::useAddress(proxy.address());
    qint64 now = 0;
    MonotonicClock::setSource([&now] { return now; });
    const int unlisted = PrintServer::windowsWithoutQueue();
    PrinterDialog::setDialogRunner([&now](PrinterWindow *d) {
        now += 1000;
        return chooseQueueAndAccept(d);
    });
    ScriptedPrompter prompter;
    QSignalSpy done(panel, &WertungEdit::WertungPrinted);
    selectRow(1);
    panel->stepX(true);
    panel->setState(4);
    LoadGauge gauge;
    QElapsedTimer clock;
    clock.start();
    panel->print();
    const qint64 took = clock.elapsed();
    gauge.stop();
    const bool noQueue = PrintServer::windowsWithoutQueue() > unlisted;
    qDebug("a station print over a service that answers after %d ms: %lld ms, %s", answerMs, took,
           qPrintable(noQueue ? QStringLiteral("no queue listed") : prompter.texts().join('\n')));
    const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
    QVERIFY2(over.isEmpty(), qPrintable(over));
    if (!slowest) {
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
        QCOMPARE(done.count(), 1);
        QCOMPARE(server.jobDocuments().size(), 1);
        return;
    }
    // Printed, or one box, or a window without the queue: never a sheet
    // counted printed that the service did not take, nor a job later.
    QVERIFY2(prompter.requests().size() <= 1, qPrintable(prompter.texts().join('\n')));
    const bool boxed = !prompter.requests().isEmpty();
    QCOMPARE(done.count(), boxed || noQueue ? 0 : 1);
    // A box that says the sheet may still come out allows one sheet, and
    // none: the service may yet drop pages it took while it did not answer.
    const bool mayStillPrint = boxed && prompter.texts().join('\n').contains(PrintJob::mayStillPrint());
    const int documents = server.settledDocuments(1000);
    if (mayStillPrint)
        QVERIFY2(documents <= 1, qPrintable(QString::number(documents)));
    else
        QCOMPARE(documents, boxed || noQueue ? 0 : 1);
}

// The sheet's print window, opened anew for the next sheet, offers the
// instance the last sheet was printed on, with its copies (set up with the
// print system's own tool), and the job comes out with them; a print window
// cancelled in between changes nothing of that.
void TestWertungEdit::printWindowOffersLastChoice()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    TAVIX_REQUIRE_TOOL("lpoptions");
    const OwnPrintUser user; // no options file, no default printer
    const QString queue = QStringLiteral("Halle_PDF");
    const QString instance = queue + QStringLiteral("/zwei");
    PrintServer server;
    QVERIFY2(server.start() && server.addQueue(queue) && server.setDefault(PrintServer::queue()),
             qPrintable(server.error()));
    QString output;
    QVERIFY2(PrintServer::lpoptions(
                 {QStringLiteral("-p"), instance, QStringLiteral("-o"), QStringLiteral("copies=2")}, &output),
             qPrintable(output));
    qint64 now = 0;
    MonotonicClock::setSource([&now] { return now; });
    QStringList offered;
    QString answer;
    PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
        now += 1000;
        offered << QStringLiteral("%1, %2 copies")
                       .arg(d->chosenEntry())
                       .arg(d->findChild<QSpinBox *>(QStringLiteral("copies"))->value());
        if (answer.isEmpty() || !d->chooseQueue(answer))
            return int(QDialog::Rejected);
        d->accept();
        return d->result();
    });
    ScriptedPrompter prompter;
    QSignalSpy done(panel, &WertungEdit::WertungPrinted);
    selectRow(1);
    panel->stepX(true);
    panel->setState(4);
    answer = instance;
    panel->print();
    QCOMPARE(done.count(), 1);
    answer.clear(); // cancelled
    panel->print();
    answer = instance;
    panel->print();
    QCOMPARE(offered.size(), 3);
    QCOMPARE(offered.at(1), QStringLiteral("%1, 2 copies").arg(instance));
    QCOMPARE(offered.at(2), QStringLiteral("%1, 2 copies").arg(instance));
    QCOMPARE(done.count(), 2);
    QCOMPARE(server.lastJobEndState(queue), QStringLiteral("completed"));
    QCOMPARE(server.lastJobAttributes(queue).value(QStringLiteral("copies"), 1).toInt(), 2);
    QCOMPARE(server.jobDocuments().size(), 2);
    QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
}

TAVIX_TEST_MAIN(TestWertungEdit)
#include "tst_wertungedit.moc"
