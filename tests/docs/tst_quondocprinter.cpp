#include "docstestutil.h"
#include "quondocprinter.h"
#include "testenv.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QPrinter>
#include <QScreen>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include <QtTest>

namespace {

// A word of pdftotext -bbox: xMin, yMin, xMax, yMax and the text.
const QRegularExpression &bboxWord()
{
    static const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    return word;
}

} // namespace

class TestQuonDocPrinter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesFootersAndMargins();
    void footerText();
    void headerAndRepeatedTableHeader();
    void pageRange();
    void tableNotStartedAtPageEnd();
    void rowsKeptOnOnePage();
    void pagesAsKept_data();
    void pagesAsKept();
    void lineAfterTableKept();
    void imagesScaled_data();
    void imagesScaled();
    void nothingForNull();

private:
    // Prints on a high-resolution PDF printer (A4); from/to 0 print all pages.
    QString print(QTextDocument *doc, QTextDocument *header = nullptr, const QString &footer = QString(), int from = 0,
                  int to = 0);
    static int pageCount(const QString &pdf);
    static QString pageText(const QString &pdf, int page);
    static QTextDocument *lines(int count);
    // "n / N" in the text of a page (pdftotext drops the narrow blanks).
    static bool hasPageNumber(const QString &text, int page, int pages);
    QTemporaryDir dir;
    int fileNumber = 0;
};

void TestQuonDocPrinter::initTestCase()
{
    DocsTest::pinFont();
    QVERIFY(!QStandardPaths::findExecutable("pdftotext").isEmpty());
}

QString TestQuonDocPrinter::print(QTextDocument *doc, QTextDocument *header, const QString &footer, int from, int to)
{
    const QString path = dir.filePath(QString("print%1.pdf").arg(++fileNumber));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (from || to) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    QuonDocPrinter docPrinter;
    docPrinter.print(&printer, doc, header, footer);
    return path;
}

int TestQuonDocPrinter::pageCount(const QString &pdf)
{
    const QRegularExpression pages("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption);
    return pages.match(DocsTest::run("pdfinfo", {pdf})).captured(1).toInt();
}

QString TestQuonDocPrinter::pageText(const QString &pdf, int page)
{
    return DocsTest::run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

bool TestQuonDocPrinter::hasPageNumber(const QString &text, int page, int pages)
{
    return text.contains(QRegularExpression(QString("(^|\\s)%1 ?/ ?%2\\s").arg(page).arg(pages)));
}

QTextDocument *TestQuonDocPrinter::lines(int count)
{
    auto *doc = new QTextDocument;
    QStringList text;
    for (int i = 1; i <= count; ++i)
        text << QString("Zeile %1").arg(i);
    doc->setPlainText(text.join('\n'));
    return doc;
}

void TestQuonDocPrinter::pagesFootersAndMargins()
{
    // About 60 lines fit on a page: 150 lines are two and a half pages.
    QScopedPointer<QTextDocument> doc(lines(150));
    doc->setMetaInformation(QTextDocument::DocumentTitle, "Startliste <A&B>");
    const QString before = doc->toHtml();
    const QFont fontBefore = doc->defaultFont();
    const QSizeF sizeBefore = doc->pageSize();

    const QString pdf = print(doc.data());
    QCOMPARE(pageCount(pdf), 3);
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    for (int page = 1; page <= 3; ++page) {
        const QString text = pageText(pdf, page);
        QVERIFY2(hasPageNumber(text, page, 3), qPrintable(text));
        QVERIFY2(text.contains(today), qPrintable(text));
        // Without footer text the title is in the middle of the footer, as text.
        QVERIFY2(text.contains("Startliste <A&B>"), qPrintable(text));
    }
    QVERIFY(pageText(pdf, 1).contains("Zeile 1\n"));
    QVERIFY(pageText(pdf, 3).contains("Zeile 150"));

    // Every word lies inside 10 mm margins and is printed at its real size.
    const QString bbox = DocsTest::run("pdftotext", {"-bbox", pdf, "-"});
    int words = 0;
    for (auto it = bboxWord().globalMatch(bbox); it.hasNext(); ++words) {
        const QRegularExpressionMatch m = it.next();
        const double xMin = m.captured(1).toDouble(), yMin = m.captured(2).toDouble();
        const double xMax = m.captured(3).toDouble(), yMax = m.captured(4).toDouble();
        QVERIFY2(xMin >= 28.3 && yMin >= 28.3 && xMax <= 595.3 - 28.3 && yMax <= 841.9 - 28.3,
                 qPrintable(m.captured(0)));
        if (m.captured(5) == "Zeile")
            QVERIFY2(yMax - yMin > 8 && yMax - yMin < 16, qPrintable(m.captured(0)));
    }
    QVERIFY(words > 300);
    // The page number is painted as "n / N": three words.
    QVERIFY2(bbox.contains(QRegularExpression(">1</word>\\s*<word[^>]*>/</word>\\s*<word[^>]*>3</word>")),
             qPrintable(bbox.right(1000)));

    // The caller's document is not changed.
    QCOMPARE(doc->toHtml(), before);
    QCOMPARE(doc->defaultFont(), fontBefore);
    QCOMPARE(doc->pageSize(), sizeBefore);
}

void TestQuonDocPrinter::footerText()
{
    QScopedPointer<QTextDocument> doc(lines(5));
    doc->setMetaInformation(QTextDocument::DocumentTitle, "Titel");
    const QString pdf = print(doc.data(), nullptr, "Kreismeisterschaft <b>2026</b>\nHalle Nord");
    const QString text = pageText(pdf, 1);
    QVERIFY2(text.contains("Kreismeisterschaft <b>2026</b>"), qPrintable(text));
    QVERIFY2(text.contains("Halle Nord"), qPrintable(text));
    QVERIFY(!text.contains("Titel"));
    QVERIFY(hasPageNumber(text, 1, 1));
}

void TestQuonDocPrinter::headerAndRepeatedTableHeader()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText("Ergebnisliste");
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    QTextTable *table = cursor.insertTable(181, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText("Kopfzeile");
    table->cellAt(0, 1).firstCursorPosition().insertText("Punkte");
    for (int r = 1; r < 181; ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(QString("Starter %1").arg(r));
        table->cellAt(r, 1).firstCursorPosition().insertText(QString::number(r * 1.5, 'f', 2));
    }
    QTextDocument header;
    header.setHtml("<p align=\"center\"><b>Seitenkopf</b></p>");
    const QString headerBefore = header.toHtml();

    const QString pdf = print(&doc, &header);
    const int pages = pageCount(pdf);
    QVERIFY(pages >= 3);
    for (int page = 1; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        QVERIFY2(text.contains("Seitenkopf"), qPrintable(QString::number(page)));
        QVERIFY2(text.contains("Kopfzeile"), qPrintable(QString::number(page)));
        QVERIFY2(hasPageNumber(text, page, pages), qPrintable(text));
    }
    QVERIFY(pageText(pdf, pages).contains("Starter 180"));
    QCOMPARE(header.toHtml(), headerBefore);
}

void TestQuonDocPrinter::pageRange()
{
    QScopedPointer<QTextDocument> doc(lines(150));
    const QString pdf = print(doc.data(), nullptr, QString(), 2, 2);
    QCOMPARE(pageCount(pdf), 1);
    const QString text = pageText(pdf, 1);
    QVERIFY2(hasPageNumber(text, 2, 3), qPrintable(text));
    QVERIFY(!text.contains("Zeile 1\n"));
    QVERIFY(!text.contains("Zeile 150"));
}

void TestQuonDocPrinter::tableNotStartedAtPageEnd()
{
    // How many lines fill the first page.
    QScopedPointer<QTextDocument> probe(lines(150));
    const QString second = pageText(print(probe.data()), 2);
    const int firstOnPageTwo = QRegularExpression("Zeile (\\d+)").match(second).captured(1).toInt();
    QVERIFY(firstOnPageTwo > 40);

    // Fill the first page but for about two lines, then a table.
    QScopedPointer<QTextDocument> doc(lines(firstOnPageTwo - 3));
    QTextCursor cursor(doc.data());
    cursor.movePosition(QTextCursor::End);
    QTextTable *table = cursor.insertTable(10, 1);
    for (int r = 0; r < 10; ++r)
        table->cellAt(r, 0).firstCursorPosition().insertText(QString("Zelle %1").arg(r));
    const QString pdf = print(doc.data());
    QVERIFY(pageText(pdf, 1).contains(QString("Zeile %1").arg(firstOnPageTwo - 3)));
    QVERIFY2(!pageText(pdf, 1).contains("Zelle 0"), qPrintable(pageText(pdf, 1)));
    QVERIFY(pageText(pdf, 2).contains("Zelle 0"));
    QVERIFY(pageText(pdf, 2).contains("Zelle 9"));
}

void TestQuonDocPrinter::rowsKeptOnOnePage()
{
    // Several tables over several pages, rows of one to four lines: the rows
    // that would run over a page end start on the next page, whole.
    const int tables = 4;
    const int rows = 70;
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (int t = 0; t < tables; ++t) {
        cursor.insertText(QString("Tabelle %1").arg(t));
        QTextTable *table = cursor.insertTable(rows, 3);
        for (int r = 0; r < rows; ++r) {
            QStringList lines;
            for (int l = 0; l < r % 4 + 1; ++l)
                lines << QString("t%1r%2l%3").arg(t).arg(r, 2, 10, QChar('0')).arg(l);
            table->cellAt(r, 0).firstCursorPosition().insertText(QString::number(r + 1));
            table->cellAt(r, 1).firstCursorPosition().insertText(lines.join(QChar::LineSeparator));
            table->cellAt(r, 2).firstCursorPosition().insertText(QString("p%1").arg(r));
        }
        cursor.movePosition(QTextCursor::End);
    }
    const QString pdf = print(&doc);
    const int pages = pageCount(pdf);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));

    // The page each line of a row is printed on.
    QHash<QString, int> pageOfLine;
    for (int page = 1; page <= pages; ++page) {
        const QRegularExpression line("t\\d+r\\d+l\\d+");
        for (auto it = line.globalMatch(pageText(pdf, page)); it.hasNext();) {
            const QString found = it.next().captured();
            QVERIFY2(!pageOfLine.contains(found), qPrintable(found));
            pageOfLine.insert(found, page);
        }
    }
    int rowsOnLaterPages = 0;
    for (int t = 0; t < tables; ++t) {
        for (int r = 0; r < rows; ++r) {
            const QString row = QString("t%1r%2").arg(t).arg(r, 2, 10, QChar('0'));
            const int page = pageOfLine.value(row + "l0");
            QVERIFY2(page > 0, qPrintable(row));
            for (int l = 1; l < r % 4 + 1; ++l)
                QVERIFY2(pageOfLine.value(row + QString("l%1").arg(l)) == page, qPrintable(row));
            if (r > 0 && page > pageOfLine.value(QString("t%1r%2l0").arg(t).arg(r - 1, 2, 10, QChar('0'))))
                ++rowsOnLaterPages;
        }
    }
    // Rows of several tables begin pages.
    QVERIFY2(rowsOnLaterPages >= 3, qPrintable(QString::number(rowsOnLaterPages)));
}

namespace {

// Paragraphs "Zeile 1" ... of the HTML fixtures.
QString paragraphs(int count)
{
    QString html;
    for (int i = 1; i <= count; ++i)
        html += QString("<p>Zeile %1</p>").arg(i);
    return html;
}

// A table of three columns under a heading row; the second cell of a row
// holds `height` lines down to one, the first cell of the first row the
// given attributes.
QString table(const QString &name, int rows, int height, const QString &firstCell = QString(), bool heading = true)
{
    QString html = "<table width=\"100%\" border=\"1\">";
    if (heading)
        html += QString("<tr><th colspan=\"3\">%1</th></tr>").arg(name);
    for (int r = 0; r < rows; ++r) {
        QStringList lines;
        for (int l = 0; l < height - r % height; ++l)
            lines << QString("%1r%2l%3").arg(name).arg(r).arg(l);
        html += QString("<tr><td%1>%2</td><td>%3</td><td align=\"right\">%4</td></tr>")
                    .arg(r == 0 ? firstCell : QString())
                    .arg(r + 1)
                    .arg(lines.join("<br>"))
                    .arg(r * 7);
    }
    return html + "</table>";
}

} // namespace

void TestQuonDocPrinter::pagesAsKept_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("file");
    QTest::newRow("tables one after another")
        << table("a", 90, 3) + "<br>" + table("b", 60, 2) + "<br>" + table("c", 40, 4) + "<p>Ende</p>" << "tables.txt";
    // About 64 paragraphs fill a page.
    QTest::newRow("table at the end of a page") << paragraphs(60) + table("a", 40, 2) << "page-end.txt";
    QTest::newRow("small table at the end of a page") << paragraphs(59) + table("a", 1, 1) + paragraphs(3)
                                                      << "page-end-small.txt";
    QTest::newRow("first row over the page end") << paragraphs(51) + table("a", 20, 16) << "first-row.txt";
    QTest::newRow("first cell centred")
        << paragraphs(37) + table("a", 20, 30, " valign=\"middle\" style=\"padding: 20px\"", false)
        << "first-cell.txt";
    QTest::newRow("table in a table")
        << paragraphs(20) + "<table border=\"1\"><tr><td>aussen</td><td>" + table("i", 80, 3) + "</td></tr></table>"
        << "nested.txt";
}

void TestQuonDocPrinter::pagesAsKept()
{
    // Where the page breaks fall, kept as the printer has always put them.
    QFETCH(QString, html);
    QFETCH(QString, file);
    QTextDocument doc;
    doc.setHtml(html);
    DocsTest::compareExpected("tests/docs/expected", file, DocsTest::pdfLayoutText(print(&doc)));
}

void TestQuonDocPrinter::lineAfterTableKept()
{
    // The line break after a table keeps the next table one line below it,
    // also when the first table ran over pages and had rows moved on.
    const auto gap = [this](int rows) {
        QTextDocument doc;
        doc.setHtml(table("a", rows, 4) + "<br>" + table("b", 2, 1));
        const QString words = DocsTest::run("pdftotext", {"-bbox", print(&doc), "-"});
        // The last line of the first table's rows before the heading of the second.
        double lastRowBottom = -1;
        for (auto it = bboxWord().globalMatch(words); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            if (found.captured(5).startsWith("ar"))
                lastRowBottom = found.captured(4).toDouble();
            else if (found.captured(5) == "b" && lastRowBottom >= 0)
                return found.captured(2).toDouble() - lastRowBottom;
        }
        return -1.0;
    };
    const double onOnePage = gap(4);
    QVERIFY(onOnePage > 0);
    // 100 rows run over pages, rows moved on to the next page.
    QCOMPARE(gap(100), onOnePage);
}

void TestQuonDocPrinter::imagesScaled_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<double>("density");
    // A picture of 300 x 200 pixels is printed as large as on the screen: its
    // density in the PDF is the screen's resolution times the given factor.
    QTest::newRow("natural size") << "" << 1.0;
    QTest::newRow("height given") << " height=\"100\"" << 2.0;
    QTest::newRow("width given") << " width=\"600\"" << 0.5;
}

void TestQuonDocPrinter::imagesScaled()
{
    QFETCH(QString, attributes);
    QFETCH(double, density);
    const int ppi = qRound(density * QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(dir.filePath("bild.png")));
    QTextDocument doc;
    doc.setBaseUrl(QUrl::fromLocalFile(dir.path() + "/"));
    doc.setHtml(QString("<p>Bild <img src=\"bild.png\"%1></p>").arg(attributes));
    const QString pdf = print(&doc);
    const QString list = DocsTest::run("pdfimages", {"-list", pdf});
    const QStringList rows = list.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(rows.size() >= 3, qPrintable(list));
    const QStringList columns = rows.at(2).simplified().split(' ');
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    QCOMPARE(columns.at(3), QString("300"));
    QCOMPARE(columns.at(4), QString("200"));
    QVERIFY2(qAbs(columns.at(12).toInt() - ppi) <= 1, qPrintable(list));
}

void TestQuonDocPrinter::nothingForNull()
{
    QuonDocPrinter docPrinter;
    docPrinter.print(nullptr, nullptr, nullptr, QString());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.filePath("null.pdf");
    printer.setOutputFileName(path);
    docPrinter.print(&printer, nullptr, nullptr, QString());
    QVERIFY(!QFile::exists(path));
}

TAVIX_TEST_MAIN(TestQuonDocPrinter)
#include "tst_quondocprinter.moc"
