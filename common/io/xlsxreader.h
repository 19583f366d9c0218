#pragma once

#include "sheetlistreader.h"

#include <QHash>
#include <QVector>

// Reads XLSX workbooks: the package is opened with libzip and its parts
// (workbook, relationships, shared strings, styles, worksheets) are decoded
// and parsed with QXmlStreamReader, each once however many sheets or
// relationships name it. Only the elements of the spreadsheet's namespace
// count (of the package relationships' namespace in relationship parts),
// with their attributes of no namespace and a sheet entry's relationship id
// of the relationships namespace, whatever prefixes name them; an element of
// another namespace is passed over with all it holds. Each part's markup is
// checked as it is decoded, before the parser reads it: a part with an
// element of more than maxAttributes attributes, elements nested more than
// maxDepth deep, or a DTD is refused there, and so are workbooks of more
// than maxElements elements, or of more than maxCells cells holding
// something or strings. Parts larger than maxPartSize, packages whose parts
// expand to more than maxWorkbookSize together and workbooks of more than
// maxSheets sheets are refused too. A cell reference is ASCII letters and
// digits; a cell whose reference holds anything else is refused as outside
// the sheet.
// After load() the sheet that the file marks as active is current.
class XlsxReader : public SheetListReader
{
public:
    XlsxReader() = default;
    ~XlsxReader() override;

    bool load(const QString &fileName) override;
    void close() override;
    // The sheet at the index becomes current; false when there is none or it
    // is no worksheet (as selectSheet(name) says).
    bool selectSheet(int index) override;
    using SheetListReader::selectSheet;
    QVariant cell(int row, int column) const override;

    // Limits of a part's markup: no element of a workbook part has nearly as
    // many attributes, or nests nearly as deep.
    static constexpr int maxAttributes = 256;
    static constexpr int maxDepth = 64;
    // Elements of all parts together: a few for every cell the workbook may
    // hold, so that no package is parsed for long.
    static constexpr int maxElements = 4 * maxCells;
    // The rows and columns of a worksheet.
    static constexpr int maxRows = 1048576;
    static constexpr int maxColumns = 16384;

private:
    bool loadPackage(const QString &fileName);

    QVector<QHash<quint64, QVariant>> m_sheets; // the cells of each sheet
};
