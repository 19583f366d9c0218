#include "debuglog.h"
#include "netmonwindow.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    auto *app = new QApplication(argc, argv);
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
