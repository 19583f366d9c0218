#include "trainingszeitenstore.h"

#include "wallclock.h"

#include <cstdlib>
#include <limits>

TrainingsZeitenStore::TrainingsZeitenStore()
{
    clear(0);
}

const TrainingsData &TrainingsZeitenStore::emptyData()
{
    static const TrainingsData empty;
    return empty;
}

void TrainingsZeitenStore::setData(time_t senderTime, int area, const TrainingsData &data)
{
    // Both times as 32-bit seconds, as the sender sends its time: their
    // difference modulo 2^32 is right for clocks less than 68 years apart,
    // also once a clock has passed 2^31 seconds.
    const qint32 sample = qint32(quint32(senderTime) - quint32(WallClock::now()));
    // The sum of ten samples can pass what 32 bits hold; the offset, about
    // their mean, is kept within them.
    m_offset = qint32(qBound<qint64>(std::numeric_limits<qint32>::min(), (m_sum + sample) / (m_count + 1),
                                     std::numeric_limits<qint32>::max()));
    if (m_count <= 9) {
        m_sum += sample;
        ++m_count;
    } else {
        qint64 mean = m_sum / 10;
        if (std::abs(m_sum) % 10 >= 5) {
            if (sample < mean)
                mean += 1;
            else if (sample > mean)
                mean -= 1;
            else
                mean += mean >= 0 ? 1 : -1;
        }
        m_sum = m_sum - mean + sample;
    }
    if (area >= 1 && area <= 4) {
        TrainingsData &slot = m_areas[area - 1];
        slot.start = data.start;
        slot.end = data.end;
        slot.slotLength = data.slotLength;
        slot.entries = data.entries;
        emit dataChanged(area, slot);
    }
}

void TrainingsZeitenStore::clear(int area)
{
    if (area <= 0) {
        for (int a = 1; a <= 4; ++a) {
            m_areas[a - 1] = emptyData();
            emit dataChanged(a, m_areas[a - 1]);
        }
    } else {
        setData(time_t(WallClock::now()), area, emptyData());
    }
}

void TrainingsZeitenStore::clear()
{
    clear(0);
}

const TrainingsData &TrainingsZeitenStore::data(int area) const
{
    if (area < 1 || area > 4)
        return emptyData();
    return m_areas[area - 1];
}

bool TrainingsZeitenStore::isTrainingTime(int area) const
{
    if (area < 1 || area > 4)
        return false;
    const TrainingsData &d = m_areas[area - 1];
    const qint64 senderNow = WallClock::now() + m_offset;
    return d.start - 120 <= senderNow && senderNow <= d.end;
}
