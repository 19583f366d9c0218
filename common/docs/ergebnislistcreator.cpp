/*
 * Builds the option panel of the ranked result list and turns its settings into the entries to
 * print. optionWidget() creates the controls once, and fillList() later reads them: the category
 * selector supplies the entries, the federation box and the time filter narrow them, and ranking
 * comes last. The federation box is refilled when the panel is created, when a category is picked
 * and when the competition changes. The controls are null until optionWidget() has run, so the
 * methods using them test a pointer first.
 */
#include "ergebnislistcreator.h"

#include "basetext.h"
#include "presentdisziselector.h"
#include "timefilter.h"
#include "wettkampfdb.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

ErgebnislistCreator::ErgebnislistCreator(WettkampfDB *db, ReglementDB *rules, int id)
    : StarterlistCreator(db, rules, id)
{
    // Both members are inherited and set in the body, after the base constructor, so these values
    // win over whatever it assigned.
    listType = 0;
    sheetNames = QStringList(QStringLiteral("Ergebnisse"));
}

QString ErgebnislistCreator::title()
{
    return tr("Ergebnisliste");
}

QWidget *ErgebnislistCreator::optionWidget(QWidget *parent)
{
    if (optionPanel)
        return optionPanel;
    optionPanel = new QWidget(parent);
    auto *layout = new QHBoxLayout(optionPanel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *boxes = new QGroupBox(optionPanel);
    auto *grid = new QGridLayout(boxes);
    grid->setContentsMargins(5, 0, 5, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    optionGroup = new QButtonGroup;
    // Several options may be ticked at once; the group serves as a single signal source for all
    // the boxes.
    optionGroup->setExclusive(false);
    grid->addWidget(optionBox(ACStartResultlist::AthleteNames, tr("Sportler"), tr("Mannschaften mit Namen aller Sportler"),
                              boxes, true),
                    0, 0);
    grid->addWidget(optionBox(ACStartResultlist::JuryBlock, tr("Jury"), tr("Angabe aller beteiligter Jurymitglieder"),
                              boxes, true),
                    0, 1);
    grid->addWidget(optionBox(ACStartResultlist::UpperSurnames, tr("versal"), tr("Nachname in Großbuchstaben"), boxes),
                    1, 0);
    grid->addWidget(optionBox(ACStartResultlist::QualiMarks, tr("Quali."), QString(), boxes), 1, 1);
    grid->addWidget(optionBox(ACStartResultlist::BestColumn, tr("Bestl."), QString(), boxes), 1, 2);
    grid->addWidget(optionBox(ACStartResultlist::NationColumn, baseText(63), tr("Verein mit Nation"), boxes), 2, 0);
    grid->addWidget(optionBox(ACStartResultlist::FederationColumn, baseText(10).remove(QLatin1Char(':')),
                              tr("Verein mit Verband"), boxes),
                    2, 1);
    connect(optionGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &StarterlistCreator::optionClicked);
    layout->addWidget(boxes);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addStretch();
    disziSelector = new PresentDisziSelector(optionPanel, wettkampfDb(), reglement, wettkampfId, true);
    right->addWidget(disziSelector);
    timefilter = new Timefilter(optionPanel);
    right->addWidget(timefilter);
    auto *federationRow = new QHBoxLayout;
    federationRow->setContentsMargins(5, 0, 0, 0);
    auto *onlyFederation = new QCheckBox(tr("nur Verband") + QLatin1Char(':'), optionPanel);
    onlyFederation->setChecked(false);
    federationRow->addWidget(onlyFederation);
    verbandBox = new QComboBox(optionPanel);
    // The enabled state doubles as the filter switch, because fillList() tests isEnabled() and not
    // the check box. It starts disabled to match the unticked box.
    verbandBox->setEnabled(false);
    federationRow->addWidget(verbandBox);
    connect(onlyFederation, &QCheckBox::toggled, verbandBox, &QWidget::setEnabled);
    right->addLayout(federationRow);
    layout->addLayout(right);

    connect(disziSelector, &QuonDBSelector::entrySelected, this, &ErgebnislistCreator::disziSelected);
    // The first fill is a direct call, as no selection has reached disziSelected() yet.
    fillFederations();
    return optionPanel;
}

void ErgebnislistCreator::fillFederations()
{
    // The selector is created before this box, so one test covers both pointers.
    if (!verbandBox)
        return;
    QStringList federations;
    disziSelector->currentList(false).getVerbaende(federations);
    // Refilling drops the user's earlier choice, and the first federation becomes current.
    verbandBox->clear();
    verbandBox->addItems(federations);
}

void ErgebnislistCreator::disziSelected(const QuonDBString *entry)
{
    // The time filter is usable only while the entry with id -1 is selected; picking id 12, say,
    // disables it. A null entry leaves its state as it was.
    if (entry && timefilter)
        timefilter->setEnabled(entry->id == -1);
    fillFederations();
}

void ErgebnislistCreator::setWettkampf(int id)
{
    // The selector must switch competition before the federations are refilled, since they are
    // read from its list.
    StarterlistCreator::setWettkampf(id);
    if (disziSelector)
        disziSelector->setWettkampf(id);
    fillFederations();
}

void ErgebnislistCreator::fillList()
{
    if (!optionPanel) {
        list.entries.clear();
        return;
    }
    list = disziSelector->currentList(true);
    if (verbandBox->isEnabled()) {
        // An empty box names no federation, so nothing is left.
        const QString federation = verbandBox->currentText();
        if (federation.isEmpty())
            list.entries.clear();
        else
            list = list.filterByFederation(federation);
    }
    list = timefilter->filter(list);
    // Ranking runs after the filters, so it sees just the entries left: 3 of 10 if the federation
    // has 3.
    list.calcRanking();
}
