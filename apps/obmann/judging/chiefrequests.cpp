// The judging view's service to the other stations: late stations brought up
// to date, the clock relayed, the jury pause, the table row steered by hand,
// the rule book at the current exercise, the requests of the stations and the
// office, the competitions and score sheets the office sends, and in
// file-system mode the score sheets exchanged through the working folder.
#include "chiefmainwindow.h"

#include "accompetitorsheet.h"
#include "acsheetselector.h"
#include "conversions.h"
#include "failurereport.h"
#include "meldeimportengine.h"
#include "monotonicclock.h"
#include "netimport.h"
#include "obmannreglementbrowser.h"
#include "reglementdb.h"
#include "sheetprinttexts.h"
#include "tavixclock.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "userprompt.h"
#include "wertungkeymap.h"
#include "wertungsbogen.h"
#include "wertungtable.h"
#include "wettkampfdb.h"
#include "xmlimport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <cstring>

namespace {
const char *const sheetFolder = "Wertungen";

// The office's score sheets in the working folder: the sheet id and ".xml",
// exactly three characters before the dot.
const char *const sheetPattern = "???.xml";

QString sheetFolderPath(const QString &name)
{
    return QLatin1String(sheetFolder) + QLatin1Char('/') + name;
}

// The sheet id a file name starts with; 0 without one.
int leadingNumber(const QString &name)
{
    int end = 0;
    while (end < name.size() && name.at(end).isDigit())
        ++end;
    return name.leftRef(end).toInt();
}

// One of the office's competitions as it waits for the next start: date
// (empty when invalid), place, organiser, name and state.
QJsonObject waitingCompetitionFields(const Competition &c)
{
    return QJsonObject{
        {QStringLiteral("Datum"), c.Datum.isValid() ? c.Datum.toString(Qt::ISODate) : QString()},
        {QStringLiteral("Ort"), c.Ort},
        {QStringLiteral("Veranstalter"), c.Veranstalter},
        {QStringLiteral("Name"), c.Name},
        {QStringLiteral("status"), int(c.status)}};
}

// The office's waiting competitions, in the order sent.
QByteArray waitingCompetitionsText(const QList<Competition> &list)
{
    QJsonArray all;
    for (const Competition &c : list)
        all.append(waitingCompetitionFields(c));
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// False for fields that are no such competition.
bool readWaitingCompetition(const QJsonValue &value, Competition &c)
{
    const QJsonObject fields = value.toObject();
    if (!value.isObject() || !fields.value(QStringLiteral("Name")).isString())
        return false;
    c.clear();
    c.Datum = QDate::fromString(fields.value(QStringLiteral("Datum")).toString(), Qt::ISODate);
    c.Ort = fields.value(QStringLiteral("Ort")).toString();
    c.Veranstalter = fields.value(QStringLiteral("Veranstalter")).toString();
    c.Name = fields.value(QStringLiteral("Name")).toString();
    c.status = fields.value(QStringLiteral("status")).toInt();
    c.ID = 0;
    return true;
}

// The waiting competitions of a kept text: a list, or the one competition
// an earlier version kept. False for a text that is neither.
bool readWaitingCompetitions(const QByteArray &text, QList<Competition> &list)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    list.clear();
    Competition c;
    if (document.isObject()) {
        if (!readWaitingCompetition(document.object(), c))
            return false;
        list << c;
        return true;
    }
    if (!document.isArray())
        return false;
    for (const QJsonValue &value : document.array()) {
        if (!readWaitingCompetition(value, c))
            return false;
        list << c;
    }
    return !list.isEmpty();
}

// The office sent the competition again as it is.
bool sameFields(const Competition &a, const Competition &b)
{
    return a.Datum == b.Datum && a.Ort == b.Ort && a.Veranstalter == b.Veranstalter && a.Name == b.Name &&
           a.status == b.status;
}

} // namespace

// The import of one score sheet from the office. The office waits for its
// answer while the chief reads a box: so what the import has to show the
// chief (the rule check's refusal, a store the database refused) is kept
// until the office has its answer, and the check's text goes into that
// answer.
class OfficeSheetImport : public MeldeImportEngine
{
    Q_DECLARE_TR_FUNCTIONS(OfficeSheetImport)

public:
    // The start number of the sheet the office sent.
    explicit OfficeSheetImport(int startNumber)
        : m_startNumber(startNumber)
    {
        callerTellsStoreFailure = true;
    }

    bool sheetError(ACCompetitorSheet &sheet) override
    {
        QStringList lines = sheet.checkMessages.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.simplified();
        refusal = lines.join(QStringLiteral("; "));
        m_checkBox = tr("Starter %1:").arg(m_startNumber) + QLatin1Char('\n') + sheetErrorText(sheet);
        return false;
    }

    // Shows the chief what was kept for after the answer; each box names
    // the sheet, as the office may send many one after the other.
    void tellChief() const
    {
        if (!m_checkBox.isEmpty())
            showMessage(m_checkBox, PromptRequest::Critical);
        if (!storeError.isEmpty())
            showRichMessage(tr("Der Starter %1 konnte nicht gespeichert werden:").arg(m_startNumber) +
                            QStringLiteral("<br>") + storeError.toHtmlEscaped(),
                        PromptRequest::Critical);
    }

    // The rule check's text of the refused sheet; empty when none was refused.
    QString refusal;

private:
    int m_startNumber;
    QString m_checkBox;
};

namespace {

QString codeText(const Starter_t &registration, int place)
{
    const char *code = registration.code(place);
    return code ? QString::fromUtf8(code, int(qstrnlen(code, Starter_t::CodeSize))) : QString();
}
} // namespace

// ---- late stations -------------------------------------------------------------

// A station that joined, or one started again before its entry went: either
// knows nothing yet of the competition, its names or the sheet.
void ChiefMainWindow::newApp(AppLocation app)
{
    const TavixAddress own = ownAddress();
    const TavixAddress &to = app.address;
    if (own.type != AppChief)
        return;
    if (to.area != own.area && to.type != AppBuero && to.type != AppInfoTerm)
        return;

    switch (to.type) {
    case AppChief:
        return;
    case AppJury:
        if (to.sub >= 1 && to.sub <= juryCount) {
            sendWettkampf(&to);
            protocol->sendKampfrichter(announcerLabels[to.sub - 1]->text(), writerLabels[to.sub - 1]->text(),
                                       chiefNameLabel->text(), &to);
            if (starter.ID != 0)
                protocol->sendStatusRequest(&to);
        }
        UhrCountDown(clock->isCountingDown());
        break;
    case AppBuero:
        protocol->sendAllKampfrichter(chiefNameLabel->text(), announcerLabels[0]->text(), writerLabels[0]->text(),
                                      announcerLabels[1]->text(), writerLabels[1]->text(),
                                      announcerLabels[2]->text(), writerLabels[2]->text());
        if (starter.ID != 0) {
            protocol->sendNextStarter(*sheet, &to);
            showResult(0);
        }
        break;
    case AppAnzeige:
    case AppInfoTerm:
        if (starter.ID != 0) {
            protocol->sendNextStarter(*sheet, &to);
            showResult(0);
        }
        sendResultList(true, &to);
        break;
    default:
        break;
    }

    protocol->sendStartClock(clock->seconds(), &to);
    if (!clock->isRunning()) {
        protocol->sendStopClock(&to);
        protocol->sendAmpel(ampel, &to);
    }
    protocol->sendPause(pauseButton->isChecked(), &to);
}

void ChiefMainWindow::ownAddrChanged()
{
    // A copy: serving a station must not depend on the list staying as it is.
    QList<AppLocation> stations;
    for (const AppLocation *station : net->stationList())
        stations << *station;
    for (const AppLocation &station : qAsConst(stations))
        newApp(station);
}

// ---- clock relays --------------------------------------------------------------

void ChiefMainWindow::UhrStarted(int seconds)
{
    const TavixAddress display = displayAddress();
    const TavixAddress office = officeAddress();
    protocol->sendStartClock(seconds, &display);
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendStartClock(seconds, &jury);
    }
    protocol->sendStartClock(seconds, &office);
    clearBackground(nameLabel);
    if (syncAreas) {
        for (int area = 1; area <= 3; ++area) {
            const TavixAddress chief(AppChief, unsigned(area), 0);
            protocol->sendAmpel(true, &chief);
        }
    }
}

void ChiefMainWindow::UhrStopped()
{
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendStopClock(&jury);
    }
    const TavixAddress display = displayAddress();
    const TavixAddress office = officeAddress();
    protocol->sendStopClock(&display);
    protocol->sendStopClock(&office);
    Ampel(true);
}

void ChiefMainWindow::UhrCountDown(bool on)
{
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendCountDown(on, &jury);
    }
}

void ChiefMainWindow::UhrReseted()
{
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendResetClock(&jury);
    }
    const TavixAddress display = displayAddress();
    const TavixAddress office = officeAddress();
    protocol->sendResetClock(&display);
    protocol->sendResetClock(&office);
}

void ChiefMainWindow::Achtung()
{
    table->setMarkBackground(QColor(QStringLiteral("yellow")));
}

void ChiefMainWindow::Minute(int minute)
{
    if (minute == 5)
        table->setMarkBackground(QColor(0xFF, 0xB8, 0xB8));
}

// ---- pause ---------------------------------------------------------------------

void ChiefMainWindow::Pause(bool on)
{
    if (on && !mayClose()) {
        // No pause while marks are being given.
        const QSignalBlocker blocker(pauseButton);
        pauseButton->setChecked(false);
        return;
    }
    {
        const QSignalBlocker blocker(pauseButton);
        pauseButton->setChecked(on);
    }
    for (QWidget *widget : {static_cast<QWidget *>(selector), static_cast<QWidget *>(clock),
                            static_cast<QWidget *>(keymap), static_cast<QWidget *>(attestButton),
                            static_cast<QWidget *>(fehltButton), static_cast<QWidget *>(breakButton)})
        widget->setEnabled(!on);
    pauseButton->setIconSize(on ? QSize(32, 32) : QSize());

    if (ownAddress().area == 0)
        return;
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendPause(on, &jury);
    }
    const TavixAddress display = displayAddress();
    const TavixAddress office = officeAddress();
    protocol->sendPause(on, &display);
    protocol->sendPause(on, &office);
    Ampel(true);
}

// ---- row steering and the rule book ---------------------------------------------

void ChiefMainWindow::stepUebung(bool forward)
{
    const int row = qBound(0, table->currentRow() + (forward ? 1 : -1), WertungTable::Rows - 1);
    stepping = true;
    scrollTo(row);
}

void ChiefMainWindow::scrollTo(int row)
{
    const int old = table->currentRow();
    table->selectRow(row);
    QScrollBar *bar = table->verticalScrollBar();
    if (!bar->isVisible())
        return;
    const QModelIndex index = table->model()->index(row, 0);
    if (row > old) {
        table->scrollTo(index, bar->value() == bar->maximum() ? QAbstractItemView::EnsureVisible
                                                              : QAbstractItemView::PositionAtCenter);
        return;
    }
    int lastCoded = 1;
    for (int place = 0; place < Starter_t::CodePlaces; ++place) {
        if (!codeText(starter, place).isEmpty())
            lastCoded = place + 1;
    }
    if (row == lastCoded)
        table->scrollTo(index, QAbstractItemView::PositionAtBottom);
    table->scrollTo(index, bar->value() == bar->minimum() ? QAbstractItemView::EnsureVisible
                                                          : QAbstractItemView::PositionAtCenter);
}

void ChiefMainWindow::showReglement()
{
    const int row = table->currentRow();
    const QString first = codeText(starter, 0);
    QString text;
    if (row < 1) {
        text = QStringLiteral("START:%1").arg(first);
    } else if (row <= Wertung_t::ExerciseCount) {
        const QString code = codeText(starter, row - 1);
        text = code.size() > 4 ? code.simplified() : QStringLiteral("ENDE:%1").arg(first);
    } else {
        text = QStringLiteral("ENDE:%1").arg(first);
    }
    qDebug().noquote() << text;
    // A window of its own, made on first use and kept.
    if (!reglementBrowser) {
        reglementBrowser = new ObmannReglementBrowser(nullptr);
        reglementBrowser->setWindowIcon(windowIcon());
    }
    reglementBrowser->show();
    reglementBrowser->raise();
    reglementBrowser->activateWindow();
    reglementBrowser->showExercise(text);
}

// ---- requests ------------------------------------------------------------------

void ChiefMainWindow::RequestErgebnisList(TavixAddress from)
{
    sendResultList(true, &from);
}

void ChiefMainWindow::StarterRequest(StarterRequestList &ids, TavixAddress from)
{
    StartErgebnisList list;
    db->getErgebnisListe(list, competition.ID, -1, QString());
    QByteArray categoryText;
    int headingCategory = -1;
    for (StartErgebnisList_t *row : list) {
        if (row->sheetId <= 0) {
            int discipline = 0, gender = 0, ageClass = 0;
            splitCategoryKey(row->category, discipline, gender, ageClass);
            Starter_t probe;
            std::memset(static_cast<void *>(&probe), 0, sizeof(probe));
            probe.Diszi = discipline;
            probe.m_w = gender;
            probe.AK = ageClass;
            Wertungsbogen heading(db, &probe, reglement, &competition);
            SheetPrintTexts texts;
            heading.fillPrintHeader(texts, nullptr);
            categoryText = texts.category.toUtf8().left(63);
            headingCategory = row->category;
        }
        qDebug("StarterRequest DB-entry: %d %s %d", row->sheetId,
               QString::fromUtf8(row->sheetName, int(qstrnlen(row->sheetName, sizeof(row->sheetName))))
                   .toUtf8()
                   .constData(),
               row->category);
        if (row->sheetId > 0 && ids.contains(row->sheetId)) {
            qDebug("StarterRequest: send data for %d", row->sheetId);
            const bool withCategory = row->category == headingCategory && !categoryText.isEmpty();
            protocol->sendRequestedStarter(row, withCategory ? categoryText.constData() : nullptr, &from);
        }
    }
    sendResultList(true, &from);
}

void ChiefMainWindow::RequestWertung(short nr, TavixAddress from)
{
    qDebug("ChiefMainWindow::RequestWertung startnummer=%d from=%d.%d.%d", int(nr), from.type, int(from.area),
           int(from.sub));
    AutoDeleteList<Starter_t> sheets;
    sheets.setAutoDelete(true);
    if (nr < 1) {
        db->getStarter(sheets);
    } else {
        auto *one = new Starter_t;
        std::memset(static_cast<void *>(one), 0, sizeof(*one));
        if (db->getStarterById(*one, nr))
            sheets.append(one);
        else
            delete one;
    }
    for (Starter_t *registration : sheets) {
        Wertung_t filter;
        filter.WbID = registration->ID;
        filter.WettID = -1;
        AutoDeleteList<Wertung_t> judged;
        if (!db->getWertung(judged, &filter))
            continue;
        if (judged.isEmpty() && nr < 1)
            continue;
        Wertungsbogen whole(db, registration, reglement, &competition);
        whole.setWertungen(judged);
        protocol->sendWholeWertung(whole);
        whole.setWertungen(AutoDeleteList<Wertung_t>());
    }
}

void ChiefMainWindow::sendWettkampf()
{
    sendWettkampf(nullptr);
}

void ChiefMainWindow::sendWettkampf(const TavixAddress *to)
{
    if (competition.ID == 0)
        return;
    if (to)
        protocol->sendWettkampf(competition, to);
    else
        sendWettkampfToAll();
}

void ChiefMainWindow::sendWettkampfToAll()
{
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendWettkampf(competition, &jury);
    }
    const TavixAddress office = officeAddress();
    protocol->sendWettkampf(competition, &office);
}

void ChiefMainWindow::setWettID(int id)
{
    qDebug("ChiefMainWindow::setWettID(%d)", id);
    Competition found;
    if (id == 0) {
        // None current: nothing to send, and a received competition that
        // waits still comes when the database takes it.
        competition.clear();
        Wertungsbogen::setDefaultWettkampf(&competition);
        for (int k = 0; k < juryCount; ++k) {
            if (wertung[k].State == 0)
                wertung[k].WettID = 0;
        }
        return;
    }
    if (!db->getCompetition(found, id))
        return;
    if (!officeCompetitions.isEmpty() && !applyingOfficeCompetition) {
        qDebug().noquote() << "ChiefMainWindow::setWettID: the office's competition " +
                                  officeCompetitions.last().competition.Name +
                                  " is not stored, another was chosen";
        dropOfficeCompetition();
    }
    competition = found;
    Wertungsbogen::setDefaultWettkampf(&competition);
    if (competition.ID != 0)
        sendWettkampfToAll();
    for (int k = 0; k < juryCount; ++k) {
        if (wertung[k].State == 0)
            wertung[k].WettID = id;
    }
}

bool ChiefMainWindow::competitionDeleted(int id) const
{
    if (id == 0)
        return false;
    Competition filter;
    filter.ID = id;
    QuonDBList<Competition> found;
    return db->getCompetitions(found, &filter) && found.isEmpty();
}

// ---- from the competition office ---------------------------------------------------

void ChiefMainWindow::WettkampfReceived(Competition comp, TavixAddress from)
{
    if (from.type != AppBuero)
        return;
    // The office's id means nothing here: the competition is looked for
    // among the stored ones when it is stored. It waits behind those the
    // database has not stored yet; sent again as it is, it waits once.
    comp.ID = 0;
    if (officeCompetitions.isEmpty() || !sameFields(officeCompetitions.last().competition, comp))
        officeCompetitions.append(WaitingCompetition{comp, false});
    if (!storeOfficeCompetition()) {
        // It waits, also past the end of the program.
        keepOfficeCompetition();
        tellCompetitionRefused();
    }
}

void ChiefMainWindow::restoreOfficeCompetition()
{
    const QString path = waitingCompetitionFile();
    if (!officeCompetitions.isEmpty() || path.isEmpty() || !QFile::exists(path))
        return;
    QFile file(path);
    QList<Competition> kept;
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray text = opened ? file.readAll() : QByteArray();
    if (opened && text.isEmpty()) {
        // Emptied when it was given up but could not be removed.
        file.close();
        QFile::remove(path);
        return;
    }
    if (!opened || !readWaitingCompetitions(text, kept)) {
        qDebug().noquote() << "ChiefMainWindow::restoreOfficeCompetition: not readable: " + path;
        return;
    }
    for (const Competition &c : qAsConst(kept)) {
        qDebug().noquote() << "ChiefMainWindow::restoreOfficeCompetition " + c.Name;
        officeCompetitions.append(WaitingCompetition{c, false});
    }
    keepError.clear();
    if (!storeOfficeCompetition())
        tellCompetitionRefused();
}

bool ChiefMainWindow::storeOfficeCompetition()
{
    if (officeCompetitions.isEmpty())
        return true;
    competitionRetry.stop();
    // One after the other, as the office sent them: a rename of one
    // competition and a new one after it both take effect.
    Competition current;
    int stored = 0;
    for (; stored < officeCompetitions.size(); ++stored) {
        Competition received = officeCompetitions.at(stored).competition;
        if (!storeReceivedCompetition(received))
            break;
        current = received;
    }
    const bool refused = stored < officeCompetitions.size();
    if (refused) {
        // Never current under an id no row has: the competition stays as it
        // was until the received one is stored. Those stored before it are
        // kept no more.
        competitionError = db->lastError();
        qDebug().noquote() << "ChiefMainWindow::WettkampfReceived not stored: " + competitionError;
        competitionRetry.start(5000);
        if (stored > 0) {
            officeCompetitions.erase(officeCompetitions.begin(), officeCompetitions.begin() + stored);
            keepOfficeCompetition();
        }
    } else {
        dropOfficeCompetition();
    }
    if (current.ID != 0) {
        competition = current;
        applyingOfficeCompetition = true;
        emit setWettIDfromBuero(competition.ID);
        applyingOfficeCompetition = false;
    }
    return !refused;
}

bool ChiefMainWindow::storeReceivedCompetition(Competition &received)
{
    QuonDBList<Competition> stored;
    bool ok = db->getCompetitions(stored);
    if (ok) {
        if (const Competition *same = stored.findSame(received, false)) {
            // Stored before: it takes the received date and texts and keeps
            // the rest. Sent again as it is, nothing is written; an update
            // the database refuses (a new name) waits like a new competition,
            // and the stored row keeps the old texts.
            Competition updated = *same;
            updated.Datum = received.Datum;
            updated.Ort = received.Ort;
            updated.Veranstalter = received.Veranstalter;
            updated.Name = received.Name;
            const bool changed = updated.Datum != same->Datum || updated.Ort != same->Ort ||
                                 updated.Veranstalter != same->Veranstalter || updated.Name != same->Name;
            received = updated;
            ok = !changed || db->updateCompetition(received);
            if (ok)
                qDebug("ChiefMainWindow::WettkampfReceived %d updated", received.ID);
        } else {
            ok = db->insertCompetition(received) > 0;
            if (ok)
                qDebug("ChiefMainWindow::WettkampfReceived %d inserted", received.ID);
        }
    }
    return ok;
}

QString ChiefMainWindow::waitingCompetitionFile() const
{
    const QString database = db->fileName();
    return database.isEmpty() ? QString() : database + QStringLiteral(".wettkampf");
}

bool ChiefMainWindow::keepOfficeCompetition()
{
    keepError.clear();
    const QString path = waitingCompetitionFile();
    if (path.isEmpty())
        return true; // no database, nothing to store it in later either
    QList<Competition> waiting;
    for (const WaitingCompetition &w : qAsConst(officeCompetitions))
        waiting << w.competition;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(waitingCompetitionsText(waiting)) >= 0 && file.commit())
        return true;
    keepError = file.errorString();
    qDebug().noquote() << "ChiefMainWindow::keepOfficeCompetition failed: " + keepError;
    return false;
}

void ChiefMainWindow::dropOfficeCompetition()
{
    competitionRetry.stop();
    QStringList names;
    for (const WaitingCompetition &w : qAsConst(officeCompetitions))
        names << w.competition.Name.toHtmlEscaped();
    officeCompetitions.clear();
    keepError.clear();
    const QString path = waitingCompetitionFile();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (file.remove())
        return;
    // A folder that refuses the removal may still let the file be emptied:
    // an empty file brings nothing back at the next start.
    const QString reason = file.errorString();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.close();
        qDebug().noquote() << "ChiefMainWindow::dropOfficeCompetition: emptied, not removed: " + path;
        return;
    }
    qDebug().noquote() << "ChiefMainWindow::dropOfficeCompetition: not removed: " + path + " " + reason;
    const QString text =
        tr("Die für den nächsten Programmstart aufbewahrte Datei des Wettkampfs <b>%1</b> vom "
           "Wettkampfbüro konnte nicht gelöscht werden:")
            .arg(names.join(QStringLiteral("</b>, <b>"))) +
        QStringLiteral("<br>") + QDir::toNativeSeparators(path).toHtmlEscaped() + QStringLiteral("<br>") +
        reason.toHtmlEscaped() + QStringLiteral("<br><br>") +
        tr("Löschen Sie diese Datei vor dem nächsten Programmstart, sonst wird dieser Wettkampf dann "
           "wieder eingestellt.");
    // Said once what runs now is done: the office may wait for an answer.
    QTimer::singleShot(0, this, [this, text] { FailureReport::show(window()->windowTitle(), text); });
}

void ChiefMainWindow::tellCompetitionRefused()
{
    // Each is marked before its box shows: the box waits for the chief, and
    // a retry meanwhile does not show it again.
    QStringList texts;
    for (WaitingCompetition &w : officeCompetitions) {
        if (w.told)
            continue;
        w.told = true;
        QString text = tr("Der Wettkampf <b>%1</b> vom Wettkampfbüro konnte nicht gespeichert werden:")
                           .arg(w.competition.Name.toHtmlEscaped()) +
                       QStringLiteral("<br>") + competitionError.toHtmlEscaped() +
                       QStringLiteral("<br><br>") +
                       tr("Er wird gespeichert, sobald die Datenbank es zulässt; bis dahin bleibt der "
                          "bisherige Wettkampf eingestellt.");
        if (!keepError.isEmpty())
            text += QStringLiteral("<br><br>") +
                    tr("Für den nächsten Programmstart kann er nicht aufbewahrt werden:") +
                    QStringLiteral("<br>") + keepError.toHtmlEscaped() + QStringLiteral("<br>") +
                    tr("Beenden Sie das Programm nicht, bevor er gespeichert ist.");
        texts << text;
    }
    for (const QString &text : qAsConst(texts))
        FailureReport::show(window()->windowTitle(), text);
}

void ChiefMainWindow::answerStarter(int id, const QString &text, const TavixAddress &to)
{
    Starter_t row;
    std::memset(static_cast<void *>(&row), 0, sizeof(row));
    row.ID = id;
    protocol->sendStarterResponse(row, text, &to);
}

void ChiefMainWindow::answerNotStored(int id, const QString &reason, const TavixAddress &to)
{
    answerStarter(id, tr("Starter konnte nicht gespeichert werden: %1").arg(reason), to);
}

void ChiefMainWindow::importStarter(NetImport &importer)
{
    qDebug("ChiefMainWindow::importStarter");
    if (!importer.hasSender() || importer.sender().type != AppBuero) {
        qDebug("illegal sender of 'fullWertung' ignored!");
        return;
    }
    OfficeSheetImport engine(importer.getStarterId());
    {
        // One sheet is one operation: a statement that found the file locked
        // by another program ends the waits of the rest, so that the network
        // is not left unheard while every statement waits anew.
        const QuonDB::Operation operation(*db);
        // A competition the office sent before is stored ahead of the sheet.
        if (storeOfficeCompetition()) {
            importOfficeSheet(importer, engine);
        } else {
            engine.storeError = competitionError;
            answerNotStored(importer.getStarterId(), competitionError, officeAddress());
        }
    }
    // The office has its answer: now the chief hears what went wrong.
    engine.tellChief();
}

void ChiefMainWindow::importOfficeSheet(NetImport &importer, OfficeSheetImport &engine)
{
    const TavixAddress office(AppBuero, 0, 0);
    const int sheetId = importer.getStarterId();
    if (!engine.importMeldung(&importer, db, reglement, true, true, true)) {
        // Nothing of the sheet was handled (a club or person the database
        // could not store, a reader or edition refusal): the office hears
        // why instead of waiting for an answer that never comes, and nothing
        // more is stored.
        if (!engine.storeError.isEmpty()) {
            qDebug().noquote() << "importStarter failed: " + engine.storeError;
            answerNotStored(sheetId, engine.storeError, office);
            return;
        }
        const QString reason = !engine.errorText.isEmpty() ? engine.errorText : importer.message;
        const QString answer = reason.isEmpty()
                                   ? tr("Starter nicht importiert")
                                   : tr("Starter konnte nicht importiert werden: %1").arg(reason.simplified());
        qDebug().noquote() << "importStarter failed: " + answer;
        answerStarter(sheetId, answer, office);
        return;
    }

    StarterRequestList kept;
    int lastId = sheetId;
    for (int id : qAsConst(engine.importedIds)) {
        lastId = id;
        if (id == starter.ID) {
            for (int k = 1; k <= juryCount; ++k)
                sendJudgeSheet(juryAddress(k));
        }
        Starter_t row;
        std::memset(static_cast<void *>(&row), 0, sizeof(row));
        if (db->getStarterById(row, id)) {
            protocol->sendStarterResponse(row, importer.message, &office);
            kept << id;
        } else {
            answerStarter(id, tr("Starter nicht importiert"), office);
        }
    }
    if (engine.importedIds.isEmpty()) {
        // One answer with the reason the sheet was not imported: judged, the
        // database's refusal, or the rule check's.
        const bool judged = db->isJudged(sheetId);
        const bool notStored = !judged && !engine.storeError.isEmpty();
        if (judged)
            answerStarter(sheetId, tr("Starter konnte nicht importiert werden, weil er schon gewertet ist."), office);
        else if (notStored)
            answerNotStored(sheetId, engine.storeError, office);
        else if (!engine.refusal.isEmpty())
            answerStarter(sheetId, tr("Starter konnte nicht importiert werden: %1").arg(engine.refusal), office);
        else
            answerStarter(sheetId, tr("Starter nicht importiert"), office);
        RequestWertung(short(sheetId), office);
        // A store the database refused ends the operation: what follows
        // would fail the same way.
        if (notStored)
            return;
    }

    AutoDeleteList<Wertung_t> marked;
    if (importer.ImportWertungen(marked) && !marked.isEmpty()) {
        Wertung_t first = *marked.at(0);
        qDebug("Import has wertungen: WbID=%d Starter ID=%d State=%d", first.WbID, lastId, first.State);
        first.WettID = competition.ID;
        first.Startnummer = lastId;
        first.Gericht = 1;
        first.timeStamp = 0; // stored now, as the newest judgement of the sheet
        db->insertWertung(first);
    }

    if (importer.isOutOfCompetition())
        db->addOOC(competition.ID, importer.getStarterId());
    else
        db->removeOOC(competition.ID, importer.getStarterId());

    if (!kept.isEmpty())
        StarterRequest(kept, displayAddress());
}

// ---- the working folder ------------------------------------------------------------

void ChiefMainWindow::setFileSystemMode(bool on)
{
    fileSystemMode = on;
    if (!on) {
        pollTimer.stop();
        return;
    }
    QDir folder{QLatin1String(sheetFolder)};
    const QFileInfoList files = folder.entryInfoList(QStringList(QLatin1String(sheetPattern)), QDir::Files,
                                                     QDir::Time | QDir::Reversed);
    if (!files.isEmpty()) {
        QStringList groups;
        QDateTime groupStart;
        int groupSize = 0;
        auto closeGroup = [&] {
            if (groupSize > 0)
                groups << QStringLiteral("%1 ").arg(groupSize) + tr("Meldungen vom") + QLatin1Char(' ')
                        + groupStart.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        };
        for (const QFileInfo &file : files) {
            const QDateTime modified = file.lastModified();
            if (groupSize > 0 && modified.date() == groupStart.date() && groupStart.secsTo(modified) <= 3600) {
                ++groupSize;
                continue;
            }
            closeGroup();
            groupStart = modified;
            groupSize = 1;
        }
        closeGroup();
        const QString question = tr("Es liegen bereits folgende Meldungen vom Wettkampfbüro vor:<br><br><b>")
            + groups.join(QStringLiteral("<br>")) + QStringLiteral("<br></b>") + tr("Ist das korrekt?");
        if (!askYesNoRich(window()->windowTitle(), question, PromptRequest::Question, true)) {
            showRichMessage(window()->windowTitle(),
                        tr("Die Meldungen werden jetzt gelöscht!<br><br><b>Übertragen Sie die Daten vom "
                           "Wettkampfbüro erneut an diese Fahrfläche!</b>"),
                        PromptRequest::Information);
            for (const QFileInfo &file : files)
                QFile::remove(file.filePath());
        }
    }
    pollTimer.start(10000);
}

bool ChiefMainWindow::checkNewWb()
{
    if (!fileSystemMode)
        return false;
    QDir folder{QLatin1String(sheetFolder)};
    const QStringList names = folder.entryList(QStringList(QLatin1String(sheetPattern)), QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    const bool polling = pollTimer.isActive();
    pollTimer.stop();
    const bool blocked = db->blockSignals(true);
    StarterRequestList imported;
    bool faulty = false;
    for (const QString &name : names) {
        const int id = leadingNumber(name);
        Starter_t known;
        if (db->getStarterById(known, id))
            continue;
        // A file outside 100 to 399 is stored under the number the chief
        // types: taken once, it is neither imported nor asked about again
        // while that sheet is in the database.
        const QDateTime modified = QFileInfo(sheetFolderPath(name)).lastModified();
        const auto taken = takenFiles.constFind(name);
        if (taken != takenFiles.constEnd() && taken->modified == modified && stillTaken(*taken))
            continue;
        QList<int> stored;
        bool storeFailed = false;
        if (importSheetPath(sheetFolderPath(name), nullptr, false, &stored, &storeFailed)) {
            // A store the database refused is tried again by the next poll.
            if (storeFailed) {
                imported << id;
                continue;
            }
            takenFiles.insert(name, TakenFile{modified, stored});
            imported << stored;
            continue;
        }
        showRichMessage(QStringLiteral("Import-Error"),
                    tr("Es liegen fehlerhafte Medungen vom Wettkampfbüro vor!<br><b>Der Import wird "
                       "abgebrochen!</b><br><br>Korrigieren Sie den <b>Starter %1</b> und betätigen dann "
                       "<b>Wechseln (W)</b>, um die fehlenden Meldungen zu übernehmen!")
                        .arg(id),
                    PromptRequest::Critical);
        faulty = true;
        break;
    }
    db->blockSignals(blocked);

    const bool restart = polling && !faulty;
    if (!imported.isEmpty()) {
        updateSelector();
        folderSeen = true;
        StarterRequest(imported, displayAddress());
        if (restart)
            pollTimer.start(10000);
        return true;
    }
    if (!folderSeen) {
        if (!names.isEmpty())
            folderSeen = true;
        if (restart)
            pollTimer.start(10000);
    }
    // Once the folder was seen, a poll that brings nothing ends the polling;
    // later sheets come with the change key or by choosing them.
    return false;
}

bool ChiefMainWindow::stillTaken(const TakenFile &file) const
{
    for (int id : file.sheets) {
        Starter_t known;
        if (!db->getStarterById(known, id))
            return false;
    }
    return true;
}

void ChiefMainWindow::wechseln()
{
    checkNewWb();
    selector->selectNext();
}

bool ChiefMainWindow::importSheetFile(int id, bool *reportedAbsent, bool withNames)
{
    return importSheetPath(sheetFolderPath(QString::number(id) + QStringLiteral(".xml")), reportedAbsent,
                           withNames);
}

bool ChiefMainWindow::importSheetPath(const QString &path, bool *reportedAbsent, bool withNames,
                                      QList<int> *storedIds, bool *storeFailed)
{
    if (reportedAbsent)
        *reportedAbsent = false;
    qDebug().noquote() << "importing " + path;
    XmlImport reader(path);
    MeldeImportEngine engine;
    if (!engine.importMeldung(&reader, db, reglement, false, true, true))
        return false;
    qDebug("success");
    if (storedIds)
        *storedIds = engine.importedIds;
    if (storeFailed)
        *storeFailed = !engine.storeError.isEmpty();
    if (competition.ID == 0) {
        Competition fromFile;
        if (reader.ImportWettbewerb(fromFile)) {
            fromFile.ID = 0;
            const int id = db->insertCompetition(fromFile);
            if (id > 0)
                emit setWettIDfromBuero(id);
        }
    }
    AutoDeleteList<Wertung_t> judged;
    if (reader.ImportWertungen(judged) && !judged.isEmpty()) {
        const Wertung_t *first = judged.at(0);
        if (reportedAbsent && (first->State == 5 || first->State == 6))
            *reportedAbsent = true;
        if (withNames) {
            const QString chief = QString::fromUtf8(first->Obmann, int(qstrnlen(first->Obmann, Wertung_t::NameSize)));
            if (!chief.isEmpty())
                setChiefName(chief);
            for (const Wertung_t *w : judged) {
                const QString announcer =
                    QString::fromUtf8(w->Ansager, int(qstrnlen(w->Ansager, Wertung_t::NameSize)));
                const QString writer =
                    QString::fromUtf8(w->Schreiber, int(qstrnlen(w->Schreiber, Wertung_t::NameSize)));
                if (w->Gericht >= 1 && w->Gericht <= juryCount && (!announcer.isEmpty() || !writer.isEmpty()))
                    setKampfrichter(w->Gericht, announcer, writer);
            }
        }
    }
    return true;
}

void ChiefMainWindow::removeJudgedFiles()
{
    QDir folder{QLatin1String(sheetFolder)};
    for (const char *pattern : {"*_gewertet.xml", "*.pdf"}) {
        for (const QString &name : folder.entryList(QStringList(QLatin1String(pattern)), QDir::Files))
            folder.remove(name);
    }
}
