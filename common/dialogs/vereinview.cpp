/*
 * Binds input widgets to a club that the caller owns. In the editable form each change of a text
 * field goes straight into the record; in the read-only form the selector's choice is loaded from
 * the database into it. updateAll carries the record back to the widgets. Widgets that only one
 * form creates stay null in the other, so the shared methods test them before use.
 */
#include "vereinview.h"

#include "addressdb.h"
#include "basetext.h"
#include "club.h"
#include "logoinput.h"
#include "nationselector.h"
#include "quonlineedit.h"
#include "quonprops.h"
#include "vereinselector.h"

#include <QCheckBox>
#include <QDebug>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

VereinView::VereinView(QWidget *parent, AddressDB *database, Club *club, bool readOnly)
    : QGroupBox(QStringLiteral("Verein"), parent)
    , db(database)
    , record(club)
{
    setTitle(baseText(11));
    auto *layout = new QFormLayout(this);
    if (!readOnly) {
        nameEdit = new QLineEdit(this);
        nameEdit->setInputMethodHints(Qt::ImhNoPredictiveText);
        connect(nameEdit, &QLineEdit::textChanged, this, &VereinView::slotVereinInput);
        layout->addRow(baseText(11), nameEdit);

        nationSelector = new NationSelector(true, this, static_cast<const char *>(nullptr));
        connect(nationSelector, &QComboBox::editTextChanged, this, &VereinView::slotNationInput);
        layout->addRow(baseText(63), nationSelector);

        verbandEdit = new QuonLineEdit(this);
        connect(verbandEdit, &QLineEdit::textChanged, this, &VereinView::slotVerbandInput);
        layout->addRow(baseText(10), verbandEdit);
        nummerEdit = new QuonLineEdit(this);
        connect(nummerEdit, &QLineEdit::textChanged, this, &VereinView::slotNummerInput);
        layout->addRow(tr("Nummer:"), nummerEdit);

        logoInput = new LogoInput(this, QSize(75, 75), false);
        logoInput->setMaxSize(Club::logoMaxSize());
        connect(logoInput, &LogoInput::logoChanged, this, &VereinView::slotLogoInput);
        layout->addRow(new QLabel(QStringLiteral("Logo:"), this), logoInput);
    } else {
        selector = new VereinSelector(this, db, false);
        connect(selector, &VereinSelector::vereinSelected, this, QOverload<int>::of(&VereinView::vereinSelected));
        layout->addRow(baseText(11), selector);
        verbandEdit = new QuonLineEdit(this);
        // The qualified call reaches the QLineEdit function even if QuonLineEdit declares its own.
        verbandEdit->QLineEdit::setReadOnly(true);
        connect(verbandEdit, &QLineEdit::textChanged, this, &VereinView::slotVerbandInput);
        layout->addRow(baseText(10), verbandEdit);
        nummerEdit = new QuonLineEdit(this);
        nummerEdit->QLineEdit::setReadOnly(true);
        connect(nummerEdit, &QLineEdit::textChanged, this, &VereinView::slotNummerInput);
        layout->addRow(tr("Nummer:"), nummerEdit);
        singleBox = new QCheckBox(this);
        singleBox->setChecked(false);
        connect(singleBox, &QCheckBox::toggled, this, &VereinView::slotSingleVerein);
        layout->addRow(tr("nur dieser Verein"), singleBox);
        // Comes last because it announces the default club at once. vereinSelected(int) then runs
        // updateAll, which uses verbandEdit and nummerEdit without a test.
        selector->setCurrentVerein(QuonProps::getDefaultClub());
    }
    updateAll();
}

VereinView::~VereinView() = default;

// Setting a text fires the input slot, which writes the simplified form back: a record name "TV
// Aue" turns into "TV Aue". The slots only touch the record, so this does not loop.
void VereinView::updateAll()
{
    if (!record)
        return;
    if (nationSelector)
        nationSelector->setNation(record->Nation.toLatin1().constData());
    if (nameEdit)
        nameEdit->setText(record->Name);
    verbandEdit->QLineEdit::setText(record->Verband);
    nummerEdit->QLineEdit::setText(record->Nummer);
    if (logoInput)
        logoInput->setLogo(record->logo.data);
}

void VereinView::emitFocused()
{
    emit focused();
}

void VereinView::slotNationInput(const QString &text)
{
    if (record)
        record->Nation = text.simplified();
}

void VereinView::slotVereinInput(const QString &text)
{
    if (record)
        record->setName(text.simplified());
}

void VereinView::slotVerbandInput(const QString &text)
{
    if (record)
        record->Verband = text.simplified();
}

void VereinView::slotNummerInput(const QString &text)
{
    if (record)
        record->Nummer = text.simplified();
}

// The record and the widgets are renewed before the signal goes out, so receivers already see the
// new club. Without a database the record becomes an empty club. slotSingleVerein follows because
// a ticked box now stands for another id.
void VereinView::vereinSelected(int id)
{
    Club read;
    if (db)
        db->getVerein(read, id, true);
    if (record)
        *record = read;
    updateAll();
    emit vereinSelected();
    slotSingleVerein();
}

void VereinView::slotSingleVerein()
{
    if (!singleBox)
        return;
    // With the box ticked and club 12 shown this is 12, with the box unticked 0. announcedId
    // starts at 0 and holds back repeats, so loading a club with the box unticked announces
    // nothing.
    const int candidate = singleBox->isChecked() && record ? record->ID : 0;
    if (candidate == announcedId)
        return;
    announcedId = candidate;
    qDebug("slotSingleVerein: %d", candidate);
    emit singleVerein(candidate);
}

void VereinView::slotLogoInput()
{
    if (record && logoInput)
        record->logo.setData(logoInput->data("PNG"));
}

void VereinView::mouseReleaseEvent(QMouseEvent *event)
{
    emit focused();
    QGroupBox::mouseReleaseEvent(event);
}
