#include "kurasxmlimport.h"
#include "meldeimportengine.h"
#include "meldelistedb.h"
#include "registrationxml.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "suitexmlfixture.h"
#include "testenv.h"
#include "xmlimport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>

#include <memory>

#include <sqlite3.h>
#include <sys/resource.h>

// What the registration readers take in before they build a document: the
// peak memory of reading files that fill the size limits with tiny elements,
// and text that is not valid in the encoding the file declares.
namespace {

// A registration of one starter, one line per part; the athlete's name is on
// line 5. The text is given as bytes so that a test can put in bytes of
// another encoding.
QByteArray suiteRegistration(const QByteArray &declaration, const QByteArray &first, const QByteArray &last,
                             const QByteArray &padding = QByteArray())
{
    return declaration + "\n"
           "<Meldung><Version>20030602</Version><Software><Programm>Lumo2008-Qt</Programm><Release>4.4.7.2</Release>"
           "</Software><Reglement>01.01.2026</Reglement>\n"
           "<Verantwortlich><Name>Kontakt, Karl</Name><Email>karl@example.org</Email></Verantwortlich>"
           + padding + "\n"
           "<Startpositionen><Starter><Kopfdaten><Disziplin>1er Kunstfahren Frauen</Disziplin><AK>E</AK>"
           "<Geschlecht>w</Geschlecht><WBName>Sheet</WBName><Verein>RV Musterstadt</Verein><Verband>BDR</Verband>\n"
           "<Sportler><Lizenznummer>100 1234 5678</Lizenznummer><Nation>GER</Nation><Jahrgang>2000</Jahrgang>"
           "<Geb Tag=\"17\" Monat=\"5\"/><Vorname>" + first + "</Vorname><Nachname>" + last
           + "</Nachname><Geschlecht>w</Geschlecht></Sportler>\n"
             "</Kopfdaten><Wertungsbogen><Uebung><LaufendeNummer>1</LaufendeNummer><Uebungsnummer>1001a"
             "</Uebungsnummer></Uebung><Uebung><LaufendeNummer>2</LaufendeNummer><Uebungsnummer>1104n</Uebungsnummer>"
             "</Uebung><Aufgestellt>12,30</Aufgestellt></Wertungsbogen></Starter></Startpositionen>\n"
             "</Meldung>\n";
}

// The federation's form of the same; the athlete's name is on line 4.
QByteArray federationRegistration(const QByteArray &declaration, const QByteArray &first, const QByteArray &last,
                                  const QByteArray &padding = QByteArray())
{
    return declaration + "\n"
           "<Kunstradmeldung><Hauptversion>18</Hauptversion><VereinMeldung>RV Musterstadt</VereinMeldung>"
           + padding + "\n"
           "<Starter><Kopf><Disziplin>1er Kunstfahren Frauen</Disziplin><Startername>Sheet</Startername></Kopf>\n"
           "<Sportler><Vorname>" + first + "</Vorname><Nachname>" + last
           + "</Nachname><Gebdat>2000-05-17</Gebdat><Geschlecht>weiblich</Geschlecht></Sportler>\n"
             "<Uebungen><Uebung><Reihenfolge>1</Reihenfolge><Nr>1001a</Nr></Uebung><Aufgestellt>12,30</Aufgestellt>"
             "</Uebungen></Starter>\n"
             "</Kunstradmeldung>\n";
}

// A root element holding unit repeated until the text has size bytes.
QByteArray tinyElements(const QByteArray &root, const QByteArray &unit, qint64 size)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n";
    const QByteArray tail = "</" + root + ">\n";
    QByteArray text;
    text.reserve(int(size));
    text += head;
    const qint64 count = (size - head.size() - tail.size()) / unit.size();
    for (qint64 i = 0; i < count; ++i)
        text += unit;
    return text + tail;
}

// levels elements nested one in another, each level opened by open and
// closed by close.
QByteArray nested(int levels, const QByteArray &open = "<a>", const QByteArray &close = "</a>")
{
    return open.repeated(levels) + close.repeated(levels);
}

// Attributes named a0, a1, ..., as many as count, each with the value value.
QByteArray attributes(int count, const QByteArray &value = "1")
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"" + value + "\"";
    return text;
}

// The registration text (given as UTF-8) in the encoding named codec, without
// a byte-order mark; bom is put in front.
QByteArray encoded(const QByteArray &utf8, const char *codec, const QByteArray &bom = QByteArray())
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = QString::fromUtf8(utf8);
    // Qt's UTF-32 converter writes four bytes too many for each character
    // past U+FFFF.
    if (qstrncmp(codec, "UTF-32", 6) == 0) {
        const bool bigEndian = qstrcmp(codec, "UTF-32BE") == 0;
        QByteArray bytes = bom;
        for (const uint value : text.toUcs4()) {
            for (int i = 0; i < 4; ++i)
                bytes += char(value >> (bigEndian ? 24 - 8 * i : 8 * i));
        }
        return bytes;
    }
    return bom + QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

// The unknown encoding name that the converters take for ISO-2022-JP, and
// the bytes that switch ISO-2022-JP to two-byte characters and back around
// "<!--": to a scan that reads them as UTF-8 they open a comment.
const QByteArray iso2022Alias = "ISO_2022,locale=ja,version=0";
const QByteArray hidingBytes = "\x1b$B<!--\x1b(B";
// The reader of a file of the kind "suite" or "federation".
std::unique_ptr<MeldeImporter> newReader(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("suite"))
        return std::make_unique<XmlImport>(path);
    return std::make_unique<KurasXmlImport>(path);
}

QByteArray declaring(const QByteArray &encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
}

// The message of a file refused for the unknown encoding it names.
QString unknownEncoding(const QString &name)
{
    return QStringLiteral("Die Datei wird nicht gelesen: die Datei nennt die unbekannte Kodierung "
                          "\u201e%1\u201c.")
        .arg(name);
}

// The dump of every table of a database file, to compare before and after.
QStringList dumpDatabase(const QString &path)
{
    QStringList rows;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return {QStringLiteral("cannot open")};
    }
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &table : qAsConst(tables)) {
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\";";
        sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString row = table;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row += QLatin1Char('|') + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            rows << row;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return rows;
}

// Child mode: reads a file with the reader of kind ("suite" or
// "federation") and prints its peak resident memory in KiB, the result of
// import() and the reader's message.
int readInChild(const QString &kind, const QString &path)
{
    // A regression must not take the machine's memory: past this the child
    // fails to allocate and the test sees it die.
#ifndef __SANITIZE_ADDRESS__
    const rlimit limit{rlim_t(3) << 30, rlim_t(3) << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
    ScriptedPrompter prompter;
    const std::unique_ptr<MeldeImporter> reader = newReader(kind, path);
    const bool imported = reader->import();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\t%d\t%s\n", long(usage.ru_maxrss), imported ? 1 : 0, reader->message.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TstRegistrationLimits : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        return TestEnv::writeFile(m_dir.filePath(name), bytes);
    }

    // What a child reading path with the reader of kind prints (its peak
    // resident memory in KiB, "1" when import() succeeded, else "0", and the
    // reader's message); nothing when the child did not end normally.
    static QList<QByteArray> readByChild(const QString &kind, const QString &path)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind, path});
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning("child reading %s: exit status %d, code %d", qPrintable(path), int(child.exitStatus()),
                     child.exitCode());
            return {};
        }
        QByteArray out = child.readAllStandardOutput();
        if (out.endsWith('\n'))
            out.chop(1);
        return out.split('\t');
    }

private slots:
    void peakMemoryBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        const qint64 justUnder = maxXmlBytes - 100 * 1024;
        QTest::newRow("suite xqz inflating to 60 MiB of <a/>")
            << "suite" << "tiny.xqz" << qCompress(tinyElements("Meldung", "<a/>", 60 * 1024 * 1024), 9) << true;
        QTest::newRow("suite xml of 15.9 MiB <a/>")
            << "suite" << "tiny.xml" << tinyElements("Meldung", "<a/>", justUnder) << true;
        QTest::newRow("suite xml of 15.9 MiB attributes")
            << "suite" << "attributes.xml" << tinyElements("Meldung", "<a b='' c='' d='' e=''/>", justUnder) << true;
        QTest::newRow("federation xml of 15.9 MiB <a/>")
            << "federation" << "tiny-kuras.xml" << tinyElements("Kunstradmeldung", "<a/>", justUnder) << true;

        // The most a file may hold: the inflated size nearly all in text, and
        // as much markup as the rest of the weight allows.
        QByteArray padding = "<Fuellung>";
        padding.reserve(int(maxInflatedBytes));
        const qint64 markup = (maxXmlWeight - xmlWeight(0, maxInflatedBytes)) / markupWeight - 200;
        for (qint64 i = 0; i < markup; ++i)
            padding += "<a/>";
        padding += "<b>" + QByteArray(int(maxInflatedBytes - padding.size() - 8 * 1024), 'x') + "</b></Fuellung>";
        QTest::newRow("suite xqz at the limits")
            << "suite" << "full.xqz"
            << qCompress(suiteRegistration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Anna", "Adler", padding), 9)
            << false;

        // A championship's registrations, as many as fit the size limit.
        SuiteXmlFixture many;
        many.registrations = 10000;
        many.clubs = 40;
        many.teamEvery = 10;
        const QByteArray registrations = many.xml();
        QVERIFY(registrations.size() < maxXmlBytes);
        QTest::newRow("suite xml of 10,000 registrations") << "suite" << "many.xml" << registrations << false;
        QTest::newRow("suite xqz of 10,000 registrations")
            << "suite" << "many.xqz" << qCompress(registrations, 9) << false;
    }
    void peakMemoryBounded()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer reserves terabytes of address space: the child's address-space limit cannot hold");
#endif
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());
        bytes.clear();

        const QList<QByteArray> fields = readByChild(kind, path);
        QFile::remove(path);
        QCOMPARE(fields.size(), 3);
        const long peakMiB = fields.at(0).toLong() / 1024;
        qInfo("%s: peak resident %ld MiB", QTest::currentDataTag(), peakMiB);
        QVERIFY2(peakMiB < 512, qPrintable(QStringLiteral("peak resident %1 MiB").arg(peakMiB)));
        const QString message = QString::fromUtf8(fields.at(2));
        if (refused) {
            QCOMPARE(fields.at(1), QByteArray("0"));
            QCOMPARE(message, QStringLiteral("Die Datei wird nicht gelesen: die Datei enthält mehr Elemente, als eine "
                                             "Meldung haben kann."));
        } else {
            QCOMPARE(fields.at(1), QByteArray("1"));
        }
    }

    // Elements nested deeper than a registration can be are refused before
    // the document is parsed; a few hundred levels are read. So is markup that
    // an encoding name unknown to the reader would hide from the check. Read
    // in a child, since a parser that descends too deep takes the process down.
    void deepNestingRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // empty when the file is read
        const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        const QString tooDeep = QStringLiteral("Die Datei wird nicht gelesen: die Elemente der Datei sind "
                                               "tiefer verschachtelt, als eine Meldung es sein kann.");
        // Markup around every level with end tags, '>' and entity declarations
        // that are none.
        const QByteArray disguised =
            "<a b=\"/>\" c='\"/>'><!-- </a> --><![CDATA[</a><!ENTITY]]><?p </a>?><e/>";
        const QByteArray subset =
            "<!DOCTYPE Meldung [<!ATTLIST a b CDATA \"]>\"><!-- ]> ' <!ENTITY --><?p ]> \" <!ENTITY ?>]>";
        for (const int levels : {400, 30000}) {
            const QString message = levels > maxXmlDepth ? tooDeep : QString();
            const QString tag = QString::number(levels);
            QTest::newRow(qPrintable(QStringLiteral("suite xml, %1 levels").arg(tag)))
                << "suite" << "deep.xml" << suiteRegistration(utf8, "Anna", "Adler", nested(levels))
                << message;
            QTest::newRow(qPrintable(QStringLiteral("suite xqz, %1 levels").arg(tag)))
                << "suite" << "deep.xqz" << qCompress(suiteRegistration(utf8, "Anna", "Adler", nested(levels)), 9)
                << message;
            QTest::newRow(qPrintable(QStringLiteral("federation xml, %1 levels").arg(tag)))
                << "federation" << "deep-kuras.xml"
                << federationRegistration(utf8, "Anna", "Adler", nested(levels)) << message;
            QTest::newRow(qPrintable(QStringLiteral("suite xml, %1 levels among other markup").arg(tag)))
                << "suite" << "disguised.xml"
                << suiteRegistration(utf8 + "\n" + subset, "Anna", "Adler", nested(levels, disguised))
                << message;
        }
        QTest::newRow("suite xqz, 30000 levels never closed")
            << "suite" << "open.xqz" << qCompress("<Meldung>" + QByteArray("<a>").repeated(30000), 9)
            << tooDeep;
        QTest::newRow("federation xml, 30000 levels never closed")
            << "federation" << "open-kuras.xml" << "<Kunstradmeldung>" + QByteArray("<a>").repeated(30000)
            << tooDeep;

        // 30,000 levels behind bytes that are an open comment in UTF-8 and
        // two characters in ISO-2022-JP, in a file that names ISO-2022-JP by a
        // name the reader does not know.
        const QByteArray hidden = hidingBytes + QByteArray("<a>").repeated(30000);
        const QByteArray alias = declaring(iso2022Alias) + "\n";
        const QString unknown = unknownEncoding(QString::fromLatin1(iso2022Alias));
        QTest::newRow("suite xml, 30000 levels behind an unknown encoding")
            << "suite" << "hidden.xml" << alias + "<Meldung>" + hidden << unknown;
        QTest::newRow("suite xqz, 30000 levels behind an unknown encoding")
            << "suite" << "hidden.xqz" << qCompress(alias + "<Meldung>" + hidden, 9) << unknown;
        QTest::newRow("federation xml, 30000 levels behind an unknown encoding")
            << "federation" << "hidden-kuras.xml" << alias + "<Kunstradmeldung>" + hidden << unknown;
        // The same bytes in a file that names ISO-2022-JP: read as the parser
        // reads them, they hide nothing.
        QTest::newRow("suite xml, 30000 levels in ISO-2022-JP")
            << "suite" << "iso2022.xml" << declaring("ISO-2022-JP") + "\n<Meldung>" + hidden << tooDeep;
        // A processing instruction that names ISO-2022-JP before the
        // registration: a parser that decoded the bytes itself would take
        // that name and read the levels that the file, read as UTF-8, holds
        // in a comment.
        QTest::newRow("suite xml, 30000 levels behind a stylesheet naming ISO-2022-JP")
            << "suite"
            << "stylesheet.xml"
            << "<?xml-stylesheet encoding=\"ISO-2022-JP\"?>\n<Meldung>" + hidden
            << QStringLiteral("XML-Syntax-Error unexpected end of file (line 2, column 90020)");
        // UTF-16 without a byte-order mark, known by its first character '<':
        // the characters U+213C U+2D2D are the bytes of "<!--".
        QTest::newRow("suite xml, UTF-16LE without byte-order mark, 30000 levels")
            << "suite" << "utf16.xml"
            << encoded(declaring("UTF-16") + "\n<Meldung>\xe2\x84\xbc\xe2\xb4\xad"
                           + QByteArray("<a>").repeated(30000),
                       "UTF-16LE")
            << tooDeep;
        // One entity of 4,000 characters used 20,000 times, declared in a
        // file whose encoding name the reader does not know.
        const QByteArray entity = "<!DOCTYPE Meldung [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n";
        const QByteArray uses = "<Meldung>" + QByteArray("&e;").repeated(20000) + "</Meldung>\n";
        QTest::newRow("suite xml, an entity behind an unknown encoding")
            << "suite" << "entity.xml" << alias + entity + uses << unknown;
        QTest::newRow("suite xml with byte-order mark, an entity behind an unknown encoding")
            << "suite" << "entity-bom.xml" << "\xef\xbb\xbf" + alias + entity + uses << unknown;
        // Entity declarations in known encodings, also where the declaration
        // names an XML version other than 1.0.
        const QString entities =
            QStringLiteral("Die Datei wird nicht gelesen: die Datei deklariert Entit\u00e4ten.");
        QTest::newRow("suite xml, an entity")
            << "suite" << "entity-utf8.xml" << declaring("UTF-8") + "\n" + entity + uses << entities;
        QTest::newRow("suite xml, an entity in XML 1.1")
            << "suite" << "entity-11.xml" << "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n" + entity + uses
            << entities;
        // A control character in the entity's value: a check that stops at
        // the first character XML does not allow never saw the declaration,
        // while the parser took the file and nested the elements the entity
        // holds once per use.
        QTest::newRow("suite xml, an entity of nested elements holding a control character")
            << "suite" << "entity-control.xml"
            << declaring("UTF-8") + "<!DOCTYPE Meldung [<!ENTITY e \"" + QByteArray("<a>").repeated(400)
                   + "\x01\">]>\n<Meldung>" + QByteArray("&e;").repeated(200) + "</Meldung>\n"
            << entities;
        QTest::newRow("suite xqz, an entity in UTF-16")
            << "suite" << "entity-utf16.xqz"
            << qCompress(encoded(declaring("UTF-16") + "\n" + entity + uses, "UTF-16LE", "\xff\xfe"), 9)
            << entities;
        QTest::newRow("federation xml, a parameter entity")
            << "federation" << "entity-kuras.xml"
            << declaring("UTF-8") + "\n<!DOCTYPE Kunstradmeldung [<!ENTITY % p \"x\">]>\n"
                   + federationRegistration("", "Anna", "Adler")
            << entities;
    }
    void deepNestingRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());

        const QList<QByteArray> fields = readByChild(kind, path);
        QCOMPARE(fields.size(), 3);
        const QString read = QString::fromUtf8(fields.at(2));
        if (!message.isEmpty()) {
            QCOMPARE(fields.at(1), QByteArray("0"));
            QCOMPARE(read, message);
        } else {
            QVERIFY2(fields.at(1) == "1", qPrintable(read));
        }
    }

    // Text that is not valid in the declared encoding.
    void wrongEncodingRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        const QString suiteLine5 = QStringLiteral("Die Datei wird nicht gelesen: der Text in Zeile 5 ist nicht gültig "
                                                  "in der Kodierung UTF-8.");
        QTest::newRow("suite, Latin-1 declared UTF-8")
            << "suite" << "latin1.xml" << suiteRegistration(utf8, "J\xfcrgen", "M\xfcller") << suiteLine5;
        QTest::newRow("suite, Latin-1 without declaration")
            << "suite" << "nodecl.xml" << suiteRegistration("<!-- Meldung -->", "J\xfcrgen", "M\xfcller")
            << suiteLine5;
        QTest::newRow("suite, Latin-1 declared in an unknown encoding")
            << "suite" << "unknown.xml"
            << suiteRegistration(declaring("x-unbekannt"), "J\xfcrgen", "M\xfcller")
            << unknownEncoding(QStringLiteral("x-unbekannt"));
        // Names the converters would take, but the reader does not know.
        const QString alias = unknownEncoding(QString::fromLatin1(iso2022Alias));
        QTest::newRow("suite, ASCII declared in an unknown encoding")
            << "suite" << "alias.xml" << suiteRegistration(declaring(iso2022Alias), "Anna", "Adler") << alias;
        QTest::newRow("suite xqz, ASCII declared in an unknown encoding")
            << "suite" << "alias.xqz"
            << qCompress(suiteRegistration(declaring(iso2022Alias), "Anna", "Adler"), 9)
            << alias;
        QTest::newRow("federation, ASCII declared in an unknown encoding")
            << "federation" << "alias-kuras.xml"
            << federationRegistration(declaring(iso2022Alias), "Anna", "Adler")
            << alias;
        QTest::newRow("suite, ASCII declared in a name with a blank")
            << "suite" << "blank.xml" << suiteRegistration(declaring("UTF 8"), "Anna", "Adler")
            << unknownEncoding(QStringLiteral("UTF 8"));
        QTest::newRow("suite xqz, Latin-1 declared UTF-8")
            << "suite" << "latin1.xqz" << qCompress(suiteRegistration(utf8, "J\xfcrgen", "M\xfcller"), 9)
            << suiteLine5;
        QTest::newRow("suite, sequence cut at the end")
            << "suite" << "cut.xml" << suiteRegistration(utf8, "Anna", "Adler") + "<!-- \xc3"
            << QStringLiteral("Die Datei wird nicht gelesen: der Text in Zeile 8 ist nicht gültig in der Kodierung "
                              "UTF-8.");
        QTest::newRow("federation, Latin-1 declared UTF-8")
            << "federation" << "latin1-kuras.xml" << federationRegistration(utf8, "J\xfcrgen", "M\xfcller")
            << QStringLiteral("Die Datei wird nicht gelesen: der Text in Zeile 4 ist nicht gültig in der Kodierung "
                              "UTF-8.");

        // Encodings whose converters put a character of their own in place of
        // bytes they do not take: the name on line 5 ends in bytes that are no
        // character there ("QQ" in the encoded text is replaced by them), or
        // the text ends inside a character on line 8.
        struct Invalid
        {
            const char *what;
            const char *codec;
            QByteArray bom;
            QByteArray bytes;
        };
        // The message of a file refused for text on line not valid in codec.
        const auto invalidIn = [](int line, const char *codec) {
            return QStringLiteral("Die Datei wird nicht gelesen: der Text in Zeile %1 ist nicht gültig in der "
                                  "Kodierung %2.")
                .arg(line)
                .arg(QString::fromLatin1(codec));
        };
        const QByteArray le16 = "\xff\xfe", be16 = "\xfe\xff";
        const QByteArray le32("\xff\xfe\0\0", 4), be32("\0\0\xfe\xff", 4);
        const QList<Invalid> invalid = {
            {"a byte that starts no character", "Shift_JIS", {}, "\x80"},
            {"a first byte without its second", "Shift_JIS", {}, "\x93"},
            {"a byte that starts no character", "GB18030", {}, "\x80"},
            {"four-byte character cut after two bytes", "GB18030", {}, "\x81\x30"},
            {"the byte 0x80 (read as a control character)", "Big5", {}, "\x80"},
            {"the byte 0xFF", "Big5", {}, "\xff"},
            {"a first byte without its second", "Big5", {}, "\xa4"},
            {"the byte 0x80 (read as a control character)", "windows-949", {}, "\x80"},
            {"the byte 0xFF", "windows-949", {}, "\xff"},
            {"the byte 0xFF", "GBK", {}, "\xff"},
            {"an eight-bit byte", "ISO-2022-JP", {}, "\x80"},
            {"an unknown escape sequence", "ISO-2022-JP", {}, "\x1b$Z"},
            {"an unknown escape sequence, the one of half-width katakana",
             "ISO-2022-JP",
             {},
             "x\x1b(I1\x1b(B"},
            {"an escape sequence inside a two-byte character", "ISO-2022-JP", {}, "\x1b$B$\x1b$Bl"},
            {"a line break inside a two-byte character", "ISO-2022-JP", {}, "\x1b$B$\nl"},
            {"a tab inside a two-byte character", "ISO-2022-JP", {}, "\x1b$B$\tl"},
            {"an escape sequence of ISO-2022-JP-1", "ISO-2022-JP", {}, "\x1b$(D0!\x1b(B"},
            {"an escape sequence of ISO-2022-JP-2", "ISO-2022-JP-1", {}, "\x1b$A0!\x1b(B"},
            {"a line break inside a two-byte character", "ISO-2022-JP-2", {}, "\x1b$A$\nl"},
            {"an eight-bit byte", "UTF-7", {}, "\x80"},
            {"a base64 run ending in bits that make no character", "UTF-7", {}, "+AGR-"},
            {"a base64 run ending in eight bits of a character", "UTF-7", {}, "+AGQA-"},
            {"a '+' before no base64", "UTF-7", {}, "+ "},
            {"a high surrogate alone", "UTF-7", {}, "+2D0-"},
            {"a surrogate pair written in two runs", "UTF-7", {}, "+2D0-+3Ao-"},
            {"a high surrogate alone", "UTF-16LE", le16, QByteArray("\x3d\xd8", 2)},
            {"a low surrogate alone", "UTF-16LE", le16, QByteArray("\x0a\xdc", 2)},
            {"a high surrogate alone", "UTF-16BE", be16, QByteArray("\xd8\x3d", 2)},
            {"a value past U+10FFFF", "UTF-32LE", le32, QByteArray("\0\0\x11\0", 4)},
            {"a value past U+10FFFF read as a surrogate pair", "UTF-32LE", le32,
             QByteArray("\0\0\x01\x04", 4)},
            {"a surrogate", "UTF-32LE", le32, QByteArray("\0\xd8\0\0", 4)},
            {"a value past U+10FFFF", "UTF-32BE", be32, QByteArray("\xff\xff\xff\xff", 4)},
        };
        for (const Invalid &row : invalid) {
            const QByteArray text = suiteRegistration(declaring(row.codec), "\xe5\xb1\xb1\xe7\x94\xb0QQ",
                                                      "\xe5\xa4\xaa\xe9\x83\x8e");
            QByteArray bytes = encoded(text, row.codec, row.bom);
            const QByteArray marker = encoded("QQ", row.codec);
            QVERIFY(bytes.count(marker) == 1);
            bytes.replace(marker, row.bytes);
            QTest::newRow(qPrintable(QStringLiteral("suite, %1: %2").arg(row.codec, row.what)))
                << "suite"
                << "invalid.xml" << bytes
                << invalidIn(5, row.codec);
        }
        const QList<Invalid> cut = {
            {"a first byte", "Shift_JIS", {}, "\x93"},
            {"two bytes of four", "GB18030", {}, "\x81\x30"},
            {"a first byte", "Big5", {}, "\xa4"},
            {"half a two-byte character", "ISO-2022-JP", {}, "\x1b$B;"},
            {"two bytes of an escape sequence", "ISO-2022-JP", {}, "\x1b$"},
            {"a base64 run ending in bits that make no character", "UTF-7", {}, "+AGQx"},
            {"one byte of two", "UTF-16LE", le16, "\x3d"},
            {"a high surrogate", "UTF-16LE", le16, QByteArray("\x3d\xd8", 2)},
            {"three bytes of four", "UTF-32BE", be32, QByteArray("\0\0\0", 3)},
        };
        for (const Invalid &row : cut) {
            const QByteArray text = suiteRegistration(declaring(row.codec), "Anna", "Adler") + "<!-- ";
            QTest::newRow(
                qPrintable(QStringLiteral("suite, %1: cut at the end after %2").arg(row.codec, row.what)))
                << "suite"
                << "cut.xml" << encoded(text, row.codec, row.bom) + row.bytes
                << invalidIn(8, row.codec);
        }
        QTest::newRow("federation, Shift_JIS: a byte that starts no character")
            << "federation"
            << "invalid-kuras.xml"
            << encoded(federationRegistration(declaring("Shift_JIS"), "\xe5\xb1\xb1", "\xe7\x94\xb0"),
                       "Shift_JIS")
                   .replace("\x8eR", "\x8eR\xa0")
            << invalidIn(4, "Shift_JIS");
    }
    void wrongEncodingRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        ScriptedPrompter prompter;
        const QString path = write(name, bytes);
        const std::unique_ptr<MeldeImporter> reader = newReader(kind, path);
        QCOMPARE(reader->message, message);
        QVERIFY(!reader->import());
        QVERIFY(reader->clubs.isEmpty());
        QVERIFY(reader->athletes.isEmpty());
        QVERIFY(reader->starters.isEmpty());
        QVERIFY(prompter.requests().isEmpty());
    }

    // The same names in the encodings the files declare or mark.
    void declaredEncodingsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        const QString juergen = QStringLiteral("J\u00fcrgen");
        const QString mueller = QStringLiteral("M\u00fcller");
        const QByteArray suiteUtf8 = suiteRegistration(utf8, "J\xc3\xbcrgen", "M\xc3\xbcller");
        QTest::newRow("suite, Latin-1")
            << "suite" << suiteRegistration(latin1, "J\xfcrgen", "M\xfcller") << juergen << mueller;
        QTest::newRow("suite xqz, Latin-1")
            << "suite" << qCompress(suiteRegistration(latin1, "J\xfcrgen", "M\xfcller"), 9) << juergen
            << mueller;
        QTest::newRow("suite, Latin-1 named latin1 in single quotes")
            << "suite"
            << suiteRegistration("<?xml version='1.0' encoding='latin1'?>", "J\xfcrgen", "M\xfcller")
            << juergen << mueller;
        QTest::newRow("suite, windows-1252")
            << "suite" << suiteRegistration(declaring("windows-1252"), "J\xfcrgen", "\x8aime\x9a\x80")
            << juergen << QStringLiteral("\u0160ime\u0161\u20ac");
        QTest::newRow("suite, UTF-8") << "suite" << suiteUtf8 << juergen << mueller;
        QTest::newRow("suite, UTF-8 without declaration")
            << "suite" << suiteRegistration("<!-- Meldung -->", "J\xc3\xbcrgen", "M\xc3\xbcller") << juergen
            << mueller;
        QTest::newRow("suite, UTF-8 with byte-order mark")
            << "suite" << "\xef\xbb\xbf" + suiteUtf8 << juergen << mueller;
        const QByteArray suiteUtf16 =
            suiteRegistration(declaring("UTF-16"), "J\xc3\xbcrgen", "M\xc3\xbcller");
        QTest::newRow("suite, UTF-16LE with byte-order mark")
            << "suite" << encoded(suiteUtf16, "UTF-16LE", "\xff\xfe") << juergen << mueller;
        QTest::newRow("suite, UTF-16BE with byte-order mark")
            << "suite" << encoded(suiteUtf16, "UTF-16BE", "\xfe\xff") << juergen << mueller;
        QTest::newRow("suite xqz, UTF-16LE with byte-order mark")
            << "suite" << qCompress(encoded(suiteUtf16, "UTF-16LE", "\xff\xfe"), 9) << juergen << mueller;
        QTest::newRow("suite, UTF-16LE without byte-order mark")
            << "suite" << encoded(suiteUtf16, "UTF-16LE") << juergen << mueller;
        QTest::newRow("suite, UTF-16BE without byte-order mark")
            << "suite" << encoded(suiteUtf16, "UTF-16BE") << juergen << mueller;
        // A stateful encoding, the bytes that switch it to two-byte
        // characters included.
        QTest::newRow("suite, ISO-2022-JP")
            << "suite"
            << encoded(suiteRegistration(declaring("ISO-2022-JP"), "\xe5\xa4\xaa\xe9\x83\x8e",
                                         "\xe5\xb1\xb1\xe7\x94\xb0"),
                       "ISO-2022-JP")
            << QStringLiteral("\u592a\u90ce") << QStringLiteral("\u5c71\u7530");
        QTest::newRow("federation, Latin-1")
            << "federation" << federationRegistration(latin1, "J\xfcrgen", "M\xfcller") << juergen << mueller;
        // Encodings whose converters do not count invalid bytes, with
        // characters that only look suspect: a character of two surrogates
        // whose bytes hold a line feed (U+1F40A), U+FFFD where the encoding
        // has bytes for it, a second code of the same character (Shift_JIS
        // 0x8790 and 0x81E0 are both U+2252) and one-byte characters.
        const QByteArray crocodile = "\xf0\x9f\x90\x8a", replacement = "\xef\xbf\xbd";
        const QString crocodileText = QString::fromUcs4(U"\U0001F40A"),
                      replacementText(QChar::ReplacementCharacter);
        struct Valid
        {
            const char *codec;
            QByteArray bom;
            QByteArray first; // UTF-8
            QByteArray last;
            QString firstText;
            QString lastText;
        };
        const QList<Valid> valid = {
            {"Shift_JIS",
             {},
             "\xe5\xa4\xaa\xe9\x83\x8e\xef\xbe\x80",
             "\xe5\xb1\xb1\xe7\x94\xb0\xe2\x89\x92",
             QStringLiteral("\u592a\u90ce\uff80"),
             QStringLiteral("\u5c71\u7530\u2252")},
            {"GB18030",
             {},
             "\xe5\xa4\xaa\xe9\x83\x8e" + replacement,
             "\xe5\xb1\xb1\xe7\x94\xb0" + crocodile,
             QStringLiteral("\u592a\u90ce") + replacementText,
             QStringLiteral("\u5c71\u7530") + crocodileText},
            {"Big5",
             {},
             "\xe5\xa4\xaa\xe9\x83\x8e",
             "\xe5\xb1\xb1\xe7\x94\xb0\xe2\x82\xac",
             QStringLiteral("\u592a\u90ce"),
             QStringLiteral("\u5c71\u7530\u20ac")},
            {"windows-949", {}, "\xea\xb9\x80", "\xeb\xb0\x95", QStringLiteral("\uae40"), QStringLiteral("\ubc15")},
            {"GBK",
             {},
             "\xe5\xa4\xaa\xe9\x83\x8e",
             "\xe5\xb1\xb1\xe7\x94\xb0\xe2\x82\xac",
             QStringLiteral("\u592a\u90ce"),
             QStringLiteral("\u5c71\u7530\u20ac")},
            {"UTF-7",
             {},
             "J\xc3\xbcrgen" + replacement,
             "M\xc3\xbcller" + crocodile,
             QStringLiteral("J\u00fcrgen") + replacementText,
             QStringLiteral("M\u00fcller") + crocodileText},
            {"UTF-16LE", "\xff\xfe", "J\xc3\xbcrgen" + replacement, "M\xc3\xbcller" + crocodile,
             QStringLiteral("J\u00fcrgen") + replacementText, QStringLiteral("M\u00fcller") + crocodileText},
            {"UTF-16BE", "\xfe\xff", "J\xc3\xbcrgen", "M\xc3\xbcller" + crocodile, juergen,
             QStringLiteral("M\u00fcller") + crocodileText},
            {"UTF-32LE", QByteArray("\xff\xfe\0\0", 4), "J\xc3\xbcrgen" + replacement,
             "M\xc3\xbcller" + crocodile, QStringLiteral("J\u00fcrgen") + replacementText,
             QStringLiteral("M\u00fcller") + crocodileText},
            {"UTF-32BE", QByteArray("\0\0\xfe\xff", 4), "J\xc3\xbcrgen", "M\xc3\xbcller" + crocodile, juergen,
             QStringLiteral("M\u00fcller") + crocodileText},
        };
        for (const Valid &row : valid) {
            QByteArray bytes =
                encoded(suiteRegistration(declaring(row.codec), row.first, row.last), row.codec, row.bom);
            // The second code of U+2252.
            if (qstrcmp(row.codec, "Shift_JIS") == 0)
                bytes.replace("\x81\xe0", "\x87\x90");
            QTest::newRow(qPrintable(QStringLiteral("suite, %1").arg(QString::fromLatin1(row.codec))))
                << "suite" << bytes << row.firstText << row.lastText;
        }
        // U+FFFD on a line that the reader decodes in two pieces, the second
        // starting inside a character for one of the two offsets.
        for (const QByteArray &offset : {QByteArray(), QByteArray("x")}) {
            const QByteArray padding =
                "<Fuellung>" + offset + QByteArray("\xe5\xb1\xb1").repeated(40000) + replacement + "</Fuellung>";
            QTest::newRow(qPrintable(QStringLiteral("suite, GB18030, U+FFFD after 80 KB of a line, offset %1")
                                         .arg(offset.size())))
                << "suite" << encoded(suiteRegistration(declaring("GB18030"), "Anna", "Adler", padding), "GB18030")
                << QStringLiteral("Anna") << QStringLiteral("Adler");
        }
        // Names written in forms the encoders here do not write: U+FFFD and
        // ASCII in UTF-7 base64 (the '-' that ends a run is no character,
        // and the run may end without it), and ISO-2022-JP switching twice
        // in a row or staying in two-byte characters over a line break (a
        // name's line break reads as a blank).
        const QByteArray esc = "\x1b";
        struct Written
        {
            const char *what;
            const char *codec;
            QByteArray first;
            QByteArray last;
            QString firstText;
            QString lastText;
        };
        const QList<Written> written = {
            {"U+FFFD in base64 ended by '-'", "UTF-7", "Anna+//0-", "Adler", QStringLiteral("Anna\ufffd"),
             QStringLiteral("Adler")},
            {"U+FFFD in base64 ended by '<'", "UTF-7", "Anna+//0", "Adler", QStringLiteral("Anna\ufffd"),
             QStringLiteral("Adler")},
            {"U+FFFD and ASCII in base64", "UTF-7", "Anna+//0-", "+AEEAZA-ler", QStringLiteral("Anna\ufffd"),
             QStringLiteral("Adler")},
            {"an escape sequence after an escape sequence", "ISO-2022-JP",
             esc + "$B$l" + esc + "(B" + esc + "$B&#" + esc + "(B", esc + "$B$l" + esc + "(B",
             QStringLiteral("\u308c\u0393"), QStringLiteral("\u308c")},
            {"three escape sequences in a row", "ISO-2022-JP",
             esc + "(B" + esc + "(J" + esc + "$@$l" + esc + "(B", "Adler", QStringLiteral("\u308c"),
             QStringLiteral("Adler")},
            {"two-byte characters over a line break", "ISO-2022-JP", "Anna", esc + "$B$l\n$l" + esc + "(B",
             QStringLiteral("Anna"), QStringLiteral("\u308c \u308c")},
            {"a tab between two-byte characters", "ISO-2022-JP", "Anna", esc + "$B0!\t0!" + esc + "(B",
             QStringLiteral("Anna"), QStringLiteral("\u4e9c \u4e9c")},
            {"two-byte characters over a line break", "ISO-2022-JP-2", "Anna", esc + "$B0!\n0!" + esc + "(B",
             QStringLiteral("Anna"), QStringLiteral("\u4e9c \u4e9c")},
            {"two-byte characters over a line break", "ISO-2022-JP-1", "Anna", esc + "$B0!\n0!" + esc + "(B",
             QStringLiteral("Anna"), QStringLiteral("\u4e9c \u4e9c")},
            {"JIS X 0212 over a line break and a tab", "ISO-2022-JP-1", esc + "$(D0!\t0!" + esc + "(B",
             esc + "$(D0!\n0!" + esc + "(B", QStringLiteral("\u4e02 \u4e02"), QStringLiteral("\u4e02 \u4e02")},
            {"GB 2312 over a line break", "ISO-2022-JP-2", "Anna", esc + "$A0!\n0!" + esc + "(B",
             QStringLiteral("Anna"), QStringLiteral("\u554a \u554a")},
            {"a Latin-1 designation kept over a line break", "ISO-2022-JP-2", esc + ".A" + esc + "NA\n" + esc + "NA",
             "Adler", QStringLiteral("\u00c1 \u00c1"), QStringLiteral("Adler")},
        };
        for (const Written &row : written) {
            QTest::newRow(qPrintable(QStringLiteral("suite, %1: %2").arg(row.codec, row.what)))
                << "suite" << suiteRegistration(declaring(row.codec), row.first, row.last) << row.firstText
                << row.lastText;
        }
        // The same where one of the reader's 64 KB pieces ends cut bytes
        // into the name: in and after a run of base64, between and in escape
        // sequences.
        const QList<QPair<Written, QList<int>>> cutNames = {
            {written.at(0), {5, 7, 8, 9}},
            {written.at(3), {6, 8, 9}},
            {written.at(9), {1, 2, 3, 4, 5, 6}},
            {written.at(11), {1, 2, 3, 4, 5}},
        };
        for (const auto &[row, cuts] : cutNames) {
            const QByteArray padding = "<Fuellung></Fuellung>";
            const int at =
                suiteRegistration(declaring(row.codec), row.first, row.last, padding).indexOf(row.first);
            for (const int cut : cuts) {
                QByteArray longer = padding;
                longer.insert(10, QByteArray(64 * 1024 - cut - at, 'x'));
                const QByteArray bytes = suiteRegistration(declaring(row.codec), row.first, row.last, longer);
                QCOMPARE(bytes.indexOf(row.first) + cut, 64 * 1024);
                QTest::newRow(
                    qPrintable(QStringLiteral("suite, %1: %2, a piece ending %3 bytes into the name")
                                   .arg(row.codec, row.what)
                                   .arg(cut)))
                    << "suite" << bytes << row.firstText << row.lastText;
            }
        }
        QTest::newRow("suite xqz, GB18030")
            << "suite"
            << qCompress(encoded(suiteRegistration(declaring("GB18030"), "\xe5\xa4\xaa\xe9\x83\x8e",
                                                   "\xe5\xb1\xb1\xe7\x94\xb0"),
                                 "GB18030"),
                         9)
            << QStringLiteral("\u592a\u90ce") << QStringLiteral("\u5c71\u7530");
        QTest::newRow("federation, Shift_JIS")
            << "federation"
            << encoded(federationRegistration(declaring("Shift_JIS"), "\xe5\xb1\xb1", "\xe7\x94\xb0"),
                       "Shift_JIS")
            << QStringLiteral("\u5c71") << QStringLiteral("\u7530");
        QTest::newRow("federation, UTF-16LE with byte-order mark")
            << "federation"
            << encoded(federationRegistration(declaring("UTF-16"), "J\xc3\xbcrgen", "M\xc3\xbcller"),
                       "UTF-16LE", "\xff\xfe")
            << juergen << mueller;
    }
    void declaredEncodingsRead()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, first);
        QFETCH(QString, last);
        ScriptedPrompter prompter;
        const bool compressed = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("xqz"));
        const QString path =
            write(compressed ? QStringLiteral("declared.xqz") : QStringLiteral("declared.xml"), bytes);
        const std::unique_ptr<MeldeImporter> reader = newReader(kind, path);
        QVERIFY2(reader->import(), qPrintable(reader->message));
        QCOMPARE(reader->athletes.size(), 1);
        QCOMPARE(reader->athletes.at(0).vorname, first);
        QCOMPARE(reader->athletes.at(0).nachname, last);
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join(" / ")));
    }

    // An element with more attributes than any element of a registration has
    // is refused before the document is parsed (Qt's stream reader takes time
    // growing with the square of one element's attributes); as many as the
    // limit are read, and '=' or '>' inside a value count for nothing.
    void manyAttributesRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // empty when the file is read
        const QByteArray utf8 = declaring("UTF-8");
        const QString refused = QStringLiteral("Die Datei wird nicht gelesen: ein Element der Datei hat mehr "
                                               "Attribute, als ein Element einer Meldung haben kann.");
        const QByteArray suite = suiteRegistration(utf8, "Anna", "Adler");
        const QByteArray federation = federationRegistration(utf8, "Anna", "Adler");
        QByteArray onRoot = suite;
        onRoot.replace("<Meldung>", "<Meldung" + attributes(100000) + ">");
        QTest::newRow("suite xml, 100,000 attributes on the root")
            << "suite" << "root.xml" << onRoot << refused;
        QTest::newRow("suite xqz, 100,000 attributes on the root")
            << "suite" << "root.xqz" << qCompress(onRoot, 9) << refused;
        QByteArray onFederationRoot = federation;
        onFederationRoot.replace("<Kunstradmeldung>", "<Kunstradmeldung" + attributes(100000) + ">");
        QTest::newRow("federation xml, 100,000 attributes on the root")
            << "federation" << "root-kuras.xml" << onFederationRoot << refused;
        QTest::newRow("suite xml, 100,000 attributes further in")
            << "suite" << "inner.xml"
            << suiteRegistration(utf8, "Anna", "Adler", "<Fuellung" + attributes(100000) + "/>") << refused;
        QTest::newRow("suite xml, one attribute past the limit")
            << "suite" << "past.xml"
            << suiteRegistration(utf8, "Anna", "Adler", "<Fuellung" + attributes(maxXmlAttributes + 1) + "/>")
            << refused;
        QTest::newRow("suite xml, as many attributes as the limit, values holding '=' and '>'")
            << "suite" << "limit.xml"
            << suiteRegistration(utf8, "Anna", "Adler",
                                 "<Fuellung" + attributes(maxXmlAttributes, "a='b'>c=d") + ">x=y</Fuellung>")
            << QString();
    }
    void manyAttributesRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        ScriptedPrompter prompter;
        const QString path = write(name, bytes);
        const std::unique_ptr<MeldeImporter> reader = newReader(kind, path);
        if (message.isEmpty()) {
            QVERIFY2(reader->import(), qPrintable(reader->message));
            QCOMPARE(reader->athletes.size(), 1);
        } else {
            QCOMPARE(reader->message, message);
            QVERIFY(!reader->import());
            QVERIFY(reader->athletes.isEmpty());
            QVERIFY(reader->starters.isEmpty());
        }
        QVERIFY(prompter.requests().isEmpty());
    }

    // An interactive import of a wrongly encoded file stores nothing.
    void wrongEncodingStoresNothing()
    {
        const QString dbPath = m_dir.filePath(QStringLiteral("melde.ldb"));
        const QString rulesPath = m_dir.filePath(QStringLiteral("rules.ldb"));
        QVERIFY(QFile::copy(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), rulesPath));
        QVERIFY(QFile::setPermissions(rulesPath, QFile::ReadOwner | QFile::WriteOwner));
        ReglementDB rules;
        QVERIFY(rules.open(rulesPath, true));
        ScriptedPrompter prompter;
        {
            // A database that already holds a registration.
            MeldeListeDB db;
            QVERIFY(db.open(dbPath, false));
            XmlImport reader(write(QStringLiteral("anna.xml"),
                                   suiteRegistration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Anna", "Adler")));
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
            QCOMPARE(db.starterCount(), 1);
        }
        const QStringList before = dumpDatabase(dbPath);
        QVERIFY(before.size() > 1);

        prompter.clear();
        {
            MeldeListeDB db;
            QVERIFY(db.open(dbPath, false));
            XmlImport reader(write(QStringLiteral("juergen.xml"),
                                   suiteRegistration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "J\xfcrgen",
                                                     "M\xfcller")));
            MeldeImportEngine engine;
            QVERIFY(!engine.importMeldung(&reader, &db, &rules, true, false, false));
            QCOMPARE(engine.errorText, QStringLiteral("Die Datei wird nicht gelesen: der Text in Zeile 5 ist nicht "
                                                      "gültig in der Kodierung UTF-8."));
            QVERIFY(engine.importedIds.isEmpty());
        }
        QVERIFY(prompter.requests().isEmpty());
        QCOMPARE(dumpDatabase(dbPath), before);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        TestEnv::prepare();
        QApplication app(argc, argv);
        return readInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    TestEnv::prepare();
    QApplication app(argc, argv);
    TstRegistrationLimits tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_registrationlimits.moc"
