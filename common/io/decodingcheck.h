#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <memory>

// Finds bytes that are not valid in their encoding in text a converter
// decodes a piece at a time, where the converter does not count them: most
// converters put a replacement character (U+FFFD) or a character of their
// own in place of such bytes, pass on UTF-16 surrogates that belong to no
// pair, drop a character cut off by the end of the text, and the UTF-32
// converter makes characters of values past U+10FFFF. Each piece is looked
// at once, so the check costs little beside the decoding.
class DecodingCheck
{
public:
    explicit DecodingCheck(QTextCodec *codec);

    // The index in piece, which the converter decoded from the size bytes at
    // bytes (and what it held back from the pieces before), of the first
    // character that shows bytes not valid in the encoding; -1 when there is
    // none. A surrogate left open at the end of the piece before counts at
    // index 0.
    int invalidAt(const QString &piece, const char *bytes, int size);

    // After the last piece: whether the text ended inside a character. The
    // converter state is used up then.
    bool cutAtEnd(QTextCodec::ConverterState &state);

private:
    // The most bytes a converter holds back of a character it has not
    // finished.
    static constexpr int maxHeld = 8;

    bool replacementEncoded(const QString &piece, const char *bytes, int size) const;
    void keepTail(const char *bytes, int size);
    int invalidValueAt(const char *bytes, int size);

    QTextCodec *m_codec;
    // The line feed in the encoding, fed to the converter after the last
    // piece: a converter that holds part of a character gives back more.
    QByteArray m_lineFeed;
    // Whether U+FFFD in the text may stand for bytes the converter did not
    // take, and whether the encoding has bytes of its own for it.
    bool m_replaces = true;
    bool m_encodesReplacement = false;
    // Whether the text is looked at: not for converters that count all
    // they replace.
    bool m_text = true;
    // Encodes pieces that end in a line feed again.
    std::unique_ptr<QTextEncoder> m_encoder;
    // Characters the converter makes of bytes that start no character of the
    // encoding.
    QString m_standIns;
    // The last bytes of the pieces before, which the converter may have held
    // back to finish a character of this piece.
    char m_tail[maxHeld] = {};
    int m_tailSize = 0;
    // A high surrogate ended the piece before.
    bool m_openSurrogate = false;
    // UTF-32: the values are checked on the bytes, in this byte order; the
    // bytes of a value not yet complete.
    bool m_utf32 = false;
    bool m_bigEndian = false;
    bool m_first = true;
    quint32 m_value = 0;
    int m_unitBytes = 0;
};
