/*
 * Feeds scripted datagrams, one after another, to a fresh DatagramRun and compares its verdicts
 * with an expected string of one letter for each step. verdicts_data() writes the scripts as rows
 * of Step, and verdicts() turns each Step into a Sighting and passes it to take(). The order of
 * the steps is the test: every verdict rests on what the earlier steps left behind, such as the
 * newest counter, the digests heard, the addresses taken as cards and the recorded PING stamp.
 * Many rows therefore end with an ordinary datagram of the station, which shows whether the odd
 * one before it moved that state.
 */
#include "datagramrun.h"
#include "testenv.h"

#include <QtTest>

// The judgement of one station's datagrams by their transmission counter
// and the times some of them carry.
class TestDatagramRun : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
};

namespace {
// A datagram of a script: counter, digest, sender address (1 and 2: the
// station's two cards, 9: another host), and what it carries: 'p' a PING
// (stamp), 'f' a PING's first transmission, 'b' a heartbeat (clock); atMs
// when it is read; for a PING repeat its age (-1: at its ceiling); how long
// it waited to be read after it arrived.
struct Step
{
    // Cast to quint16 when it is used, so scripts stay within 0 to 65535 and write a wrap as 65535
    // followed by 0.
    int counter;
    // Stands for the datagram's bytes: the same counter with the same digest is a copy, the same
    // counter with another digest is different content.
    quint32 digest;
    quint32 source = 1;
    char kind = 0;
    qint64 time = 0; // the stamp or clock
    qint64 atMs = 0;
    int age = -1;
    // 0 leaves the sighting's arrival time unset; any larger value sets it that long before the
    // read.
    qint64 waited = 0;
};
} // namespace
// Lets QtTest carry the scripts in a data column. It has to stand at global scope, after Step is
// complete, because it specialises a Qt template.
Q_DECLARE_METATYPE(QVector<Step>)

void TestDatagramRun::verdicts_data()
{
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QString>("expected"); // F forward, L late, C copy, N new run, S stray
    // Address 2 becomes a card of the station after three of its copies.
    const QVector<Step> cards{{0, 10}, {0, 10, 2}, {1, 11}, {1, 11, 2}, {2, 12}, {2, 12, 2}};
    QTest::newRow("a run in order") << QVector<Step>{{0, 10}, {1, 11}, {2, 12}} << "FFF";
    QTest::newRow("the second card's copies after later datagrams")
        << QVector<Step>{{0, 10}, {1, 11}, {2, 12}, {0, 10, 2}, {1, 11, 2}, {3, 13}, {2, 12, 2}} << "FFFCCFC";
    // Counter 3 was heard from nobody, so it is late and not a copy. Address 2 may bring it
    // because its three copies in the shared opening made it a card.
    QTest::newRow("a datagram lost on one card comes late over the other, a card by then")
        << cards + QVector<Step>{{4, 14}, {5, 15}, {3, 13, 2}, {6, 16, 2}} << "FCFCFCFFLF";
    // The counterpart of the row above: address 2 has shown one copy when it brings the unheard
    // counter 1, so that one is a stray. Its copy of 2 is still told as a copy.
    QTest::newRow("before its third copy, the other card's datagram is dropped")
        << QVector<Step>{{0, 10}, {2, 12}, {3, 13}, {0, 10, 2}, {1, 11, 2}, {2, 12, 2}} << "FFFCSC";
    // Counter 100 comes again 900 behind the newest, 1000. That is inside the window of 1,024, so
    // its digest is still known.
    QTest::newRow("copies 11, 30 and 900 counters late")
        << QVector<Step>{{100, 1}, {111, 2}, {130, 3}, {1000, 4}, {100, 1}, {111, 2, 2}, {100, 1}, {130, 3}}
        << "FFFFCCCC";
    QTest::newRow("reordered within the window: late, no new run")
        << QVector<Step>{{100, 1}, {103, 4}, {101, 2}, {102, 3}, {99, 0}, {5, 9}} << "FFLLLL";
    QTest::newRow("counting from 0 again just behind, nothing else known: late")
        << QVector<Step>{{5, 15}, {6, 16}, {0, 20}, {1, 21}} << "FFLL";
    QTest::newRow("a counter heard with another digest")
        << QVector<Step>{{0, 10}, {1, 11}, {2, 12}, {1, 99}} << "FFFN";
    // 65535 is one behind 0 when counted round the wrap, hence late. Counter 0 then returns with
    // digest 3 in place of 10, which one run cannot produce.
    QTest::newRow("a counter just behind, then one heard with another digest")
        << QVector<Step>{{0, 10}, {65535, 2}, {0, 3}} << "FLN";
    // 2000 - 977 = 1023 is late. After 2001 the same counter is 1024 behind and starts a run.
    QTest::newRow("the window: 1,023 behind is late, 1,024 a new run")
        << QVector<Step>{{2000, 1}, {977, 2}, {2001, 3}, {977, 4}} << "FLFN";
    // 2000 - 976 = 1024 gives a new run. Had the late 1990 become the newest, the distance would
    // be 1014 and the verdict late.
    QTest::newRow("the newest does not move back on a late datagram")
        << QVector<Step>{{2000, 1}, {1990, 2}, {976, 3}} << "FLN";
    // The stray 101 must not be recorded, or the known card's own 101 would be taken for a copy.
    // The last step has another digest at a counter already heard, which from a card would start a
    // run.
    QTest::newRow("the other card heard first, then a copy over the known one")
        << QVector<Step>{{100, 1}, {101, 2, 2}, {101, 2}, {99, 3, 2}, {100, 9, 2}} << "FSFSS";
    // The order of the two cards does not matter: a stray that the known card then confirms counts
    // as a copy too. After 101, 102 and 103, address 2 may bring 104 by itself.
    QTest::newRow("a card's copies read first count as copies")
        << QVector<Step>{{100, 1}, {101, 2, 2}, {101, 2}, {102, 3, 2}, {102, 3}, {103, 4, 2}, {103, 4}, {104, 5, 2}}
        << "FSFSFSFF";
    QTest::newRow("a PING heard first over the other card, then over the known one")
        << QVector<Step>{{100, 1}, {101, 2, 2, 'p', 5000}, {101, 2, 1, 'p', 5000}, {102, 3, 1, 'p', 6000}} << "FSFN";
    // Counter 0 is 300 behind, inside the window, but carries digest 14 where 10 was heard.
    // Address 2 is a card by then, so it may start the run, and counter 1 goes forward despite the
    // old digest at 1.
    QTest::newRow("a start after 300 datagrams, heard first over the other card")
        << cards + QVector<Step>{{300, 13}, {0, 14, 2}, {1, 15}} << "FCFCFCFNF";
    // After the start at 0, counter 5 with the old digest 77 lies just ahead of the newest, 1. It
    // has to go forward, since calling it a copy would lose a datagram of the new run.
    QTest::newRow("the old run's bytes just ahead of the new run are the new run's")
        << QVector<Step>{{3, 1, 1, 'p', 5000}, {4, 2}, {5, 77}, {6, 3}, {0, 10, 1, 'p', 6000}, {1, 11}, {5, 77}, {6, 12}}
        << "FFFFNFFF";
    // The start at 0 must not wipe the old run's digests: 3001 and 3000 are far from the new
    // newest and are still told as copies.
    QTest::newRow("the old run's copies after the new start")
        << QVector<Step>{{3000, 17}, {3001, 18}, {0, 20}, {3001, 18, 2}, {3000, 17}, {1, 21}} << "FFNCCF";
    QTest::newRow("the counter goes round") << QVector<Step>{{65534, 1}, {65535, 2}, {0, 3}, {1, 4}} << "FFFF";
    // 65536 - 61445 + 5 = 4096, the furthest step into the first counters still read as a wrap.
    // The next row, at 4106, starts a run.
    QTest::newRow("into the first counters 4,096 ahead: the counter went round")
        << QVector<Step>{{61445, 1}, {5, 2}} << "FF";
    QTest::newRow("into the first counters 4,106 ahead: a new run")
        << QVector<Step>{{61435, 1}, {5, 2}, {6, 3}} << "FNF";
    // From 40001 to 0 is 25,535 ahead round the wrap, too far into the first counters to be
    // explained by loss.
    QTest::newRow("a new start after a long run") << QVector<Step>{{40000, 1}, {40001, 2}, {0, 3}, {1, 4}} << "FFNF";
    // Big jumps alone start nothing: 60000 to 13000 is 18,536 ahead round the wrap, but 13000 is
    // not among the first counters. Address 1 is still taken after its long silence in counters.
    QTest::newRow("one card silent while the other brings 78,000 datagrams")
        << QVector<Step>{{100, 1}, {100, 1, 2}, {101, 2}, {101, 2, 2}, {102, 3}, {102, 3, 2}, {20000, 4, 2},
                         {40000, 5, 2}, {60000, 6, 2}, {13000, 7, 2}, {13001, 8}}
        << "FCFCFCFFFFF";
    // Another host writing the station's header: nothing of it counts.
    QTest::newRow("another host, 30,000 ahead, then the station goes on")
        << QVector<Step>{{100, 1}, {101, 2}, {30101, 3, 9}, {102, 4}, {103, 5}} << "FFSFF";
    QTest::newRow("another host, far behind or into the first counters")
        << QVector<Step>{{40000, 1}, {38000, 2, 9}, {3, 3, 9}, {40001, 4}} << "FSSF";
    QTest::newRow("another host, a counter heard with another digest")
        << QVector<Step>{{100, 1}, {101, 2}, {101, 3, 9}, {102, 4}} << "FFSF";
    // If the stray's stamp 9000 had been recorded, the station's own 5000 at counter 103 would
    // differ from it and start a run.
    QTest::newRow("another host, a PING of a later stamp")
        << QVector<Step>{{100, 1, 1, 'p', 5000}, {101, 2}, {102, 3, 9, 'p', 9000}, {103, 4, 1, 'p', 5000}}
        << "FFSF";
    // The station's 150 with digest 5 is late. Had the stray's digest 2 been kept for 150, it
    // would be a new run.
    QTest::newRow("another host near the run moves nothing")
        << QVector<Step>{{100, 1}, {150, 2, 9}, {151, 3, 9}, {152, 4}, {150, 5}, {150, 2, 9}} << "FSSFLS";
    // The stray heartbeats climb to 1500 in small steps. If they moved the newest, the station's
    // 102 would be 1398 behind, outside the window.
    QTest::newRow("another host's heartbeats each 200-250 further on, then the station's own")
        << QVector<Step>{{100, 1, 1, 'b', 5000}, {101, 2},           {330, 3, 9, 'b', 9000},
                         {560, 4, 9, 'b', 9100}, {800, 5, 9, 'b', 9200}, {1030, 6, 9, 'b', 9300},
                         {1270, 7, 9, 'b', 9400}, {1500, 8, 9, 'b', 9500}, {102, 9}, {103, 10, 1, 'b', 5600}}
        << "FFSSSSSSFF";
    QTest::newRow("another host's datagram at the station's next counter")
        << QVector<Step>{{100, 1}, {101, 2, 9}, {101, 3}, {102, 4}} << "FSFF";
    QTest::newRow("one verbatim copy, then another host's own datagram")
        << QVector<Step>{{100, 1}, {100, 1, 9}, {101, 5, 9}, {101, 2}} << "FCSF";
    // The same three copies as a real second card brings, but each is read 1000 ms after the known
    // one. A card's copies come close together, so address 9 stays a stranger.
    QTest::newRow("three copies read a second after the known ones make no card")
        << QVector<Step>{{100, 1, 1, 0, 0, 0},    {100, 1, 9, 0, 0, 1000}, {101, 2, 1, 0, 0, 1000},
                         {101, 2, 9, 0, 0, 2000}, {102, 3, 1, 0, 0, 2000}, {102, 3, 9, 0, 0, 3000},
                         {103, 4, 9, 0, 0, 3000}}
        << "FCFCFCS";
    // Copies count towards a card only when they are of different datagrams.
    QTest::newRow("three copies of one datagram make no card")
        << QVector<Step>{{100, 1}, {100, 1, 9}, {100, 1, 9}, {100, 1, 9}, {101, 2, 9}} << "FCCCS";
    // Address 2 was last heard at 0. At 12001 ms address 1 is taken in its place, even with a
    // counter 30,000 ahead, and address 2 is then the stray.
    QTest::newRow("an address silent 12 s is forgotten, the one heard then is taken")
        << QVector<Step>{{100, 1, 2}, {101, 2, 1, 0, 0, 1000}, {30101, 3, 1, 0, 0, 12001}, {200, 4, 2, 0, 0, 12002}}
        << "FSFS";
    // The PING stamps of the run.
    QTest::newRow("a PING repeated, copied and read late: the same run")
        << QVector<Step>{{10, 1, 1, 'p', 5000}, {12, 2, 1, 'p', 5000}, {11, 3}, {12, 2, 2, 'p', 5000},
                         {13, 4, 1, 'p', 5000}}
        << "FFLCF";
    QTest::newRow("a PING of a later stamp: a new start")
        << QVector<Step>{{10, 1, 1, 'p', 5000}, {11, 2}, {12, 3, 1, 'p', 6000}, {13, 4, 1, 'p', 6000}} << "FFNF";
    // If the late stamp 4000 replaced 5000, the next PING with 5000 would look like a later stamp
    // and start a run.
    QTest::newRow("a late PING of an earlier stamp neither starts nor is recorded")
        << QVector<Step>{{10, 1, 1, 'p', 5000}, {11, 2}, {9, 3, 1, 'p', 4000}, {12, 4, 1, 'p', 5000}} << "FFLF";
    // The stamp is earlier, but the counter says it was sent later. Within one run the stamp stays
    // the same, so this is a start with the clock set back.
    QTest::newRow("a PING of an earlier stamp sent after the recorded one")
        << QVector<Step>{{10, 1, 1, 'p', 5000}, {12, 3, 1, 'p', 4000}} << "FN";
    // The first transmission of a PING.
    QTest::newRow("the first transmission of a PING after the newest, nothing recorded: a new start")
        << QVector<Step>{{40, 1}, {41, 2}, {44, 3, 1, 'f', 5000}, {45, 4}} << "FFNF";
    // 62001 to 2 is 3,537 ahead, which would pass as a wrap. The first transmission outweighs
    // that, because a run's own PING goes out at its beginning.
    QTest::newRow("the first transmission of a PING near the wrap, nothing recorded: a new start")
        << QVector<Step>{{62000, 1}, {62001, 2}, {2, 3, 1, 'f', 5000}, {3, 4}} << "FFNF";
    QTest::newRow("the first transmission of a PING read behind the newest: the run's own start")
        << QVector<Step>{{101, 2}, {102, 3}, {100, 1, 1, 'f', 5000}, {103, 4, 1, 'p', 5000}} << "FFLF";
    QTest::newRow("a repeat of a PING not recorded, after the newest: the same run")
        << QVector<Step>{{101, 2}, {102, 3}, {103, 4, 1, 'p', 5000}} << "FFF";
    // The clocks of heartbeats and PINGs.
    QTest::newRow("a heartbeat before a heartbeat, with a later clock")
        << QVector<Step>{{10, 1, 1, 'b', 5000}, {8, 2, 1, 'b', 5700}, {9, 3, 1, 'b', 5900}} << "FNF";
    QTest::newRow("a PING's first transmission before a heartbeat, stamped after its clock")
        << QVector<Step>{{10, 1, 1, 'b', 5000}, {8, 2, 1, 'f', 5700}, {9, 3}} << "FNF";
    QTest::newRow("a PING before a heartbeat, stamped before its clock: late")
        << QVector<Step>{{10, 1, 1, 'b', 5000}, {8, 2, 1, 'p', 4000}} << "FL";
    // Stamp 9000000 is later than the heartbeat's clock, for 2 s back 8998300, though the PING has
    // the smaller counter. It is still late, since the stamp equals the one already recorded for
    // this run.
    for (const qint64 back : {2000, 60000, 3600000})
        QTest::newRow(qPrintable(QStringLiteral("a PING repeat read after the heartbeat sent after it, the clock set "
                                                "back %1 s")
                                     .arg(back / 1000)))
            << QVector<Step>{{100, 1, 1, 'f', 9000000}, {101, 2}, {150, 3, 1, 'b', 9000300 - back},
                             {149, 4, 1, 'p', 9000000}, {151, 5}}
            << "FFFLF";
    QTest::newRow("the first transmission of a PING after a heartbeat, stamped after it")
        << QVector<Step>{{64000, 1, 1, 'b', 5000}, {3, 2, 1, 'f', 5700}} << "FN";
    QTest::newRow("a PING repeated after a heartbeat")
        << QVector<Step>{{64000, 1, 1, 'b', 5000}, {64001, 2, 1, 'p', 5700}} << "FF";
    QTest::newRow("a PING first sent after a heartbeat, the clock set back: an address taken anew")
        << QVector<Step>{{64000, 1, 1, 'b', 5000}, {64002, 3, 1, 'f', 4000}} << "FN";
    // A heartbeat's clock may fall back at a later counter without starting a run; a changed PING
    // stamp may not.
    QTest::newRow("a clock set back between heartbeats")
        << QVector<Step>{{10, 1, 1, 'b', 5000}, {11, 2, 1, 'b', 1000}, {12, 3, 1, 'b', 1100}} << "FFF";
    // A PING first sent (its arrival less its age) well after the run's first
    // datagram arrived, whatever its counter: the run's own PING went first.
    QTest::newRow("met briefly, a start PING behind the newest 2 s after: a new start")
        << QVector<Step>{{60, 1}, {61, 2, 1, 0, 0, 100}, {1, 3, 1, 'f', 7000, 2000}, {2, 4, 1, 0, 0, 2100}}
        << "FFNF";
    // Read at 3000 with age 1000, the PING was first sent at 2000. The repeat gives 3200 - 1200 =
    // 2000 and the same stamp, so it belongs to the new run.
    QTest::newRow("met briefly, a PING repeat first sent 2 s after: a new start")
        << QVector<Step>{{60, 1},
                         {61, 2, 1, 0, 0, 100},
                         {3, 3, 1, 'p', 7000, 3000, 1000},
                         {4, 4, 1, 'p', 7000, 3200, 1200}}
        << "FFNF";
    // First sent at 2500 - 1200 = 1300 and at 1400 ms, both near enough to the run's first
    // datagram to be its own PING.
    QTest::newRow("a PING first sent within the bound after the first datagram: the run's own")
        << QVector<Step>{{60, 1}, {58, 3, 1, 'p', 7000, 2500, 1200}, {59, 4, 1, 'f', 7000, 1400}} << "FLL";
    // Arrival is 6000 - 5000 = 1000, less the age 1000 gives 0. Reckoned from the read time it
    // would be 5000 and look like a new start.
    QTest::newRow("a held station reads a repeat 5 s late: the run's own")
        << QVector<Step>{{60, 1}, {59, 3, 1, 'p', 7000, 6000, 1000, 5000}} << "FL";
    // By arrival times the PING would be first sent an hour after the first datagram. By read
    // times it is 1000 - 500 = 500 ms, so the smaller figure has to win.
    QTest::newRow("the clock stepped while the first datagram waited: the read times tell")
        << QVector<Step>{{60, 1, 1, 0, 0, 0, -1, 3600000}, {59, 3, 1, 'p', 7000, 1000, 500}} << "FL";
    QTest::newRow("an age at its ceiling tells nothing")
        << QVector<Step>{{60, 1}, {3, 3, 1, 'p', 7000, 60000}} << "FL";
    // Stamp 8000000 behind the recorded 9000000 would by itself be late, as in the row with stamp
    // 4000. The first transmission 3000 ms after the run's first datagram decides otherwise.
    QTest::newRow("a start after the clock was set back: an earlier stamp behind the recorded PING")
        << QVector<Step>{{100, 1, 1, 'f', 9000000},
                         {101, 2, 1, 0, 0, 100},
                         {2, 3, 1, 'f', 8000000, 3000},
                         {3, 4, 1, 0, 0, 3100}}
        << "FFNF";
}

// Copies are copies whatever the address and however late; a new start is
// told only where reordering, loss and copies cannot explain a datagram,
// and a datagram of another host starts nothing.
void TestDatagramRun::verdicts()
{
    QFETCH(QVector<Step>, steps);
    QFETCH(QString, expected);
    // One object for each row: state runs through the whole script and none passes to the next
    // row.
    DatagramRun run;
    QString got;
    for (const Step &s : steps) {
        DatagramRun::Sighting sight;
        sight.counter = quint16(s.counter);
        sight.digest = s.digest;
        sight.source = s.source;
        // The receiver's clock has run a while: an arrival before its first
        // read is a time of its own.
        sight.atMs = 10000000 + s.atMs;
        if (s.waited > 0)
            sight.arrivedMs = sight.atMs - s.waited;
        if (s.kind == 'p' || s.kind == 'f') {
            sight.clock = DatagramRun::Stamp;
            sight.time = s.time;
            sight.firstSend = s.kind == 'f';
            // A first transmission has age 0 by definition, so the step's age is ignored for 'f'.
            // For 'p' the default -1 is passed on as an age at its ceiling.
            sight.sentAgoMs = s.kind == 'f' ? 0 : s.age;
        } else if (s.kind == 'b') {
            sight.clock = DatagramRun::Beat;
            sight.time = s.time;
        }
        // Indexed by the value take() returns, so the letters must keep the order of its verdicts,
        // from 0 for a copy to 4 for a stray.
        const char verdicts[] = {'C', 'F', 'L', 'N', 'S'};
        got += QLatin1Char(verdicts[run.take(sight)]);
    }
    // Comparing the whole string shows every verdict at once: the position of a wrong letter is
    // the index of the step.
    QCOMPARE(got, expected);
}

TAVIX_TEST_MAIN_CORE(TestDatagramRun)
#include "tst_datagramrun.moc"
