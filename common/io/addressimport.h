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
    // Positions in a list by what the same records always share (a club's
    // name key; an athlete's club, birth year and name keys but for case),
    // so that a look-up compares only those. Follows the list as it grows;
    // starts again when the list was emptied.
    struct Positions
    {
        QHash<QString, QList<int>> byKey;
        int count = 0;
    };
    // The positions in list of the records with record's key, once index
    // follows list.
    template <class T, class KeyOf>
    static QList<int> positions(Positions &index, const QList<T> &list, const T &record, KeyOf keyOf);

    // The position of the collected club with the same name key, else -1.
    int sameClubPosition(const Club &club);

    Positions m_clubPositions;
    Positions m_athletePositions;
};
