#include "excelreader.h"

#include "xlsreader.h"
#include "xlsxreader.h"

#include <QDebug>
#include <QFileInfo>

ExcelReader::~ExcelReader() = default;

ExcelReader *ExcelReader::open(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return nullptr;
    ExcelReader *reader = new XlsxReader;
    if (reader->load(fileName))
        return reader;
    qDebug() << "not an Xlsx file, trying Xls...";
    delete reader;
    reader = new XlsReader;
    if (reader->load(fileName))
        return reader;
    delete reader;
    qDebug() << fileName << "neither Xlsx nor XLS";
    return nullptr;
}
