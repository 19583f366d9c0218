/*
 * Builds the start list as an HTML document from the competition database and the check boxes of
 * an option panel. Each box's id in the button group is its option bit, so options can read the
 * choice back as a mask. build calls prepareList, which loads the competition, settles the mask,
 * fills the list and emits signals for data that others supply, and then renders the result. The
 * panel is optional: without it the build runs with the basic options.
 */
#include "starterlistcreator.h"

#include "basetext.h"
#include "userprompt.h"
#include "wettkampfdb.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

StarterlistCreator::StarterlistCreator(WettkampfDB *db, ReglementDB *rules, int id)
    : QuonDocCreator(db, rules, id)
{
    sheetNames = QStringList({QStringLiteral("Fläche 1"), QStringLiteral("Fläche 2"), QStringLiteral("Fläche 3")});
}

StarterlistCreator::~StarterlistCreator()
{
    // The group has no parent; its buttons belong to the panel.
    delete optionGroup;
}

WettkampfDB *StarterlistCreator::wettkampfDb() const
{
    // The constructor takes only a competition database.
    return static_cast<WettkampfDB *>(database);
}

QString StarterlistCreator::title()
{
    return tr("Starterliste");
}

int StarterlistCreator::supportedOutputs()
{
    return 255;
}

// Needs optionGroup to exist already, so optionWidget creates the group before its first box.
QCheckBox *StarterlistCreator::optionBox(int bit, const QString &label, const QString &toolTip, QWidget *parent,
                                         bool checked)
{
    auto *box = new QCheckBox(label, parent);
    if (!toolTip.isEmpty())
        box->setToolTip(toolTip);
    box->setChecked(checked);
    optionGroup->addButton(box, bit);
    return box;
}

QWidget *StarterlistCreator::optionWidget(QWidget *parent)
{
    // The panel is built once; later calls return the same one and ignore their parent argument.
    if (panel)
        return panel;
    panel = new QGroupBox(parent);
    panel->setContentsMargins(10, 0, 10, 0);
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    optionGroup = new QButtonGroup;
    // Several boxes may be checked at a time. The two pairs that exclude each other are handled in
    // optionClicked.
    optionGroup->setExclusive(false);

    auto *first = new QHBoxLayout;
    first->setContentsMargins(5, 0, 5, 0);
    first->addWidget(optionBox(ACStartResultlist::AthleteNames, tr("Sportler"),
                               tr("Mannschaften mit Namen aller Sportler"), panel, true));
    first->addWidget(optionBox(ACStartResultlist::UpperSurnames, tr("versal"), tr("Nachname in Großbuchstaben"), panel));
    first->addWidget(optionBox(ACStartResultlist::NationColumn, baseText(63), tr("Verein mit Nation"), panel));
    first->addWidget(optionBox(ACStartResultlist::FederationColumn, baseText(10).remove(QLatin1Char(':')),
                               tr("Verein mit Verband"), panel));
    first->addWidget(optionBox(ACStartResultlist::ChecksumColumn, tr("Prüfs."), QString(), panel));
    first->addWidget(optionBox(ACStartResultlist::QualiMarks, tr("Quali."), QString(), panel));
    first->addWidget(optionBox(ACStartResultlist::Schedule, tr("Zeit pro Diszi."), QString(), panel));
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setContentsMargins(5, 0, 5, 0);
    second->addWidget(optionBox(ACStartResultlist::BestColumn, tr("Bestl."), QString(), panel));
    second->addWidget(optionBox(ACStartResultlist::FactorColumn, tr("aufgestellte Punkte mit Faktor anstelle Bestl."),
                                QString(), panel));
    second->addSpacing(20);
    second->addWidget(optionBox(ACStartResultlist::DisciplineColumn, tr("Diszi. pro Starter"), QString(), panel));
    second->addStretch();
    rows->addLayout(second);

    // buttonClicked reports clicks but not setChecked, so clearing the partner box in
    // optionClicked doesn't call that slot again.
    connect(optionGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &StarterlistCreator::optionClicked);
    return panel;
}

// Keeps best performance and factor, and nation and federation, from being checked together:
// checking one clears its partner. Unchecking changes nothing else, so both boxes of a pair may be
// off.
void StarterlistCreator::optionClicked(QAbstractButton *button)
{
    if (!button || !button->isChecked() || !optionGroup)
        return;
    int partner = 0;
    switch (optionGroup->id(button)) {
    case ACStartResultlist::BestColumn: partner = ACStartResultlist::FactorColumn; break;
    case ACStartResultlist::FactorColumn: partner = ACStartResultlist::BestColumn; break;
    case ACStartResultlist::NationColumn: partner = ACStartResultlist::FederationColumn; break;
    case ACStartResultlist::FederationColumn: partner = ACStartResultlist::NationColumn; break;
    default: return;
    }
    if (QAbstractButton *other = optionGroup->button(partner))
        other->setChecked(false);
}

int StarterlistCreator::options() const
{
    if (!optionGroup)
        return 0;
    int mask = 0;
    // The unsigned bit becomes 0 once it is shifted out of the top, which ends the loop after 32
    // steps. Bits without a box are skipped.
    for (quint32 bit = 1; bit != 0; bit <<= 1) {
        const QAbstractButton *button = optionGroup->button(int(bit));
        if (button && button->isChecked())
            mask |= int(bit);
    }
    return mask;
}

void StarterlistCreator::fillList()
{
    // Uses competition.ID, so the competition must have been loaded before, as prepareList does.
    list = ACStartResultlist(wettkampfDb(), reglement, competition.ID, -1);
}

bool StarterlistCreator::prepareList()
{
    // Starting from an empty competition keeps data of an earlier build from surviving a failed
    // read.
    competition = Competition();
    if (!database || !database->getCompetition(competition, wettkampfId)) {
        document.setHtml(tr("Wettkampfdaten nicht gefunden"));
        return false;
    }
    // The three lowest bits are set whatever the panel says, so a build without a panel has them
    // too.
    optionMask = 7 | options();
    fillList();
    QList<QuonDBString> categories;
    list.getKategorien(categories);

    list.factors.clear();
    if (optionMask & ACStartResultlist::FactorColumn) {
        for (const QuonDBString &category : qAsConst(categories)) {
            double factor = -1.0;
            // The receiver answers through the reference, so it has to run before emit returns. If
            // nobody answers, the factor stays at -1 and the category gets no entry.
            emit getFactor(category.id, factor);
            if (factor > 0)
                list.factors.insert(category.id, factor);
        }
    }
    list.qualiPoints.clear();
    if (optionMask & ACStartResultlist::QualiMarks) {
        for (const QuonDBString &category : qAsConst(categories)) {
            int points = -1;
            emit getQualiPoints(category.id, points);
            // Here -1 alone means no answer; 0 points are a valid mark and are stored.
            if (points != -1)
                list.qualiPoints.insert(category.id, points);
        }
    }
    list.schedule.clear();
    // Comes after fillList, so the receiver finds the finished list and can add the times to it.
    if (optionMask & ACStartResultlist::Schedule)
        emit addTimes(list);

    // The question appears only if the discipline column isn't chosen yet and the list mixes
    // categories. A yes changes the mask of this build, not the check box, so the next build asks
    // again.
    if (!(optionMask & ACStartResultlist::DisciplineColumn) && list.hasMixedCategories()
        && askYesNoRich(QStringLiteral("Disziplinangabe"),
                    tr("Sie haben die Starterliste viel mit dem Expertenmodus erstellt.<br><br>Haben Sie dabei die "
                       "Starter unabhängig von den Disziplinen sortiert und es ist sinnvoll die <b>Disziplin pro "
                       "Starter anzugeben</b>?<br>"),
                    PromptRequest::Question, true)) {
        optionMask |= ACStartResultlist::DisciplineColumn;
    }
    return true;
}

void StarterlistCreator::build()
{
    // On failure the document already holds the message from prepareList, so nothing may overwrite
    // it.
    if (!prepareList())
        return;
    QString html;
    if (listType == ACStartResultlist::StartList)
        nameAreaSheets(list);
    list.toHtml(html, listType, optionMask);
    document.setHtml(html);
    QFont font = QApplication::font();
    font.setPointSize(10);
    document.setDefaultFont(font);
    makeHeader();
}
