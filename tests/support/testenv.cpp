#include "testenv.h"

#include <QStandardPaths>

namespace TestEnv {

void prepare()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVIX_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVIX_SOURCE_DIR_DEFAULT) : fromEnv;
}

QString binaryDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVIX_BINARY_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVIX_BINARY_DIR_DEFAULT) : fromEnv;
}

} // namespace TestEnv
