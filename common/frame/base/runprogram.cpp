#include "runprogram.h"

#include "debuglog.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>
#include <clocale>

int runProgram(int argc, char *argv[], const std::function<QWidget *()> &makeWindow, bool keepWindow)
{
    auto *app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the application object took the desktop's number format
    QObject::connect(app, SIGNAL(lastWindowClosed()), app, SLOT(quit()));
    installDebugLog();
    QWidget *window = makeWindow();
    window->show();
    if (app->exec() != 0)
        qDebug("terminated by a signal\n");
    if (!keepWindow)
        delete window;
    delete app;
    return 0;
}
