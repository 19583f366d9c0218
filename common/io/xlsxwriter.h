#pragma once

#include "excelwriter.h"

#include <QColor>
#include <QMap>
#include <QPair>
#include <QVector>
#include <ctime>

// Writes an XLSX workbook. Keeps its own cell model, so that the workbook can
// be saved more than once and a cell written without a format keeps the
// format it already has (from a merge, for example); each save builds the
// package with libxlsxwriter and then puts the page set-up and the exact
// column widths into every worksheet's XML.
class XlsxWriter : public ExcelWriter
{
public:
    explicit XlsxWriter(const QString &fileName);
    ~XlsxWriter() override;

    bool save(const QString &fileName) override;
    void setupPage(int paper, int orientation, double left, double top, double right,
                   double bottom) override;
    bool addSheet(const QString &name) override;
    void setFormat(const ExcelCellFormat &format) override;
    bool writeCell(int row, int column, const QVariant &value, const ExcelCellFormat &format) override;
    bool writeCell(int row, int column, const QVariant &value) override;
    using ExcelWriter::merge;
    bool merge(int row, int column, int rowCount, int columnCount,
               const ExcelCellFormat &format) override;
    bool setColumnWidth(int column, double inches) override;

    // The XLSX paper code of a paper number (0 = none).
    static int paperCode(int paper);

    // A cell format as the package stores it.
    struct Format
    {
        bool valid = false;
        bool wrap = false;
        bool bold = false;
        double size = 0;
        int border = 0;   // 0 none, 1 thin, 2 medium
        int hAlign = 0;   // 0 general, 1 centre, 2 right
        int vAlign = 0;   // 0 unset, 1 centre, 2 top, 3 bottom
        QColor background;
        QColor fontColour;
        QString numberFormat;
        QString key() const;
    };

private:
    struct Cell
    {
        QVariant value;
        Format format;
    };
    struct Merge
    {
        int firstRow, firstColumn, lastRow, lastColumn;
        Format format;
    };
    struct Sheet
    {
        QString name;
        QMap<QPair<int, int>, Cell> cells; // (row, column), zero-based
        QVector<Merge> merges;
        QMap<int, double> columnWidths; // characters
        int paperCode = 0;
        bool portrait = false;
        double margins[4] = {0, 0, 0, 0}; // left, top, right, bottom
    };

    static Format convert(const ExcelCellFormat &format);
    static QString numberFormatFor(const QVariant &value);
    static bool validCell(int row, int column);
    bool validSheetName(const QString &name, int except) const;
    bool postProcess(const QString &fileName);
    QByteArray patchSheetXml(const QByteArray &xml, const Sheet &sheet) const;
    void store(int row, int column, const QVariant &value, const Format &format);

    QVector<Sheet> m_sheets;
    int m_current = 0;
    bool m_renamed = false;
    Format m_format; // the current format, converted
    std::time_t m_created;
};
