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
//
// Two encodings are read past their converter: UTF-7 is checked on its bytes
// (one text has several byte forms there, and U+FFFD is a character of it),
// and ISO-2022-JP (also -1 and -2) is handed to the converter with its escape
// sequences put where the converter reads them as the encoding means them.
class DecodingCheck
{
public:
    explicit DecodingCheck(QTextCodec *codec);

    // The size bytes at bytes decoded with the converter state, the piece
    // that invalidAt looks at.
    QString decode(const char *bytes, int size, QTextCodec::ConverterState &state);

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
    bool utf7Valid(const char *bytes, int size);
    bool utf7RunEnds(bool dash);
    int jisEscapesPlaced(const char *bytes, int size);
    void placeJisEscape(int escape, int &out);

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
    // UTF-7: the bytes are read as the encoding defines them, and each U+FFFD
    // in the text must be one they hold. Inside a run of base64 (after '+'):
    // whether no base64 came yet, the bits not yet making a UTF-16 unit, and
    // whether the unit before was a high surrogate.
    bool m_utf7 = false;
    bool m_utf7Run = false;
    bool m_utf7RunOpened = false;
    quint32 m_utf7Bits = 0;
    int m_utf7BitCount = 0;
    bool m_utf7High = false;
    // The U+FFFD the bytes held so far, and those the converter gave.
    qint64 m_utf7Replacements = 0;
    qint64 m_replacementsSeen = 0;
    // ISO-2022-JP and its extensions -1 and -2: the converter reads an escape
    // sequence right after another as an error, and reads a line break as a
    // switch back to ASCII and an end of the -2 single-shift set, and a
    // control character between two-byte characters as an error, where the
    // encoding (and the standard decoders) read none of them so; it also
    // knows escape sequences the encoding has not. The escape sequences of
    // the text are taken out and the converter switched only before the byte
    // that needs it. The variant (bit of the escape table), the character
    // sets as indexes into the escape table: the one the text chose, the one
    // the converter is in, and the same of the single-shift set (-1: none);
    // the start of an escape sequence at the end of the piece before,
    // whether a two-byte character has its first byte only, whether the next
    // byte is a single-shift character, and whether an escape sequence made
    // the text invalid.
    int m_jis = 0;
    int m_jisChosen = 0;
    int m_jisConverter = 0;
    int m_jisShiftChosen = -1;
    int m_jisShiftConverter = -1;
    static constexpr int jisEscapeSize = 4;
    char m_jisEscape[jisEscapeSize] = {};
    int m_jisEscapeSize = 0;
    bool m_jisHalf = false;
    bool m_jisShifted = false;
    bool m_jisInvalid = false;
    // The bytes handed to the converter.
    QByteArray m_jisPlaced;
};
