#include "quoncsvwriter.h"

#include <QTextBlock>
#include <QTextTable>

namespace {
// A spreadsheet program takes a field that starts with one of these as a
// formula (a tab or carriage return may come before one).
bool startsLikeFormula(const QString &text)
{
    static const QString leads = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && leads.contains(text.at(0));
}

// A number as the program writes it ("-2", "+1", "21,70"), which stays as it is.
bool isNumber(const QString &text)
{
    bool ok = false;
    text.simplified().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

// The field as it is, or quoted when it holds a separator, a quote or a line
// break. Text that a spreadsheet program would take for a formula gets a
// leading apostrophe, unless it is a formula of the program's own.
QString csvField(QString text, bool formula)
{
    if (!formula && startsLikeFormula(text) && !isNumber(text))
        text.prepend(QLatin1Char('\''));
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

void QuonCsvWriter::cellBegin(const QTextTableCell &cell, bool)
{
    formulaCell = isFormulaCell(cell);
}

void QuonCsvWriter::cellEnd(bool)
{
    formulaCell = false;
}

void QuonCsvWriter::writeBlock(const QTextBlock &block)
{
    output(&file, csvField(block.text(), formulaCell).toUtf8());
    output(&file, tableFormat.isTableFormat() ? ";" : ";\n");
}
