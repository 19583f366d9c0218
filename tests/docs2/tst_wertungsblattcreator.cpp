/*
 * Fills a scratch database once with starters in different judging states, then checks the judging
 * sheet creator's output as a paged PDF, an HTML table and spreadsheet files. The tests share that
 * database, the rule book and one prompter whose recorded boxes are cleared before each test.
 * Paper and table tests call buildFor() and then read the result, while the spreadsheet tests
 * queue an answer for the save dialog and call excel(). The saved files are read back from
 * outside, with unzip, Python or a plain CSV split, so the checks rest on what was written and not
 * on the creator's own state.
 */
#include "basetext.h"
#include "docs2fixture.h"
#include "modaldriver.h"
#include "quondbselector.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "wertungsblattcreator.h"
#include "workbookoracle.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Opens the protected parts of the document for the test.
class JudgingSheets : public WertungsBlattCreator
{
public:
    using WertungsBlattCreator::WertungsBlattCreator;
    using WertungsBlattCreator::columnName;
    using WertungsBlattCreator::starterSelector;
    // The mode has to be set before build(). The tests use 0 for the painted pages, which leaves
    // body() empty, and 1 for the HTML that html() returns.
    void buildFor(int mode)
    {
        outputMode = mode;
        build();
    }
    // Returns a reference into the creator, so a caller that needs the text beyond the next build
    // or the creator's lifetime has to copy it, as table() does.
    const QString &html() const { return table; }
    QTextDocument &body() { return document; }
    int pageOrientation() const { return orientation; }
};

// One marks entry of the judgement (0 before the start, 31 after the end).
ExerciseMarks &entry(ACJudgementData &j, int i)
{
    // The index runs from 0 to 31: 0 and 31 are the rows before the start and after the end, and
    // exercise n sits at index n.
    return j.marks[i];
}

} // namespace

// The sheets made in initTestCase() are the fixture for all tests here. A change to one mark or
// state there moves expected cells, page counts and messages in several tests, so the numbers have
// to be adapted together.
class TstWertungsBlattCreator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created in initTestCase() and deleted in cleanupTestCase(); it has no other owner.
    ScriptedPrompter *m_prompter = nullptr;
    // Stands in for the desktop as handler of "file" URLs, so opening a saved workbook is recorded
    // and no spreadsheet program starts.
    UrlRecorder m_urls;
    ReglementDB m_ruleBook;
    DocsDB m_db;
    // In start order: Anna (three juries), Berta (two juries), Carla (jury 3
    // interrupted after its final judgement), Dora (absent), Emma (not
    // judged), Frida (judging open).
    QList<int> m_sheets;
    // In the competition "Cup" (2): starters judged by one, two and three
    // juries; X marks 1, 3 and 2 of the juries in exercise 1.
    QList<int> m_cupSheets;

private slots:
    // Runs once before the tests. The order matters: athletes need their club, sheets need their
    // athletes, and the judgements are entered for sheets that already have a place in the start
    // order.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DocsTest::pinFont();
        m_prompter = new ScriptedPrompter;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        QVERIFY(m_ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
        QVERIFY(m_db.prepare(m_dir.filePath(QStringLiteral("blatt.ldb"))));
        const int club = m_db.club(QStringLiteral("RV Beta"));
        // Creates the athlete in the club and wraps the id in a list, because sheet() takes a list
        // of athletes even for a single rider.
        auto rider = [&](const char *name) { return QList<int>{m_db.athlete(QString::fromUtf8(name), club)}; };
        // Place 3 holds a code the rule book lacks: no row for exercise 3.
        m_sheets << m_db.sheet(QStringLiteral("Anna"), rider("Anna Alt"), 1,
                               {QStringLiteral("1001a"), QStringLiteral("1002a"), QStringLiteral("1999a"),
                                QStringLiteral("1010a")})
                 << m_db.sheet(QStringLiteral("Berta"), rider("Berta Bach"))
                 << m_db.sheet(QStringLiteral("Carla"), rider("Carla Cramer"))
                 << m_db.sheet(QStringLiteral("Dora"), rider("Dora Dean"))
                 << m_db.sheet(QStringLiteral("Emma"), rider("Emma Ernst"))
                 << m_db.sheet(QStringLiteral("Frida"), rider("Frida Fink"));
        // The order of this list is the order in which the output and the message box name the
        // starters.
        m_db.startOrder(m_sheets);

        const int anna = m_sheets.at(0);
        // The third argument is the state of the judgement. Here 4 makes a sheet printable; the
        // states 2, 6 and 1 used further down lead to the messages for interrupted, absent and
        // still being judged that paper() expects.
        QVERIFY(m_db.judge(anna, 1, 4, [](ACJudgementData &j) {
            entry(j, 0).W = 1;
            entry(j, 1).T = 2;
            entry(j, 1).X = 1;
            entry(j, 2).P = 50;
            entry(j, 4).O = 1;
        }) > 0);
        // Jury 2 leaves T at zero in exercise 1 while juries 1 and 3 both give 2. The table
        // therefore shows a blank between two equal marks, and the comparison of the first and
        // last jury still finds them equal.
        QVERIFY(m_db.judge(anna, 2, 4, [](ACJudgementData &j) {
            entry(j, 1).X = 3;
            entry(j, 31).S = 1;
        }) > 0);
        // X is 1, 3 and 2 for the three juries in exercise 1, so each jury can be recognised by
        // its own figure, and the first and last differ.
        QVERIFY(m_db.judge(anna, 3, 4, [](ACJudgementData &j) {
            entry(j, 1).T = 2;
            entry(j, 1).X = 2;
        }) > 0);
        // Two juries only, next to Anna's three: this makes the narrower starter fill up groups
        // that are as wide as the widest one.
        QVERIFY(m_db.judge(m_sheets.at(1), 1, 4, [](ACJudgementData &j) { entry(j, 2).W = 1; }) > 0);
        QVERIFY(m_db.judge(m_sheets.at(1), 2, 4) > 0);
        for (int jury = 1; jury <= 3; ++jury)
            QVERIFY(m_db.judge(m_sheets.at(2), jury, 4) > 0);
        // A second judgement by the same jury, now with state 2. Although all three juries had
        // finished, the later entry decides and the sheet is reported as interrupted.
        QVERIFY(m_db.judge(m_sheets.at(2), 3, 2) > 0);
        // Emma, at index 4, gets no judgement at all, which is what makes her "noch nicht
        // gewertet".
        QVERIFY(m_db.judge(m_sheets.at(3), 1, 6) > 0);
        QVERIFY(m_db.judge(m_sheets.at(5), 1, 1) > 0);

        for (const char *name : {"Jana", "Karla", "Lena"})
            m_cupSheets << m_db.sheet(QString::fromLatin1(name), rider(name));
        // The 2 is the competition. Keeping these sheets apart from the first six lets paper() and
        // table() count pages and rows without them.
        m_db.startOrder(m_cupSheets, 2);
        // Sheet n-1 is judged by juries 1 to n, so the number of juries also finds the sheet: two
        // juries means m_cupSheets.at(1), with the X marks 1 and 3.
        for (int n = 1; n <= 3; ++n) {
            for (int jury = 1; jury <= n; ++jury) {
                const int x = QList<int>{1, 3, 2}.at(jury - 1);
                QVERIFY(m_db.judge(m_cupSheets.at(n - 1), jury, 4, [x](ACJudgementData &j) { entry(j, 1).X = uint8_t(x); },
                                   2) > 0);
            }
        }
    }

    void cleanupTestCase()
    {
        // The handler is a member of this object, so it has to be unregistered before the object
        // goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete m_prompter;
    }

    // Clears the boxes of the previous test, so that a test may count its own requests from zero.
    void init() { m_prompter->clear(); }

    // The shared rows supply the columns "queue" and "reason" that the test fetches.
    void printedOnQueue_data() { PrintServer::addQueueRows(false, true, true); }

    // The print window prints the form on the chosen queue through the
    // print job: one job with the pages of the PDF export, or one box with
    // the reason the queue or the service gave and no job.
    void printedOnQueue()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(int, queue);
        QFETCH(QString, reason);
        JudgingSheets doc(&m_db, &m_ruleBook, 1);
        const QString pdf = m_dir.filePath(QStringLiteral("queue-export.pdf"));
        // The lambda makes the PDF export with which the queued job is compared. It builds first,
        // since the export prints what the last build prepared, and it uses the creator's own
        // orientation because these sheets are landscape.
        Docs2Test::printOnQueue(&doc, m_prompter, queue, reason, pdf, [&] {
            doc.buildFor(0);
            Docs2Test::printPdf(&doc, doc.pageOrientation(), pdf);
        });
    }

    // The numbering has no zero digit, so it is not plain base 26: after Z (25) comes AA (26), and
    // each first letter covers 26 names. BA is therefore 26 + 26 = 52, and ZZ, the last name of
    // two letters, is 26 + 26 * 26 - 1 = 701.
    void columnNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0 << "A";
        QTest::newRow("last single") << 25 << "Z";
        QTest::newRow("first double") << 26 << "AA";
        QTest::newRow("second double") << 27 << "AB";
        QTest::newRow("B row") << 52 << "BA";
        QTest::newRow("last") << 701 << "ZZ";
    }

    void columnNames()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(JudgingSheets::columnName(index), name);
    }

    void paper()
    {
        JudgingSheets doc(&m_db, &m_ruleBook, 1);
        QCOMPARE(doc.title(), QStringLiteral("Wertungsblatt"));
        QCOMPARE(doc.supportedOutputs(), 15);
        QCOMPARE(doc.pageOrientation(), int(QPrinter::Landscape));
        QWidget parent;
        doc.optionWidget(&parent);
        doc.buildFor(0);
        // With mode 0 the text document stays empty, as the pages are painted directly.
        QVERIFY(doc.body().isEmpty());

        const QString pdf = m_dir.filePath(QStringLiteral("blatt.pdf"));
        Docs2Test::printPdf(&doc, doc.pageOrientation(), pdf);
        // A4 in points with the long side first, so the landscape setting really reached the file.
        QVERIFY(DocsTest::run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("842 x 595 pts (A4)")));
        // One page for each jury of a printable starter: three for Anna and two for Berta. The
        // four others add no page and appear in the message box instead.
        QCOMPARE(Docs2Test::pdfPages(pdf), 5);
        for (int page = 1; page <= 5; ++page) {
            const QString text = Docs2Test::pdfText(pdf, page);
            QVERIFY2(text.contains(page <= 3 ? QStringLiteral("Anna") : QStringLiteral("Berta")), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("Carla")));
        }

        // One box after the walk, the starters in the order of the choice.
        QCOMPARE(m_prompter->requests().size(), 1);
        QCOMPARE(m_prompter->requests().first().icon, int(PromptRequest::Critical));
        // The placeholders are filled with sheet ids, not with names. Several refused starters
        // share one box, one line each.
        QCOMPARE(m_prompter->texts().first(),
                 QStringLiteral("Starter '%1' ist <b>Abgebrochen</b>.<br>"
                                "Starter '%2' hat Attest/Fehlt.<br>"
                                "Starter '%3' ist noch nicht gewertet.<br>"
                                "Starter '%4' wird gerade gewerted.<br>")
                     .arg(m_sheets.at(2))
                     .arg(m_sheets.at(3))
                     .arg(m_sheets.at(4))
                     .arg(m_sheets.at(5)));
    }

    void table()
    {
        JudgingSheets doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.buildFor(1);
        const QString html = doc.html();
        QString header = QStringLiteral("<table width=\"100%\" border=\"0\"><tr><td>%1</td><td>%2</td><td>%3</td>"
                                        "<td width=\"20%\">%4</td>")
                             .arg(baseText(16), baseText(17), baseText(18), baseText(19));
        // Each letter stands four times, for three juries plus the comparison column. The width
        // follows the starter with the most juries, here Anna.
        for (const char *letter : {"T", "P", "X", "W", "S", "O"})
            header += QStringLiteral("<td align=\"center\"><b>%1</b></td>").arg(QLatin1String(letter)).repeated(4);
        // The empty row after the header counts as row 2 of the sheet, so Anna's row before the
        // start is row 3 and her exercise 1 is row 4. The row numbers in the formulas depend on
        // this.
        QVERIFY2(html.startsWith(header + QStringLiteral("</tr><tr></tr><tr><td>%1</td><td></td><td></td><td></td>")
                                              .arg(m_sheets.at(0))),
                 qPrintable(html));
        QVERIFY(html.endsWith(QStringLiteral("</table>")));

        // Anna's first exercise: the tactical count with its sign, a blank for
        // jury 2's zero, the formula comparing the first and last jury.
        const QString first = QStringLiteral("<tr><td>%1</td><td>1</td><td>1001a</td><td>Reitsitz freihändig</td>"
                                             "<td bgcolor=\"#f4eea5\">+2</td><td bgcolor=\"#ecf5ff\"></td>"
                                             "<td bgcolor=\"#efdcc3\">+2</td><td>=EXACT(E4,G4)</td>")
                                  .arg(m_sheets.at(0));
        // The group T starts at column E, after the four text columns, so three juries fill E, F
        // and G and the formula stands in H. It compares E4 with G4; F4, the blank of jury 2,
        // plays no part.
        QVERIFY2(html.contains(first), qPrintable(html));
        // The unknown code leaves out its row, but the numbering is kept: the exercise after it is
        // still number 4 and not 3.
        QVERIFY(!html.contains(QStringLiteral("<td>3</td><td>1999a</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>4</td><td>1010a</td>")));

        // Totals: T and P empty, no colours, the comparison column empty.
        const QString totals = QStringLiteral("<tr><td>%1</td><td></td><td></td><td><b>%2</b></td>"
                                              "<td></td><td></td><td></td><td></td>"
                                              "<td></td><td></td><td></td><td></td>"
                                              "<td>1</td><td>3</td><td>2</td><td></td>"
                                              "<td>1</td><td></td><td></td><td></td>"
                                              "<td></td><td>1</td><td></td><td></td>"
                                              "<td>1</td><td></td><td></td><td></td></tr>")
                                   .arg(m_sheets.at(0))
                                   .arg(baseText(33));
        // The totals row takes part in no comparison, so it must hold no formula. X shows 1, 3 and
        // 2, while T and P stay empty although Anna has marks of both kinds.
        QVERIFY2(html.contains(totals), qPrintable(html));
        // Berta: two juries in groups as wide as Anna's, the place of a
        // third jury empty; the formula compares her two juries.
        QVERIFY(html.contains(QStringLiteral("<td bgcolor=\"#f4eea5\"></td><td bgcolor=\"#ecf5ff\"></td><td></td>"
                                             "<td>=EXACT(E10,F10)</td><td bgcolor=\"#f4eea5\">")));
        QVERIFY(!html.contains(QStringLiteral("Carla")));
        QCOMPARE(m_prompter->requests().size(), 1);
    }

    void workbook()
    {
        JudgingSheets doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        ModalDriver driver;
        // The answer to the save dialog has to be queued before excel(), which blocks in that
        // dialog. The name is given without a suffix, and the file is expected with ".xlsx" added.
        driver.step(Docs2Test::saveAsXlsx(m_dir.filePath(QStringLiteral("blatt"))));
        doc.excel();
        const QString file = m_dir.filePath(QStringLiteral("blatt.xlsx"));
        QVERIFY(QFileInfo::exists(file));

        const QString sheet = DocsTest::run(QStringLiteral("unzip"), {QStringLiteral("-p"), file,
                                                                       QStringLiteral("xl/worksheets/sheet1.xml")});
        // Looks at the raw XML to prove that the cells hold real formulas and not text that begins
        // with an equals sign. H and AB close the first and the last group: 4 + 3 = column 7 is H,
        // and 4 + 5 * 4 + 3 = column 27 is AB.
        for (const char *formula : {"<c r=\"H3\"[^>]*><f>EXACT\\(E3,G3\\)</f>", "<c r=\"AB3\"[^>]*><f>EXACT\\(Y3,AA3\\)</f>"})
            QVERIFY2(sheet.contains(QRegularExpression(QLatin1String(formula))), qPrintable(sheet));

        // openpyxl is used without data_only, so a formula cell yields its text, such as
        // "=EXACT(E3,G3)", and not a stored result. Empty cells are left out of the map, which is
        // why contains() can test for a blank.
        const QJsonObject cells = WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            out[c.coordinate] = c.value
print(json.dumps(out))
)", {file}).object();
        QVERIFY(!cells.isEmpty());
        // Every comparison refers to its own row, also after the skipped exercise.
        int formulas = 0;
        // Captures column and row of both operands. For numbers toString() gives an empty string,
        // so such cells do not match and are passed over.
        const QRegularExpression exact(QStringLiteral("^=EXACT\\(([A-Z]+)(\\d+),([A-Z]+)(\\d+)\\)$"));
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QRegularExpressionMatch m = exact.match(it.value().toString());
            if (!m.hasMatch())
                continue;
            ++formulas;
            // Cuts the key at its first digit: "AB3" gives "3".
            const QString row = it.key().mid(it.key().indexOf(QRegularExpression(QStringLiteral("\\d"))));
            QCOMPARE(m.captured(2), row);
            QCOMPARE(m.captured(4), row);
        }
        // Anna 5 rows of 6 groups, Berta 4 rows.
        QCOMPARE(formulas, 9 * 6);
        QCOMPARE(cells.value("A3").toVariant().toInt(), m_sheets.at(0));
        // "+2" in the table, the number 2 in the workbook.
        QVERIFY(cells.value("E4").isDouble());
        // The number type matters: as text, "+2" could not be used for calculation in the
        // workbook.
        QCOMPARE(cells.value("E4").toInt(), 2);
        QVERIFY(!cells.contains("F4"));
        // Row 6 holds exercise 4, directly below exercise 2 in row 5, as the skipped exercise 3
        // leaves no gap. The formula in H6 has to follow the real row and not the exercise number.
        QCOMPARE(cells.value("B6").toVariant().toInt(), 4);
        QCOMPARE(cells.value("H6").toString(), QStringLiteral("=EXACT(E6,G6)"));
        QCOMPARE(cells.value("D8").toString(), baseText(33));
        QCOMPARE(cells.value("H10").toString(), QStringLiteral("=EXACT(E10,F10)"));
        // Saving hands the file to the desktop once. init() does not reset this recorder, so the
        // count needs workbook() to run before spreadsheetFormats(), which also calls excel(); Qt
        // Test runs the slots in the order of their declaration.
        QCOMPARE(m_urls.urls.size(), 1);
    }

    void spreadsheetFormats_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("juries");
        for (const char *suffix : {"csv", "xls", "xlsx"}) {
            for (int n = 1; n <= 3; ++n)
                QTest::addRow("%s, %d %s", suffix, n, n == 1 ? "jury" : "juries") << QString::fromLatin1(suffix) << n;
        }
    }

    // The sheet of a starter judged by one, two or three juries, read back
    // as the file shows it: the letters of each mark kind over its group of
    // juries + 1 columns, and in the last column of each group a formula
    // cell comparing the first and the last jury of its own row.
    void spreadsheetFormats()
    {
        QFETCH(QString, suffix);
        QFETCH(int, juries);
        // The shared database is switched to the second competition. The guard puts it back even
        // when a failed check leaves the function early, so later rows and tests start from
        // competition 1.
        m_db.current = 2;
        auto back = qScopeGuard([this] { m_db.current = 1; });
        JudgingSheets doc(&m_db, &m_ruleBook, 2);
        QWidget parent;
        doc.optionWidget(&parent);
        // With a single starter chosen, the group width follows that starter's own juries, so one,
        // two and three juries give groups of 2, 3 and 4 columns.
        doc.starterSelector->setCurrentId(m_cupSheets.at(juries - 1));
        QCOMPARE(doc.starterSelector->getCurrentId(), m_cupSheets.at(juries - 1));
        const QString file = m_dir.filePath(QStringLiteral("cup-%1.%2").arg(juries).arg(suffix));
        ModalDriver driver;
        driver.step(Docs2Test::saveAsXlsx(file));
        doc.excel();
        QVERIFY(QFileInfo::exists(file));
        QVERIFY2(m_prompter->requests().isEmpty(), qPrintable(m_prompter->texts().join('|')));

        // Row (from 1) and column (from 0) to the cell's text, and to the
        // formulas; for XLS the reader's cell types.
        QJsonObject cells, formulas, types;
        // The three readers are brought to one form, so the checks below are the same for all
        // formats: keys such as "4,10" (row, column), whole numbers without decimals, and formulas
        // without their equals sign.
        if (suffix == QLatin1String("csv")) {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
            for (int r = 0; r < lines.size(); ++r) {
                const QStringList fields = lines.at(r).split(QLatin1Char(';'));
                for (int c = 0; c < fields.size(); ++c) {
                    // The row counts from 1 like the row in a formula, while the column counts
                    // from 0 like the argument of columnName().
                    const QString key = QStringLiteral("%1,%2").arg(r + 1).arg(c);
                    // The sheet's own marks and texts ("+2" among them) are
                    // written as they are: none is taken for a formula.
                    QVERIFY2(!fields.at(c).startsWith(QLatin1Char('\'')), qPrintable(fields.at(c)));
                    if (fields.at(c).startsWith(QLatin1Char('=')))
                        formulas.insert(key, fields.at(c).mid(1));
                    else if (!fields.at(c).isEmpty())
                        cells.insert(key, fields.at(c));
                }
            }
        } else {
            const QString script = suffix == QLatin1String("xlsx") ? QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = {"cells": {}, "formulas": {}, "types": {}}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        key = "%d,%d" % (c.row, c.column - 1)
        v = c.value
        if isinstance(v, float) and v.is_integer():
            v = int(v)
        if c.data_type == "f":
            out["formulas"][key] = str(v)[1:]
        else:
            out["cells"][key] = str(v)
print(json.dumps(out))
)")
                                                                   : WorkbookOracle::xlsFormulasPython() + QStringLiteral(R"(
import json, sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = bk.sheet_by_index(0)
out = {"cells": {}, "formulas": {}, "types": {}}
for r in range(sh.nrows):
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            continue
        v = cell.value
        if isinstance(v, float) and v.is_integer():
            v = int(v)
        key = "%d,%d" % (r + 1, c)
        out["types"][key] = cell.ctype
        out["cells"][key] = str(v)
for r, c, text in xls_formulas(sys.argv[1], bk):
    out["formulas"]["%d,%d" % (r + 1, c)] = text
print(json.dumps(out))
)");
            // For XLS, a formula cell appears twice: its stored result in "cells" and its text in
            // "formulas". For XLSX and CSV it appears in "formulas" only.
            const QJsonObject book = WorkbookOracle::pythonJson(script, {file}).object();
            QVERIFY(!book.isEmpty());
            cells = book.value("cells").toObject();
            formulas = book.value("formulas").toObject();
            types = book.value("types").toObject();
        }

        // The header: "Startnummer" in column A, the letters over the groups.
        int header = 0;
        // The comma in ",0" is part of the test: it matches column 0 alone and not a column such
        // as 10.
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (it.key().endsWith(QLatin1String(",0")) && it.value().toString() == baseText(16))
                header = it.key().section(QLatin1Char(','), 0, 0).toInt();
        // In the CSV two lines stand before the header, so the later rows are counted from the
        // header and not from the top of the file.
        QCOMPARE(header, suffix == QLatin1String("csv") ? 3 : 1);
        const QStringList letters{"T", "P", "X", "W", "S", "O"};
        const int width = juries + 1;
        for (int k = 0; k < letters.size(); ++k) {
            for (int i = 0; i < width; ++i) {
                // Group k begins at column 4 + k * width. With two juries the width is 3, so X (k
                // = 2) covers the columns 10 to 12.
                const QString key = QStringLiteral("%1,%2").arg(header).arg(4 + k * width + i);
                QCOMPARE(cells.value(key).toString(), letters.at(k));
            }
        }
        // The first column after the sixth group has to be empty, or the groups would be wider
        // than juries + 1.
        QVERIFY(!cells.contains(QStringLiteral("%1,%2").arg(header).arg(4 + 6 * width)));

        // Before the start, exercises 1 and 2, after the end: four rows of six formulas.
        QCOMPARE(formulas.size(), 4 * 6);
        const QRegularExpression exact(QStringLiteral("^EXACT\\(([A-Z]+)(\\d+),([A-Z]+)(\\d+)\\)$"));
        for (auto it = formulas.begin(); it != formulas.end(); ++it) {
            const int row = it.key().section(QLatin1Char(','), 0, 0).toInt();
            const int column = it.key().section(QLatin1Char(','), 1, 1).toInt();
            const QRegularExpressionMatch m = exact.match(it.value().toString());
            QVERIFY2(m.hasMatch(), qPrintable(it.value().toString()));
            QCOMPARE(m.captured(2).toInt(), row);
            QCOMPARE(m.captured(4).toInt(), row);
            // The formula is the last column of its group. With two juries the first one is in
            // column 6: (6 - 4) % 3 = 2.
            QCOMPARE((column - 4) % width, juries);
            // Steps back to the first jury of the group: from column 6 with two juries to 4, which
            // is E, with F as the last jury. With one jury both operands are the same cell.
            const int group = column - juries;
            QCOMPARE(m.captured(1), JudgingSheets::columnName(group));
            QCOMPARE(m.captured(3), JudgingSheets::columnName(group + juries - 1));
            QCOMPARE(cells.value(QStringLiteral("%1,0").arg(row)).toString(),
                     QString::number(m_cupSheets.at(juries - 1)));
            // Type 4 is xlrd's XL_CELL_BOOLEAN.
            if (suffix == QLatin1String("xls")) // a formula with a truth value
                QCOMPARE(types.value(it.key()).toInt(), 4);
        }
        // Exercise 1 (the second row after the empty one): the X marks of the juries.
        const int exercise = header + 3;
        QCOMPARE(cells.value(QStringLiteral("%1,1").arg(exercise)).toString(), QStringLiteral("1"));
        const int x = 4 + 2 * width;
        const QStringList marks = QStringList{"1", "3", "2"}.mid(0, juries);
        for (int j = 0; j < juries; ++j)
            QCOMPARE(cells.value(QStringLiteral("%1,%2").arg(exercise).arg(x + j)).toString(), marks.at(j));
        QVERIFY(formulas.contains(QStringLiteral("%1,%2").arg(exercise).arg(x + juries)));
        if (suffix == QLatin1String("xls")) {
            // The stored result: a single jury agrees with itself; 1 and 3,
            // and 1 and 2, differ.
            QCOMPARE(cells.value(QStringLiteral("%1,%2").arg(exercise).arg(x + juries)).toString(),
                     juries == 1 ? QStringLiteral("1") : QStringLiteral("0"));
            // T has no marks from any jury here, so two blanks are compared and count as equal.
            QCOMPARE(cells.value(QStringLiteral("%1,%2").arg(exercise).arg(4 + juries)).toString(), QStringLiteral("1"));
        }
    }
};

// The macro supplies the program's entry point. The moc output is included below because the class
// with Q_OBJECT is defined in this .cpp file and not in a header.
TAVIX_TEST_MAIN(TstWertungsBlattCreator)
#include "tst_wertungsblattcreator.moc"
