#pragma once

#include "autodeletelist.h"
#include "disciplineathletes.h"
#include "quondb.h"
#include "quondbstring.h"
#include "reglementrows.h"

#include <QList>
#include <QString>

// The rule book of one language ("Reglement.ldb"): a read-only database of
// disciplines, age classes, exercises with their values, limits and
// restrictions. Recognised by its descriptor magic, always write-locked;
// knows its edition from the descriptor's version text (the edition date)
// and caches the discipline list. Every query reads the tables by column
// position from "SELECT *", so a rule-book file keeps its column order.
class ReglementDB : public QuonDB
{
public:
    enum { Magic = 640925 };

    ReglementDB();
    ~ReglementDB() override;

    bool setup() override;

    // Edition: rules after 2007, years of validity and the validity text.
    bool isNewRules();
    int validityYears();
    QString validityText();

    // Disciplines (cached until the next open).
    const QList<QuonDBString> &getDisziplinen();
    QString getDisziplinName(int code);

    // Limits of a score sheet's exercise list; either out-parameter may be null.
    int getFigureLimits(int disci, int ak, int *maxOneWheel = nullptr, int *minOneWheel = nullptr);

    // Stand spins and single exercises: the allowed count (0 = no limit), -1 on failure.
    int getTurnsOnSpotList(QList<int> &list, int disci);
    int getStanddrehungen(AutoDeleteList<GroupLimit> &list, int disci);
    int getSeparateList(QList<Figure> &list, int disci);
    int getEinzeln(AutoDeleteList<GroupLimit> &list, int disci);

    bool getTaktisch(TaktischTable &table, const Figure &code);
    bool getUebungen(QList<Uebung> &list, const UebungFilter *filter = nullptr);
    // The statement that getUebungen runs for a filter.
    static QString uebungenStatement(const UebungFilter *filter);

    bool getRestrictedPassagesList(QList<RestrictedPassage> &list, int disci);
    bool getUebergaenge(AutoDeleteList<PassageRule> &list, int disci);

    // Age classes of a discipline (0: all rows) and of an age class (0: all).
    void getAgeClassList(QList<AltersklasseRow> &list, int disci, int ak);
    void getAltersklassen(AutoDeleteList<Altersklasse_t> &list, int disci, int ak);

    // Categories: one entry per discipline, age class and gender (women first).
    void getKategorien(QList<QuonDBString> &list);
    QString getKategorieName(int key);
    QString getKategorieName(int disci, int gender, int ak);

private:
    int editionYearOfVersion();
    bool selectGroup(const char *table, int disci, QuonDBResult &result, const char *operation);

    QList<QuonDBString> m_disciplines;
    bool m_disciplinesStale = true;
    int m_editionYear = -1;
};

// The base points a score sheet's declared points start with: 200 for rule
// books up to 2007, 0 for newer ones and without a rule book.
int basePoints(ReglementDB *ruleBook);
