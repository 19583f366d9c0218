/*
 * Keeps the current sheet as a position in m_sheetList, -1 for none, which the name and size
 * queries look up at each call. A derived reader has to fill the list and set m_open before a
 * sheet can be selected by index.
 */
#include "sheetlistreader.h"

SheetListReader::~SheetListReader() = default;

void SheetListReader::clearSheets()
{
    m_open = false;
    m_sheetList.clear();
    // Must be reset with the list: a position left over would make at() read past the end of the
    // emptied list.
    m_current = -1;
}

int SheetListReader::sheetCount() const
{
    return m_open ? m_sheetList.size() : -1;
}

QStringList SheetListReader::sheetNames() const
{
    QStringList names;
    for (const ListedSheet &s : m_sheetList)
        names << s.name;
    return names;
}

QString SheetListReader::currentSheetName() const
{
    return m_current >= 0 ? m_sheetList.at(m_current).name : QString();
}

bool SheetListReader::selectSheet(int index)
{
    // A closed workbook counts -1 sheets, so even index 0 is refused.
    if (index < 0 || index >= sheetCount())
        return false;
    m_current = index;
    return true;
}

bool SheetListReader::selectSheet(const QString &name)
{
    for (int i = 0; i < m_sheetList.size(); ++i) {
        if (m_sheetList.at(i).name == name) {
            m_current = i;
            return m_sheetList.at(i).worksheet;
        }
    }
    return false;
}

const SheetListReader::ListedSheet *SheetListReader::currentWorksheet() const
{
    if (m_current < 0 || !m_sheetList.at(m_current).worksheet)
        return nullptr;
    return &m_sheetList.at(m_current);
}

int SheetListReader::rows() const
{
    const ListedSheet *sheet = currentWorksheet();
    // -1 sets a missing worksheet apart from one listed with 0 rows.
    return sheet ? sheet->rows : -1;
}

int SheetListReader::columns() const
{
    const ListedSheet *sheet = currentWorksheet();
    return sheet ? sheet->columns : -1;
}
