#include "internetadapter.h"
#include "internetadapterwidget.h"
#include "multiplexer.h"

#include <QDebug>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QUdpSocket>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
const QHostAddress loopbackBroadcast(QStringLiteral("127.255.255.255"));
const int retryDelayMs = 1000;

// Records are small and the stations answer them at once, so the kernel's
// batching of small segments would hold a record back until the far side
// acknowledged the one before (up to its delayed-ACK time of about 40 ms).
// Every connection of the relay sends each record as soon as it is written.
void sendWithoutDelay(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}
} // namespace

InternetAdapter::InternetAdapter(bool server, bool headless, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    m_multiplexer = new Multiplexer(this);
    m_sender = new QUdpSocket(this);
    if (m_sender->bind(QHostAddress::LocalHost, Multiplexer::RelaySendPort,
                       QAbstractSocket::DontShareAddress)) {
#ifdef Q_OS_UNIX
        // Deliveries go to the loopback broadcast address.
        const int on = 1;
        ::setsockopt(int(m_sender->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
#endif
    } else {
        m_sendError = QStringLiteral("port %1 busy, records from the Internet are dropped")
                          .arg(Multiplexer::RelaySendPort);
        qDebug() << "InternetAdapter: cannot bind the sending socket to 127.0.0.1 port"
                 << Multiplexer::RelaySendPort << ":" << m_sender->errorString()
                 << "- records from the Internet are dropped";
    }

    m_title = QStringLiteral("Tavix Internet Adapter");
    if (m_server)
        m_title += QStringLiteral(" (Server)");

    m_clock.start();
    m_resumeAccepting.setInterval(AcceptPauseMs);
    connect(&m_resumeAccepting, &QTimer::timeout, this, &InternetAdapter::resumeWhenFree);
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryDelayMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_autoRestart)
            start();
    });

    if (!headless) {
        m_widget = new InternetAdapterWidget(m_title, m_server);
        m_widget->show();
        connect(m_widget, &InternetAdapterWidget::stop, this, &InternetAdapter::stop);
        connect(m_widget, &InternetAdapterWidget::start, this, &InternetAdapter::startButton);
    }

    if (!m_server) {
        m_socket = new QTcpSocket(this);
        updateConnectionState(m_socket->state());
        connect(m_socket, &QAbstractSocket::stateChanged, this, &InternetAdapter::updateConnectionState);
        connect(m_socket, &QIODevice::readyRead, this, &InternetAdapter::dataFromInternet);
    } else {
        m_tcpServer = new QTcpServer(this);
        updateConnectionState(QAbstractSocket::UnconnectedState);
        connect(m_tcpServer, &QTcpServer::newConnection, this, &InternetAdapter::newClient);
        m_maxPending = m_tcpServer->maxPendingConnections();
        showClientCount();
    }

    connect(m_multiplexer, &Multiplexer::dataToSend, this, &InternetAdapter::dataFromMultiplexer);

    if (headless) {
        m_autoRestart = true;
        start();
    }
}

InternetAdapter::~InternetAdapter()
{
    m_autoRestart = false;
    delete m_widget;
}

bool InternetAdapter::setAllowList(const QString &text)
{
    if (!m_allow.parse(text)) {
        qDebug() << "InternetAdapter::setAllowList:" << m_allow.errorText();
        return false;
    }
    if (m_widget && m_widget->allowEdit())
        m_widget->allowEdit()->setText(text);
    return true;
}

bool InternetAdapter::sendingBound() const
{
    return m_sender->state() == QAbstractSocket::BoundState;
}

bool InternetAdapter::isListening() const
{
    return m_tcpServer && m_tcpServer->isListening();
}

qint64 InternetAdapter::queuedBytes() const
{
    if (!m_server)
        return m_socket->bytesToWrite();
    qint64 total = 0;
    for (const QTcpSocket *client : m_clients)
        total += client->bytesToWrite();
    return total;
}

QString InternetAdapter::stateText(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        return QStringLiteral("not connected");
    case QAbstractSocket::HostLookupState:
        return QStringLiteral("looking up ..");
    case QAbstractSocket::ConnectingState:
        return QStringLiteral("connecting ..");
    case QAbstractSocket::ConnectedState:
        return QStringLiteral("connected");
    case QAbstractSocket::BoundState:
        return QStringLiteral("bounded");
    case QAbstractSocket::ListeningState:
        return QStringLiteral("listening");
    case QAbstractSocket::ClosingState:
        return QStringLiteral("closing ..");
    }
    return QString();
}

void InternetAdapter::startButton()
{
    m_autoRestart = true;
    start();
}

void InternetAdapter::start()
{
    m_retry.stop();
    const QString address = m_widget ? m_widget->serverAddressEdit()->text().trimmed() : QString();
    if (m_server) {
        if (m_widget && !m_allow.parse(m_widget->allowEdit()->text())) {
            // A list that cannot be read must not open the server to everyone.
            m_autoRestart = false;
            qDebug() << "InternetAdapter::start:" << m_allow.errorText();
            showStatus(QStringLiteral("not connected: %1").arg(m_allow.errorText()));
            return;
        }
        if (m_tcpServer->isListening())
            return;
        const QHostAddress listenAddress =
            address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
        if (!listenAddress.isNull() && m_tcpServer->listen(listenAddress, TcpPort)) {
            updateConnectionState(QAbstractSocket::ListeningState);
            setConnectEnabled(false);
            m_multiplexer->bindAll();
        } else {
            qDebug() << "InternetAdapter::start: cannot listen on" << address << TcpPort
                     << m_tcpServer->errorString();
            updateConnectionState(QAbstractSocket::UnconnectedState);
        }
    } else {
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            return;
        setConnectEnabled(false);
        m_socket->connectToHost(address, TcpPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
}

void InternetAdapter::stop()
{
    m_autoRestart = false;
    m_retry.stop();
    m_notice.clear();
    if (m_server) {
        // Listening again starts accepting anew.
        m_resumeAccepting.stop();
        m_acceptPaused = false;
        m_pauseText.clear();
        m_tcpServer->setMaxPendingConnections(m_maxPending);
        m_tcpServer->close();
        for (QTcpSocket *client : qAsConst(m_clients))
            client->close();
        updateConnectionState(QAbstractSocket::UnconnectedState);
    } else {
        m_socket->close();
    }
    m_multiplexer->closeAll();
}

void InternetAdapter::updateConnectionState(QAbstractSocket::SocketState state)
{
    showStatus(stateText(state));
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        setConnectEnabled(true);
        m_multiplexer->closeAll();
        // One pending attempt at a time; Disconnect cancels it.
        if (m_autoRestart)
            m_retry.start();
        break;
    case QAbstractSocket::ConnectedState:
        // Each connection is a new socket: a reconnect needs the option again.
        if (m_socket)
            sendWithoutDelay(m_socket);
        m_multiplexer->bindAll();
        break;
    default:
        break;
    }
}

bool InternetAdapter::writeRecord(QTcpSocket *socket, const demultiplex_t &record)
{
    const qint64 length = record.recordLength();
    if (socket->write(record.data(), length) != length)
        return false;
    socket->flush();
    return true;
}

void InternetAdapter::dataFromMultiplexer(const demultiplex_t &record)
{
    if (m_server) {
        sendToClients(record, nullptr);
    } else if (!writeRecord(m_socket, record)) {
        m_socket->close();
    } else if (m_socket->bytesToWrite() > MaxClientBacklog) {
        // A server that stops reading must not make this relay keep every
        // local datagram: the connection is closed and, with auto-restart,
        // made again a second later.
        dropConnection(m_socket, tr("Server %1 getrennt: mehr als %2 KB nicht abgenommen")
                                     .arg(peerText(m_socket))
                                     .arg(MaxClientBacklog / 1024));
    }
}

void InternetAdapter::sendToClients(const demultiplex_t &record, QTcpSocket *except)
{
    for (int i = 0; i < m_clients.size(); ++i) {
        QTcpSocket *client = m_clients.at(i);
        if (client == except || !client->isOpen())
            continue;
        if (!writeRecord(client, record)) {
            qDebug("client %p %i closed", static_cast<void *>(client), i);
            client->close();
        } else if (client->bytesToWrite() > MaxClientBacklog) {
            dropConnection(client, tr("Client %1 getrennt: mehr als %2 KB nicht abgenommen")
                                       .arg(peerText(client))
                                       .arg(MaxClientBacklog / 1024));
        } else if (client->bytesToWrite() > 0) {
            markStalled(client);
        }
    }
    boundConnectionsPerPeer();
    boundTotalBacklog();
}

void InternetAdapter::markStalled(QTcpSocket *client)
{
    if (!m_backlogs.contains(client))
        m_backlogs.insert(client, {++m_stallCount, m_clock.elapsed()});
}

void InternetAdapter::noteActive(QTcpSocket *client)
{
    // Only clients still listed: a late signal must not bring one back.
    const auto active = m_activeMs.find(client);
    if (active != m_activeMs.end())
        *active = m_clock.elapsed();
}

void InternetAdapter::takenFrom(QTcpSocket *client)
{
    noteActive(client);
    if (client->bytesToWrite() == 0) {
        m_backlogs.remove(client);
        return;
    }
    const auto backlog = m_backlogs.find(client);
    if (backlog != m_backlogs.end())
        backlog->takenMs = m_clock.elapsed();
}

bool InternetAdapter::isStalled(QTcpSocket *client) const
{
    const auto backlog = m_backlogs.constFind(client);
    return backlog != m_backlogs.constEnd() && m_clock.elapsed() - backlog->takenMs >= StallMs;
}

void InternetAdapter::boundTotalBacklog()
{
    qint64 total = queuedBytes();
    while (total > MaxTotalBacklog && !m_backlogs.isEmpty()) {
        // The client that has held unsent bytes the longest goes first.
        auto oldest = m_backlogs.constBegin();
        for (auto it = m_backlogs.constBegin(); it != m_backlogs.constEnd(); ++it)
            if (it->order < oldest->order)
                oldest = it;
        QTcpSocket *client = oldest.key();
        m_backlogs.erase(oldest);
        total -= client->bytesToWrite();
        dropConnection(client,
                       tr("Client %1 getrennt: die Clients haben zusammen mehr als %2 KB nicht abgenommen")
                           .arg(peerText(client))
                           .arg(MaxTotalBacklog / 1024));
    }
}

QHash<QHostAddress, QList<QTcpSocket *>> InternetAdapter::openClientsByAddress() const
{
    QHash<QHostAddress, QList<QTcpSocket *>> clientsOf;
    for (QTcpSocket *client : m_clients) {
        // A client closed before is still listed until clientDisconnect().
        if (client->isOpen())
            clientsOf[PeerAllowList::plainAddress(client->peerAddress())] << client;
    }
    return clientsOf;
}

bool InternetAdapter::closesBefore(QTcpSocket *a, QTcpSocket *b) const
{
    // The stalled ones first, the one that stalled first first; then the
    // others by the time they were last active, the longest quiet first.
    const auto rank = [this](QTcpSocket *client) {
        return std::make_pair(isStalled(client) ? m_backlogs.value(client).order : ~quint64(0),
                              m_activeMs.value(client));
    };
    return rank(a) < rank(b);
}

void InternetAdapter::boundConnectionsPerPeer()
{
    if (m_clients.size() <= MaxConnectionsPerPeer)
        return;
    const auto clientsOf = openClientsByAddress();
    for (auto it = clientsOf.constBegin(); it != clientsOf.constEnd(); ++it) {
        if (it.value().size() <= MaxConnectionsPerPeer)
            continue;
        QList<QTcpSocket *> stalled;
        for (QTcpSocket *client : it.value())
            if (isStalled(client))
                stalled << client;
        std::sort(stalled.begin(), stalled.end(),
                  [this](QTcpSocket *a, QTcpSocket *b) { return closesBefore(a, b); });
        int count = it.value().size();
        for (int i = 0; i < stalled.size() && count > MaxConnectionsPerPeer; ++i, --count)
            dropForNumber(stalled.at(i), it.key());
    }
}

bool InternetAdapter::sparesLeft() const
{
#ifdef Q_OS_UNIX
    int spares[SpareDescriptors];
    int taken = 0;
    while (taken < SpareDescriptors &&
           (spares[taken] = ::fcntl(int(m_tcpServer->socketDescriptor()), F_DUPFD_CLOEXEC, 0)) >= 0)
        ++taken;
    const int error = errno;
    for (int i = 0; i < taken; ++i)
        ::close(spares[i]);
    if (taken < SpareDescriptors)
        return error != EMFILE && error != ENFILE;
#endif
    return true;
}

void InternetAdapter::pauseAccepting(bool paused)
{
    // The server takes every waiting connection in one go, whatever its
    // notifier: with no room for pending ones it stops before the next.
    if (paused == m_acceptPaused)
        return;
    m_acceptPaused = paused;
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (paused) {
        qDebug() << "InternetAdapter: no descriptor to spare and no connection to close, accepting stops";
        m_tcpServer->setMaxPendingConnections(0);
        m_tcpServer->pauseAccepting();
        m_pauseText = tr("nimmt seit %1 keine Verbindungen an: keine Dateideskriptoren frei").arg(now);
        m_resumeAccepting.start();
    } else {
        qDebug() << "InternetAdapter: accepting again";
        m_resumeAccepting.stop();
        m_tcpServer->setMaxPendingConnections(m_maxPending);
        m_tcpServer->resumeAccepting();
        m_pauseText.clear();
        m_notice = tr("nimmt seit %1 wieder Verbindungen an").arg(now);
    }
    showStatus(m_state);
}

void InternetAdapter::keepDescriptorFree(const QList<QTcpSocket *> &newcomers)
{
    // With no descriptor left, the kernel keeps the next connection waiting
    // and the listening socket stays readable: accepting on would run the
    // event loop round without end. Each connection that took a spare one
    // makes another give its descriptor back; with none to give, accepting
    // stops until the spares are free again. A descriptor given back is free
    // at once, so a few rounds at most refill the spares.
    if (!m_tcpServer->isListening())
        return;
    bool room = sparesLeft();
    for (int round = 0; !room && round < SpareDescriptors && giveBackDescriptor(newcomers); ++round)
        room = sparesLeft();
    if (!room)
        pauseAccepting(true);
}

void InternetAdapter::resumeWhenFree()
{
    // Only the spares coming free end a pause: the connections kept
    // meanwhile are not closed for the peers waiting in the kernel's queue.
    if (!m_tcpServer->isListening() || !m_acceptPaused)
        return;
    if (sparesLeft())
        pauseAccepting(false);
}

bool InternetAdapter::giveBackDescriptor(const QList<QTcpSocket *> &newcomers)
{
    // Of all open connections but the ones just taken, the stalled one that
    // stalled first, else the one quiet longest, whatever its address holds.
    QTcpSocket *going = nullptr;
    for (QTcpSocket *client : qAsConst(m_clients)) {
        if (!client->isOpen() || newcomers.contains(client))
            continue;
        if (!going || closesBefore(client, going))
            going = client;
    }
    if (!going)
        return false;
    const qint64 now = m_clock.elapsed();
    if (isStalled(going)) {
        const qint64 since = m_backlogs.value(going).takenMs;
        dropConnection(going,
                       tr("Client %1 getrennt: keine Dateideskriptoren frei, hat seit %2 s nichts abgenommen")
                           .arg(peerText(going))
                           .arg((now - since) / 1000));
    } else {
        dropConnection(going, tr("Client %1 getrennt: keine Dateideskriptoren frei, seit %2 s ruhig")
                                  .arg(peerText(going))
                                  .arg((now - m_activeMs.value(going)) / 1000));
    }
    return true;
}

void InternetAdapter::dropForNumber(QTcpSocket *client, const QHostAddress &address)
{
    dropConnection(client, tr("Client %1 getrennt: mehr als %2 Verbindungen von %3")
                               .arg(peerText(client))
                               .arg(int(MaxConnectionsPerPeer))
                               .arg(address.toString()));
}

QString InternetAdapter::peerText(const QTcpSocket *socket) const
{
    return QStringLiteral("%1:%2")
        .arg(PeerAllowList::plainAddress(socket->peerAddress()).toString())
        .arg(socket->peerPort());
}

void InternetAdapter::dropConnection(QTcpSocket *socket, const QString &notice)
{
    qDebug().noquote() << "InternetAdapter: connection to" << peerText(socket) << "closed,"
                       << socket->bytesToWrite() << "bytes not taken:" << notice;
    m_backlogs.remove(socket);
    m_notice = notice;
    // A plain close would wait for the bytes it never takes. A client's
    // removal follows in clientDisconnect(); the server connection of a
    // client relay goes to the unconnected state and is made again.
    socket->abort();
    showStatus(m_state);
}

void InternetAdapter::dataFromInternet()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    noteActive(socket);
    while (socket->bytesAvailable() > 4) {
        uchar head[2];
        if (socket->peek(reinterpret_cast<char *>(head), 2) != 2)
            return;
        const int size = qFromLittleEndian<quint16>(head);
        if (!demultiplex_t::validSize(size)) {
            qDebug("FAILED to read data from Internet, closing connection");
            socket->close();
            return;
        }
        if (socket->bytesAvailable() < size + 2)
            return;
        demultiplex_t record;
        if (socket->read(reinterpret_cast<char *>(record.buffer), size + 2) != size + 2)
            return;
        deliver(record, socket);
    }
}

void InternetAdapter::deliver(const demultiplex_t &record, QTcpSocket *source)
{
    // The far side must not pick an arbitrary port of this computer.
    if (!Multiplexer::isStationPort(record.port())) {
        qDebug() << "InternetAdapter::dataFromInternet: record for port" << record.port() << "dropped";
        return;
    }
    if (sendingBound())
        m_sender->writeDatagram(record.payload(), record.payloadLength(), loopbackBroadcast, record.port());
    if (m_server)
        sendToClients(record, source);
}

void InternetAdapter::newClient()
{
    qDebug("newClient");
    QList<QTcpSocket *> newcomers;
    while (m_tcpServer->hasPendingConnections()) {
        QTcpSocket *client = m_tcpServer->nextPendingConnection();
        const QHostAddress peer = client->peerAddress();
        if (!m_allow.allows(peer)) {
            qDebug() << "InternetAdapter::newClient: refused peer" << peer.toString();
            client->abort();
            client->deleteLater();
            continue;
        }
        sendWithoutDelay(client);
        m_clients.append(client);
        newcomers << client;
        m_activeMs.insert(client, m_clock.elapsed());
        connect(client, &QIODevice::bytesWritten, this, [this, client] { takenFrom(client); });
        connect(client, &QIODevice::readyRead, this, &InternetAdapter::dataFromInternet);
        connect(client, &QAbstractSocket::disconnected, this, &InternetAdapter::clientDisconnect,
                Qt::QueuedConnection);
        connect(client, &QIODevice::aboutToClose, this, &InternetAdapter::clientDisconnect,
                Qt::QueuedConnection);
    }
    // A new connection is never refused (a venue reconnecting after a link
    // loss the server never saw must get in); one more of its address may
    // make a stalled one go, and one that takes a spare descriptor another.
    boundConnectionsPerPeer();
    keepDescriptorFree(newcomers);
    showClientCount();
}

void InternetAdapter::clientDisconnect()
{
    QObject *socket = sender();
    qDebug("clientDisconnect %p=socket", static_cast<void *>(socket));
    for (int i = 0; i < m_clients.size(); ++i) {
        if (static_cast<QObject *>(m_clients.at(i)) != socket)
            continue;
        qDebug("client %d removed", i);
        m_backlogs.remove(m_clients.at(i));
        m_activeMs.remove(m_clients.at(i));
        m_clients.takeAt(i)->deleteLater();
        break;
    }
    showClientCount();
}

void InternetAdapter::showStatus(const QString &text)
{
    m_state = text;
    m_status = text;
    if (!m_sendError.isEmpty())
        m_status += QStringLiteral(" (%1)").arg(m_sendError);
    if (!m_pauseText.isEmpty())
        m_status += QStringLiteral(" -- ") + m_pauseText;
    if (!m_notice.isEmpty())
        m_status += QStringLiteral(" -- ") + m_notice;
    if (m_widget)
        m_widget->statusLabel()->setText(m_status);
}

void InternetAdapter::showClientCount()
{
    if (m_widget && m_widget->clientsLabel())
        m_widget->clientsLabel()->setText(QString::number(m_clients.size()));
}

void InternetAdapter::setConnectEnabled(bool enabled)
{
    if (m_widget)
        m_widget->connectButton()->setEnabled(enabled);
}
