/*
 * Checks what a Wertungsbogen draws for a given starter, rule book and list of judgements. A test
 * builds the starter with row() and the judgements with judgement(), hands them to the sheet, and
 * prints either on a RecordingDevice, which can be asked for texts and lines with their position,
 * weight and size, or into a PDF that is read back page by page. The database with its athlete and
 * the two rule books are opened once in initTestCase() and shared, so a test must leave them as
 * they are. Points are held as whole hundredths: 18400 is 184 points.
 */
#include "club.h"
#include "conversions.h"
#include "meldelistedb.h"
#include "pdftestutil.h"
#include "quonprops.h"
#include "recordingdevice.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "starter_t.h"
#include "testenv.h"
#include "wertungsbogen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstring>

namespace {

// TAVIX_FIXTURE_DIR has to be a string literal, because the file name is joined to it as an
// adjacent literal.
const QString sheetRuleBook = QStringLiteral(TAVIX_FIXTURE_DIR "/sheet_rulebook.ldb");
const QString oddRuleBook = QStringLiteral(TAVIX_FIXTURE_DIR "/odd_rulebook.ldb");

using PdfTest::points;

int pdfPages(const QString &path)
{
    return PdfTest::pages(path);
}

QString pdfText(const QString &path, int page)
{
    return PdfTest::text(path, page);
}

} // namespace

// The printed judged score sheet: portrait pages per judgement, the blank
// form, the results of the other juries, old rule books and the landscape
// training sheet, on a recording paint device and as PDF pages.
class TestWertungsbogenPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void blankForm();
    void pagesPerJudgement();
    void averageOfJuries_data();
    void averageOfJuries();
    void otherRegistrationNotCounted();
    void landscapeTrainingSheet();
    void oldRules();
    void wideExerciseText();

private:
    Starter_t row(const QStringList &codes);
    Wertung_t *judgement(int jury, int difficulty, int execution);
    // Prints the sheet on a portrait recording device; the page counter afterwards.
    int record(Wertungsbogen &sheet, RecordingDevice &device);
    // Paints only the first page, the judgement list left as it is.
    void recordFirstPage(Wertungsbogen &sheet, RecordingDevice &device);

    ScriptedPrompter *prompter = nullptr;
    QTemporaryDir work;
    // Declared after work, so it is destroyed before the temporary directory that holds its file
    // is removed.
    MeldeListeDB db;
    ReglementDB ruleBook;
    ReglementDB oldBook;
    // The id insertAthlete() returned in initTestCase(); row() puts it into each starter.
    int athlete = 0;
    // Keeps what judgement() allocated until cleanupTestCase() deletes it, so a test can use the
    // pointers to its end.
    QList<Wertung_t *> owned;
};

void TestWertungsbogenPrint::initTestCase()
{
    prompter = new ScriptedPrompter;
    // The sizes of texts on the sheet depend on the font, so it is fixed here. wideExerciseText()
    // measures with the same family and takes these 10 points as the largest size.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    QVERIFY(work.isValid());
    QVERIFY(db.open(work.filePath(QStringLiteral("Melde.ldb")), false));
    QuonProps::instance()->setDB(&db);
    QVERIFY(ruleBook.open(sheetRuleBook, true));
    QVERIFY(oldBook.open(oddRuleBook, true));
    Club club;
    club.setName(QStringLiteral("RV Musterstadt"));
    // The club goes in first, because the athlete refers to it by the id returned here.
    const int clubId = db.insertVerein(club);
    Athlete a;
    a.setVorname(QStringLiteral("Erika"));
    a.setNachname(QStringLiteral("Muster"));
    a.verein = clubId;
    a.gender = 2;
    a.birthDate = QDate(2000, 1, 1);
    a.attributes = Athlete::Sportler;
    athlete = db.insertAthlete(a);
    QVERIFY(athlete > 0);
}

void TestWertungsbogenPrint::cleanupTestCase()
{
    qDeleteAll(owned);
    // QuonProps was given a pointer to db in initTestCase(); it is taken back before the database
    // closes.
    QuonProps::instance()->setDB(nullptr);
    db.close();
    delete prompter;
}

Starter_t TestWertungsbogenPrint::row(const QStringList &codes)
{
    Starter_t r;
    // Fields not set below stay zero, among them startNumber, which blankForm() relies on. The
    // name also stays terminated, since strncpy copies at most one byte less than the field holds.
    std::memset(&r, 0, sizeof r);
    r.Diszi = 1;
    r.AK = 5;
    r.m_w = 2;
    r.setAthlete(0, athlete);
    std::strncpy(r.WbName, "Erika Muster", sizeof r.WbName - 1);
    for (int i = 0; i < codes.size(); ++i)
        std::strncpy(r.code(i), codes.at(i).toUtf8().constData(), Starter_t::CodeSize);
    // The declared 200 points, from which the deductions of judgement() are taken; oldRules()
    // raises them.
    r.aufgestellt = 20000;
    return r;
}

// The deductions are in hundredths too: with the 20000 of row(), judgement(1, 1000, 500) gives the
// result 20000 - 1000 - 500 = 18500.
Wertung_t *TestWertungsbogenPrint::judgement(int jury, int difficulty, int execution)
{
    auto *w = new Wertung_t;
    w->Gericht = jury;
    // The same registration for each judgement; otherRegistrationNotCounted() changes one to 6 to
    // take it out of the sum.
    w->WbID = 5;
    w->WettID = 0;
    w->AbzugSchw = difficulty;
    w->AbzugAusf = execution;
    std::strncpy(w->Ansager, QStringLiteral("Ansager%1").arg(jury).toUtf8().constData(), Wertung_t::NameSize - 1);
    owned << w;
    return w;
}

int TestWertungsbogenPrint::record(Wertungsbogen &sheet, RecordingDevice &device)
{
    // Drops what an earlier print left, so that the checks see this one only.
    device.clear();
    QPainter painter(&device);
    int page = 0;
    sheet.print(&painter, &page);
    return page;
}

void TestWertungsbogenPrint::recordFirstPage(Wertungsbogen &sheet, RecordingDevice &device)
{
    device.clear();
    QPainter painter(&device);
    int page = 0;
    QRect rect;
    // newPage() has to come first, as it fills the rectangle paintPage() draws in. When it fails,
    // QVERIFY leaves only this helper: the test is marked failed but runs on.
    QVERIFY(sheet.newPage(&painter, &page, &rect));
    sheet.paintPage(rect);
}

void TestWertungsbogenPrint::blankForm()
{
    Starter_t r = row({"1001a", "1002a"});
    // Neither a rule book nor judgements: the sheet still prints one page and says in place of the
    // rules that there are none.
    Wertungsbogen sheet(&db, &r, nullptr, nullptr);
    // At 254 dots per inch a millimetre is 10 units, so 2100 x 2970 is an A4 page in portrait.
    RecordingDevice device(2100, 2970, 254);
    QCOMPARE(record(sheet, device), 1);
    QVERIFY(device.hasText(QStringLiteral("Ausführung")));
    QVERIFY(device.hasText(QStringLiteral("Zeichen")));
    QVERIFY(!device.hasText(QStringLiteral("X")));
    QVERIFY(device.hasText(QStringLiteral("WERTUNGSBOGEN  ")) || device.hasText(QStringLiteral("WERTUNGSBOGEN")));
    QVERIFY(device.hasText(QStringLiteral("KEIN Reglement !!!")));
    QVERIFY(device.hasText(QStringLiteral("Lumo2008 V4.4.7.2")));
    QVERIFY(device.hasText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    QVERIFY(device.hasText(QStringLiteral("Erika Muster")));
    // No start number below 100; blank lines under the right column's values.
    QVERIFY(!device.hasText(QStringLiteral("0")));
    int rightLines = 0;
    // The left edge of the right column: 90 + 1920 * 92 / 100 = 1856 in whole numbers. The loop
    // allows one unit less and counts horizontal lines only.
    const double rightValues = 90 + (2100 - 180) * 92 / 100;
    for (const PaintRecord &line : device.lines()) {
        if (line.line.y1() == line.line.y2() && line.line.x1() >= rightValues - 1)
            ++rightLines;
    }
    QVERIFY2(rightLines >= 2, qPrintable(QString::number(rightLines)));
}

void TestWertungsbogenPrint::pagesPerJudgement()
{
    Starter_t r = row({"1001a", "1002a"});
    r.startNumber = 123;
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    AutoDeleteList<Wertung_t> list;
    list.append(judgement(1, 1000, 500));
    list.append(judgement(2, 1100, 500));
    list.append(judgement(3, 1200, 500));
    // judgement() leaves the start number alone, so each record gets the starter's here.
    for (Wertung_t *w : list)
        w->Startnummer = 123;
    sheet.setWertungen(list);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.filePath(QStringLiteral("juries.pdf")));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPainter painter(&printer);
    int page = 0;
    sheet.print(&painter, &page);
    // The PDF is complete only once the painter has ended; reading it earlier would find an
    // unfinished file.
    painter.end();
    QCOMPARE(page, 3);
    QCOMPARE(pdfPages(printer.outputFileName()), 3);
    const QString first = pdfText(printer.outputFileName(), 1);
    const QString second = pdfText(printer.outputFileName(), 2);
    // Results 200 - 15, 200 - 16, 200 - 17 points; their sum and average on page 1 only.
    for (const QString &text : {points(18400), points(18300), points(18500 + 18400 + 18300),
                                points((18500 + 18400 + 18300 + 1) / 3)})
        QVERIFY2(first.contains(text), qPrintable(text));
    QVERIFY(first.contains(QStringLiteral("Ansager1")));
    QVERIFY(second.contains(QStringLiteral("Ansager2")));
    QVERIFY(!second.contains(points(18500 + 18400 + 18300)));
    QVERIFY(first.contains(QStringLiteral("123")));
    QVERIFY(list.size() == 3); // the caller's list and records stay
}

void TestWertungsbogenPrint::averageOfJuries_data()
{
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QString>("average");
    QTest::newRow("12345 and 12346") << QList<int>{12345, 12346} << "123,46";
    QTest::newRow("100, 100 and 101") << QList<int>{100, 100, 101} << "1,00";
}

void TestWertungsbogenPrint::averageOfJuries()
{
    QFETCH(QList<int>, results);
    QFETCH(QString, average);
    Starter_t r = row({"1001a"});
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    AutoDeleteList<Wertung_t> list;
    int sum = 0;
    for (int i = 0; i < results.size(); ++i) {
        // The deduction is worked back from the wanted result: 20000 - 12345 = 7655 off the
        // declared 20000 leaves 12345.
        list.append(judgement(i + 1, 20000 - results.at(i), 0));
        sum += results.at(i);
    }
    sheet.setWertungen(list);
    RecordingDevice device(2100, 2970, 254);
    recordFirstPage(sheet, device);
    // The average, bold; the single results of juries 2 and 3 are written in normal weight.
    bool boldAverage = false;
    // The text alone would prove nothing: in both data rows the average reads the same as the
    // result of jury 2, so only the bold weight tells them apart.
    for (const PaintRecord &t : device.texts())
        boldAverage = boldAverage || (t.text == average && t.weight == int(QFont::Bold));
    QVERIFY(boldAverage);
    QVERIFY(device.hasText(points(sum)));
}

void TestWertungsbogenPrint::otherRegistrationNotCounted()
{
    Starter_t r = row({"1001a"});
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    AutoDeleteList<Wertung_t> list;
    list.append(judgement(1, 1000, 0));
    Wertung_t *other = judgement(2, 2500, 0);
    // The judgement of jury 2 now belongs to another registration. It stands between two that
    // count, so skipping it must not end the sum early.
    other->WbID = 6;
    list.append(other);
    list.append(judgement(3, 3000, 0));
    sheet.setWertungen(list);
    RecordingDevice device(2100, 2970, 254);
    recordFirstPage(sheet, device);
    // Jury 2's 175 points appear nowhere. Left are 190 and 170 points, with the sum 360 and the
    // average 36001 / 2 = 18000 in whole numbers.
    QVERIFY(!device.hasText(points(17500)));
    QVERIFY(device.hasText(points(17000)));
    QVERIFY(device.hasText(points(19000 + 17000)));
    QVERIFY(device.hasText(points((19000 + 17000 + 1) / 2)));
}

void TestWertungsbogenPrint::landscapeTrainingSheet()
{
    Starter_t r = row({"1001a", "1002a"});
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    AutoDeleteList<Wertung_t> list;
    for (int i = 0; i < 5; ++i) {
        Wertung_t *w = judgement(0, 100 * (i + 1), 50);
        // Local times one minute apart, 9:15 to 9:19, so all the judgements fall on the one date
        // looked for below.
        w->timeStamp = int(QDateTime(QDate(2026, 5, 2), QTime(9, 15 + i)).toSecsSinceEpoch());
        // In seconds: 95 is printed as 1:35.
        w->timesTotal = 95;
        w->timesM[0] = 2;
        list.append(w);
    }
    sheet.setWertungen(list);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.filePath(QStringLiteral("training.pdf")));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    int page = 0;
    sheet.print(&painter, &page);
    painter.end();
    // Five judgements take two landscape pages, unlike the portrait print, which gives each its
    // own page.
    QCOMPARE(pdfPages(printer.outputFileName()), 2);
    const QString first = pdfText(printer.outputFileName(), 1);
    QVERIFY(first.contains(QStringLiteral("TRAININGSBOGEN")));
    QVERIFY(first.contains(QStringLiteral("2026-05-02")));
    QVERIFY(first.contains(QStringLiteral("1:35")));
    QVERIFY(first.contains(QStringLiteral("Abzug Ausführung:")));
}

void TestWertungsbogenPrint::oldRules()
{
    Starter_t r = row({"1001a", "1104n"});
    // Above the base of 200 points, so that the old sheet has a remainder to show: 25550 - 20000 =
    // 5550, printed as 55,50.
    r.aufgestellt = 25550;
    Wertungsbogen sheet(&db, &r, &oldBook, nullptr);
    RecordingDevice device(2100, 2970, 254);
    record(sheet, device);
    QVERIFY(device.hasText(QStringLiteral(" + Grundpunktzahl:")));
    QVERIFY(device.hasText(QStringLiteral("200,00")));
    QVERIFY(device.hasText(QStringLiteral("55,50"))); // declared points less the base points
    QVERIFY(device.hasText(QStringLiteral(" 28 ")));
    QVERIFY(!device.hasText(QStringLiteral(" 29 ")));
    // y grows downwards: under the old rules the discipline stands below the organiser, under the
    // current ones above it.
    QVERIFY(device.findText(QStringLiteral("Disziplin:")).position.y()
            > device.findText(QStringLiteral("Veranstalter:")).position.y());

    RecordingDevice newDevice(2100, 2970, 254);
    // The same starter with the other rule book, so differences between the two prints come from
    // the rules alone.
    Wertungsbogen current(&db, &r, &ruleBook, nullptr);
    record(current, newDevice);
    QVERIFY(newDevice.hasText(QStringLiteral(" 30 ")));
    QVERIFY(newDevice.findText(QStringLiteral("Disziplin:")).position.y()
            < newDevice.findText(QStringLiteral("Veranstalter:")).position.y());
    QVERIFY(!newDevice.hasText(QStringLiteral(" + Grundpunktzahl:")));
}

void TestWertungsbogenPrint::wideExerciseText()
{
    Starter_t r = row({"1111a", "1112a", "1001a"});
    Wertungsbogen sheet(&db, &r, &ruleBook, nullptr);
    RecordingDevice device(2100, 2970, 254);
    record(sheet, device);
    QList<Uebung> rows;
    sheet.getUebungsListe(rows);
    // The text cell: 57 % of the page width less the indent.
    const int w = 2100 - 180;
    // 1920 * 57 / 100 = 1094, less 1.5 mm or 15 units, leaves 1079.
    const int cell = w * 57 / 100 - int(1.5 * 254 / 25.4);
    // Takes the largest of 10, 9 and 8 points at which the text fits the cell. The metrics are
    // taken on the recording device, as widths depend on its resolution. 7 is the floor and is
    // returned without measuring.
    auto expectedSize = [&](const QString &text) {
        for (int size = 10; size >= 8; --size) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSize(size);
            if (QFontMetrics(f, &device).horizontalAdvance(text) <= cell)
                return size;
        }
        return 7;
    };
    for (int i = 0; i < 3; ++i) {
        const PaintRecord text = device.findText(rows.at(i).text);
        QVERIFY2(!text.text.isEmpty(), qPrintable(rows.at(i).text));
        QCOMPARE(int(text.pointSize), expectedSize(rows.at(i).text));
    }
    // Fixed sizes at both ends make sure that the fixture really has one text too wide for 8
    // points and one that fits at 10; otherwise the loop could pass without shrinking anything.
    QCOMPARE(int(device.findText(rows.at(1).text).pointSize), 7);
    QCOMPARE(int(device.findText(rows.at(2).text).pointSize), 10);
}

TAVIX_TEST_MAIN(TestWertungsbogenPrint)
#include "tst_wertungsbogenprint.moc"
