/*
 * Writes small workbooks through the ExcelWriter interface and reads them back with independent
 * readers: openpyxl for XLSX, xlrd and FreeXL for XLS, plus the raw XML from the zip package where
 * page settings are concerned. The Python scripts print one JSON object per workbook, which the
 * C++ side compares cell by cell, keyed by sheet and position. Page set-up is checked through the
 * log and through the printable width that relative column widths depend on. A writer also writes
 * its file on destruction, so the tests control its lifetime with scopes or an explicit delete
 * before they read the result.
 */
#include "excelwriter.h"
#include "hostilenames.h"
#include "logcapture.h"
#include "testenv.h"
#include "workbookoracle.h"
#include "xlswriter.h"
#include "xlsxwriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <freexl.h>
#include <memory>
#include <zip.h>

// The workbook writers: factory, paper choice, and XLSX and XLS files read
// back by openpyxl, xlrd and FreeXL.
class TestExcelWriter : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests, each of which uses file names of its own in it. QTemporaryDir deletes
    // the directory with its contents when the test object goes.
    QTemporaryDir m_dir;

    // Only composes the name and creates no file, which create() relies on when it checks that the
    // path does not exist yet.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Returns an empty array when the archive does not open or has no such entry, so a caller's
    // contains() check fails instead of the helper stopping the test.
    static QByteArray zipEntry(const QString &file, const char *entry)
    {
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
        if (!archive)
            return QByteArray();
        QByteArray data;
        zip_stat_t st;
        // st.size is the size after decompression, so the buffer takes the whole inflated entry in
        // a single read.
        if (zip_stat(archive, entry, 0, &st) == 0) {
            data.resize(int(st.size));
            zip_file_t *f = zip_fopen(archive, entry, 0);
            if (f) {
                zip_fread(f, data.data(), st.size);
                zip_fclose(f);
            }
        }
        zip_close(archive);
        return data;
    }

    // A file that cannot be opened reads as empty. Two failed reads would therefore compare equal,
    // which is why xlsxPackage() first checks that the content it keeps is not empty.
    static QByteArray readAll(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // The kind names the writer class expected for the suffix; an empty kind expects neither of
    // the two. The upper-case row shows that the suffix is matched without regard to case.
    void create_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("upper-case xlsx") << "liste.XLSX" << "xlsx";
        QTest::newRow("xls") << "liste.xls" << "xls";
        QTest::newRow("csv") << "liste.csv" << "";
        QTest::newRow("no suffix") << "liste" << "";
    }
    void create()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // create() may give a null pointer for the rows without a kind. A dynamic_cast of null is
        // null again, so both comparisons below hold for these rows without a branch.
        std::unique_ptr<ExcelWriter> writer(ExcelWriter::create(path(name)));
        QCOMPARE(dynamic_cast<XlsxWriter *>(writer.get()) != nullptr, kind == "xlsx");
        QCOMPARE(dynamic_cast<XlsWriter *>(writer.get()) != nullptr, kind == "xls");
        QVERIFY(!QFile::exists(path(name))); // creating writes nothing
        if (writer)
            writer->fileName(); // keep the name; the destructor writes the file
    }

    // Sizes are in inches. The setup column is the complete log line expected from setupPage(),
    // empty when it must not be called at all; the choice column is a part of the line that names
    // the paper, empty when no such line may appear. The size number is the writer's own: A4 is 4
    // here, while the same paper reaches the XLSX file as paperSize 9 in xlsxPackage().
    void fitPaper_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("choice");
        QTest::newRow("A4 portrait") << 8.27 << 11.69
                                     << "ExcelWriter::setupPage size=4 ori=1 margins: 0.50/0.50/0.50/0.50"
                                     << "size is: 4";
        QTest::newRow("A4 landscape") << 11.69 << 8.27
                                      << "ExcelWriter::setupPage size=4 ori=2 margins: 0.50/0.50/0.50/0.50"
                                      << "size is: 4";
        QTest::newRow("Letter") << 8.5 << 11.0
                                << "ExcelWriter::setupPage size=1 ori=1 margins: 0.50/0.50/0.50/0.50"
                                << "size is: 1";
        // 8 x 10 fits into Letter (8.5 x 11) as well as A4 (8.27 x 11.69). Picking the sheet with
        // the smaller area would give Letter, 93.5 against 96.7 square inches, so this row pins
        // the choice of A4.
        QTest::newRow("8 x 10 fits A4 best")
            << 8.0 << 10.0 << "ExcelWriter::setupPage size=4 ori=1 margins: 0.50/0.50/0.50/0.50"
            << "size could be: 4";
        // No paper in the table is large enough, so the page is set up as A4 portrait without a
        // line that reports a choice.
        QTest::newRow("larger than A3") << 20.0 << 30.0
                                        << "ExcelWriter::setupPage size=4 ori=1 margins: 0.50/0.50/0.50/0.50"
                                        << "";
        // A negative width must be turned away before setupPage() runs, so neither kind of log
        // line is expected.
        QTest::newRow("negative") << -1.0 << 11.0 << "" << "";
    }
    void fitPaper()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, setup);
        QFETCH(QString, choice);
        // The braces matter: with QString() in their place the line would declare a function
        // instead of a writer.
        XlsxWriter writer(QString{});
        // The log has to be captured before fitPaper() is called, because its lines are the only
        // result this test looks at.
        LogCapture log;
        writer.fitPaper(QSizeF(width, height), 0, 0, 0, 0);
        const QStringList setups = log.matching("ExcelWriter::setupPage");
        // Comparing whole lists also catches a second setupPage() call. The margins passed are 0
        // and 0.50 is expected, whereas xlsxPackage() passes 0.25 and finds 0.250 in the file: 0
        // asks for the default, it is not raised to a minimum.
        QCOMPARE(setups, setup.isEmpty() ? QStringList() : QStringList{setup});
        if (!choice.isEmpty())
            QVERIFY2(log.contains(choice), qPrintable(log.lines().join('\n')));
        // Checks the other direction too: a row without an expected choice fails if either kind of
        // choice line was logged.
        QCOMPARE(log.matching("size is:").size() + log.matching("size could be:").size() > 0,
                 !choice.isEmpty());
        // For the 8 x 10 row, the log must show that Letter was found to fit as well, so A4 won a
        // comparison and was not merely the first paper that was large enough.
        if (!choice.isEmpty() && choice.startsWith("size could"))
            QVERIFY(log.contains("8.00 / 10.00  fits in 8.50 / 11.00"));
    }

    // A relative width is a share of the printable width, so it is refused until a page set-up has
    // given a positive one. The two writers differ: the XLSX writer takes the paper passed to
    // fitPaper(), the XLS writer keeps to A4.
    void relativeWidths()
    {
        XlsxWriter xlsx(QString{});
        QVERIFY(!xlsx.setColumnWidthRel(0, 0.5)); // no page set-up yet
        xlsx.fitPaper(QSizeF(8.27, 11.69), 0, 0, 0, 0);
        // 7.25 plus two default margins of 0.5 gives 8.25, so the writer counts A4 as 8.25 inches
        // wide although 8.27 was passed.
        QCOMPARE(xlsx.printableWidth(), 7.25);
        QVERIFY(xlsx.setColumnWidthRel(0, 0.5));

        XlsWriter xls(QString{});
        // The XLS writer starts without a sheet and needs this call first, as xlsFile() shows; the
        // XLSX writer above took its column width without one.
        QVERIFY(xls.addSheet("a"));
        QVERIFY(!xls.setColumnWidthRel(0, 0.5));
        xls.fitPaper(QSizeF(11.0, 17.0), 1, 1, 1, 1); // always A4 with 0.75 inch margins
        // 8.25 less two margins of 0.75. Neither the 11 x 17 paper nor the margins of 1 inch have
        // an effect.
        QCOMPARE(xls.printableWidth(), 6.75);
        QCOMPARE(xls.printableHeight(), 11.71 - 1.5);
        xls.fitPaper(QSizeF(8.27, 11.69), 0, 0, 0, 0);
        QCOMPARE(xls.printableWidth(), 6.75);
        QVERIFY(!xls.save(QString())); // no name: nothing is written anywhere
        // Paper 0 with margins leaves the printable area negative: relative widths are ignored.
        xlsx.setupPage(0, 1, 0.5, 0.5, 0.5, 0.5);
        QVERIFY(!xlsx.setColumnWidthRel(0, 0.5));
    }

    // The page settings are checked in the raw XML and the cells through openpyxl. Positions
    // passed to the writer count from 0, row first, so writeCell(4, 1) is read back as B5.
    void xlsxPackage()
    {
        const QString file = path("export.xlsx");
        // A plain pointer, because the writer is deleted halfway through so that the file from
        // save() can be compared with the one its destructor writes.
        auto *writer = ExcelWriter::create(file);
        QVERIFY(writer);
        QVERIFY(writer->addSheet("Liste"));
        writer->fitPaper(QSizeF(8.27, 11.69), 0, 0, 0, 0);
        QVERIFY(writer->setColumnWidthRel(0, 0.5));
        QVERIFY(writer->setColumnWidth(3, 1.0));
        QVERIFY(writer->writeCell(0, 0, "Name"));
        QVERIFY(writer->writeCell(0, 1, 12.5));
        QVERIFY(writer->writeCell(0, 2, 7));
        QVERIFY(writer->writeCell(1, 0, ExcelFormula::value("=EXACT(E3,F3)")));
        ExcelCellFormat strong;
        strong.font.setWeight(QFont::Bold);
        strong.border = 2;
        strong.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        strong.background = QBrush(QColor("#ffff00"));
        strong.fontColour = QColor("#ff0000");
        // Row 2, column 0, one row and three columns: read back below as the range A3:C3.
        QVERIFY(writer->merge(2, 0, 1, 3, strong));
        QVERIFY(writer->writeCell(2, 0, "Merged")); // keeps the merge's format
        QVERIFY(writer->writeCell(3, 0, "plain"));  // a new cell takes the current format
        ExcelCellFormat big;
        big.font.setPointSize(14);
        big.wrap = false;
        big.border = 0;
        QVERIFY(writer->writeCell(4, 1, "Groß ✓", big));
        QVERIFY(!writer->addSheet("Liste")); // names are unique
        QVERIFY(writer->addSheet("Zwei"));
        // The margins alternate between horizontal and vertical: 1.0 comes back as left and right,
        // 0.25 as top and bottom. The swapped A4 sides give landscape on this sheet while the
        // first stays portrait.
        writer->fitPaper(QSizeF(11.69, 8.27), 1.0, 0.25, 1.0, 0.25);
        QVERIFY(writer->writeCell(0, 0, 1.25));
        QVERIFY(writer->save(file));
        // Kept before the delete, since the destructor overwrites the file. The two must agree
        // byte for byte, so anything that changes from one write to the next would show here.
        const QByteArray first = readAll(file);
        QVERIFY(!first.isEmpty());
        delete writer; // writes the file again
        QCOMPARE(readAll(file), first);

        const QByteArray sheet1 = zipEntry(file, "xl/worksheets/sheet1.xml");
        // The match spans both elements, so it also checks that pageSetup directly follows
        // pageMargins. 9 is the number of A4 in the XLSX format.
        QVERIFY2(sheet1.contains(
                     "<pageMargins left=\"0.500\" right=\"0.500\" top=\"0.500\" bottom=\"0.500\" "
                     "header=\"0.0\" footer=\"0.0\"/><pageSetup paperSize=\"9\" orientation=\"portrait\"/>"),
                 sheet1.constData());
        // A worksheet part may hold each of these elements once; a second set-up element beside
        // the right one would still pass the contains() check above.
        QCOMPARE(sheet1.count("<pageMargins"), 1);
        QCOMPARE(sheet1.count("<pageSetup"), 1);
        const QByteArray sheet2 = zipEntry(file, "xl/worksheets/sheet2.xml");
        QVERIFY2(sheet2.contains(
                     "<pageMargins left=\"1.000\" right=\"1.000\" top=\"0.250\" bottom=\"0.250\" "
                     "header=\"0.0\" footer=\"0.0\"/><pageSetup paperSize=\"9\" orientation=\"landscape\"/>"),
                 sheet2.constData());

        // Cells with neither value nor style are skipped. The fill is reported for solid fills
        // alone and the font colour only where openpyxl gives it as text, since a theme colour has
        // no RGB string; both are null otherwise. Widths are limited to columns with a custom
        // width.
        const QJsonObject book = WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}, "widths": {}, "merged": {}}
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            out["cells"][ws.title + "!" + c.coordinate] = {
                "value": c.value, "fmt": c.number_format, "bold": bool(c.font.b),
                "size": c.font.sz, "border": c.border.left.style, "wrap": bool(c.alignment.wrap_text),
                "h": c.alignment.horizontal, "v": c.alignment.vertical,
                "fill": c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None,
                "colour": c.font.color.rgb if c.font.color is not None and isinstance(c.font.color.rgb, str) else None}
    out["widths"][ws.title] = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    out["merged"][ws.title] = [str(r) for r in ws.merged_cells.ranges]
print(json.dumps(out))
)", {file}).object();
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Liste", "Zwei"}));
        const QJsonObject cells = book.value("cells").toObject();
        // An unknown reference gives an empty object. Its fields are undefined, not null, so the
        // isNull() checks further down cannot pass for a cell that was not written.
        auto cell = [&](const char *ref) { return cells.value(ref).toObject(); };
        QCOMPARE(cell("Liste!A1").value("value").toString(), QString("Name"));
        QCOMPARE(cell("Liste!A1").value("border").toString(), QString("thin"));
        QCOMPARE(cell("Liste!A1").value("v").toString(), QString("center"));
        QVERIFY(cell("Liste!A1").value("wrap").toBool());
        QCOMPARE(cell("Liste!B1").value("value").toDouble(), 12.5);
        // The number format follows from the type passed: a double gets two decimals, an int none.
        // XLSX formats end in a blank, unlike the XLS ones checked in xlsFile().
        QCOMPARE(cell("Liste!B1").value("fmt").toString(), QString("0.00 "));
        QCOMPARE(cell("Liste!C1").value("value").toDouble(), 7.0);
        QCOMPARE(cell("Liste!C1").value("fmt").toString(), QString("0 "));
        // The workbook is loaded without data_only, so openpyxl returns the formula's text with
        // its equals sign and not a stored result.
        QCOMPARE(cell("Liste!A2").value("value").toString(), QString("=EXACT(E3,F3)"));
        const QJsonObject merged = cell("Liste!A3");
        QCOMPARE(merged.value("value").toString(), QString("Merged"));
        QVERIFY(merged.value("bold").toBool());
        // A border of 2 comes back as medium, the default as thin and 0 as no border at all.
        QCOMPARE(merged.value("border").toString(), QString("medium"));
        QCOMPARE(merged.value("h").toString(), QString("center"));
        // The file stores colours with an alpha byte in front: ffff00 becomes FFFFFF00.
        QCOMPARE(merged.value("fill").toString(), QString("FFFFFF00"));
        QCOMPARE(merged.value("colour").toString(), QString("FFFF0000"));
        QCOMPARE(cell("Liste!A4").value("border").toString(), QString("thin"));
        QVERIFY(!cell("Liste!A4").value("bold").toBool());
        const QJsonObject groß = cell("Liste!B5");
        QCOMPARE(groß.value("value").toString(), QString("Groß ✓"));
        QCOMPARE(groß.value("size").toDouble(), 14.0);
        QVERIFY(groß.value("border").isNull());
        QVERIFY(!groß.value("wrap").toBool());
        QVERIFY(groß.value("h").isNull()); // without wrap always general
        QCOMPARE(book.value("merged").toObject().value("Liste").toArray(), QJsonArray({"A3:C3"}));
        const QJsonObject widths = book.value("widths").toObject().value("Liste").toObject();
        // Half of the printable 7.25 inches is 3.625 inches, and the writer puts 10.27 character
        // widths to the inch: 3.625 x 10.27 = 37.229. Column D, set to exactly 1 inch, shows the
        // factor itself.
        QVERIFY(qAbs(widths.value("A").toDouble() - 37.23) < 0.005);
        QVERIFY(qAbs(widths.value("D").toDouble() - 10.27) < 1e-9);
        QCOMPARE(cell("Zwei!A1").value("value").toDouble(), 1.25);
    }

    // Reads back exactly one sheet, so the first addSheet() must name the sheet the workbook
    // starts with instead of adding another.
    void xlsxFirstSheetIsRenamed()
    {
        const QString file = path("one.xlsx");
        {
            // No save() here: the end of this block destroys the writer, and that alone must
            // produce the file openpyxl reads next.
            XlsxWriter writer(file);
            QVERIFY(writer.addSheet("Fläche 1"));
            QVERIFY(writer.writeCell(0, 0, "x"));
            QVERIFY(!writer.writeCell(-1, 0, "x"));
        }
        const QJsonArray names = WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
print(json.dumps(openpyxl.load_workbook(sys.argv[1]).sheetnames))
)", {file}).array();
        QCOMPARE(names, QJsonArray({"Fläche 1"}));
        XlsxWriter unwritable(QString{});
        // The parent folder does not exist, so save() has to report failure.
        QVERIFY(!unwritable.save(path("missing/folder/x.xlsx")));
    }

    // Covers what the XLS writer stores as real formulas, the limits of the sheet and the formats.
    // The result is read by xlrd and then once more, cell by cell, by FreeXL, with xlrd's values
    // as the expectation.
    void xlsFile()
    {
        const QString file = path("Ergebnis_Ω.xls"); // written under exactly this name
        // 5004 characters; the last four show whether the end was lost.
        const QString longText = QString(5000, QChar(0x00E4)) + "Ende";
        {
            std::unique_ptr<ExcelWriter> writer(ExcelWriter::create(file));
            // Without a sheet there is nowhere to write, so both calls are refused.
            QVERIFY(!writer->writeCell(0, 0, "no sheet yet"));
            QVERIFY(!writer->merge(0, 0, 1, 2));
            QVERIFY(writer->addSheet("Fläche 1"));
            writer->fitPaper(QSizeF(8.27, 11.69), 0, 0, 0, 0);
            QVERIFY(writer->setColumnWidthRel(0, 0.5));
            QVERIFY(writer->writeCell(0, 0, "Name"));
            QVERIFY(writer->writeCell(0, 1, 3));
            QVERIFY(writer->writeCell(0, 2, 2.5));
            QVERIFY(writer->writeCell(1, 1, 4));
            QVERIFY(writer->writeCell(2, 1, 5.25));
            QVERIFY(writer->writeCell(5, 1, ExcelFormula::value("=sum(B2:B5)"))); // B5 does not exist yet
            // This formula and the two after it are beyond what the writer stores as formulas.
            // They end up as text cells holding the formula as written, and writeCell() still
            // returns true, so its result does not tell which of the two happened.
            QVERIFY(writer->writeCell(6, 1, ExcelFormula::value("=SUM(AA1:AB3)")));
            QVERIFY(writer->writeCell(7, 1, ExcelFormula::value("=MAX(B2:B5)")));
            QVERIFY(writer->writeCell(8, 1, ExcelFormula::value("=SUM(B2:B5)+1")));
            ExcelCellFormat bold;
            bold.font.setWeight(QFont::Bold);
            bold.border = 2;
            bold.alignment = Qt::AlignRight | Qt::AlignVCenter;
            QVERIFY(writer->writeCell(9, 0, "Fett", bold));
            ExcelCellFormat big;
            big.font.setPointSize(14);
            big.wrap = false;
            big.border = 0;
            big.alignment = Qt::AlignHCenter;
            QVERIFY(writer->writeCell(9, 1, "Fläche ✓ Ω", big));
            QVERIFY(writer->merge(10, 0, 1, 3, bold));
            QVERIFY(writer->writeCell(10, 0, longText));
            // Too large for a signed 32-bit integer, so it must reach the file as a number that
            // can hold it.
            QVERIFY(writer->writeCell(11, 0, quint64(4000000000ULL)));
            QVERIFY(writer->writeCell(12, 0, ExcelFormula::value("=EXACT(B1,B1)")));
            QVERIFY(writer->writeCell(12, 1, ExcelFormula::value("=exact(AA1,B2)"))); // AA1 is empty
            QVERIFY(writer->writeCell(12, 2, ExcelFormula::value("=EXACT(B1)")));
            // An XLS sheet has 65536 rows and 256 columns, so 255 is the last column index; both
            // calls lie outside.
            QVERIFY(!writer->writeCell(70000, 0, 1));
            QVERIFY(!writer->writeCell(0, 256, 1));
            QVERIFY(writer->addSheet("Zwei"));
            // These 400 different texts come to 9090 characters, more than the 8224 bytes a single
            // BIFF8 record can hold.
            for (int i = 0; i < 400; ++i)
                QVERIFY(writer->writeCell(i, 0, QString("Teilnehmerin Nummer %1").arg(i)));
            QVERIFY(writer->save(file));
        }
        QVERIFY(QFile::exists(file));

        // formatting_info is needed for the format indexes, merged ranges and column widths.
        // xlrd's cells carry only the stored results of formulas, so the formulas themselves come
        // from the helper put in front of the script.
        const QJsonObject book = WorkbookOracle::pythonJson(WorkbookOracle::xlsFormulasPython() + R"(
import json, sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = {"sheets": bk.sheet_names(), "cells": {}, "merged": {}, "widths": {}, "formulas": []}
for sh in bk.sheets():
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = bk.xf_list[cell.xf_index]
            font = bk.font_list[xf.font_index]
            out["cells"]["%s!%d,%d" % (sh.name, r, c)] = {
                "type": cell.ctype, "value": cell.value,
                "fmt": bk.format_map[xf.format_key].format_str,
                "bold": bool(font.bold), "height": font.height,
                "h": xf.alignment.hor_align, "v": xf.alignment.vert_align,
                "border": xf.border.top_line_style}
    out["merged"][sh.name] = [list(m) for m in sh.merged_cells]
    out["widths"][sh.name] = {str(k): v.width for k, v in sh.colinfo_map.items()}
out["formulas"] = xls_formulas(sys.argv[1], bk)
print(json.dumps(out))
)", {file}).object();
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Fläche 1", "Zwei"}));
        const QJsonObject cells = book.value("cells").toObject();
        auto cell = [&](const char *ref) { return cells.value(QString("Fläche 1!") + ref).toObject(); };
        QCOMPARE(cell("0,0").value("value").toString(), QString("Name"));
        QCOMPARE(cell("0,0").value("border").toInt(), 1);
        QCOMPARE(cell("0,0").value("v").toInt(), 3); // wrap gives vertical justify
        QCOMPARE(cell("0,1").value("value").toDouble(), 3.0);
        QCOMPARE(cell("0,1").value("fmt").toString(), QString("0"));
        QCOMPARE(cell("0,2").value("value").toDouble(), 2.5);
        QCOMPARE(cell("0,2").value("fmt").toString(), QString("0.00"));
        QCOMPARE(cell("4,1").value("value").toDouble(), 0.0); // corner created for the formula
        QCOMPARE(cell("4,1").value("fmt").toString(), QString("0.00"));
        // B2 holds 4, B3 holds 5.25, B4 is empty and B5 holds 0, which makes 9.25. The 3 in B1
        // lies outside the range.
        QCOMPARE(cell("5,1").value("value").toDouble(), 9.25); // cached sum of B2:B5
        // Exactly three formulas remain, listed as row, column and text. Those passed as sum and
        // exact in lower case come back in upper case.
        QCOMPARE(book.value("formulas").toArray(),
                 QJsonArray({QJsonArray({5, 1, "SUM(B2:B5)"}), QJsonArray({12, 0, "EXACT(B1,B1)"}),
                             QJsonArray({12, 1, "EXACT(AA1,B2)"})}));
        // A comparison is a formula cell with its truth value stored.
        QCOMPARE(cell("12,0").value("type").toInt(), 4);
        QCOMPARE(cell("12,0").value("value").toInt(), 1);
        QCOMPARE(cell("12,1").value("type").toInt(), 4);
        // AA1 is empty and B2 holds 4, so the comparison is stored as false.
        QCOMPARE(cell("12,1").value("value").toInt(), 0);
        QCOMPARE(cell("12,2").value("value").toString(), QString("=EXACT(B1)"));
        QCOMPARE(cell("6,1").value("value").toString(), QString("=SUM(AA1:AB3)"));
        QCOMPARE(cell("7,1").value("value").toString(), QString("=MAX(B2:B5)"));
        QCOMPARE(cell("8,1").value("value").toString(), QString("=SUM(B2:B5)+1"));
        QVERIFY(cell("9,0").value("bold").toBool());
        QCOMPARE(cell("9,0").value("border").toInt(), 2);
        QCOMPARE(cell("9,0").value("h").toInt(), 3); // right
        // xlrd gives font heights in twentieths of a point: 200 is the default 10 point, 280 below
        // is 14 point.
        QCOMPARE(cell("9,0").value("height").toInt(), 200);
        QCOMPARE(cell("9,1").value("value").toString(), QString("Fläche ✓ Ω"));
        QCOMPARE(cell("9,1").value("height").toInt(), 280);
        QCOMPARE(cell("9,1").value("h").toInt(), 2); // centre
        QCOMPARE(cell("9,1").value("v").toInt(), 0); // top
        QVERIFY(!cell("9,1").value("bold").toBool());
        QCOMPARE(cell("9,1").value("border").toInt(), 0);
        QCOMPARE(cell("10,0").value("value").toString(), longText);
        QCOMPARE(cell("11,0").value("value").toDouble(), 4e9);
        // xlrd's ranges exclude their end: rows 10 to 11 and columns 0 to 3 mean row 10, columns 0
        // to 2.
        QCOMPARE(book.value("merged").toObject().value("Fläche 1").toArray(),
                 QJsonArray({QJsonArray({10, 11, 0, 3})}));
        // Half of the printable 6.75 inches is 3.375 inches. XLS stores widths in 1/256 of a
        // character, so 9709 is about 37.9 characters.
        QCOMPARE(book.value("widths").toObject().value("Fläche 1").toObject().value("0").toInt(), 9709);
        for (int i = 0; i < 400; ++i)
            QCOMPARE(cells.value(QString("Zwei!%1,0").arg(i)).toObject().value("value").toString(),
                     QString("Teilnehmerin Nummer %1").arg(i));

        // FreeXL reads every cell back as well.
        const void *handle = nullptr;
        QCOMPARE(freexl_open(QFile::encodeName(file).constData(), &handle), FREEXL_OK);
        unsigned int sheets = 0;
        QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets), FREEXL_OK);
        QCOMPARE(sheets, 2u);
        int freexlCells = 0;
        int formulaCells = 0;
        for (unsigned short s = 0; s < 2; ++s) {
            const char *name = nullptr;
            QCOMPARE(freexl_get_worksheet_name(handle, s, &name), FREEXL_OK);
            const QString sheetName = QString::fromUtf8(name);
            QCOMPARE(freexl_select_active_worksheet(handle, s), FREEXL_OK);
            unsigned int rows = 0;
            unsigned short columns = 0;
            QCOMPARE(freexl_worksheet_dimensions(handle, &rows, &columns), FREEXL_OK);
            for (unsigned int r = 0; r < rows; ++r) {
                for (unsigned short c = 0; c < columns; ++c) {
                    FreeXL_CellValue value;
                    QCOMPARE(freexl_get_cell_value(handle, r, c, &value), FREEXL_OK);
                    const QJsonObject expected =
                        cells.value(QString("%1!%2,%3").arg(sheetName).arg(r).arg(c)).toObject();
                    // A null cell must be one of the three known formula cells or a position where
                    // xlrd found nothing either. In row 12 the limit is column 2, because the
                    // malformed EXACT there was stored as text.
                    if (value.type == FREEXL_CELL_NULL) {
                        // FreeXL gives no value for formula cells (xlrd checked these).
                        if (sheetName == "Fläche 1" && ((r == 5 && c == 1) || (r == 12 && c < 2))) {
                            ++formulaCells;
                            continue;
                        }
                        QVERIFY2(expected.isEmpty(), qPrintable(QString("%1!%2,%3").arg(sheetName).arg(r).arg(c)));
                        continue;
                    }
                    ++freexlCells;
                    // FreeXL tells integers from doubles while the JSON holds only doubles, so
                    // both are compared as double. Whatever is neither is compared as text.
                    if (value.type == FREEXL_CELL_INT)
                        QCOMPARE(double(value.value.int_value), expected.value("value").toDouble());
                    else if (value.type == FREEXL_CELL_DOUBLE)
                        QCOMPARE(value.value.double_value, expected.value("value").toDouble());
                    else
                        QCOMPARE(QString::fromUtf8(value.value.text_value),
                                 expected.value("value").toString());
                }
            }
        }
        freexl_close(handle);
        QCOMPARE(formulaCells, 3);
        // The loop sees only cells within FreeXL's dimensions. The totals must match as well, or
        // cells beyond those dimensions would go unnoticed.
        QCOMPARE(freexlCells, cells.size() - formulaCells);
    }
    void hostileTextStaysText_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
    }
    void hostileTextStaysText()
    {
        // Text is text whatever it starts with; only a formula handed over
        // as one becomes a formula cell.
        QFETCH(QString, suffix);
        const QString file = path("hostile." + suffix);
        const QStringList names = hostileNames();
        {
            std::unique_ptr<ExcelWriter> writer(ExcelWriter::create(file));
            QVERIFY(writer->addSheet("Liste"));
            for (int i = 0; i < names.size(); ++i)
                QVERIFY(writer->writeCell(i, 0, names.at(i)));
            // C1 and C2 feed the two formulas in column B. The names stay in column A, so the keys
            // of the three groups do not collide.
            QVERIFY(writer->writeCell(0, 2, 4));
            QVERIFY(writer->writeCell(1, 2, 5));
            QVERIFY(writer->writeCell(0, 1, ExcelFormula::value("=EXACT(C1,C1)")));
            QVERIFY(writer->writeCell(1, 1, ExcelFormula::value("=SUM(C1:C2)")));
            QVERIFY(writer->save(file));
        }
        // Each cell's type and value, and the formulas as [row, column, text].
        QJsonObject book;
        // Both scripts yield the same shape, but not the same cells: the XLSX one lists formula
        // cells under formulas alone, the XLS one also keeps their stored results under cells.
        if (suffix == "xlsx") {
            book = WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
out = {"cells": {}, "formulas": []}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        if c.data_type == "f":
            out["formulas"].append([c.row - 1, c.column - 1, c.value])
        else:
            out["cells"]["%d,%d" % (c.row - 1, c.column - 1)] = {"type": c.data_type, "value": c.value}
print(json.dumps(out))
)",
                                              {file})
                       .object();
        } else {
            book = WorkbookOracle::pythonJson(WorkbookOracle::xlsFormulasPython() + R"(
import json, sys, xlrd
bk = xlrd.open_workbook(sys.argv[1])
sh = bk.sheet_by_index(0)
out = {"cells": {}, "formulas": xls_formulas(sys.argv[1], bk)}
for r in range(sh.nrows):
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            out["cells"]["%d,%d" % (r, c)] = {"type": cell.ctype, "value": cell.value}
print(json.dumps(out))
)",
                                              {file})
                       .object();
            // FreeXL reads the names as the texts they are, and no other text.
            QStringList texts;
            QVERIFY(WorkbookOracle::freexlTexts(file, &texts));
            QCOMPARE(texts, names);
        }
        // Every name a text cell (type "s" in XLSX, 1 in XLS), as written;
        // the two formulas the only formula cells.
        const QJsonObject cells = book.value("cells").toObject();
        const QJsonValue textType = suffix == "xlsx" ? QJsonValue("s") : QJsonValue(1);
        for (int i = 0; i < names.size(); ++i) {
            const QJsonObject cell = cells.value(QString("%1,0").arg(i)).toObject();
            // Compared as a JSON value, not converted. A name taken for a formula in XLSX is
            // absent from cells, so its type is undefined and the check fails.
            QCOMPARE(cell.value("type"), textType);
            QCOMPARE(cell.value("value").toString(), names.at(i));
        }
        // openpyxl returns a formula with its equals sign, the XLS helper without it.
        const QString lead = suffix == "xlsx" ? "=" : "";
        QCOMPARE(book.value("formulas").toArray(), QJsonArray({QJsonArray({0, 1, lead + "EXACT(C1,C1)"}),
                                                               QJsonArray({1, 1, lead + "SUM(C1:C2)"})}));
    }
};

TAVIX_TEST_MAIN_CORE(TestExcelWriter)
#include "tst_excelwriter.moc"
