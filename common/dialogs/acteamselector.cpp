/*
 * Offers the teams of one discipline and passes the chosen one on in two forms, as team data and
 * as a fixed-size record. A read-only selector lists the database's teams after a blank entry; an
 * editable one gathers them from the registered sheets and stores a renamed team. The lists teams
 * and entryList must stay in the same order, because the box index leads back to a team.
 */
#include "acteamselector.h"

#include "accompetitorsheet.h"
#include "meldelistedb.h"
#include "quoncombobox.h"
#include "textroutines.h"

#include <QDebug>

#include <cstring>

ACTeamSelector::ACTeamSelector(QWidget *parent, MeldeListeDB *database, DISZIPLINART kind, bool editable)
    : QuonDBSelector(parent, editable ? 1 : 0, -1)
    , database(database)
    , editable(editable)
{
    qRegisterMetaType<ACTeamData>();
    qRegisterMetaType<const Mannschaft_t *>();
    entryList.setAutoDelete(true);
    connect(this, &QuonDBSelector::entrySelected, this, &ACTeamSelector::selected);
    connect(this, &QuonDBSelector::updateCurrentEntry, this, &ACTeamSelector::changeEntry);
    if (kind != 0) {
        this->kind = kind;
        updateStarter();
        setEditable(editable && kind > 2);
    }
    setBoundList(&entryList);
}

ACTeamSelector::~ACTeamSelector()
{
    // entryList is destroyed before the base class destructor runs, so the base must not keep a
    // pointer to it.
    boundList = nullptr;
}

void ACTeamSelector::setDiszi(DISZIPLINART newKind)
{
    if (newKind == kind)
        return;
    kind = newKind;
    updateStarter();
    setEditable(editable && kind > 2);
}

void ACTeamSelector::updateStarter()
{
    const int remembered = getCurrentId();
    entryList.clear();
    teams.clear();
    if (!editable) {
        entryList.append(new QuonDBString(QString(), 0));
        if (database)
            database->getTeamsOfDiszi(teams, kind);
    } else {
        readSheetTeams();
    }
    for (const ACTeamData &team : qAsConst(teams))
        entryList.append(new QuonDBString(team.Name, team.ID));
    updateList();
    setCurrentId(remembered);
}

void ACTeamSelector::readSheetTeams()
{
    if (!database)
        return;
    ACCompetitorData filter;
    filter.setDisci(kind, false);
    QuonDBList<ACCompetitorData> sheets;
    database->getACCompetitors(sheets, &filter);
    ACCompetitorSheet namer(database, nullptr, Competition());
    for (const ACCompetitorData &sheet : qAsConst(sheets)) {
        const ACTeamData &team = sheet.team;
        // Several sheets can carry the same team: a stored one is first matched by id, one with id
        // 0 only through findSame().
        if (team.ID != 0) {
            bool listed = false;
            for (const ACTeamData &other : qAsConst(teams))
                listed = listed || other.ID == team.ID;
            if (listed)
                continue;
        }
        if (teams.findSame(team, false))
            continue;
        ACTeamData copy(team);
        if (copy.ID == 0)
            copy.setName(namer.getStarterName(sheet, false));
        teams << copy;
    }
    // Runs after the loop because the duplicate check needs the ids. Id 0 makes changeEntry() look
    // the team up or insert it before renaming.
    for (ACTeamData &team : teams) {
        if (team.substitutes.isEmpty())
            team.ID = 0;
    }
}

void ACTeamSelector::fillMannschaft(Mannschaft_t &record, const ACTeamData &team)
{
    // Unused slots stay 0: with four athletes, slots 4 and 5 are 0. A seventh athlete is dropped.
    std::memset(&record, 0, sizeof record);
    record.discipline = team.Diszi;
    copyToBuffer(record.name, team.Name, int(sizeof record.name));
    for (int i = 0; i < team.athletes.size() && i < 6; ++i)
        record.athletes[i] = team.athletes.at(i);
}

void ACTeamSelector::selected(const QuonDBString *)
{
    // The blank entry shifts the read-only box by one: box index 3 means teams[2] there, but
    // teams[3] when editable. The blank itself gives -1 and ends in the no-team signals.
    const int index = comboBox->currentIndex() - (editable ? 0 : 1);
    if (index >= 0 && index < teams.size()) {
        const ACTeamData &team = teams.at(index);
        emit signalTeamSelected(team);
        Mannschaft_t record;
        fillMannschaft(record, team);
        // The record lives on this stack frame, so receivers must copy what they need before
        // returning.
        emit signalMannschaftChanged(&record);
        return;
    }
    ACTeamData none;
    none.addAthlete(-1);
    emit signalTeamSelected(none);
    emit signalMannschaftChanged(nullptr);
}

void ACTeamSelector::changeEntry(QString &message)
{
    qDebug().noquote() << "ACTeamSelector::changeEntry" << getCurrentText();
    const int index = comboBox->currentIndex();
    if (index < 0 || index >= teams.size() || !database) {
        message = QStringLiteral("Team niot found");
        return;
    }
    // team below refers into teams, so a handler that refilled the list during these calls would
    // leave it dangling. The earlier blocking state is restored at the end.
    const bool wasBlocked = database->blockSignals(true);
    ACTeamData &team = teams[index];
    if (team.ID == 0) {
        // A stored team of the same discipline and riders is taken over, so
        // that renaming never doubles a team; otherwise the team is stored. A
        // team without riders matches no stored one.
        QuonDBList<ACTeamData> matches;
        if (!team.athletes.isEmpty()) {
            ACTeamData filter;
            filter.Diszi = team.Diszi;
            filter.athletes = team.athletes;
            database->getTeams(matches, &filter);
        }
        if (!matches.isEmpty())
            team = matches.first();
        else
            database->insertTeam(team);
        database->assignCompetitorsToTeam(team);
    }
    team.setName(getCurrentText());
    database->updateTeam(team);
    database->blockSignals(wasBlocked);
}
