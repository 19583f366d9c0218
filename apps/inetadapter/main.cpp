/*
 * Starts the relay as a console or windowed application and runs its event loop until quit; an
 * unreadable allow list ends it with 1.
 */
#include "internetadapter.h"
#include "relayarguments.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QScopedPointer>
#include <clocale>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const RelayArguments options = RelayArguments::parse(arguments);

    // The application object sees none of the relay's own arguments.
    int appArgc = 1;
    // Qt keeps references to both, so they are declared before the application object and outlive
    // it.
    char *appArgv[] = {argv[0], nullptr};
    QScopedPointer<QCoreApplication> app;
    if (options.headless) {
        app.reset(new QCoreApplication(appArgc, appArgv));
    } else {
        auto *gui = new QApplication(appArgc, appArgv);
        QObject::connect(gui, SIGNAL(lastWindowClosed()), gui, SLOT(quit()));
        app.reset(gui);
    }
    std::setlocale(LC_NUMERIC, "C"); // the application object took the desktop's number format

    InternetAdapter adapter(options.server, options.headless);
    // A headless server already listens here, but peers are checked only once exec() runs, so the
    // list is in force by then.
    if (options.hasAllowList && !adapter.setAllowList(options.allowList)) {
        qDebug() << "invalid --allow list, refusing to run:" << options.allowList;
        return 1;
    }
    if (app->exec() != 0)
        qDebug("terminated by a signal\n");
    return 0;
}
