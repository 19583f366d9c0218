/*
 * Turns the club id or the athlete ids of a registration row into club text by lookups in the
 * address database. A Verein of 1 or more needs one lookup; any other value leads from each
 * athlete to that athlete's club. Without a database, club and federation keep the values the
 * caller passed in.
 */
#include "sheetclubtext.h"

#include "addressdb.h"
#include "athlete.h"
#include "club.h"
#include "starter_t.h"

#include <QList>

bool sheetClubText(AddressDB *db, const Starter_t &row, QString &club, QString *federation, QString *errorText)
{
    if (!db) {
        if (errorText)
            *errorText = QStringLiteral("no Melde-Database");
        qDebug("no Melde-Database");
        return false;
    }
    QString unusedFederation;
    // Binding to a local string when federation is null lets both branches below write it without
    // a test.
    QString &clubFederation = federation ? *federation : unusedFederation;
    auto clubMissing = [errorText](int id) {
        if (errorText)
            *errorText = QString::asprintf("Verein ID=%d not found in Melde-Database", id);
        qDebug("Verein ID=%d not found in Melde-Database", id);
        return false;
    };
    if (row.Verein >= 1) {
        Club found;
        if (!db->getVerein(found, row.Verein, false))
            return clubMissing(row.Verein);
        club = found.Name;
        clubFederation = found.Verband;
        return true;
    }
    // A start community: the different clubs of its athletes, in athlete order.
    club.clear();
    clubFederation.clear();
    QList<int> taken;
    for (int slot = 0; slot < 6; ++slot) {
        const int id = row.athlete(slot);
        Athlete athlete;
        // The order of the tests matters: athlete.verein is looked up in taken only after
        // getAthlete has succeeded. An unknown athlete is skipped, whereas an unknown club ends
        // the function.
        if (id == 0 || !db->getAthlete(athlete, id) || taken.contains(athlete.verein))
            continue;
        taken << athlete.verein;
        Club found;
        if (!db->getVerein(found, athlete.verein, false))
            return clubMissing(athlete.verein);
        if (!club.isEmpty())
            club += QStringLiteral(" / ");
        club += found.Name;
        // A first club with an empty Verband leaves the federation open for the next club.
        if (clubFederation.isEmpty())
            clubFederation = found.Verband;
    }
    return true;
}
