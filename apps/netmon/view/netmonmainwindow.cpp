/*
 * Stacks the station list, a row with two buttons and an interface list that starts hidden, over
 * one transport that is pinged at once. The station list and the statistics window both take a raw
 * pointer to that transport, so it is created before either of them.
 */
#include "netmonmainwindow.h"

#include "appviewer.h"
#include "ifviewer.h"
#include "statisticwindow.h"
#include "tavixnetio.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

NetMonMainWindow::NetMonMainWindow(QWidget *parent)
    : QFrame(parent)
    , m_netIo(std::make_unique<TavixNetIo>(0, 0, 0))
    , m_detailsButton(new QPushButton(this))
    , m_statisticButton(new QPushButton(this))
{
    m_netIo->triggerPing();
    auto *layout = new QVBoxLayout(this);
    m_appViewer = new appViewer(this, m_netIo.get());
    layout->addWidget(m_appViewer);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_detailsButton);
    buttons->addStretch();
    buttons->addWidget(m_statisticButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_ifViewer = new ifViewer(this);
    m_ifViewer->hide();
    layout->addWidget(m_ifViewer);
    connect(m_detailsButton, &QPushButton::clicked, this, &NetMonMainWindow::toggleDetails);
    connect(m_statisticButton, &QPushButton::clicked, this, &NetMonMainWindow::toggleStatistic);
    m_statisticWindow = std::make_unique<StatisticWindow>(nullptr, m_netIo.get());
    m_statisticWindow->hide();
    languageChanged();
}

NetMonMainWindow::~NetMonMainWindow() = default;

void NetMonMainWindow::languageChanged()
{
    m_detailsButton->setText(tr("Details"));
    m_statisticButton->setText(tr("Statistik"));
}

void NetMonMainWindow::toggleDetails()
{
    // isHidden() asks for the list's own flag. isVisible() would also be false while the whole
    // view is not on screen, and the toggle would then go the wrong way.
    m_ifViewer->setVisible(m_ifViewer->isHidden());
}

void NetMonMainWindow::toggleStatistic()
{
    if (m_statisticWindow->isVisible()) {
        m_statisticWindow->hide();
        return;
    }
    // showNormal() also undoes a minimised state, which a plain show() would keep.
    m_statisticWindow->showNormal();
    m_statisticWindow->raise();
    m_statisticWindow->activateWindow();
}

void NetMonMainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChanged();
    QFrame::changeEvent(event);
}
