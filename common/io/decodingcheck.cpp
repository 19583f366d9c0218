#include "decodingcheck.h"

#include <QSysInfo>

#include <cstring>

namespace {
// UTF-8, and UTF-16 and UTF-32 of either byte order: Qt's own converters,
// which never put U+FFFD in unseen (the UTF-8 one counts what it replaces,
// the others replace nothing).
bool ownConverter(int mib)
{
    return mib == 106 || (mib >= 1013 && mib <= 1015) || (mib >= 1017 && mib <= 1019);
}

// UTF-7, for each byte: its value as a base64 character, -1 for none; and
// whether it stands for itself outside base64 ('+' starts base64; '\\' and
// '~' are left out on purpose, and control characters other than tab and line
// breaks are no text).
struct Utf7Bytes
{
    signed char base64[256] = {};
    bool direct[256] = {};
};

constexpr Utf7Bytes utf7BytesMade()
{
    Utf7Bytes bytes;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int byte = 0; byte < 256; ++byte) {
        bytes.base64[byte] = -1;
        bytes.direct[byte] = byte == '\t' || byte == '\n' || byte == '\r' ||
                             (byte >= 0x20 && byte <= 0x7d && byte != '\\' && byte != '+');
    }
    for (int value = 0; value < 64; ++value)
        bytes.base64[uchar(alphabet[value])] = static_cast<signed char>(value);
    return bytes;
}

constexpr Utf7Bytes utf7Bytes = utf7BytesMade();

// The escape sequences of ISO-2022-JP and of its extensions -1 and -2, with
// the variants (bits) that have them: ASCII, JIS X 0201 Roman, JIS X 0208 of
// 1978 and of 1983, JIS X 0212 (-1 and -2), GB 2312 and KS C 5601 (-2); then
// the -2 single-shift sets, ISO 8859-1 and -7 (the upper halves), and the
// single shift that takes one character of them.
enum JisKind { JisOneByte, JisTwoBytes, JisShiftSet, JisSingleShift };
constexpr int jisPlain = 1, jisOne = 2, jisTwo = 4;
struct JisEscape
{
    const char *bytes;
    int size;
    JisKind kind;
    int variants;
};
constexpr int jisAll = jisPlain | jisOne | jisTwo;
const JisEscape jisEscapes[] = {
    {"\x1b(B", 3, JisOneByte, jisAll},          {"\x1b(J", 3, JisOneByte, jisAll},
    {"\x1b$@", 3, JisTwoBytes, jisAll},         {"\x1b$B", 3, JisTwoBytes, jisAll},
    {"\x1b$(D", 4, JisTwoBytes, jisOne | jisTwo}, {"\x1b$A", 3, JisTwoBytes, jisTwo},
    {"\x1b$(C", 4, JisTwoBytes, jisTwo},        {"\x1b.A", 3, JisShiftSet, jisTwo},
    {"\x1b.F", 3, JisShiftSet, jisTwo},         {"\x1bN", 2, JisSingleShift, jisTwo},
};
constexpr int jisEscapeCount = int(sizeof(jisEscapes) / sizeof(jisEscapes[0]));
constexpr int jisAscii = 0;

// The variant of ISO-2022-JP a converter reads, 0 for other encodings.
int jisVariant(QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    if (mib == 39)
        return jisPlain;
    if (mib == 40)
        return jisTwo;
    return codec->name() == "ISO-2022-JP-1" ? jisOne : 0;
}
} // namespace

DecodingCheck::DecodingCheck(QTextCodec *codec)
    : m_codec(codec)
{
    const int mib = codec->mibEnum();
    QTextCodec::ConverterState noHeader(QTextCodec::IgnoreHeader);
    const QChar lineFeed(QLatin1Char('\n'));
    m_lineFeed = codec->fromUnicode(&lineFeed, 1, &noHeader);
    m_replaces = !ownConverter(mib);
    // The UTF-8 converter counts what it replaces, surrogates included, and
    // Latin-1 has a character for every byte: the text tells nothing more.
    m_text = mib != 106 && mib != 4;
    m_utf7 = mib == 1012;
    m_jis = jisVariant(codec);
    // GB18030 and UTF-7 have bytes for U+FFFD (a line feed after it ends a
    // UTF-7 run of base64): there the bytes tell. GB18030 has one form of a
    // text, so its piece is encoded again; UTF-7 has several, so its bytes
    // are read here.
    const QString replacement = QStringLiteral("\ufffd\n");
    QTextCodec::ConverterState encoding(QTextCodec::IgnoreHeader);
    const QByteArray form = codec->fromUnicode(replacement.constData(), replacement.size(), &encoding);
    m_encodesReplacement = encoding.invalidChars == 0 && codec->toUnicode(form) == replacement;
    if (m_encodesReplacement && m_replaces && !m_utf7)
        m_encoder.reset(codec->makeEncoder(QTextCodec::IgnoreHeader));
    // The converters of Big5, EUC-KR and GBK pass the bytes 0x80 and 0xFF,
    // which start no character there, on as characters of their own (GBK has
    // the euro sign at 0x80).
    static const struct
    {
        const char *name;
        const char16_t *standIns;
    } standIns[] = {{"Big5", u"\u0080\uf8f8"}, {"windows-949", u"\u0080\uf8f7"}, {"GBK", u"\uf8f5"}};
    for (const auto &table : standIns) {
        if (codec->name() == table.name)
            m_standIns = QString::fromUtf16(table.standIns);
    }
    m_utf32 = mib >= 1017 && mib <= 1019;
    // Without a byte-order mark "UTF-32" is read in the machine's order.
    m_bigEndian = mib == 1018 || (mib == 1017 && QSysInfo::ByteOrder == QSysInfo::BigEndian);
}

QString DecodingCheck::decode(const char *bytes, int size, QTextCodec::ConverterState &state)
{
    // Most ISO-2022-JP pieces hold no escape sequence and stay in ASCII.
    if (m_jis && (m_jisConverter != m_jisChosen || jisEscapes[m_jisChosen].kind == JisTwoBytes ||
                  m_jisShiftConverter >= 0 || m_jisEscapeSize > 0 || m_jisShifted ||
                  std::memchr(bytes, '\x1b', size_t(size)))) {
        const int placed = jisEscapesPlaced(bytes, size);
        return m_codec->toUnicode(m_jisPlaced.constData(), placed, &state);
    }
    return m_codec->toUnicode(bytes, size, &state);
}

int DecodingCheck::invalidAt(const QString &piece, const char *bytes, int size)
{
    if (!m_text)
        return -1;
    // The piece holds no line feed before its end, so its start is on the
    // line of the bytes.
    if ((m_utf7 && !utf7Valid(bytes, size)) || m_jisInvalid)
        return 0;
    const QChar *chars = piece.constData();
    const int count = piece.size();
    int replacement = -1;
    bool high = m_openSurrogate;
    for (int i = 0; i < count; ++i) {
        const char16_t c = chars[i].unicode();
        if (c < 0x80 && !high)
            continue;
        if (high) {
            // The high surrogate before has no low one after it.
            if (!QChar::isLowSurrogate(c))
                return qMax(0, i - 1);
            high = false;
        } else if (QChar::isHighSurrogate(c)) {
            high = true;
        } else if (QChar::isLowSurrogate(c)) {
            return i;
        } else if (c == QChar::ReplacementCharacter && m_replaces) {
            // The converter gives a U+FFFD of the bytes no sooner than they
            // are read here.
            if (m_utf7) {
                if (++m_replacementsSeen > m_utf7Replacements)
                    return i;
            } else if (!m_encodesReplacement) {
                return i;
            } else if (replacement < 0) {
                replacement = i;
            }
        } else if (!m_standIns.isEmpty() && m_standIns.contains(QChar(c))) {
            return i;
        }
    }
    m_openSurrogate = high;
    if (replacement >= 0 && !replacementEncoded(piece, bytes, size))
        return replacement;
    if (m_encoder)
        keepTail(bytes, size);
    return m_utf32 ? invalidValueAt(bytes, size) : -1;
}

bool DecodingCheck::cutAtEnd(QTextCodec::ConverterState &state)
{
    if (state.remainingChars > 0 || m_unitBytes > 0 || m_jisEscapeSize > 0 || m_jisHalf || m_jisShifted)
        return true;
    if (m_utf7Run && !utf7RunEnds(false))
        return true;
    const int invalid = state.invalidChars;
    const QString rest = m_codec->toUnicode(m_lineFeed.constData(), m_lineFeed.size(), &state);
    return rest != QLatin1String("\n") || state.remainingChars > 0 || state.invalidChars > invalid ||
           m_openSurrogate;
}

// Whether U+FFFD in piece stands for bytes of U+FFFD: the piece encoded
// again is the bytes it was decoded from, give or take what the converter
// held back at either end.
bool DecodingCheck::replacementEncoded(const QString &piece, const char *bytes, int size) const
{
    // An encoder kept from piece to piece spares opening a converter for
    // each; a line feed leaves it as it began (UTF-7 ends a run of base64
    // there), any other end of a piece may not.
    const QByteArray encoded =
        piece.endsWith(QLatin1Char('\n')) ? m_encoder->fromUnicode(piece) : m_codec->fromUnicode(piece);
    if (encoded.size() == size && std::memcmp(encoded.constData(), bytes, size_t(size)) == 0)
        return true;
    QByteArray window(m_tail, m_tailSize);
    window.append(bytes, size);
    for (int at = window.indexOf(encoded); at >= 0 && at <= m_tailSize;
         at = window.indexOf(encoded, at + 1)) {
        if (at + encoded.size() >= window.size() - maxHeld)
            return true;
    }
    return false;
}

void DecodingCheck::keepTail(const char *bytes, int size)
{
    if (size >= maxHeld) {
        std::memcpy(m_tail, bytes + size - maxHeld, maxHeld);
        m_tailSize = maxHeld;
        return;
    }
    const int kept = qMin(m_tailSize, maxHeld - size);
    std::memmove(m_tail, m_tail + m_tailSize - kept, size_t(kept));
    std::memcpy(m_tail + kept, bytes, size_t(size));
    m_tailSize = kept + size;
}

// UTF-32: the index in the piece of the character made of a value past
// U+10FFFF or in the surrogate range (such a value may come out as a valid
// pair), -1 when there is none.
int DecodingCheck::invalidValueAt(const char *bytes, int size)
{
    int index = 0;
    for (int i = 0; i < size; ++i) {
        const quint32 byte = uchar(bytes[i]);
        m_value = m_bigEndian ? (m_value << 8) | byte : (m_value >> 8) | (byte << 24);
        if (++m_unitBytes < 4)
            continue;
        const quint32 value = m_value;
        m_unitBytes = 0;
        m_value = 0;
        if (m_first) {
            m_first = false;
            // The converter drops the byte-order mark.
            if (value == QChar::ByteOrderMark)
                continue;
        }
        if (value > 0x10ffff || QChar::isSurrogate(value))
            return index;
        index += QChar::requiresSurrogates(value) ? 2 : 1;
    }
    return -1;
}

// UTF-7: whether the bytes, read on from the pieces before, are valid, as
// the encoding defines it and as strict decoders read it; counts the U+FFFD
// they hold.
bool DecodingCheck::utf7Valid(const char *bytes, int size)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes);
    for (int i = 0; i < size; ++i) {
        if (!m_utf7Run) {
            while (i < size && utf7Bytes.direct[data[i]])
                ++i;
            if (i == size)
                break;
            if (data[i] != '+')
                return false;
            m_utf7Run = true;
            m_utf7RunOpened = true;
            m_utf7Bits = 0;
            m_utf7BitCount = 0;
            continue;
        }
        const int value = utf7Bytes.base64[data[i]];
        if (value >= 0) {
            m_utf7RunOpened = false;
            m_utf7Bits = ((m_utf7Bits << 6) | quint32(value)) & 0x3fffff;
            m_utf7BitCount += 6;
            if (m_utf7BitCount >= 16) {
                m_utf7BitCount -= 16;
                const char16_t unit = char16_t(m_utf7Bits >> m_utf7BitCount);
                // A surrogate pair is written in one run.
                if (m_utf7High != QChar::isLowSurrogate(unit))
                    return false;
                m_utf7High = QChar::isHighSurrogate(unit);
                if (unit == QChar::ReplacementCharacter)
                    ++m_utf7Replacements;
            }
            continue;
        }
        // The '-' that ends a run is no character; any other byte is one.
        if (!utf7RunEnds(data[i] == '-') || (data[i] != '-' && !utf7Bytes.direct[data[i]]))
            return false;
    }
    return true;
}

// UTF-7: ends the run of base64, at a '-' (dash) or another byte or the end
// of the text. It must hold base64 ("+-" writes '+'), leave fewer than six
// bits over, all zero, and no surrogate without its pair.
bool DecodingCheck::utf7RunEnds(bool dash)
{
    m_utf7Run = false;
    if (m_utf7RunOpened)
        return dash;
    return m_utf7BitCount < 6 && (m_utf7Bits & ((1u << m_utf7BitCount) - 1)) == 0 && !m_utf7High;
}

// ISO-2022-JP: the bytes without their escape sequences, the converter
// switched to the character set the text chose before each byte that is no
// part of one. An escape sequence followed by another so switches nothing.
// A control character (a line break, a tab) is read in ASCII and leaves the
// text's set as it was: before one between two-byte characters the converter
// is switched to ASCII, and after it back. A line break ends the converter's
// single-shift set, which is chosen again before the next single shift. An
// escape sequence not of the variant, or one or a control character inside a
// two-byte character, makes the text invalid.
int DecodingCheck::jisEscapesPlaced(const char *bytes, int size)
{
    // Each byte copied may come after two escape sequences, a single shift
    // after a third.
    if (m_jisPlaced.size() < (2 * jisEscapeSize + 1) * size + jisEscapeSize)
        m_jisPlaced.resize((2 * jisEscapeSize + 1) * size + jisEscapeSize);
    char *const placed = m_jisPlaced.data();
    int out = 0;
    for (int i = 0; i < size && !m_jisInvalid; ++i) {
        const char byte = bytes[i];
        if (byte == '\x1b' || m_jisEscapeSize > 0) {
            m_jisEscape[m_jisEscapeSize++] = byte;
            int found = -1;
            bool begun = false;
            for (int e = 0; e < jisEscapeCount; ++e) {
                const JisEscape &escape = jisEscapes[e];
                if ((escape.variants & m_jis) && escape.size >= m_jisEscapeSize &&
                    std::memcmp(escape.bytes, m_jisEscape, size_t(m_jisEscapeSize)) == 0) {
                    begun = true;
                    if (escape.size == m_jisEscapeSize)
                        found = e;
                }
            }
            m_jisInvalid = !begun || m_jisHalf || m_jisShifted;
            if (m_jisInvalid || found < 0)
                continue;
            m_jisEscapeSize = 0;
            switch (jisEscapes[found].kind) {
            case JisOneByte:
            case JisTwoBytes:
                m_jisChosen = found;
                break;
            case JisShiftSet:
                m_jisShiftChosen = found;
                break;
            case JisSingleShift:
                // The converter reads a single shift without a set as the
                // encoding does: as an error.
                if (m_jisShiftChosen >= 0 && m_jisShiftConverter != m_jisShiftChosen) {
                    placeJisEscape(m_jisShiftChosen, out);
                    m_jisShiftConverter = m_jisShiftChosen;
                }
                placeJisEscape(found, out);
                m_jisShifted = true;
                break;
            }
            continue;
        }
        const bool twoBytes = jisEscapes[m_jisChosen].kind == JisTwoBytes;
        // The character after a single shift is the converter's to judge.
        if (m_jisShifted) {
            m_jisShifted = false;
        } else if (uchar(byte) < 0x20) {
            if (m_jisHalf) {
                m_jisInvalid = true;
                break;
            }
            const int wanted = twoBytes ? jisAscii : m_jisChosen;
            if (m_jisConverter != wanted) {
                placeJisEscape(wanted, out);
                m_jisConverter = wanted;
            }
            if (byte == '\n' || byte == '\r')
                m_jisShiftConverter = -1;
        } else {
            if (m_jisConverter != m_jisChosen) {
                placeJisEscape(m_jisChosen, out);
                m_jisConverter = m_jisChosen;
            }
            if (twoBytes && byte > 0x20 && byte < 0x7f)
                m_jisHalf = !m_jisHalf;
        }
        placed[out++] = byte;
    }
    return out;
}

void DecodingCheck::placeJisEscape(int escape, int &out)
{
    std::memcpy(m_jisPlaced.data() + out, jisEscapes[escape].bytes, size_t(jisEscapes[escape].size));
    out += jisEscapes[escape].size;
}
