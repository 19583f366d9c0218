#pragma once

#include "excelwriter.h"

#include <QMap>
#include <QPair>
#include <QVector>

// Writes an XLS (BIFF8) workbook into an OLE2 compound file. Keeps the cells
// as a model and writes the whole file on save(); strings go into the shared
// string table as UTF-16.
class XlsWriter : public ExcelWriter
{
public:
    explicit XlsWriter(const QString &fileName);
    ~XlsWriter() override;

    bool save(const QString &fileName) override;
    void setupPage(int paper, int orientation, double left, double top, double right,
                   double bottom) override;
    bool addSheet(const QString &name) override;
    bool writeCell(int row, int column, const QVariant &value, const ExcelCellFormat &format) override;
    using ExcelWriter::writeCell;
    using ExcelWriter::merge;
    bool merge(int row, int column, int rowCount, int columnCount,
               const ExcelCellFormat &format) override;
    bool setColumnWidth(int column, double inches) override;

    // One cell format as the file stores it (an XF record and its font).
    struct Format
    {
        int numberFormat = 0; // built-in format number
        int height = 200;     // font height in twentieths of a point
        bool bold = false;
        int hAlign = 0; // 0 general, 2 centre, 3 right
        int vAlign = 0; // 0 top, 3 justify
        int border = 0; // 0 none, 1 thin, 2 medium
        bool operator<(const Format &o) const;
    };

private:
    struct Cell
    {
        // Sum: SUM over an area; Exact: EXACT of two cells.
        enum Kind { Number, Text, Sum, Exact };
        Kind kind = Text;
        double number = 0;
        QString text;
        // Sum: first row, first column, last row, last column;
        // Exact: row and column of the first cell, then of the second.
        int area[4] = {0, 0, 0, 0};
        Format format;
    };
    struct Sheet
    {
        QString name;
        QMap<QPair<int, int>, Cell> cells;
        QVector<QVector<int>> merges; // first row, last row, first column, last column
        QMap<int, quint16> columnWidths;
    };

    // The program's own formula: SUM over an area or EXACT of two cells;
    // any other formula is kept as its text.
    bool writeFormula(int row, int column, const QString &text);
    void applyFormat(Cell &cell, const ExcelCellFormat &format) const;
    Sheet *current();
    static bool validCell(int row, int column);
    QByteArray buildStream();
    // The cached result of a formula cell of the sheet.
    static double sumOf(const Sheet &sheet, const Cell &cell);
    static bool exactOf(const Sheet &sheet, const Cell &cell);

    QVector<Sheet> m_sheets;
    int m_current = -1;
};
