/*
 * Tests the store that keeps a training plan per area and estimates how far the sender's clock is
 * from the local one, and the widget that shows such a plan. setData() takes the sender's time
 * along with the plan, and its difference to the local clock goes into an averaged offset. Plan
 * times are in the sender's clock, so store and view need that offset to compare them with local
 * time. A replaced wall clock, moved by hand, supplies the local time, and the view tests hand the
 * same value to updateTime().
 */
#include "quontextview.h"
#include "resizelabel.h"
#include "testenv.h"
#include "trainingsanzeigewidget.h"
#include "trainingszeitenstore.h"
#include "wallclock.h"

#include <QDateTime>
#include <QtTest>
#include <cstring>
#include <limits>

// The training-times store with its clock offset and the training-times view,
// with the wall clock stepped by the test.
class TestTrainingsZeiten : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void offsetFirstSamples();
    void offsetRunningSum_data();
    void offsetRunningSum();
    void offsetFarSenderTimes_data();
    void offsetFarSenderTimes();
    void trainingTime_data();
    void trainingTime();
    void otherAreas();
    void clearing();
    void viewBeforeStart_data();
    void viewBeforeStart();
    void viewSlotsAndColours();
    void viewFreeSlotAndEnd();
    void viewColonAndAreas();
    void viewZeroSlotLength_data();
    void viewZeroSlotLength();
    void viewEscapesGroups();

private:
    static TrainingsData plan(qint64 start, qint64 end, qint64 slot,
                              const QList<QPair<qint64, const char *>> &entries = {});
    // Local time in seconds. Two view tests move it forward and nothing resets it, so the tests
    // build their times relative to it.
    qint64 now = 1700000000;
};

void TestTrainingsZeiten::initTestCase()
{
    // The clock source delivers milliseconds, while now counts seconds.
    WallClock::setSource([this] { return now * 1000; });
}

void TestTrainingsZeiten::cleanupTestCase()
{
    WallClock::setSource({});
}

TrainingsData TestTrainingsZeiten::plan(qint64 start, qint64 end, qint64 slot,
                                         const QList<QPair<qint64, const char *>> &entries)
{
    TrainingsData d;
    d.start = start;
    d.end = end;
    d.slotLength = slot;
    for (const auto &e : entries) {
        TrainingsData::Entry entry;
        entry.begin = e.first;
        // qstrncpy() cuts a long text to the size of the label and ends it with a zero byte, so
        // the field can be read as a string.
        qstrncpy(entry.label, e.second, sizeof entry.label);
        d.entries << entry;
    }
    return d;
}

void TestTrainingsZeiten::offsetFirstSamples()
{
    TrainingsZeitenStore store;
    QCOMPARE(store.offset(), 0);
    store.setData(time_t(now + 10), 1, TrainingsData());
    QCOMPARE(store.offset(), 10);
    store.setData(time_t(now + 10), 1, TrainingsData());
    QCOMPARE(store.offset(), 10);
    // The offset is the plain mean while samples are few: (10 + 10 + 40) / 3 = 20.
    store.setData(time_t(now + 40), 1, TrainingsData());
    QCOMPARE(store.offset(), 20);
}

void TestTrainingsZeiten::offsetRunningSum_data()
{
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<QList<int>>("offsets");
    // Ten samples of 7 (sum 70), then the running sum: 70 -> 83 -> 95 -> 85
    // (remainder 5: the mean 9 moves up to 10 for a smaller sample) -> 178
    // (mean 8 moves down to 7 for a larger sample).
    QTest::newRow("positive") << QList<int>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 20, 20, 0, 100, 0}
                              << QList<int>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 9, 8, 16, 16};
    // Sum -165 after ten samples; a sample equal to the mean -16 moves it to
    // -17 (negative mean), so the sum becomes -164 (not -165 or -166) and a
    // sample 0 gives -164 / 11 = -14.
    QTest::newRow("negative, equal to mean")
        << QList<int>{-16, -16, -16, -16, -16, -16, -16, -16, -16, -21, -16, 0}
        << QList<int>{-16, -16, -16, -16, -16, -16, -16, -16, -16, -16, -16, -14};
}

// From the eleventh sample on, the expected offsets are the stored sum plus the new sample,
// divided by 11 and cut towards zero: (70 + 20) / 11 = 8, (83 + 20) / 11 = 9, (95 + 0) / 11 = 8,
// (85 + 100) / 11 = 16. One old mean is then taken out, for example 70 + 20 - 7 = 83, so the sum
// goes on standing for ten samples.
void TestTrainingsZeiten::offsetRunningSum()
{
    QFETCH(QList<int>, samples);
    QFETCH(QList<int>, offsets);
    TrainingsZeitenStore store;
    for (int i = 0; i < samples.size(); ++i) {
        store.setData(time_t(now + samples.at(i)), 2, TrainingsData());
        QCOMPARE(store.offset(), offsets.at(i));
    }
}

void TestTrainingsZeiten::offsetFarSenderTimes_data()
{
    QTest::addColumn<QList<qint64>>("senderTimes");
    QTest::addColumn<QList<int>>("offsets");
    const qint64 farthest = now + std::numeric_limits<qint32>::max();
    // The parameter is auto because the same helper fills the 64-bit sender times and the int
    // offsets.
    auto twelve = [](auto value) {
        QList<decltype(value)> list;
        for (int i = 0; i < 12; ++i)
            list << value;
        return list;
    };
    // The sender's 32-bit seconds past 2^31 are the difference they are.
    QTest::newRow("sender past 2^31 s") << QList<qint64>{0x80000000LL, 0x80000000LL + 10}
                                        << QList<int>{int(0x80000000LL - now), int(0x80000000LL - now + 5)};
    // 2^32 - 1 seconds are a second before 1970 in 32 bits.
    QTest::newRow("sender at 2^32 - 1 s") << QList<qint64>{0xFFFFFFFFLL} << QList<int>{int(-1 - now)};
    // Samples at the end of the 32-bit range: their sum passes it.
    QTest::newRow("farthest ahead, twelve times") << twelve(farthest) << twelve(std::numeric_limits<qint32>::max());
    // Twelve equal samples go past the tenth, so the step that takes the old mean out of the sum
    // is covered at the end of the range too.
    QTest::newRow("farthest behind, twelve times")
        << twelve(now + std::numeric_limits<qint32>::min()) << twelve(std::numeric_limits<qint32>::min());
}

// The difference is expected as a signed 32-bit value. 0x80000000 - 1700000000 = 447483648 still
// fits; 0xFFFFFFFF - 1700000000 = 2594967295 doesn't, and less 2^32 it is -1700000001, the
// expected -1 - now.
void TestTrainingsZeiten::offsetFarSenderTimes()
{
    QFETCH(QList<qint64>, senderTimes);
    QFETCH(QList<int>, offsets);
    TrainingsZeitenStore store;
    for (int i = 0; i < senderTimes.size(); ++i) {
        store.setData(time_t(senderTimes.at(i)), 1, TrainingsData());
        QCOMPARE(store.offset(), offsets.at(i));
    }
}

void TestTrainingsZeiten::trainingTime_data()
{
    QTest::addColumn<qint64>("senderAhead");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("training");
    // The lead time of 120 s is inclusive; one second more is too early.
    QTest::newRow("starts in 120 s") << qint64(0) << qint64(120) << qint64(3600) << true;
    QTest::newRow("starts in 121 s") << qint64(0) << qint64(121) << qint64(3600) << false;
    QTest::newRow("ended a second ago") << qint64(0) << qint64(-3600) << qint64(-1) << false;
    // The end second still belongs to the training.
    QTest::newRow("ends now") << qint64(0) << qint64(-3600) << qint64(0) << true;
    // The plan runs from half an hour before to half an hour after the sender's present. Without
    // the offset it would seem to start 1800 s from now, and the answer would be false.
    QTest::newRow("sender an hour ahead") << qint64(3600) << qint64(3600 - 1800) << qint64(3600 + 1800) << true;
}

void TestTrainingsZeiten::trainingTime()
{
    QFETCH(qint64, senderAhead);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, training);
    TrainingsZeitenStore store;
    store.setData(time_t(now + senderAhead), 3, plan(now + start, now + end, 600));
    QCOMPARE(store.offset(), int(senderAhead));
    QCOMPARE(store.isTrainingTime(3), training);
    QVERIFY(!store.isTrainingTime(2));
}

void TestTrainingsZeiten::otherAreas()
{
    TrainingsZeitenStore store;
    QSignalSpy changed(&store, &TrainingsZeitenStore::dataChanged);
    // The store keeps no plan for area 7 and notifies nobody, but the message still carries a
    // sender time, which the offset takes in.
    store.setData(time_t(now + 30), 7, plan(now - 10, now + 1000, 60));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(store.offset(), 30);
    // Asking for an area the store doesn't keep gives an empty plan.
    for (int area : {0, 5, 7}) {
        QCOMPARE(store.data(area).start, qint64(0));
        QVERIFY(!store.isTrainingTime(area));
    }
    store.setData(time_t(now + 30), 4, plan(now - 10, now + 1000, 60, {{now, "Gruppe"}}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 4);
    QCOMPARE(store.data(4).entries.size(), 1);
    QCOMPARE(store.data(4).slotLength, qint64(60));
}

void TestTrainingsZeiten::clearing()
{
    TrainingsZeitenStore store;
    for (int a = 1; a <= 4; ++a)
        store.setData(time_t(now + 8), a, plan(now, now + 100, 10));
    QSignalSpy changed(&store, &TrainingsZeitenStore::dataChanged);
    store.clear(2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(store.data(2).end, qint64(0));
    QCOMPARE(store.data(1).end, now + 100);
    QCOMPARE(store.offset(), (32 + 0) / 5); // a sample of 0 for the fifth
    store.clear();
    // One signal came from clear(2) and four from clear(): area 2 is reported again although it is
    // already empty.
    QCOMPARE(changed.size(), 5);
    QCOMPARE(store.data(1).end, qint64(0));
    QCOMPARE(store.offset(), 6); // clearing all areas leaves the offset alone
}

void TestTrainingsZeiten::viewBeforeStart_data()
{
    QTest::addColumn<qint64>("ahead");
    QTest::addColumn<bool>("countDown");
    QTest::newRow("120 s") << qint64(120) << true;
    QTest::newRow("121 s") << qint64(121) << false;
}

void TestTrainingsZeiten::viewBeforeStart()
{
    QFETCH(qint64, ahead);
    QFETCH(bool, countDown);
    TrainingsZeitenStore store;
    store.setData(time_t(now), 1,
                  plan(now + ahead, now + 3600, 600, {{now + ahead, "Gruppe A"}, {now + ahead + 600, "Gruppe B"}}));
    TrainingsAnzeigeWidget view(&store, nullptr, 1);
    view.resize(800, 600);
    view.updateTime(time_t(now), true);
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("KEIN Training"));
    // isHidden() reads the label's own flag. isVisible() would be false in both rows, since the
    // view is never shown.
    QCOMPARE(!view.countDownLabel()->isHidden(), countDown);
    if (countDown) {
        QCOMPARE(view.countDownLabel()->text(), QStringLiteral("2:00"));
        QCOMPARE(view.nextLabel()->text(), QStringLiteral("Gruppe A"));
    }
    // Both entries still lie ahead: both are listed.
    QVERIFY(view.list()->toPlainText().contains(QStringLiteral("Gruppe A")));
    QVERIFY(view.list()->toPlainText().contains(QStringLiteral("Gruppe B")));
}

void TestTrainingsZeiten::viewSlotsAndColours()
{
    TrainingsZeitenStore store;
    store.setData(time_t(now), 2,
                  plan(now - 100, now + 1000, 60,
                       {{now - 100, "Alpha"}, {now - 40, "Beta"}, {now + 20, "Gamma"}, {now + 80, "Delta"}}));
    TrainingsAnzeigeWidget view(&store, nullptr, 2);
    view.resize(800, 600);
    // Beta's slot runs from now - 40 to now + 20, where Gamma begins. Title, next group and next
    // change are already right here, before the first call of updateTime().
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("Beta"));
    QCOMPARE(view.nextLabel()->text(), QStringLiteral("Gamma"));
    QCOMPARE(view.nextChange(), now + 20);
    const QString table = view.list()->toHtml();
    // The table lists groups that are still to come, so the running Beta is gone from it as well
    // as Alpha.
    QVERIFY(!table.contains(QStringLiteral("Alpha")));
    QVERIFY(!table.contains(QStringLiteral("Beta")));
    QVERIFY(table.contains(QStringLiteral("Gamma")));
    QVERIFY(table.contains(QStringLiteral("Delta")));
    QVERIFY(table.contains(QDateTime::fromSecsSinceEpoch(now + 20).toString(QStringLiteral("hh:mm"))));
    QCOMPARE(view.list()->mode(), 1);

    ResizeLabel *cd = view.countDownLabel();
    now += 2;
    view.updateTime(time_t(now), true);
    // 20 s were left at the start, so 18 s now. The plain background here and the yellow one at 14
    // s enclose the first colour limit; by 2 s the background is red.
    QCOMPARE(cd->text(), QStringLiteral("0:18"));
    QVERIFY(!cd->autoFillBackground());
    QCOMPARE(view.clockLabel()->text(), QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("hh:mm")));

    now += 4; // 14 s before the end of the slot
    view.updateTime(time_t(now), true);
    QVERIFY(cd->autoFillBackground());
    QCOMPARE(cd->palette().color(QPalette::Window), QColor(QStringLiteral("yellow")));
    QCOMPARE(cd->palette().color(QPalette::WindowText), QColor(QStringLiteral("black")));

    now += 12; // 2 s before
    view.updateTime(time_t(now), true);
    QVERIFY(cd->autoFillBackground());
    QCOMPARE(cd->palette().color(QPalette::Window), QColor(QStringLiteral("#Ff4040")));
    QCOMPARE(cd->palette().color(QPalette::WindowText), QColor(QStringLiteral("black")));
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("Beta"));

    // The second in which a slot ends already belongs to the next one, so Gamma is the title at
    // once; a second later 59 of its 60 s are left.
    now += 2; // the slot ends
    view.updateTime(time_t(now), true);
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("Gamma"));
    QCOMPARE(view.nextLabel()->text(), QStringLiteral("Delta"));
    QVERIFY(!view.list()->toHtml().contains(QStringLiteral("Gamma")));
    now += 1;
    view.updateTime(time_t(now), true);
    QCOMPARE(cd->text(), QStringLiteral("0:59"));
    QVERIFY(!cd->autoFillBackground());
}

void TestTrainingsZeiten::viewFreeSlotAndEnd()
{
    TrainingsZeitenStore store;
    // An empty label marks a free slot, shown as FREI.
    store.setData(time_t(now), 1, plan(now - 30, now + 90, 60, {{now - 30, ""}, {now + 30, "Zweite"}}));
    TrainingsAnzeigeWidget view(&store, nullptr, 1);
    view.resize(800, 600);
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("FREI"));
    QCOMPARE(view.nextLabel()->text(), QStringLiteral("Zweite"));
    QVERIFY(view.list()->toPlainText().contains(QStringLiteral("Zweite")));

    // The period had 90 s left, so it ended 110 s ago; the table then has no cells at all.
    now += 200; // after the period
    view.updateTime(time_t(now), true);
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("KEIN Training"));
    QVERIFY(!view.list()->toHtml().contains(QStringLiteral("<td")));
    QVERIFY(view.countDownLabel()->isHidden());
}

void TestTrainingsZeiten::viewColonAndAreas()
{
    TrainingsZeitenStore store;
    store.setData(time_t(now), 3, plan(now - 10, now + 600, 300, {{now - 10, "Eins"}}));
    TrainingsAnzeigeWidget view(&store, nullptr, 3);
    view.resize(800, 600);
    // The second argument chooses between the colon and a blank, so alternating values make the
    // colon blink.
    view.updateTime(time_t(now), false);
    // The only entry runs to the end of the period.
    QCOMPARE(view.countDownLabel()->text(), QStringLiteral("10 00"));
    view.updateTime(time_t(now), true);
    QCOMPARE(view.countDownLabel()->text(), QStringLiteral("10:00"));
    // Areas 0 and 5 are refused, and the view stays on area 3 with its title.
    for (int area : {0, 5}) {
        view.setFlaeche(area);
        QCOMPARE(view.flaeche(), 3);
        QCOMPARE(view.areaLabel()->text(), QStringLiteral("3"));
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("Eins"));
    }
    view.setFlaeche(4);
    QCOMPARE(view.areaLabel()->text(), QStringLiteral("4"));
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("KEIN Training"));
    // Plans of other areas are ignored, a new plan of the own area is shown.
    store.setData(time_t(now), 3, plan(now - 10, now + 600, 300, {{now - 10, "Anders"}}));
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("KEIN Training"));
    // The view follows the store by itself when the plan of its own area changes; no call of
    // updateTime() is needed.
    store.setData(time_t(now), 4, plan(now - 10, now + 600, 300, {{now - 10, "Vier"}}));
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("Vier"));
}

void TestTrainingsZeiten::viewZeroSlotLength_data()
{
    QTest::addColumn<qint64>("slot");
    QTest::addColumn<bool>("withEntry");
    QTest::newRow("0, no entries") << qint64(0) << false;
    QTest::newRow("-5, one entry") << qint64(-5) << true;
}

// With a slot length of 0 or below, the current slot lasts to the end of the period. The sender is
// 5 s ahead, so its end now + 305 is now + 300 on the local clock, which makes the countdown 5:00.
void TestTrainingsZeiten::viewZeroSlotLength()
{
    QFETCH(qint64, slot);
    QFETCH(bool, withEntry);
    TrainingsZeitenStore store;
    QList<QPair<qint64, const char *>> entries;
    if (withEntry)
        entries << QPair<qint64, const char *>(now - 10, "Alle");
    store.setData(time_t(now + 5), 1, plan(now + 5 - 10, now + 5 + 300, slot, entries));
    TrainingsAnzeigeWidget view(&store, nullptr, 1);
    view.resize(800, 600);
    QCOMPARE(view.nextChange(), now + 300); // the local time of the period's end
    view.updateTime(time_t(now), true);
    QCOMPARE(view.countDownLabel()->text(), QStringLiteral("5:00"));
    QVERIFY(!view.countDownLabel()->isHidden());
    QCOMPARE(view.titleLabel()->text(), withEntry ? QStringLiteral("Alle") : QStringLiteral("FREI"));
}

void TestTrainingsZeiten::viewEscapesGroups()
{
    TrainingsZeitenStore store;
    store.setData(time_t(now), 1,
                  plan(now - 10, now + 600, 300, {{now - 10, "<b>X</b>"}, {now + 290, "A&B <i>"}}));
    TrainingsAnzeigeWidget view(&store, nullptr, 1);
    view.resize(800, 600);
    // The label interprets rich text, so a group name must be escaped: unescaped, the first one
    // would show as a bold X without its tags.
    QCOMPARE(view.titleLabel()->textFormat(), Qt::RichText);
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("&lt;b&gt;X&lt;/b&gt;"));
    QCOMPARE(view.nextLabel()->text(), QStringLiteral("A&amp;B &lt;i&gt;"));
    // The plain text of the table gives back the name as it was sent.
    QVERIFY(view.list()->toPlainText().contains(QStringLiteral("A&B <i>")));
}

TAVIX_TEST_MAIN(TestTrainingsZeiten)
#include "tst_trainingszeiten.moc"
