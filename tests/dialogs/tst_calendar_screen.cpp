/*
 * Runs the calendar window against an HTTP server whose answers the tests make up. Each test
 * describes an answer as a head, a number of elements and a tail, writes the server's address to
 * the settings as the calendar's query address, opens the window for the days around the entries'
 * date and waits for the one tab to appear. The first test then measures pauses, memory and the
 * reach of the controls, the second the size of a tool tip. initTestCase() has to redirect the
 * settings before either test writes to them.
 */
#include "hostilehttpserver.h"
#include "httpcompetitionwidget.h"
#include "httpengine.h"
#include "loopwatch.h"
#include "screenreach.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QToolTip>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// On a real X server of a laptop's screen (1366x768): the calendar's dialog
// with as many rows as it shows, of ordinary texts and of texts as long as
// an entry may be, stays on the screen with every control in reach, and
// the window never stands still for more than about a second.
class TstCalendarScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before the first QSettings object, since setPath() does not affect existing
        // ones. The tests write a server address, which would otherwise land in the user's real
        // settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        // A failed request is not repeated, so retries cannot stretch the measured times.
        HttpEngine::instance()->setMaxTries(1);
    }

    void manyRowsFitTheScreen_data()
    {
        QTest::addColumn<int>("textBytes"); // of each name and place
        QTest::newRow("250 ordinary rows") << 0;
        // Each text gets 8100 - 8 = 8092 filler letters: "Cup 0" grows to 5 + 8092 = 8097 bytes,
        // and name and place together come to about 16 KB.
        QTest::newRow("250 rows of 16 KB texts") << 8100;
    }

    void manyRowsFitTheScreen()
    {
        QFETCH(int, textBytes);
        const int rows = HttpCompetitionReader::MaxCompetitions;
        HostileHttpServer server;
        HostileHttpServer::Answer answer;
        answer.head = "[";
        answer.tail = "]";
        answer.count = rows;
        // The number makes every row's texts and address distinct. For ordinary rows textBytes is
        // 0, and std::max() turns the -8 into no filler at all, as a negative count must not reach
        // QByteArray.
        answer.element = [textBytes](qint64 i) {
            const QByteArray number = QByteArray::number(i);
            const QByteArray name = "Cup " + number + QByteArray(std::max(0, textBytes - 8), 'n');
            const QByteArray place = "Ort " + number + QByteArray(std::max(0, textBytes - 8), 'o');
            return "{\"date\":\"2024-06-15\",\"name\":\"" + name + "\",\"place\":\"" + place +
                   "\",\"nation\":\"GER\",\"url\":\"https://e.test/" + number + "\"}";
        };
        QVERIFY(server.start(answer));
        // Checks the test's own data: the reply and its entries have to stay within the limits of
        // the engine and the reader, so that what is measured is the display of accepted rows.
        QVERIFY(server.bodyLength() < HttpEngine::instance()->maxReplyBytes());
        QVERIFY(answer.element(0).size() <= HttpCompetitionReader::MaxEntryBytes);
        QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
            .setValue(HttpSarnixReader::QueryUrlKey, server.url("/cal/calendarquery.php").toString());

        ScriptedPrompter prompter;
        HttpCompetitionWidget w;
        LoopWatch watch;
        // Started before showWindow() and stopped only after the extra wait, so the request, the
        // reading of the reply and the building of the rows all count towards the longest pause.
        watch.start();
        QElapsedTimer clock;
        clock.start();
        w.showWindow(QDate(2024, 6, 13), QDate(2024, 6, 17));
        QTRY_COMPARE_WITH_TIMEOUT(w.tabs()->count(), 1, 30000);
        QTest::qWait(200); // laid out and painted
        watch.stop();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        qDebug("%s: %.1f MB, shown after %lld ms, the window stood still %lld ms at most, memory %.1f MB more",
               QTest::currentDataTag(), double(server.bodyLength()) / (1 << 20), clock.elapsed(),
               watch.longestGapMs(), watch.peakGrowthMb());
        // Gives an empty text while the longest pause is within 1000 ms, otherwise the text shown
        // as the failure message.
        const QString held = LoopWatch::overLimit(watch.longestGapMs(), 1000);
        QVERIFY2(held.isEmpty(), qPrintable(held));
        QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));
        // The prompter records what the user would have been asked; loading this many rows must
        // not raise a question or a warning.
        QVERIFY(prompter.requests().isEmpty());
        QCOMPARE(w.tabs()->widget(0)->findChildren<CompetitionButton *>().size(), rows);

        const QJsonObject reach = ScreenReach::controls(&w);
        qDebug().noquote() << QJsonDocument(reach).toJson(QJsonDocument::Compact).left(600);
        // Guards the next check: with no controls found, the list of unreachable ones would be
        // empty too. More than two controls per row must have been examined.
        QVERIFY(reach.value("controls").toInt() > 2 * rows);
        QVERIFY2(reach.value("unreachable").toArray().isEmpty(),
                 QJsonDocument(reach.value("unreachable").toArray()).toJson(QJsonDocument::Compact).left(800).constData());
        // A cut text's row names it whole (within a bound) in its tool tip.
        const QLabel *label = w.tabs()->widget(0)->findChild<QLabel *>();
        if (textBytes > 0) {
            // The label shows only the start of the 8097 characters. The tool tip may hold more of
            // the name but is bounded as well, or it would outgrow the screen itself.
            QVERIFY(label->text().size() < 400);
            QVERIFY(label->toolTip().contains(QStringLiteral("Cup 0nnnn")));
            QVERIFY(label->toolTip().size() < 2400);
        } else {
            QVERIFY(label->toolTip().isEmpty());
        }
    }

    void toolTipsFitTheScreen_data()
    {
        // Each row strains line breaking differently: no place to break, 1,000 forced breaks,
        // 1,000 letters each followed by a combining accent (2,000 UTF-16 units), blanks that
        // forbid a break, and ordinary blanks (16 characters times 125) as the plain case.
        QTest::addColumn<QString>("name");
        QTest::newRow("1,000 characters without a blank") << QString(1000, 'n');
        QTest::newRow("500 line and 500 paragraph separators")
            << QStringLiteral("Cup ") + QString(500, QChar(0x2028)) + QString(500, QChar(0x2029));
        QTest::newRow("1,000 accented letters") << QStringLiteral("e\u0301").repeated(1000);
        QTest::newRow("words joined by no-break spaces") << QStringLiteral("Pokal\u00A0").repeated(170);
        QTest::newRow("2,000 characters with blanks") << QStringLiteral("Pokal der Stadt ").repeated(125);
    }

    // The tool tip of a row whose name a service sent without a blank, or
    // with hundreds of line breaks, wraps within the screen of a laptop.
    void toolTipsFitTheScreen()
    {
        QFETCH(QString, name);
        HostileHttpServer server;
        HostileHttpServer::Answer answer;
        answer.head = "[";
        answer.tail = "]";
        answer.count = 1;
        QJsonArray list;
        list.append(QJsonObject{{"date", "2024-06-15"}, {"name", name}, {"place", "Ulm"}, {"nation", "GER"}});
        const QByteArray body = QJsonDocument(list).toJson(QJsonDocument::Compact);
        // The array is serialized as a whole so that QJsonDocument does the escaping. The server
        // adds the brackets again as head and tail, so the first and last byte are dropped here:
        // "[{...}]" becomes "{...}".
        answer.element = [body](qint64) { return body.mid(1, body.size() - 2); };
        QVERIFY(server.start(answer));
        QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
            .setValue(HttpSarnixReader::QueryUrlKey, server.url("/cal/calendarquery.php").toString());
        ScriptedPrompter prompter;
        HttpCompetitionWidget w;
        w.showWindow(QDate(2024, 6, 13), QDate(2024, 6, 17));
        QTRY_COMPARE_WITH_TIMEOUT(w.tabs()->count(), 1, 30000);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLabel *label = w.tabs()->widget(0)->findChild<QLabel *>();
        QVERIFY(label);
        QVERIFY(!label->toolTip().isEmpty());
        const QRect screen = w.screen()->geometry();
        // Shown directly at the label instead of by hovering, so the test does not depend on the
        // mouse or on the tool tip delay.
        QToolTip::showText(label->mapToGlobal(QPoint(2, 2)), label->toolTip(), label);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = shownToolTip()) != nullptr);
        qDebug("%s: tool tip of %d x %d px on a screen of %d x %d", QTest::currentDataTag(), tip->width(),
               tip->height(), screen.width(), screen.height());
        // Compares the size only, not the position: a tip no larger than the screen can be placed
        // on it whole.
        QVERIFY2(tip->width() <= screen.width() && tip->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(tip->width()).arg(tip->height())));
        QToolTip::hideText();
    }

private:
    // QTipLabel is internal to Qt and has no public header, so the tip is recognized by its class
    // name among the top-level windows. Returns null while none is visible, which lets the caller
    // poll until it appears.
    static QWidget *shownToolTip()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

TAVIX_TEST_MAIN(TstCalendarScreen)
#include "tst_calendar_screen.moc"
