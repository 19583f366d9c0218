#include "ifmanager.h"

#include <QDebug>
#include <QList>

IfManager::IfManager()
    : hostInfo(-1)
{
    connect(&rescanTimer, &QTimer::timeout, this, &IfManager::rescan);
    rescanTimer.start(5000);
}

IfManager::~IfManager()
{
    // Nobody uses the records after the watcher is gone.
    interfaceList.setAutoDelete(true);
    interfaceList.clear();
}

void IfManager::rescan()
{
    const QList<QNetworkInterface> system = QNetworkInterface::allInterfaces();
    QList<ExtendedNetworkInterface *> changed;
    for (const QNetworkInterface &sysIface : system) {
        ExtendedNetworkInterface *record = interfaceList.first();
        while (record && record->index() != sysIface.index())
            record = interfaceList.next();
        if (record) {
            const ExtendedNetworkInterface fresh = [&] {
                ExtendedNetworkInterface probe;
                static_cast<QNetworkInterface &>(probe) = sysIface;
                return probe;
            }();
            const bool oldActive = record->isActive();
            const bool newActive = fresh.isActive();
            if (oldActive != newActive) {
                *record = sysIface;
                changed.append(record);
            } else if (record->hasIPv4()) {
                if (record->ipv4Address() == fresh.ipv4Address()) {
                    *record = sysIface;
                } else {
                    qDebug() << "IfManager:: rescan:  IPv4 changed during rescan!!";
                    *record = sysIface;
                    changed.append(record);
                }
            } else {
                *record = sysIface;
            }
        } else {
            auto *created = new ExtendedNetworkInterface(sysIface);
            interfaceList.append(created);
            if (created->isActive())
                changed.append(created);
            qDebug() << "append new interface " << created->humanReadableName() << created->index();
            emit newIface(created);
        }
    }
    for (ExtendedNetworkInterface *record : qAsConst(changed)) {
        qDebug() << "interface state changed " << record->humanReadableName()
                 << (record->isActive() ? "true" : "false");
        if (record->isActive())
            emit ifUp(record);
        else
            emit ifDown(record);
    }
    emit rescaned();
}

void IfManager::lookedUp(const QHostInfo &info)
{
    hostInfo = info;
}
