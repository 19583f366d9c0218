#pragma once

#include "accompetitordata.h"
#include "addressimportengine.h"

#include <QList>
#include <memory>

class ACCompetitorSheet;
class ACTeamLookup;
class MeldeListeDB;
class QuonDB;
class StoredSheetIndex;

// Stores what a registration reader delivers: the clubs and persons (through
// the address merge), the teams, and after the rule-book edition check every
// score sheet, prepared (name, start number), checked and stored. Used for
// one import by the chief judge's program and the judge's station, and as a
// longer-lived base by the import dialog, which overrides the hooks.
class MeldeImportEngine : public AddressImportEngine
{
    Q_OBJECT

public:
    MeldeImportEngine();
    ~MeldeImportEngine() override;

    // The result of the edition check (false when the addresses could not be
    // merged). keepNames: a sheet keeps a name it has; startNumbers: the
    // sheet's id becomes its start number and no duplicate is searched;
    // silent: no similarity questions, warnings or summary box.
    // A store that fails ends the import there: nothing more is stored or
    // asked, storeError keeps the database's reason, and one critical box
    // (instead of the summary) says why and how many sheets were stored;
    // importedIds lists exactly those. The result is not changed by it, so
    // that no caller tells the failure a second time.
    bool importMeldung(MeldeImporter *reader, MeldeListeDB *db, QuonDB *reglement, bool keepNames, bool startNumbers,
                       bool silent);

    // A sheet that failed its checks; true when the hook stored it. The
    // default shows the check messages and stores nothing.
    virtual bool sheetError(ACCompetitorSheet &sheet);
    // What the default shows of such a sheet.
    static QString sheetErrorText(const ACCompetitorSheet &sheet);
    // In edit mode, a sheet that passed its checks; true when the hook stored
    // it. The default stores nothing.
    virtual bool editSheet(ACCompetitorSheet &sheet);

    QList<int> importedIds;
    QuonDBList<ACCompetitorData> starters;

protected:
    // False when a team could not be stored (storeError says why); the
    // teams after it are not merged.
    bool mergeTeams(MeldeImporter *reader, MeldeListeDB *db);
    // Asks about a registration of another rule-book edition; refuses one
    // older than 2008.
    bool checkReglementEdition(QuonDB *reglement, int year);
    bool prepareSheet(ACCompetitorSheet &sheet, bool keepNames, bool startNumbers);
    int findDuplicateSheet(ACCompetitorSheet &sheet);
    // True when a stored sheet of another registration has the id `number`
    // (its name then goes to *holder). The registration's own stored sheet,
    // the one findDuplicateSheet would take for the same, does not count.
    bool numberTakenByOther(const ACCompetitorData &registration, int number, QString *holder);
    // Stores a sheet that passed its checks (an update when it has an id).
    bool storeSheet(ACCompetitorSheet &sheet);

private:
    // The summary line of the sheets.
    static QString sheetsReport(int stored, int ignored);
    // The one box of an import that a failed store ended, for the reason
    // given; storeError takes it when it has none yet.
    void reportStoreFailure(const QString &reason, bool networkImport, int stored);
    // Whether a judgement database refused to store the registration because
    // its stored sheet is judged and would change: that sheet alone fails.
    bool refusedAsJudged(const ACCompetitorData &registration);
    // Gives the sheet the lookup of the sheet checks, read afresh when the
    // user may have changed data since it was read (see ImportBatch::handOvers).
    // In edit mode, where every sheet goes to the editor, the sheet reads row
    // by row.
    void useCurrentLookup(ACCompetitorSheet &sheet);

    MeldeListeDB *m_db = nullptr;
    std::unique_ptr<ACTeamLookup> m_checkLookup;
    int m_checkLookupHandOvers = 0;
    // While the sheets of an import are searched for duplicates.
    std::unique_ptr<StoredSheetIndex> m_sheetIndex;
    bool m_networkImport = false;
};
