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
    // GB18030 and UTF-7 have bytes for U+FFFD: there the piece's bytes tell.
    // (A line feed after it ends a UTF-7 run of base64.)
    const QString replacement = QStringLiteral("\ufffd\n");
    QTextCodec::ConverterState encoding(QTextCodec::IgnoreHeader);
    const QByteArray form = codec->fromUnicode(replacement.constData(), replacement.size(), &encoding);
    m_encodesReplacement = encoding.invalidChars == 0 && codec->toUnicode(form) == replacement;
    if (m_encodesReplacement && m_replaces)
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

int DecodingCheck::invalidAt(const QString &piece, const char *bytes, int size)
{
    if (!m_text)
        return -1;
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
            if (!m_encodesReplacement)
                return i;
            if (replacement < 0)
                replacement = i;
        } else if (!m_standIns.isEmpty() && m_standIns.contains(QChar(c))) {
            return i;
        }
    }
    m_openSurrogate = high;
    if (replacement >= 0 && !replacementEncoded(piece, bytes, size))
        return replacement;
    if (m_encodesReplacement && m_replaces)
        keepTail(bytes, size);
    return m_utf32 ? invalidValueAt(bytes, size) : -1;
}

bool DecodingCheck::cutAtEnd(QTextCodec::ConverterState &state)
{
    if (state.remainingChars > 0 || m_unitBytes > 0)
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
