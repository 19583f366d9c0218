#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QtTest>
#include <freexl.h>

// Runs a Python script with Debian's own interpreter (where openpyxl, xlrd and
// xlwt are installed) and returns what it printed on stdout; the test fails
// when the script fails.
namespace WorkbookOracle {
inline QByteArray python(const QString &script, const QStringList &arguments = {},
                         bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), script} + arguments);
    const bool finished = process.waitForFinished(60000);
    const bool success =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!success)
        qWarning().noquote() << "python failed:" << process.readAllStandardError();
    if (ok)
        *ok = success;
    return process.readAllStandardOutput();
}

// Python defining xls_formulas(path, book): the formula records of an XLS
// file's workbook stream as [row, column, text], the text as xlrd decompiles
// the record's tokens (xlrd reads only the stored results itself).
inline QString xlsFormulasPython()
{
    return QStringLiteral(R"(
import struct, xlrd, xlrd.compdoc, xlrd.formula
def xls_formulas(path, bk):
    found = []
    stream = xlrd.compdoc.CompDoc(open(path, "rb").read()).get_named_stream("Workbook")
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack("<HH", stream[pos:pos + 4])
        body = stream[pos + 4:pos + 4 + size]
        if rid == 0x0006:
            r, c = struct.unpack("<HH", body[:4])
            length = struct.unpack("<H", body[20:22])[0]
            found.append([r, c, xlrd.formula.decompile_formula(bk, body[22:22 + length], length,
                                                               xlrd.formula.FMLA_TYPE_CELL, browx=r, bcolx=c,
                                                               r1c1=0)])
        pos += 4 + size
    return found
)");
}

// The JSON a script printed.
inline QJsonDocument pythonJson(const QString &script, const QStringList &arguments = {})
{
    bool ok = false;
    const QByteArray out = python(script, arguments, &ok);
    if (!ok)
        return QJsonDocument();
    return QJsonDocument::fromJson(out);
}

// The text cells of every sheet of an XLS file as FreeXL reads them, sheet
// by sheet, row by row (the caller links FreeXL).
inline bool freexlTexts(const QString &path, QStringList *texts)
{
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK)
        return false;
    unsigned int sheets = 0;
    bool ok = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK;
    for (unsigned short s = 0; ok && s < sheets; ++s) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        ok = freexl_select_active_worksheet(handle, s) == FREEXL_OK &&
             freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
        for (unsigned int r = 0; ok && r < rows; ++r) {
            for (unsigned short c = 0; ok && c < columns; ++c) {
                FreeXL_CellValue value;
                ok = freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK;
                if (ok && (value.type == FREEXL_CELL_TEXT || value.type == FREEXL_CELL_SST_TEXT))
                    *texts << QString::fromUtf8(value.value.text_value);
            }
        }
    }
    freexl_close(handle);
    return ok;
}
}
