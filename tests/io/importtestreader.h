/*
 * Feeds the import code with records held in memory instead of a parsed file. A test fills the
 * source lists and flags, then starts the import; each Import step passes its list to the base
 * class's collecting methods and returns the flag set for it. Two builders make short club and
 * athlete records.
 */
#pragma once

#include "meldeimporter.h"

// A reader for the import tests: it delivers the records it was given, as a
// file reader would, with the results and rule-book year the test chooses.
class ImportTestReader : public MeldeImporter
{
public:
    ImportTestReader() : MeldeImporter(QStringLiteral("test.xml")) {}

    bool ImportVereine() override
    {
        // What addClub returns is dropped, as in the two steps below, so a step told to fail has
        // still collected its records.
        for (const Club &club : qAsConst(sourceClubs))
            addClub(club);
        return clubsResult;
    }
    bool ImportSportler() override
    {
        for (const Athlete &athlete : qAsConst(sourceAthletes))
            addAthlete(athlete);
        return athletesResult;
    }
    bool ImportStarter() override
    {
        for (const ACCompetitorData &registration : qAsConst(sourceStarters))
            mergeCompetitor(registration);
        return startersResult;
    }
    int getReglementYear() override { return year; }

    QList<Club> sourceClubs;
    QList<Athlete> sourceAthletes;
    QList<ACCompetitorData> sourceStarters;
    bool clubsResult = true;
    bool athletesResult = true;
    bool startersResult = true;
    int year = 2026;
};

// With id 0 the reader numbers the club itself, from -1 downwards.
inline Club makeClub(const QString &name, int id = 0)
{
    Club c;
    c.setName(name);
    c.ID = id;
    return c;
}

inline Athlete makeAthlete(const QString &first, const QString &last, int club, const QDate &birth, int id = 0)
{
    Athlete a;
    a.setVorname(first);
    a.setNachname(last);
    a.verein = club;
    a.birthDate = birth;
    a.gender = 1;
    a.id = id;
    a.lizense = QStringLiteral("10012345678");
    a.setNation(QStringLiteral("GER"));
    return a;
}
