#pragma once

#include "meldeimportengine.h"

#include <QString>
#include <QStringList>

class DateiDialog;
class MeldeImporter;
class MeldeListeDB;
class QuonDB;

// The registration import as the user drives it: asks for the file, keeps
// the folder of the last import, picks the reader by the file type, shows on
// request what the file announces and asks before importing, and answers the
// engine's hooks with the club, athlete and score-sheet editors, each run
// modally, so that records the engine cannot take over unchanged are shown to
// the user for correction.
class MeldeImportDialog : public MeldeImportEngine
{
    Q_OBJECT

public:
    explicit MeldeImportDialog(bool interactive);
    ~MeldeImportDialog() override;

    // One import through the file dialog; the options go to the engine
    // unchanged. True when the engine reports success.
    bool importFile(MeldeListeDB *db, QuonDB *reglement, bool option1, bool option2, bool option3);
    // Imports the files of a command line whose names may have been split at
    // blanks.
    void importFiles(const QStringList &names, MeldeListeDB *db, QuonDB *reglement);
    void setFileName(const QString &name) { fileName = name; }

    static QString getImportPath();
    static void setImportPath(const QString &path);

    // The reader of a file type, or null for a type without one.
    static MeldeImporter *createReader(int type, const QString &fileName);
    // The question shown before an interactive import; reads the whole file.
    static QString confirmationText(MeldeImporter *reader);

    void editClub(AddressDB *db, Club &club) override;
    void incompleteAthlete(AddressDB *db, Athlete &person) override;
    void editAthlete(AddressDB *db, Athlete &person) override;
    bool sheetError(ACCompetitorSheet &sheet) override;
    bool editSheet(ACCompetitorSheet &sheet) override;

    DateiDialog *fileDialog = nullptr;
    QString fileName;
};
