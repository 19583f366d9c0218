/*
 * Drives DocCreator's file, print and preview routes through real modal dialogs and checks what
 * comes out. A test fills a TestDoc, queues ModalDriver steps that answer the dialogs, then calls
 * a route such as excel() or word(). The results are read from the written files, the print
 * service, the message prompts, the log and the URLs opened. The test functions share one property
 * database, and the static hooks of DocCreator and PrinterDialog hold for the whole process, so
 * cleanup() resets the hooks after a test. External tools such as pdftotext and unzip turn the
 * output into text that can be compared.
 */
#include "basetext.h"
#include "blackpng.h"
#include "competition.h"
#include "doccreator.h"
#include "docstestutil.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "ownprintuser.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printpreview.h"
#include "printserver.h"
#include "processmemory.h"
#include "quondb.h"
#include "quonprops.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include <QUrl>

namespace {

// Lets the test class hold a QuonDB as a plain member through a public default constructor, and
// adds nothing else.
class PropsDB : public QuonDB
{
public:
    PropsDB() = default;
};

// A document with a table of start numbers, or painted pages when painting is set.
class TestDoc : public DocCreator
{
public:
    TestDoc() : DocCreator(0) {}

    // With painting set, build() adds no text and no table, so words found in the print have to
    // come from paint().
    bool painting = false;
    bool emptyBody = false;
    // Counts the calls of build(). Tests expect 0 where a route ends at its dialog or prompt,
    // which shows that nothing is built before the user has agreed.
    int builds = 0;
    QString extraHtml;

    QString title() override { return QStringLiteral("Testliste"); }
    QString defaultFileName() override { return QStringLiteral("vorschlag"); }
    void build() override
    {
        // The base class runs first and the rows below go into the document it leaves. The counter
        // comes before the early return, so painted and empty documents are counted too.
        DocCreator::build();
        ++builds;
        if (painting || emptyBody)
            return;
        // The text comes first and the table after it. Row 0 holds 101 and "Name 0", row 3 holds
        // 104 and "Name 3"; tests look for "Name 3" because the last row shows that the table came
        // out to its end.
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("Koerper"));
        QTextTable *table = cursor.insertTable(4, 2);
        for (int row = 0; row < 4; ++row) {
            table->cellAt(row, 0).firstCursorPosition().insertText(QString::number(101 + row));
            table->cellAt(row, 1).firstCursorPosition().insertText(QStringLiteral("Name %1").arg(row));
        }
    }
    // Draws a word that the text body never contains, so a finished PDF shows by its words which
    // of the two ways produced it.
    bool paint(QPainter *painter) override
    {
        painter->drawText(200, 200, QStringLiteral("Gemalt"));
        return true;
    }

    // What the routes leave behind.
    QTextDocument &body() { return document; }
    QTextDocument &pageHeader() { return header; }
    QString chosenFile() const { return fileName; }
    void setOrientation(QPrinter::Orientation o) { orientation = o; }
    void setHtmlBody(const QString &html) { htmlBody = html; }
    QString currentHtmlBody() const { return htmlBody; }
    void setFooter(const QString &text) { footer = text; }
    void setSheets(const QStringList &names) { sheetNames = names; }
    void headerFrom(const Competition &c) { buildPageHeader(c); }
};

// Answers a save dialog: filter, then the typed name, then Save.
ModalDriver::Step saveAs(const QString &path, const QString &filter)
{
    ModalDriver::Step step;
    // The filter is captured by value because the step runs later, when the dialog is open and
    // this function has long returned. A widget that is not a QFileDialog is left as it is.
    step.action = [filter](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w))
            dialog->selectNameFilter(filter.simplified()); // the dialog shows its filters simplified
    };
    // The key is the object name of the name field in Qt's own file dialog. A native dialog has no
    // such child widget, so the steps need the Qt one.
    step.fields.insert(QStringLiteral("fileNameEdit"), path);
    step.button = QStringLiteral("accept");
    return step;
}

// Accepts a save dialog with a name the dialog itself would not take (an
// existing folder).
ModalDriver::Step forceName(const QString &path)
{
    ModalDriver::Step step;
    step.action = [path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        // QFileDialog makes done() protected while QDialog has it public, hence the cast; the call
        // is virtual and still runs QFileDialog's version. Calling done() directly passes over
        // accept(), which would change into an existing folder instead of returning its name.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    };
    return step;
}

// These have to match the filters the routes offer, apart from the width of the gaps: the tests
// pass them through simplified(). "Excel 2007  - xslx( *.xlsx )" is thus compared as "Excel 2007 -
// xslx( *.xlsx )". A space added where there was none would still make a difference.
const QString xlsxFilter = QStringLiteral("Excel 2007  - xslx( *.xlsx )");
const QString xlsFilter = QStringLiteral("Excel 2003   - xls( *.xls  )");
const QString csvFilter = QStringLiteral("CSV Text document ( *.csv  )");
const QString rtfFilter = QStringLiteral("RichText  - rtf( *.rtf )");
const QString odtFilter = QStringLiteral("Office 2003  - odt( *.odt  )");
const QString htmlFilter = QStringLiteral("HTML document ( *.html  )");

// Any route other than "pdf" and "excel" runs word(), so a mistyped name in a data row does not
// fail here but exports an office document.
void runRoute(TestDoc &doc, const QString &route)
{
    if (route == QLatin1String("pdf"))
        doc.pdf();
    else if (route == QLatin1String("excel"))
        doc.excel();
    else
        doc.word();
}

} // namespace

// Members are destroyed in reverse order, so the database goes before the temporary folder that
// contains its file. Keep m_dir declared before m_db.
class TstDocCreator : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    PropsDB m_db;
    UrlRecorder m_opened;

private slots:
    // The database has to be open and handed to QuonProps before a test reads or writes a property
    // such as PrintPath.
    void initTestCase()
    {
        DocsTest::pinFont();
        QVERIFY(m_dir.isValid());
        QVERIFY(m_db.open(m_dir.filePath(QStringLiteral("props.ldb")), false));
        QuonProps::instance()->setDB(&m_db);
        // From here on QDesktopServices::openUrl() calls the slot "open" of m_opened for file URLs
        // and starts no desktop program. The slot is looked up by its name, so renaming it in
        // UrlRecorder breaks this without a compile error.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }
    // The handler refers to m_opened, so it is taken away before that object is destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Runs before each data row too, so a row sees only the URLs it opened itself.
    void init() { m_opened.urls.clear(); }
    void cleanup()
    {
        // The hooks are static and would carry over into the next test. The print window test
        // installs lambdas that refer to its local variables, so they must not be called once it
        // has returned. Qt Test runs cleanup() also after a failed check, which a reset at the end
        // of the test would not survive.
        DocCreator::setWritableCheck({});
        PrinterDialog::setDialogRunner({});
        PrinterDialog::setFileAsker({});
    }

    void defaults()
    {
        DocCreator doc(7);
        QCOMPARE(doc.title(), QStringLiteral("Title"));
        QCOMPARE(doc.documentName(), QStringLiteral("Title"));
        QCOMPARE(doc.supportedOutputs(), 31);
        QCOMPARE(doc.defaultFileName(), QString());
        QWidget parent;
        // The option widget is made once under the given parent. The second call, with a null
        // parent, has to return the same pointer.
        QWidget *options = doc.optionWidget(&parent);
        QCOMPARE(options->parent(), &parent);
        QCOMPARE(doc.optionWidget(nullptr), options);
    }

    void savedNames_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        // The rows fix how the name is completed: a suffix the route knows wins over the chosen
        // filter, and anything else gets the filter's suffix appended. So "liste.csv" stays a CSV
        // under the xls filter, while "liste.txt" becomes "liste.txt.xlsx". "bericht.html" is no
        // spreadsheet name and becomes "bericht.html.xlsx" on the excel route.
        QTest::newRow("xlsx added") << "excel" << xlsxFilter << "liste" << "liste.xlsx" << QByteArray("PK");
        QTest::newRow("unknown suffix kept") << "excel" << xlsxFilter << "liste.txt" << "liste.txt.xlsx"
                                             << QByteArray("PK");
        QTest::newRow("csv whatever the filter") << "excel" << xlsFilter << "liste.csv" << "liste.csv"
                                                 << QByteArray("Koerper;");
        QTest::newRow("xls") << "excel" << xlsFilter << "liste" << "liste.xls" << QByteArray("\xD0\xCF\x11\xE0");
        QTest::newRow("html under xlsx") << "excel" << xlsxFilter << "bericht.html" << "bericht.html.xlsx"
                                         << QByteArray("PK");
        // The suffix is recognised whatever its case and kept as typed: "liste.RTF" is written as
        // RTF although the odt filter is chosen.
        QTest::newRow("RTF under odt") << "word" << odtFilter << "liste.RTF" << "liste.RTF" << QByteArray("{\\rtf");
        QTest::newRow("odt") << "word" << odtFilter << "liste" << "liste.odt" << QByteArray("PK");
        QTest::newRow("html") << "word" << htmlFilter << "bericht" << "bericht.html" << QByteArray("<!DOCTYPE");
        QTest::newRow("pdf") << "pdf" << QStringLiteral("PDF document ( *.pdf )") << "liste" << "liste.pdf"
                             << QByteArray("%PDF");
    }
    void savedNames()
    {
        QFETCH(QString, route);
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        TestDoc doc;
        ModalDriver driver;
        // Steps are queued before the route is called, because the route does not return while its
        // modal dialog is open.
        driver.step(saveAs(dir.filePath(typed), filter));
        ScriptedPrompter prompter;
        runRoute(doc, route);
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(prompter.requests().size(), 0);
        // Comparing the whole folder listing also catches a second file, such as one left under
        // the name without its suffix.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList(written));
        const QString path = dir.filePath(written);
        QVERIFY2(DocsTest::readAll(path).startsWith(start), DocsTest::readAll(path).left(40).constData());
        QCOMPARE(m_opened.urls, QList<QUrl>({QUrl::fromLocalFile(path)}));
        // The chosen folder is stored and becomes the starting folder of the next dialog.
        QCOMPARE(QuonProps::instance()->get(QStringLiteral("PrintPath")), QDir(dir.path()).absolutePath());
        QCOMPARE(doc.chosenFile(), path);
        if (written.endsWith(QLatin1String(".csv")))
            QVERIFY(DocsTest::readAll(path).contains("101;Name 0"));
        // xlsx and odt are both zip archives and both start with "PK", so the leading bytes cannot
        // tell them apart. The mimetype entry inside the archive can.
        if (written.endsWith(QLatin1String(".odt")))
            QCOMPARE(DocsTest::run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("mimetype")}),
                     QStringLiteral("application/vnd.oasis.opendocument.text"));
        if (written.endsWith(QLatin1String(".pdf")))
            QVERIFY(DocsTest::run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                        .contains(QStringLiteral("Name 3")));
    }

    void dialogStartsAtPrintPathWithProposal()
    {
        QTemporaryDir dir;
        QuonProps::instance()->setString(QStringLiteral("PrintPath"), dir.path());
        TestDoc doc;
        ModalDriver driver;
        QString shownFolder, shownName, caption;
        QStringList filters;
        ModalDriver::Step look;
        // Only reads the open dialog, before the step's button rejects it. The values are copied
        // out because the dialog may be gone once excel() has returned.
        look.action = [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            shownFolder = dialog->directory().absolutePath();
            shownName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            caption = dialog->windowTitle();
            filters = dialog->nameFilters();
        };
        look.button = QStringLiteral("reject");
        driver.step(look);
        doc.excel();
        QCOMPARE(shownFolder, QDir(dir.path()).absolutePath());
        QCOMPARE(shownName, QStringLiteral("vorschlag"));
        QCOMPARE(caption, QStringLiteral("Export Excel"));
        QCOMPARE(filters, QStringList({xlsxFilter.simplified(), xlsFilter.simplified(), csvFilter.simplified()}));
        // A rejected dialog leaves no trace: no file name, no build and nothing opened.
        QCOMPARE(doc.chosenFile(), QString());
        QCOMPARE(doc.builds, 0);
        QVERIFY(m_opened.urls.isEmpty());
    }

    void existingFileKeptOnNo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alt.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("alt");
        file.close();
        TestDoc doc;
        ModalDriver driver;
        driver.step(saveAs(path, rtfFilter));
        ScriptedPrompter prompter;
        // The answer is queued ahead, like the dialog step, and is used up by the question about
        // the existing file.
        prompter.answerNo();
        doc.word();
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest asked = prompter.requests().first();
        QCOMPARE(asked.kind, PromptRequest::YesNo);
        QCOMPARE(asked.title, QStringLiteral("Datei existiert"));
        QCOMPARE(asked.text, baseText(85).arg(QStringLiteral("alt.rtf")));
        QCOMPARE(asked.defaultButton, 0); // No
        QCOMPARE(DocsTest::readAll(path), QByteArray("alt"));
        QCOMPARE(doc.builds, 0);
        QVERIFY(m_opened.urls.isEmpty());
        // The folder is remembered as soon as it is chosen, even though overwriting was refused.
        // In readOnlyFolder the old value stays instead.
        QCOMPARE(QuonProps::instance()->get(QStringLiteral("PrintPath")), QDir(dir.path()).absolutePath());
    }

    void readOnlyFolder()
    {
        QTemporaryDir dir;
        // A marker value that no dialog can have produced here; finding it unchanged at the end
        // proves that a refused folder is not remembered.
        QuonProps::instance()->setString(QStringLiteral("PrintPath"), QStringLiteral("/vorher"));
        // The hook reports every folder as not writable. Taking away real permissions would depend
        // on the account that runs the tests, since root can write regardless.
        DocCreator::setWritableCheck([](const QString &) { return false; });
        TestDoc doc;
        ModalDriver driver;
        driver.step(saveAs(dir.filePath(QStringLiteral("liste")), xlsxFilter));
        ScriptedPrompter prompter;
        doc.excel();
        QCOMPARE(prompter.requests().size(), 1);
        QCOMPARE(prompter.requests().first().title, QStringLiteral("Dir"));
        QCOMPARE(prompter.requests().first().text,
                 QStringLiteral("Das Verzeichnis ist <b>schreibgeschützt</b>.<br>Die Datei kann nicht angelegt werden!"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(doc.chosenFile(), QString());
        QCOMPARE(QuonProps::instance()->get(QStringLiteral("PrintPath")), QStringLiteral("/vorher"));
    }

    void failedWriteReported_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("target");
        QTest::newRow("pdf") << "pdf" << "ziel.pdf";
        QTest::newRow("xlsx") << "excel" << "ziel.xlsx";
        QTest::newRow("csv") << "excel" << "ziel.csv";
        QTest::newRow("rtf") << "word" << "ziel.rtf";
        QTest::newRow("odt") << "word" << "ziel.odt";
        QTest::newRow("html") << "word" << "ziel.html";
    }
    void failedWriteReported()
    {
        QFETCH(QString, route);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString path = dir.filePath(target);
        // A folder now sits under the very name of the target file, so opening it for writing
        // fails for every format.
        QVERIFY(QDir().mkpath(path));
        TestDoc doc;
        ModalDriver driver;
        driver.step(forceName(path));
        ScriptedPrompter prompter;
        prompter.answerYes();
        runRoute(doc, route);
        // Two prompts in this order: the folder counts as an existing file, so the overwrite
        // question with the bare name comes first and is answered with Yes. Only then does the
        // write fail, and that message names the full path.
        QCOMPARE(prompter.texts(), QStringList({baseText(85).arg(target),
                                                QStringLiteral("Die Daten %1 konnten nicht erstellt werden!").arg(path)}));
        QCOMPARE(prompter.requests().last().icon, int(PromptRequest::Critical));
        QVERIFY(m_opened.urls.isEmpty());
    }

    void pageSizes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("size");
        // Landscape is the portrait size with its sides swapped: 535 x 782 becomes 782 x 535. The
        // office and the spreadsheet routes lay out on different scales, so their sizes must not
        // be exchanged.
        QTest::newRow("office portrait") << "word" << "a.rtf" << false << QSizeF(535, 782);
        QTest::newRow("office landscape") << "word" << "b.rtf" << true << QSizeF(782, 535);
        QTest::newRow("sheet portrait") << "excel" << "c.xlsx" << false << QSizeF(8.26, 11.69);
        QTest::newRow("sheet landscape") << "excel" << "d.xlsx" << true << QSizeF(11.69, 8.26);
    }
    void pageSizes()
    {
        QFETCH(QString, route);
        QFETCH(QString, typed);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, size);
        QTemporaryDir dir;
        TestDoc doc;
        doc.setOrientation(landscape ? QPrinter::Landscape : QPrinter::Portrait);
        ModalDriver driver;
        driver.step(saveAs(dir.filePath(typed), route == QLatin1String("word") ? rtfFilter : xlsxFilter));
        runRoute(doc, route);
        // The size is read from the body after the export, so it is the one the route itself set
        // on the document.
        QCOMPARE(doc.body().pageSize(), size);
        QVERIFY(QFile::exists(dir.filePath(typed)));
        if (route == QLatin1String("word")) {
            // The header takes the same page as the office body.
            Competition c;
            c.Name = QStringLiteral("Pokal");
            doc.headerFrom(c);
            QCOMPARE(doc.pageHeader().pageSize(), size);
        }
    }

    void htmlExport()
    {
        QTemporaryDir dir;
        TestDoc doc;
        Competition c;
        c.Name = QStringLiteral("Kopfname");
        c.Ort = QStringLiteral("Kopfort");
        doc.headerFrom(c);
        doc.setFooter(QStringLiteral("Fusszeile"));
        // The special body stands in for the built text in one export only; the second word()
        // below has to return to the normal body.
        doc.setHtmlBody(QStringLiteral("<b>Sonderteil</b>"));
        ModalDriver driver;
        driver.step(saveAs(dir.filePath(QStringLiteral("eins")), htmlFilter));
        // Both answers are queued up front and used in order, one for each call of word().
        driver.step(saveAs(dir.filePath(QStringLiteral("zwei")), htmlFilter));
        doc.word();
        QCOMPARE(doc.currentHtmlBody(), QString());
        const QString first = QString::fromUtf8(DocsTest::readAll(dir.filePath(QStringLiteral("eins.html"))));
        const int head = first.indexOf(QStringLiteral("Kopfname"));
        const int special = first.indexOf(QStringLiteral("Sonderteil"));
        const int foot = first.indexOf(QStringLiteral("Fusszeile"));
        // indexOf() returns -1 for a missing text. With head at least 0 and the other two rising
        // from it, the chain holds only if all three are present and in this order.
        QVERIFY(head >= 0 && head < special && special < foot);
        QVERIFY(!first.contains(QStringLiteral("Koerper")));
        // The combined document stays in the body until the next build.
        const QString combined = doc.body().toPlainText();
        QVERIFY(combined.indexOf(QStringLiteral("Kopfname")) < combined.indexOf(QStringLiteral("Sonderteil")));
        doc.word();
        const QString second = QString::fromUtf8(DocsTest::readAll(dir.filePath(QStringLiteral("zwei.html"))));
        QVERIFY(second.indexOf(QStringLiteral("Kopfort")) < second.indexOf(QStringLiteral("Koerper")));
        QVERIFY(second.indexOf(QStringLiteral("Name 3")) < second.indexOf(QStringLiteral("Fusszeile")));
        QVERIFY(!second.contains(QStringLiteral("Sonderteil")));
    }

    void spreadsheetSheetNames()
    {
        QTemporaryDir dir;
        TestDoc doc;
        // The name has a letter outside ASCII, so the check also covers its encoding on the way
        // into the workbook. Sheet names are stored in the archive's xl/workbook.xml, which run()
        // decodes as UTF-8.
        doc.setSheets({QStringLiteral("Fläche 1")});
        ModalDriver driver;
        driver.step(saveAs(dir.filePath(QStringLiteral("blatt")), xlsxFilter));
        doc.excel();
        const QString workbook = DocsTest::run(QStringLiteral("unzip"),
                                               {QStringLiteral("-p"), dir.filePath(QStringLiteral("blatt.xlsx")),
                                                QStringLiteral("xl/workbook.xml")});
        QVERIFY2(workbook.contains(QStringLiteral("name=\"Fläche 1\"")), qPrintable(workbook));
    }

    void pageHeader_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("html");
        const QString title = QStringLiteral("<H2>Testliste</H2>");
        // The competition's name is expected with its angle brackets escaped, so markup typed into
        // a name appears as text and loads no image.
        const QString name = QStringLiteral("<big>Pokal &lt;img src=x&gt;</big>\n");
        const QString place = QStringLiteral("<big>Kassel&nbsp;&nbsp;&nbsp;&nbsp;03.06.2023</big>\n");
        // The content is a sum of bits: 1 for the title, 2 for the name, 4 for place and date. So
        // 7 shows all, 6 leaves out the title and 4 leaves only the place line. Layout 0 puts the
        // text between two logo cells, layout 1 makes one centred paragraph without logos. The 300
        // x 64 logo is shown at 150 x 32, half its size in both directions; the right cell is
        // empty because no second logo is set.
        QTest::newRow("three columns") << 0 << 7
                                       << QStringLiteral("<table width=\"100%\">\n<tr><td width=\"20%\" align=\"left\">\n"
                                                         "<img src=\"logo_left.png\" width=\"150\" height=\"32\">"
                                                         "</td><td width=\"60%\" align=\"center\" valign=\"middle\">\n")
                                              + title + name + QStringLiteral("<br>") + place
                                              + QStringLiteral("</td><td width=\"20%\" align=\"right\">\n"
                                                               "</td></tr></table>\n");
        QTest::newRow("banner place only") << 1 << 4 << QStringLiteral("<p align=\"center\">\n") + place + "</p>";
        QTest::newRow("banner name and place")
            << 1 << 6 << QStringLiteral("<p align=\"center\">\n") + name + "&nbsp;&nbsp;&nbsp;&nbsp;" + place + "</p>";
        QTest::newRow("banner all") << 1 << 7
                                    << QStringLiteral("<p align=\"center\">\n") + title + name + "&nbsp;&nbsp;&nbsp;&nbsp;"
                                           + place + "</p>";
    }
    void pageHeader()
    {
        QFETCH(int, layout);
        QFETCH(int, content);
        QFETCH(QString, html);
        QImage logo(300, 64, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        QuonProps::setHeaderLogo(0, logo);
        QuonProps::setHeaderLogo(1, QImage());
        QuonProps::setHeaderLayout(layout);
        QuonProps::setHeaderContent(content);
        // Removes what an earlier run may have left in the working directory, so that the size
        // check below can only pass on a file written by this header.
        QFile::remove(QStringLiteral("logo_left.png"));
        Competition c;
        c.Name = QStringLiteral("Pokal <img src=x>");
        c.Ort = QStringLiteral("Kassel");
        c.Datum = QDate(2023, 6, 3);
        TestDoc doc;
        // The expected HTML is read from the log, so the capture has to exist before the header is
        // built.
        LogCapture log;
        doc.headerFrom(c);
        QVERIFY2(log.contains(html), qPrintable(log.lines().join("\n---\n")));
        const QString shown = doc.pageHeader().toPlainText();
        if (content & 2)
            QVERIFY(shown.contains(QStringLiteral("Pokal <img src=x>")));
        // The same size that pinFont() gave the application's font in initTestCase().
        QCOMPARE(doc.pageHeader().defaultFont().pointSize(), 10);
        if (layout == 0) {
            QCOMPARE(QImage(QStringLiteral("logo_left.png")).size(), QSize(300, 64));
        }
        // The settings are in the database shared by all tests, so they are put back for the
        // headers built later.
        QuonProps::setHeaderLayout(0);
        QuonProps::setHeaderContent(7);
        QuonProps::setHeaderLogo(0, QImage());
    }

    // A stored logo that declares 20,000 x 20,000 pixels (1.6 GB once
    // decoded) in a PNG of a few megabytes: the page header is built
    // without it, the user is told once, the stored logo stays, and the
    // memory does not grow by what decoding it would take.
    void pageHeaderWithALogoBeyondTheBounds()
    {
        const QByteArray png = BlackPng::blackColourPng(20000);
        QImage small(300, 64, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        // Storing a small logo first creates the row for HEADER_LOGO_0. The UPDATE then swaps in
        // the huge image without going through the setter; on a missing row it would change
        // nothing. Base64 has no quote characters, so the text fits into the SQL literal as it is.
        QVERIFY(QuonProps::setHeaderLogo(0, small));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE QuonProps SET value = '%1' WHERE key = 'HEADER_LOGO_0';")
                              .arg(QString::fromLatin1(png.toBase64()))));
        QuonProps::setHeaderLogo(1, QImage());
        QuonProps::setHeaderLayout(0);
        QFile::remove(QStringLiteral("logo_left.png"));
        // A guard rather than a last line, because a failed check returns from the function early
        // and the huge logo would stay in the shared database.
        auto restore = qScopeGuard([] { QuonProps::setHeaderLogo(0, QImage()); });
        Competition c;
        c.Name = QStringLiteral("Pokal");
        ScriptedPrompter prompter;
        // The peak is reset before the starting value is read, so that memory used by earlier
        // tests does not count. The result tells whether the reset worked; without it the growth
        // means nothing and is not checked.
        const bool measured = ProcessMemory::resetPeak();
        const auto memoryKb = [](const char *field) { return ProcessMemory::statusKb(field); };
        const qint64 before = memoryKb("VmRSS:");
        // Built twice with a new document each time, while one prompt is expected in all: the
        // notice is not tied to a single document.
        for (int i = 0; i < 2; ++i) {
            TestDoc doc;
            LogCapture log;
            doc.headerFrom(c);
            QVERIFY(!log.contains(QStringLiteral("logo_left.png")));
            QVERIFY(!QFileInfo::exists(QStringLiteral("logo_left.png")));
        }
        // The highest resident size since the reset, less the size before. The current size would
        // miss an image that was decoded and freed again.
        const qint64 grownKb = memoryKb("VmHWM:") - before;
        QCOMPARE(prompter.requests().size(), 1);
        QVERIFY2(prompter.texts().first().startsWith(QStringLiteral("Das gespeicherte Bild HEADER_LOGO_0 wird nicht "
                                                                    "gelesen: Das Bild ist ")),
                 qPrintable(prompter.texts().first()));
        QCOMPARE(QuonProps::instance()->get(QStringLiteral("HEADER_LOGO_0")).toLatin1(), png.toBase64());
        if (measured) {
            qInfo("building the headers grew the memory by %lld KB", grownKb);
            // The limit is 65,536 KB, or 64 MB. Decoding 20,000 x 20,000 pixels at 4 bytes would
            // take 1,562,500 KB, so a decoded logo exceeds it by far.
            QVERIFY2(grownKb < 64 * 1024, qPrintable(QString::number(grownKb)));
        }
    }

    void printOnPrinter_data()
    {
        QTest::addColumn<bool>("painting");
        QTest::addColumn<QString>("text");
        QTest::newRow("text body") << false << "Name 3";
        QTest::newRow("painted pages") << true << "Gemalt";
    }
    void printOnPrinter()
    {
        QFETCH(bool, painting);
        QFETCH(QString, text);
        TestDoc doc;
        doc.painting = painting;
        doc.build();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_dir.filePath(QStringLiteral("direkt.pdf"));
        printer.setOutputFileName(path);
        // The slot is found at run time by its name and argument type, and invokeMethod() returns
        // false if there is none. Renaming it therefore fails this check and not the compilation.
        QVERIFY(QMetaObject::invokeMethod(&doc, "print", Q_ARG(QPrinter *, &printer)));
        QVERIFY(DocsTest::run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(text));
    }

    // A text document whose body is empty prints one page with its page
    // header and footer; a drawing document without a page header is painted.
    void emptyBodyPrintsHeaderAndFooter()
    {
        Competition c;
        c.Name = QStringLiteral("Landespokal");
        c.Ort = QStringLiteral("Bamberg");
        c.Datum = QDate(2026, 6, 1);
        TestDoc doc;
        doc.emptyBody = true;
        // Header and footer are set before build() and still expected in the print, so building
        // the body must not discard them.
        doc.headerFrom(c);
        doc.setFooter(QStringLiteral("Fusszeile"));
        doc.build();
        QVERIFY(doc.body().isEmpty());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_dir.filePath(QStringLiteral("leer.pdf"));
        printer.setOutputFileName(path);
        QVERIFY(QMetaObject::invokeMethod(&doc, "print", Q_ARG(QPrinter *, &printer)));
        const QString text = DocsTest::run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        for (const char *expected : {"Testliste", "Landespokal", "Bamberg", "Fusszeile"})
            QVERIFY2(text.contains(QLatin1String(expected)),
                     qPrintable(expected + QStringLiteral(" in ") + text));
        // paint() would draw this word; its absence shows that an empty body is still printed as a
        // text document.
        QVERIFY(!text.contains(QStringLiteral("Gemalt")));
        // The word boundary after the 1 keeps page counts from 10 to 19 from matching.
        QVERIFY(
            DocsTest::run(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression("Pages:\\s+1\\b")));
    }

    void previewRoute()
    {
        TestDoc doc;
        ModalDriver driver;
        // Stays 0 if the preview has no QPrintPreviewWidget, which the comparison with 1 then
        // reports.
        int pages = 0;
        ModalDriver::Step look;
        look.action = [&](QWidget *w) {
            if (auto *widget = w->findChild<QPrintPreviewWidget *>())
                pages = widget->pageCount();
        };
        look.button = QStringLiteral("reject");
        driver.step(look);
        doc.preview();
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().className, QStringLiteral("PrintPreview"));
        QCOMPARE(doc.builds, 1);
        QCOMPARE(pages, 1);
    }

    void printWindowOffersLastChoice_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<int>("copies");
        const QString instance = QStringLiteral("Halle_PDF/zwei");
        const QString queue = QStringLiteral("Halle_PDF");
        // The last two columns are what the reopened window must offer. The instance brings its
        // own 2 copies, the bare queue has 1.
        QTest::newRow("an instance") << instance << QString() << instance << 2;
        QTest::newRow("an instance, a print cancelled since") << instance << "cancel" << instance << 2;
        QTest::newRow("an instance, a file printed since") << instance << "file" << instance << 2;
        QTest::newRow("a queue, not the default") << queue << QString() << queue << 1;
        // An instance no longer set up prints as its queue.
        QTest::newRow("an instance removed since") << instance << "removed" << queue << 1;
    }

    // The document's print window, opened anew, offers the queue or
    // instance chosen at the document's last print, with the instance's
    // copies (an instance set up with the print system's own tool), and the
    // job comes out at the service with them; a cancel or a file printed in
    // between changes nothing of that.
    void printWindowOffersLastChoice()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        TAVIX_REQUIRE_TOOL("lpoptions");
        QFETCH(QString, chosen);
        QFETCH(QString, between);
        QFETCH(QString, offered);
        QFETCH(int, copies);
        // Declared ahead of the server, so it is in place before the service and its tools are
        // used and is destroyed after them.
        const OwnPrintUser user; // no options file, no default printer
        const QString queue = QStringLiteral("Halle_PDF");
        PrintServer server;
        QVERIFY2(server.start() && server.addQueue(queue) && server.setDefault(PrintServer::queue()),
                 qPrintable(server.error()));
        QString output;
        QVERIFY2(PrintServer::lpoptions({QStringLiteral("-p"), queue + QStringLiteral("/zwei"),
                                         QStringLiteral("-o"), QStringLiteral("copies=2")},
                                        &output),
                 qPrintable(output));
        ScriptedPrompter prompter;
        QStringList seen;
        QString answer;
        // Stands in for the user at the print window. It first notes what the window offers,
        // before its own choice changes that, and then picks the entry named by the current
        // answer. A name the window does not have ends in Rejected, so the job is then missing
        // from the service.
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            seen << QStringLiteral("%1, %2 copies")
                        .arg(d->chosenEntry())
                        .arg(d->findChild<QSpinBox *>(QStringLiteral("copies"))->value());
            if (answer == QLatin1String("cancel") || !d->chooseQueue(answer))
                return int(QDialog::Rejected);
            d->accept();
            return d->result();
        });
        const QString file = m_dir.filePath(QStringLiteral("zwischendurch.pdf"));
        PrinterDialog::setFileAsker(
            [&file](QWidget *, const QString &, const QString &, const QString &) { return file; });
        TestDoc doc;
        // The first print: the service's default offered, the choice made.
        answer = chosen;
        doc.print();
        QCOMPARE(server.lastJobEndState(queue), QStringLiteral("completed"));
        // The slash marks an instance: "Halle_PDF/zwei" was set up with 2 copies, plain
        // "Halle_PDF" prints 1. A job without the copies attribute counts as a single copy.
        const int chosenCopies = chosen.contains(QLatin1Char('/')) ? 2 : 1;
        QCOMPARE(server.lastJobAttributes(queue).value(QStringLiteral("copies"), 1).toInt(), chosenCopies);
        if (between == QLatin1String("cancel")) {
            answer = between;
            doc.print();
        } else if (between == QLatin1String("file")) {
            // This print ends in the PDF named by the file asker, and the service gets no job for
            // it.
            answer = QString();
            doc.print();
            QVERIFY(
                DocsTest::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).contains("Name 3"));
        } else if (between == QLatin1String("removed")) {
            QVERIFY2(PrintServer::lpoptions({QStringLiteral("-x"), chosen}, &output), qPrintable(output));
        }
        // Opened anew: what was chosen before, as it is now; printed as offered.
        answer = offered;
        doc.print();
        // For the removed instance this reads "Halle_PDF, 1 copies": the queue stays, the
        // instance's copies are gone.
        QCOMPARE(seen.last(), QStringLiteral("%1, %2 copies").arg(offered).arg(copies));
        QCOMPARE(server.lastJobEndState(queue), QStringLiteral("completed"));
        QCOMPARE(server.lastJobAttributes(queue).value(QStringLiteral("copies"), 1).toInt(), copies);
        const QStringList documents = server.jobDocuments();
        // Two jobs in every row, the first print and the last. The cancelled print and the one
        // into a file add none.
        QCOMPARE(documents.size(), 2);
        QVERIFY(DocsTest::run(QStringLiteral("pdftotext"), {documents.last(), QStringLiteral("-")})
                    .contains("Name 3"));
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
    }

    void printRouteCancelled()
    {
        TestDoc doc;
        ModalDriver driver;
        // No dialog runner is installed here, so the real print window opens and is rejected. The
        // document is built only after the window has been accepted, hence the 0 builds.
        driver.press(QStringLiteral("reject"));
        doc.print();
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().title, QStringLiteral("Print Document"));
        QCOMPARE(doc.builds, 0);
    }
};

TAVIX_TEST_MAIN(TstDocCreator)
#include "tst_doccreator.moc"
