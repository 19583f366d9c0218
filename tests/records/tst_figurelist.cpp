/*
 * Checks how figure codes are parsed, how a list stores them by place and how its checksum is
 * formed. A code such as 1104n carries its discipline in the first digit, and a list takes its own
 * discipline from the codes it holds. Table-driven tests get their rows from the matching _data
 * slots; the others build lists with listOf() and change them through setFigure(). Return value
 * and effect of that call are checked separately, because a refused call can still empty a place.
 */
#include "figurelist.h"
#include "logcapture.h"
#include "testenv.h"

namespace {

// Pairs are place and code. The results of setFigure() are dropped, so the codes passed in must
// share one discipline; a code of another one would be refused without notice.
FigureList listOf(const QList<QPair<int, QString>> &places)
{
    FigureList list;
    for (const auto &p : places)
        list.setFigure(p.first, p.second);
    return list;
}

QString hex(quint32 v)
{
    // Pads to eight digits, so a checksum of 0 reads 00000000 and leading zeros are not lost when
    // it is compared with the expected text.
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TstFigureList : public QObject
{
    Q_OBJECT

private slots:
    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("disci");
        QTest::addColumn<int>("number");
        // The accepted rows have four digits, a lower-case letter and at most one further a. The
        // first digit is the discipline: 7999z gives 7 and 7999. A refused text leaves both
        // numbers at 0.
        QTest::newRow("1104n") << "1104n" << true << 1 << 1104;
        QTest::newRow("1104na") << "1104na" << true << 1 << 1104;
        QTest::newRow("7999z") << "7999z" << true << 7 << 7999;
        QTest::newRow("2001aa") << "2001aa" << true << 2 << 2001;
        QTest::newRow("upper letter") << "1104N" << false << 0 << 0;
        QTest::newRow("discipline 3") << "3104n" << false << 0 << 0;
        QTest::newRow("discipline 0") << "0104n" << false << 0 << 0;
        QTest::newRow("discipline 8") << "8104n" << false << 0 << 0;
        QTest::newRow("extra b") << "1104nb" << false << 0 << 0;
        QTest::newRow("two extras") << "1104naa" << false << 0 << 0;
        QTest::newRow("leading blank") << " 1104n" << false << 0 << 0;
        QTest::newRow("three digits") << "110n" << false << 0 << 0;
        QTest::newRow("no letter") << "1104" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
    }
    void codes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, disci);
        QFETCH(int, number);
        QCOMPARE(Figure::isFigure(text), valid);
        const Figure f(text);
        QCOMPARE(f.isValid(), valid);
        QCOMPARE(f.text(), valid ? text : QString());
        QCOMPARE(f.disci(), disci);
        QCOMPARE(f.number(), number);

        // A failing text never leaves the previous code in place.
        Figure g(QStringLiteral("5001c"));
        g = text;
        QCOMPARE(g.text(), valid ? text : QString());
        // A refused text leaves g empty, so g equals the text it was given only when that text was
        // empty too. The row with 1104N must therefore compare unequal.
        QCOMPARE(g == text, valid || text.isEmpty());
        QCOMPARE(g.isValid(), valid);
        const Figure copy(g);
        QVERIFY(copy == g);
    }

    void newAndClearedListsAreEmpty()
    {
        FigureList list;
        QVERIFY(list.isEmpty());
        QCOMPARE(list.disci, 0);
        QCOMPARE(hex(list.checksum()), QStringLiteral("00000000"));
        for (int i = 0; i < FigureList::Places; ++i)
            QVERIFY(!list.figure(i).isValid());
        QVERIFY(list.setFigure(3, QStringLiteral("4001a")));
        // The first stored code sets the discipline, here 4 from 4001a; it need not sit at place
        // 0.
        QCOMPARE(list.disci, 4);
        list.clear();
        QVERIFY(list.isEmpty());
        QVERIFY(list == FigureList());
        QCOMPARE(list.checksum(), quint32(0));
    }

    void checksums_data()
    {
        QTest::addColumn<QStringList>("codes"); // one entry per place, "" = empty
        QTest::addColumn<QString>("checksum");
        QTest::newRow("worked example") << QStringList{"1001a", "1104n", "1181a", "1301n"} << "A119DB8D";
        // Empty places add nothing to the checksum, so the same four codes in the same order give
        // A119DB8D however they are spread over the list.
        QTest::newRow("empty places between")
            << QStringList{"1001a", "", "1104n", "1181a", "1301n"} << "A119DB8D";
        QTest::newRow("gaps everywhere")
            << QStringList{"", "1001a", "", "", "1104n", "", "1181a", "", "", "1301n"} << "A119DB8D";
        QTest::newRow("first code") << QStringList{"1001a"} << "9B00A918";
        QTest::newRow("two codes") << QStringList{"1001a", "1104n"} << "6FF533BD";
        QTest::newRow("three codes") << QStringList{"1001a", "1104n", "1181a"} << "9FA23C40";
        QTest::newRow("order counts") << QStringList{"1104n", "1001a"} << "5162245D";
        QTest::newRow("discipline digit ignored") << QStringList{"2001a"} << "9B00A918";
        // 1001z and 1002a feed the same value, so equal checksums do not prove equal codes.
        QTest::newRow("1001z") << QStringList{"1001z"} << "ED705471";
        QTest::newRow("1002a same value") << QStringList{"1002a"} << "ED705471";
        QTest::newRow("extra a") << QStringList{"1001a", "1104na"} << "2039AD77";
        QTest::newRow("empty") << QStringList{} << "00000000";
    }
    void checksums()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, checksum);
        FigureList list;
        for (int i = 0; i < codes.size(); ++i) {
            // An empty entry is skipped rather than passed to setFigure(), which returns false for
            // an invalid text once the list has a discipline.
            if (!codes.at(i).isEmpty())
                QVERIFY(list.setFigure(i, codes.at(i)));
        }
        QCOMPARE(hex(list.checksum()), checksum);
    }

    void highBitsOfLongValuesAreDropped()
    {
        // 1999za gives 625000; only its low 16 bits 0x8968 are fed, as 0x68 0x89.
        quint32 reg = 0;
        // Recomputes a CRC-32 bit by bit with the reflected polynomial, low byte first, from a
        // register of 0 and without a final inversion. 625000 is 0x98968, so the leading 9 is what
        // gets dropped.
        for (uchar byte : {uchar(0x68), uchar(0x89)}) {
            reg ^= byte;
            for (int k = 0; k < 8; ++k)
                reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
        }
        QCOMPARE(listOf({{0, QStringLiteral("1999za")}}).checksum(), reg);
        // An empty list has checksum 0, so a result of 0 here could not be told from a code that
        // was never stored.
        QVERIFY(reg != 0);
    }

    void sameChecksumNeedsTheSameDiscipline()
    {
        const FigureList one = listOf({{0, QStringLiteral("1001a")}});
        const FigureList two = listOf({{0, QStringLiteral("2001a")}});
        QCOMPARE(one.checksum(), two.checksum());
        QVERIFY(!one.sameChecksum(two));
        // The place does not matter for sameChecksum(): 1001a at place 7 matches 1001a at place 0,
        // while operator== below tells the two lists apart.
        QVERIFY(one.sameChecksum(listOf({{7, QStringLiteral("1001a")}})));
        QVERIFY(!one.sameChecksum(listOf({{0, QStringLiteral("1104n")}})));
        QVERIFY(FigureList().sameChecksum(FigureList()));
        // Equal checksums, different places: not equal lists.
        QVERIFY(!(one == listOf({{7, QStringLiteral("1001a")}})));
        QVERIFY(one == listOf({{0, QStringLiteral("1001a")}}));
    }

    void placesOutsideTheList()
    {
        FigureList list = listOf({{0, QStringLiteral("1001a")}});
        LogCapture log;
        QVERIFY(!list.figure(-1).isValid());
        QVERIFY(!list.figure(30).isValid());
        // Compared before the setFigure() calls below, so the log holds just the messages of the
        // two reads.
        QCOMPARE(log.lines(), QStringList({QStringLiteral("return Null figure"), QStringLiteral("return Null figure")}));
        const FigureList before = list;
        QVERIFY(!list.setFigure(30, QStringLiteral("1104n")));
        QVERIFY(!list.setFigure(-1, QStringLiteral("1104n")));
        // Outside the list even an empty figure is refused, although there is no code to store.
        QVERIFY(!list.setFigure(30, Figure()));
        QVERIFY(list == before);
        QCOMPARE(list.disci, 1);
    }

    void disciplineRules()
    {
        // In a list of discipline 1 an invalid text empties its place and fails.
        FigureList list = listOf({{0, QStringLiteral("1001a")}, {4, QStringLiteral("1104n")}});
        QVERIFY(!list.setFigure(4, QStringLiteral("1104N")));
        QVERIFY(!list.figure(4).isValid());
        QCOMPARE(list.disci, 1);
        // In an empty list the same call succeeds and leaves the place empty.
        FigureList empty;
        QVERIFY(empty.setFigure(4, QStringLiteral("1104N")));
        QVERIFY(!empty.figure(4).isValid());
        QVERIFY(empty.isEmpty());

        // A code of another discipline is refused; it empties its place.
        QVERIFY(!list.fitsDisci(Figure(QStringLiteral("2001a"))));
        // The number within the discipline is free: 1999z fits a list that holds 1001a, because
        // both start with 1.
        QVERIFY(list.fitsDisci(Figure(QStringLiteral("1999z"))));
        QVERIFY(!list.setFigure(1, QStringLiteral("2001a")));
        QVERIFY(!list.figure(1).isValid());
        QVERIFY(list.setFigure(1, QStringLiteral("1999z")));
        QCOMPARE(list.figure(1).text(), QStringLiteral("1999z"));

        // The list's only code replaced by one of another discipline: the list
        // is emptied; the same call once more stores it.
        FigureList single = listOf({{5, QStringLiteral("1001a")}});
        QVERIFY(!single.setFigure(5, QStringLiteral("2001a")));
        QVERIFY(single.isEmpty());
        QCOMPARE(single.disci, 0);
        QVERIFY(single.setFigure(5, QStringLiteral("2001a")));
        QCOMPARE(single.disci, 2);

        // The discipline follows the lowest place that holds a code.
        FigureList two = listOf({{2, QStringLiteral("6001a")}, {9, QStringLiteral("6002b")}});
        // Emptying a place returns false while the list has a discipline, yet the code is gone:
        // place 2 is cleared and the discipline now comes from 6002b at place 9. A false result
        // does not mean that nothing changed.
        QVERIFY(!two.setFigure(2, Figure()));
        QCOMPARE(two.disci, 6);
        QVERIFY(!two.setFigure(9, Figure()));
        QVERIFY(two.isEmpty());
        // With its last code gone the list is no longer bound to discipline 6, so a code of
        // discipline 7 fits again.
        QVERIFY(two.fitsDisci(Figure(QStringLiteral("7001a"))));
    }

    void listsAreIndependentValues()
    {
        FigureList a = listOf({{0, QStringLiteral("5001a")}});
        FigureList b = a;
        QVERIFY(b.setFigure(1, QStringLiteral("5002a")));
        // The change to b came after the copy, so storage shared between the two would let 5002a
        // show up at place 1 of a.
        QVERIFY(!a.figure(1).isValid());
        QVERIFY(a != b);
    }
};

// The .moc file is included at the end because the Q_OBJECT class is declared in this source file
// and its generated code needs the full declaration.
TAVIX_TEST_MAIN_CORE(TstFigureList)
#include "tst_figurelist.moc"
