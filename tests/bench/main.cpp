#include "benchharness.h"
#include "testenv.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>

// The benchmark program: every case of the suite against its floor, medians and
// ratios printed one line per case and size. It exits 1 when a case did not do
// its work or, without --no-limits, grew more than twice linear or took more
// than its limit against its floor.
//   tavix_bench [--large] [--sizes 100,1000] [--rounds N] [--only NAME] [--no-limits]
int main(int argc, char *argv[])
{
    TestEnv::prepare();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Speed of the suite against its floors"));
    parser.addHelpOption();
    QCommandLineOption large(QStringLiteral("large"), QStringLiteral("Run the size 10000 as well."));
    QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Fixture sizes, comma separated."),
                             QStringLiteral("list"));
    QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("A/B rounds per case and size."),
                              QStringLiteral("n"));
    QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Run the cases whose name contains this."),
                            QStringLiteral("name"));
    QCommandLineOption noLimits(
        QStringLiteral("no-limits"),
        QStringLiteral("Print growths and ratios past their limits without failing."));
    parser.addOptions({large, sizes, rounds, only, noLimits});
    parser.process(app);

    Bench::Options opts;
    if (parser.isSet(sizes)) {
        opts.sizes.clear();
        for (const QString &s : parser.value(sizes).split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (s.toInt() > 0)
                opts.sizes.append(s.toInt());
    }
    if (parser.isSet(large) && !opts.sizes.contains(10000))
        opts.sizes.append(10000);
    if (parser.isSet(rounds))
        opts.rounds = std::max(1, parser.value(rounds).toInt());
    opts.only = parser.value(only);
    opts.limits = !parser.isSet(noLimits);
    // The suite's own debug lines would time the terminal; a case that measures
    // the debug log installs it itself.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    return Bench::runAll(opts);
}
