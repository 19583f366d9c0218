/*
 * Checks the result list document with its selector, option panel and filters, and the files that
 * it and the start list document export, against small databases built through ListDocDB.
 * initTestCase fills one shared competition of six starters in three categories, and the tests up
 * to the federation filter read it without changing its rows. The usual path is optionWidget(),
 * then clicks on the panel, then build(), after which starts() and ranks() show what was listed.
 * The hostile names test instead builds a database for each data row, exports it through a
 * scripted file dialog and reads the file back.
 */
#include "../io/workbookoracle.h"
#include "docstestutil.h"
#include "ergebnislistcreator.h"
#include "hostilenames.h"
#include "listdocfixture.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "presentdisziselector.h"
#include "quoncombobox.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "starterlistcreator.h"
#include "testenv.h"
#include "timefilter.h"
#include "urlrecorder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeEdit>

namespace {

// Opens the protected parts of the document for the test.
class ResultList : public ErgebnislistCreator
{
public:
    using ErgebnislistCreator::ErgebnislistCreator;
    // The raw mask after build(), which can hold bits that no box of the panel offers; see the sum
    // checked in panel().
    int mask() const { return optionMask; }
    ACStartResultlist &theList() { return list; }
    // The boxes are registered in the group under their option bit, so the bit doubles as the
    // button id. A bit without a box gives null, which panel() uses to check that an option is not
    // offered.
    QAbstractButton *box(int bit) { return optionGroup->button(bit); }
    PresentDisziSelector *selector() { return disziSelector; }
    QComboBox *federations() { return verbandBox; }
    Timefilter *times() { return timefilter; }
    // The empty name matches any check box, so it is the restriction to direct children that keeps
    // boxes nested deeper in the panel out. federationFilter() checks the text to be sure the
    // right one was found.
    QCheckBox *onlyFederation() { return optionPanel->findChild<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly); }

    QList<int> starts() const
    {
        QList<int> out;
        for (const ACStartResult &e : list.entries)
            out << e.startNumber;
        return out;
    }
    // Ranks in the same order as starts(), so the two lists can be compared position by position.
    // An entry without a judgement shows rank 0.
    QList<int> ranks() const
    {
        QList<int> out;
        for (const ACStartResult &e : list.entries)
            out << e.rank;
        return out;
    }
};

// Chooses the selector's entry at the index as the user would.
void choose(PresentDisziSelector *selector, int index)
{
    selector->comboBox->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the selector's reaction is called directly. The index has to be set first so that box and
    // reaction agree.
    selector->selected(index);
}

} // namespace

// The tests share m_db and the rule book but each makes its own document, so options set in one
// test do not carry over to the next. A changed row, judgement time or start number in
// initTestCase changes the expected lists of several tests at once.
class TstErgebnislistCreator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    ScriptedPrompter *m_prompter = nullptr;
    UrlRecorder m_urls;
    ReglementDB m_ruleBook;
    ListDocDB *m_db = nullptr;
    // Sheet ids of the day's competition.
    QList<int> m_a, m_b, m_c;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DocsTest::pinFont();
        m_prompter = new ScriptedPrompter;
        // File URLs opened through QDesktopServices from here on go to m_urls instead of starting
        // a desktop program. The handler is only a pointer to that member, so cleanupTestCase has
        // to unset it before the object goes.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        QVERIFY(m_ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));

        // Categories A (discipline 1), B (discipline 2) and C (discipline 4) in
        // the start order A, B, A, C, B, C; B and C judged in the morning, A
        // in the afternoon, one C starter of the other federation.
        m_db = new ListDocDB;
        QVERIFY(m_db->prepare(m_dir.filePath(QStringLiteral("day.ldb"))));
        const QDate day(2026, 6, 1);
        m_a << m_db->sheet(QStringLiteral("A eins"), 0, 0, 2000, 1) << m_db->sheet(QStringLiteral("A zwei"), 0, 0, 2500, 1);
        m_b << m_db->sheet(QStringLiteral("B eins"), 0, 0, 2000, 2) << m_db->sheet(QStringLiteral("B zwei"), 0, 0, 2400, 2);
        m_c << m_db->sheet(QStringLiteral("C eins"), 0, 1, 3000, 4) << m_db->sheet(QStringLiteral("C zwei"), 0, 0, 1000, 4);
        // Pairs of sheet id and start number, returned as they stand by the fixture's
        // getStarterIds(). The categories are interleaved on purpose of the grouping check: a list
        // that merely kept this order would give 101, 102, 103 and not the categories one after
        // the other.
        m_db->order = {{m_a.at(0), 101}, {m_b.at(0), 102}, {m_a.at(1), 103},
                       {m_c.at(0), 104}, {m_b.at(1), 105}, {m_c.at(1), 106}};
        // "B zwei" gets no judgement, which is why 105 appears with rank 0 later. The times of B
        // (09:00:00) and of the first C (12:00:00) lie exactly on the bounds set in timeFilter(),
        // and the second C lies one second past the upper one.
        QVERIFY(m_db->judge(m_a.at(0), 100, QDateTime(day, QTime(14, 0))));
        QVERIFY(m_db->judge(m_a.at(1), 100, QDateTime(day, QTime(14, 30))));
        QVERIFY(m_db->judge(m_b.at(0), 100, QDateTime(day, QTime(9, 0, 0))));
        QVERIFY(m_db->judge(m_c.at(0), 100, QDateTime(day, QTime(12, 0, 0))));
        QVERIFY(m_db->judge(m_c.at(1), 100, QDateTime(day, QTime(12, 0, 1))));
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The database object goes here, while m_dir is a member and removes its directory only
        // when the test object is destroyed.
        delete m_db;
        delete m_prompter;
    }

    void selectorEntries()
    {
        // Declared before the selectors that take it as parent: they are destroyed first and leave
        // its child list, so the parent does not delete objects that live on the stack.
        QWidget parent;
        PresentDisziSelector selector(&parent, m_db, &m_ruleBook, 1, true);
        QCOMPARE(selector.comboBox->count(), 4);
        QCOMPARE(selector.comboBox->itemText(0), QStringLiteral("alle Disziplinen"));
        QCOMPARE(selector.comboBox->itemData(0).toInt(), -1);
        // The key is made of discipline, gender and age class, matching what sheet() stores: Diszi
        // 1, 2 or 4, m_w 2 and AK 0. The entry's data carries this key, and -1 stands for all
        // disciplines.
        const int keyA = categoryKey(1, 2, 0), keyB = categoryKey(2, 2, 0), keyC = categoryKey(4, 2, 0);
        QCOMPARE(selector.comboBox->itemData(1).toInt(), keyA);
        QCOMPARE(selector.comboBox->itemData(2).toInt(), keyB);
        QCOMPARE(selector.comboBox->itemData(3).toInt(), keyC);
        QVERIFY(selector.comboBox->itemText(1).startsWith(m_ruleBook.getDisziplinName(1)));
        QVERIFY(selector.comboBox->itemText(3).startsWith(m_ruleBook.getDisziplinName(4)));
        QCOMPARE(selector.getCurrentId(), -1);
        QCOMPARE(selector.currentList(false).entries.size(), 6);
        QCOMPARE(selector.currentList(true).entries.size(), 6);
        choose(&selector, 2);
        // The choice narrows the list to the two B starters of the six, and the list has to be the
        // same size whichever argument currentList() gets.
        QCOMPARE(selector.currentList(false).entries.size(), 2);
        const ACStartResultlist reloaded = selector.currentList(true);
        QCOMPARE(reloaded.entries.size(), 2);
        QCOMPARE(reloaded.entries.first().categoryKey, keyB);

        // A competition without starters: only the all entry, and an empty list.
        ListDocDB empty;
        // No sheet is added and order stays empty, so the fixture falls through to the real
        // getStarterIds() instead of a fixed order.
        QVERIFY(empty.prepare(m_dir.filePath(QStringLiteral("empty.ldb"))));
        PresentDisziSelector none(&parent, &empty, &m_ruleBook, 1, true);
        QCOMPARE(none.comboBox->count(), 1);
        QCOMPARE(none.getCurrentId(), -1);
        QVERIFY(none.currentList(true).entries.isEmpty());
        QVERIFY(none.currentList(false).entries.isEmpty());
    }

    void panel()
    {
        ResultList doc(m_db, &m_ruleBook, 1);
        QCOMPARE(doc.title(), QStringLiteral("Ergebnisliste"));
        QCOMPARE(doc.options(), 0);
        // Filling before the option panel exists has to be harmless and leave the list empty.
        doc.fillList();
        QVERIFY(doc.theList().entries.isEmpty());
        QWidget parent;
        QWidget *panel = doc.optionWidget(&parent);
        // The panel is built once: a second call returns the same widget, even with another parent
        // argument.
        QCOMPARE(doc.optionWidget(nullptr), panel);
        // 384 is 128 + 256, so "Sportler" and "Jury" start out checked. Before the panel existed
        // the options were 0.
        QCOMPARE(doc.options(), 384);
        const QList<QPair<int, QString>> boxes = {{128, "Sportler"}, {256, "Jury"},        {4096, "versal"},
                                                  {16, "Quali."},    {8, "Bestl."},        {2048, "Nation"},
                                                  {16384, "Verband"}};
        for (const auto &box : boxes)
            QCOMPARE(doc.box(box.first)->text(), box.second);
        QCOMPARE(doc.box(256)->toolTip(), QStringLiteral("Angabe aller beteiligter Jurymitglieder"));
        QVERIFY(!doc.box(8192) && !doc.box(1024) && !doc.box(32) && !doc.box(512));
        doc.box(16384)->click();
        // "Nation" and "Verband" do not stay checked together: clicking the second one clears the
        // first.
        doc.box(2048)->click();
        QVERIFY(!doc.box(16384)->isChecked());
        doc.build();
        // 391 is the default 384 plus 7, the bits 1, 2 and 4 that have no box checked here and are
        // present after build(). With 2048 for "Nation" the mask is 2439, and 16384 is absent
        // because its box was cleared.
        QCOMPARE(doc.mask(), 391 | 2048);
        QVERIFY(m_prompter->requests().isEmpty());
    }

    void oneSheet()
    {
        ResultList doc(m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        ModalDriver driver;
        ModalDriver::Step step;
        // QFileDialog keeps its name filters with runs of whitespace reduced to one blank, so the
        // text with its double blank has to be simplified in the same way to match.
        step.action = [](QWidget *w) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w))
                dialog->selectNameFilter(QStringLiteral("Excel 2007  - xslx( *.xlsx )").simplified());
        };
        step.fields.insert(QStringLiteral("fileNameEdit"), m_dir.filePath(QStringLiteral("ergebnis")));
        step.button = QStringLiteral("accept");
        // The step has to be queued before excel(), which does not return until its modal dialog
        // has been answered.
        driver.step(step);
        doc.excel();
        // An xlsx file is a zip archive, and -p writes the named member to standard output. The
        // name typed into the dialog had no suffix, so finding ergebnis.xlsx also shows that one
        // was added.
        const QString workbook = DocsTest::run(QStringLiteral("unzip"),
                                               {QStringLiteral("-p"), m_dir.filePath(QStringLiteral("ergebnis.xlsx")),
                                                QStringLiteral("xl/workbook.xml")});
        QVERIFY2(workbook.contains(QStringLiteral("name=\"Ergebnisse\"")), qPrintable(workbook));
        // The blank after "<sheet" keeps the enclosing "<sheets>" element out of the count.
        QCOMPARE(workbook.count(QStringLiteral("<sheet ")), 1);
    }

    void rankedPerCategory()
    {
        ResultList doc(m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.build();
        // A, B, C in order of first appearance, each ranked.
        QCOMPARE(doc.starts(), QList<int>({103, 101, 102, 105, 104, 106}));
        QCOMPARE(doc.ranks(), QList<int>({1, 2, 1, 0, 1, 2}));
    }

    void timeFilter()
    {
        ResultList doc(m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.times()->findChild<QCheckBox *>()->click();
        doc.times()->fromEdit->setTime(QTime(9, 0));
        doc.times()->toEdit->setTime(QTime(12, 0));
        // Has to exist before build(), since the log lines counted below are written during it.
        LogCapture log;
        doc.build();
        // B (09:00:00) and C (12:00:00) remain complete and ranked; A was judged later.
        QCOMPARE(doc.starts(), QList<int>({102, 105, 104, 106}));
        QCOMPARE(doc.ranks(), QList<int>({1, 0, 1, 2}));
        QCOMPARE(log.countStartingWith(QStringLiteral("Timefilter: ")), 2);

        // One discipline disables the time filter, "Zeit" stays checked.
        choose(doc.selector(), 1);
        QVERIFY(!doc.times()->isEnabled());
        QVERIFY(!doc.times()->fromEdit->isEnabled());
        doc.build();
        // Both were judged outside 09:00 to 12:00, so their presence shows that the time bounds
        // are not applied while a single discipline is chosen.
        QCOMPARE(doc.starts(), QList<int>({103, 101}));
        choose(doc.selector(), 0);
        QVERIFY(doc.times()->fromEdit->isEnabled());
    }

    void federationFilter()
    {
        ResultList doc(m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        QCheckBox *only = doc.onlyFederation();
        QVERIFY(only);
        QCOMPARE(only->text(), QStringLiteral("nur Verband:"));
        QVERIFY(!doc.federations()->isEnabled());
        QCOMPARE(doc.federations()->count(), 2);
        // The federation box can be used only while this check box is on; it already holds both
        // federations before that.
        only->click();
        QVERIFY(doc.federations()->isEnabled());
        doc.federations()->setCurrentText(QStringLiteral("BW"));
        doc.build();
        // Only "C eins" was registered for club 1, the one of BW, so one starter of six is left.
        QCOMPARE(doc.starts(), QList<int>({104}));

        // A category without that federation leaves the box empty: nothing is listed.
        choose(doc.selector(), 1);
        QCOMPARE(doc.federations()->count(), 1);
        QCOMPARE(doc.federations()->itemText(0), QStringLiteral("BY"));
        doc.federations()->clear();
        doc.build();
        // The check box is still on, so an empty federation must not be taken as "no filter",
        // which would list the two A starters.
        QVERIFY(doc.theList().entries.isEmpty());
        choose(doc.selector(), 0);

        // A new competition reaches the selector and refills the box.
        doc.setWettkampf(5);
        // No competition 5 was inserted, but the fixture hands out its fixed start order without
        // regard to the competition, so both federations can be found again.
        QCOMPARE(doc.selector()->wettkampfId, 5);
        QCOMPARE(doc.federations()->count(), 2);
    }
    void hostileNamesStayText_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("suffix");
        for (const char *list : {"start list", "result list"})
            for (const char *suffix : {"csv", "xls", "xlsx"})
                QTest::addRow("%s, %s", list, suffix)
                    << QString::fromLatin1(list) << QString::fromLatin1(suffix);
    }

    // Names of athletes, clubs, federations, registrations and the
    // competition that a spreadsheet program would run as formulas: the
    // lists write them as text, in CSV with a leading apostrophe.
    void hostileNamesStayText()
    {
        QFETCH(QString, list);
        QFETCH(QString, suffix);
        const QStringList names = hostileNames();
        QList<QStringList> clubs;
        // Club, federation and athlete all get the same name, so each hostile text reaches several
        // columns of the lists.
        for (const QString &name : names)
            clubs << QStringList{name, name, name};
        ListDocDB db;
        // left(5) gives "start" or "resul", and together with the suffix each data row gets its
        // own database file, for example hostile-resul-csv.ldb.
        QVERIFY(db.prepare(m_dir.filePath(QStringLiteral("hostile-%1-%2.ldb").arg(list.left(5), suffix)),
                           clubs, names.first()));
        for (int i = 0; i < names.size(); ++i) {
            // prepare() has to come first, as i picks the athlete it inserted for the club at that
            // position. Deduction and minute both grow with i, and since QTime accepts minutes
            // only up to 59, the list of names may not grow beyond 60.
            const int sheet = db.sheet(names.at(i), 0, i, 2000, 1);
            db.order << qMakePair(sheet, 101 + i);
            QVERIFY(db.judge(sheet, 100 + i, QDateTime(QDate(2026, 6, 1), QTime(10, i))));
        }
        const QString file = m_dir.filePath(QStringLiteral("hostile-%1.%2").arg(list.left(5), suffix));
        QWidget parent;
        ModalDriver driver;
        ModalDriver::Step step;
        step.action = [](QWidget *w) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w))
                dialog->selectNameFilter(QStringLiteral("Excel 2007  - xslx( *.xlsx )").simplified());
        };
        // The path carries the suffix under test while the step picks the xlsx filter in each
        // case. The file is then expected under exactly this name, so the typed suffix has to win
        // over the filter.
        step.fields.insert(QStringLiteral("fileNameEdit"), file);
        step.button = QStringLiteral("accept");
        driver.step(step);
        if (list == QLatin1String("start list")) {
            StarterlistCreator doc(&db, &m_ruleBook, 1);
            doc.optionWidget(&parent);
            doc.excel();
        } else {
            ResultList doc(&db, &m_ruleBook, 1);
            doc.optionWidget(&parent);
            doc.box(16384)->setChecked(true); // the federations too
            doc.excel();
        }
        QVERIFY(QFileInfo::exists(file));

        // Every text the file holds, and its formulas.
        QStringList texts;
        QJsonArray formulas;
        // Collects from the JSON of a reading script. An empty object counts as a failure, since
        // otherwise a script that delivered nothing would look like a file without formulas.
        auto take = [&](const QJsonObject &book) {
            for (const QJsonValue &text : book.value("texts").toArray())
                texts << text.toString();
            formulas = book.value("formulas").toArray();
            return !book.isEmpty();
        };
        if (suffix == QLatin1String("csv")) {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::ReadOnly));
            texts = QString::fromUtf8(csv.readAll()).split(QRegularExpression(QStringLiteral("[;\n]")));
            for (const QString &field : qAsConst(texts)) {
                bool number = false;
                // A signed number is no formula: "-1,50" becomes "-1.50" and parses, while "+1+1"
                // does not and is reported. The copy is needed because replace() changes the
                // string in place.
                QString(field).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
                if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.at(0)) && !number)
                    formulas.append(field);
            }
        } else if (suffix == QLatin1String("xlsx")) {
            // openpyxl marks a formula cell with data type "f" and returns its formula, so a text
            // cell that merely begins with "=" ends up among the texts.
            const QJsonObject book = WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
out = {"texts": [], "formulas": []}
for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            if c.data_type == "f":
                out["formulas"].append(c.value)
            elif isinstance(c.value, str):
                out["texts"].append(c.value)
print(json.dumps(out))
)",
                                                                {file})
                                         .object();
            QVERIFY(take(book));
        } else {
            // xlrd gives only the stored result of a formula cell, so a formula with a text result
            // would pass as text. The formulas are therefore gathered separately by xls_formulas.
            const QJsonObject book = WorkbookOracle::pythonJson(WorkbookOracle::xlsFormulasPython() + R"(
import json, sys, xlrd
bk = xlrd.open_workbook(sys.argv[1])
out = {"texts": [], "formulas": xls_formulas(sys.argv[1], bk)}
for sh in bk.sheets():
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            if sh.cell(r, c).ctype == xlrd.XL_CELL_TEXT:
                out["texts"].append(sh.cell(r, c).value)
print(json.dumps(out))
)",
                                                                {file})
                                         .object();
            QVERIFY(take(book));

            // FreeXL reads the same texts.
            QStringList freexlTexts;
            QVERIFY(WorkbookOracle::freexlTexts(file, &freexlTexts));
            // Not only the same texts but in the same order, as the lists are compared as a whole.
            QCOMPARE(freexlTexts, texts);
        }
        QVERIFY2(formulas.isEmpty(), qPrintable(QJsonDocument(formulas).toJson()));
        // The names are there, as text.
        const QString club = suffix == QLatin1String("csv") ? neutralisedCsvName(names.at(1)) : names.at(1);
        QVERIFY2(texts.contains(club), qPrintable(texts.join(QLatin1Char('|'))));
        // Guards against an empty success: without formulas the check above would also pass if the
        // names had been dropped. Names beginning with "=" must turn up at least four times, in
        // CSV behind the apostrophe.
        int formulaLike = 0;
        for (const QString &text : qAsConst(texts))
            formulaLike +=
                text.startsWith(suffix == QLatin1String("csv") ? QStringLiteral("'=") : QStringLiteral("="));
        QVERIFY(formulaLike >= 4);
    }
};

TAVIX_TEST_MAIN(TstErgebnislistCreator)
#include "tst_ergebnislistcreator.moc"
