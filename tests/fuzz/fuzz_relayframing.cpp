// Fuzz target: the internet relay's TCP record framing (size, port, payload)
// as a relay server reads it from a client: the records are taken apart,
// those for a station port are delivered on loopback and passed on to the
// server's other client. Each input is the byte stream of one client
// connection, which is then closed.
//
// The relay listens on its TCP port and sends on loopback: run the target in
// a private network namespace (tools/netns-exec.sh); it refuses to run
// anywhere else.
#include "fuzzsupport.h"
#include "internetadapter.h"
#include "nettestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <functional>

namespace {
// Processes events until done() holds; aborts when it does not within 5 s.
void waitUntil(const std::function<bool()> &done, const char *what)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000)
            FuzzSupport::fail(what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside an event loop's exec() nothing else deletes the relay's
        // closed connections.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QTcpSocket *connectClient(InternetAdapter &relay, int clientsAfter)
{
    auto *socket = new QTcpSocket();
    socket->connectToHost(QHostAddress::LocalHost, InternetAdapter::TcpPort);
    if (!socket->waitForConnected(5000))
        FuzzSupport::fail("cannot connect to the relay");
    waitUntil([&] { return relay.clientCount() == clientsAfter; }, "the relay did not take the client");
    return socket;
}

struct Relay
{
    InternetAdapter server{true, true};
    QTcpSocket *other = nullptr; // the client that records are passed on to
};

Relay &relay()
{
    static Relay *r = nullptr;
    if (r)
        return *r;
    FuzzSupport::init();
    QString why;
    if (!NetTestEnv::isolated(&why)) {
        std::fprintf(stderr, "fuzz_relayframing: run it in a private network namespace (tools/netns-exec.sh): %s\n",
                     qPrintable(why));
        std::abort();
    }
    r = new Relay;
    if (!r->server.isListening())
        FuzzSupport::fail("the relay does not listen");
    r->other = connectClient(r->server, 1);
    return *r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Relay &r = relay();
    QTcpSocket *client = connectClient(r.server, 2);
    client->write(reinterpret_cast<const char *>(data), qint64(size));
    client->disconnectFromHost();
    if (client->state() != QAbstractSocket::UnconnectedState)
        client->waitForDisconnected(5000);
    delete client;
    waitUntil([&] { return r.server.clientCount() == 1; }, "the relay kept the closed client");
    r.other->readAll();
    return 0;
}
