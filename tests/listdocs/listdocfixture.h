#pragma once

#include "club.h"
#include "competition.h"
#include "conversions.h"
#include "wettkampfdb.h"

#include <QDateTime>
#include <QPair>
#include <QtTest>

#include <cstring>

// A competition database for the list documents: the start order is the
// test's, registrations and final judgements are real rows.
class ListDocDB : public WettkampfDB
{
public:
    bool getStarterIds(QList<QPair<int, int>> &ids) override
    {
        if (order.isEmpty())
            return WettkampfDB::getStarterIds(ids);
        ids = order;
        return true;
    }

    // Opens the file with one competition, clubs of two federations and one athlete per club.
    bool prepare(const QString &path)
    {
        return prepare(path,
                       {{QStringLiteral("RV Alpha"), QStringLiteral("BY"), QStringLiteral("Anna Alpha")},
                        {QStringLiteral("RV Beta"), QStringLiteral("BW"), QStringLiteral("Bert Beta")}},
                       QStringLiteral("Pokal"));
    }

    // The same with the clubs (club, federation, athlete) and competition named.
    bool prepare(const QString &path, const QList<QStringList> &clubs, const QString &competition)
    {
        if (!open(path, false))
            return false;
        for (const QStringList &parts : clubs) {
            Club club;
            club.setName(parts.at(0));
            club.Verband = parts.at(1);
            const int clubId = insertVerein(club);
            Athlete athlete;
            athlete.setName(parts.at(2));
            athlete.verein = clubId;
            athlete.gender = 2;
            athlete.birthDate = QDate(2000, 1, 1);
            athletes << insertAthlete(athlete);
        }
        Competition c;
        c.Name = competition;
        c.Ort = QStringLiteral("Kassel");
        c.Datum = QDate(2026, 6, 1);
        return insertCompetition(c) == 1;
    }

    // A registration of a female starter of the age class; club 0 or 1.
    int sheet(const QString &name, int ageClass, int club = 0, int declared = 2000, int discipline = 1)
    {
        Starter_t r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.WbName, name.toUtf8().constData(), sizeof r.WbName - 1);
        r.setAthlete(0, athletes.value(club));
        r.Diszi = discipline;
        r.m_w = 2;
        r.AK = ageClass;
        r.aufgestellt = quint16(declared);
        return insertStarter(r);
    }

    // A final judgement of jury 1 released at the time.
    bool judge(int wb, int execution, const QDateTime &at)
    {
        ACJudgementData j;
        j.WbID = wb;
        j.WettID = 1;
        j.Gericht = 1;
        j.State = 4;
        j.AbzugAusf = execution;
        j.Obmann = QStringLiteral("Obfrau");
        if (insertJudgement(j) <= 0)
            return false;
        j.timeStamp = at;
        return updateJudgement(j);
    }

    QList<QPair<int, int>> order;
    QList<int> athletes;
};
