/*
 * Builds everything the program shows or checks about a team from its stored record: members,
 * names, clubs, nations, pictures, language, validity and possible age classes. Setting a record
 * through setTeam drops what was derived from the previous one; the members are then read from the
 * database on first use and kept, and the member queries go through getAthletes to reach them. Age
 * classes are worked out per date from the regular members and then checked against the
 * substitutes. When many teams are built in a row, they can share a lookup that reads persons,
 * clubs and teams once and remembers rule book answers.
 */
#include "acteam.h"

#include "accompetitordata.h"
#include "addressdb.h"
#include "club.h"
#include "languageregistry.h"
#include "acteamdata.h"
#include "federations.h"
#include "nations.h"
#include "quonprops.h"
#include "reglementdb.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegExp>

namespace {

// The context must match the one under which the texts are listed in the translation files,
// otherwise the source text appears.
QString teamsText(const char *source)
{
    return QCoreApplication::translate("Teams", source);
}

// Appends each text once, in order of first appearance (exact comparison).
void appendDistinct(QStringList &list, const QString &text)
{
    if (!list.contains(text, Qt::CaseSensitive))
        list << text;
}

QString debugText(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// ---------------------------------------------------------------------------
// The lookup of one list build

ACTeamLookup::ACTeamLookup(AddressDB *registrationDb, ReglementDB *ruleBook)
    : db(registrationDb)
    , ruleBook(ruleBook)
{
    // Without a database the tables stay empty, and getExpandedAthlete tests for this itself.
    if (!db)
        return;
    QuonDBList<Athlete> personRows;
    // The result of each bulk read is kept: after a failed one the getters go back to single-row
    // reads instead of reporting the rows as missing.
    personsRead = Athlete::getAthletes(db, personRows, nullptr, 0, 0);
    for (const Athlete &person : qAsConst(personRows))
        persons.insert(person.id, person);
    QuonDBList<Club> clubRows;
    clubsRead = db->getVereineNoLogo(clubRows);
    for (const Club &club : qAsConst(clubRows))
        clubs.insert(club.ID, club);
    QuonDBList<ACTeamData> teamRows;
    teamsRead = ACTeamData::getTeams(db, teamRows, nullptr);
    for (const ACTeamData &row : qAsConst(teamRows))
        teams.insert(row.ID, row);
}

// Mirrors the single-row read with the tables in memory. False can mean two things: the person is
// unknown and expanded is untouched, or the person was filled in but has no known club. Callers
// tell them apart by the id.
bool ACTeamLookup::getExpandedAthlete(ExpandedAthlete &expanded, int id) const
{
    // Ids below 1 and unread tables take the single-row reads.
    if (!db)
        return false;
    if (id < 1 || !personsRead || !clubsRead)
        return db->getExpandedAthlete(expanded, id);
    const auto person = persons.constFind(id);
    if (person == persons.constEnd())
        return false;
    // Assigns just the Athlete part; the two club fields of the expanded record are set separately
    // below, and emptied when no club is found.
    static_cast<Athlete &>(expanded) = person.value();
    const auto club = expanded.verein != 0 ? clubs.constFind(expanded.verein) : clubs.constEnd();
    const bool found = club != clubs.constEnd();
    expanded.vereinName = found ? club->Name : QString();
    expanded.verband = found ? club->Verband : QString();
    return found;
}

// An id below 1 or without a row clears the record and returns false, so no data of an earlier
// team stays in it.
bool ACTeamLookup::getTeam(ACTeamData &team, int id) const
{
    if (!teamsRead)
        return ACTeamData::getTeam(db, team, id);
    const auto row = id > 0 ? teams.constFind(id) : teams.constEnd();
    if (row == teams.constEnd()) {
        team.clear();
        return false;
    }
    team = row.value();
    return true;
}

// Asks the rule book once per discipline and keeps the answer, an empty one included, as long as
// the lookup lives.
QString ACTeamLookup::getDisziplinName(int discipline)
{
    if (!ruleBook)
        return QString();
    auto known = disciplineNames.find(discipline);
    if (known == disciplineNames.end())
        known = disciplineNames.insert(discipline, ruleBook->getDisziplinName(discipline));
    return known.value();
}

// Hands out a copy of the kept rows. This matters because computeAgeClasses removes rows and
// counts down their quotas; working on the kept rows would spoil them for the next team.
void ACTeamLookup::getAgeClassList(QList<AltersklasseRow> &list, int discipline)
{
    list.clear();
    if (!ruleBook)
        return;
    auto known = ageClasses.find(discipline);
    if (known == ageClasses.end()) {
        QList<AltersklasseRow> rows;
        ruleBook->getAgeClassList(rows, discipline, 0);
        known = ageClasses.insert(discipline, rows);
    }
    list = known.value();
}

void ACTeamLookup::getUebungen(QList<Uebung> &list, int discipline, const QString &language)
{
    list.clear();
    if (!ruleBook)
        return;
    // The lists are kept for one language at a time. A change drops them all, since they are
    // stored by discipline alone.
    if (language != exerciseLanguage) {
        exercises.clear();
        exerciseLanguage = language;
    }
    const auto known = exercises.constFind(discipline);
    if (known != exercises.constEnd()) {
        list = known.value();
        return;
    }
    UebungFilter filter;
    filter.disci = discipline;
    // A failed read is not kept: the next sheet asks again.
    if (ruleBook->getUebungen(list, &filter))
        exercises.insert(discipline, list);
}

// ---------------------------------------------------------------------------
// The team

ACTeam::ACTeam(AddressDB *registrationDb, ReglementDB *ruleBook, int teamId)
    : athleteDb(registrationDb)
    , cacheTeam(&team)
    , registrationDb(registrationDb)
    , ruleBook(ruleBook)
{
    loadTeam(teamId);
}

ACTeam::ACTeam(AddressDB *registrationDb, ReglementDB *ruleBook, const ACTeamData &data)
    : athleteDb(registrationDb)
    , cacheTeam(&team)
    , registrationDb(registrationDb)
    , ruleBook(ruleBook)
{
    setTeam(data);
}

ACTeam::ACTeam(AddressDB *registrationDb, ReglementDB *ruleBook, const ACCompetitorData &registration,
               ACTeamLookup *lookup)
    : athleteDb(registrationDb)
    , cacheTeam(&team)
    , registrationDb(registrationDb)
    , ruleBook(ruleBook)
    , lookup(lookup)
{
    // Needs the lookup set already, because reading the stored team goes through it; the
    // initialiser list has done so by now.
    setCompetitor(registration);
}

// Without a lookup the database pointer is used unchecked, so callers test it first, as
// updateCache does.
bool ACTeam::readAthlete(ExpandedAthlete &athlete, int id) const
{
    return lookup ? lookup->getExpandedAthlete(athlete, id) : athleteDb->getExpandedAthlete(athlete, id);
}

bool ACTeam::readTeam(ACTeamData &stored, int id) const
{
    return lookup ? lookup->getTeam(stored, id) : ACTeamData::getTeam(registrationDb, stored, id);
}

// Replaces the record and drops all that was derived from it. The cache has to be cleared here
// because updateCache compares just the team id and would miss changed members under the same id.
// Returns the result of validating the new record.
bool ACTeam::setTeam(const ACTeamData &data)
{
    athleteCache.clear();
    loadErrors.clear();
    // loadTeam passes the member itself, for which no copy is needed.
    if (&data != &team)
        team = data;
    ageClassRows.clear();
    ageClassText.clear();
    validationText.clear();
    // A null date differs from each valid one, so the next age class query computes afresh.
    ageClassDate = QDate();
    return team.validate();
}

void ACTeam::loadTeam(int id)
{
    // An unknown id leaves the record as it was.
    ACTeamData stored;
    // Reads into a separate record, so a failed read cannot damage the current one. The call after
    // it runs in both cases, to reset the caches and validate.
    if (registrationDb && ACTeamData::getTeam(registrationDb, stored, id))
        team = stored;
    setTeam(team);
}

// Takes the team as registered and compares it with the stored team of the same id. Members found
// just in the registration are logged and stay; members found just in the stored team are added as
// substitutes. With 11, 12 registered and 11, 12, 13 stored, 13 becomes a substitute. The stored
// name replaces the registered one.
bool ACTeam::setCompetitor(const ACCompetitorData &registration)
{
    const bool result = setTeam(registration.team);
    ACTeamData stored;
    if (team.ID > 0 && registrationDb && readTeam(stored, team.ID)) {
        QList<int> storedIds = stored.athletes + stored.substitutes;
        const QList<int> ownIds = team.athletes + team.substitutes;
        for (int id : ownIds) {
            if (id <= 0)
                continue;
            const int index = storedIds.indexOf(id);
            if (index >= 0) {
                // Removes one occurrence per match, so an id entered twice needs two stored
                // entries to count as equal. What is left at the end is missing from the
                // registration.
                storedIds.removeAt(index);
                continue;
            }
            qDebug("ACTeam (ACCompetitorData) ERROR:  Athletes differ team=%d athlete %d not in team", team.ID, id);
            qDebug() << "team from DB:";
            stored.dump();
            qDebug() << "team:";
            team.dump();
        }
        if (!storedIds.isEmpty()) {
            qDebug().noquote() << QStringLiteral("ACTeam (ACCompetitorData) Athletes differ team=%1 substitutes %2")
                                      .arg(team.ID)
                                      .arg(debugText(storedIds));
            // The athlete cache is still empty here, as nothing has asked for members since
            // setTeam, so the first load includes these additions.
            for (int id : qAsConst(storedIds))
                team.addSubstitute(id);
        }
        team.setName(stored.Name);
    }
    if (team.Name.isEmpty())
        team.setName(registration.WbName);
    // The validation result dates from before the substitutes and the name were added; checkTeam
    // validates again.
    return result;
}

// ---------------------------------------------------------------------------
// Athletes

void ACTeam::updateCache()
{
    // Loaded members are reused while the team id stays the same. An empty cache is read again on
    // each call, also when no member could be found.
    if (cacheTeam->ID == cachedTeamId && !athleteCache.isEmpty())
        return;
    cachedTeamId = cacheTeam->ID;
    athleteCache.clear();
    loadErrors.clear();
    const QList<int> ids = cacheTeam->athletes + cacheTeam->substitutes;
    // Positions count from 1 through the regular members and on into the substitutes. Empty places
    // are skipped without a message but still counted: with ids 11, 0, 12 and 12 unknown, the text
    // names number 3.
    for (int position = 1; position <= ids.size(); ++position) {
        const int id = ids.at(position - 1);
        if (id <= 0)
            continue;
        // A fresh record per round: the id test below must not succeed on data left by the
        // previous member.
        ExpandedAthlete athlete;
        // A person whose club is missing is still known: only an unknown
        // person id counts as missing.
        const bool found = athleteDb && (readAthlete(athlete, id) || athlete.id == id);
        if (found)
            athleteCache << athlete;
        else
            loadErrors += teamsText("Sportler Nummer %1 nicht in der Datenbank!").arg(position) + QLatin1Char('\n');
    }
}

// The pointer leads into the cache and holds only until the cache is next cleared or refilled.
// Null means that the id was not found when loading.
const ExpandedAthlete *ACTeam::cached(int id) const
{
    for (const ExpandedAthlete &athlete : athleteCache) {
        if (athlete.id == id)
            return &athlete;
    }
    return nullptr;
}

// Gives the raw ids, including empty places and repeated ones. An unknown kind gives an empty
// list.
QList<int> ACTeam::getAthleteIds(int kind) const
{
    switch (kind) {
    case Regular:
        return team.athletes;
    case Substitutes:
        return team.substitutes;
    case All:
        return team.athletes + team.substitutes;
    default:
        return QList<int>();
    }
}

// Fills the list in the order of the ids after making sure that the cache is current. Members that
// could not be loaded are left out, so the list can be shorter than the team; an id entered twice
// appears twice, which checkTeam relies on. Upper case is applied to the copy, not to the cache.
void ACTeam::getAthletes(QuonDBList<ExpandedAthlete> &out, int kind, bool upperCaseLastName)
{
    out.clear();
    updateCache();
    for (int id : getAthleteIds(kind)) {
        const ExpandedAthlete *athlete = cached(id);
        if (!athlete)
            continue;
        out << *athlete;
        if (upperCaseLastName)
            out.last().setNachname(athlete->nachname.toUpper());
    }
}

// Converting to Athlete cuts off the club name and federation of the expanded record.
QuonDBList<Athlete> ACTeam::getAthleteList(int kind)
{
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    QuonDBList<Athlete> out;
    for (const ExpandedAthlete &athlete : qAsConst(athletes))
        out << Athlete(athlete);
    return out;
}

QStringList ACTeam::getAthleteNames(int kind)
{
    QStringList names;
    QuonDBList<ExpandedAthlete> athletes;
    if (kind != All) {
        getAthletes(athletes, kind);
        for (const ExpandedAthlete &athlete : qAsConst(athletes))
            names << athlete.displayName();
        return names;
    }
    // For the whole team, the regular names come first and the substitutes follow in brackets.
    names = getAthleteNames(Regular);
    getAthletes(athletes, Substitutes);
    for (const ExpandedAthlete &athlete : qAsConst(athletes))
        names << QStringLiteral("( ") + athlete.displayName() + QStringLiteral(" )");
    return names;
}

QList<int> ACTeam::getAges(int kind, const QDate &date)
{
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    QList<int> ages;
    for (const ExpandedAthlete &athlete : qAsConst(athletes))
        ages << athlete.age(date);
    return ages;
}

// Distinct club ids in order of first appearance. A member without a club contributes the id 0,
// which counts like another club.
QList<int> ACTeam::getVereinIds(int kind)
{
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    QList<int> ids;
    for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
        if (!ids.contains(athlete.verein))
            ids << athlete.verein;
    }
    return ids;
}

bool ACTeam::isStartgemeinschaft()
{
    return getVereinIds(All).size() > 1;
}

// Returns the common gender of the members, 3 when they differ (1 and 2, for example) and 0 when
// there are none.
int ACTeam::getGeschlecht(int kind)
{
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    int gender = 0;
    for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
        if (gender != 0 && gender != athlete.gender)
            return 3;
        gender = athlete.gender;
    }
    return gender;
}

// Distinct by club id and not by name, so two clubs of the same name both appear and the entries
// match those of getVereinIds.
QStringList ACTeam::getClubNames(int kind)
{
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    QList<int> ids;
    QStringList names;
    for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
        if (ids.contains(athlete.verein))
            continue;
        ids << athlete.verein;
        names << athlete.vereinName;
    }
    return names;
}

// Collects one text field of the members, chosen by member pointer. An empty text counts as a
// value: one member without a federation makes the list longer than one, and getImage then finds
// no common federation.
QStringList ACTeam::distinctTexts(int kind, QString ExpandedAthlete::*field)
{
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    QStringList texts;
    for (const ExpandedAthlete &athlete : qAsConst(athletes))
        appendDistinct(texts, athlete.*field);
    return texts;
}

QStringList ACTeam::getFederations(int kind)
{
    return distinctTexts(kind, &ExpandedAthlete::verband);
}

QStringList ACTeam::getNations(int kind)
{
    return distinctTexts(kind, &ExpandedAthlete::nation);
}

// ---------------------------------------------------------------------------
// Texts and pictures

QString ACTeam::getText(int textKind)
{
    const QString separator = QStringLiteral(" / ");
    switch (textKind) {
    case 1:
        return getNations(All).join(separator);
    case 2: {
        const QStringList nations = getNations(All);
        // The long name is looked up for a single common nation; several are listed by their
        // codes.
        if (nations.size() != 1)
            return nations.join(separator);
        // An empty code would select the table's first row.
        if (nations.first().isEmpty() || !athleteDb)
            return QString();
        return Nations::byCode(athleteDb, nations.first()).longName;
    }
    case 3:
        return getClubNames(All).join(separator);
    case 4:
        return getFederations(All).join(separator);
    default:
        return team.Name;
    }
}

// Gives a picture only if the whole team, substitutes included, shares one club, federation or
// nation. In the other cases, and for data that QImage cannot read, the image is null, so callers
// have to test it.
QImage ACTeam::getImage(int imageKind)
{
    if (!athleteDb)
        return QImage();
    switch (imageKind) {
    case 1: {
        const QList<int> clubs = getVereinIds(All);
        Club club;
        if (clubs.size() != 1 || !athleteDb->getVerein(club, clubs.first(), true))
            return QImage();
        return QImage::fromData(club.logo.data);
    }
    case 2: {
        const QStringList federations = getFederations(All);
        if (federations.size() != 1 || federations.first().isEmpty())
            return QImage();
        return QImage::fromData(Federations::byCode(athleteDb, federations.first()).icon);
    }
    case 3: {
        const QStringList nations = getNations(All);
        if (nations.size() != 1 || nations.first().isEmpty())
            return QImage();
        return QImage::fromData(Nations::byCode(athleteDb, nations.first()).icon);
    }
    default:
        return QImage();
    }
}

// Finds the language the members have in common. The language entered for a member is matched by
// name; if none is entered, the nation decides. The first member who differs from the language
// found so far ends the search with an empty result.
LanguageInfo ACTeam::getPreferredLanguage(int kind)
{
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    const QList<LanguageInfo> languages = languageList(true);
    LanguageInfo result;
    for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
        LanguageInfo candidate;
        if (!athlete.language.isEmpty()) {
            for (const LanguageInfo &language : languages) {
                if (language.name == athlete.language) {
                    candidate = language;
                    break;
                }
            }
        } else {
            candidate = languageForNation(athlete.nation);
        }
        // As long as no code has been found, the next member's language simply takes over.
        if (result.code.isEmpty()) {
            result = candidate;
        } else if (candidate.code != result.code) {
            qDebug() << "preferredLanguage differ" << candidate.name << result.name;
            return LanguageInfo();
        }
    }
    return result;
}

QString ACTeam::getDisziplinName() const
{
    if (!ruleBook)
        return QString();
    return lookup ? lookup->getDisziplinName(team.Diszi) : ruleBook->getDisziplinName(team.Diszi);
}

// Discipline 1 is named after its athlete, discipline 2 after both athletes, the others after
// their clubs and team number. hasNumber is written just for the last group, so callers have to
// initialise it.
QString ACTeam::getName(bool pairFirstNames, bool *hasNumber)
{
    QuonDBList<ExpandedAthlete> athletes;
    if (team.Diszi == 1) {
        getAthletes(athletes, Regular);
        return athletes.isEmpty() ? QString() : athletes.first().displayName();
    }
    if (team.Diszi == 2) {
        getAthletes(athletes, Regular);
        // Members that could not be loaded are missing from the list, so a pair with one unknown
        // person gets an empty name.
        if (athletes.size() != 2)
            return QString();
        const ExpandedAthlete &first = athletes.at(0);
        const ExpandedAthlete &second = athletes.at(1);
        // A shared surname is written once: "Surname, A + B" or "A + B Surname", depending on the
        // configured name format.
        if (pairFirstNames && first.nachname == second.nachname) {
            if (QuonProps::getNameFormat())
                return first.nachname + QStringLiteral(", ") + first.vorname + QStringLiteral(" + ") + second.vorname;
            return first.vorname + QStringLiteral(" + ") + second.vorname + QLatin1Char(' ') + first.nachname;
        }
        // Sorting the surnames gives the pair the same name whichever athlete was entered first.
        QStringList lastNames{first.nachname, second.nachname};
        if (lastNames.at(1) < lastNames.at(0))
            lastNames.swapItemsAt(0, 1);
        return lastNames.join(QStringLiteral(" / "));
    }

    if (hasNumber)
        *hasNumber = false;
    QString name = isStartgemeinschaft() ? QStringLiteral("SG: ") : QString();
    // Digits in club names, such as founding years, are dropped, so a number in the finished name
    // can only be the team number added below.
    name += getClubNames(All).join(QStringLiteral(" / ")).remove(QRegExp(QStringLiteral("[1234567890]")));
    // The team number: a number or a Roman numeral after a blank, followed by
    // a blank or the end of the name.
    QRegExp number(QStringLiteral(" (\\d+|[XIV]+|[xiv]+)(?= |$)"));
    // The first match in the team name decides, and it counts with at most two characters: 2, 12
    // or IV are taken, a year such as 1890 is not.
    if (number.indexIn(team.Name) >= 0 && number.cap(1).size() <= 2) {
        name += QLatin1Char(' ') + number.cap(1);
        if (hasNumber)
            *hasNumber = true;
        qDebug("hasNumber set to %d", 1);
    }
    return name;
}

// ---------------------------------------------------------------------------
// Checks

void ACTeam::checkTeam(int kind)
{
    // Refreshes the flags that the tests below read, since the team may have changed since
    // setTeam.
    team.validate();
    validationText.clear();
    bool membersWrong = false;
    // A wrong list of members is reported just for the kind asked about; the name and discipline
    // tests further down apply to each kind.
    if ((kind == Regular || kind == All) && (team.flags & 0x01)) {
        validationText += teamsText("Stammsportler sind fehlerhaft") + QLatin1Char('\n');
        membersWrong = true;
    }
    if ((kind == Substitutes || kind == All) && (team.flags & 0x10)) {
        validationText += teamsText("Ersatzsportler sind fehlerhaft") + QLatin1Char('\n');
        membersWrong = true;
    }
    if (membersWrong) {
        QuonDBList<ExpandedAthlete> athletes;
        getAthletes(athletes, kind);
        for (int i = 0; i < athletes.size(); ++i) {
            for (int j = i + 1; j < athletes.size(); ++j) {
                if (athletes.at(j).id == athletes.at(i).id) {
                    validationText += athletes.at(i).displayName() + QStringLiteral("   --- ")
                                      + teamsText("mehrfach enthalten") + QLatin1Char('\n');
                    // One message per entry that has a later twin: an id entered three times gives
                    // two messages.
                    break;
                }
            }
        }
    }
    if (team.flags & 0x02)
        validationText += teamsText("Das Team MUSS einen Namen haben") + QLatin1Char('\n');
    if (team.flags & 0x08)
        validationText += teamsText("Keine/ungültige Disziplin") + QLatin1Char('\n');
    // Loads the members if no step above has done so, because the load errors arise there. They
    // cover the whole team, whatever kind was asked for.
    updateCache();
    validationText += loadErrors;
}

// ---------------------------------------------------------------------------
// Age classes

int ACTeam::ageOn(const Person &person, const QDate &date)
{
    // Counts calendar years, not birthdays: someone born in December 2010 is 14 on any day of
    // 2024. Without a valid birth date the year itself is returned, say 2024, which
    // computeAgeClasses reports as a wrong age.
    return date.year() - (person.birthDate.isValid() ? person.birthDate.year() : 0);
}

namespace {

bool inRange(int age, int minAge, int maxAge)
{
    return minAge <= age && age <= maxAge;
}

// Counts the age down on the first quota of its range that still admits it.
// Exhausted quotas stay negative and are passed over.
bool takeQuota(AltersklasseRow &row, int age)
{
    // With a count of 1, the first matching age lowers it to 0 and is admitted; the second lowers
    // it to -1 and moves on to the next quota whose range fits.
    for (AgeQuota &quota : row.quotas) {
        if (!inRange(age, quota.minAge, quota.maxAge))
            continue;
        if (--quota.count >= 0)
            return true;
    }
    return false;
}

} // namespace

// Works out the age classes open to the team on a date. Each regular member removes the classes
// that admit the age neither by range nor by quota; what remains is tested against the substitutes
// and stored. If it returns early, the stored rows stay empty, which callers read as no class.
void ACTeam::computeAgeClasses(const QDate &date)
{
    ageClassRows.clear();
    ageClassText.clear();
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, Regular);
    QList<int> ages;
    for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
        const int age = ageOn(athlete, date);
        ages << age;
        // Only a note: the age still takes part in the selection below.
        if (age < 3 || age > 70)
            ageClassText += athlete.displayName() + QStringLiteral("   --- ")
                            + teamsText("kein/falscher Jahrgang (Alter=%1)").arg(age) + QLatin1Char('\n');
    }
    if (!ruleBook) {
        ageClassText += teamsText("no Reglement-Database") + QLatin1Char('\n');
        return;
    }

    QList<AltersklasseRow> candidates;
    if (lookup)
        lookup->getAgeClassList(candidates, team.Diszi);
    else
        ruleBook->getAgeClassList(candidates, team.Diszi, 0);
    for (int age : qAsConst(ages)) {
        // Runs backwards so that removing a row does not shift those still to be visited. Quotas
        // count across members: a class with one place for an older athlete drops out at the
        // second one.
        for (int i = candidates.size() - 1; i >= 0; --i) {
            AltersklasseRow &row = candidates[i];
            if (!inRange(age, row.minAge, row.maxAge) && !takeQuota(row, age))
                candidates.removeAt(i);
        }
    }
    if (candidates.isEmpty()) {
        ageClassText += teamsText("Keine gemeinsame Altersklasse") + QLatin1Char('\n');
        return;
    }

    // The substitutes must fit the remaining classes; they remove none.
    substituteMismatch = false;
    bool everyRowFits = true;
    getAthletes(athletes, Substitutes);
    // Counts the classes each substitute fits, using the quota places the regular members have
    // left. With three classes left and a substitute within the range of two, fits is 2 and the
    // note on combinations follows, but no class is removed.
    for (const ExpandedAthlete &substitute : qAsConst(athletes)) {
        const int age = ageOn(substitute, date);
        int fits = 0;
        bool misfit = true;
        for (AltersklasseRow &row : candidates) {
            if (inRange(age, row.minAge, row.maxAge)) {
                ++fits;
                misfit = false;
                continue;
            }
            // A quota place is used up only while no class has accepted the substitute yet.
            if (fits != 0)
                continue;
            for (AgeQuota &quota : row.quotas) {
                if (!inRange(age, quota.minAge, quota.maxAge))
                    continue;
                // An age within a quota range is no misfit even when the places are used up; it
                // still leaves the count of fitting classes short.
                misfit = false;
                if (--quota.count >= 0) {
                    fits = 1;
                    break;
                }
            }
        }
        if (fits != candidates.size())
            everyRowFits = false;
        if (misfit) {
            substituteMismatch = true;
            ageClassText += teamsText("Ersatz") + QStringLiteral(": ") + substitute.displayName()
                            + QStringLiteral("   --- ") + teamsText("Keine gemeinsame Altersklasse") + QLatin1Char('\n');
        }
    }
    if (!everyRowFits)
        ageClassText += teamsText("nicht alle Kombinationen/Altersklassen mit Ersatzsportler möglich") + QLatin1Char('\n');
    // The stored rows carry the counted-down quotas and cannot serve as a starting point for
    // another calculation.
    ageClassRows = candidates;
}

// Returns the possible classes for a date, today if the date is invalid. The result is kept for
// the last date asked, so alternating dates compute anew each time. For the whole team the list is
// empty as soon as one substitute fits no class.
void ACTeam::getAgeClassCombinations(QList<AltersklasseRow> &out, QDate date, int kind)
{
    out.clear();
    if (!date.isValid())
        date = QDate::currentDate();
    if (date != ageClassDate) {
        computeAgeClasses(date);
        ageClassDate = date;
    }
    if (kind == All && substituteMismatch)
        return;
    out = ageClassRows;
}

// Prefers the class entered for the team if it is among the possible ones, otherwise takes the
// first possible one. 0 means that there is none.
int ACTeam::getAgeClass(const QDate &date, int kind)
{
    QList<AltersklasseRow> rows;
    getAgeClassCombinations(rows, date, kind);
    if (rows.isEmpty())
        return 0;
    for (const AltersklasseRow &row : qAsConst(rows)) {
        if (row.ak == team.ak)
            return team.ak;
    }
    return rows.first().ak;
}

// Only 2 selects the female name; each other value, a mixed team included, gets the male one.
QString ACTeam::nameByGender(const AltersklasseRow &row) const
{
    return team.m_w == 2 ? row.nameFemale : row.nameMale;
}

QString ACTeam::getAgeClassName(const QDate &date, int kind)
{
    // Has to come before the loop, because this call fills the stored rows for the date. It can
    // return 0 while rows exist, when a substitute does not fit; the test for 0 then keeps the
    // name empty.
    const int ak = getAgeClass(date, kind);
    for (const AltersklasseRow &row : qAsConst(ageClassRows)) {
        if (ak != 0 && row.ak == ak)
            return nameByGender(row);
    }
    return QString();
}

void ACTeam::getAgeClassEntries(QList<QuonDBString> &out, const QDate &date, int kind)
{
    QList<AltersklasseRow> rows;
    getAgeClassCombinations(rows, date, kind);
    out.clear();
    for (const AltersklasseRow &row : qAsConst(rows))
        out << QuonDBString(nameByGender(row), row.ak);
}

// Looks at the upper limit of the class alone. A member admitted through a quota for older
// athletes therefore counts as older.
bool ACTeam::hasOlderAthlete(const AltersklasseRow &row, QDate date, int kind)
{
    if (!date.isValid())
        date = QDate::currentDate();
    QuonDBList<ExpandedAthlete> athletes;
    getAthletes(athletes, kind);
    for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
        if (ageOn(athlete, date) > row.maxAge)
            return true;
    }
    return false;
}

// Valid means no message from checkTeam and at least one possible age class. Notes from the age
// class calculation, such as an unusual age, do not count by themselves. With kind All the
// substitutes have to fit as well.
bool ACTeam::isValid(const QDate &date, int kind)
{
    checkTeam(kind);
    QList<AltersklasseRow> rows;
    getAgeClassCombinations(rows, date, kind);
    return validationText.isEmpty() && !rows.isEmpty();
}
