#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstring>

// One record of the relay's TCP stream: a local station datagram with the UDP
// port it was received on. On the wire: size (2 bytes), port (2 bytes), payload;
// both numbers little-endian, size counting the port field and the payload.
// The record lives in a fixed buffer of 2 + 2 + 2048 bytes in exactly that layout.
struct demultiplex_t
{
    enum : int {
        HeaderSize = 4,
        MaxPayload = 2048,
        MinSize = 2,
        MaxSize = 2 + MaxPayload,
        BufferSize = HeaderSize + MaxPayload
    };

    uchar buffer[BufferSize];

    quint16 size() const { return qFromLittleEndian<quint16>(buffer); }
    void setSize(quint16 size) { qToLittleEndian<quint16>(size, buffer); }
    quint16 port() const { return qFromLittleEndian<quint16>(buffer + 2); }
    void setPort(quint16 port) { qToLittleEndian<quint16>(port, buffer + 2); }
    char *payload() { return reinterpret_cast<char *>(buffer + HeaderSize); }
    const char *payload() const { return reinterpret_cast<const char *>(buffer + HeaderSize); }
    int payloadLength() const { return int(size()) - 2; }
    // The whole record as it goes on the stream: size + 2 bytes.
    const char *data() const { return reinterpret_cast<const char *>(buffer); }
    int recordLength() const { return int(size()) + 2; }
    // True for a size field the stream may carry.
    static bool validSize(int size) { return size >= MinSize && size <= MaxSize; }
};
Q_STATIC_ASSERT(sizeof(demultiplex_t) == demultiplex_t::BufferSize);
