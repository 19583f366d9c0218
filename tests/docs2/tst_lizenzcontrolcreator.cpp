/*
 * Checks the licence list and the list of failed starts against a small competition with known
 * riders, clubs and judgements. The tests build the option panel first, pick a list by its button,
 * run build() or excel(), and compare the plain text or the exported workbook. initTestCase()
 * fills the database shared by panel(), licenceCheck() and startFailures(), while
 * startFailureSheets() and emptyLists() create one for each data row. Qt Test runs the slots in
 * the order they are declared, and the URL count in startFailures() relies on that.
 */
#include "docs2fixture.h"
#include "lizenzcontrolcreator.h"
#include "modaldriver.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "workbookoracle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Opens the protected parts of the document for the test.
class CheckLists : public LizenzControlCreator
{
public:
    using LizenzControlCreator::LizenzControlCreator;
    // Id 1 is the licence list, 3 the failed starts. Call optionWidget() before using this.
    QAbstractButton *button(int id) { return listGroup->button(id); }
    QCheckBox *details() { return detailsBox; }
    // Tags taken as HTML are gone from this plain text, so a club name that still shows its tags
    // was inserted as text.
    QString text() { return document.toPlainText(); }
    QStringList sheets() const { return sheetNames; }
    QString pageHeader() { return header.toPlainText(); }
};

// Whether the texts stand in this order in the text.
bool inOrder(const QString &text, const QStringList &parts)
{
    int at = -1;
    for (const QString &part : parts) {
        // Each search begins one character past the start of the previous hit, so the same part
        // given twice needs two occurrences, but hits may overlap: "101" then "01" succeeds on
        // "101". A miss gives -1, which is never above at, not even for the first part.
        const int found = text.indexOf(part, at + 1);
        if (found <= at)
            return false;
        at = found;
    }
    return true;
}

} // namespace

class TstLizenzControlCreator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedPrompter *m_prompter = nullptr;
    UrlRecorder m_urls;
    ReglementDB m_ruleBook;
    DocsDB m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_prompter = new ScriptedPrompter;
        // From here on opening a file URL calls open() of m_urls, so an export is counted and
        // starts no spreadsheet program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        QVERIFY(m_ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));

        // Anna rides a single (103) and a pair with Berta (101) for bSV; a
        // team of Cottbus and Dessau (104); Eva for the club "<b>A</b>" (102).
        QVERIFY(m_db.prepare(m_dir.filePath(QStringLiteral("lizenz.ldb"))));
        // Neither this order of creation nor a plain character comparison gives the order
        // licenceCheck() expects: upper-case letters sort before "b", which would put bSV last.
        const int cottbus = m_db.club(QStringLiteral("Cottbus"));
        const int bsv = m_db.club(QStringLiteral("bSV"));
        const int tagged = m_db.club(QStringLiteral("<b>A</b>"));
        const int dessau = m_db.club(QStringLiteral("Dessau"));
        const int anna = m_db.athlete(QStringLiteral("Anna Alt"), bsv, QString(), QStringLiteral("10012345678"));
        const int berta = m_db.athlete(QStringLiteral("Berta Bach"), bsv, QString(), QString(), 1);
        const int single = m_db.sheet(QStringLiteral("Einer"), {anna});
        const int pair = m_db.sheet(QStringLiteral("Paar"), {anna, berta}, 2, {QStringLiteral("2001a")});
        const int team = m_db.sheet(QStringLiteral("Vierer"),
                                    {m_db.athlete(QStringLiteral("Cleo Cox"), cottbus),
                                     m_db.athlete(QStringLiteral("Dirk Dorn"), dessau, QString(), QString(), 1)},
                                    4, {QStringLiteral("4001a")});
        const int eva = m_db.sheet(QStringLiteral("Eva"), {m_db.athlete(QStringLiteral("Eva Eck"), tagged)});
        // The positions give pair 101, eva 102, single 103 and team 104. Anna's single is inserted
        // before the pair but starts after it, so insertion order would list her starts wrongly.
        m_db.startOrder({pair, eva, single, team});
        // State 4 stays off the failure list, 5 comes out as "Attest" and 6 as "Fehlt". Eva has no
        // judgement at all and must not be listed either.
        QVERIFY(m_db.judge(pair, 1, 4) > 0);
        QVERIFY(m_db.judge(single, 1, 5) > 0);
        QVERIFY(m_db.judge(team, 1, 6) > 0);
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete m_prompter;
    }

    void panel()
    {
        CheckLists doc(&m_db, &m_ruleBook, 1);
        QCOMPARE(doc.title(), QStringLiteral("Checklisten"));
        QCOMPARE(doc.supportedOutputs(), 255);
        // No list is chosen before the panel exists, so the name is empty; afterwards it is the
        // text of the checked button.
        QCOMPARE(doc.documentName(), QString());
        QWidget parent;
        QWidget *panel = doc.optionWidget(&parent);
        QVERIFY(qobject_cast<QGroupBox *>(panel));
        QCOMPARE(doc.optionWidget(nullptr), panel);
        QCOMPARE(doc.button(1)->text(), QStringLiteral("Lizenzkontrolle"));
        QCOMPARE(doc.button(1)->toolTip(), QStringLiteral("Lister aller Sportler sortiert nach Verein"));
        QVERIFY(doc.button(1)->isChecked());
        QCOMPARE(doc.button(3)->text(), QStringLiteral("Startausfälle"));
        QCOMPARE(doc.details()->text(), QStringLiteral("Details"));
        QCOMPARE(doc.details()->toolTip(), QStringLiteral("zusätzlich alle Starts pro Sportler"));
        QVERIFY(!doc.details()->isChecked());
        QCOMPARE(doc.documentName(), QStringLiteral("Lizenzkontrolle"));
        doc.build();
        QVERIFY(doc.sheets().isEmpty());
        QVERIFY(doc.pageHeader().contains(QStringLiteral("Lizenzkontrolle")));

        doc.button(3)->click();
        QCOMPARE(doc.documentName(), QStringLiteral("Startausfälle"));
        doc.build();
        QCOMPARE(doc.sheets(), QStringList({"Fläche 1"})); // the failures are all in area 1
        QVERIFY(doc.pageHeader().contains(QStringLiteral("Startausfälle")));
        // Going back has to clear the sheet names left by the failure list.
        doc.button(1)->click();
        doc.build();
        QVERIFY(doc.sheets().isEmpty());
    }

    void licenceCheck()
    {
        CheckLists doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.build();
        QString text = doc.text();
        // Clubs without regard to case; the tagged club name stays text.
        QVERIFY2(inOrder(text, {"<b>A</b>", "Eva Eck", "bSV", "Anna Alt", "10012345678", "03.02.2001", "w",
                                "Berta Bach", "m", "Cottbus", "Cleo Cox", "Dessau", "Dirk Dorn"}),
                 qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("Anna Alt")), 1);
        QCOMPARE(text.count(QStringLiteral("Cleo Cox")), 1);
        QCOMPARE(text.count(QStringLiteral("Dirk Dorn")), 1);
        // Start numbers belong to the detailed list. The licence number 10012345678 does not
        // contain "101", so it cannot upset this check.
        QVERIFY(!text.contains(QStringLiteral("101")));

        // With details each athlete's starts follow in start order.
        doc.details()->setChecked(true);
        doc.build();
        text = doc.text();
        const QString pairTitle = m_ruleBook.getDisziplinName(2);
        const QString singleTitle = m_ruleBook.getDisziplinName(1);
        // 101 returns under Berta because the pair has two riders, and the team's 104 stands under
        // both of its riders, though they belong to different clubs.
        QVERIFY2(inOrder(text, {"Eva Eck", "102", "Anna Alt", "101", pairTitle, "103", singleTitle, "Berta Bach",
                                "101", "Cleo Cox", "104", "Dirk Dorn", "104"}),
                 qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("103")), 1);
    }

    void startFailures()
    {
        CheckLists doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.button(3)->click();
        doc.build();
        const QString text = doc.text();
        // The medical certificate (103) and the absence (104), nothing else.
        QVERIFY2(inOrder(text, {"Einer", "Attest", "Vierer", "Fehlt"}), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Paar")));
        QVERIFY(!text.contains(QStringLiteral("Eva")));

        // The driver needs its step before excel() runs, because the save dialog is modal and
        // blocks until it is answered. The path has no ending here, yet ausfall.xlsx is read
        // below, so the ending has to be added on saving.
        ModalDriver driver;
        driver.step(Docs2Test::saveAsXlsx(m_dir.filePath(QStringLiteral("ausfall"))));
        doc.excel();
        const QString workbook = DocsTest::run(QStringLiteral("unzip"),
                                               {QStringLiteral("-p"), m_dir.filePath(QStringLiteral("ausfall.xlsx")),
                                                QStringLiteral("xl/workbook.xml")});
        QVERIFY2(workbook.contains(QStringLiteral("name=\"Fläche 1\"")), qPrintable(workbook));
        // Counts the URLs since initTestCase(), so an exporting test placed ahead of this one
        // would raise the number.
        QCOMPARE(m_urls.urls.size(), 1);
    }

    // Each area's failures are on a sheet named after that area, also where an
    // area between has none. The list's pages count from area 1: without
    // failures there, the first sheet is area 1's empty page.
    void startFailureSheets_data()
    {
        QTest::addColumn<QList<int>>("failed");
        QTest::addColumn<QStringList>("sheets");
        QTest::newRow("areas 1 and 3") << QList<int>{101, 301} << QStringList{"Fläche 1", "Fläche 3"};
        QTest::newRow("area 3 only") << QList<int>{301} << QStringList{"Fläche 1", "Fläche 3"};
        QTest::newRow("areas 2 and 3")
            << QList<int>{202, 301, 302} << QStringList{"Fläche 1", "Fläche 2", "Fläche 3"};
    }

    void startFailureSheets()
    {
        QFETCH(QList<int>, failed);
        QFETCH(QStringList, sheets);
        // Row names become file names such as areas_1_and_3, which gives each row its own database
        // and workbook.
        const QString tag =
            QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        DocsDB db;
        QVERIFY(db.prepare(m_dir.filePath(tag + QStringLiteral(".ldb"))));
        const int club = db.club(QStringLiteral("RSV"));
        QList<QPair<int, int>> order;
        for (int number : {101, 102, 201, 202, 301, 302}) {
            const QString name = QStringLiteral("Fahrer%1").arg(number);
            const int wb = db.sheet(name, {db.athlete(name + QStringLiteral(" Rad"), club)});
            order << qMakePair(wb, number);
            QVERIFY(db.judge(wb, 1, failed.contains(number) ? 5 : 4) > 0);
        }
        // Set directly because startOrder() numbers from 101 without gaps, while the area is the
        // hundreds of the start number. The key 1 matches DocsDB::current.
        db.orders[1] = order;
        CheckLists doc(&db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.button(3)->click();
        const QString file = m_dir.filePath(tag + QStringLiteral(".xlsx"));
        ModalDriver driver;
        driver.step(Docs2Test::saveAsXlsx(file));
        doc.excel();
        QVERIFY(QFile::exists(file));
        // Yields one pair per worksheet, in workbook order: the title and the filled cells joined
        // by spaces.
        const QJsonArray book = WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([[ws.title, " ".join(str(c.value) for row in ws.iter_rows() for c in row if c.value is not None)]
                  for ws in wb.worksheets]))
)",
                                                           {file})
                                    .array();
        QStringList titles;
        for (const QJsonValue &sheet : book)
            titles << sheet.toArray().at(0).toString();
        QCOMPARE(titles, sheets);
        for (const QJsonValue &sheet : book) {
            const QString title = sheet.toArray().at(0).toString();
            const QString text = sheet.toArray().at(1).toString();
            for (int number : failed) {
                // Integer division gives the area: 302 / 100 = 3. The comparison works both ways,
                // so a failed rider must be on the area's sheet and absent from the others,
                // including the empty page of area 1.
                const bool here = QStringLiteral("Fläche %1").arg(number / 100) == title;
                QVERIFY2(text.contains(QStringLiteral("Fahrer%1").arg(number)) == here,
                         qPrintable(title + ": " + text));
            }
        }
    }

    void emptyLists_data()
    {
        QTest::addColumn<bool>("withStarter");
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("heading");
        // Without starts getStarterIds() still succeeds, with an empty list, and both lists answer
        // that with the same message.
        QTest::newRow("licences, no starts") << false << 1 << "Die Ergebnisliste konnte nicht gelesen werden.";
        QTest::newRow("failures, no starts") << false << 3 << "Die Ergebnisliste konnte nicht gelesen werden.";
        QTest::newRow("failures, none") << true << 3 << "z.Z liegen keine Startausfälle vor.";
    }

    void emptyLists()
    {
        QFETCH(bool, withStarter);
        QFETCH(int, list);
        QFETCH(QString, heading);
        DocsDB db;
        // The names leer01, leer03 and leer13 keep the rows apart, so prepare() finds a new file
        // and gets the ids 1 and 2 it insists on.
        QVERIFY(db.prepare(m_dir.filePath(QStringLiteral("leer%1%2.ldb").arg(withStarter).arg(list))));
        if (withStarter) {
            const int club = db.club(QStringLiteral("RSV"));
            const int wb = db.sheet(QStringLiteral("Gina"), {db.athlete(QStringLiteral("Gina Gold"), club)});
            db.startOrder({wb});
            QVERIFY(db.judge(wb, 1, 4) > 0);
        }
        CheckLists doc(&db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.button(list)->click();
        doc.build();
        // The message has to be the whole text, with no table or other heading left around it.
        QCOMPARE(doc.text().trimmed(), heading);
    }
};

TAVIX_TEST_MAIN(TstLizenzControlCreator)
#include "tst_lizenzcontrolcreator.moc"
