#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ACCompetitorSheet;
class Wertungsbogen;

// The writer interface of registration files: score sheets are handed over
// one by one; the file is written when the writer is destroyed.
class MeldeExporter : public QObject
{
public:
    MeldeExporter(const QString &fileName, int starterCount, int responsibleClub);
    ~MeldeExporter() override;

    // A judged score sheet; the default writes nothing (true).
    virtual bool exportWertungsbogen(Wertungsbogen *sheet);
    // A score sheet object; the default writes nothing (false).
    virtual bool exportStarter(ACCompetitorSheet *sheet);

protected:
    QString m_fileName;
    QByteArray m_localFileName;
    int m_starterCount;
    int m_responsibleClub;
};
