#include "singleinstance.h"

#include "userprompt.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

constexpr int waitMs = 1000;

// Reads a list of texts as QDataStream writes it. The stored count is not
// trusted for an allocation: texts are read one by one while the bytes last,
// so a short or damaged message gives the texts that are complete.
QStringList readTextList(const QByteArray &bytes)
{
    QDataStream in(bytes);
    QStringList list;
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        if (in.status() != QDataStream::Ok)
            break;
        list << text;
    }
    return list;
}

} // namespace

SingleInstance::SingleInstance(const QString &key)
    : key(key)
{
    arguments = QCoreApplication::arguments().mid(1);
    const QString name = serverName(key);

    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::ReadWrite);
    if (socket.waitForConnected(waitMs)) {
        qDebug() << "SingleInstance: another copy of" << key << "is running, handing over the arguments";
        QStringList handed = arguments;
        handed.removeDuplicates();
        QDataStream out(&socket);
        out << handed;
        socket.flush();
        socket.waitForBytesWritten(waitMs);
        socket.close();
        socket.disconnectFromServer();
        return;
    }
    socket.disconnectFromServer();
    socket.close();

    server = new QLocalServer();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // No copy answered: a socket file left by a copy that crashed would make
    // listening fail for good.
    QLocalServer::removeServer(name);
    if (server->listen(name))
        connect(server, &QLocalServer::newConnection, this, &SingleInstance::newConnection);
    else
        qDebug() << "SingleInstance: listen failed" << server->errorString();
    qDebug() << "SingleInstance: server" << server->fullServerName();
    first = true;
}

SingleInstance::~SingleInstance()
{
    if (server) {
        server->close();
        delete server;
    }
}

QString SingleInstance::serverName(const QString &key)
{
    return key + QLatin1Char('-') + QString::number(::getuid());
}

bool SingleInstance::isFirst()
{
    if (first)
        return true;
    if (!arguments.isEmpty())
        return false; // they went to the first copy
    const QString title = QCoreApplication::translate("singleInstance", "Programmstart");
    const QString text =
        QCoreApplication::translate(
            "singleInstance",
            "Das Programm <b>%1</b> scheint <b>schon einmal gestartet</b> zu sein.<br>Wenn das Programm "
            "mehrfach gestartet wird, kann es zu <b>Datenverlusten</b> kommen! <br><br>Wollen Sie das "
            "Programm <b>trotzdem (noch einmal) starten</b>?")
            .arg(key);
    return askYesNoRich(title, text, PromptRequest::Critical, false);
}

void SingleInstance::newConnection()
{
    qDebug() << "SingleInstance::newConnection";
    QLocalSocket *socket = server ? server->nextPendingConnection() : nullptr;
    if (!socket)
        return;
    QByteArray bytes = socket->readAll();
    while (socket->waitForReadyRead(waitMs))
        bytes += socket->readAll();
    bytes += socket->readAll();
    qDebug() << "SingleInstance: received" << bytes.size() << "bytes";
    const QStringList list = readTextList(bytes);
    qDebug() << "SingleInstance: arguments" << list;
    socket->close();
    emit gotRequest(list);
}
