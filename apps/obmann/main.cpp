#include "debuglog.h"
#include "obmannwindow.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    auto *app = new QApplication(argc, argv);
    auto *guard = new SingleInstance(QStringLiteral("TavixObmann"));
    if (!guard->isFirst()) {
        delete guard;
        delete app;
        return 1;
    }
    QObject::connect(app, SIGNAL(lastWindowClosed()), app, SLOT(quit()));
    installDebugLog();
    auto *window = new ObmannWindow;
    window->show();
    if (app->exec() != 0)
        qDebug("terminated by a signal\n");
    delete window;
    delete guard;
    delete app;
    return 0;
}
