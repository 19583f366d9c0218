#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// One read-only interface over the two workbook formats that registrations
// arrive in (XLS and XLSX). Obtained from open(); the caller owns the reader
// and deletes it, which closes the workbook. Rows and columns count from 0.
// Cell values: invalid (no cell), QString, double, bool, QDate, QDateTime or
// QTime.
class ExcelReader
{
public:
    virtual ~ExcelReader();

    // A reader whose load() succeeded, or none: first as XLSX, then as XLS.
    // Without a reader, error (when given) receives why the file was refused:
    // the XLSX reader's reason for a zip package, the XLS reader's for a
    // compound file, and for any other file that it is no workbook at all.
    static ExcelReader *open(const QString &fileName, QString *error = nullptr);

    virtual bool load(const QString &fileName) = 0;
    virtual void close() = 0;
    virtual int sheetCount() const = 0;
    virtual QStringList sheetNames() const = 0;
    virtual QString currentSheetName() const = 0;
    virtual bool selectSheet(int index) = 0;
    virtual bool selectSheet(const QString &name) = 0;
    // Number of rows (columns) of the current sheet up to its last used one;
    // -1 without a current sheet.
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    virtual QVariant cell(int row, int column) const = 0;

    // Why the last load() failed (empty after a successful one).
    QString errorText() const { return m_error; }

    // Limits for workbooks from outside.
    // A package's parts expand from compressed data: a small file of large
    // parts would take far more memory than its size. The XLS workbook
    // stream is as large as the file.
    static constexpr qint64 maxPartSize = 16 * 1024 * 1024;    // bytes of one package part
    static constexpr qint64 maxWorkbookSize = 2 * maxPartSize; // bytes of the parts of a package together
    static constexpr qint64 maxStreamSize = 64 * 1024 * 1024;  // bytes of an XLS workbook stream
    static constexpr int maxCells = 500000;                    // cells of the whole workbook
    static constexpr int maxSheets = 10000;                    // sheet entries of a workbook

protected:
    // What the first bytes of a file say it is.
    enum class Signature { None, Zip, Compound };
    static Signature signatureOf(const QString &fileName);

    QString m_error;
};
