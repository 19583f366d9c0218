/*
 * Holds the state shared by registration writers and the defaults for sheet kinds a subclass does
 * not override; the file name is also kept in local 8-bit encoding.
 */
#include "meldeexporter.h"

MeldeExporter::MeldeExporter(const QString &fileName, int starterCount, int responsibleClub)
    : m_fileName(fileName)
    , m_localFileName(fileName.toLocal8Bit())
    , m_starterCount(starterCount)
    , m_responsibleClub(responsibleClub)
{
}

MeldeExporter::~MeldeExporter() = default;

bool MeldeExporter::exportWertungsbogen(Wertungsbogen *)
{
    return true;
}

bool MeldeExporter::exportStarter(ACCompetitorSheet *)
{
    return false;
}
