/*
 * Keeps a team's riders and substitutes as two id lists, in which ids of 0 or below count as
 * unfilled places. The membership methods move an id from one list to the other, validate()
 * collects its findings as bits in flags, using the limits given by the subclass, and the
 * comparisons range from a loose overlap of members to equality of the stored fields.
 */
#include "teamdatabase.h"

#include <QDebug>

namespace {

// The list without trailing entries of 0 or below.
QList<int> trimmed(QList<int> list)
{
    // Only the end is cut: 5,0,7,0,0 becomes 5,0,7. The inner gap stays and still counts as a
    // difference in operator==.
    while (!list.isEmpty() && list.last() <= 0)
        list.removeLast();
    return list;
}

int positives(const QList<int> &list)
{
    int n = 0;
    for (int id : list)
        if (id > 0)
            ++n;
    return n;
}

// True when a positive id stands twice.
bool hasRepeats(const QList<int> &list)
{
    // The search starts behind i, so a hit is at least 1 and a miss is -1. Unfilled places may
    // repeat freely.
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i) > 0 && list.indexOf(list.at(i), i + 1) > 0)
            return true;
    return false;
}

QString idsText(const QList<int> &list)
{
    QStringList parts;
    for (int id : list)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace

void TeamDataBase::clear()
{
    Diszi = 0;
    m_w = 0;
    ak = 0;
    ID = 0;
    flags = 0;
    Name.clear();
    UCIName.clear();
    athletes.clear();
    substitutes.clear();
}

bool TeamDataBase::validate()
{
    flags = 0;
    if (athletes.isEmpty() || hasRepeats(athletes))
        flags |= FlagAthletes;
    if (Name.isEmpty())
        flags |= FlagName;
    if (ak == 0)
        flags |= FlagAgeClass;
    if (Diszi == 0)
        flags |= FlagDiscipline;
    if (!substitutes.isEmpty()) {
        if (hasRepeats(substitutes))
            flags |= FlagSubstitutes;
        for (int id : substitutes)
            if (id > 0 && athletes.contains(id))
                flags |= FlagSubstitutes;
    }
    // The filled places must stand together at the front: 4,9,0 has two riders with the last at
    // index 1 and passes, while 4,0,9 has two riders with the last at index 2 and is flagged. The
    // limits of the subclass are tested only when there is no gap.
    const int count = positives(athletes);
    int last = -1;
    for (int i = 0; i < athletes.size(); ++i)
        if (athletes.at(i) > 0)
            last = i;
    if (count != last + 1)
        flags |= FlagAthletes;
    else if (count < athleteCount() || count > maxAthletes())
        flags |= FlagAthletes;
    if (positives(substitutes) > maxSubstitutes()) {
        flags |= FlagSubstitutes;
        return false;
    }
    return flags == 0;
}

void TeamDataBase::dump() const
{
    qDebug().noquote() << "TeamDataBase:" << ID << Name << UCIName << "athletes" << idsText(athletes)
                       << "substitutes" << idsText(substitutes);
    qDebug().noquote() << "TeamDataBase:"
                       << "gender" << m_w << "disci" << Diszi << "age" << ak;
}

void TeamDataBase::addAthlete(int id)
{
    if (id == 0)
        return;
    // Done even when the id is already a rider, so that it does not remain in both lists.
    substitutes.removeOne(id);
    if (!athletes.contains(id))
        athletes.append(id);
}

void TeamDataBase::addAthletes(const QList<int> &ids)
{
    for (int id : ids)
        addAthlete(id);
}

void TeamDataBase::addSubstitute(int id)
{
    // contains() looks in both lists, so a rider is left where it is; makeSubstitute() is the way
    // to move one.
    if (id != 0 && !contains(id))
        substitutes.append(id);
}

void TeamDataBase::makeSubstitute(int id)
{
    if (id == 0)
        return;
    athletes.removeOne(id);
    if (!substitutes.contains(id))
        substitutes.append(id);
}

bool TeamDataBase::isSame(const TeamDataBase &other) const
{
    // The sizes include unfilled places. Order plays no part, and since contains() searches both
    // lists, a rider of one team may be a substitute in the other.
    if (Diszi != other.Diszi || athletes.size() != other.athletes.size() ||
        substitutes.size() != other.substitutes.size())
        return false;
    for (const QList<int> *list : {&other.athletes, &other.substitutes})
        for (int id : *list)
            if (!contains(id))
                return false;
    return true;
}

bool TeamDataBase::isSimilar(const TeamDataBase &other) const
{
    // n is the number of shared members still needed. Two teams of four without substitutes need 4
    // / 2 + 1 = 3 common riders; once either has substitutes all 4 are needed, but matches among
    // the own substitutes then count as well.
    int n = qMax(athletes.size(), other.athletes.size());
    if (substitutes.isEmpty() && other.substitutes.isEmpty())
        n = n / 2 + 1;
    if (Diszi != other.Diszi)
        return false;
    for (int id : athletes)
        if (other.contains(id))
            --n;
    if (n > 0)
        for (int id : substitutes)
            if (other.contains(id))
                --n;
    return n <= 0;
}

bool TeamDataBase::hasAthletes(const TeamDataBase &other) const
{
    if (athletes.size() != other.athletes.size())
        return false;
    for (int id : athletes)
        if (!other.athletes.contains(id))
            return false;
    return true;
}

bool TeamDataBase::operator==(const TeamDataBase &other) const
{
    // Everything is compared as text so that the same table can serve the debug output. status and
    // flags take no part in the comparison.
    const QString items[][2] = {
        {QString::number(ID), QString::number(other.ID)},
        {QString::number(m_w), QString::number(other.m_w)},
        {QString::number(Diszi), QString::number(other.Diszi)},
        {QString::number(ak), QString::number(other.ak)},
        {Name, other.Name},
        {UCIName, other.UCIName},
        {idsText(trimmed(athletes)), idsText(trimmed(other.athletes))},
        {idsText(trimmed(substitutes)), idsText(trimmed(other.substitutes))},
    };
    const int count = int(sizeof(items) / sizeof(items[0]));
    int first = 0;
    while (first < count && items[first][0] == items[first][1])
        ++first;
    if (first == count)
        return true;
    // Logs from the first difference to the end of the table, so later pairs that are equal appear
    // too.
    for (int i = first; i < count; ++i)
        qDebug().noquote() << "TeamDataBase==" << items[i][0] << items[i][1];
    return false;
}
