#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;

// One print job on a chosen printer, judged by what the print service said
// about it. Qt hands a queue's pages to the print service only when the
// painter ends, and the painter ends well whatever the service answered; so
// before the painter starts, the queue is asked whether it takes and prints
// jobs now, and after the painter ended, the service's answer to the job it
// was given decides. A printer that writes a file (PDF) or records pages (the
// preview) does not go through the service and is judged by the painter
// alone.
class PrintJob
{
    Q_DECLARE_TR_FUNCTIONS(PrintJob)

public:
    enum Result {
        Printed,     // the painter ended and, for a queue, the service accepted the job
        NotStarted,  // the painter did not start on the printer
        NotFinished, // the painter did not end well
        Refused      // the print service refused the job, or its queue takes or prints none now
    };

    // How long the question to the print service waits for its answer.
    static constexpr int answerTimeoutMs = 5000;

    explicit PrintJob(QPrinter *printer);

    // Asks a queue whether it takes and prints jobs, then starts the painter
    // on the printer; false (NotStarted or Refused) leaves the painter off.
    bool begin(QPainter *painter);
    // Ends the painter, which hands a queue's pages to the service; false
    // (NotFinished or Refused) when the job is not printed.
    bool end(QPainter *painter);

    Result result() const { return m_result; }
    // The print service's words when it refused (Refused), else empty.
    QString reason() const { return m_reason; }

    // True when the printer hands its pages to the print service's queue.
    static bool isQueue(const QPrinter *printer);

    // Runs in end() just before a queue's pages go to the service; tests
    // change the service there. An empty function removes it.
    static void setBeforeHandOver(std::function<void()> step);

private:
    bool queueReady();

    QPrinter *m_printer;
    Result m_result = Printed;
    QString m_reason;
};
