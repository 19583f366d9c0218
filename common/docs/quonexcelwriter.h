#pragma once

#include "quondocwriter.h"

#include <QStringList>

class ExcelWriter;

// Writes a text document as a workbook (XLSX or XLS by the file suffix):
// every table cell becomes a spreadsheet cell, with numbers recognised as
// numbers, header rows bold with medium borders, alignment, background, font
// size, spans merged and column widths from the table's width constraints;
// paragraphs outside tables become single cells in the second column, and a
// page break starts a new sheet.
class QuonExcelWriter : public QuonDocWriter
{
public:
    QuonExcelWriter() = default;
    ~QuonExcelWriter() override;

    // Names of the sheets in the order they are started; a sheet without a
    // name here is called "sheet <n>".
    QStringList sheetNames;

    // Starts a new sheet when one is due (at the start and after a page break).
    void beginSheet();

protected:
    bool documentBegin() override;
    bool documentEnd() override;
    void pageBreak() override;
    void tableBegin(QTextTable *table) override;
    void tableEnd() override;
    void rowBegin(bool header) override;
    void rowEnd(bool header) override;
    void cellBegin(const QTextTableCell &cell, bool header) override;
    void cellEnd(bool header) override;
    void writeBlock(const QTextBlock &block) override;

private:
    ExcelWriter *excel = nullptr;
    int sheetCount = 0;
    int row = 0;
    bool newSheet = true;
};
