/*
 * Puts the monitor's view into the shared application frame: the constructor creates the view,
 * makes it the central widget, sets the same icon for window and application, and restores the
 * settings last, when the view is in place.
 */
#include "netmonwindow.h"

#include "builtinicons.h"
#include "netmonmainwindow.h"
#include "tavixnetio.h"

#include <QApplication>

NetMonWindow::NetMonWindow()
    : ApplicationWindow(QStringLiteral("TavixNetMon"), QStringLiteral("4.3.5"), "TavixHelp.html", true)
{
    m_view = new NetMonMainWindow(this);
    setLanguage();
    m_view->setFocus();
    setCentralWidget(m_view);
    setWindowIcon(iconById(89));
    QApplication::setWindowIcon(iconById(89));
    restoreSettings();
}

QString NetMonWindow::aboutText()
{
    return tr("Netzwerk Version:<b> %1</b> <br><br>Dieses Programm ermöglicht die Überwachung der Tavix "
              "Netzwerkkommunikation.")
        .arg(TavixNetIo::getProtocolVersion());
}

void NetMonWindow::about()
{
    showAbout(aboutText());
}
