/*
 * Tracks the computer's network interfaces and checks on request whether the internet can be
 * reached. A timer drives rescan(), which matches the system's interfaces to the kept records by
 * index, updates them and signals the differences. The internet check runs separately: it waits in
 * a local event loop for lookedUp() to store the name result, then tries two TCP connections and
 * lets checkDefaultRoute() match the routes to the same records. Until a first rescan() there are
 * no records to match.
 */
#include "ifmanager.h"

#include "routetable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QList>
#include <QSettings>
#include <QTcpSocket>
#include <memory>

IfManager::IfManager()
    : hostInfo(-1)
{
    connect(&rescanTimer, &QTimer::timeout, this, &IfManager::rescan);
    // The first scan comes only with the first timeout, after 5 seconds, unless rescan() is called
    // directly.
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
        // The list itself keeps the position of the walk, so each search starts over with first();
        // another walk of the same list inside this loop would move that position.
        ExtendedNetworkInterface *record = interfaceList.first();
        while (record && record->index() != sysIface.index())
            record = interfaceList.next();
        if (record) {
            const ExtendedNetworkInterface fresh = [&] {
                ExtendedNetworkInterface probe;
                // Assigning through the base class copies only Qt's data and avoids the type table
                // read in the derived operator=; the comparison needs just flags and addresses.
                static_cast<QNetworkInterface &>(probe) = sysIface;
                return probe;
            }();
            // The record still holds the data of the previous scan here, so both states must be
            // taken before it is overwritten.
            const bool oldActive = record->isActive();
            const bool newActive = fresh.isActive();
            if (oldActive != newActive) {
                *record = sysIface;
                changed.append(record);
            } else if (record->hasIPv4()) {
                if (record->ipv4Address() == fresh.ipv4Address()) {
                    *record = sysIface;
                } else {
                    // A changed address is reported even if the state is the same: an active
                    // interface gets ifUp again, an inactive one ifDown.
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
    // State signals wait until every system interface has been compared, so receivers don't see a
    // half-finished scan. For a new active interface newIface therefore comes before ifUp.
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
    // Storing the result together with its look-up id is what ends the wait loop in
    // getInternetOverview().
    hostInfo = info;
}

QString IfManager::internetCheckHost()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    return settings.value(QStringLiteral("INTERNET_CHECK_HOST"), QStringLiteral("example.com")).toString();
}

QString IfManager::internetCheckServer()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    return settings.value(QStringLiteral("INTERNET_CHECK_SERVER"), QStringLiteral("9.9.9.9")).toString();
}

int IfManager::startLookup(const QString &host)
{
    return QHostInfo::lookupHost(host, this, SLOT(lookedUp(QHostInfo)));
}

void IfManager::abortLookup(int id)
{
    QHostInfo::abortHostLookup(id);
}

QTcpSocket *IfManager::newCheckSocket()
{
    return new QTcpSocket;
}

namespace {
QString mark(bool positive)
{
    return positive ? QStringLiteral("<font color=\"green\"><b>") + IfManager::tr("JA") + QStringLiteral("</b></font>")
                    : QStringLiteral("<font color=\"red\"><b>") + IfManager::tr("NEIN") + QStringLiteral("</b></font>");
}
} // namespace

bool IfManager::getInternetOverview(QString *html, int timeoutMs)
{
    enum { Resolved = 1, ServerReached = 2, HostReached = 4 };
    const QString host = internetCheckHost();
    // Built from address text without a name look-up, so the server test can succeed even when
    // name resolution fails.
    const QHostAddress server(internetCheckServer());
    int result = 0;

    *html = QStringLiteral("<html><b>") + tr("Internet Verbindungsübersicht") + QStringLiteral("</b><br><br>");

    // Marks that no result has arrived. Without this, a successful result of an earlier check
    // would still be stored after a timeout and count as resolved, because the test below looks
    // for -1.
    hostInfo.setLookupId(-1);
    const int lookupId = startLookup(host);
    QElapsedTimer clock;
    clock.start();
    // The result is delivered through the event loop, so events are processed here, for at most a
    // hundredth of the timeout per pass, 30 ms for 3000. Other slots such as rescan() may run
    // meanwhile.
    while (clock.elapsed() < timeoutMs && hostInfo.lookupId() != lookupId)
        QCoreApplication::processEvents(QEventLoop::AllEvents, timeoutMs / 100);
    if (hostInfo.lookupId() != lookupId)
        abortLookup(lookupId);

    *html += tr("Namensauflösung: ");
    if (hostInfo.error() != QHostInfo::NoError || hostInfo.lookupId() == -1) {
        *html += mark(false);
    } else {
        *html += mark(true);
        result |= Resolved;
    }

    std::unique_ptr<QTcpSocket> socket(newCheckSocket());
    *html += QStringLiteral("<br>") + tr("Internet erreichbar: ");
    socket->connectToHost(server, 53, QIODevice::ReadWrite);
    if (socket->waitForConnected(timeoutMs)) {
        *html += mark(true);
        socket->disconnectFromHost();
        socket->close();
        result |= ServerReached;
    } else {
        socket->close();
        *html += mark(false);
    }

    *html += QStringLiteral("<br>") + tr("voll funktionsfähig: ");
    socket->connectToHost(host, 80);
    // Waited for only if the server answered; otherwise close() drops the attempt at once, which
    // saves another full timeout.
    if ((result & ServerReached) && socket->waitForConnected(timeoutMs)) {
        *html += mark(true);
        socket->disconnectFromHost();
        socket->close();
        result |= HostReached;
    } else {
        socket->close();
        *html += mark(false);
    }

    *html += QStringLiteral("<br><br>") + tr("Verbindungsdetails:") + QStringLiteral("<br>");
    checkDefaultRoute(html);

    // The comparisons are exact: 1 means that only the name was resolved, 2 that only the server
    // was reached. With 3, where just the port 80 connection failed, no hint is added.
    if (result == Resolved)
        *html += QStringLiteral("<br><br>") +
                 tr("Es scheint, der Internetzugang ist durch <b>firewall und proxy</b> geschützt.");
    else if (result == ServerReached)
        *html += QStringLiteral("<br><br>") +
                 tr("Es scheint, der <b>Nameserver (DNS)</b> ist nicht oder falsch konfiguriert.");
    return (result & HostReached) != 0;
}

void IfManager::checkDefaultRoute(QString *html)
{
    QVector<RouteRow> rows;
    if (!RouteTable::read(&rows)) {
        *html += tr("Die Verbindungstabelle wurde nicht gefunden!");
        return;
    }
    qDebug("\tNumber of entries: %d\n", int(rows.size()));
    bool found = false;
    for (const RouteRow &row : qAsConst(rows)) {
        if (!row.isDefault())
            continue;
        found = true;
        *html += tr("router: ") + row.gatewayText() + QStringLiteral("<br>");
        // Cleared for each default route, so with several of them the last one decides, and the
        // result is null if no record matches it.
        defaultInterface = nullptr;
        for (ExtendedNetworkInterface *record = interfaceList.first(); record; record = interfaceList.next()) {
            // Routes carry the system name of the interface, so name() is compared;
            // humanReadableName() serves only for the report.
            if (record->name() == row.iface) {
                defaultInterface = record;
                break;
            }
        }
        *html += tr("interface: ") + (defaultInterface ? defaultInterface->humanReadableName() : tr("unbekannt")) +
                 QStringLiteral("<br>");
    }
    if (!found)
        *html += tr("Es wurde kein 'default' Eintrag gefunden!");
}
