#pragma once

#include "club.h"
#include "quondialog.h"

class AddressDB;
class AnsprechpartnerView;
class VereinView;

// The editor of one club of the address database with its contact person:
// checks the entries, finds clubs of the same or a similar name and merges
// into them, stores the club, offers to give a changed nation to the club's
// persons, and follows changes and deletions made elsewhere. Opened for an
// imported club it writes every stored or merged club back into that record.
class VereinEdit : public QuonDialog
{
    Q_OBJECT

public:
    VereinEdit(AddressDB *addressDb, QuonDB *db, int id, bool copy);
    ~VereinEdit() override;

    static VereinEdit *open(AddressDB *addressDb, QuonDB *db, int id, bool copy);
    static VereinEdit *editImported(AddressDB *addressDb, Club *record);

    int getId() override;
    bool isChanged() override;
    void undoAll() override;
    bool save() override;
    bool merge(const Club &existing);
    void applyNationToAthletes();

    AddressDB *addressDb = nullptr;
    Club edited;
    Club stored;
    Club *imported = nullptr;
    VereinView *clubView = nullptr;
    AnsprechpartnerView *contactView = nullptr;

public slots:
    void slotVereinRemoved(int id) override;
    void slotVereinChanged(int id) override;
    void editNext();

private:
    void refresh();
};
