/*
 * Plays the chief judge's window through whole judging runs and checks what it shows, asks and
 * sends. Each test creates a ScriptedPrompter, lets the fixture build a view for a number of
 * juries, and then selects a sheet with selectWb or the sheet box. The fixture's peers act as
 * juries, display and office: they log what the view sends and send confirmations and marks back.
 * Answers to the view's questions are scripted before the step that raises them, and what was
 * asked is read from the prompter afterwards. Network effects need the event loop, so they are
 * checked with waiting macros, direct effects at once. The fixture and its stations are shared by
 * all tests, the view and prompter are not.
 */
#include "acsheetselector.h"
#include "chieffixture.h"
#include "conversions.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "obmannworkflowdialog.h"
#include "quoncombobox.h"
#include "testenv.h"
#include "wertungkeymap.h"
#include "wertungtable.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <QtEndian>

namespace {
// Waits until the monotonic clock, which the timers count in, stands between
// from and to milliseconds into a second: a coarse 10 s timer started there
// would be rounded down to the whole second and end early.
bool waitInSecond(int from, int to)
{
    // Limits the whole search to 3 s, which covers several passes of the window even if one is
    // overslept. A false result fails the calling test instead of letting it measure from a bad
    // start.
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(3000)) {
        // A timer that has just been started holds the present reading of the clock as its
        // reference. With 123456 ms the remainder is 456, outside a window of 100 to 300; with
        // 124150 ms it is 150 and the wait ends.
        QElapsedTimer now;
        now.start();
        const qint64 in = now.msecsSinceReference() % 1000;
        if (in >= from && in < to)
            return true;
        // Waits through the event loop, so the stations and the view keep working while the right
        // moment is sought.
        QTest::qWait(1);
    }
    return false;
}
} // namespace

// The judging view of a riding area: the starter change with the transfer of
// the score sheet to the juries and the release of the area, the collection
// of the juries' marks with their comparison and totals, and the senders it
// accepts; against real stations in the private network namespace.
class TestChiefJudging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void starterChange();
    void transferErrors();
    void resentSheetWaitsAgain();
    void storedStates_data();
    void storedStates();
    void declinedWithoutSheet_data();
    void declinedWithoutSheet();
    void restoredJudgements();
    void refusedWhileMarksRun();
    void releaseHold();
    void juryMarks();
    void comparison_data();
    void comparison();
    void combinedTotal_data();
    void combinedTotal();
    void riddenPoints();
    void qualification();
    void foreignMarksAndLostJudgement();
    void frozenDisplay();
    void illegalSenders();
    void workflowReminder();
    void areaSynchronisation_data();
    void areaSynchronisation();
    void namesAndJuryCount();

private:
    // Loads sheet 101 (or another) and lets juries 1 to n confirm it; the
    // release question is answered with release.
    void loadConfirmed(int id, bool release);
    // The labels are found by object name and used without a null check, so a label renamed in the
    // view must be renamed in these tests too.
    QString labelText(const QString &name) const { return f.view->findChild<QLabel *>(name)->text(); }
    QString colourOf(const QString &name) const
    {
        // QColor::name() gives lower case hex, which is why the tests pass their expected colours
        // through QColor as well: "#Ff4040" and "#ff4040" then compare equal.
        return f.view->findChild<QLabel *>(name)->palette().color(QPalette::Window).name();
    }
    WertungTable *table() const { return f.view->findChild<WertungTable *>(); }
    QComboBox *sheetBox() const { return f.view->findChild<ACSheetSelector *>()->comboBox; }
    static int colourKind(WertungTable *t, int row, int column)
    {
        // A cell never coloured shows the normal kind.
        const QTableWidgetItem *cell = t->item(row, column);
        // A cell that does not exist gives -1, which equals no expected kind, so a wrong row or
        // column fails the test. An existing cell without the role gives an invalid value and
        // counts as 1.
        const QVariant kind = cell ? cell->data(WertungTable::ColourKindRole) : QVariant(-1);
        return kind.isValid() ? kind.toInt() : 1;
    }

    // Set up once for all tests. The view in it is made anew by each test and gone after
    // cleanup(), so no pointer to the view or its children may be kept from one test to the next.
    ChiefFixture f;
    std::unique_ptr<ScriptedPrompter> prompter;
};

void TestChiefJudging::initTestCase()
{
    // When this check fails, Qt Test runs none of the test functions, so the tests may take a
    // working fixture for granted.
    QString why;
    QVERIFY2(f.setUp(&why), qPrintable(why));
}

void TestChiefJudging::cleanupTestCase()
{
    f.tearDown();
}

// Qt Test calls this after each test function and after each data row, also when one has failed,
// so every row starts without a view and without left-over answers.
void TestChiefJudging::cleanup()
{
    // The prompter is created before the view and must go after it, so that a question raised
    // while the fixture is being taken down still finds it.
    f.destroy();
    prompter.reset();
}

// A failed check in here leaves only this helper; the calling test goes on and fails at a later
// check. The helper needs a prompter and a view made beforehand, and returns once the question
// after a successful transfer has been asked.
void TestChiefJudging::loadConfirmed(int id, bool release)
{
    const int juries = f.view->juries();
    const Starter_t row = f.sheetRow(id);
    // The number of questions before the change; the search below starts there, so a success
    // question of an earlier sheet is not taken for this one.
    const int asked = prompter->requests().size();
    f.view->selectWb(id);
    QCOMPARE(f.view->sheetId(), id);
    for (int j = 1; j <= juries; ++j)
        QVERIFY(f.jury[j - 1]->waitFor(4, 3));
    // The transfer counts as successful only when each jury in use returns the same sheet number
    // and checksum. One missing or differing answer would bring the error box instead of the
    // release question.
    for (int j = 1; j <= juries; ++j)
        f.answer(j, id, row.Prufsumme);
    if (release)
        prompter->answerYes();
    else
        prompter->answerNo();
    // Looks through all new questions and not just the last one, because others may come before or
    // after it, such as the one about the licence check after a Yes.
    const auto questionAsked = [&] {
        const QStringList texts = prompter->texts();
        for (int i = asked; i < texts.size(); ++i) {
            if (texts.at(i).contains(QStringLiteral("erfolgreich übertragen")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(questionAsked(), 5000);
}

void TestChiefJudging::starterChange()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    // The spy must exist before the sheet is chosen, or a reminder sent in the meantime would be
    // missed.
    QSignalSpy reminder(f.view, &ChiefMainWindow::checkKampfrichter);
    const Starter_t row = f.sheetRow(101);

    QElapsedTimer sent;
    sent.start();
    f.view->selectWb(101);
    QVERIFY(!f.view->isReleased());
    // Read directly after selectWb, with no wait: the file has to be complete, with the number and
    // a line feed, when the call returns.
    QFile file(QStringLiteral("Wertungen/aktuellerStarter.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("101\n"));
    // The label shows rich text, so the angle brackets in the name must arrive escaped. Unescaped
    // they would be read as a tag and vanish from the display.
    QCOMPARE(labelText("nameLabel"), QStringLiteral("Eva &lt;Muster&gt;"));
    QCOMPARE(colourOf("nameLabel"), QColor("#Ff4040").name());

    QVERIFY(f.jury[0]->waitFor(2, 3) && f.jury[1]->waitFor(2, 3));
    QVERIFY(f.display->waitFor(2, 3) && f.office->waitFor(2, 3));
    // The kinds are group and number of a message. As used here, 2/1 announces the starter, 2/2
    // carries the display record, 2/3 the light with 1 for red and 0 for green, and 4/3 the score
    // sheet for a jury.
    for (ProtocolPeer *peer : {f.display.get(), f.office.get()}) {
        const QStringList kinds = peer->kindsFrom(ChiefFixture::chief());
        QVERIFY2(ProtocolPeer::inOrder(kinds, {"2/1", "2/2", "2/3"}), qPrintable(kinds.join(' ')));
        QCOMPARE(peer->count(2, 1), 1);
        QCOMPARE(peer->messages(2, 3).first().body().at(0), char(1));
    }
    for (int j = 0; j < 2; ++j) {
        const QStringList kinds = f.jury[j]->kindsFrom(ChiefFixture::chief());
        QVERIFY2(ProtocolPeer::inOrder(kinds, {"2/2", "4/3", "2/3"}), qPrintable(kinds.join(' ')));
        QCOMPARE(f.jury[j]->messages(2, 3).first().body().at(0), char(1));
        // The display and the office heard of the new starter before the juries got the sheet.
        QVERIFY(f.display->messages(2, 1).first().wallMs <= f.jury[j]->messages(4, 3).first().wallMs);
        QVERIFY(f.jury[j]->messages(4, 3).first().wallMs <= f.display->messages(2, 3).first().wallMs);
    }
    // The view was made for two juries, so the third station, though connected, must not get a
    // sheet.
    QCOMPARE(f.jury[2]->count(4, 3), 0);

    // Both juries confirm: the question follows at once, not after 10 s.
    f.answer(1, 101, row.Prufsumme);
    f.answer(2, 101, row.Prufsumme);
    prompter->answerYes();
    QTRY_VERIFY_WITH_TIMEOUT(!prompter->texts().isEmpty(), 5000);
    // Below the 10 s limit for the answers, so the question can only come from the two
    // confirmations and not from the limit running out.
    QVERIFY(sent.elapsed() < 9000);
    QVERIFY(prompter->texts().first().contains(QStringLiteral("erfolgreich übertragen")));
    QCOMPARE(prompter->requests().first().defaultButton, 1);
    // Yes: the light turns green everywhere; then the athletes for the licence check.
    QVERIFY(!f.view->isRed());
    QCOMPARE(colourOf("nameLabel"), QColor("#00E900").name());
    // Waits for the second light message, since the red one from the starter change is still in
    // the log.
    QVERIFY(f.display->waitFor(2, 3, 10000, 2));
    QCOMPARE(f.display->messages(2, 3).last().body().at(0), char(0));
    QCOMPARE(prompter->requests().size(), 2);
    QVERIFY(prompter->texts().at(1).contains(QStringLiteral("Eva")));
    QCOMPARE(f.view->transferStatus(1), QString());
    // The names reminder of the new category follows a second later.
    QVERIFY(reminder.count() == 1 || reminder.wait(3000));
}

void TestChiefJudging::transferErrors()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(3);
    const Starter_t row = f.sheetRow(101);
    QElapsedTimer sent;
    qint64 boxAfter = -1;
    // No answer is scripted in this test, so the error box ends in the fallback, which notes when
    // it was asked.
    prompter->setFallback([&](const PromptRequest &) {
        boxAfter = sent.elapsed();
        return PromptAnswer();
    });
    QVERIFY(waitInSecond(100, 300));
    // Started before selectWb, so the measured time includes the view's own wait and can't be
    // shorter than it. Started after the call, a correct wait of 10 s could measure a little less
    // than 10000.
    sent.start();
    f.view->selectWb(101);
    for (int j = 0; j < 3; ++j)
        QVERIFY(f.jury[j]->waitFor(4, 3));
    // Three ways to fail: jury 1 returns a wrong checksum, jury 2 a wrong checksum with an error
    // text of its own, jury 3 nothing. The text takes precedence over the checksum message.
    f.answer(1, 101, row.Prufsumme + 1);
    f.answer(2, 101, row.Prufsumme + 1, QStringLiteral("Import <fehlgeschlagen>"));
    QTRY_COMPARE(f.view->transferStatus(2), QStringLiteral("Import <fehlgeschlagen>"));
    QCOMPARE(f.view->transferStatus(1), QStringLiteral("Die Prüfsumme stimmt nicht"));
    QCOMPARE(f.view->transferStatus(3), QStringLiteral("keine Antwort"));
    // Two faults are known by now, but the third jury still has time to answer, so no box may have
    // appeared yet.
    QVERIFY(prompter->requests().isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(!prompter->requests().isEmpty(), 15000);
    // Not before the 10 s are over: a jury may answer in the last moment.
    QVERIFY2(boxAfter >= 10000, qPrintable(QString::number(boxAfter)));
    const PromptRequest box = prompter->requests().first();
    QCOMPARE(box.title, QStringLiteral("Übertragungsfehler"));
    QCOMPARE(box.icon, int(PromptRequest::Critical));
    QVERIFY(box.text.contains(QStringLiteral("Der Wertungsgoben wurde nicht richtig übertragen!!")));
    QVERIFY(box.text.contains(QStringLiteral("<b>Jury 1:</b> Die Prüfsumme stimmt nicht<br>")));
    // The status keeps the jury's text as it was sent; only the box, which is rich text, escapes
    // it.
    QVERIFY(box.text.contains(QStringLiteral("<b>Jury 2:</b> Import &lt;fehlgeschlagen&gt;<br>")));
    QVERIFY(box.text.contains(QStringLiteral("<b>Jury 3:</b> keine Antwort<br>")));
    QCOMPARE(prompter->requests().size(), 1);
    QVERIFY(f.view->isRed());

    // Another sheet number without a text.
    f.answer(3, 102, row.Prufsumme);
    QTRY_COMPARE(f.view->transferStatus(3), QStringLiteral("Der Starter wurde nicht gewechselt"));
}

// A sheet sent again is waited for its full 10 s again.
void TestChiefJudging::resentSheetWaitsAgain()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(1);
    QElapsedTimer resent;
    qint64 boxAfter = -1;
    prompter->setFallback([&](const PromptRequest &) {
        boxAfter = resent.elapsed();
        return PromptAnswer();
    });
    f.view->selectWb(101);
    QVERIFY(f.jury[0]->waitFor(4, 3));
    // Uses up 4 s of the first wait. If resending did not restart the limit, the box would come
    // about 6 s after it at the latest, far below the 10000 checked at the end.
    QTest::qWait(4000);
    QVERIFY(waitInSecond(100, 300));
    // Empties the logs so that the next wait for 4/3 is met by the sheet sent again and not by the
    // first one.
    f.clearLogs();
    resent.start();
    f.view->resendWb();
    QVERIFY(f.jury[0]->waitFor(4, 3));
    QVERIFY(prompter->requests().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!prompter->requests().isEmpty(), 15000);
    QVERIFY2(boxAfter >= 10000, qPrintable(QString::number(boxAfter)));
    // One box in total: the wait of the first transfer must not report on its own as well.
    QCOMPARE(prompter->requests().size(), 1);
    QVERIFY(prompter->requests().first().text.contains(QStringLiteral("<b>Jury 1:</b> keine Antwort<br>")));
}

void TestChiefJudging::storedStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("question");
    // The sheet loaded after No. A final or interrupted judgement leaves the view on 101, from
    // where 102 was chosen; a starter marked as absent or with a certificate is passed over, which
    // leads on to 103.
    QTest::addColumn<int>("sheetAfterNo");
    QTest::newRow("final") << 4 << int(PromptRequest::Question) << 0 << "ist bereits gewertet" << 101;
    QTest::newRow("interrupted") << 2 << int(PromptRequest::Critical) << 1 << "wurde unterbrochen" << 101;
    QTest::newRow("absent") << 6 << int(PromptRequest::Question) << 0 << "<b>Attest / Fehlt</b> markiert" << 103;
    QTest::newRow("certificate") << 5 << int(PromptRequest::Question) << 0 << "<b>Attest / Fehlt</b> markiert"
                                 << 103;
}

void TestChiefJudging::storedStates()
{
    QFETCH(int, state);
    QFETCH(int, icon);
    QFETCH(int, defaultButton);
    QFETCH(QString, question);
    QFETCH(int, sheetAfterNo);
    prompter = std::make_unique<ScriptedPrompter>();
    // Declines whatever is asked beyond the scripted answers, so further questions can't load or
    // release a sheet by themselves.
    prompter->setFallback([](const PromptRequest &) { PromptAnswer a; a.accepted = false; return a; });
    f.make(2);
    loadConfirmed(101, false);
    QVERIFY(f.storeJudgement(102, 1, state) > 0);
    // Drops the questions from loading 101, so that the first request below is the one about sheet
    // 102.
    prompter->clear();

    prompter->answerNo();
    f.view->selectWb(102);
    QVERIFY(prompter->requests().size() >= 1);
    const PromptRequest asked = prompter->requests().first();
    QVERIFY2(asked.text.contains(question), qPrintable(asked.text));
    QVERIFY(asked.text.contains(QStringLiteral("102")));
    QCOMPARE(asked.icon, icon);
    QCOMPARE(asked.defaultButton, defaultButton);
    QCOMPARE(f.view->sheetId(), sheetAfterNo);
    // The box must move along with the view; otherwise it would show a starter other than the one
    // being judged.
    QCOMPARE(sheetBox()->currentData().toInt(), sheetAfterNo);
}

void TestChiefJudging::declinedWithoutSheet_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("byWindow");
    QTest::newRow("final, by the window") << 4 << "ist bereits gewertet" << true;
    QTest::newRow("final, in the box") << 4 << "ist bereits gewertet" << false;
    QTest::newRow("interrupted, in the box") << 2 << "wurde unterbrochen" << false;
}

// With no sheet loaded, as after a restart, a declined starter leaves no
// sheet chosen: a refill of the list does not ask again, choosing the starter
// again does. Once a sheet is loaded, No goes back to that sheet.
void TestChiefJudging::declinedWithoutSheet()
{
    QFETCH(int, state);
    QFETCH(QString, question);
    QFETCH(bool, byWindow);
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    // What the previous view sent is delivered before the logs start.
    QTRY_COMPARE_WITH_TIMEOUT(f.chiefIo->queuedPackets(), 0, 10000);
    f.clearLogs();
    QVERIFY(f.storeJudgement(103, 1, state) > 0);
    QComboBox *box = sheetBox();
    // The two ways to a sheet: the window's own call, and the user's choice in the box, which
    // reaches the view through the index change. Both must ask the same question and end in the
    // same state.
    const auto choose = [&](int id) {
        if (byWindow)
            f.view->selectWb(id);
        else
            box->setCurrentIndex(box->findData(id));
    };
    // A failing check inside a lambda returns only from the lambda. Each call is therefore
    // followed by a look at currentTestFailed(), so the test stops there.
    const auto showsNoSheet = [&] {
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(f.view->sheetId(), 0);
        QCOMPARE(labelText("nameLabel"), QString());
        // The file with the current starter must not exist either, as whoever reads it would take
        // the declined starter for the current one.
        QVERIFY(!QFile::exists(QStringLiteral("Wertungen/aktuellerStarter.txt")));
    };

    prompter->answerNo();
    choose(103);
    QCOMPARE(prompter->requests().size(), 1);
    QVERIFY2(prompter->texts().first().contains(question), qPrintable(prompter->texts().first()));
    QVERIFY(prompter->texts().first().contains(QStringLiteral("103")));
    showsNoSheet();
    if (QTest::currentTestFailed())
        return;

    // A changed registration refills the list; nothing is asked or sent.
    Starter_t row = f.sheetRow(102);
    // The row is written back as it was read, so the update itself is what refills the list. A
    // refill that chose 103 again would raise the question a second time.
    QVERIFY(f.db.updateStarter(row) == 1);
    // That something does not happen can't be waited for, so the view gets a fixed time to react
    // to the update.
    QTest::qWait(200);
    QCOMPARE(prompter->requests().size(), 1);
    showsNoSheet();
    if (QTest::currentTestFailed())
        return;
    for (int j = 0; j < 2; ++j)
        QCOMPARE(f.jury[j]->count(4, 3), 0);

    prompter->answerNo();
    // Works only because the box stands at -1: a combo box reports no change when the index it
    // already has is set again, and then no question would follow.
    choose(103);
    QCOMPARE(prompter->requests().size(), 2);
    QVERIFY(prompter->texts().at(1).contains(question));
    showsNoSheet();
    if (QTest::currentTestFailed())
        return;

    // Another sheet loads without a question; then No goes back to it.
    choose(101);
    QCOMPARE(f.view->sheetId(), 101);
    QCOMPARE(box->currentData().toInt(), 101);
    const int asked = prompter->requests().size();
    prompter->answerNo();
    choose(103);
    QCOMPARE(prompter->requests().size(), asked + 1);
    QVERIFY(prompter->texts().last().contains(question));
    QCOMPARE(f.view->sheetId(), 101);
    QCOMPARE(box->currentData().toInt(), 101);
}

void TestChiefJudging::restoredJudgements()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    QVERIFY(f.storeJudgement(102, 1, 4) > 0);
    QVERIFY(f.storeJudgement(102, 2, 4) > 0);
    // Only the first question is scripted; the second, about who sits on the juries, follows from
    // taking up a stored judgement.
    prompter->answerYes(); // correct the final judgement
    f.view->selectWb(102);
    QCOMPARE(f.view->sheetId(), 102);
    QCOMPARE(prompter->requests().size(), 2);
    QVERIFY(prompter->texts().at(1).contains(QStringLiteral("Besetzung des Kampfgerichtes")));
    for (int j = 1; j <= 2; ++j) {
        // The stored state was 4, final. Taken up for correction it becomes 1, running, with the
        // time stamp cleared, while the deduction of 120 and the marks stay as stored.
        QCOMPARE(f.view->judgement(j).State, 1);
        QCOMPARE(f.view->judgement(j).timeStamp, 0);
        QCOMPARE(f.view->judgement(j).AbzugAusf, 120);
        QCOMPARE(int(f.view->judgement(j).exercises[0].X), 3);
        // Message 4/8 carries a whole judgement. It must follow the sheet in 4/3, because the
        // marks belong to the exercises of that sheet.
        QVERIFY(f.jury[j - 1]->waitFor(4, 8));
        // The red light follows the last jury's sheet.
        QTRY_VERIFY2_WITH_TIMEOUT(ProtocolPeer::inOrder(f.jury[j - 1]->kindsFrom(ChiefFixture::chief()),
                                                        {"4/3", "4/8", "2/3"}),
                                  qPrintable(f.jury[j - 1]->kindsFrom(ChiefFixture::chief()).join(' ')), 5000);
    }
    QCOMPARE(f.jury[2]->count(4, 8), 0);
    // A restored judging must be released again.
    QVERIFY(!f.view->isReleased());
    // A judgement in state 1 keeps the window open, even though it came from storage and not from
    // a jury.
    QVERIFY(!f.view->mayClose());
}

void TestChiefJudging::refusedWhileMarksRun()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    loadConfirmed(101, false);
    prompter->clear();
    // One mark in exercise 1 is enough to put jury 1's judgement into state 1. From then on a
    // sheet change would lose marks, so the view refuses it and stays on 101.
    ChiefFixture::sendMarks(f.jury[0].get(), 101, 1, 1, 0, 0, 0, 0);
    QTRY_COMPARE(f.view->judgement(1).State, 1);
    QVERIFY(!f.view->mayClose());
    f.view->selectWb(102);
    QCOMPARE(f.view->sheetId(), 101);
    QCOMPARE(prompter->requests().size(), 1);
    QVERIFY(prompter->texts().first().startsWith(
        QStringLiteral("Der <b>Wertungsbogen</b> kann nicht gewechselt werden, weil er noch <b>nicht freigegeben</b>")));
    QCOMPARE(prompter->requests().first().icon, int(PromptRequest::NoIcon));
}

void TestChiefJudging::releaseHold()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    WertungKeymap *keys = f.view->findChild<WertungKeymap *>();
    f.view->selectWb(101);
    // While the answers are awaited the green key does nothing.
    emit keys->AmpelGruen();
    QVERIFY(prompter->requests().isEmpty());
    QVERIFY(f.view->isRed());

    const Starter_t row = f.sheetRow(101);
    f.answer(1, 101, row.Prufsumme);
    f.answer(2, 101, row.Prufsumme);
    prompter->answerNo();
    QTRY_VERIFY_WITH_TIMEOUT(!prompter->requests().isEmpty(), 5000);
    QVERIFY(f.view->isRed());

    // The view was made (its release time started) 20 s before "now".
    for (int since : {1200, 2000}) {
        // Moves the fixture's clock so that only 1.2 s or 2 s have passed since the release time
        // started: 20000 - 1200 takes off 18800 ms, 20000 - 2000 takes off 18000 ms. Both must
        // show 14 seconds.
        f.now -= 20000 - since;
        prompter->clear();
        emit keys->AmpelGruen();
        QCOMPARE(prompter->requests().size(), 1);
        QVERIFY2(prompter->texts().first().contains(QStringLiteral("noch für <b>14 Sekunden</b> angezeigt")),
                 qPrintable(prompter->texts().first()));
        QVERIFY(!f.view->isRed());
        // Back to red, so that the next green key finds a light it can change.
        emit keys->AmpelRot();
        QVERIFY(f.view->isRed());
        // Restores the clock. Without this the shifts would add up, and the last part below needs
        // the full 20 s, after which the notice no longer appears.
        f.now += 20000 - since;
    }
    prompter->clear();
    emit keys->AmpelGruen();
    QVERIFY(prompter->requests().isEmpty());
    QVERIFY(!f.view->isRed());
}

void TestChiefJudging::juryMarks()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    loadConfirmed(101, false);
    WertungTable *t = table();
    // Jury 2 marks exercise 3 with two X and one each of W, S and O; 190 is its deduction so far.
    // Exercise n is stored at index n - 1 but shown in table row n, hence index 2 and row 3 below.
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 3, 2, 1, 1, 1, 0, 1, 190);
    QTRY_COMPARE(int(f.view->judgement(2).exercises[2].X), 2);
    const Wertung_t &two = f.view->judgement(2);
    QCOMPARE(two.AbzugAusf, 190);
    QCOMPARE(int(two.exercises[2].O), 1);
    // The marks belong to the slot of the sending station; jury 1's slot must stay empty.
    QCOMPARE(int(f.view->judgement(1).exercises[2].X), 0);
    QVERIFY(!t->item(3, t->markColumn(2, 2))->text().isEmpty());
    QVERIFY(!t->item(3, t->markColumn(5, 2))->text().isEmpty());
    QCOMPARE(labelText("xTotal2"), QStringLiteral("2"));
    QCOMPARE(labelText("wTotal2"), QStringLiteral("1"));
    QCOMPARE(labelText("sTotal2"), QStringLiteral("1"));
    QCOMPARE(labelText("oTotal2"), QStringLiteral("1"));
    // A jury's result is the declared value less its deductions, here Declared - 190.
    QCOMPARE(labelText("juryResult2"), QString::fromUtf8(formatPoints(ChiefFixture::Declared - 190)));

    // Before the start and after the end: rows 0 and 31; a tactical step.
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 0, 1, 0, 0, 0, 0);
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 31, 0, 0, 0, 1, 0);
    // The last two numbers are the tactical step, two faults for 160 points, stored with the
    // exercise it belongs to. The 190 is sent again because each message carries the jury's whole
    // deduction, not an addition to it.
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 1, 0, 0, 0, 0, 0, 1, 190, 2, 160);
    QTRY_COMPARE(int(f.view->judgement(2).tactical[0].count), 2);
    QCOMPARE(int(f.view->judgement(2).beforeStart.X), 1);
    QCOMPARE(int(f.view->judgement(2).afterEnd.O), 1);
    QVERIFY(!t->item(0, t->markColumn(2, 2))->text().isEmpty());
    QVERIFY(!t->item(31, t->markColumn(5, 2))->text().isEmpty());
    // The totals include the rows before the start and after the end: 2 + 1 gives three X, 1 + 1
    // gives two O.
    QCOMPARE(labelText("xTotal2"), QStringLiteral("3"));
    QCOMPARE(labelText("oTotal2"), QStringLiteral("2"));
    QCOMPARE(labelText("tacticalTotal2"), QString::fromUtf8(formatPoints(160)));
    // The step taken back keeps its exercise, so the same entry serves again.
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 1, 0, 0, 0, 0, 0, 1, 190, 0, 0);
    QTRY_COMPARE(int(f.view->judgement(2).tactical[0].count), 0);
    QCOMPARE(int(f.view->judgement(2).tactical[0].exercise), 1);
    // A tactical total of zero is shown as an empty label, not as a zero value.
    QCOMPARE(labelText("tacticalTotal2"), QString());
}

void TestChiefJudging::comparison_data()
{
    QTest::addColumn<int>("juries");
    QTest::addColumn<int>("kind"); // 3 O marks, 4 difficulty percentage
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("mode");
    // The expected value is the colour kind: 1 normal, 2 a smaller and 3 a larger disagreement.
    // One O against none gives 3, two against one only 2, equal counts 1. For the percentage a gap
    // of 100 gives 3, 50 gives 2 and 10 still counts as normal.
    QTest::newRow("O 0 0 1") << 3 << 3 << QList<int>{0, 0, 1} << 3 << 0;
    QTest::newRow("O 1 1 2") << 3 << 3 << QList<int>{1, 1, 2} << 2 << 0;
    QTest::newRow("O 2 2 2") << 3 << 3 << QList<int>{2, 2, 2} << 1 << 0;
    QTest::newRow("P 0 100") << 2 << 4 << QList<int>{0, 100} << 3 << 0;
    QTest::newRow("P 0 50") << 2 << 4 << QList<int>{0, 50} << 2 << 0;
    QTest::newRow("P 0 10") << 2 << 4 << QList<int>{0, 10} << 1 << 0;
    // Mode 1 expects the same colour as mode 0, as whole judgements are sent here and not single
    // marks. Mode 2 turns the comparison off, so the cells stay normal despite the disagreement.
    QTest::newRow("at the end") << 3 << 3 << QList<int>{0, 0, 1} << 3 << 1;
    QTest::newRow("never") << 3 << 3 << QList<int>{0, 0, 1} << 1 << 2;
}

void TestChiefJudging::comparison()
{
    QFETCH(int, juries);
    QFETCH(int, kind);
    QFETCH(QList<int>, values);
    QFETCH(int, expected);
    QFETCH(int, mode);
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(juries);
    QAction choice(nullptr);
    // The view reads the mode from the data of the menu action it is given, so a bare action with
    // that data can stand for the menu.
    choice.setData(mode);
    f.view->setJudgementCompare(&choice);
    QCOMPARE(f.view->judgementCompareMode(), mode);
    loadConfirmed(101, false);
    const TavixAddress to = ChiefFixture::chief();
    for (int j = 0; j < juries; ++j) {
        Wertung_t w;
        w.Startnummer = 101;
        w.State = 1;
        // Index 1 is exercise 2, shown in table row 2. Only the field under test gets the values,
        // so no other column can cause the colour.
        w.exercises[1].O = uint8_t(kind == 3 ? values.at(j) : 0);
        w.exercises[1].P = uint8_t(kind == 4 ? values.at(j) : 0);
        f.jury[j]->protocol()->sendFullWertung(w, &to);
    }
    // Each whole judgement compares all rows, so the last one compares all juries' marks.
    for (int j = 1; j <= juries; ++j)
        QTRY_COMPARE(f.view->judgement(j).State, 1);
    WertungTable *t = table();
    const int column = t->markColumn(kind == 3 ? 5 : 1, 1);
    // Each jury's cell in the row takes the same colour, not just that of the jury that differs.
    QCOMPARE(colourKind(t, 2, column), expected);
    for (int j = 2; j <= juries; ++j)
        QCOMPARE(colourKind(t, 2, t->markColumn(kind == 3 ? 5 : 1, j)), expected);
}

void TestChiefJudging::combinedTotal_data()
{
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<int>("total");
    // The total is the mean of the juries, rounded to the nearest: 8501 / 2 = 4250.5 goes up to
    // 4251, 12751 / 3 = 4250.33 goes down to 4250. A single jury's result is taken as it is.
    QTest::newRow("two juries") << QList<int>{4250, 4251} << 4251;
    QTest::newRow("three juries") << QList<int>{4250, 4250, 4251} << 4250;
    QTest::newRow("one jury") << QList<int>{4251} << 4251;
}

void TestChiefJudging::combinedTotal()
{
    QFETCH(QList<int>, results);
    QFETCH(int, total);
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(results.size());
    loadConfirmed(101, false);
    for (int j = 1; j <= results.size(); ++j) {
        Wertung_t w;
        w.Startnummer = 101;
        w.WbID = 101;
        w.Gericht = j;
        w.State = 3;
        // Turns the wanted result into a deduction: the view computes Declared less the deduction
        // and so arrives at the number in the data row.
        w.AbzugAusf = ChiefFixture::Declared - results.at(j - 1);
        const TavixAddress to = ChiefFixture::chief();
        f.jury[j - 1]->protocol()->sendFullWertung(w, &to);
    }
    const QString expected = QString::fromUtf8(formatPoints(total));
    QTRY_COMPARE(labelText("totalLabel"), expected);
    // The display's record carries the combined points.
    QTRY_VERIFY(!f.display->messages(2, 2).isEmpty()
                && qFromBigEndian<qint32>(f.display->messages(2, 2).last().body().constData() + 4) == total);
}

void TestChiefJudging::riddenPoints()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(1);
    loadConfirmed(101, false);
    // The jury rode exercise 1 and moved on to exercise 2.
    ChiefFixture::sendTo(f.jury[0].get(), 4, 4, QByteArray("\0\1", 2));
    ChiefFixture::sendTo(f.jury[0].get(), 4, 4, QByteArray("\0\2", 2));
    QTRY_COMPARE(labelText("riddenLabel"), QString::fromUtf8(formatPoints(780)));
    QCOMPARE(labelText("totalLabel"), QString::fromUtf8(formatPoints(ChiefFixture::Declared)));
    // Marks in exercise 2 count it as ridden.
    ChiefFixture::sendMarks(f.jury[0].get(), 101, 2, 1, 0, 0, 0, 0, 1, 20);
    // Exercise 1 is worth 780 and exercise 2 335. The deduction of 20 is taken from the ridden
    // part, 780 + 335 - 20 = 1095, as well as from the total.
    const QString ridden = QString::fromUtf8(formatPoints(780 + 335 - 20));
    QTRY_COMPARE(labelText("riddenLabel"), ridden);
    // The running record: state 1, points and ridden points, progress 1.
    QTRY_VERIFY(!f.display->messages(2, 2).isEmpty()
                && qFromBigEndian<qint32>(f.display->messages(2, 2).last().body().constData() + 8) == 780 + 335 - 20);
    // The body is big endian: start number in bytes 0 and 1, state and progress in bytes 2 and 3,
    // points from byte 4, ridden points from byte 8, and from byte 12 the name ended by a zero.
    // The display depends on these offsets.
    const QByteArray record = f.display->messages(2, 2).last().body();
    QCOMPARE(qFromBigEndian<quint16>(record.constData()), quint16(101));
    QCOMPARE(int(record.at(2)), 1);
    QCOMPARE(int(record.at(3)), 1);
    QCOMPARE(qFromBigEndian<qint32>(record.constData() + 4), ChiefFixture::Declared - 20);
    // In the record the name travels as plain text, unlike on the label, where the brackets are
    // escaped.
    QCOMPARE(record.mid(12, 13), QByteArray("Eva <Muster>\0", 13));
}

void TestChiefJudging::qualification()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(1);
    const Starter_t row = f.sheetRow(101);
    QualiList list;
    // The entry is found by a key made of discipline, sex and age group, so it has to be built
    // from the row of the starter loaded below.
    list.entries.append({uint16_t(categoryKey(row.Diszi, row.m_w, row.AK)), 4300});
    const TavixAddress to = ChiefFixture::chief();
    f.office->protocol()->sendQualiList(list, &to);
    loadConfirmed(101, false);
    auto *quali = f.view->findChild<QLabel *>(QStringLiteral("qualiLabel"));
    QCOMPARE(quali->text(), QStringLiteral("quali=") + QString::fromUtf8(formatPoints(4300)));
    // Within 4.99 points of the value the hint shows, further away it does not.
    ChiefFixture::sendMarks(f.jury[0].get(), 101, 1, 0, 0, 0, 0, 0, 1, 10);
    // isVisibleTo asks whether the label would show if the view did, so the result does not depend
    // on the window being on the screen.
    QTRY_VERIFY(quali->isVisibleTo(f.view));
    // Each deduction replaces the one before, so the result drops to Declared - 2000 and leaves
    // the range around 4300.
    ChiefFixture::sendMarks(f.jury[0].get(), 101, 1, 0, 0, 0, 0, 0, 1, 2000);
    QTRY_VERIFY(!quali->isVisibleTo(f.view));
}

void TestChiefJudging::foreignMarksAndLostJudgement()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    loadConfirmed(101, false);
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 1, 2, 0, 0, 0, 0);
    QTRY_COMPARE(int(f.view->judgement(2).exercises[0].X), 2);
    // Clears the log so that the status requests, kind 4/10, are counted from here on.
    f.jury[1]->clear();

    // Marks for another start number: a status request, nothing written.
    ChiefFixture::sendMarks(f.jury[1].get(), 102, 1, 5, 0, 0, 0, 0);
    QVERIFY(f.jury[1]->waitFor(4, 10));
    QCOMPARE(int(f.view->judgement(2).exercises[0].X), 2);
    // Empty marks after the slot holds some: a status request as well.
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 1, 0, 0, 0, 0, 0, 0);
    // The first request is still in the log, so a second one is asked for; waiting for just one
    // would succeed at once and prove nothing.
    QVERIFY(f.jury[1]->waitFor(4, 10, 10000, 2));
    QCOMPARE(int(f.view->judgement(2).exercises[0].X), 2);

    // A station that lost its judgement gets the chief's copy back.
    Wertung_t lost;
    // Right sheet and right jury but no marks: this is how a restarted station reports. The
    // chief's copy has to win, or the empty judgement would wipe out the marks already received.
    lost.Startnummer = 101;
    lost.WbID = 101;
    lost.Gericht = 2;
    const TavixAddress to = ChiefFixture::chief();
    f.jury[1]->protocol()->sendFullWertung(lost, &to);
    QVERIFY(f.jury[1]->waitFor(4, 8));
    Wertung_t back;
    Wertung_t::fromNet(reinterpret_cast<const FullWertung *>(f.jury[1]->messages(4, 8).first().body().constData()),
                       &back);
    QCOMPARE(back.State, 1);
    QCOMPARE(int(back.exercises[0].X), 2);
    // The chief's own judgement must still be running after the exchange, not replaced by the
    // empty one.
    QCOMPARE(f.view->judgement(2).State, 1);

    // A station still showing another sheet with an empty judgement gets the sheet again.
    lost.Startnummer = 77;
    // Jury 1 already got sheet 101 while loading; its log is cleared so that only a new 4/3 can
    // satisfy the wait.
    f.jury[0]->clear();
    f.jury[0]->protocol()->sendFullWertung(lost, &to);
    QVERIFY(f.jury[0]->waitFor(4, 3));
}

void TestChiefJudging::frozenDisplay()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    loadConfirmed(101, false);
    auto *freeze = f.view->findChild<QToolButton *>(QStringLiteral("freezeButton"));
    freeze->setChecked(true);
    ChiefFixture::sendMarks(f.jury[0].get(), 101, 1, 2, 0, 0, 0, 0, 1, 40);
    QTRY_COMPARE(int(f.view->judgement(1).exercises[0].X), 2);
    // Counts the display records that carry exactly these points, read from byte 4 of the body.
    // Records with other points, such as those from loading the sheet, are left out.
    const auto records = [](ProtocolPeer *peer, int points) {
        int n = 0;
        for (const PeerMessage &m : peer->messages(2, 2))
            n += qFromBigEndian<qint32>(m.body().constData() + 4) == points ? 1 : 0;
        return n;
    };
    // Unfreezing sends the record that catches up (total 2 x Declared - 40, + 1, / 2).
    freeze->setChecked(false);
    // Exactly one such record proves the freeze: a record that slipped out while the display was
    // frozen would carry the same points and make it two.
    for (ProtocolPeer *peer : {f.display.get(), f.office.get()})
        QTRY_COMPARE_WITH_TIMEOUT(records(peer, ChiefFixture::Declared - 20), 1, 10000);
    // A later record marks the end of what was sent before it (a running
    // record still waiting would give way to it).
    ChiefFixture::sendMarks(f.jury[1].get(), 101, 1, 2, 0, 0, 0, 0, 1, 40);
    for (ProtocolPeer *peer : {f.display.get(), f.office.get()}) {
        QTRY_COMPARE_WITH_TIMEOUT(records(peer, ChiefFixture::Declared - 40), 1, 10000);
        QCOMPARE(records(peer, ChiefFixture::Declared - 20), 1);
    }
}

void TestChiefJudging::illegalSenders()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    const Starter_t row = f.sheetRow(101);
    f.view->selectWb(101);
    QVERIFY(f.jury[0]->waitFor(4, 3));
    LogCapture log;
    // A jury the view does not count as its own, a display, and the third jury, which is connected
    // but not in use with two juries.
    ProtocolPeer *foreign[] = {f.foreignJury.get(), f.display.get(), f.jury[2].get()};
    const TavixAddress to = ChiefFixture::chief();
    for (ProtocolPeer *peer : foreign) {
        ChiefFixture::sendMarks(peer, 101, 1, 4, 0, 0, 0, 0);
        Wertung_t w;
        w.Startnummer = 101;
        w.State = 4;
        w.AbzugAusf = 500;
        peer->protocol()->sendFullWertung(w, &to);
        // The confirmation is correct in itself, with the right sheet and checksum, so only the
        // sender can be the reason to refuse it.
        Starter_t confirm = row;
        peer->protocol()->sendStarterResponse(confirm, QString(), &to);
    }
    // Three stations with three messages each give nine entries, the same text for all kinds of
    // message. Reaching nine also shows that everything has been handled before the slots are
    // checked.
    QTRY_COMPARE_WITH_TIMEOUT(log.matching(QStringLiteral("illegal sender of 'fullWertung' ignored!")).size(), 9,
                              10000);
    for (int j = 1; j <= 3; ++j) {
        QCOMPARE(f.view->judgement(j).State, 0);
        QCOMPARE(int(f.view->judgement(j).exercises[0].X), 0);
        QCOMPARE(f.view->judgement(j).AbzugAusf, 0);
    }
    // The sheet is still waiting for juries 1 and 2, so none of the refused confirmations was
    // booked to another station's slot.
    QCOMPARE(f.view->transferStatus(1), QStringLiteral("keine Antwort"));
    QCOMPARE(f.view->transferStatus(2), QStringLiteral("keine Antwort"));
    for (const QString &text : prompter->texts())
        QVERIFY(!text.contains(QStringLiteral("erfolgreich")));
}

void TestChiefJudging::workflowReminder()
{
    prompter = std::make_unique<ScriptedPrompter>();
    prompter->setFallback([](const PromptRequest &) { PromptAnswer a; a.accepted = false; return a; });
    f.make(2);
    QSignalSpy reminder(f.view, &ChiefMainWindow::checkKampfrichter);

    // Sheets of one category remind once, a second after the first change.
    QElapsedTimer changed;
    changed.start();
    f.view->selectWb(101);
    // The reminder is delayed, so right after the change it must not have been sent yet.
    QCOMPARE(reminder.count(), 0);
    QVERIFY(reminder.wait(3000));
    // The delay is a second; 900 leaves room for a timer that fires slightly early.
    QVERIFY(changed.elapsed() >= 900);
    f.view->selectWb(102);
    QCOMPARE(f.view->sheetId(), 102);
    // Waits longer than the delay, so a reminder started by the change to 102 would have shown up.
    QVERIFY(!reminder.wait(1500));
    // Another category reminds again.
    f.view->selectWb(103);
    QVERIFY(reminder.wait(3000));
    QCOMPARE(reminder.count(), 2);

    // Closing the options by the window button with the reminder off asks for the names at once.
    ModalDriver driver;
    ModalDriver::Step off;
    off.action = [](QWidget *dialog) {
        auto *options = qobject_cast<ObmannWorkflowDialog *>(dialog);
        QVERIFY(options);
        options->setRemindJudgeNames(false);
        options->setSyncAreas(true);
        options->close();
    };
    // Has to be queued first: configureWorkflow() runs the dialog and returns only after it is
    // closed, so the step must act from within.
    driver.step(off);
    f.view->configureWorkflow();
    QCOMPARE(reminder.count(), 3);
    // With the reminder on (the default of the dialog's check box as set) nothing follows.
    ModalDriver::Step on;
    on.action = [](QWidget *dialog) {
        auto *options = qobject_cast<ObmannWorkflowDialog *>(dialog);
        // The dialog opens with the values set before, so closing it by the window button keeps
        // the options just as accepting it does.
        QVERIFY(options && !options->remindJudgeNames() && options->syncAreas());
        options->setRemindJudgeNames(true);
        options->close();
    };
    driver.step(on);
    f.view->configureWorkflow();
    QCOMPARE(reminder.count(), 3);
}

void TestChiefJudging::areaSynchronisation_data()
{
    QTest::addColumn<bool>("sync");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// With the areas synchronised, the light also goes to the chief judges of
// the other areas; without, it does not.
void TestChiefJudging::areaSynchronisation()
{
    QFETCH(bool, sync);
    // A second chief in area 2. Both sides must have found each other before the test starts, or a
    // light that never arrives would only show that the station was unknown.
    ProtocolPeer otherChief(AppChief, 2, 0);
    QVERIFY(otherChief.waitForStation(ChiefFixture::chief()));
    QVERIFY(f.waitForStation(otherChief.address()));
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    ModalDriver driver;
    ModalDriver::Step options;
    options.action = [sync](QWidget *dialog) {
        auto *workflow = qobject_cast<ObmannWorkflowDialog *>(dialog);
        QVERIFY(workflow);
        // Set in both data rows, so the result does not depend on what the options held before.
        workflow->setSyncAreas(sync);
        workflow->accept();
    };
    driver.step(options);
    f.view->configureWorkflow();
    // Forgets the messages sent while the view was made; from here on only the light of the
    // starter change may be counted.
    otherChief.clear();

    f.view->selectWb(101);
    QVERIFY(f.display->waitFor(2, 3));
    if (sync) {
        QVERIFY(otherChief.waitFor(2, 3));
        QCOMPARE(otherChief.messages(2, 3).first().body().at(0), char(1)); // red
    }
    // In the off case there is no message to wait for. Once the send queue is empty, a light meant
    // for the other chief would have gone out, and the count can be trusted to be final.
    QTRY_COMPARE_WITH_TIMEOUT(f.chiefIo->queuedPackets(), 0, 10000);
    QCOMPARE(otherChief.count(2, 3), sync ? 1 : 0);
}

void TestChiefJudging::namesAndJuryCount()
{
    prompter = std::make_unique<ScriptedPrompter>();
    f.make(2);
    QVERIFY(f.view->mayClose());
    // Jury 3 is not in use with two juries, yet its names are stored, sent to its station as 4/2
    // and passed on to the office as 5/2.
    f.view->setKampfrichter(3, QStringLiteral("Anna"), QStringLiteral("Bert"));
    QVERIFY(f.jury[2]->waitFor(4, 2));
    QVERIFY(f.office->waitFor(5, 2));
    QString announcer, writer;
    f.view->getKampfrichter(3, announcer, writer);
    QCOMPARE(announcer, QStringLiteral("Anna"));
    QCOMPARE(writer, QStringLiteral("Bert"));
    QCOMPARE(QString::fromUtf8(f.view->judgement(3).Ansager), QStringLiteral("Anna"));

    // Names do not enter a judgement that runs.
    loadConfirmed(101, false);
    ChiefFixture::sendMarks(f.jury[0].get(), 101, 1, 1, 0, 0, 0, 0);
    QTRY_COMPARE(f.view->judgement(1).State, 1);
    f.view->setChiefName(QStringLiteral("Chef"));
    // Jury 1's judgement is running and keeps the placeholder it started with; jury 2's has not
    // begun and takes the new name.
    QCOMPARE(QString::fromUtf8(f.view->judgement(1).Obmann), QStringLiteral("???"));
    QCOMPARE(QString::fromUtf8(f.view->judgement(2).Obmann), QStringLiteral("Chef"));
    QString chief;
    f.view->getChiefName(chief);
    QCOMPARE(chief, QStringLiteral("Chef"));

    // A count outside 1 to 3 keeps the count; the columns follow the value.
    WertungTable *t = table();
    // The count stays at 2, but the columns of the third jury are shown all the same, since they
    // go by the number passed in.
    f.view->setJuryCount(4);
    QCOMPARE(f.view->juries(), 2);
    QVERIFY(!t->isColumnHidden(t->markColumn(2, 3)));
    f.view->setJuryCount(1);
    QCOMPARE(f.view->juries(), 1);
    QVERIFY(t->isColumnHidden(t->markColumn(2, 2)));
    QVERIFY(!t->isColumnHidden(t->markColumn(2, 1)));
    // Jury 1's marks still keep the view from closing.
    QVERIFY(!f.view->mayClose());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below for the test to link.
TAVIX_TEST_MAIN(TestChiefJudging)
#include "tst_chiefjudging.moc"
