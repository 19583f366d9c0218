/*
 * Supplies fixed values where other importers would read registrations. The steps build on each
 * other: the athlete takes the ID of the first club, and the registration takes club and id of the
 * first athlete. They must therefore run in the order clubs, athletes, starter; a step whose
 * predecessor left nothing returns false.
 */
#include "demoimporter.h"

#include "conversions.h"
#include "quondb.h"
#include "textroutines.h"

#include <QDate>

const QString DemoImporter::clubName = QStringLiteral("RV Probelauf 1900");
const QString DemoImporter::firstName = QStringLiteral("Erika");
const QString DemoImporter::lastName = QStringLiteral("Beispiel");

DemoImporter::DemoImporter(QuonDB *reglement)
    : MeldeImporter(QString())
    , m_reglement(reglement)
{
}

DemoImporter::~DemoImporter() = default;

bool DemoImporter::ImportVereine()
{
    Club club;
    club.setName(clubName);
    addClub(club);
    return true;
}

bool DemoImporter::ImportSportler()
{
    Athlete athlete;
    athlete.setVorname(firstName);
    athlete.setNachname(lastName);
    athlete.lizense = makeSearchKey(QStringLiteral("99999999999"));
    athlete.setNation(QStringLiteral("GER"));
    athlete.gender = 2;
    // The athlete turns nine in the rule book's year: 2024 gives 1 January 2015, and without a
    // rule book 2020 gives 1 January 2011.
    athlete.birthDate = QDate(getReglementYear() - 9, 1, 1);
    if (clubs.isEmpty())
        return false;
    athlete.verein = clubs.first().ID;
    return addAthlete(athlete);
}

int DemoImporter::getReglementYear()
{
    if (!m_reglement)
        return 2020;
    return parseDate(m_reglement->version()).year();
}

int DemoImporter::getStarterId()
{
    return 999;
}

bool DemoImporter::ImportStarter()
{
    ACCompetitorData registration;
    // The same number serves as ID and as start number.
    registration.ID = getStarterId();
    registration.startNumber = registration.ID;
    static const char *const codes[] = {"1001a", "1104n", "1181a", "1301n"};
    for (int i = 0; i < 4; ++i)
        registration.setFigure(i, QString::fromLatin1(codes[i]));
    if (athletes.isEmpty())
        return false;
    const Athlete &athlete = athletes.first();
    registration.clubID = athlete.verein;
    registration.setAthlete(0, athlete.id);
    registration.setGender(athlete.gender);
    registration.setName(firstName + QLatin1Char(' ') + lastName);
    return mergeCompetitor(registration);
}
