#pragma once

#include <QByteArray>
#include <QtEndian>

// Pictures that declare a large size in a small file, for the tests of the
// bounds on decoding a picture.
namespace BlackPng {

// The CRC-32 of PNG chunks.
inline quint32 crc32(const QByteArray &bytes)
{
    static quint32 table[256];
    static bool made = false;
    if (!made) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type) + data;
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    png.append(length, 4);
    png.append(body);
    char crc[4];
    qToBigEndian(crc32(body), crc);
    png.append(crc, 4);
}

// A PNG of side x side black pixels in 8-bit colour, which a decoder
// makes a picture of 4 bytes a pixel of (1.6 GB for 20,000 x 20,000),
// in a file of a few megabytes: its rows of zeros compressed by hand, as
// one literal and runs of 258 repeated bytes.
inline QByteArray blackColourPng(int side)
{
    QByteArray stream("\x78\x01", 2);
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 value, int n) { // least significant bit first
        for (int i = 0; i < n; ++i) {
            bits |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                stream.append(char(bits));
                bits = 0;
                count = 0;
            }
        }
    };
    const auto code = [&](quint32 value, int n) { // a Huffman code: its first bit first
        for (int i = n - 1; i >= 0; --i)
            put((value >> i) & 1u, 1);
    };
    const qint64 total = qint64(side) * (1 + 3 * qint64(side));
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    code(0x30, 8); // literal 0
    qint64 left = total - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    if (count > 0)
        stream.append(char(bits));
    char adler[4];
    qToBigEndian(quint32((total % 65521) << 16 | 1), adler);
    stream.append(adler, 4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(side), header.data());
    qToBigEndian(quint32(side), header.data() + 4);
    header[8] = 8; // bits a sample
    header[9] = 2; // colour
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", stream);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace BlackPng
