/*
 * Fills, cleans and addresses the fixed registration row. Riders and codes are reached by place
 * number instead of by field name, and the bounds tests sit in these accessors, so fromTeam() and
 * normalize() can simply loop over the places.
 */
#include "starter_t.h"

#include "acteamdata.h"
#include "conversions.h"
#include "textroutines.h"

#include <cstring>
#include <type_traits>

static_assert(std::is_standard_layout<Starter_t>::value && std::is_trivially_copyable<Starter_t>::value,
              "Starter_t is a plain byte record");

void Starter_t::fromTeam(const ACTeamData &team)
{
    // All six places are written: for a team of four riders value() yields 0 for places 4 and 5,
    // which clears riders left from an earlier use of the row.
    for (int i = 0; i < 6; ++i)
        setAthlete(i, team.athletes.value(i, 0));
    Diszi = team.Diszi;
    toBuffer(WbName, team.Name, int(sizeof(WbName)));
    PbDatum = team.BestDatum.isValid() ? int32_t(dateToTime(team.BestDatum)) : 0;
    toBuffer(PbOrt, team.BestOrt, int(sizeof(PbOrt)));
    Bestleistung = team.Best;
    m_w = team.m_w;
    AK = team.ak;
}

void Starter_t::normalize()
{
    // The terminators come first because sqlSafeInPlace is given no size, only the start of the
    // text.
    WbName[sizeof(WbName) - 1] = 0;
    PbOrt[sizeof(PbOrt) - 1] = 0;
    sqlSafeInPlace(WbName);
    sqlSafeInPlace(PbOrt);
    for (int i = 0; i < CodePlaces; ++i)
        code(i)[CodeSize - 1] = 0;
}

int32_t Starter_t::athlete(int place) const
{
    const int32_t *ids[] = {&s0, &s1, &s2, &s3, &s4, &s5};
    return place >= 0 && place < 6 ? *ids[place] : 0;
}

void Starter_t::setAthlete(int place, int32_t id)
{
    int32_t *ids[] = {&s0, &s1, &s2, &s3, &s4, &s5};
    if (place >= 0 && place < 6)
        *ids[place] = id;
}

char *Starter_t::code(int place)
{
    // The code fields lie back to back (pinned above): address them through
    // the bytes of the record.
    if (place < 0 || place >= CodePlaces)
        return nullptr;
    // Place 2, for example, lies at 152 + 2 * 8 = 168, the start of u2.
    return reinterpret_cast<char *>(this) + offsetof(Starter_t, u0) + place * CodeSize;
}

const char *Starter_t::code(int place) const
{
    return const_cast<Starter_t *>(this)->code(place);
}
