/*
 * Runs the starter list through its options panel, its document and its PDF and Excel exports, and
 * checks the time filter for result lists at the end. List tests fill a fresh database through
 * startOrder(), set options by clicking the panel's boxes, then build or export and look at the
 * text, the tables or the written file. Exports open a modal dialog, so its answers are queued
 * before the call. The prompter and the URL recorder are shared by the tests: initTestCase() sets
 * them up, and requests recorded by one test stay until somebody clears them.
 */
#include "../io/workbookoracle.h"
#include "docstestutil.h"
#include "listdocfixture.h"
#include "modaldriver.h"
#include "quonprops.h"
#include "scriptedprompter.h"
#include "starterlistcreator.h"
#include "testenv.h"
#include "timefilter.h"
#include "urlrecorder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTextFrame>
#include <QTextTable>
#include <QTimeEdit>

namespace {

// Opens the protected parts of the document for the test.
class StartList : public StarterlistCreator
{
public:
    using StarterlistCreator::StarterlistCreator;
    int mask() const { return optionMask; }
    // Returns the live document, so a reference taken once shows the result of whatever build ran
    // last.
    QTextDocument &body() { return document; }
    ACStartResultlist &theList() { return list; }
    // Boxes are found by their option bit, which is their id in the button group; an unknown bit
    // gives null.
    QAbstractButton *box(int bit) { return optionGroup->button(bit); }
};

// Describes one answer to a file dialog: choose the filter, fill in the path, accept. The step is
// only data here and runs later, when the driver meets the dialog, so the lambda captures the
// filter by value. Callers give the path without a suffix, yet look for the file with one, so the
// export also has to complete the name.
ModalDriver::Step saveAs(const QString &path, const QString &filter)
{
    ModalDriver::Step step;
    step.action = [filter](QWidget *w) {
        // simplified() turns runs of spaces into one, so the double space in "Excel 2007  - xslx(
        // *.xlsx )" is gone from the text used for the selection.
        if (auto *dialog = qobject_cast<QFileDialog *>(w))
            dialog->selectNameFilter(filter.simplified());
    };
    // Fields are addressed by object name; this is the name Qt's own, non-native file dialog gives
    // its line edit.
    step.fields.insert(QStringLiteral("fileNameEdit"), path);
    step.button = QStringLiteral("accept");
    return step;
}

// Counts the tables directly under the root frame. A table nested in another frame or table is not
// counted, so layout inside a table doesn't change the number.
int tableCount(QTextDocument &doc)
{
    int count = 0;
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        count += qobject_cast<QTextTable *>(frame) ? 1 : 0;
    return count;
}

} // namespace

class TstStarterlistCreator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised on every nextFile() call, giving c1.ldb, c2.ldb and so on, so no test sees the sheets
    // of an earlier one.
    int m_files = 0;
    ScriptedPrompter *m_prompter = nullptr;
    UrlRecorder m_urls;

    QString nextFile() { return m_dir.filePath(QStringLiteral("c%1.ldb").arg(++m_files)); }

    // Starts 101.. in the order of the age classes given (one sheet each).
    void startOrder(ListDocDB &db, const QList<int> &ageClasses, int firstStart = 101)
    {
        // Appends to db.order, so a second call with another firstStart adds another block of
        // starters. For example {1, 2} from 201 gives the sheets "Starter 201" in class 1 and
        // "Starter 202" in class 2. The tests later search the output for these names.
        int start = firstStart;
        for (int ak : ageClasses) {
            const int id = db.sheet(QStringLiteral("Starter %1").arg(start), ak);
            db.order << qMakePair(id, start++);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DocsTest::pinFont();
        m_prompter = new ScriptedPrompter;
        // Catches file URLs handed to QDesktopServices, so an exported file isn't opened in a
        // viewer during the run. Qt calls the slot by its name, so "open" must stay a slot of the
        // recorder.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }

    void cleanupTestCase()
    {
        // The handler must go before m_urls is destroyed with the test object, as QDesktopServices
        // would otherwise keep a pointer to it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete m_prompter;
    }

    void panel_data()
    {
        // One row for each of the ten boxes that panel() counts; a new option needs a row here and
        // a higher count there. An empty tip means that the box must have no tooltip.
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tip");
        QTest::newRow("athletes") << 128 << "Sportler" << "Mannschaften mit Namen aller Sportler";
        QTest::newRow("upper") << 4096 << "versal" << "Nachname in Großbuchstaben";
        QTest::newRow("nation") << 2048 << "Nation" << "Verein mit Nation";
        QTest::newRow("federation") << 16384 << "Verband" << "Verein mit Verband";
        QTest::newRow("checksum") << 512 << "Prüfs." << "";
        QTest::newRow("quali") << 16 << "Quali." << "";
        QTest::newRow("times") << 32 << "Zeit pro Diszi." << "";
        QTest::newRow("best") << 8 << "Bestl." << "";
        QTest::newRow("factor") << 8192 << "aufgestellte Punkte mit Faktor anstelle Bestl." << "";
        QTest::newRow("discipline") << 1024 << "Diszi. pro Starter" << "";
    }

    void panel()
    {
        QFETCH(int, bit);
        StartList doc(nullptr, nullptr, 1);
        QWidget parent;
        QWidget *panel = doc.optionWidget(&parent);
        // A second call, even with another parent, must return the same panel. Building a new one
        // would lose the state of the boxes.
        QCOMPARE(doc.optionWidget(nullptr), panel);
        QVERIFY(qobject_cast<QGroupBox *>(panel));
        QCOMPARE(panel->findChildren<QCheckBox *>().size(), 10);
        QAbstractButton *box = doc.box(bit);
        QVERIFY(box);
        QTEST(box->text(), "label");
        QTEST(box->toolTip(), "tip");
        // Bit 128 is the only option that is on in a new panel.
        QCOMPARE(box->isChecked(), bit == 128);
        QCOMPARE(doc.title(), QStringLiteral("Starterliste"));
        QCOMPARE(doc.supportedOutputs(), 255);
    }

    void optionsOfBuild()
    {
        ListDocDB db;
        QVERIFY(db.prepare(nextFile()));
        startOrder(db, {1, 2});
        StartList doc(&db, nullptr, 1);
        // Without a panel there are no boxes to read, so no option is set; creating the panel
        // brings in the default 128.
        QCOMPARE(doc.options(), 0);
        QWidget parent;
        doc.optionWidget(&parent);
        QCOMPARE(doc.options(), 128);
        doc.build();
        // 135 is 128 + 7: the build adds the three lowest bits to what the panel supplies. The
        // next build gives 135 | 512 = 647, so the mask follows the boxes anew each time.
        QCOMPARE(doc.mask(), 135);
        doc.box(512)->click();
        doc.build();
        QCOMPARE(doc.mask(), 135 | 512);
        QVERIFY(doc.body().toPlainText().contains(QStringLiteral("Anna Alpha")));
    }

    void exclusivePairs_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        // Both orders of each pair are listed, because each box has to switch off the other one.
        QTest::newRow("best, factor") << 8 << 8192;
        QTest::newRow("factor, best") << 8192 << 8;
        QTest::newRow("nation, federation") << 2048 << 16384;
        QTest::newRow("federation, nation") << 16384 << 2048;
    }

    void exclusivePairs()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        StartList doc(nullptr, nullptr, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        // Both boxes of a pair start unchecked, so the first click turns this one on. The partner
        // is then clicked twice: on, which clears this box, and off, which leaves the pair with
        // nothing checked.
        doc.box(first)->click();
        QVERIFY(doc.box(first)->isChecked());
        doc.box(second)->click();
        QVERIFY(doc.box(second)->isChecked());
        QVERIFY(!doc.box(first)->isChecked());
        // Unchecking never checks the partner.
        doc.box(second)->click();
        QVERIFY(!doc.box(second)->isChecked());
        QVERIFY(!doc.box(first)->isChecked());
        // Other boxes leave the pair alone.
        doc.box(first)->click();
        doc.box(512)->click();
        QVERIFY(doc.box(first)->isChecked());
    }

    void disciplineQuestion_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("tables");
        // The list holds six starters in alternating classes. With the discipline given per
        // starter they share one table; without it, each change of class starts a new one, which
        // makes six.
        QTest::newRow("answered yes") << false << true << 1 << 1;
        QTest::newRow("answered no") << false << false << 1 << 6;
        QTest::newRow("box checked") << true << false << 0 << 1;
    }

    void disciplineQuestion()
    {
        QFETCH(bool, checked);
        QFETCH(bool, yes);
        ListDocDB db;
        QVERIFY(db.prepare(nextFile()));
        // This much alternation is what makes the build ask its question; optionsOfBuild() has
        // just one change of class.
        startOrder(db, {1, 2, 1, 2, 1, 2}); // three runs of each
        StartList doc(&db, nullptr, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        if (checked)
            doc.box(1024)->click();
        // Drops requests and answers left by earlier tests, so the count below belongs to this
        // build alone.
        m_prompter->clear();
        if (yes)
            m_prompter->answerYes();
        else
            m_prompter->answerNo();
        doc.build();
        QTEST(int(m_prompter->requests().size()), "questions");
        if (!m_prompter->requests().isEmpty()) {
            const PromptRequest &q = m_prompter->requests().first();
            QCOMPARE(q.kind, PromptRequest::YesNo);
            QCOMPARE(q.title, QStringLiteral("Disziplinangabe"));
            QCOMPARE(q.text, QStringLiteral("Sie haben die Starterliste viel mit dem Expertenmodus erstellt.<br><br>"
                                            "Haben Sie dabei die Starter unabhängig von den Disziplinen sortiert und "
                                            "es ist sinnvoll die <b>Disziplin pro Starter anzugeben</b>?<br>"));
            QCOMPARE(q.defaultButton, 1); // Yes
        }
        // A yes reaches the mask of this build but doesn't tick the box, so the panel still shows
        // what the user chose there.
        QCOMPARE((doc.mask() & 1024) != 0, yes || checked);
        QCOMPARE(doc.box(1024)->isChecked(), checked);
        QTEST(tableCount(doc.body()), "tables");
        // areaSheets() expects an empty request list and doesn't clear it itself.
        m_prompter->clear();
    }

    // One sheet per page of the list, named after the area on it.
    void areaSheets_data()
    {
        // The first block always starts at 101; the second start number decides the area, its
        // hundreds digit being the number in the sheet name: 301 belongs to "Fläche 3". The rows
        // with 301 and 401 show that sheets are named after the area and not counted through.
        QTest::addColumn<int>("second");
        QTest::addColumn<QStringList>("sheets");
        QTest::newRow("areas 1 and 2") << 201 << QStringList{"Fläche 1", "Fläche 2"};
        QTest::newRow("areas 1 and 3") << 301 << QStringList{"Fläche 1", "Fläche 3"};
        QTest::newRow("areas 1 and 4") << 401 << QStringList{"Fläche 1", "Fläche 4"};
    }

    void areaSheets()
    {
        QFETCH(int, second);
        QFETCH(QStringList, sheets);
        ListDocDB db;
        QVERIFY(db.prepare(nextFile()));
        QList<int> classes;
        // Alternates the classes 1, 2, 1, 2 and so on, twelve starters in all.
        for (int i = 0; i < 12; ++i)
            classes << 1 + i % 2;
        startOrder(db, classes, 101);
        startOrder(db, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, second);
        StartList doc(&db, nullptr, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        // Checked beforehand, so the build asks nothing and changes of class don't split the
        // tables. What remains is one table per area.
        doc.box(1024)->click();
        ModalDriver driver;
        const QString file = m_dir.filePath(QStringLiteral("start%1").arg(second));
        driver.step(saveAs(file, QStringLiteral("Excel 2007  - xslx( *.xlsx )")));
        doc.excel();
        // build() isn't called in this test, so the document has to be filled without it.
        QCOMPARE(tableCount(doc.body()), 2);
        QStringList names;
        // Reads the workbook back with openpyxl, so the sheet names are checked by a reader
        // independent of the export code.
        const QJsonArray read = WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
print(json.dumps(openpyxl.load_workbook(sys.argv[1]).sheetnames))
)",
                                                           {file + QStringLiteral(".xlsx")})
                                    .array();
        for (const QJsonValue &name : read)
            names << name.toString();
        QCOMPARE(names, sheets);
        QVERIFY(m_prompter->requests().isEmpty());
    }

    void missingCompetition()
    {
        ListDocDB db;
        QVERIFY(db.prepare(nextFile()));
        startOrder(db, {1});
        // The other tests use competition 7 nowhere; they pass 1. The message must be the whole
        // text, with no heading or table left around it.
        StartList doc(&db, nullptr, 7);
        doc.build();
        QCOMPARE(doc.body().toPlainText(), QStringLiteral("Wettkampfdaten nicht gefunden"));
    }

    void tablesFromReceivers()
    {
        ListDocDB db;
        QVERIFY(db.prepare(nextFile()));
        startOrder(db, {1, 1, 2});
        StartList doc(&db, nullptr, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        for (int bit : {16, 32, 8192})
            doc.box(bit)->click();
        // Nobody answers: the tables stay empty and the options add nothing.
        doc.build();
        QVERIFY(doc.theList().qualiPoints.isEmpty());
        QVERIFY(doc.theList().factors.isEmpty());
        QVERIFY(doc.theList().schedule.isEmpty());
        QVERIFY(!doc.body().toPlainText().contains(QStringLiteral("Quali")));

        // Category of the first two starters; the third has the key ending in class 2.
        const int keyA = categoryKey(1, 2, 1);
        QList<int> asked;
        // Receivers answer by writing to the reference. The category without an answer must not
        // appear in the table of points.
        connect(&doc, &StarterlistCreator::getQualiPoints, [&](int key, int &points) {
            asked << key;
            if (key == keyA)
                points = 1500;
        });
        // The factor arrives preset to -1. Answering 0 for the second category has to leave it out
        // of the factors, just as if there were none.
        connect(&doc, &StarterlistCreator::getFactor, [&](int key, double &factor) {
            QCOMPARE(factor, -1.0);
            factor = key == keyA ? 1.5 : 0.0;
        });
        connect(&doc, &StarterlistCreator::addTimes, [](ACStartResultlist &list) {
            // The slot is stored under start number 103, the third starter; its 45 minutes appear
            // in the text as a break.
            list.schedule.insert(103, StartSlot{45, QDateTime(QDate(2026, 6, 1), QTime(10, 0))});
        });
        doc.build();
        // Two of the three starters share keyA, yet each category is asked for once, in starting
        // order. The list also shows that the first build left nothing to be asked later.
        QCOMPARE(asked, QList<int>({keyA, categoryKey(1, 2, 2)}));
        QCOMPARE(doc.theList().qualiPoints, (QHash<int, int>{{keyA, 1500}}));
        QCOMPARE(doc.theList().factors, (QHash<int, double>{{keyA, 1.5}}));
        const QString text = doc.body().toPlainText();
        // Points are kept in hundredths: 1500 prints as 15,00.
        QVERIFY2(text.contains(QStringLiteral("Quali: 15,00")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("x Multi")));
        QVERIFY(text.contains(QStringLiteral("30,00"))); // 20,00 x 1.5
        QVERIFY(text.contains(QStringLiteral("Pause: 45 min")));
    }

    void pdfPages()
    {
        ListDocDB db;
        QVERIFY(db.prepare(nextFile()));
        QList<int> classes;
        // Forty starters of one class have to fit on the first page; if they ran over, the page
        // count below would be 3 instead of 2.
        for (int i = 0; i < 40; ++i)
            classes << 1;
        startOrder(db, classes, 101);
        startOrder(db, {1, 1, 1}, 201);
        StartList doc(&db, nullptr, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        // This box is on by default, so the click turns it off.
        doc.box(128)->click(); // sheet names instead of athletes
        ModalDriver driver;
        driver.step(saveAs(m_dir.filePath(QStringLiteral("start")), QStringLiteral("PDF document ( *.pdf )")));
        doc.pdf();
        const QString pdf = m_dir.filePath(QStringLiteral("start.pdf"));
        QVERIFY(QFile::exists(pdf));
        const QString info = DocsTest::run(QStringLiteral("pdfinfo"), {pdf});
        const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
        // If pdfinfo prints no page line, the captured text is empty and converts to 0, which
        // fails the comparison.
        const int pages = pagesLine.match(info).captured(1).toInt();
        QCOMPARE(pages, 2); // the second area starts a new page
        const QString text = DocsTest::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("Starterliste")));
        QVERIFY(text.contains(QStringLiteral("Pokal")));
        // Expects a footer such as 1/2 or 1 / 2 for each page; the optional spaces allow for
        // differences in the extracted text.
        for (int page = 1; page <= pages; ++page)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(page).arg(pages))),
                     qPrintable(text.right(700)));
        // Each search begins where the last hit was, so the starters must appear in this order. A
        // missing name gives -1, which is below any value of at and fails too.
        int at = 0;
        for (int start : {101, 102, 120, 140, 201, 203}) {
            const int found = text.indexOf(QStringLiteral("Starter %1").arg(start), at);
            QVERIFY2(found >= at, qPrintable(QString::number(start)));
            at = found;
        }
    }

    // A competition without starters still prints its one page with the page
    // header and the footer.
    void emptyListPdf()
    {
        ListDocDB db;
        QVERIFY(db.prepare(nextFile()));
        StartList doc(&db, nullptr, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        ModalDriver driver;
        driver.step(saveAs(m_dir.filePath(QStringLiteral("leer")), QStringLiteral("PDF document ( *.pdf )")));
        doc.pdf();
        const QString pdf = m_dir.filePath(QStringLiteral("leer.pdf"));
        const QString info = DocsTest::run(QStringLiteral("pdfinfo"), {pdf});
        // The word boundary keeps 10 or more pages from matching as 1.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))), qPrintable(info));
        const QString text =
            DocsTest::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Starterliste")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Pokal")));
        QVERIFY(text.contains(QStringLiteral("Kassel")));
        // Page and total are both 1 on the footer, so the total must be right even without any
        // table.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b1 ?/ ?1\\b"))));
    }

    void timefilter()
    {
        Timefilter filter;
        QCOMPARE(filter.fromEdit->displayFormat(), QStringLiteral("hh:mm"));
        // The edit shows only hours and minutes, but its default holds 59 seconds as well, so the
        // last minute of the day belongs to the range.
        QCOMPARE(filter.toEdit->time(), QTime(23, 59, 59));
        QVERIFY(!filter.fromEdit->isEnabled());
        const int a = categoryKey(1, 2, 1), b = categoryKey(1, 2, 2), c = categoryKey(1, 2, 3);
        const QDate day(2026, 6, 1);
        ACStartResultlist in;
        const auto add = [&in](int start, int key, int state, int points, const QDateTime &at) {
            ACStartResult e;
            e.startNumber = start;
            e.categoryKey = key;
            e.state = state;
            e.points = points;
            e.judgedAt = at;
            in.entries << e;
        };
        // Entries sit on and just beside the limits 9:00 and 12:00 set below: 101 is a second too
        // early, 103 and 102 lie exactly on them, and 105 is a second past the end, on the next
        // day. 104 has no time at all, and 106 is inside but in state 3.
        add(101, a, 4, 1000, QDateTime(day, QTime(8, 59, 59)));
        add(102, b, 4, 1000, QDateTime(day, QTime(12, 0, 0)));
        add(103, a, 4, 2000, QDateTime(day, QTime(9, 0, 0)));
        add(104, c, 7, 0, QDateTime());
        add(105, b, 4, 3000, QDateTime(day.addDays(1), QTime(12, 0, 1)));
        add(106, c, 3, 0, QDateTime(day, QTime(10, 0)));
        in.jury << QStringLiteral("Obfrau");
        // Off: a copy.
        QCOMPARE(filter.filter(in).entries.size(), 6);
        // The filter works only while this box is checked.
        filter.findChild<QCheckBox *>()->click();
        filter.fromEdit->setTime(QTime(9, 0));
        filter.toEdit->setTime(QTime(12, 0));
        // Whole categories are kept, not single entries: 102 brings in 105, and 103 brings in 101,
        // though both lie outside the range. Category c is dropped, since its only time within the
        // range belongs to the entry in state 3.
        const ACStartResultlist out = filter.filter(in);
        QList<int> starts, ranks;
        for (const ACStartResult &e : out.entries) {
            starts << e.startNumber;
            ranks << e.rank;
        }
        // Category b first (judged at 12:00:00), then a, each complete and ranked.
        QCOMPARE(starts, QList<int>({105, 102, 103, 101}));
        // Ranks start again in each category and follow the points: 3000 before 1000 in b, 2000
        // before 1000 in a.
        QCOMPARE(ranks, QList<int>({1, 2, 1, 2}));
        QCOMPARE(out.jury, in.jury);
        // A disabled filter passes everything through even with its box still checked; enabling it
        // again brings the filtering back.
        filter.setEnabled(false);
        QCOMPARE(filter.filter(in).entries.size(), 6);
        filter.setEnabled(true);
        filter.fromEdit->setTime(QTime(13, 0));
        filter.toEdit->setTime(QTime(14, 0));
        // No entry was judged between 13:00 and 14:00, so no category qualifies and the result is
        // empty instead of falling back to the full list.
        QVERIFY(filter.filter(in).entries.isEmpty());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for
// Q_OBJECT to link.
TAVIX_TEST_MAIN(TstStarterlistCreator)
#include "tst_starterlistcreator.moc"
