#pragma once

#include <QFrame>
#include <memory>

class QEvent;
class QPushButton;
class StatisticWindow;
class TavixNetIo;
class appViewer;
class ifViewer;

// The network monitor's central view: the station list, the "Details" button
// that shows the interface list and the "Statistik" button that shows the
// statistics window. Its transport keeps the monitor's address and sends no
// application data. The view owns the transport and the statistics window:
// deleting it stops the transport's heartbeat thread.
class NetMonMainWindow : public QFrame
{
    Q_OBJECT

public:
    explicit NetMonMainWindow(QWidget *parent = nullptr);
    ~NetMonMainWindow() override;

    TavixNetIo *netIo() const { return m_netIo.get(); }
    appViewer *stations() const { return m_appViewer; }
    ifViewer *interfaces() const { return m_ifViewer; }
    StatisticWindow *statistics() const { return m_statisticWindow.get(); }
    QPushButton *detailsButton() const { return m_detailsButton; }
    QPushButton *statisticButton() const { return m_statisticButton; }

public slots:
    void languageChanged();
    void toggleDetails();
    void toggleStatistic();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Members go in reverse order, child widgets after them: the transport
    // goes after the statistics window and before the station list.
    std::unique_ptr<TavixNetIo> m_netIo;
    QPushButton *m_detailsButton;
    QPushButton *m_statisticButton;
    appViewer *m_appViewer;
    ifViewer *m_ifViewer;
    // A top-level window of its own, without parent.
    std::unique_ptr<StatisticWindow> m_statisticWindow;
};
