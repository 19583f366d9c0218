#pragma once

#include "excelcellformat.h"
#include "excelformula.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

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
    // Numbers become number cells and any text a text cell, also one that
    // starts with "="; only an ExcelFormula value becomes a formula cell.
    virtual bool writeCell(int row, int column, const QVariant &value,
                           const ExcelCellFormat &format) = 0;
    // Writes with the current format.
    virtual bool writeCell(int row, int column, const QVariant &value);
    // Merges with the current format.
    virtual bool merge(int row, int column, int rowCount, int columnCount);
    virtual bool merge(int row, int column, int rowCount, int columnCount,
                       const ExcelCellFormat &format) = 0;
    virtual bool setColumnWidth(int column, double inches) = 0;

    // Chooses paper and orientation for a page size in inches and calls
    // setupPage(). Margins are left, top, right, bottom in inches.
    void fitPaper(const QSizeF &pageSize, double left, double top, double right, double bottom);
    // fraction x printable width; false (and nothing done) before a page set-up.
    bool setColumnWidthRel(int column, double fraction);

    QString fileName() const { return m_fileName; }
    // Why the last save failed (empty after a successful one).
    QString lastError() const { return m_lastError; }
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
    // Appends a sheet of that name to sheets and makes it current; false
    // (nothing added) for a name that validSheetName refuses among them.
    template <class Sheet>
    static bool appendSheet(QVector<Sheet> &sheets, int &current, const QString &name)
    {
        QStringList names;
        for (const Sheet &s : sheets)
            names << s.name;
        if (!validSheetName(name, names))
            return false;
        Sheet sheet;
        sheet.name = name;
        sheets.append(sheet);
        current = sheets.size() - 1;
        return true;
    }

    QString m_fileName;
    double m_margins[4] = {0, 0, 0, 0}; // left, top, right, bottom
    double m_printableWidth = -1;
    double m_printableHeight = -1;
    QString m_lastError;
};
