#pragma once

#include "quondocwriter.h"

#include <QFile>

// Writes a text document as semicolon-separated UTF-8 text: one line per
// table row with one field per cell paragraph, and one line per paragraph
// outside tables. A field holding ";", a double quote or a line break is put
// in double quotes (quotes doubled) so it cannot shift the columns. A field
// that starts with "=", "+", "-", "@", a tab or a carriage return gets a
// leading apostrophe so that a spreadsheet program shows it as text, unless
// it is a number or a formula cell of the program's own
// (QuonDocWriter::markFormulaCell).
class QuonCsvWriter : public QuonDocWriter
{
public:
    // The line of the first row of a table that opens a document: line 1
    // holds the empty paragraph a text document keeps before its table,
    // line 2 stays empty as every row starts on a new line.
    static const int firstTableLine = 3;

protected:
    bool documentBegin() override;
    bool documentEnd() override;
    void tableEnd() override;
    void rowBegin(bool header) override;
    void cellBegin(const QTextTableCell &cell, bool header) override;
    void cellEnd(bool header) override;
    void writeBlock(const QTextBlock &block) override;

private:
    QFile file;
    bool formulaCell = false;
};
