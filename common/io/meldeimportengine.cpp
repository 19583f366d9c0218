#include "meldeimportengine.h"

#include "accompetitorsheet.h"
#include "acteam.h"
#include "competitorprinttexts.h"
#include "conversions.h"
#include "importbatch.h"
#include "meldeimporter.h"
#include "meldelistedb.h"
#include "reglementdb.h"
#include "storedsheetindex.h"
#include "textroutines.h"
#include "userprompt.h"
#include "wertunglistedb.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {
const QString importerTitle = QStringLiteral("Lumo-Qt Importer");

// The first new id of every old one, so that an id given to one record that
// equals the old id of a later one is not mapped twice.
void addMapping(QHash<int, int> &map, int from, int to)
{
    if (!map.contains(from))
        map.insert(from, to);
}

// Holds the rule book's read lock over the many reads of one sheet's checks.
class RuleBookReads
{
public:
    explicit RuleBookReads(QuonDB *ruleBook) : m_db(ruleBook), m_held(ruleBook && ruleBook->beginRead()) {}
    ~RuleBookReads()
    {
        if (m_held)
            m_db->endRead();
    }
    RuleBookReads(const RuleBookReads &) = delete;
    RuleBookReads &operator=(const RuleBookReads &) = delete;

private:
    QuonDB *m_db;
    bool m_held;
};

// The stored teams by their members, so that a team of the file is compared
// only with those that share a member with it: no other team can be the same
// or similar to one with riders. Follows the list as teams are added.
class StoredTeams
{
public:
    explicit StoredTeams(QuonDBList<ACTeamData> &stored)
        : m_stored(stored)
    {
    }

    // As the list's findSame(team, false), else its findSimilar(team, true):
    // the same candidates in the same order, with the same questions.
    ACTeamData *find(const ACTeamData &team)
    {
        if (team.athletes.isEmpty() || team.ID != 0) {
            ACTeamData *found = m_stored.findSame(team, false);
            return found ? found : m_stored.findSimilar(team, true);
        }
        for (; m_indexed < m_stored.size(); ++m_indexed) {
            const ACTeamData &known = m_stored.at(m_indexed);
            for (const QList<int> *ids : {&known.athletes, &known.substitutes}) {
                for (int id : *ids) {
                    QList<int> &positions = m_byMember[id];
                    if (positions.isEmpty() || positions.last() != m_indexed)
                        positions << m_indexed;
                }
            }
        }
        std::vector<int> positions;
        for (const QList<int> *ids : {&team.athletes, &team.substitutes}) {
            for (int id : *ids) {
                const QList<int> shared = m_byMember.value(id);
                positions.insert(positions.end(), shared.cbegin(), shared.cend());
            }
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        QuonDBList<ACTeamData> candidates;
        for (int position : positions)
            candidates << m_stored.at(position);
        ACTeamData *found = candidates.findSame(team, false);
        if (!found)
            found = candidates.findSimilar(team, true);
        for (int k = 0; found && k < candidates.size(); ++k) {
            if (&candidates[k] == found)
                return &m_stored[positions[size_t(k)]];
        }
        return nullptr;
    }

private:
    QuonDBList<ACTeamData> &m_stored;
    QHash<int, QList<int>> m_byMember;
    int m_indexed = 0;
};

int mapped(const QHash<int, int> &map, int id)
{
    return map.value(id, id);
}

QString changeEntries(int year)
{
    static const char *const entries[] = {
        "<li>2011: neue Einradübungen</li>",
        "<li>2012: <b>neues Reglement Einrad</b><br>neue Übungen im 1er und 2er Kunstfahren</li>",
        "<li>2014: überarbeitetes Reglement Einrad</li>",
        "<li>2016: überarbeitetes Reglement Kunst- und Einrad</li>",
        "<li><b>2020:</b> neue Übungen im 1er und 2er Kunstfahren<br><b>stark überarbeitetes Reglement "
        "Mannschaften und Einrad</b></li>",
        "<li><b>2021:</b> Punktwerte im 1er Kunstfahren<br>Drehsprung, Handstände",
        "<li><b>2022:</b> Punktwerte im 4er/6er Kunstfahren<br>taktische Übungen",
    };
    int first;
    if (year == 2010)
        first = 0;
    else if (year == 2011)
        first = 1;
    else if (year == 2012 || year == 2013)
        first = 2;
    else if (year == 2014 || year == 2015)
        first = 3;
    else if (year >= 2016 && year <= 2019)
        first = 4;
    else if (year == 2020)
        first = 5;
    else if (year == 2022)
        first = 6;
    else if (year == 2025)
        first = 7;
    else
        return QStringLiteral("<li><b>")
               + QCoreApplication::translate("MeldeImportEngine", "unbekanntes Reglement - keine Änderungen bekannt")
               + QStringLiteral("</b></li>");
    QString text;
    for (int i = first; i < 7; ++i)
        text += QCoreApplication::translate("MeldeImportEngine", entries[i]);
    text += QStringLiteral("<li> ")
            + QCoreApplication::translate("MeldeImportEngine",
                                          "<b>2025:</b> Punktwerte Schlußübungen 1er Kunstfahren<br>neue Übungsgruppe 1113")
            + QStringLiteral("</li>");
    return text;
}
} // namespace

MeldeImportEngine::MeldeImportEngine() = default;

MeldeImportEngine::~MeldeImportEngine() = default;

bool MeldeImportEngine::sheetError(ACCompetitorSheet &sheet)
{
    showMessage(sheetErrorText(sheet), PromptRequest::Critical);
    return false;
}

QString MeldeImportEngine::sheetErrorText(const ACCompetitorSheet &sheet)
{
    return tr("Import Error\nWbName='%1'\n\n%2").arg(sheet.competitor.WbName, sheet.checkMessages);
}

bool MeldeImportEngine::editSheet(ACCompetitorSheet &)
{
    return false;
}

bool MeldeImportEngine::importMeldung(MeldeImporter *reader, MeldeListeDB *db, QuonDB *reglement, bool keepNames,
                                      bool startNumbers, bool quiet)
{
    const ImportBatch::Scope group(batch, db);
    importedIds.clear();
    starters.clear();
    storeError.clear();
    m_db = db;
    // A file's import that cannot store a club or person ends with the one
    // box below; a sheet from the network says the reason at once.
    deferStoreFailure = reader && !reader->networkImport;
    const bool merged = mergeAddresses(reader, db, quiet);
    deferStoreFailure = false;
    if (!merged && (storeError.isEmpty() || reader->networkImport))
        return false;
    // Why the import ended early: a store that failed. Nothing after it is
    // stored or asked.
    QString stopReason;
    if (!merged || !mergeTeams(reader, db))
        stopReason = storeError;
    else if (batch && batch->failed())
        stopReason = batch->failure();
    if (!stopReason.isEmpty()) {
        // Clubs, persons or teams were not stored: no registration may refer
        // to them.
        report += sheetsReport(0, 0);
        reportStoreFailure(stopReason, reader->networkImport, 0);
        return true;
    }

    if (starters.isEmpty()) {
        errorText = tr("keinen 'Starter' gefunden.") + QStringLiteral("<br><br>") + reader->message;
        qDebug().noquote() << errorText;
        return true;
    }

    m_networkImport = reader->networkImport;
    const bool result = checkReglementEdition(reglement, reader->getReglementYear());
    int ignored = 0;
    if (result) {
        if (!startNumbers)
            m_sheetIndex = std::make_unique<StoredSheetIndex>(db);
        ACCompetitorSheet sheet(db, dynamic_cast<ReglementDB *>(reglement), Competition());
        // The stored sheets with the number of groups the batch had committed
        // when each was written (-1: written on its own, stored at once).
        QList<QPair<int, int>> written;
        // True once a group of the batch was lost.
        const auto groupLost = [this, &stopReason] {
            if (batch && batch->failed() && stopReason.isEmpty())
                stopReason = batch->failure();
            return !stopReason.isEmpty();
        };
        for (const ACCompetitorData &registration : qAsConst(starters)) {
            if (groupLost())
                break;
            useCurrentLookup(sheet);
            sheet.setCompetitor(registration);
            if (!prepareSheet(sheet, keepNames, startNumbers)) {
                ++ignored;
                continue;
            }
            bool stored = false;
            bool checked;
            {
                const RuleBookReads reads(reglement);
                useCurrentLookup(sheet);
                checked = sheet.checkSheet(false);
            }
            int generation = -1;
            if (!checked) {
                // The hook may edit the sheet and its athletes: it reads
                // row by row.
                releaseBatch();
                if (groupLost())
                    break;
                sheet.setLookup(nullptr);
                stored = sheetError(sheet);
            } else {
                if (!startNumbers && findDuplicateSheet(sheet) != 0) {
                    ++ignored;
                    continue;
                }
                if (!editMode) {
                    // A sheet with an id is an update: it runs outside the
                    // group and is stored at once, whole with the unscored
                    // judgements it may remove in a judgement database.
                    if (sheet.competitor.ID <= 0)
                        beforeWrite();
                    else if (batch)
                        batch->release();
                    if (groupLost())
                        break;
                    if (batch && batch->inGroup())
                        generation = batch->commits();
                    stored = storeSheet(sheet);
                    if (!stored) {
                        const QString reason = db->lastError();
                        if (!refusedAsJudged(sheet.competitor)) {
                            stopReason = reason;
                            break;
                        }
                        // The database refuses this sheet alone: said, and
                        // the import goes on.
                        db->setLastError(reason);
                        storeFailed(db);
                    }
                    if (stored && m_sheetIndex)
                        m_sheetIndex->stored(sheet.competitor);
                } else {
                    releaseBatch();
                    if (groupLost())
                        break;
                    stored = editSheet(sheet);
                }
            }
            // Only a stored sheet is listed; one that failed or that no hook
            // stored is neither listed nor counted.
            if (stored && sheet.competitor.ID != 0)
                written << qMakePair(sheet.competitor.ID, generation);
        }
        m_sheetIndex.reset();
        sheet.setLookup(nullptr);
        m_checkLookup.reset();
        // What the last group holds is stored only once it is committed; the
        // sheets of a group that was lost are not stored.
        if (batch && !batch->release())
            groupLost();
        const int committed = batch ? batch->commits() : 0;
        for (const auto &sheetWritten : qAsConst(written)) {
            if (sheetWritten.second < committed)
                importedIds << sheetWritten.first;
        }
    }
    report += sheetsReport(importedIds.size(), ignored);
    if (!stopReason.isEmpty())
        reportStoreFailure(stopReason, reader->networkImport, importedIds.size());
    else if (!reader->networkImport && !quiet)
        showRichMessage(report, PromptRequest::Information);
    return result;
}

QString MeldeImportEngine::sheetsReport(int stored, int ignored)
{
    return tr("<br><b>%1 neue</b> Wertungsbögen übernommen<br><b>%2 identische</b> Wertungsbögen "
              "ignoriert<br>")
        .arg(stored)
        .arg(ignored);
}

void MeldeImportEngine::reportStoreFailure(const QString &reason, bool networkImport, int stored)
{
    qDebug().noquote() << "MeldeImportEngine: import ended by a failed store:" << reason << "stored"
                       << stored;
    if (storeError.isEmpty())
        storeError = reason;
    // A sheet from the network is one sheet: its box names the database's
    // reason as it is.
    if (networkImport) {
        if (!callerTellsStoreFailure)
            showMessage(reason, PromptRequest::Critical);
        return;
    }
    errorText =
        tr("Der Import wurde abgebrochen, weil die Daten nicht gespeichert werden konnten:<br>%1<br><br>"
           "<b>%2</b> Wertungsbögen wurden gespeichert.")
            .arg(reason.toHtmlEscaped())
            .arg(stored);
    showRichMessage(importerTitle, errorText, PromptRequest::Critical);
}

bool MeldeImportEngine::refusedAsJudged(const ACCompetitorData &registration)
{
    // The judgement database keeps a judged sheet as it is stored.
    auto *judgements = dynamic_cast<WertungListeDB *>(m_db);
    if (!judgements || registration.ID <= 0 || !judgements->isJudged(registration.ID))
        return false;
    ACCompetitorData stored;
    return judgements->getCompetitorById(stored, registration.ID) && stored != registration;
}

void MeldeImportEngine::useCurrentLookup(ACCompetitorSheet &sheet)
{
    const int handOvers = batch ? batch->handOvers() : 0;
    if (editMode || (m_checkLookup && handOvers != m_checkLookupHandOvers)) {
        sheet.setLookup(nullptr);
        m_checkLookup.reset();
    }
    if (editMode)
        return;
    if (!m_checkLookup) {
        m_checkLookup = std::make_unique<ACTeamLookup>(m_db, sheet.getReglement());
        m_checkLookupHandOvers = handOvers;
    }
    sheet.setLookup(m_checkLookup.get());
}

bool MeldeImportEngine::storeSheet(ACCompetitorSheet &sheet)
{
    // What ACCompetitorSheet::checkAndSave stores, without running the checks
    // the sheet has just passed a second time.
    ACCompetitorData &registration = sheet.competitor;
    if (registration.ID > 0)
        return m_db->updateStarter(registration);
    return m_db->insertStarter(registration) > 0;
}

bool MeldeImportEngine::mergeTeams(MeldeImporter *reader, MeldeListeDB *db)
{
    starters = reader->starters;

    QHash<int, int> clubMap;
    for (int i = 0; i < reader->clubs.size() && i < clubs.size(); ++i)
        addMapping(clubMap, reader->clubs.at(i).ID, clubs.at(i).ID);
    QHash<int, int> personMap;
    for (int i = 0; i < reader->athletes.size() && i < athletes.size(); ++i)
        addMapping(personMap, reader->athletes.at(i).id, athletes.at(i).id);
    for (ACCompetitorData &registration : starters) {
        registration.clubID = mapped(clubMap, registration.clubID);
        for (int &id : registration.team.athletes)
            id = mapped(personMap, id);
        for (int &id : registration.team.substitutes)
            id = mapped(personMap, id);
    }

    QuonDBList<ACTeamData> stored;
    db->getTeams(stored);
    StoredTeams storedTeams(stored);
    int created = 0, updated = 0, same = 0;
    QString failure;
    for (ACCompetitorData &registration : starters) {
        registration.ID = 0;
        ACTeamData team = registration.team;
        // Ids of the source are never kept.
        team.ID = 0;
        if (team.Name.isEmpty())
            team.setName(registration.WbName);
        ACTeamData *found = storedTeams.find(team);
        if (!found) {
            if (!team.Email.isEmpty() || !team.substitutes.isEmpty()) {
                beforeWrite();
                const int id = db->insertTeam(team);
                if (id <= 0) {
                    failure = db->lastError();
                    break;
                }
                registration.team.ID = id;
                stored.append(team);
                ++created;
            }
            continue;
        }
        registration.team.ID = found->ID;
        registration.team.Name = found->Name;
        if (team.BestDatum.isValid() && (!found->BestDatum.isValid() || found->BestDatum < team.BestDatum)) {
            found->Best = team.Best;
            found->BestDatum = team.BestDatum;
            found->BestOrt = team.BestOrt;
            beforeWrite();
            if (!db->updateTeam(*found)) {
                failure = db->lastError();
                break;
            }
            ++updated;
        } else {
            ++same;
        }
    }
    report += tr("<br><b>%1 neue</b> Teams übernommen<br><b>%2</b> Teams <b>aktualisiert</b><br><b>%3 identische</b> "
                 "Teams ignoriert<br>")
                  .arg(created)
                  .arg(updated)
                  .arg(same);
    if (failure.isEmpty())
        return true;
    if (storeError.isEmpty())
        storeError = failure;
    return false;
}

bool MeldeImportEngine::checkReglementEdition(QuonDB *reglement, int year)
{
    if (year <= 2007) {
        const QString text = tr("Die Meldung basiert auf dem <b>veralteten Reglement</b> (1998 - 2006).")
                             + tr("<br><br>Die Wertungsbogen können nicht import werden.<br>");
        // A station cannot answer a box per received sheet.
        if (m_networkImport)
            qDebug().noquote() << text;
        else
            showRichMessage(importerTitle, text, PromptRequest::Critical);
        return false;
    }
    const QString version = reglement ? reglement->version() : QString();
    const QDate edition = parseDate(version);
    const int loaded = edition.isValid() ? edition.year() : 0;
    if (loaded == year)
        return true;
    QString text = tr("Sie verwenden das Reglement Stand: <b>%1</b><br>Die Meldung beruht auf dem Reglement von: "
                      "<b>%2</b>.<br>")
                       .arg(version.toHtmlEscaped())
                       .arg(year);
    text += tr("<br>Folgende Änderungen sind bekannt: <ul>");
    text += changeEntries(year);
    text += QStringLiteral("</ul>");
    if (loaded < year)
        text += QStringLiteral("<b>") + tr("Bitte aktualisieren Sie ihre Software!<br>");
    text += tr("<br><b>Prüfen Sie die Wertungsbögen bitte sorgfältig!</b>");
    text += QStringLiteral("<p>") + tr("Wollen Sie die Wertungsbogen importieren?");
    // Without a user to ask, every sheet is checked and stored as it is.
    if (m_networkImport || silent) {
        qDebug().noquote() << text;
        return true;
    }
    if (!askYesNoRich(importerTitle, text, PromptRequest::Question, true))
        return false;
    editMode = true;
    return true;
}

bool MeldeImportEngine::prepareSheet(ACCompetitorSheet &sheet, bool keepNames, bool startNumbers)
{
    ACCompetitorData &registration = sheet.competitor;
    const bool named = !keepNames || registration.WbName.isEmpty();
    if (named) {
        const QString old = registration.WbName;
        registration.setName(sheet.getStarterName(registration, false, nullptr));
        if (registration.getDisci() > 2 && registration.WbName != old) {
            CompetitorPrintTexts header;
            sheet.fillPrintHeader(header);
            showRichMessage(
                importerTitle,
                tr("Der Name der Mannschaft: <br><b>%1<br>%2</b><br><br>wurde automatisch angepaßt:<br>von: "
                   "<b>%3</b><br>nach: <b>%4</b>")
                    .arg(header.category.toHtmlEscaped(), header.club.toHtmlEscaped(), old.toHtmlEscaped(),
                         registration.WbName.toHtmlEscaped()),
                PromptRequest::Information);
        }
    }
    qDebug("MeldeImportEngine::prepareSheet keepNames=%s startNumbers=%s startNumber=%d",
           keepNames ? "true" : "false", startNumbers ? "true" : "false", registration.startNumber);
    if (!startNumbers) {
        // The sheet's team was taken before the name was made: a registration
        // that came without a name (every one of an association workbook)
        // would fail the team's check for a name.
        if (named) {
            useCurrentLookup(sheet);
            sheet.setCompetitor(registration);
        }
        return true;
    }
    int number = registration.startNumber;
    if (number != 999 && (number < 100 || number > 399)) {
        CompetitorPrintTexts header;
        sheet.fillPrintHeader(header);
        const QString label = tr("Bitte geben Sie die Startnummer ein:\n\n%1   %2   %3")
                                  .arg(registration.WbName, header.category, header.declaredPoints);
        // A typed number never takes another registration's sheet: storing
        // would overwrite it (or, when it is judged, be refused and drop this
        // one). A number from the source keeps updating the sheet it names.
        for (;;) {
            bool ok = false;
            number = askInteger(QStringLiteral("Tavix-Qt"), label, 0, 100, 399, 1, &ok);
            if (!ok)
                return false;
            QString holder;
            if (!numberTakenByOther(registration, number, &holder))
                break;
            qDebug().noquote() << "MeldeImportEngine::prepareSheet start number" << number << "taken by"
                               << holder;
            showRichMessage(importerTitle,
                        tr("Die Startnummer <b>%1</b> ist bereits an <b>%2</b> vergeben!")
                            .arg(QString::number(number), holder.toHtmlEscaped()),
                        PromptRequest::Warning);
        }
    }
    ACCompetitorData changed = registration;
    changed.ID = number;
    useCurrentLookup(sheet);
    sheet.setCompetitor(changed);
    return true;
}

bool MeldeImportEngine::numberTakenByOther(const ACCompetitorData &registration, int number, QString *holder)
{
    ACCompetitorData stored;
    if (!m_db->getCompetitorById(stored, number))
        return false;
    // The stored sheet is the registration's own when the duplicate search
    // would take it for the same: found by the registration's starter,
    // category and exercise list, with the same sheet name.
    ACCompetitorData filter = registration;
    filter.ID = 0;
    filter.WbName.clear();
    filter.team.ID = 0;
    QuonDBList<ACCompetitorData> matches;
    m_db->getACCompetitors(matches, &filter);
    for (const ACCompetitorData &match : qAsConst(matches)) {
        if (match.ID == number && match.WbName == registration.WbName)
            return false;
    }
    if (holder)
        *holder = stored.WbName;
    return true;
}

int MeldeImportEngine::findDuplicateSheet(ACCompetitorSheet &sheet)
{
    const ACCompetitorData &registration = sheet.competitor;
    ACCompetitorData filter = registration;
    filter.WbName.clear();
    filter.team.ID = 0;
    QuonDBList<ACCompetitorData> matches;
    // The index tells a sheet that no stored one can match without scanning.
    if (!m_sheetIndex || m_sheetIndex->mayMatchAthletes(filter))
        m_db->getACCompetitors(matches, &filter);
    if (!matches.isEmpty()) {
        QStringList names;
        for (const ACCompetitorData &match : qAsConst(matches)) {
            if (match.WbName == registration.WbName && match.ID != 0)
                return match.ID;
            names << match.WbName.toHtmlEscaped();
        }
        if (!askYesNoRich(importerTitle,
                      tr("Der Wertungsbogen <b>%1</b> exisitiert bereits unter folgenden "
                         "Namen:<ul><li>%2</li></ul><p>"
                         "Wollen Sie trotzdem importieren?")
                          .arg(registration.WbName.toHtmlEscaped(), names.join(QStringLiteral("</li><li>"))),
                      PromptRequest::Question, false))
            return matches.first().ID;
        return 0;
    }
    if (registration.team.ID == 0)
        return 0;
    if (m_sheetIndex && !m_sheetIndex->mayMatchTeam(registration.team.ID))
        return 0;
    ACCompetitorData byTeam;
    byTeam.team.ID = registration.team.ID;
    m_db->getACCompetitors(matches, &byTeam);
    if (matches.isEmpty())
        return 0;
    QStringList names;
    int sameName = 0;
    for (const ACCompetitorData &match : qAsConst(matches)) {
        if (match.WbName == registration.WbName) {
            sameName = match.ID;
            break;
        }
        names << match.WbName.toHtmlEscaped();
    }
    if (askYesNoRich(importerTitle,
                 tr("Der Wertungsbogen <b>%1</b> exisitiert für das <b>Team %2 </b>bereits unter folgenden "
                    "Namen:<ul><li>%3</li></ul><p><b><font color=\"red\">Aber mit unterschiedlicher "
                    "Besetzung!</font></b><p>Wollen Sie importieren?")
                     .arg(registration.WbName.toHtmlEscaped(), registration.team.Name.toHtmlEscaped(),
                          names.join(QStringLiteral("</li><li>"))),
                 PromptRequest::Question, true))
        return 0;
    return sameName != 0 ? sameName : matches.first().ID;
}
