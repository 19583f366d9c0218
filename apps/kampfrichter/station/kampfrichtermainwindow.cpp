/*
 * Wires the entry panel to the station's protocol in both directions. Incoming messages pass
 * fromChief before they reach the panel or a method here; setWb then swaps in a new score sheet if
 * mayClose allows it, and answers with the sheet that is selected afterwards. Outgoing marks go
 * through uebungsWertung and sendTimer, which bundle quick changes. The flag wertungGueltig is
 * cleared when a sheet is loaded and set again by a release, a printout or the judge's answer,
 * while storeRetry and the status line fields track data the database has refused.
 */
#include "kampfrichtermainwindow.h"

#include "autodeletelist.h"
#include "basetext.h"
#include "meldeimportengine.h"
#include "monotonicclock.h"
#include "netimport.h"
#include "netmessages.h"
#include "reglementdb.h"
#include "tavixclock.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "userprompt.h"
#include "wertungedit.h"
#include "wertungkeymap.h"
#include "wettkampfdb.h"

#include <QAction>
#include <QDebug>
#include <QVBoxLayout>

// The order matters: connectProtocol and Pause both use wertungEdit, so the panel has to exist
// before either runs.
KampfrichterMainWindow::KampfrichterMainWindow(QWidget *parent, WettkampfDB *db, TavixNetIo *io,
                                               ReglementDB *ruleBook)
    : TavixMainWindow(parent), transport(io), database(db), reglement(ruleBook)
{
    wertungGueltig = true;
    sendTimer = new QTimer;
    firstUnsentChange = -1;
    storeRetry = new QTimer(this);
    storeRetry->setSingleShot(true);
    // The timer is single-shot and re-arms itself only while storeWaiting reports failure, so
    // attempts repeat every 5 seconds and end with the first success.
    connect(storeRetry, &QTimer::timeout, this, [this] {
        if (!wertungEdit->storeWaiting())
            storeRetry->start(StoreRetryMs);
    });

    // The key legend listens to the whole station window.
    wertungEdit = new WertungEdit(parent, this, database, reglement, 0, 0, 1, 0);
    connect(wertungEdit, &WertungEdit::WertungPrinted, this, &KampfrichterMainWindow::setWertungGueltig);
    connectProtocol(io);
    addWidget(wertungEdit);
    languageChanged();
    Pause(false);
    adjustSize();
}

KampfrichterMainWindow::~KampfrichterMainWindow()
{
    // sendTimer was created without a parent and has to be deleted here; storeRetry is a child of
    // this object and goes with it.
    delete protocol;
    delete sendTimer;
}

// The own address is read on each call, so a station moved to another area obeys that area's chief
// from the next message on. A trainer counts only in pupil mode and only with area 0.
bool KampfrichterMainWindow::acceptsSender(const TavixAddress &from) const
{
    if (from.type == AppChief && from.area == transport->ownAddress().area)
        return true;
    return transport->isPupilMode() && from.type == AppAusbilder && from.area == 0;
}

bool KampfrichterMainWindow::fromChief(const TavixAddress &from, const char *what) const
{
    if (acceptsSender(from))
        return true;
    qDebug("KampfrichterMainWindow: %s from %s of area %d ignored", what, qPrintable(from.getAppName()),
           int(from.area));
    return false;
}

// For signals that carry no sender address. It asks the protocol for the sender of the message
// being delivered, so it is meaningful only inside a slot called by that delivery; a message
// without a sender is refused.
bool KampfrichterMainWindow::fromChief(const char *what) const
{
    const TavixAddress *sender = protocol->currentSender();
    if (!sender) {
        qDebug("KampfrichterMainWindow: %s without sender ignored", what);
        return false;
    }
    return fromChief(*sender, what);
}

void KampfrichterMainWindow::connectProtocol(TavixNetIo *io)
{
    protocol = new TavixProtocol(io);
    TavixProtocol *p = protocol;
    WertungEdit *panel = wertungEdit;

    // The clock handlers are connected only if the panel has a clock. The clock is also their
    // context object, so Qt drops these connections when it is destroyed and the captured pointer
    // is not used afterwards.
    if (TavixClock *clock = panel->clock()) {
        connect(p, &TavixProtocol::startClockReceived, clock, [this, clock](int seconds, TavixAddress from) {
            if (fromChief(from, "StartClock"))
                clock->start(seconds);
        });
        connect(p, &TavixProtocol::stopClockReceived, clock, [this, clock](TavixAddress from) {
            if (fromChief(from, "StopClock"))
                clock->stop();
        });
        connect(p, &TavixProtocol::resetClockReceived, clock, [this, clock](TavixAddress from) {
            if (fromChief(from, "ResetClock"))
                clock->resetClock();
        });
        connect(p, &TavixProtocol::countDownReceived, clock, [this, clock](bool on, TavixAddress from) {
            if (fromChief(from, "CountDown"))
                clock->setCountDown(on);
        });
    }
    // A jury station asks its chief for the competition when it takes its
    // address and whenever it comes to know its chief (also after its own
    // restart, which the chief notices only by a single PING the network may
    // lose); the request is sent again until the chief has it.
    const auto askChief = [io, p](const TavixAddress *chief) {
        const TavixAddress own = io->ownAddress();
        // A null chief stands for a request not tied to a known chief, as after an address change.
        // Otherwise the areas must match: a jury station in area 2 does not ask a newly seen chief
        // of area 1.
        if (own.type == AppJury && own.sub >= 1 && (!chief || chief->area == own.area))
            p->sendWettkampfRequest(chief);
    };
    connect(io, &TavixNetIo::ownAddrChanged, this, [askChief](TavixAddress &) { askChief(nullptr); });
    connect(io, &TavixNetIo::newApp, this, [askChief](const AppLocation &app) {
        if (app.address.type == AppChief)
            askChief(&app.address);
    });
    connect(p, &TavixProtocol::WettkampfReceived, this, [this](Competition c, TavixAddress from) {
        if (fromChief(from, "Wettkampf"))
            setWettkampf(c);
    });
    connect(p, &TavixProtocol::KampfrichterReceived, panel,
            [this, panel](QString announcer, QString writer, QString chief, TavixAddress from) {
                if (fromChief(from, "Kampfrichter"))
                    panel->setKampfrichter(announcer, writer, chief);
            });
    connect(p, &TavixProtocol::StarterReceived, this, [this](NetImport &reader) {
        // This message brings its sender inside the reader, so its presence is checked before
        // sender() is used.
        if (!reader.hasSender()) {
            qDebug("KampfrichterMainWindow: Starter without sender ignored");
            return;
        }
        if (fromChief(reader.sender(), "Starter"))
            setWb(reader);
    });
    connect(p, &TavixProtocol::WbFreigebenReceived, panel, [this, panel] {
        if (fromChief("WbFreigeben"))
            panel->freigeben();
    });
    connect(p, &TavixProtocol::WbAbschliessenReceived, panel, [this, panel] {
        if (fromChief("WbAbschliessen"))
            panel->bitteAbschliessen();
    });
    connect(p, &TavixProtocol::StatusRequestReceived, panel, [this, panel](TavixAddress from) {
        if (fromChief(from, "StatusRequest"))
            panel->statusRequest();
    });
    connect(p, &TavixProtocol::FullWertungReceived, panel, [this, panel](Wertung_t w, TavixAddress from) {
        if (fromChief(from, "FullWertung")) {
            // Once the chief has supplied a judgement, the sheet no longer counts as ended without
            // marks, so receiving the same sheet again will not reload it.
            sheetEnded = false;
            panel->setWertung(w);
        }
    });
    connect(p, &TavixProtocol::AmpelReceived, panel, [this, panel](bool red, TavixAddress from) {
        if (fromChief(from, "Ampel"))
            panel->setAmpel(red);
    });
    connect(panel, &WertungEdit::currentUebung, this, &KampfrichterMainWindow::uebungChanged);
    connect(panel, &WertungEdit::Wertung, this, &KampfrichterMainWindow::uebungsWertung);
    connect(panel, &WertungEdit::fullWertung, p, [p](Wertung_t w) { p->sendFullWertung(w); });
    // A retry that is already running keeps its time. Restarting it here would let failures that
    // come less than 5 seconds apart push the next attempt back again and again.
    connect(panel, &WertungEdit::storeFailed, this, [this](const QString &reason) {
        QString text = tr("Die Wertung konnte auf dieser Station nicht gespeichert werden: %1").arg(reason);
        storeWarningShown = true;
        emit message(text);
        // The refused judgement waits; it is stored as soon as the database
        // allows, not only with the next change.
        if (!storeRetry->isActive())
            storeRetry->start(StoreRetryMs);
    });
    connect(panel, &WertungEdit::judgementStored, this, &KampfrichterMainWindow::storeSucceeded);
    sendTimer->setSingleShot(true);
    // Qt's default coarse timers may be off by about 5 percent; the precise type holds the 500 ms
    // delay to the millisecond where the system can.
    sendTimer->setTimerType(Qt::PreciseTimer);
    connect(sendTimer, &QTimer::timeout, this, &KampfrichterMainWindow::sendUebungsWertung);
    connect(p, &TavixProtocol::AnzeigeWertungReceived, this, [this](const NetStarter *record, TavixAddress from) {
        if (fromChief(from, "AnzeigeWertung"))
            AbschlussWertung(record);
    });
    connect(p, &TavixProtocol::PauseReceived, this, [this](bool on, TavixAddress from) {
        if (fromChief(from, "Pause"))
            Pause(on);
    });
}

void KampfrichterMainWindow::languageChanged()
{
    qDebug("KampfrichterMainWindow::languageChanged");
    adjustSize();
    qDebug("KampfrichterMainWindow::languageChanged done");
}

// The action's data must hold the number of a KeymapType, as it is cast without a range check. A
// null action leaves the keymap as it is.
void KampfrichterMainWindow::setKeymap(QAction *action)
{
    if (action)
        wertungEdit->keymap()->setKeymap(KeymapType(action->data().toInt()));
}

void KampfrichterMainWindow::setKampfgericht(int jury)
{
    wertungEdit->setKampfgericht(jury);
}

void KampfrichterMainWindow::displayZiffer(bool on)
{
    wertungEdit->displayZiffer(on);
}

void KampfrichterMainWindow::displayUebung(bool on)
{
    wertungEdit->displayUebung(on);
}

void KampfrichterMainWindow::print()
{
    wertungEdit->print();
}

void KampfrichterMainWindow::selectSelectedLineBackground()
{
    wertungEdit->selectSelectedLineBackground();
}

void KampfrichterMainWindow::selectSelectedLineTextcolor()
{
    wertungEdit->selectSelectedLineTextcolor();
}

void KampfrichterMainWindow::setEntryFont(const QFont &font)
{
    wertungEdit->setTableFont(font);
}

// Each change restarts the 500 ms timer, so a burst is sent once it pauses; the forced send keeps
// a long burst from holding the marks back. With changes every 400 ms from 0 on, the one at 3200
// is the first more than 3000 ms after the start and sends at once. If it is also the last, the
// timer sends the marks again at 3700.
void KampfrichterMainWindow::uebungsWertung(Wertung_t, int exercise)
{
    pendingUebung = exercise;
    const qint64 now = MonotonicClock::nowMs();
    if (firstUnsentChange >= 0 && now - firstUnsentChange > ForcedSendMs) {
        sendUebungsWertung();
        // Has to follow the send, which resets the field to -1. The timer is started again below,
        // so the next 3-second span is counted from this change.
        firstUnsentChange = now;
    } else if (firstUnsentChange < 0) {
        firstUnsentChange = now;
    }
    sendTimer->start(SendDelayMs);
}

void KampfrichterMainWindow::sendUebungsWertung()
{
    const int exercise = pendingUebung;
    // Ends the span, so the next change starts a new one instead of being measured against marks
    // already sent.
    firstUnsentChange = -1;
    // The marks of this moment, not those of the change that started the timer.
    protocol->sendUebungsWertung(*wertungEdit->currentWertung(), exercise);
}

void KampfrichterMainWindow::uebungChanged(int exercise)
{
    // Marks still waiting go out before the new exercise is announced, so the chief is sent them
    // while the old exercise is still the current one. Stopping the timer avoids sending them a
    // second time.
    if (sendTimer->isActive()) {
        sendTimer->stop();
        sendUebungsWertung();
    }
    protocol->sendCurrentUebung(exercise);
}

// Imports a sheet and decides what happens to the selected one. The same sheet is kept unless it
// had ended without marks; another sheet replaces it only if mayClose agrees, otherwise the panel
// handles a status request.
void KampfrichterMainWindow::setWb(NetImport &reader)
{
    MeldeImportEngine engine;
    // A copy, because selecting the new sheet below changes the panel's starter while the old ID
    // and start number are still needed.
    const Starter_t current = *wertungEdit->currentStarter();
    qDebug("KampfrichterMainWindow::setWb: selected sheet %d force=%d", current.ID, current.ID == 0 ? 1 : 0);
    if (engine.importMeldung(&reader, database, reglement, true, true, true)) {
        if (engine.importedIds.isEmpty()) {
            qDebug("KampfrichterMainWindow::setWb: import FAILED!!!");
        } else {
            const int id = engine.importedIds.first();
            if (id == current.startNumber && !sheetEnded) {
                // The chief judge sent the selected sheet again.
                if (wertungEdit->isRunning())
                    wertungEdit->statusRequest();
            } else {
                // Not closable and not running means the judgement is finished but not released.
                // Only then is the judge asked, and a yes sets the flag that lets the second
                // mayClose call pass. A running judgement skips the question and goes straight to
                // the status request.
                if (!mayClose() && !wertungEdit->isRunning()) {
                    if (askYesNoRich(windowTitle(),
                                 tr("Die Wertung wurde u.U. noch nicht freigegeben.<br>Entweder verwenden Sie noch "
                                    "das Obmann-Programm in der Version 2.1 oder es gab Probleme im Netzwerk/beim "
                                    "Chief.<br><br><b>Wurde die Wertung vom Chief freigegeben?</b>"),
                                 PromptRequest::Critical, false))
                        wertungGueltig = true;
                }
                if (mayClose()) {
                    // The sheet must be selected before loadStoredWertung, which looks up
                    // judgements by the ID of the panel's current starter.
                    wertungEdit->setWb(id, id, 0);
                    sheetEnded = false;
                    // The new sheet starts unreleased. It can still be replaced while the panel's
                    // state is 0, because mayClose tests that state before this flag.
                    wertungGueltig = false;
                    wertungEdit->setFreigegeben(false);
                    loadStoredWertung();
                    // Only the first sheet, when none was selected before, makes the panel take a
                    // new size.
                    if (current.ID == 0) {
                        wertungEdit->updateGeometry();
                        wertungEdit->adjustSize();
                    }
                } else {
                    wertungEdit->statusRequest();
                }
            }
        }
    }
    // Sent on every path, also after a failed import or a refused change. It carries the starter
    // selected now, so after a refusal the chief is told the old sheet and not the one it sent.
    protocol->sendStarterResponse(*wertungEdit->currentStarter(), reader.message);
}

// Puts the last judgement the query returns for the selected sheet back into the panel. It returns
// false and leaves the panel alone if no sheet is selected or nothing is stored.
bool KampfrichterMainWindow::loadStoredWertung()
{
    const int sheetId = wertungEdit->currentStarter()->ID;
    if (sheetId == 0)
        return false;
    Wertung_t filter;
    filter.WbID = sheetId;
    filter.WettID = -1;
    AutoDeleteList<Wertung_t> list;
    // The list owns its rows and deletes them on return, so the judgement is copied out before it
    // is changed.
    list.setAutoDelete(true);
    database->getWertung(list, &filter);
    if (list.isEmpty())
        return false;
    Wertung_t w = *list.at(list.count() - 1);
    // Changes only the copy: the panel gets state 1 whatever state was stored, and the database
    // row stays as it is.
    w.State = 1;
    wertungEdit->setWertung(w);
    return true;
}

void KampfrichterMainWindow::setWettkampf(Competition c)
{
    // The competition counts at once; a copy the database refuses now is
    // stored by the retry, or at the latest before the next judgement.
    if (!wertungEdit->setWettkampf(c)) {
        qDebug().noquote() << "KampfrichterMainWindow::setWettkampf: competition waits: " +
                                  wertungEdit->receivedWettkampf().error();
        storeRetry->start(StoreRetryMs);
    } else if (!wertungEdit->hasUnstoredJudgement()) {
        // The timer also serves refused judgements, so a stored competition stops it only when no
        // judgement is waiting.
        storeRetry->stop();
    }
    const QChar blank(QLatin1Char(' '));
    QString text = c.Name + blank + baseText(8) + blank + c.Datum.toString(QStringLiteral("dd.MM.yyyy")) + blank
                   + baseText(9) + blank + c.Ort + QStringLiteral("  ") + baseText(14) + QStringLiteral("  ")
                   + c.Veranstalter;
    // Kept before the pause check, because Pause(false) takes its text from here.
    competitionLine = text;
    // A competition that arrives during a pause (the chief greets a station
    // that joins or starts again) shows once the pause ends.
    if (paused)
        return;
    // Updated even if the warning stays visible, so that storeSucceeded later brings back this
    // competition and not the one before it.
    statusLine = text;
    statusLineRich = false;
    // The warning about a judgement still waiting stays until it is stored.
    if (storeWarningShown && wertungEdit->hasUnstoredJudgement())
        return;
    storeWarningShown = false;
    emit message(text);
}

void KampfrichterMainWindow::databaseCleared()
{
    // False means the competition could not be stored again yet and the retry goes on. True stops
    // the timer even if a judgement had started it, since that judgement was deleted too.
    if (!wertungEdit->databaseCleared()) {
        qDebug().noquote() << "KampfrichterMainWindow::databaseCleared: competition waits: " +
                                  wertungEdit->receivedWettkampf().error();
        storeRetry->start(StoreRetryMs);
    } else {
        storeRetry->stop();
    }
    // Nothing waits to be stored any more.
    if (storeWarningShown)
        storeSucceeded();
}

// Runs after each stored judgement, and the flag makes it do nothing unless a warning is showing.
// A warning raised during a pause gives way to the pause text, because statusLine holds that text
// until the pause ends.
void KampfrichterMainWindow::storeSucceeded()
{
    // The warning about a judgement that was not stored holds only until this
    // station stores again; then the line shows what the warning covered.
    if (!storeWarningShown)
        return;
    storeWarningShown = false;
    emit restoreMessage(statusLine, statusLineRich);
}

// A printout counts as a release only once the judgement has ended; printing while it runs leaves
// the sheet locked against replacement.
void KampfrichterMainWindow::setWertungGueltig()
{
    if (!wertungEdit->isRunning())
        wertungGueltig = true;
}

void KampfrichterMainWindow::AbschlussWertung(const NetStarter *record)
{
    if (!record)
        return;
    // The detour through a signed byte keeps negative states negative: a byte of 255 becomes -1
    // and fails the test for more than 3, which it would pass as 255.
    const int state = int(int8_t(record->state));
    qDebug("KampfrichterMainWindow::AbschlussWertung: start number %d state %d", int(record->startNumber), state);
    // Messages about other start numbers are ignored, so the result of an earlier sheet cannot
    // release the one selected now.
    if (int(record->startNumber) == wertungEdit->currentStarter()->startNumber && state > 3) {
        // Ended with nothing entered here (the chief moved on, or deleted
        // the sheet): the same sheet sent again is judged afresh.
        if (wertungEdit->state() == 0)
            sheetEnded = true;
        wertungGueltig = true;
        wertungEdit->setFreigegeben(true);
    }
}

// The order of the tests decides: a running judgement always blocks, an untouched sheet (state 0)
// passes without a release, and anything else needs wertungGueltig. On refusal refusalText
// receives the reason; a later success does not clear it, so it is current only right after a
// false result.
bool KampfrichterMainWindow::mayClose()
{
    if (wertungEdit->isRunning()) {
        refusalText = tr("Eine laufende Wertung kann nicht beendet werden!<br><br> <b>Schließen Sie die Wertung erst "
                         "ab!</b>");
        return false;
    }
    if (wertungEdit->state() == 0)
        return true;
    if (wertungGueltig)
        return true;
    refusalText = tr("Die Wertung wurde zwar beendet, aber <b>noch nicht freigegeben</b>!<br><br>Lassen Sie die "
                     "<b>Wertung durch den Chief freigeben</b>, oder <b>drucken Sie die Wertung</b> aus!");
    return false;
}

// Locks or unlocks the panel and replaces the status line. Both cases drop the store warning from
// the line, but a running storeRetry continues, so a refused judgement is still stored during a
// pause.
void KampfrichterMainWindow::Pause(bool on)
{
    wertungEdit->setEnabled(!on);
    paused = on;
    storeWarningShown = false;
    if (on) {
        statusLine = QStringLiteral("<b><font color=\"red\">") + tr("PAUSE  ---  keine Eingaben möglich");
        statusLineRich = true;
        emit permanentMessage(statusLine);
        return;
    }
    // Without a pause the line names the competition the chief sent (the
    // chief greets a station that joins with the competition, then the
    // pause state).
    statusLine = competitionLine;
    statusLineRich = false;
    emit restoreMessage(statusLine, statusLineRich);
}
