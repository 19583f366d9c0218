#pragma once

#include "meldeimporter.h"

class QuonDB;

// A registration reader without a file: one fictitious club, one athlete of
// it and one score sheet with four fixed exercises under start number 999, so
// that a chief judge can try a judging without real registrations.
class DemoImporter : public MeldeImporter
{
    Q_OBJECT

public:
    // The rule book (may be null) dates the registration and the athlete's age.
    explicit DemoImporter(QuonDB *reglement);
    ~DemoImporter() override;

    bool ImportVereine() override;
    bool ImportSportler() override;
    int getReglementYear() override;
    int getStarterId() override;
    bool ImportStarter() override;

    static const QString clubName;
    static const QString firstName;
    static const QString lastName;

private:
    QuonDB *m_reglement = nullptr;
};
