#pragma once

#include "demultiplex.h"
#include "internetadapterwidget.h"
#include "peerallowlist.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Multiplexer;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// The relay's core: carries the local station datagrams over one TCP
// connection to a relay elsewhere and hands the records that arrive from there
// to the local stations. One relay is the TCP server and passes every record
// of one client on to all its other clients; the others are its clients.
class InternetAdapter : public QObject
{
    Q_OBJECT
public:
    enum : quint16 { TcpPort = 20593 };
    // Bytes a client may leave unread in the server (beside what the kernel
    // holds for it) before the server closes it: a client that stops reading
    // must not make the server keep everything the others send.
    enum : qint64 { MaxClientBacklog = 1024 * 1024 };
    // Bytes all clients of a server together may leave unread: a peer may
    // open any number of connections that never read, and each one below
    // its own bound would still add up without end. Past it the clients that
    // stalled first are closed. A client relay holds at most MaxClientBacklog
    // for its server.
    enum : qint64 { MaxTotalBacklog = 16 * MaxClientBacklog };
    // Connections of one address past which its stalled ones are closed,
    // the one that stalled first first (such as those left behind by
    // reconnects the server never saw end): besides what the server holds
    // for it, each one has a descriptor and the kernel's buffers. A
    // connection that is not stalled is never closed for the number (many
    // computers behind one router share an address).
    enum : int { MaxConnectionsPerPeer = 16 };
    // A client is stalled once the relay holds bytes for it of which the
    // kernel has taken none for this long: longer than a working link is
    // held up by lost segments, so a slow reader or a short hold-up counts
    // as working.
    enum : int { StallMs = 10000 };
    // How often a server whose accepting paused looks again for free
    // descriptors. The waiting peers stay in the kernel's queue meanwhile.
    enum : int { AcceptPauseMs = 1000 };
    // Descriptors a server keeps free while it accepts, for what it and the
    // libraries beneath it open on their own (its station sockets when it
    // listens again). A new connection that takes one of them makes another
    // go: a stalled one first, the one that stalled first, else the one of
    // any address that has been quiet longest (nothing sent, nothing of what
    // it is sent taken; counted from its connect when neither yet), however
    // few its address holds. Only with no other connection to close does
    // accepting stop until the descriptors are free again; the window says
    // so. A quiet connection stays for as long as descriptors remain: a
    // client relay whose venue runs no station sends and takes nothing.
    enum : int { SpareDescriptors = 8 };

    InternetAdapter(bool server, bool headless, QObject *parent = nullptr);
    ~InternetAdapter() override;

    // Clients a server accepts (see PeerAllowList); in a window the text is
    // put into its field, which is read again at every start. False on an
    // entry that is not an address or network.
    bool setAllowList(const QString &text);

    bool isServer() const { return m_server; }
    QString title() const { return m_title; }
    // The status as the window shows it, kept also without a window.
    QString statusText() const { return m_status; }
    bool autoRestart() const { return m_autoRestart; }
    bool retryPending() const { return m_retry.isActive(); }
    bool sendingBound() const;
    bool isListening() const;
    int clientCount() const { return m_clients.size(); }
    QList<QTcpSocket *> clients() const { return m_clients; }
    QTcpSocket *serverConnection() const { return m_socket; }
    // Bytes written by the relay and not yet taken by the kernel: for all
    // clients of a server, or for the server connection of a client.
    qint64 queuedBytes() const;
    Multiplexer *multiplexer() const { return m_multiplexer; }
    InternetAdapterWidget *widget() const { return m_widget; }

    static QString stateText(QAbstractSocket::SocketState state);

public slots:
    void startButton();
    void start();
    void stop();
    void updateConnectionState(QAbstractSocket::SocketState state);
    void dataFromMultiplexer(const demultiplex_t &record);
    void dataFromInternet();
    void newClient();
    void clientDisconnect();

private:
    bool writeRecord(QTcpSocket *socket, const demultiplex_t &record);
    void deliver(const demultiplex_t &record, QTcpSocket *source);
    void sendToClients(const demultiplex_t &record, QTcpSocket *except);
    void markStalled(QTcpSocket *client);
    void noteActive(QTcpSocket *client);
    void takenFrom(QTcpSocket *client);
    bool isStalled(QTcpSocket *client) const;
    QHash<QHostAddress, QList<QTcpSocket *>> openClientsByAddress() const;
    bool closesBefore(QTcpSocket *a, QTcpSocket *b) const;
    void boundConnectionsPerPeer();
    bool sparesLeft() const;
    void pauseAccepting(bool paused);
    bool giveBackDescriptor(const QList<QTcpSocket *> &newcomers);
    void keepDescriptorFree(const QList<QTcpSocket *> &newcomers);
    void resumeWhenFree();
    void boundTotalBacklog();
    void dropConnection(QTcpSocket *socket, const QString &notice);
    void dropForNumber(QTcpSocket *client, const QHostAddress &address);
    QString peerText(const QTcpSocket *socket) const;
    void showStatus(const QString &text);
    void showClientCount();
    void setConnectEnabled(bool enabled);

    bool m_server;
    bool m_autoRestart = false;
    QString m_title;
    QString m_status;
    QString m_sendError;
    QString m_state;
    QString m_notice;
    QTcpServer *m_tcpServer = nullptr;
    QList<QTcpSocket *> m_clients;
    // A client holding unsent bytes: the order in which it began to, and
    // when the kernel last took some of them (or they began to wait).
    struct Backlog
    {
        quint64 order;
        qint64 takenMs;
    };
    QHash<QTcpSocket *, Backlog> m_backlogs;
    quint64 m_stallCount = 0;
    // When each client last sent something or had some of what it is sent
    // taken by the kernel (its connect when neither yet).
    QHash<QTcpSocket *, qint64> m_activeMs;
    // Accepting again after a pause for want of descriptors.
    QTimer m_resumeAccepting;
    bool m_acceptPaused = false;
    // Shown beside the state while accepting is paused.
    QString m_pauseText;
    int m_maxPending = 0;
    QElapsedTimer m_clock;
    QTcpSocket *m_socket = nullptr;
    Multiplexer *m_multiplexer = nullptr;
    QUdpSocket *m_sender = nullptr;
    QPointer<InternetAdapterWidget> m_widget;
    PeerAllowList m_allow;
    QTimer m_retry;
};
