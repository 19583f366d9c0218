#!/usr/bin/python3
"""Writes the fuzz targets' corpora into corpus/<target>/, or turns files
into the input form of a target.

usage: make_corpus.py [GROUP...]
       make_corpus.py parts FILE.xlsx...
       make_corpus.py inflate FILE.xqz...

With no argument every group is written (registrations, workbooks,
datagrams, relay): a few small valid inputs ("seed-*") and some of the
hostile inputs that once crashed, hung or ran into undefined behaviour (every
other name; the corpora keep more of them, made by hand or by the fuzzer, as
files). It replaces the files it writes and leaves others alone. Runs from
anywhere; the workbooks need python3 with openpyxl and xlwt.

The workbook targets take an XLSX package as the list of its parts
("*.parts", see packageinput.h), which they zip themselves: "parts" writes
FILE.parts beside each FILE.xlsx. The .xqz target takes the XML text, which
it compresses itself: "inflate" writes the text of each FILE.xqz beside it as
FILE.xml.
"""
import io, os, re, struct, sys, zipfile, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')


def put(target, name, data, limit=100 * 1024):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode('utf-8')
    assert len(data) < limit, (target, name, len(data))
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# ------------------------------------------------------------ registration XML

def suite_person(tag, n, club=None):
    text = ('<%s><Lizenznummer>%d</Lizenznummer><Nation>GER</Nation><Jahrgang>%d</Jahrgang>'
            '<Name>Anna Ber%d</Name><Vorname>Anna</Vorname><Nachname>Ber%d</Nachname>'
            '<Geschlecht>w</Geschlecht><Geb Tag="%d" Monat="%d"/>'
            % (tag, 10010000000 + n, 1990 + n % 12, n, n, 1 + n % 28, 1 + n % 12))
    if club:
        text += '<Verein>%s</Verein><Verband>BDR</Verband>' % club
    return text + '</%s>' % tag


def suite_starter(i, club, squad=False, judged=''):
    text = ('<Starter><Kopfdaten><Disziplin>%s</Disziplin><AK>E</AK><Geschlecht>w</Geschlecht>'
            '<WBName>Starter %d</WBName><Startnummer>%d</Startnummer>'
            % ('4er Kunstfahren Frauen' if squad else '1er Kunstfahren Frauen', i + 1, 101 + i))
    if club:
        text += '<Verein>%s</Verein><Verband>BDR</Verband>' % club
    text += ('<Bestleistung><Punkte>123,45</Punkte><Datum>14.03.2025</Datum><Ort>Halle</Ort></Bestleistung>')
    if squad:
        text += '<TeamName>Team %d</TeamName><TeamMail>team@example.org</TeamMail>' % i
        text += ''.join(suite_person('Sportler', 10 * i + k) for k in range(4))
        text += suite_person('Substitute', 10 * i + 4)
    else:
        text += suite_person('Sportler', 10 * i)
    text += '</Kopfdaten><Wertungsbogen>'
    for k, code in enumerate(('1001a', '1104n', '1181a', '1301n')):
        text += ('<Uebung><LaufendeNummer>%d</LaufendeNummer><Uebungsnummer>%s</Uebungsnummer></Uebung>'
                 % (k + 1, code))
    return text + '<Aufgestellt>12,30</Aufgestellt><Pruefsumme>0</Pruefsumme></Wertungsbogen>%s</Starter>' % judged


def suite_document(starters, logos=''):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<Meldung><Version>20030602</Version><Datum>01.02.2026</Datum>'
            '<Software><Programm>Lumo2008-Qt</Programm><Release>4.4.7.2</Release></Software>'
            '<Reglement>01.01.2026</Reglement><Wettkampf><Name>Pokal</Name><Ort>Halle</Ort><Ausrichter>RV'
            '</Ausrichter><Datum>14.03.2026</Datum></Wettkampf><Verantwortlich><Name>Kontakt, Karl</Name>'
            '<Strasse>Weg 1</Strasse><Ort>12345/Musterstadt</Ort><Telefon>0123</Telefon>'
            '<Email>karl@example.org</Email></Verantwortlich>%s<Startpositionen><Anzahl>%d</Anzahl>%s'
            '</Startpositionen></Meldung>\n' % (logos, len(starters), ''.join(starters)))


JUDGED = ('<Wertungsblatt><Wettkampf Name="Pokal" Datum="2026-03-14"/><Status>Abgeschlossen</Status>'
          '<Obmann Name="Otto Obmann"/><Wertung Kampfgericht="1"><Ansager Name="Ann"/><Schreiber Name="Sam"/>'
          '<Uebung LfdNr="2" X="1" W="2" S="3" O="4" P="50"/><VorStart X="1"/><NachEnde O="2"/>'
          '<Taktisch LfdNr="5" Anzahl="2" Pkt="1,50"/><Abzug Ausf="1,50" Schw="0,20"/></Wertung>'
          '</Wertungsblatt>')

# A 1x1 PNG, made here byte by byte.
def png():
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(b'\x00\xff\x00\x00')) + chunk(b'IEND', b''))


def federation_document(starters):
    return ('<?xml version="1.0"?><Kunstradmeldung><Hauptversion>18</Hauptversion><Wettbewerb>'
            '<Wettbewerbsname>Pokal</Wettbewerbsname><Wettbewerbsort>Halle</Wettbewerbsort><Veranstalter>RV'
            '</Veranstalter><Wettbewerbsdatum>2026-03-14</Wettbewerbsdatum></Wettbewerb><Verantwortlich>'
            '<VornameVerantwortlich>Karl</VornameVerantwortlich><NachnameVerantwortlich>Kontakt'
            '</NachnameVerantwortlich><EmailVerantwortlich>karl@example.org</EmailVerantwortlich></Verantwortlich>'
            '<VereinMeldung>RV Musterstadt</VereinMeldung>%s</Kunstradmeldung>' % ''.join(starters))


def federation_starter(i, athletes=1):
    people = ''.join('<Sportler><Vorname>Anna</Vorname><Nachname>Ber%d</Nachname><UCIId>100 123 4567%d</UCIId>'
                     '<Gebdat>2008-05-17</Gebdat><Geschlecht>weiblich</Geschlecht><Nation>GER</Nation></Sportler>'
                     % (10 * i + k, k) for k in range(athletes))
    return ('<Starter><Kopf><Disziplin>%s</Disziplin><Bestleistung><PunkteBestleistung>120,5'
            '</PunkteBestleistung><DatumBestleistung>14.03.2025</DatumBestleistung><OrtBestleistung>Halle'
            '</OrtBestleistung></Bestleistung><Startername>Sheet %d</Startername></Kopf>%s<Uebungen><Uebung>'
            '<Reihenfolge>1</Reihenfolge><Nr>1001a</Nr></Uebung><Uebung><Reihenfolge>2</Reihenfolge><Nr>1104n</Nr>'
            '</Uebung><Aufgestellt>12,30</Aufgestellt></Uebungen></Starter>'
            % ('1er Kunstfahren Frauen' if athletes == 1 else '2er Kunstfahren Offen', i, people))


def inflated(xqz):
    # The text of the compressed form: a 4-byte big-endian length, then a zlib
    # stream of the text.
    text = zlib.decompress(xqz[4:])
    assert struct.unpack('>I', xqz[:4])[0] == len(text), 'the length does not match the text'
    return text


def deep(root, depth):
    # Elements nested depth deep; no closing tags are needed to go that deep.
    return '<?xml version="1.0"?><%s>%s' % (root, '<a>' * depth)


def registrations():
    one = suite_document([suite_starter(0, 'RV Musterstadt')])
    many = suite_document([suite_starter(i, 'RV Verein %d' % (i % 3), squad=(i == 2),
                                         judged=JUDGED if i == 1 else '') for i in range(4)],
                          logos='<Logo Verein="RV Verein 0">%s</Logo>' % __import__('base64').b64encode(png()).decode())
    put('fuzz_suitexml', 'seed-one-starter.xml', one)
    put('fuzz_suitexml', 'seed-clubs-team-judged-logo.xml', many)
    put('fuzz_xqz', 'seed-one-starter.xml', one)
    put('fuzz_xqz', 'seed-clubs-team-judged-logo.xml', many)
    put('fuzz_federationxml', 'seed-one-starter.xml', federation_document([federation_starter(0)]))
    put('fuzz_federationxml', 'seed-pair-and-single.xml',
        federation_document([federation_starter(1, 2), federation_starter(2)]))
    # Hostile: nested 30,000 deep (the parser's stack), 90 KB as text.
    put('fuzz_suitexml', 'deep30000-suite.xml', deep('Meldung', 30000))
    # Hostile: 20,000 distinct clubs (a linear search per club).
    # Each starter carries only its club: the smallest file that has them,
    # some 800 KB.
    clubs = ''.join('<Starter><Verein>%d</Verein></Starter>' % i for i in range(20000))
    put('fuzz_xqz', 'clubs-20000.xml', suite_document([]).replace('</Startpositionen>', clubs + '</Startpositionen>'),
        limit=1024 * 1024)
    hidden_encoding_and_attributes()
    invalid_text()
    iso_2022_jp_extensions()


# An encoding name that Qt's converters know and the pre-scan of the readers
# did not (it read the bytes as UTF-8): in ISO-2022-JP the bytes ESC $ B switch
# to two-byte characters and ESC ( B back, so what lies between them is text
# to the parser and markup to a scan that reads the bytes as ASCII; "<!--"
# there opened a comment that hid the rest of the document from the scan.
HIDING_DECLARATION = b'<?xml version="1.0" encoding="ISO_2022,locale=ja,version=0"?>'
HIDING_BYTES = b'\x1b$B<!--\x1b(B'


def hidden_encoding_and_attributes():
    for target, root in (('fuzz_suitexml', b'Meldung'), ('fuzz_federationxml', b'Kunstradmeldung'),
                         ('fuzz_xqz', b'Meldung')):
        # Hostile: elements nested 1,000 deep behind the hiding bytes (past the
        # readers' depth limit; 30,000 overflowed the parser's stack).
        put(target, 'encoding-hidden-deep1000.xml',
            HIDING_DECLARATION + b'<' + root + b'>' + HIDING_BYTES + b'<a>' * 1000)
        # Hostile: an entity of 4,000 characters, used 200 times behind the
        # hiding bytes.
        put(target, 'encoding-hidden-entity.xml',
            HIDING_DECLARATION + b'<!DOCTYPE ' + root + b' [<!ENTITY e "' + b'x' * 4000 + b'">]><' + root
            + b'>' + HIDING_BYTES + b'&e;' * 200 + b'</' + root + b'>')
        # An encoding name that no converter knows.
        put(target, 'encoding-unknown-name.xml',
            b'<?xml version="1.0" encoding="X-TAVIX-NONE"?><' + root + b'><Version>1</Version></' + root + b'>')
        # Hostile: one element with 2,000 attributes (reading them took time
        # quadratic in their number).
        put(target, 'attributes-2000.xml',
            b'<?xml version="1.0"?><' + root + b'><Starter '
            + b' '.join(b'a%d=""' % i for i in range(2000)) + b'/></' + root + b'>')
        # Hostile: an entity declared under XML 1.1, which a check that read
        # only 1.0 declarations let through.
        put(target, 'entity-xml11.xml',
            b'<?xml version="1.1"?><!DOCTYPE ' + root + b' [<!ENTITY e "' + b'x' * 400 + b'">]><' + root
            + b'>' + b'&e;' * 50 + b'</' + root + b'>')
    # Hostile: an entity of nested elements whose value holds a control
    # character, used 200 times (a check that stopped at the character never
    # saw the declaration, and the parser ran out of stack).
    put('fuzz_suitexml', 'entity-control-char-nesting.xml',
        b'<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE Meldung [<!ENTITY e "' + b'<a>' * 400
        + b'\x01">]><Meldung>' + b'&e;' * 200 + b'</Meldung>')
    # Hostile: UTF-16LE without a byte-order mark whose first characters are
    # the bytes of "<!--" read as ASCII, then elements nested 1,000 deep.
    put('fuzz_suitexml', 'utf16le-unmarked-deep1000.xml',
        '<Meldung>\u213c\u2d2d'.encode('utf-16-le') + '<a>'.encode('utf-16-le') * 1000)


def invalid_text():
    # Text not valid in the encoding the file names or marks, which the
    # converters of these encodings replace unseen (a replacement character, a
    # control character, a lone surrogate, a dropped character): the readers
    # refuse each with its line. "QQ" in the first name is replaced by the bytes.
    cases = (('shift_jis', 'Shift_JIS', b'', b'\x80'), ('gb18030', 'GB18030', b'', b'\x81\x30'),
             ('big5', 'Big5', b'', b'\x80'), ('iso2022_jp', 'ISO-2022-JP', b'', b'\x1b$Z'),
             ('utf_7', 'UTF-7', b'', b'+2D0-'), ('utf_16_le', 'UTF-16LE', b'\xff\xfe', b'\x3d\xd8'),
             ('utf_32_le', 'UTF-32LE', b'\xff\xfe\0\0', b'\0\0\x11\0'))
    for python_name, name, bom, bad in cases:
        for target, text in (('fuzz_suitexml', suite_document([suite_starter(0, 'RV Musterstadt')])),
                             ('fuzz_federationxml', federation_document([federation_starter(0)]))):
            text = re.sub(r'^<\?xml version="1.0"( encoding="[^"]*")?', '<?xml version="1.0" encoding="%s"' % name,
                          text, count=1)
            text = text.replace('<Vorname>', '<Vorname>\u5c71QQ', 1)
            data = bom + text.encode(python_name)
            marker = 'QQ'.encode(python_name)
            assert data.count(marker) == 1, (name, target)
            put(target, 'invalid-text-%s.xml' % name.lower(), data.replace(marker, bad))
    # Shift_JIS cut inside a character at the end (the converter dropped it).
    put('fuzz_suitexml', 'cut-shift_jis.xml',
        suite_document([suite_starter(0, 'RV Musterstadt')]).replace('UTF-8', 'Shift_JIS').encode('shift_jis')
        + b'<!-- \x93')
    # Hostile: a processing instruction that names ISO-2022-JP before the
    # registration, then elements nested 30,000 deep behind bytes that are a
    # comment read as UTF-8: a parser that decoded the file itself took the
    # first encoding of any "<?xml" and ran out of stack.
    put('fuzz_suitexml', 'stylesheet-encoding-deep30000.xml',
        b'<?xml-stylesheet encoding="ISO-2022-JP"?>\n<Meldung>' + HIDING_BYTES + b'<a>' * 30000)


# The extensions of ISO-2022-JP, written with the escape sequences of each
# (Python's own encoders use neither single shifts nor the Korean and Chinese
# sets). -1: JIS X 0212 beside JIS X 0208. -2: the single shift (ESC N) into
# the upper half of ISO 8859-1 (ESC . A) and ISO 8859-7 (ESC . F), one set
# chosen before a line break and still in force after it, and the Korean
# (ESC $ ( C) and Chinese (ESC $ A) sets. The readers' tests read these seeds
# back: "Zoë" in the first name and the other names below come only from those
# sequences.
ISO_2022_JP_NAMES = {
    'ISO-2022-JP-1': {'first': b'Zo\x1b$(D+3\x1b(B', 'last': b'Ber\x1b$(D0!\x1b(B',
                      'sheet': b'\x1b$BP)\x1b$(D0!\x1b(B 1'},
    'ISO-2022-JP-2': {'first': b'Zo\x1b.A\x1bNk', 'last': b'B\x1bNkr',
                      'sheet': b'\x1b.F\x1bNA\x1bNk\x1bNv\x1bNa \x1b$(CGQ\x1b(B \x1b$ACG\x1b(B'},
}


def iso_2022_jp_extensions():
    for name, names in ISO_2022_JP_NAMES.items():
        suite = re.sub(r'encoding="UTF-8"', 'encoding="%s"' % name,
                       suite_document([suite_starter(0, 'RV Musterstadt')]), count=1).encode('ascii')
        federation = re.sub(r'^<\?xml version="1.0"', '<?xml version="1.0" encoding="%s"' % name,
                            federation_document([federation_starter(0)]), count=1).encode('ascii')
        for target, data, sheet in (('fuzz_suitexml', suite, b'<WBName>Starter 1</WBName>'),
                                    ('fuzz_federationxml', federation, b'<Startername>Sheet 0</Startername>')):
            assert data.count(b'<Vorname>Anna</Vorname><Nachname>Ber0</Nachname>') == 1 and data.count(sheet) == 1
            # A line break between the first and the last name.
            data = data.replace(b'<Vorname>Anna</Vorname><Nachname>Ber0</Nachname>',
                                b'<Vorname>' + names['first'] + b'</Vorname>\n<Nachname>' + names['last']
                                + b'</Nachname>')
            data = data.replace(sheet, sheet.replace(sheet[sheet.index(b'>') + 1:sheet.rindex(b'<')],
                                                     names['sheet']))
            put(target, 'seed-%s.xml' % name.lower(), data)


# ------------------------------------------------------------ workbooks

def workbook(sheets, xls=False):
    import datetime
    if xls:
        import xlwt
        wb = xlwt.Workbook(encoding='utf-8')
        date = xlwt.easyxf(num_format_str='dd.mm.yyyy')
        for name, cells in sheets:
            ws = wb.add_sheet(name)
            for (r, c), v in cells.items():
                if isinstance(v, datetime.date):
                    ws.write(r, c, v, date)
                elif isinstance(v, tuple):
                    ws.write(r, c, v[0], xlwt.easyxf(num_format_str=v[1]))
                else:
                    ws.write(r, c, v)
        out = io.BytesIO()
        wb.save(out)
        return out.getvalue()
    import openpyxl
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for name, cells in sheets:
        ws = wb.create_sheet(name)
        for (r, c), v in cells.items():
            if isinstance(v, tuple):
                ws.cell(row=r + 1, column=c + 1, value=v[0]).number_format = v[1]
            else:
                ws.cell(row=r + 1, column=c + 1, value=v)
    out = io.BytesIO()
    wb.save(out)
    return out.getvalue()


def registration_cells():
    import datetime
    cells = {(0, 0): 2021, (1, 6): 'Single Women Elite', (2, 6): 95.5, (3, 6): 'HKG',
             (4, 6): 'HK Artistic Cycling Club', (5, 6): 'Open 2026', (6, 6): datetime.datetime(2026, 3, 14),
             (7, 6): 'CAHK', (2, 0): '10012345678', (2, 2): 'CHAN Tai Man', (2, 4): datetime.datetime(2008, 5, 17),
             (8, 0): 'Seq. No.'}
    for i in range(1, 31):
        cells[(10 + i, 0)] = i
        cells[(10 + i, 1)] = '1001a' if i % 2 else '1104n'
    return cells


def unpacked(package):
    # The parts of a zip package, in its order, with their compression.
    with zipfile.ZipFile(io.BytesIO(package)) as z:
        return [(i.filename, z.read(i), i.compress_type == zipfile.ZIP_STORED) for i in z.infolist()]


def parts(package_or_parts):
    # The input of the workbook targets: each part as a header line
    # ("@@ name", "@@= name" for a stored part) and its bytes.
    items = unpacked(package_or_parts) if isinstance(package_or_parts, bytes) else package_or_parts
    out = []
    for item in items:
        name, data, stored = item if len(item) == 3 else (item[0], item[1], False)
        data = data.encode('utf-8') if isinstance(data, str) else data
        out.append((b'@@= ' if stored else b'@@ ') + name.encode('utf-8') + b'\n' + data)
    return b'\n'.join(out)


REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'


def program_form(package, drop_theme=True, rich=True):
    # openpyxl writes text cells as inline strings; spreadsheet programs keep
    # text in the shared-strings part and name it by index (t="s"). Moves the
    # text of every inline cell there, except text starting with "inline:";
    # adds a rich-text item with a phonetic run; gives each formula the result
    # a program stores with it: a number, or text with t="str" for a formula
    # whose text starts with CONCATENATE; drops the theme, which the readers
    # never open.
    items = [list(p) for p in unpacked(package)]
    strings = []

    def share(match):
        attrs, text = match.group(1), match.group(2)
        if text.startswith('inline:'):
            return match.group(0)
        if text not in strings:
            strings.append(text)
        return '<c%s t="s"><v>%d</v></c>' % (attrs, strings.index(text))

    def cached(match):
        attrs, formula = match.group(1), match.group(2)
        if formula.startswith('CONCATENATE'):
            return '<c%s t="str"><f>%s</f><v>Anna Adler</v></c>' % (attrs, formula)
        if formula.startswith('NA('):
            return '<c%s t="e"><f>%s</f><v>#N/A</v></c>' % (attrs, formula)
        if formula.startswith('NOW'):
            return '<c%s><f>%s</f></c>' % (attrs, formula) # no stored result
        return '<c%s><f>%s</f><v>84</v></c>' % (attrs, formula)

    for item in items:
        if item[0].startswith('xl/worksheets/'):
            text = item[1].decode('utf-8')
            text = re.sub(r'<c([^>]*?) t="inlineStr"><is><t(?: xml:space="preserve")?>(.*?)</t></is></c>', share, text)
            text = re.sub(r'<c([^>]*?)><f>(.*?)</f><v\s*/?>(?:</v>)?</c>', cached, text)
            item[1] = text.encode('utf-8')
    if rich:
        rich_item = ('<si><r><rPr><b/><sz val="11"/></rPr><t>Kunst</t></r><r><t xml:space="preserve">rad '
                     '</t></r><rPh sb="0" eb="2"><t>KUNSTRAD</t></rPh><phoneticPr fontId="1"/></si>')
    sst = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="http://schemas.openxmlformats.org/'
           'spreadsheetml/2006/main" count="%d" uniqueCount="%d">' % (len(strings) + rich, len(strings) + rich)
           + ''.join('<si><t%s>%s</t></si>' % (' xml:space="preserve"' if t != t.strip() else '', t)
                     for t in strings) + (rich_item if rich else '') + '</sst>')
    out = []
    for name, data, stored in items:
        text = data.decode('utf-8')
        if drop_theme and name == 'xl/theme/theme1.xml':
            continue
        if name.startswith('docProps/'):
            # The same bytes on every run, and no maker's name.
            text = re.sub(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ', '2026-01-01T00:00:00Z', text)
            text = re.sub(r'<Application>[^<]*</Application>', '<Application>Tavix</Application>', text)
            text = re.sub(r'(<dc:creator[^>]*>)[^<]*', r'\1Tavix', text)
        if name == 'xl/_rels/workbook.xml.rels':
            if drop_theme:
                text = re.sub(r'<Relationship [^>]*theme1.xml"[^>]*/>', '', text)
            text = text.replace('</Relationships>', '<Relationship Type="%ssharedStrings" Target="sharedStrings.xml" '
                                'Id="rIdS"/></Relationships>' % REL)
        if name == '[Content_Types].xml':
            if drop_theme:
                text = re.sub(r'<Override PartName="/xl/theme/theme1.xml"[^>]*/>', '', text)
            text = text.replace('</Types>', '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                                'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
        out.append((name, text.encode('utf-8'), stored))
        if name == 'xl/workbook.xml':
            out.append(('xl/sharedStrings.xml', sst.encode('utf-8'), False))
    return out


def program_workbook():
    # Three sheets as a spreadsheet program writes them: shared strings (one
    # of them rich text with a phonetic run), inline text, numbers, booleans,
    # errors, formulas with a stored number, text or error and without a
    # result, dates and times with built-in and own date formats, an empty
    # styled cell; the second sheet active.
    import datetime, openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Meldung'
    rows = [('Name', 'Anna Adler', ' führend', 'inline:Zelle'),
            ('Zahl', 42, 1.5, -0.25e-3),
            ('Formel', '=B2*2', '=CONCATENATE("Anna"," ","Adler")', '=NA()'),
            ('Ohne Ergebnis', '=NOW()', True, False),
            ('Fehler', '#DIV/0!', '#N/A', '#VALUE!')]
    for r, row in enumerate(rows, 1):
        for c, v in enumerate(row, 1):
            ws.cell(row=r, column=c, value=v)
    dates = [(datetime.datetime(2026, 3, 14, 9, 30), 'dd.mm.yyyy hh:mm'), (datetime.date(2008, 5, 17), 'dd.mm.yyyy'),
             (datetime.date(1900, 1, 1), 'yyyy-mm-dd'), (datetime.time(12, 45), 'h:mm'),
             (datetime.date(2026, 1, 31), 'mm-dd-yy'), (45000.75, '[$-F800]dddd, mmmm dd, yyyy'),
             (0.5, '[h]:mm:ss'), (36526, 'General'), (0.25, '0.00%')]
    for c, (v, fmt) in enumerate(dates, 1):
        cell = ws.cell(row=6, column=c, value=v)
        cell.number_format = fmt
    ws.cell(row=7, column=2).number_format = 'dd.mm.yyyy'
    second = wb.create_sheet('Zweite')
    second['A1'] = 'x'
    second['D5'] = 3.25
    second['C3'] = 'Anna Adler'
    wb.active = 1
    figure = wb.create_sheet('Figure')
    figure['A1'] = 'codes'
    figure['A2'] = '1001a'
    out = io.BytesIO()
    wb.save(out)
    return out.getvalue()


def iso_date_workbook():
    # Dates written as ISO text (t="d") in a workbook counted from 1904.
    import datetime, openpyxl
    wb = openpyxl.Workbook()
    wb.iso_dates = True
    ws = wb.active
    ws['A1'] = datetime.datetime(2026, 3, 14, 9, 30, 15)
    ws['A2'] = datetime.date(2008, 5, 17)
    ws['A3'] = datetime.time(12, 45)
    ws['A4'] = 'Datum'
    ws['B1'] = 1.5
    ws['B1'].number_format = 'dd.mm.yyyy'
    out = io.BytesIO()
    wb.save(out)
    items = program_form(out.getvalue(), rich=False)
    return [(n, d.replace(b'<workbookPr/>', b'<workbookPr date1904="1"/>') if n == 'xl/workbook.xml' else d, s)
            for n, d, s in items]


def hostile_parts(package):
    # Small variants of the workbooks that once took seconds or gigabytes.
    base = program_form(package, rich=False)
    named = {n: d for n, d, _ in base}

    def with_part(name, data):
        return [(n, data if n == name else d, s) for n, d, s in base]

    def sheet(cells):
        return ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                '<sheetData>%s</sheetData></worksheet>' % cells).encode()
    worksheet = 'xl/worksheets/sheet1.xml'
    out = {}
    # A worksheet and a shared-strings part nested 3,000 deep, never closed.
    out['xlsx-worksheet-deep3000'] = with_part(worksheet, sheet('<row r="1">' + '<x>' * 3000)[:-len(b'</row></sheetData></worksheet>')])
    out['xlsx-shared-strings-deep3000'] = with_part(
        'xl/sharedStrings.xml', b'<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
        b'2006/main"><si>' + b'<r>' * 3000)
    # 500 sheet entries naming one worksheet part.
    workbook = named['xl/workbook.xml'].decode().replace('<workbook ', '<workbook xmlns:r="%s" ' % REL[:-1], 1)
    entries = ''.join('<sheet name="S%d" sheetId="%d" r:id="rId1"/>' % (i, i + 4) for i in range(500))
    out['xlsx-sheets500-one-part'] = with_part('xl/workbook.xml', workbook.replace('</sheets>', entries + '</sheets>').encode())
    # The shared-strings part named by 200 relationships.
    rels = named['xl/_rels/workbook.xml.rels'].decode()
    more = ''.join('<Relationship Type="%ssharedStrings" Target="sharedStrings.xml" Id="rIdS%d"/>' % (REL, i)
                   for i in range(200))
    out['xlsx-shared-strings-200-relationships'] = with_part(
        'xl/_rels/workbook.xml.rels', rels.replace('</Relationships>', more + '</Relationships>').encode())
    # 1,500 cells of one row without references.
    out['xlsx-cells1500'] = with_part(worksheet, sheet('<row>' + '<c><v>1</v></c>' * 1500 + '</row>'))
    # What the readers refuse: a document type or an entity in each kind of
    # part, and a cell reference that names no cell.
    doctype = b'<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e "text">]>'
    out['xlsx-worksheet-entity'] = with_part(
        worksheet, sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>&amp;e;</t></is></c><c r="B1" t="str"><v>'
                         '&e;</v></c></row>').replace(b'<?xml version="1.0"?>', doctype))
    out['xlsx-shared-strings-entity'] = with_part(
        'xl/sharedStrings.xml', doctype + b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        b'<si><t>a</t></si><si><r><t>&e;</t></r></si></sst>')
    out['xlsx-styles-doctype'] = with_part('xl/styles.xml', doctype + named['xl/styles.xml'])
    out['xlsx-relationships-doctype'] = with_part('xl/_rels/workbook.xml.rels',
                                                  doctype + named['xl/_rels/workbook.xml.rels'])
    out['xlsx-bad-cell-reference'] = with_part(worksheet, sheet('<row r="1"><c r="1A"><v>1</v></c></row>'))
    # A package without its worksheet, without sheets, and one whose root
    # relationships name no workbook.
    out['xlsx-missing-worksheet'] = [item for item in base if item[0] != worksheet]
    out['xlsx-no-sheets'] = with_part('xl/workbook.xml', re.sub(rb'<sheets>.*</sheets>', b'<sheets/>',
                                                                named['xl/workbook.xml']))
    out['xlsx-no-workbook-relationship'] = with_part('_rels/.rels', named['_rels/.rels'].replace(
        b'/officeDocument"', b'/other"'))
    # A cell with 2,000 attributes.
    out['xlsx-cell-attributes2000'] = with_part(
        worksheet, sheet('<row r="1"><c r="A1" %s><v>1</v></c></row>' % ' '.join('a%d=""' % i for i in range(2000))))
    # A number format of 20,000 '[' that no ']' closes, used by the first
    # cell format.
    out['xlsx-format-brackets20000'] = with_part(
        'xl/styles.xml', b'<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
        b'2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="' + b'[' * 20000 +
        b'"/></numFmts><cellXfs count="1"><xf numFmtId="164"/></cellXfs></styleSheet>')
    # Elements 62 deep declaring 30 namespace prefixes each, around 8,000
    # empty elements.
    declarations = ''.join(' xmlns:p%d="u"' % i for i in range(30))
    out['xlsx-namespace-declarations'] = with_part(worksheet, sheet(
        '<row r="1"><c r="A1"><v>1</v></c></row>' + ('<a%s>' % declarations) * 62 + '<b/>' * 8000 + '</a>' * 62))
    # Rows numbered with the lowest 64-bit number, their cells with and
    # without a reference.
    out['xlsx-row-min64'] = with_part(worksheet, sheet(
        '<row r="-9223372036854775808"><c r="B2"><v>7</v></c></row><row r="-9223372036854775808"><c><v>7</v></c></row>'))
    # Markup of other namespaces beside the spreadsheet's (a foreign cell, a
    # foreign value after a cell's, rows under a prefix rebound to a foreign
    # namespace and in a foreign default one, a foreign run of a string), a
    # sheet entry with ids of no and of a foreign namespace, and a cell
    # reference of a letter outside ASCII.
    out['xlsx-foreign-namespaces'] = with_part(worksheet, sheet(
        '<row r="1"><c r="A1"><v>1</v><o:v xmlns:o="urn:foreign">98</o:v></c>'
        '<o:c xmlns:o="urn:foreign" r="B1"><o:v>99</o:v></o:c></row>'
        '<x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="2"><x:c r="A2"><x:v>2</x:v>'
        '</x:c><x:c xmlns:x="urn:foreign" r="B2"><x:v>99</x:v></x:c></x:row>'
        '<row xmlns="urn:foreign" r="3"><c r="A3"><v>5</v></c></row>'
        '<row r="4"><c r="A4" t="inlineStr"><is><t>An</t><o:t xmlns:o="urn:foreign">EVIL</o:t></is></c></row>'))
    out['xlsx-foreign-sheet-ids'] = with_part('xl/workbook.xml', workbook.replace(
        ' r:id="', ' xmlns:o="urn:foreign" o:id="rId9" id="rId8" r:id="').encode())
    out['xlsx-non-ascii-reference'] = with_part(worksheet, sheet('<row r="1"><c r="\u0131\u0031"><v>1</v></c></row>'))
    return out


def directory_entry_twice(xls):
    """The compound file with the root entry's left sibling pointing at its
    child, the workbook stream: the directory tree reaches that entry twice,
    first with no parent. libgsf then keeps it apart from the tree and never
    frees it (tools/sanitizers/lsan.supp), and the workbook has no stream."""
    shift = struct.unpack_from('<H', xls, 0x1e)[0]
    root = 512 + (struct.unpack_from('<I', xls, 0x30)[0] << shift)
    child = struct.unpack_from('<I', xls, root + 0x4c)[0]
    out = bytearray(xls)
    struct.pack_into('<I', out, root + 0x44, child)
    return bytes(out)


def workbooks():
    import datetime
    plain = [('Meldung', {(0, 0): 'Text ä', (0, 1): datetime.datetime(2001, 5, 5), (1, 0): 42, (1, 1): 1.5,
                          (2, 0): (36526.5, 'dd.mm.yyyy hh:mm'), (2, 1): (0.5, 'h:mm'), (2, 2): (2001, 'General'),
                          (3, 0): True}),
             ('Zweite', {(0, 0): 'x', (4, 3): 3.25})]
    put('fuzz_xls', 'seed-two-sheets.xls', workbook(plain, xls=True))
    put('fuzz_xls', 'xls-directory-entry-twice.xls', directory_entry_twice(workbook(plain, xls=True)))
    # Number formats of '[' that no ']' closes, as long as one record holds.
    brackets = [('Formate', {(0, i): (7, '[' * (8000 - i)) for i in range(3)})]
    put('fuzz_xls', 'xls-format-brackets8000.xls', workbook(brackets, xls=True))
    # A zip package as it is: the target reads it without zipping.
    put('fuzz_xlsx', 'seed-two-sheets.xlsx', workbook(plain))
    put('fuzz_xlsx', 'seed-two-sheets.parts', parts(program_form(workbook(plain), rich=False)))
    put('fuzz_xlsx', 'seed-program-form.parts', parts(program_form(program_workbook())))
    put('fuzz_xlsx', 'seed-iso-dates-1904.parts', parts(iso_date_workbook()))
    # The same workbook with some parts stored, not deflated.
    put('fuzz_xlsx', 'seed-program-form-stored.parts',
        parts([(n, d, n.endswith('.rels') or n == 'xl/sharedStrings.xml') for n, d, _ in program_form(program_workbook())]))
    for name, items in hostile_parts(workbook(plain)).items():
        put('fuzz_xlsx', name + '.parts', parts(items))
    registration = [('Sheet 1', registration_cells()), ('Figure', {(0, 0): 'codes'})]
    put('fuzz_cahkworkbook', 'seed-registration.xls', workbook(registration, xls=True))
    put('fuzz_cahkworkbook', 'seed-registration.xlsx', workbook(registration))
    put('fuzz_cahkworkbook', 'seed-registration.parts', parts(program_form(workbook(registration))))
    hostile = hostile_parts(workbook(registration))
    for name in ('xlsx-worksheet-deep3000', 'xlsx-cell-attributes2000', 'xlsx-format-brackets20000',
                 'xlsx-namespace-declarations', 'xlsx-row-min64'):
        put('fuzz_cahkworkbook', name + '.parts', parts(hostile[name]))
    put('fuzz_cahkworkbook', 'xls-format-brackets8000.xls', workbook(brackets, xls=True))


# ------------------------------------------------------------ station network

def header(kind, payload, src=0x31, src_sub=0, dst=0x41, dst_sub=0, seq=0, host=b'office'):
    h = struct.pack('>IIHBBBBBB', 0, seq, len(payload), 12, src, src_sub, dst, dst_sub, kind)
    h += host + b'\x00' * (60 - len(host)) + struct.pack('>HH', 0, 1)
    assert len(h) == 80
    return h + payload


def record(datagram, flags=0):
    return struct.pack('>BH', flags, len(datagram)) + datagram


def message(group, sub, body=b''):
    return struct.pack('BBxx', group, sub) + body


def next_starter(number, category_key, points=0, name=b'Anna Adler', category=b'1er Frauen'):
    body = struct.pack('>HBBii', number, 0, 1, points, 0) + name.ljust(32, b'\0') + b'RV Musterstadt'.ljust(32, b'\0')
    body += category.ljust(52, b'\0') + b'\0' * 8 + struct.pack('>i', category_key) + b'BDR'.ljust(32, b'\0') + b'GER\0'
    assert len(body) == 176
    return message(2, 1, body)


def running(number, state, points):
    return message(2, 2, struct.pack('>HBBii', number, state, 0, points, 0) + b'Anna Adler'.ljust(32, b'\0'))


def training(sender_time, area=1, entries=1):
    body = struct.pack('>IIIIII', 1767225600, 1767229200, 300, sender_time, 0, area)
    for i in range(entries):
        body += struct.pack('>I', 1767225600 + 300 * i) + ('Anna %d' % i).encode().ljust(60, b'\0')
    return message(2, 9, body)


def factors(pairs):
    return message(2, 10, b''.join(struct.pack('>HH', k, f) for k, f in pairs))


def datagrams():
    DATA, PING = 4, 0
    put('fuzz_datagram', 'seed-clock.bin',
        record(header(DATA, message(1, 1, struct.pack('>H', 42)))) + record(header(DATA, message(1, 2)))
        + record(header(DATA, message(1, 4, b'\x01'))) + record(header(DATA, message(1, 3))))
    put('fuzz_datagram', 'seed-starter-result-list.bin',
        record(header(PING, struct.pack('<II', 1767225600, 0) + b'office'.ljust(60, b'\0')))
        + record(header(DATA, next_starter(101, 0x0101)))
        + record(header(DATA, running(101, 1, 12345))) + record(header(DATA, running(101, 4, 15050)))
        + record(header(DATA, message(2, 3, b'\x01'))) + record(header(DATA, message(2, 4, b'\x02')))
        + record(header(DATA, message(2, 5, struct.pack('>HBxi', 101, 1, 15050) + struct.pack('>HBxi', 102, 255, -99999))))
        + record(header(DATA, factors([(0x0101, 1100)]))))
    put('fuzz_datagram', 'seed-training-pause-record.bin',
        record(header(DATA, training(1767225600, 2, 3))) + record(header(DATA, message(2, 8, b'\x01')))
        + record(header(DATA, message(2, 11, struct.pack('>H', 101) + b'Rekord'.ljust(62, b'\0'))))
        + record(header(DATA, message(2, 6, struct.pack('>HH', 101, 102)))))
    sheet = (b'RV Musterstadt'.ljust(32, b'\0') + b'Sheet'.ljust(32, b'\0')
             + (struct.pack('>HBB', (8 << 9) | (4 << 5) | 17, 2, 0) + b'Anna'.ljust(32, b'\0')
                + b'Adler'.ljust(32, b'\0')) + b'\0' * (68 * 5) + bytes([2, 1, 7, 0]) + b'BDR'.ljust(32, b'\0')
             + b'GER\0' + struct.pack('>HH', 150, 2025) + b'1001a'.ljust(8, b'\0') + b'1104n'.ljust(8, b'\0')
             + b'\0' * (28 * 8))
    assert len(sheet) == 756, len(sheet)
    put('fuzz_datagram', 'seed-sheet-and-text.bin',
        record(header(DATA, message(4, 3, sheet))) + record(header(DATA, message(4, 4, struct.pack('>H', 2))))
        + record(header(DATA, message(5, 3, bytes([10, 11, 12, 2]) + b'Hallo\0'))))
    put('fuzz_datagram', 'seed-bad-checksum-short-oldversion.bin',
        record(header(DATA, message(1, 2)), flags=1) + record(b'\x00' * 20)
        + record(header(DATA, message(1, 2))[:10] + b'\x0b' + header(DATA, message(1, 2))[11:], flags=8))
    # Hostile: a training plan whose sender time is 0x80000000 or more, and
    # ten and more plans whose clock offsets add up past 2^31.
    plan = lambda t: message(2, 9, struct.pack('>IIIIII', 0, 0, 600, t, 0, 1))
    put('fuzz_datagram', 'training-sender-0x80000000.bin', record(header(DATA, plan(0x80000000))))
    put('fuzz_datagram', 'training-sender-0xffffffff.bin', record(header(DATA, plan(0xFFFFFFFF))))
    put('fuzz_datagram', 'training-offsets-summed-12.bin',
        b''.join(record(header(DATA, training(1767225600 + 300000000))) for _ in range(12)))
    # Hostile: a factor of 65.535 for category 1 and points of 0x7FFFFFFF of a
    # starter of that category, running and in a result list.
    factor = message(2, 10, struct.pack('>HH', 1, 65535))
    put('fuzz_datagram', 'factor-65535-running-int-max.bin',
        record(header(DATA, next_starter(101, 1))) + record(header(DATA, factor))
        + record(header(DATA, running(101, 4, 0x7FFFFFFF))))
    put('fuzz_datagram', 'factor-65535-result-list-int-max.bin',
        record(header(DATA, next_starter(101, 1))) + record(header(DATA, factor))
        + record(header(DATA, message(2, 5, struct.pack('>HBxi', 101, 1, 0x7FFFFFFF)))))
    every_message()


# Station addresses (type << 4 | area) of the senders.
CHIEF, JURY, OFFICE, TIMEKEEPER = 0x11, 0x21, 0x30, 0x81


def text_field(text, size):
    return text.encode('utf-8')[:size - 1].ljust(size, b'\0')


def full_judgement(number, state=1):
    # One jury's judgement of a sheet: deductions, start number, state, nine
    # tactical entries and the marks of 32 exercises.
    body = struct.pack('>iiHbx', 150, 220, number, state)
    body += b''.join(struct.pack('>IBBxx', 50 * k, k + 1, 1) for k in range(9))
    body += b''.join(bytes([k % 2, 0, k % 3, 0, 10 * (k % 4)]) for k in range(32))
    assert len(body) == 244
    return body


def jury_names(announcer, writer, chief):
    return text_field(announcer, 32) + text_field(writer, 32) + text_field(chief, 32)


def whole_sheet(number, judgements):
    body = struct.pack('>Hbb4x', number, 1, 7) + text_field('Anna Adler', 32)
    body += b''.join(text_field(code, 8) for code in ['1001a', '1104n'] + [''] * 28)
    return message(5, 1, body + b''.join(full_judgement(number) for _ in range(judgements)))


def every_message():
    # One input per message that the decoder knows, each from the station
    # that sends it, and the transport's own packet types: every handler of
    # the decoder starts from a valid datagram.
    DATA, PING, PONG, SHUTDOWN, ACK, STATISTIC = 4, 0, 1, 2, 3, 5

    def one(name, payload, src=CHIEF, src_sub=0, kind=DATA, flags=0):
        put('fuzz_datagram', 'seed-%s.bin' % name, record(header(kind, payload, src=src, src_sub=src_sub), flags))

    one('1-1-clock-start', message(1, 1, struct.pack('>H', 90)), src=TIMEKEEPER)
    one('1-2-clock-stop', message(1, 2), src=TIMEKEEPER)
    one('1-3-clock-reset', message(1, 3), src=TIMEKEEPER)
    one('1-4-clock-countdown', message(1, 4, b'\x01'), src=TIMEKEEPER)
    one('2-1-next-starter', next_starter(101, 0x0101, 0, b'Anna Adler', b'1er Kunstfahren Frauen'))
    one('2-2-running-result', running(101, 2, 12345))
    one('2-3-traffic-light', message(2, 3, b'\x01'))
    one('2-4-place', message(2, 4, b'\x03'))
    one('2-5-result-list', message(2, 5, struct.pack('>HBxi', 101, 1, 15050) + struct.pack('>HBxi', 102, 2, 14000)
                                   + struct.pack('>HBxi', 103, 255, 9000)))
    one('2-6-starter-request', message(2, 6, struct.pack('>HHH', 101, 102, 103)), src=0x51)
    one('2-7-requested-starter', message(2, 7, next_starter(102, 0x0101)[4:]))
    one('2-8-pause', message(2, 8, b'\x01'))
    one('2-9-training-plan', training(1767225600, 1, 4), src=0x71)
    one('2-10-factors', factors([(0x0101, 1000), (0x0202, 1250)]))
    one('2-11-record', message(2, 11, struct.pack('>H', 101) + text_field('Neuer Rekord', 62)))
    one('2-12-award-ceremony', message(2, 12, struct.pack('>HH', 0x0101, 3)))
    # The older, shorter starter and a record of the wrong size.
    one('2-1-next-starter-older-form', next_starter(103, 0x0101)[:124])
    one('2-11-record-bad-size', message(2, 11, struct.pack('>H', 101) + text_field('Rekord', 40)))
    one('3-1-request-judgement', message(3, 1, struct.pack('>H', 101)), src=JURY, src_sub=1)
    one('3-2-request-competition', message(3, 2), src=JURY, src_sub=1)
    one('3-3-request-result-list', message(3, 3), src=0x51)
    one('3-4-quali-list', message(3, 4, struct.pack('>HHHH', 0x0101, 12000, 0x0202, 9050)))
    one('3-5-ready', message(3, 5), src=JURY, src_sub=2)
    one('4-1-competition', message(4, 1, struct.pack('>BBH', 14, 3, 2026) + text_field('Halle', 32)
                                    + text_field('RV Musterstadt', 32) + text_field('Pokal', 32) + b'\x01\x00'))
    one('4-2-judges', message(4, 2, jury_names('Ann', 'Sam', 'Otto Obmann')))
    sheet = (text_field('RV Musterstadt', 32) + text_field('Sheet', 32)
             + struct.pack('>HBB', (8 << 9) | (4 << 5) | 17, 2, 0) + text_field('Anna', 32) + text_field('Adler', 32)
             + b'\0' * (68 * 5) + bytes([2, 1, 7, 0]) + text_field('BDR', 32) + b'GER\0' + struct.pack('>HH', 101, 2026)
             + b''.join(text_field(code, 8) for code in ['1001a', '1104n'] + [''] * 28))
    one('4-3-score-sheet', message(4, 3, sheet))
    one('4-4-current-exercise', message(4, 4, struct.pack('>H', 3)))
    one('4-5-release-sheet', message(4, 5))
    one('4-6-close-sheet', message(4, 6))
    one('4-7-exercise-marks', message(4, 7, struct.pack('>iiiHBBB3x', 20, 50, 0, 101, 2, 1, 0) + bytes([1, 0, 1, 0, 10])
                                       + b'\0' * 3), src=JURY, src_sub=1)
    one('4-8-full-judgement', message(4, 8, full_judgement(101)), src=JURY, src_sub=2)
    one('4-9-starter-response', message(4, 9, struct.pack('>iHBB', 123456, 101, 1, 7) + text_field('schon gewertet', 256)),
        src=JURY, src_sub=3)
    one('4-10-status-request', message(4, 10))
    one('5-1-whole-sheet-one-jury', whole_sheet(101, 1))
    one('5-1-whole-sheet-three-juries', whole_sheet(101, 3))
    # The sheet's size check: 284 bytes and 244 per jury, at most three.
    one('5-1-whole-sheet-bad-size', whole_sheet(101, 1) + b'\0' * 10)
    one('5-2-all-judges', message(5, 2, jury_names('Ann', 'Sam', 'Otto') + jury_names('Bea', 'Tom', 'Otto')
                                  + jury_names('Cem', 'Uli', 'Otto')), src=OFFICE)
    one('5-3-text', message(5, 3, bytes([10, 11, 12, 2]) + 'Grüße'.encode('utf-8') + b'\0'), src=OFFICE)
    put('fuzz_datagram', 'seed-unknown-messages.bin',
        b''.join(record(header(DATA, message(g, sub))) for g, sub in ((1, 9), (2, 99), (3, 9), (4, 99), (5, 9), (9, 1)))
        + record(header(DATA, b'\x02')))
    # The transport's packets: PING, the answer PONG, an ACK, the statistic
    # of a station and its SHUTDOWN, and a type it does not know.
    ping = struct.pack('<II', 1767225600, 0) + text_field('office', 60)
    statistic = b''.join(struct.pack('>III9H', 0x31000000 + k, 100, 50, 20, 10, 5, 1, 0, 0, 7, 0, 3)
                         for k in range(2))
    # A station that starts again: known by its judgement, then its PING, the
    # same PING once more (changes nothing), its next datagram, and a PING of
    # a new start; each new start is reported as a restart.
    ping_of = lambda seconds: struct.pack('<II', seconds, 0) + text_field('jury', 60)
    put('fuzz_datagram', 'seed-restart-ping.bin',
        record(header(DATA, message(3, 5), src=JURY, src_sub=1, host=b'jury'))
        + record(header(PING, ping_of(1767225600), src=JURY, src_sub=1, host=b'jury'))
        + record(header(PING, ping_of(1767225600), src=JURY, src_sub=1, host=b'jury'))
        + record(header(DATA, message(3, 5), src=JURY, src_sub=1, host=b'jury'))
        + record(header(PING, ping_of(1767225660), src=JURY, src_sub=1, host=b'jury'))
        + record(header(DATA, message(3, 5), src=JURY, src_sub=1, host=b'jury')))
    put('fuzz_datagram', 'seed-transport-packets.bin',
        record(header(PING, ping, src=OFFICE)) + record(header(PONG, ping + struct.pack('<I', 0x0100007F), src=OFFICE))
        + record(header(DATA, message(1, 2), src=OFFICE)) + record(header(ACK, b'', src=OFFICE))
        + record(header(STATISTIC, statistic, src=OFFICE)) + record(header(SHUTDOWN, b'', src=OFFICE))
        + record(header(9, b'', src=OFFICE)))


# ------------------------------------------------------------ relay records

def relay():
    def rec(port, payload):
        return struct.pack('<HH', len(payload) + 2, port) + payload
    dgram = header(4, message(1, 2))
    put('fuzz_relayframing', 'seed-two-records.bin', rec(20593, dgram) + rec(20594, b'hello'))
    put('fuzz_relayframing', 'seed-record-other-port-then-split.bin',
        rec(22, b'ssh') + rec(20593, dgram)[:50])
    put('fuzz_relayframing', 'seed-empty-and-max.bin', rec(20597, b'') + rec(20593, b'\xab' * 2048))
    put('fuzz_relayframing', 'seed-size-too-large.bin', struct.pack('<HH', 2051, 20593) + b'x' * 100)


GROUPS = ['registrations', 'workbooks', 'datagrams', 'relay']
CONVERSIONS = {'parts': ('.parts', parts), 'inflate': ('.xml', inflated)}


def main(args):
    if args[:1] in (['-h'], ['--help']):
        print(__doc__.strip())
        return 0
    if args[:1] and args[0] in CONVERSIONS:
        suffix, convert = CONVERSIONS[args[0]]
        if len(args) < 2:
            print('make_corpus.py %s: name the files to convert' % args[0], file=sys.stderr)
            return 2
        for path in args[1:]:
            try:
                with open(path, 'rb') as f:
                    converted = convert(f.read())
            except (OSError, ValueError, zlib.error, zipfile.BadZipFile, AssertionError) as e:
                print('make_corpus.py %s: %s: %s' % (args[0], path, e), file=sys.stderr)
                return 1
            with open(os.path.splitext(path)[0] + suffix, 'wb') as f:
                f.write(converted)
        return 0
    unknown = [name for name in args if name not in GROUPS]
    if unknown:
        print('make_corpus.py: no group %s (groups: %s; --help tells more)' % (', '.join(unknown), ', '.join(GROUPS)),
              file=sys.stderr)
        return 2
    for name in args or GROUPS:
        globals()[name]()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
