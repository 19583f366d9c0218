/*
 * Shows the contact person held inside a club record and writes each change of a line edit
 * straight back into it. updateAll() copies the record into the edits, and the textChanged signal
 * of each edit leads to one slot that sets the matching part of record->Fachwart. Filling the
 * edits therefore runs the same slots as typing does. The club is held by pointer and not deleted
 * here; while the pointer is null, updateAll() and the input slots do nothing.
 */
#include "ansprechpartnerview.h"

#include "basetext.h"
#include "club.h"
#include "emailedit.h"
#include "quonlineedit.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>

// Each product is cut to an integer on its own: label and sample widths of 24 and 61 pixels give
// 28 + 73 = 101, while 1.2 times their sum would be 102.
int postcodeBoxWidth(const QFontMetrics &metrics)
{
    const int w1 = metrics.horizontalAdvance(QStringLiteral("PLZ:"));
    const int w2 = metrics.horizontalAdvance(QStringLiteral("D-888888"));
    return int(1.2 * w1) + int(1.2 * w2);
}

AnsprechpartnerView::AnsprechpartnerView(QWidget *parent, Club *club, bool readOnly)
    : QGroupBox(parent)
    , record(club)
{
    setTitle(baseText(46));
    setFocusPolicy(Qt::ClickFocus);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(2);
    // The parent is a parameter because the postcode and town edits sit in boxes of their own,
    // while the others belong to the view directly.
    auto field = [this, readOnly](QWidget *parentWidget) {
        auto *edit = new QuonLineEdit(parentWidget);
        edit->setReadOnly(readOnly);
        return edit;
    };
    auto label = [this](int text) {
        auto *l = new QLabel(baseText(text), this);
        l->setAlignment(Qt::AlignRight);
        return l;
    };

    nameEdit = field(this);
    grid->addWidget(label(47), 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    strEdit = field(this);
    grid->addWidget(label(48), 1, 0);
    grid->addWidget(strEdit, 1, 1);

    // The postcode box with its label stands in column 0, where the other rows have their labels,
    // so its fixed width also counts for the width of that column.
    plzBox = new QWidget(this);
    auto *plzLayout = new QHBoxLayout(plzBox);
    plzLayout->setContentsMargins(0, 0, 0, 0);
    plzLayout->addWidget(new QLabel(baseText(49), plzBox));
    plzEdit = field(plzBox);
    plzLayout->addWidget(plzEdit);
    plzBox->setFixedWidth(postcodeBoxWidth(fontMetrics()));
    auto *ortBox = new QWidget(this);
    auto *ortLayout = new QHBoxLayout(ortBox);
    ortLayout->setContentsMargins(0, 0, 0, 0);
    ortLayout->addWidget(new QLabel(baseText(50), ortBox));
    ortEdit = field(ortBox);
    ortLayout->addWidget(ortEdit);
    grid->addWidget(plzBox, 2, 0);
    grid->addWidget(ortBox, 2, 1);
    // Their parent is the box, not the view.
    connect(plzEdit, &QuonLineEdit::focused, this, &AnsprechpartnerView::emitFocused, Qt::UniqueConnection);
    connect(ortEdit, &QuonLineEdit::focused, this, &AnsprechpartnerView::emitFocused, Qt::UniqueConnection);

    telEdit = field(this);
    grid->addWidget(label(51), 3, 0);
    grid->addWidget(telEdit, 3, 1);
    faxEdit = field(this);
    grid->addWidget(label(52), 4, 0);
    grid->addWidget(faxEdit, 4, 1);
    emailEdit = field(this);
    emailEdit->setValidator(emailValidator(emailEdit));
    grid->addWidget(label(53), 5, 0);
    grid->addWidget(emailEdit, 5, 1);

    // These connections exist before updateAll() runs below, so the first filling already passes
    // through the slots and writes the shown values back.
    connect(nameEdit, &QLineEdit::textChanged, this, &AnsprechpartnerView::slotFachwartInput);
    connect(strEdit, &QLineEdit::textChanged, this, &AnsprechpartnerView::slotStrInput);
    connect(plzEdit, &QLineEdit::textChanged, this, &AnsprechpartnerView::slotPLZInput);
    connect(ortEdit, &QLineEdit::textChanged, this, &AnsprechpartnerView::slotOrtInput);
    connect(telEdit, &QLineEdit::textChanged, this, &AnsprechpartnerView::slotTelInput);
    connect(faxEdit, &QLineEdit::textChanged, this, &AnsprechpartnerView::slotFaxInput);
    connect(emailEdit, &QLineEdit::textChanged, this, &AnsprechpartnerView::slotEmailInput);
    updateAll();
}

AnsprechpartnerView::~AnsprechpartnerView() = default;

void AnsprechpartnerView::updateAll()
{
    if (!record)
        return;
    const Athlete &contact = record->Fachwart;
    // The values are copied before the first edit is set: contact is a reference, and each
    // setText() that changes an edit runs a slot that writes into the same Athlete.
    const QString str = contact.strasse, plz = contact.plz, ort = contact.ort, tel = contact.tel,
                  fax = contact.fax, email = contact.email;
    nameEdit->setText(contact.displayName());
    strEdit->setText(str);
    plzEdit->setText(plz);
    ortEdit->setText(ort);
    telEdit->setText(tel);
    faxEdit->setText(fax);
    emailEdit->setText(email);
}

// Passes the focus of the nested postcode and town edits on as the view's own signal, so a
// listener need not know the edits.
void AnsprechpartnerView::emitFocused()
{
    emit focused();
}

void AnsprechpartnerView::slotFachwartInput(const QString &text)
{
    if (!record)
        return;
    // Showing the contact person must not split its names anew.
    if (text == record->Fachwart.displayName())
        return;
    // Reached when the text differs from the name on record, as it does after a typed letter;
    // setName() gets the whole text each time, half-typed names included.
    record->Fachwart.setName(text);
}

// Takes the text of each change as it stands, without the comparison made for the name; the slots
// for the other fields work the same way.
void AnsprechpartnerView::slotPLZInput(const QString &text)
{
    if (record)
        record->Fachwart.setPLZ(text);
}

void AnsprechpartnerView::slotOrtInput(const QString &text)
{
    if (record)
        record->Fachwart.setOrt(text);
}

void AnsprechpartnerView::slotStrInput(const QString &text)
{
    if (record)
        record->Fachwart.setStrasse(text);
}

void AnsprechpartnerView::slotTelInput(const QString &text)
{
    if (record)
        record->Fachwart.setTel(text);
}

void AnsprechpartnerView::slotEmailInput(const QString &text)
{
    if (record)
        record->Fachwart.setEmail(text);
}

void AnsprechpartnerView::slotFaxInput(const QString &text)
{
    if (record)
        record->Fachwart.setFax(text);
}

// A click on the box itself, beside the edits, is announced with the same signal as focus in the
// postcode or town edit.
void AnsprechpartnerView::mouseReleaseEvent(QMouseEvent *event)
{
    emit focused();
    QGroupBox::mouseReleaseEvent(event);
}
