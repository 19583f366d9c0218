#include "xlsxreader.h"

#include "workbookdate.h"
#include "xmlmarkupscan.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSet>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <limits>
#include <memory>
#include <zip.h>

namespace {

// Columns run below maxColumns, so that every cell of a sheet has a key of
// its own and the keys of neighbouring cells spread over the hash.
quint64 cellKey(int row, int column)
{
    return quint64(quint32(row)) * XlsxReader::maxColumns + quint32(column);
}

QString tooLargeWorkbook()
{
    return QStringLiteral("the workbook's parts expand to more than %1 MiB")
        .arg(ExcelReader::maxWorkbookSize >> 20);
}

// The markup check of one workbook part as its text is read, before any
// parser sees it: an element with more attributes, or nesting deeper, than
// any part of a workbook has is refused when it is reached (the stream reader
// takes time quadratic in the attributes of one element, and memory for
// every open element), and so is a DTD. Where asked, it counts the elements
// of one local name into a total that several parts share, and refuses the
// part once the total passes its limit.
class PartScan : public XmlMarkupScan
{
public:
    // Counting: the local name of the elements counted (empty: none), whether
    // an empty element (<c/>) counts, the total, its limit and the refusal
    // past it.
    struct Count
    {
        QString name;
        bool empty = true;
        qint64 *total = nullptr;
        qint64 limit = 0;
        QString tooMany;
    };

    explicit PartScan(const QString &part)
        : m_part(part)
    {
    }
    PartScan(const QString &part, const Count &count)
        : m_part(part)
        , m_count(count)
    {
    }

    // Why the text read so far is refused; empty while it is not.
    QString error() const { return m_error; }
    // Where the elements of every part of the workbook are counted.
    void countElementsInto(qint64 *total) { m_elements = total; }

protected:
    bool startTag(QStringView localName, bool empty) override
    {
        if (m_elements && ++*m_elements > XlsxReader::maxElements)
            return refuse(QStringLiteral("the workbook's parts hold more than %1 elements")
                              .arg(XlsxReader::maxElements));
        if (!empty && depth() > XlsxReader::maxDepth)
            return refuse(QStringLiteral("part %1: elements nested more than %2 deep")
                              .arg(m_part)
                              .arg(XlsxReader::maxDepth));
        if (m_count.total && (!empty || m_count.empty) && localName == m_count.name &&
            ++*m_count.total > m_count.limit)
            return refuse(m_count.tooMany);
        return true;
    }
    bool attribute(int count) override
    {
        return count <= XlsxReader::maxAttributes ||
               refuse(QStringLiteral("part %1: an element has more than %2 attributes")
                          .arg(m_part)
                          .arg(XlsxReader::maxAttributes));
    }
    // No workbook part has a document type declaration.
    bool doctype() override { return refuse(QStringLiteral("DTD or entity refused")); }

private:
    bool refuse(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    QString m_part;
    Count m_count;
    qint64 *m_elements = nullptr;
    QString m_error;
};

// The parts of one open package, each read whole and size-checked, alone
// and together, and decoded as it is read.
class Package
{
public:
    explicit Package(const QString &fileName)
    {
        m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &m_openError);
    }
    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    bool isOpen() const { return m_zip != nullptr; }

    // Why the package did not open; empty when libzip found no archive in a
    // file that does not start like one either.
    QString openError(bool zipSignature) const
    {
        if (m_openError == ZIP_ER_NOZIP) {
            // libzip looks for the directory at the end of the file: a package
            // cut short has the start of one but no directory.
            return zipSignature
                       ? QStringLiteral("damaged or cut archive: its directory at the end is missing")
                       : QString();
        }
        zip_error_t error;
        zip_error_init_with_code(&error, m_openError);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        if (m_openError == ZIP_ER_OPEN)
            return text; // the file system's reason
        return QStringLiteral("damaged or cut archive: %1").arg(text);
    }

    // The size that the package's directory gives the part; 0 for a part
    // that is missing.
    qint64 declaredSize(const QString &name) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, pathOf(name).constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return 0;
        return qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(ExcelReader::maxWorkbookSize) + 1));
    }
    // Bytes that the parts read so far expanded to.
    qint64 bytesRead() const { return m_bytesRead; }

    // The text of the part into text, its markup checked by scan as it is
    // decoded. A part is UTF-8 or, with a byte-order mark or a first '<' of
    // two bytes, UTF-16, as the package format allows; an encoding that its
    // XML declaration names does not change that, so the parser reads the
    // very characters that the scan checked. false when the part is missing,
    // unreadable, too large, wrongly encoded or refused by the scan, or when
    // the parts read so far together would grow too large with it.
    bool read(const QString &name, QString &text, PartScan &scan, QString &error) const
    {
        const QByteArray path = pathOf(name);
        if (zip_name_locate(m_zip, path.constData(), 0) < 0) {
            error = QStringLiteral("missing part %1").arg(name);
            return false;
        }
        zip_file_t *file = zip_fopen(m_zip, path.constData(), 0);
        if (!file) {
            error = QStringLiteral("part %1 cannot be read: %2")
                        .arg(name, QString::fromUtf8(zip_strerror(m_zip)));
            return false;
        }
        // Room for the whole text at once: growing it step by step would
        // hold old and new copies together. The directory's size is only
        // believed up to the limit.
        text.clear();
        text.reserve(int(qMin(declaredSize(name), ExcelReader::maxPartSize)));
        scan.countElementsInto(&m_elements);
        std::unique_ptr<QTextDecoder> decoder;
        qint64 size = 0;
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            size += n;
            if (size > ExcelReader::maxPartSize) {
                zip_fclose(file);
                error = QStringLiteral("part %1 is too large").arg(name);
                return false;
            }
            m_bytesRead += n;
            if (m_bytesRead > ExcelReader::maxWorkbookSize) {
                zip_fclose(file);
                error = tooLargeWorkbook();
                return false;
            }
            if (!decoder)
                decoder.reset(codecOf(buffer, n)->makeDecoder());
            const int from = text.size();
            text += decoder->toUnicode(buffer, int(n));
            if (decoder->hasFailure()) {
                zip_fclose(file);
                error = QStringLiteral("part %1 holds incorrectly encoded text").arg(name);
                return false;
            }
            if (!scan.read(QStringView(text).mid(from))) {
                zip_fclose(file);
                error = scan.error();
                return false;
            }
        }
        if (n < 0)
            error = QStringLiteral("part %1 cannot be read: %2")
                        .arg(name, QString::fromUtf8(zip_file_strerror(file)));
        zip_fclose(file);
        return n >= 0;
    }

private:
    // UTF-16 with a byte-order mark or a first '<' of two bytes; else UTF-8.
    static QTextCodec *codecOf(const char *start, zip_int64_t size)
    {
        const auto *b = reinterpret_cast<const uchar *>(start);
        if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0)))
            return QTextCodec::codecForMib(1014); // UTF-16LE
        if (size >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<')))
            return QTextCodec::codecForMib(1013); // UTF-16BE
        return QTextCodec::codecForMib(106);      // UTF-8
    }

    static QByteArray pathOf(const QString &name)
    {
        return name.startsWith(QLatin1Char('/')) ? name.mid(1).toUtf8() : name.toUtf8();
    }

    zip_t *m_zip = nullptr;
    int m_openError = ZIP_ER_OK;
    mutable qint64 m_bytesRead = 0;
    mutable qint64 m_elements = 0; // elements of the parts read so far
};

// The namespaces that the readers know, in their transitional and strict
// forms; every other namespace, and none, is foreign to them.
enum class Space : quint8 { Foreign, Spreadsheet, Relationships, PackageRelationships };

Space spaceOf(const QStringRef &uri)
{
    if (uri == QLatin1String("http://schemas.openxmlformats.org/spreadsheetml/2006/main") ||
        uri == QLatin1String("http://purl.oclc.org/ooxml/spreadsheetml/main"))
        return Space::Spreadsheet;
    if (uri == QLatin1String("http://schemas.openxmlformats.org/officeDocument/2006/relationships") ||
        uri == QLatin1String("http://purl.oclc.org/ooxml/officeDocument/relationships"))
        return Space::Relationships;
    if (uri == QLatin1String("http://schemas.openxmlformats.org/package/2006/relationships"))
        return Space::PackageRelationships;
    return Space::Foreign;
}

// The namespace bindings in scope at the point a part is read to. A start
// tag's declarations (attributes named xmlns or xmlns:prefix) take effect
// for its element, and the bindings they hid come back at its end. Only
// prefixes bound to a namespace the readers know are kept, in one hash; a
// declaration of a foreign namespace costs nothing unless it hides one of
// them. The default namespace and the prefix looked up last are at hand
// without the hash. So no tag costs more for the declarations in scope,
// however many there are.
class NamespaceScope
{
public:
    // The declarations among the attributes of the element opened at depth.
    void open(const QXmlStreamAttributes &attributes, int depth)
    {
        for (const QXmlStreamAttribute &attribute : attributes) {
            if (attribute.prefix() == QLatin1String("xmlns"))
                bind(attribute.name(), spaceOf(attribute.value()), depth);
            else if (attribute.prefix().isEmpty() && attribute.name() == QLatin1String("xmlns"))
                bindDefault(spaceOf(attribute.value()), depth);
        }
    }
    // The element opened at depth ends: the bindings it declared go.
    void close(int depth)
    {
        while (!m_hidden.isEmpty() && m_hidden.last().depth == depth) {
            const Hidden hidden = m_hidden.takeLast();
            if (hidden.isDefault)
                m_default = hidden.space;
            else if (hidden.space != Space::Foreign)
                m_bound.insert(hidden.prefix, hidden.space);
            else
                m_bound.remove(hidden.prefix);
            m_looked = false;
        }
    }
    // The namespace a prefix (empty: none, the default) stands for.
    Space of(const QStringRef &prefix)
    {
        if (prefix.isEmpty())
            return m_default;
        if (m_bound.isEmpty())
            return Space::Foreign;
        if (!m_looked || prefix != m_lookedPrefix) {
            m_lookedPrefix = prefix.toString();
            m_lookedSpace = m_bound.value(m_lookedPrefix, Space::Foreign);
            m_looked = true;
        }
        return m_lookedSpace;
    }

private:
    // A binding that a declaration hid (Foreign: none of a known namespace),
    // to be put back at the end of the element at depth.
    struct Hidden
    {
        QString prefix;
        bool isDefault;
        Space space;
        int depth;
    };

    void bind(const QStringRef &prefix, Space space, int depth)
    {
        if (space == Space::Foreign && m_bound.isEmpty())
            return;
        const QString key = prefix.toString();
        const Space hidden = m_bound.value(key, Space::Foreign);
        if (hidden == space)
            return;
        m_hidden.append({key, false, hidden, depth});
        if (space == Space::Foreign)
            m_bound.remove(key);
        else
            m_bound.insert(key, space);
        m_looked = false;
    }
    void bindDefault(Space space, int depth)
    {
        m_hidden.append({QString(), true, m_default, depth});
        m_default = space;
    }

    QHash<QString, Space> m_bound; // prefixes bound to a known namespace
    Space m_default = Space::Foreign;
    QVector<Hidden> m_hidden;
    bool m_looked = false;
    QString m_lookedPrefix;
    Space m_lookedSpace = Space::Foreign;
};

// A stream reader of one part that refuses DTDs (and with them entity
// declarations) and gives only the elements of the part's own namespace,
// whatever prefix is bound to it: an element of any other is passed over
// with all it holds. It reads decoded text, so no encoding declaration
// changes what it reads. The stream reader's own namespace resolution is
// off: it looks each tag's prefix up among all the declarations in scope, a
// cost per tag that a part declaring thousands of prefixes makes large; the
// reader keeps the bindings in scope itself (NamespaceScope).
class SafeXml : public QXmlStreamReader
{
public:
    SafeXml(const QString &text, Space own)
        : QXmlStreamReader(text)
        , m_own(own)
    {
        setNamespaceProcessing(false);
    }

    // The next token of the part's own elements: a start or end tag of one,
    // or what an element of its own holds besides elements. Invalid at the
    // end of the document or on an error.
    TokenType step()
    {
        while (!atEnd()) {
            const TokenType token = readNext();
            if (refused(token))
                return Invalid;
            if (token == StartElement) {
                m_scope.open(attributes(), ++m_depth);
                if (m_scope.of(prefix()) != m_own) {
                    skipElement();
                    continue;
                }
            } else if (token == EndElement) {
                m_scope.close(m_depth--);
            }
            return token;
        }
        return Invalid;
    }
    // The elements open at the token read last.
    int depth() const { return m_depth; }

    // Next start element of the part's own (true) or end of the document /
    // error (false).
    bool nextStart()
    {
        for (TokenType token = step(); token != Invalid; token = step())
            if (token == StartElement)
                return true;
        return false;
    }
    // The text of the current element, which may hold no element of the
    // part's own namespace.
    QString elementText()
    {
        QString text;
        for (TokenType token = step(); token != Invalid; token = step()) {
            if (token == Characters) {
                text += this->text();
            } else if (token == EndElement) {
                break;
            } else if (token == StartElement) {
                raiseError(QStringLiteral("Expected character data."));
                break;
            }
        }
        return text;
    }
    // Text of the current element and its descendants' <t> runs, without
    // phonetic runs.
    QString stringItem()
    {
        QString text;
        int phonetic = 0;
        const int item = m_depth;
        for (TokenType token = step(); token != Invalid; token = step()) {
            if (token == StartElement) {
                if (name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (name() == QLatin1String("t") && !phonetic)
                    text += elementText();
            } else if (token == EndElement) {
                if (m_depth < item)
                    break;
                if (name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        return text;
    }
    // The value of the current start element's attribute of the given local
    // name in the given namespace; twice is set when it has more than one.
    QString attribute(Space space, QLatin1String name, bool &twice)
    {
        QString value;
        bool found = false;
        twice = false;
        for (const QXmlStreamAttribute &a : attributes()) {
            if (a.name() != name || a.prefix().isEmpty() || a.prefix() == QLatin1String("xmlns") ||
                m_scope.of(a.prefix()) != space)
                continue;
            twice = twice || found;
            found = true;
            value = a.value().toString();
        }
        return value;
    }

private:
    bool refused(TokenType token)
    {
        if (token != DTD && token != EntityReference)
            return false;
        raiseError(QStringLiteral("DTD or entity refused"));
        return true;
    }
    // Passes over the element just started, whatever it holds; its
    // declarations leave the scope with it.
    void skipElement()
    {
        for (int open = 1; open > 0 && !atEnd();) {
            const TokenType token = readNext();
            if (refused(token))
                return;
            if (token == StartElement)
                ++open;
            else if (token == EndElement)
                --open;
        }
        m_scope.close(m_depth--);
    }

    Space m_own;
    NamespaceScope m_scope;
    int m_depth = 0;
};

QString resolve(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'));
    parts.removeLast(); // the base part's own name
    for (const QString &p : target.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

QString relsOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship
{
    QString type;
    QString target;
};

bool readRelationships(const Package &package, const QString &part,
                       QHash<QString, Relationship> &rels, QString &error)
{
    QString text;
    PartScan scan(relsOf(part));
    if (!package.read(relsOf(part), text, scan, error))
        return false;
    SafeXml xml(text, Space::PackageRelationships);
    text.clear();
    while (xml.nextStart())
        if (xml.name() == QLatin1String("Relationship"))
            rels.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                        {xml.attributes().value(QLatin1String("Type")).toString(),
                         resolve(part, xml.attributes().value(QLatin1String("Target")).toString())});
    if (xml.hasError()) {
        error = xml.errorString();
        return false;
    }
    return true;
}

// The value of an ISO 8601 date cell. Without an offset it is the wall-clock
// time the cell shows, held in UTC as serial dates are (WorkbookDate), so
// that no local zone can shift it or make it invalid; with one it is that
// moment.
QDateTime isoDateTime(const QString &value)
{
    const QString text = value.trimmed();
    const int t = text.indexOf(QLatin1Char('T'));
    if (t < 0)
        return QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::UTC);
    const bool offset = text.endsWith(QLatin1Char('Z')) || text.indexOf(QLatin1Char('+'), t) > 0 ||
                        text.indexOf(QLatin1Char('-'), t) > 0;
    return QDateTime::fromString(offset ? text : text + QLatin1Char('Z'), Qt::ISODateWithMs);
}

// What a cell reference names.
enum class Reference : quint8 {
    Cell,
    Bad,    // ASCII letters and digits, but no column of one to three letters and a row from 1
    Outside // a character other than an ASCII letter or digit: no cell of a sheet
};

// The row and column (from 0) that a cell reference names: one to three
// ASCII letters of either case, then the row number's ASCII digits. Letters
// and digits of other scripts name no column or row, whatever their case
// mappings or numeric values.
Reference cellOf(const QStringRef &ref, qint64 &row, int &column)
{
    const auto isLetter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    for (const QChar c : ref)
        if (!isLetter(c) && !isDigit(c))
            return Reference::Outside;
    constexpr qint64 maxNumber = std::numeric_limits<int>::max();
    int i = 0;
    int letters = 0;
    for (; i < ref.size() && i < 3 && isLetter(ref.at(i)); ++i)
        letters = letters * 26 + ((ref.at(i).unicode() & ~0x20) - 'A' + 1);
    const int digitsFrom = i;
    qint64 number = 0;
    for (; i < ref.size() && isDigit(ref.at(i)) && number <= maxNumber; ++i)
        number = number * 10 + (ref.at(i).unicode() - '0');
    if (letters == 0 || i == digitsFrom || i < ref.size() || number < 1 || number > maxNumber)
        return Reference::Bad;
    row = number - 1;
    column = letters - 1;
    return Reference::Cell;
}

// What the cells of a worksheet are read with.
struct CellContext
{
    QStringList shared;     // the shared strings
    QVector<bool> dateStyle; // per cell format: whether its number format shows dates
    bool base1904 = false;
};

// The cells of one worksheet part's text into cells, its extent into rows
// and columns; false with the reason when the part is refused. The text has
// been scanned, its cells counted, as it was read.
bool readWorksheet(QString &text, const CellContext &context, QHash<quint64, QVariant> &cells, int &rows,
                   int &columns, QString &error)
{
    // The last row of a sheet; row numbers beyond it stay just past it, so
    // that a cell placed there is refused.
    constexpr qint64 rowLimit = XlsxReader::maxRows;
    SafeXml xml(text, Space::Spreadsheet);
    text.clear();
    qint64 rowIndex = -1;
    int columnIndex = -1;
    while (xml.nextStart()) {
        if (xml.name() == QLatin1String("row")) {
            const auto attributes = xml.attributes();
            // The number is bounded before the step to an index, so that no
            // number the text holds overflows.
            rowIndex =
                attributes.hasAttribute(QLatin1String("r"))
                    ? qBound<qint64>(0, attributes.value(QLatin1String("r")).toLongLong(), rowLimit + 1) - 1
                    : qMin(rowIndex + 1, rowLimit);
            columnIndex = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const auto attributes = xml.attributes();
        const QStringRef ref = attributes.value(QLatin1String("r"));
        qint64 row = rowIndex;
        int column = columnIndex + 1;
        if (!ref.isEmpty()) {
            const Reference named = cellOf(ref, row, column);
            if (named == Reference::Bad) {
                xml.raiseError(QStringLiteral("bad cell reference"));
                break;
            }
            if (named == Reference::Outside)
                column = -1; // refused with the cells past the sheet's edges
        }
        if (row < 0 || row >= rowLimit || column < 0 || column >= XlsxReader::maxColumns) {
            xml.raiseError(QStringLiteral("cell outside the sheet"));
            break;
        }
        columnIndex = column;
        const QString type = attributes.value(QLatin1String("t")).toString();
        const int style = attributes.value(QLatin1String("s")).toInt();
        QString valueText, formula, inlineText;
        bool hasValue = false, hasInline = false;
        const int cell = xml.depth();
        for (auto token = xml.step(); token != QXmlStreamReader::Invalid; token = xml.step()) {
            if (token == QXmlStreamReader::EndElement && xml.depth() < cell)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("v")) {
                valueText = xml.elementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("f")) {
                formula = xml.elementText();
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = xml.stringItem();
                hasInline = true;
            }
        }
        QVariant value;
        if (hasInline || type == QLatin1String("inlineStr")) {
            value = inlineText;
        } else if (!hasValue || (valueText.isEmpty() && type != QLatin1String("str"))) {
            // A formula without a stored result gives its text; a
            // cell with only a format gives nothing.
            if (!formula.isEmpty())
                value = QString(QLatin1Char('=') + formula);
        } else if (type == QLatin1String("s")) {
            const int index = valueText.toInt();
            if (index >= 0 && index < context.shared.size())
                value = context.shared.at(index);
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            value = valueText;
        } else if (type == QLatin1String("b")) {
            value = valueText.trimmed() == QLatin1String("1");
        } else if (type == QLatin1String("d")) {
            value = isoDateTime(valueText);
        } else {
            bool ok = false;
            const double number = valueText.toDouble(&ok);
            if (ok && style >= 0 && style < context.dateStyle.size() && context.dateStyle.at(style))
                value = WorkbookDate::fromSerial(number, context.base1904);
            else if (ok)
                value = number;
        }
        if (!value.isValid())
            continue;
        cells.insert(cellKey(int(row), column), value);
        rows = qMax(rows, int(row) + 1);
        columns = qMax(columns, column + 1);
    }
    if (xml.hasError()) {
        error = xml.errorString();
        return false;
    }
    return true;
}
}

XlsxReader::~XlsxReader()
{
    close();
}

void XlsxReader::close()
{
    clearSheets();
    m_sheets.clear();
}

bool XlsxReader::load(const QString &fileName)
{
    close();
    m_error.clear();
    if (!loadPackage(fileName)) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("not a workbook");
        qDebug() << "XlsxReader::load" << fileName << m_error;
        close();
        return false;
    }
    return true;
}

bool XlsxReader::loadPackage(const QString &fileName)
{
    Package package(fileName);
    if (!package.isOpen()) {
        m_error = package.openError(signatureOf(fileName) == Signature::Zip);
        return false;
    }

    // The workbook part, found through the package relationships.
    QHash<QString, Relationship> rootRels;
    if (!readRelationships(package, QString(), rootRels, m_error))
        return false;
    QString workbookPart;
    for (const Relationship &r : qAsConst(rootRels))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.target;
    if (workbookPart.isEmpty()) {
        m_error = QStringLiteral("no workbook part");
        return false;
    }
    QHash<QString, Relationship> rels;
    if (!readRelationships(package, workbookPart, rels, m_error))
        return false;

    QString text;
    struct SheetEntry
    {
        QString name, id;
    };
    QVector<SheetEntry> entries;
    int active = 0;
    bool base1904 = false;
    {
        qint64 sheets = 0;
        PartScan scan(workbookPart, {QStringLiteral("sheet"), true, &sheets, maxSheets,
                                     QStringLiteral("the workbook has more than %1 sheets").arg(maxSheets)});
        if (!package.read(workbookPart, text, scan, m_error))
            return false;
        SafeXml xml(text, Space::Spreadsheet);
        text.clear();
        while (xml.nextStart()) {
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("sheet")) {
                bool twice = false;
                const QString id = xml.attribute(Space::Relationships, QLatin1String("id"), twice);
                if (twice) {
                    xml.raiseError(QStringLiteral("a sheet entry names two relationships"));
                    break;
                }
                entries.append({attributes.value(QLatin1String("name")).toString(), id});
            } else if (xml.name() == QLatin1String("workbookView")) {
                if (attributes.hasAttribute(QLatin1String("activeTab")))
                    active = attributes.value(QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = attributes.value(QLatin1String("date1904")).toString();
                base1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
        }
        if (xml.hasError()) {
            m_error = xml.errorString();
            return false;
        }
    }
    if (entries.isEmpty()) {
        m_error = QStringLiteral("no sheets");
        return false;
    }

    // The one shared strings part and the one styles part, each read once
    // however many relationships name it.
    QString sharedPart, stylesPart;
    for (const Relationship &r : qAsConst(rels)) {
        const bool shared = r.type.endsWith(QLatin1String("/sharedStrings"));
        if (!shared && !r.type.endsWith(QLatin1String("/styles")))
            continue;
        QString &part = shared ? sharedPart : stylesPart;
        if (!part.isEmpty() && part != r.target) {
            m_error = shared ? QStringLiteral("the workbook names more than one shared strings part")
                             : QStringLiteral("the workbook names more than one styles part");
            return false;
        }
        part = r.target;
    }

    // Shared strings and the number formats of the cell formats.
    CellContext context;
    context.base1904 = base1904;
    if (!sharedPart.isEmpty()) {
        qint64 strings = 0;
        PartScan scan(sharedPart,
                      {QStringLiteral("si"), true, &strings, maxCells, QStringLiteral("too many strings")});
        if (!package.read(sharedPart, text, scan, m_error))
            return false;
        SafeXml xml(text, Space::Spreadsheet);
        text.clear();
        while (xml.nextStart())
            if (xml.name() == QLatin1String("si"))
                context.shared << xml.stringItem();
        if (xml.hasError()) {
            m_error = xml.errorString();
            return false;
        }
    }
    if (!stylesPart.isEmpty()) {
        PartScan scan(stylesPart);
        if (!package.read(stylesPart, text, scan, m_error))
            return false;
        SafeXml xml(text, Space::Spreadsheet);
        text.clear();
        QHash<int, QString> codes;
        QHash<int, bool> dateFormats; // decided once for every number format in use
        bool inCellXfs = false;
        for (auto token = xml.step(); token != QXmlStreamReader::Invalid; token = xml.step()) {
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                codes.insert(id, attributes.value(QLatin1String("formatCode")).toString());
                dateFormats.remove(id);
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                auto known = dateFormats.constFind(id);
                if (known == dateFormats.constEnd())
                    known = dateFormats.insert(id, WorkbookDate::isDateFormat(id, codes.value(id)));
                context.dateStyle.append(known.value());
            }
        }
        if (xml.hasError()) {
            m_error = xml.errorString();
            return false;
        }
    }

    // Every worksheet part is read once, however many sheets name it; the
    // parts together may not expand past the limit.
    QSet<QString> parts;
    for (const SheetEntry &entry : qAsConst(entries)) {
        const Relationship r = rels.value(entry.id);
        if (r.type.endsWith(QLatin1String("/worksheet")))
            parts.insert(r.target);
    }
    qint64 expanded = package.bytesRead();
    for (const QString &part : qAsConst(parts)) {
        expanded += package.declaredSize(part);
        if (expanded > maxWorkbookSize) {
            m_error = tooLargeWorkbook();
            return false;
        }
    }

    // The sheets, in workbook order. The cells holding something are counted
    // over all worksheet parts as they are read.
    qint64 cellCount = 0;
    QHash<QString, int> readParts; // a worksheet part -> the first sheet that read it
    for (const SheetEntry &entry : qAsConst(entries)) {
        ListedSheet sheet;
        QHash<quint64, QVariant> cells;
        sheet.name = entry.name;
        const Relationship r = rels.value(entry.id);
        sheet.worksheet = r.type.endsWith(QLatin1String("/worksheet"));
        const auto done = readParts.constFind(r.target);
        if (sheet.worksheet && done != readParts.constEnd()) {
            cells = m_sheets.at(done.value());
            sheet.rows = m_sheetList.at(done.value()).rows;
            sheet.columns = m_sheetList.at(done.value()).columns;
        } else if (sheet.worksheet) {
            readParts.insert(r.target, m_sheets.size());
            PartScan scan(r.target, {QStringLiteral("c"), false, &cellCount, maxCells,
                                     QStringLiteral("too many cells")});
            if (!package.read(r.target, text, scan, m_error) ||
                !readWorksheet(text, context, cells, sheet.rows, sheet.columns, m_error))
                return false;
        }
        m_sheetList.append(sheet);
        m_sheets.append(cells);
    }
    m_open = true;
    m_current = active >= 0 && active < m_sheets.size() ? active : 0;
    return true;
}

bool XlsxReader::selectSheet(int index)
{
    if (!SheetListReader::selectSheet(index))
        return false;
    return m_sheetList.at(index).worksheet;
}

QVariant XlsxReader::cell(int row, int column) const
{
    if (!currentWorksheet() || row < 0 || column < 0 || row >= maxRows || column >= maxColumns)
        return QVariant();
    return m_sheets.at(m_current).value(cellKey(row, column));
}
