/*
 * Checks the CSV writer byte for byte, and the failure reports of the CSV, HTML and RTF writers.
 * The CSV tests build a QTextDocument with a cursor, write it into a temporary folder and compare
 * the whole file, so separators and line ends count as much as the text. The data functions supply
 * the cases for csvFields() and writeFailures(), which run once for each row.
 */
#include "docstestutil.h"
#include "logcapture.h"
#include "quoncsvwriter.h"
#include "quonhtmlwriter.h"
#include "quonrtfwriter.h"
#include "testenv.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include <QtTest>

// The CSV writer, and how every file writer reports a file it cannot write.
class TestDocFileWriters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { DocsTest::pinFont(); }
    void csvParagraphAndTable();
    void csvFields_data();
    void csvFields();
    void csvCellParagraphsAndSpans();
    void writeFailures_data();
    void writeFailures();

private:
    // Shared by the tests and removed with its files when the test object is destroyed. The rows
    // of csvFields() all write fields.csv here, so each depends on the writer replacing the old
    // content.
    QTemporaryDir dir;
};

void TestDocFileWriters::csvParagraphAndTable()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText("Title");
    QTextTable *table = cursor.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText("a");
    table->cellAt(0, 1).firstCursorPosition().insertText("b");
    table->cellAt(1, 0).firstCursorPosition().insertText("c");
    table->cellAt(1, 1).firstCursorPosition().insertText("d");
    const QString path = dir.filePath("plain.csv");
    QuonCsvWriter writer;
    QVERIFY(writer.write(path, &doc));
    // Every field ends with a semicolon, the last one of a row too. The title paragraph gives
    // "Title;", a blank line precedes the table, the rows give "a;b;" and "c;d;", and the closing
    // ";" is the empty paragraph that a QTextDocument keeps after a table.
    QCOMPARE(DocsTest::readAll(path), QByteArray("Title;\n\na;b;\nc;d;\n;\n"));
    // Written again: the file is truncated, not appended to.
    QVERIFY(writer.write(path, &doc));
    QCOMPARE(DocsTest::readAll(path), QByteArray("Title;\n\na;b;\nc;d;\n;\n"));
}

void TestDocFileWriters::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("formula");
    QTest::newRow("plain") << "Müller" << QByteArray("M\xc3\xbcller") << false;
    QTest::newRow("semicolon") << "RV Aach; Abt. 2" << QByteArray("\"RV Aach; Abt. 2\"") << false;
    // A quote inside the text is doubled, then the whole field is quoted: Der "Blitz" becomes "Der
    // ""Blitz""".
    QTest::newRow("quote") << "Der \"Blitz\"" << QByteArray("\"Der \"\"Blitz\"\"\"") << false;
    // The line separator is written as its three UTF-8 bytes, not as a newline, and it forces
    // quotes as a semicolon does.
    QTest::newRow("line break") << QString("oben") + docLineSeparator + "unten"
                                << QByteArray("\"oben\xe2\x80\xa8unten\"") << false;
    QTest::newRow("apostrophe and comma stay") << "O'Neil, Jr." << QByteArray("O'Neil, Jr.") << false;
    // Text that a spreadsheet program would run as a formula is shown as text.
    QTest::newRow("command") << "=cmd|' /C calc'!A0" << QByteArray("'=cmd|' /C calc'!A0") << false;
    QTest::newRow("sum") << "=SUM(A1:B2)" << QByteArray("'=SUM(A1:B2)") << false;
    QTest::newRow("plus") << "+1+1" << QByteArray("'+1+1") << false;
    QTest::newRow("at") << "@SUM(1)" << QByteArray("'@SUM(1)") << false;
    QTest::newRow("minus") << "-A1" << QByteArray("'-A1") << false;
    QTest::newRow("tab") << "\t=1+1" << QByteArray("'\t=1+1") << false;
    // The apostrophe belongs to the field's content, so it stands inside the quotes, directly
    // before the equals sign.
    QTest::newRow("formula with a semicolon") << "=SUM(1;2)" << QByteArray("\"'=SUM(1;2)\"") << false;
    QTest::newRow("equals later stays") << "A=B" << QByteArray("A=B") << false;
    // Numbers stay numbers.
    QTest::newRow("negative number") << "-2" << QByteArray("-2") << false;
    // A leading sign alone does not make a formula: "+2" is a number and stays, while "+1+1" above
    // is not one and gets the apostrophe.
    QTest::newRow("signed mark") << "+2" << QByteArray("+2") << false;
    QTest::newRow("decimal comma") << "-21,70" << QByteArray("-21,70") << false;
    // The program's own formula stays a formula.
    QTest::newRow("own formula") << "=EXACT(E4,G4)" << QByteArray("=EXACT(E4,G4)") << true;
}

void TestDocFileWriters::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QFETCH(bool, formula);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextTable *table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(text);
    // The mark on the cell tells the program's formula from typed text; without it the leading
    // equals sign would bring an apostrophe, as for "=SUM(A1:B2)".
    if (formula)
        QuonDocWriter::markFormulaCell(table->cellAt(0, 0));
    table->cellAt(0, 1).firstCursorPosition().insertText("x");
    const QString path = dir.filePath("fields.csv");
    QuonCsvWriter writer;
    QVERIFY(writer.write(path, &doc));
    // One name cannot shift the columns: the row still has two fields.
    QCOMPARE(DocsTest::readAll(path), ";\n\n" + field + ";x;\n;\n");
}

void TestDocFileWriters::csvCellParagraphsAndSpans()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextTable *table = cursor.insertTable(2, 2);
    // Joins both columns of the first row, so position (0, 1) is covered by cell (0, 0).
    table->mergeCells(0, 0, 1, 2);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    cell.insertText("eins");
    cell.insertBlock();
    cell.insertText("zwei");
    table->cellAt(1, 0).firstCursorPosition().insertText("c");
    table->cellAt(1, 1).firstCursorPosition().insertText("d");
    const QString path = dir.filePath("cells.csv");
    QuonCsvWriter writer;
    QVERIFY(writer.write(path, &doc));
    // Two paragraphs give two fields; the covered position gives none.
    QCOMPARE(DocsTest::readAll(path), QByteArray(";\n\neins;zwei;\nc;d;\n;\n"));
}

void TestDocFileWriters::writeFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    const QString missingFolder = dir.filePath("missing/folder/out");
    for (const QString kind : {"csv", "html", "rtf"}) {
        QTest::newRow(qPrintable(kind + " cannot open")) << kind << missingFolder + "." + kind;
        // /dev/full opens, but every write fails: a full disk.
        QTest::newRow(qPrintable(kind + " disk full")) << kind << "/dev/full";
    }
}

void TestDocFileWriters::writeFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QTextDocument doc;
    doc.setPlainText(QString("Zeile mit Text\n").repeated(200));
    // Has to exist before a writer runs, so that it catches the message checked at the end.
    LogCapture log;
    // Starts as true, so the check below passes only if write() itself returned false.
    bool ok = true;
    QString reason;
    if (kind == "csv") {
        QuonCsvWriter w;
        ok = w.write(path, &doc);
        reason = w.errorString();
    } else if (kind == "html") {
        QuonHtmlWriter w;
        ok = w.write(path, &doc);
        reason = w.errorString();
    } else {
        QuonRtfWriter w;
        ok = w.write(path, &doc, nullptr, QString());
        reason = w.errorString();
    }
    QVERIFY(!ok);
    QVERIFY(!reason.isEmpty());
    QVERIFY(log.contains("creting the document failed"));
}

TAVIX_TEST_MAIN(TestDocFileWriters)
#include "tst_docfilewriters.moc"
