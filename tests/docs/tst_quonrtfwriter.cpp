/*
 * Checks the RTF that QuonRtfWriter produces, from the page set-up down to single runs, lists,
 * tables and pictures. write() saves a document to a file and returns its text; body() builds on
 * it and strips the prologue and the closing brace, so most tests compare just the content. The
 * expected numbers are mainly twips, twenty to a point, derived from sizes in the documents. A
 * last test leaves string comparison aside and lets LibreOffice convert a file to text.
 */
#include "docstestutil.h"
#include "quonrtfwriter.h"
#include "testenv.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include <QtTest>

class TestQuonRtfWriter : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other tests, since the documents take their default font from the
    // application and the size codes in the expected strings depend on it.
    void initTestCase() { DocsTest::pinFont(); }
    void emptyBodyIsComplete();
    void pageSetUp_data();
    void pageSetUp();
    void headerAndFooter();
    void textEscapes_data();
    void textEscapes();
    void runsAndLinks_data();
    void runsAndLinks();
    void lists_data();
    void lists();
    void cellDefinitions();
    void rowSpans();
    void picture();
    void readBackByOfficeSuite();

private:
    QString write(QTextDocument &doc, QTextDocument *header = nullptr, const QString &footer = QString());
    // The body: what follows the default size line, without the closing brace.
    QString body(QTextDocument &doc);
    QTemporaryDir dir;
};

// Header and footer are optional; with the defaults the writer adds its own footer line. The file
// name is reused by each call, so only the last output exists on disk.
QString TestQuonRtfWriter::write(QTextDocument &doc, QTextDocument *header, const QString &footer)
{
    const QString path = dir.filePath("out.rtf");
    QuonRtfWriter writer;
    if (!writer.write(path, &doc, header, footer))
        return "write failed";
    // Latin-1 maps each byte to one character, so the string shows the file exactly as written and
    // a stray non-ASCII byte would be visible.
    return QString::fromLatin1(DocsTest::readAll(path));
}

QString TestQuonRtfWriter::body(QTextDocument &doc)
{
    const QString rtf = write(doc);
    // The first match is the default size line, since the prologue written without a header holds
    // no other such line. Later returns to this size inside the text come after it.
    const int start = rtf.indexOf("\\fs20 \n");
    if (start < 0 || !rtf.endsWith("}"))
        return "malformed: " + rtf;
    // The marker is 7 characters long, and the eighth one taken off is the closing brace of the
    // document.
    return rtf.mid(start + 7, rtf.size() - start - 8);
}

void TestQuonRtfWriter::emptyBodyIsComplete()
{
    QTextDocument doc;
    // The margins follow from the paper size: 11900 less 523 times 20 leaves 1440, which is 720 on
    // each side. The height gives the same: 16840 less 15400. The footer table spans the 10460
    // twips between them, with cell edges at 10, 90 and 100 percent.
    doc.setPageSize(QSizeF(523, 770));
    QCOMPARE(write(doc),
             QString("{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}}\n"
                     "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n"
                     "{\\info{\\author Tavix-Qt}}\n"
                     "\\paperw11900\\paperh16840\\margl720\\margr720\\margt720\\margb720\\pgnstarts1\\pgndec\n"
                     "{\\footer\n{\n\\trowd\\trkeep\\trgaph50\\trautofit1\n"
                     "\\clftsWidth2\\clwWidth500\\cellx1046\n"
                     "\\clvertalc\\clftsWidth2\\clwWidth4000\\cellx9414\n"
                     "\\clftsWidth0\\cellx10460\n{\n\\intbl\\ql\\fs16\\chdate\\cell\n"
                     "\\intbl\n\\pard \\qc erstellt mit Tavix-Qt\\par\n\\cell\n"
                     "\\intbl\\qr\\fs16 \\chpgn  / {\\field {\\*\\fldinst NUMPAGES \\\\*MERGEFORMAT}}\\cell\n"
                     "}\n\\row }\n\\pard\\par}\n"
                     "\\fs20 \n}"));
}

void TestQuonRtfWriter::pageSetUp_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QString>("line");
    QTest::newRow("equal margins") << QSizeF(523, 770)
                                   << "\\paperw11900\\paperh16840\\margl720\\margr720\\margt720\\margb720";
    // The sides get (11900 - 10800) / 2 = 550 and the top takes the same value. Of the 1240 twips
    // left in the height, the remaining 690 go to the bottom.
    QTest::newRow("room goes to the bottom") << QSizeF(540, 780)
                                             << "\\paperw11900\\paperh16840\\margl550\\margr550\\margt550\\margb690";
    // An area wider than it is high swaps the paper sides: 16840 less 782 times 20 leaves 1200, so
    // 600 on each side.
    QTest::newRow("landscape") << QSizeF(782, 535)
                               << "\\paperw16840\\paperh11900\\margl600\\margr600\\margt600\\margb600";
    // A document without a page size falls back to portrait paper with margins of 600.
    QTest::newRow("no page size") << QSizeF(-1, -1)
                                  << "\\paperw11900\\paperh16840\\margl600\\margr600\\margt600\\margb600";
}

void TestQuonRtfWriter::pageSetUp()
{
    QFETCH(QSizeF, area);
    QFETCH(QString, line);
    QTextDocument doc;
    doc.setPageSize(area);
    const QString rtf = write(doc);
    QVERIFY2(rtf.contains("\n" + line + "\\pgnstarts1\\pgndec\n"), qPrintable(rtf));
}

void TestQuonRtfWriter::headerAndFooter()
{
    QTextDocument doc;
    doc.setPlainText("Text");
    QTextDocument header;
    header.setHtml("<p align=\"right\">Kopfzeile</p>");
    // The footer text is plain text: markup in it is written as text.
    const QString rtf = write(doc, &header, "Tom <img src=\"/etc/passwd\">\nZeile 2");
    // The line break in the footer text becomes a line code inside the same centred cell, not a
    // new paragraph.
    QVERIFY2(rtf.contains("\\intbl\n\\pard \\qc Tom <img src=\"/etc/passwd\">\\line Zeile 2\\par\n\\cell\n"),
             qPrintable(rtf));
    QVERIFY2(rtf.contains("{\\header \n\\pard \\qr Kopfzeile\\par\n\\pard\\par}\n\\fs20 \n"), qPrintable(rtf));
    // A given footer text replaces the default one instead of being added to it.
    QVERIFY(!rtf.contains("erstellt mit Tavix-Qt"));
}

void TestQuonRtfWriter::textEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Characters outside ASCII are written as their decimal code, followed by a question mark that
    // readers without Unicode support show instead.
    QTest::newRow("e acute") << QString::fromUtf8("Café") << "Caf\\u233?";
    QTest::newRow("euro") << QString::fromUtf8("5 €") << "5 \\u8364?";
    // The code is a signed 16-bit number in RTF, so values above 32767 turn negative: 65533 -
    // 65536 = -3.
    QTest::newRow("high character") << QString(QChar(0xFFFD)) << "\\u-3?";
    // These three characters are RTF syntax, and unescaped they would open or close groups or
    // start a control word.
    QTest::newRow("braces and backslash") << "{a}\\b" << "\\{a\\}\\\\b";
    QTest::newRow("tilde") << "a~b" << "a\\'98b";
    QTest::newRow("no-break space") << QString("a") + docNoBreakSpace + "b" << "a b";
    QTest::newRow("line break") << QString("a") + docLineSeparator + "b" << "a\\line b";
    // A separator with no text after it writes nothing, whereas the one in the row above becomes a
    // line code.
    QTest::newRow("line break at end") << QString("a") + docLineSeparator << "a";
}

void TestQuonRtfWriter::textEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    // A plain left-aligned paragraph has this fixed frame, so the rows need to give just the
    // escaped text.
    QCOMPARE(body(doc), "\n\\pard \\ql " + expected + "\\par\n");
}

void TestQuonRtfWriter::runsAndLinks_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Font sizes are in half points, so 12pt is 24 and the return to the 10pt default is 20. Codes
    // are switched off in the reverse order of switching on, as the next row shows with three of
    // them.
    QTest::newRow("bold 12 point") << "<p>vor<b style=\"font-size:12pt\">fett</b>nach</p>"
                                   << "\n\\pard \\ql vor\\b \\fs24 fett\\fs20 \\b0 nach\\par\n";
    QTest::newRow("italic underline strike") << "<p><i><u><s>x</s></u></i></p>"
                                             << "\n\\pard \\ql \\ul \\strike \\i x\\i0 \\strike0 \\ul0 \\par\n";
    QTest::newRow("alignment") << "<p align=\"right\">r</p><p align=\"center\">c</p><p align=\"justify\">j</p>"
                               << "\n\\pard \\qr r\\par\n\n\\pard \\qc c\\par\n\n\\pard \\qc j\\par\n";
    // A target that starts with # becomes a link inside the document, marked by the l switch and
    // written without the #. Its backslash is doubled so that it reaches the field instead of
    // being read as RTF.
    QTest::newRow("anchor link") << "<p><a href=\"#result\">Ergebnis</a></p>"
                                 << "\n\\pard \\ql \\ul \n{\\field{\\*\\fldinst HYPERLINK \\\\l \"result\"}{\\fldrslt "
                                    "Ergebnis}} \\ul0 \\par\n";
    QTest::newRow("file link") << "<p><a href=\"/tmp/liste.html\">Liste</a></p>"
                               << "\n\\pard \\ql \\ul \n{\\field{\\*\\fldinst HYPERLINK \"/tmp/liste.html\"}{\\fldrslt "
                                  "Liste}} \\ul0 \\par\n";
    QTest::newRow("bookmark") << "<p><a name=\"top\">Kopf</a></p>"
                              << "\n\\pard \\ql K{\\*\\bkmkstart top}{\\*\\bkmkend top}opf\\par\n";
    // The break is written as a paragraph of its own before the one that asks for it.
    QTest::newRow("page break") << "<p>eins</p><p style=\"page-break-before:always\">zwei</p>"
                                << "\n\\pard \\ql eins\\par\n\n\\pard\\page\\par\n\n\\pard \\ql zwei\\par\n";
}

void TestQuonRtfWriter::runsAndLinks()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(body(doc), expected);
}

void TestQuonRtfWriter::lists_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // The negative first-line indent pulls the marker to the left of the text, and the tab leads
    // back to the text edge at 650.
    QTest::newRow("decimal") << "<ol><li>eins</li><li>zwei</li></ol>"
                             << "\\pard\\fi-300\\li650 1.\\tab eins\\par\n\\pard\\fi-300\\li650 2.\\tab zwei\\par\n";
    QTest::newRow("bullets") << "<ul><li>eins</li></ul>" << "\\pard\\fi-300\\li650\\bullet\\tab eins\\par\n";
    QTest::newRow("lower alpha") << "<ol type=\"a\"><li>x</li><li>y</li></ol>"
                                 << "\\pard\\fi-300\\li650 a)\\tab x\\par\n\\pard\\fi-300\\li650 b)\\tab y\\par\n";
    // The nested list starts its own count at A and is set 400 twips further in than the outer
    // one.
    QTest::newRow("upper alpha, level 2") << "<ol type=\"A\"><li>x<ol type=\"A\"><li>y</li></ol></li></ol>"
                                          << "\\pard\\fi-300\\li650 A\\tab x\\par\n"
                                             "\\pard\\fi-300\\li1050 A\\tab y\\par\n";
}

void TestQuonRtfWriter::lists()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(body(doc), expected);
}

void TestQuonRtfWriter::cellDefinitions()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::FixedLength, 9000));
    // One column in percent and two without a width: 20 percent of 9000 puts the first edge at
    // 1800, and the other two share the remaining 7200, giving 5400 and 9000.
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 20), QTextLength(),
                                      QTextLength()});
    format.setBorder(0);
    format.setCellPadding(2);
    format.setHeaderRowCount(1);
    QTextTable *table = cursor.insertTable(2, 3, format);
    table->cellAt(0, 0).firstCursorPosition().insertText("Name");
    QTextCursor right = table->cellAt(1, 2).firstCursorPosition();
    QTextBlockFormat alignRight;
    alignRight.setAlignment(Qt::AlignRight);
    right.setBlockFormat(alignRight);
    right.insertText("9,50");
    // The new block inherits the right alignment, so the second paragraph in the cell is expected
    // to be right-aligned as well.
    right.insertBlock();
    right.insertText("zwei");

    // Percent widths are counted in fiftieths of a percent, so 20 percent is 1000. Both rows must
    // repeat the same definitions, as each RTF row describes its own cells.
    const QString cells = "\\clftsWidth2\\clwWidth1000\\cellx1800\n\\clftsWidth1\\cellx5400\n"
                          "\\clftsWidth0\\cellx9000\n";
    // The cell padding of 2 becomes 40 twips on each of the four sides.
    const QString padding = "\\trpaddfb3\\trpaddb40 \\trpaddft3\\trpaddt40 \\trpaddfl3\\trpaddl40 "
                            "\\trpaddfr3\\trpaddr40\n";
    // Compared line by line, so a difference is told by its line.
    QCOMPARE(body(doc).split('\n'),
             QString("\n{\n\\trowd\\trkeep\\trgaph50\\trautofit1\n" + padding + "\\trftsWidth3\\trwWidth9000\n"
                 + "\\trhdr\\trkeepfollow" + cells + "{\n"
                 + "\\intbl\\itap1\\ql Name\\cell\n\\intbl\\itap1\\ql \\cell\n\\intbl\\itap1\\ql \\cell\n}\\row "
                 + "\n\\trowd\\trkeep\\trgaph50\\trautofit1\n" + padding + cells + "{\n"
                 + "\\intbl\\itap1\\ql \\cell\n\\intbl\\itap1\\ql \\cell\n"
                 + "\\intbl\\itap1\\qr 9,50\n\\line\\pard \\qr zwei\\par\n\\cell\n}\\row }\n\\pard\\itap0").split('\n'));

    // With a border every cell gets its four border lines.
    format.setBorder(1.5);
    // A border of 1.5 is expected as 30 twips. The lines are written ahead of the width of the
    // cell they belong to.
    table->setFormat(format);
    QVERIFY(body(doc).contains("\\clbrdrt\\brdrs\\brdrw30\\brdrcf1 \\clbrdrl\\brdrs\\brdrw30\\brdrcf1 "
                               "\\clbrdrb\\brdrs\\brdrw30\\brdrcf1 \\clbrdrr\\brdrs\\brdrw30\\brdrcf1\n"
                               "\\clftsWidth2\\clwWidth1000\\cellx1800\n"));
}

void TestQuonRtfWriter::rowSpans()
{
    QTextDocument doc;
    QTextTableFormat format;
    format.setBorder(0);
    QTextTable *table = QTextCursor(&doc).insertTable(2, 2, format);
    // Joins the two cells of the first column, so the second row has a position without a cell of
    // its own.
    table->mergeCells(0, 0, 2, 1);
    const QString rtf = body(doc);
    // The second row start splits the text, so each check applies to one row: the first must open
    // the vertical merge and the second continue it. The footer table is not in the way, because
    // body() has cut it off.
    const int second = rtf.indexOf("\\trowd", rtf.indexOf("\\trowd") + 1);
    QVERIFY(second > 0);
    QVERIFY2(rtf.left(second).contains("\\clvmgf\\clftsWidth1\\cellx"), qPrintable(rtf));
    QVERIFY2(rtf.mid(second).contains("\\clvmrg\\clftsWidth1\\cellx"), qPrintable(rtf));
    // The covered position of the second row writes an empty cell.
    QVERIFY2(rtf.mid(second).contains("{\n\\cell\\intbl\\itap1\\ql \\cell\n}\\row "), qPrintable(rtf));
}

void TestQuonRtfWriter::picture()
{
    // Wider than the page below allows, so the picture must be scaled down to the 9000 twips of
    // text width.
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = dir.filePath("wide.png");
    QVERIFY(picture.save(path));
    QTextDocument doc;
    doc.setPageSize(QSizeF(450, 700)); // a text width of 9000 twips
    QTextImageFormat image;
    image.setName(path);
    QTextCursor(&doc).insertImage(image);
    const QString rtf = body(doc);
    const QString start = "{\\*\\shppict{\\pict\\picwgoal9000\\pichgoal4492\\pngblip \n";
    QVERIFY2(rtf.contains(start), qPrintable(rtf.left(300)));
    // The hex data is the PNG of the picture, 64 bytes to a line.
    const int from = rtf.indexOf(start) + start.size();
    const QString hex = rtf.mid(from, rtf.indexOf("}}\n", from) - from);
    const QStringList lines = hex.split('\n');
    // Two hex digits per byte make 128 characters. Only the first line is checked, as the last one
    // may be shorter.
    QCOMPARE(lines.first().size(), 128);
    QImage back;
    // fromHex() skips characters that are not hex digits, so the line breaks in the data do no
    // harm. The picture keeps its full pixel size; just the display size is reduced.
    QVERIFY(back.loadFromData(QByteArray::fromHex(hex.toLatin1()), "PNG"));
    QCOMPARE(back.size(), QSize(1000, 500));

    // A picture that cannot be loaded is left out.
    QTextDocument missing;
    image.setName(dir.filePath("none.png"));
    QTextCursor(&missing).insertImage(image);
    QVERIFY(!body(missing).contains("shppict"));
}

void TestQuonRtfWriter::readBackByOfficeSuite()
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // The test fails rather than being skipped when the program is not installed.
    QVERIFY2(!soffice.isEmpty(), "soffice (libreoffice-writer-nogui) is needed");
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8("<p>Grüße aus Köln {x} 5 €</p>"
                                  "<table border=\"1\" width=\"100%\"><tr><th width=\"30%\">Name</th><th>Verein</th></tr>"
                                  "<tr><td>Anna Ärger</td><td>RV Öhringen</td></tr></table>"
                                  "<ol><li>Erster Punkt</li></ol><p><b>Ende</b></p>"));
    const QString rtfPath = dir.filePath("liste.rtf");
    QuonRtfWriter writer;
    QVERIFY(writer.write(rtfPath, &doc, nullptr, "Fußzeile"));

    // A profile of its own keeps the conversion apart from the user's settings and from an
    // instance that is already running.
    QTemporaryDir profile;
    const QString out = dir.filePath("converted");
    QProcess process;
    process.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(), "--headless",
                            "--convert-to", "txt:Text (encoded):UTF8", "--outdir", out, rtfPath});
    // Waits up to two minutes, since the first start has to set up the new profile. The result is
    // also false if the program could not be started.
    QVERIFY(process.waitForFinished(120000));
    const QString text = QString::fromUtf8(DocsTest::readAll(out + "/liste.txt"));
    QVERIFY2(!text.isEmpty(), process.readAllStandardError().constData());
    // Looks for each text on its own, so spacing, list numbers and the order in the converted file
    // do not matter. Umlauts, braces and the euro sign show that the escapes are read back
    // correctly.
    for (const char *expected :
         {"Grüße aus Köln {x} 5 €", "Name", "Verein", "Anna Ärger", "RV Öhringen", "Erster Punkt", "Ende"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + QString(" in ") + text));
}

// As the class with Q_OBJECT lives in a source file, its moc output has to be included after it.
TAVIX_TEST_MAIN(TestQuonRtfWriter)
#include "tst_quonrtfwriter.moc"
