#pragma once

#include "acteamdata.h"
#include "athlete.h"
#include "club.h"
#include "languageinfo.h"
#include "quondblist.h"
#include "quondbstring.h"
#include "reglementrows.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class AddressDB;
class ACCompetitorData;
class ReglementDB;

// What the teams of one list build read: the persons, the clubs (without
// logos) and the team records, each table read once when the lookup is made,
// and the rule book's discipline names, age classes and exercises, each read
// once per discipline on first use. The answers are those of the single-row
// reads at the time the lookup was made, so a lookup lives for one build (or
// the checks of an import up to the next moment the user may change data)
// only; a build after a change makes a new one. A table that could not be
// read is asked row by row as before.
class ACTeamLookup
{
public:
    ACTeamLookup(AddressDB *registrationDb, ReglementDB *ruleBook);
    ACTeamLookup(const ACTeamLookup &) = delete;
    ACTeamLookup &operator=(const ACTeamLookup &) = delete;

    // As AddressDB::getExpandedAthlete.
    bool getExpandedAthlete(ExpandedAthlete &expanded, int id) const;
    // As ACTeamData::getTeam.
    bool getTeam(ACTeamData &team, int id) const;
    // As the rule book's getDisziplinName and getAgeClassList(list, discipline, 0).
    QString getDisziplinName(int discipline);
    void getAgeClassList(QList<AltersklasseRow> &list, int discipline);
    // As the rule book's getUebungen for one discipline, in the language
    // given (the exercise texts follow the user's language).
    void getUebungen(QList<Uebung> &list, int discipline, const QString &language);

private:
    AddressDB *db;
    ReglementDB *ruleBook;
    bool personsRead = false;
    bool clubsRead = false;
    bool teamsRead = false;
    QHash<int, Athlete> persons;
    QHash<int, Club> clubs;
    QHash<int, ACTeamData> teams;
    QHash<int, QString> disciplineNames;
    QHash<int, QList<AltersklasseRow>> ageClasses;
    QString exerciseLanguage;
    QHash<int, QList<Uebung>> exercises;
};

// The athletes behind one registration (a single athlete, a pair or a team
// with substitutes): looks the team record's members up in the registration
// database and answers who rides, from which clubs, federations and nations,
// of which gender, in which language the sheet is printed, what the starter
// is called, whether the record is consistent, and which age classes of the
// rule book the members' ages admit. The registration database (in the
// programs a MeldeListeDB) and the rule book are borrowed; never copied.
class ACTeam
{
public:
    // Member kinds.
    enum { Regular = 0, Substitutes = 1, All = 2 };

    ACTeam(AddressDB *registrationDb, ReglementDB *ruleBook, int teamId);
    ACTeam(AddressDB *registrationDb, ReglementDB *ruleBook, const ACTeamData &team);
    // A lookup, when given, answers for the persons, clubs, team records and
    // rule book (shared by the teams of one list build).
    ACTeam(AddressDB *registrationDb, ReglementDB *ruleBook, const ACCompetitorData &registration,
           ACTeamLookup *lookup = nullptr);
    ACTeam(const ACTeam &) = delete;
    ACTeam &operator=(const ACTeam &) = delete;

    // The team record; each of these discards every derived list and text.
    bool setTeam(const ACTeamData &team);
    void loadTeam(int id);
    bool setCompetitor(const ACCompetitorData &registration);
    const ACTeamData &getTeam() const { return team; }
    // The lookup that answers from now on (null: row by row); what the team
    // read before is kept.
    void setLookup(ACTeamLookup *shared) { lookup = shared; }

    // Athletes.
    QList<int> getAthleteIds(int kind) const;
    void getAthletes(QuonDBList<ExpandedAthlete> &out, int kind, bool upperCaseLastName = false);
    QuonDBList<Athlete> getAthleteList(int kind);
    QStringList getAthleteNames(int kind);
    QList<int> getAges(int kind, const QDate &date);
    QList<int> getVereinIds(int kind);
    bool isStartgemeinschaft();
    int getGeschlecht(int kind);
    QStringList getClubNames(int kind);
    QStringList getFederations(int kind);
    QStringList getNations(int kind);

    // Texts and pictures.
    QString getText(int textKind);
    QImage getImage(int imageKind);
    LanguageInfo getPreferredLanguage(int kind);
    QString getDisziplinName() const;
    QString getName(bool pairFirstNames, bool *hasNumber = nullptr);

    // Checks and their texts.
    void checkTeam(int kind);
    const QString &getValidationText() const { return validationText; }
    const QString &getAgeClassText() const { return ageClassText; }
    QString getAllTexts() const { return validationText + ageClassText; }

    // Age classes admitted by the members' ages on a reference date (an
    // invalid date stands for today).
    void getAgeClassCombinations(QList<AltersklasseRow> &out, QDate date, int kind);
    int getAgeClass(const QDate &date, int kind);
    QString getAgeClassName(const QDate &date, int kind);
    void getAgeClassEntries(QList<QuonDBString> &out, const QDate &date, int kind);
    bool hasOlderAthlete(const AltersklasseRow &row, QDate date, int kind);
    bool isValid(const QDate &date, int kind);

private:
    void updateCache();
    bool readAthlete(ExpandedAthlete &athlete, int id) const;
    bool readTeam(ACTeamData &stored, int id) const;
    const ExpandedAthlete *cached(int id) const;
    // The distinct values of one text field of the athletes, in order of first appearance.
    QStringList distinctTexts(int kind, QString ExpandedAthlete::*field);
    QString nameByGender(const AltersklasseRow &row) const;
    void computeAgeClasses(const QDate &date);
    static int ageOn(const Person &person, const QDate &date);

    // The athlete cache.
    AddressDB *athleteDb;
    ACTeamData *cacheTeam;
    int cachedTeamId = 0;
    QuonDBList<ExpandedAthlete> athleteCache;
    QString loadErrors;

    AddressDB *registrationDb;
    ReglementDB *ruleBook;
    ACTeamLookup *lookup = nullptr;
    ACTeamData team;
    QList<AltersklasseRow> ageClassRows;
    QDate ageClassDate;
    QString ageClassText;
    bool substituteMismatch = false;
    QString validationText;
};
