/*
 * Builds a form of three check boxes with one OK button, and gives the caller a setter and a
 * getter for each box. The boxes themselves hold the state: nothing is stored elsewhere, so a
 * getter reports what is ticked at that moment.
 */
#include "obmannworkflowdialog.h"

#include "basetext.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ObmannWorkflowDialog::ObmannWorkflowDialog(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("<p align=\"center\"><font size=\"+1\"><b>") +
                                     tr("Arbeitsablauf bei Starterwechsel"),
                                 this));
    column->addSpacing(20);

    auto *form = new QFormLayout;
    column->addLayout(form);
    // Adds one row and returns its box for the member pointer. A check box draws its text without
    // markup, so the bold words need a QLabel of their own. The box stands in the form's label
    // column and the text in its field column, which puts the box on the left.
    auto addOption = [this, form](const char *name, const QString &text) {
        auto *box = new QCheckBox(this);
        box->setObjectName(QLatin1String(name));
        auto *label = new QLabel(text, this);
        label->setBuddy(box);
        form->addRow(box, label);
        return box;
    };
    remindBox = addOption("remindJudgeNames",
                          tr("Sie arbeiten mit <b>verschiedenen Kampfrichtern</b> und wollen <br>zu "
                             "<b>Disziplinwechsel</b> an die Eingabe der Namen <b>erinnert werden.</b>"));
    syncBox = addOption("syncAreas",
                        tr("Es gibt <b>mehrere Fahrflächen</b> und Sie wollen die Starts <b>synchronisieren</b>."));
    licenceBox = addOption("licencesAtChief",
                           tr("Die <b>Lizenzen</b> werden <b>beim Obmann</b> zur Kontrolle abgegeben."));

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(10);
    auto *ok = new QPushButton(baseText(73), this);
    ok->setDefault(true);
    // Closing by Escape rejects instead, but neither way resets a box, so the getters still return
    // the last ticks.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    buttons->addStretch(10);
}

void ObmannWorkflowDialog::setRemindJudgeNames(bool on)
{
    remindBox->setChecked(on);
}

bool ObmannWorkflowDialog::remindJudgeNames() const
{
    return remindBox->isChecked();
}

void ObmannWorkflowDialog::setSyncAreas(bool on)
{
    syncBox->setChecked(on);
}

bool ObmannWorkflowDialog::syncAreas() const
{
    return syncBox->isChecked();
}

void ObmannWorkflowDialog::setLicencesAtChief(bool on)
{
    licenceBox->setChecked(on);
}

bool ObmannWorkflowDialog::licencesAtChief() const
{
    return licenceBox->isChecked();
}
