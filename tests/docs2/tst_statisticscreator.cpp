/*
 * Checks the jury statistics: the printed pages, the charts comparing the juries of one start, the
 * single correlation bar, the error messages and the pen width. pages() prints a PDF and reads it
 * back as text, while charts(), correlationRow() and failures() paint on a RecordingDevice, whose
 * engine keeps texts and rectangles in device coordinates. The tests share the database filled by
 * initTestCase(), and init() empties the prompter before each test and data row, so message checks
 * see just their own run. paint() needs the option panel; the protected chart methods are called
 * without it.
 */
#include "basetext.h"
#include "docs2fixture.h"
#include "presentdisziselector.h"
#include "previewprinter.h"
#include "quoncombobox.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "statisticscreator.h"
#include "testenv.h"

#include <QPaintEngine>
#include <QTemporaryDir>

namespace {

// Opens the protected parts of the document for the test.
class Statistics : public StatisticsCreator
{
public:
    using StatisticsCreator::paintCorrelationRow;
    using StatisticsCreator::paintJudgeCharts;
    using StatisticsCreator::StatisticsCreator;
};

// A paint engine that records the texts and rectangles painted, in device
// coordinates.
class RecordingEngine : public QPaintEngine
{
public:
    // The point is the baseline origin after the painter's transform, so shifted or rotated text
    // is recorded where it lands on the page.
    struct Text
    {
        QString text;
        QPointF at;
    };

    // With AllFeatures QPainter does not emulate missing abilities, so it hands over coordinates
    // untransformed and the recording methods apply the transform themselves.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // Paths are dropped, like pixmaps, polygons and lines, so a bar painted other than through
    // drawRects() would be missing from rects.
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        texts << Text{item.text(), state->transform().map(p)};
    }
    void drawRects(const QRectF *rects, int count) override
    {
        // The parameter hides the member of the same name, hence this->.
        for (int i = 0; i < count; ++i)
            this->rects << state->transform().mapRect(rects[i]);
    }
    // Integer rectangles arrive here; converting them puts both kinds into one list, with one
    // entry per rectangle.
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            this->rects << state->transform().mapRect(QRectF(rects[i]));
    }
    Type type() const override { return User; }

    QStringList textList() const
    {
        QStringList out;
        for (const Text &t : texts)
            out << t.text;
        return out;
    }

    QList<Text> texts;
    QList<QRectF> rects;
};

// An A4 page at 300 dpi that records what is painted on it.
class RecordingDevice : public QPaintDevice
{
public:
    // The method is const but QPainter needs a writable engine, hence the mutable member. The
    // device owns it, so the records stay readable after painter.end().
    QPaintEngine *paintEngine() const override { return &engine; }
    // The sizes agree: 2480 / 300 * 25.4 is about 210 mm, and 3508 gives 297. The default branch
    // answers the dpi queries; the pixel ratio needs its own cases, since a ratio of 300 would
    // scale the whole painting.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2480;
        case PdmHeight: return 3508;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 300;
        }
    }
    mutable RecordingEngine engine;
};

// The texts that follow the text, count of them.
QStringList after(const QStringList &texts, const QString &text, int count)
{
    // Compares whole entries, so "Korrelation 1 - 2:" does not stop at "FEHL-Korrelation 1 - 2:".
    // A missing text gives an empty list, and one near the end fewer than count entries.
    const int at = texts.indexOf(text);
    return at < 0 ? QStringList() : texts.mid(at + 1, count);
}

} // namespace

class TstStatisticsCreator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedPrompter *m_prompter = nullptr;
    ReglementDB m_ruleBook;
    DocsDB m_db;
    QStringList m_namesA, m_namesB;
    // Sheets judged by one, two and three juries.
    int m_oneJury = 0, m_twoJuries = 0, m_threeJuries = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_prompter = new ScriptedPrompter;
        QVERIFY(m_ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
        QVERIFY(m_db.prepare(m_dir.filePath(QStringLiteral("jury.ldb"))));
        const int club = m_db.club(QStringLiteral("RV Beta"));

        // Category A: four final starters and one interrupted; category B: two.
        QList<int> order;
        // Appends each new sheet to order, so the sequence of calls is the start order and
        // m_db.startOrder() has to follow the last of them.
        auto starter = [&](const QString &name, int discipline) {
            const QString code = discipline == 1 ? QStringLiteral("100") : QStringLiteral("200");
            const int wb = m_db.sheet(name, {m_db.athlete(name + QStringLiteral(" Muster"), club)}, discipline,
                                      {code + QStringLiteral("1a"), code + QStringLiteral("2a")});
            order << wb;
            return wb;
        };
        // Builds the callback for judge(). The deduction of 100 * x1 shows in the chart as points,
        // 1,00 for x1 = 1, which the first jury of each charted sheet gives.
        auto marks = [](int x1, int w0, int w31) {
            return [=](ACJudgementData &j) {
                j.marks[1].X = uint8_t(x1);
                j.marks[0].W = uint8_t(w0);
                j.marks[31].W = uint8_t(w31);
                j.AbzugAusf = 100 * x1;
            };
        };
        m_oneJury = starter(QStringLiteral("Anita"), 1);
        QVERIFY(m_db.judge(m_oneJury, 1, 4, marks(1, 0, 0)) > 0);
        m_twoJuries = starter(QStringLiteral("Bianca"), 1);
        // The first jury gives 2 + 1 = 3 W marks and the second none, while their X marks agree.
        QVERIFY(m_db.judge(m_twoJuries, 1, 4, marks(1, 2, 1)) > 0);
        QVERIFY(m_db.judge(m_twoJuries, 2, 4, marks(1, 0, 0)) > 0);
        // Juries 1, 2 and 3 give as many X marks as their number, so the order of the bars can be
        // checked.
        m_threeJuries = starter(QStringLiteral("Clara"), 1);
        for (int jury = 1; jury <= 3; ++jury)
            QVERIFY(m_db.judge(m_threeJuries, jury, 4, marks(jury, 0, 0)) > 0);
        const int interrupted = starter(QStringLiteral("Ilse"), 1);
        // State 2 is not final: the start is in the start order, yet pages() requires that it
        // appears on no page.
        QVERIFY(m_db.judge(interrupted, 1, 2) > 0);
        QVERIFY(m_db.judge(starter(QStringLiteral("Doris"), 1), 1, 4) > 0);
        QVERIFY(m_db.judge(starter(QStringLiteral("Berit"), 2), 1, 4) > 0);
        QVERIFY(m_db.judge(starter(QStringLiteral("Britta"), 2), 1, 4) > 0);
        m_db.startOrder(order);
        m_namesA = QStringList{"Anita", "Bianca", "Clara", "Doris"};
        m_namesB = QStringList{"Berit", "Britta"};
    }

    void cleanupTestCase() { delete m_prompter; }

    void init() { m_prompter->clear(); }

    void document()
    {
        Statistics doc(&m_db, &m_ruleBook, 1);
        QCOMPARE(doc.title(), QStringLiteral("Jury Statistik"));
        QCOMPARE(doc.supportedOutputs(), 7);
        QWidget parent;
        auto *selector = qobject_cast<PresentDisziSelector *>(doc.optionWidget(&parent));
        QVERIFY(selector);
        QCOMPARE(doc.optionWidget(nullptr), selector);
        QCOMPARE(selector->comboBox->itemText(0), QStringLiteral("alle Disziplinen"));
        // The panel already exists here, so the new id has to be passed on to its selector.
        doc.setWettkampf(2);
        QCOMPARE(selector->wettkampfId, 2);
    }

    void pages()
    {
        Statistics doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);
        doc.build();
        const QString pdf = m_dir.filePath(QStringLiteral("jury.pdf"));
        Docs2Test::printPdf(&doc, 0, pdf);
        QVERIFY(m_prompter->requests().isEmpty());
        QCOMPARE(Docs2Test::pdfPages(pdf), 5);

        const QString heading = QStringLiteral("Pokal %1 01.06.2026 %2 Kassel").arg(baseText(8), baseText(9));
        // Counts each name at most once, however often the page repeats it.
        auto count = [](const QString &text, const QStringList &names) {
            int n = 0;
            for (const QString &name : names)
                n += text.contains(name);
            return n;
        };
        // Category A has a title page without riders, then three starters, then the fourth alone.
        // Category B begins on a new page 4 and has both riders on page 5.
        const QList<int> starters{0, 3, 1, 0, 2};
        for (int page = 1; page <= 5; ++page) {
            // The -layout option pads the text with spaces; simplified() reduces each run of white
            // space to one, so the heading is found as a single string.
            const QString text = Docs2Test::pdfText(pdf, page).simplified();
            const bool headingPage = page == 1 || page == 4;
            QVERIFY2(text.contains(heading) == headingPage, qPrintable(text));
            QCOMPARE(count(text, page < 4 ? m_namesA : m_namesB), starters.at(page - 1));
            QVERIFY(!text.contains(QStringLiteral("Ilse")));
        }
        QVERIFY(Docs2Test::pdfText(pdf, 1).contains(m_ruleBook.getDisziplinName(1)));
        QVERIFY(Docs2Test::pdfText(pdf, 4).contains(m_ruleBook.getDisziplinName(2)));
    }

    void charts_data()
    {
        QTest::addColumn<int>("juries");
        QTest::addColumn<QStringList>("panels");
        // One jury has nothing to compare. Two give one pair in two panels; three give the three
        // possible pairs and no FEHL panel.
        QTest::newRow("one") << 1 << QStringList();
        QTest::newRow("two") << 2 << QStringList({"Korrelation 1 - 2:", "FEHL-Korrelation 1 - 2:"});
        QTest::newRow("three") << 3
                               << QStringList({"Korrelation 1 - 2:", "Korrelation 1 - 3:", "Korrelation 2 - 3:"});
    }

    void charts()
    {
        QFETCH(int, juries);
        QFETCH(QStringList, panels);
        const int sheet = juries == 1 ? m_oneJury : juries == 2 ? m_twoJuries : m_threeJuries;
        Statistics doc(&m_db, &m_ruleBook, 1);
        RecordingDevice device;
        QPainter painter(&device);
        // At 300 dpi, 300 / 25.4 is about 11.8 dots per mm, and times 0.415 the scale passed is
        // about 4.9.
        doc.paintJudgeCharts(&painter, QRect(100, 100, 2400, 1000), 300 / 25.4 * 0.415, sheet);
        painter.end();
        const QStringList texts = device.engine.textList();

        QStringList found;
        for (const QString &text : texts) {
            // The word is part of both kinds of title, so found holds the panels in painting order
            // and a surplus one fails the comparison.
            if (text.contains(QStringLiteral("Korrelation")))
                found << text;
        }
        QCOMPARE(found, panels);
        for (const char *label : {"X", "W", "|", "O", "10%", "50%", "100%", "Ausf", "Schw", "Takt"})
            QVERIFY2(texts.contains(QLatin1String(label)), label);
        // The counts of each jury stand before their group's label.
        const int w = texts.indexOf(QStringLiteral("W"));
        // w is the first W, the label of the bars; the W rows of the panels come later. The loop
        // above has made sure that it exists.
        if (juries == 2) {
            // The W marks before the start and after the end count.
            QCOMPARE(texts.mid(w - 2, 2), QStringList({"3", "0"}));
            // Five labels, each followed by its value. Agreement gives 100.0%, also for | and O,
            // where the test sets no marks; W, with 3 against 0, gives 0.0%. In the FEHL panel
            // each value is the opposite extreme.
            QCOMPARE(after(texts, QStringLiteral("Korrelation 1 - 2:"), 10),
                     QStringList({"X", "100.0%", "W", "0.0%", "|", "100.0%", "O", "100.0%", "%", "100.0%"}));
            QCOMPARE(after(texts, QStringLiteral("FEHL-Korrelation 1 - 2:"), 10),
                     QStringList({"X", "0.0%", "W", "100.0%", "|", "0.0%", "O", "0.0%", "%", "0.0%"}));
        }
        if (juries == 3)
            QCOMPARE(texts.mid(texts.indexOf(QStringLiteral("X")) - 3, 3), QStringList({"1", "2", "3"}));
        // Deductions as points, rotated about the bars.
        QVERIFY(texts.contains(QStringLiteral("1,00")) || texts.contains(QStringLiteral("1.00")));
    }

    void correlationRow_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inside");
        QTest::newRow("full") << 1.0 << "100.0%" << true;
        // The limit is inclusive: 0.75 still has its text inside the bar, 0.749 has it behind.
        QTest::newRow("threshold") << 0.75 << "75.0%" << true;
        QTest::newRow("below") << 0.749 << "74.9%" << false;
        QTest::newRow("none") << 0.0 << "0.0%" << false;
    }

    void correlationRow()
    {
        QFETCH(double, r);
        QFETCH(QString, text);
        QFETCH(bool, inside);
        RecordingDevice device;
        QPainter painter(&device);
        // A QRect made from two corners includes both, so 500 to 549 is 50 high.
        const QRect row(QPoint(200, 500), QPoint(1500, 549));
        Statistics::paintCorrelationRow(&painter, row, 300, 1000, r);
        painter.end();
        QCOMPARE(device.engine.rects.size(), 1);
        // A full bar is 1000 long and starts at 300. For r = 0.749 the width is 749 and the text
        // stands at x = 300 + 749 + 30 = 1079, y = 550 - 30 = 520. For r = 0 a rectangle of width
        // 0 is still painted.
        const int width = int(1000 * r);
        QCOMPARE(device.engine.rects.first(), QRectF(300, 500, width, 50));
        QCOMPARE(device.engine.texts.size(), 1);
        const RecordingEngine::Text drawn = device.engine.texts.first();
        QCOMPARE(drawn.text, text);
        if (inside) {
            QVERIFY(drawn.at.x() > 300 && drawn.at.x() < 300 + width);
        } else {
            QCOMPARE(drawn.at, QPointF(300 + width + 30, 550 - 30));
        }
    }

    void failures_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("competition");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("message");
        QTest::newRow("no panel") << false << 1 << true << "Creator nicht instanziiert!";
        QTest::newRow("no entries") << true << 1 << false << "Die Ergebnisliste ist noch leer!";
        // DocsDB answers from current, not from the document's competition 9, so the start list is
        // filled and the lookup of the competition is what fails.
        QTest::newRow("no competition") << true << 9 << true << "Wettkampfdaten nicht gefunden!";
    }

    void failures()
    {
        QFETCH(bool, panel);
        QFETCH(int, competition);
        QFETCH(bool, starts);
        QFETCH(QString, message);
        DocsDB empty;
        // prepare() stores the competitions but no start order, so competition 1 exists here with
        // an empty start list.
        QVERIFY(empty.prepare(m_dir.filePath(QStringLiteral("empty%1.ldb").arg(QTest::currentDataTag()))));
        Statistics doc(starts ? &m_db : &empty, &m_ruleBook, competition);
        QWidget parent;
        if (panel)
            doc.optionWidget(&parent);
        RecordingDevice device;
        QPainter painter(&device);
        // Failures have to be found before painting starts: one critical message, and no text on
        // the device.
        QVERIFY(!doc.paint(&painter));
        painter.end();
        QCOMPARE(m_prompter->texts(), QStringList(message));
        QCOMPARE(m_prompter->requests().first().icon, int(PromptRequest::Critical));
        QVERIFY(device.engine.texts.isEmpty());
    }

    void pen()
    {
        Statistics doc(&m_db, &m_ruleBook, 1);
        QWidget parent;
        doc.optionWidget(&parent);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("pen.pdf")));
        QPainter onPaper(&printer);
        onPaper.setPen(QPen(Qt::black, 1));
        QVERIFY(doc.paint(&onPaper));
        // A high-resolution PDF printer has 1200 dpi, so 0.2 mm is int(9.4) = 9 dots; at 72 dpi it
        // would be int(0.56) = 0, and the minimum of 2 applies. The pen is read before end(), as a
        // finished painter no longer has one.
        QCOMPARE(onPaper.pen().width(), qMax(2, int(0.2 * printer.logicalDpiX() / 25.4)));
        onPaper.end();

        PreviewPrinter preview;
        QPainter inPreview(&preview);
        // Confirms that this painter records a picture, the case in which paint() leaves the pen
        // at width 1.
        QCOMPARE(inPreview.paintEngine()->type(), QPaintEngine::Picture);
        inPreview.setPen(QPen(Qt::black, 1));
        QVERIFY(doc.paint(&inPreview));
        QCOMPARE(inPreview.pen().width(), 1);
        inPreview.end();
    }
};

TAVIX_TEST_MAIN(TstStatisticsCreator)
#include "tst_statisticscreator.moc"
