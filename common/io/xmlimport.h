#pragma once

#include "xmlmeldeimporter.h"

// The reader of the suite's registration XML "Meldung" (plain, or compressed
// as ".xqz"): clubs with the responsible contact person and logos, athletes,
// one registration per "Starter" with its exercise list, the competition,
// the rule-book year and the judged sheets. The file is checked before it is
// parsed (size, entity declarations); a compressed file is inflated in
// memory. A cleared document stands for a file that cannot be used.
class XmlImport : public XmlMeldeImporter
{
    Q_OBJECT

public:
    explicit XmlImport(const QString &fileName);
    ~XmlImport() override;

    bool ImportVereine() override;
    bool ImportSportler() override;
    bool ImportWettbewerb(Competition &competition) override;
    int getReglementYear() override;
    bool ImportWertungen(AutoDeleteList<Wertung_t> &list) override;
    bool ImportStarter() override;

    // The largest Base64 text of a logo and the largest picture decoded.
    static constexpr int maxLogoText = 2 * 1024 * 1024;
    static constexpr int maxLogoSide = 4096;

private:
    bool readClub(const QDomNode &element, Club &club) override;
    bool readPerson(const QDomNode &element, Athlete &athlete) override;
    bool readKopfdaten(const QDomNode &header, ACCompetitorData &registration);
    void importLogos();
    bool readWertung(Wertung_t &judgement, const QDomElement &element);
    // The collected club of a starter; 0 (with the warning and message) when
    // it is not collected.
    int starterClub(const QDomElement &starter);
};

// Inflates a compressed registration file into target; false (and no
// target) when the source cannot be read or inflated or passes the size limit.
bool uncompressFile(const QString &source, const QString &target);
