#pragma once

#include "testenv.h"

#include <QProcess>
#include <QStringList>

// For cases that need file permissions to hold: a process that may write
// where they forbid it (root, or the root of a user namespace) runs the step
// in a child started through setpriv without any capabilities, where the
// permissions hold for it as for an ordinary user.
namespace WithoutCapabilities {

// Starts the command (program and arguments) in child, through setpriv
// dropping every capability when privileged is set. False, with nothing
// started, when that needs setpriv and it is not installed.
inline bool start(QProcess &child, QStringList command, bool privileged)
{
    if (privileged) {
        const QString setpriv = TestEnv::systemTool(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return false;
        command = QStringList{setpriv, QStringLiteral("--inh-caps=-all"),
                              QStringLiteral("--bounding-set=-all"), QStringLiteral("--")} +
                  command;
    }
    child.start(command.takeFirst(), command);
    return true;
}

} // namespace WithoutCapabilities
