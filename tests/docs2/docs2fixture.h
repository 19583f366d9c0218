#pragma once

#include "acjudgementdata.h"
#include "athlete.h"
#include "club.h"
#include "competition.h"
#include "conversions.h"
#include "docstestutil.h"
#include "modaldriver.h"
#include "printdialog.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printjob.h"
#include "printserver.h"
#include "printservice.h"
#include "scriptedprompter.h"
#include "urlrecorder.h"
#include "wettkampfdb.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHash>
#include <QPainter>
#include <QPair>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <functional>

// A competition database for the score-sheet, judging-sheet, check-list and
// statistics documents: registrations, athletes, clubs and judgements are
// real rows; the start positions are the test's, one order per competition.
class DocsDB : public WettkampfDB
{
public:
    bool getStarterIds(QList<QPair<int, int>> &ids) override
    {
        ids = orders.value(current);
        return true;
    }

    // Opens the file with the competitions "Pokal" (1) and "Cup" (2).
    bool prepare(const QString &path)
    {
        if (!open(path, false))
            return false;
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Ort = QStringLiteral("Kassel");
        c.Datum = QDate(2026, 6, 1);
        if (insertCompetition(c) != 1)
            return false;
        Competition d;
        d.Name = QStringLiteral("Cup");
        d.Ort = QStringLiteral("Gera");
        d.Datum = QDate(2026, 7, 1);
        return insertCompetition(d) == 2;
    }

    int club(const QString &name)
    {
        Club c;
        c.setName(name);
        c.Verband = QStringLiteral("BY");
        return insertVerein(c);
    }

    int athlete(const QString &name, int clubId, const QString &language = QString(),
                const QString &licence = QString(), int gender = 2)
    {
        Athlete a;
        a.setName(name);
        a.verein = clubId;
        a.gender = gender;
        a.birthDate = QDate(2001, 2, 3);
        a.language = language;
        a.lizense = licence;
        a.nation = QStringLiteral("GER");
        return insertAthlete(a);
    }

    // A registration of the athletes (female, age class 0) with the exercise codes.
    int sheet(const QString &name, const QList<int> &riders, int discipline = 1,
              const QStringList &codes = {QStringLiteral("1001a"), QStringLiteral("1002a")})
    {
        Starter_t r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.WbName, name.toUtf8().constData(), sizeof r.WbName - 1);
        for (int i = 0; i < riders.size(); ++i)
            r.setAthlete(i, riders.at(i));
        r.Diszi = discipline;
        r.m_w = 2;
        r.AK = 0;
        r.aufgestellt = 2000;
        for (int i = 0; i < codes.size(); ++i)
            std::strncpy(r.code(i), codes.at(i).toLatin1().constData(), Starter_t::CodeSize - 1);
        return insertStarter(r);
    }

    // A judgement of the jury in the state, stored with a time stamp later
    // than every earlier one; marks fills in the marks.
    int judge(int wb, int jury, int state, const std::function<void(ACJudgementData &)> &marks = {},
              int competition = 1)
    {
        ACJudgementData j;
        j.WbID = wb;
        j.WettID = competition;
        j.Gericht = jury;
        j.State = state;
        j.Obmann = QStringLiteral("Obfrau");
        if (marks)
            marks(j);
        const int id = insertJudgement(j);
        if (id <= 0)
            return id;
        j.timeStamp = QDateTime(QDate(2026, 6, 1), QTime(9, 0)).addSecs(++stamps);
        return updateJudgement(j) ? id : -1;
    }

    // The start order of a competition: sheet ids at 101, 102, ...
    void startOrder(const QList<int> &sheets, int competition = 1)
    {
        QList<QPair<int, int>> order;
        for (int i = 0; i < sheets.size(); ++i)
            order << qMakePair(sheets.at(i), 101 + i);
        orders[competition] = order;
    }

    QHash<int, QList<QPair<int, int>>> orders;
    int current = 1;
    int stamps = 0;
};

namespace Docs2Test {

// The answer to a document's spreadsheet save dialog: the file under the XLSX filter.
inline ModalDriver::Step saveAsXlsx(const QString &path)
{
    ModalDriver::Step step;
    step.action = [](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w))
            dialog->selectNameFilter(QStringLiteral("Excel 2007  - xslx( *.xlsx )").simplified());
    };
    step.fields.insert(QStringLiteral("fileNameEdit"), path);
    step.button = QStringLiteral("accept");
    return step;
}

// Paints the document as its paged outputs do, into a PDF file.
inline void printPdf(QObject *doc, int orientation, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(orientation == QPrinter::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QVERIFY(QMetaObject::invokeMethod(doc, "print", Qt::DirectConnection, Q_ARG(QPrinter *, &printer)));
}

// Prints the document through the print window's Print button on the
// test's print service, the queue in the given state (a
// PrintServer::QueueState): while the queue takes the job, one job with the
// pages of the PDF export pdf, which exportPdf writes once the window holds
// the document; otherwise one box with the reason and no job.
inline void printOnQueue(DocCreator *doc, ScriptedPrompter *prompter, int queue, const QString &reason,
                         const QString &pdf, const std::function<void()> &exportPdf)
{
    PrintServer server;
    QVERIFY2(server.start(PrintServer::QueueState(queue)), qPrintable(server.error()));
    PrinterDialog::setDialogRunner([](PrinterWindow *d) {
        PrintService::setQueue(d->printer(), PrintServer::queue());
        return int(QDialog::Accepted);
    });
    auto restore = qScopeGuard([] {
        PrinterDialog::setDialogRunner({});
        PrintJob::setBeforeHandOver(nullptr);
        PrintJob::setBeforeAnswer(nullptr);
    });
    const auto state = PrintServer::QueueState(queue);
    if (state == PrintServer::RefusedWhilePainted || state == PrintServer::GoneWhilePainted ||
        state == PrintServer::FrozenWhilePainted || state == PrintServer::RemovedWhilePainted)
        PrintJob::setBeforeHandOver([&server, state] { QVERIFY(server.changeWhilePainted(state)); });
    if (state == PrintServer::KilledBeforeAnswer)
        PrintJob::setBeforeAnswer([&server, state] { QVERIFY(server.changeWhilePainted(state)); });
    PrintDialog window(nullptr, 1);
    window.addCreator(doc);
    exportPdf();
    prompter->clear();
    QPushButton *print = nullptr;
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Print"))
            print = button;
    QVERIFY(print);
    print->click();
    server.setFrozen(false);

    QStringList failures;
    for (const PromptRequest &request : prompter->requests())
        if (request.text.contains(QStringLiteral("gedruckt werden")))
            failures << ScriptedPrompter::shownText(request);
    const QStringList jobs = server.jobDocuments();
    if (state == PrintServer::Accepting) {
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(PrintServer::pagesOf(jobs.first()), PrintServer::pagesOf(pdf));
        return;
    }
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(QStringLiteral(" konnte nicht gedruckt werden: ")) &&
                 failures.first().contains(reason),
             qPrintable(failures.first()));
    if (state != PrintServer::KilledBeforeAnswer) {
        QCOMPARE(jobs.size(), 0);
        return;
    }
    // The service started again holds no job of the print, and the next
    // print gives one.
    PrintJob::setBeforeAnswer(nullptr);
    QVERIFY2(server.start(), qPrintable(server.error()));
    QCOMPARE(server.settledDocuments(), 0);
    prompter->clear();
    print->click();
    for (const PromptRequest &request : prompter->requests())
        QVERIFY2(!request.text.contains(QStringLiteral("gedruckt werden")), qPrintable(request.text));
    QCOMPARE(server.jobDocuments().size(), 1);
}

inline int pdfPages(const QString &path)
{
    const QString info = DocsTest::run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(info).captured(1).toInt();
}

// The text of one page (from 1), or of all pages for 0.
inline QString pdfText(const QString &path, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    return DocsTest::run(QStringLiteral("pdftotext"), args);
}

} // namespace Docs2Test
