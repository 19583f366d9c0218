#pragma once

#include "accompetitordata.h"
#include "acjudgementlist.h"
#include "acteam.h"
#include "competition.h"
#include "competitorprinttexts.h"
#include "quondblist.h"
#include "quondbstring.h"
#include "reglementrows.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

class MeldeListeDB;
class QPainter;
class QPrinter;
class QRectF;
class ReglementDB;

// The score sheet of one starter: a registration together with the starter's
// team, the competition and the rule book. It gives the exercise rows with
// their rule-book values and the declared points, the age classes to offer,
// the starter's name and the form type, runs the rule checks that correct the
// registration's club, age class, gender and declared points before it is
// stored or judged, and fills the texts of the printed sheet. The databases
// are borrowed; the sheet is created without a parent and deleted by its
// owner.
class ACCompetitorSheet : public QObject
{
    Q_OBJECT

public:
    // Check numbers; check N owns bit 1 << N of errorFlags and testedFlags.
    enum Check {
        CheckAthletes = 0,
        CheckAgeClass = 1,
        CheckExercises = 2,
        CheckTransitions = 3,
        CheckStandSpins = 4,
        CheckSingleExercises = 5
    };

    ACCompetitorSheet(MeldeListeDB *registrationDb, ReglementDB *ruleBook, const Competition &competition);
    ACCompetitorSheet(MeldeListeDB *registrationDb, const ACCompetitorData &registration, ReglementDB *ruleBook,
                      const Competition &competition);
    ACCompetitorSheet(MeldeListeDB *registrationDb, int registrationId, ReglementDB *ruleBook,
                      const Competition &competition);
    // The other sheet's databases, the competition its getWettkampf gives and
    // its registration; judgements, flags and messages start afresh.
    ACCompetitorSheet(const ACCompetitorSheet &other);
    ACCompetitorSheet &operator=(const ACCompetitorSheet &) = delete;
    ~ACCompetitorSheet() override;

    // Takes a copy of the registration, rebuilds the team and discards the
    // check results, judgements and cached exercises. True.
    bool setCompetitor(const ACCompetitorData &registration);
    // The registration with that id from the registration database; false
    // when there is none (the sheet is then rebuilt from an empty one).
    bool loadCompetitor(int id);

    void setWettkampf(const Competition &c);
    // The sheet's competition when its date is valid, else the process-wide
    // default competition.
    const Competition &getWettkampf() const;
    // The exercise cache is read again only when discipline or language change.
    void setReglement(ReglementDB *ruleBook);
    ReglementDB *getReglement() const { return ruleBook; }
    // A lookup, when given, answers the reads of the team (persons, clubs,
    // team records, age classes) and the rule book's exercises for the sheets
    // of one import; null reads row by row. A copy of the sheet reads row by
    // row.
    void setLookup(ACTeamLookup *shared);

    // Form type 0, 1 or 2 of the registration's discipline; on type 2 the
    // registration's gender may differ from its athletes'.
    static void setFormOption(bool on);
    int formType() const;
    static int formTypeOf(int discipline);

    // Gender and age class of the registration; the team follows.
    bool setGeschlecht(int gender);
    bool setAltersklasse(int ageClass);

    // The team's athletes (ACTeam kinds); returns 0.
    int getAthletes(QuonDBList<ExpandedAthlete> &out, int kind, bool upperCaseLastName = false);
    QList<int> getAthleteIds(int kind) const;
    // The number of exercises the sheet may hold (30 without a rule book).
    int maxUebungen();
    // Admitted age classes of the regular athletes at the competition's date.
    void getAgeClassCombinations(QList<AltersklasseRow> &out);
    bool hasOlderAthlete(const AltersklasseRow &row);
    // The age classes to offer: text and gender x 256 + age class.
    void getAltersklassen(QList<QuonDBString> &out);
    // The starter's name of a registration (the sheet's own team answers for
    // its own registration).
    QString getStarterName(const ACCompetitorData &registration, bool pairFirstNames, bool *hasNumber = nullptr);

    // The rule-book exercises of the registration's discipline, read once per
    // discipline and language.
    QList<Uebung> &loadReglementUebungen();
    // The 30 exercise rows; a place without a known code gives an empty row.
    void getUebungsListe(QList<Uebung> &out);
    // Declared points in hundredths: the rounded sum of the rows' values, or
    // the stored value when the registration has no exercises.
    int getAufgestellt();

    // The rule checks. Each single check empties checkMessages and writes its
    // own lines "NN: text\n"; true when its error bit is clear afterwards.
    bool checkSheet(bool onlyAthletes);
    // checkSheet, then update or insert through the registration database.
    bool checkAndSave();
    // Empty places at the change of wheels (discipline 2 only; runs the
    // exercise check).
    int getWheelGap();
    bool testAthletesAndAge();
    bool checkExercises();
    bool checkTransitions();
    bool checkStandSpins();
    bool checkSingleExercises();

    // The texts of the printed sheet; true.
    bool fillPrintHeader(CompetitorPrintTexts &texts);

    // Printing. Forms: 0 the page orientation decides, 1 the score sheet
    // (portrait), 2 the judging forms, 3 the result block (both landscape).
    // The pages consume the judgement list: one judgement per score-sheet
    // page, up to four per judging-forms page, all of them on a result page.
    // False when the painter did not start or end on the printer or a page
    // was refused. The programs print on a queue through a print job that
    // asks the print service (the editor's print), this only paints.
    bool print(QPrinter *printer, int form);
    // Paints the pages on a painter active on a printer, starting a new
    // device page before each one unless the counter is 0. False when the
    // device is no valid printer (nothing painted) or a page was refused.
    bool printPages(QPainter *painter, int *page, int form);
    // One page of the form in the page rectangle (device coordinates).
    virtual void paint(QPainter *painter, const QRectF &rect, int form);

    // A best-score date equal to this one counts as none on the printed sheet.
    static const QDate noBestScoreDate;
    // The exercise numbers that end a routine.
    static const QList<int> finalExercises;

signals:
    void ageClassChanged(AK ak);
    void clubChanged(int ID);

public:
    int32_t errorFlags = 0;
    int32_t testedFlags = 0;
    QString checkMessages;
    MeldeListeDB *registrationDb;
    ReglementDB *ruleBook;
    Competition competition;
    ACCompetitorData competitor;
    QString exerciseCacheLanguage;
    QList<Uebung> exerciseCache;
    ACTeam team;
    ACJudgementList judgements;
    bool mixedTeam = false;
    int32_t wheelGap = 0;
    int32_t lineUnit = 0;

private:
    ACTeamLookup *lookup = nullptr;

    // The reference date of the age checks: the competition's, else today.
    QDate referenceDate() const;
    // Starts a check: clears its error bit, sets or clears its tested bit and
    // empties checkMessages.
    void beginCheck(int check, bool tested);
    // Appends "NN: text\n".
    void addLine(int check, const QString &text);
    // addLine and the check's error bit.
    void addError(int check, const QString &text);
    bool passed(int check) const { return !(errorFlags & (1 << check)); }
    // The end of the stand-spin and single-exercise checks: tested unless the
    // rule book sets no limit (0), tooMany when count exceeds a limit, the
    // rule-book error for an unreadable table (-1).
    bool finishLimitCheck(int check, int allowed, int count, const QString &tooMany);

    // The forms and their regions.
    void paintScoreSheet(QPainter *painter, const QRectF &area);
    void paintSheetHeader(QPainter *painter, const QRectF &area);
    void paintExerciseTable(QPainter *painter, const QRectF &area, bool simple);
    void paintSheetTotals(QPainter *painter, const QRectF &area);
    void paintJudgingForms(QPainter *painter, const QRectF &area);
    void paintResultBlock(QPainter *painter, const QRectF &area);
    void paintJuryMarks(QPainter *painter, const QRectF &area);
    void paintJuryTotals(QPainter *painter, const QRectF &area);
};

// Form type of a discipline without the form option: 2, 4, 5 -> 1; 6, 7 -> 2;
// every other value -> 0.
int formTypeOfDiscipline(int discipline);
