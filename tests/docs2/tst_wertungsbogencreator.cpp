/*
 * Checks the creator of blank score sheets: how its category, club and starter lists limit each
 * other, which starters get a page, and in which language a page is printed. A scratch database
 * and two rule books, the shipped one and an altered copy in the folder EN, are set up once and
 * shared. A test opens the option panel, makes choices through choose() and reads the printed PDF
 * back page by page. Tests that change the shared start order or the current competition put it
 * back, while those that need a damaged or empty database make their own.
 */
#include "docs2fixture.h"
#include "presentdisziselector.h"
#include "quoncombobox.h"
#include "quondbselector.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "wertungsbogencreator.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

// Opens the panel's parts for the test.
class ScoreSheets : public WertungsBogenCreator
{
public:
    using WertungsBogenCreator::WertungsBogenCreator;
    // The tests call optionWidget() before they use these accessors, as the selectors belong to
    // the panel it sets up.
    QuonDBSelector *starters() { return starterSelector; }
    QuonDBSelector *clubs() { return clubSelector; }
    PresentDisziSelector *categories() { return disziSelector; }
    QCheckBox *language() { return languageBox; }
};

// Reads the selector's own entries in list order, including the leading "alle ..." entry.
QStringList texts(QuonDBSelector *selector)
{
    QStringList out;
    for (const QuonDBString &entry : selector->entries)
        out << entry.text;
    return out;
}

// The ids in the same order as texts(), so both lists can be compared place by place.
QList<int> ids(QuonDBSelector *selector)
{
    QList<int> out;
    for (const QuonDBString &entry : selector->entries)
        out << entry.id;
    return out;
}

// Chooses an entry as the user would.
void choose(QuonDBSelector *selector, const QString &text)
{
    // The text has to match exactly. If it is missing, the failure is recorded and the helper
    // returns without touching the selection.
    const int index = selector->comboBox->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // In Qt, setting the index from code does not emit activated(), the signal of a user's choice.
    // The selector's handler is therefore called by hand, after the box already shows the new
    // entry.
    selector->comboBox->setCurrentIndex(index);
    selector->selected(index);
}

// The page on which each name stands, in page order.
QStringList namesByPage(const QString &pdf, const QStringList &names)
{
    // Gives one string for each page: the names found there, joined by "+", or an empty string if
    // there are none. Comparing with {"Anna", "Berta"} thus proves the page count, the order and
    // that no page holds two starters, which would read "Anna+Berta".
    QStringList out;
    const int pages = Docs2Test::pdfPages(pdf);
    for (int page = 1; page <= pages; ++page) {
        const QString text = Docs2Test::pdfText(pdf, page);
        QStringList found;
        for (const QString &name : names) {
            if (text.contains(name))
                found << name;
        }
        out << found.join(QLatin1Char('+'));
    }
    return out;
}

} // namespace

// The tests depend on the start numbers 101 to 104 and on the clubs and disciplines given in
// initTestCase(). Another starter there would change the expected lists of nearly every test.
class TstWertungsBogenCreator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedPrompter *m_prompter = nullptr;
    ReglementDB m_ruleBook;
    DocsDB m_db;
    // Counts the PDFs handed out, so no test reads a file left by another.
    int m_pdfs = 0;
    // Sheets in start order 101..104: Anna (RV Beta), Berta (bSV), Carla (RV
    // Beta, discipline 2), Dora (Cottbus, rides in English).
    QList<int> m_sheets;

    // Raises the counter before using it: the first file is bogen1.pdf. Each call gives a new
    // name, so keep the result if the path is needed again.
    QString nextPdf() { return m_dir.filePath(QStringLiteral("bogen%1.pdf").arg(++m_pdfs)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_prompter = new ScriptedPrompter;
        QVERIFY(m_ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));

        // A second language folder in the working folder, with its own rule book.
        QDir work = QDir::current();
        QVERIFY(work.mkpath(QStringLiteral("EN")));
        // QFile::copy() does not overwrite, so a copy left by an interrupted run has to go first.
        QFile::remove(QStringLiteral("EN/Reglement.ldb"));
        QVERIFY(QFile::copy(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), QStringLiteral("EN/Reglement.ldb")));
        // The copy takes over the permissions of its source, which may be read-only. Without write
        // access the UPDATE below would fail.
        QFile::setPermissions(QStringLiteral("EN/Reglement.ldb"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Rule books are write-protected for the programs: edit the copy directly.
        sqlite3 *english = nullptr;
        QCOMPARE(sqlite3_open("EN/Reglement.ldb", &english), SQLITE_OK);
        // Only these two texts differ between the rule books, so finding "Freehand seat" on a page
        // proves that it was printed from the copy in EN.
        const char *texts = "UPDATE uebungen SET Text = 'Freehand seat' WHERE Nr = '1001a';"
                            "UPDATE uebungen SET Text = 'Backward seat' WHERE Nr = '1002a';";
        const int rc = sqlite3_exec(english, texts, nullptr, nullptr, nullptr);
        // Closed before the result is checked, because a failing QCOMPARE returns at once and
        // would leave the file open.
        sqlite3_close(english);
        QCOMPARE(rc, SQLITE_OK);

        QVERIFY(m_db.prepare(m_dir.filePath(QStringLiteral("bogen.ldb"))));
        const int beta = m_db.club(QStringLiteral("RV Beta"));
        // The small first letter is deliberate test data: it shows whether the club list sorts by
        // case, with "bSV" behind "RV Beta".
        const int bsv = m_db.club(QStringLiteral("bSV"));
        const int cottbus = m_db.club(QStringLiteral("Cottbus"));
        m_sheets << m_db.sheet(QStringLiteral("Anna"), {m_db.athlete(QStringLiteral("Anna Alt"), beta)})
                 << m_db.sheet(QStringLiteral("Berta"), {m_db.athlete(QStringLiteral("Berta Bach"), bsv)})
                 << m_db.sheet(QStringLiteral("Carla"), {m_db.athlete(QStringLiteral("Carla Cramer"), beta)}, 2,
                               {QStringLiteral("2001a")})
                 << m_db.sheet(QStringLiteral("Dora"),
                               {m_db.athlete(QStringLiteral("Dora Dean"), cottbus, QStringLiteral("EN"))});
        // Gives the start numbers in list order, beginning with 101.
        m_db.startOrder(m_sheets);
    }

    void cleanupTestCase()
    {
        delete m_prompter;
        // EN lies in the working folder and not in the temporary one, so it is not removed by
        // itself.
        QDir(QStringLiteral("EN")).removeRecursively();
    }

    void init() { m_prompter->clear(); }

    void printedOnQueue_data() { PrintServer::addQueueRows(false, true, true); }

    // The print window prints the form on the chosen queue through the
    // print job: one job with the pages of the PDF export, or one box with
    // the reason the queue or the service gave and no job.
    void printedOnQueue()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(int, queue);
        QFETCH(QString, reason);
        ScoreSheets doc(&m_db, &m_ruleBook, 1);
        const QString pdf = m_dir.filePath(QStringLiteral("queue-export.pdf"));
        // The lambda makes the PDF export with which the queued job is compared; these sheets are
        // portrait.
        Docs2Test::printOnQueue(&doc, m_prompter, queue, reason, pdf, [&] {
            doc.build();
            Docs2Test::printPdf(&doc, 0, pdf);
        });
    }

    void selectors()
    {
        ScoreSheets doc(&m_db, &m_ruleBook, 1);
        QCOMPARE(doc.supportedOutputs(), 7);
        QCOMPARE(doc.title(), QStringLiteral("Wertungsbogen"));
        QWidget parent;
        QWidget *panel = doc.optionWidget(&parent);
        // A second call returns the panel that already exists, even with another parent, so
        // choices made in it are not lost.
        QCOMPARE(doc.optionWidget(nullptr), panel);
        QCOMPARE(doc.language()->text(), QStringLiteral("Sprache des Starter"));
        QCOMPARE(doc.language()->toolTip(),
                 QStringLiteral("Sprache für den Ausdruck wird anhand der Sprache bzw. Nation des Starters bestimmt"));
        QVERIFY(!doc.language()->isChecked());

        QCOMPARE(doc.categories()->entries.first().text, QStringLiteral("alle Disziplinen"));
        QCOMPARE(doc.categories()->getCurrentId(), -1);
        QCOMPARE(texts(doc.clubs()), QStringList({"alle Vereine", "Cottbus", "RV Beta", "bSV"}));
        // The clubs all carry the same id -3, and -2 means no limit. A club can therefore be told
        // apart only by its text, not by its id.
        QCOMPARE(ids(doc.clubs()), QList<int>({-2, -3, -3, -3}));
        QCOMPARE(texts(doc.starters()),
                 QStringList({"alle Starter", "101 | Anna", "102 | Berta", "103 | Carla", "104 | Dora"}));
        // Unlike clubs, starters have their sheet id, and 0 stands for all of them.
        QCOMPARE(ids(doc.starters()), QList<int>() << 0 << m_sheets);

        // A club limits the starters; a category keeps the club while it rides there.
        choose(doc.clubs(), QStringLiteral("RV Beta"));
        QCOMPARE(texts(doc.starters()), QStringList({"alle Starter", "101 | Anna", "103 | Carla"}));
        // Entry 1 is the first real category, after "alle Disziplinen". Carla rides in discipline
        // 2 and drops out, but Anna still rides there for RV Beta, so the club stays chosen.
        choose(doc.categories(), doc.categories()->entries.at(1).text);
        QCOMPARE(doc.clubs()->getCurrentText(), QStringLiteral("RV Beta"));
        QCOMPARE(texts(doc.starters()), QStringList({"alle Starter", "101 | Anna"}));
        QCOMPARE(texts(doc.clubs()), QStringList({"alle Vereine", "Cottbus", "RV Beta", "bSV"}));
        choose(doc.categories(), QStringLiteral("alle Disziplinen"));
        choose(doc.clubs(), QStringLiteral("alle Vereine"));
        QCOMPARE(doc.starters()->entries.size(), 5);

        // Another competition: its starters at once, without any selection.
        m_db.startOrder({m_sheets.at(3), m_sheets.at(1)}, 2);
        m_db.current = 2;
        doc.setWettkampf(2);
        // Put back before the checks, so that a failing one cannot leave the shared database on
        // competition 2.
        m_db.current = 1;
        QCOMPARE(doc.categories()->wettkampfId, 2);
        QCOMPARE(texts(doc.starters()), QStringList({"alle Starter", "101 | Dora", "102 | Berta"}));
        // RV Beta is missing because neither Dora nor Berta rides for it: the list holds clubs
        // with starters in this competition, not all clubs.
        QCOMPARE(texts(doc.clubs()), QStringList({"alle Vereine", "Cottbus", "bSV"}));
        QVERIFY(m_prompter->requests().isEmpty());
    }

    void printout_data()
    {
        QTest::addColumn<QString>("club");
        QTest::addColumn<QString>("starter");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("all") << "alle Vereine" << "alle Starter" << QStringList({"Anna", "Berta", "Carla", "Dora"});
        QTest::newRow("club") << "RV Beta" << "alle Starter" << QStringList({"Anna", "Carla"});
        QTest::newRow("one starter") << "alle Vereine" << "102 | Berta" << QStringList({"Berta"});
        QTest::newRow("starter of a club") << "RV Beta" << "103 | Carla" << QStringList({"Carla"});
    }

    void printout()
    {
        QFETCH(QString, club);
        QFETCH(QString, starter);
        QFETCH(QStringList, pages);
        ScoreSheets doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        // The club comes first, because choosing it fills the starter list anew. In the other
        // order the chosen starter could be replaced by that refill.
        choose(doc.clubs(), club);
        choose(doc.starters(), starter);
        doc.build();
        const QString pdf = nextPdf();
        Docs2Test::printPdf(&doc, 0, pdf);
        QCOMPARE(namesByPage(pdf, {"Anna", "Berta", "Carla", "Dora"}), pages);
        // A4 in points with the short side first, so portrait.
        QVERIFY(DocsTest::run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("595 x 842")));
        QVERIFY(m_prompter->requests().isEmpty());
    }

    void starterLanguage()
    {
        ScoreSheets doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        // Limits the print to the first category. Carla is left out, so Dora is on page 3 and not
        // on page 4.
        choose(doc.categories(), doc.categories()->entries.at(1).text);
        QCOMPARE(texts(doc.starters()), QStringList({"alle Starter", "101 | Anna", "102 | Berta", "104 | Dora"}));

        // Without the box every sheet has the document's rule book.
        QString pdf = nextPdf();
        Docs2Test::printPdf(&doc, 0, pdf);
        QVERIFY(!Docs2Test::pdfText(pdf).contains(QStringLiteral("Freehand seat")));

        // The box alone is changed between the two prints, so any difference in the text comes
        // from it.
        doc.language()->setChecked(true);
        pdf = nextPdf();
        Docs2Test::printPdf(&doc, 0, pdf);
        QCOMPARE(Docs2Test::pdfPages(pdf), 3);
        const QString anna = Docs2Test::pdfText(pdf, 1);
        const QString dora = Docs2Test::pdfText(pdf, 3);
        QVERIFY2(dora.contains(QStringLiteral("Freehand seat")) && dora.contains(QStringLiteral("Backward seat")),
                 qPrintable(dora));
        // Her page must not mix the languages: the German text of the same exercise may not
        // remain.
        QVERIFY(!dora.contains(QStringLiteral("Reitsitz")));
        QVERIFY2(anna.contains(QStringLiteral("Reitsitz freihändig")), qPrintable(anna));
        QVERIFY(!anna.contains(QStringLiteral("Freehand")));

        // The sheet after the English one is back on the document's rule book.
        m_db.startOrder({m_sheets.at(3), m_sheets.at(0)});
        doc.setWettkampf(1);
        pdf = nextPdf();
        Docs2Test::printPdf(&doc, 0, pdf);
        // The original order is restored before the checks, so a failure here does not spoil the
        // tests that run later.
        m_db.startOrder(m_sheets);
        QVERIFY(Docs2Test::pdfText(pdf, 1).contains(QStringLiteral("Freehand seat")));
        QVERIFY(Docs2Test::pdfText(pdf, 2).contains(QStringLiteral("Reitsitz freihändig")));
        QVERIFY(m_prompter->requests().isEmpty());
    }

    void unreadableStarter()
    {
        // A database of its own, since a starter is removed from it and the shared one has to stay
        // whole.
        DocsDB db;
        QVERIFY(db.prepare(m_dir.filePath(QStringLiteral("gone.ldb"))));
        const int club = db.club(QStringLiteral("RSV"));
        const QList<int> sheets{db.sheet(QStringLiteral("Erna"), {db.athlete(QStringLiteral("Erna Eck"), club)}),
                                db.sheet(QStringLiteral("Frida"), {db.athlete(QStringLiteral("Frida Fink"), club)}),
                                db.sheet(QStringLiteral("Gerda"), {db.athlete(QStringLiteral("Gerda Gans"), club)})};
        db.startOrder(sheets);
        ScoreSheets doc(&db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        // Removed after the panel has filled its list, so the list still offers a starter that can
        // no longer be read. Done earlier, the starter would simply not be listed and the case
        // would not arise.
        QVERIFY(db.removeStarter(sheets.at(1)));

        const QString pdf = nextPdf();
        Docs2Test::printPdf(&doc, 0, pdf);
        QCOMPARE(m_prompter->texts(), QStringList(QStringLiteral("Starter '%1' nicht gefunden!\n").arg(sheets.at(1))));
        QCOMPARE(m_prompter->requests().first().icon, int(PromptRequest::Critical));
        // The missing starter costs one message but no blank page, and the sheets after it are
        // still printed.
        QCOMPARE(namesByPage(pdf, {"Erna", "Frida", "Gerda"}), QStringList({"Erna", "Gerda"}));
    }

    void nothingChosen()
    {
        // A competition without starters paints nothing.
        DocsDB db;
        // No start order is set, so the starter list has nothing but its "alle Starter" entry.
        QVERIFY(db.prepare(m_dir.filePath(QStringLiteral("none.ldb"))));
        ScoreSheets doc(&db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        QCOMPARE(texts(doc.starters()), QStringList({"alle Starter"}));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(nextPdf());
        // Declared after the printer so that it is destroyed first: a painter has to end before
        // its device goes away.
        QPainter painter(&printer);
        // The result false tells the caller that nothing was painted.
        QVERIFY(!doc.paint(&painter));
    }
};

// As the class with Q_OBJECT is defined in this .cpp file, its moc output has to be included after
// it.
TAVIX_TEST_MAIN(TstWertungsBogenCreator)
#include "tst_wertungsbogencreator.moc"
