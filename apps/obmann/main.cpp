#include "debuglog.h"
#include "obmannwindow.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDebug>
#include <clocale>

int main(int argc, char *argv[])
{
    auto *app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the application object took the desktop's number format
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
