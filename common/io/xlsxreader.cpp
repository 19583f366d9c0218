#include "xlsxreader.h"

#include "workbookdate.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <zip.h>

namespace {

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

QString tooLargeWorkbook()
{
    return QStringLiteral("the workbook's parts expand to more than %1 MiB")
        .arg(ExcelReader::maxWorkbookSize >> 20);
}

// The parts of one open package, each read whole and size-checked, alone
// and together.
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

    // false when the part is missing, unreadable or too large, or when the
    // parts read so far together would grow too large with it.
    bool read(const QString &name, QByteArray &data, QString &error) const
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
        data.clear();
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            if (data.size() + n > ExcelReader::maxPartSize) {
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
            data.append(buffer, int(n));
        }
        if (n < 0)
            error = QStringLiteral("part %1 cannot be read: %2")
                        .arg(name, QString::fromUtf8(zip_file_strerror(file)));
        zip_fclose(file);
        return n >= 0;
    }

private:
    static QByteArray pathOf(const QString &name)
    {
        return name.startsWith(QLatin1Char('/')) ? name.mid(1).toUtf8() : name.toUtf8();
    }

    zip_t *m_zip = nullptr;
    int m_openError = ZIP_ER_OK;
    mutable qint64 m_bytesRead = 0;
};

// A stream reader that refuses DTDs (and with them entity declarations).
class SafeXml : public QXmlStreamReader
{
public:
    explicit SafeXml(const QByteArray &data) : QXmlStreamReader(data) {}
    // Next start element (true) or end of the document / error (false).
    bool nextStart()
    {
        while (!atEnd()) {
            const TokenType token = readNext();
            if (token == DTD || token == EntityReference) {
                raiseError(QStringLiteral("DTD or entity refused"));
                return false;
            }
            if (token == StartElement)
                return true;
        }
        return false;
    }
    // Text of the current element and its descendants' <t> runs, without
    // phonetic runs.
    QString stringItem()
    {
        QString text;
        int phonetic = 0;
        int depth = 1;
        while (depth > 0 && !atEnd()) {
            const TokenType token = readNext();
            if (token == DTD || token == EntityReference) {
                raiseError(QStringLiteral("DTD or entity refused"));
                return text;
            }
            if (token == StartElement) {
                ++depth;
                if (name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (name() == QLatin1String("t") && !phonetic)
                    text += readElementText(), --depth;
            } else if (token == EndElement) {
                --depth;
                if (name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        return text;
    }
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
    QByteArray data;
    if (!package.read(relsOf(part), data, error))
        return false;
    SafeXml xml(data);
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

// What the cells of a worksheet are read with.
struct CellContext
{
    QStringList shared;     // the shared strings
    QVector<bool> dateStyle; // per cell format: whether its number format shows dates
    bool base1904 = false;
};

// The cells of one worksheet part into cells, its extent into sheet; false
// with the reason when the part is refused.
bool readWorksheet(const QByteArray &data, const CellContext &context, QHash<quint64, QVariant> &cells,
                   int &rows, int &columns, qint64 &cellCount, QString &error)
{
    // The last row of a sheet; row numbers beyond it stay just past it, so
    // that a cell placed there is refused.
    constexpr qint64 rowLimit = 1048576;
    SafeXml xml(data);
    qint64 rowIndex = -1;
    int columnIndex = -1;
    while (xml.nextStart()) {
        if (xml.name() == QLatin1String("row")) {
            const auto attributes = xml.attributes();
            rowIndex = attributes.hasAttribute(QLatin1String("r"))
                           ? qBound<qint64>(-1, attributes.value(QLatin1String("r")).toLongLong() - 1, rowLimit)
                           : qMin(rowIndex + 1, rowLimit);
            columnIndex = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const auto attributes = xml.attributes();
        const QString ref = attributes.value(QLatin1String("r")).toString();
        qint64 row = rowIndex;
        int column = columnIndex + 1;
        if (!ref.isEmpty()) {
            int c = 0, i = 0;
            while (i < ref.size() && ref.at(i).isLetter() && i < 3)
                c = c * 26 + (ref.at(i++).toUpper().unicode() - 'A' + 1);
            bool ok = false;
            const int r1 = ref.mid(i).toInt(&ok);
            if (!ok || c == 0 || r1 < 1) {
                xml.raiseError(QStringLiteral("bad cell reference"));
                break;
            }
            row = r1 - 1;
            column = c - 1;
        }
        if (row < 0 || row >= rowLimit || column < 0 || column >= 16384) {
            xml.raiseError(QStringLiteral("cell outside the sheet"));
            break;
        }
        columnIndex = column;
        const QString type = attributes.value(QLatin1String("t")).toString();
        const int style = attributes.value(QLatin1String("s")).toInt();
        QString valueText, formula, inlineText;
        bool hasValue = false, hasInline = false;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                xml.raiseError(QStringLiteral("DTD or entity refused"));
                break;
            }
            if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("v")) {
                    valueText = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("f")) {
                    formula = xml.readElementText();
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = xml.stringItem();
                    hasInline = true;
                } else {
                    ++depth;
                }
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
            value = QDateTime::fromString(valueText, Qt::ISODateWithMs);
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
        if (++cellCount > ExcelReader::maxCells) {
            error = QStringLiteral("too many cells");
            return false;
        }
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

    QByteArray data;
    if (!package.read(workbookPart, data, m_error))
        return false;
    struct SheetEntry
    {
        QString name, id;
    };
    QVector<SheetEntry> entries;
    int active = 0;
    bool base1904 = false;
    {
        SafeXml xml(data);
        while (xml.nextStart()) {
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const auto &a : attributes)
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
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

    // Shared strings and the number formats of the cell formats.
    CellContext context;
    context.base1904 = base1904;
    for (const Relationship &r : qAsConst(rels)) {
        if (r.type.endsWith(QLatin1String("/sharedStrings"))) {
            if (!package.read(r.target, data, m_error))
                return false;
            SafeXml xml(data);
            while (xml.nextStart()) {
                if (xml.name() == QLatin1String("si")) {
                    if (context.shared.size() >= maxCells) {
                        m_error = QStringLiteral("too many strings");
                        return false;
                    }
                    context.shared << xml.stringItem();
                }
            }
            if (xml.hasError()) {
                m_error = xml.errorString();
                return false;
            }
        } else if (r.type.endsWith(QLatin1String("/styles"))) {
            if (!package.read(r.target, data, m_error))
                return false;
            SafeXml xml(data);
            QHash<int, QString> codes;
            QHash<int, bool> dateFormats; // decided once for every number format in use
            bool inCellXfs = false;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                    xml.raiseError(QStringLiteral("DTD or entity refused"));
                    break;
                }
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

    // The sheets, in workbook order.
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
            if (!package.read(r.target, data, m_error) ||
                !readWorksheet(data, context, cells, sheet.rows, sheet.columns, cellCount, m_error))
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
    if (index < 0 || index >= m_sheetList.size())
        return false;
    return selectSheet(m_sheetList.at(index).name);
}

QVariant XlsxReader::cell(int row, int column) const
{
    if (!currentWorksheet() || row < 0 || column < 0)
        return QVariant();
    return m_sheets.at(m_current).value(cellKey(row, column));
}
