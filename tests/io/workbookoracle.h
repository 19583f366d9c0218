#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QtTest>

// Runs a Python script with Debian's own interpreter (where openpyxl, xlrd and
// xlwt are installed) and returns what it printed on stdout; the test fails
// when the script fails.
namespace WorkbookOracle {
inline QByteArray python(const QString &script, const QStringList &arguments = {},
                         bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), script} + arguments);
    const bool finished = process.waitForFinished(60000);
    const bool success =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!success)
        qWarning().noquote() << "python failed:" << process.readAllStandardError();
    if (ok)
        *ok = success;
    return process.readAllStandardOutput();
}

// The JSON a script printed.
inline QJsonDocument pythonJson(const QString &script, const QStringList &arguments = {})
{
    bool ok = false;
    const QByteArray out = python(script, arguments, &ok);
    if (!ok)
        return QJsonDocument();
    return QJsonDocument::fromJson(out);
}
}
