/*
 * Runs the XLS and XLSX readers, the factory that picks between them and the date rules they share
 * against workbooks built on the spot, and compares cell values, value types, sheet lists and
 * refusal texts. initTestCase has Python scripts write the ordinary workbooks into one temporary
 * directory before the tests run, and later tests find them there by file name. Tests of damaged,
 * hostile or hand-written content build their own files in the same directory, either from raw
 * records and XML or with the HostileWorkbooks builders. Most tests come in pairs: the function
 * ending in _data fills a table, and its partner runs once for each row.
 */
#include "excelreader.h"
#include "hostileworkbooks.h"
#include "logcapture.h"
#include "testenv.h"
#include "timezoneset.h"
#include "workbookdate.h"
#include "workbookoracle.h"
#include "xlsreader.h"
#include "xlsxreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <memory>

using namespace HostileWorkbooks;

namespace {
// Loads a hostile workbook of many sheets, the last of which holds 7 in A1:
// it is read, or refused for the reason given.
template <class Reader>
void loadHostile(const QString &hostileFile, int sheets, const QString &refusal)
{
    // An empty path means the builder made no file. A failing QVERIFY leaves only this function,
    // not the test that called it, so callers keep the call as their last statement and do nothing
    // afterwards that relies on its success.
    QVERIFY(!hostileFile.isEmpty());
    // The concrete reader is used rather than ExcelReader::open, so that the refusal text compared
    // below comes from this format's reader alone and a fallback to the other format cannot stand
    // in for it.
    Reader reader;
    const bool loaded = reader.load(hostileFile);
    if (refusal.isEmpty()) {
        // On failure the reader's own error text is printed, which tells a refused file from one
        // that loads with wrong contents.
        QVERIFY2(loaded, qPrintable(reader.errorText()));
        QCOMPARE(reader.sheetCount(), sheets);
        // The last sheet is chosen because it is the one a reader reaches only after all the
        // entries before it; with 4000 entries this is index 3999.
        QVERIFY(reader.selectSheet(sheets - 1));
        QCOMPARE(reader.cell(0, 0), QVariant(7.0));
    } else {
        QVERIFY(!loaded);
        QCOMPARE(reader.errorText(), refusal);
    }
}
}

// The workbook readers on files that python3-xlwt and python3-openpyxl made,
// and on damaged or hostile files.
class TestExcelReader : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests write. The directory goes away together with this object, so the
    // paths built from it are good only during the run.
    QTemporaryDir m_dir;
    // Full paths of the two main workbooks. They are empty until initTestCase has set them, so no
    // test can use them without it.
    QString m_xls, m_xlsx;

    // Only joins the name to the directory and checks nothing; the factory test relies on this to
    // name a file that does not exist.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A minimal package around one worksheet's XML and, where given, a styles
    // part, made with Python's zipfile.
    QString handMadeXlsx(const QString &name, const QString &sheetXml, int padding = 0,
                         const QString &stylesXml = QString())
    {
        // The qualified name is needed: inside the class the plain name finds this member first,
        // and the builder of the same name in the namespace would be hidden. The same holds for
        // rawXls below.
        return HostileWorkbooks::handMadeXlsx(path(name), sheetXml, padding, stylesXml);
    }

    // An OLE2 file whose Workbook stream holds the given bytes.
    QString rawXls(const QString &name, const QByteArray &stream) { return HostileWorkbooks::rawXls(path(name), stream); }

private slots:
    // Qt Test calls this slot before the other tests, and a failed check here keeps them from
    // running. That is why each script's result is checked at once: the later tests open these
    // files without asking whether they were made.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_xls = path("meldung.xls");
        bool ok = false;
        WorkbookOracle::python(fixture("make_xls.py"), {m_xls}, &ok);
        QVERIFY(ok);

        m_xlsx = path("meldung.xlsx");
        WorkbookOracle::python(fixture("make_xlsx.py"), {m_xlsx}, &ok);
        QVERIFY(ok);

        // Makes four files, daten1900.xls, daten1900.xlsx, daten1904.xls and daten1904.xlsx. Their
        // names are put together again from the same parts in the later tests, so a change of the
        // pattern here has to be made there too.
        for (const QString system : {"1900", "1904"}) {
            for (const QString suffix : {"xls", "xlsx"}) {
                WorkbookOracle::python(fixture("make_dates.py"),
                                       {path(QString("daten%1.%2").arg(system, suffix)), system}, &ok);
                QVERIFY(ok);
            }
        }
    }

    // Checks which reader the factory returns and what it logs on the way. The messages show the
    // order of the attempts: XLSX first, then XLS, then a final line that names the file as
    // neither.
    void factory()
    {
        // The capture starts before the first open, since the point of the next two checks is that
        // a missing file gives no reader and also no message, so neither format was reported as
        // tried.
        LogCapture log;
        QVERIFY(!ExcelReader::open(path("missing.xlsx")));
        QVERIFY(log.lines().isEmpty());

        // The factory hands over a plain pointer that the caller has to delete, hence the
        // unique_ptr here and in the other tests.
        std::unique_ptr<ExcelReader> xls(ExcelReader::open(m_xls));
        QVERIFY(dynamic_cast<XlsReader *>(xls.get()));
        QVERIFY(log.contains("not an Xlsx file, trying Xls..."));

        // Without clearing, the message left by the XLS file would still be in the log, and the
        // check that an XLSX file does not cause it would fail.
        log.clear();
        std::unique_ptr<ExcelReader> xlsx(ExcelReader::open(m_xlsx));
        QVERIFY(dynamic_cast<XlsxReader *>(xlsx.get()));
        QVERIFY(!log.contains("not an Xlsx file, trying Xls..."));

        const QString text = path("notes.txt");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Name;Verein\n");
        // The file has to be closed before it is opened for reading, as the written line may until
        // then sit in the buffer of QFile.
        f.close();
        log.clear();
        QVERIFY(!ExcelReader::open(text));
        QVERIFY(log.contains("not an Xlsx file, trying Xls..."));
        QVERIFY2(log.contains(QString("\"%1\" neither Xlsx nor XLS").arg(text)),
                 qPrintable(log.lines().join('\n')));
    }

    void sheetSelection_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("initial"); // current sheet straight after loading
        // The empty name stands for a reader that has no current sheet after loading. The test
        // also uses it to tell the two workbooks apart, so a new row needs a file with the
        // contents of one of these two.
        QTest::newRow("xls") << "meldung.xls" << "";
        QTest::newRow("xlsx") << "meldung.xlsx" << "Zweite"; // the active sheet
    }
    void sheetSelection()
    {
        QFETCH(QString, file);
        QFETCH(QString, initial);
        std::unique_ptr<ExcelReader> reader(ExcelReader::open(path(file)));
        QVERIFY(reader);
        QCOMPARE(reader->currentSheetName(), initial);
        if (initial.isEmpty()) {
            // With no sheet selected a cell is an invalid QVariant and the row count is -1 rather
            // than 0, so a caller can tell a missing selection from an empty sheet.
            QVERIFY(!reader->cell(0, 0).isValid());
            QCOMPARE(reader->rows(), -1);
        } else {
            QCOMPARE(reader->cell(0, 0), QVariant("zwei"));
        }
        const int count = reader->sheetCount();
        QVERIFY(count >= 2);
        // Index 1 is the sheet Zweite in both workbooks. The three refused selections that follow,
        // below the range, past it and by a name in the wrong case, must leave it current, which
        // the name compared after them proves.
        QVERIFY(reader->selectSheet(1));
        QVERIFY(!reader->selectSheet(-1));
        // Indexes run from 0 to count - 1, so count itself is the first one out of range.
        QVERIFY(!reader->selectSheet(count));
        QVERIFY(!reader->selectSheet(QString("zweite"))); // names are case-sensitive
        QCOMPARE(reader->currentSheetName(), QString("Zweite"));
        // The two workbooks hold different data in Zweite: the XLS file has x in the first cell
        // and 6 rows by 4 columns, the XLSX file has zwei and 4 rows by 3 columns.
        QCOMPARE(reader->cell(0, 0).toString(), initial.isEmpty() ? QString("x") : QString("zwei"));
        QCOMPARE(reader->rows(), initial.isEmpty() ? 6 : 4);
        QCOMPARE(reader->columns(), initial.isEmpty() ? 4 : 3);
        QVERIFY(!reader->cell(100, 0).isValid()); // past the last row
        QVERIFY(!reader->cell(0, 50).isValid());  // past the last column
        // 70000 is more than 16 bits can hold, while -1 lies before the first row. Both must give
        // an invalid value and not the cell of some other row.
        QVERIFY(!reader->cell(70000, 0).isValid());
        QVERIFY(!reader->cell(-1, 0).isValid());
        QVERIFY(reader->selectSheet(QString("Zweite")));
        // After close the reader answers as it does after a failed load: the sheet count is -1 and
        // no cell is valid, although a sheet was selected just before.
        reader->close();
        QCOMPARE(reader->sheetCount(), -1);
        QVERIFY(!reader->cell(0, 0).isValid());
    }

    // Rows and columns count from 0, so 2 and 7 mean the eighth cell of the third row. The
    // expected values also fix the types: numbers are double even when whole, and a date without a
    // time is a QDate.
    void xlsCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("expected");
        const QDate y2000(2000, 1, 1);
        QTest::newRow("shared string") << 0 << 0 << QVariant("Text ä");
        QTest::newRow("number formatted as a date") << 0 << 1 << QVariant(y2000);
        // A blank cell that is stored in the file reads as an empty string, while a place with no
        // record at all, as in the last row of this table, reads as an invalid QVariant.
        QTest::newRow("blank") << 0 << 2 << QVariant(QString(""));
        QTest::newRow("blank of a run") << 0 << 4 << QVariant(QString(""));
        QTest::newRow("integer") << 1 << 0 << QVariant(42.0);
        QTest::newRow("fraction") << 1 << 1 << QVariant(1.5);
        QTest::newRow("number") << 1 << 2 << QVariant(3.14159);
        QTest::newRow("formula, format 14") << 2 << 0 << QVariant(y2000);
        // A number that looks like a year is still a day count when its cell has a date format:
        // 1998 becomes a day in June 1905. 2101 is 103 days later and so falls on 1 October.
        QTest::newRow("formula 1998, format 14") << 2 << 1 << QVariant(QDate(1905, 6, 20));
        QTest::newRow("formula 2101, format 14") << 2 << 2 << QVariant(QDate(1905, 10, 1));
        QTest::newRow("formula, DD.MM.YYYY") << 2 << 3 << QVariant(y2000);
        QTest::newRow("formula, dd.mm.yyyy") << 2 << 4 << QVariant(y2000);
        QTest::newRow("formula, time format") << 2 << 5 << QVariant(QTime(12, 0));
        // The date-time is marked as UTC, which keeps the clock time of the cell from being moved
        // by the time zone of the machine.
        QTest::newRow("formula, date-time format")
            << 2 << 6 << QVariant(QDateTime(y2000, QTime(12, 0), Qt::UTC));
        QTest::newRow("formula with a text result") << 2 << 7 << QVariant(QString("Verein ü"));
        // The workbook has a FORMAT record for "General": the formatted result.
        QTest::newRow("formula, general") << 2 << 8 << QVariant(QString("7.5"));
        QTest::newRow("no cell") << 1 << 5 << QVariant();
    }
    void xlsCells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariant, expected);
        XlsReader reader;
        QVERIFY(reader.load(m_xls));
        QCOMPARE(reader.sheetNames(), QStringList({"Meldung", "Zweite"}));
        QVERIFY(reader.selectSheet(QString("Meldung")));
        const QVariant value = reader.cell(row, column);
        // The types are compared on their own first because comparing two QVariants can convert
        // one to the type of the other, and a value of the wrong type could then pass as equal.
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
    }

    // One workbook written as XLS and as XLSX, in both date systems: a date
    // stored as a number in a date format, in upper- or lower-case letters,
    // is that date from both readers, a bare year in General and a number in
    // a number format stay numbers.
    void sameValuesAsXlsx_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("expected"); // a date: the date of the cell's value
        const QDate birth(1990, 5, 12);
        // The same ten rows are expected from both date systems. The stored numbers of one day
        // differ by 1462 between the systems, so a reader that ignores the system of the workbook
        // would be about four years off.
        for (const char *system : {"1900", "1904"}) {
            QTest::addRow("%s, format of its own", system) << system << 0 << QVariant(birth);
            QTest::addRow("%s, built-in date format", system) << system << 1 << QVariant(birth);
            QTest::addRow("%s, bare year in General", system) << system << 2 << QVariant(1995.0);
            QTest::addRow("%s, date and time", system) << system << 3 << QVariant(birth);
            QTest::addRow("%s, number format", system) << system << 4 << QVariant(36526.0);
            QTest::addRow("%s, dd.mm.yyyy", system) << system << 5 << QVariant(birth);
            QTest::addRow("%s, d.m.yy", system) << system << 6 << QVariant(birth);
            QTest::addRow("%s, yyyy-mm-dd", system) << system << 7 << QVariant(birth);
            QTest::addRow("%s, dd/mm/yyyy", system) << system << 8 << QVariant(birth);
            QTest::addRow("%s, [$-407]DD.MM.YYYY", system) << system << 9 << QVariant(birth);
        }
    }
    void sameValuesAsXlsx()
    {
        QFETCH(QString, system);
        QFETCH(int, row);
        QFETCH(QVariant, expected);
        // Both files are read within one data row. A failed check ends the test function, so when
        // the XLS file fails the XLSX file is not looked at for that row.
        for (const QString suffix : {"xls", "xlsx"}) {
            std::unique_ptr<ExcelReader> reader(
                ExcelReader::open(path(QString("daten%1.%2").arg(system, suffix))));
            QVERIFY(reader);
            QVERIFY(reader->selectSheet(QString("Daten")));
            const QVariant value = reader->cell(row, 0);
            // A cell with a date and a time gives a QDateTime, the others a QDate. Both types are
            // accepted here and only the day is compared; for numbers the type has to match as
            // well.
            if (expected.userType() == QMetaType::QDate) {
                QVERIFY2(value.userType() == QMetaType::QDate || value.userType() == QMetaType::QDateTime,
                         qPrintable(suffix + ": " + value.toString()));
                QCOMPARE(value.toDate(), expected.toDate());
            } else {
                QCOMPARE(value.userType(), expected.userType());
                QCOMPARE(value, expected);
            }
        }
    }

    // Numbers that follow each other in a row come in one MULRK record, each
    // with its own format.
    void xlsNumbersInARun()
    {
        // The stream has two parts, the globals and one sheet, each opened by its own BOF record
        // and closed by an EOF record. The second field of the BOF differs between the two.
        const QByteArray bof = record(0x0809, le16(0x0600) + le16(0x0005) + le32(0) + le32(0) + le32(6));
        const QByteArray sheetBof = record(0x0809, le16(0x0600) + le16(0x0010) + le32(0) + le32(0) + le32(6));
        const QByteArray eof = record(0x000A, QByteArray());
        // XF 0 in the short date format, XF 1 in General.
        const QByteArray xfs = record(0x00E0, le16(0) + le16(14) + QByteArray(16, 0)) +
                               record(0x00E0, le16(0) + le16(0) + QByteArray(16, 0));
        // The name is stored as a length byte, here 1, a byte of 0 for 8-bit characters, and then
        // the characters themselves.
        const QByteArray name = QByteArray(1, 1) + QByteArray(1, 0) + "S";
        // Where the sheet's BOF will start, counted from the start of the stream. The name's
        // record is not built yet, so its size is added by hand: 4 bytes of header, 6 of fixed
        // fields and the name. Here that is 20 + 48 + 4 + 6 + 3 + 4 = 85. A record added to the
        // globals has to be counted here too.
        const quint32 offset = quint32(bof.size() + xfs.size() + 4 + 6 + name.size() + eof.size());
        const QByteArray globals = bof + xfs + record(0x0085, le32(offset) + QByteArray(2, 0) + name) + eof;
        // Packs a whole number into the 32-bit RK form: the value sits in the upper 30 bits, and
        // the bit worth 2 marks it as an integer. 33005 becomes 33005 * 4 + 2 = 132022.
        auto rk = [](int value) { return le32(quint32(value) << 2 | 2); };
        // The record names the row and the first column, then gives a format index and a number
        // for each cell, and ends with the last column. Two cells thus run from column 0 to column
        // 1, the first using XF 0 and the second XF 1.
        const QByteArray run =
            record(0x00BD, le16(0) + le16(0) + le16(0) + rk(33005) + le16(1) + rk(1995) + le16(1));
        XlsReader reader;
        QVERIFY(reader.load(rawXls("run.xls", globals + sheetBof + run + eof)));
        QVERIFY(reader.selectSheet(0));
        // The first number becomes a date and the second stays 1995. If the format of the first
        // cell were used for the whole run, the second would come out as a day in 1905.
        QCOMPARE(reader.cell(0, 0), QVariant(QDate(1990, 5, 12)));
        QCOMPARE(reader.cell(0, 1), QVariant(1995.0));
    }

    // The places lie on the first sheet, counted from 0. A formula with no stored result reads as
    // its own text with the equals sign, since the reader has no value to give.
    void xlsxCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("shared string") << 0 << 0 << QVariant("Text ä");
        QTest::newRow("date") << 0 << 1 << QVariant(QDate(2000, 1, 1));
        QTest::newRow("date-time") << 0 << 2
                                   << QVariant(QDateTime(QDate(2021, 5, 17), QTime(14, 30), Qt::UTC));
        QTest::newRow("number") << 0 << 3 << QVariant(12.5);
        QTest::newRow("integer") << 0 << 4 << QVariant(7.0);
        QTest::newRow("boolean") << 0 << 5 << QVariant(true);
        QTest::newRow("formula without result") << 1 << 0 << QVariant("=SUM(D1:E1)");
        QTest::newRow("time") << 1 << 1 << QVariant(QTime(12, 0));
        QTest::newRow("number formatted as a date") << 1 << 2 << QVariant(QDate(2000, 1, 1));
        QTest::newRow("number format") << 1 << 3 << QVariant(36526.0);
        QTest::newRow("same shared string") << 2 << 1 << QVariant("shared");
        QTest::newRow("no cell") << 5 << 5 << QVariant();
    }
    void xlsxCells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariant, expected);
        XlsxReader reader;
        QVERIFY(reader.load(m_xlsx));
        QCOMPARE(reader.sheetNames(), QStringList({"Erste", "Zweite", "Diagramm"}));
        QVERIFY(reader.selectSheet(0));
        // These are the extents of the first sheet, so the row with no cell at 5 and 5 also asks
        // past the last row, where columns 0 to 5 exist but row 5 does not.
        QCOMPARE(reader.rows(), 3);
        QCOMPARE(reader.columns(), 6);
        const QVariant value = reader.cell(row, column);
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
        // A chart sheet can be made current but has no cells.
        QVERIFY(!reader.selectSheet(2));
        // The selection returned false and still moved the current sheet. A caller that ignores
        // the result therefore gets invalid cells and not the cells of the sheet that was current
        // before.
        QCOMPARE(reader.currentSheetName(), QString("Diagramm"));
        QVERIFY(!reader.cell(0, 0).isValid());
        QCOMPARE(reader.rows(), -1);
    }

    void xlsxInlineStrings()
    {
        // The second cell has no reference and so takes the column after the first. Its text is
        // split into two runs, with an escaped ampersand in the second, and a phonetic part
        // follows that is no part of the cell's text.
        const QString file = handMadeXlsx(
            "inline.xlsx",
            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>inline ü</t></is></c><c t=\"inlineStr\"><is><r><t>rich </t></r><r><t>text &amp; more</t></r><rPh><t>x</t></rPh></is></c></row></sheetData></worksheet>");
        QVERIFY(!file.isEmpty());
        std::unique_ptr<ExcelReader> reader(ExcelReader::open(file));
        QVERIFY(reader);
        QCOMPARE(reader->currentSheetName(), QString("Hand"));
        // The row is numbered 2 in the XML and 1 here, as the readers count from 0. The first row
        // is missing from the file, which must not move the second up.
        QCOMPARE(reader->cell(1, 0), QVariant("inline ü"));
        QCOMPARE(reader->cell(1, 1), QVariant("rich text & more"));
    }

    void hostileXlsx_data()
    {
        QTest::addColumn<QString>("sheetXml");
        QTest::addColumn<int>("padding");
        // The entities expand to no more than 4 * 10 = 40 characters, so the file is refused for
        // declaring them and not for the size they reach.
        QTest::newRow("entity declaration")
            << "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>"
            << 0;
        // The padding is as large as the limit for one part, so together with the XML itself the
        // part is larger than allowed. The cast is needed because the table's column holds an int.
        QTest::newRow("part too large")
            << "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"
            << int(ExcelReader::maxPartSize);
        QTest::newRow("cell outside the sheet")
            << "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"XFE99999999\"><v>1</v></c></row></sheetData></worksheet>"
            << 0;
    }
    // A refused file has to leave the reader empty, with a reason in errorText and a sheet count
    // of -1, and the factory must then return no reader at all.
    void hostileXlsx()
    {
        QFETCH(QString, sheetXml);
        QFETCH(int, padding);
        const QString file = handMadeXlsx("hostile.xlsx", sheetXml, padding);
        QVERIFY(!file.isEmpty());
        XlsxReader reader;
        QVERIFY(!reader.load(file));
        QVERIFY(!reader.errorText().isEmpty());
        QCOMPARE(reader.sheetCount(), -1);
        QVERIFY(!ExcelReader::open(file));
    }

    void damagedXls()
    {
        // One set of globals is used for a file that loads in spite of odd contents and for one
        // that is refused because its sheet is cut off. The checks depend on the order, since the
        // same reader object is used from first to last.
        const QByteArray bof = record(0x0809, le16(0x0600) + le16(0x0005) + le32(0) + le32(0) + le32(6));
        const QByteArray sheetBof = record(0x0809, le16(0x0600) + le16(0x0010) + le32(0) + le32(0) + le32(6));
        const QByteArray eof = record(0x000A, QByteArray());
        // A string split over a CONTINUE record that goes on in 8-bit characters,
        // and a string count far larger than the data.
        const QByteArray sst = record(0x00FC, le32(3) + le32(1000000) + le16(5) + QByteArray(1, 1) +
                                                 QByteArray("A\0B\0", 4)) +
                               record(0x003C, QByteArray(1, 0) + QByteArray("CDE"));
        QByteArray globals = bof + sst;
        const QByteArray boundsheetName = QByteArray(1, 1) + QByteArray(1, 0) + "S";
        const int boundsheetSize = 4 + 6 + boundsheetName.size();
        // Taken while globals holds only the BOF and the strings, before the two records counted
        // by hand are added. That gives 47 + 13 + 4 = 64, the place where the sheet's BOF will
        // start.
        const quint32 sheetOffset = quint32(globals.size() + boundsheetSize + eof.size());
        globals += record(0x0085, le32(sheetOffset) + QByteArray(2, 0) + boundsheetName) + eof;
        // Four cells in column 0: a string that exists, a string index of 7 in a table that has
        // one string, a number and a formula result. The last two name format 99, while the file
        // has no formats at all.
        const QByteArray cells = record(0x00FD, le16(0) + le16(0) + le16(0) + le32(0)) +
                                 record(0x00FD, le16(1) + le16(0) + le16(0) + le32(7)) +
                                 record(0x0203, le16(2) + le16(0) + le16(99) + QByteArray(8, 0)) +
                                 record(0x0006, le16(3) + le16(0) + le16(99) + QByteArray(14, 0));
        // The file must load although two of its cells refer to things that are not there. Such a
        // cell is dealt with when it is read and does not cost the user the rest of the sheet.
        XlsReader reader;
        QVERIFY(reader.load(rawXls("split.xls", globals + sheetBof + cells + eof)));
        QVERIFY(reader.selectSheet(0));
        QCOMPARE(reader.cell(0, 0), QVariant("ABCDE"));
        QVERIFY(!reader.cell(1, 0).isValid()); // string index past the table
        QCOMPARE(reader.cell(2, 0), QVariant(0.0));
        // Created only now, so that the message found below is the one caused by reading the
        // formula cell and not one left over from loading or from the number cell before it.
        LogCapture log;
        QCOMPARE(reader.cell(3, 0), QVariant(0.0)); // unknown XF: format 0
        QVERIFY(log.contains("XF not found!"));

        // A record whose length runs past the end of the stream.
        QVERIFY(!reader.load(rawXls("cut.xls", bof + record(0x00FC, QByteArray(10, 0), 5000))));
        // This reader had a workbook open. The failed load must not leave the old sheets behind,
        // so the count has to be -1 and not 1.
        QCOMPARE(reader.sheetCount(), -1);
        // A sheet whose last record is cut off.
        QVERIFY(!reader.load(rawXls("cutsheet.xls", globals + sheetBof + cells + record(0x0203, QByteArray(4, 0), 14))));
        // BIFF5 and other streams are not read.
        QVERIFY(!reader.load(rawXls("biff5.xls", record(0x0809, le16(0x0500) + le16(5) + le32(0)) + eof)));
    }

    // A refused file says what the reader found: a damaged or cut package, a
    // missing part, or no workbook at all.
    void refusalReason_data()
    {
        QTest::addColumn<QString>("source");     // a made workbook; none: the content below
        QTest::addColumn<QByteArray>("content"); // the file's bytes without a source
        QTest::addColumn<QString>("damage");     // half, directory, crc, drop or none
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("reason");
        const QString none;
        // Half a file has lost its end, and an archive keeps its directory there. The expected
        // text says so, which tells the user that the file was cut and not that it has the wrong
        // format.
        QTest::newRow("xlsx cut in half") << "meldung.xlsx" << QByteArray() << "half" << none
                                          << "damaged or cut archive: its directory at the end is missing";
        QTest::newRow("directory offset wrong") << "meldung.xlsx" << QByteArray() << "directory" << none
                                                << "damaged or cut archive: Zip archive inconsistent";
        QTest::newRow("part with a wrong checksum")
            << "meldung.xlsx" << QByteArray() << "crc" << QString("xl/worksheets/sheet1.xml")
            << "part xl/worksheets/sheet1.xml cannot be read: CRC error";
        QTest::newRow("part missing") << "meldung.xlsx" << QByteArray() << "drop"
                                      << QString("xl/workbook.xml") << "missing part xl/workbook.xml";
        // An end record with nothing in it makes a valid archive without entries. It gets past the
        // archive check, so the reason is the first part the reader looks for and does not find.
        QTest::newRow("empty archive") << none << QByteArray("PK\x05\x06") + QByteArray(18, 0) << "none"
                                       << none << "missing part _rels/.rels";
        // The suffix does not count: a text file named xlsx is called no workbook, in the same
        // words as an empty file, and not a damaged archive.
        QTest::newRow("text named xlsx") << none << QByteArray("Name;Verein\nMeier;RV Nord\n") << "none"
                                         << none << "not a workbook: neither an XLSX package nor an XLS file";
        QTest::newRow("empty file") << none << QByteArray() << "none" << none
                                    << "not a workbook: neither an XLSX package nor an XLS file";
        QTest::newRow("xls cut in half")
            << "meldung.xls" << QByteArray() << "half" << none
            << "damaged or cut compound file: Inconsistent block allocation table";
    }
    void refusalReason()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, content);
        QFETCH(QString, damage);
        QFETCH(QString, part);
        QFETCH(QString, reason);
        // The suffix follows the source, and content without a source is named xlsx. The row's
        // name goes into the file name, so each row leaves a file of its own.
        const QString suffix = source.isEmpty() ? QString(".xlsx") : source.mid(source.lastIndexOf('.'));
        const QString file = path(QString("refused %1%2").arg(QTest::currentDataTag(), suffix));
        // These two kinds of damage concern a single part within the archive and are left to a
        // script. The other kinds change plain bytes at known places and are done below.
        if (damage == "drop" || damage == "crc") {
            bool ok = false;
            WorkbookOracle::python(fixture("damage_package.py"), {path(source), file, part, damage}, &ok);
            QVERIFY(ok);
        } else {
            // Rows without a source bring their bytes with them; for the others the fetched
            // content is empty and is replaced by the made workbook before the damage is done.
            if (!source.isEmpty()) {
                QFile in(path(source));
                QVERIFY(in.open(QIODevice::ReadOnly));
                content = in.readAll();
            }
            if (damage == "half")
                content.truncate(content.size() / 2);
            if (damage == "directory") { // the directory's offset in the end record, one too far
                // The search runs from the back because the end record is the last thing in an
                // archive, while the same four bytes could turn up by chance in the packed data
                // before it.
                const int end = content.lastIndexOf("PK\x05\x06");
                QVERIFY(end >= 0);
                uchar *offset = reinterpret_cast<uchar *>(content.data() + end + 16);
                // The offset is stored with its lowest byte first whatever the machine uses, so it
                // is converted on reading and again on writing. The sum stays a 32-bit value, so
                // just these four bytes change.
                qToLittleEndian(qFromLittleEndian<quint32>(offset) + 1, offset);
            }
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Comparing the number of bytes written makes sure that the file is damaged only in
            // the way the row asks for and not also cut by a failed write.
            QCOMPARE(out.write(content), qint64(content.size()));
        }
        QString error;
        QVERIFY(!ExcelReader::open(file, &error));
        QCOMPARE(error, reason);
    }

    void tooManyCells()
    {
        const QByteArray bof = record(0x0809, le16(0x0600) + le16(0x0005) + le32(0) + le32(0) + le32(6));
        const QByteArray sheetBof = record(0x0809, le16(0x0600) + le16(0x0010) + le32(0) + le32(0) + le32(6));
        const QByteArray eof = record(0x000A, QByteArray());
        const QByteArray name = QByteArray(1, 1) + QByteArray(1, 0) + "S";
        // The same sum as in the run of numbers above, but without format records: 20 + 4 + 6 + 3
        // + 4 = 37 is where the sheet's BOF starts.
        const quint32 offset = quint32(bof.size() + 4 + 6 + name.size() + eof.size());
        QByteArray stream = bof + record(0x0085, le32(offset) + QByteArray(2, 0) + name) + eof + sheetBof;
        // Runs of 256 blank cells, one run per row, just past the limit.
        QByteArray run = QByteArray(512, 0) + le16(255);
        // The division rounds down and one run is added, so the cells are more than the limit
        // whether or not it divides by 256. With a limit of 1000 this would be 3 + 1 = 4 runs and
        // 1024 cells.
        const int runs = ExcelReader::maxCells / 256 + 1;
        for (int r = 0; r < runs; ++r)
            stream += record(0x00BE, le16(r) + le16(0) + run);
        XlsReader reader;
        QVERIFY(!reader.load(rawXls("huge.xls", stream + eof)));
        QVERIFY(reader.errorText().contains("too many cells"));
    }

    // Both readers take a number format for a date by the same rule.
    void dateFormats_data()
    {
        // The built-in formats 14 and 20 have no code here and are judged by their number alone.
        // The rows with 164 are judged by their code, of which only the first section counts,
        // without the parts that are quoted or escaped.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        QTest::newRow("built-in short date") << 14 << QString() << true;
        QTest::newRow("built-in time") << 20 << QString() << true;
        QTest::newRow("General") << 0 << QString("General") << false;
        QTest::newRow("number") << 164 << QString("#,##0.00") << false;
        QTest::newRow("upper case") << 164 << QString("DD.MM.YYYY") << true;
        QTest::newRow("lower case") << 164 << QString("dd.mm.yyyy") << true;
        QTest::newRow("year alone") << 164 << QString("yyyy") << true;
        QTest::newRow("locale in brackets") << 164 << QString("[$-407]d.m.yy") << true;
        QTest::newRow("unclosed bracket, then date letters") << 164 << QString("0[[dd.mm") << true;
        // Brackets are not simply skipped: elapsed hours in brackets make a date format, while a
        // locale, a colour or a condition does not, although the colour Red contains the letter d.
        QTest::newRow("elapsed hours") << 164 << QString("[h]:00") << true;
        QTest::newRow("letters quoted") << 164 << QString("0 \"days\"") << false;
        QTest::newRow("letters escaped") << 164 << QString("0\\d\\m") << false;
        QTest::newRow("colour and condition") << 164 << QString("[Red][<=100]0.00") << false;
        QTest::newRow("date in the second section only") << 164 << QString("0;dd.mm.yyyy") << false;
        // With no date letter to stop at, the code has to be read to its end. The length is there
        // to show up a scan that starts over again and again.
        QTest::newRow("long code without date letters") << 164 << QString(800000, '0') << false;
    }
    void dateFormats()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, date);
        QCOMPARE(WorkbookDate::isDateFormat(id, code), date);
    }

    void fromSerial_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("base1904");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("day") << 36526.0 << false << QVariant(QDate(2000, 1, 1));
        // The fraction is the part of the day that has passed: 0.75 * 24 = 18, so the time is
        // 18:00. A whole number gives a QDate without any time.
        QTest::newRow("day and time")
            << 36526.75 << false << QVariant(QDateTime(QDate(2000, 1, 1), QTime(18, 0), Qt::UTC));
        // Serials as spreadsheet programs show them: 1 is 1900-01-01, and
        // 60, their 29 February 1900 that the calendar does not have, is read
        // as the last day of that February.
        QTest::newRow("serial 1") << 1.0 << false << QVariant(QDate(1900, 1, 1));
        QTest::newRow("serial 1 and a half")
            << 1.5 << false << QVariant(QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::UTC));
        QTest::newRow("serial 59") << 59.0 << false << QVariant(QDate(1900, 2, 28));
        QTest::newRow("serial 60") << 60.0 << false << QVariant(QDate(1900, 2, 28));
        // From 61 on, the days count from 30 December 1899, and up to 59 from the day after it.
        // Serial 59 is thus 28 February and 61 is 1 March, with 60 falling on the same day as 59.
        QTest::newRow("serial 61") << 61.0 << false << QVariant(QDate(1900, 3, 1));
        QTest::newRow("1904 system, serial 0") << 0.0 << true << QVariant(QDate(1904, 1, 1));
        // The shift around serial 60 belongs to the 1900 system only. In the 1904 system day 0 is
        // 1 January 1904, and 59 days later is 29 February, which that year has.
        QTest::newRow("1904 system, serial 59") << 59.0 << true << QVariant(QDate(1904, 2, 29));
        QTest::newRow("before 1970") << 25568.0 << false << QVariant(QDate(1969, 12, 31));
        QTest::newRow("small number") << 1998.0 << false << QVariant(QDate(1905, 6, 20));
        // Below 1 there is no day in the 1900 system, so the value is a bare QTime. In the 1904
        // system serial 0 is a day, as the row further up expects.
        QTest::newRow("time") << 0.5 << false << QVariant(QTime(12, 0));
        QTest::newRow("1904 system") << 36526.0 << true << QVariant(QDate(2004, 1, 2));
        QTest::newRow("last day") << 2958465.0 << false << QVariant(QDate(9999, 12, 31));
        // From here on the numbers name no day up to the year 9999. They have to be turned away
        // before they are converted to an integer, since converting a double that does not fit is
        // undefined in C++.
        QTest::newRow("past the year 9999") << 2e14 << false << QVariant();
        QTest::newRow("1e300") << 1e300 << false << QVariant();
        QTest::newRow("-1e300") << -1e300 << true << QVariant();
        QTest::newRow("not a number") << std::nan("") << false << QVariant();
        QTest::newRow("infinite") << HUGE_VAL << false << QVariant();
    }
    void fromSerial()
    {
        QFETCH(double, serial);
        QFETCH(bool, base1904);
        QFETCH(QVariant, expected);
        const QVariant value = WorkbookDate::fromSerial(serial, base1904);
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
        // Two QDateTime values are equal when they name the same instant. On a machine set to UTC
        // a local time would pass the comparison above, so the time spec is checked separately.
        if (expected.userType() == QMetaType::QDateTime)
            QCOMPARE(value.toDateTime().timeSpec(), Qt::UTC);
    }

    // Early dates written by xlwt and openpyxl read as written (serials 1, 59
    // and 61).
    void earlyDates_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("row");
        QTest::addColumn<QDate>("expected");
        for (const char *suffix : {"xls", "xlsx"}) {
            // Rows 13 to 15 of the date workbook lie on both sides of the missing leap day. A
            // reader that used one start day for all serials would be one day off either in the
            // first two rows or in the last.
            QTest::addRow("%s, 1900-01-01", suffix) << suffix << 13 << QDate(1900, 1, 1);
            QTest::addRow("%s, 1900-02-28", suffix) << suffix << 14 << QDate(1900, 2, 28);
            QTest::addRow("%s, 1900-03-01", suffix) << suffix << 15 << QDate(1900, 3, 1);
        }
    }
    void earlyDates()
    {
        QFETCH(QString, suffix);
        QFETCH(int, row);
        QFETCH(QDate, expected);
        // The workbook of the 1900 system is needed here, as the 1904 system cannot hold these
        // days with a serial of 0 or more.
        std::unique_ptr<ExcelReader> reader(ExcelReader::open(path("daten1900." + suffix)));
        QVERIFY(reader);
        QVERIFY(reader->selectSheet(QString("Daten")));
        QCOMPARE(reader->cell(row, 0), QVariant(expected));
    }

    // A date-time whose wall-clock time the local zone skips is still the
    // time the cell shows: written by xlwt and openpyxl as serials, and as
    // an ISO date cell of an XLSX worksheet.
    void dateTimesInAGap_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<QDateTime>("expected");
        // Kiritimati left out this whole day when it moved across the date line, and in Berlin the
        // clock went from 2:00 to 3:00 on the other date. As local times neither exists, and Qt
        // would move them or call them invalid.
        const QDateTime kiritimati(QDate(1994, 12, 31), QTime(12, 0), Qt::UTC);
        const QDateTime berlin(QDate(1990, 3, 25), QTime(2, 30), Qt::UTC);
        for (const char *suffix : {"xls", "xlsx"}) {
            QTest::addRow("Pacific/Kiritimati, %s", suffix)
                << QByteArray("Pacific/Kiritimati") << QString("daten1900.%1").arg(suffix) << 11
                << kiritimati;
            QTest::addRow("Europe/Berlin, %s", suffix)
                << QByteArray("Europe/Berlin") << QString("daten1900.%1").arg(suffix) << 12 << berlin;
        }
        QTest::newRow("Europe/Berlin, ISO date cell")
            << QByteArray("Europe/Berlin") << "isodate.xlsx" << 0 << berlin;
        QTest::newRow("Europe/Berlin, ISO date cell with milliseconds")
            << QByteArray("Europe/Berlin") << "isodate.xlsx" << 1 << berlin.addMSecs(250);
        // An ISO date without a time still gives a QDateTime, at midnight, where a whole serial in
        // a date format gives a QDate. Code that looks at the type of a cell has to expect both.
        QTest::newRow("Europe/Berlin, ISO date cell of a day")
            << QByteArray("Europe/Berlin") << "isodate.xlsx" << 2
            << QDateTime(QDate(1990, 3, 25), QTime(0, 0), Qt::UTC);
    }
    void dateTimesInAGap()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(QDateTime, expected);
        // This is the one file of the table that initTestCase does not make. It is written again
        // for each of its three rows, each of which reads another cell of it.
        if (file == "isodate.xlsx") {
            WorkbookParts parts;
            parts.worksheets = {
                worksheetXml("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>1990-03-25T02:30:00</v></c></row>"
                             "<row r=\"2\"><c r=\"A2\" t=\"d\"><v>1990-03-25T02:30:00.250</v></c></row>"
                             "<row r=\"3\"><c r=\"A3\" t=\"d\"><v>1990-03-25</v></c></row>")};
            QVERIFY(!parts.write(path(file)).isEmpty());
        }
        // The zone is set before the file is opened and the object stays in scope until the end,
        // so both loading and reading a cell take place under it, whichever of the two converts
        // the date.
        TimeZoneSet set(zone.constData());
        std::unique_ptr<ExcelReader> reader(ExcelReader::open(path(file)));
        QVERIFY(reader);
        QVERIFY(reader->selectSheet(0));
        const QVariant value = reader->cell(row, 0);
        // The type comes first because toDateTime would also turn a QDate into a valid date-time,
        // at midnight, and hide that the time of the cell was lost.
        QCOMPARE(value.userType(), int(QMetaType::QDateTime));
        const QDateTime time = value.toDateTime();
        QVERIFY(time.isValid());
        // Date, time and spec are compared one by one, so a failure shows which of them moved. A
        // shifted time with a matching instant cannot pass.
        QCOMPARE(time.date(), expected.date());
        QCOMPARE(time.time(), expected.time());
        QCOMPARE(time.timeSpec(), Qt::UTC);
    }

    // A date cell of an XLS or XLSX workbook is the same calendar day east
    // and west of UTC.
    void datesInAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("row");
        QTest::addColumn<QDate>("expected");
        // One zone lies on each side of UTC because the errors differ: midnight UTC is the evening
        // before in New York, and midnight in Tokyo is 15:00 UTC of the day before. Row 10 is 1
        // January, where such a slip would change the year too.
        for (const char *zone : {"America/New_York", "Asia/Tokyo"}) {
            for (const char *suffix : {"xls", "xlsx"}) {
                QTest::addRow("%s, %s, DD.MM.YYYY", zone, suffix) << QByteArray(zone) << suffix << 0 << QDate(1990, 5, 12);
                QTest::addRow("%s, %s, built-in", zone, suffix) << QByteArray(zone) << suffix << 1 << QDate(1990, 5, 12);
                QTest::addRow("%s, %s, dd.mm.yyyy", zone, suffix) << QByteArray(zone) << suffix << 5 << QDate(1990, 5, 12);
                QTest::addRow("%s, %s, 1 January", zone, suffix) << QByteArray(zone) << suffix << 10 << QDate(2001, 1, 1);
            }
        }
    }
    void datesInAnyZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, suffix);
        QFETCH(int, row);
        QFETCH(QDate, expected);
        TimeZoneSet set(zone.constData());
        std::unique_ptr<ExcelReader> reader(ExcelReader::open(path("daten1900." + suffix)));
        QVERIFY(reader);
        QVERIFY(reader->selectSheet(QString("Daten")));
        const QVariant value = reader->cell(row, 0);
        QCOMPARE(value.toDate(), expected);
        QCOMPARE(value.userType(), int(QMetaType::QDate));
    }

    // A date cell whose number is no day gives no value, in both readers.
    void hostileDateCells_data()
    {
        QTest::addColumn<double>("serial");
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("not a number") << std::nan("");
        QTest::newRow("2e14") << 2e14;
        QTest::newRow("-1e300") << -1e300;
    }
    void hostileDateCells()
    {
        QFETCH(double, serial);
        // XLS: a number cell and a formula result, both in the short date format.
        const QByteArray xf = record(0x00E0, le16(0) + le16(14) + QByteArray(16, 0));
        // The 8 bytes of the number follow the row, the column and the format index in both
        // records. The formula carries 6 more bytes after its result.
        const QByteArray cells = record(0x0203, le16(0) + le16(0) + le16(0) + le64(serial)) +
                                 record(0x0006, le16(1) + le16(0) + le16(0) + le64(serial) + QByteArray(6, 0));
        XlsReader xls;
        QVERIFY(xls.load(rawXls("hostiledate.xls", xlsStream(xf, cells))));
        QVERIFY(xls.selectSheet(0));
        QVERIFY(!xls.cell(0, 0).isValid());
        QVERIFY(!xls.cell(1, 0).isValid());

        // 17 significant digits are enough for any double to come back unchanged from its text.
        // NaN is spelt out because QString::number writes it in lower case.
        const QString text = std::isnan(serial) ? QString("NaN") : QString::number(serial, 'g', 17);
        const QString file = handMadeXlsx(
            "hostiledate.xlsx",
            QString("<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>%1</v></c><c r=\"B1\"><v>5</v></c></row></sheetData></worksheet>")
                .arg(text),
            0,
            "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>");
        // The cell A1 uses format index 1, the second of the two, which is the date format, and B1
        // uses the first by default. That B1 still reads as 5 shows that a bad date costs only its
        // own cell.
        QVERIFY(!file.isEmpty());
        XlsxReader xlsx;
        QVERIFY2(xlsx.load(file), qPrintable(xlsx.errorText()));
        QVERIFY(!xlsx.cell(0, 0).isValid());
        QCOMPARE(xlsx.cell(0, 1), QVariant(5.0));
    }

    // Row numbers at and past the ends of int: read or refused, never an
    // overflow.
    void xlsxRowNumbers_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("loads");
        // A cell with a reference is placed by that reference, whatever number its row has. A cell
        // without one needs the row number, and the lowest int has no zero-based index, as taking
        // away 1 would overflow.
        QTest::newRow("lowest int, cell with reference")
            << "<row r=\"-2147483648\"><c r=\"B2\"><v>7</v></c></row>" << true;
        QTest::newRow("lowest int, cell without reference")
            << "<row r=\"-2147483648\"><c><v>7</v></c></row>" << false;
        // A row without a number follows the row before it, so after the highest int the count
        // would overflow with the next row. Empty rows may run past the end; only a cell that has
        // to be placed there is refused.
        QTest::newRow("highest int, then rows without a number")
            << "<row r=\"2147483647\"/><row/><row/><row><c r=\"B2\"><v>7</v></c></row>" << true;
        QTest::newRow("highest int, then cells without reference")
            << "<row r=\"2147483647\"/><row/><row><c><v>7</v></c></row>" << false;
        // The last row has a number of its own and takes the count back into range, so the rows
        // before it must leave no lasting error.
        QTest::newRow("past a 64-bit number, then rows without a number")
            << "<row r=\"9223372036854775807\"/><row/><row/><row r=\"2\"><c r=\"B2\"><v>7</v></c></row>" << true;
        QTest::newRow("lowest 64-bit number, cell with reference")
            << "<row r=\"-9223372036854775808\"><c r=\"B2\"><v>7</v></c></row>" << true;
        QTest::newRow("lowest 64-bit number, cell without reference")
            << "<row r=\"-9223372036854775808\"><c><v>7</v></c></row>" << false;
    }
    void xlsxRowNumbers()
    {
        QFETCH(QString, rows);
        QFETCH(bool, loads);
        const QString file = handMadeXlsx(
            "rows.xlsx",
            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                rows + "</sheetData></worksheet>");
        QVERIFY(!file.isEmpty());
        XlsxReader reader;
        // Load is compared with the expected result and not just checked, since half of the rows
        // expect a refusal. The reason then has to be the cell's place and not broken XML.
        QCOMPARE(reader.load(file), loads);
        if (loads)
            QCOMPARE(reader.cell(1, 1), QVariant(7.0));
        else
            QCOMPARE(reader.errorText(), QString("cell outside the sheet"));
    }

    // Sheet entries that name one sheet share one walk of it; entries that
    // make the walks overlap are refused once they would walk the stream
    // more than twice over.
    void xlsSheetEntries_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("refusal"); // empty: read
        // With a step of 0 all entries point at one sheet, which can be walked once and shared.
        // With a step of 4, the size of a record without a body, each entry starts one record
        // further on and would need a walk of its own over nearly the same bytes.
        QTest::newRow("4,000 entries on one sheet") << 4000 << 0 << QString();
        QTest::newRow("400 entries one record apart") << 400 << 4 << QString("sheets overlap in the workbook stream");
        // One more than the limit of 10000. The entries all name one sheet, so the refusal comes
        // from their number and not from the work they cause.
        QTest::newRow("10,001 entries on one sheet")
            << 10001 << 0 << QString("the workbook has more than 10000 sheets");
    }
    void xlsSheetEntries()
    {
        QFETCH(int, entries);
        QFETCH(int, step);
        QFETCH(QString, refusal);
        // The number of entries is also the number of sheets expected: shared sheets still count
        // one by one, and the last of them must be selectable.
        loadHostile<XlsReader>(sheetEntriesXls(path("entries.xls"), entries, step), entries, refusal);
    }

    // Sheets that name one part (8 MiB of blanks between its rows) share
    // one read of it; parts that expand past the limit together are refused
    // before they are read.
    void xlsxSharedParts_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("refusal"); // empty: read
        QTest::newRow("50 sheets naming one part") << 50 << 1 << QString();
        QTest::newRow("200 sheets naming one part") << 200 << 1 << QString();
        // Nine parts of 8 MiB are 72 MiB together while each alone is small enough, so only the
        // sum can refuse them. The shift by 20 turns the limit from bytes into the MiB of the
        // message.
        QTest::newRow("9 sheets of a part each") << 9 << 9
                                                 << QString("the workbook's parts expand to more than %1 MiB")
                                                        .arg(ExcelReader::maxWorkbookSize >> 20);
    }
    void xlsxSharedParts()
    {
        QFETCH(int, entries);
        QFETCH(int, parts);
        QFETCH(QString, refusal);
        loadHostile<XlsxReader>(
            sharedPartsXlsx(path(QString("sharedparts%1-%2.xlsx").arg(entries).arg(parts)), entries, parts), entries,
            refusal);
    }

    // Hostile shapes of XLSX packages: each is read, or refused with its
    // reason when the reader meets it.
    void xlsxHostileShapes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QString>("refusal"); // empty: read
        const QString attributes("part xl/worksheets/sheet1.xml: an element has more than 256 attributes");
        // The sizes come in pairs around a limit: 20,000 and 200 attributes for a limit of 256,
        // later 100,000 and 60 levels for a limit of 64. The UTF-16 rows make sure that attributes
        // are also counted when each character takes two bytes.
        QTest::newRow("cell of 20,000 attributes") << "attributes" << 20000 << 1 << attributes;
        QTest::newRow("cell of 20,000 attributes, UTF-16") << "attributes utf16" << 20000 << 1 << attributes;
        QTest::newRow("cell of 200 attributes") << "attributes" << 200 << 1 << QString();
        QTest::newRow("cell of 200 attributes, UTF-16") << "attributes utf16" << 200 << 1 << QString();
        QTest::newRow("worksheet 100,000 deep")
            << "deep worksheet" << 100000 << 1
            << "part xl/worksheets/sheet1.xml: elements nested more than 64 deep";
        // At 60 levels the depth check lets the part through, and the XML parser is the one to
        // refuse it, in its own words. This shows that the limit does not strike too early.
        QTest::newRow("worksheet 60 deep") << "deep worksheet" << 60 << 1 << "Premature end of document.";
        QTest::newRow("shared strings 100,000 deep")
            << "deep shared strings" << 100000 << 1
            << "part xl/sharedStrings1.xml: elements nested more than 64 deep";
        QTest::newRow("100,000 sheet entries")
            << "sheets" << 100000 << 100000 << "the workbook has more than 10000 sheets";
        QTest::newRow("10,000 sheet entries") << "sheets" << 10000 << 10000 << QString();
        QTest::newRow("parts named by 5,000 relationships") << "relationships" << 5000 << 1 << QString();
        QTest::newRow("two shared strings parts")
            << "two shared strings parts" << 0 << 1 << "the workbook names more than one shared strings part";
        QTest::newRow("one cell past the limit")
            << "cells" << ExcelReader::maxCells + 1 << 1 << "too many cells";
        QTest::newRow("number format of 300,000 unclosed brackets") << "brackets" << 300000 << 1 << QString();
        QTest::newRow("15,810 namespace declarations around 100,000 elements")
            << "namespaces" << 100000 << 1 << QString();
        QTest::newRow("15,810 namespace declarations around 100,000 elements using them")
            << "prefixed namespaces" << 100000 << 1 << QString();
        QTest::newRow("row -9223372036854775808") << "row number" << 0 << 1 << QString();
    }
    void xlsxHostileShapes()
    {
        QFETCH(QString, shape);
        QFETCH(int, size);
        QFETCH(int, sheets);
        QFETCH(QString, refusal);
        const QString file = path("shape.xlsx");
        QString made;
        // The order of the tests matters little, but two of them match by the start or end of the
        // name, so that one branch serves the UTF-16 shapes and another both namespace shapes.
        if (shape.startsWith("attributes")) {
            made = manyAttributesXlsx(file, size, shape.endsWith("utf16"));
        } else if (shape == "deep worksheet") {
            made = deepWorksheetXlsx(file, size);
        } else if (shape == "deep shared strings") {
            made = deepSharedStringsXlsx(file, size);
        } else if (shape == "sheets") {
            made = manySheetsXlsx(file, size);
        } else if (shape == "relationships") {
            made = manyRelationshipsXlsx(file, size);
        } else if (shape == "cells") {
            made = manyCellsXlsx(file, size);
        } else if (shape == "brackets") {
            made = bracketFormatXlsx(file, size);
        } else if (shape.endsWith("namespaces")) {
            // 62 * 255 = 15,810 is the number of declarations in the names of the rows. Both
            // factors stay below the limits of 64 levels and 256 attributes, so the file is
            // allowed and has to be read in reasonable time.
            made = namespaceDeclarationsXlsx(file, 62, 255, size, false, shape.startsWith("prefixed"));
        } else if (shape == "row number") {
            made = rowNumberXlsx(file, "-9223372036854775808");
        } else {
            // Any shape not named above ends up here and gets two shared strings parts. A new
            // shape therefore needs a branch of its own, or it is tested with the wrong file.
            WorkbookParts parts;
            const QByteArray sst = QByteArray("<?xml version=\"1.0\"?><sst xmlns=\"") + spreadsheetNs +
                                   "\"><si><t>x</t></si></sst>";
            parts.sharedStrings = {sst, sst};
            made = parts.write(file);
        }
        loadHostile<XlsxReader>(made, sheets, refusal);
    }

    // A part is read in the encoding its bytes have (UTF-8 here), whatever
    // its declaration names, as its markup was checked.
    void xlsxEncodingDeclaration()
    {
        WorkbookParts parts;
        // The bytes stay UTF-8 and only the declaration is changed. A reader that believed the
        // declaration would take the two bytes of the ü for two characters and read a name one
        // character too long.
        parts.worksheets = {
            QByteArray(
                worksheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Zürich</t></is></c></row>"))
                .replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"")};
        XlsxReader reader;
        QVERIFY2(reader.load(parts.write(path("declared.xlsx"))), qPrintable(reader.errorText()));
        QCOMPARE(reader.cell(0, 0), QVariant(QString("Zürich")));
    }

    // Parts whose elements carry a prefix bound to the spreadsheet's namespace
    // are read; a sheet entry's namespace declaration named like its
    // relationship attribute is no relationship.
    void xlsxPrefixedParts()
    {
        WorkbookParts parts;
        parts.worksheets = {
            QByteArray("<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"") + spreadsheetNs +
            "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>Text</x:t>"
            "</x:is></x:c><x:c r=\"B1\"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>"};
        // The declaration ends in id, and its value looks like a relationship id. A reader that
        // goes by the part after the colon would take it for the sheet's relationship, here one
        // other than the sheet's own.
        parts.sheetAttributes = " xmlns:id=\"rIdW2\"";
        XlsxReader reader;
        QVERIFY2(reader.load(parts.write(path("prefixed.xlsx"))), qPrintable(reader.errorText()));
        QCOMPARE(reader.cell(0, 0), QVariant(QString("Text")));
        QCOMPARE(reader.cell(0, 1), QVariant(7.0));
    }

    // Markup of other namespaces within a workbook's parts: only elements of
    // the spreadsheet's namespace (and of the package's in its relationships)
    // count, together with what they hold, and a sheet entry names its part
    // by the id attribute of the relationships namespace, whatever prefixes
    // the namespaces are bound to. The markup goes into the part given: the
    // sheet data ("rows", also of the strict form's namespaces with "strict"),
    // the shared strings and the styles (A1 refers to the first string, or
    // to the first cell format), the first sheet entry's attributes, the
    // sheet list or the workbook's relationships.
    void xlsxForeignMarkup_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("markup");
        QTest::addColumn<QVariantMap>("cells"); // "A1" of the first sheet, "S2!A1" of the sheet S2
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QString>("refusal"); // empty: read
        const QByteArray main = spreadsheetNs, rel = relationshipsNs;
        const QByteArray a1 = "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>";
        const QVariant none;
        // Fills in the usual case, one sheet S1 and no refusal, so that the rows below state only
        // what differs. An invalid value in the map means that no cell may be found at that place.
        auto row = [&](const char *name, const char *part, const QByteArray &markup, const QVariantMap &cells,
                       const QStringList &sheets = {"S1"}, const QString &refusal = QString()) {
            QTest::newRow(name) << QString(part) << markup << cells << sheets << refusal;
        };
        row("foreign cell", "rows",
            "<row r=\"1\"><c r=\"A1\"><v>7</v></c><o:c xmlns:o=\"urn:foreign\" "
            "r=\"B1\"><o:v>99</o:v></o:c></row>",
            {{"A1", 7.0}, {"B1", none}});
        row("foreign value after the value", "rows",
            "<row r=\"1\"><c r=\"A1\"><v>7</v><o:v xmlns:o=\"urn:foreign\">98</o:v></c></row>",
            {{"A1", 7.0}});
        row("foreign default namespace", "rows",
            a1 + "<row xmlns=\"urn:foreign\" r=\"2\"><c r=\"A2\"><v>5</v></c></row>",
            {{"A1", 7.0}, {"A2", none}});
        row("default namespace taken back", "rows",
            a1 + "<row xmlns=\"\" r=\"2\"><c r=\"A2\"><v>5</v></c></row>", {{"A1", 7.0}, {"A2", none}});
        row("undeclared prefix", "rows", a1 + "<u:row r=\"2\"><u:c r=\"A2\"><u:v>5</u:v></u:c></u:row>",
            {{"A1", 7.0}, {"A2", none}});
        // The prefix means the foreign namespace only inside the cell B1. When that element
        // closes, the outer binding has to come back, or the cell C1 after it would be lost.
        row("prefix rebound in a nested scope", "rows",
            "<x:row xmlns:x=\"" + main +
                "\" r=\"1\"><x:c r=\"A1\"><x:v>7</x:v></x:c><x:c xmlns:x=\"urn:foreign\" "
                "r=\"B1\"><x:v>99</x:v>"
                "</x:c><x:c r=\"C1\"><x:v>3</x:v></x:c></x:row>",
            {{"A1", 7.0}, {"B1", none}, {"C1", 3.0}});
        // The inner row is in the spreadsheet's namespace, as the default namespace still applies
        // to it. It must be left out all the same, because the element around it is foreign.
        row("spreadsheet markup inside a foreign element", "rows",
            a1 + "<o:group xmlns:o=\"urn:foreign\"><row r=\"2\"><c r=\"A2\"><v>5</v></c></row></o:group>",
            {{"A1", 7.0}, {"A2", none}});
        row("foreign run of an inline string", "rows",
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>An</t></r><o:r "
            "xmlns:o=\"urn:foreign\"><o:t>EVIL"
            "</o:t></o:r><r><t>na</t></r></is></c></row>",
            {{"A1", "Anna"}});
        row("strict namespaces", "strict",
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Anna</t></is></c></row>", {{"A1", "Anna"}});
        row("foreign text of a shared string", "strings",
            "<si><t>Anna</t><o:t xmlns:o=\"urn:foreign\">EVIL</o:t></si>", {{"A1", "Anna"}});
        // Strings are referred to by position. If the foreign item were counted, index 0 would be
        // EVIL and every later string would move by one.
        row("foreign string item", "strings",
            "<o:si xmlns:o=\"urn:foreign\"><t>EVIL</t></o:si><si><t>Anna</t></si>", {{"A1", "Anna"}});
        row("foreign number format", "styles",
            "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.00\"/><o:numFmt xmlns:o=\"urn:foreign\" "
            "numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts><cellXfs><xf numFmtId=\"164\"/></cellXfs>",
            {{"A1", 36526.0}});
        // Formats are also referred to by position. Counting the foreign one would give A1 the
        // date format 14, and 36526 would read as 1 January 2000 and not as a number.
        row("foreign cell format", "styles",
            "<cellXfs><o:xf xmlns:o=\"urn:foreign\" numFmtId=\"14\"/><xf numFmtId=\"0\"/></cellXfs>",
            {{"A1", 36526.0}});
        row("id of no namespace after r:id", "entry", " id=\"rIdW2\"", {{"A1", 7.0}});
        row("foreign id after r:id", "entry", " o:id=\"rIdW2\" xmlns:o=\"urn:foreign\"", {{"A1", 7.0}});
        // With r bound elsewhere, the entry's r:id no longer names a relationship. The workbook
        // still loads and lists S1, but the sheet has no part and so no cells.
        row("prefix r bound to a foreign namespace", "entry", " xmlns:r=\"urn:foreign\"", {{"A1", none}});
        // Both attributes are in the relationships namespace under different prefixes, which XML
        // does not allow on one element. The file is refused, so the lists of cells and sheets
        // stay empty and are not looked at.
        row("two relationship ids", "entry", " q:id=\"rIdW1\" xmlns:q=\"" + rel + "\"", {}, {},
            "a sheet entry names two relationships");
        row("foreign sheet entry", "sheets",
            "<o:sheet xmlns:o=\"urn:foreign\" name=\"Evil\" sheetId=\"2\" r:id=\"rIdW1\"/>", {{"A1", 7.0}});
        row("relationship id under another prefix", "sheets",
            "<sheet name=\"S2\" sheetId=\"2\" q:id=\"rIdW1\" xmlns:q=\"" + rel + "\"/>", {{"S2!A1", 7.0}},
            {"S1", "S2"});
        row("foreign relationship", "relationships",
            "<o:Relationship xmlns:o=\"urn:foreign\" Id=\"rIdW1\" Type=\"" + rel +
                "/worksheet\" Target=\"worksheets/none.xml\"/>",
            {{"A1", 7.0}});
    }
    void xlsxForeignMarkup()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, markup);
        QFETCH(QVariantMap, cells);
        QFETCH(QStringList, sheets);
        QFETCH(QString, refusal);
        WorkbookParts parts;
        const QByteArray sst = QByteArray("<sst xmlns=\"") + spreadsheetNs + "\">";
        const QByteArray styleSheet = QByteArray("<styleSheet xmlns=\"") + spreadsheetNs + "\">";
        if (part == "rows") {
            parts.worksheets = {worksheetXml(markup)};
        } else if (part == "strict") {
            // The namespace is swapped after the worksheet is built, so only this part changes
            // here. The other parts of the package follow through the strict setting on the next
            // line.
            parts.worksheets = {worksheetXml(markup).replace(spreadsheetNs, strictSpreadsheetNs)};
            parts.strict = true;
        } else if (part == "strings") {
            parts.worksheets = {worksheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")};
            parts.sharedStrings = {sst + markup + "</sst>"};
        } else if (part == "styles") {
            // The value 36526 is a valid day, so a foreign format that was wrongly used would show
            // as a date and not go unnoticed.
            parts.worksheets = {worksheetXml("<row r=\"1\"><c r=\"A1\" s=\"0\"><v>36526</v></c></row>")};
            parts.styles = styleSheet + markup + "</styleSheet>";
        } else if (part == "entry") {
            parts.sheetAttributes = markup;
        } else if (part == "sheets") {
            parts.moreEntries = markup;
        } else {
            parts.moreRelationships = markup;
        }
        XlsxReader reader;
        const bool loaded = reader.load(parts.write(path("foreign.xlsx")));
        // The error text is compared before the result of loading, so that a failure prints the
        // reader's reason and not just true against false.
        QCOMPARE(reader.errorText(), refusal);
        QCOMPARE(loaded, refusal.isEmpty());
        if (!loaded)
            return;
        QCOMPARE(reader.sheetNames(), sheets);
        for (auto c = cells.cbegin(); c != cells.cend(); ++c) {
            // A key with an exclamation mark splits into sheet and cell, so S2!A1 gives S2 and A1.
            // A plain A1 gives one piece and belongs to the first sheet, which is why a row that
            // loads must list at least one.
            const QStringList where = c.key().split('!');
            reader.selectSheet(where.size() > 1 ? where.first() : sheets.first()); // false on no worksheet
            const QString ref = where.last();
            // Takes one letter for the column and the rest for the row: B1 becomes row 1 - 1 = 0
            // and column 1. Keys past column Z would need more than this.
            QCOMPARE(reader.cell(ref.mid(1).toInt() - 1, ref.at(0).unicode() - 'A'), c.value());
        }
    }

    // A cell reference is ASCII letters and then digits: a letter or digit
    // of another script names no column or row, and the cell is refused as
    // outside the sheet, as are other characters.
    void xlsxCellReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("row"); // where 7 is read
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("refusal"); // empty: read
        const QString outside("cell outside the sheet");
        QTest::newRow("B2") << "B2" << 1 << 1 << QString();
        QTest::newRow("lower case b2") << "b2" << 1 << 1 << QString();
        // The sheet has 16384 columns and 1048576 rows, and XFD is 24 * 676 + 6 * 26 + 4 = 16384.
        // Counted from 0 the last cell is at 1048575 and 16383; XFE in the next row is one column
        // too far.
        QTest::newRow("last cell") << "XFD1048576" << 1048575 << 16383 << QString();
        QTest::newRow("past the last column") << "XFE1" << 0 << 0 << outside;
        QTest::newRow("four letters") << "AAAA1" << 0 << 0 << "bad cell reference";
        QTest::newRow("row 0") << "A0" << 0 << 0 << "bad cell reference";
        QTest::newRow("dotless i") << QString::fromUtf8("ı1") << 0 << 0 << outside;
        QTest::newRow("long s") << QString::fromUtf8("ſ2") << 0 << 0 << outside;
        QTest::newRow("feminine ordinal") << QString::fromUtf8("ª1") << 0 << 0 << outside;
        QTest::newRow("fullwidth A") << QString::fromUtf8("Ａ1") << 0 << 0 << outside;
        QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("A١") << 0 << 0 << outside;
        QTest::newRow("sign") << "A+1" << 0 << 0 << outside;
        QTest::newRow("blank") << "A 1" << 0 << 0 << outside;
    }
    void xlsxCellReferences()
    {
        QFETCH(QString, reference);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, refusal);
        WorkbookParts parts;
        // The row has no number, so the place of the cell comes from its reference alone. The text
        // goes in as UTF-8 to keep the letters of other scripts intact.
        parts.worksheets = {worksheetXml("<row><c r=\"" + reference.toUtf8() + "\"><v>7</v></c></row>")};
        XlsxReader reader;
        const bool loaded = reader.load(parts.write(path("reference.xlsx")));
        QCOMPARE(reader.errorText(), refusal);
        QCOMPARE(loaded, refusal.isEmpty());
        if (loaded)
            QCOMPARE(reader.cell(row, column), QVariant(7.0));
    }

    // Entries of one name that name different parts: a sheet chosen by its
    // position is the one at that position; chosen by name, the first.
    void xlsxSheetsOfOneName()
    {
        WorkbookParts parts;
        // The first sheet has 3 in its second row for the last check of this test: with cells
        // stored by row * 16384 + column, column 16384 of row 0 would be the same place as column
        // 0 of row 1 and give that 3.
        parts.worksheets = {
            worksheetXml(
                "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>3</v></c></row>"),
            worksheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")};
        parts.sheets = 2;
        parts.sheetNames = QStringList{"Daten", "Daten"};
        XlsxReader reader;
        QVERIFY2(reader.load(parts.write(path("onename.xlsx"))), qPrintable(reader.errorText()));
        // The second sheet is chosen before the first, and again before the choice by name, so
        // each check needs a real change of sheet. A lookup by name behind the position would give
        // 1 here and not 2.
        QVERIFY(reader.selectSheet(1));
        QCOMPARE(reader.cell(0, 0), QVariant(2.0));
        QVERIFY(reader.selectSheet(0));
        QCOMPARE(reader.cell(0, 0), QVariant(1.0));
        QVERIFY(reader.selectSheet(1));
        QVERIFY(reader.selectSheet(QString("Daten")));
        QCOMPARE(reader.cell(0, 0), QVariant(1.0));
        // Columns past the last of a sheet hold no cell, not one of the next row.
        QVERIFY(!reader.cell(0, 16384).isValid());
    }

    // One long format code used by many cell formats is looked at once.
    void xlsxLongFormatCode()
    {
        // The empty refusal asks for the file to be read, with the usual 7 in its first cell. A
        // reader that scanned the code anew for every format would still pass, only far more
        // slowly.
        loadHostile<XlsxReader>(longFormatXlsx(path("longformat.xlsx"), 8000), 1, QString());
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the code that moc
// makes for it has to be included after the class, at the end.
TAVIX_TEST_MAIN_CORE(TestExcelReader)
#include "tst_excelreader.moc"
