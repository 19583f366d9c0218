#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Frame of the benchmark program. A case runs one of the suite's operations and
// its floor (the least that SQLite, Qt or the kernel need for the same work)
// alternately in one run, A B A B ..., and prints the median of each side and
// their ratio: one line per case and size. A case fails when a side did not do
// its work, and, unless limits are off, when its time grows more than twice as
// fast as its size (growth) or a hostile input takes more than its allowed
// multiple of a harmless twin's time (limitRatio). Both limits are judged on the
// medians and on the fastest rounds alike, so that a round slowed by another
// program on the machine does not fail a run.
// The CI limits (ciLimits) are those for a machine whose load nobody controls,
// given by the cases that guard against a fault which makes their figure many
// times larger: far enough above the figure of a sound tree that a loaded
// machine stays below them, and below what the fault makes of it. A figure
// whose case gives no CI limit is printed only.
namespace Bench {

struct Options
{
    QList<int> sizes{100, 1000};    // fixture sizes (starters, registrations, pages ...)
    int rounds = 5;                 // at least this many A/B rounds per case and size
    QString only;                   // run only the cases whose name contains this
    bool limits = true;             // a growth or ratio past its limit fails the run
    bool ciLimits = false;          // the limits are the CI limits (see above)
};

struct Result
{
    double suiteMs = 0;             // median of the suite's operation
    double floorMs = 0;             // median of the floor
    double suiteBestMs = 0;         // fastest round of the suite's operation
    double floorBestMs = 0;         // fastest round of the floor
    bool ok = false;                // both sides reported their work as done
    double ratio() const { return floorMs > 0 ? suiteMs / floorMs : 0; }
    double bestRatio() const { return floorBestMs > 0 ? suiteBestMs / floorBestMs : 0; }
};

// One side of a comparison: does the work once and says whether it was done.
using Step = std::function<bool()>;

const Options &options();

// A folder of its own for the current case, removed when the program ends.
QString workDir();

// Runs suite and floor alternately options().rounds times (prepare, when given,
// runs untimed before each side) and prints
//   <caseName> | <size> | suite <ms> | floor <ms> | ratio <x>
Result compare(const QString &caseName, const QString &size, const QString &floorName, const Step &suite,
               const Step &floor, const std::function<void()> &prepare = {});

// Prints how a case grows between two sizes next to linear growth and its
// limit, twice linear (with the CI limits ciFactor times linear, none where
// ciFactor is 0), e.g.
//   Result list growth | 10000 vs 1000 | 10.8x (fastest rounds 10.5x) | linear 10.0x | limit 20.0x
// and fails the case when the suite's time grows past the limit, by the
// medians and by the fastest rounds. False when it grew past the limit.
bool growth(const QString &caseName, int smallSize, const Result &small, int largeSize, const Result &large,
            double ciFactor = 0);

// Fails the case when the suite's side took more than limit times the floor's
// (with the CI limits ciLimit times, none where ciLimit is 0), by the medians
// and by the fastest rounds
// (a hostile input against its harmless twin, say). Does nothing for a result
// whose work was not done, which compare has failed already. False when the
// ratio was past the limit.
bool limitRatio(const QString &caseName, const QString &size, const Result &result, double limit,
                double ciLimit = 0);

// Prints one free line of figures under a case (figures a case measures itself).
void note(const QString &caseName, const QString &text);

// Marks the run as failed (the work of a case was not done); the program exits 1.
void fail(const QString &caseName, const QString &why);

using CaseFn = std::function<void()>;
struct Registration
{
    Registration(const char *name, CaseFn fn);
};

} // namespace Bench

// Defines and registers a case: TAVIX_BENCH(ResultList) { ... }
#define TAVIX_BENCH(name)                                                                          \
    static void tavixBench_##name();                                                               \
    static const Bench::Registration tavixBenchReg_##name(#name, tavixBench_##name);               \
    static void tavixBench_##name()

namespace Bench {
// Runs every registered case (the program's main calls it); 0 when all did
// their work within their limits. A run that measured nothing fails with the
// reason: no case name contains options.only, or a case made no comparison.
int runAll(const Options &options);

// What the program's command line asks for.
enum class CommandLine { Run, Help, Refused };

// Reads the program's command line (its name first) into *options:
//   [--large] [--sizes 100,1000] [--rounds N] [--only NAME] [--no-limits | --ci-limits]
// Help puts the help text into *text; Refused puts the reason there: an
// unknown option or argument, a size or number of rounds that is not a whole
// number above 0, an empty list of sizes, or both kinds of limits off.
CommandLine readCommandLine(const QStringList &arguments, Options *options, QString *text);
}
