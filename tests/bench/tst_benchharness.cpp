#include "benchharness.h"
#include "testenv.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// The limits of the benchmark frame: which growths and ratios fail a run of
// the benchmark program. The results are made up here, so what is checked is
// the frame's verdict alone, never the speed of this machine.
namespace {

// What the one case of these runs does, after a comparison of two steps that
// do nothing (unless probeMeasures is off).
std::function<void()> probeBody;
bool probeMeasures = true;

Bench::Result made(double suiteMs, double suiteBestMs, double floorMs = 1, double floorBestMs = 1)
{
    Bench::Result result;
    result.suiteMs = suiteMs;
    result.suiteBestMs = suiteBestMs;
    result.floorMs = floorMs;
    result.floorBestMs = floorBestMs;
    result.ok = true;
    return result;
}

// The exit code of a run of the probe case, with the limits on or off, or
// with the CI limits.
int runProbe(bool limits, bool ciLimits = false)
{
    Bench::Options options;
    options.only = QStringLiteral("LimitProbe");
    options.rounds = 1;
    options.limits = limits;
    options.ciLimits = ciLimits;
    return Bench::runAll(options);
}

} // namespace

TAVIX_BENCH(LimitProbe)
{
    if (probeMeasures) {
        const auto nothing = [] { return true; };
        Bench::compare(QStringLiteral("Probe"), QStringLiteral("1"), QStringLiteral("nothing"), nothing, nothing);
    }
    if (probeBody)
        probeBody();
}

class TstBenchHarness : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        probeBody = nullptr;
        probeMeasures = true;
    }

    // A run that measured nothing fails: a case that made no comparison, and
    // a name no case contains.
    void runThatMeasuredNothingFails()
    {
        probeMeasures = false;
        QCOMPARE(runProbe(true), 1);
        QCOMPARE(runProbe(false), 1);
        probeMeasures = true;
        QCOMPARE(runProbe(true), 0);

        Bench::Options options;
        options.only = QStringLiteral("NoSuchCase");
        QCOMPARE(Bench::runAll(options), 1);
    }

    // The command line: sizes and rounds that are not whole numbers above 0,
    // an empty list of sizes, unknown options and arguments are refused with
    // the reason; what is accepted is what the run uses.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<QString>("only");
        const int run = int(Bench::CommandLine::Run);
        const int refused = int(Bench::CommandLine::Refused);
        const QList<int> usual{100, 1000};
        QTest::newRow("defaults") << QStringList() << run << QString() << usual << 5 << QString();
        QTest::newRow("chosen") << QStringList{"--sizes", "10,20", "--rounds", "2", "--only", "Result"} << run
                                << QString() << QList<int>{10, 20} << 2 << QStringLiteral("Result");
        QTest::newRow("large") << QStringList{"--large"} << run << QString() << QList<int>{100, 1000, 10000} << 5
                               << QString();
        QTest::newRow("help") << QStringList{"--help"} << int(Bench::CommandLine::Help) << QStringLiteral("--only")
                              << usual << 5 << QString();
        QTest::newRow("letters as sizes") << QStringList{"--sizes", "abc", "--only", "ResultList"} << refused
                                          << QStringLiteral("--sizes: \"abc\" is not a size") << usual << 5
                                          << QString();
        QTest::newRow("one size bad") << QStringList{"--sizes", "100,1e3"} << refused
                                      << QStringLiteral("\"1e3\" is not a size") << usual << 5 << QString();
        QTest::newRow("size 0") << QStringList{"--sizes", "0"} << refused << QStringLiteral("\"0\" is not a size")
                                << usual << 5 << QString();
        QTest::newRow("negative size") << QStringList{"--sizes", "-100"} << refused
                                       << QStringLiteral("\"-100\" is not a size") << usual << 5 << QString();
        QTest::newRow("no size") << QStringList{"--sizes", ","} << refused << QStringLiteral("--sizes: no size given")
                                 << usual << 5 << QString();
        QTest::newRow("letters as rounds") << QStringList{"--rounds", "x"} << refused
                                           << QStringLiteral("--rounds: \"x\" is not a number of rounds") << usual
                                           << 5 << QString();
        QTest::newRow("no rounds") << QStringList{"--rounds", "0"} << refused
                                   << QStringLiteral("--rounds: \"0\" is not a number of rounds") << usual << 5
                                   << QString();
        QTest::newRow("unknown option") << QStringList{"--size", "100"} << refused << QStringLiteral("size") << usual
                                        << 5 << QString();
        QTest::newRow("argument") << QStringList{"ResultList"} << refused
                                  << QStringLiteral("unexpected argument \"ResultList\"") << usual << 5 << QString();
        QTest::newRow("ci limits") << QStringList{"--ci-limits", "--rounds", "3"} << run << QString() << usual
                                   << 3 << QString();
        QTest::newRow("ci limits and none")
            << QStringList{"--ci-limits", "--no-limits"} << refused << QStringLiteral("exclude each other")
            << usual << 5 << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        QFETCH(QList<int>, sizes);
        QFETCH(int, rounds);
        QFETCH(QString, only);
        Bench::Options options;
        QString text;
        QCOMPARE(int(Bench::readCommandLine(QStringList{QStringLiteral("tavix_bench")} + arguments, &options, &text)),
                 outcome);
        if (!reason.isEmpty())
            QVERIFY2(text.contains(reason), qPrintable(text));
        // A refused command line leaves the options as they were.
        QCOMPARE(options.sizes, sizes);
        QCOMPARE(options.rounds, rounds);
        QCOMPARE(options.only, only);
        QCOMPARE(options.ciLimits, outcome == int(Bench::CommandLine::Run) &&
                                       arguments.contains(QStringLiteral("--ci-limits")));
        QCOMPARE(options.limits, !(outcome == int(Bench::CommandLine::Run) &&
                                   arguments.contains(QStringLiteral("--no-limits"))));
    }

    // A growth fails the run when both the medians and the fastest rounds grow
    // more than twice as fast as the size; with the limits off it is printed
    // and the run passes.
    void growthPastTwiceLinearFails_data()
    {
        QTest::addColumn<int>("smallSize");
        QTest::addColumn<int>("largeSize");
        QTest::addColumn<double>("smallMs");
        QTest::addColumn<double>("smallBestMs");
        QTest::addColumn<double>("largeMs");
        QTest::addColumn<double>("largeBestMs");
        QTest::addColumn<bool>("fails");
        QTest::newRow("linear") << 1000 << 10000 << 100.0 << 90.0 << 1000.0 << 900.0 << false;
        QTest::newRow("1.5 times linear") << 1000 << 10000 << 100.0 << 95.0 << 1500.0 << 1400.0 << false;
        QTest::newRow("exactly twice linear") << 1000 << 10000 << 100.0 << 100.0 << 2000.0 << 2000.0 << false;
        QTest::newRow("quadratic") << 1000 << 10000 << 100.0 << 95.0 << 10000.0 << 9500.0 << true;
        QTest::newRow("quadratic, size times 4")
            << 2500 << 10000 << 100.0 << 100.0 << 1600.0 << 1600.0 << true;
        QTest::newRow("just past twice linear") << 100 << 1000 << 10.0 << 10.0 << 210.0 << 210.0 << true;
        QTest::newRow("slowed rounds lift the median only")
            << 1000 << 10000 << 100.0 << 95.0 << 2500.0 << 1400.0 << false;
        QTest::newRow("one fast small round alone")
            << 1000 << 10000 << 100.0 << 50.0 << 1500.0 << 1400.0 << false;
        QTest::newRow("size shrinks") << 10000 << 1000 << 1000.0 << 1000.0 << 500.0 << 500.0 << false;
    }
    void growthPastTwiceLinearFails()
    {
        QFETCH(int, smallSize);
        QFETCH(int, largeSize);
        QFETCH(double, smallMs);
        QFETCH(double, smallBestMs);
        QFETCH(double, largeMs);
        QFETCH(double, largeBestMs);
        QFETCH(bool, fails);
        bool within = true;
        probeBody = [&] {
            within = Bench::growth(QStringLiteral("Probe"), smallSize, made(smallMs, smallBestMs), largeSize,
                                   made(largeMs, largeBestMs));
        };
        QCOMPARE(runProbe(true), fails ? 1 : 0);
        QCOMPARE(within, !fails);
        QCOMPARE(runProbe(false), 0);
        QCOMPARE(within, !fails);
    }

    // A hostile input fails the run when it takes more than its limit against
    // its twin by the medians and by the fastest rounds; a result whose work
    // was not done was failed by the comparison already and is not judged.
    void ratioPastLimitFails_data()
    {
        QTest::addColumn<double>("suiteMs");
        QTest::addColumn<double>("suiteBestMs");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("fails");
        QTest::newRow("as fast as the twin") << 1.5 << 1.2 << true << false;
        QTest::newRow("ten times the twin") << 10.0 << 10.0 << true << false;
        QTest::newRow("eleven times the twin") << 11.0 << 10.5 << true << true;
        QTest::newRow("a thousand times the twin") << 1000.0 << 990.0 << true << true;
        QTest::newRow("slowed rounds lift the median only") << 30.0 << 3.0 << true << false;
        QTest::newRow("work not done") << 1000.0 << 990.0 << false << false;
    }
    void ratioPastLimitFails()
    {
        QFETCH(double, suiteMs);
        QFETCH(double, suiteBestMs);
        QFETCH(bool, done);
        QFETCH(bool, fails);
        bool within = true;
        probeBody = [&] {
            Bench::Result result = made(suiteMs, suiteBestMs);
            result.ok = done;
            within = Bench::limitRatio(QStringLiteral("Probe"), QStringLiteral("hostile"), result, 10);
        };
        QCOMPARE(runProbe(true), fails ? 1 : 0);
        QCOMPARE(within, !fails);
        QCOMPARE(runProbe(false), 0);
    }

    // With the CI limits a growth or ratio is judged by the CI limit its case
    // gives, wider or narrower than its own, and not at all without one.
    void ciLimits_data()
    {
        QTest::addColumn<bool>("isGrowth");
        QTest::addColumn<double>("suiteMs"); // the large size's, or the hostile input's
        QTest::addColumn<double>("ciLimit"); // a multiple of linear growth, or of the floor
        QTest::addColumn<bool>("failsQuiet");
        QTest::addColumn<bool>("failsCi");
        // Sizes 1000 and 10000, the small one 100 ms; floors of 1 ms; the
        // ratio's own limit is 10.
        QTest::newRow("growth linear") << true << 1000.0 << 4.0 << false << false;
        QTest::newRow("growth three times linear") << true << 3000.0 << 4.0 << true << false;
        QTest::newRow("growth past four times linear") << true << 4100.0 << 4.0 << true << true;
        QTest::newRow("growth without a CI limit") << true << 100000.0 << 0.0 << true << false;
        QTest::newRow("ratio within a wider CI limit") << false << 30.0 << 40.0 << true << false;
        QTest::newRow("ratio past a wider CI limit") << false << 41.0 << 40.0 << true << true;
        QTest::newRow("ratio past a narrower CI limit") << false << 3.0 << 2.5 << false << true;
        QTest::newRow("ratio without a CI limit") << false << 1000.0 << 0.0 << true << false;
    }
    void ciLimits()
    {
        QFETCH(bool, isGrowth);
        QFETCH(double, suiteMs);
        QFETCH(double, ciLimit);
        QFETCH(bool, failsQuiet);
        QFETCH(bool, failsCi);
        bool within = true;
        probeBody = [&] {
            within = isGrowth ? Bench::growth(QStringLiteral("Probe"), 1000, made(100, 100), 10000,
                                              made(suiteMs, suiteMs), ciLimit)
                              : Bench::limitRatio(QStringLiteral("Probe"), QStringLiteral("hostile"),
                                                  made(suiteMs, suiteMs), 10, ciLimit);
        };
        QCOMPARE(runProbe(true), failsQuiet ? 1 : 0);
        QCOMPARE(within, !failsQuiet);
        QCOMPARE(runProbe(true, true), failsCi ? 1 : 0);
        QCOMPARE(within, !failsCi);
    }

    // The benchmark program never waits for a click: a rule book that cannot
    // be opened fails its cases at once, with their message, and the program
    // exits non-zero. The rule book the build ships stays as it is: the
    // program is pointed at another path.
    void unreadableRuleBookFailsAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << "missing.ldb" << QByteArray();
        QTest::newRow("not a database") << "garbage.ldb" << QByteArray("no database, just text\n").repeated(200);
    }
    void unreadableRuleBookFailsAtOnce()
    {
#ifndef TAVIX_BENCH_PROGRAM
        QSKIP("the benchmark program is not built here (TAVIX_BENCHMARKS is off)");
#else
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ruleBook = dir.filePath(file);
        if (!content.isEmpty())
            QVERIFY(!TestEnv::writeFile(ruleBook, content).isEmpty());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        QProcess bench;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVIX_BENCH_RULEBOOK"), ruleBook);
        env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
        bench.setProcessEnvironment(env);
        bench.setProcessChannelMode(QProcess::MergedChannels);
        bench.start(QStringLiteral(TAVIX_BENCH_PROGRAM),
                    {"--only", "ResultList", "--sizes", "100", "--rounds", "1"});
        QVERIFY(bench.waitForStarted());
        // A box waiting for a click would hold the program until this limit.
        const bool finished = bench.waitForFinished(120000);
        if (!finished) {
            bench.kill();
            bench.waitForFinished();
        }
        const QString output = QString::fromLocal8Bit(bench.readAll());
        QVERIFY2(finished, qPrintable(output));
        QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bench.exitCode(), 1);
        QVERIFY2(output.contains(QStringLiteral("the rule book cannot be opened")), qPrintable(output));
        // What the box would have said is in the output too.
        QVERIFY2(output.contains(ruleBook), qPrintable(output));
#endif
    }
};

TAVIX_TEST_MAIN_CORE(TstBenchHarness)
#include "tst_benchharness.moc"
