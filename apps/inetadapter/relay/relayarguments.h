#pragma once

#include <QString>
#include <QStringList>

// What the relay's command line asks for: "server" makes a server, "headless"
// together with "server" a server without window that listens at once (any
// letter case); "--allow=" names the clients a server accepts.
struct RelayArguments
{
    bool server = false;
    bool headless = false;
    bool hasAllowList = false;
    QString allowList;

    static RelayArguments parse(const QStringList &arguments);
};
