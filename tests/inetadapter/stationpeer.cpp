// Stands in for a station on the loopback interface: sends its text to the
// loopback broadcast address on one station port every 200 ms and prints
// "got <text>" for every datagram another sender puts on that port.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: inetadapter_station PORT TEXT\n");
        return 2;
    }
    const quint16 port = quint16(QByteArray(argv[1]).toUInt());
    const QByteArray text(argv[2]);
    const QHostAddress broadcast(QStringLiteral("127.255.255.255"));

    QUdpSocket receiver;
    if (!receiver.bind(broadcast, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return 1;
    QUdpSocket sender;
    if (!sender.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 1;
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] {
        while (receiver.hasPendingDatagrams()) {
            QByteArray datagram(int(receiver.pendingDatagramSize()), '\0');
            quint16 from = 0;
            receiver.readDatagram(datagram.data(), datagram.size(), nullptr, &from);
            if (from == sender.localPort())
                continue;
            std::printf("got %s\n", datagram.constData());
            std::fflush(stdout);
        }
    });
    QTimer beacon;
    QObject::connect(&beacon, &QTimer::timeout, [&] { sender.writeDatagram(text, broadcast, port); });
    beacon.start(200);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
