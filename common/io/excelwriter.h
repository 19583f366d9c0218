#pragma once

#include "excelcellformat.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

// One write interface over the two workbook formats that documents are
// exported to: XlsxWriter (.xlsx) and XlsWriter (.xls). Obtained from
// create(), owned by the caller; the destructor of a writer writes its file.
class ExcelWriter
{
public:
    // Paper numbers of the paper table (inches, portrait).
    enum Paper { PaperNone = 0, Letter, Legal, A3, A4, A5, B4, B5, PaperCount };
    enum Orientation { Portrait = 1, Landscape = 2 };

    virtual ~ExcelWriter();

    // "xlsx" gives an XlsxWriter, "xls" an XlsWriter (suffix compared
    // case-insensitively), anything else none. Writes no file.
    static ExcelWriter *create(const QString &fileName);

    virtual bool save(const QString &fileName) = 0;
    virtual void setupPage(int paper, int orientation, double left, double top, double right,
                           double bottom);
    virtual bool addSheet(const QString &name) = 0;
    virtual void setFormat(const ExcelCellFormat &format);
    virtual bool writeCell(int row, int column, const QVariant &value,
                           const ExcelCellFormat &format) = 0;
    virtual bool writeCell(int row, int column, const QVariant &value) = 0;
    virtual bool merge(int row, int column, int rowCount, int columnCount) = 0;
    virtual bool merge(int row, int column, int rowCount, int columnCount,
                       const ExcelCellFormat &format) = 0;
    virtual bool setColumnWidth(int column, double inches) = 0;

    // Chooses paper and orientation for a page size in inches and calls
    // setupPage(). Margins are left, top, right, bottom in inches.
    void fitPaper(const QSizeF &pageSize, double left, double top, double right, double bottom);
    // fraction x printable width; false (and nothing done) before a page set-up.
    bool setColumnWidthRel(int column, double fraction);

    QString fileName() const { return m_fileName; }
    double printableWidth() const { return m_printableWidth; }
    double printableHeight() const { return m_printableHeight; }
    double marginLeft() const { return m_margins[0]; }
    double marginTop() const { return m_margins[1]; }
    double marginRight() const { return m_margins[2]; }
    double marginBottom() const { return m_margins[3]; }

    // Width and height (inches, portrait) of a paper number; 0 x 0 for an
    // unknown one.
    static QSizeF paperInches(int paper);

    // The current format: cells written without a format use it.
    ExcelCellFormat defaultFormat;

protected:
    explicit ExcelWriter(const QString &fileName);
    // A sheet name both formats accept: 1 to 31 characters, none of []:*?/\,
    // no apostrophe at either end, not one of the existing names (any case).
    static bool validSheetName(const QString &name, const QStringList &existing);

    QString m_fileName;
    double m_margins[4] = {0, 0, 0, 0}; // left, top, right, bottom
    double m_printableWidth = -1;
    double m_printableHeight = -1;
};
