/*
 * Runs the display program: the application object is created before the window and deleted after
 * it, because widgets may exist only while it does.
 */
#include "anzeigewindow.h"
#include "debuglog.h"

#include <QApplication>
#include <QDebug>
#include <clocale>

int main(int argc, char *argv[])
{
    auto *app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the application object took the desktop's number format
    QObject::connect(app, SIGNAL(lastWindowClosed()), app, SLOT(quit()));
    installDebugLog();
    auto *window = new AnzeigeWindow;
    window->show();
    if (app->exec() != 0)
        qDebug("terminated by a signal\n");
    delete window;
    delete app;
    return 0;
}
