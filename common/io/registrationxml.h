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

class QIODevice;
// True when outside XML, read from text, declares entities in its DOCTYPE;
// such a file is not parsed.
bool declaresEntities(QIODevice &text);

// The largest registration XML file and the largest inflated ".xqz" text.
constexpr qint64 maxXmlBytes = 16 * 1024 * 1024;
constexpr qint64 maxInflatedBytes = 64 * 1024 * 1024;

// The most markup a registration XML file may hold, counted as every '<'
// and twice every '=' of its text. Each element, comment and processing
// instruction opens with '<', a text node lies between two tags and each
// attribute carries a '=' (and costs the document tree about twice what an
// element does), so the count bounds the size of the tree from above. The
// fullest file the writer makes, every start number from 100 to 399 with a
// team of six and two substitutes, thirty exercises and four judgements of
// all their marks, counts about 2,200 per sheet, some 660,000 in all. The
// tree of a file at this limit, next to the rest of the inflated text, stays
// within 512 MB.
constexpr qint64 maxXmlMarkup = 750000;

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
// compressed is set. A file that cannot be opened or is refused (size,
// entities, inflated size, text not valid in the encoding the file declares,
// markup past maxXmlMarkup) leaves the document cleared and the reason in
// message; a syntax error sets message, shows the warning box and keeps what
// was parsed. False when nothing was parsed.
bool loadRegistrationXml(QFile &file, QDomDocument &document, QString &message, const char *context,
                         bool compressed);
