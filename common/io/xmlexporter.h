#pragma once

#include "meldeexporter.h"

#include <QDomDocument>
#include <QDomElement>

class ACCompetitorSheet;
class ExpandedAthlete;

// Writes the suite's registration document "Meldung" from score sheets and
// their judgements, plain or compressed (4-byte big-endian length, then a
// zlib stream). The document is built in memory and written, through a save
// file that replaces the target only when every byte was written, when the
// writer is destroyed; a failure is shown in a box.
class XmlExporter : public MeldeExporter
{
public:
    XmlExporter(const QString &fileName, int starterCount, int responsibleClub, bool compressed);
    ~XmlExporter() override;

    bool exportWertungsbogen(Wertungsbogen *sheet) override;
    bool exportStarter(ACCompetitorSheet *sheet) override;
    // Writes the file now rather than on destruction; false when it could
    // not be written whole (the box said why) or was written already.
    bool finish();

    // Writes bytes in the compressed form (level 9); false when the file
    // cannot be written whole.
    static bool writeCompressedFile(const QByteArray &bytes, const QString &fileName);
    // "D", "C", "B", "A", "S", "J", "E" for age classes 1 to 7, else "?".
    static QString ageClassLetter(int ageClass);
    // The address of the format's stylesheet: the host of the setting
    // "XSL_HOST" and the fixed path.
    static QString stylesheetAddress();

private:
    void writeHeader(ACCompetitorSheet *sheet);
    void writePerson(QDomElement &person, const ExpandedAthlete &athlete, bool withClub);
    void writeWertungsblaetter(QDomElement &starter, ACCompetitorSheet *sheet);
    bool writeFile();
    QDomElement addText(QDomElement &parent, const QString &tag, const QString &text);

    QDomDocument *m_document = nullptr;
    QDomElement m_root;
    QDomElement m_positions;
    bool m_headerPending = true;
    bool m_compressed;
};
