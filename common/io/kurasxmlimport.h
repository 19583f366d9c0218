#pragma once

#include "meldeimporter.h"

#include <QDomDocument>
#include <QFile>

// The reader of the national federation's registration XML
// ("Kunstradmeldung"): the registering club with its responsible person, the
// clubs named by the starters, the athletes, one registration per "Starter"
// with its exercise list, the competition and the rule-book year from the
// format's main version. The file is checked before it is parsed (size,
// entity declarations).
class KurasXmlImport : public MeldeImporter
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
    bool readVereinStarter(const QDomNode &element, Club &club);
    bool readSportler(const QDomNode &element, Athlete &athlete);
    bool readKopf(const QDomNode &header, ACCompetitorData &registration);
    bool readUebungen(const QDomNode &starter, ACCompetitorData &registration);
    QList<QDomElement> starterElements();
    // The id of the collected club that an element names; 0 when it names
    // none or one not collected.
    int collectedClub(const QDomNode &element, QString *name = nullptr);

    QFile m_file;
    QDomDocument m_document;
    QString m_registeringClub;
};
