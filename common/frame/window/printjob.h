#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QTemporaryFile;
struct _http_s;
typedef struct _http_s http_t;

// One print job on a chosen printer, judged by what the print service said
// about it. Qt's printer would hand a queue's pages to the service when the
// painter ends, on a connection that waits minutes for a service that does
// not answer, and end well whatever the service answered. So before the
// painter starts, the queue is asked whether it takes and prints jobs now;
// the painter then writes the queue's pages into a temporary PDF file, and
// after it ended the job hands that file to the queue itself, with the
// printer's job options, and the service's answer decides. A file that was
// not written whole (a full temporary folder) is not handed over, and the
// printer gets a fresh engine for its next job. Each of the job's questions
// to the service (whether the queue takes jobs, the job, its pages and the
// answer to them) ends once the service was silent for
// PrintService::answerTimeoutMs, neither answering nor taking any of the
// pages, and all of them together wait at most silenceLimitMs for a silent
// service, however long the painting takes: pages the service keeps taking
// go on however long they take. A job made that cannot print (refused, or
// its pages cut off by a silent service) is cancelled within a short limit
// of its own after that. A printer that
// writes a file of the user's (PDF) or records pages (the preview) does not
// go through the service and is judged by the painter alone; the programs'
// printers write PDF and carry their queue's name (PrintService::setQueue).
class PrintJob
{
    Q_DECLARE_TR_FUNCTIONS(PrintJob)

public:
    enum Result {
        Printed,     // the painter ended and, for a queue, the service accepted the job
        NotStarted,  // the painter did not start on the printer
        NotFinished, // the painter did not end well
        Refused,     // the print service refused the job, or its queue takes or prints none now, or it
                     // did not answer the pages (reason() then says the sheet may still come out)
        NotWritten   // a queue's pages could not be written whole into their temporary file
    };

    explicit PrintJob(QPrinter *printer);
    // A job whose painter never ended sends nothing, and its printer prints
    // to the queue again.
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // Asks a queue whether it takes and prints jobs, then starts the painter
    // on the printer; false (NotStarted or Refused) leaves the painter off.
    bool begin(QPainter *painter);
    // Ends the painter and hands a queue's pages to the service; false
    // (NotFinished or Refused) when the job is not printed.
    bool end(QPainter *painter);

    Result result() const { return m_result; }
    // The print service's words when it refused (Refused), or the temporary
    // folder and the system's error (NotWritten), else empty.
    QString reason() const { return m_reason; }

    // What a job's reason adds when the service made the job and neither
    // refused nor answered its pages (it fell silent, went away or broke the
    // connection once they went): the program cannot know whether the
    // service holds them and prints them yet.
    static QString mayStillPrint();

    // True when the printer hands its pages to the print service's queue.
    static bool isQueue(const QPrinter *printer);

    // Runs in end() just before a queue's pages go to the service; tests
    // change the service there. An empty function removes it.
    static void setBeforeHandOver(std::function<void()> step);
    // Runs in end() once a queue's pages went over, before the service's
    // answer to them is awaited; tests change the service there.
    static void setBeforeAnswer(std::function<void()> step);

private:
    // Whether the queue takes and prints jobs, asked within msec.
    bool queueReady(int msec);
    QString queueGone() const;
    bool writeToFile();
    bool writtenWhole();
    void renewEngine();
    static QString tempFolderFailure(const QString &error);
    void writeToQueue();
    bool handOver();
    static void cancel(http_t *http, const QByteArray &queue, int id, int msec);

public:
    // How long all of a job's questions together wait for a silent service:
    // one answer late by up to the limit of a question for the queue, and
    // as much again for the job, its pages and their answer.
    static constexpr int silenceLimitMs = 10000;

private:
    // A job is made only with this much of the silence left, so that the
    // answer with its number is awaited, and a job refused is given at
    // least this long to be cancelled.
    static constexpr int jobMinimumMs = 1000;
    static constexpr int cancelMinimumMs = 2000;
    // With this little left, the job's wait counts as spent.
    static constexpr int spentMarginMs = 100;

    QPrinter *m_printer;
    // While a queue's pages are painted: the file they go to.
    std::unique_ptr<QTemporaryFile> m_pages;
    Result m_result = Printed;
    QString m_reason;
    // How long the job's questions to the service waited for it so far.
    qint64 m_exchangesMs = 0;
};
