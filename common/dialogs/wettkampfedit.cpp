/*
 * Collects a competition in form while the widgets are edited and stores it by way of the
 * selector. The save call and the buttons go to the selector, whose insert, update, remove and
 * check signals come back to the slots here, and these talk to the database. The database's
 * signals in turn call update, which rebuilds the list of names. form, not the widgets, is what
 * gets compared and stored, so whatever changes a widget must reach form through its change
 * signal.
 */
#include "wettkampfedit.h"

#include "addressdb.h"
#include "builtinicons.h"
#include "httpcompetitionwidget.h"
#include "mysave.h"
#include "quoncombobox.h"
#include "quondbselector.h"
#include "userprompt.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

WettkampfEdit::WettkampfEdit(QWidget *parent, AddressDB *database, bool withButtons, bool singleCompetition)
    : QGroupBox(parent)
    , single(singleCompetition)
    , db(database)
{
    setTitle(tr("Wettbewerb"));
    competitions.setAutoDelete(true);
    auto *layout = new QFormLayout(this);
    // The date editor is built with today's date before its signal is connected, so form needs the
    // same date set here.
    form.Datum = QDate::currentDate();

    auto *dateRow = new QWidget(this);
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateEdit = new QDateEdit(QDate::currentDate(), dateRow);
    dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dateEdit->setCalendarPopup(true);
    dateEdit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    dateEdit->setMinimumDate(QDate::currentDate());
    connect(dateEdit, &QDateEdit::dateChanged, this, &WettkampfEdit::slotDatumInput);
    dateLayout->addWidget(dateEdit);
    searchButton = new QToolButton(dateRow);
    searchButton->setIcon(iconById(54));
    searchButton->setToolTip(tr("Sucht im <b>Internet</b> nach <b>Ausschreibungen</b> <br>für das angegebenen Datum"));
    connect(searchButton, &QToolButton::clicked, this, &WettkampfEdit::searchHttp);
    dateLayout->addWidget(searchButton);
    layout->addRow(tr("Tag:"), dateRow);

    selector = new QuonDBSelector(this, 0, 0);
    selector->comboBox->setEditable(true);
    // With NoInsert, text typed into a single form does not become a new list item.
    selector->comboBox->setInsertPolicy(single ? QComboBox::NoInsert : QComboBox::InsertAtCurrent);
    selector->setBoundList(&competitions);
    connect(selector->comboBox, &QComboBox::editTextChanged, this, &WettkampfEdit::slotWettkampfInput);
    connect(selector, &QuonDBSelector::entrySelected, this, &WettkampfEdit::selected);
    layout->addRow(tr("Wettbewerb") + QLatin1Char(':'), selector);

    placeEdit = new QLineEdit(this);
    placeEdit->setInputMethodHints(Qt::ImhNoPredictiveText);
    connect(placeEdit, &QLineEdit::textChanged, this, &WettkampfEdit::slotOrtInput);
    layout->addRow(tr("Ort:"), placeEdit);
    organiserEdit = new QLineEdit(this);
    organiserEdit->setInputMethodHints(Qt::ImhNoPredictiveText);
    connect(organiserEdit, &QLineEdit::textChanged, this, &WettkampfEdit::slotVeranstalterInput);
    layout->addRow(tr("Veranstalter:"), organiserEdit);

    if (withButtons) {
        auto *buttons = new mysave(this);
        // The buttons do not call the slots here directly; the selector answers them with the
        // signals connected below.
        connect(buttons, &mysave::save, selector, &QuonDBSelector::save);
        connect(buttons, &mysave::remove, selector, &QuonDBSelector::remove);
        layout->addRow(buttons);
    }

    // Selects the slotSave without an argument, which passes id 0 and so inserts.
    connect(selector, &QuonDBSelector::insertCurrentEntry, this, QOverload<>::of(&WettkampfEdit::slotSave));
    connect(selector, &QuonDBSelector::removeCurrentEntry, this, &WettkampfEdit::slotRemove);
    connect(selector, &QuonDBSelector::updateCurrentEntry, this, &WettkampfEdit::slotUpdate);
    connect(selector, &QuonDBSelector::checkEntryChanged, this, &WettkampfEdit::checkEntryChanged);

    if (db) {
        connect(db, &AddressDB::signalWettkampfChanged, this, &WettkampfEdit::update);
        connect(db, &AddressDB::signalWettkampfRemoved, this, &WettkampfEdit::update);
        update();
    }
}

WettkampfEdit::~WettkampfEdit()
{
    // The selector may outlive the list while the children are torn down.
    selector->boundList = nullptr;
}

void WettkampfEdit::slotWettkampfInput(const QString &text)
{
    form.Name = text.simplified();
}

void WettkampfEdit::slotOrtInput(const QString &text)
{
    form.Ort = text.simplified();
}

void WettkampfEdit::slotVeranstalterInput(const QString &text)
{
    form.Veranstalter = text.simplified();
}

void WettkampfEdit::slotDatumInput(const QDate &date)
{
    form.Datum = date;
}

// Reloads the names and hides QWidget::update, so a call by this name requests no repaint. A
// single form keeps only the entry with filterId. That is 0 until setId is called, while inserted
// competitions have ids above 0.
void WettkampfEdit::update()
{
    if (!db)
        return;
    competitions.clear();
    QuonDBList<Competition> list;
    db->getCompetitions(list);
    for (const Competition &c : qAsConst(list)) {
        if (single && c.ID != filterId)
            continue;
        competitions.append(new QuonDBString(c.Name, c.ID));
    }
    // The old entries were deleted by clear(), so the selector has to take up the new ones right
    // away.
    selector->updateList();
}

void WettkampfEdit::selected(const QuonDBString *entry)
{
    if (!entry)
        return;
    // The selector changes its entry with the combo box's signals blocked
    // when it refills or selects by id: take the shown name from it.
    form.Name = selector->getCurrentText().simplified();
    if (!db)
        return;
    Competition record;
    // A competition that cannot be read empties the other fields instead of leaving those of the
    // previous choice.
    if (db->getCompetition(record, entry->id))
        showCompetition(&record);
    else
        showCompetition(nullptr);
}

// Sets only widgets; their change signals carry the values into form. With null the name stays as
// it is, so a newly typed one is not lost.
void WettkampfEdit::showCompetition(const Competition *record)
{
    if (!record) {
        placeEdit->clear();
        organiserEdit->clear();
        dateEdit->setDate(QDate::currentDate());
        return;
    }
    // Without a database, selected() returns before it gets here, so the name has to come from the
    // record.
    if (!db)
        selector->setCurrentText(record->Name, true);
    placeEdit->setText(record->Ort);
    organiserEdit->setText(record->Veranstalter);
    dateEdit->setDate(record->Datum);
}

// Appends one sentence for each field that differs from the database, which is read afresh. If
// only the place was edited, only the sentence on the place is added. If no record is found for
// the current id, nothing is added.
void WettkampfEdit::checkEntryChanged(QString &changes)
{
    if (!db)
        return;
    Competition stored;
    if (!db->getCompetition(stored, selector->getCurrentId()))
        return;
    if (stored.Ort != form.Ort)
        changes += tr("der <b>Ort</b> wurde geändert<br>");
    if (stored.Veranstalter != form.Veranstalter)
        changes += tr("der <b>Veranstalter</b> wurde geändert<br>");
    if (stored.Datum != form.Datum)
        changes += tr("das <b>Datum</b> wurde geändert<br>");
}

// An id of 0 or less inserts, any other updates. An insert that returns 42 ends with 42 selected;
// an update of 7 keeps 7 selected.
void WettkampfEdit::slotSave(int id)
{
    if (!db)
        return;
    Competition record;
    record.Datum = form.Datum;
    record.Ort = form.Ort;
    record.Veranstalter = form.Veranstalter;
    record.Name = form.Name;
    record.ID = id;
    int resultId = id;
    bool ok;
    if (id <= 0) {
        resultId = db->insertCompetition(record);
        ok = resultId > 0;
    } else {
        ok = db->updateCompetition(record);
    }
    if (!ok)
        showMessage(db->lastError(), PromptRequest::Critical);
    selector->setCurrentId(resultId);
}

void WettkampfEdit::slotSave()
{
    slotSave(0);
}

// The list is not touched here: signalWettkampfRemoved leads to update, which rebuilds it.
void WettkampfEdit::slotRemove()
{
    if (!db)
        return;
    if (!db->removeWettkampf(selector->getCurrentId()))
        showMessage(db->lastError(), PromptRequest::Critical);
}

void WettkampfEdit::slotUpdate()
{
    slotSave(selector->getCurrentId());
}

void WettkampfEdit::save()
{
    // Goes through the selector, not straight to slotSave, so that its own signals decide between
    // insert and update.
    selector->save();
}

int WettkampfEdit::getId() const
{
    return selector ? selector->getCurrentId() : 0;
}

void WettkampfEdit::setId(int id)
{
    // The filter and the rebuilt list must come first, otherwise the id to be selected would not
    // be in the list.
    if (single) {
        filterId = id;
        update();
    }
    selector->setCurrentId(id);
}

void WettkampfEdit::searchHttp()
{
    // Created at the first search and kept, so the signal is connected just once.
    if (!calendar) {
        calendar = new HttpCompetitionWidget(this);
        connect(calendar, &HttpCompetitionWidget::WettkampfSelected, this, &WettkampfEdit::WettkampfSelected);
    }
    const QDate date = dateEdit->date();
    // Two days each way: the 10th searches from the 8th to the 12th.
    calendar->showWindow(date.addDays(-2), date.addDays(2));
}

// Fills the form from the online entry; this method itself stores nothing, so the data wait for
// save.
void WettkampfEdit::WettkampfSelected(const Competition &record)
{
    selector->setCurrentText(record.Name, true);
    showCompetition(&record);
}
