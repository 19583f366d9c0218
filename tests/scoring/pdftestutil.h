#pragma once

#include "conversions.h"

#include <QProcess>
#include <QRegExp>
#include <QString>
#include <QStringList>

// Reading back the PDF pages that the print tests write.
namespace PdfTest {

// The standard output of a program; empty when it fails.
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The number of pages (pdfinfo), -1 when unreadable.
inline int pages(const QString &path)
{
    QRegExp count(QStringLiteral("Pages:\\s+(\\d+)"));
    return count.indexIn(run(QStringLiteral("pdfinfo"), {path})) >= 0 ? count.cap(1).toInt() : -1;
}

// The text of one page (pdftotext), of all pages for page 0.
inline QString text(const QString &path, int page = 0)
{
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

inline QString points(int hundredths)
{
    return QString::fromLatin1(formatPoints(hundredths));
}

} // namespace PdfTest
