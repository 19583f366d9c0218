/*
 * Connects the general selector to the name list of an address database. setNames copies the
 * stored names into the bound list and lets the base refill the box. The base's insert, update and
 * remove signals come back to this object's own slots, which call the database and hand its last
 * error back through the reference.
 */
#include "namenselector.h"

#include "addressdb.h"
#include "quoncombobox.h"

#include <QDebug>

NamenSelector::NamenSelector(QWidget *parent, AddressDB *database, const QString &name)
    : QuonDBSelector(parent, database ? SaveButton | RemoveButton : 0, 0)
    , owner(database)
{
    names.setAutoDelete(true);
    setBoundList(&names);
    // Any policy but NoInsert makes the base put an empty entry with id 0 in front, which holds
    // newly typed names.
    comboBox->setInsertPolicy(QComboBox::InsertAtCurrent);
    comboBox->setEditable(true);
    setNames(-1);
    setCurrentText(name, true);
    connect(this, &QuonDBSelector::insertCurrentEntry, this, &NamenSelector::insertName);
    connect(this, &QuonDBSelector::updateCurrentEntry, this, &NamenSelector::updateName);
    connect(this, &QuonDBSelector::removeCurrentEntry, this, &NamenSelector::removeName);
    if (owner) {
        connect(owner, &AddressDB::signalNameChanged, this, QOverload<>::of(&NamenSelector::setNames));
        connect(owner, &AddressDB::signalNameRemoved, this, QOverload<int>::of(&NamenSelector::setNames));
    }
}

NamenSelector::~NamenSelector()
{
    // The base keeps a pointer to the list that goes with this object.
    boundList = nullptr;
}

void NamenSelector::setNames()
{
    setNames(-1);
}

void NamenSelector::setNames(int id)
{
    QString remembered;
    // When the shown name itself was removed, nothing is remembered, so its text does not return
    // as a new entry.
    if (id != getCurrentId())
        remembered = getCurrentText();
    names.clear();
    QList<QuonDBString> read;
    if (owner && owner->getNamen(read)) {
        for (const QuonDBString &entry : qAsConst(read))
            names.append(new QuonDBString(entry));
    }
    qDebug("NamenSelector::setNames  listcount = %d", names.count());
    updateList();
    // updateList restores only a text that is still listed; this call also brings back one that
    // was typed but never stored.
    if (!remembered.isEmpty())
        setCurrentText(remembered, true);
}

void NamenSelector::insertName(QString &error)
{
    if (!owner)
        return;
    // Id 0 marks a name not stored yet, while updateName passes the current id.
    QuonDBString entry = QuonDBString::fromInput(getCurrentText(), 0);
    if (owner->insertName(entry) <= 0)
        error = owner->lastError();
}

void NamenSelector::updateName(QString &error)
{
    if (!owner)
        return;
    if (!owner->updateName(QuonDBString::fromInput(getCurrentText(), getCurrentId())))
        error = owner->lastError();
}

void NamenSelector::removeName(QString &error)
{
    if (!owner)
        return;
    if (!owner->removeName(getCurrentId()))
        error = owner->lastError();
}
