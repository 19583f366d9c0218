/*
 * Edits one club that is held twice: edited, whose address the two child views receive, and
 * stored, the state that counts as unchanged. isChanged compares the two, undoAll copies stored
 * back, and save checks the entries, then either merges into an existing club or inserts or
 * updates. Code that assigns edited itself has to call refresh afterwards, or the views go on
 * showing the old values. The two slots for changed and removed clubs act only on the id that is
 * being edited.
 */
#include "vereinedit.h"

#include "addressdb.h"
#include "ansprechpartnerview.h"
#include "applicationwindow.h"
#include "builtinicons.h"
#include "quontoucharea.h"
#include "userprompt.h"
#include "vereinview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

VereinEdit::VereinEdit(AddressDB *database, QuonDB *otherDb, int id, bool copy)
    : QuonDialog(nullptr, database, otherDb)
    , addressDb(database)
{
    edited.clear();
    stored.clear();
    auto *area = new QuonTouchArea(this);
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    setWindowTitle(QStringLiteral("%s Verein").replace(QLatin1String("%s"), QLatin1String("Lumo2008-Qt")));
    if (id > 0 && addressDb)
        addressDb->getVerein(edited, id, true);
    stored = edited;
    // stored keeps the source club while edited turns into a new one: "TV Aue" becomes "Kopie: TV
    // Aue" with ID 0. A later save therefore inserts it, unless it finds a same or similar club to
    // merge into.
    if (copy) {
        edited.ID = 0;
        edited.setName(QStringLiteral("Kopie: ") + edited.Name);
    }
    // The views work on the address of edited, so other clubs are loaded by assigning to this
    // member.
    clubView = new VereinView(container, addressDb, &edited, false);
    layout->addWidget(clubView);
    contactView = new AnsprechpartnerView(container, &edited, false);
    layout->addWidget(contactView);
    layout->addStretch(10);
    auto *row = new QHBoxLayout;
    auto *next = new QPushButton(iconById(20), ApplicationWindow::menuText(1), container);
    connect(next, &QPushButton::clicked, this, &VereinEdit::editNext);
    row->addWidget(next);
    row->addStretch(1);
    layout->addLayout(row);
    createButtons(row, HelpButton | SaveButton);
    area->setWidget(container);
}

VereinEdit::~VereinEdit() = default;

VereinEdit *VereinEdit::open(AddressDB *addressDb, QuonDB *db, int id, bool copy)
{
    // An open editor of the same club is brought up again instead of opening a second one. New
    // clubs (id 0) and copies get a window of their own.
    if (id != 0 && !copy) {
        if (auto *found = qobject_cast<VereinEdit *>(findDialog("VereinEdit", id))) {
            showDialog(found);
            return found;
        }
    }
    auto *editor = new VereinEdit(addressDb, db, id, copy);
    showDialog(editor);
    return editor;
}

// The record must outlive the editor, because save and merge write through the kept pointer.
// stored stays the empty club, so the imported values count as not yet saved and undoAll returns
// to an empty form.
VereinEdit *VereinEdit::editImported(AddressDB *addressDb, Club *record)
{
    VereinEdit *editor = open(addressDb, nullptr, 0, false);
    editor->imported = record;
    if (record) {
        editor->edited = *record;
        editor->refresh();
    }
    return editor;
}

void VereinEdit::refresh()
{
    clubView->updateAll();
    contactView->updateAll();
}

int VereinEdit::getId()
{
    return edited.ID;
}

bool VereinEdit::isChanged()
{
    // Fachwart is compared on its own as well, so that a change in it alone also counts.
    return edited != stored || edited.Fachwart != stored.Fachwart;
}

void VereinEdit::undoAll()
{
    edited = stored;
    refresh();
}

void VereinEdit::editNext()
{
    if (!maybeSave())
        return;
    edited.clear();
    // The emptied club becomes the new reference state, so the fresh form does not count as
    // changed.
    stored = edited;
    refresh();
}

// Returns true only when the club was stored or merged. A missing name is noted first and reported
// later, so that one message can carry both the name and the nation error.
bool VereinEdit::save()
{
    QString message = QStringLiteral("<html>");
    bool nameFailed = false;
    if (edited.Name.simplified().size() < 2) {
        message += tr("Der Verein MUSS einen Namen haben!") + QStringLiteral("<br>");
        nameFailed = true;
    }
    if (edited.Nation.simplified().size() < 2) {
        message += tr("Der Verein MUSS eine Nationalität  haben!") + QStringLiteral("<br>");
        showRichMessage(windowTitle(), message, PromptRequest::Critical);
        return false;
    }
    if (nameFailed) {
        showRichMessage(windowTitle(), message, PromptRequest::Critical);
        return false;
    }
    // The search runs only when the name differs from the stored one, so saving other fields of a
    // known club does not lead to a merge. An exact match is preferred to a similar one.
    if (!edited.isSameName(stored) && addressDb) {
        QuonDBList<Club> clubs;
        addressDb->getVereine(clubs, nullptr, 0);
        const Club *found = clubs.findSame(edited, true);
        if (!found)
            found = clubs.findSimilar(edited, true);
        if (found) {
            const Club existing = *found;
            return merge(existing);
        }
    }
    if (!addressDb)
        return false;
    bool ok;
    if (edited.ID == 0) {
        ok = addressDb->insertVerein(edited) >= 1;
        if (!ok)
            edited.ID = 0; // a failed insert leaves the club new
    } else {
        ok = addressDb->updateVerein(edited);
    }
    if (!ok) {
        showMessage(windowTitle(), addressDb->lastError(), PromptRequest::Critical);
        return false;
    }
    // Has to run before stored takes over edited, since stored still holds the old nation here. A
    // club that was new (stored.ID 0) is not asked about.
    if (stored.ID != 0 && stored.Nation != edited.Nation &&
        askYesNoRich(windowTitle(),
                 tr("<html>Sie haben die Nationalität geändert.<br><br>Soll auch bei allen Sportlern dieses "
                    "Vereins die Nationalität geändert werden?"),
                 PromptRequest::Question, true))
        applyNationToAthletes();
    stored = edited;
    if (imported)
        *imported = edited;
    return true;
}

// Replaces the edited club by an existing one. With club 7 merged into club 3, the athletes of 7
// are moved to 3 first, then 7 is removed. A club with ID 0 has no athletes in the database, so
// nothing is asked or moved.
bool VereinEdit::merge(const Club &existing)
{
    const int oldId = edited.ID;
    if (oldId != 0) {
        const QString name = existing.Name.toHtmlEscaped();
        const QString text =
            tr("<html>Es werden jetzt die beiden Vereine zusammengeführt und:<ul><li>die Sporler dem bestehenden "
               "Verein '%1' zugwiesen</li>    <li>der aktuelle Verein gelöscht</li>    <li>die Daten des Vereins "
               "'%1' übernommen</li></ul>")
                .arg(name);
        const QStringList buttons{QCoreApplication::translate("QPlatformTheme", "OK"),
                                  QCoreApplication::translate("QPlatformTheme", "Cancel")};
        // Button 0 is OK. Any other answer leaves both clubs as they are.
        if (askButtonsRich(windowTitle(), text, PromptRequest::Question, buttons, 0) != 0)
            return false;
        Athlete filter;
        filter.verein = oldId;
        QuonDBList<Athlete> members;
        addressDb->getPersons(members, &filter, 0);
        for (Athlete &person : members) {
            person.verein = existing.ID;
            addressDb->updateAthlete(person);
        }
    }
    // slotVereinChanged ignores foreign ids, so the ID is switched first; the call then loads the
    // existing club's data. A removal notice for oldId no longer matches this editor either.
    edited.ID = existing.ID;
    slotVereinChanged(existing.ID);
    addressDb->removeVerein(oldId);
    // The import reads the kept club's id from its record.
    if (imported)
        *imported = edited;
    return true;
}

void VereinEdit::applyNationToAthletes()
{
    Athlete filter;
    filter.verein = edited.ID;
    QuonDBList<Athlete> members;
    addressDb->getPersons(members, &filter, 0);
    for (Athlete &person : members) {
        person.setNation(edited.Nation);
        addressDb->updateAthlete(person);
    }
}

void VereinEdit::slotVereinChanged(int id)
{
    if (id != edited.ID || !addressDb)
        return;
    Club read;
    addressDb->getVerein(read, id, true);
    // Data equal to the form, as after the editor's own save, bring no message. Otherwise the
    // database wins and replaces unsaved entries as well.
    if (read == edited)
        return;
    showMessage(windowTitle(), tr("Vereinsdaten NEU aus der Datenbank übernommen !"), PromptRequest::Warning);
    edited = read;
    stored = read;
    refresh();
}

void VereinEdit::slotVereinRemoved(int id)
{
    if (id != edited.ID)
        return;
    if (askSaveDeletedRecord()) {
        // With ID 0 save takes the insert branch, because the old row no longer exists.
        edited.ID = 0;
        save();
        return;
    }
    // Makes isChanged answer false before the window closes.
    stored = edited;
    close();
}
