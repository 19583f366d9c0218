#pragma once

#include "acstartresultlist.h"
#include "competition.h"
#include "quondoccreator.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class WettkampfDB;

// The start list of the current competition: the list in start order,
// rendered with the columns and rows chosen on its option panel, with the
// page header of the competition. Three signals let another component supply
// qualification marks, factors and start times while the list is built.
class StarterlistCreator : public QuonDocCreator
{
    Q_OBJECT

public:
    StarterlistCreator(WettkampfDB *database, ReglementDB *reglement, int wettkampfId);
    ~StarterlistCreator() override;

    QString title() override;
    QWidget *optionWidget(QWidget *parent) override;
    int supportedOutputs() override;
    void build() override;
    // Fills the list for the build.
    virtual void fillList();

    // The OR of the ids of the checked option boxes; 0 without a panel.
    int options() const;
    // Reads the competition, fills the list and its tables and settles the
    // options of the build; false (and the body says so) without competition.
    bool prepareList();

signals:
    void addTimes(ACStartResultlist &list);
    void getQualiPoints(int categoryKey, int &points);
    void getFactor(int categoryKey, double &factor);

public slots:
    void optionClicked(QAbstractButton *button);

protected:
    // A check box of the option group whose id is its option bit.
    QCheckBox *optionBox(int bit, const QString &label, const QString &toolTip, QWidget *parent,
                         bool checked = false);
    // The competition database handed to the constructor.
    WettkampfDB *wettkampfDb() const;

    int optionMask = 0;
    Competition competition;
    int listType = 1;
    QButtonGroup *optionGroup = nullptr;
    ACStartResultlist list;

private:
    QGroupBox *panel = nullptr;
};
