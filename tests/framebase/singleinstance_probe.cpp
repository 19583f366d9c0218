// A program under the single-instance guard, started by tst_singleinstance:
// PROBE_KEY names the guard, PROBE_ANSWER ("yes"/"no") answers the question of
// a second start. It reports on standard output: "prompt:title|icon|default|text"
// for a question, "running" once it goes on, "request:a|b" for each hand-over.
#include "singleinstance.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Answering : public PromptHandler
{
public:
    PromptAnswer ask(const PromptRequest &r) override
    {
        say(QStringLiteral("prompt:%1|%2|%3|%4").arg(r.title).arg(r.icon).arg(r.defaultButton).arg(r.text));
        PromptAnswer a;
        a.accepted = qEnvironmentVariable("PROBE_ANSWER") == QLatin1String("yes");
        return a;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Answering answering;
    UserPrompt::setHandler(&answering);
    SingleInstance guard(qEnvironmentVariable("PROBE_KEY"));
    if (!guard.isFirst())
        return 1;
    QObject::connect(&guard, &SingleInstance::gotRequest,
                     [](const QStringList &list) { say(QStringLiteral("request:") + list.join('|')); });
    say(QStringLiteral("running"));
    return app.exec();
}
