#pragma once

#include <QListWidgetItem>

class ExtendedNetworkInterface;

// One row of the interface list: "> name <" on a background coloured by the
// interface's state (yellow loopback, green usable, red otherwise), worked
// out whenever the list asks.
class ifItem : public QListWidgetItem
{
public:
    ifItem(QListWidget *list, const ExtendedNetworkInterface *iface);

    QVariant data(int role) const override;
    const ExtendedNetworkInterface *interface() const { return m_iface; }

    // The colour of an interface's state before it is made lighter.
    static QColor stateColour(const ExtendedNetworkInterface &iface);

private:
    const ExtendedNetworkInterface *m_iface;
};
