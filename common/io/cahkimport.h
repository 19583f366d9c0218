#pragma once

#include "meldeimporter.h"

#include <QVariant>

#include <functional>

class ExcelReader;

// The reader of the association's registration workbook (XLS or XLSX): every
// sheet but the figure sheet holds one registration (club, category, best
// score, up to six athletes, 30 exercise rows). Cell A1 of the first sheet
// tells the layout and the rule-book year. Cells it cannot find at their
// place are looked up next to their label.
class CahkImport : public MeldeImporter
{
    Q_OBJECT

public:
    explicit CahkImport(const QString &fileName);
    ~CahkImport() override;

    bool ImportVereine() override;
    bool ImportSportler() override;
    bool ImportWettbewerb(Competition &competition) override;
    int getReglementYear() override;
    bool ImportStarter() override;

    bool isNewLayout() const { return newLayout; }

private:
    QVariant findLabel(const QString &label) const;
    bool readClub(Club &club);
    bool readCategory(ACCompetitorData &registration);
    bool readAthlete(Athlete &athlete, int row);
    bool readExercises(ACCompetitorData &registration);
    // A cell's text; in the older layout the first of two cells with one.
    QString text(int row, int column) const;
    QString firstText(int row, int column, int otherRow, int otherColumn) const;
    // Selects every registration sheet in turn whose club is read and
    // collected, and calls step with the club's id until it gives false.
    bool forEachRegistration(const std::function<bool(int clubId)> &step);

    ExcelReader *reader = nullptr;
    bool newLayout = false;
    bool warnInvalidSheets = true;
};
