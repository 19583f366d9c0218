#pragma once

#include "excelreader.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

// Walks a loaded workbook as its users do: every sheet by index and by name,
// and the cells of each up to its last used row and column, every value
// turned into text. The walk stops at 200 rows and 60 columns of a sheet: a
// registration sheet uses fewer, and a sheet that claims more is what the
// reader's own limits are there for, not its cell lookup.
inline void readWorkbook(ExcelReader &reader, const QString &fileName)
{
    if (!reader.load(fileName)) {
        reader.errorText();
        return;
    }
    const QStringList names = reader.sheetNames();
    for (int i = 0; i < reader.sheetCount(); ++i) {
        if (!reader.selectSheet(i))
            continue;
        reader.currentSheetName();
        const int rows = qMin(reader.rows(), 200);
        const int columns = qMin(reader.columns(), 60);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QVariant value = reader.cell(row, column);
                value.toString();
                value.toDouble();
            }
        }
        reader.cell(-1, -1);
        reader.cell(65535, 255);
    }
    for (const QString &name : names)
        reader.selectSheet(name);
    reader.close();
}
