/*
 * Brings a reader's clubs and persons into the address database and replaces their file ids by
 * database ids. Clubs come first, because a person must carry the database id of the club before
 * being compared with the stored persons. A record already stored goes through a confirm method; a
 * new one is inserted or, in edit mode, given to an edit method. beforeWrite precedes each write
 * made here, releaseBatch each call of an edit method or incompleteAthlete. A record left without
 * a positive id ends the run with false.
 */
#include "addressimportengine.h"

#include "addressdb.h"
#include "importbatch.h"
#include "meldeimporter.h"
#include "ucivalidator.h"
#include "userprompt.h"

#include <QDebug>
#include <QHash>
#include <QSet>

AddressImportEngine::AddressImportEngine() = default;

AddressImportEngine::~AddressImportEngine() = default;

// Leaves the ID at 0, which mergeAddresses takes as a failure; an edit that succeeds has to set
// it.
void AddressImportEngine::editClub(AddressDB *, Club &) {}

void AddressImportEngine::editAthlete(AddressDB *, Athlete &) {}

void AddressImportEngine::incompleteAthlete(AddressDB *, Athlete &person)
{
    showRichMessage(tr("Die Sportlerdaten für<br>%1<br>sind nicht vollständig!")
                    .arg(person.displayName().toHtmlEscaped()),
                PromptRequest::Critical);
    // The 0 tells mergeAddresses that the person was not stored, and the run stops there.
    person.id = 0;
}

void AddressImportEngine::beforeWrite()
{
    if (batch)
        batch->beforeWrite();
}

void AddressImportEngine::releaseBatch()
{
    if (batch)
        batch->handOver();
}

void AddressImportEngine::storeFailed(AddressDB *db)
{
    const QString reason = db->lastError();
    // The first reason is kept, even when later failures follow or no message is shown.
    if (storeError.isEmpty())
        storeError = reason;
    if (!deferStoreFailure && !callerTellsStoreFailure)
        showMessage(reason, PromptRequest::Critical);
}

namespace {
bool askUpdate(const QString &text)
{
    PromptRequest question;
    question.kind = PromptRequest::YesNo;
    question.title = QStringLiteral("Import");
    question.text = text;
    question.richText = true;
    question.icon = PromptRequest::Question;
    question.defaultButton = -1;
    return UserPrompt::ask(question).accepted;
}
} // namespace

// The first merge lists the differences for the question, and the second runs only after a yes. A
// no writes nothing.
void AddressImportEngine::confirmClubUpdate(AddressDB *db, int id, const Club &club)
{
    Club stored;
    if (!db->getVerein(stored, id, true))
        return;
    QString changes;
    // Asked before merge, which works on the same object.
    const bool similar = stored.isSimilar(club);
    stored.merge(club, false, &changes);
    if (!changes.isEmpty()) {
        if (askUpdate(tr("Die aktuelle Meldung enthält <b>Änderungen</b> für den Verein "
                         "<b>%1</b>:<p>%2<p>Sollen die neuen Daten übernommen werden?")
                          .arg(club.Name.toHtmlEscaped(), changes))) {
            stored.merge(club, true, nullptr);
            beforeWrite();
            db->updateVerein(stored);
        }
    } else if (similar) {
        // There is no difference to ask about, but the records count as similar, so the merged
        // record is written without a question.
        beforeWrite();
        db->updateVerein(stored);
    }
}

void AddressImportEngine::confirmAthleteUpdate(AddressDB *db, int id, const Athlete &person)
{
    Athlete stored;
    if (!db->getAthlete(stored, id))
        return;
    // The same course as for a club: list the differences, ask, then merge again and write.
    QString changes;
    const bool similar = stored.isSimilar(person);
    stored.merge(person, false, &changes);
    if (!changes.isEmpty()) {
        if (askUpdate(tr("Die aktuelle Meldung enthält <b>Änderungen</b> für <b>%1</b>:<p>%2<p>"
                         "Sollen die neuen Daten übernommen werden?")
                          .arg(person.displayName().toHtmlEscaped(), changes))) {
            stored.merge(person, true, nullptr);
            beforeWrite();
            db->updateAthlete(stored);
        }
    } else if (similar) {
        beforeWrite();
        db->updateAthlete(stored);
    }
}

bool AddressImportEngine::mergeAddresses(MeldeImporter *reader, AddressDB *db, bool quiet)
{
    // Declared ahead of the checks, so that it lasts through every return of this method.
    const ImportBatch::Scope group(batch, db);
    if (!reader) {
        errorText = tr("Das Format wird nicht unterstützt!");
        return false;
    }
    silent = quiet;
    clubs.clear();
    athletes.clear();
    errorText.clear();
    storeError.clear();
    report = QStringLiteral("<html>");

    if (!reader->import()) {
        errorText += reader->message;
        qDebug().noquote() << errorText;
        return false;
    }
    clubs = reader->clubs;
    athletes = reader->athletes;

    // A club without a nation takes that of its first person with one.
    QHash<int, QString> nationOfClub;
    for (const Athlete &person : qAsConst(athletes)) {
        if (!person.nation.isEmpty() && !nationOfClub.contains(person.verein))
            nationOfClub.insert(person.verein, person.nation);
    }
    for (Club &club : clubs) {
        if (!club.Nation.isEmpty())
            continue;
        const auto nation = nationOfClub.constFind(club.ID);
        if (nation != nationOfClub.constEnd())
            club.Nation = nation.value();
    }

    QSet<int> usedClubs;
    for (const Athlete &person : qAsConst(athletes))
        usedClubs.insert(person.verein);
    for (Club &club : clubs) {
        // Without any persons the set is empty and all clubs stay: a source may hold clubs alone.
        if (!usedClubs.isEmpty() && !usedClubs.contains(club.ID)) {
            // The empty name is the mark by which the mapping loop below skips a club that no
            // person belongs to.
            club.setName(QString());
            continue;
        }
        club.Verband = club.Verband.simplified();
        club.Nation = club.Nation.simplified();
        club.Nummer = club.Nummer.simplified();
    }

    QuonDBList<Club> storedClubs;
    db->getVereine(storedClubs);

    // Each person is mapped once, by the club id it came with: a database id
    // given to one club can equal the file id of a later one.
    QHash<int, QList<int>> personsOfFileClub;
    for (int i = 0; i < athletes.size(); ++i)
        personsOfFileClub[athletes.at(i).verein] << i;

    bool result = true;
    int newClubs = 0, sameClubs = 0;
    for (Club &club : clubs) {
        if (club.Name.isEmpty())
            continue;
        const int fileId = club.ID;
        // From here 0 means not stored yet; fileId keeps the old number for finding the club's
        // persons.
        club.ID = 0;
        Club *found = storedClubs.findSame(club, false);
        // A silent run relies on findSame alone and does not look for similar clubs.
        if (!found && !silent)
            found = storedClubs.findSimilar(club, true);
        int newId;
        if (found && found->ID != 0) {
            newId = found->ID;
            confirmClubUpdate(db, newId, club);
            qDebug("Verein in DB, mapping %d -> %d", fileId, newId);
            ++sameClubs;
        } else if (editMode) {
            releaseBatch();
            editClub(db, club);
            newId = club.ID;
            ++newClubs;
        } else {
            beforeWrite();
            newId = db->insertVerein(club);
            qDebug("map Verein %d -> %d", fileId, newId);
            if (newId < 1)
                storeFailed(db);
            ++newClubs;
        }
        if (newId < 1) {
            result = false;
            break;
        }
        club.ID = newId;
        // Say file club 3 becomes 5 and file club 5 becomes 9. The persons of the first now hold
        // 5, but the list for 5 was made earlier and names only those of the second, so they are
        // not moved on to 9.
        for (int i : personsOfFileClub.value(fileId))
            athletes[i].verein = newId;
    }
    report += tr("<br><b>%1 neue</b> Vereine übernommen<br><b>%2 identische</b> Vereine ignoriert<br>")
                  .arg(newClubs)
                  .arg(sameClubs);
    // After a failed club some persons may still hold a file id as their club, so none of them is
    // compared or stored.
    if (!result)
        return false;

    QuonDBList<Athlete> storedPersons;
    db->getPersons(storedPersons);
    int newPersons = 0, samePersons = 0;
    for (Athlete &person : athletes) {
        const int fileId = person.id;
        person.id = 0;
        Athlete *found = storedPersons.findSame(person, false);
        if (!found && !silent)
            found = storedPersons.findSimilar(person, true);
        if (found && found->id != 0) {
            const int storedId = found->id;
            confirmAthleteUpdate(db, storedId, person);
            qDebug("Sportler in DB, mapping %d -> %d", fileId, storedId);
            ++samePersons;
            // The stored id is taken whether or not the update was accepted; the licence check and
            // the insert are left out.
            person.id = storedId;
            continue;
        }
        checkUciLicence(person, silent);
        if (editMode) {
            releaseBatch();
            editAthlete(db, person);
        } else if (person.validate() || person.flags == Athlete::FlagLicence) {
            // A person failing validate() still gets here when flags equals FlagLicence exactly.
            // With any other value the person goes to incompleteAthlete.
            beforeWrite();
            if (db->insertAthlete(person) < 1 || person.id < 1)
                storeFailed(db);
        } else {
            qDebug("!sportler.isValid() flags=0x%x", person.flags);
            releaseBatch();
            incompleteAthlete(db, person);
        }
        // All three branches are judged by the id alone, so an edit method must set it to count as
        // a success.
        if (person.id > 0) {
            qDebug("map Sportler %d -> %d", fileId, person.id);
            ++newPersons;
        } else {
            // Persons after this one are not handled and keep their file ids.
            result = false;
            break;
        }
    }
    report += tr("<br><b>%1 neue</b> Sportler übernommen<br><b>%2 identische</b> Sportler ignoriert<br>")
                  .arg(newPersons)
                  .arg(samePersons);
    return result;
}
