#pragma once

#include "quondoccreator.h"

#include <functional>

class ACCompetitorSheet;
class PresentDisziSelector;
class QCheckBox;
class QuonDBSelector;
class QuonDBString;
class WettkampfDB;

// The blank score sheets of the current competition: one form per starter,
// for every starter, the starters of one category or one club, or a single
// starter, each on request with the rule book of the starter's own language.
// The body stays empty: the paged outputs paint the forms.
class WertungsBogenCreator : public QuonDocCreator
{
    Q_OBJECT

public:
    WertungsBogenCreator(WettkampfDB *database, ReglementDB *reglement, int wettkampfId);

    // Also refreshes the category, club and starter choices of the panel.
    void setWettkampf(int id) override;
    QString title() override;
    QWidget *optionWidget(QWidget *parent) override;
    int supportedOutputs() override;
    bool paint(QPainter *painter) override;

protected slots:
    // Refills the club and starter choices from the chosen category and club.
    void updateSelectors(const QuonDBString *entry);

protected:
    // Whether each sheet is printed in its starter's language.
    bool useStarterLanguage() const;
    // With useStarterLanguage(): gives the sheet the rule book of its team's
    // language when that language has one and it opens in languageBook, the
    // document's rule book otherwise.
    void chooseRuleBook(ACCompetitorSheet &sheet, ReglementDB &languageBook);
    // Walks the chosen starters ("alle Starter": every listed one) with one
    // score sheet over the document's rule book: a starter that cannot be read
    // is reported at once, visit gets every other one loaded, with a local rule
    // book to hold the starter's language.
    void walkChosenSheets(const std::function<void(ACCompetitorSheet &sheet, ReglementDB &languageBook)> &visit);
    WettkampfDB *wettkampfDb() const;

    QuonDBSelector *starterSelector = nullptr;
    PresentDisziSelector *disziSelector = nullptr;
    QuonDBSelector *clubSelector = nullptr;
    QCheckBox *languageBox = nullptr;
    bool updating = false;

private:
    QWidget *panel = nullptr;
};
