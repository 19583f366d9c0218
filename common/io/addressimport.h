#pragma once

#include "athlete.h"
#include "club.h"
#include "quondblist.h"

#include <QHash>
#include <QObject>
#include <QString>

// The reading side of an address import: a reader collects the clubs (with
// their contact persons) and the persons of its source, never touching a
// database. Records without an id of their source get temporary negative ids
// (minus the list length after the append), by which the lists refer to one
// another until an import engine maps them onto database ids.
class AddressImport : public QObject
{
    Q_OBJECT

public:
    explicit AddressImport(const QString &fileName);
    ~AddressImport() override;

    // Clears both lists and reads the clubs, then the persons.
    virtual bool import();
    virtual bool ImportVereine() = 0;
    virtual bool ImportSportler() = 0;

    // The id of the collected club with the same name key, else 0.
    int findClub(const Club &club);
    // The id of the collected person of the same club with the same birth
    // year and names, else 0.
    int findAthlete(const Athlete &athlete);
    // Append a club or person, or merge it into the one already collected;
    // always true.
    bool addClub(const Club &club);
    bool addAthlete(const Athlete &athlete);

    // The reader's error or notice text (rich text).
    QString message;
    QString fileName;
    // Set by the reader of received score sheets: no summary box then.
    bool networkImport = false;
    QuonDBList<Club> clubs;
    QuonDBList<Athlete> athletes;

private:
    // Positions in athletes by what the same athlete always shares (club,
    // birth year, the name keys but for case), so that a look-up
    // compares only those. Follows the list as addAthlete grows it; starts
    // again when the list was emptied.
    QHash<QString, QList<int>> m_athletePositions;
    int m_positioned = 0;
};
