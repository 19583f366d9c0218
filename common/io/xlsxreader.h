#pragma once

#include "excelreader.h"

#include <QHash>
#include <QVector>

// Reads XLSX workbooks: the package is opened with libzip and its parts
// (workbook, relationships, shared strings, styles, worksheets) are parsed
// with QXmlStreamReader. Parts that declare a DTD, parts larger than
// maxPartSize and workbooks of more than maxCells cells are refused.
// After load() the sheet that the file marks as active is current.
class XlsxReader : public ExcelReader
{
public:
    XlsxReader() = default;
    ~XlsxReader() override;

    bool load(const QString &fileName) override;
    void close() override;
    int sheetCount() const override;
    QStringList sheetNames() const override;
    QString currentSheetName() const override;
    bool selectSheet(int index) override;
    bool selectSheet(const QString &name) override;
    int rows() const override;
    int columns() const override;
    QVariant cell(int row, int column) const override;

private:
    struct Sheet
    {
        QString name;
        bool worksheet = false; // false for chart and other sheets
        QHash<quint64, QVariant> cells;
        int rows = 0;
        int columns = 0;
    };

    bool loadPackage(const QString &fileName);

    bool m_open = false;
    QVector<Sheet> m_sheets;
    int m_current = -1;
};
