#pragma once

#include "meldeimporter.h"

#include <QDomDocument>
#include <QFile>
#include <QVector>

// What the two registration XML readers share: the checked and parsed
// document, the starters, the clubs and athletes they name, the competition,
// the best performance and the exercise list of a registration. The element
// names differ between the two forms and are given by the readers; messages
// are translated in the context of the reader that uses them.
class XmlMeldeImporter : public MeldeImporter
{
    Q_OBJECT

public:
    ~XmlMeldeImporter() override;

protected:
    // Opens, checks and parses fileName for the reader class named context;
    // a document whose root element is not rootTag is cleared, with
    // otherFormat as the message.
    XmlMeldeImporter(const QString &fileName, const char *context, bool compressed, const QString &rootTag,
                     const char *otherFormat);

    // The club (the person) an element of the reader's form describes; false
    // when it names none.
    virtual bool readClub(const QDomNode &element, Club &club) = 0;
    virtual bool readPerson(const QDomNode &element, Athlete &athlete) = 0;

    // A message text in the reader's translation context.
    QString translated(const char *text) const;

    // The "Starter" children of the first element named parentTag.
    QList<QDomElement> starterElements(const QString &parentTag) const;
    // The club of a starter or person element among those collected; 0 when
    // none is named or it is not collected.
    int collectedClub(const QDomNode &element, QString *name = nullptr);
    // Warns of a club that was not collected and says so in message.
    void unknownClub(const QString &name);

    // One element of the responsible person and the field it fills.
    struct ContactField
    {
        const char *tag;
        void (*set)(Athlete &contact, const QString &text);
    };
    // Fills contact from the children of responsible that fields name.
    static void readContact(const QDomElement &responsible, Athlete &contact, const QVector<ContactField> &fields);

    // Name, place, organiser and date of the competition from the children
    // (tags, in that order) of the element eventTag; false at the first one
    // missing or for a date that toDate cannot read. With logName the name
    // is logged as soon as it is read.
    bool readCompetition(Competition &competition, const QString &eventTag, const QString (&tags)[4],
                         QDate (*toDate)(const QString &), bool logName);

    // First and last name of a person element; false when either is missing.
    static bool readFullName(const QDomNode &element, Athlete &athlete);
    // The licence number under tag as a search key; false when there is none.
    static bool readLicence(const QString &tag, const QDomNode &element, Athlete &athlete);
    static void readGender(const QDomNode &element, Athlete &athlete);

    // A person element read with readPerson, its club the one it names or
    // else fallbackClub; own (when given) receives the named club.
    bool readAthlete(const QDomNode &element, int fallbackClub, Athlete &athlete, int *own = nullptr);
    // The id of a registration's athlete read into athlete from a person
    // element (see readAthlete). An athlete of another club than the
    // registration's makes it a start community (club 0), logged with
    // logCommunity. 0, with the warning and message, when the element
    // cannot be read or the athlete was not collected.
    int registeredAthlete(const QDomNode &element, ACCompetitorData &registration, int fallbackClub,
                          Athlete &athlete, bool logCommunity);

    // The best performance of a registration from the "Bestleistung" element
    // of header: points, date and place under tags, the date read by toDate.
    // Without the element the registration has none.
    static void readBest(const QDomNode &header, ACCompetitorData &registration, const QString (&tags)[3],
                         QDate (*toDate)(const QString &));

    // The exercises of a registration: the elements "Uebung" of the element
    // tags[0] with the position under tags[1] and the exercise code under
    // tags[2], then the declared points ("Aufgestellt") of starter. The
    // messages of an exercise (but for a missing position) and of the points
    // start with prefix. In the suite's own form an empty code leaves a gap
    // and a refused code is logged.
    bool readExercises(const QDomNode &starter, ACCompetitorData &registration, const QString (&tags)[3],
                       const QString &prefix, bool suiteForm);

    QFile m_file;
    QDomDocument m_document;

private:
    const char *m_context;
};
