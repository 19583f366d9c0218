/*
 * Builds the form for one person and keeps two copies of the data: edited, which the input slots
 * change as the user types, and stored, the state that isChanged() and undoAll() compare with or
 * return to. updateView() carries edited into the widgets, whose signals in turn run the input
 * slots again. save() first calls validate(), which either accepts the person, collects error
 * lines or reports a duplicate; a duplicate can be merged before the record is inserted or
 * updated. After a successful save, stored and an imported record, if there is one, receive the
 * result.
 */
#include "sportleredit.h"

#include "addressdb.h"
#include "ansprechpartnerview.h"
#include "applicationwindow.h"
#include "basetext.h"
#include "builtinicons.h"
#include "emailedit.h"
#include "languageselector.h"
#include "nationselector.h"
#include "quonprops.h"
#include "quontoucharea.h"
#include "textroutines.h"
#include "ucivalidator.h"
#include "userprompt.h"
#include "vereinselector.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr Qt::Alignment alignRight = Qt::AlignRight;
constexpr Qt::Alignment rightCentred = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment centred = Qt::AlignCenter;
constexpr Qt::InputMethodHints noPrediction = Qt::ImhNoPredictiveText;
constexpr Qt::InputMethodHints numbers = Qt::ImhNoPredictiveText | Qt::ImhPreferNumbers;

QLabel *label(const QString &text, Qt::Alignment alignment, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(alignment);
    return l;
}

QLineEdit *lineEdit(Qt::InputMethodHints hints, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setInputMethodHints(hints);
    return edit;
}

// A check box with its picture as a 16 x 16 label, then a stretch.
QCheckBox *functionBox(const QString &text, int picture, QHBoxLayout *row, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    auto *icon = new QLabel(parent);
    icon->setPixmap(iconById(picture).pixmap(16, 16));
    row->addWidget(box);
    row->addWidget(icon);
    row->addStretch();
    return box;
}

} // namespace

SportlerEdit::SportlerEdit(AddressDB *database, QuonDB *otherDb, int id, bool copy, int defaultClub)
    : QuonDialog(nullptr, database, otherDb)
    , addressDb(database)
{
    setSizeGripEnabled(false);
    auto *area = new QuonTouchArea(this);
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    auto *grid = new QGridLayout;
    grid->setSpacing(5);
    layout->addLayout(grid);
    setWindowTitle(QStringLiteral("%s Person").replace(QLatin1String("%s"), QLatin1String("Lumo2008-Qt")));

    // With id 0 or no database nothing is loaded, and the form starts with a default-constructed
    // person.
    if (id > 0 && addressDb)
        addressDb->getAthlete(edited, id);
    stored = edited;
    // A copy gets marked names, and its id is cleared last, so that save() inserts a new person
    // instead of updating the source.
    if (copy) {
        edited.setNachname(QStringLiteral("Kopie: ") + edited.nachname);
        edited.setVorname(QStringLiteral("Kopie: ") + edited.vorname);
        stored = edited;
        edited.id = 0;
    }
    // Fills the club only where the person has none. This happens after stored was taken, so the
    // preset is in edited alone and undoAll() removes it again.
    if (edited.verein == 0 && defaultClub != 0)
        edited.verein = defaultClub;

    // Names and the swap button.
    vornameEdit = lineEdit(noPrediction, container);
    nachnameEdit = lineEdit(noPrediction, container);
    grid->addWidget(label(baseText(56), alignRight, container), 0, 0);
    grid->addWidget(vornameEdit, 0, 1);
    grid->addWidget(label(baseText(55), alignRight, container), 1, 0);
    grid->addWidget(nachnameEdit, 1, 1);
    swapButton = new QPushButton(container);
    const QIcon swapIcon = iconById(83);
    swapButton->setIcon(swapIcon);
    swapButton->setIconSize(swapIcon.actualSize(QSize(100, 100)));
    // Spans the rows of both names, which it exchanges.
    grid->addWidget(swapButton, 0, 2, 2, 1);
    connect(vornameEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotVornameInput);
    connect(nachnameEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotNachnameInput);
    connect(swapButton, &QPushButton::clicked, this, &SportlerEdit::swapNames);

    // Birth date and gender.
    auto *birthRow = new QHBoxLayout;
    birthRow->setContentsMargins(0, 0, 0, 0);
    dateEdit = new QDateEdit(container);
    dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    birthRow->addWidget(dateEdit, 5);
    genderGroup = new QButtonGroup(this);
    auto *male = new QRadioButton(baseText(58), container);
    auto *female = new QRadioButton(baseText(59), container);
    // The button ids are the values kept in edited.gender: updateView() looks the button up by
    // that number and slotGeschlechtInput() receives it. Changing an id here changes what is
    // stored.
    genderGroup->addButton(male, 1);
    genderGroup->addButton(female, 2);
    birthRow->addWidget(male);
    birthRow->addWidget(female);
    grid->addWidget(label(baseText(57), rightCentred, container), 2, 0);
    grid->addLayout(birthRow, 2, 1, 1, 2);
    connect(dateEdit, &QDateEdit::dateChanged, this, &SportlerEdit::slotGebDateInput);
    connect(genderGroup, &QButtonGroup::idClicked, this, &SportlerEdit::slotGeschlechtInput);

    // Club.
    vereinSelector = new VereinSelector(container, addressDb, false);
    grid->addWidget(label(baseText(11), alignRight, container), 3, 0);
    grid->addWidget(vereinSelector, 3, 1, 1, 2);
    connect(vereinSelector, &VereinSelector::vereinSelected, this, &SportlerEdit::slotVereinInput);

    // Nation and language.
    auto *nationRow = new QHBoxLayout;
    nationRow->setContentsMargins(0, 0, 0, 0);
    nationSelector = new NationSelector(container, edited.nation);
    languageSelector = new LanguageSelector(container, QString());
    nationRow->addWidget(nationSelector);
    nationRow->addWidget(languageSelector, 2);
    grid->addWidget(label(baseText(63) + QStringLiteral(" / ") + tr("Sprache"), rightCentred, container), 4, 0);
    grid->addLayout(nationRow, 4, 1, 1, 2);
    connect(nationSelector, &QComboBox::editTextChanged, this, &SportlerEdit::slotNationInput);
    connect(languageSelector, &QComboBox::editTextChanged, this, &SportlerEdit::slotLanguageInput);

    // Licence.
    uciEdit = lineEdit(numbers, container);
    uciEdit->setMaxLength(11);
    uciValidator = new UCIValidator(uciEdit);
    uciEdit->setValidator(uciValidator);
    grid->addWidget(label(baseText(4), rightCentred, container), 5, 0);
    grid->addWidget(uciEdit, 5, 1, 1, 2);
    // Unlike the other line edits, this one is read when editing ends, not at each keystroke.
    // Until then edited.lizense holds the former value. A setText() from updateView() does not
    // emit this signal, so it leaves the licence in edited untouched.
    connect(uciEdit, &QLineEdit::editingFinished, this, &SportlerEdit::slotLizenseInput);

    // Functions.
    auto *functions = new QVBoxLayout;
    functions->setContentsMargins(0, 0, 0, 0);
    functions->setSpacing(0);
    auto *firstRow = new QHBoxLayout;
    sportlerBox = functionBox(tr("Sportler"), 78, firstRow, container);
    kommissaerBox = functionBox(tr("Kommissär"), 79, firstRow, container);
    auto *secondRow = new QHBoxLayout;
    verantwortlichBox = functionBox(tr("Verantwortlicher"), 80, secondRow, container);
    functions->addLayout(firstRow);
    functions->addLayout(secondRow);
    grid->addLayout(functions, 6, 1, 1, 2);
    for (QCheckBox *box : {sportlerBox, kommissaerBox, verantwortlichBox})
        connect(box, &QCheckBox::stateChanged, this, &SportlerEdit::attributeChanged);

    // Emergency contact.
    grid->addWidget(label(QStringLiteral("<b>") + tr("Notfall"), centred, container), 7, 0);
    pocEdit = lineEdit(noPrediction, container);
    grid->addWidget(label(tr("Kontaktperson") + QLatin1Char(':'), alignRight, container), 8, 0);
    grid->addWidget(pocEdit, 8, 1, 1, 2);
    emergencyPhoneEdit = lineEdit(numbers, container);
    grid->addWidget(label(baseText(51), alignRight, container), 9, 0);
    grid->addWidget(emergencyPhoneEdit, 9, 1, 1, 2);
    connect(pocEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotEmergencyPOCInput);
    connect(emergencyPhoneEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotEmergencyPhoneInput);

    // Address.
    grid->addWidget(label(QStringLiteral("<b>") + tr("Adresse"), centred, container), 10, 0);
    strEdit = lineEdit(noPrediction, container);
    grid->addWidget(label(baseText(48), alignRight, container), 11, 0);
    grid->addWidget(strEdit, 11, 1, 1, 2);
    // Label and field share one frame placed in the label column, so that row 12 shows postcode
    // and town side by side.
    auto *plzFrame = new QFrame(container);
    plzBox = plzFrame;
    auto *plzRow = new QHBoxLayout(plzFrame);
    plzRow->setContentsMargins(0, 0, 0, 0);
    plzRow->addWidget(label(baseText(49), alignRight, plzFrame));
    plzEdit = lineEdit(noPrediction, plzFrame);
    plzRow->addWidget(plzEdit);
    plzFrame->setFixedWidth(postcodeBoxWidth(fontMetrics()));
    auto *ortBox = new QWidget(container);
    auto *ortRow = new QHBoxLayout(ortBox);
    ortRow->setContentsMargins(0, 0, 0, 0);
    ortRow->addWidget(label(baseText(50), alignRight, ortBox));
    ortEdit = lineEdit(noPrediction, ortBox);
    ortRow->addWidget(ortEdit);
    grid->addWidget(plzFrame, 12, 0);
    grid->addWidget(ortBox, 12, 1, 1, 2);
    telEdit = lineEdit(numbers, container);
    grid->addWidget(label(baseText(51), alignRight, container), 13, 0);
    grid->addWidget(telEdit, 13, 1, 1, 2);
    emailEdit = new EmailEdit(container);
    emailEdit->setInputMethodHints(noPrediction);
    grid->addWidget(label(baseText(53), alignRight, container), 14, 0);
    grid->addWidget(emailEdit, 14, 1, 1, 2);
    connect(strEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotStrInput);
    connect(plzEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotPLZInput);
    connect(ortEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotOrtInput);
    connect(telEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotTelInput);
    connect(emailEdit, &QLineEdit::textChanged, this, &SportlerEdit::slotEmailInput);

    layout->addStretch(10);
    auto *row = new QHBoxLayout;
    auto *next = new QPushButton(iconById(20), ApplicationWindow::menuText(1), container);
    connect(next, &QPushButton::clicked, this, &SportlerEdit::editNext);
    row->addWidget(next);
    row->addStretch(1);
    layout->addLayout(row);
    createButtons(row, HelpButton | SaveButton);
    area->setWidget(container);
    // Has to come after all fields are created and connected, since it writes to each of them and
    // relies on their slots.
    updateView();
}

SportlerEdit::~SportlerEdit()
{
    // The child widgets still exist here; the base class deletes them after this body. Detaching
    // the validator first leaves the field without a reference to it, and deleting a QObject takes
    // it off its parent's child list, so it is not deleted a second time.
    uciEdit->setValidator(nullptr);
    delete uciValidator;
}

SportlerEdit *SportlerEdit::open(AddressDB *addressDb, QuonDB *db, int id, bool copy, int defaultClub)
{
    // Only an existing person is looked up among the open dialogs, so that it is not edited in two
    // windows. New persons and copies get a window of their own each time. When an editor is
    // found, defaultClub has no effect.
    if (id != 0 && !copy) {
        if (auto *found = qobject_cast<SportlerEdit *>(findDialog("SportlerEdit", id))) {
            showDialog(found);
            return found;
        }
    }
    if (defaultClub <= 0)
        defaultClub = QuonProps::getDefaultClub();
    auto *editor = new SportlerEdit(addressDb, db, id, copy, defaultClub);
    showDialog(editor);
    return editor;
}

// Opens an empty editor and then replaces its data, id included, with the record, which also
// overrides the preset club. The record is borrowed and is written by each successful save(), so
// it has to stay alive as long as this editor can save. A null record gives a plain editor for a
// new person.
SportlerEdit *SportlerEdit::editImported(AddressDB *addressDb, Athlete *record)
{
    SportlerEdit *editor = open(addressDb, nullptr, 0, false, 0);
    if (record) {
        editor->edited = *record;
        editor->updateView();
    }
    editor->imported = record;
    // Calling save() on data that fails the check is what brings up the error list or the merge
    // question at once. The record pointer is set before this, because a merge accepted here
    // already writes its result back.
    if (record && !editor->validate())
        editor->save();
    return editor;
}

// Copies edited into the widgets. The signals stay connected, so a widget whose content changes
// calls its input slot, which writes to edited while this method is still running. Steps below
// that depend on the original values must allow for that.
void SportlerEdit::updateView()
{
    vornameEdit->setText(edited.vorname);
    nachnameEdit->setText(edited.nachname);
    strEdit->setText(edited.strasse);
    plzEdit->setText(edited.plz);
    ortEdit->setText(edited.ort);
    telEdit->setText(edited.tel);
    emailEdit->setText(edited.email);
    qDebug() << "VEREIN: " << edited.verein << edited.nation;
    vereinSelector->setCurrentVerein(edited.verein);
    nationSelector->setNation(edited.nation.toLatin1().constData());
    languageSelector->setCurrentLanguage(edited.language);
    uciEdit->setText(edited.lizense);
    pocEdit->setText(edited.poc);
    emergencyPhoneEdit->setText(edited.emergencyPhone);
    // Every box recomputes the functions from all three: take them first.
    const int functions = edited.attributes;
    // Example: with all boxes clear and two functions set, ticking the first box makes
    // attributeChanged() reduce edited.attributes to that one function. The local copy still knows
    // the second.
    sportlerBox->setChecked(functions & Athlete::Sportler);
    kommissaerBox->setChecked(functions & Athlete::Kommissaer);
    verantwortlichBox->setChecked(functions & Athlete::Verantwortlich);
    if (!edited.birthDate.isValid()) {
        // The field cannot show an empty date, so it displays 1 January 1900. Setting it can run
        // slotGebDateInput(), which would store that date as a real one; the assignment after it
        // makes the birth date invalid again. The order of the two lines therefore matters.
        dateEdit->setDate(QDate(1900, 1, 1));
        edited.birthDate = QDate();
    } else {
        dateEdit->setDate(edited.birthDate);
    }
    if (QAbstractButton *button = genderGroup->button(edited.gender)) {
        // click() is used because idClicked is not emitted by setChecked(). The slot then writes
        // the same gender back.
        button->click();
    } else if (QAbstractButton *checked = genderGroup->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment. Without this, a person with no gender would show the choice of the
        // person displayed before.
        genderGroup->setExclusive(false);
        checked->setChecked(false);
        genderGroup->setExclusive(true);
    }
}

void SportlerEdit::slotVornameInput(const QString &text)
{
    edited.setVorname(text);
}

void SportlerEdit::slotNachnameInput(const QString &text)
{
    edited.setNachname(text);
}

void SportlerEdit::slotLizenseInput()
{
    // simplified() trims the ends and folds inner white space to single blanks before the key is
    // made.
    edited.lizense = makeSearchKey(uciEdit->text().simplified());
}

void SportlerEdit::slotPLZInput(const QString &text)
{
    edited.setPLZ(text);
}

void SportlerEdit::slotOrtInput(const QString &text)
{
    edited.setOrt(text);
}

void SportlerEdit::slotStrInput(const QString &text)
{
    edited.setStrasse(text);
}

void SportlerEdit::slotTelInput(const QString &text)
{
    edited.setTel(text);
}

void SportlerEdit::slotEmailInput(const QString &text)
{
    edited.setEmail(text);
}

void SportlerEdit::slotNationInput(const QString &text)
{
    edited.setNation(text);
}

void SportlerEdit::slotLanguageInput(const QString &text)
{
    edited.setLanguage(text);
}

void SportlerEdit::slotEmergencyPOCInput(const QString &text)
{
    edited.setPOC(text);
}

void SportlerEdit::slotEmergencyPhoneInput(const QString &text)
{
    edited.setEmergencyPhone(text);
}

void SportlerEdit::slotGebDateInput(const QDate &date)
{
    qDebug() << "SportlerEdit::slotGebDateInput" << date;
    edited.birthDate = date;
}

void SportlerEdit::slotGeschlechtInput(int id)
{
    edited.gender = id == 2 ? 2 : 1;
}

void SportlerEdit::slotVereinInput(int)
{
    // The argument is ignored and the selector is asked for its current club. One without a name
    // counts as no choice and leaves the person's club as it was.
    const Club &club = vereinSelector->currentVerein();
    if (club.Name.isEmpty())
        return;
    edited.verein = club.ID;
    qDebug() << "slotVereinInput: " << club.Nation << edited.nation;
    // The club's nation is only a suggestion for a person who has none; an existing nation is not
    // overwritten. It goes through the selector, so that the display and edited agree.
    if (edited.nation.isEmpty())
        nationSelector->setNation(club.Nation.toLatin1().constData());
}

void SportlerEdit::attributeChanged()
{
    // Builds the whole mask anew from the three boxes, so any other bit in attributes is lost as
    // soon as one box changes.
    edited.attributes = (sportlerBox->isChecked() ? Athlete::Sportler : 0) |
                        (kommissaerBox->isChecked() ? Athlete::Kommissaer : 0) |
                        (verantwortlichBox->isChecked() ? Athlete::Verantwortlich : 0);
}

void SportlerEdit::swapNames()
{
    // Both texts are read before either field is written, otherwise the second field would get its
    // own text back. The text changes reach edited through the name slots.
    const QString first = vornameEdit->text();
    const QString last = nachnameEdit->text();
    vornameEdit->setText(last);
    nachnameEdit->setText(first);
}

// Has three outcomes. True means the person can be stored. False with a positive duplicateId means
// that the data is complete but resembles a stored person. False with duplicateId at -1 means that
// errorText holds the reasons. Both members are reset first, so a result from an earlier call
// cannot be mistaken for the present one.
bool SportlerEdit::validate()
{
    duplicateId = -1;
    errorText.clear();
    const bool valid = edited.validate();
    if (valid && edited.attributes != 0) {
        // If the person is still the same as the stored one, the duplicate search over the whole
        // address list is skipped.
        if (edited.isSamePerson(stored))
            return true;
        QuonDBList<Athlete> persons;
        if (addressDb)
            addressDb->getPersons(persons, nullptr, 0);
        // An identical person takes precedence; a similar one is looked for only if there is none.
        // Without a database the list is empty and no duplicate is reported.
        const Athlete *found = persons.findSame(edited, true);
        if (!found)
            found = persons.findSimilar(edited, true);
        if (!found)
            return true;
        duplicateId = found->id;
        return false;
    }
    // Pairs each flag with its message, in the order the user reads them. QT_TR_NOOP only marks
    // the texts for translation; the tr() call in the loop translates them.
    const struct {
        int flag;
        const char *text;
    } lines[] = {
        {Person::FlagName, QT_TR_NOOP("Der Sportler MUSS einen Namen und Vornamen haben!")},
        {Athlete::FlagNoClub, QT_TR_NOOP("Der Sportler MUSS einem Verein zugeordnet sein!")},
        {Person::FlagBirthDate, QT_TR_NOOP("Der Sportler hat keinen gültigen Jahrgang!")},
        {Person::FlagGender, QT_TR_NOOP("Der Sportler hat kein gültiges Geschlecht!")},
        {Person::FlagNation, QT_TR_NOOP("Der Sportler hat keine gültige Nation!")},
        {Athlete::FlagLicence, QT_TR_NOOP("Der Sportler hat keine gültige UCI-ID!")},
        {Athlete::FlagEmail, QT_TR_NOOP("Verantwortliche benötigen eine gültige email!")},
    };
    for (const auto &line : lines) {
        if (edited.flags & line.flag)
            errorText += tr(line.text) + QStringLiteral("<br>");
    }
    // A missing function is tested here because it has no entry in the table. A person who lacks
    // both a birth date and a function thus gets two lines, each ended by a line break tag, which
    // is why save() shows the text as a rich message.
    if (edited.attributes == 0)
        errorText +=
            tr("Die Person MUSS eine Funktion (Sportler/Kommissär/Verantwortlicher) haben!") + QStringLiteral("<br>");
    return false;
}

bool SportlerEdit::save()
{
    if (!validate()) {
        // No duplicate means that the entries themselves are faulty: the reasons are shown and
        // nothing is written.
        if (duplicateId <= 0) {
            showRichMessage(windowTitle(), errorText, PromptRequest::Critical);
            return false;
        }
        PromptRequest question;
        question.kind = PromptRequest::YesNo;
        question.title = windowTitle();
        question.text = tr("Sind die Sportler identisch und können zusammengeführt werden ?");
        question.icon = PromptRequest::Critical;
        question.defaultButton = 0;
        if (!UserPrompt::ask(question).accepted)
            return false;
        // Replaces edited by the record that was kept, including its id, so the code below
        // continues with that record and not with the new input. Declining the question leaves the
        // form and the database as they were.
        merge();
    }
    // Id 0 inserts and a positive id updates. A negative id does neither, yet stored and the
    // imported record still take the data. A missing database counts as a failure, with an empty
    // message.
    if (edited.id == 0) {
        if (!addressDb || addressDb->insertAthlete(edited) < 1) {
            edited.id = 0; // a failed insert leaves the person new
            showMessage(windowTitle(), addressDb ? addressDb->lastError() : QString(), PromptRequest::Critical);
            return false;
        }
    } else if (edited.id > 0) {
        if (!addressDb || !addressDb->updateAthlete(edited)) {
            showMessage(windowTitle(), addressDb ? addressDb->lastError() : QString(), PromptRequest::Critical);
            return false;
        }
    }
    stored = edited;
    if (imported)
        *imported = edited;
    return true;
}

// Needs a duplicateId set by validate(), which also implies that addressDb is not null. The
// merging flag makes slotSportlerRemoved() ignore removals announced while the two records are
// joined; otherwise the editor could ask about, or close over, its own merge.
void SportlerEdit::merge()
{
    merging = true;
    int kept = duplicateId;
    // A new person has no record to join, so the duplicate is kept as it is. With an id on both
    // sides the database joins them and returns the id that remains.
    if (edited.id != 0)
        kept = addressDb->joinSportler(edited.id, duplicateId);
    Athlete read;
    addressDb->getAthlete(read, kept);
    // Sets the id explicitly, so that the save() in progress addresses the record that was kept.
    read.id = kept;
    edited = read;
    stored = edited;
    updateView();
    merging = false;
}

void SportlerEdit::slotSportlerChanged(int id)
{
    if (id != edited.id || !addressDb)
        return;
    Athlete read;
    addressDb->getAthlete(read, id);
    // If the database holds what the form already shows, there is nothing to take over and no
    // message appears. Otherwise the record read replaces the input, including entries not yet
    // saved.
    if (read == edited)
        return;
    showMessage(windowTitle(), tr("Sportlerdaten NEU aus der Datenbank übernommen !"), PromptRequest::Warning);
    edited = read;
    updateView();
}

void SportlerEdit::slotSportlerRemoved(int id)
{
    if (id != edited.id || merging)
        return;
    if (askSaveDeletedRecord()) {
        // Id 0 sends save() to the insert branch, since the old record no longer exists and could
        // not be updated.
        edited.id = 0;
        save();
        return;
    }
    // Makes both copies equal before closing, so that isChanged() finds no unsaved input for a
    // person just given up.
    stored = edited;
    close();
}

void SportlerEdit::editNext()
{
    // A false result keeps the current person in the form. Otherwise both copies are cleared
    // together, so that the empty form does not start out as a change against the previous person.
    if (!maybeSave())
        return;
    edited.clear();
    stored.clear();
    updateView();
}

void SportlerEdit::undoAll()
{
    // Returns to the state of the last load, save or merge, whichever came latest.
    edited = stored;
    updateView();
}

bool SportlerEdit::isChanged()
{
    return edited != stored;
}

int SportlerEdit::getId()
{
    return edited.id;
}
