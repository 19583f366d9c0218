#pragma once

#include "athlete.h"
#include "club.h"
#include "competition.h"
#include "nameicon.h"
#include "quondb.h"
#include "quondblist.h"
#include "quondbstring.h"

// The address database: the first level of the program databases (type
// 940829). It sets up and upgrades the tables of clubs ("vereine"), persons
// ("sportler"), judges' names ("namen") and competitions ("wettkampf"), is the
// one entry point for reading and changing them and the nation and federation
// rows, refuses removals that would leave persons without their club, and
// reports every successful change by a signal.
class AddressDB : public QuonDB
{
    Q_OBJECT

public:
    static constexpr int Magic = 940829;

    AddressDB();
    ~AddressDB() override = default;

    bool setup() override;
    // Refused (false) while persons belong to the club.
    virtual bool removeVerein(int id);
    virtual bool removeSportler(int id);
    // Merges two person ids: the smaller one of two different ids survives and
    // the larger is removed; with a 0 the other survives. Gives the survivor.
    virtual int joinSportler(int first, int second);
    virtual bool removeWettkampf(int id);
    // Adds the tables and columns an older address file lacks.
    virtual bool upgrade();

    // Judges' names.
    static QString namenSql(const QuonDBString &entry);
    int insertName(QuonDBString &entry);
    bool updateName(const QuonDBString &entry);
    bool removeName(int id);
    bool getNamen(QList<QuonDBString> &list);

    // Clubs.
    int insertVerein(Club &club);
    bool updateVerein(Club &club);
    bool getVereine(QuonDBList<Club> &list, const Club *filter = nullptr, int order = 0);
    bool getVereineNoLogo(QuonDBList<Club> &list, const Club *filter = nullptr, int order = 0);
    bool getVerein(Club &club, int id, bool withLogo = true);
    bool removeAllVereine();

    // Persons.
    int insertAthlete(Athlete &person);
    bool updateAthlete(Athlete &person);
    bool getAthletes(QuonDBList<Athlete> &list, const Athlete *filter = nullptr, int order = 0);
    bool getCommissaires(QuonDBList<Athlete> &list, const Athlete *filter = nullptr, int order = 0);
    bool getResponsibles(QuonDBList<Athlete> &list, const Athlete *filter = nullptr, int order = 0);
    bool getPersons(QuonDBList<Athlete> &list, const Athlete *filter = nullptr, int order = 0);
    bool getAthlete(Athlete &person, int id);
    // A person (id above 0) or the contact person of club -id (id below 0).
    bool getPerson(Athlete &person, int id);
    // A person with the name and federation of its club.
    bool getExpandedAthlete(ExpandedAthlete &expanded, int id);
    // "Nachname, Vorname|Clubname" of a person, the club name alone for a
    // club's contact person (negative id).
    QString portablePerson(int id);
    // The person id (or minus the club id) a portable text names on this
    // database; 0 when it is missing or ambiguous.
    int importPortablePerson(const QString &text);

    // Competitions.
    int insertCompetition(Competition &competition);
    bool updateCompetition(Competition &competition);
    bool getCompetitions(QuonDBList<Competition> &list, const Competition *filter = nullptr);
    bool getCompetition(Competition &competition, int id);

    // Nation and federation rows. A first insert into a database without the
    // row's table creates the table with its built-in rows.
    int insertNameIcon(NameIcon &row);
    bool updateNameIcon(NameIcon &row);
    bool removeNameIcon(NameIcon &row);

    // Whether the last joinSportler merged two different persons.
    bool joined = false;

signals:
    void signalNameChanged(int id);
    void signalVereinChanged(int id);
    void signalSportlerChanged(int id);
    void signalNameRemoved(int id);
    void signalVereinRemoved(int id);
    void signalSportlerRemoved(int id);
    void signalWettkampfChanged(int id);
    void signalWettkampfRemoved(int id);
    void signalNameIconChanged(NameIcon row);
    void signalNameIconRemoved(NameIcon row);

protected:
    // Why a record's update failed: the record's own status when it refused
    // the update (no id), else the database's reason for the statement.
    QString storeFailure(int recordId, int recordStatus) const;

private:
    bool personsOf(QuonDBList<Athlete> &list, const Athlete *filter, int functions, int order);
};
