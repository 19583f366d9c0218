#pragma once

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QString>
#include <QTextDocument>

// Helpers of the document-writer tests.
namespace DocsTest {

// Sizes in the writers derive from the default font: pin it.
inline void pinFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Runs a program and returns its standard output (empty when it fails).
inline QString run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace DocsTest
