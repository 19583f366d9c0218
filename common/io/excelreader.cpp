#include "excelreader.h"

#include "xlsreader.h"
#include "xlsxreader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

ExcelReader::~ExcelReader() = default;

ExcelReader *ExcelReader::open(const QString &fileName, QString *error)
{
    if (error)
        error->clear();
    if (!QFileInfo::exists(fileName)) {
        if (error)
            *error = QStringLiteral("file not found");
        return nullptr;
    }
    ExcelReader *reader = new XlsxReader;
    if (reader->load(fileName))
        return reader;
    const QString xlsxError = reader->errorText();
    qDebug() << "not an Xlsx file, trying Xls...";
    delete reader;
    reader = new XlsReader;
    if (reader->load(fileName))
        return reader;
    const QString xlsError = reader->errorText();
    delete reader;
    qDebug() << fileName << "neither Xlsx nor XLS";
    if (error) {
        QFile file(fileName);
        const bool package = file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
        *error = package ? xlsxError : xlsError;
    }
    return nullptr;
}
