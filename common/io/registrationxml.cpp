#include "registrationxml.h"

#include "decodingcheck.h"
#include "userprompt.h"
#include "xmlmarkupscan.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlInputSource>

#include <deque>
#include <optional>

#include <zlib.h>

QDomElement findElement(const QString &tag, const QDomNode &start)
{
    if (start.isNull())
        return QDomElement();
    for (QDomElement child = start.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == tag)
            return child;
    }
    for (QDomElement child = start.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QDomElement found = findElement(tag, child);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

QString findText(const QString &tag, const QDomNode &start)
{
    return findElement(tag, start).text();
}

namespace {
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Whether bytes start like the compressed form: the 4-byte length, then the
// deflate method byte and header checksum of a zlib stream. Inflated when
// they do and the length is not too large.
XqzResult compressedForm(const QByteArray &bytes)
{
    if (bytes.size() < 6)
        return XqzResult::NotCompressed;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if ((data[4] & 0x0f) != 8 || ((data[4] << 8) | data[5]) % 31 != 0)
        return XqzResult::NotCompressed;
    const quint32 declared = (quint32(data[0]) << 24) | (quint32(data[1]) << 16) | (quint32(data[2]) << 8) | data[3];
    return declared > maxInflatedBytes ? XqzResult::TooLarge : XqzResult::Inflated;
}

// Reads bytes of the compressed form inflated, a block at a time, so that
// the inflated text need never be held whole. Reading stops past
// maxInflatedBytes.
class XqzDevice : public QIODevice
{
public:
    // bytes must be of the compressed form (compressedForm gives Inflated).
    explicit XqzDevice(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        m_status = inflateInit(&m_stream);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_bytes.constData())) + 4;
        m_stream.avail_in = uInt(m_bytes.size() - 4);
        open(QIODevice::ReadOnly);
    }
    ~XqzDevice() override { inflateEnd(&m_stream); }

    bool isSequential() const override { return true; }
    // Once read to the end: Inflated when the stream was whole, TooLarge
    // when reading stopped at the limit, else NotCompressed.
    XqzResult result() const
    {
        if (m_tooLarge)
            return XqzResult::TooLarge;
        return m_status == Z_STREAM_END && m_total > 0 ? XqzResult::Inflated : XqzResult::NotCompressed;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 produced = 0;
        while (produced == 0 && m_status == Z_OK && maxSize > 0) {
            m_stream.next_out = reinterpret_cast<Bytef *>(data);
            m_stream.avail_out = uInt(qMin<qint64>(maxSize, 1024 * 1024));
            const uInt room = m_stream.avail_out;
            m_status = inflate(&m_stream, Z_NO_FLUSH);
            if (m_status != Z_OK && m_status != Z_STREAM_END)
                return 0;
            produced = room - m_stream.avail_out;
        }
        m_total += produced;
        if (m_total > maxInflatedBytes) {
            m_tooLarge = true;
            m_status = Z_BUF_ERROR;
            return -1;
        }
        return produced;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    z_stream m_stream{};
    int m_status = Z_OK;
    qint64 m_total = 0;
    bool m_tooLarge = false;
};

// The converter of an encoding name as an XML declaration writes it (a
// letter, then letters, digits, '.', '_' and '-'), null when the name is
// none or no converter knows it. Converters also take names of other forms,
// with options after commas; those are refused.
QTextCodec *knownCodec(const QString &name)
{
    if (name.isEmpty() || !isAsciiLetter(name.at(0)))
        return nullptr;
    for (const QChar c : name) {
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') &&
            c != QLatin1Char('_') && c != QLatin1Char('-'))
            return nullptr;
    }
    return QTextCodec::codecForName(name.toLatin1());
}

// The encoding named in the XML declaration at the start of text, null when
// there is none.
QString declaredName(const QString &text)
{
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml\\s[^>]*?encoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    const QRegularExpressionMatch match = declaration.match(text.left(1024));
    if (!match.hasMatch())
        return QString();
    // Not null when the name is empty.
    return QLatin1String("") + match.captured(match.capturedStart(1) >= 0 ? 1 : 2);
}

// The encoding of a text that starts with start: its byte-order mark, else
// UTF-16 or UTF-32 when its first character '<' is written so, else the
// encoding its XML declaration names, else UTF-8. Null when the declaration
// names an encoding not known here; unknown then holds the name.
QTextCodec *chosenCodec(const QByteArray &start, QString *unknown)
{
    if (QTextCodec *codec = QTextCodec::codecForUtfText(start, nullptr))
        return codec;
    if (start.startsWith(QByteArray("<\0\0\0", 4)))
        return QTextCodec::codecForMib(1019); // UTF-32LE
    if (start.startsWith(QByteArray("\0\0\0<", 4)))
        return QTextCodec::codecForMib(1018); // UTF-32BE
    if (start.startsWith(QByteArray("<\0", 2)))
        return QTextCodec::codecForMib(1014); // UTF-16LE
    if (start.startsWith(QByteArray("\0<", 2)))
        return QTextCodec::codecForMib(1013); // UTF-16BE
    const QString name = declaredName(QString::fromLatin1(start.left(1024)));
    if (name.isNull())
        return QTextCodec::codecForName("UTF-8");
    QTextCodec *codec = knownCodec(name);
    if (!codec)
        *unknown = name;
    return codec;
}

// What decoding the whole text finds: the text as the parser is to read it,
// the encoding it was decoded with or the unknown encoding it names, the line
// of the first bytes that are not valid in that encoding (0 when there are
// none), the markup count and the bytes that xmlWeight weighs, how deep
// elements nest, the most attributes of one element and whether entities are
// declared.
struct TextScan
{
    // In pieces of some 64 K characters.
    std::deque<QString> text;
    QByteArray encoding;
    QString unknownEncoding;
    qint64 invalidLine = 0;
    qint64 markup = 0;
    qint64 bytes = 0;
    int depth = 0;
    int attributes = 0;
    bool entities = false;
};

// Decodes the text once, a line at a time, and reads it to its end, also
// past invalid bytes or an unknown encoding, so that a compressed text is
// inflated whole. The decoded text is what the parser reads, so that no
// declaration in it can make the parser decode the bytes otherwise than they
// were checked here.
TextScan scanText(QIODevice &device)
{
    TextScan scan;
    XmlMarkupScan markup;
    QByteArray block = device.read(64 * 1024);
    QTextCodec *codec = chosenCodec(block, &scan.unknownEncoding);
    if (codec)
        scan.encoding = codec->name();
    QTextCodec::ConverterState state;
    std::optional<DecodingCheck> check;
    if (codec)
        check.emplace(codec);
    qint64 lineBreaks = 0;
    for (; !block.isEmpty(); block = device.read(64 * 1024)) {
        for (int at = 0; codec && at < block.size() && scan.invalidLine == 0;) {
            const int lineEnd = block.indexOf('\n', at);
            const int end = lineEnd < 0 ? block.size() : lineEnd + 1;
            const QString piece = check->decode(block.constData() + at, end - at, state);
            // Most converters count no invalid bytes: the check finds them.
            const int invalid =
                state.invalidChars > 0 ? 0 : check->invalidAt(piece, block.constData() + at, end - at);
            if (invalid >= 0) {
                scan.invalidLine = lineBreaks + 1 + piece.leftRef(invalid).count(QLatin1Char('\n'));
                break;
            }
            lineBreaks += piece.count(QLatin1Char('\n'));
            scan.markup += piece.count(QLatin1Char('<')) + 2 * piece.count(QLatin1Char('='));
            markup.read(piece);
            scan.bytes += end - at;
            // A text past the weight is refused: it is not kept.
            if (xmlWeight(scan.markup, scan.bytes) > maxXmlWeight) {
                scan.text.clear();
            } else {
                if (scan.text.empty() || scan.text.back().size() >= 64 * 1024)
                    scan.text.emplace_back();
                scan.text.back() += piece;
            }
            at = end;
        }
    }
    // A character cut off by the end of the file.
    if (codec && scan.invalidLine == 0 && check->cutAtEnd(state))
        scan.invalidLine = lineBreaks + 1;
    // A byte-order mark or UTF-16 chose the encoding: the declaration must
    // still name one known here.
    const QString declared = declaredName(scan.text.empty() ? QString() : scan.text.front());
    if (codec && !declared.isNull() && !knownCodec(declared))
        scan.unknownEncoding = declared;
    scan.depth = markup.deepest();
    scan.attributes = markup.mostAttributes();
    scan.entities = markup.declaresEntities();
    return scan;
}
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
// Hands the parser the decoded text a piece at a time and lets go of each
// piece once the parser has it, so that the whole text is not held beside
// the whole tree built from it. The parser reads the pieces as characters,
// as setContent() reads a string.
class DecodedSource : public QXmlInputSource
{
public:
    explicit DecodedSource(std::deque<QString> pieces)
        : m_pieces(std::move(pieces))
    {
    }

    void fetchData() override
    {
        if (m_pieces.empty()) {
            setData(QString());
            return;
        }
        setData(m_pieces.front());
        m_pieces.pop_front();
    }

private:
    std::deque<QString> m_pieces;
};
QT_WARNING_POP
} // namespace

bool loadRegistrationXml(QFile &file, QDomDocument &document, QString &message, const char *context,
                         bool compressed)
{
    auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    document.clear();
    if (!file.open(QIODevice::ReadOnly)) {
        message = tr("file couldn't be opened");
        return false;
    }
    QString refusal;
    TextScan scan;
    if (file.size() > maxXmlBytes) {
        refusal = tr("die Datei ist größer als 16 MB");
    } else {
        QByteArray bytes = file.readAll();
        // A compressed file is inflated a block at a time while it is
        // decoded; bytes that do not inflate whole are read as they are.
        XqzResult form = compressed ? compressedForm(bytes) : XqzResult::NotCompressed;
        if (form == XqzResult::Inflated) {
            XqzDevice text(bytes);
            scan = scanText(text);
            form = text.result();
            if (form == XqzResult::Inflated)
                qDebug("open compressed file");
        }
        if (form == XqzResult::NotCompressed) {
            QBuffer text(&bytes);
            text.open(QIODevice::ReadOnly);
            scan = scanText(text);
        }
        if (form == XqzResult::TooLarge)
            refusal = tr("entpackt ist die Datei größer als 64 MB");
        else if (!scan.unknownEncoding.isNull())
            refusal =
                tr("die Datei nennt die unbekannte Kodierung „%1“").arg(scan.unknownEncoding.toHtmlEscaped());
        else if (scan.entities)
            refusal = tr("die Datei deklariert Entitäten");
        else if (scan.invalidLine > 0)
            refusal = tr("der Text in Zeile %1 ist nicht gültig in der Kodierung %2")
                          .arg(scan.invalidLine)
                          .arg(QString::fromLatin1(scan.encoding));
        else if (xmlWeight(scan.markup, scan.bytes) > maxXmlWeight)
            refusal = tr("die Datei enthält mehr Elemente, als eine Meldung haben kann");
        else if (scan.depth > maxXmlDepth)
            refusal = tr("die Elemente der Datei sind tiefer verschachtelt, als eine Meldung es sein kann");
        else if (scan.attributes > maxXmlAttributes)
            refusal =
                tr("ein Element der Datei hat mehr Attribute, als ein Element einer Meldung haben kann");
    }
    if (!refusal.isEmpty()) {
        message = tr("Die Datei wird nicht gelesen: %1.").arg(refusal);
        qDebug().noquote() << context << file.fileName() << message;
        return false;
    }
    // The parser reads the decoded text; given characters, it ignores the
    // encoding the declaration names.
    QString error;
    int line = 0, column = 0;
    DecodedSource text(std::move(scan.text));
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const bool parsed = document.setContent(&text, false, &error, &line, &column);
    QT_WARNING_POP
    if (!parsed) {
        message = tr("XML-Syntax-Error %1 (line %2, column %3)").arg(error).arg(line).arg(column);
        showRichMessage(
            QLatin1String(context),
            tr("Beim Einlesen der Meldedatei ist folgende Warnung aufgetreten:<br>%1<br><br>Sollten im "
               "anschließenden Import <b>unerwartete Fehler</b> auftreten, ist die <b>Datei beschädigt</b>. "
               "Anderenfalls konnte die Meldung trotzdem gelesen werden.<br>")
                .arg(message.toHtmlEscaped()),
            PromptRequest::Information);
    }
    return true;
}

XqzResult inflateXqz(const QByteArray &bytes, QByteArray *out)
{
    out->clear();
    XqzResult result = compressedForm(bytes);
    if (result != XqzResult::Inflated)
        return result;
    XqzDevice text(bytes);
    const QByteArray inflated = text.readAll();
    result = text.result();
    if (result == XqzResult::Inflated)
        *out = inflated;
    return result;
}
