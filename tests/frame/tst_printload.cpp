#include "busycore.h"
#include "busyprocesses.h"
#include "loadgauge.h"
#include "printjob.h"
#include "printserver.h"
#include "printservice.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>

#include <functional>
#include <memory>

namespace {

// What runs beside the measured print on its core.
enum Beside { BusyThreads, BusyNeighbours };

// A print of `pages` pages of text lines through the job, or the question
// for the queues; the reason it gives where the service did not do it.
QString printOrAsk(bool question, QPrinter *printer, int pages = 1)
{
    QString reason;
    if (question) {
        QList<PrintService::Queue> queues;
        QString defaultQueue;
        PrintService::queues(&queues, &defaultQueue, &reason);
        return reason;
    }
    PrintJob job(printer);
    QPainter painter;
    if (job.begin(&painter)) {
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                printer->newPage();
            for (int line = 0; line < 60; ++line)
                painter.drawText(
                    60, 60 + 15 * line,
                    QStringLiteral("Seite %1, Zeile %2: Übung, Wert, Abzug").arg(page).arg(line));
        }
        job.end(&painter);
    }
    return job.result() == PrintJob::Printed ? QString() : job.reason();
}

// What work said that ran on a core shared with three busy threads of the
// test's own process or three busy processes outside it (the calling thread
// held there meanwhile), how long it took, and the gauge around it.
struct Measured
{
    bool busy = false;
    QString reason;
    qint64 took = 0;
    LoadGauge gauge;
};
Measured underLoad(Beside beside, const std::function<QString()> &work)
{
    Measured measured;
    std::unique_ptr<BusyCore> threads;
    std::unique_ptr<BusyProcesses> processes;
    if (beside == BusyThreads)
        threads = std::make_unique<BusyCore>(3);
    else
        processes = std::make_unique<BusyProcesses>();
    measured.busy = threads || processes->isBusy();
    measured.gauge.restart();
    QElapsedTimer clock;
    clock.start();
    measured.reason = work();
    measured.took = clock.elapsed();
    measured.gauge.stop();
    return measured;
}

} // namespace

// The time checks of the print tests on a loaded machine, with a real print
// service: a print or a queue question the service holds is caught by its
// check whatever runs beside it, and the print's own wait for a processor,
// which a busy core adds, is excused.
class TstPrintLoad : public QObject
{
    Q_OBJECT

private slots:
    void heldBesideBusy_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<int>("beside");
        for (const bool question : {false, true}) {
            const char *what = question ? "the queue question" : "a print";
            QTest::addRow("%s, busy threads of the test", what) << question << int(BusyThreads);
            QTest::addRow("%s, busy processes beside it", what) << question << int(BusyNeighbours);
        }
    }

    // The service held still holds a print, or the queue question, for its
    // answer limit. Checked against a limit of two thirds of that time (a
    // hold of 1.5 times its limit, as a print held about 22 s for a limit of
    // 15 s), it fails with busy threads of the test or busy processes
    // sharing the core of the print, which wait for a processor all the
    // time and the print itself hardly; its own limit holds.
    void heldBesideBusy()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(bool, question);
        QFETCH(int, beside);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        QVERIFY(server.setFrozen(true));
        const Measured held = underLoad(Beside(beside), [&] { return printOrAsk(question, printer.get()); });
        server.setFrozen(false);
        QVERIFY(held.busy);
        const QString over = held.gauge.overLimit(held.took, held.took * 2 / 3);
        qDebug("%s: %lld ms, %lld ms waited for a processor: %s", QTest::currentDataTag(), held.took,
               held.gauge.queuedMs(), qPrintable(over));
        QVERIFY2(held.reason.contains(QStringLiteral("keine Antwort nach 5 s")), qPrintable(held.reason));
        QVERIFY2(!over.isEmpty(), qPrintable(QString::number(held.took)));
        const QString within = held.gauge.overLimit(held.took, PrintServer::heldLimitMs);
        QVERIFY2(within.isEmpty(), qPrintable(within));
    }

    void loadedPrint_data()
    {
        QTest::addColumn<int>("beside");
        QTest::newRow("busy threads of the test") << int(BusyThreads);
        QTest::newRow("busy processes beside it") << int(BusyNeighbours);
    }

    // A print of twelve pages to a service that answers, on a core shared
    // with three busy threads or processes: the print waits for the core
    // much of its time, the gauge counts that wait of the print alone, and
    // a limit the print passes by less than that wait is kept.
    void loadedPrint()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(int, beside);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        const Measured loaded =
            underLoad(Beside(beside), [&] { return printOrAsk(false, printer.get(), 12); });
        QVERIFY(loaded.busy);
        const qint64 took = loaded.took;
        const qint64 queued = loaded.gauge.queuedMs();
        qDebug("%s: %lld ms, %lld ms waited for a processor", QTest::currentDataTag(), took, queued);
        QVERIFY2(loaded.reason.isEmpty(), qPrintable(loaded.reason));
        QCOMPARE(server.settledDocuments(), 1);
        // The print's own wait, not a sum over the threads beside it: never
        // more than the time it took (and the few calls around it).
        QVERIFY2(queued > took / 3 && queued < took + 100,
                 qPrintable(QStringLiteral("%1 of %2 ms").arg(queued).arg(took)));
        const QString over = loaded.gauge.overLimit(took, took - queued / 2);
        QVERIFY2(over.isEmpty(), qPrintable(over));
    }
};

TAVIX_TEST_MAIN(TstPrintLoad)
#include "tst_printload.moc"
