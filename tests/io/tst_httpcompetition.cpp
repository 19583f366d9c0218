/*
 * Drives the competition calendar window against local HTTP servers and checks the tabs, buttons,
 * labels and message boxes each answer leads to. Ordinary cases go through query(), which loads an
 * answer into the shared stub, shows the window for 13 to 17 June 2024 and waits for the outcome.
 * Cases about size, compression and endless headers start a server of their own and point the
 * query address in the settings at it; init() points it back to the stub. The HTTP engine is one
 * shared instance, so waiting for it to be idle tells when a query is over.
 */
#include "calendarstub.h"
#include "hostilehttpserver.h"
#include "httpcompetitionwidget.h"
#include "httpengine.h"
#include "logcapture.h"
#include "loopwatch.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

// Qt Test calls a slot ending in _data for the rows of the test of the same name, and init()
// before each row, so rows start with fresh settings just as separate tests do.
class TestHttpCompetition : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void goQueriesFiveDays();
    void groupsAndWindow();
    void incompleteReplyBox();
    void malformedRepliesShowNothing_data();
    void malformedRepliesShowNothing();
    void flags_data();
    void flags();
    void serviceTextsAreNotMarkup();
    void pickingEmitsCompetition();
    void bracketsInsideTexts();
    void longAnswersKeepTheWindowFree_data();
    void longAnswersKeepTheWindowFree();
    void twoHundredEntriesAsBefore();
    void byteOrderMarkIsNoText_data();
    void byteOrderMarkIsNoText();
    void compressedAnswersRefused_data();
    void compressedAnswersRefused();
    void manyHeaderLinesKeepTheWindowFree_data();
    void manyHeaderLinesKeepTheWindowFree();
    void compressedCalendarShown_data();
    void compressedCalendarShown();
    void directionControlsStayInTheirText_data();
    void directionControlsStayInTheirText();
    void cutAtWholeCharacters_data();
    void cutAtWholeCharacters();
    void toolTipShowsTextsAsWritten_data();
    void toolTipShowsTextsAsWritten();

private:
    // Shows the window, waits for `groups` tabs.
    void query(HttpCompetitionWidget &w, const QByteArray &body, int groups, int status = 200);

    // Holds the settings files the tests write, apart from those of the user.
    QTemporaryDir m_dir;
    // One stub serves the whole run on one port. Its answer is replaced per query and its list of
    // requested targets is emptied by init().
    CalendarStub m_stub;
};

void TestHttpCompetition::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Works only for QSettings objects created afterwards, so it has to come before init() runs.
    // Otherwise init() would clear settings outside the temporary directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
    // Port 0 lets the system choose a free port; init() writes the chosen one into the query
    // address.
    QVERIFY(m_stub.listen(QHostAddress::LocalHost, 0));
    // With a single try a failing answer is not requested again, so tests can expect one request
    // per query.
    HttpEngine::instance()->setMaxTries(1);
}

void TestHttpCompetition::init()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    // Starts from nothing, so an address left by a test with its own server does not reach the
    // next test or row.
    settings.clear();
    settings.setValue(HttpSarnixReader::QueryUrlKey,
                      QStringLiteral("http://127.0.0.1:%1/cal/calendarquery.php").arg(m_stub.serverPort()));
    settings.setValue(HttpSarnixReader::SourceNameKey, QStringLiteral("Kalender"));
    // groupsAndWindow() depends on this name: an entry marked international moves to the
    // international tab when its source is this one.
    settings.setValue(HttpSarnixReader::NationalSourceKey, QStringLiteral("BDR"));
    m_stub.status = 200;
    m_stub.body = "[]";
    m_stub.targets.clear();
}

// Waits in two steps: first until the stub has received one more request, then for the outcome.
// When no tabs are expected, a count of 0 would already be true before the answer arrives, so that
// case waits for the engine to have nothing running or queued.
void TestHttpCompetition::query(HttpCompetitionWidget &w, const QByteArray &body, int groups, int status)
{
    m_stub.body = body;
    m_stub.status = status;
    const int before = m_stub.targets.size();
    w.showWindow(QDate(2024, 6, 13), QDate(2024, 6, 17));
    QTRY_COMPARE(m_stub.targets.size(), before + 1);
    if (groups > 0)
        QTRY_COMPARE(w.tabs()->count(), groups);
    else
        QTRY_VERIFY(!HttpEngine::instance()->isBusy() && HttpEngine::instance()->queueLength() == 0);
}

// The chosen day is the middle of the range: 15 June asks for two days before to two days after,
// 13 to 17 June. The date editor must still show the 15th afterwards.
void TestHttpCompetition::goQueriesFiveDays()
{
    HttpCompetitionWidget w;
    w.dateEdit()->setDate(QDate(2024, 6, 15));
    w.findChild<QToolButton *>(QStringLiteral("go"))->click();
    QTRY_COMPARE(m_stub.targets.size(), 1);
    QCOMPARE(m_stub.targets.first(), QByteArray("/cal/calendarquery.php?FROM=2024-06-13&UNTIL=2024-06-17"));
    QCOMPARE(w.heading()->text(), QStringLiteral("<h2>") + QDate(2024, 6, 13).toString(Qt::TextDate) + " - " +
                                      QDate(2024, 6, 17).toString(Qt::TextDate) + "</h2>");
    QCOMPARE(w.dateEdit()->date(), QDate(2024, 6, 15));
    QCOMPARE(w.windowTitle(), QStringLiteral("Wettbewerbe"));
}

// Tabs follow the order in which nations first appear, with the international one last. Of the two
// entries with (INT) in the place, Open moves there because its source is the configured national
// one; Masters has another source and stays with GER. Late lies after the window, and the two CZE
// entries have no date, so none of these three gets a button. The raw strings need their J
// delimiter, since the places contain a bracket followed by a quote, which would end a plain one.
void TestHttpCompetition::groupsAndWindow()
{
    HttpCompetitionWidget w;
    query(w,
          R"J([{"date":"2024-06-14","name":"Cup A","place":"Ulm","nation":"GER","url":"","source":"x"},
              {"date":"2024-06-15","name":"Pokal","place":"Linz","nation":"AUT"},
              {"date":"2024-06-16","name":"Cup B","place":"Bonn","nation":"GER"},
              {"date":"2024-06-20","name":"Late","place":"Graz","nation":"AUT"},
              {"date":null,"name":"Nodate","place":"Wien","nation":"CZE"},
              {"name":"Missing","place":"Prag","nation":"CZE"},
              {"date":"2024-06-15","name":"Open","place":"Erfurt (INT)","nation":"GER","source":"BDR"},
              {"date":"2024-06-15","name":"Masters","place":"Kassel (INT)","nation":"GER","source":"other"}])J",
          4);
    QCOMPARE(w.tabs()->tabText(0), QStringLiteral("GER"));
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("AUT"));
    QCOMPARE(w.tabs()->tabText(2), QStringLiteral("Kalender")); // CZE group with nothing inside the window
    QCOMPARE(w.tabs()->tabText(3), QStringLiteral("international"));
    // The international tab stands for no nation and carries no flag, while AUT has one.
    QVERIFY(w.tabs()->tabIcon(3).isNull());
    QVERIFY(!w.tabs()->tabIcon(1).isNull());

    // Gathers the names from the buttons of one tab in the order of its children, so the
    // comparisons below check the order as well as the content.
    auto names = [&](int tab) {
        QStringList out;
        for (const CompetitionButton *b : w.tabs()->widget(tab)->findChildren<CompetitionButton *>())
            out << b->competition().name;
        return out;
    };
    QCOMPARE(names(0), QStringList({"Cup A", "Cup B", "Masters"}));
    QCOMPARE(names(1), QStringList({"Pokal"}));
    QVERIFY(names(2).isEmpty());
    QCOMPARE(names(3), QStringList({"Open"}));
}

// A failed status with a readable array still fills the tabs, but the user is told that data may
// be incomplete. Without an array nothing is told, see the malformed replies.
void TestHttpCompetition::incompleteReplyBox()
{
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    const QByteArray body = R"J([{"date":"2024-06-14","name":"A","place":"P","nation":"GER"},
                                {"date":"2024-06-14","name":"B","place":"Q","nation":"AUT"}])J";
    const QString text = QStringLiteral("Es konnten nicht alle Daten von <b>Kalender</b> gelesen werden.");
    query(w, body, 2, 500);
    // A single query brings the same text twice here, as long as the check box is not ticked.
    QCOMPARE(prompter.texts(), QStringList({text, text}));
    QCOMPARE(prompter.requests().first().checkBoxText, QStringLiteral("nicht erneut informieren."));
    QCOMPARE(prompter.requests().first().title, QStringLiteral("CompetitionReader"));

    PromptAnswer tick;
    tick.checked = true;
    prompter.clear();
    // The ticked answer meets the first box of the next query. It takes effect at once: the second
    // box of that same query is already left out, and the following query shows none.
    prompter.answer(tick);
    query(w, body, 2, 500);
    QCOMPARE(prompter.texts(), QStringList({text}));
    query(w, body, 2, 500);
    QCOMPARE(prompter.texts(), QStringList({text}));
}

// Several rows begin with a complete, valid entry. An answer that breaks off or goes wrong later
// must not leave that entry on show, even if entries are read one at a time.
void TestHttpCompetition::malformedRepliesShowNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("broken JSON") << 200 << QByteArray("[{");
    QTest::newRow("object") << 200 << QByteArray(R"J({"date":"2024-06-14"})J");
    QTest::newRow("failed, no array") << 500 << QByteArray("Internal error");
    const QByteArray one = R"J({"date":"2024-06-14","name":"A","place":"P","nation":"GER"})J";
    QTest::newRow("text after the array") << 200 << QByteArray("[" + one + "] x");
    QTest::newRow("empty element") << 200 << QByteArray("[" + one + ",]");
    QTest::newRow("unclosed array") << 200 << QByteArray("[" + one);
    QTest::newRow("broken element") << 200 << QByteArray("[" + one + ",{\"date\":}]");
}

void TestHttpCompetition::malformedRepliesShowNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    // Expecting 0 groups makes query() wait for the engine to be idle, so the checks below see the
    // finished state.
    query(w, body, 0, status);
    QCOMPARE(w.tabs()->count(), 0);
    QVERIFY(prompter.requests().isEmpty());
}

// An invalid QSize stands for no flag at all. The lower-case row shows that codes are matched
// exactly.
void TestHttpCompetition::flags_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QSize>("size");
    QTest::newRow("SUI") << "SUI" << QSize(32, 32);
    QTest::newRow("AUT") << "AUT" << QSize(48, 32);
    QTest::newRow("unknown") << "XYZ" << QSize();
    QTest::newRow("case-sensitive") << "sui" << QSize();
}

void TestHttpCompetition::flags()
{
    QFETCH(QString, code);
    QFETCH(QSize, size);
    const QPixmap flag = nationFlag(code);
    QCOMPARE(flag.isNull(), !size.isValid());
    if (!size.isValid())
        return;
    QCOMPARE(flag.size(), size);
    const QImage image = flag.toImage();
    if (code == QLatin1String("AUT")) {
        // Column 24 is the middle of the 48 wide image, and rows 2, 16 and 30 fall into the upper,
        // middle and lower third of its 32 rows: red, white, red.
        QCOMPARE(image.pixelColor(24, 2), QColor("#ED2939"));
        QCOMPARE(image.pixelColor(24, 16), QColor(Qt::white));
        QCOMPARE(image.pixelColor(24, 30), QColor("#ED2939"));
    } else {
        // The centre lies in the white cross and the corner in the field, whose red channel must
        // be full.
        QCOMPARE(image.pixelColor(16, 16), QColor(Qt::white));
        QCOMPARE(image.pixelColor(1, 1).red(), 255);
    }
}

// Texts from the service are shown as text, and a link is made for http and https addresses but
// not for file.
void TestHttpCompetition::serviceTextsAreNotMarkup()
{
    HttpCompetitionWidget w;
    query(w,
          R"J([{"date":"2024-06-14","name":"<img src=x>","place":"<i>Ulm</i>","nation":"GER","url":"https://e.test/a?b=1&c=2"},
              {"date":"2024-06-14","name":"Local","place":"Bonn","nation":"GER","url":"file:///etc/passwd"},
              {"date":"2024-06-14","name":"Web","place":"Bonn","nation":"GER","url":"http://e.test/"}])J",
          1);
    QStringList plain;
    QStringList links;
    for (const QLabel *label : w.tabs()->widget(0)->findChildren<QLabel *>(QStringLiteral("name"))) {
        // The name label holds rich text, so it is rendered the way HTML is. Had the name gone in
        // unescaped, the img tag would be taken as an image and be gone from the plain text
        // compared below.
        QTextDocument document;
        document.setHtml(label->text());
        plain << document.toPlainText().section(QLatin1Char('\n'), 0, 0);
        links << (label->text().contains(QLatin1String("<a href")) ? "link" : "text");
        QVERIFY(label->openExternalLinks());
    }
    QCOMPARE(plain, QStringList({"<img src=x>", "Local", "Web"}));
    QCOMPARE(links, QStringList({"link", "text", "link"}));
    const QLabel *place = w.tabs()->widget(0)->findChildren<QLabel *>(QStringLiteral("place")).first();
    // The place needs no escaping, because its label is set to plain text and shows the tags
    // literally.
    QCOMPARE(place->textFormat(), Qt::PlainText);
    QCOMPARE(place->text(), QStringLiteral("<i>Ulm</i>"));
}

void TestHttpCompetition::pickingEmitsCompetition()
{
    HttpCompetitionWidget w;
    query(w, R"J([{"date":"2024-06-14","name":"Cup A","place":"Ulm","nation":"GER"}])J", 1);
    QVERIFY(w.isVisible());
    // The spy has to be connected before the click. The visibility check above gives the last
    // check its meaning: picking a competition is what hides the window.
    QSignalSpy spy(&w, &HttpCompetitionWidget::WettkampfSelected);
    auto *button = w.tabs()->widget(0)->findChild<CompetitionButton *>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("OK"));
    button->click();
    QCOMPARE(spy.count(), 1);
    const Competition c = spy.first().first().value<Competition>();
    QCOMPARE(c.Datum, QDate(2024, 6, 14));
    QCOMPARE(c.Ort, QStringLiteral("Ulm"));
    QCOMPARE(c.Name, QStringLiteral("Cup A"));
    // The answer names no organiser, so the field stays empty in what the signal delivers.
    QVERIFY(c.Veranstalter.isEmpty());
    QVERIFY(!w.isVisible());
}

// Brackets, commas and quotes inside the service's texts are text.
void TestHttpCompetition::bracketsInsideTexts()
{
    HttpCompetitionWidget w;
    // The first name holds closing and opening brackets and escaped quotes. The first place ends
    // in an escaped backslash, so the quote after it does close the text; a scan that takes it for
    // an escaped quote would run on into the next field. The second entry nests an array with a
    // bracket inside a text, and blanks surround the array and its commas.
    query(w,
          R"J( [ {"date":"2024-06-14","name":"A], [{\"x\": {","place":"P\\","nation":"GER"} ,
                {"date":"2024-06-15","name":"B","place":"Q","nation":"GER","extra":[1,{"a":"]"}]} ] )J",
          1);
    const QList<CompetitionButton *> buttons = w.tabs()->widget(0)->findChildren<CompetitionButton *>();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->competition().name, QStringLiteral("A], [{\"x\": {"));
    QCOMPARE(buttons[0]->competition().place, QStringLiteral("P\\"));
    QCOMPARE(buttons[1]->competition().name, QStringLiteral("B"));
}

namespace {
// One calendar entry of the test's long answers: "Cup <i>" on `date` in
// `nation`, its place and name padded to `size` bytes or so.
QByteArray entry(qint64 i, const char *date, const QByteArray &nation, int size = 0)
{
    QByteArray e = "{\"date\":\"" + QByteArray(date) + "\",\"name\":\"Cup " + QByteArray::number(i) +
                   "\",\"place\":\"Ort " + QByteArray::number(i) + "\",\"nation\":\"" + nation +
                   "\",\"url\":\"https://e.test/" + QByteArray::number(i) + "\",\"source\":\"x\"";
    // The padding field's own characters, 11, and the closing brace make up the 12, so the entry
    // comes out exactly at the requested size. The test with entries at and one byte over the
    // bound relies on that. A requested size should exceed the unpadded length by at least 12.
    if (e.size() < size)
        e += ",\"notes\":\"" + QByteArray(size - e.size() - 12, 'n') + "\"";
    return e + "}";
}

// For the kind "nations" each index gives a nation of its own, 12 becoming N0012. Otherwise the
// three codes take turns; callers that pass i / 70 get blocks of 70 entries per nation instead.
QByteArray nationOf(const QString &kind, qint64 i)
{
    static const QByteArray three[] = {"GER", "AUT", "SUI"};
    if (kind == QLatin1String("nations"))
        return "N" + QByteArray::number(i).rightJustified(4, '0');
    return three[i % 3];
}

// The names on the buttons of each tab, in the order of the tab's grid.
QList<QStringList> shownNames(const QTabWidget *tabs)
{
    QList<QStringList> out;
    for (int t = 0; t < tabs->count(); ++t) {
        QStringList names;
        for (const CompetitionButton *b : tabs->widget(t)->findChildren<CompetitionButton *>())
            names << b->competition().name;
        out << names;
    }
    return out;
}
} // namespace

// The kind selects how the entries are made, and refused says whether the whole body exceeds the
// engine's bound. The short entries show how the sizes are chosen: 21 bytes and a comma make 22,
// times 180,000 about 3.96 million bytes, just under 4 MB.
void TestHttpCompetition::longAnswersKeepTheWindowFree_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("refused"); // larger than the engine takes
    QTest::newRow("10,000 entries") << "inside" << qint64(10000) << false;
    QTest::newRow("100,000 entries") << "inside" << qint64(100000) << true;
    QTest::newRow("3,000 nations") << "nations" << qint64(3000) << false;
    QTest::newRow("400,000 outside the window") << "outside" << qint64(400000) << true;
    QTest::newRow("15,000 outside, 10 inside") << "mostly outside" << qint64(15010) << false;
    QTest::newRow("180,000 short entries") << "short" << qint64(180000) << false;
    // Under the engine's bound, so that the reader takes them entry by entry.
    QTest::newRow("100,000 entries under 4 MB") << "compact" << qint64(100000) << false;
    QTest::newRow("400,000 outside the window under 4 MB") << "empty" << qint64(400000) << false;
    QTest::newRow("entries of 16 KB and more") << "long entries" << qint64(4) << false;
}

// A calendar service that sends far more than a five-day window can hold:
// the window never stands still for more than about a second, the memory
// stays bounded, what is shown is the start of the answer as the dialog lays
// it out, and the user is told once when part of it was left out.
void TestHttpCompetition::longAnswersKeepTheWindowFree()
{
    QFETCH(QString, kind);
    QFETCH(qint64, count);
    QFETCH(bool, refused);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.head = "[";
    answer.tail = "]";
    answer.count = count;
    // Makes the entry for a given index, so a row is described by its count and a rule instead of
    // a stored body. The date decides whether an entry falls into the window: 15 June is inside, 1
    // July is not.
    answer.element = [kind, count](qint64 i) {
        if (kind == QLatin1String("outside"))
            return entry(i, "2024-07-01", "GER", 250);
        if (kind == QLatin1String("short"))
            return QByteArray("{\"date\":\"2024-07-01\"}");
        if (kind == QLatin1String("compact"))
            return "{\"date\":\"2024-06-15\",\"name\":\"Cup " + QByteArray::number(i) + "\"}";
        if (kind == QLatin1String("empty"))
            return QByteArray("{}"); // no date: outside the window
        if (kind == QLatin1String("long entries")) // the second one byte over the bound, the third at it
            return entry(i, "2024-06-15", "GER",
                         i == 1 ? HttpCompetitionReader::MaxEntryBytes + 1
                                : i == 2 ? HttpCompetitionReader::MaxEntryBytes : 0);
        // Only the last ten lie inside the window, Cup 15000 to Cup 15009, so they are found only
        // if the reader gets through all those before them.
        if (kind == QLatin1String("mostly outside"))
            return i < count - 10 ? entry(i, "2024-07-01", "GER", 200) : entry(i, "2024-06-15", "GER");
        return entry(i, "2024-06-15", nationOf(kind, i));
    };
    QVERIFY(server.start(answer));
    qDebug("%s: %.1f MB", QTest::currentDataTag(), double(server.bodyLength()) / (1 << 20));
    // Checks the row itself: the body must lie on the side of the size bound that the row claims,
    // or the checks below would test something else.
    QCOMPARE(server.bodyLength() > HttpEngine::instance()->maxReplyBytes(), refused);
    // Replaces the stub's address for this row; init() restores it before the next.
    QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
        .setValue(HttpSarnixReader::QueryUrlKey, server.url("/cal/calendarquery.php").toString());

    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    HttpEngine *engine = HttpEngine::instance();
    LoopWatch watch;
    // Started before the window is shown, so sending, reading and laying out all count towards the
    // longest standstill and the memory peak.
    watch.start();
    QElapsedTimer clock;
    clock.start();
    w.showWindow(QDate(2024, 6, 13), QDate(2024, 6, 17));
    // The request count is part of the condition because the engine is also idle before anything
    // was sent. The long timeout allows for the largest bodies.
    QTRY_VERIFY_WITH_TIMEOUT(server.requests() == 1 && !engine->isBusy() && engine->queueLength() == 0,
                             60000);
    watch.stop();
    qDebug("%s: shown after %lld ms, the window stood still %lld ms at most, memory %.1f MB more at the peak",
           QTest::currentDataTag(), clock.elapsed(), watch.longestGapMs(), watch.peakGrowthMb());
    // Gives an empty text when the limit was kept, otherwise the message to print.
    const QString held = LoopWatch::overLimit(watch.longestGapMs(), 1000);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));

    const QList<QStringList> shown = shownNames(w.tabs());
    int buttons = 0;
    for (const QStringList &names : shown)
        buttons += names.size();
    const QString told = QStringLiteral("Es konnten nicht alle Daten von <b>Kalender</b> gelesen werden.");
    if (kind == QLatin1String("mostly outside")) {
        // Entries outside the window take no room from those inside.
        QCOMPARE(w.tabs()->count(), 1);
        QCOMPARE(shown.first().size(), 10);
        QCOMPARE(shown.first().first(), QStringLiteral("Cup 15000"));
        QVERIFY(prompter.requests().isEmpty());
        return;
    }
    const QString tooLarge = QStringLiteral("Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen.");
    // Each row that gets here must bring exactly one box. A refused answer adds the reason after a
    // line break, one that was read in part does not.
    QCOMPARE(prompter.texts(), QStringList{refused ? told + "<br>" + tooLarge : told});
    QCOMPARE(prompter.requests().first().checkBoxText, QStringLiteral("nicht erneut informieren."));
    // A body over the engine's bound shows nothing, not even its start, unlike the partly read
    // answers below.
    if (refused) {
        QCOMPARE(w.tabs()->count(), 0);
        return;
    }
    if (kind == QLatin1String("long entries")) {
        // The entry over the bound is left out, the one at it shown.
        QCOMPARE(shown, (QList<QStringList>{{"Cup 0", "Cup 2", "Cup 3"}}));
    } else if (kind == QLatin1String("compact")) {
        // Read one by one up to the bound of what is shown.
        QStringList first;
        for (int i = 0; i < HttpCompetitionReader::MaxCompetitions; ++i)
            first << QStringLiteral("Cup %1").arg(i);
        QCOMPARE(shown, QList<QStringList>{first});
    } else if (kind == QLatin1String("short") || kind == QLatin1String("empty")) {
        // Far more than are read at all: their one group, without a nation.
        QCOMPARE(w.tabs()->count(), 1);
        // Entries without a nation share one tab, which takes the name of the source. None of them
        // lies in the window, so the tab has no buttons.
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("Kalender"));
        QCOMPARE(buttons, 0);
    } else if (kind == QLatin1String("nations")) {
        // Each entry brings a new nation, so the limit on tabs is reached first and leaves one
        // button on each tab.
        QCOMPARE(w.tabs()->count(), HttpCompetitionReader::MaxNations);
        QCOMPARE(w.tabs()->tabText(HttpCompetitionReader::MaxNations - 1),
                 QString::fromLatin1(nationOf(kind, HttpCompetitionReader::MaxNations - 1)));
        QCOMPARE(buttons, HttpCompetitionReader::MaxNations);
    } else {
        // The first entries of the answer, each on its nation's tab.
        QCOMPARE(w.tabs()->count(), 3);
        QCOMPARE(buttons, HttpCompetitionReader::MaxCompetitions);
        QList<QStringList> expected{{}, {}, {}};
        // The nations take turns, so entry i belongs to tab i % 3, and each tab keeps the order of
        // the answer.
        for (int i = 0; i < HttpCompetitionReader::MaxCompetitions; ++i)
            expected[i % 3] << QStringLiteral("Cup %1").arg(i);
        QCOMPARE(shown, expected);
    }
}

// An answer of a size a real calendar sends is shown whole, as the dialog
// always laid it out: one tab per nation, two entries a row.
void TestHttpCompetition::twoHundredEntriesAsBefore()
{
    QByteArray body = "[";
    // Every fifth entry, starting with the first, falls on 17 June, the last day of the window,
    // which must count as inside. i / 70 gives 70 entries to GER, 70 to AUT and the remaining 60
    // to SUI.
    for (int i = 0; i < 200; ++i)
        body += (i ? "," : "") + entry(i, i % 5 ? "2024-06-14" : "2024-06-17", nationOf(QString(), i / 70));
    body += "]";
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    query(w, body, 3);
    QVERIFY(prompter.requests().isEmpty());
    QCOMPARE(w.tabs()->tabText(0), QStringLiteral("GER"));
    QCOMPARE(w.tabs()->tabText(1), QStringLiteral("AUT"));
    QCOMPARE(w.tabs()->tabText(2), QStringLiteral("SUI"));
    for (int t = 0; t < 3; ++t) {
        QWidget *page = w.tabs()->widget(t);
        auto *grid = page->findChild<QGridLayout *>();
        QVERIFY(grid);
        // The answer lists the nations in blocks, so tab t starts at entry t * 70.
        const int first = t * 70, size = t < 2 ? 70 : 60;
        QCOMPARE(grid->count(), size);
        for (int i = 0; i < size; ++i) {
            int row, column, rows, columns;
            // The grid is filled row by row with two entries each: item 5 sits in row 2, column 1.
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            QCOMPARE(row, i / 2);
            QCOMPARE(column, i % 2);
            QWidget *cell = grid->itemAt(i)->widget();
            const auto *button = cell->findChild<CompetitionButton *>();
            QCOMPARE(button->competition().name, QStringLiteral("Cup %1").arg(first + i));
            QCOMPARE(button->text(), QStringLiteral("OK"));
            const QDate date = (first + i) % 5 ? QDate(2024, 6, 14) : QDate(2024, 6, 17);
            QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("name"))->text(),
                     QStringLiteral("<b><a href=\"https://e.test/%1\">Cup %1</a></b>").arg(first + i));
            QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("place"))->text(), QStringLiteral("Ort %1").arg(first + i));
            QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("date"))->text(), date.toString(Qt::TextDate));
        }
        // The row after the last entry takes the spare height, so the entries stay together at the
        // top: row 35 for 70 entries, row 30 for 60.
        QCOMPARE(grid->rowStretch((size + 1) / 2), 10);
        QCOMPARE(grid->columnMinimumWidth(0), 20);
    }
}

void TestHttpCompetition::byteOrderMarkIsNoText_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("3 competitions") << 3;
    QTest::newRow("200 competitions") << 200;
}

// An answer that starts with a UTF-8 byte order mark is read as JSON
// readers read it (Qt's parser is the oracle): as if the mark were not there.
void TestHttpCompetition::byteOrderMarkIsNoText()
{
    QFETCH(int, count);
    // The three bytes are the mark in UTF-8. The bracket is no hexadecimal digit, so it ends the
    // last escape and is not drawn into it.
    QByteArray body = "\xEF\xBB\xBF[";
    QList<QStringList> expected;
    for (int i = 0; i < count; ++i) {
        body += (i ? "," : "") + entry(i, "2024-06-14", nationOf(QString(), i / 70));
        // A new nation, and with it a new expected tab, begins every 70 entries: 3 entries make
        // one tab, 200 make three.
        if (i % 70 == 0)
            expected << QStringList();
        expected.last() << QStringLiteral("Cup %1").arg(i);
    }
    body += "]";
    QJsonParseError error;
    // Makes sure the body is valid JSON to Qt's own parser, mark included, before the window is
    // judged by it.
    QCOMPARE(QJsonDocument::fromJson(body, &error).array().size(), count);
    QCOMPARE(error.error, QJsonParseError::NoError);
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    query(w, body, int(expected.size()));
    QCOMPARE(shownNames(w.tabs()), expected);
    QVERIFY(prompter.requests().isEmpty());
}

void TestHttpCompetition::compressedAnswersRefused_data()
{
    // Adds the same rows of encoding and length header as for compressedCalendarShown(), so each
    // combination is tried with an oversized answer and with an ordinary one.
    HostileHttpServer::addCompressedRows();
}

// A calendar answer of a gigabyte compressed into a megabyte: inflated no
// further than the size bound and refused as it refuses, without the memory
// ever growing by what it would inflate to.
void TestHttpCompetition::compressedAnswersRefused()
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, withLength);
    HostileHttpServer server;
    const HostileHttpServer::Answer answer = HostileHttpServer::compressedAnswer(encoding, withLength);
    // The shift binds tighter than the comparison, so the limit is 2 MB. It makes sure that what
    // is sent is small: a refusal must then come from the inflated size and not from the bytes on
    // the wire.
    QVERIFY(answer.body.size() > 0 && answer.body.size() < 2 << 20);
    QVERIFY(server.start(answer));
    QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
        .setValue(HttpSarnixReader::QueryUrlKey, server.url("/cal/calendarquery.php").toString());
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    HttpEngine *engine = HttpEngine::instance();
    // Has to be in place before the query, because the engine's log line is how the test learns at
    // how many bytes the answer was ended.
    LogCapture log;
    LoopWatch watch;
    watch.start();
    w.showWindow(QDate(2024, 6, 13), QDate(2024, 6, 17));
    QTRY_VERIFY_WITH_TIMEOUT(server.requests() == 1 && !engine->isBusy() && engine->queueLength() == 0, 30000);
    // Refused once its inflated bytes reach the bound.
    const QStringList ended = log.matching(QStringLiteral("HttpEngine: reply ended after"));
    QCOMPARE(ended.size(), 1);
    QVERIFY2(ended.first().endsWith(
                 QStringLiteral(" bytes: Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen.")),
             qPrintable(ended.first()));
    // Counting from 0, the fourth word of "HttpEngine: reply ended after N bytes" is N. It may
    // reach the bound but not exceed it, which shows that inflating stopped there.
    QVERIFY2(ended.first().section(QLatin1Char(' '), 4, 4).toLongLong() <= engine->maxReplyBytes(),
             qPrintable(ended.first()));
    watch.stop();
    qDebug("%s: %.1f MB sent, memory %.1f MB more at the peak", QTest::currentDataTag(),
           double(answer.body.size()) / (1 << 20), watch.peakGrowthMb());
    QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("Es konnten nicht alle Daten von <b>Kalender</b> gelesen werden.<br>Die "
                                        "Antwort des Servers ist größer als 4 MB und wurde nicht gelesen.")});
    QCOMPARE(w.tabs()->count(), 0);
    // The refusal must not lead to a second request for the same answer.
    QCOMPARE(server.requests(), 1);
}

void TestHttpCompetition::manyHeaderLinesKeepTheWindowFree_data()
{
    // The kind travels as an int, which needs no registration as a meta type, and is turned back
    // into the enumeration in the test.
    QTest::addColumn<int>("kind");
    QTest::newRow("100,000 header lines") << int(HostileHttpServer::ManyHeaders);
    QTest::newRow("endless header line") << int(HostileHttpServer::EndlessHeaderLine);
    QTest::newRow("endless status line") << int(HostileHttpServer::EndlessStatusLine);
}

// A calendar answer with 100,000 header lines, or one header or status line
// without end: the window never waits for them, and the query ends at once
// with a box that says why.
void TestHttpCompetition::manyHeaderLinesKeepTheWindowFree()
{
    QFETCH(int, kind);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Kind(kind);
    answer.headerLines = 100000;
    // A valid entry inside the window. It must not appear, since the answer is given up while its
    // header is still being read.
    answer.body = "[" + entry(0, "2024-06-15", "GER") + "]";
    QVERIFY(server.start(answer));
    QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
        .setValue(HttpSarnixReader::QueryUrlKey, server.url("/cal/calendarquery.php").toString());
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    HttpEngine *engine = HttpEngine::instance();
    LoopWatch watch;
    watch.start();
    QElapsedTimer clock;
    clock.start();
    w.showWindow(QDate(2024, 6, 13), QDate(2024, 6, 17));
    QTRY_VERIFY_WITH_TIMEOUT(server.requests() == 1 && !engine->isBusy() && engine->queueLength() == 0, 60000);
    watch.stop();
    // Taken before the checks, so their own run time does not count towards the duration compared
    // with the engine's limit.
    const qint64 took = clock.elapsed();
    qDebug("ended after %lld ms, the window stood still %lld ms at most, memory %.1f MB more at the peak", took,
           watch.longestGapMs(), watch.peakGrowthMb());
    const QString held = LoopWatch::overLimit(watch.longestGapMs(), 1000);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));
    QCOMPARE(w.tabs()->count(), 0);
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("Es konnten nicht alle Daten von <b>Kalender</b> gelesen werden.<br>Die "
                                        "Kopfzeilen der Antwort des Servers sind länger als 64 KB und wurden nicht "
                                        "gelesen.")});
    // Far sooner than the query's limit.
    QVERIFY2(took < engine->totalTimeoutMs() / 2, qPrintable(QString::number(took)));
    // The endless kinds would go on sending as long as the connection stands, so the server
    // falling silent shows that the engine closed it. The wait gives the disconnection time to
    // arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!server.isSending(), 2000);
}

void TestHttpCompetition::compressedCalendarShown_data()
{
    HostileHttpServer::addCompressedRows();
}

// A calendar service that compresses its answer whatever was asked for: an
// answer of 200 competitions is shown whole, as sent uncompressed.
void TestHttpCompetition::compressedCalendarShown()
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, withLength);
    QByteArray body = "[";
    QList<QStringList> expected;
    for (int i = 0; i < 200; ++i) {
        body += (i ? "," : "") + entry(i, "2024-06-14", nationOf(QString(), i / 70));
        if (i % 70 == 0)
            expected << QStringList();
        expected.last() << QStringLiteral("Cup %1").arg(i);
    }
    body += "]";
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Encoded;
    answer.encoding = encoding;
    answer.body = HostileHttpServer::compressed(encoding, body);
    answer.withLength = withLength;
    // Makes sure the body really is compressed, to less than a quarter, so a pass cannot come from
    // plain JSON.
    QVERIFY(!answer.body.isEmpty() && answer.body.size() < body.size() / 4);
    QVERIFY(server.start(answer));
    QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
        .setValue(HttpSarnixReader::QueryUrlKey, server.url("/cal/calendarquery.php").toString());
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    w.showWindow(QDate(2024, 6, 13), QDate(2024, 6, 17));
    // Waits for the tabs themselves instead of an idle engine. Names and order are then compared
    // with those of the uncompressed entries.
    QTRY_COMPARE_WITH_TIMEOUT(w.tabs()->count(), 3, 20000);
    QCOMPARE(shownNames(w.tabs()), expected);
    QVERIFY(prompter.requests().isEmpty());
}

namespace {
// Whether `word` is laid out left to right where a label shows it: the
// label's text laid out by Qt's own text layout, as the label lays it out.
bool readsLeftToRight(const QLabel *label, const QString &word)
{
    // A separate document is laid out with the label's font and text format, so the result does
    // not depend on the label being painted.
    QTextDocument document;
    document.setDefaultFont(label->font());
    if (label->textFormat() == Qt::PlainText)
        document.setPlainText(label->text());
    else
        document.setHtml(label->text());
    // Wide enough that the short texts used here are not wrapped and the word stays on one line.
    document.setTextWidth(10000);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int at = block.text().indexOf(word);
        if (at < 0)
            continue;
        // Called for its effect: the document lays out blocks on demand, and asking for the
        // rectangle makes sure this block has its lines before they are used.
        document.documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(at);
        // Compares the positions of the word's first and last character. Text turned around puts
        // the last one further left. The word needs at least two characters, as a single one would
        // be compared with itself.
        return line.isValid() && line.cursorToX(at) < line.cursorToX(at + word.size() - 1);
    }
    // A word that is not found counts as not readable, so the caller's check fails.
    return false;
}

// The label of the row that shows `text`.
const QLabel *labelShowing(const QWidget *page, const QString &text)
{
    // Searches the text as rendered, so markup between the words of a label does not hide a match.
    // Returns the first label that matches, which still belongs to the page, or null.
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        QTextDocument document;
        if (label->textFormat() == Qt::PlainText)
            document.setPlainText(label->text());
        else
            document.setHtml(label->text());
        if (document.toPlainText().contains(text))
            return label;
    }
    return nullptr;
}
} // namespace

void TestHttpCompetition::directionControlsStayInTheirText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place");
    // Right-to-left override and right-to-left embedding. The rows never close them, so their
    // effect would last to the end of the paragraph they are put into.
    const QChar rlo(0x202E), rle(0x202B);
    QTest::newRow("override in the name") << QStringLiteral("Pokal ") + rlo + QStringLiteral("abc") << "Halle 7";
    QTest::newRow("embedding in the name") << QStringLiteral("Pokal ") + rle + QStringLiteral("abc") << "Halle 7";
    QTest::newRow("override in the place")
        << "Pokal" << QStringLiteral("Halle 7 ") + rlo + QStringLiteral("Nord");
}

// A name or place with an unclosed direction control turns only itself
// around: the row's other texts, the program's own date among them, read
// as written (Qt's layout of each label is the oracle).
void TestHttpCompetition::directionControlsStayInTheirText()
{
    QFETCH(QString, name);
    QFETCH(QString, place);
    QJsonArray list;
    // Built as JSON objects so that the control characters reach the service's answer correctly
    // encoded.
    list.append(QJsonObject{{"date", "2024-06-14"}, {"name", name}, {"place", place}, {"nation", "GER"},
                            {"url", "https://e.test/1"}});
    HttpCompetitionWidget w;
    query(w, QJsonDocument(list).toJson(QJsonDocument::Compact), 1);
    const QWidget *page = w.tabs()->widget(0);
    const QString date = QDate(2024, 6, 14).toString(Qt::TextDate);
    // In each row these words stand before the control character or in another text of the row, so
    // none may be turned around. The 7 in the place matters: digits and blanks next to a control
    // are easily moved by it.
    const QStringList words{QStringLiteral("Halle 7"), QStringLiteral("Pokal"), date};
    for (const QString &word : words) {
        const QLabel *label = labelShowing(page, word);
        QVERIFY2(label, qPrintable(word));
        QVERIFY2(readsLeftToRight(label, word), qPrintable(word));
    }
}

void TestHttpCompetition::cutAtWholeCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("toolTip");
    // Two regional indicators that together show one flag. Each takes two UTF-16 units, so one
    // visible character counts as four in a QString.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString accent = QStringLiteral("e\u0301");
    const QChar ellipsis(0x2026);
    // 59 letters and the accented one make 60 characters in 61 units. The cut must fall after the
    // accent, and the ellipsis comes on top of the 60.
    QTest::newRow("an accent at the cut") << QString(59, 'a') + accent + QStringLiteral("zz")
                                          << QString(59, 'a') + accent + ellipsis << true;
    QTest::newRow("a flag at the cut") << QString(59, 'a') + flag + QStringLiteral("zz")
                                       << QString(59, 'a') + flag + ellipsis << true;
    // 58 letters, the flag and one z make 60, so the second z is what gives way to the ellipsis.
    QTest::newRow("a flag before the cut") << QString(58, 'a') + flag + QStringLiteral("zz")
                                           << QString(58, 'a') + flag + QStringLiteral("z") + ellipsis << true;
    QTest::newRow("60 characters with a flag") << QString(58, 'a') + flag + QStringLiteral("z")
                                               << QString(58, 'a') + flag + QStringLiteral("z") << false;
    // 30 letters and 30 accented ones are 60 characters but 90 units. Counting units would cut
    // this name although it fits.
    QTest::newRow("60 characters with accents") << QString(30, 'a') + accent.repeated(30)
                                                << QString(30, 'a') + accent.repeated(30) << false;
    QTest::newRow("61 characters") << QString(61, 'a') << QString(60, 'a') + ellipsis << true;
}

// A row shows at most 60 characters of a name as a reader counts them
// (a letter with its accent, a flag), never a part of one; a name that
// fits is shown whole, without a tool tip.
void TestHttpCompetition::cutAtWholeCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(bool, toolTip);
    QJsonArray list;
    list.append(QJsonObject{{"date", "2024-06-14"}, {"name", name}, {"place", "Ulm"}, {"nation", "GER"}});
    HttpCompetitionWidget w;
    query(w, QJsonDocument(list).toJson(QJsonDocument::Compact), 1);
    // Each row starts with at least 30 plain letters, so the first 20 find the name's label
    // wherever the cut falls.
    const QLabel *label = labelShowing(w.tabs()->widget(0), name.left(20));
    QVERIFY(label);
    QTextDocument document;
    document.setHtml(label->text());
    // The name's line of the label.
    QCOMPARE(document.toPlainText().split(QRegularExpression(QStringLiteral("[\\n\u2028]"))).first(), shown);
    // The tool tip appears exactly when the name was shortened, also where the name has more than
    // 60 units but fits as characters.
    QCOMPARE(!label->toolTip().isEmpty(), toolTip);
}

void TestHttpCompetition::toolTipShowsTextsAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place");
    // 70 characters put either text over the 60 a row shows, so both rows get a tool tip.
    const QString padding(70, 'x');
    // The written-out entity must reappear as these five characters. A tip that passed the name on
    // unescaped would show a lone ampersand and bold text.
    QTest::newRow("markup in the name") << QStringLiteral("<b>fett</b> <img src=x> &amp; ") + padding << "Ulm";
    QTest::newRow("markup in the place") << "Pokal" << QStringLiteral("<i>Ulm</i> &lt; ") + padding;
}

// A name or place long enough to get a tool tip is shown there as written:
// markup in it is text.
void TestHttpCompetition::toolTipShowsTextsAsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, place);
    QJsonArray list;
    list.append(QJsonObject{{"date", "2024-06-14"}, {"name", name}, {"place", place}, {"nation", "GER"}});
    HttpCompetitionWidget w;
    query(w, QJsonDocument(list).toJson(QJsonDocument::Compact), 1);
    const QList<QLabel *> labels = w.tabs()->widget(0)->findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    // Each label of the row carries the same tip, the full name and the full place on two lines,
    // whichever of the two was too long.
    for (const QLabel *label : labels) {
        QVERIFY2(!label->toolTip().isEmpty(), qPrintable(label->objectName()));
        QTextDocument document;
        // Read as HTML, as a tool tip shows rich text. Zero-width spaces, which let long words
        // wrap, are taken out before comparing.
        document.setHtml(label->toolTip());
        // Break chances are no text.
        const QString text = document.toPlainText().remove(QChar(0x200B));
        QCOMPARE(text, name + QLatin1Char('\n') + place);
    }
}

TAVIX_TEST_MAIN(TestHttpCompetition)
#include "tst_httpcompetition.moc"
