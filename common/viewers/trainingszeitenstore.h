#pragma once

#include "netmessages.h"

#include <QObject>
#include <ctime>

// The latest training plan of each of the four riding areas as the competition
// office sends it, and the estimated offset of the sender's clock against the
// local one (the mean of the first ten samples, then a running sum that forgets
// about a tenth per sample).
class TrainingsZeitenStore : public QObject
{
    Q_OBJECT

public:
    TrainingsZeitenStore();

    // The area's plan; an empty plan for areas outside 1 to 4.
    const TrainingsData &data(int area) const;
    // True from 120 s before the area's training start until its end.
    bool isTrainingTime(int area) const;
    // Sender time minus local time in whole seconds.
    int offset() const { return m_offset; }

    static const TrainingsData &emptyData();

signals:
    void dataChanged(int area, const TrainingsData &data);

public slots:
    void setData(time_t senderTime, int area, const TrainingsData &data);
    void clear(int area);
    void clear();

private:
    TrainingsData m_areas[4];
    qint32 m_offset = 0;
    qint64 m_sum = 0;
    qint32 m_count = 0;
};
