#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QString>

// The element search of the registration XML readers: the direct children
// of start are looked at first, in document order; only then is each child's
// subtree searched the same way. A null start gives a null element.
QDomElement findElement(const QString &tag, const QDomNode &start);
// The text of the element found, empty when there is none.
QString findText(const QString &tag, const QDomNode &start);

// The largest registration XML file and the largest inflated ".xqz" text.
constexpr qint64 maxXmlBytes = 16 * 1024 * 1024;
constexpr qint64 maxInflatedBytes = 64 * 1024 * 1024;

// What the document tree of a registration XML file may cost, weighed from
// its text before it is parsed: every '<' and twice every '=' (each element,
// comment and processing instruction opens with '<', a text node lies
// between two tags and an attribute carries a '=' and costs about twice what
// an element does) at markupWeight bytes, and every byte of text at
// textWeight bytes (the text is kept as UTF-16 in the tree beside the input).
// Measured, a node costs about 200 bytes and a byte of text under 5, so a
// file within the weight is read within 512 MB. A registration file holds
// about one markup per 17 bytes: 16 MB of registrations (some 10,000) weigh
// about 330 MB; a file of tiny elements weighs several times the limit.
constexpr qint64 markupWeight = 256;
constexpr qint64 textWeight = 5;
constexpr qint64 maxXmlWeight = 400 * 1024 * 1024;
// The weight of a text of this much markup and these many bytes.
constexpr qint64 xmlWeight(qint64 markup, qint64 bytes)
{
    return markup * markupWeight + bytes * textWeight;
}

// How deep the elements of a registration XML file may nest. A registration
// needs fewer than ten levels; the parser descends once per level, and far
// deeper nesting would exhaust its stack.
constexpr int maxXmlDepth = 500;

// How many attributes one element of a registration XML file may carry. A
// registration element has at most seven. Qt's stream reader takes time
// growing with the square of one element's attributes (100,000 took 24
// seconds while the entity check read them with it), so an element past
// this generous bound is refused before any parser reads it.
constexpr int maxXmlAttributes = 256;

enum class XqzResult { Inflated, NotCompressed, TooLarge };
// Inflates bytes in the compressed form (a 4-byte big-endian length, then a
// zlib stream) into out, refusing a declared or real length above
// maxInflatedBytes. Bytes that are no zlib stream give NotCompressed.
XqzResult inflateXqz(const QByteArray &bytes, QByteArray *out);

class QDomDocument;
class QFile;
// Opens, checks and parses a registration XML file into document for the
// reader class named context (its translation context and the title of its
// warning box); a ".xqz" file is inflated in memory, a block at a time, when
// compressed is set. The bytes are decoded once, in the encoding that the
// byte-order mark, UTF-16 or UTF-32 of the first character, or the XML
// declaration gives (UTF-8 when none does), and the parser reads the decoded
// text that was checked. A file that cannot be opened or is refused (size,
// inflated size, an encoding name not known here, entities, text not valid
// in its encoding, weight past maxXmlWeight, nesting past maxXmlDepth, an
// element with more than maxXmlAttributes attributes) leaves the document
// cleared and the reason in message; a syntax error sets message, shows the
// warning box and keeps what was parsed. False when nothing was parsed.
bool loadRegistrationXml(QFile &file, QDomDocument &document, QString &message, const char *context,
                         bool compressed);
