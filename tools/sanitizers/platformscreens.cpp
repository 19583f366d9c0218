// Linked into every program of a sanitizer build (TAVIX_SANITIZE); it acts
// only in a program with a GUI application. Qt's platform plugins make the
// application's screens and never delete them; LeakSanitizer would report them at every exit. They are
// marked as intended here, when they are made, so that the leak check needs
// no suppression that looks deep into each allocation's stack: such a
// suppression makes the sanitizers unwind the whole stack at every
// allocation, which multiplies the time of the GUI tests.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <sanitizer/lsan_interface.h>

namespace {

void keepScreen(QScreen *screen)
{
    __lsan_ignore_object(screen);
}

void keepPlatformScreens()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const auto screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        keepScreen(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, &keepScreen);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(keepPlatformScreens)
