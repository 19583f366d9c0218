#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class ACCompetitorData;
class ACTeamLookup;
class MeldeListeDB;
class ReglementDB;

// One line of a start or result list: what the line shows of a registration
// (start number, name, clubs, federations, nations, athletes, category,
// declared and best points, exercise checksum) and the juries' combined
// judgement (state, averaged deductions, points, time, rank). Points are in
// hundredths. State 7 means that no judgement was read.
class ACStartResult
{
public:
    // An empty entry: numbers 0, texts and lists empty, state 7.
    ACStartResult() = default;
    // The entry of one registration; its team is looked up in db and the
    // rule book (null: no title). The date serves the age-class name. A
    // lookup, when given, answers for db and the rule book.
    ACStartResult(const ACCompetitorData &registration, MeldeListeDB *db, ReglementDB *ruleBook,
                  const QDate &competitionDate, ACTeamLookup *lookup = nullptr);

    // Writes the entry to the debug log in three lines.
    void debugPrint() const;

    // Interrupted, medical certificate or absent: the states without a result.
    static bool hasNoResult(int state) { return state == 2 || state == 5 || state == 6; }
    // The separator of surname and given name in athletes ("|").
    static const QString &separator();

    int startNumber = 0;
    int declaredPoints = 0;
    int bestPoints = 0;
    int categoryKey = 0;
    int sheetId = 0;
    quint32 checksum = 0;
    QString name;
    QString title;
    QStringList clubs;
    QStringList federations;
    QStringList nations;
    QStringList athletes;
    bool outOfCompetition = false;
    int state = 7;
    int tacticalPoints = 0;
    int difficultyDeduction = 0;
    int executionDeduction = 0;
    QDateTime judgedAt;
    int rank = 0;
    int points = 0;
};
