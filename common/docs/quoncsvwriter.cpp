#include "quoncsvwriter.h"

#include <QTextBlock>

namespace {
// The field as it is, or quoted when it holds a separator, a quote or a line break.
QString csvField(const QString &text)
{
    static const QString specials = QStringLiteral(";\"\n\r") + docLineSeparator + QChar(0x2029);
    for (const QChar c : text) {
        if (specials.contains(c)) {
            QString quoted = text;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}
} // namespace

bool QuonCsvWriter::documentBegin()
{
    return openOutput(file);
}

bool QuonCsvWriter::documentEnd()
{
    return closeOutput(&file);
}

void QuonCsvWriter::tableEnd()
{
    output(&file, "\n");
}

void QuonCsvWriter::rowBegin(bool)
{
    output(&file, "\n");
}

void QuonCsvWriter::writeBlock(const QTextBlock &block)
{
    output(&file, csvField(block.text()).toUtf8());
    output(&file, tableFormat.isTableFormat() ? ";" : ";\n");
}
