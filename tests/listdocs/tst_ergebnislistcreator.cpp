#include "docstestutil.h"
#include "ergebnislistcreator.h"
#include "listdocfixture.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "presentdisziselector.h"
#include "quoncombobox.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "timefilter.h"
#include "urlrecorder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimeEdit>

namespace {

// Opens the protected parts of the document for the test.
class ResultList : public ErgebnislistCreator
{
public:
    using ErgebnislistCreator::ErgebnislistCreator;
    int mask() const { return optionMask; }
    ACStartResultlist &theList() { return list; }
    QAbstractButton *box(int bit) { return optionGroup->button(bit); }
    PresentDisziSelector *selector() { return disziSelector; }
    QComboBox *federations() { return verbandBox; }
    Timefilter *times() { return timefilter; }
    QCheckBox *onlyFederation() { return optionPanel->findChild<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly); }

    QList<int> starts() const
    {
        QList<int> out;
        for (const ACStartResult &e : list.entries)
            out << e.startNumber;
        return out;
    }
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
    selector->selected(index);
}

} // namespace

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
        m_db->order = {{m_a.at(0), 101}, {m_b.at(0), 102}, {m_a.at(1), 103},
                       {m_c.at(0), 104}, {m_b.at(1), 105}, {m_c.at(1), 106}};
        QVERIFY(m_db->judge(m_a.at(0), 100, QDateTime(day, QTime(14, 0))));
        QVERIFY(m_db->judge(m_a.at(1), 100, QDateTime(day, QTime(14, 30))));
        QVERIFY(m_db->judge(m_b.at(0), 100, QDateTime(day, QTime(9, 0, 0))));
        QVERIFY(m_db->judge(m_c.at(0), 100, QDateTime(day, QTime(12, 0, 0))));
        QVERIFY(m_db->judge(m_c.at(1), 100, QDateTime(day, QTime(12, 0, 1))));
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete m_db;
        delete m_prompter;
    }

    void selectorEntries()
    {
        QWidget parent;
        PresentDisziSelector selector(&parent, m_db, &m_ruleBook, 1, true);
        QCOMPARE(selector.comboBox->count(), 4);
        QCOMPARE(selector.comboBox->itemText(0), QStringLiteral("alle Disziplinen"));
        QCOMPARE(selector.comboBox->itemData(0).toInt(), -1);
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
        QCOMPARE(selector.currentList(false).entries.size(), 2);
        const ACStartResultlist reloaded = selector.currentList(true);
        QCOMPARE(reloaded.entries.size(), 2);
        QCOMPARE(reloaded.entries.first().categoryKey, keyB);

        // A competition without starters: only the all entry, and an empty list.
        ListDocDB empty;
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
        doc.fillList();
        QVERIFY(doc.theList().entries.isEmpty());
        QWidget parent;
        QWidget *panel = doc.optionWidget(&parent);
        QCOMPARE(doc.optionWidget(nullptr), panel);
        QCOMPARE(doc.options(), 384);
        const QList<QPair<int, QString>> boxes = {{128, "Sportler"}, {256, "Jury"},        {4096, "versal"},
                                                  {16, "Quali."},    {8, "Bestl."},        {2048, "Nation"},
                                                  {16384, "Verband"}};
        for (const auto &box : boxes)
            QCOMPARE(doc.box(box.first)->text(), box.second);
        QCOMPARE(doc.box(256)->toolTip(), QStringLiteral("Angabe aller beteiligter Jurymitglieder"));
        QVERIFY(!doc.box(8192) && !doc.box(1024) && !doc.box(32) && !doc.box(512));
        doc.box(16384)->click();
        doc.box(2048)->click();
        QVERIFY(!doc.box(16384)->isChecked());
        doc.build();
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
        step.action = [](QWidget *w) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w))
                dialog->selectNameFilter(QStringLiteral("Excel 2007  - xslx( *.xlsx )").simplified());
        };
        step.fields.insert(QStringLiteral("fileNameEdit"), m_dir.filePath(QStringLiteral("ergebnis")));
        step.button = QStringLiteral("accept");
        driver.step(step);
        doc.excel();
        const QString workbook = DocsTest::run(QStringLiteral("unzip"),
                                               {QStringLiteral("-p"), m_dir.filePath(QStringLiteral("ergebnis.xlsx")),
                                                QStringLiteral("xl/workbook.xml")});
        QVERIFY2(workbook.contains(QStringLiteral("name=\"Ergebnisse\"")), qPrintable(workbook));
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
        only->click();
        QVERIFY(doc.federations()->isEnabled());
        doc.federations()->setCurrentText(QStringLiteral("BW"));
        doc.build();
        QCOMPARE(doc.starts(), QList<int>({104}));

        // A category without that federation leaves the box empty: nothing is listed.
        choose(doc.selector(), 1);
        QCOMPARE(doc.federations()->count(), 1);
        QCOMPARE(doc.federations()->itemText(0), QStringLiteral("BY"));
        doc.federations()->clear();
        doc.build();
        QVERIFY(doc.theList().entries.isEmpty());
        choose(doc.selector(), 0);

        // A new competition reaches the selector and refills the box.
        doc.setWettkampf(5);
        QCOMPARE(doc.selector()->wettkampfId, 5);
        QCOMPARE(doc.federations()->count(), 2);
    }
};

TAVIX_TEST_MAIN(TstErgebnislistCreator)
#include "tst_ergebnislistcreator.moc"
