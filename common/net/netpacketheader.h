#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstddef>

// Wire layout of the station network: every datagram starts with this
// 80-byte header, big-endian on the wire, followed by `size` payload bytes.
// Between transmissions a queued header is kept in host byte order;
// headerToNet() converts the multi-byte fields in place (both directions).

namespace TavixNet {
constexpr int ProtocolVersion = 12;
constexpr int HeaderSize = 80;
constexpr int MaxPayload = 1024;
constexpr int MaxDatagram = HeaderSize + MaxPayload; // 1104
constexpr int HostNameSize = 60;
constexpr quint16 Port = 20593;
constexpr const char *MulticastGroup = "239.255.5.97";
constexpr const char *LoopbackBroadcast = "127.255.255.255";
constexpr int MulticastTtl = 8;
constexpr quint32 MaxSeq = 0x7FFFFFFE;
constexpr int PingPayloadSize = 68;
constexpr int PongPayloadSize = 72;
constexpr int StatisticRecordSize = 32;
} // namespace TavixNet

enum NetPacketType { PING = 0, PONG = 1, SHUTDOWN = 2, ACK = 3, DATA = 4, STATISTIC = 5 };

#pragma pack(push, 1)
struct NetPacketHeader
{
    quint32 checksum;
    quint32 seq;
    quint16 size;
    quint8 version;
    quint8 srcAddr;
    quint8 srcSub;
    quint8 dstAddr;
    quint8 dstSub;
    quint8 packetType;
    char host[TavixNet::HostNameSize];
    quint16 age;
    quint16 counter;
};

// PING payload; its two numbers are little-endian on the wire.
struct PingPayload
{
    quint32 seconds;
    quint32 millis;
    char host[TavixNet::HostNameSize];
};

// PONG payload: the PING payload being answered and the IPv4 address it came
// from (little-endian, 0 for a heartbeat).
struct PongPayload
{
    PingPayload ping;
    quint32 ipv4;
};
#pragma pack(pop)

static_assert(sizeof(NetPacketHeader) == 80, "header is 80 bytes");
static_assert(offsetof(NetPacketHeader, seq) == 4, "seq at 4");
static_assert(offsetof(NetPacketHeader, size) == 8, "size at 8");
static_assert(offsetof(NetPacketHeader, version) == 10, "version at 10");
static_assert(offsetof(NetPacketHeader, srcAddr) == 11, "srcAddr at 11");
static_assert(offsetof(NetPacketHeader, srcSub) == 12, "srcSub at 12");
static_assert(offsetof(NetPacketHeader, dstAddr) == 13, "dstAddr at 13");
static_assert(offsetof(NetPacketHeader, dstSub) == 14, "dstSub at 14");
static_assert(offsetof(NetPacketHeader, packetType) == 15, "packetType at 15");
static_assert(offsetof(NetPacketHeader, host) == 16, "host at 16");
static_assert(offsetof(NetPacketHeader, age) == 76, "age at 76");
static_assert(offsetof(NetPacketHeader, counter) == 78, "counter at 78");
static_assert(sizeof(PingPayload) == 68, "PING payload is 68 bytes");
static_assert(sizeof(PongPayload) == 72, "PONG payload is 72 bytes");
static_assert(offsetof(PongPayload, ipv4) == 68, "PONG address at 68");

namespace TavixNet {
// Converts seq, size, age and counter between host and network order.
void headerToNet(NetPacketHeader *header);
// Sum of the bytes 4..79 of the header and the `size` payload bytes behind it
// (size read in network order), in network order; 0xFFFFFFFF (any order) for
// a size above 1024. The header must be followed by its payload in memory.
quint32 checksum(const NetPacketHeader *header);
// The same sum over `length` bytes of a received datagram, never reading past
// them: payload bytes beyond the datagram count as zero.
quint32 checksumOfDatagram(const char *datagram, int length);
// Payload of a header that is followed by its payload in memory.
inline char *payloadOf(NetPacketHeader *header) { return reinterpret_cast<char *>(header) + HeaderSize; }
inline const char *payloadOf(const NetPacketHeader *header)
{
    return reinterpret_cast<const char *>(header) + HeaderSize;
}
// Fills a PING payload with the time (seconds and milliseconds since 1970,
// little-endian) and the host name field.
void fillPingPayload(PingPayload *payload, qint64 msecsSinceEpoch, const char *hostName);
// Time of a PING payload in milliseconds since 1970.
qint64 pingPayloadTime(const PingPayload *payload);
} // namespace TavixNet
