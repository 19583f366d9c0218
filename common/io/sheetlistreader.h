#pragma once

#include "excelreader.h"

#include <QVector>

// The sheet list of a loaded workbook and the choice of the current sheet,
// as both workbook readers keep them; the readers fill the list when they
// load a file and give the cells. A sheet that is no worksheet (a chart, for
// example) is listed but has no rows and columns and cannot be made current
// by name.
class SheetListReader : public ExcelReader
{
public:
    ~SheetListReader() override;

    int sheetCount() const override;
    QStringList sheetNames() const override;
    QString currentSheetName() const override;
    // The sheet at the index in the list becomes current.
    bool selectSheet(int index) override;
    // The first sheet of that name becomes current; false when there is none
    // or it is no worksheet.
    bool selectSheet(const QString &name) override;
    int rows() const override;
    int columns() const override;

protected:
    struct ListedSheet
    {
        QString name;
        bool worksheet = true; // false for chart and other sheets
        int rows = 0;
        int columns = 0;
    };

    // Forgets the list: closed, no sheet current.
    void clearSheets();
    // The current worksheet's entry; null without one.
    const ListedSheet *currentWorksheet() const;

    bool m_open = false;
    QVector<ListedSheet> m_sheetList;
    int m_current = -1;
};
