#include "debuglog.h"
#include "netmonwindow.h"

#include <QApplication>
#include <QDebug>
#include <clocale>

int main(int argc, char *argv[])
{
    auto *app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the application object took the desktop's number format
    QObject::connect(app, SIGNAL(lastWindowClosed()), app, SLOT(quit()));
    // No single-instance guard: several monitors may run on one computer.
    installDebugLog();
    // The window lives until the process ends.
    auto *window = new NetMonWindow;
    window->show();
    if (app->exec() != 0)
        qDebug("terminated by a signal\n");
    delete app;
    return 0;
}
