#pragma once

#include "athlete.h"
#include "club.h"
#include "quondblist.h"

#include <QObject>
#include <QString>

class AddressDB;
class ImportBatch;
class MeldeImporter;

// Merges the clubs and persons a reader collected into an address database:
// finds what is stored already, asks the user about differences, stores what
// is new and maps the reader's ids onto database ids, keeping the reader's
// order in its own copies. Writes an HTML summary into report.
class AddressImportEngine : public QObject
{
    Q_OBJECT

public:
    AddressImportEngine();
    ~AddressImportEngine() override;

    // Runs the reader and merges its clubs and persons into db; true when
    // every club and person ended with a database id.
    bool mergeAddresses(MeldeImporter *reader, AddressDB *db, bool silent);

    // Hooks of the edit mode: a new club or person is handed over instead of
    // being stored; an id above 0 afterwards means it was stored.
    virtual void editClub(AddressDB *db, Club &club);
    // A new person that failed its validation: the default tells the user and
    // leaves the person without id.
    virtual void incompleteAthlete(AddressDB *db, Athlete &person);
    virtual void editAthlete(AddressDB *db, Athlete &person);

    QString errorText;
    // Why the first record of the last merge or import that the database
    // could not store was not (the database's text); empty when every store
    // succeeded.
    QString storeError;
    QString report;
    // Set by a caller that tells a refused store itself (storeError), after
    // it has answered whoever waits for the import: no box is shown for it
    // here.
    bool callerTellsStoreFailure = false;
    bool silent = false;
    bool editMode = false;
    QuonDBList<Club> clubs;
    QuonDBList<Athlete> athletes;

protected:
    // Asks about the differences between a stored record and an imported one
    // and updates the stored one as the user decides.
    void confirmClubUpdate(AddressDB *db, int id, const Club &club);
    void confirmAthleteUpdate(AddressDB *db, int id, const Athlete &person);

    // The group of writes of the running merge or import (see ImportBatch);
    // null outside one.
    ImportBatch *batch = nullptr;
    // Before a store: the store may join the running group.
    void beforeWrite();
    // Before a hook that may open an editor: the running group is committed.
    void releaseBatch();
    // A store the database refused: keeps its reason and tells the user,
    // unless deferStoreFailure is set.
    void storeFailed(AddressDB *db);
    // While set, a refused store is only kept in storeError: the caller
    // stops and says it once, with what was stored.
    bool deferStoreFailure = false;
};
