#pragma once

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QString>
#include <QTextDocument>
#include <QtTest>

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

// The text of a PDF as pdftotext lays it out, today's date of the footers
// replaced by "<today>".
inline QString pdfLayoutText(const QString &pdf)
{
    QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.replace(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("<today>"));
    return text;
}

// Compares the text with the expected file of the given folder of the
// sources, byte for byte, and names the first line that differs.
// TAVIX_WRITE_EXPECTED=1 writes the expected file anew instead.
inline void compareExpected(const QString &folder, const QString &name, const QString &actual)
{
    const QString path = qEnvironmentVariable("TAVIX_SOURCE_DIR") + QLatin1Char('/') + folder + QLatin1Char('/') + name;
    if (qEnvironmentVariableIntValue("TAVIX_WRITE_EXPECTED") == 1) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
        return;
    }
    const QString expected = QString::fromUtf8(readAll(path));
    QVERIFY2(!expected.isEmpty(), qPrintable(path));
    if (actual != expected) {
        const QStringList a = actual.split(QLatin1Char('\n')), e = expected.split(QLatin1Char('\n'));
        for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
            if (a.value(i) != e.value(i))
                QFAIL(qPrintable(QStringLiteral("%1, line %2:\n actual:   %3\n expected: %4")
                                     .arg(name)
                                     .arg(i + 1)
                                     .arg(a.value(i), e.value(i))));
        }
    }
}

} // namespace DocsTest
