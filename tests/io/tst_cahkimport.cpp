/*
 * Feeds workbooks built at run time to the registration importer and checks what it reads, which
 * message it leaves and what reaches a registration database. A test fills a JSON object keyed by
 * cell address, workbook() writes the sheets as XLSX or XLS into a temporary folder, and a
 * CahkImport opened on that path is either asked directly or handed to importMeldung() of an
 * engine, together with a new database and a copy of the rule book. Refusals are judged by
 * reader.message, stored data by reading the records back. Tests that expect message boxes create
 * a ScriptedPrompter or BoxReader before the import starts. The tests share only the temporary
 * folder and a running file number.
 */
#include "boxreader.h"
#include "cahkimport.h"
#include "cahkworkbook.h"
#include "conversions.h"
#include "excelreader.h"
#include "meldeimportengine.h"
#include "meldelistedb.h"
#include "namedpipe.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "timezoneset.h"
#include "workbookoracle.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
// The text of a fixture script.
QString fixture(const char *name)
{
    // A script that cannot be opened gives an empty string and no failure here, so the caller has
    // to notice it from the missing result.
    QFile file(TestEnv::sourceDir() + QStringLiteral("/tests/io/fixtures/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

using CahkWorkbook::registrationCells;
using CahkWorkbook::sheet;

// An engine whose hooks count the persons it would hand to the athlete
// editor and store nothing; a sheet that fails its checks is left out
// without a box.
class CountingEngine : public MeldeImportEngine
{
public:
    // Sum over both hooks. The engine is made anew for each import, so the count belongs to one
    // run.
    int editedPersons = 0;
    void incompleteAthlete(AddressDB *, Athlete &) override { ++editedPersons; }
    void editAthlete(AddressDB *, Athlete &) override { ++editedPersons; }
    bool sheetError(ACCompetitorSheet &) override { return false; }
};
} // namespace

// Slots ending in _data fill a table of rows, and Qt Test runs the slot of the same name once per
// row. QFETCH looks a value up by column name, and its type has to match the type given to
// addColumn().
class TstCahkImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before each use, so a name is not handed out twice within the folder. Workbooks, rule
    // books, databases and pipes draw on the same number. A repeated name would let one row meet
    // another row's file, and QFile::copy() refuses a target that exists.
    int m_files = 0;

    // A workbook of the given sheets plus a figure sheet.
    QString workbook(const QJsonArray &sheets, const QString &suffix = QStringLiteral("xlsx"), bool figure = true)
    {
        // The suffix ends up in the path, and this is the only way the wanted format reaches the
        // writer: with m_files at 4 and "xls" the file is w5.xls. If writing fails the path is
        // empty, which tests can check before opening a reader.
        const QString path = m_dir.filePath(QStringLiteral("w%1.%2").arg(++m_files).arg(suffix));
        return CahkWorkbook::write(path, sheets, figure) ? path : QString();
    }

    // A copy of the shipped rule book.
    bool openRules(ReglementDB &rules)
    {
        // The tests open a copy, so the shipped file is not the one handed to the database class.
        // If copying fails, open() is not tried and the result is false.
        const QString path = m_dir.filePath(QStringLiteral("rules%1.ldb").arg(++m_files));
        return QFile::copy(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), path) && rules.open(path, true);
    }

private slots:
    void layoutAndYear_data()
    {
        QTest::addColumn<QJsonValue>("a1");
        QTest::addColumn<bool>("newLayout");
        QTest::addColumn<int>("year");
        QTest::newRow("2021") << QJsonValue(2021) << true << 2021;
        // In the older layout the expected year is not the number in A1: 2016 and an empty cell
        // both have to give 2017.
        QTest::newRow("2016") << QJsonValue(2016) << false << 2017;
        QTest::newRow("empty") << QJsonValue(QJsonValue::Null) << false << 2017;
        // A1 may also be text. The digits in front give the year 2020, and the letter behind them
        // must not spoil it.
        QTest::newRow("2020b") << QJsonValue(QStringLiteral("2020B")) << true << 2020;
    }
    void layoutAndYear()
    {
        QFETCH(QJsonValue, a1);
        QFETCH(bool, newLayout);
        QFETCH(int, year);
        // No import() is called here: opening the workbook has to be enough to know layout and
        // year, and must leave the message empty.
        CahkImport reader(workbook({sheet(QStringLiteral("Anmeldung"), registrationCells(a1))}));
        QVERIFY2(reader.message.isEmpty(), qPrintable(reader.message));
        QCOMPARE(reader.isNewLayout(), newLayout);
        QCOMPARE(reader.getReglementYear(), year);
    }

    void notAWorkbook()
    {
        // The name ends in .xls although the content is plain text, so the refusal has to come
        // from the content and not from the suffix.
        const QString text = m_dir.filePath(QStringLiteral("text.xls"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kein Arbeitsblatt\n");
        // Closing writes the buffered text to disk; the reader opens the file by name and could
        // otherwise find it empty.
        file.close();
        CahkImport reader(text);
        QCOMPARE(reader.message, QStringLiteral("falsches Dateiformat - das ist keine CAHK Datei.<br>not a "
                                                "workbook: neither an XLSX package nor an XLS file"));
        QVERIFY(!reader.import());
        // With no workbook to read, the year is 0 and not the 2017 that an empty A1 gives.
        QCOMPARE(reader.getReglementYear(), 0);

        // This workbook is readable but lacks the figure sheet. The message therefore stands
        // alone, without a reason after a line break, and both import() and ImportWettbewerb()
        // have to refuse.
        CahkImport noFigure(workbook({sheet(QStringLiteral("Anmeldung"), registrationCells())}, "xlsx", false));
        QCOMPARE(noFigure.message, QStringLiteral("'Figure' sheet nicht gefunden - das ist keine CAHK Datei."));
        QVERIFY(!noFigure.import());
        Competition c;
        QVERIFY(!noFigure.ImportWettbewerb(c));
    }

    // A registration workbook cut short in transfer is named as damaged.
    void truncatedWorkbook()
    {
        const QString path = workbook({sheet(QStringLiteral("Anmeldung"), registrationCells())});
        QFile file(path);
        // An XLSX file is a ZIP archive, and ZIP keeps its directory at the end. Cutting away the
        // second half removes that directory while the start still looks like an archive, which
        // separates this case from the plain text file above.
        QVERIFY(file.resize(file.size() / 2));
        CahkImport reader(path);
        QCOMPARE(reader.message, QStringLiteral("falsches Dateiformat - das ist keine CAHK Datei.<br>damaged "
                                                "or cut archive: its directory at the end is missing"));
        QVERIFY(!reader.import());
    }

    // A refused workbook says why below the format message.
    void refusalReason_data()
    {
        QTest::addColumn<QString>("sheetXml");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QString>("reason");
        QTest::newRow("DTD")
            << "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/>"
               "</worksheet>"
            << 0 << "DTD or entity refused";
        // The sheet itself is short and well formed, so the refusal has to come from the padding.
        // Its size is taken from the reader's own limit and follows that limit when it changes.
        QTest::newRow("part too large")
            << "<?xml version=\"1.0\"?><worksheet "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<sheetData/></worksheet>"
            << int(ExcelReader::maxPartSize) << "part xl/worksheets/sheet1.xml is too large";
    }
    void refusalReason()
    {
        QFETCH(QString, sheetXml);
        QFETCH(int, padding);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(QStringLiteral("w%1.xlsx").arg(++m_files));
        // Starts as false and is checked before the reader is opened, so a script that failed to
        // run is reported as such and not as a wrong importer message.
        bool ok = false;
        WorkbookOracle::python(fixture("make_package.py"), {path, sheetXml, QString::number(padding)}, &ok);
        QVERIFY(ok);
        CahkImport reader(path);
        // The first sentence is the same for both rows; only the reason after the line break tells
        // which check refused the workbook.
        QCOMPARE(reader.message,
                 QStringLiteral("falsches Dateiformat - das ist keine CAHK Datei.<br>") + reason);
        QVERIFY(!reader.import());
    }

    void readsRegistration_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
    }
    void readsRegistration()
    {
        QFETCH(QString, suffix);
        // The prepared cells already hold the club, the category and a first athlete in row 3, so
        // the lines below add only rows 4 to 6. With row 3 this makes the four athletes expected
        // later.
        QJsonObject cells = registrationCells();
        // The licence is typed with spaces and has to come back without them, as HKG12345678.
        cells.insert(QStringLiteral("A4"), QStringLiteral("HKG 1234 5678"));
        // A name in Chinese characters only cannot be split: the whole of it becomes the surname,
        // and "..." stands in for the first name.
        cells.insert(QStringLiteral("C4"), QStringLiteral("陳大文"));
        cells.insert(QStringLiteral("E4"), 2005);
        // Where both scripts are given, the Latin part counts: LEE becomes the surname and Siu
        // Lung the first name.
        cells.insert(QStringLiteral("C5"), QStringLiteral("李小龍 LEE Siu Lung"));
        // A bare year normally means 1 January, as 2005 does in the row above. 1930 is expected to
        // leave the birth date invalid, yet the athlete is still read.
        cells.insert(QStringLiteral("E5"), 1930);
        cells.insert(QStringLiteral("C6"), QStringLiteral("HO Ka Yan"));
        cells.insert(QStringLiteral("E6"), QStringLiteral("03.02.2007"));
        const char *codes[] = {"1001a", "1104n", "1181a", "1301n"};
        // Fills every other row from B12 to B34, leaving gaps on purpose. Row 12 belongs to figure
        // 0, row 13 to figure 1 and row 14 to figure 2, so figure 1 has to stay empty and the
        // later codes must not move up.
        for (int i = 0; i < 12; ++i)
            cells.insert(QStringLiteral("B%1").arg(12 + 2 * i), QLatin1String(codes[i % 4]));
        CahkImport reader(workbook({sheet(QStringLiteral("Anmeldung"), cells)}, suffix));
        QVERIFY2(reader.import(), qPrintable(reader.message));
        QCOMPARE(reader.clubs.size(), 1);
        const Club &club = reader.clubs.at(0);
        QCOMPARE(club.Name, QStringLiteral("HK Artistic Cycling Club"));
        QCOMPARE(club.Verband, QStringLiteral("HKG"));
        QCOMPARE(club.Nation, QStringLiteral("HKG"));

        QCOMPARE(reader.athletes.size(), 4);
        const Athlete &chan = reader.athletes.at(0);
        QCOMPARE(chan.nachname, QStringLiteral("CHAN"));
        QCOMPARE(chan.vorname, QStringLiteral("Tai Man"));
        QCOMPARE(chan.birthDate, QDate(2008, 5, 17));
        QCOMPARE(chan.nation, QStringLiteral("HKG"));
        QCOMPARE(chan.gender, 2);
        const Athlete &chinese = reader.athletes.at(1);
        QCOMPARE(chinese.nachname, QStringLiteral("陳大文"));
        QCOMPARE(chinese.vorname, QStringLiteral("..."));
        QCOMPARE(chinese.lizense, QStringLiteral("HKG12345678"));
        QCOMPARE(chinese.birthDate, QDate(2005, 1, 1));
        const Athlete &lee = reader.athletes.at(2);
        QCOMPARE(lee.nachname, QStringLiteral("LEE"));
        QCOMPARE(lee.vorname, QStringLiteral("Siu Lung"));
        QVERIFY(!lee.birthDate.isValid());
        QCOMPARE(reader.athletes.at(3).birthDate, QDate(2007, 2, 3)); // written as text

        QCOMPARE(reader.starters.size(), 1);
        const ACCompetitorData &r = reader.starters.at(0);
        QCOMPARE(r.getGender(), 2);
        QCOMPARE(r.getAgeClass(), 7);
        QCOMPARE(int(r.team.Best), 9550);
        // The reader leaves this name empty; it is filled in later by the engine, as
        // engineStoresSheets() checks on the stored record.
        QCOMPARE(r.WbName, QString());
        // Counts the filled places among the 30 figures. Twelve shows that no code was lost or
        // entered twice, which the three single comparisons below could not show.
        int set = 0;
        for (int i = 0; i < 30; ++i)
            set += r.getFigure(i).isEmpty() ? 0 : 1;
        QCOMPARE(set, 12);
        QCOMPARE(r.getFigure(0), QStringLiteral("1001a"));
        QCOMPARE(r.getFigure(1), QString());
        QCOMPARE(r.getFigure(2), QStringLiteral("1104n"));
        // The starter refers to its athletes by id, so the ids must be those of the athletes read
        // in this import, in row order.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(r.getAthleteId(i), reader.athletes.at(i).id);

        // The competition is read from the selected sheet: the first one after
        // the rule-book year was asked.
        QCOMPARE(reader.getReglementYear(), 2021);
        Competition c;
        QVERIFY(reader.ImportWettbewerb(c));
        QCOMPARE(c.Name, QStringLiteral("Open 2026"));
        QCOMPARE(c.Datum, QDate(2026, 3, 14));
        QCOMPARE(c.Veranstalter, QStringLiteral("CAHK"));
    }

    // Two registrations, one athlete's birth date written as a date, the
    // other's as a bare year in General, go through the registration engine
    // into a registration file without a question, a message or the athlete
    // editor; the XLS after the same workbook as XLSX finds both persons and
    // both score sheets stored.
    void engineStoresBirthDates_data()
    {
        QTest::addColumn<QStringList>("formats"); // imported one after the other
        QTest::newRow("xls") << QStringList{"xls"};
        QTest::newRow("xlsx") << QStringList{"xlsx"};
        QTest::newRow("xls after xlsx") << QStringList{"xlsx", "xls"};
    }
    void engineStoresBirthDates()
    {
        QFETCH(QStringList, formats);
        ReglementDB rules;
        QVERIFY(openRules(rules));
        // The workbook is of the rule book's edition: no question about it.
        const int edition = parseDate(rules.version()).year();
        // Stops early if the version gives no year of the newer layout. The codes below are placed
        // from row 12, while exercise rows of the older layout start at row 13.
        QVERIFY(edition > 2020);

        QJsonArray sheets;
        const QList<QPair<QString, QJsonValue>> births{
            {QStringLiteral("CHAN Tai Man"), QJsonObject{{"date", "1990-05-12"}}},
            {QStringLiteral("WONG Mei Ling"), 1995}};
        const char *codes[] = {"1001a", "1104n", "1181a", "1301n"};
        for (const auto &birth : births) {
            // Starts from fresh cells for each person, so nothing of the first sheet is carried
            // into the second. Only the athlete in row 3 and the codes differ from the prepared
            // cells.
            QJsonObject cells = registrationCells(edition);
            cells.insert(QStringLiteral("C3"), birth.first);
            cells.insert(QStringLiteral("E3"), birth.second);
            for (int i = 0; i < 4; ++i)
                cells.insert(QStringLiteral("B%1").arg(12 + i), QLatin1String(codes[i]));
            // The part before the first space names the sheet: "CHAN Tai Man" gives "CHAN". The
            // names have to differ, since a workbook cannot hold two sheets of the same name.
            sheets.append(sheet(birth.first.section(QLatin1Char(' '), 0, 0), cells));
        }
        MeldeListeDB db;
        // Opened once, outside the loop: the second run has to meet what the first one stored.
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("melde%1.ldb").arg(++m_files)), false));
        // Workbook, prompter, engine and reader are new in each run and only the database lasts.
        // With {"xlsx", "xls"} run 0 reports 2 new and 0 identical, and run 1 reports 0 new and 2
        // identical, although the same dates come from a different file format.
        for (int run = 0; run < formats.size(); ++run) {
            const QString file = workbook(sheets, formats.at(run));
            QVERIFY(!file.isEmpty());
            ScriptedPrompter prompter;
            CountingEngine engine;
            CahkImport reader(file);
            QVERIFY2(engine.importMeldung(&reader, &db, &rules, false, false, false),
                     qPrintable(engine.errorText));
            QCOMPARE(engine.editedPersons, 0);
            QCOMPARE(prompter.texts(), QStringList{engine.report}); // the summary only
            const QString persons =
                run == 0 ? QStringLiteral("<b>2 neue</b> Sportler übernommen<br><b>0 identische</b>")
                         : QStringLiteral("<b>0 neue</b> Sportler übernommen<br><b>2 identische</b>");
            QVERIFY2(engine.report.contains(persons), qPrintable(engine.report));
            // The second import finds both sheets stored under their names.
            const QString sheets =
                run == 0 ? QStringLiteral("<b>2 neue</b> Wertungsbögen übernommen<br><b>0 identische</b>")
                         : QStringLiteral("<b>0 neue</b> Wertungsbögen übernommen<br><b>2 identische</b>");
            QVERIFY2(engine.report.contains(sheets), qPrintable(engine.report));
        }
        // Still two after a second run: an identical sheet is recognised and not added again.
        QCOMPARE(db.starterCount(), 2);
        QuonDBList<Athlete> persons;
        QVERIFY(db.getPersons(persons));
        QCOMPARE(persons.size(), 2);
        // Keyed by surname, so the order in which the database returns the persons does not
        // matter. A map would hide duplicates, which is why the number of persons is compared
        // first.
        QMap<QString, QDate> stored;
        for (const Athlete &person : persons)
            stored.insert(person.nachname, person.birthDate);
        QCOMPARE(stored.value(QStringLiteral("CHAN")), QDate(1990, 5, 12));
        QCOMPARE(stored.value(QStringLiteral("WONG")), QDate(1995, 1, 1));
    }

    // A workbook whose club names a file in markup: the note on the team's
    // new name, read from the real message box, shows the club as written
    // and no box opens the file (a named pipe: the test would be let go
    // after a few seconds and fail).
    void clubShownAsWritten()
    {
        NamedPipe fifo(m_dir.filePath(QStringLiteral("c%1.fifo").arg(++m_files)), 5000);
        QVERIFY(fifo.isMade());
        // Text treated as HTML would try to load the image and so open the pipe for reading, which
        // blocks as long as nobody writes to it.
        const QString club = QStringLiteral("<img src=%1>").arg(fifo.path());
        ReglementDB rules;
        QVERIFY(openRules(rules));
        QJsonArray sheets =
            CahkWorkbook::sheetsOf(CahkWorkbook::clubStarters(), parseDate(rules.version()).year());
        // QJsonArray and QJsonObject hand out copies. The changed cells have to be put back into
        // the sheet and the sheet back into the array, or the new club name would be lost.
        for (int i = 0; i < sheets.size(); ++i) {
            QJsonObject sheet = sheets.at(i).toObject();
            QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
            cells.insert(QStringLiteral("G5"), club);
            sheet.insert(QStringLiteral("cells"), cells);
            sheets.replace(i, sheet);
        }
        const QString file = workbook(sheets);
        QVERIFY(!file.isEmpty());
        MeldeListeDB db;
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("melde%1.ldb").arg(++m_files)), false));
        // Has to be in place before the import, because the boxes are read while importMeldung()
        // is running.
        BoxReader boxes;
        MeldeImportEngine engine;
        CahkImport reader(file);
        // The result is left unchecked, since this test judges only what the boxes showed and
        // whether the pipe was opened.
        engine.importMeldung(&reader, &db, &rules, false, false, false);
        QVERIFY(!fifo.readerWasBlocked());
        const QString all = boxes.texts.join(QStringLiteral("\n----\n"));
        // Proves that the note was shown at all. Without it, the check for the missing image
        // character would also pass if no box had appeared.
        QVERIFY2(all.contains(QStringLiteral("automatisch angepaßt")), qPrintable(all));
        QVERIFY2(all.contains(club), qPrintable(all));
        // Qt puts this character into a document's text in place of an image, so finding it would
        // mean that the club name was taken as a tag.
        QVERIFY2(!all.contains(QChar::ObjectReplacementCharacter), qPrintable(all));
    }

    // A workbook as a club sends it, with a single rider, a pair and a team
    // of four on sheets of their own, none of them named in a cell, goes
    // through the registration engine into a registration file: every sheet
    // passes its checks and is stored under the name made from its starter,
    // with its category and athletes. The only boxes are the note on the
    // team's new name and the summary.
    void engineStoresSheets_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
    }
    void engineStoresSheets()
    {
        QFETCH(QString, format);
        ReglementDB rules;
        QVERIFY(openRules(rules));
        // The same list builds the workbook and serves as the expected result, so a starter added
        // to it is checked without further changes here.
        const QList<CahkWorkbook::Starter> starters = CahkWorkbook::clubStarters();
        const QString file =
            workbook(CahkWorkbook::sheetsOf(starters, parseDate(rules.version()).year()), format);
        QVERIFY(!file.isEmpty());

        MeldeListeDB db;
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("melde%1.ldb").arg(++m_files)), false));
        ScriptedPrompter prompter;
        MeldeImportEngine engine;
        CahkImport reader(file);
        QVERIFY2(engine.importMeldung(&reader, &db, &rules, false, false, false),
                 qPrintable(engine.errorText));
        const QString boxes = prompter.texts().join(QStringLiteral("\n"));
        // The number is checked before first() and last(), which need a list that is not empty.
        // Exactly two boxes also rules out a question in between.
        QVERIFY2(prompter.texts().size() == 2, qPrintable(boxes));
        // The old team name is empty because no cell gave one; the new name is the club's.
        QVERIFY2(prompter.texts().first().contains(
                     QStringLiteral("wurde automatisch angepaßt:<br>von: <b></b><br>nach: "
                                    "<b>HK Artistic Cycling Club</b>")),
                 qPrintable(boxes));
        QCOMPARE(prompter.requests().first().icon, int(PromptRequest::Information));
        QCOMPARE(prompter.texts().last(), engine.report);
        QVERIFY2(engine.report.contains(
                     QStringLiteral("<b>3 neue</b> Wertungsbögen übernommen<br><b>0 identische")),
                 qPrintable(boxes));

        // The ids are expected in the order of the sheets, as the loop pairs id k with starter k.
        // Comparing the sizes first keeps at(k) within range.
        QCOMPARE(engine.importedIds.size(), starters.size());
        QCOMPARE(db.starterCount(), starters.size());
        for (int k = 0; k < starters.size(); ++k) {
            const CahkWorkbook::Starter &starter = starters.at(k);
            ACCompetitorData stored;
            QVERIFY(db.getCompetitorById(stored, engine.importedIds.at(k)));
            QCOMPARE(stored.WbName, starter.name);
            QCOMPARE(stored.team.Name, starter.name);
            QCOMPARE(stored.getDisci(), starter.discipline);
            QCOMPARE(stored.getGender(), starter.gender);
            QCOMPARE(stored.getAgeClass(), starter.ageClass);
            // The last code can stand at index size - 1 only if none before it was dropped or
            // shifted, so this one comparison covers the placing of the whole series.
            QCOMPARE(stored.getFigure(starter.codes.size() - 1), starter.codes.last());
            QStringList athletes;
            // qAsConst keeps the loop from detaching the shared Qt container, which would copy the
            // list of ids.
            for (int id : qAsConst(stored.team.athletes)) {
                Athlete athlete;
                QVERIFY(db.getPerson(athlete, id));
                // Surname first, in the form the starter list uses. The lists are compared as a
                // whole, so the order of the riders within the team counts too.
                athletes << athlete.nachname + QLatin1Char(' ') + athlete.vorname;
            }
            QCOMPARE(athletes, starter.athletes);
        }
    }

    // An exercise row whose number is missing, no whole number or far out
    // of range refuses the sheet.
    void badExerciseNumber_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QJsonValue>("number"); // null: no number
        for (const char *suffix : {"xlsx", "xls"}) {
            // A default-constructed QJsonValue is null, which the test takes as the sign to remove
            // the cell instead of writing one.
            QTest::addRow("%s, missing", suffix) << suffix << QJsonValue();
            QTest::addRow("%s, 2.5", suffix) << suffix << QJsonValue(2.5);
            // Both signs lie far outside the range of int. Converting such a double to int is
            // undefined in C++, so the range has to be judged on the double itself.
            QTest::addRow("%s, 1e300", suffix) << suffix << QJsonValue(1e300);
            QTest::addRow("%s, -1e300", suffix) << suffix << QJsonValue(-1e300);
        }
    }
    void badExerciseNumber()
    {
        QFETCH(QString, suffix);
        QFETCH(QJsonValue, number);
        // One faulty row is enough: A20 is the ninth exercise row counted from row 12, and the
        // other rows keep their prepared numbers.
        QJsonObject cells = registrationCells();
        if (number.isNull())
            cells.remove(QStringLiteral("A20"));
        else
            cells.insert(QStringLiteral("A20"), number);
        CahkImport reader(workbook({sheet(QStringLiteral("Anmeldung"), cells)}, suffix));
        QVERIFY(!reader.import());
        QCOMPARE(reader.message, QStringLiteral("ungültige Übungsanzahl"));
    }

    // A birth date written as a date in any of the formats that spreadsheet
    // programs offer, in upper- or lower-case letters, is that day from XLS
    // as from XLSX, also west of UTC.
    void birthDateFormats_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("format");
        // Two file types times six formats make twelve rows. The bracketed prefix in one format is
        // a locale tag and not part of the date pattern, so it must not keep the cell from being
        // seen as a date.
        for (const char *suffix : {"xlsx", "xls"})
            for (const char *format : {"DD.MM.YYYY", "[$-407]DD.MM.YYYY", "dd.mm.yyyy", "d.m.yy", "yyyy-mm-dd",
                                       "dd/mm/yyyy"})
                QTest::addRow("%s, %s", suffix, format) << suffix << format;
    }
    void birthDateFormats()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, format);
        QJsonObject cells = registrationCells();
        // New Year's Day shows a shift most clearly. Midnight UTC on 2001-01-01 is 19:00 on
        // 2000-12-31 in New York, so a detour through local time would change day, month and year
        // at once.
        cells.insert(QStringLiteral("E3"), QJsonObject{{"date", "2001-01-01"}, {"format", format}});
        const QString file = workbook({sheet(QStringLiteral("Anmeldung"), cells)}, suffix);
        QVERIFY(!file.isEmpty());
        // Set after the workbook is written and before the reader exists, so that only reading
        // happens under the western time zone.
        TimeZoneSet west("America/New_York");
        CahkImport reader(file);
        QVERIFY2(reader.import(), qPrintable(reader.message));
        QCOMPARE(reader.athletes.size(), 1);
        QCOMPARE(reader.athletes.at(0).birthDate, QDate(2001, 1, 1));
    }

    void sixAthleteRowsRead()
    {
        // Older layout: the exercise rows start at row 13 without a header.
        QJsonObject cells;
        // 2016 in A1 selects the older layout, where the club stands in F4 and the category in G8,
        // not in G5 and G2.
        cells.insert(QStringLiteral("A1"), 2016);
        cells.insert(QStringLiteral("F4"), QStringLiteral("HK Artistic Cycling Club"));
        cells.insert(QStringLiteral("G8"), QStringLiteral("Team Men Elite"));
        // Writes seven names, one more than may be read. Rows 3 to 8 are athletes; row 9 is there
        // to show that reading stops after the sixth.
        for (int row = 3; row <= 9; ++row) {
            cells.insert(QStringLiteral("C%1").arg(row), QStringLiteral("WONG Rider%1").arg(row));
            cells.insert(QStringLiteral("E%1").arg(row), 2000 + row);
        }
        // Puts the numbers 1 to 30 into A13 to A42. They are needed even without codes, because a
        // row without a valid number makes import() fail.
        for (int i = 1; i <= 30; ++i)
            cells.insert(QStringLiteral("A%1").arg(12 + i), i);
        CahkImport reader(workbook({sheet(QStringLiteral("Team"), cells)}));
        QVERIFY2(reader.import(), qPrintable(reader.message));
        QCOMPARE(reader.athletes.size(), 6);
        QCOMPARE(reader.starters.at(0).team.athletes.size(), 6);
        QCOMPARE(reader.starters.at(0).getGender(), 1);
    }

    void sheetWithoutClubWarnsOnce()
    {
        // Created before the reader, so a warning is caught no matter whether opening or importing
        // raises it.
        ScriptedPrompter prompter;
        QJsonObject empty;
        empty.insert(QStringLiteral("A1"), 2021);
        CahkImport reader(workbook({sheet(QStringLiteral("Leer"), empty)}));
        QVERIFY(!reader.import());
        QCOMPARE(reader.message, QStringLiteral("Zuordnung des Vereins fehlgeschlagen."));
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("invalid/empty sheet 'Leer' ignored!")});
        QCOMPARE(prompter.requests().at(0).title, QStringLiteral("CAHK import"));
        // A second call has to fail again but must not show the warning once more: the number of
        // requests stays at 1.
        QVERIFY(!reader.import());
        QCOMPARE(prompter.requests().size(), 1);
    }

    // The warning names a sheet as the workbook spells it, also a name that
    // looks like markup (a sheet's name holds no "/").
    void invalidSheetNameShownAsWritten()
    {
        ScriptedPrompter prompter;
        QJsonObject empty;
        empty.insert(QStringLiteral("A1"), 2021);
        // Holds two tags and an entity. Shown as rich text without escaping, the tags would vanish
        // and "&amp;" would shrink to "&", so the comparison with the raw name fails in either
        // case.
        const QString name = QStringLiteral("<i>X &amp; <b>Y");
        CahkImport reader(workbook({sheet(name, empty)}));
        QVERIFY(!reader.import());
        QCOMPARE(prompter.requests().size(), 1);
        // Compares the text as the user would see it, not the string passed to the box, which may
        // be escaped.
        QCOMPARE(ScriptedPrompter::shownText(prompter.requests().at(0)),
                 QStringLiteral("invalid/empty sheet '%1' ignored!").arg(name));
    }

    void shortCategoryTakesLabel()
    {
        QJsonObject cells = registrationCells();
        // "Elite" alone says nothing of gender or age group, so both are expected to stay 0 while
        // the import still succeeds.
        cells.insert(QStringLiteral("G2"), QStringLiteral("Elite"));
        CahkImport withoutLabel(workbook({sheet(QStringLiteral("A"), cells)}));
        QVERIFY2(withoutLabel.import(), qPrintable(withoutLabel.message));
        QCOMPARE(withoutLabel.starters.at(0).getGender(), 0);
        QCOMPARE(withoutLabel.starters.at(0).getAgeClass(), 0);
        // The same cells are used again with "Elite" still in G2, so the new values can come only
        // from the labelled entry: label in J5, value in L5.
        cells.insert(QStringLiteral("J5"), QStringLiteral("Discipline:"));
        cells.insert(QStringLiteral("L5"), QStringLiteral("Juniorinnen"));
        CahkImport withLabel(workbook({sheet(QStringLiteral("A"), cells)}));
        QVERIFY2(withLabel.import(), qPrintable(withLabel.message));
        QCOMPARE(withLabel.starters.at(0).getGender(), 2);
        QCOMPARE(withLabel.starters.at(0).getAgeClass(), 6);
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file; without it the class would lack its meta-object code and the program would not link.
TAVIX_TEST_MAIN(TstCahkImport)
#include "tst_cahkimport.moc"
