/*
 * Converts packet headers between host and network byte order, sums packet bytes for the checksum
 * and packs a time into ping payloads. Both checksum functions read the size as big-endian, so
 * headerToNet() must already have run on a header that was filled in host order.
 */
#include "netpacketheader.h"

#include <cstring>

namespace TavixNet {

void headerToNet(NetPacketHeader *header)
{
    // Swapping is its own inverse, so one routine serves both directions.
    header->seq = qToBigEndian(header->seq);
    header->size = qToBigEndian(header->size);
    header->age = qToBigEndian(header->age);
    header->counter = qToBigEndian(header->counter);
}

static quint32 sumBytes(const unsigned char *bytes, int count)
{
    quint32 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

quint32 checksum(const NetPacketHeader *header)
{
    const quint16 size = qFromBigEndian(header->size);
    if (size > MaxPayload)
        return 0xFFFFFFFFu;
    const auto *bytes = reinterpret_cast<const unsigned char *>(header);
    return qToBigEndian(sumBytes(bytes + 4, HeaderSize - 4 + size));
}

quint32 checksumOfDatagram(const char *datagram, int length)
{
    if (length < HeaderSize)
        return 0xFFFFFFFFu;
    const auto *header = reinterpret_cast<const NetPacketHeader *>(datagram);
    const quint16 size = qFromBigEndian(header->size);
    if (size > MaxPayload)
        return 0xFFFFFFFFu;
    // A datagram shorter than its size field claims is summed only as far as it was received;
    // bytes beyond the claimed size are left out.
    const int available = qMin(int(HeaderSize + size), length);
    return qToBigEndian(sumBytes(reinterpret_cast<const unsigned char *>(datagram) + 4, available - 4));
}

void fillPingPayload(PingPayload *payload, qint64 msecsSinceEpoch, const char *hostName)
{
    // Little-endian, unlike the header: 1234567 ms is stored as 1234 and 567.
    payload->seconds = qToLittleEndian(quint32(msecsSinceEpoch / 1000));
    payload->millis = qToLittleEndian(quint32(msecsSinceEpoch % 1000));
    // Copies HostNameSize bytes whatever the length of the name, so hostName must point to at
    // least that many.
    std::memcpy(payload->host, hostName, HostNameSize);
}

qint64 pingPayloadTime(const PingPayload *payload)
{
    return qint64(qFromLittleEndian(payload->seconds)) * 1000 + qFromLittleEndian(payload->millis);
}

} // namespace TavixNet
