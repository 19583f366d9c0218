/*
 * Builds the selection panel and prints the chosen sheets. Category and club narrow the list of
 * starters, and walkChosenSheets() loads the sheet of each chosen starter and hands it to a
 * callback, so that paint() and derived classes share the same loop. The selectors are created by
 * optionWidget(); until then the walk visits nobody and paint() returns false.
 */
#include "wertungsbogencreator.h"

#include "accompetitorsheet.h"
#include "competition.h"
#include "presentdisziselector.h"
#include "quondbselector.h"
#include "reglementdb.h"
#include "userprompt.h"
#include "wettkampfdb.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

WertungsBogenCreator::WertungsBogenCreator(WettkampfDB *db, ReglementDB *rules, int id)
    : QuonDocCreator(db, rules, id)
{
}

WettkampfDB *WertungsBogenCreator::wettkampfDb() const
{
    // The constructor takes only a competition database.
    return static_cast<WettkampfDB *>(database);
}

void WertungsBogenCreator::setWettkampf(int id)
{
    QuonDocCreator::setWettkampf(id);
    // The selectors are created together with the panel, so this one test covers them all.
    if (!panel)
        return;
    disziSelector->setWettkampf(id);
    // The starters of the former competition must not stay on offer.
    updateSelectors(nullptr);
}

QString WertungsBogenCreator::title()
{
    return tr("Wertungsbogen");
}

int WertungsBogenCreator::supportedOutputs()
{
    return PrintOutput | PreviewOutput | PdfOutput;
}

QWidget *WertungsBogenCreator::optionWidget(QWidget *parent)
{
    // The panel is built once; later calls return it whatever parent they pass.
    if (panel)
        return panel;
    panel = new QWidget(parent);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    starterSelector = new QuonDBSelector(panel, 0, -1);
    left->addWidget(starterSelector);
    languageBox = new QCheckBox(tr("Sprache des Starter"), panel);
    languageBox->setToolTip(tr("Sprache für den Ausdruck wird anhand der Sprache bzw. Nation des Starters bestimmt"));
    languageBox->setChecked(false);
    left->addWidget(languageBox);
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    disziSelector = new PresentDisziSelector(panel, wettkampfDb(), reglement, wettkampfId, true);
    right->addWidget(disziSelector);
    clubSelector = new QuonDBSelector(panel, 0, -1);
    right->addWidget(clubSelector);
    layout->addLayout(right);

    connect(disziSelector, &QuonDBSelector::entrySelected, this, &WertungsBogenCreator::updateSelectors);
    connect(clubSelector, &QuonDBSelector::entrySelected, this, &WertungsBogenCreator::updateSelectors);
    // Fills the club and starter lists for the first time.
    updateSelectors(nullptr);
    return panel;
}

void WertungsBogenCreator::updateSelectors(const QuonDBString *)
{
    // Refilling the selectors can raise the very signal that leads here; the flag stops such a
    // nested call from working on half-filled lists.
    if (updating)
        return;
    updating = true;
    if (panel) {
        ACStartResultlist list = disziSelector->currentList(true);

        // All clubs share the id -3 and only the entry for all of them has -2, so a club is told
        // apart by its text.
        QList<QuonDBString> clubs{QuonDBString(tr("alle Vereine"), -2)};
        QStringList names;
        list.getVereine(names);
        for (const QString &name : qAsConst(names))
            clubs << QuonDBString(name, -3);
        // Remembered before setList() replaces the entries, then chosen again, so that a change of
        // category keeps the club where possible.
        const QString chosenClub = clubSelector->getCurrentText();
        clubSelector->setList(clubs);
        clubSelector->setCurrentText(chosenClub, false);
        if (clubSelector->getCurrentId() == -3)
            list = list.filterByClub(clubSelector->getCurrentText());

        // The id 0 stands for all starters; the others carry their sheet id, which
        // walkChosenSheets() loads by.
        QList<QuonDBString> starters{QuonDBString(tr("alle Starter"), 0)};
        for (const ACStartResult &entry : qAsConst(list.entries))
            starters << QuonDBString(QStringLiteral("%1 | %2").arg(entry.startNumber).arg(entry.name), entry.sheetId);
        starterSelector->setList(starters);
    }
    updating = false;
}

bool WertungsBogenCreator::useStarterLanguage() const
{
    return languageBox && languageBox->isChecked();
}

void WertungsBogenCreator::walkChosenSheets(
    const std::function<void(ACCompetitorSheet &sheet, ReglementDB &languageBook)> &visit)
{
    if (!starterSelector)
        return;
    Competition competition;
    database->getCompetition(competition, wettkampfId);
    ACCompetitorSheet sheet(wettkampfDb(), reglement, competition);
    // One rule book object serves the whole walk and is opened anew by chooseRuleBook() as needed.
    ReglementDB languageBook;
    const int wanted = starterSelector->getCurrentId();
    // Works on its own copy, so the loop does not depend on the selector's list staying unchanged
    // during the callbacks.
    const QList<QuonDBString> entries = starterSelector->entries;
    for (const QuonDBString &entry : entries) {
        // Leaves out the entry for all starters itself. With the ids 0, 12 and 15, a choice of 0
        // visits 12 and 15, a choice of 15 only the last.
        if (entry.id <= 0 || (wanted != 0 && entry.id != wanted))
            continue;
        if (!sheet.loadCompetitor(entry.id)) {
            // In the context of the document at hand (score or judging sheets).
            showMessage(QCoreApplication::translate(metaObject()->className(), "Starter '%1' nicht gefunden!\n")
                            .arg(entry.id),
                        PromptRequest::Critical);
            continue;
        }
        visit(sheet, languageBook);
    }
    // The sheet may still point to languageBook, so it is set back before that book is closed.
    sheet.setReglement(reglement);
    languageBook.close();
}

void WertungsBogenCreator::chooseRuleBook(ACCompetitorSheet &sheet, ReglementDB &languageBook)
{
    const LanguageInfo language = sheet.team.getPreferredLanguage(ACTeam::Regular);
    // The folder is the registry's, never the athletes' language text.
    if (language.hasRuleBook && !language.code.isEmpty()
        && languageBook.open(language.code + QStringLiteral("/Reglement.ldb"), true)) {
        sheet.setReglement(&languageBook);
        return;
    }
    // Needed even though this is the default: the sheet is reused during the walk and would
    // otherwise keep the book of the starter before.
    sheet.setReglement(reglement);
}

bool WertungsBogenCreator::paint(QPainter *painter)
{
    int page = 0;
    walkChosenSheets([&](ACCompetitorSheet &sheet, ReglementDB &languageBook) {
        if (useStarterLanguage())
            chooseRuleBook(sheet, languageBook);
        // The counter is shared by all sheets, so page numbers run on from one starter to the
        // next.
        sheet.printPages(painter, &page, 0);
    });
    return page > 0;
}
