#include "sheetclubtext.h"

#include "addressdb.h"
#include "starter_t.h"

#include <QDebug>

bool sheetClubText(AddressDB *db, const Starter_t &row, QString &club, QString *federation)
{
    if (!db) {
        qDebug() << "no Melde-Database";
        return false;
    }
    if (row.Verein >= 1) {
        Club found;
        if (!db->getVerein(found, row.Verein, false)) {
            qDebug("Verein ID=%d not found in Melde-Database", row.Verein);
            return false;
        }
        club = found.Name;
        return true;
    }
    club.clear();
    QList<int> seen;
    for (int place = 0; place < 6; ++place) {
        Athlete person;
        const int id = row.athlete(place);
        if (id == 0 || !db->getAthlete(person, id) || seen.contains(person.verein))
            continue;
        Club found;
        if (!db->getVerein(found, person.verein, false))
            continue;
        seen << person.verein;
        const bool first = seen.size() == 1;
        if (first && federation)
            *federation = found.Verband;
        club += (first ? QString() : QStringLiteral(" / ")) + found.Name;
    }
    return true;
}
