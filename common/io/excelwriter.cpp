/*
 * Picks a writer by file suffix and does the page arithmetic the two formats share. fitPaper turns
 * a page size into a paper number and an orientation and passes them to setupPage, which stores
 * the margins and the printable area; setColumnWidthRel needs that area to turn a fraction into
 * inches. The short forms of writeCell and merge add defaultFormat and call the full forms, which
 * the writer of each format supplies.
 */
#include "excelwriter.h"

#include "xlswriter.h"
#include "xlsxwriter.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtMath>

namespace {
struct PaperEntry
{
    double width;
    double height;
};
// Indexed by the Paper enum, so the order must follow it: fitPaper hands on an index as the paper
// number.
const PaperEntry paperTable[ExcelWriter::PaperCount] = {
    {0, 0}, {8.5, 11.0}, {8.5, 14.0}, {11.71, 16.54}, {8.25, 11.71}, {5.83, 8.25}, {9.83, 13.92}, {6.92, 9.83},
};
}

ExcelWriter::ExcelWriter(const QString &fileName) : m_fileName(fileName) {}

ExcelWriter::~ExcelWriter() = default;

ExcelWriter *ExcelWriter::create(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return new XlsxWriter(fileName);
    if (suffix == QLatin1String("xls"))
        return new XlsWriter(fileName);
    return nullptr;
}

QSizeF ExcelWriter::paperInches(int paper)
{
    if (paper < 0 || paper >= PaperCount)
        return QSizeF(0, 0);
    return QSizeF(paperTable[paper].width, paperTable[paper].height);
}

void ExcelWriter::setupPage(int paper, int orientation, double left, double top, double right,
                            double bottom)
{
    qDebug().noquote() << QString::asprintf(
        "ExcelWriter::setupPage size=%d ori=%d margins: %3.2f/%3.2f/%3.2f/%3.2f", paper, orientation,
        left, top, right, bottom);
    m_margins[0] = left;
    m_margins[1] = top;
    m_margins[2] = right;
    m_margins[3] = bottom;
    // A4 in landscape with margins of 0.5 gives 11.71 - 1 = 10.71 by 8.25 - 1 = 7.25. An unknown
    // paper is 0 x 0; the same margins then make the area -1 x -1, and setColumnWidthRel refuses.
    QSizeF size = paperInches(paper);
    if (orientation == Landscape)
        size.transpose();
    m_printableWidth = size.width() - (left + right);
    m_printableHeight = size.height() - (top + bottom);
}

void ExcelWriter::setFormat(const ExcelCellFormat &format)
{
    defaultFormat = format;
}

bool ExcelWriter::writeCell(int row, int column, const QVariant &value)
{
    // A copy, so that the format stays fixed during the call even if defaultFormat changes
    // meanwhile.
    const ExcelCellFormat format = defaultFormat;
    return writeCell(row, column, value, format);
}

bool ExcelWriter::merge(int row, int column, int rowCount, int columnCount)
{
    const ExcelCellFormat current = defaultFormat;
    return merge(row, column, rowCount, columnCount, current);
}

void ExcelWriter::fitPaper(const QSizeF &pageSize, double left, double top, double right,
                           double bottom)
{
    double width = pageSize.width();
    double height = pageSize.height();
    if (width < 0 || height < 0)
        return;
    int orientation = Portrait;
    if (width > height) {
        orientation = Landscape;
        qSwap(width, height);
    }
    // Stays when no paper is large enough.
    int paper = A4;
    double best = 1000;
    for (int i = 0; i < PaperCount; ++i) {
        const double dw = paperTable[i].width - width;
        const double dh = paperTable[i].height - height;
        // A near match in either direction ends the search. A page of 11.71 x 8.25 is swapped to
        // 8.25 x 11.71; Legal is noted first with 0.25 to spare, then A4 matches and replaces it.
        if (qAbs(dw) < 0.2 && qAbs(dh) < 0.2) {
            paper = i;
            qDebug().noquote() << QString::asprintf("size is: %d", i);
            break;
        }
        if (dw >= 0 && dh >= 0) {
            qDebug().noquote() << QString::asprintf("%3.2f / %3.2f  fits in %3.2f / %3.2f", width,
                                                    height, paperTable[i].width,
                                                    paperTable[i].height);
            // The smaller of the two spare lengths is the score, and the lowest wins: 8 x 11 takes
            // Letter with 0, and A4 with 0.25 does not replace it.
            if (qMin(dw, dh) < best) {
                paper = i;
                best = qMin(dw, dh);
                qDebug().noquote() << QString::asprintf("size could be: %d", i);
            }
        }
    }
    // Only four zero margins count as none given; one other value keeps the remaining zeros.
    const double tiny = 1e-12;
    if (qAbs(left) < tiny && qAbs(top) < tiny && qAbs(right) < tiny && qAbs(bottom) < tiny)
        left = top = right = bottom = 0.5;
    setupPage(paper, orientation, left, top, right, bottom);
}

bool ExcelWriter::setColumnWidthRel(int column, double fraction)
{
    if (m_printableWidth < 0 || m_printableHeight < 0)
        return false;
    return setColumnWidth(column, fraction * m_printableWidth);
}

bool ExcelWriter::validSheetName(const QString &name, const QStringList &existing)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    if (name.isEmpty() || name.size() > 31 || name.contains(forbidden) ||
        name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return false;
    return !existing.contains(name, Qt::CaseInsensitive);
}
