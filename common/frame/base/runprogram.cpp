/*
 * Runs a one-window program from the application object to the exit code. The guard is asked
 * before the window is made, and everything is deleted in reverse order, because widgets need a
 * living application object.
 */
#include "runprogram.h"

#include "debuglog.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>
#include <clocale>

int runProgram(int argc, char *argv[], const std::function<QWidget *()> &makeWindow, const ProgramStart &start)
{
    auto *app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the application object took the desktop's number format
    if (start.applicationReady)
        start.applicationReady();
    SingleInstance *guard = nullptr;
    if (!start.singleInstance.isEmpty()) {
        guard = new SingleInstance(start.singleInstance);
        if (!guard->isFirst()) {
            delete guard;
            delete app;
            return 1;
        }
    }
    QObject::connect(app, SIGNAL(lastWindowClosed()), app, SLOT(quit()));
    installDebugLog();
    QWidget *window = makeWindow();
    window->show();
    if (start.windowShown)
        start.windowShown(window);
    // A nonzero result is only logged; the exit code 1 is kept for a start that the guard refused.
    if (app->exec() != 0)
        qDebug("terminated by a signal\n");
    delete window;
    delete guard;
    delete app;
    return 0;
}
