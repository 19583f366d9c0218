#include "kampfrichterstart.h"

#include "kampfrichterwindow.h"
#include "runprogram.h"

int runKampfrichter(int argc, char *argv[], const KampfrichterHooks &hooks)
{
    // The input method must be chosen before the application object reads it.
    qputenv("QT_IM_MODULE", "vkim");
    ProgramStart start;
    start.singleInstance = QStringLiteral("TavixKampfrichter");
    start.applicationReady = hooks.applicationReady;
    if (hooks.windowShown)
        start.windowShown = [&hooks](QWidget *window) { hooks.windowShown(static_cast<KampfrichterWindow *>(window)); };
    return runProgram(argc, argv, [] { return new KampfrichterWindow; }, start);
}
