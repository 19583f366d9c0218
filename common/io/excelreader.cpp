/*
 * Finds the reader that can load a workbook by trying XlsxReader first and XlsReader second. The
 * first bytes of the file play no part in that choice: signatureOf is asked only when both have
 * failed, to pick the reason the caller gets. On success the loaded reader passes to the caller;
 * on failure no reader is left and the result is null.
 */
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
    // Copied out now, because m_error dies with the reader.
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
        switch (signatureOf(fileName)) {
        case Signature::Zip:
            *error = xlsxError;
            break;
        case Signature::Compound:
            *error = xlsError;
            break;
        case Signature::None:
            *error = QStringLiteral("not a workbook: neither an XLSX package nor an XLS file");
            break;
        }
    }
    return nullptr;
}

ExcelReader::Signature ExcelReader::signatureOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Signature::None;
    const QByteArray head = file.read(8);
    // A zip package starts with a local file header, or with the end record
    // when it holds no file at all.
    if (head.startsWith(QByteArray("PK\x03\x04", 4)) || head.startsWith(QByteArray("PK\x05\x06", 4)))
        return Signature::Zip;
    // Compares all 8 bytes, so a shorter file is never taken for a compound file.
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Signature::Compound;
    return Signature::None;
}
