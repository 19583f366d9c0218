#include "calendarstub.h"
#include "httpcompetitionwidget.h"
#include "httpengine.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QDateEdit>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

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

private:
    // Shows the window, waits for `groups` tabs.
    void query(HttpCompetitionWidget &w, const QByteArray &body, int groups, int status = 200);

    QTemporaryDir m_dir;
    CalendarStub m_stub;
};

void TestHttpCompetition::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
    QVERIFY(m_stub.listen(QHostAddress::LocalHost, 0));
    HttpEngine::instance()->setMaxTries(1);
}

void TestHttpCompetition::init()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    settings.clear();
    settings.setValue(HttpSarnixReader::QueryUrlKey,
                      QStringLiteral("http://127.0.0.1:%1/cal/calendarquery.php").arg(m_stub.serverPort()));
    settings.setValue(HttpSarnixReader::SourceNameKey, QStringLiteral("Kalender"));
    settings.setValue(HttpSarnixReader::NationalSourceKey, QStringLiteral("BDR"));
    m_stub.status = 200;
    m_stub.body = "[]";
    m_stub.targets.clear();
}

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
    QVERIFY(w.tabs()->tabIcon(3).isNull());
    QVERIFY(!w.tabs()->tabIcon(1).isNull());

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

void TestHttpCompetition::incompleteReplyBox()
{
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    const QByteArray body = R"J([{"date":"2024-06-14","name":"A","place":"P","nation":"GER"},
                                {"date":"2024-06-14","name":"B","place":"Q","nation":"AUT"}])J";
    const QString text = QStringLiteral("Es konnten nicht alle Daten von <b>Kalender</b> gelesen werden.");
    query(w, body, 2, 500);
    QCOMPARE(prompter.texts(), QStringList({text, text}));
    QCOMPARE(prompter.requests().first().checkBoxText, QStringLiteral("nicht erneut informieren."));
    QCOMPARE(prompter.requests().first().title, QStringLiteral("CompetitionReader"));

    PromptAnswer tick;
    tick.checked = true;
    prompter.clear();
    prompter.answer(tick);
    query(w, body, 2, 500);
    QCOMPARE(prompter.texts(), QStringList({text}));
    query(w, body, 2, 500);
    QCOMPARE(prompter.texts(), QStringList({text}));
}

void TestHttpCompetition::malformedRepliesShowNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("broken JSON") << 200 << QByteArray("[{");
    QTest::newRow("object") << 200 << QByteArray(R"J({"date":"2024-06-14"})J");
    QTest::newRow("failed, no array") << 500 << QByteArray("Internal error");
}

void TestHttpCompetition::malformedRepliesShowNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ScriptedPrompter prompter;
    HttpCompetitionWidget w;
    query(w, body, 0, status);
    QCOMPARE(w.tabs()->count(), 0);
    QVERIFY(prompter.requests().isEmpty());
}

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
        QCOMPARE(image.pixelColor(24, 2), QColor("#ED2939"));
        QCOMPARE(image.pixelColor(24, 16), QColor(Qt::white));
        QCOMPARE(image.pixelColor(24, 30), QColor("#ED2939"));
    } else {
        QCOMPARE(image.pixelColor(16, 16), QColor(Qt::white));
        QCOMPARE(image.pixelColor(1, 1).red(), 255);
    }
}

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
    for (const QLabel *label : w.tabs()->widget(0)->findChildren<QLabel *>()) {
        QTextDocument document;
        document.setHtml(label->text());
        plain << document.toPlainText().section(QLatin1Char('\n'), 0, 0);
        links << (label->text().contains(QLatin1String("<a href")) ? "link" : "text");
        QVERIFY(label->openExternalLinks());
    }
    QCOMPARE(plain, QStringList({"<img src=x>", "Local", "Web"}));
    QCOMPARE(links, QStringList({"link", "text", "link"}));
    QTextDocument first;
    first.setHtml(w.tabs()->widget(0)->findChildren<QLabel *>().first()->text());
    QVERIFY(first.toPlainText().contains(QLatin1String("<i>Ulm</i>")));
}

void TestHttpCompetition::pickingEmitsCompetition()
{
    HttpCompetitionWidget w;
    query(w, R"J([{"date":"2024-06-14","name":"Cup A","place":"Ulm","nation":"GER"}])J", 1);
    QVERIFY(w.isVisible());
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
    QVERIFY(c.Veranstalter.isEmpty());
    QVERIFY(!w.isVisible());
}

TAVIX_TEST_MAIN(TestHttpCompetition)
#include "tst_httpcompetition.moc"
