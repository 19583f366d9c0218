/*
 * Checks the judgement record, its fixed-size block Wertung_t and the averages taken over a list
 * of judgements. fullJudgement() supplies a record that passes through the block unchanged; the
 * tests send it through toWertung() and back through the constructor that takes a block, then push
 * single fields past what the block can hold. A second group covers the marks of one record: sums,
 * texts and the totals layout, in which marks carry difficulty entries instead of counts.
 * judgement() builds the smaller records for the list tests.
 */
#include "acjudgementlist.h"
#include "logcapture.h"
#include "textroutines.h"
#include "testenv.h"

#include <QSignalSpy>

namespace {

// The tactical points go to exercise 3 as a single step; averageJudgements() has to pick them up
// from the marks, since the record has no separate field set for them here.
ACJudgementData judgement(int difficulty, int execution, int tactical, int state = 4)
{
    ACJudgementData j;
    j.AbzugSchw = difficulty;
    j.AbzugAusf = execution;
    j.State = state;
    j.marks[3].T = 1;
    j.marks[3].tacticalPoints = uint16_t(tactical);
    return j;
}

// A judgement with every kind of field set, that survives the fixed record.
ACJudgementData fullJudgement()
{
    ACJudgementData j;
    j.ID = 17;
    j.WbID = 5;
    j.WettID = 3;
    j.Startnummer = 12;
    j.timeStamp = QDateTime::fromSecsSinceEpoch(1700000000);
    j.Gericht = 2;
    j.State = 4;
    j.AbzugSchw = 120;
    j.AbzugAusf = 340;
    j.Ansager = QStringLiteral("Jürgen Weiß");
    j.Schreiber = QStringLiteral("Anna");
    j.Obmann = QStringLiteral("Karl-Heinz Müller");
    // Entry 0 stands for the time before the start, 1 to 30 for the exercises and 31 for the time
    // after the end. X and W differ from entry to entry, so a shift by one in the copy shows.
    for (int k = 0; k < 32; ++k) {
        j.marks[k].X = uint8_t(k);
        j.marks[k].W = uint8_t(k + 1);
        j.marks[k].S = uint8_t(k % 3);
        j.marks[k].O = uint8_t(k % 2);
        j.marks[k].P = uint8_t(k % 4 == 0 ? 50 : 0);
    }
    j.marks[2].T = 1;
    j.marks[2].tacticalPoints = 30;
    j.marks[30].T = 3;
    j.marks[30].tacticalPoints = 120;
    j.times.total = 312;
    j.times.m1 = 4;
    j.times.m6 = -2;
    return j;
}

} // namespace

class TestJudgementRecord : public QObject
{
    Q_OBJECT

private slots:
    void wertungZeroIsEmpty();
    void wertungThroughSignal();
    void marksText_data();
    void marksText();
    void marksArithmetic();
    void timesIsSet();
    void roundTrip();
    void roundTripLimits();
    void toWertungTooManyTactical();
    void wertungToSql();
    void fromWertungSlots();
    void markTotals();
    void totalsLayout();
    void setDifficultyList_data();
    void setDifficultyList();
    void setDifficultyListRefused();
    void average_data();
    void average();
    void hasScoredJudgement();
};

void TestJudgementRecord::wertungZeroIsEmpty()
{
    Wertung_t w;
    // Looks at the raw bytes, padding included. The memcmp() checks in this file rely on blocks
    // having no undefined bytes.
    const QByteArray bytes(reinterpret_cast<const char *>(&w), sizeof w);
    QCOMPARE(bytes, QByteArray(int(sizeof w), '\0'));
    const ACJudgementData j(w);
    QCOMPARE(j.ID, 0);
    QCOMPARE(j.State, 0);
    QVERIFY(j.Ansager.isEmpty() && j.Schreiber.isEmpty() && j.Obmann.isEmpty());
    for (const ExerciseMarks &m : j.marks)
        QVERIFY(m.isEmpty());
    // The record keeps 32 entries even when it is built from an empty block, so entries 0 to 31
    // can be indexed without a size check.
    QCOMPARE(j.marks.size(), 32);
    // A copy is a copy of the block.
    w.Gericht = 3;
    w.tactical[8].points = 65535;
    Wertung_t copy = w;
    QCOMPARE(memcmp(&copy, &w, sizeof w), 0);
}

// Carries a judgement through a queued signal under its type name.
class WertungSender : public QObject
{
    Q_OBJECT
signals:
    // The argument type is spelled as it is registered in the test; the meta-object system finds
    // the type by this name.
    void sent(Wertung_t w);
};

void TestJudgementRecord::wertungThroughSignal()
{
    // Has to come before the spy is created: QSignalSpy looks up the argument types of the signal
    // then and stores each argument as a QVariant of that type.
    qRegisterMetaType<Wertung_t>("Wertung_t");
    WertungSender sender;
    QSignalSpy spy(&sender, &WertungSender::sent);
    Wertung_t w;
    fullJudgement().toWertung(w);
    emit sender.sent(w);
    QCOMPARE(spy.size(), 1);
    const Wertung_t got = spy.first().first().value<Wertung_t>();
    QCOMPARE(memcmp(&got, &w, sizeof w), 0);
}

void TestJudgementRecord::marksText_data()
{
    // Kinds 0 to 6 select X, W, S, O, P, T and the tactical points in this order. Kind 5 is
    // written with a plus sign, kind 6 as hundredths with a decimal comma, so 50 reads 0,50.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("blankZero");
    QTest::addColumn<QString>("text");
    QTest::newRow("step zero blank") << 5 << 0 << true << QString();
    QTest::newRow("step zero") << 5 << 0 << false << "+0";
    QTest::newRow("step two") << 5 << 2 << true << "+2";
    QTest::newRow("points zero") << 6 << 0 << false << "0,00";
    QTest::newRow("points zero blank") << 6 << 0 << true << QString();
    QTest::newRow("points fifty") << 6 << 50 << true << "0,50";
    QTest::newRow("X") << 0 << 3 << true << "3";
    QTest::newRow("P") << 4 << 100 << false << "100";
    QTest::newRow("O zero") << 3 << 0 << false << "0";
    QTest::newRow("unknown kind") << 7 << 0 << false << "0";
}

void TestJudgementRecord::marksText()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(bool, blankZero);
    QFETCH(QString, text);
    ExerciseMarks m;
    // The fields get different non-zero values, so reading the wrong one gives a wrong number. It
    // also makes the 0 for the unknown kind 7 meaningful, as no field holds 0 then.
    m.X = 1;
    m.W = 2;
    m.S = 3;
    m.O = 4;
    m.P = 5;
    m.T = 6;
    m.tacticalPoints = 7;
    // Set the field under test.
    switch (kind) {
    case 0: m.X = uint8_t(value); break;
    case 3: m.O = uint8_t(value); break;
    case 4: m.P = uint8_t(value); break;
    case 5: m.T = uint8_t(value); break;
    case 6: m.tacticalPoints = uint16_t(value); break;
    default: break;
    }
    QCOMPARE(m.value(kind), kind > 6 ? 0 : value);
    QCOMPARE(m.text(kind, blankZero), text);
}

void TestJudgementRecord::marksArithmetic()
{
    ExerciseMarks a, b;
    a.X = 255;
    a.W = 1;
    a.P = 50;
    a.T = 2;
    a.tacticalPoints = 65000;
    b.X = 1;
    b.S = 2;
    b.O = 1;
    b.P = 10;
    b.T = 1;
    b.tacticalPoints = 600;
    a += b;
    // The counts are eight bits wide and wrap: 255 + 1 gives 0, and nothing is carried into
    // another field.
    QCOMPARE(int(a.X), 0);
    QCOMPARE(int(a.W), 1);
    QCOMPARE(int(a.S), 2);
    QCOMPARE(int(a.O), 1);
    QCOMPARE(int(a.P), 50); // P and T stay
    QCOMPARE(int(a.T), 2);
    // 65600 does not fit into 16 bits and leaves 64. These points are not part of the deduction of
    // 450 checked next.
    QCOMPARE(int(a.tacticalPoints), (65000 + 600) % 65536);
    QCOMPARE(a.deduction(), 50 + 200 + 200);
    QVERIFY(!a.isEmpty() && a.hasMarks());
    a.clear();
    QVERIFY(a.isEmpty() && a == ExerciseMarks());
}

void TestJudgementRecord::timesIsSet()
{
    JudgementTimes t;
    QVERIFY(!t.isSet());
    t.m1 = -3;
    // A negative value alone does not count as a set time. Below, m4 = 1 is enough although m1 is
    // still -3, so the fields are judged one by one and not by their sum.
    QVERIFY(!t.isSet());
    t.m4 = 1;
    QVERIFY(t.isSet());
    JudgementTimes d;
    d.total = 1;
    QVERIFY(d.isSet());
    QVERIFY(d != t);
}

void TestJudgementRecord::roundTrip()
{
    const ACJudgementData j = fullJudgement();
    Wertung_t w;
    j.toWertung(w);
    QCOMPARE(w.timeStamp, 1700000000);
    QCOMPARE(w.timesTotal, uint16_t(312));
    // timesM counts from 0, so m6 is found at index 5, and its sign must survive.
    QCOMPARE(int(w.timesM[5]), -2);
    QCOMPARE(int(w.beforeStart.W), 1);
    // exercises[] starts with exercise 1, one less than the index in marks: exercises[0] is
    // marks[1], whose X is 1.
    QCOMPARE(int(w.exercises[0].X), 1);
    QCOMPARE(int(w.afterEnd.X), 31);
    // Tactical steps are packed into slots in the order of their exercises, here 2 and 30. The
    // next slot stays zero, and exercise 0 marks it as unused.
    QCOMPARE(int(w.tactical[0].exercise), 2);
    QCOMPARE(int(w.tactical[1].exercise), 30);
    QCOMPARE(int(w.tactical[1].count), 3);
    QCOMPARE(w.tactical[1].points, 120u);
    QCOMPARE(int(w.tactical[2].exercise), 0);
    QCOMPARE(QByteArray(w.Ansager), QStringLiteral("Jürgen Weiß").toUtf8());

    const Wertung_t again = j.toWertung();
    QCOMPARE(memcmp(&again, &w, sizeof w), 0);
    const ACJudgementData back(w);
    QCOMPARE(back.timeStamp, j.timeStamp);
    QCOMPARE(back.marks, j.marks);
    QVERIFY(back == j);
    QVERIFY(j == w);
    ACJudgementData other = j;
    other.marks[17].S = 9;
    // A change in one mark has to be seen by both comparisons, record with record and record with
    // block.
    QVERIFY(other != j);
    QVERIFY(!(other == w));
    // status and sql do not count.
    other = j;
    other.status = 9;
    other.sql = QStringLiteral("x");
    QVERIFY(other == j);
    // clear() resets what the comparison covers but leaves status at 9, so a caller can still read
    // the status afterwards.
    other.clear();
    QCOMPARE(other.status, 9);
    QCOMPARE(other.marks.size(), 32);
    QVERIFY(other == ACJudgementData());
    QVERIFY(!other.timeStamp.isValid());
}

void TestJudgementRecord::roundTripLimits()
{
    ACJudgementData j = fullJudgement();
    // 31 bytes is the longest name that comes back whole; the 40 letters of the second name are
    // cut to 31.
    j.Ansager = QString(31, QLatin1Char('a'));
    j.Schreiber = QString(40, QLatin1Char('b'));
    // The block keeps the total in 16 bits, so 65543 comes back as 7.
    j.times.total = 65536 + 7;
    Wertung_t w;
    j.toWertung(w);
    const ACJudgementData back(w);
    QCOMPARE(back.Ansager, j.Ansager);
    QCOMPARE(back.Schreiber, QString(31, QLatin1Char('b')));
    QCOMPARE(back.times.total, 7u);
    // Comparing with a block does not allow for its limits: a record that lost something on the
    // way is unequal to its own block.
    QVERIFY(!(j == w));
    // A tactical step on the start does not come back.
    ACJudgementData start = fullJudgement();
    start.marks[0].T = 1;
    start.toWertung(w);
    // The step does take slot 0, but with exercise 0, which reads back as an unused slot.
    QCOMPARE(int(w.tactical[0].exercise), 0);
    QCOMPARE(int(w.tactical[0].count), 1);
    QCOMPARE(ACJudgementData(w).marks[0].T, uint8_t(0));
    QVERIFY(!(start == w));
}

void TestJudgementRecord::toWertungTooManyTactical()
{
    LogCapture log;
    ACJudgementData j;
    // Ten steps for nine slots. Exercises 1 to 9 fill them in order, and exercise 10 is logged and
    // left out.
    for (int k = 1; k <= 10; ++k) {
        j.marks[k].T = 1;
        j.marks[k].tacticalPoints = uint16_t(10 * k);
    }
    Wertung_t w;
    j.toWertung(w);
    QCOMPARE(log.matching(QStringLiteral("ACJudgementData::toWertung too many tactical!")).size(), 1);
    for (int s = 0; s < 9; ++s) {
        QCOMPARE(int(w.tactical[s].exercise), s + 1);
        QCOMPARE(w.tactical[s].points, uint32_t(10 * (s + 1)));
    }
    QCOMPARE(ACJudgementData(w).marks[10].T, uint8_t(0));
    QCOMPARE(j.marks[10].T, uint8_t(1)); // the record keeps its tenth
}

void TestJudgementRecord::wertungToSql()
{
    Wertung_t w;
    fullJudgement().toWertung(w);
    // An ID of 0 is written as NULL, which lets SQLite give the row a new ID of its own.
    w.ID = 0;
    copyToBuffer(w.Ansager, QStringLiteral("Max \"Ansager\" & Sohn"), Wertung_t::NameSize);
    char buffer[Wertung_t::SqlBufferSize];
    // toSql() writes the statement into the buffer and also changes the names inside w, so the
    // check of w.Ansager has to follow this call.
    const QString text = QString::fromUtf8(Wertung_t::toSql(buffer, w));
    QCOMPARE(QByteArray(w.Ansager), QByteArray("Max 'Ansager' + Sohn")); // made safe in place
    QVERIFY(text.startsWith(QStringLiteral("INSERT OR REPLACE INTO wertung VALUES (  NULL, 5, 3, 12, 1700000000, 4, 2,   "
                                           "\"Max 'Ansager' + Sohn\", \"Anna\", \"Karl-Heinz Müller\", 120, 340, 1, 2, 1, 1, 0 ,")));
    QVERIFY(text.endsWith(QStringLiteral(", 2, 1, 30 , 30, 3, 120 , 0, 0, 0 , 0, 0, 0 , 0, 0, 0 , 0, 0, 0 , 0, 0, 0 "
                                         ", 0, 0, 0 , 0, 0, 0  ); ")));
    const QString values = text.mid(text.indexOf(QLatin1Char('(')) + 1);
    // None of the three names contains a comma, so the number of parts is the number of values: 12
    // leading ones, 30 times 5 for the exercises, 8 for start and end and 9 times 3 tactical ones.
    QCOMPARE(values.split(QLatin1Char(',')).size(), 197);
}

void TestJudgementRecord::fromWertungSlots()
{
    Wertung_t w;
    // A slot is initialised as points, exercise, count, while the SQL text lists exercise, count,
    // points. The 70000 points shrink to 4464 in the 16-bit mark.
    w.tactical[0] = {70000, 30, 2};
    w.tactical[1] = {40, 31, 1}; // out of range: skipped
    w.tactical[2] = {50, 5, 1};
    w.tactical[3] = {60, 5, 3}; // a later slot of the same exercise wins
    const ACJudgementData j(w);
    QCOMPARE(int(j.marks[30].T), 2);
    QCOMPARE(int(j.marks[30].tacticalPoints), 70000 % 65536);
    QCOMPARE(int(j.marks[5].T), 3);
    QCOMPARE(int(j.marks[5].tacticalPoints), 60);
    QCOMPARE(int(j.marks[31].T), 0);
}

void TestJudgementRecord::markTotals()
{
    ACJudgementData j;
    j.marks[1].X = 255;
    j.marks[2].X = 1;
    j.marks[0].W = 3;
    j.marks[31].S = 2;
    j.marks[7].O = 4;
    j.marks[4].tacticalPoints = 65535;
    j.marks[9].tacticalPoints = 3;
    quint64 t = j.markTotals();
    // The sums are packed into one number: X, W, S and O take eight bits each from the bottom, and
    // the tactical points the top 16. X reaches 256 and wraps to 0 without adding to the W above
    // it.
    QCOMPARE(t & 0xff, quint64(0)); // X wraps
    QCOMPARE(t >> 8 & 0xff, quint64(3));
    QCOMPARE(t >> 16 & 0xff, quint64(2));
    QCOMPARE(t >> 24 & 0xff, quint64(4));
    QCOMPARE(t >> 32 & 0xffff, quint64(0));
    // 65535 + 3 is 65538, of which 16 bits keep 2.
    QCOMPARE(t >> 48, quint64(2));
    QCOMPARE(j.tacticalPoints(), 2);

    // Totals layout: the counts come from entry 0 alone.
    ACJudgementData totals;
    totals.setTotalsLayout();
    totals.marks[0].X = 2;
    totals.marks[0].W = 1;
    totals.marks[5].X = 7;
    totals.marks[5].W = 9;
    totals.marks[6].tacticalPoints = 25;
    t = totals.markTotals();
    // 258 is W 1 times 256 plus X 2. The 7 and 9 in entry 5 are ignored, while the tactical points
    // of entry 6 are still counted.
    QCOMPARE(t & 0xffffffffu, quint64(258));
    QCOMPARE(totals.tacticalPoints(), 25);
}

void TestJudgementRecord::totalsLayout()
{
    ACJudgementData j;
    QVERIFY(!j.isTotalsLayout());
    j.marks[31].P = 7;
    j.setTotalsLayout();
    QVERIFY(j.isTotalsLayout());
    // The layout is recognised by these four values in entry 31; P is not part of the mark and
    // keeps its 7.
    QCOMPARE(int(j.marks[31].X), 25);
    QCOMPARE(int(j.marks[31].W), 9);
    QCOMPARE(int(j.marks[31].S), 19);
    QCOMPARE(int(j.marks[31].O), 64);
    QCOMPARE(int(j.marks[31].P), 7);

    j.marks[3].P = 100;
    // In this layout X and W form one number in hundredths, X being the high byte: 1 * 256 + 44 =
    // 300, read as 3.0 with the percentage from P.
    j.marks[3].X = 1;
    j.marks[3].W = 44; // 300 hundredths
    j.marks[9].P = 10;
    j.marks[9].W = 90;
    // Starts with an entry that must vanish, as difficultyList() replaces the contents of the
    // list. The 7 in P of entry 31 must not appear as an entry either.
    QList<DifficultyEntry> list{DifficultyEntry(1, 1)};
    j.difficultyList(list);
    QCOMPARE(list, (QList<DifficultyEntry>{DifficultyEntry(100, 3.0), DifficultyEntry(10, 0.9)}));
    QCOMPARE(j.difficultyList(), list);
    ACJudgementData plain;
    plain.marks[3].P = 100;
    plain.difficultyList(list);
    QVERIFY(list.isEmpty());
}

void TestJudgementRecord::setDifficultyList_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("X");
    QTest::addColumn<int>("deduction");
    // Values are rounded to tenths, halves to the even tenth: 2.25 becomes 2.2, stored as 220, and
    // 50 percent of it is 110. 2.35 becomes 2.4, which gives 240 and 120.
    QTest::newRow("2.25 to even 22") << 2.25 << 50 << 220 << 0 << 110;
    QTest::newRow("2.35 to even 24") << 2.35 << 50 << 240 << 0 << 120;
    QTest::newRow("3.0 full") << 3.0 << 100 << 44 << 1 << 300;
    QTest::newRow("1.55 tenth") << 1.55 << 10 << 160 << 0 << 16;
}

void TestJudgementRecord::setDifficultyList()
{
    QFETCH(double, value);
    QFETCH(int, percentage);
    QFETCH(int, W);
    QFETCH(int, X);
    QFETCH(int, deduction);
    ACJudgementData j;
    j.setTotalsLayout();
    // Fills the entries with old values, so the test sees that those behind the new list are
    // cleared and not left to count as further difficulties.
    for (int k = 1; k <= 30; ++k) {
        j.marks[k].P = 100;
        j.marks[k].X = 3;
        j.marks[k].W = 3;
        j.marks[k].S = 5; // not part of the list: stays
    }
    QVERIFY(j.setDifficultyList({DifficultyEntry(percentage, value)}));
    QCOMPARE(int(j.marks[1].P), percentage);
    QCOMPARE(int(j.marks[1].X), X);
    QCOMPARE(int(j.marks[1].W), W);
    for (int k = 2; k <= 30; ++k) {
        QCOMPARE(int(j.marks[k].P), 0);
        QCOMPARE(int(j.marks[k].X), 0);
        QCOMPARE(int(j.marks[k].W), 0);
        QCOMPARE(int(j.marks[k].S), 5);
    }
    QCOMPARE(j.AbzugSchw, deduction);
    QVERIFY(j.isTotalsLayout());
}

void TestJudgementRecord::setDifficultyListRefused()
{
    ACJudgementData plain;
    plain.AbzugSchw = 77;
    plain.marks[1].W = 9;
    // Without the totals layout X and W are real counts, so the call must refuse before it changes
    // anything.
    QVERIFY(!plain.setDifficultyList({DifficultyEntry(50, 2.25)}));
    QCOMPARE(plain.AbzugSchw, 77);
    QCOMPARE(int(plain.marks[1].W), 9);
    QCOMPARE(int(plain.marks[1].P), 0);

    // More than 30 entries: 30 are filled, the answer is false.
    ACJudgementData j;
    j.setTotalsLayout();
    QList<DifficultyEntry> list;
    for (int i = 0; i < 31; ++i)
        list << DifficultyEntry(10, 1.0);
    QVERIFY(!j.setDifficultyList(list));
    QCOMPARE(int(j.marks[30].P), 10);
    // Each filled entry is 10 percent of 100 hundredths, so 30 of them give 300; the 31st must not
    // add to the deduction.
    QCOMPARE(j.AbzugSchw, 30 * 10);
}

void TestJudgementRecord::average_data()
{
    QTest::addColumn<QList<int>>("juries"); // difficulty, execution, tactical per jury
    QTest::addColumn<QList<int>>("expected"); // difficulty, execution, tactical, total
    // Execution 1055 / 3 rounds to 352 and tactical 140 / 3 to 47, so the total is 120 + 352 - 47
    // = 425.
    QTest::newRow("three juries") << QList<int>{120, 340, 50, 130, 360, 50, 110, 355, 40}
                                  << QList<int>{120, 352, 47, 425};
    QTest::newRow("two, mean 460.5 down") << QList<int>{120, 341, 0, 120, 340, 0} << QList<int>{120, 340, 0, 460};
    // The means are 341.5 for execution and 461.5 for the total, expected as 342 and 461. The
    // difficulty is then 119 although both juries gave 120, which keeps the sum checked in
    // average() exact.
    QTest::newRow("two, difficulty 119") << QList<int>{120, 342, 0, 120, 341, 0} << QList<int>{119, 342, 0, 461};
    QTest::newRow("one jury") << QList<int>{95, 212, 30} << QList<int>{95, 212, 30, 277};
    QTest::newRow("empty") << QList<int>{} << QList<int>{0, 0, 0, 0};
    QTest::newRow("only absences") << QList<int>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0};
    // The total is not held at 0: 10 + 20 - 100 gives -70.
    QTest::newRow("tactical above deductions") << QList<int>{10, 20, 100} << QList<int>{10, 20, 100, -70};
    QTest::newRow("two thirds up") << QList<int>{0, 100, 0, 0, 101, 0, 0, 101, 0} << QList<int>{0, 101, 0, 101};
    QTest::newRow("one third down") << QList<int>{0, 100, 0, 0, 100, 0, 0, 101, 0} << QList<int>{0, 100, 0, 100};
}

void TestJudgementRecord::average()
{
    QFETCH(QList<int>, juries);
    QFETCH(QList<int>, expected);
    ACJudgementList list;
    // Takes three numbers per jury; an empty row adds no judgement and so tests the average of an
    // empty list.
    for (int i = 0; i + 2 < juries.size(); i += 3)
        list << judgement(juries.at(i), juries.at(i + 1), juries.at(i + 2));
    const JudgementResult r = list.averageJudgements();
    QCOMPARE((QList<int>{r.difficulty, r.execution, r.tactical, r.total}), expected);
    QCOMPARE(r.total, r.difficulty + r.execution - r.tactical);
}

void TestJudgementRecord::hasScoredJudgement()
{
    ACJudgementList list;
    QVERIFY(!list.hasScoredJudgement());
    // States 5 and 6 do not count as scored. State 0 does, even with both deductions at 0, so it
    // is the state that decides and not the points.
    list << judgement(0, 0, 0, 5) << judgement(0, 0, 0, 6);
    QVERIFY(!list.hasScoredJudgement());
    list << judgement(0, 0, 0, 0);
    QVERIFY(list.hasScoredJudgement());
}

TAVIX_TEST_MAIN_CORE(TestJudgementRecord)
#include "tst_judgementrecord.moc"
