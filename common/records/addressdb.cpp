/*
 * Gives access to clubs, persons, judges' names, competitions and the icon rows of nations and
 * federations in one database. The SQL of most records lies in their own classes; the methods here
 * call it, turn failures into a last error or status and emit a changed or removed signal once a
 * write has succeeded. setup() has to accept the database first: it fills an empty one, checks the
 * magic number and lets upgrade() add what an older one lacks. Person ids carry a sign convention:
 * a positive id is an athlete record, a negative one the Fachwart of the club with that id.
 */
#include "addressdb.h"

#include "federations.h"
#include "nations.h"
#include "textroutines.h"

#include <QDebug>

namespace {

const char *const namesTable = "namen";

} // namespace

AddressDB::AddressDB()
{
    m_expectedMagic = Magic;
}

bool AddressDB::setup()
{
    // Both conditions are needed to treat the database as new: one that has tables but no magic
    // number is left alone and rejected below.
    if (magic() == -1 && tables().isEmpty()) {
        qDebug() << "this is a new Database, setting up for usage ...";
        setMagic(Magic);
        const bool clubs = Club::createTable(this);
        const bool persons = Athlete::createTable(this);
        // Taking the magic number back makes the check below fail, so a half-built database is not
        // accepted as an address database.
        if (!clubs || !persons)
            setMagic(-1);
    }
    if (magic() == Magic)
        return AddressDB::upgrade();
    unlockRead(QString());
    unlockWrite(QString());
    // Set after the unlock calls, so that the wrong type is the status that remains for the
    // caller.
    setLastStatus(StatusWrongType);
    qDebug().noquote() << lastError();
    return false;
}

bool AddressDB::upgrade()
{
    // A closed or locked database is skipped and counts as success, so setup() does not reject it
    // for being locked.
    if (!isOpen() || isReadLocked() || isWriteLocked())
        return true;
    if (!hasTable(QLatin1String(namesTable))) {
        qDebug() << "ADD TABLE namen";
        if (!exec(QStringLiteral("CREATE TABLE %1 ( ID INTEGER PRIMARY KEY,NAME VARCHAR );")
                      .arg(QLatin1String(namesTable))))
            return false;
    }
    if (!hasTable(QLatin1String(Competition::tableName()))) {
        qDebug() << "ADD TABLE wettkampf";
        // A newly created table also runs through its upgrade, and a failure of either step ends
        // the whole upgrade.
        if (!Competition::createTable(*this) || !Competition::upgradeTable(*this))
            return false;
    }
    if (!Club::upgradeTable(this))
        return false;
    return Athlete::upgradeTable(this);
}

// --- judges' names -------------------------------------------------------------------------------

QString AddressDB::namenSql(const QuonDBString &entry)
{
    QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 VALUES ( ").arg(QLatin1String(namesTable));
    // Ids below 1 become NULL and get a new row id; entry 5 replaces row 5. insertName() and
    // updateName() both depend on this.
    sql += entry.id < 1 ? QStringLiteral("NULL") : QString::number(entry.id);
    sql += QStringLiteral(", \"") + sqlSafe(entry.text) + QStringLiteral("\" );");
    return sql;
}

int AddressDB::insertName(QuonDBString &entry)
{
    // Clearing the id makes namenSql() ask for a new row. On failure the entry keeps -1 and no
    // signal is sent.
    entry.id = 0;
    entry.id = execInsert(namenSql(entry));
    if (entry.id != -1)
        emit signalNameChanged(entry.id);
    return entry.id;
}

bool AddressDB::updateName(const QuonDBString &entry)
{
    // An id below 1 would turn the update into an insert, so it is refused before any SQL is
    // built.
    if (entry.id < 1) {
        setLastError(QStringLiteral("updateName(): ") + statusText(StatusInvalidIndex));
        return false;
    }
    if (!exec(namenSql(entry)))
        return false;
    emit signalNameChanged(entry.id);
    return true;
}

bool AddressDB::removeName(int id)
{
    if (!exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2;").arg(QLatin1String(namesTable)).arg(id)))
        return false;
    emit signalNameRemoved(id);
    return true;
}

bool AddressDB::getNamen(QList<QuonDBString> &list)
{
    // Emptied before the query, so the caller does not keep old names when reading fails.
    list.clear();
    QuonDBResult result;
    if (!select(QStringLiteral("SELECT ID, NAME FROM %1  ORDER BY NAME;").arg(QLatin1String(namesTable)),
                result)) {
        qDebug().noquote() << "getNamen failed: " + lastError();
        return false;
    }
    for (const QStringList &row : result.rows) {
        QuonDBString entry;
        entry.id = textToInt(row.value(0));
        entry.setText(row.value(1));
        list.append(entry);
    }
    return true;
}

// --- clubs ---------------------------------------------------------------------------------------

QString AddressDB::storeFailure(int recordId, int recordStatus) const
{
    // A record without a valid id is explained by its own status, since the database may hold no
    // error for it; with a valid id the database's last error gives the reason.
    return recordId > 0 ? lastError() : statusText(recordStatus);
}

int AddressDB::insertVerein(Club &club)
{
    // The outcome is read from club.ID, which is -1 after a failed insert.
    club.insert(this);
    if (club.ID != -1)
        emit signalVereinChanged(club.ID);
    return club.ID;
}

bool AddressDB::updateVerein(Club &club)
{
    if (!club.update(this)) {
        setLastError(QStringLiteral("updateVerein(): ") + storeFailure(club.ID, club.status));
        return false;
    }
    emit signalVereinChanged(club.ID);
    return true;
}

bool AddressDB::getVereine(QuonDBList<Club> &list, const Club *filter, int order)
{
    return Club::getClubs(this, list, filter, order, true);
}

bool AddressDB::getVereineNoLogo(QuonDBList<Club> &list, const Club *filter, int order)
{
    return Club::getClubs(this, list, filter, order, false);
}

bool AddressDB::getVerein(Club &club, int id, bool withLogo)
{
    return Club::getClub(this, club, id, withLogo);
}

bool AddressDB::removeVerein(int id)
{
    if (id == 0) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    // The filter finds persons of any function who belong to this club. A club that still has
    // members is kept, because their records refer to it by id.
    Athlete filter;
    filter.verein = id;
    QuonDBList<Athlete> members;
    Athlete::getAthletes(this, members, &filter, 0, 0);
    if (!members.isEmpty()) {
        setLastError(tr("Dem Verein sind noch Sportler zugeordnet!"));
        return false;
    }
    if (!Club::remove(this, id))
        return false;
    emit signalVereinRemoved(id);
    return true;
}

bool AddressDB::removeAllVereine()
{
    // With no filter, a single person anywhere in the database blocks the removal, whichever club
    // that person belongs to.
    QuonDBList<Athlete> persons;
    Athlete::getAthletes(this, persons, nullptr, 0, 0);
    if (!persons.isEmpty()) {
        setLastError(tr("Dem Verein sind noch Sportler zugeordnet!"));
        return false;
    }
    if (!Club::removeAll(this))
        return false;
    // The id 0 stands for all clubs here; removeVerein() refuses it, so it cannot be confused with
    // a single removal.
    emit signalVereinRemoved(0);
    return true;
}

// --- persons -------------------------------------------------------------------------------------

int AddressDB::insertAthlete(Athlete &person)
{
    person.insert(this);
    if (person.id != -1)
        emit signalSportlerChanged(person.id);
    return person.id;
}

bool AddressDB::updateAthlete(Athlete &person)
{
    if (!person.update(this)) {
        setLastError(QStringLiteral("updateAthlete(): ") + storeFailure(person.id, person.status));
        return false;
    }
    emit signalSportlerChanged(person.id);
    return true;
}

bool AddressDB::personsOf(QuonDBList<Athlete> &list, const Athlete *filter, int functions, int order)
{
    // The function flag narrows the list to athletes, commissaires or responsibles; 0, as
    // getPersons() passes it, sets no such restriction.
    return Athlete::getAthletes(this, list, filter, functions, order);
}

bool AddressDB::getAthletes(QuonDBList<Athlete> &list, const Athlete *filter, int order)
{
    return personsOf(list, filter, Athlete::Sportler, order);
}

bool AddressDB::getCommissaires(QuonDBList<Athlete> &list, const Athlete *filter, int order)
{
    return personsOf(list, filter, Athlete::Kommissaer, order);
}

bool AddressDB::getResponsibles(QuonDBList<Athlete> &list, const Athlete *filter, int order)
{
    return personsOf(list, filter, Athlete::Verantwortlich, order);
}

bool AddressDB::getPersons(QuonDBList<Athlete> &list, const Athlete *filter, int order)
{
    return personsOf(list, filter, 0, order);
}

bool AddressDB::getAthlete(Athlete &person, int id)
{
    return Athlete::getAthlete(this, person, id);
}

bool AddressDB::getPerson(Athlete &person, int id)
{
    // Id 12 is athlete 12, while -12 is the Fachwart stored inside club 12. For 0 the person is
    // left untouched.
    if (id > 0)
        return getAthlete(person, id);
    if (id == 0)
        return false;
    Club club;
    const bool found = getVerein(club, -id, true);
    person = club.Fachwart;
    // The contact is stored within the club, so club id, function flag and nation are filled in
    // from there. This happens even if the club was not found; the return value tells the
    // difference.
    person.verein = club.ID;
    person.attributes |= Athlete::Fachwart;
    person.setNation(club.Nation);
    return found;
}

bool AddressDB::getExpandedAthlete(ExpandedAthlete &expanded, int id)
{
    // A missing athlete and a missing club both give false, but in the second case the athlete's
    // own fields are already loaded and just the club texts are empty. The logo is not requested,
    // as only name and federation are used.
    if (!getAthlete(expanded, id))
        return false;
    Club club;
    const bool found = getVerein(club, expanded.verein, false);
    expanded.vereinName = found ? club.Name : QString();
    expanded.verband = found ? club.Verband : QString();
    return found;
}

bool AddressDB::removeSportler(int id)
{
    if (!Athlete::remove(this, id)) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    emit signalSportlerRemoved(id);
    return true;
}

int AddressDB::joinSportler(int first, int second)
{
    int survivor;
    // Two equal ids, including two zeros, must be caught first, or the only record of that person
    // would be removed below.
    if (first == second) {
        survivor = first;
        joined = false;
    } else if (first != 0 && second != 0) {
        // The lower id survives: joining 7 and 3 removes 7 and returns 3.
        survivor = qMin(first, second);
        const int removed = qMax(first, second);
        joined = true;
        qDebug("doing joinSportler removing ID=%d", removed);
        removeSportler(removed);
    } else {
        // With one id missing there is nothing to merge, so the other is returned and no record is
        // removed.
        survivor = first != 0 ? first : second;
        joined = false;
    }
    qDebug("Sportler %d + %d joined to ID=%d", first, second, survivor);
    return survivor;
}

QString AddressDB::portablePerson(int id)
{
    QString text;
    // A negative id names a club's Fachwart, so the text is the club name alone. A positive id
    // gives the person's name, a bar and the club name. importPortablePerson() tells the two forms
    // apart by the bar.
    int clubId = -id;
    if (id > 0) {
        Athlete person;
        getAthlete(person, id);
        text = person.displayName(1) + QLatin1Char('|');
        clubId = person.verein;
    }
    Club club;
    if (getVerein(club, clubId, true))
        text += club.Name;
    // The log line translates the text back, which costs further queries but shows whether the
    // text leads to the same id again.
    qDebug().noquote() << "portablePerson:" << id << "-->" << text << "-->" << importPortablePerson(text);
    return text;
}

int AddressDB::importPortablePerson(const QString &text)
{
    // Empty parts are kept so that a text ending in a bar still counts as person plus club and is
    // not taken for a club alone.
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 1 && parts.size() != 2)
        return 0;
    Club clubFilter;
    clubFilter.Name = parts.size() == 1 ? parts.at(0) : parts.at(1);
    QuonDBList<Club> clubs;
    // The name has to match exactly one club. None or several give 0, because a wrong assignment
    // would go unnoticed; the person's name below is held to the same rule, within that club.
    if (!Club::getClubs(this, clubs, &clubFilter, 0, true) || clubs.size() != 1)
        return 0;
    const int clubId = clubs.first().ID;
    // The negated club id is the form that getPerson() and portablePerson() understand as the
    // club's Fachwart.
    if (parts.size() == 1)
        return -clubId;
    Athlete personFilter;
    personFilter.setName(parts.at(0));
    personFilter.verein = clubId;
    QuonDBList<Athlete> persons;
    if (!Athlete::getAthletes(this, persons, &personFilter, 0, 0) || persons.size() != 1)
        return 0;
    return persons.first().id;
}

// --- competitions --------------------------------------------------------------------------------

int AddressDB::insertCompetition(Competition &competition)
{
    const int result = competition.insert(*this);
    if (result > 0)
        emit signalWettkampfChanged(result);
    return result;
}

bool AddressDB::updateCompetition(Competition &competition)
{
    if (!competition.update(*this)) {
        setLastError(QStringLiteral("updateCompetition(): ") + storeFailure(competition.ID, competition.status));
        return false;
    }
    emit signalWettkampfChanged(competition.ID);
    return true;
}

bool AddressDB::getCompetitions(QuonDBList<Competition> &list, const Competition *filter)
{
    return Competition::getCompetitions(*this, list, filter);
}

bool AddressDB::getCompetition(Competition &competition, int id)
{
    return Competition::getCompetition(*this, competition, id);
}

bool AddressDB::removeWettkampf(int id)
{
    if (!Competition::remove(*this, id)) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    emit signalWettkampfRemoved(id);
    return true;
}

// --- nations and federations ---------------------------------------------------------------------

int AddressDB::insertNameIcon(NameIcon &row)
{
    if (!row.tableName.isEmpty() && !hasTable(row.tableName)) {
        // The first code that reaches a database without the table: create
        // it with its built-in rows, which may hold the code already.
        bool created;
        // Nations and federations bring their built-in rows along when created; any other table
        // name is created through the row itself.
        if (row.tableName == QLatin1String("Nations"))
            created = Nations().ensureTable(this);
        else if (row.tableName == QLatin1String("Federations"))
            created = Federations().ensureTable(this);
        else
            created = row.ensureTable(this);
        QuonDBList<NameIcon> present;
        NameIcon filter;
        filter.name = row.name;
        // If the new table already holds the code, its row id is taken over and the insert is
        // skipped, which avoids a second row for the same code. The signal is still sent. If
        // creation failed or the code is absent, the normal insert below decides the result.
        if (created && !row.name.isEmpty() && row.select(this, present, &filter) && !present.isEmpty()) {
            row.id = present.first().id;
            emit signalNameIconChanged(row);
            return row.id;
        }
    }
    const int result = row.insert(this);
    if (result != -1)
        emit signalNameIconChanged(row);
    return result;
}

bool AddressDB::updateNameIcon(NameIcon &row)
{
    if (!row.update(this)) {
        setLastError(QStringLiteral("updateNameIcon(): failed"));
        return false;
    }
    emit signalNameIconChanged(row);
    return true;
}

bool AddressDB::removeNameIcon(NameIcon &row)
{
    // remove() gets the row by a modifiable reference, so the signal carries a copy taken
    // beforehand that still describes the removed row.
    const NameIcon copy = row;
    if (!row.remove(this)) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    emit signalNameIconRemoved(copy);
    return true;
}
