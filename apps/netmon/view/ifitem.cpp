/*
 * Supplies a list row's text and background from the interface it points to, leaving other roles
 * to the base class.
 */
#include "ifitem.h"

#include "extendednetworkinterface.h"

#include <QBrush>
#include <QColor>

ifItem::ifItem(QListWidget *list, const ExtendedNetworkInterface *iface)
    : QListWidgetItem(list, 0)
    , m_iface(iface)
{
}

QColor ifItem::stateColour(const ExtendedNetworkInterface &iface)
{
    // Tested before usability, so an active loopback is yellow either way; an inactive one falls
    // through to red.
    if (iface.isActive() && iface.getType() == ExtendedNetworkInterface::Loopback)
        return QColor(QStringLiteral("yellow"));
    if (iface.isActive() && iface.isUsable())
        return QColor(QStringLiteral("#00E900"));
    return QColor(QStringLiteral("#Ff4040"));
}

QVariant ifItem::data(int role) const
{
    const QVariant plain = QListWidgetItem::data(role);
    // A row without an interface behaves like an ordinary list item.
    if (!m_iface)
        return plain;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QStringLiteral("> %1 <").arg(m_iface->humanReadableName());
    case Qt::BackgroundRole:
        return QBrush(stateColour(*m_iface).lighter(150), Qt::SolidPattern);
    default:
        return plain;
    }
}
