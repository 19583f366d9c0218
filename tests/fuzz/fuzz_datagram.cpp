// Fuzz target: datagrams of the station network as a display station
// receives them, through the real transport (header, checksum, sequence and
// station checks), the application decoder, the stores that keep what it
// decodes (the display's starter and result cache, the training plans) and
// the reader of a received score sheet; then the stores are read as the
// audience screens read them.
//
// The datagrams go over the loopback interface of a private network
// namespace (run the target through tools/netns-exec.sh; it refuses to run
// anywhere else). Each input is a list of datagrams, each written as
//   flags (1 byte), length (2 bytes, big-endian), that many bytes;
// a datagram of at least a header gets its header fixed up unless a flag bit
// says to keep the field as written, so that most inputs reach the decoder:
//   bit 0 checksum, bit 1 sequence number (else 1, 2, 3 ... per datagram),
//   bit 2 destination (else the display), bit 3 version, bit 4 size field.
// Every input starts with a new transport and new stores.
//
// The stations the transport reports as started again (a known station's
// PING of a new start) are counted over all inputs, and the count is printed
// at exit: a replay of the corpus shows that the restart report is reached.
// The transport's monotonic clock moves a second with each datagram, so that
// a start is not within a second of the last one reported for its station.
#include "fuzzsupport.h"
#include "monotonicclock.h"
#include "netimport.h"
#include "netpacketheader.h"
#include "netstore.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "trainingszeitenstore.h"
#include "wallclock.h"

#include <QByteArray>
#include <QtEndian>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int DisplayType = AppAnzeige;
constexpr int DisplayArea = 1;
constexpr int MaxDatagrams = 16;
constexpr int MaxLength = 2 * TavixNet::MaxDatagram;
constexpr qint64 FixedTimeMs = 1767225600000; // 2026-01-01 00:00 UTC

enum Keep { KeepChecksum = 1, KeepSeq = 2, KeepDestination = 4, KeepVersion = 8, KeepSize = 16 };

// A socket that sends to the loopback broadcast address of the station port
// and, bound to it as every station is, sees each datagram arrive.
int stationSocket()
{
    static int fd = -1;
    if (fd >= 0)
        return fd;
    QString why;
    if (!NetTestEnv::isolated(&why)) {
        std::fprintf(stderr, "fuzz_datagram: run it in a private network namespace (tools/netns-exec.sh): %s\n",
                     qPrintable(why));
        std::abort();
    }
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(TavixNet::Port);
    inet_pton(AF_INET, TavixNet::LoopbackBroadcast, &local.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0)
        FuzzSupport::fail("cannot bind the station port on loopback");
    return fd;
}

FuzzSupport::ExitCount restarts("fuzz_datagram: %ld restart reports in %ld inputs\n");

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    FuzzSupport::init();
    WallClock::setSource([] { return FixedTimeMs; });
    MonotonicClock::setSource([] { return qint64(1000000); });
    NetImport::setCurrentYear(2026);
    qRegisterMetaType<TavixAddress>();
    stationSocket();
}

// Reads what waits on the station socket; true when `sent` (if given) was
// among it.
bool drain(const QByteArray *sent, int timeoutMs)
{
    bool seen = false;
    char buffer[4096];
    for (;;) {
        pollfd p{stationSocket(), POLLIN, 0};
        if (::poll(&p, 1, seen ? 0 : timeoutMs) <= 0)
            return seen;
        const ssize_t n = ::recv(stationSocket(), buffer, sizeof(buffer), 0);
        if (n < 0)
            return seen;
        if (sent && n == sent->size() && std::memcmp(buffer, sent->constData(), size_t(n)) == 0)
            seen = true;
    }
}

QByteArray datagramOf(int flags, const uint8_t *bytes, int length, quint32 number)
{
    QByteArray d(reinterpret_cast<const char *>(bytes), length);
    if (length < TavixNet::HeaderSize)
        return d;
    auto *header = reinterpret_cast<NetPacketHeader *>(d.data());
    if (!(flags & KeepSeq))
        header->seq = qToBigEndian(number);
    if (!(flags & KeepDestination)) {
        header->dstAddr = quint8((DisplayType << 4) | DisplayArea);
        header->dstSub = 0;
    }
    if (!(flags & KeepVersion))
        header->version = quint8(TavixNet::ProtocolVersion);
    if (!(flags & KeepSize))
        header->size = qToBigEndian(quint16(qMin(length - TavixNet::HeaderSize, 0xFFFF)));
    if (!(flags & KeepChecksum))
        header->checksum = TavixNet::checksumOfDatagram(d.constData(), d.size());
    return d;
}

void readStores(NetStore &store, TrainingsZeitenStore &training)
{
    QString title;
    ACStartResultlist list;
    store.getResultListWithFactors(title, list, false);
    store.getResultListWithFactors(title, list, true);
    for (int choice = 0; choice < 4; ++choice)
        store.nextResultList(title, list, choice, false);
    for (int area = 0; area <= 4; ++area)
        store.getStarterList(list, area);
    for (const ACStartResult &e : store.cache().entries) {
        store.applyFactor(e.points, e.categoryKey);
        store.getDisziName(e.categoryKey);
        store.isOutOfCompetition(e.startNumber);
    }
    for (int area = 0; area <= 5; ++area) {
        training.data(area);
        training.isTrainingTime(area);
    }
    training.offset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    TavixNetIo io(DisplayType, DisplayArea, 0);
    io.setClock([] { return FixedTimeMs / 1000; });
    static qint64 tickMs;
    tickMs = 1000000;
    io.setMonotonicClock([] { return tickMs; });
    ++restarts.inputs;
    QObject::connect(&io, &TavixNetIo::appRestarted, &io, [](const AppLocation &) { ++restarts.counted; });
    TavixProtocol protocol(&io);
    NetStore store(&protocol);
    TrainingsZeitenStore training;
    QObject::connect(&protocol, &TavixProtocol::TrainingsZeitenReceived, &training,
                     [&training](time_t senderTime, int area, TrainingsData plan, TavixAddress) {
                         training.setData(senderTime, area, plan);
                     });
    QObject::connect(&protocol, &TavixProtocol::StarterReceived, &protocol, [](NetImport &importer) {
        importer.import();
        AutoDeleteList<Wertung_t> judgements;
        judgements.setAutoDelete(true);
        importer.ImportWertungen(judgements);
        importer.getStarterId();
        importer.getReglementYear();
        importer.isOutOfCompetition();
    });
    // What the new transport sent itself (its PING) is out of the way first.
    drain(nullptr, 0);
    io.recvMoniPort();

    size_t at = 0;
    for (quint32 number = 1; number <= MaxDatagrams && at + 3 <= size; ++number) {
        const int flags = data[at];
        int length = (data[at + 1] << 8) | data[at + 2];
        at += 3;
        length = int(qMin<size_t>(size_t(qMin(length, MaxLength)), size - at));
        const QByteArray datagram = datagramOf(flags, data + at, length, number);
        at += size_t(length);
        tickMs += 1000;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(TavixNet::Port);
        inet_pton(AF_INET, TavixNet::LoopbackBroadcast, &to.sin_addr);
        if (::sendto(stationSocket(), datagram.constData(), size_t(datagram.size()), 0,
                     reinterpret_cast<sockaddr *>(&to), sizeof(to)) != datagram.size())
            continue; // longer than a datagram may be
        if (!drain(&datagram, 2000))
            FuzzSupport::fail("a datagram sent on loopback did not arrive");
        io.recvMoniPort();
    }
    readStores(store, training);
    return 0;
}
