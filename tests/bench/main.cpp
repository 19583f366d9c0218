#include "benchharness.h"
#include "scriptedprompter.h"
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
// TAVIX_BENCH_RULEBOOK in the environment names the rule book to use instead
// of the one the build ships.
int main(int argc, char *argv[])
{
    TestEnv::prepare();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // No box may wait for a click, as in the tests: every message is written
    // to the error output and answered as the tests answer it (OK, No); the
    // case that met it then fails with its own message.
    ScriptedPrompter prompter;
    prompter.setFallback([](const PromptRequest &request) {
        std::fprintf(stderr, "tavix_bench: message box: %s\n",
                     ScriptedPrompter::shownText(request).toLocal8Bit().constData());
        PromptAnswer answer;
        answer.accepted = request.kind == PromptRequest::Message;
        return answer;
    });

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
