#pragma once

#include "acstartresultlist.h"
#include "athlete.h"
#include "quondoccreator.h"

#include <QList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class WettkampfDB;

// One start of an athlete: its start position and the title of its category.
struct AthleteStart
{
    int startPosition = 0;
    QString title;
};

// One line of the licence check: the athlete as its score sheet holds it and
// the athlete's starts for the club, in the order found.
struct ClubAthlete
{
    ExpandedAthlete athlete;
    QList<AthleteStart> starts;
};

// The check lists of a competition: the racing-licence check (every athlete
// by club, with licence, date of birth, gender and on request every start)
// or the start failures (medical certificates and absences in start order),
// chosen on the option panel.
class LizenzControlCreator : public QuonDocCreator
{
    Q_OBJECT

public:
    enum ListChoice { LicenceCheck = 1, StartFailures = 3 };

    LizenzControlCreator(WettkampfDB *database, ReglementDB *reglement, int wettkampfId);
    ~LizenzControlCreator() override;

    QString title() override;
    QWidget *optionWidget(QWidget *parent) override;
    int supportedOutputs() override;
    QString documentName() override;
    void build() override;

    // Every start position of the competition in start order; false when
    // there is none.
    bool fillList();
    void buildLicenceCheck();
    // The athletes of the club's starts who belong to that club.
    void collectClubAthletes(QList<ClubAthlete> &out, const QString &club);
    void buildStartFailures();

protected:
    WettkampfDB *wettkampfDb() const;
    // Puts the HTML into the body with its font and the page header.
    void setBody(const QString &html);

    ACStartResultlist list;
    QButtonGroup *listGroup = nullptr;
    QCheckBox *detailsBox = nullptr;

private:
    QGroupBox *panel = nullptr;
};
