#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The relay's small window: server address, status, Connect and Disconnect,
// and in server mode the allowed peers and the number of active clients.
class InternetAdapterWidget : public QWidget
{
    Q_OBJECT
public:
    InternetAdapterWidget(const QString &title, bool server, QWidget *parent = nullptr);

    QLineEdit *serverAddressEdit() const { return m_serverAddress; }
    // Allowed client addresses and networks (server mode only, else null).
    QLineEdit *allowEdit() const { return m_allow; }
    QLabel *statusLabel() const { return m_status; }
    // Number of active clients (server mode only, else null).
    QLabel *clientsLabel() const { return m_clients; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *disconnectButton() const { return m_disconnect; }

signals:
    void start();
    void stop();

private:
    QLineEdit *m_serverAddress = nullptr;
    QLineEdit *m_allow = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_clients = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_disconnect = nullptr;
};
