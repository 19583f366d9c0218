#pragma once

#include <QList>
#include <QString>

// The members and category of a team: the riding athletes and their
// substitutes (ids of persons), discipline, gender, age class, name and short
// code, with the rules on membership, validation against the number of
// athletes of the discipline and the comparisons for duplicate search. The
// athlete counts come from the subclass.
class TeamDataBase
{
public:
    enum Flag {
        FlagAthletes = 0x01,
        FlagName = 0x02,
        FlagAgeClass = 0x04,
        FlagDiscipline = 0x08,
        FlagSubstitutes = 0x10
    };

    TeamDataBase() = default;
    TeamDataBase(const TeamDataBase &) = default;
    TeamDataBase &operator=(const TeamDataBase &) = default;
    virtual ~TeamDataBase() = default;

    // Category, id, flags, names and both lists emptied; status stays.
    virtual void clear();
    // Rebuilds flags; true when none is set.
    virtual bool validate();
    virtual int athleteCount() const = 0;
    virtual int maxAthletes() const = 0;
    virtual int maxSubstitutes() const = 0;
    // Writes the fields to the debug log.
    virtual void dump() const;

    bool contains(int id) const { return athletes.contains(id) || substitutes.contains(id); }
    void setName(const QString &text) { Name = text.simplified(); }
    // Appends a rider (moving it from the substitutes); 0 and present ids add nothing.
    void addAthlete(int id);
    void addAthletes(const QList<int> &ids);
    // Appends a substitute that is not 0 and in neither list.
    void addSubstitute(int id);
    // Moves a rider to the substitutes (appending it when it is in neither list).
    void makeSubstitute(int id);

    // Same discipline, same numbers of riders and of substitutes, every member
    // of the other team among the own members.
    bool isSame(const TeamDataBase &other) const;
    // Same discipline and more than half of the larger team found among the
    // other's members (all of them when either team has substitutes).
    bool isSimilar(const TeamDataBase &other) const;
    // Same number of riders, every own rider among the other's.
    bool hasAthletes(const TeamDataBase &other) const;
    bool operator==(const TeamDataBase &other) const;
    bool operator!=(const TeamDataBase &other) const { return !(*this == other); }

    QString UCIName;
    QList<int> athletes;
    QList<int> substitutes;
    int Diszi = 0;
    int m_w = 0;
    int ak = 0;
    int status = 0;
    int flags = 0;
    QString Name;
    int ID = 0;
};
