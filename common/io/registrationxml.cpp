#include "registrationxml.h"

#include "userprompt.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlStreamReader>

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

bool declaresEntities(const QByteArray &bytes)
{
    // Read through a device, the text is decoded a block at a time.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader scan(&buffer);
    while (!scan.atEnd()) {
        const QXmlStreamReader::TokenType token = scan.readNext();
        if (token == QXmlStreamReader::DTD)
            return !scan.entityDeclarations().isEmpty();
        if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::Invalid)
            break;
    }
    return false;
}

namespace {
// The encoding a file declares: its byte-order mark, else the encoding named
// in its XML declaration, else UTF-8. The parser reads an encoding unknown
// here as UTF-8 too.
QTextCodec *declaredCodec(const QByteArray &bytes)
{
    if (QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr))
        return codec;
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml\\s[^>]*?encoding\\s*=\\s*[\"']([A-Za-z][A-Za-z0-9._-]*)[\"']"));
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(1024)));
    QTextCodec *codec = match.hasMatch() ? QTextCodec::codecForName(match.captured(1).toLatin1()) : nullptr;
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

// What decoding the whole text finds: the line of the first bytes that are
// not valid in the declared encoding (0 when there are none) and the markup
// count of maxXmlMarkup.
struct TextScan
{
    QByteArray encoding;
    qint64 invalidLine = 0;
    qint64 markup = 0;
};

// Decodes a line, or at most 64 KiB, at a time, so that the text is never
// held decoded as a whole.
TextScan scanText(const QByteArray &bytes)
{
    TextScan scan;
    QTextCodec *codec = declaredCodec(bytes);
    scan.encoding = codec->name();
    QTextCodec::ConverterState state;
    qint64 lineBreaks = 0;
    for (int at = 0; at < bytes.size();) {
        const int lineEnd = bytes.indexOf('\n', at);
        const int end = qMin(lineEnd < 0 ? bytes.size() : lineEnd + 1, at + 64 * 1024);
        const QString text = codec->toUnicode(bytes.constData() + at, end - at, &state);
        if (state.invalidChars > 0) {
            scan.invalidLine = lineBreaks + 1;
            return scan;
        }
        lineBreaks += text.count(QLatin1Char('\n'));
        scan.markup += text.count(QLatin1Char('<')) + 2 * text.count(QLatin1Char('='));
        at = end;
    }
    // A sequence cut off by the end of the file.
    if (state.remainingChars > 0)
        scan.invalidLine = lineBreaks + 1;
    return scan;
}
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
    QByteArray bytes;
    if (file.size() > maxXmlBytes) {
        refusal = tr("die Datei ist größer als 16 MB");
    } else {
        bytes = file.readAll();
        if (compressed) {
            QByteArray inflated;
            switch (inflateXqz(bytes, &inflated)) {
            case XqzResult::Inflated:
                qDebug("open compressed file");
                bytes = inflated;
                break;
            case XqzResult::TooLarge:
                refusal = tr("entpackt ist die Datei größer als 64 MB");
                break;
            case XqzResult::NotCompressed:
                break;
            }
        }
        if (refusal.isEmpty() && declaresEntities(bytes))
            refusal = tr("die Datei deklariert Entitäten");
        if (refusal.isEmpty()) {
            const TextScan scan = scanText(bytes);
            if (scan.invalidLine > 0)
                refusal = tr("der Text in Zeile %1 ist nicht gültig in der Kodierung %2")
                              .arg(scan.invalidLine)
                              .arg(QString::fromLatin1(scan.encoding));
            else if (scan.markup > maxXmlMarkup)
                refusal = tr("die Datei enthält mehr Elemente, als eine Meldung haben kann");
        }
    }
    if (!refusal.isEmpty()) {
        message = tr("Die Datei wird nicht gelesen: %1.").arg(refusal);
        qDebug().noquote() << context << file.fileName() << message;
        return false;
    }
    QString error;
    int line = 0, column = 0;
    if (!document.setContent(bytes, &error, &line, &column)) {
        message = tr("XML-Syntax-Error %1 (line %2, column %3)").arg(error).arg(line).arg(column);
        showMessage(QLatin1String(context),
                    tr("Beim Einlesen der Meldedatei ist folgende Warnung aufgetreten:<br>%1<br><br>Sollten im "
                       "anschließenden Import <b>unerwartete Fehler</b> auftreten, ist die <b>Datei beschädigt</b>. "
                       "Anderenfalls konnte die Meldung trotzdem gelesen werden.<br>")
                        .arg(message),
                    PromptRequest::Information);
    }
    return true;
}

XqzResult inflateXqz(const QByteArray &bytes, QByteArray *out)
{
    out->clear();
    if (bytes.size() < 6)
        return XqzResult::NotCompressed;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    // A zlib stream starts with a deflate method byte and a header checksum.
    if ((data[4] & 0x0f) != 8 || ((data[4] << 8) | data[5]) % 31 != 0)
        return XqzResult::NotCompressed;
    const quint32 declared = (quint32(data[0]) << 24) | (quint32(data[1]) << 16) | (quint32(data[2]) << 8) | data[3];
    if (declared > maxInflatedBytes)
        return XqzResult::TooLarge;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return XqzResult::NotCompressed;
    stream.next_in = const_cast<Bytef *>(data + 4);
    stream.avail_in = uInt(bytes.size() - 4);
    QByteArray result;
    char chunk[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        const int produced = int(sizeof chunk - stream.avail_out);
        if (result.size() + qint64(produced) > maxInflatedBytes) {
            inflateEnd(&stream);
            return XqzResult::TooLarge;
        }
        result.append(chunk, produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END || result.isEmpty())
        return XqzResult::NotCompressed;
    *out = result;
    return XqzResult::Inflated;
}
