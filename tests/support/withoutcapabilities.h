#pragma once

#include <QStandardPaths>
#include <QStringList>

// For cases that need file permissions to hold: a process that may write
// where they forbid it (root, or the root of a user namespace) runs the step
// in a child started through setpriv without any capabilities, where the
// permissions hold for it as for an ordinary user.
namespace WithoutCapabilities {

// The command prefixed with setpriv dropping every capability; empty when
// setpriv is not installed.
inline QStringList command(const QStringList &command)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return QStringList();
    return QStringList{setpriv, QStringLiteral("--inh-caps=-all"), QStringLiteral("--bounding-set=-all"),
                       QStringLiteral("--")} +
           command;
}

} // namespace WithoutCapabilities
