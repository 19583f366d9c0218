// The end of a judging in the judging view: the request to finish, the
// correction of one jury, the final release, the abort and the absent and
// certificate markings; storing the juries' judgements, telling the stations,
// sending the result lists and the rank, writing the judged sheet as XML and
// printing it.
#include "chiefmainwindow.h"

#include "accompetitorsheet.h"
#include "acjudgementlist.h"
#include "acstartresultlist.h"
#include "failurereport.h"
#include "monotonicclock.h"
#include "printerdialog.h"
#include "printjob.h"
#include "printservice.h"
#include "quontransaction.h"
#include "tavixclock.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "userprompt.h"
#include "wallclock.h"
#include "wertungsbogen.h"
#include "wettkampfdb.h"
#include "xmlexporter.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QToolButton>
#include <memory>

namespace {
const char *const judgedFolder = "Wertungen";

QString judgedPath(int startNumber, const char *suffix)
{
    return QLatin1String(judgedFolder) + QLatin1Char('/') + QString::number(startNumber) + QLatin1String(suffix);
}

// True when the PDF file ends with its end-of-file mark, which is written
// last: a write that failed on the way leaves the file short of it.
bool writtenWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    file.seek(qMax<qint64>(0, file.size() - 32));
    return file.read(32).contains("%%EOF");
}
} // namespace

void ChiefMainWindow::abschliessen()
{
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendWbAbschliessen(&jury);
    }
}

void ChiefMainWindow::Korrigieren(QAction *action)
{
    if (released || !action)
        return;
    const int jury = action->data().toInt();
    const TavixAddress to = juryAddress(jury);
    protocol->sendWbFreigeben(&to);
    qDebug("Korrigieren(%d)", jury);
}

bool ChiefMainWindow::sendStarterState(int state)
{
    NetStarter closing = closingRecord();
    // One time for every jury of this end of the judging, and its rows are
    // stored together or not at all: a restart never finds a part of them.
    // A mark over a stored (interrupted) judging is the newer record also
    // within the same second.
    qint64 now = WallClock::now();
    if (slotsStored)
        for (int k = 0; k < juryCount; ++k)
            now = qMax(now, qint64(wertung[k].timeStamp) + 1);
    Wertung_t kept[Juries];
    for (int k = 0; k < juryCount; ++k)
        kept[k] = wertung[k];
    // The first failure ends the store; the chief hears of it once.
    QString refusal;
    if (!storeOfficeCompetition()) {
        // No judgement under a competition the database does not hold.
        refusal =
            tr("Die Wertungen konnten nicht gespeichert werden, weil der Wettkampf vom Wettkampfbüro nicht "
               "gespeichert werden konnte:") +
            QStringLiteral("<br>") + competitionError.toHtmlEscaped();
    } else if (competitionDeleted(competition.ID)) {
        // Nor under the id of a row the database no longer holds: a later
        // competition may get that id again.
        refusal = tr("Die Wertungen konnten nicht gespeichert werden, weil der Wettkampf <b>%1</b> nicht mehr "
                     "in der Datenbank steht.<br>Wählen Sie den Wettkampf neu.")
                      .arg(competition.Name.toHtmlEscaped());
    } else {
        QuonTransaction group(*db);
        if (!group.isActive())
            refusal = tr("Die Wertungen konnten nicht gespeichert werden:") + QStringLiteral("<br>") +
                      db->lastError().toHtmlEscaped();
        for (int k = 1; k <= juryCount && refusal.isEmpty(); ++k) {
            Wertung_t &slot = wertung[k - 1];
            slot.timeStamp = int32_t(now);
            slot.State = state;
            slot.WettID = competition.ID;
            slot.timesTotal = uint16_t(clock->seconds());
            // Outside the group (a failure ended it) a row would be a commit
            // of its own: none is written then.
            slot.ID = db->inTransaction() ? db->insertWertung(slot) : -1;
            if (slot.ID <= 0)
                refusal = tr("Die Wertung der Jury %1 konnte nicht gespeichert werden:").arg(k) +
                          QStringLiteral("<br>") + db->lastError().toHtmlEscaped();
        }
        if (refusal.isEmpty() && !group.commit())
            refusal = tr("Die Wertungen konnten nicht gespeichert werden:") + QStringLiteral("<br>") +
                      db->lastError().toHtmlEscaped();
    }
    storeFailed = !refusal.isEmpty();
    if (storeFailed) {
        // The group was rolled back: the slots are as they were (a judging
        // stored before stays stored), and the juries are told nothing.
        for (int k = 0; k < juryCount; ++k)
            wertung[k] = kept[k];
        FailureReport::show(window()->windowTitle(), refusal);
        return false;
    }
    slotsStored = true;
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendAnzeigeWertung(closing, &jury);
    }
    return true;
}

void ChiefMainWindow::WertungFreigeben()
{
    WertungFreigeben(false);
}

void ChiefMainWindow::WertungFreigeben(bool abort)
{
    if (slotsStored) {
        // Stored, printed and sent once; a correction chooses the starter
        // again. Only a file that could not be written is written now.
        if (xmlMissing || printMissing) {
            qDebug("ChiefMainWindow::WertungFreigeben: writing the missing files of sheet %d", starter.ID);
            writeJudgedFiles(false);
            return;
        }
        qDebug("ChiefMainWindow::WertungFreigeben: the judging of sheet %d is stored already", starter.ID);
        return;
    }
    bool complete = true;
    bool interrupted = false;
    for (int k = 0; k < juryCount; ++k) {
        const int state = wertung[k].State;
        if (state == 2)
            interrupted = true;
        else if (state < 4)
            complete = false;
    }

    if (!complete) {
        if (!abort) {
            showRichMessage(window()->windowTitle(),
                        QStringLiteral("Es sind noch nicht alle Wertung abgeschlossen!<br> <b>Eine unvollständige "
                                       "Wertung kann nur abgebrochen werden!<br><br>"),
                        PromptRequest::Information);
            released = false;
            releaseTime = MonotonicClock::nowMs();
            return;
        }
        if (!askYesNoRich(window()->windowTitle(),
                      QStringLiteral("Es sind noch nicht alle Wertung abgeschlossen!<br> <b>Wollen Sie diese "
                                     "unvollständige Wertung trotzdem abbrechen?<br><br>Tun Sie das nur, wenn das "
                                     "betroffenen Kampfgericht ausgefallen ist!</b>"),
                      PromptRequest::Warning, false)) {
            released = false;
            releaseTime = MonotonicClock::nowMs();
            return;
        }
    }

    released = true;
    if (!abort && interrupted
        && !askYesNoRich(window()->windowTitle(),
                     QStringLiteral("Sie haben die Wertung als <b>'unterbrochen'</b> gekennzeichnet.<br><br>Ist "
                                    "die Wertung nun doch endgültig?<br>"),
                     PromptRequest::Question, false)) {
        // No keeps the judging as it is: not released, nothing stored; the
        // juries may still finish, or the chief breaks it off.
        released = false;
        return;
    }

    // A judging whose rows were not stored is not released: nothing more
    // happens, and the same key tries again.
    if (!sendStarterState(abort ? 2 : 4)) {
        released = false;
        return;
    }
    setBackground(totalLabel, QLatin1String(abort ? "#Ff4040" : "#00E900"));
    // A standing clock is stopped already: stopping it again would tell every
    // station so once more and turn the light red ahead of the result.
    if (clock->isRunning())
        clock->stop();
    freezeButton->setChecked(false);

    if (!abort) {
        const TavixAddress display = displayAddress();
        showResult(0);
        sendResultList(false, &display);

        ACStartResultlist ranking(db, reglement, competition.ID, starter.Diszi, starter.AK, starter.m_w);
        ranking.calcRanking();
        int place = 0;
        for (const ACStartResult &entry : qAsConst(ranking.entries)) {
            qDebug("%d | %d \n", entry.startNumber, entry.rank);
            if (entry.startNumber == starter.startNumber) {
                place = entry.rank;
                break;
            }
        }
        if (place != 0) {
            const TavixAddress office = officeAddress();
            protocol->sendPlatz(place, &display);
            protocol->sendPlatz(place, &office);
        }
    }
    writeJudgedXml();
    releaseTime = MonotonicClock::nowMs();
}

void ChiefMainWindow::WertungAbbruch()
{
    // A stored judging or mark is changed by choosing the starter again.
    if (released || slotsStored)
        return;
    WertungFreigeben(true);
    if (!released)
        return;
    setBackground(totalLabel, QStringLiteral("#EBCD06"));
    showRichMessage(window()->windowTitle(),
                tr("Die Wertung wurde als <b>'unterbrochen'</b> abgespeichert.<br> Ein erneuter Aufruf dieses "
                   "Starters stellt die jetzigen  Wertungen wieder her und bietet die Möglichkeit das Programm "
                   "fortzusetzen.<br><br>Sie können jetzt mit <b>'wechseln'</b> den nächsten Starter aufrufen."),
                PromptRequest::Information);
}

void ChiefMainWindow::Fehlt()
{
    markNotStarted(6);
}

void ChiefMainWindow::Attest()
{
    markNotStarted(5);
}

void ChiefMainWindow::markNotStarted(int state)
{
    // A key that does nothing says why in the status line.
    QString refusal;
    if (starter.ID == 0)
        refusal = tr("Es ist kein Starter gewählt.");
    else if (marksRunning())
        refusal = tr("Die Wertung läuft: Brechen Sie sie erst ab (Break).");
    else if (wertung[0].State == 4)
        refusal = tr("Der Starter ist bereits gewertet.");
    // Stored once (a judging, absent or a certificate): a second mark would
    // add rows beside the stored ones and send everything again. Choosing
    // the starter again is the way to change it. An interrupted judging
    // (Break) takes one mark over it. A store that failed left nothing
    // stored, and the same key tries again.
    else if (slotsStored && wertung[0].State != 2)
        refusal = tr("Der Starter ist bereits als Attest / Fehlt gespeichert.");
    if (!refusal.isEmpty()) {
        qDebug().noquote() << "ChiefMainWindow::markNotStarted: sheet" << starter.ID << refusal;
        emit statusMessage(refusal, 10000);
        return;
    }
    if (!sendStarterState(state))
        return;
    writeJudgedXml();
    released = true;
    showResult(0);
    setBackground(totalLabel, QLatin1String("#Ff4040"));
    sendResultList(false, nullptr);
}

void ChiefMainWindow::sendResultList(bool whole, const TavixAddress *to)
{
    const TavixAddress display = displayAddress();
    if (!to)
        to = &display;
    if (net->isAppPresent(officeAddress()) && to->type != AppBuero)
        return; // the office sends the lists itself
    StartErgebnisList list;
    if (whole)
        db->getErgebnisListe(list, competition.ID, -1, QString());
    else
        db->getErgebnisListe(list, competition.ID, starter.Diszi, starter.AK, starter.m_w, QString());
    protocol->sendErgebnisList(list, to);
}

void ChiefMainWindow::writeJudgedXml()
{
    xmlMissing = printMissing = true;
    writeJudgedFiles(true);
}

void ChiefMainWindow::writeJudgedFiles(bool send)
{
    AutoDeleteList<Wertung_t> judgements;
    for (int k = 0; k < juryCount; ++k)
        judgements.append(&wertung[k]);
    sheet->setWertungen(judgements);
    if (send)
        protocol->sendWholeWertung(*sheet);
    std::unique_ptr<XmlExporter> exporter;
    if (xmlMissing) {
        exporter =
            std::make_unique<XmlExporter>(judgedPath(starter.startNumber, "_gewertet.xml"), 1, 0, false);
        exporter->exportWertungsbogen(sheet);
    }
    // The judged sheet's file is on disk before any box about the print is
    // shown: the programs that read the folder do not wait for an answer.
    if (exporter)
        xmlMissing = !exporter->finish();
    if (printMissing)
        printMissing = !printSheet();
    sheet->setWertungen(AutoDeleteList<Wertung_t>());
}

bool ChiefMainWindow::printSheet()
{
    const QString path = judgedPath(starter.startNumber, ".pdf");
    if (!printer)
        setupPrinter(false);
    if (!printer)
        return false;
    // The printers write PDF; one without a queue writes the sheet's file.
    const bool pdf = !PrintJob::isQueue(printer);
    if (pdf) {
        printer->setOutputFileName(path);
        QFile::remove(path);
    }

    ACJudgementList judgements;
    for (int k = 0; k < juryCount; ++k)
        judgements.append(ACJudgementData(wertung[k]));
    ACCompetitorSheet printed(db, reglement, Competition());
    printed.loadCompetitor(starter.ID);
    printed.judgements = judgements;

    const QString title = window()->windowTitle();
    // Printed is what the print service took: a queue that refuses or holds
    // jobs, or a service that does not answer, says so once for the sheet.
    PrintJob job(printer);
    QPainter painter;
    if (!job.begin(&painter)) {
        FailureReport::show(title, FailureReport::printFailure(job));
        return false;
    }
    int page = 0;
    const bool painted = printed.printPages(&painter, &page, 3);
    const bool ended = job.end(&painter);
    if (!painted) {
        FailureReport::show(title, FailureReport::sheetIncomplete());
        return false;
    }
    // On a printer other than a PDF file, a job that did not end is no
    // printed sheet; a PDF file is judged by what was written.
    if (!ended && !pdf) {
        FailureReport::show(title, FailureReport::printFailure(job));
        return false;
    }
    if (pdf && !writtenWhole(path)) {
        FailureReport::show(title, tr("Die Datei <b>%1</b> wurde nicht geschrieben.").arg(path.toHtmlEscaped()));
        // A PDF printer that failed to write once drops all it is given
        // later: the next sheet gets a new one.
        delete printer;
        printer = nullptr;
        setupPrinter(true);
        return false;
    }
    return true;
}

void ChiefMainWindow::setupPrinter()
{
    setupPrinter(false);
}

void ChiefMainWindow::setupPrinter(bool pdf)
{
    QDir().mkpath(QLatin1String(judgedFolder));
    if (pdf) {
        if (!printer)
            printer = PrintService::newPdfPrinter().release();
        PrintService::setQueue(printer, QString());
    } else {
        // Without a printer the dialog makes one. Its window opens also when
        // the print service does not answer (it offers file output then and
        // says why); anything but a queue accepted there writes PDF files.
        PrinterDialog dialog(printer, this);
        // As PDF the sheets go to Wertungen/<start number>.pdf: no file name
        // to ask for.
        dialog.setAsksForFile(false);
        const int chosen = dialog.exec();
        if (!printer)
            printer = dialog.takePrinter();
        if (!printer)
            return;
        if (chosen != 1)
            PrintService::setQueue(printer, QString());
    }
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Landscape);
}
