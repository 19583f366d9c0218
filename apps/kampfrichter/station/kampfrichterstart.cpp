#include "kampfrichterstart.h"

#include "debuglog.h"
#include "kampfrichterwindow.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDebug>
#include <clocale>

int runKampfrichter(int argc, char *argv[], const KampfrichterHooks &hooks)
{
    // The input method must be chosen before the application object reads it.
    qputenv("QT_IM_MODULE", "vkim");
    auto *app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the application object took the desktop's number format
    if (hooks.applicationReady)
        hooks.applicationReady();
    auto *guard = new SingleInstance(QStringLiteral("TavixKampfrichter"));
    if (!guard->isFirst()) {
        delete guard;
        delete app;
        return 1;
    }
    QObject::connect(app, SIGNAL(lastWindowClosed()), app, SLOT(quit()));
    installDebugLog();
    auto *window = new KampfrichterWindow;
    window->show();
    if (hooks.windowShown)
        hooks.windowShown(window);
    int result = app->exec();
    if (result != 0) {
        qDebug("terminated by a signal\n");
        result = 0;
    }
    delete window;
    delete guard;
    delete app;
    return result;
}
