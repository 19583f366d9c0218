#include "acstartresultlist.h"
#include "applicationwindow.h"
#include "athlete.h"
#include "basetext.h"
#include "breakingproxy.h"
#include "club.h"
#include "competition.h"
#include "docstestutil.h"
#include "ergebnislistcreator.h"
#include "hostileprintservice.h"
#include "loadgauge.h"
#include "modaldriver.h"
#include "printdialog.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printjob.h"
#include "printpreview.h"
#include "printserver.h"
#include "printservice.h"
#include "queuechoice.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "smalldisk.h"
#include "starterlistcreator.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

// What the lists and the list documents write for one small competition,
// compared byte for byte with the output kept in expected/: the HTML of the
// list types and options and the text of the result-list and start-list PDFs.
// TAVIX_WRITE_EXPECTED=1 writes the expected files anew instead.
namespace {

// Compares the text with the expected file (or writes it).
void compareExpected(const QString &name, const QString &actual)
{
    DocsTest::compareExpected(QStringLiteral("tests/listdocs/expected"), name, actual);
}

// A document whose built body goes straight onto a PDF printer, as the PDF
// route puts it there once its file is chosen.
template <typename Base> class PdfDocument : public Base
{
public:
    using Base::Base;
    bool toPdf(const QString &path)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        this->outputMode = DocCreator::PagedMode;
        this->build();
        return QMetaObject::invokeMethod(this, "print", Qt::DirectConnection, Q_ARG(QPrinter *, &printer));
    }
};

// The categories of the competition of several pages: starters, discipline, age class.
struct LongCategory
{
    int count, discipline, ageClass;
};
const LongCategory longCategories[] = {{70, 6, 7}, {45, 1, 5}, {60, 4, 7}, {40, 1, 6}};

// The list window's print key.
QPushButton *printButton(const PrintDialog &window)
{
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Print"))
            return button;
    return nullptr;
}

// The result list in its print window, whose print window chooses the test
// service's queue and accepts; print() presses the window's Print button.
class ResultListPrint
{
public:
    ResultListPrint(WettkampfDB *db, ReglementDB *ruleBook)
        : m_list(db, ruleBook, 1)
        , m_window(nullptr, 1)
    {
        PrinterDialog::setDialogRunner([](PrinterWindow *d) { return chooseQueueAndAccept(d); });
        m_window.addCreator(&m_list);
        m_window.setWettkampf(1);
        m_print = printButton(m_window);
    }
    ~ResultListPrint() { PrinterDialog::setDialogRunner({}); }
    ResultListPrint(const ResultListPrint &) = delete;
    ResultListPrint &operator=(const ResultListPrint &) = delete;

    bool hasPrintButton() const { return m_print != nullptr; }
    void print() { m_print->click(); }

private:
    ErgebnislistCreator m_list;
    PrintDialog m_window;
    QPushButton *m_print = nullptr;
};

} // namespace

class TstListOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ReglementDB m_ruleBook;
    WettkampfDB m_db;
    // A competition of several pages, whose tables cross page ends.
    WettkampfDB m_long;
    WettkampfDB *m_cur = &m_db;
    ScriptedPrompter *m_prompter = nullptr;
    QList<int> m_athletes;
    int m_clubs[3] = {};

    int athlete(const char *name, int club, int gender)
    {
        Athlete a;
        a.setName(QString::fromUtf8(name));
        a.verein = m_clubs[club];
        a.gender = gender;
        a.birthDate = QDate(2001, 3, 4);
        a.setNation(club == 2 ? QStringLiteral("AUT") : QStringLiteral("GER"));
        return m_cur->insertAthlete(a);
    }

    int sheet(const char *name, int discipline, int gender, int ageClass, int declared, int best,
              const QList<int> &riders, int club)
    {
        Starter_t r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.WbName, name, sizeof r.WbName - 1);
        r.Verein = m_clubs[club];
        for (int i = 0; i < riders.size(); ++i)
            r.setAthlete(i, riders.at(i));
        r.Diszi = discipline;
        r.m_w = gender;
        r.AK = ageClass;
        r.aufgestellt = quint16(declared);
        r.Bestleistung = quint16(best);
        return m_cur->insertStarter(r);
    }

    bool judge(int wb, int jury, int state, int difficulty, int execution, int minute, const char *chief = "Obfrau")
    {
        ACJudgementData j;
        j.WbID = wb;
        j.WettID = 1;
        j.Gericht = jury;
        j.State = state;
        j.AbzugSchw = difficulty;
        j.AbzugAusf = execution;
        j.Obmann = QString::fromUtf8(chief);
        j.Schreiber = QStringLiteral("Schreiber %1").arg(jury);
        if (m_cur->insertJudgement(j) <= 0)
            return false;
        j.timeStamp = QDateTime(QDate(2026, 6, 1), QTime(9 + minute / 60, minute % 60));
        return m_cur->updateJudgement(j);
    }

    ACStartResultlist list() { return ACStartResultlist(&m_db, &m_ruleBook, 1, -1); }

    // Opens the current file with three clubs and the competition.
    void openCompetition(const QString &name)
    {
        QVERIFY(m_cur->open(m_dir.filePath(name), false));
        const char *clubs[][3] = {{"RV Alpha", "BY"}, {"RV Beta", "BW"}, {"RSC Gamma", "AT"}};
        for (int i = 0; i < 3; ++i) {
            Club club;
            club.setName(QString::fromUtf8(clubs[i][0]));
            club.Verband = QString::fromUtf8(clubs[i][1]);
            m_clubs[i] = m_cur->insertVerein(club);
        }
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Ort = QStringLiteral("Kassel");
        c.Datum = QDate(2026, 6, 1);
        QCOMPARE(m_cur->insertCompetition(c), 1);
    }

    // Single riders in two age classes, teams of four and of six, all judged,
    // ties included. The teams' names take more than one line.
    void fillLong()
    {
        m_cur = &m_long;
        openCompetition(QStringLiteral("lang.ldb"));
        int n = 0;
        for (const LongCategory &category : longCategories) {
            for (int i = 0; i < category.count; ++i, ++n) {
                const QByteArray name = QStringLiteral("Fahrerin %1").arg(n + 1, 3, 10, QLatin1Char('0')).toUtf8();
                QList<int> riders;
                const int size = category.discipline == 1 ? 1 : category.discipline;
                for (int r = 0; r < size; ++r) {
                    const QByteArray rider =
                        size == 1 ? name : QStringLiteral("Fahrerin Langname %1-%2").arg(n + 1).arg(r + 1).toUtf8();
                    riders << athlete(rider.constData(), (n + r) % 3, 2);
                }
                const int wb = sheet(name.constData(), category.discipline, 2, category.ageClass,
                                     9000 + (n * 37) % 3000, 0, riders, n % 3);
                QVERIFY(wb > 0);
                for (int jury = 1; jury <= 3; ++jury)
                    QVERIFY(judge(wb, jury, 4, 100 + (n % 5) * 50, 200 + (n % 7) * 25, n % 600));
            }
        }
        m_cur = &m_db;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DocsTest::pinFont();
        m_prompter = new ScriptedPrompter;
        QVERIFY(m_ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
        openCompetition(QStringLiteral("pokal.ldb"));

        // Women, age class 7: a tie on points and execution, a tie on points
        // only, one judged by two juries, one not judged, one absent, one with
        // a medical certificate and one out of competition.
        const int a1 = sheet("Anna Adler", 1, 2, 7, 12000, 11000, {athlete("Anna Adler", 0, 2)}, 0);
        const int a2 = sheet("Berta Becker", 1, 2, 7, 12000, 12500, {athlete("Berta Becker", 1, 2)}, 1);
        const int a3 = sheet("Clara Claasen", 1, 2, 7, 12500, 0, {athlete("Clara Claasen", 0, 2)}, 0);
        const int a4 = sheet("Dora Dorn", 1, 2, 7, 11500, 11000, {athlete("Dora Dorn", 2, 2)}, 2);
        const int a5 = sheet("Emma Eckert", 1, 2, 7, 11000, 0, {athlete("Emma Eckert", 1, 2)}, 1);
        const int a6 = sheet("Frida Fuchs", 1, 2, 7, 10000, 0, {athlete("Frida Fuchs", 0, 2)}, 0);
        const int a7 = sheet("Gerda Graf", 1, 2, 7, 10500, 0, {athlete("Gerda Graf", 1, 2)}, 1);
        const int a8 = sheet("Hanna Hahn", 1, 2, 7, 13000, 0, {athlete("Hanna Hahn", 2, 2)}, 2);
        // Men, age class 6: one judged but not released, one interrupted.
        const int b1 = sheet("Emil Ernst", 1, 1, 6, 9000, 8000, {athlete("Emil Ernst", 0, 1)}, 0);
        const int b2 = sheet("Felix Frank", 1, 1, 6, 9500, 0, {athlete("Felix Frank", 1, 1)}, 1);
        const int b3 = sheet("Gustav Groß", 1, 1, 6, 9200, 0, {athlete("Gustav Groß", 2, 1)}, 2);
        // A pair of two clubs, age class 7, and a second pair.
        const int t1 = sheet("Adler/Becker", 2, 2, 7, 8000, 7000,
                             {athlete("Ida Adler", 0, 2), athlete("Jana Becker", 1, 2)}, 0);
        const int t2 = sheet("Team Gamma", 2, 2, 7, 8200, 0, {athlete("Karla Kern", 2, 2), athlete("Lena Lang", 2, 2)}, 2);

        for (int jury = 1; jury <= 3; ++jury) {
            QVERIFY(judge(a1, jury, 4, 300, 400, jury));
            QVERIFY(judge(a2, jury, 4, 300, 400, 10 + jury));
            QVERIFY(judge(a3, jury, 4, 800, 350 + jury * 10, 20 + jury, "obfrau"));
            QVERIFY(judge(a8, jury, 4, 100, 100, 30 + jury));
            QVERIFY(judge(b1, jury, 4, 500, 250, 40 + jury, "Obmann"));
            QVERIFY(judge(t1, jury, 4, 400, 300 + jury, 50 + jury));
            QVERIFY(judge(t2, jury, 4, 600, 300, 50 + jury));
        }
        // An older judgement of jury 1 that a newer one replaces.
        QVERIFY(judge(a4, 1, 4, 900, 900, 0));
        QVERIFY(judge(a4, 1, 4, 200, 300, 5));
        QVERIFY(judge(a4, 2, 4, 200, 320, 5));
        QVERIFY(m_db.setAttestFehlt(a6, 1, false));
        QVERIFY(m_db.setAttestFehlt(a7, 1, true));
        m_db.addOOC(1, a8);
        QVERIFY(judge(b2, 1, 3, 0, 0, 45));
        QVERIFY(judge(b3, 1, 2, 0, 0, 46));
        Q_UNUSED(a5);
        fillLong();
    }

    void cleanupTestCase() { delete m_prompter; }

    void html_data()
    {
        using L = ACStartResultlist;
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("file");
        QTest::newRow("result list") << 0
                                     << (L::CategoryHeader | L::ColumnHeader | L::ClubColumn | L::AthleteNames
                                         | L::JuryBlock)
                                     << "result.html";
        QTest::newRow("result list, marks") << 0
                                            << (L::CategoryHeader | L::ColumnHeader | L::BestColumn | L::QualiMarks
                                                | L::NationColumn | L::UpperSurnames | L::AthleteNames)
                                            << "result-marks.html";
        QTest::newRow("start list") << 1
                                    << (L::CategoryHeader | L::ColumnHeader | L::ClubColumn | L::ChecksumColumn
                                        | L::FederationColumn | L::FactorColumn)
                                    << "start.html";
        QTest::newRow("start list, category per line")
            << 1 << (L::ColumnHeader | L::DisciplineColumn | L::HideDeclared) << "start-category.html";
        QTest::newRow("ranked first") << 2 << 0x7fff << "ranked-first.html";
    }

    void html()
    {
        QFETCH(int, type);
        QFETCH(int, options);
        QFETCH(QString, file);
        ACStartResultlist l = list();
        QList<QuonDBString> categories;
        l.getKategorien(categories);
        QVERIFY(categories.size() >= 3);
        l.qualiPoints.insert(categories.at(0).id, 11000);
        l.factors.insert(categories.at(1).id, 1.5);
        QString html;
        l.toHtml(html, type, options);
        compareExpected(file, html);
    }

    void factorRanking()
    {
        ACStartResultlist l = list();
        QList<QuonDBString> categories;
        l.getKategorien(categories);
        l.factors.insert(categories.at(1).id, 1.5);
        l.rankByFactor();
        QString text;
        for (const ACStartResult &e : qAsConst(l.entries))
            text += QStringLiteral("%1 %2 %3 %4\n").arg(e.rank).arg(e.startNumber).arg(e.points).arg(e.name);
        compareExpected(QStringLiteral("factor-ranking.txt"), text);
    }

    void documents_data()
    {
        QTest::addColumn<bool>("results");
        QTest::addColumn<bool>("pages");
        QTest::addColumn<QString>("file");
        QTest::newRow("result list") << true << false << "result-list.txt";
        QTest::newRow("start list") << false << false << "start-list.txt";
        QTest::newRow("result list of several pages") << true << true << "result-list-pages.txt";
        QTest::newRow("start list of several pages") << false << true << "start-list-pages.txt";
    }

    void documents()
    {
        QFETCH(bool, results);
        QFETCH(bool, pages);
        QFETCH(QString, file);
        WettkampfDB *db = pages ? &m_long : &m_db;
        const QString pdf = m_dir.filePath(file + QStringLiteral(".pdf"));
        QWidget parent;
        if (results) {
            PdfDocument<ErgebnislistCreator> doc(db, &m_ruleBook, 1);
            doc.optionWidget(&parent);
            doc.setWettkampf(1);
            QVERIFY(doc.toPdf(pdf));
        } else {
            PdfDocument<StarterlistCreator> doc(db, &m_ruleBook, 1);
            doc.optionWidget(&parent);
            doc.setWettkampf(1);
            QVERIFY(doc.toPdf(pdf));
        }
        const QString text = DocsTest::pdfLayoutText(pdf);
        QVERIFY(text.contains(pages ? QStringLiteral("Fahrerin 215") : QStringLiteral("Anna Adler")));
        if (pages)
            QVERIFY(text.count(QLatin1Char('\f')) >= 3);
        compareExpected(file, text);
    }

    // A list printed through the print window's Print button or from its
    // preview's print button goes to the chosen queue: printed while the
    // queue takes jobs, otherwise one box with the service's reason as it
    // was written.
    void printedOnQueue_data()
    {
        QTest::addColumn<bool>("results");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("accepting");
        for (const bool results : {true, false}) {
            for (const bool preview : {false, true}) {
                for (const bool accepting : {true, false})
                    QTest::addRow("%s, %s, %s", results ? "result list" : "start list",
                                  preview ? "preview" : "print window", accepting ? "accepting" : "refusing")
                        << results << preview << accepting;
            }
        }
    }

    void printedOnQueue()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(bool, results);
        QFETCH(bool, preview);
        QFETCH(bool, accepting);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        if (!accepting)
            QVERIFY2(server.setAccepting(false, QString::fromUtf8("Papier & Toner \"leer\"")),
                     qPrintable(server.error()));
        PrinterDialog::setDialogRunner([](PrinterWindow *d) {
            PrintService::setQueue(d->printer(), PrintServer::queue());
            return int(QDialog::Accepted);
        });
        auto restore = qScopeGuard([] { PrinterDialog::setDialogRunner({}); });
        ErgebnislistCreator resultList(&m_db, &m_ruleBook, 1);
        StarterlistCreator startList(&m_db, &m_ruleBook, 1);
        PrintDialog window(nullptr, 1);
        window.addCreator(results ? static_cast<DocCreator *>(&resultList) : &startList);
        window.setWettkampf(1);
        window.findChildren<QRadioButton *>().first()->click();
        ModalDriver driver;
        ModalDriver::Step step;
        step.action = [](QWidget *shown) {
            if (auto *action = shown->findChild<QAction *>(QStringLiteral("printAction")))
                action->trigger();
        };
        step.button = QStringLiteral("reject");
        driver.step(step);
        m_prompter->clear();
        QPushButton *button = nullptr;
        for (QPushButton *b : window.findChildren<QPushButton *>())
            if (b->text() == (preview ? QStringLiteral("Print Preview") : QStringLiteral("Print")))
                button = b;
        QVERIFY(button);
        button->click();

        const QStringList jobs = server.jobDocuments();
        if (accepting) {
            QVERIFY2(m_prompter->requests().isEmpty(), qPrintable(m_prompter->texts().join('\n')));
            QCOMPARE(jobs.size(), 1);
            const QString text = DocsTest::pdfLayoutText(jobs.first());
            QVERIFY2(text.contains(QStringLiteral("Anna Adler")), qPrintable(text));
            return;
        }
        QCOMPARE(m_prompter->requests().size(), 1);
        const PromptRequest box = m_prompter->requests().first();
        QCOMPARE(box.icon, int(PromptRequest::Critical));
        const QString text = ScriptedPrompter::shownText(box);
        QVERIFY2(text.contains(QString::fromUtf8(
                                   " konnte nicht gedruckt werden: der Drucker %1 nimmt keine Aufträge an "
                                   "(Papier & Toner \"leer\").")
                                   .arg(PrintServer::queue())),
                 qPrintable(text));
        QCOMPARE(jobs.size(), 0);
    }

    // A result list printed through the print window while the print
    // service does not answer, or while the temporary folder has no room
    // for its pages: one box with the reason (the service, or the folder
    // and the system's error), soon, and no job; once the cause is gone,
    // the next print gives one job.
    void writeAheadFileInReadOnlyFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("logged");
        QTest::newRow("station") << "Kampfrichter.ldb" << false;
        QTest::newRow("chief") << "Obmann.ldb" << false;
        QTest::newRow("station, commits in the log") << "Kampfrichter.ldb" << true;
        QTest::newRow("chief, commits in the log") << "Obmann.ldb" << true;
    }

    // A program's database left in write-ahead mode (it ended without
    // closing the file) on a read-only medium: it opens read-only with the
    // write-protection warning, its lists are made from it, and nothing is
    // written beside it. Commits still in the log are read too.
    void writeAheadFileInReadOnlyFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, logged);
        SmallDisk disk(8 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        const QString path = disk.filePath(name);
        const QString competition = logged ? QStringLiteral("Pokal im Log") : QStringLiteral("Pokal");
        QVERIFY(m_db.checkpoint());
        const QString work = m_dir.filePath(QStringLiteral("work-") + name);
        QFile::remove(work);
        QVERIFY(QFile::copy(m_db.fileName(), work));
        {
            WettkampfDB running;
            QVERIFY(running.open(work, false));
            QVERIFY(running.exec("PRAGMA wal_autocheckpoint=0;"));
            if (logged) {
                QuonDBList<Competition> stored;
                QVERIFY(running.getCompetitions(stored));
                Competition c = stored.first();
                c.Name = competition;
                QVERIFY(running.updateCompetition(c));
                QVERIFY(QFile::copy(work + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
            }
            // Taken while the program has it open, as after a kill.
            QVERIFY(QFile::copy(work, path));
        }
        QFile head(path);
        QVERIFY(head.open(QIODevice::ReadOnly));
        QCOMPARE(head.read(20).mid(18), QByteArray("\x02\x02")); // write-ahead mode
        head.close();
        const QStringList before = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(disk.setReadOnly(true), qPrintable(disk.error()));
        auto writable = qScopeGuard([&] { disk.setReadOnly(false); });

        m_prompter->clear();
        WettkampfDB db;
        QVERIFY2(db.open(path, false), qPrintable(db.lastError()));
        QVERIFY(m_prompter->texts().isEmpty());
        QWidget parent;
        parent.setWindowTitle(QStringLiteral("Station"));
        QVERIFY(!ApplicationWindow::checkDatabase(&parent, &db));
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY2(m_prompter->texts().first().contains(
                     QStringLiteral("<b>schreibgeschützt und kann nicht bearbeitet werden!</b>")),
                 qPrintable(m_prompter->texts().first()));
        QCOMPARE(m_prompter->requests().first().icon, int(PromptRequest::Warning));
        QVERIFY(db.isOpen());
        QVERIFY(db.isWriteLocked());
        QuonDBList<Competition> stored;
        QVERIFY(db.getCompetitions(stored));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().Name, competition);

        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        PdfDocument<StarterlistCreator> doc(&db, &m_ruleBook, 1);
        doc.optionWidget(&parent);
        doc.setWettkampf(1);
        QVERIFY(doc.toPdf(pdf));
        const QString text = DocsTest::pdfLayoutText(pdf);
        if (logged)
            QVERIFY(text.contains(QStringLiteral("Anna Adler")));
        else
            compareExpected(QStringLiteral("start-list.txt"), text);
        db.close();
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), before);
    }

    void printFailsAndRecovers_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason");
        QTest::newRow("service frozen") << "frozen" << QStringLiteral("print.sock: keine Antwort nach 5 s).");
        QTest::newRow("packets dropped") << "dropped" << QStringLiteral(": keine Antwort nach 5 s).");
        QTest::newRow("temporary folder nearly full") << "nearly full" << QStringLiteral("No space left on device");
        QTest::newRow("temporary folder full") << "full" << QStringLiteral("No space left on device");
        QTest::newRow("temporary folder read-only") << "read-only" << QStringLiteral("Read-only file system");
    }

    void printFailsAndRecovers()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        SmallDisk disk;
        const bool service = cause == QLatin1String("frozen") || cause == QLatin1String("dropped");
        if (!service)
            TAVIX_REQUIRE_SMALL_DISK(disk);
        QString why;
        if (cause == QLatin1String("dropped") && !PrintServer::canDropPackets(&why))
            QSKIP(qPrintable(why));
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        int dialogs = 0;
        QString windowState;
        PrinterDialog::setDialogRunner([&dialogs, &windowState](PrinterWindow *d) {
            ++dialogs;
            windowState = d->findChild<QLabel *>(QStringLiteral("queueState"))->text();
            // A window that lists no queue is cancelled, as the user would.
            if (!d->chooseQueue(PrintServer::queue()))
                return int(QDialog::Rejected);
            PrintService::setQueue(d->printer(), PrintServer::queue());
            return int(QDialog::Accepted);
        });
        const QByteArray tmp = qgetenv("TMPDIR");
        auto restore = qScopeGuard([tmp] {
            PrinterDialog::setDialogRunner({});
            qputenv("TMPDIR", tmp);
        });
        ErgebnislistCreator resultList(&m_db, &m_ruleBook, 1);
        PrintDialog window(nullptr, 1);
        window.addCreator(&resultList);
        window.setWettkampf(1);
        QPushButton *print = printButton(window);
        QVERIFY(print);
        if (cause == QLatin1String("frozen")) {
            QVERIFY(server.setFrozen(true));
        } else if (cause == QLatin1String("dropped")) {
            QVERIFY2(server.dropPackets(), qPrintable(server.error()));
        } else if (cause == QLatin1String("read-only")) {
            qputenv("TMPDIR", disk.path().toLocal8Bit());
            QVERIFY2(disk.setReadOnly(true), qPrintable(disk.error()));
        } else {
            qputenv("TMPDIR", disk.path().toLocal8Bit());
            QVERIFY2(disk.fillLeaving(cause == QLatin1String("full") ? 0 : 16 * 1024), qPrintable(disk.error()));
        }
        m_prompter->clear();
        LoadGauge gauge;
        QElapsedTimer clock;
        clock.start();
        print->click();
        const qint64 took = clock.elapsed();
        gauge.stop();
        server.setFrozen(false);
        server.passPackets();
        disk.setReadOnly(false);
        disk.makeRoom();

        QCOMPARE(dialogs, 1);
        if (service) {
            // The window lists no queue and names the service; cancelled, it
            // leaves no box.
            QVERIFY2(m_prompter->requests().isEmpty(), qPrintable(m_prompter->texts().join('\n')));
            QVERIFY2(windowState.contains(QStringLiteral("der Druckdienst ist nicht erreichbar (")) &&
                         windowState.contains(reason),
                     qPrintable(windowState));
            const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
            QVERIFY2(over.isEmpty(), qPrintable(over));
        } else {
            QCOMPARE(m_prompter->requests().size(), 1);
            const QString text = ScriptedPrompter::shownText(m_prompter->requests().first());
            QVERIFY2(text.contains(QStringLiteral(" konnte nicht gedruckt werden: ")) && text.contains(reason),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("im temporären Ordner %1 ").arg(disk.path())), qPrintable(text));
        }
        QCOMPARE(server.jobDocuments().size(), 0);
        m_prompter->clear();
        print->click();
        QVERIFY2(m_prompter->requests().isEmpty(), qPrintable(m_prompter->texts().join('\n')));
        QCOMPARE(server.jobDocuments().size(), 1);
    }

    void previewWithTheServiceAway_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("service held") << "held";
        QTest::newRow("packets dropped") << "dropped";
    }

    // A list's preview asks the print service nothing before it shows the
    // pages: held still, or behind an address that drops packets, the
    // service does not hold it (a held one is let go after 20 s, so that
    // code that asks it fails here instead of hanging).
    void previewWithTheServiceAway()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, service);
        QString why;
        if (service == QLatin1String("dropped") && !PrintServer::canDropPackets(&why))
            QSKIP(qPrintable(why));
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        std::unique_ptr<ReleaseLater> release;
        if (service == QLatin1String("held")) {
            QVERIFY(server.setFrozen(true));
            release = std::make_unique<ReleaseLater>(server.processId(), 20000);
        } else {
            QVERIFY2(server.dropPackets(), qPrintable(server.error()));
        }
        ErgebnislistCreator resultList(&m_db, &m_ruleBook, 1);
        ModalDriver driver;
        int pages = 0;
        ModalDriver::Step look;
        look.action = [&pages](QWidget *shown) {
            if (auto *widget = shown->findChild<QPrintPreviewWidget *>())
                pages = widget->pageCount();
        };
        look.button = QStringLiteral("reject");
        driver.step(look);
        m_prompter->clear();
        QElapsedTimer clock;
        clock.start();
        resultList.preview();
        const qint64 took = clock.elapsed();
        release.reset();
        server.setFrozen(false);
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().className, QStringLiteral("PrintPreview"));
        QVERIFY(pages > 0);
        QVERIFY2(m_prompter->requests().isEmpty(), qPrintable(m_prompter->texts().join('\n')));
    }

    // The print service held still while the preview's print window is
    // open: the preview is free again within the limit and a little more,
    // with one box that names the service; once the service goes on, its
    // print key prints the list, one job.
    void previewPrintWindowOpenWhenHeld()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        bool hold = true;
        PrinterDialog::setDialogRunner([&server, &hold](PrinterWindow *d) {
            if (hold)
                server.setFrozen(true);
            return chooseQueueAndAccept(d);
        });
        auto restore = qScopeGuard([] { PrinterDialog::setDialogRunner({}); });
        ErgebnislistCreator resultList(&m_db, &m_ruleBook, 1);
        qint64 took = 0;
        LoadGauge gauge;
        QStringList heldBoxes;
        int jobsAfter = -1;
        ModalDriver driver;
        ModalDriver::Step printTwice;
        printTwice.action = [&](QWidget *shown) {
            QAction *print = nullptr;
            for (QAction *action : shown->findChildren<QAction *>())
                if (action->text() == baseText(77))
                    print = action;
            if (!print)
                return;
            QElapsedTimer clock;
            gauge.restart();
            clock.start();
            {
                // Code that asks the held service fails here instead of hanging.
                const ReleaseLater release(server.processId(), 20000);
                print->trigger();
                took = clock.elapsed();
                gauge.stop();
            }
            server.setFrozen(false);
            heldBoxes = m_prompter->texts();
            m_prompter->clear();
            hold = false;
            const int before = server.settledDocuments();
            print->trigger();
            jobsAfter = server.jobDocuments().size() - before;
        };
        printTwice.button = QStringLiteral("reject");
        driver.step(printTwice);
        m_prompter->clear();
        resultList.preview();
        QCOMPARE(driver.seen().size(), 1);
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        QCOMPARE(heldBoxes.size(), 1);
        QVERIFY2(heldBoxes.first().contains(QStringLiteral("der Druckdienst ist nicht erreichbar (")),
                 qPrintable(heldBoxes.first()));
        QVERIFY2(m_prompter->requests().isEmpty(), qPrintable(m_prompter->texts().join('\n')));
        QCOMPARE(jobsAfter, 1);
    }

    void printBrokenOffAfterTheSpool_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("service restarted") << "restarted";
        QTest::newRow("service killed") << "killed";
        QTest::newRow("queue refusing") << "refusing";
        // The service answers the pages with an HTTP refusal: its own limit
        // on what it takes (413), or a password wanted (401, a service of
        // the test's own).
        QTest::newRow("pages too large") << "too large";
        QTest::newRow("pages refused, password wanted") << "password";
    }

    // The print service restarted, or killed, just after a list's pages
    // reached its spool, before its answer reached the program (the service
    // behind a socket that then breaks off): one box, which says that the
    // list may still come out, soon; the restarted service prints it. A
    // refusal the service answered, of the queue or of the pages, says "not
    // printed" without that sentence, and a job made for refused pages is
    // cancelled. No second job comes of any.
    void printBrokenOffAfterTheSpool()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, how);
        const bool refusing = how == QLatin1String("refusing");
        const bool tooLarge = how == QLatin1String("too large");
        const bool password = how == QLatin1String("password");
        const bool refused = refusing || tooLarge || password;
        PrintServer server;
        if (tooLarge)
            server.setMaxRequestSize(4096);
        QVERIFY2(server.start(refusing ? PrintServer::Refusing : PrintServer::Accepting),
                 qPrintable(server.error()));
        BreakingProxy proxy;
        QVERIFY(proxy.start(server.socketPath()));
        PrintServer::useAddress(proxy.address());
        std::unique_ptr<HostilePrintService> hostile;
        if (password) {
            hostile = std::make_unique<HostilePrintService>(HostilePrintService::PagesUnauthorized);
            QVERIFY(hostile->isListening());
            PrintServer::useAddress(hostile->address());
        }
        ResultListPrint list(&m_db, &m_ruleBook);
        QVERIFY(list.hasPrintButton());
        if (!refused)
            proxy.armAfterSpool(&server, how == QLatin1String("killed"));
        m_prompter->clear();
        LoadGauge gauge;
        QElapsedTimer clock;
        clock.start();
        list.print();
        const qint64 took = clock.elapsed();
        gauge.stop();
        QCOMPARE(proxy.hasBroken(), !refused);
        QCOMPARE(m_prompter->requests().size(), 1);
        const QString text = ScriptedPrompter::shownText(m_prompter->requests().first());
        qDebug("%s: %lld ms, %s", QTest::currentDataTag(), took, qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(" konnte nicht gedruckt werden: ")), qPrintable(text));
        QCOMPARE(text.contains(PrintJob::mayStillPrint()), !refused);
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        if (password) {
            QCOMPARE(hostile->cancelRequests(), 1);
            return;
        }
        if (tooLarge) {
            QCOMPARE(server.lastJobEndState(), QStringLiteral("canceled"));
            QCOMPARE(server.openJobs(), 0);
        }

        // The service back: a list that prints had the sentence.
        proxy.checkJobOnceBack(&server, how == QLatin1String("killed"), text, PrintJob::mayStillPrint());
    }

    // The print service held still at a random moment 0 to 3 s after the
    // print key, thirty times: each print is over within the limit and a
    // little more, either printed (one job, no box) or with one box that
    // names the service; once it goes on, one print gives one job.
    void frozenAtARandomMoment()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        ResultListPrint list(&m_db, &m_ruleBook);
        QVERIFY(list.hasPrintButton());
        m_prompter->clear();
        printHeldAtRandomMoments(
            &server, m_prompter, "prints", [&] { list.print(); },
            QStringLiteral(" konnte nicht gedruckt werden: der Druckdienst ist nicht erreichbar ("));
    }
};

TAVIX_TEST_MAIN(TstListOutput)
#include "tst_listoutput.moc"
