#pragma once

#include "xmlmeldeimporter.h"

// The reader of the national federation's registration XML
// ("Kunstradmeldung"): the registering club with its responsible person, the
// clubs named by the starters, the athletes, one registration per "Starter"
// with its exercise list, the competition and the rule-book year from the
// format's main version. The file is checked before it is parsed (size,
// entity declarations).
class KurasXmlImport : public XmlMeldeImporter
{
    Q_OBJECT

public:
    explicit KurasXmlImport(const QString &fileName);
    ~KurasXmlImport() override;

    bool ImportVereine() override;
    bool ImportSportler() override;
    bool ImportWettbewerb(Competition &competition) override;
    int getReglementYear() override;
    bool ImportStarter() override;

private:
    bool readClub(const QDomNode &element, Club &club) override;
    bool readPerson(const QDomNode &element, Athlete &athlete) override;
    bool readKopf(const QDomNode &header, ACCompetitorData &registration);
    // Whether the document was read and its clubs collected; false (with the
    // message when no club was found) before athletes or starters are read.
    bool clubsRead();

    QString m_registeringClub;
};
