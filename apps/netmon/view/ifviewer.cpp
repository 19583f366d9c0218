/*
 * Lists the network interfaces reported by an IfManager and shows details of the selected one. The
 * manager's signals add rows and refresh the details, and the selection is a borrowed pointer to
 * one of its interface objects. Every change of selection, language or network state ends in
 * showDetails(), which works the texts out afresh.
 */
#include "ifviewer.h"

#include "builtinicons.h"
#include "extendednetworkinterface.h"
#include "ifitem.h"
#include "userprompt.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Both flags are needed: an interface can be switched on (IsUp) and yet have no working link
// (IsRunning).
bool upAndRunning(const ExtendedNetworkInterface &iface)
{
    const auto flags = iface.flags();
    return (flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning);
}
} // namespace

ifViewer::ifViewer(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_list(new QListWidget(this))
    , m_box(new QGroupBox(this))
    , m_statusCaption(new QLabel(m_box))
    , m_status(new QLabel(QStringLiteral("????"), m_box))
    , m_addressCaption(new QLabel(m_box))
    , m_address(new QLabel(QStringLiteral("????"), m_box))
    , m_kindCaption(new QLabel(m_box))
    , m_kind(new QLabel(m_box))
    , m_internet(new QLabel(m_box))
    , m_picture(new QLabel(m_box))
    , m_button(new QPushButton(iconById(54), QStringLiteral("Internet"), m_box))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_list);
    layout->addWidget(m_box);
    auto *grid = new QGridLayout(m_box);
    m_status->setAutoFillBackground(true);
    m_picture->setMinimumSize(32, 32);
    grid->addWidget(m_statusCaption, 0, 0);
    grid->addWidget(m_status, 0, 1);
    grid->addWidget(m_addressCaption, 0, 2);
    grid->addWidget(m_address, 0, 3);
    grid->addWidget(m_kindCaption, 1, 0);
    grid->addWidget(m_kind, 1, 1);
    grid->addWidget(m_internet, 1, 3);
    grid->addWidget(m_picture, 2, 1);
    grid->addWidget(m_button, 2, 3);

    connect(m_button, &QPushButton::clicked, this, &ifViewer::checkInternet);
    // Safe to call before anything is selected, because showDetails() returns at once for a null
    // selection.
    languageChanged();
    connect(m_list, &QListWidget::currentItemChanged, this, &ifViewer::detailSelect);
    connect(&m_watcher, &IfManager::newIface, this, &ifViewer::newIface);
    connect(&m_watcher, &IfManager::ifUp, this, &ifViewer::ifUp);
    connect(&m_watcher, &IfManager::ifDown, this, &ifViewer::ifDown);
    connect(&m_watcher, &IfManager::rescaned, this, &ifViewer::showDetails);
    // Runs after the connections, so that signals sent during this first scan already reach the
    // slots and can fill the list.
    m_watcher.rescan();
    m_list->setCurrentItem(nullptr);
}

void ifViewer::languageChanged()
{
    m_title->setText(tr("Netzwerkinterface") + QStringLiteral("@") + localHostName());
    m_statusCaption->setText(tr("Status:"));
    m_addressCaption->setText(tr("IP Adresse:"));
    m_kindCaption->setText(tr("Medium:"));
    showDetails();
}

// The cast relies on newIface() filling the list with ifItem rows only. A null item clears the
// selection, and the details last shown then stay on screen.
void ifViewer::detailSelect(QListWidgetItem *item)
{
    auto *row = static_cast<ifItem *>(item);
    m_selected = row ? row->interface() : nullptr;
    showDetails();
}

QString ifViewer::statusText(const ExtendedNetworkInterface &iface)
{
    switch (iface.getType()) {
    case ExtendedNetworkInterface::Loopback:
        return tr("nur LOCAL");
    case ExtendedNetworkInterface::Mobile:
    case ExtendedNetworkInterface::PointToPoint:
    case ExtendedNetworkInterface::Tunnel:
        return tr("ungeeignet");
    default:
        // The order narrows down the cause. A usable interface is active; one without link is not
        // connected; one that is up but unusable lacks multicast if it has an IPv4 address, and
        // otherwise lacks configuration.
        if (iface.isUsable())
            return tr("Aktive");
        if (!upAndRunning(iface))
            return tr("nicht verbunden");
        return iface.hasIPv4() ? tr("KEIN multicast") : tr("Unkonfiguriert");
    }
}

// An empty name means no picture. The default branch covers every kind not listed, so an unknown
// kind gets the wireless picture when usable.
QString ifViewer::pictureName(const ExtendedNetworkInterface &iface)
{
    switch (iface.getType()) {
    case ExtendedNetworkInterface::Loopback:
    case ExtendedNetworkInterface::Mobile:
    case ExtendedNetworkInterface::PointToPoint:
    case ExtendedNetworkInterface::Tunnel:
        return QString();
    case ExtendedNetworkInterface::Lan:
        return iface.isUsable() ? QStringLiteral("network-wired") : QStringLiteral("network-error");
    default:
        return iface.isUsable() ? QStringLiteral("network-wireless") : QStringLiteral("network-error");
    }
}

void ifViewer::showDetails()
{
    if (!m_selected)
        return;
    const ExtendedNetworkInterface &iface = *m_selected;
    m_box->setTitle(iface.humanReadableName());
    // Needed for kinds without a picture, which would otherwise keep the one of the interface
    // shown before.
    m_picture->clear();
    m_status->setText(statusText(iface));
    m_pictureName = pictureName(iface);
    if (!m_pictureName.isEmpty())
        m_picture->setPixmap(QIcon::fromTheme(m_pictureName).pixmap(32, 32));
    m_address->setText(iface.hasIPv4() ? iface.ipv4Address().toString() : QString());
    m_kind->setText(iface.typeName());
    // Compares pointers, not names: the manager's default interface has to be the same object the
    // selected row refers to.
    m_internet->setText(m_watcher.getDefaultInterface() == m_selected ? QStringLiteral("Internet connected")
                                                                     : QString());
}

void ifViewer::newIface(const ExtendedNetworkInterface *iface)
{
    // The list takes ownership through the item's constructor. The interface itself is only
    // borrowed and must outlive the row.
    new ifItem(m_list, iface);
}

void ifViewer::ifUp(const ExtendedNetworkInterface *iface)
{
    qDebug("%s went up", qPrintable(iface->humanReadableName()));
}

// Only logs. The details follow with the rescaned signal, and the row works out its colour when
// next painted.
void ifViewer::ifDown(const ExtendedNetworkInterface *iface)
{
    qDebug("%s went DOWN", qPrintable(iface->humanReadableName()));
}

void ifViewer::checkInternet()
{
    QString html;
    m_watcher.getInternetOverview(&html, 5000);
    showRichMessage(QStringLiteral("Internet"), html, PromptRequest::Information);
    // Works the details out again after the check, including whether the selected interface is the
    // default one.
    showDetails();
}

void ifViewer::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChanged();
    QWidget::changeEvent(event);
}
