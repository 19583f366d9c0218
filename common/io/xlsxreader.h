#pragma once

#include "sheetlistreader.h"

#include <QHash>
#include <QVector>

// Reads XLSX workbooks: the package is opened with libzip and its parts
// (workbook, relationships, shared strings, styles, worksheets) are parsed
// with QXmlStreamReader, each once however many sheets name it. Parts that
// declare a DTD, parts larger than maxPartSize, packages whose parts expand
// to more than maxWorkbookSize together and workbooks of more than maxCells
// cells are refused.
// After load() the sheet that the file marks as active is current.
class XlsxReader : public SheetListReader
{
public:
    XlsxReader() = default;
    ~XlsxReader() override;

    bool load(const QString &fileName) override;
    void close() override;
    // The sheet at the index becomes current as selectSheet(its name) does.
    bool selectSheet(int index) override;
    using SheetListReader::selectSheet;
    QVariant cell(int row, int column) const override;

private:
    bool loadPackage(const QString &fileName);

    QVector<QHash<quint64, QVariant>> m_sheets; // the cells of each sheet
};
