#pragma once

#include "netmessages.h"

#include <QWidget>
#include <ctime>

class QuonTextView;
class ResizeLabel;
class TrainingsZeitenStore;

// The training plan of one riding area for the audience: the current group
// in large letters ("FREI" for a free slot, "KEIN Training" outside the
// period), the sender's time of day, the area, a count-down to the next
// change with colour warnings, the next group and a paging table of the
// coming slots. The owner calls updateTime at least twice a second.
class TrainingsAnzeigeWidget : public QWidget
{
    Q_OBJECT

public:
    TrainingsAnzeigeWidget(TrainingsZeitenStore *store, QWidget *parent, int area);
    ~TrainingsAnzeigeWidget() override;

    void setFlaeche(int area);
    void updateTime(time_t now, bool colon);

    int flaeche() const { return m_area; }
    ResizeLabel *titleLabel() const { return m_title; }
    ResizeLabel *clockLabel() const { return m_clock; }
    ResizeLabel *areaLabel() const { return m_areaLabel; }
    ResizeLabel *countDownLabel() const { return m_countDown; }
    ResizeLabel *nextLabel() const { return m_next; }
    QuonTextView *list() const { return m_list; }
    qint64 nextChange() const { return m_nextChange; }
    qint64 countDownTarget() const { return m_target; }

public slots:
    void updateListe();
    void updateData(int area, const TrainingsData &data);

private:
    void workOutSlot();
    qint64 senderNow() const;
    static QString groupText(const TrainingsData::Entry &entry);

    TrainingsZeitenStore *m_store;
    int m_area;
    TrainingsData m_data;
    qint64 m_nextChange = 0;
    qint64 m_target = 0;
    ResizeLabel *m_title = nullptr;
    ResizeLabel *m_clock = nullptr;
    ResizeLabel *m_areaLabel = nullptr;
    ResizeLabel *m_countDown = nullptr;
    ResizeLabel *m_next = nullptr;
    QuonTextView *m_list = nullptr;
};
