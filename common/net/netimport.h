#pragma once

#include "meldeimporter.h"
#include "tavixaddress.h"

struct NetStarter_t;

// The reader of a score sheet received over the station network (4/3): one
// club, up to six athletes, one registration and, for an absent starter or
// one with a medical certificate, one empty judgement. It reads the body the
// protocol hands over while the delivery lasts and never keeps it; the body
// is converted to host order in place when the reader is built.
class NetImport : public MeldeImporter
{
    Q_OBJECT

public:
    // The sender is the station the sheet came from (null: unknown).
    explicit NetImport(NetStarter_t *body, const TavixAddress *sender = nullptr);
    ~NetImport() override;

    // Keeps the body and converts its numbers to host order (once per body).
    void setData(NetStarter_t *body);
    bool isOutOfCompetition() const;
    // The station that sent the sheet; a null address when unknown.
    const TavixAddress &sender() const { return m_sender; }
    bool hasSender() const { return m_hasSender; }

    bool ImportVereine() override;
    bool ImportSportler() override;
    int getReglementYear() override;
    bool ImportWertungen(AutoDeleteList<Wertung_t> &list) override;
    int getStarterId() override;
    bool ImportStarter() override;

    // The year the birth-date century rule reads; 0 (the default) is the
    // year of the system clock.
    static void setCurrentYear(int year);

private:
    NetStarter_t *m_body = nullptr;
    TavixAddress m_sender;
    bool m_hasSender = false;
};
