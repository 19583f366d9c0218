#pragma once

#include "autodeletelist.h"
#include "extendednetworkinterface.h"

#include <QHostInfo>
#include <QObject>
#include <QTimer>

// The interface watcher: keeps one record per network interface it has ever
// seen, compares them with the system's interfaces every 5000 ms and reports
// new interfaces, interfaces that came up or went down, and interfaces whose
// IPv4 address changed. The records stay valid as long as the watcher lives.
class IfManager : public QObject
{
    Q_OBJECT

public:
    IfManager();
    ~IfManager() override;

    // The records, in the order of discovery; callers must not delete them.
    AutoDeleteList<ExtendedNetworkInterface> *interfaces() { return &interfaceList; }

public slots:
    void rescan();
    void lookedUp(const QHostInfo &info);

signals:
    void ifUp(const ExtendedNetworkInterface *iface);
    void ifDown(const ExtendedNetworkInterface *iface);
    void newIface(const ExtendedNetworkInterface *iface);
    void rescaned();

protected:
    QTimer rescanTimer;
    AutoDeleteList<ExtendedNetworkInterface> interfaceList;
    QHostInfo hostInfo;
    ExtendedNetworkInterface *defaultInterface = nullptr;
};
