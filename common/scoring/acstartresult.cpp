/*
 * Builds one list line from a registration and can print it to the debug log. The constructor
 * copies the registration's own values, then resolves its team for clubs, federations, nations,
 * athletes and title. Start number, competition flag and judgement values keep their defaults
 * here; ACStartResultlist::load sets them afterwards.
 */
#include "acstartresult.h"

#include "accompetitordata.h"
#include "acteam.h"
#include "conversions.h"
#include "meldelistedb.h"
#include "reglementdb.h"

#include <QDebug>

namespace {

// Keeps the order of first appearance and compares case-sensitively: A, B, A adds A and B.
void appendOnce(QStringList &list, const QStringList &texts)
{
    for (const QString &text : texts) {
        if (!list.contains(text))
            list << text;
    }
}

} // namespace

const QString &ACStartResult::separator()
{
    // Built once on the first call, so the returned reference stays valid between calls.
    static const QString text(QLatin1Char('|'));
    return text;
}

ACStartResult::ACStartResult(const ACCompetitorData &registration, MeldeListeDB *db, ReglementDB *ruleBook,
                             const QDate &competitionDate, ACTeamLookup *lookup)
{
    declaredPoints = registration.given;
    bestPoints = int(registration.team.Best);
    checksum = registration.figures.checksum();
    // The leading :: is needed because the member categoryKey hides the free function of that
    // name.
    categoryKey = ::categoryKey(registration.getDisci(), registration.getGender(), registration.getAgeClass());
    sheetId = registration.ID;
    name = registration.WbName;

    ACTeam team(db, ruleBook, registration, lookup);
    const QList<int> clubIds = team.getVereinIds(ACTeam::Regular);
    const QStringList clubNames = team.getClubNames(ACTeam::Regular);
    // Stops at the shorter list: three ids and two names give two clubs. Unlike federations and
    // nations, repeated club names stay.
    const int pairs = qMin(clubIds.size(), clubNames.size());
    for (int i = 0; i < pairs; ++i)
        clubs << clubNames.at(i);
    appendOnce(federations, team.getFederations(ACTeam::Regular));
    appendOnce(nations, team.getNations(ACTeam::Regular));
    const QuonDBList<Athlete> members = team.getAthleteList(ACTeam::Regular);
    for (const Athlete &athlete : members)
        athletes << athlete.nachname + separator() + athlete.vorname;
    if (ruleBook)
        title = team.getDisziplinName() + QLatin1Char(' ') + team.getAgeClassName(competitionDate, ACTeam::All);
}

void ACStartResult::debugPrint() const
{
    const QString blank(QLatin1Char(' '));
    const QString comma(QStringLiteral(", "));
    // noquote() keeps Qt from putting quotes around the text and escaping it.
    qDebug().noquote() << QString::number(startNumber) + QLatin1Char('/') + QString::number(sheetId)
                              + QStringLiteral("   ") + name + blank + QString::number(declaredPoints) + blank
                              + QString::number(checksum) + blank + QString::number(bestPoints) + blank
                              + (outOfCompetition ? QStringLiteral("true") : QStringLiteral("false"));
    qDebug().noquote() << QString::number(categoryKey) + blank + QString::number(state) + blank + title
                              + QStringLiteral(" (") + clubs.join(comma) + QStringLiteral(") ")
                              + federations.join(comma) + blank + nations.join(comma);
    qDebug().noquote() << QLatin1Char('(') + athletes.join(comma) + QLatin1Char(')');
}
