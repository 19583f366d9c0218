/*
 * Turns a received score sheet into the importer's club, athletes, registration and judgement. The
 * constructor converts the body's numbers in place, and the import methods read them through the
 * kept pointer, so the body must stay alive while they run. ImportVereine() has to come before
 * ImportSportler(), which takes the club's ID, and that before ImportStarter(), which takes the
 * athletes' ids.
 */
#include "netimport.h"

#include "netmessages.h"
#include "netwire.h"
#include "textroutines.h"

#include <QDate>

namespace {
int fixedYear = 0;

QString fieldText(const char *field, int size)
{
    return decodeText(field, NetWire::fieldLength(field, size));
}
} // namespace

void NetImport::setCurrentYear(int year)
{
    fixedYear = year;
}

NetImport::NetImport(NetStarter_t *body, const TavixAddress *from)
    : MeldeImporter(QString())
{
    networkImport = true;
    if (from) {
        m_sender = *from;
        m_hasSender = true;
    }
    setData(body);
}

NetImport::~NetImport() = default;

void NetImport::setData(NetStarter_t *body)
{
    m_body = body;
    if (!body)
        return;
    for (NetSprotler_t &slot : body->athletes)
        slot.birth = NetWire::get16(&slot.birth);
    body->startNumber = NetWire::get16(&body->startNumber);
    body->ruleYear = NetWire::get16(&body->ruleYear);
}

bool NetImport::isOutOfCompetition() const
{
    return m_body && m_body->flag == 3;
}

int NetImport::getStarterId()
{
    return m_body ? int(m_body->startNumber) : -1;
}

int NetImport::getReglementYear()
{
    return m_body ? int(m_body->ruleYear) : 2006;
}

bool NetImport::ImportVereine()
{
    clubs.clear();
    if (m_body) {
        Club club;
        club.setName(fieldText(m_body->club, 32));
        club.Verband = fieldText(m_body->federation, 32);
        addClub(club);
    }
    return !clubs.isEmpty();
}

bool NetImport::ImportSportler()
{
    athletes.clear();
    const int year = fixedYear > 0 ? fixedYear : QDate::currentDate().year();
    const int centuryBase = ((year - 1900) / 100) * 100;
    const int twoDigits = (year - 1900) % 100;
    if (m_body) {
        for (const NetSprotler_t &slot : m_body->athletes) {
            // A slot lacking either name is skipped and later athletes move up, so ImportStarter()
            // numbers them without gaps.
            if (slot.firstName[0] == 0 || slot.lastName[0] == 0)
                continue;
            Athlete athlete;
            athlete.clear();
            // Without a club the athletes belong to none (id 0).
            athlete.verein = clubs.isEmpty() ? 0 : clubs.first().ID;
            // Seven bits of year, four of month minus one and five of day: 50321 splits into 98, 4
            // and 17, which is 17 May. The value 0xFFE0 for an invalid date gives month 16 and day
            // 0, hence an invalid QDate again.
            const int d = slot.birth;
            int digits = d >> 9;
            // Two digits above those of the current year belong to the century before. In 2024 the
            // base is 100, so 98 becomes -2 and gives 1998, while 24 gives 2024.
            if (digits > twoDigits)
                digits -= 100;
            athlete.birthDate = QDate(1900 + centuryBase + digits, ((d >> 5) & 15) + 1, d & 31);
            athlete.setNation(fieldText(m_body->nation, 4));
            // Going through int8_t keeps the sign of the byte: 255 becomes -1, not 255.
            athlete.gender = int(int8_t(slot.gender));
            athlete.setVorname(fieldText(slot.firstName, 32));
            athlete.setNachname(fieldText(slot.lastName, 32));
            addAthlete(athlete);
        }
    }
    return !athletes.isEmpty();
}

bool NetImport::ImportStarter()
{
    starters.clear();
    if (m_body) {
        ACCompetitorData registration;
        registration.clubID = 1;
        registration.setName(fieldText(m_body->sheetName, 32));
        registration.setGender(int(int8_t(m_body->gender)));
        registration.setDisci(int(int8_t(m_body->discipline)), false);
        registration.setAgeClass(int(int8_t(m_body->ageClass)));
        registration.startNumber = int(m_body->startNumber);
        for (int i = 0; i < athletes.size(); ++i)
            registration.setAthlete(i, athletes.at(i).id);
        for (int i = 0; i < 30; ++i)
            registration.setFigure(i, fieldText(m_body->codes[i], 6));
        mergeCompetitor(registration);
    }
    return !starters.isEmpty();
}

bool NetImport::ImportWertungen(AutoDeleteList<Wertung_t> &list)
{
    list.clear();
    list.setAutoDelete(true);
    if (m_body && m_body->flag != 0 && m_body->flag != 3) {
        auto *judgement = new Wertung_t; // all bytes zero
        judgement->WbID = getStarterId();
        // Flags 0 and 3 never get here; 1 (absent) becomes state 6 and the rest, such as 2, state
        // 5.
        judgement->State = m_body->flag == 1 ? 6 : 5;
        list.append(judgement);
    }
    return !list.isEmpty();
}
