#pragma once

#include "accompetitordata.h"
#include "addressimport.h"
#include "autodeletelist.h"
#include "competition.h"
#include "wertung_t.h"

#include <QHash>

// The reader interface of every registration source: the clubs and persons
// of AddressImport plus the registrations (score sheets), and on request the
// competition, judged sheets, the rule-book year of the source and the id of
// a stored score sheet the source refers to. The defaults say that the source
// carries none of these.
class MeldeImporter : public AddressImport
{
    Q_OBJECT

public:
    explicit MeldeImporter(const QString &fileName);
    ~MeldeImporter() override;

    // Clubs and persons, the first club's contact person for later clubs
    // without one, then the registrations (added to those already read).
    bool import() override;
    virtual bool ImportWettbewerb(Competition &competition);
    virtual int getReglementYear();
    virtual bool ImportWertungen(AutoDeleteList<Wertung_t> &list);
    virtual int getStarterId();
    virtual bool ImportStarter();

    // Appends a registration, or merges one with an id already collected;
    // false when the two differ.
    bool mergeCompetitor(const ACCompetitorData &registration);
    // Gender and age class from the words of a category text.
    void setCategory(ACCompetitorData &registration, const QString &category);

    QuonDBList<ACCompetitorData> starters;

private:
    // The position of the first collected registration with this id, or -1.
    int collectedPosition(int id);

    // The first position of each id in starters, for the positions below m_indexed.
    QHash<int, int> m_starterPositions;
    int m_indexed = 0;
};
