/*
 * Checks the agreement figures that Wertungsbogen::calcKorrelation works out for pairs of judges.
 * A test declares exercises on a zeroed start row, fills mark counts into local judgements, hands
 * both to a Wertungsbogen and reads back one Korrelation per pair, with a value for each of the
 * five mark kinds. setWertungen has to come before calcKorrelation, which works on the judgements
 * set there. The arithmetic is also tested alone, by calling the static pearsonCorrelation on
 * plain arrays.
 */
#include "logcapture.h"
#include "starter_t.h"
#include "testenv.h"
#include "wertungsbogen.h"

#include <cstring>

namespace {

using Marks = Wertung_t::Marks;

// A sheet whose declared exercises are at the given places.
struct Sheet
{
    explicit Sheet(const QList<int> &places)
    {
        // Clearing comes first: it leaves the code of each place empty, so that a place counts as
        // declared just when the loop below writes a code there.
        std::memset(&row, 0, sizeof row);
        row.startNumber = 123;
        for (int place : places)
            std::strcpy(row.code(place), "1001a");
    }
    Starter_t row;
};

// Maps a kind to its field: 0 is X, 1 W, 2 S, 3 O, 4 P. value() uses the same order for the
// results, so the two tables must stay in step. The index is not checked and has to lie in 0 to 4.
uint8_t Marks::*member(int kind)
{
    static uint8_t Marks::*const members[] = {&Marks::X, &Marks::W, &Marks::S, &Marks::O, &Marks::P};
    return members[kind];
}

double value(const Korrelation &k, int kind)
{
    const double values[] = {k.x, k.w, k.s, k.o, k.p};
    return values[kind];
}

// A judgement with the counts of one mark kind on consecutive places from 0.
void setCounts(Wertung_t &w, int kind, const QList<int> &counts)
{
    // Places past the end of counts keep their value. The cast keeps the low 8 bits, so counts
    // must stay within 0 to 255.
    for (int i = 0; i < counts.size(); ++i)
        w.exercises[i].*member(kind) = uint8_t(counts.at(i));
}

} // namespace

class TestKorrelation : public QObject
{
    Q_OBJECT

private slots:
    void pairsInOrder();
    void noPair_data();
    void noPair();
    void noExercise();
    void pearson_data();
    void pearson();
    void onlyDeclaredPlacesCount();
    void marksOutsideExercises_data();
    void marksOutsideExercises();
};

void TestKorrelation::pairsInOrder()
{
    Sheet sheet({0, 1, 2});
    Wertung_t first, second, third;
    setCounts(first, 0, {1, 2, 3});
    setCounts(second, 0, {3, 2, 1});
    setCounts(third, 0, {1, 2, 3});
    // W and S tell the pairs apart: only the third gave W marks, only the
    // second S marks.
    setCounts(third, 1, {1, 1, 1});
    setCounts(second, 2, {1, 1, 1});
    // The judgements are locals, so the list must not own them; auto-delete is not switched on
    // here.
    AutoDeleteList<Wertung_t> judgements;
    judgements << &first << &second << &third;
    Wertungsbogen bogen(nullptr, &sheet.row, nullptr, nullptr);
    bogen.setWertungen(judgements);
    QList<Korrelation> out;
    // A stale entry: the size of 3 below shows that the result replaces the list instead of adding
    // to it.
    out << Korrelation();
    LogCapture log;
    bogen.calcKorrelation(out);
    QCOMPARE(out.size(), 3);
    // (1, 2), (1, 3), (2, 3)
    QCOMPARE(out.at(0).w, 1.0);
    // The first judgement has no S marks and the second has one per place: means 0 and 1, hence
    // agreement 0.
    QCOMPARE(out.at(0).s, 0.0);
    QCOMPARE(out.at(1).w, 0.0);
    QCOMPARE(out.at(1).s, 1.0);
    QCOMPARE(out.at(2).w, 0.0);
    QCOMPARE(out.at(2).s, 0.0);
    // Perfectly opposed X counts agree completely.
    QCOMPARE(out.at(0).x, 1.0);
    QCOMPARE(out.at(1).x, 1.0);
    QCOMPARE(out.at(2).x, 1.0);
    QCOMPARE(log.countStartingWith(QStringLiteral("Korrelation (123): ")), 3);
    QVERIFY(log.contains(QStringLiteral("Korrelation (123): X=1.00000  W=1.00000 S=0.00000 O=1.00000 P=1.00000")));
}

void TestKorrelation::noPair_data()
{
    QTest::addColumn<int>("judgements");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
}

// n judgements form n(n-1)/2 pairs, so 0 and 1 give none, and the entry put in beforehand must
// still go.
void TestKorrelation::noPair()
{
    QFETCH(int, judgements);
    Sheet sheet({0, 1});
    Wertung_t only;
    AutoDeleteList<Wertung_t> list;
    if (judgements)
        list << &only;
    Wertungsbogen bogen(nullptr, &sheet.row, nullptr, nullptr);
    bogen.setWertungen(list);
    QList<Korrelation> out;
    out << Korrelation();
    bogen.calcKorrelation(out);
    QVERIFY(out.isEmpty());
}

void TestKorrelation::noExercise()
{
    Sheet sheet({});
    Wertung_t a, b, c;
    AutoDeleteList<Wertung_t> list;
    list << &a << &b << &c;
    Wertungsbogen bogen(nullptr, &sheet.row, nullptr, nullptr);
    bogen.setWertungen(list);
    QList<Korrelation> out;
    LogCapture log;
    bogen.calcKorrelation(out);
    QVERIFY(out.isEmpty());
    QCOMPARE(log.matching(QStringLiteral("keine Uebungen --> keine Korrelation")).size(), 1);
    QCOMPARE(log.countStartingWith(QStringLiteral("Korrelation (")), 0);
}

// The result is the absolute value of the correlation: "partly" has deviations -1, 0, 1 and -1, 1,
// 0, giving 1 / sqrt(2 * 2) = 0.5. With a constant series that quotient would be 0 / 0; the
// expected value is then 1 minus the distance of the means, but not below 0: means 1 and 1.25 give
// 0.75, means 3 and 0 give 0.
void TestKorrelation::pearson_data()
{
    QTest::addColumn<QVector<double>>("a");
    QTest::addColumn<QVector<double>>("b");
    QTest::addColumn<double>("expected");
    QTest::newRow("opposed") << QVector<double>{1, 2, 3} << QVector<double>{3, 2, 1} << 1.0;
    QTest::newRow("identical, not constant") << QVector<double>{0, 20, 50} << QVector<double>{0, 20, 50} << 1.0;
    QTest::newRow("partly") << QVector<double>{1, 2, 3} << QVector<double>{1, 3, 2} << 0.5;
    QTest::newRow("both without marks") << QVector<double>{0, 0} << QVector<double>{0, 0} << 1.0;
    QTest::newRow("means 1 apart") << QVector<double>{0, 0} << QVector<double>{1, 1} << 0.0;
    QTest::newRow("means 0.5 apart") << QVector<double>{0, 0} << QVector<double>{1, 0} << 0.5;
    QTest::newRow("means 0.25 apart") << QVector<double>{1, 1, 1, 1} << QVector<double>{1, 1, 1, 2} << 0.75;
    QTest::newRow("means 3 apart") << QVector<double>{3, 3} << QVector<double>{0, 0} << 0.0;
    QTest::newRow("single value") << QVector<double>{2} << QVector<double>{2} << 1.0;
}

void TestKorrelation::pearson()
{
    QFETCH(QVector<double>, a);
    QFETCH(QVector<double>, b);
    QFETCH(double, expected);
    // An absolute tolerance, because QCOMPARE on doubles is relative and accepts nothing but an
    // exact zero where 0.0 is expected.
    QVERIFY(qAbs(Wertungsbogen::pearsonCorrelation(a.constData(), b.constData(), a.size()) - expected) < 1e-12);
}

void TestKorrelation::onlyDeclaredPlacesCount()
{
    // Declared exercises at places 0, 2 and 4; the marks at places 1 and 3
    // belong to no declared exercise.
    Sheet sheet({0, 2, 4});
    Wertung_t first, second;
    // At places 0, 2 and 4 both series read 10, 20, 30, so P is 1. With places 1 and 3 included
    // the absolute correlation would be 3100 / 5000 = 0.62.
    setCounts(first, 4, {10, 90, 20, 0, 30});
    setCounts(second, 4, {10, 0, 20, 90, 30});
    AutoDeleteList<Wertung_t> list;
    list << &first << &second;
    Wertungsbogen bogen(nullptr, &sheet.row, nullptr, nullptr);
    bogen.setWertungen(list);
    QList<Korrelation> out;
    bogen.calcKorrelation(out);
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.at(0).p, 1.0);
}

void TestKorrelation::marksOutsideExercises_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("afterEnd");
    QTest::addColumn<double>("expected");
    const char *names[] = {"X", "W", "S", "O", "P"};
    for (int kind = 0; kind < 5; ++kind) {
        // A mark before the start moves the first judgement's mean of a
        // constant series by 1 (agreement 0), except for P.
        QTest::addRow("%s before the start", names[kind]) << kind << false << (kind == 4 ? 1.0 : 0.0);
        QTest::addRow("%s after the end", names[kind]) << kind << true << (kind == 4 ? 1.0 : 0.0);
    }
}

void TestKorrelation::marksOutsideExercises()
{
    QFETCH(int, kind);
    QFETCH(bool, afterEnd);
    QFETCH(double, expected);
    Sheet sheet({0, 1});
    Wertung_t first, second;
    Marks &outside = afterEnd ? first.afterEnd : first.beforeStart;
    // For X, W, S and O, two marks over two declared places shift the mean from 0 to 1; the
    // outside marks do not add a third place to the divisor.
    outside.*member(kind) = 2;
    AutoDeleteList<Wertung_t> list;
    list << &first << &second;
    Wertungsbogen bogen(nullptr, &sheet.row, nullptr, nullptr);
    bogen.setWertungen(list);
    QList<Korrelation> out;
    bogen.calcKorrelation(out);
    QCOMPARE(out.size(), 1);
    for (int k = 0; k < 5; ++k)
        QCOMPARE(value(out.at(0), k), k == kind ? expected : 1.0);
}

TAVIX_TEST_MAIN_CORE(TestKorrelation)
#include "tst_korrelation.moc"
