/*
 * Collects benchmark cases, times each chosen one against its floor and turns the outcome into an
 * exit code. Cases register themselves through static objects before main's body runs;
 * readCommandLine then fills the options and runAll stores them in the registry before it calls
 * the first case. Inside a case, compare measures and prints, while growth and limitRatio judge
 * the results it returned. Verdicts travel through the shared failure counter rather than through
 * return values: fail raises it, and runAll compares it before and after a case. The registry has
 * no locking, so the functions belong on one thread.
 */
#include "benchharness.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace Bench {

namespace {

struct Registry
{
    // Filled during static initialization, in an order that differs between source files; runAll
    // sorts it by name.
    std::vector<std::pair<QString, CaseFn>> cases;
    Options options;
    // Created by the first workDir call and dropped at the end of runAll, which deletes the folder
    // with its contents.
    std::unique_ptr<QTemporaryDir> root;
    // Name of the running case, empty between runs; workDir derives the folder from it.
    QString current;
    // Grows across cases and across repeated runAll calls, so only the difference over a case says
    // whether that case failed.
    int failures = 0;
    int comparisons = 0;            // compare() calls of the current case
};

Registry &registry()
{
    // A local static is built on first use. A global object might not exist yet when a
    // Registration in another source file runs its constructor.
    static Registry r;
    return r;
}

// Takes a copy because sorting reorders it. An even count averages the middle two: 1, 2, 4, 9
// gives 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printLine(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so finished results show while a long case is still running and stay
    // in order with the error output.
    std::fflush(stdout);
}

} // namespace

Registration::Registration(const char *name, CaseFn fn)
{
    registry().cases.emplace_back(QString::fromLatin1(name), std::move(fn));
}

const Options &options()
{
    return registry().options;
}

QString workDir()
{
    Registry &r = registry();
    if (!r.root)
        r.root = std::make_unique<QTemporaryDir>();
    // Calls within one case share a folder, which is how a fixture written for one size can be
    // found again; outside a case the name falls back to "bench".
    const QString dir = r.root->filePath(r.current.isEmpty() ? QStringLiteral("bench") : r.current);
    QDir().mkpath(dir);
    return dir;
}

Result compare(const QString &caseName, const QString &size, const QString &floorName, const Step &suite,
               const Step &floor, const std::function<void()> &prepare)
{
    // Counted before any step runs, so a comparison whose work fails still counts as one made.
    ++registry().comparisons;
    Result result;
    result.ok = true;
    std::vector<double> a, b;
    QElapsedTimer timer;
    // Options set directly in code bypass the command line's check; at least one round keeps the
    // medians from being taken over nothing.
    const int rounds = std::max(1, options().rounds);
    for (int i = 0; i < rounds; ++i) {
        if (prepare)
            prepare();
        // Started only after prepare, which keeps the preparation out of the measured time.
        timer.start();
        const bool suiteDone = suite();
        a.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (prepare)
            prepare();
        timer.start();
        const bool floorDone = floor();
        b.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Checked after both sides have run, so the two lists stay equally long. If both failed,
        // the message names the suite.
        if (!suiteDone || !floorDone) {
            result.ok = false;
            fail(caseName, QStringLiteral("size %1, round %2: the %3 did not do its work")
                               .arg(size)
                               .arg(i + 1)
                               .arg(suiteDone ? QStringLiteral("floor") : QStringLiteral("suite")));
            // Further rounds would repeat the same failure. The line below is still printed, but
            // ok is false and the limits skip this result.
            break;
        }
    }
    result.suiteMs = median(a);
    result.floorMs = median(b);
    result.suiteBestMs = a.empty() ? 0 : *std::min_element(a.begin(), a.end());
    result.floorBestMs = b.empty() ? 0 : *std::min_element(b.begin(), b.end());
    printLine(QStringLiteral("%1 | %2 | suite %3 ms | floor (%4) %5 ms | ratio %6x")
                  .arg(caseName, -40)
                  .arg(size, 6)
                  .arg(result.suiteMs, 9, 'f', 2)
                  .arg(floorName)
                  .arg(result.floorMs, 9, 'f', 2)
                  .arg(result.ratio(), 0, 'f', 1));
    return result;
}

namespace {
// A limit a case went past: fails the run, or only says so with the limits off.
void exceeded(const QString &caseName, const QString &why)
{
    // The limits option decides only whether the run fails; growth and limitRatio return false
    // either way.
    if (options().limits)
        fail(caseName, why);
    else
        note(caseName, why + QStringLiteral(" (limits off)"));
}
} // namespace

bool growth(const QString &caseName, int smallSize, const Result &small, int largeSize, const Result &large,
            double ciFactor)
{
    // A small time of 0 gives a growth of 0, which stays within the limit instead of dividing by
    // zero.
    const double g = small.suiteMs > 0 ? large.suiteMs / small.suiteMs : 0;
    const double best = small.suiteBestMs > 0 ? large.suiteBestMs / small.suiteBestMs : 0;
    const double linear = smallSize > 0 ? double(largeSize) / smallSize : 0;
    // From 100 to 1000 linear is 10, so the usual limit is 20: 10 ms growing to 210 ms is 21 and
    // fails if the fastest rounds also pass 20. A factor of 4 under CI limits would allow 40.
    const double factor = options().ciLimits ? ciFactor : 2;
    const double limit = factor * linear;
    printLine(QStringLiteral("%1 | %2 vs %3 | %4x (fastest rounds %5x) | linear %6x | %7")
                  .arg(caseName + QStringLiteral(" growth"), -40)
                  .arg(largeSize)
                  .arg(smallSize)
                  .arg(g, 0, 'f', 1)
                  .arg(best, 0, 'f', 1)
                  .arg(linear, 0, 'f', 1)
                  .arg(factor > 0 ? QStringLiteral("limit %1x").arg(limit, 0, 'f', 1)
                                  : QStringLiteral("no CI limit")));
    // Only a growth between two measured sizes, the second the larger, has a
    // limit; a slowed round alone does not pass it, since the fastest rounds
    // must grow past it as well.
    if (factor <= 0 || !small.ok || !large.ok || linear <= 1 || g <= limit || best <= limit)
        return true;
    const QString why =
        QStringLiteral("grows %1x (fastest rounds %2x) from %3 to %4, more than %5 linear (%6x)")
            .arg(g, 0, 'f', 1)
            .arg(best, 0, 'f', 1)
            .arg(smallSize)
            .arg(largeSize)
            .arg(factor == 2 ? QStringLiteral("twice") : QStringLiteral("%1 times").arg(factor))
            .arg(limit, 0, 'f', 1);
    exceeded(caseName, why);
    return false;
}

bool limitRatio(const QString &caseName, const QString &size, const Result &result, double limit,
                double ciLimit)
{
    const double judged = options().ciLimits ? ciLimit : limit;
    // A floor time of 0 makes the ratio 0, which passes. With a limit of 10, medians at 30 but
    // fastest rounds at 3 pass too.
    if (judged <= 0 || !result.ok || result.ratio() <= judged || result.bestRatio() <= judged)
        return true;
    const QString why =
        QStringLiteral("%1: takes %2x (fastest rounds %3x) the time of its floor, more than %4x")
            .arg(size)
            .arg(result.ratio(), 0, 'f', 1)
            .arg(result.bestRatio(), 0, 'f', 1)
            .arg(judged, 0, 'f', 1);
    exceeded(caseName, why);
    return false;
}

void note(const QString &caseName, const QString &text)
{
    printLine(QStringLiteral("%1 | %2").arg(caseName, -40).arg(text));
}

void fail(const QString &caseName, const QString &why)
{
    // Only counts; the calling case goes on unless it returns itself.
    ++registry().failures;
    printLine(QStringLiteral("FAILED %1: %2").arg(caseName, why));
}

int runAll(const Options &opts)
{
    Registry &r = registry();
    // Stored first because cases read their sizes, rounds and limits through options().
    r.options = opts;
    std::sort(r.cases.begin(), r.cases.end(),
              [](const auto &x, const auto &y) { return x.first < y.first; });
    int passed = 0, failed = 0;
    QStringList names;
    for (const auto &c : r.cases) {
        // Gathered before the filter, so the message for an unmatched name can list the skipped
        // cases too.
        names << c.first;
        if (!opts.only.isEmpty() && !c.first.contains(opts.only, Qt::CaseInsensitive))
            continue;
        r.current = c.first;
        r.comparisons = 0;
        const int before = r.failures;
        printLine(QStringLiteral("== %1").arg(c.first));
        c.second();
        // Reported only when nothing else failed, so a case that gave up early keeps its own
        // reason.
        if (r.failures == before && r.comparisons == 0)
            fail(c.first, QStringLiteral("measured nothing: the case made no comparison"));
        if (r.failures == before) {
            ++passed;
            printLine(QStringLiteral("ok %1").arg(c.first));
        } else {
            ++failed;
        }
    }
    r.current.clear();
    if (passed + failed == 0)
        printLine(QStringLiteral("FAILED: no case name contains \"%1\"; the cases are %2")
                      .arg(opts.only, names.join(QStringLiteral(", "))));
    printLine(QStringLiteral("benchmark: %1 passed, %2 failed").arg(passed).arg(failed));
    // Removes the work folders now rather than at program exit; a later runAll gets a new root.
    r.root.reset();
    // The second condition makes a run whose filter matched no case exit with 1.
    return failed > 0 || passed == 0 ? 1 : 0;
}

namespace {
// A whole number above 0, or 0 when the text is none.
int positive(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // 0 can stand for "invalid" because 0 itself is refused. " 20 " gives 20; "1e3", "-100" and
    // numbers too large for int give 0.
    return ok && value > 0 ? value : 0;
}
} // namespace

CommandLine readCommandLine(const QStringList &arguments, Options *options, QString *text)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Speed of the suite against its floors"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption large(QStringLiteral("large"), QStringLiteral("Run the size 10000 as well."));
    const QCommandLineOption sizes(QStringLiteral("sizes"),
                                   QStringLiteral("Fixture sizes, whole numbers above 0, comma separated."),
                                   QStringLiteral("list"));
    const QCommandLineOption rounds(QStringLiteral("rounds"),
                                    QStringLiteral("A/B rounds per case and size, at least 1."),
                                    QStringLiteral("n"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Run only the cases whose name contains this (case ignored)."),
                                  QStringLiteral("name"));
    const QCommandLineOption noLimits(
        QStringLiteral("no-limits"), QStringLiteral("Print growths and ratios past their limits without failing."));
    const QCommandLineOption ciLimits(
        QStringLiteral("ci-limits"),
        QStringLiteral("Judge by the wider limits meant for a machine whose load nobody controls."));
    parser.addOptions({large, sizes, rounds, only, noLimits, ciLimits});
    // parse, unlike process, returns on errors and help instead of ending the program, so the
    // caller chooses the stream and exit code.
    if (!parser.parse(arguments)) {
        *text = parser.errorText();
        return CommandLine::Refused;
    }
    // Asked before the checks below, so help wins over a stray argument or a bad size, but not
    // over an unknown option.
    if (parser.isSet(help)) {
        *text = parser.helpText();
        return CommandLine::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *text = QStringLiteral("unexpected argument \"%1\" (a case is chosen with --only NAME)")
                    .arg(parser.positionalArguments().constFirst());
        return CommandLine::Refused;
    }
    if (parser.isSet(noLimits) && parser.isSet(ciLimits)) {
        *text = QStringLiteral("--no-limits and --ci-limits exclude each other");
        return CommandLine::Refused;
    }
    // Values gather in a local copy that starts with the defaults; *options is assigned only at
    // the end, so a refusal leaves it untouched.
    Options read;
    if (parser.isSet(sizes)) {
        read.sizes.clear();
        // Empty parts are skipped: "100,,1000" gives two sizes, while "," gives none and is caught
        // after the loop.
        for (const QString &s : parser.value(sizes).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int size = positive(s);
            if (size == 0) {
                *text = QStringLiteral("--sizes: \"%1\" is not a size; give whole numbers above 0, "
                                       "comma separated, e.g. --sizes 100,1000")
                            .arg(s);
                return CommandLine::Refused;
            }
            read.sizes.append(size);
        }
        if (read.sizes.isEmpty()) {
            *text = QStringLiteral("--sizes: no size given; give whole numbers above 0, comma separated, "
                                   "e.g. --sizes 100,1000");
            return CommandLine::Refused;
        }
    }
    // Comes after the list is read, so it adds to chosen sizes as well as to the defaults, without
    // running 10000 twice.
    if (parser.isSet(large) && !read.sizes.contains(10000))
        read.sizes.append(10000);
    if (parser.isSet(rounds)) {
        read.rounds = positive(parser.value(rounds));
        if (read.rounds == 0) {
            *text = QStringLiteral("--rounds: \"%1\" is not a number of rounds; give a whole number above 0")
                        .arg(parser.value(rounds));
            return CommandLine::Refused;
        }
    }
    // Empty when the option is absent, which runAll takes as no filter.
    read.only = parser.value(only);
    read.limits = !parser.isSet(noLimits);
    read.ciLimits = parser.isSet(ciLimits);
    *options = read;
    return CommandLine::Run;
}

} // namespace Bench
