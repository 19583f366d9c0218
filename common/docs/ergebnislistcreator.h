#pragma once

#include "starterlistcreator.h"

class PresentDisziSelector;
class QComboBox;
class Timefilter;

// The result list of the current competition: the start list's document,
// ranked per category, for one chosen category or all of them, optionally
// restricted to one federation and to the categories judged within a span
// of the day.
class ErgebnislistCreator : public StarterlistCreator
{
    Q_OBJECT

public:
    ErgebnislistCreator(WettkampfDB *database, ReglementDB *reglement, int wettkampfId);

    void setWettkampf(int id) override;
    QString title() override;
    QWidget *optionWidget(QWidget *parent) override;
    void fillList() override;

public slots:
    void disziSelected(const QuonDBString *entry);

protected:
    QWidget *optionPanel = nullptr;
    PresentDisziSelector *disziSelector = nullptr;
    QComboBox *verbandBox = nullptr;
    Timefilter *timefilter = nullptr;

private:
    void fillFederations();
};
