/*
 * Reads the relay's options from the arguments and ignores words it does not know.
 */
#include "relayarguments.h"

RelayArguments RelayArguments::parse(const QStringList &arguments)
{
    RelayArguments result;
    // Kept aside until the loop ends, as "headless" may come before "server".
    bool headless = false;
    const QString allowPrefix = QStringLiteral("--allow=");
    for (const QString &argument : arguments) {
        if (argument.compare(QLatin1String("server"), Qt::CaseInsensitive) == 0)
            result.server = true;
        else if (argument.compare(QLatin1String("headless"), Qt::CaseInsensitive) == 0)
            headless = true;
        else if (argument.startsWith(allowPrefix)) {
            result.hasAllowList = true;
            result.allowList += (result.allowList.isEmpty() ? QString() : QStringLiteral(",")) +
                                argument.mid(allowPrefix.size());
        }
    }
    // Without a server there is nothing to run headless.
    result.headless = result.server && headless;
    return result;
}
