/*
 * Writes a log of the statistics reports that the transport delivers. updateStatistic() ignores
 * reports from network monitors and repeated copies, appends the block for the report, feeds the
 * monitor and then appends its summary, so the summary already includes the report shown above it.
 * Without a transport nothing is connected and the log stays at its introduction until the slot is
 * called directly.
 */
#include "statisticwindow.h"

#include "tavixnetio.h"

#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

StatisticWindow::StatisticWindow(QWidget *parent, TavixNetIo *netIo)
    : QWidget(parent)
    , m_text(new QTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(true);
    layout->addWidget(m_text);
    m_text->append(introduction());
    if (netIo)
        connect(netIo, &TavixNetIo::StatisticReceived, this, &StatisticWindow::updateStatistic);
    adjustSize();
}

QString StatisticWindow::introduction()
{
    return QStringLiteral("Static of all Tavix komponents. update every minute<br><b>Tx values:</b><br>"
                          "total/resend/dropped  - count of packets<br>average/max.  - send delay time [ms]<br><br>"
                          "<b>Rx values:</b><br>total/resend  - count of packets<br>alive         - count of "
                          "received heartbeats<br>average/max.  - local processing time [ms]<br><br>");
}

void StatisticWindow::languageChanged()
{
}

void StatisticWindow::updateStatistic(const NetStatisticList &list, TavixAddress &sender)
{
    if (sender.type == AppNetMon)
        return;
    // This test has to come before the monitor is fed: a copy arriving over a second interface
    // would otherwise double the counters of its directions.
    if (!m_recent.take(list, sender))
        return;
    m_text->append(reportBlock(list, sender, QTime::currentTime()));
    m_monitor.updateStatistic(list, sender);
    m_text->append(m_monitor.dump());
}

QString StatisticWindow::reportBlock(const NetStatisticList &list, const TavixAddress &sender, const QTime &time)
{
    QString block = time.toString(QStringLiteral("hh:mm:ss  ")) + QStringLiteral("<b><u>") + sender.getAppName() +
                    QStringLiteral("</u> FL=%1</b><br>").arg(int(sender.area));
    for (const NetStatistic &record : list) {
        const QString name = record.getName();
        // A record without a name gets no line in the block. The monitor still receives it,
        // because updateStatistic() passes the whole list on.
        if (name.isNull())
            continue;
        block += QStringLiteral("%1:&nbsp;&nbsp;<b>Tx:</b> %2 &nbsp; %3 &nbsp;&nbsp;&nbsp; <b>Rx:</b> %4 %5<br>")
                     .arg(name, record.txText(), record.rttText(), record.rxText(), record.delayText());
    }
    return block;
}
