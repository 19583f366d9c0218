#include "datagramrun.h"
#include "testenv.h"

#include <QtTest>

// The judgement of one station's datagrams by their transmission counter.
class TestDatagramRun : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
};

namespace {
// A datagram of a script: counter, checksum, path (1: loopback, 2: the card).
struct Step
{
    int counter;
    quint32 checksum;
    int path;
};
} // namespace
Q_DECLARE_METATYPE(QVector<Step>)

void TestDatagramRun::verdicts_data()
{
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QString>("expected"); // F forward, L late, C copy, N new run
    QTest::newRow("a run in order") << QVector<Step>{{0, 10, 1}, {1, 11, 1}, {2, 12, 1}} << "FFF";
    QTest::newRow("the card's copies after later datagrams")
        << QVector<Step>{{0, 10, 1}, {1, 11, 1}, {2, 12, 1}, {0, 10, 2}, {1, 11, 2}, {3, 13, 1}, {2, 12, 2}}
        << "FFFCCFC";
    QTest::newRow("a datagram lost on loopback comes late over the card")
        << QVector<Step>{{0, 10, 1}, {2, 12, 1}, {3, 13, 1}, {0, 10, 2}, {1, 11, 2}, {2, 12, 2}} << "FFFCLC";
    QTest::newRow("counting from 0 again on one path")
        << QVector<Step>{{5, 15, 1}, {6, 16, 1}, {0, 20, 1}, {1, 21, 1}} << "FFNF";
    QTest::newRow("a counter heard with another checksum")
        << QVector<Step>{{0, 10, 1}, {1, 11, 1}, {2, 12, 1}, {1, 99, 2}} << "FFFN";
    QTest::newRow("the old run's copies after the new start")
        << QVector<Step>{{7, 17, 1}, {8, 18, 1}, {0, 20, 1}, {8, 18, 2}, {1, 21, 1}} << "FFNCF";
    QTest::newRow("late datagram first heard over a new path, not a start")
        << QVector<Step>{{3, 13, 1}, {4, 14, 1}, {1, 11, 2}} << "FFL";
    QTest::newRow("the counter goes round")
        << QVector<Step>{{65534, 1, 1}, {65535, 2, 1}, {0, 3, 1}, {1, 4, 1}} << "FFFF";
    QTest::newRow("a counter just behind on its path")
        << QVector<Step>{{0, 10, 1}, {65535, 2, 1}, {0, 3, 1}} << "FNF";
    QTest::newRow("a new start after a long run")
        << QVector<Step>{{40000, 1, 1}, {40001, 2, 1}, {0, 3, 1}, {1, 4, 1}} << "FFNF";
    QTest::newRow("a new start after a long run, first heard over a new path")
        << QVector<Step>{{40000, 1, 1}, {40001, 2, 1}, {0, 3, 2}, {1, 4, 1}} << "FFLN";
}

// Copies are copies whatever the path and however late; one path delivers in
// order, so only a counter behind what the same path brought, or one heard
// with another checksum, is a new start.
void TestDatagramRun::verdicts()
{
    QFETCH(QVector<Step>, steps);
    QFETCH(QString, expected);
    DatagramRun run;
    QString got;
    for (const Step &s : steps) {
        switch (run.take(quint16(s.counter), s.checksum, quint64(s.path))) {
        case DatagramRun::Forward:
            got += 'F';
            break;
        case DatagramRun::Late:
            got += 'L';
            break;
        case DatagramRun::Copy:
            got += 'C';
            break;
        case DatagramRun::NewRun:
            got += 'N';
            break;
        }
    }
    QCOMPARE(got, expected);
}

TAVIX_TEST_MAIN_CORE(TestDatagramRun)
#include "tst_datagramrun.moc"
