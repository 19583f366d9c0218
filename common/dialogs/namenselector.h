#pragma once

#include "autodeletelist.h"
#include "quondbselector.h"

class AddressDB;

// The selector of the names kept in an address database's name list (the
// people acting as announcer, recorder or judge): pick a name, type a new one,
// store, rename or delete names. It answers its own storing signals and
// follows the database's name changes; without a database it has no buttons
// and stores nothing.
class NamenSelector : public QuonDBSelector
{
    Q_OBJECT

public:
    NamenSelector(QWidget *parent, AddressDB *owner, const QString &name);
    ~NamenSelector() override;

    AddressDB *owner = nullptr;
    AutoDeleteList<QuonDBString> names;

public slots:
    // Reads the names again; a text the user sees stays unless the name with
    // that id was removed.
    void setNames(int id);
    void setNames();
    void insertName(QString &error);
    void updateName(QString &error);
    void removeName(QString &error);
};
