#pragma once

#include "athlete.h"
#include "autodeletelist.h"
#include "korrelation.h"
#include "quonprint.h"
#include "reglementrows.h"
#include "sheetprinttexts.h"
#include "wertung_t.h"

#include <QList>
#include <QMetaType>
#include <QString>

Q_DECLARE_METATYPE(AK)

class AddressDB;
class Competition;
class ReglementDB;
struct Starter_t;

// The score sheet of one starter as the chief judge holds it: one
// registration row with its 30 declared exercise codes, the rule book of the
// current language, the competition and the juries' judgements. It gives the
// header texts of every printed or transmitted sheet, the athletes of the
// registration, the checksum of the exercise list and the judges' agreement,
// and carries its own form of the six score-sheet checks. It owns none of the
// records and databases it is given; the caller keeps them alive.
class Wertungsbogen : public QuonPrint
{
    Q_OBJECT

public:
    // Check numbers; check N sets bit 1 << N in errorFlags when it fails and
    // in testedFlags when it ran.
    enum Check { CheckTeam = 0, CheckAge = 1, CheckExercises = 2, CheckPassages = 3, CheckStandSpins = 4,
                 CheckSingle = 5 };

    // Without a competition the sheet takes the process-wide default one, as
    // long as that has a valid date (the record itself, so later changes show).
    Wertungsbogen(AddressDB *registrationDb, Starter_t *starter, ReglementDB *ruleBook,
                  const Competition *competition);
    ~Wertungsbogen() override;

    // Sets the process-wide default competition (every field of it); null
    // makes its date invalid.
    static void setDefaultWettkampf(const Competition *competition);

    // Shares the caller's judgement records (never copies or deletes them).
    void setWertungen(const AutoDeleteList<Wertung_t> &list);
    AutoDeleteList<Wertung_t> &getWertungen() { return wertungen; }

    // The athletes of slots s0 up to the last slot in use; an empty athlete
    // for an unused slot in between, so list position i is slot i.
    bool getAthletes(QList<ExpandedAthlete> &list, bool upperCaseLastName);
    // Header texts of the sheet; judgement: the judged competition (or a
    // training). True when the club (every club) was found.
    bool fillPrintHeader(SheetPrintTexts &texts, const Wertung_t *judgement);
    // One entry per pair of judgements (1-2, 1-3, 2-3).
    void calcKorrelation(QList<Korrelation> &out);
    static double pearsonCorrelation(const double *a, const double *b, int n);

    int getStartnummer();
    void updatePrufsumme();
    // The rule book's exercises of the starter's discipline, loaded on demand.
    const QList<Uebung> &ruleBookExercises();
    // The declared exercises with the rule book's texts and values; gaps
    // between codes stay, trailing empty places do not.
    bool getUebungsListe(QList<Uebung> &list);
    // 0 single, 1 pairs and teams of four, 2 teams of six.
    int genderClass() const;

    // Printing: one portrait page per judgement (the judged sheet) or four
    // judgements per landscape page (the training sheet), taken from the
    // front of the judgement list; an empty list prints one blank form.
    using QuonPrint::print;
    void print(QPainter *painter, int *page) override;
    void paintPage(const QRect &rect) override;

    // The rule checks; Handwertung: marks entered by hand, only the athletes
    // and the age class matter.
    bool testAll(bool Handwertung);
    bool testTeam();
    bool testAge();
    bool testUebungen();
    bool testUebergaenge();
    bool testStanddrehungen();
    bool testEinzeln();

    Starter_t *getStarter() const { return starter; }
    ReglementDB *getReglement() const { return reglement; }
    AddressDB *getMeldeDB() const { return meldeDB; }
    const Competition *getWettkampf() const { return wettkampf; }
    const QString &getErrorText() const { return errorText; }
    const AutoDeleteList<Altersklasse_t> &getAgeClasses() const { return ageClasses; }
    bool isNewRules() const { return newRules; }
    bool isAgeClassQuotaUsed() const { return ageClassQuotaUsed; }

    // Check results of the last checks (bit N: check N).
    int errorFlags = 0;
    int testedFlags = 0;

signals:
    void AkChanged(AK ak);
    void VereinChanged(int club);

private:
    // The boxes of the portrait page and the exercise table, painted with the
    // page painter translated to the box's top-left corner.
    void paintAthletes(int w, int h);
    void paintCompetitionBox(int w, int h);
    void paintExerciseTable(int w, int h, int pageWidth);
    void paintResultBox(int w, int h);

    QString placeCode(int place) const;
    void addError(int check, const QString &text);
    void addLine(int check, const QString &text);
    void setError(int check) { errorFlags |= 1 << check; }
    bool hasError(int check) const { return errorFlags & (1 << check); }
    void setTested(int check, bool on);
    bool noRegistrationDb(int check);
    int countGroupMembers(const AutoDeleteList<GroupLimit> &groups) const;
    bool testGroupLimit(int check, bool standSpins);

    AddressDB *meldeDB;
    Starter_t *starter;
    ReglementDB *reglement;
    const Competition *wettkampf;
    QString errorText;
    QList<Uebung> uebungen;
    AutoDeleteList<Altersklasse_t> ageClasses;
    bool mixedGenderTeams;
    bool newRules = false;
    bool ageClassQuotaUsed = false;
    AutoDeleteList<Wertung_t> wertungen;
};
