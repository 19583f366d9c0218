/*
 * Edits one starter's judgement: the keymap turns key presses into steps on the selected table
 * row, and updateTotals() recomputes the totals, has the record stored and announces it by signal.
 * The State of the judgement steers what is possible: untouched (0), being judged (1), ready to
 * finish (3) or closed (4 among others). A record the database refuses stays in memory and is
 * tried again with the next storeJudgements(). Records made for a received competition also wait
 * until that competition has an id here, so the competition is stored before them.
 */
#include "wertungedit.h"

#include "accompetitorsheet.h"
#include "basetext.h"
#include "builtinicons.h"
#include "competitorprinttexts.h"
#include "defaultcompetition.h"
#include "failurereport.h"
#include "printerdialog.h"
#include "printjob.h"
#include "reglementdb.h"
#include "tavixclock.h"
#include "wertungkeymap.h"
#include "wertungtable.h"
#include "userprompt.h"
#include "wettkampfdb.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// What the writer and announcer labels show until a name is given; no judge
// is called like that.
const char *const writerPlaceholder = "[Schreiber ?]";
const char *const announcerPlaceholder = "[Ansager ?]";

// The percentages an exercise can be credited with, in rising order; stepProzent() moves one place
// at a time and leaves a value outside this list alone.
const int percentSteps[4] = {0, 10, 50, 100};

QLabel *plainLabel(QWidget *parent, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    // Names come from data and input, so a < in them must appear as typed and not start rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

WertungEdit::WertungEdit(QObject *keyTarget, QWidget *parent, WettkampfDB *database, ReglementDB *ruleBook,
                         int sheetId, int startNumber, int juryNumber, int competition)
    : QWidget(parent), jury(juryNumber), competitionId(competition), db(database), reglement(ruleBook),
      m_sheet(new ACCompetitorSheet(database, ruleBook, Competition()))
{
    std::memset(&m_starter, 0, sizeof m_starter);

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(10, 0, 10, 5);
    auto *row = new QHBoxLayout;
    outer->addLayout(row);

    auto *left = new QVBoxLayout;
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    // The reference to the pointer fills the member array itself. setCompetitorData() relies on
    // the order: start number, name, club, category, declared points.
    for (QLabel *&label : m_labels) {
        label = plainLabel(this);
        header->addWidget(label);
    }
    header->addStretch();
    left->addLayout(header);
    m_table = new WertungTable(this, false);
    // The table and the print button take no focus, so a click on them does not draw the keyboard
    // away from the widget whose keys the keymap filters.
    m_table->setFocusPolicy(Qt::NoFocus);
    left->addWidget(m_table);
    row->addLayout(left, 20);
    row->addSpacing(10);

    auto *right = new QVBoxLayout;
    m_clock = new TavixClock(this, false, 0);
    right->addWidget(m_clock);
    auto *legendBox = new QWidget(this);
    auto *legendLayout = new QVBoxLayout(legendBox);
    legendLayout->setContentsMargins(0, 0, 0, 0);
    m_keymap = new WertungKeymap(legendBox, KeymapTavix, WertungKeymap::JuryKeys);
    legendLayout->addWidget(m_keymap);
    right->addWidget(legendBox);
    m_release = new QLabel(this);
    right->addWidget(m_release);
    right->addStretch();
    m_writerCaption = new QLabel(this);
    right->addWidget(m_writerCaption);
    m_writer = plainLabel(this, QString::fromUtf8(writerPlaceholder));
    right->addWidget(m_writer);
    right->addSpacing(5);
    m_announcerCaption = new QLabel(this);
    right->addWidget(m_announcerCaption);
    m_announcer = plainLabel(this, QString::fromUtf8(announcerPlaceholder));
    right->addWidget(m_announcer);
    right->addStretch();
    m_printButton = new QPushButton(iconById(26), baseText(77), this);
    m_printButton->setFocusPolicy(Qt::NoFocus);
    right->addWidget(m_printButton);
    row->addLayout(right);

    connect(m_clock, &TavixClock::minute, this, &WertungEdit::minute);
    connect(m_clock, &TavixClock::Achtung, this, &WertungEdit::Achtung);
    connect(m_clock, &TavixClock::stopped, this, &WertungEdit::UhrStopped);

    // The keymap sees the keys of this object before the object does. Without a target no filter
    // is installed here.
    if (keyTarget)
        keyTarget->installEventFilter(m_keymap);
    connect(m_keymap, &WertungKeymap::stepUebung, this, &WertungEdit::stepUebung);
    connect(m_keymap, &WertungKeymap::stepX, this, &WertungEdit::stepX);
    connect(m_keymap, &WertungKeymap::stepWelle, this, &WertungEdit::stepWelle);
    connect(m_keymap, &WertungKeymap::stepStrich, this, &WertungEdit::stepStrich);
    connect(m_keymap, &WertungKeymap::stepKreis, this, &WertungEdit::stepKreis);
    connect(m_keymap, &WertungKeymap::stepProzent, this, &WertungEdit::stepProzent);
    connect(m_keymap, &WertungKeymap::stepTaktisch, this, &WertungEdit::stepTaktisch);
    connect(m_keymap, &WertungKeymap::abschliessen, this, &WertungEdit::abschliessen);
    connect(m_keymap, &WertungKeymap::mark, m_table, &WertungTable::mark);
    connect(m_printButton, &QPushButton::clicked, this, &WertungEdit::print);

    // setCompetitorData() refuses to work in the running states 1 and 3, so the state is settled
    // before the first sheet is loaded.
    judgement.State = 0;
    setState(0);
    // This ends in updateTotals(), which emits signals, but no outside receiver can be connected
    // before the constructor returns.
    setCompetitorData(sheetId, startNumber, 0);
    languageChanged();
    adjustSize();
}

WertungEdit::~WertungEdit()
{
    // The sheet was created without a parent, so the editor has to delete it.
    delete m_sheet;
}

bool WertungEdit::isRunning() const
{
    // State 1 begins with the first mark; state 3 follows the last step down or a reopening. In
    // both, another starter is refused and printing is blocked.
    return judgement.State == 1 || judgement.State == 3;
}

QString WertungEdit::headerText(int index) const
{
    return index >= 0 && index < 5 ? m_labels[index]->text() : QString();
}

QString WertungEdit::writerName() const
{
    return m_writer->text();
}

QString WertungEdit::announcerName() const
{
    return m_announcer->text();
}

QString WertungEdit::releaseText() const
{
    // The label itself holds HTML with colour and size, so the bare words are kept beside it in a
    // property.
    return m_release->property("plainText").toString();
}

// The way to change State together with the widgets that depend on it: keys are active in 0, 1 and
// 3, printing is enabled in 2, 4, 5 and 6. It neither stores nor emits; callers do that through
// updateTotals().
void WertungEdit::setState(int s)
{
    switch (s) {
    case 2:
    case 4:
    case 5:
    case 6:
        m_printButton->setEnabled(true);
        m_keymap->setActive(false);
        break;
    case 3:
        m_printButton->setEnabled(false);
        m_keymap->setActive(true);
        m_keymap->showFinishHint();
        break;
    case 0:
    case 1:
        m_printButton->setEnabled(false);
        m_keymap->setActive(true);
        break;
    default:
        // An unknown number leaves both the widgets and the stored state as they were.
        return;
    }
    judgement.State = s;
}

// Withdrawing the release only clears the notice and the flag, the state stays. Granting it closes
// the sheet at once, even while it is being judged, and lets setJudgement() accept the chief's
// version.
void WertungEdit::setFreigegeben(bool on)
{
    released = on;
    if (!on) {
        m_release->clear();
        m_release->setProperty("plainText", QString());
        return;
    }
    const QString text = tr("Wertung freigegeben");
    m_release->setText(QStringLiteral("<font color=\"#00cc00\" size=\"+1\">") + text.toHtmlEscaped()
                       + QStringLiteral("</font>"));
    m_release->setProperty("plainText", text);
    setState(4);
}

// The pointer leads to a member that the next call overwrites; a caller that needs the values
// longer must copy them.
Starter_t *WertungEdit::currentStarter()
{
    m_starter = m_sheet->competitor.toStarter();
    return &m_starter;
}

Wertung_t *WertungEdit::currentWertung()
{
    judgement.toWertung(m_wertung);
    return &m_wertung;
}

void WertungEdit::setTableFont(const QFont &font)
{
    m_table->setFont(font);
}

void WertungEdit::showExercises()
{
    QList<Uebung> rows;
    m_sheet->getUebungsListe(rows);
    m_table->displayFigures(rows);
}

bool WertungEdit::setWb(int sheetId, int startNumber, int judgementId)
{
    return setCompetitorData(sheetId, startNumber, judgementId);
}

// Loads a starter and either the stored judgement or a fresh one. Returns false, with nothing
// changed, while a judgement is running.
bool WertungEdit::setCompetitorData(int sheetId, int startNumber, int judgementId)
{
    if (isRunning()) {
        qDebug("WertungEdit::setCompetitorData --> is Edited!");
        return false;
    }
    // This must happen before judgement is overwritten below, as the member holds the only copy of
    // the unstored marks.
    if (currentUnstored) {
        // The refused judgement stays to be stored when the database allows.
        unstored.append({judgement, judgementAwaitsCompetition});
        currentUnstored = false;
    }
    ACJudgementData stored;
    // A stored judgement knows its own sheet, which takes precedence over the sheet id passed in.
    if (judgementId > 0 && db && db->getJudgementById(stored, judgementId))
        sheetId = stored.WbID;

    m_sheet->loadCompetitor(sheetId);
    CompetitorPrintTexts texts;
    m_sheet->fillPrintHeader(texts);
    m_labels[0]->setText(startNumber > 0 ? QString::number(startNumber) : QString());
    m_labels[1]->setText(m_sheet->competitor.WbName);
    m_labels[2]->setText(texts.club);
    m_labels[3]->setText(texts.category);
    m_labels[4]->setText(texts.declaredPoints);

    showExercises();
    m_table->selectRow(0);
    m_table->resetColours();

    const bool found = judgementId > 0 && db && db->getJudgementById(judgement, judgementId);
    judgementAwaitsCompetition = false;
    released = false;
    if (found) {
        // A judgement read from the database opens closed, whatever state it was stored with;
        // freigeben() opens it again.
        setState(4);
    } else {
        judgement = ACJudgementData();
        judgement.WbID = sheetId;
        judgement.Startnummer = startNumber;
        judgement.Gericht = jury;
        // A fresh record takes the jury, competition and names that are set now. Later changes of
        // these reach it only while it is in state 0.
        takeCompetition();
        takeNames();
        judgement.State = 0;
        setState(0);
    }
    m_table->displayJudgement(judgement);
    m_clock->reset();
    // Passing true shows and announces the loaded record without writing it back.
    updateTotals(true);
    return true;
}

void WertungEdit::setKampfgericht(int n)
{
    jury = n;
    // A judgement already begun keeps the jury number it was started with.
    if (judgement.State == 0)
        judgement.Gericht = n;
}

void WertungEdit::setWettID(int id)
{
    // A competition chosen by its id ends the wait of a received one.
    received.drop();
    judgementAwaitsCompetition = false;
    competitionId = id;
    Competition c;
    if (db && db->getCompetition(c, id))
        DefaultCompetition::set(c);
    // Only an untouched judgement moves to the new competition; one with marks stays where it was
    // made.
    if (judgement.State == 0)
        takeCompetition();
}

bool WertungEdit::setWettkampf(const Competition &c)
{
    received.receive(c);
    // The sheet names what the chief sent, whether or not its copy is stored.
    DefaultCompetition::set(c);
    if (storeWettkampf())
        return true;
    // Without a stored copy there is no valid id. An untouched judgement gets 0 and is flagged as
    // waiting, so storeWettkampf() can fill in the real id later.
    competitionId = 0;
    if (judgement.State == 0)
        takeCompetition();
    return false;
}

// Stores the waiting competition and hands its new id to the records that waited for it. True when
// nothing waits any more, false without a database or when it refuses.
bool WertungEdit::storeWettkampf()
{
    if (!received.isWaiting())
        return true;
    if (!db || !received.store(*db))
        return false;
    const int id = received.record().ID;
    // The ids are handed out before setWettID() is called, because that clears the waiting flag
    // and the link would be lost.
    if (judgementAwaitsCompetition)
        judgement.WettID = id;
    judgementAwaitsCompetition = false;
    for (UnstoredJudgement &waiting : unstored) {
        if (waiting.awaitsCompetition)
            waiting.data.WettID = id;
        waiting.awaitsCompetition = false;
    }
    setWettID(id);
    // The stored row may keep an older spelling; the sheets name what the
    // chief sent.
    DefaultCompetition::set(received.record());
    return true;
}

bool WertungEdit::storeWaiting()
{
    // Without waiting judgements only the competition is left to try. Otherwise storeJudgements()
    // tries it too, but can succeed while the competition still waits, so both are asked.
    if (!hasUnstoredJudgement())
        return storeWettkampf();
    return storeJudgements() && !received.isWaiting();
}

bool WertungEdit::databaseCleared()
{
    // What waited to be stored was deleted with the rest; storing it now
    // would bring it back.
    unstored.clear();
    currentUnstored = false;
    competitionId = 0;
    // Rearming comes before takeCompetition(), which copies the waiting flag into the untouched
    // judgement.
    const bool rearmed = received.rearm();
    if (judgement.State == 0)
        takeCompetition();
    return !rearmed || storeWettkampf();
}

void WertungEdit::takeCompetition()
{
    judgement.WettID = competitionId;
    judgementAwaitsCompetition = received.isWaiting();
}

void WertungEdit::takeNames()
{
    // Only empty fields are filled, so names that came with a judgement win over those on the
    // labels. The placeholder counts as no name.
    if (judgement.Ansager.isEmpty() && m_announcer->text() != QString::fromUtf8(announcerPlaceholder))
        judgement.Ansager = m_announcer->text();
    if (judgement.Schreiber.isEmpty() && m_writer->text() != QString::fromUtf8(writerPlaceholder))
        judgement.Schreiber = m_writer->text();
    if (judgement.Obmann.isEmpty())
        judgement.Obmann = chiefName;
}

void WertungEdit::setKampfrichter(QString announcer, QString writer, QString chief)
{
    m_announcer->setText(announcer);
    m_writer->setText(writer);
    chiefName = chief;
    // The labels and the chief's name change at once, but a judgement already begun keeps the
    // names it has.
    if (judgement.State != 0)
        return;
    if (!announcer.isEmpty())
        judgement.Ansager = announcer;
    if (!writer.isEmpty())
        judgement.Schreiber = writer;
    if (!chief.isEmpty())
        judgement.Obmann = chief;
}

void WertungEdit::freigeben()
{
    // Opened again for a correction: the jury's marks count, not a stored copy.
    released = false;
    // State 3 makes the keys active again and allows abschliessen() right away. States up to 3 are
    // left alone, and the totals are stored and announced in any case.
    if (judgement.State > 3)
        setState(3);
    updateTotals(false);
}

void WertungEdit::bitteAbschliessen()
{
    m_keymap->bitteAbschliessen();
}

void WertungEdit::statusRequest()
{
    emit fullWertung(*currentWertung());
}

void WertungEdit::setWertung(Wertung_t w)
{
    setJudgement(ACJudgementData(w));
}

// Takes over a judgement from outside. Unless the chief released the sheet, this works only for
// the same start number and while the own judgement is neither running nor in state 4.
void WertungEdit::setJudgement(ACJudgementData j)
{
    qDebug("WertungEdit::setJudgement running=%d state=%d start number=%d", int(isRunning()), judgement.State,
           judgement.Startnummer);
    qDebug("WertungEdit::setJudgement received start number=%d sheet=%d", j.Startnummer, j.WbID);
    // Released by the chief, the sheet takes the judgement the chief stored
    // (final, interrupted or not started) in place of its own: a station
    // started again after the release shows what counts, closed.
    const bool storedByChief = released && j.Startnummer == judgement.Startnummer &&
                               (j.State == 2 || (j.State >= 4 && j.State <= 6));
    if (!storedByChief && (isRunning() || judgement.State == 4 || j.Startnummer != judgement.Startnummer)) {
        // A refused judgement is answered with the station's own record, so the sender learns what
        // is held here.
        emit fullWertung(*currentWertung());
        return;
    }
    // Keeping the own row number makes the next store update this station's row rather than one
    // that happens to have the chief's number.
    const int ownRow = judgement.ID;
    judgement = j;
    // The chief's row numbers are not this database's.
    if (storedByChief)
        judgement.ID = ownRow;
    // A judgement from the network carries neither sheet, competition, jury
    // nor names: this station judges the selected sheet under its own
    // competition and jury number.
    if (judgement.WbID == 0)
        judgement.WbID = m_sheet->competitor.ID;
    if (judgement.Gericht == 0)
        judgement.Gericht = jury;
    // A record without a competition joins the current one and may have to wait for its id; one
    // that names a competition has nothing to wait for.
    if (judgement.WettID == 0)
        takeCompetition();
    else
        judgementAwaitsCompetition = false;
    takeNames();
    if (judgement.State >= 0 && judgement.State <= 6)
        setState(judgement.State);
    m_table->displayJudgement(judgement);
    updateTotals(true);
}

void WertungEdit::displayUebung(bool on)
{
    // The parameter says whether to show the column, the table wants to know whether to hide it.
    m_table->setColumnHidden(0, !on);
}

void WertungEdit::displayZiffer(bool on)
{
    m_table->setColumnHidden(2, !on);
}

void WertungEdit::print()
{
    // States 1 and 3 are still being judged and 0 has not begun; the other states may be printed.
    if (isRunning() || judgement.State == 0) {
        showRichMessage(windowTitle(),
                    tr("Eine unvollständige Wertung kann nicht gedruckt werden!<br> <b>Schließen Sie die "
                       "Wertung erst ab!</b>"),
                    PromptRequest::Warning);
        return;
    }
    // The window opens also without a print service, with file output, and
    // on the queue or instance the last sheet was printed on.
    const std::unique_ptr<QPrinter> owned = m_printChoice.newPrinter();
    // The printer is declared before the job and the painter, so it is destroyed after them and
    // outlives their use of it.
    QPrinter *printer = owned.get();
    PrinterDialog dialog(printer, this);
    if (dialog.exec() != 1)
        return;
    m_printChoice.keep(printer);
    // Set after the dialog, so the sheet is laid out upright whatever orientation was chosen
    // there.
    printer->setPageOrientation(QPageLayout::Portrait);
    // Printed is what the print service took: a queue that refuses or holds
    // jobs, or a service that does not answer, leaves the sheet unprinted.
    PrintJob job(printer);
    QPainter painter;
    if (!job.begin(&painter)) {
        FailureReport::show(windowTitle(), FailureReport::printFailure(job));
        return;
    }
    // The sheet borrows the judgement just for this print. The list is emptied before and after,
    // so no earlier judgement is printed along.
    m_sheet->judgements.clear();
    m_sheet->judgements.append(judgement);
    int pages = 0;
    const bool complete = m_sheet->printPages(&painter, &pages, 1);
    m_sheet->judgements.clear();
    if (!complete || pages < 1) {
        // A job that did not paint every page is no printed sheet.
        printer->abort();
        painter.end();
        FailureReport::show(windowTitle(), FailureReport::sheetIncomplete());
        return;
    }
    // Success is announced only after the job has been closed and accepted, not when the painting
    // is done.
    if (job.end(&painter))
        emit WertungPrinted();
    else
        FailureReport::show(windowTitle(), FailureReport::printFailure(job));
}

void WertungEdit::setAmpel(bool red)
{
    m_labels[0]->setAutoFillBackground(true);
    m_labels[0]->setStyleSheet(QStringLiteral("background-color: %1;")
                                   .arg(red ? QStringLiteral("#Ff4040") : QStringLiteral("#00E900")));
}

void WertungEdit::selectSelectedLineBackground()
{
    m_table->selectSelectedLineBackground();
}

void WertungEdit::selectSelectedLineTextcolor()
{
    m_table->selectSelectedLineTextcolor();
}

void WertungEdit::updateTotals(bool noStore)
{
    // The marks are shown before the arithmetic, so the table follows each step even if storing
    // fails later.
    m_table->displayJudgement(judgement);
    // The totals come packed in one number: the counts of X, W, S and O in the four lowest bytes,
    // the tactical sum from bit 48 up.
    const quint64 totals = judgement.markTotals();
    const int x = int(totals & 0xff), w = int((totals >> 8) & 0xff), s = int((totals >> 16) & 0xff),
              o = int((totals >> 24) & 0xff);
    const int tactical = int(totals >> 48);
    // Two X and one W, for example, give 2 * 20 + 1 * 50 = 90.
    judgement.AbzugAusf = 20 * x + 50 * w + 100 * s + 200 * o;

    QList<Uebung> rows;
    m_sheet->getUebungsListe(rows);
    int difficulty = 0;
    // Exercises sit in marks 1 to 30, while the list of rows starts at 0, hence i - 1. A mark
    // beyond the end of the list counts with value 0.
    for (int i = 1; i <= 30 && i < judgement.marks.size(); ++i) {
        // Rounding is needed because a value times 100 can land just below the whole number, and a
        // plain cast would drop one.
        const int value = i - 1 < rows.size() ? int(std::lrint(rows.at(i - 1).value * 100)) : 0;
        const ExerciseMarks &m = judgement.marks.at(i);
        // The percentage applies to value and tactical points together, in whole numbers: a value
        // of 0.25 without tactical points at 50 percent gives 25 * 50 / 100 = 12.
        difficulty += (value + m.tacticalPoints) * m.P / 100;
    }
    judgement.AbzugSchw = difficulty;

    // The first mark that changes a total starts the judgement. An untouched one stays in state 0
    // and is not stored.
    if (judgement.State == 0 && (judgement.AbzugSchw != 0 || judgement.AbzugAusf != 0 || tactical != 0))
        setState(1);

    // Called with noStore for records that were just loaded or received, so that showing them does
    // not write them.
    if (!noStore && judgement.State != 0 && db) {
        // This state of the judgement waits until the database takes it.
        currentUnstored = true;
        storeJudgements();
    }
    // The judgement is announced even when the database refused it; storeFailed() reports that
    // separately.
    emitJudgement();
}

// Tries everything that waits, older judgements first and the current one last. True only when
// none is left; what fails stays for the next call.
bool WertungEdit::storeJudgements()
{
    if (!db)
        return false;
    // The competition first, and the whole store waits for another program
    // at most once.
    const QuonDB::Operation operation(*db);
    storeWettkampf();
    QString reason;
    // The index moves on only after a failure, since removeAt() shifts the next entry into the
    // same place. One refused record does not hold up the others.
    for (int i = 0; i < unstored.size();) {
        if (storeJudgement(unstored[i].data, unstored[i].awaitsCompetition, &reason))
            unstored.removeAt(i);
        else
            ++i;
    }
    if (currentUnstored && storeJudgement(judgement, judgementAwaitsCompetition, &reason))
        currentUnstored = false;
    if (hasUnstoredJudgement()) {
        // The reason is that of the first failure in this run, as storeJudgement() does not
        // overwrite one already set.
        emit storeFailed(reason);
        return false;
    }
    emit judgementStored();
    return true;
}

bool WertungEdit::storeJudgement(ACJudgementData &j, bool awaitsCompetition, QString *reason)
{
    bool stored;
    QString why;
    if (awaitsCompetition) {
        // Never stored under an id the competitions lack.
        stored = false;
        why = received.error();
    } else if (j.ID > 0) {
        stored = db->updateJudgement(j);
    } else {
        // A new row of this station carries the time it is first stored,
        // also for a judgement taken from the chief judge.
        j.timeStamp = QDateTime();
        // The record is passed by reference and must have its new row number afterwards; with it
        // the next store becomes an update and not a second row.
        stored = db->insertJudgement(j) > 0 && j.ID > 0;
    }
    if (stored)
        return true;
    if (why.isEmpty())
        why = db->lastError();
    qDebug().noquote() << QStringLiteral("updateWertung failed ") + why;
    if (reason->isEmpty())
        *reason = why;
    return false;
}

void WertungEdit::emitJudgement()
{
    // A closed judgement goes out in full. Until then the selected row is sent along, so a
    // receiver can follow where the jury is.
    if (judgement.State == 4)
        emit fullWertung(*currentWertung());
    else
        emit Wertung(*currentWertung(), m_table->currentRow());
}

void WertungEdit::updateAusfuehrung(bool up, int kind)
{
    if (!hasSheet())
        return;
    const int row = m_table->currentRow();
    // Rows 0 and 31, before and after the exercises, take execution marks too, unlike
    // stepProzent() and stepTaktisch(), which accept 1 to 30.
    if (row < 0 || row > 31 || row >= judgement.marks.size()) {
        qDebug("WertungEdit::updateAusfuhrung idx out-of-rnage: %d", row);
        return;
    }
    ExerciseMarks &m = judgement.marks[row];
    // The pointer reaches into the judgement itself, so the step below changes the record
    // directly. Any kind other than X, W and S counts as O.
    uint8_t *count = kind == ExerciseMarks::KindX   ? &m.X
                     : kind == ExerciseMarks::KindW ? &m.W
                     : kind == ExerciseMarks::KindS ? &m.S
                                                    : &m.O;
    if (up) {
        ++*count;
    } else {
        // A count of zero cannot go lower; returning here also avoids a needless store and signal.
        if (*count == 0)
            return;
        --*count;
    }
    updateTotals(false);
}

void WertungEdit::stepX(bool up)
{
    updateAusfuehrung(up, ExerciseMarks::KindX);
}

void WertungEdit::stepWelle(bool up)
{
    updateAusfuehrung(up, ExerciseMarks::KindW);
}

void WertungEdit::stepStrich(bool up)
{
    updateAusfuehrung(up, ExerciseMarks::KindS);
}

void WertungEdit::stepKreis(bool up)
{
    updateAusfuehrung(up, ExerciseMarks::KindO);
}

void WertungEdit::stepProzent(bool up)
{
    if (!hasSheet())
        return;
    const int row = m_table->currentRow();
    if (row < 1 || row > 30) {
        qDebug("WertungEdit::stepProzent idx out-of-rnage: %d", row);
        return;
    }
    ExerciseMarks &m = judgement.marks[row];
    int step = -1;
    for (int i = 0; i < 4; ++i)
        if (percentSteps[i] == m.P)
            step = i;
    if (step < 0)
        return;
    // From 50, up gives 100 and down gives 10. At either end the step falls outside the list and
    // nothing changes.
    step += up ? 1 : -1;
    if (step < 0 || step > 3)
        return;
    m.P = uint8_t(percentSteps[step]);
    updateTotals(false);
}

void WertungEdit::stepTaktisch(bool up)
{
    if (!hasSheet() || !reglement)
        return;
    const int row = m_table->currentRow();
    if (row < 1 || row > 30) {
        qDebug("WertungEdit::stepTaktisch idx out-of-rnage: %d", row - 1);
        return;
    }
    TaktischTable table;
    // Figures are counted from 0 and table rows from 1. An exercise without a tactical table has
    // nothing to step through.
    if (!reglement->getTaktisch(table, m_sheet->competitor.figures.figure(row - 1)) || table.values.isEmpty())
        return;
    ExerciseMarks &m = judgement.marks[row];
    // T is the place in the table of tactical values, not a number of points.
    int count = m.T;
    if (up) {
        if (count + 1 >= table.values.size())
            return;
        ++count;
    } else {
        if (count <= 0)
            return;
        --count;
    }
    m.T = uint8_t(count);
    // Points are counted from the first entry: with values 10, 20 and 30, place 2 gives 30 - 10 =
    // 20, and place 0 gives 0.
    m.tacticalPoints = uint16_t(table.values.value(count) - table.values.at(0));
    updateTotals(false);
}

// Rows 0 and 31 have no figure behind them and give false, so callers need no range check.
bool WertungEdit::hasCode(int row) const
{
    const int position = row - 1;
    return position >= 0 && position < 30 && m_sheet->competitor.figures.figure(position).isValid();
}

void WertungEdit::selectRow(int row)
{
    m_table->selectRow(row);
    m_table->scrollTo(m_table->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
    emit currentUebung(row);
}

// Moves to the next row that has an exercise, skipping empty ones. Downwards row 31 follows the
// last exercise, upwards row 0 precedes the first.
void WertungEdit::stepUebung(bool down)
{
    if (!hasSheet())
        return;
    const int r = m_table->currentRow();
    if (down) {
        for (int row = r + 1; row <= 30; ++row) {
            if (hasCode(row)) {
                selectRow(row);
                return;
            }
        }
        if (r != 31) {
            selectRow(31);
            return;
        }
        // A further step down from row 31 ends the walk: state 3 allows abschliessen(), and the
        // time so far is noted. The clock is not stopped yet.
        setState(3);
        UhrStopped();
        return;
    }
    for (int row = r - 1; row >= 1; --row) {
        if (hasCode(row)) {
            selectRow(row);
            return;
        }
    }
    if (r > 0)
        selectRow(0);
}

void WertungEdit::abschliessen()
{
    // Closing needs state 3, so a stray finishing key in the middle of a sheet has no effect.
    if (judgement.State != 3)
        return;
    setState(4);
    // The clock is stopped before updateTotals(), so a total that UhrStopped() writes on its
    // signal is part of what is stored and sent.
    m_clock->stop();
    updateTotals(false);
}

void WertungEdit::minute(int m)
{
    // From the fifth minute on the marked row turns red, also beyond the sixth, although no row is
    // recorded then.
    if (m >= 5)
        m_table->setMarkBackground(QBrush(QColor(0xff, 0xb8, 0xb8)));
    if (m < 1 || m > 6)
        return;
    const int row = m_table->currentRow();
    // Notes which row was selected as each minute passed: row 7 at minute 2 puts 7 into m2. The
    // note is stored with the next updateTotals().
    int8_t *rows[6] = {&judgement.times.m1, &judgement.times.m2, &judgement.times.m3,
                       &judgement.times.m4, &judgement.times.m5, &judgement.times.m6};
    *rows[m - 1] = int8_t(row);
    qDebug("Min=%d  Übung (Lfd) =%d", m, row);
}

void WertungEdit::Achtung()
{
    m_table->setMarkBackground(QBrush(QColor(QStringLiteral("yellow"))));
}

void WertungEdit::UhrStopped()
{
    const int seconds = m_clock->seconds();
    // The total is unsigned, so a negative reading is taken as 0 instead of wrapping to a huge
    // number.
    judgement.times.total = uint32_t(qMax(0, seconds));
    qDebug("total = %d:%02d", seconds / 60, seconds % 60);
}

void WertungEdit::languageChanged()
{
    m_writerCaption->setText(QStringLiteral("<u>") + baseText(28) + QStringLiteral("</u>"));
    m_announcerCaption->setText(QStringLiteral("<u>") + baseText(27) + QStringLiteral("</u>"));
    m_printButton->setText(baseText(77));
    // Without a sheet only the captions and the button have texts to renew.
    if (!hasSheet())
        return;
    m_sheet->setCompetitor(m_sheet->competitor);
    CompetitorPrintTexts texts;
    m_sheet->fillPrintHeader(texts);
    // Of the header labels only the category is written again; the others keep what
    // setCompetitorData() put there.
    m_labels[3]->setText(texts.category);
    showExercises();
}

void WertungEdit::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed, so the texts set in code are
    // renewed here. The base class still gets the event.
    if (event->type() == QEvent::LanguageChange)
        languageChanged();
    QWidget::changeEvent(event);
}
