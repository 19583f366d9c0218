/*
 * Turns the document walk into cells of a workbook that is built in memory and saved in
 * documentEnd(). The member row is the next free row of the current sheet; rowEnd(), tableEnd()
 * and writeBlock() move it on, and beginSheet() sets it back. Table text is written whole by
 * cellBegin(), which is why writeBlock() ignores blocks inside tables. Sheets are started lazily:
 * pageBreak() sets a flag, and the next table or non-empty paragraph acts on it through
 * beginSheet().
 */
#include "quonexcelwriter.h"

#include "excelwriter.h"

#include <QDebug>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QtMath>
#include <cmath>

namespace {
// Block text with Qt's special characters turned into plain ones.
QString plainText(QString text)
{
    // A line separator becomes a newline within the same cell, and the placeholder of an inline
    // image vanishes.
    text.replace(docLineSeparator, QStringLiteral("\n"));
    text.replace(docNoBreakSpace, QStringLiteral(" "));
    text.remove(docObjectReplacement);
    return text;
}

int fontWeight(const QTextFormat &format)
{
    return format.hasProperty(QTextFormat::FontWeight) ? format.intProperty(QTextFormat::FontWeight)
                                                        : QFont::Normal;
}
}

// The writer owns the workbook. documentEnd() sets the pointer to null after deleting it, so it is
// not deleted twice.
QuonExcelWriter::~QuonExcelWriter()
{
    delete excel;
}

bool QuonExcelWriter::documentBegin()
{
    delete excel;
    excel = ExcelWriter::create(fileName);
    sheetCount = 0;
    newSheet = true;
    if (!excel)
        lastError = QStringLiteral("not a workbook file name: %1").arg(fileName);
    return excel != nullptr;
}

bool QuonExcelWriter::documentEnd()
{
    if (!excel)
        return false;
    qDebug() << "writing EXCEL...";
    const bool saved = excel->save(excel->fileName());
    // The message takes its name from the workbook, so it has to be built before the delete below.
    if (!saved)
        lastError = QStringLiteral("cannot write %1").arg(excel->fileName());
    delete excel;
    excel = nullptr;
    return saved;
}

// Only marks the change, so several breaks in a row, or one at the very end, produce no empty
// sheets.
void QuonExcelWriter::pageBreak()
{
    newSheet = true;
}

void QuonExcelWriter::beginSheet()
{
    if (!newSheet || !excel)
        return;
    // The counter runs on even when names run out: with one name given, the second sheet is called
    // "sheet 2".
    const int n = sheetCount++;
    const QString name = n < sheetNames.size() ? sheetNames.at(n) : QStringLiteral("sheet %1").arg(n + 1);
    excel->addSheet(name);
    row = 0;
    excel->fitPaper(document ? document->pageSize() : QSizeF(-1, -1), 0, 0, 0, 0);
    newSheet = false;
}

void QuonExcelWriter::tableBegin(QTextTable *table)
{
    beginSheet();
    if (!excel || !table)
        return;
    // Percentages are added up and the remainder is split evenly among the other columns. With
    // 30%, 20% and two variable columns, sum is 50 and share is 50 / 2 / 100 = 0.25. The sum is
    // cut to a whole number after each column.
    const QVector<QTextLength> widths = table->format().columnWidthConstraints();
    int sum = 0;
    int others = 0;
    for (const QTextLength &w : widths) {
        if (w.type() == QTextLength::PercentageLength)
            sum = int(sum + w.rawValue());
        else
            ++others;
    }
    const float share = others ? float(100 - sum) / float(others) / 100.0f : 0.0f;
    for (int j = 0; j < widths.size(); ++j) {
        const QTextLength &w = widths.at(j);
        if (w.type() == QTextLength::PercentageLength)
            excel->setColumnWidthRel(j, w.rawValue() / 100);
        else if (w.type() == QTextLength::FixedLength)
            excel->setColumnWidth(j, w.rawValue() / 96);
        else
            excel->setColumnWidthRel(j, double(share));
    }
}

// Leaves an empty row below the table: one of three rows starting at row 0 ends with row at 3, and
// the next content goes to row 4.
void QuonExcelWriter::tableEnd()
{
    ++row;
}

void QuonExcelWriter::rowBegin(bool) {}

void QuonExcelWriter::rowEnd(bool)
{
    ++row;
}

void QuonExcelWriter::cellEnd(bool) {}

// Takes the text of the cell's first block and decides number, formula or text before any
// formatting. Font, border, alignment and background are then collected in format, and formatted
// records whether anything differs from the workbook's default.
void QuonExcelWriter::cellBegin(const QTextTableCell &cell, bool header)
{
    if (!excel)
        return;
    const QTextBlock first = cell.firstCursorPosition().block();
    const QString text = plainText(first.text());
    // A comma is read as a decimal point, so "12,5" becomes 12.5. "1,234.50" turns into
    // "1.234.50", which does not parse and stays text.
    const QString numberText = text.simplified().replace(QLatin1Char(','), QLatin1Char('.'));
    const bool hasPoint = numberText.contains(QLatin1Char('.'));
    const int column = cell.column();
    ExcelCellFormat format = excel->defaultFormat;
    bool formatted = false;

    bool isNumber = false;
    double number = 0;
    if (!header) {
        bool ok = false;
        number = numberText.toDouble(&ok);
        isNumber = ok && qIsFinite(number) && (hasPoint || column > 2);
        // A workbook holds numbers as doubles, exact for whole numbers below
        // 2^53: a longer digit string stays the text it is.
        if (isNumber && !hasPoint && !(std::fabs(number) < 9007199254740992.0))
            isNumber = false;
    }

    const QTextCharFormat cellFormat = cell.format();
    QFont font = cellFormat.font();
    const QTextBlock::iterator fragments = first.begin();
    if (!fragments.atEnd() && fragments.fragment().isValid())
        font = fragments.fragment().charFormat().font();
    // Only a differing point size passes the font on, but then the whole font goes. This must come
    // before the weight is set below, since the assignment would overwrite it.
    if (document && font.pointSize() != document->defaultFont().pointSize()) {
        format.font = font;
        formatted = true;
    }
    if (header) {
        format.font.setWeight(QFont::Bold);
        format.border = 2;
        formatted = true;
    }

    QVariant value;
    // Numbers take neither alignment nor bold from the document; those are handled in the text
    // branch.
    if (isNumber) {
        value = hasPoint ? QVariant(number) : QVariant(qint64(number));
    } else {
        // Only the program's own formulas become formula cells; names stay text.
        value = !header && isFormulaCell(cell) ? ExcelFormula::value(text) : QVariant(text);
        const Qt::Alignment alignment = first.blockFormat().alignment();
        if (alignment & Qt::AlignHCenter) {
            format.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
            formatted = true;
        } else if (alignment & Qt::AlignRight) {
            format.alignment = Qt::AlignRight | Qt::AlignVCenter;
            formatted = true;
        }
        if (fontWeight(cellFormat) > 62) {
            format.font.setWeight(QFont::Bold);
            format.border = 2;
            formatted = true;
        }
    }

    const QBrush background = cellFormat.background();
    if (background.style() != Qt::NoBrush) {
        format.background = background;
        formatted = true;
    }
    // Uses the finished format, so it has to follow all the steps above. Positions under the span
    // write nothing, because coveredCell() is not overridden here.
    if (cell.columnSpan() > 1 || cell.rowSpan() > 1)
        excel->merge(row, column, cell.rowSpan(), cell.columnSpan(), format);
    if (formatted)
        excel->writeCell(row, column, value, format);
    else
        excel->writeCell(row, column, value);
}

// Replaces the base method entirely, so the block and fragment hooks are not called for this
// writer. An empty paragraph uses up no row and starts no sheet.
void QuonExcelWriter::writeBlock(const QTextBlock &block)
{
    if (tableFormat.isTableFormat() || !excel)
        return;
    if (block.text().isEmpty())
        return;
    beginSheet();
    ExcelCellFormat format = excel->defaultFormat;
    format.border = 0;
    format.wrap = false;
    const QTextBlock::iterator fragments = block.begin();
    if (!fragments.atEnd() && fragments.fragment().isValid()) {
        const QTextCharFormat charFormat = fragments.fragment().charFormat();
        QFont font = charFormat.font();
        const bool bold = fontWeight(charFormat) > 62;
        // Reduces the weight to two steps, so a paragraph takes its weight from its first fragment
        // as either bold or normal.
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        if (bold || (document && font.pointSize() != document->defaultFont().pointSize()))
            format.font = font;
    }
    excel->writeCell(row, 1, plainText(block.text()), format);
    ++row;
}
