#pragma once

#include "applocation.h"

#include <QWidget>

class QEvent;
class QLabel;
class QTreeWidget;
class TavixNetIo;

// The network monitor's station list: one row per station the transport
// knows (area, name, host), the number of stations, and the transport's
// warnings, one box at a time.
class appViewer : public QWidget
{
    Q_OBJECT

public:
    appViewer(QWidget *parent, TavixNetIo *netIo);

    QTreeWidget *tree() const { return m_tree; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *captionLabel() const { return m_captionLabel; }

public slots:
    void languageChanged();
    void newApp(const AppLocation &station);
    void appLost(const AppLocation &station);
    void appDetails();
    void Warning(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    TavixNetIo *m_netIo;
    QLabel *m_captionLabel;
    QLabel *m_countLabel;
    QTreeWidget *m_tree;
    bool m_warningShown = false;
};
