#pragma once

#include "ifmanager.h"

#include <QWidget>

class ExtendedNetworkInterface;
class QEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The network monitor's interface list: every network interface of this
// computer coloured by whether the station network can use it, the details
// of the selected one, and the internet check.
class ifViewer : public QWidget
{
    Q_OBJECT

public:
    explicit ifViewer(QWidget *parent = nullptr);

    // The status text and picture name of an interface in the details.
    static QString statusText(const ExtendedNetworkInterface &iface);
    static QString pictureName(const ExtendedNetworkInterface &iface);

    IfManager *watcher() { return &m_watcher; }
    QListWidget *list() const { return m_list; }
    QLabel *titleLabel() const { return m_title; }
    QGroupBox *detailsBox() const { return m_box; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *addressLabel() const { return m_address; }
    QLabel *kindLabel() const { return m_kind; }
    QLabel *internetLabel() const { return m_internet; }
    QLabel *pictureLabel() const { return m_picture; }
    QPushButton *internetButton() const { return m_button; }
    const ExtendedNetworkInterface *selected() const { return m_selected; }
    // The theme name of the picture shown in the details, empty for none.
    QString shownPicture() const { return m_pictureName; }

public slots:
    void languageChanged();
    void detailSelect(QListWidgetItem *item);
    void showDetails();
    void newIface(const ExtendedNetworkInterface *iface);
    void ifUp(const ExtendedNetworkInterface *iface);
    void ifDown(const ExtendedNetworkInterface *iface);
    void checkInternet();

protected:
    void changeEvent(QEvent *event) override;

private:
    IfManager m_watcher;
    const ExtendedNetworkInterface *m_selected = nullptr;
    QLabel *m_title;
    QListWidget *m_list;
    QGroupBox *m_box;
    QLabel *m_statusCaption;
    QLabel *m_status;
    QLabel *m_addressCaption;
    QLabel *m_address;
    QLabel *m_kindCaption;
    QLabel *m_kind;
    QLabel *m_internet;
    QLabel *m_picture;
    QPushButton *m_button;
    QString m_pictureName;
};
