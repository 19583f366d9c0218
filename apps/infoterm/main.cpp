#include "debuglog.h"
#include "infoterm.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    auto *app = new QApplication(argc, argv);
    QObject::connect(app, SIGNAL(lastWindowClosed()), app, SLOT(quit()));
    installDebugLog();
    auto *window = new InfoTerm;
    window->show();
    if (app->exec() != 0)
        qDebug("terminated by a signal\n");
    delete window;
    delete app;
    return 0;
}
