#pragma once

#include "netstatistic.h"
#include "recentreports.h"
#include "statisticmonitor.h"
#include "tavixaddress.h"

#include <QTime>
#include <QWidget>

class QTextEdit;
class TavixNetIo;

// The network monitor's statistics window: a growing log of every station's
// statistics report, each followed by the summary of all directions between
// stations with their alert states.
class StatisticWindow : public QWidget
{
    Q_OBJECT

public:
    StatisticWindow(QWidget *parent, TavixNetIo *netIo);

    // The introduction at the top of the log.
    static QString introduction();
    // The log block of one report taken at the given time.
    static QString reportBlock(const NetStatisticList &list, const TavixAddress &sender, const QTime &time);

    QTextEdit *log() const { return m_text; }
    StatisticMonitor *monitor() { return &m_monitor; }

public slots:
    void languageChanged();
    void updateStatistic(const NetStatisticList &list, TavixAddress &sender);

private:
    QTextEdit *m_text;
    RecentReports m_recent;
    StatisticMonitor m_monitor;
};
