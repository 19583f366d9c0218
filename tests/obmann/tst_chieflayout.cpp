#include "chiefprocess.h"
#include "testenv.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString names(const QJsonArray &controls)
{
    QStringList list;
    for (const QJsonValue &v : controls) {
        const QJsonObject c = v.toObject();
        QStringList rect;
        for (const QJsonValue &n : c.value(QStringLiteral("rect")).toArray())
            rect << QString::number(n.toInt());
        list << QStringLiteral("%1 '%2' at %3")
                    .arg(c.value(QStringLiteral("class")).toString(),
                         c.value(QStringLiteral("name")).toString(), rect.join(QLatin1Char(',')));
    }
    return list.join(QStringLiteral("; "));
}

} // namespace

// The chief judge's real program window on a real X server (its screen size
// set where the test is registered): everything of it within the user's
// reach, whatever the number of juries.
class TstChiefLayout : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The window's controls and the table's 30 exercise rows within reach;
    // fitted: the window was fitted to its content just now.
    static void verifyReach(ChiefProcess &chief, int juries, bool fitted)
    {
        // A top-level window's new size arrives from the X server a moment
        // after the program asked for it.
        QJsonObject reach;
        QDeadlineTimer settled(10000);
        do {
            reach = chief.report(QStringLiteral("reach"));
            if (reach.value(QStringLiteral("unreachable")).toArray().isEmpty() &&
                reach.value(QStringLiteral("rows")).toArray().size() >= 30)
                break;
            QTest::qWait(100);
        } while (!settled.hasExpired());
        QVERIFY(!reach.isEmpty());
        QVERIFY(reach.value(QStringLiteral("controls")).toInt() > 20);
        const QJsonArray unreachable = reach.value(QStringLiteral("unreachable")).toArray();
        QVERIFY2(unreachable.isEmpty(),
                 qPrintable(QStringLiteral("%1 juries: %2").arg(juries).arg(names(unreachable))));
        QList<int> rows;
        for (const QJsonValue &v : reach.value(QStringLiteral("rows")).toArray())
            rows << v.toInt();
        for (int row = 1; row <= 30; ++row)
            QVERIFY2(rows.contains(row),
                     qPrintable(QStringLiteral("%1 juries: row %2").arg(juries).arg(row)));
        // Fitted, the window takes the width it asks for, as far as the
        // screen has it (a sheet's texts change what it asks for, but shown
        // sheets leave the window's size alone).
        const int hint = reach.value(QStringLiteral("windowHint")).toArray().at(0).toInt();
        const int screen = reach.value(QStringLiteral("screen")).toArray().at(2).toInt();
        if (fitted)
            QCOMPARE(reach.value(QStringLiteral("window")).toArray().at(2).toInt(), qMin(hint, screen));
        // The exercise texts keep a readable column beside three juries'
        // marks (a dozen characters where the screen is 1024 wide).
        QVERIFY2(reach.value(QStringLiteral("textColumn")).toInt() >= 90,
                 qPrintable(QString::number(reach.value(QStringLiteral("textColumn")).toInt())));
    }

    // Down three times through the window; the state once the table's row
    // moved from `before` by three, or after 10 s.
    static QJsonObject downThreeTimes(ChiefProcess &chief, int before)
    {
        if (!chief.command(QStringLiteral("typekey Down 3")))
            return QJsonObject();
        QJsonObject after;
        QDeadlineTimer moved(10000);
        do {
            after = chief.state();
            if (after.value(QStringLiteral("row")).toInt() == before + 3)
                break;
            QTest::qWait(50);
        } while (!moved.hasExpired());
        return after;
    }

    // The program started on an empty database with three juries and the
    // demo sheet loaded.
    static void startWithDemoSheet(ChiefProcess &chief)
    {
        chief.platform = QStringLiteral("xcb");
        QVERIFY(chief.start());
        QVERIFY(chief.command(QStringLiteral("start")));
        QVERIFY(!chief.answerDialog(QStringLiteral("OK")).isEmpty());
        QCOMPARE(chief.nextDialog().value(QStringLiteral("title")).toString(),
                 QStringLiteral("Tavix-Qt Anzahl Jurys"));
        QVERIFY(chief.command(QStringLiteral("fill - 3")));
        QVERIFY(chief.command(QStringLiteral("press OK")));
        QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                 QStringLiteral("ObmannWorkflowDialog"));
        QVERIFY(!chief.answerDialog(QStringLiteral("Tavix-Qt")).isEmpty());
        QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                 QStringLiteral("ConnectDialog"));
        QVERIFY(chief.waitLog(QStringLiteral("connection changed!!!!!!!!")));
        // The demo sheet fills the table with its exercises.
        QVERIFY(chief.command(QStringLiteral("trigger 301/Demo WB")));
        QCOMPARE(chief.nextDialog().value(QStringLiteral("class")).toString(),
                 QStringLiteral("KampfrichterDialog"));
        QVERIFY(chief.command(QStringLiteral("press Ok")));
        QTRY_VERIFY_WITH_TIMEOUT(chief.state().value(QStringLiteral("modal")).isNull(), 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(TestEnv::binaryDir() + QStringLiteral("/tests/tavix_chiefdriver")));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        qInfo() << "screen" << QGuiApplication::primaryScreen()->availableGeometry();
    }

    // Started with three juries, then one, two and three again: the window
    // fits the screen again after each change.
    void everythingWithinReach()
    {
        ChiefProcess chief(m_dir.filePath(QStringLiteral("run")));
        startWithDemoSheet(chief);
        if (QTest::currentTestFailed())
            return;

        verifyReach(chief, 3, false);
        for (int juries : {1, 2, 3}) {
            if (QTest::currentTestFailed())
                return;
            QVERIFY(chief.command(QStringLiteral("call KampfrichterAnzahl %1").arg(juries)));
            QTRY_COMPARE_WITH_TIMEOUT(chief.state().value(QStringLiteral("juryCount")).toInt(), juries,
                                      20000);
            verifyReach(chief, juries, true);
        }
    }

    // Three juries, a sheet loaded: a click on a spot of the right column
    // (on the key legend, a label, Break or an empty spot, brought into view
    // first where the column scrolls) or on the title strip leaves the arrow
    // keys with the judging: Down three times moves the judgement table's
    // row three times, and the column stays where it was.
    void arrowKeysAfterAClick()
    {
        ChiefProcess chief(m_dir.filePath(QStringLiteral("keys")));
        startWithDemoSheet(chief);
        if (QTest::currentTestFailed())
            return;
        // No jury station answers the sheet: the box 10 s after the change.
        const QString unanswered =
            chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
        QVERIFY2(unanswered.contains(QStringLiteral("nicht richtig übertragen")), qPrintable(unanswered));
        QTRY_VERIFY_WITH_TIMEOUT(chief.state().value(QStringLiteral("modal")).isNull(), 20000);
        const QStringList spots{QStringLiteral("key A"),           QStringLiteral("key 0"),
                                QStringLiteral("name totalLabel"), QStringLiteral("name announcer3"),
                                QStringLiteral("empty"),           QStringLiteral("title"),
                                QStringLiteral("button Break")};
        for (const QString &spot : spots) {
            const int before = chief.state().value(QStringLiteral("row")).toInt();
            QVERIFY2(chief.command(QStringLiteral("clickspot ") + spot), qPrintable(spot));
            if (spot == QLatin1String("button Break")) {
                // No jury finished: the break is confirmed, and the
                // interrupted judging is stored and said so.
                const QString question =
                    chief.answerDialog(QStringLiteral("Ja")).value(QStringLiteral("text")).toString();
                QVERIFY2(question.contains(QStringLiteral("trotzdem abbrechen?")), qPrintable(question));
                const QString box =
                    chief.answerDialog(QStringLiteral("accept")).value(QStringLiteral("text")).toString();
                QVERIFY2(box.contains(QStringLiteral("'unterbrochen'")), qPrintable(box));
            }
            QVERIFY(chief.command(QStringLiteral("wait 100")));
            QTRY_VERIFY_WITH_TIMEOUT(chief.state().value(QStringLiteral("modal")).isNull(), 20000);
            const QJsonObject clicked = chief.state();
            const QJsonObject after = downThreeTimes(chief, before);
            const QString seen = QStringLiteral("%1: row %2 -> %3, focus '%4'")
                                     .arg(spot)
                                     .arg(before)
                                     .arg(after.value(QStringLiteral("row")).toInt())
                                     .arg(after.value(QStringLiteral("focus")).toString());
            QVERIFY2(after.value(QStringLiteral("row")).toInt() == before + 3, qPrintable(seen));
            QVERIFY2(after.value(QStringLiteral("columnScroll")).toInt() ==
                         clicked.value(QStringLiteral("columnScroll")).toInt(),
                     qPrintable(seen));
        }

        // Another control took the focus (Tab moves it on, as from the
        // keyboard): a click on the title strip gives the keys back to the
        // judging.
        const QString judging = chief.state().value(QStringLiteral("focus")).toString();
        QVERIFY(chief.command(QStringLiteral("typekey Tab")));
        QString elsewhere;
        QDeadlineTimer moved(10000);
        do {
            elsewhere = chief.state().value(QStringLiteral("focus")).toString();
            if (elsewhere != judging)
                break;
            QTest::qWait(50);
        } while (!moved.hasExpired());
        QVERIFY2(elsewhere != judging, qPrintable(judging));
        const int before = chief.state().value(QStringLiteral("row")).toInt();
        QVERIFY(chief.command(QStringLiteral("clickspot title")));
        QVERIFY(chief.command(QStringLiteral("wait 100")));
        const QJsonObject after = downThreeTimes(chief, before);
        const QString seen = QStringLiteral("focus '%1' before the click, then row %2 -> %3, focus '%4'")
                                 .arg(elsewhere)
                                 .arg(before)
                                 .arg(after.value(QStringLiteral("row")).toInt())
                                 .arg(after.value(QStringLiteral("focus")).toString());
        QVERIFY2(after.value(QStringLiteral("row")).toInt() == before + 3, qPrintable(seen));
        QCOMPARE(after.value(QStringLiteral("focus")).toString(), judging);
        QCOMPARE(chief.quit(), 0);
    }
};

TAVIX_TEST_MAIN(TstChiefLayout)
#include "tst_chieflayout.moc"
