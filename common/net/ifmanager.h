#pragma once

#include "autodeletelist.h"
#include "extendednetworkinterface.h"

#include <QHostInfo>
#include <QObject>
#include <QTimer>

class QTcpSocket;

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

    // Replaces *html with a short report on whether and why this computer
    // reaches the internet: name look-up of the check host, a TCP connection
    // to the check server on port 53, one to the check host on port 80 (only
    // waited for when the server answered), the default routes and a verdict.
    // True exactly when the check host answered on port 80. Blocks the caller
    // for up to about three times timeoutMs, processing events during the
    // look-up.
    bool getInternetOverview(QString *html, int timeoutMs);
    // Appends the default-route lines to *html and sets the default interface.
    void checkDefaultRoute(QString *html);
    // The record that carries the (last) default route after checkDefaultRoute, or null.
    const ExtendedNetworkInterface *getDefaultInterface() const { return defaultInterface; }

    // The endpoints of the internet check, per-user settings read at every
    // call: the host name looked up and contacted on TCP port 80
    // ("INTERNET_CHECK_HOST") and the IPv4 address contacted on TCP port 53
    // ("INTERNET_CHECK_SERVER").
    static QString internetCheckHost();
    static QString internetCheckServer();

public slots:
    void rescan();
    void lookedUp(const QHostInfo &info);

signals:
    void ifUp(const ExtendedNetworkInterface *iface);
    void ifDown(const ExtendedNetworkInterface *iface);
    void newIface(const ExtendedNetworkInterface *iface);
    void rescaned();

protected:
    // The name look-up of the check: starts it with its result going to
    // lookedUp() and returns its id; aborts it. Tests replace them.
    virtual int startLookup(const QString &host);
    virtual void abortLookup(int id);
    // The socket of one check.
    virtual QTcpSocket *newCheckSocket();

    QTimer rescanTimer;
    AutoDeleteList<ExtendedNetworkInterface> interfaceList;
    QHostInfo hostInfo;
    ExtendedNetworkInterface *defaultInterface = nullptr;
};
