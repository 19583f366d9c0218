#include "benchharness.h"
#include "testenv.h"

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>

// The benchmark program: every case of the suite against its floor, medians and
// ratios printed one line per case and size. It exits 1 when a case did not do
// its work, when it measured nothing or, without --no-limits, when a case grew
// more than twice linear or took more than its limit against its floor (with
// --ci-limits: more than the CI limit its case gives); 2 when its command line
// is refused.
//   tavix_bench [--large] [--sizes 100,1000] [--rounds N] [--only NAME] [--no-limits | --ci-limits]
int main(int argc, char *argv[])
{
    TestEnv::prepare();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    Bench::Options opts;
    QString text;
    switch (Bench::readCommandLine(app.arguments(), &opts, &text)) {
    case Bench::CommandLine::Help:
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    case Bench::CommandLine::Refused:
        std::fprintf(stderr, "tavix_bench: %s\n", text.toLocal8Bit().constData());
        return 2;
    case Bench::CommandLine::Run:
        break;
    }
    // The suite's own debug lines would time the terminal; a case that measures
    // the debug log installs it itself.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    return Bench::runAll(opts);
}
