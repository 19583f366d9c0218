/*
 * Checks the HTML that QuonHtmlWriter makes from a QTextDocument against exact expected strings.
 * Most tests build a document from HTML or with a cursor and hand it to body(), which writes a
 * file into the shared temporary directory, reads it back and cuts out the part between the body
 * tags. The data-driven slots run once per row and take input and expected output from the _data
 * slot of the same name. Tests that need the page head, the return value or a device call the
 * writer directly.
 */
#include "docstestutil.h"
#include "quonhtmlwriter.h"
#include "testenv.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

// QtTest runs the private slots as tests, with initTestCase and the _data slots treated specially,
// so the helper body() is declared in a plain private section.
class TestQuonHtmlWriter : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once before the other tests. New documents take over the application font,
    // and the rows with size tags depend on it, so it has to be set before any document is built.
    void initTestCase() { DocsTest::pinFont(); }
    void oneParagraphDocument();
    void inlineMarkup_data();
    void inlineMarkup();
    void paragraphs_data();
    void paragraphs();
    void tables_data();
    void tables();
    void lists();
    void images();
    void links_data();
    void links();
    void externalDevice();
    void noSizeTagsForPixelFonts();
    void sizeTagsFollowTheDocumentFont_data();
    void sizeTagsFollowTheDocumentFont();

private:
    // The body between "<body>\n" and "\n</body></html>".
    QString body(QTextDocument &doc);
    // Deleted together with the test object. links_data() and links() both derive the name
    // links.html from it, so the two agree on the same path.
    QTemporaryDir dir;
};

// Failures come back as text, because QVERIFY ends in a plain return and cannot be used in a
// function with a result. The text then appears as the actual value in the caller's QCOMPARE.
QString TestQuonHtmlWriter::body(QTextDocument &doc)
{
    // Each call writes to the same name, so the result has to be read before the next document is
    // written.
    const QString path = dir.filePath("body.html");
    QuonHtmlWriter writer;
    if (!writer.write(path, &doc))
        return "write failed";
    const QString html = QString::fromUtf8(DocsTest::readAll(path));
    const int start = html.indexOf("<body>\n");
    if (start < 0 || !html.endsWith("\n</body></html>"))
        return "malformed: " + html;
    // The 7 is the length of the opening body tag with its line break, the 15 that of the line
    // break and the two closing tags. The line break that ends the last paragraph stays in the
    // result.
    return html.mid(start + 7, html.size() - start - 7 - 15);
}

void TestQuonHtmlWriter::oneParagraphDocument()
{
    QTextDocument doc;
    // The page width sets the width in the style block: 535 points times 4/3 is 713.3, expected as
    // 713px.
    doc.setPageSize(QSizeF(535, 782));
    // Covers the characters special to HTML. The input already holds an entity, whose ampersand
    // must be escaped again so that a browser shows the five typed characters.
    QTextCursor(&doc).insertText("Tom & \"Jerry\" 'x' <b> &amp;");
    const QString path = dir.filePath("one.html");
    QuonHtmlWriter writer;
    QVERIFY(writer.write(path, &doc));
    QCOMPARE(QString::fromUtf8(DocsTest::readAll(path)),
             QString("<!DOCTYPE html>\n<html>\n<head>\n<title></title>\n"
                     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
                     "<style>\nbody { \n    font-size: 10pt;\n   width: 713px;\n   margin: auto;\n"
                     "   font-family: Arial, sans-serif;\n}\n</style>\n</head>\n<body>\n"
                     "Tom &amp; &quot;Jerry&quot; &#039;x&#039; &lt;b&gt; &amp;amp;</p>\n<p></p>\n\n</body></html>"));
}

// Each expected string ends with the empty paragraph that closes the body. Since the comparison is
// exact, a change in line breaks or spaces fails these rows too.
void TestQuonHtmlWriter::inlineMarkup_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bold then normal") << "<p><b>fett</b>normal</p>" << "<b>fett</b>normal</p>\n<p></p>\n";
    QTest::newRow("bold at end") << "<p>normal<b>fett</b></p>" << "normal<b>fett</b></p>\n<p></p>\n";
    QTest::newRow("italic underline strike")
        << "<p><i>i</i><u>u</u><s>s</s></p>" << "<i>i<u></i>u</u><s>s</s></p>\n<p></p>\n"; // tags close in opening order
    // Sizes become relative tags measured from the 10pt document font: 14pt gives two nested big
    // tags, and the 8pt row below gives one small tag. Both big tags must be closed before the
    // text returns to normal.
    QTest::newRow("bigger and back") << "<p><span style=\"font-size:14pt\">gross</span>klein</p>"
                                     << "<big><big>gross</big></big>klein</p>\n<p></p>\n";
    QTest::newRow("smaller") << "<p><span style=\"font-size:8pt\">klein</span></p>"
                             << "<small>klein</small></p>\n<p></p>\n";
    QTest::newRow("red then black") << "<p><span style=\"color:#ff0000\">rot</span>schwarz</p>"
                                    << "<font color=\"#ff0000\" >rot</font>schwarz</p>\n<p></p>\n";
    // The break between the words is kept, while the one at the end of the paragraph leaves no
    // trace in the output.
    QTest::newRow("line breaks") << "<p>oben<br>unten<br></p>" << "oben<br>\nunten</p>\n<p></p>\n";
    QTest::newRow("no-break space") << "<p>a&nbsp;b</p>" << "a&nbsp;b</p>\n<p></p>\n";
    QTest::newRow("anchor name") << "<p><a name=\"top\"></a>Kopf</p>" << "<a name=\"top\"></a>Kopf</p>\n<p></p>\n";
}

void TestQuonHtmlWriter::inlineMarkup()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(body(doc), expected);
}

// Left alignment is the default and writes no attribute, so the last aligned paragraph shows that
// the alignment of the one before does not carry over.
void TestQuonHtmlWriter::paragraphs_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alignment") << "<p>eins</p><p align=\"right\">zwei</p><p align=\"center\">drei</p>"
                                  "<p align=\"justify\">vier</p><p align=\"left\">fuenf</p>"
                               << "eins</p>\n<p align=\"right\">zwei</p>\n<p align=\"center\">drei</p>\n"
                                  "<p align=\"center\">vier</p>\n<p>fuenf</p>\n<p></p>\n";
    QTest::newRow("page breaks")
        << "<p>eins</p><p style=\"page-break-before:always\">zwei</p><p style=\"page-break-after:always\">drei</p>"
        << "eins</p>\n<p style='page-break-before:always'>zwei</p>\n<p style='page-break-after:always'>drei</p>\n"
           "<p></p>\n";
    QTest::newRow("rule") << "<p>eins</p><hr><p>zwei</p>" << "eins</p>\n<hr>\n<p>zwei</p>\n<p></p>\n";
}

void TestQuonHtmlWriter::paragraphs()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(body(doc), expected);
}

void TestQuonHtmlWriter::tables_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Both header rows get a thead of their own, and their cells state the left alignment because
    // browsers centre th cells by default. The column width appears in the header rows only. The
    // last row writes a single cell, as its second position is covered by the rowspan above.
    QTest::newRow("header rows, widths, spans")
        << "<table width=\"100%\"><thead><tr><td width=\"30%\">Name</td><td align=\"right\">Punkte</td></tr>"
           "<tr><td colspan=\"2\">Zweite</td></tr></thead>"
           "<tr><td align=\"center\">a</td><td rowspan=\"2\">b</td></tr><tr><td>c</td></tr></table>"
        << "<table width=\"100%\">\n"
           "\t<thead><tr>\n\t\t<th width=\"30%\"  align=\"left\">\nName\t\t</th>\n"
           "\t\t<th align=\"right\">\nPunkte\t\t</th>\n\t</tr></thead>\n"
           "\t<thead><tr>\n\t\t<th width=\"30%\"  align=\"left\" colspan=\"2\">\nZweite\t\t</th>\n\t</tr></thead>\n"
           "\t<tr>\n\t\t<td align=\"center\">\na\t\t</td>\n\t\t<td rowspan=\"2\">\nb\t\t</td>\n\t</tr>\n"
           "\t<tr>\n\t\t<td>\nc\t\t</td>\n\t</tr>\n</table>\n<p></p>\n";
    // A fixed width is written as a bare number, in contrast to the percent sign in the row above.
    QTest::newRow("fixed width, escaped cell")
        << "<table width=\"300\"><tr><td>A&amp;B</td></tr></table>"
        << "<table width=\"300\">\n\t<tr>\n\t\t<td>\nA&amp;B\t\t</td>\n\t</tr>\n</table>\n<p></p>\n";
}

void TestQuonHtmlWriter::tables()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(body(doc), expected);
}

// Holds both kinds of list in one document, so each closing tag has to match the list that was
// opened, and plain paragraphs must resume after it.
void TestQuonHtmlWriter::lists()
{
    QTextDocument doc;
    doc.setHtml("<p>vor</p><ul><li>eins</li><li>zwei</li></ul><p>mitte</p><ol><li>drei</li></ol><p>nach</p>");
    QCOMPARE(body(doc), QString("vor</p>\n<p><ul><li>eins</li>\n<li>zwei</li>\n</ul><p>mitte</p>\n"
                                "<p><ol><li>drei</li>\n</ol><p>nach</p>\n<p></p>\n"));
}

void TestQuonHtmlWriter::images()
{
    // The size and the solid colour are what the embedded copy is checked for after decoding.
    QImage picture(150, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = dir.filePath("logo.png");
    QVERIFY(picture.save(png));
    QTextDocument doc;
    // The same file is used twice, once at its own size and once at a quarter of it with right
    // alignment. The third source does not exist and carries a quote, so its name must stay in the
    // output, escaped.
    doc.setHtml(QString("<p>x<img src=\"%1\" width=\"150\" height=\"64\">"
                        "<img src=\"%1\" width=\"37.5\" height=\"16\" align=\"right\">"
                        "<img src=\"missing&quot;.png\"></p>")
                    .arg(png));
    const QString html = body(doc);

    // The character class is the base64 alphabet, so the capture stops at the closing quote. The
    // first match is the image at full size.
    const QRegularExpression tag("<img src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\" ");
    QRegularExpressionMatch match = tag.match(html);
    QVERIFY2(match.hasMatch(), qPrintable(html));
    QImage embedded;
    QVERIFY(embedded.loadFromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG"));
    QCOMPARE(embedded.size(), QSize(150, 64));
    QCOMPARE(embedded.pixelColor(10, 10), QColor(Qt::red));

    QString shape = html;
    // The encoded bytes depend on the PNG encoder, so they are replaced in both images before the
    // attributes are compared. The fractional width 37.5 must survive unrounded.
    shape.replace(QRegularExpression("base64,[A-Za-z0-9+/=]+"), "base64,DATA");
    QCOMPARE(shape, QString("x<img src=\"data:image/png;base64,DATA\" width=\"150\" height=\"64\" border=\"0\" >"
                            "<img src=\"data:image/png;base64,DATA\" width=\"37.5\" height=\"16\" border=\"0\" "
                            "align=\"right\" hspace=\"10\" vspace=\"10\" >"
                            "<img src=\"missing&quot;.png\" border=\"0\" ></p>\n<p></p>\n"));
}

// The first row points into the document's own file, so only the fragment is expected. The last
// row tries to end the attribute early with a quote, which must come out as an entity.
void TestQuonHtmlWriter::links_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own file") << QUrl::fromLocalFile(dir.filePath("links.html")).toLocalFile() + "#result"
                              << "<a href=\"#result\">Ergebnis</a></p>\n<p></p>\n";
    QTest::newRow("other file") << "/tmp/andere.html" << "<a href=\"/tmp/andere.html\">Ergebnis</a></p>\n<p></p>\n";
    QTest::newRow("quote in target") << "x\" onclick=\"y"
                                     << "<a href=\"x&quot; onclick=&quot;y\">Ergebnis</a></p>\n<p></p>\n";
}

void TestQuonHtmlWriter::links()
{
    QFETCH(QString, href);
    QFETCH(QString, expected);
    QTextDocument doc;
    // The base URL tells the writer which file is its own. body() writes to body.html, so the
    // links.html target can be recognised only through this setting.
    doc.setBaseUrl(QUrl::fromLocalFile(dir.filePath("links.html")));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(href);
    link.setForeground(Qt::blue);
    QTextCursor(&doc).insertText("Ergebnis", link);
    // A link writes no colour or other inline tags.
    QCOMPARE(body(doc), expected);
}

void TestQuonHtmlWriter::externalDevice()
{
    QTextDocument doc;
    doc.setPlainText("Hallo");
    QByteArray bytes;
    // The buffer is handed over unopened. The writer has to open it for the data to arrive and
    // must leave it closed, as the check after the call shows.
    QBuffer buffer(&bytes);
    QuonHtmlWriter writer;
    QVERIFY(writer.write(&buffer, &doc));
    QVERIFY(!buffer.isOpen());
    QVERIFY(bytes.startsWith("<!DOCTYPE html>\n"));
    QVERIFY(bytes.contains("<body>\nHallo</p>\n"));

    // A device that cannot be written to.
    QBuffer readOnly(&bytes);
    // This device is already open without write access, so the writer must report failure through
    // its return value.
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    QVERIFY(!writer.write(&readOnly, &doc));
}

void TestQuonHtmlWriter::noSizeTagsForPixelFonts()
{
    QTextDocument doc;
    QFont font;
    // A font set in pixels has no point size (QFont reports -1), so there is no base for relative
    // sizes. Neither the style block nor a big tag may appear, even though the span asks for 20pt.
    font.setPixelSize(13);
    doc.setDefaultFont(font);
    doc.setHtml("<p><span style=\"font-size:20pt\">gross</span></p>");
    const QString path = dir.filePath("pixel.html");
    QuonHtmlWriter writer;
    QVERIFY(writer.write(path, &doc));
    const QString html = QString::fromUtf8(DocsTest::readAll(path));
    QVERIFY(!html.contains("<style>"));
    QVERIFY(!html.contains("<big>"));
    QVERIFY(html.contains("<body>\ngross</p>\n"));
}

void TestQuonHtmlWriter::sizeTagsFollowTheDocumentFont_data()
{
    QTest::addColumn<int>("applicationSize");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // The expected strings do not depend on the size in the loop. With an application font of
    // 14pt, a writer that measured against it would leave the 14pt text without tags and fail the
    // row.
    for (int size : {12, 8, 14}) {
        const QByteArray tag = QByteArray::number(size) + " pt";
        QTest::newRow(tag + ", plain") << size << "<p>Hello</p>"
                                       << "Hello</p>\n<p></p>\n";
        QTest::newRow(tag + ", bigger and back")
            << size << "<p><span style=\"font-size:14pt\">gross</span>klein</p>"
            << "<big><big>gross</big></big>klein</p>\n<p></p>\n";
        // An explicit size equal to the document's 10pt differs by nothing and writes no tags.
        QTest::newRow(tag + ", default size given")
            << size << "<p><span style=\"font-size:10pt\">zehn</span></p>"
            << "zehn</p>\n<p></p>\n";
        QTest::newRow(tag + ", smaller in a table")
            << size
            << "<table><tr><td><span style=\"font-size:8pt\">klein</span></td><td>normal</td></tr></table>"
            << "<table>\n\t<tr>\n\t\t<td>\n<small>klein</small>\t\t</td>\n\t\t<td>\nnormal\t\t</td>\n\t</"
               "tr>\n"
               "</table>\n<p></p>\n";
    }
}

// The size tags are measured against the document's own default font, not
// the application's: a desktop or a program with another font size gets the
// same balanced tags.
void TestQuonHtmlWriter::sizeTagsFollowTheDocumentFont()
{
    QFETCH(int, applicationSize);
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setHtml(html);
    const QFont pinned = QApplication::font();
    QFont font = pinned;
    // Changed after the document is loaded, so only the writing happens under the other size.
    font.setPointSize(applicationSize);
    QApplication::setFont(font);
    const QString written = body(doc);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the changed font to the following rows.
    QApplication::setFont(pinned);
    QCOMPARE(written, expected);
}

// The class is declared in this source file, so the moc output is included below, after the full
// class definition.
TAVIX_TEST_MAIN(TestQuonHtmlWriter)
#include "tst_quonhtmlwriter.moc"
