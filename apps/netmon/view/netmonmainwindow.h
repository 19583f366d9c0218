#pragma once

#include <QFrame>

class QEvent;
class QPushButton;
class StatisticWindow;
class TavixNetIo;
class appViewer;
class ifViewer;

// The network monitor's central view: the station list, the "Details" button
// that shows the interface list and the "Statistik" button that shows the
// statistics window. Its transport keeps the monitor's address and sends no
// application data.
class NetMonMainWindow : public QFrame
{
    Q_OBJECT

public:
    explicit NetMonMainWindow(QWidget *parent = nullptr);

    TavixNetIo *netIo() const { return m_netIo; }
    appViewer *stations() const { return m_appViewer; }
    ifViewer *interfaces() const { return m_ifViewer; }
    StatisticWindow *statistics() const { return m_statisticWindow; }
    QPushButton *detailsButton() const { return m_detailsButton; }
    QPushButton *statisticButton() const { return m_statisticButton; }

public slots:
    void languageChanged();
    void toggleDetails();
    void toggleStatistic();

protected:
    void changeEvent(QEvent *event) override;

private:
    TavixNetIo *m_netIo;
    QPushButton *m_detailsButton;
    QPushButton *m_statisticButton;
    appViewer *m_appViewer;
    ifViewer *m_ifViewer;
    StatisticWindow *m_statisticWindow;
};
