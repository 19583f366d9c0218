#include "accompetitorsheet.h"
#include "boxreader.h"
#include "heldwritelock.h"
#include "importbatch.h"
#include "importtestreader.h"
#include "logcapture.h"
#include "meldeimportengine.h"
#include "meldelistedb.h"
#include "namedpipe.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "smalldisk.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include <sqlite3.h>

namespace {
const QString outdated = QStringLiteral("Die Meldung basiert auf dem <b>veralteten Reglement</b> (1998 - 2006)."
                                        "<br><br>Die Wertungsbogen können nicht import werden.<br>");
const QString unknownEdition =
    QStringLiteral("<li><b>unbekanntes Reglement - keine Änderungen bekannt</b></li>");
const QString entriesFrom2016 = QStringLiteral(
    "<li><b>2020:</b> neue Übungen im 1er und 2er Kunstfahren<br><b>stark überarbeitetes Reglement Mannschaften "
    "und Einrad</b></li><li><b>2021:</b> Punktwerte im 1er Kunstfahren<br>Drehsprung, Handstände"
    "<li><b>2022:</b> Punktwerte im 4er/6er Kunstfahren<br>taktische Übungen<li> <b>2025:</b> Punktwerte "
    "Schlußübungen 1er Kunstfahren<br>neue Übungsgruppe 1113</li>");

QString sheetsReport(int stored, int ignored)
{
    return QStringLiteral("<br><b>%1 neue</b> Wertungsbögen übernommen<br><b>%2 identische</b> Wertungsbögen "
                          "ignoriert<br>")
        .arg(stored)
        .arg(ignored);
}

QString teamsReport(int created, int updated, int same)
{
    return QStringLiteral("<br><b>%1 neue</b> Teams übernommen<br><b>%2</b> Teams <b>aktualisiert</b><br><b>%3 "
                          "identische</b> Teams ignoriert<br>")
        .arg(created)
        .arg(updated)
        .arg(same);
}

// A reader of one club (file id 7) with athletes of file ids 1 and 2 and the
// given registrations.
void fillReader(ImportTestReader &reader, const QList<ACCompetitorData> &registrations, int year)
{
    reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt"), 7);
    reader.sourceAthletes << makeAthlete(QStringLiteral("Anna"), QStringLiteral("Adler"), 7, QDate(2000, 3, 4), 1)
                          << makeAthlete(QStringLiteral("Berta"), QStringLiteral("Bauer"), 7, QDate(2001, 5, 6), 2);
    for (Athlete &a : reader.sourceAthletes)
        a.gender = 2;
    reader.sourceStarters = registrations;
    reader.year = year;
}

// A women's elite single registration of athlete 1 or 2 with a valid routine.
ACCompetitorData registration(const QString &name, int startNumber, int athlete = 1, bool valid = true)
{
    ACCompetitorData r;
    r.clubID = 7;
    r.setName(name);
    r.startNumber = startNumber;
    const char *codes[] = {"1001a", "1104n", "1181a", "1301n"};
    for (int i = 0; i < 4; ++i)
        r.setFigure(valid ? i : i + 1, QLatin1String(codes[i]));
    r.setGender(2);
    r.setAgeClass(7);
    r.setAthlete(0, athlete);
    return r;
}

bool execRaw(const QString &path, const QString &sql)
{
    sqlite3 *handle = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}

int countRaw(const QString &path, const char *table)
{
    sqlite3 *handle = nullptr;
    sqlite3_stmt *stmt = nullptr;
    int n = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(handle, QByteArray("SELECT COUNT(*) FROM ").append(table).constData(), -1, &stmt,
                              nullptr)
               == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return n;
}

// Takes all but `left` bytes of the small disk's free space with a file of
// its own, so that what is written afterwards runs out of room at the same
// place in every run.
bool leaveFree(const SmallDisk &disk, qint64 left)
{
    QFile filler(disk.filePath(QStringLiteral("reserve")));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    qint64 rest = disk.freeBytes() - left;
    const QByteArray block(64 * 1024, 'x');
    while (rest > 0) {
        const qint64 chunk = qMin<qint64>(rest, block.size());
        if (filler.write(block.constData(), chunk) != chunk)
            return false;
        rest -= chunk;
    }
    return filler.flush() && disk.freeBytes() <= left;
}

// The one row of "PRAGMA integrity_check" on a database file.
QString integrity(const QString &path)
{
    sqlite3 *handle = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QString text;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(handle, "PRAGMA integrity_check;", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            text += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return text;
}

// The rows of a query on a database file by their first column, the other
// columns joined by "|".
QHash<int, QString> rowsRaw(const QString &path, const char *sql)
{
    sqlite3 *handle = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QHash<int, QString> rows;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 1; i < sqlite3_column_count(stmt); ++i)
                columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            rows.insert(sqlite3_column_int(stmt, 0), columns.join(QLatin1Char('|')));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return rows;
}

// An engine whose edit hook answers as told and counts its calls; a test
// may run code in it, as an editor's event loop would.
class EditingEngine : public MeldeImportEngine
{
public:
    bool answer = false;
    int calls = 0;
    std::function<void()> during;
    bool editSheet(ACCompetitorSheet &sheet) override
    {
        ++calls;
        if (during)
            during();
        return answer && sheet.checkAndSave();
    }
};
// An engine whose error hook runs code once, as an editor's event loop
// would, checks the athletes of the sheet it was given again, as an editor
// does, and stores nothing.
class ErrorHookEngine : public MeldeImportEngine
{
public:
    std::function<void()> during;
    int checkedAgeClass = -1;
    bool sheetError(ACCompetitorSheet &sheet) override
    {
        if (!during)
            return false;
        std::exchange(during, nullptr)();
        sheet.setCompetitor(sheet.competitor);
        sheet.checkSheet(true);
        checkedAgeClass = sheet.competitor.getAgeClass();
        return false;
    }
};

// Stores a final judgement of jury 1 for the sheet.
int judge(WertungListeDB &db, int sheet)
{
    ACJudgementData judgement;
    judgement.WbID = sheet;
    judgement.WettID = 1;
    judgement.Gericht = 1;
    judgement.State = 4;
    return db.insertJudgement(judgement);
}

// The age class the checks give a registration, reading its athletes afresh.
int checkedAgeClass(MeldeListeDB &db, ReglementDB &rules, const ACCompetitorData &registration)
{
    ACCompetitorSheet sheet(&db, registration, &rules, Competition());
    sheet.checkSheet(true);
    return sheet.competitor.getAgeClass();
}
} // namespace

class TstMeldeImportEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString newPath(const char *stem) { return m_dir.filePath(QStringLiteral("%1%2.ldb").arg(stem).arg(++m_files)); }

    // The shipped rule book with the edition date of the given year.
    bool openRuleBook(ReglementDB &db, int year)
    {
        const QString path = newPath("rules");
        if (!QFile::copy(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)
            || !execRaw(path, QStringLiteral("UPDATE Descriptor SET version = '01.01.%1';").arg(year)))
            return false;
        return db.open(path, true);
    }

private slots:
    void initTestCase() { QVERIFY(QFile::exists(QStringLiteral(TAVIX_SHIPPED_RULEBOOK))); }

    // Rule-book edition, interactive and quiet.
    void outdatedRegistrationRefused_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("box");
        QTest::newRow("interactive") << false << false << true;
        QTest::newRow("quiet file reader") << false << true << true;
        QTest::newRow("network reader") << true << true << false;
    }
    void outdatedRegistrationRefused()
    {
        QFETCH(bool, network);
        QFETCH(bool, silent);
        QFETCH(bool, box);
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ImportTestReader reader;
        reader.networkImport = network;
        ACCompetitorData team = registration(QStringLiteral("Adler"), 0);
        team.team.Email = QStringLiteral("team@example.org");
        fillReader(reader, {team}, 2006);
        ScriptedPrompter prompter;
        LogCapture log;
        MeldeImportEngine engine;
        QVERIFY(!engine.importMeldung(&reader, &db, &rules, true, false, silent));
        QCOMPARE(prompter.texts().contains(outdated), box);
        if (box)
            QCOMPARE(prompter.requests().at(0).title, QStringLiteral("Lumo-Qt Importer"));
        else
            QVERIFY(log.contains(outdated));
        QVERIFY(engine.importedIds.isEmpty());
        QCOMPARE(db.starterCount(), 0);
        QuonDBList<Athlete> persons;
        db.getAthletes(persons);
        QCOMPARE(persons.size(), 2);
        QuonDBList<ACTeamData> teams;
        db.getTeams(teams);
        QCOMPARE(teams.size(), 1);
        // The summary box still shows for an interactive import.
        QCOMPARE(prompter.texts().contains(engine.report), !silent);
    }

    void otherEditionAsked_data()
    {
        QTest::addColumn<int>("ruleBook");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<bool>("update");
        QTest::newRow("2016 on 2025") << 2025 << 2016 << entriesFrom2016 << false;
        QTest::newRow("2021 on 2025") << 2025 << 2021 << unknownEdition << false;
        QTest::newRow("2025 on 2022") << 2022 << 2025
                                      << "<li> <b>2025:</b> Punktwerte Schlußübungen 1er Kunstfahren<br>neue "
                                         "Übungsgruppe 1113</li>"
                                      << true;
    }
    void otherEditionAsked()
    {
        QFETCH(int, ruleBook);
        QFETCH(int, year);
        QFETCH(QString, entries);
        QFETCH(bool, update);
        for (const bool yes : {false, true}) {
            MeldeListeDB db;
            QVERIFY(db.open(newPath("melde"), false));
            ReglementDB rules;
            QVERIFY(openRuleBook(rules, ruleBook));
            ImportTestReader reader;
            fillReader(reader, {registration(QStringLiteral("Adler"), 0)}, year);
            ScriptedPrompter prompter;
            yes ? prompter.answerYes() : prompter.answerNo();
            EditingEngine engine;
            engine.answer = true;
            QCOMPARE(engine.importMeldung(&reader, &db, &rules, true, false, false), yes);
            const PromptRequest &q = prompter.requests().at(0);
            QCOMPARE(q.kind, PromptRequest::YesNo);
            QCOMPARE(q.title, QStringLiteral("Lumo-Qt Importer"));
            QCOMPARE(q.defaultButton, 1);
            const QString expected =
                QStringLiteral("Sie verwenden das Reglement Stand: <b>01.01.%1</b><br>Die Meldung beruht auf dem "
                               "Reglement von: <b>%2</b>.<br><br>Folgende Änderungen sind bekannt: <ul>%3</ul>%4"
                               "<br><b>Prüfen Sie die Wertungsbögen bitte sorgfältig!</b><p>Wollen Sie die "
                               "Wertungsbogen importieren?")
                    .arg(ruleBook)
                    .arg(year)
                    .arg(entries, update ? QStringLiteral("<b>Bitte aktualisieren Sie ihre Software!<br>")
                                         : QString());
            QCOMPARE(q.text, expected);
            QCOMPARE(engine.editMode, yes);
            // Yes: every sheet goes to the edit hook, which stores it here.
            QCOMPARE(engine.calls, yes ? 1 : 0);
            QCOMPARE(engine.importedIds.size(), yes ? 1 : 0);
            if (yes) {
                // Edit mode stays on for the engine's life.
                ImportTestReader again;
                fillReader(again, {registration(QStringLiteral("Bauer"), 0, 2)}, ruleBook);
                QVERIFY(engine.importMeldung(&again, &db, &rules, true, false, true));
                QVERIFY(engine.editMode);
                QCOMPARE(engine.calls, 2);
            }
        }
    }

    void otherEditionQuiet_data()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("silent") << false;
        QTest::newRow("network") << true;
    }
    void otherEditionQuiet()
    {
        QFETCH(bool, network);
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2025));
        ImportTestReader reader;
        reader.networkImport = network;
        fillReader(reader, {registration(QStringLiteral("Adler"), 0)}, 2016);
        ScriptedPrompter prompter;
        LogCapture log;
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, !network));
        QVERIFY(prompter.requests().isEmpty());
        QVERIFY(!engine.editMode);
        QCOMPARE(engine.importedIds.size(), 1);
        QCOMPARE(db.starterCount(), 1);
        QVERIFY(!log.matching(QStringLiteral("Wollen Sie die Wertungsbogen importieren?")).isEmpty());
    }

    void editHookDecidesListing_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("stored") << true;
        QTest::newRow("not stored") << false;
    }
    void editHookDecidesListing()
    {
        QFETCH(bool, answer);
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ImportTestReader reader;
        fillReader(reader, {registration(QStringLiteral("Adler"), 0)}, 2026);
        ScriptedPrompter prompter;
        EditingEngine engine;
        engine.editMode = true;
        engine.answer = answer;
        // Clubs and persons go to their (default) edit hooks, which store nothing.
        QVERIFY(!engine.importMeldung(&reader, &db, &rules, true, false, true));
        engine.editMode = false;
        ImportTestReader addresses;
        fillReader(addresses, {}, 2026);
        QVERIFY(engine.mergeAddresses(&addresses, &db, true));
        engine.editMode = true;
        ImportTestReader sheets;
        fillReader(sheets, {registration(QStringLiteral("Adler"), 0)}, 2026);
        QVERIFY(engine.importMeldung(&sheets, &db, &rules, true, false, true));
        QCOMPARE(engine.calls, 1);
        QCOMPARE(engine.importedIds.size(), answer ? 1 : 0);
        QVERIFY(engine.report.endsWith(sheetsReport(answer ? 1 : 0, 0)));
    }

    // The judge's station's call into a competition file.
    void startNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("answer"); // -1 none asked, 0 Cancel, else the number entered
        QTest::addColumn<int>("id");
        QTest::newRow("150") << 150 << -1 << 150;
        QTest::newRow("999 demo") << 999 << -1 << 999;
        QTest::newRow("42 asked") << 42 << 210 << 210;
        QTest::newRow("42 cancelled") << 42 << 0 << 0;
    }
    void startNumbers()
    {
        QFETCH(int, number);
        QFETCH(int, answer);
        QFETCH(int, id);
        WettkampfDB db;
        QVERIFY(db.open(newPath("wettkampf"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ImportTestReader reader;
        reader.networkImport = true;
        fillReader(reader, {registration(QStringLiteral("Adler, Anna"), number)}, 2026);
        ScriptedPrompter prompter;
        if (answer > 0)
            prompter.answerNumber(answer);
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, true, true));
        QCOMPARE(prompter.requests().size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            const PromptRequest &q = prompter.requests().at(0);
            QCOMPARE(q.kind, PromptRequest::IntInput);
            QCOMPARE(q.title, QStringLiteral("Tavix-Qt"));
            QVERIFY2(q.text.startsWith(QStringLiteral("Bitte geben Sie die Startnummer ein:\n\nAdler, Anna   ")),
                     qPrintable(q.text));
            QCOMPARE(q.number, 0);
            QCOMPARE(q.minimum, 100);
            QCOMPARE(q.maximum, 399);
            QCOMPARE(q.step, 1);
        }
        QCOMPARE(engine.importedIds, id ? QList<int>{id} : QList<int>());
        QVERIFY(engine.report.endsWith(sheetsReport(id ? 1 : 0, id ? 0 : 1)));
        ACCompetitorData stored;
        QCOMPARE(db.getCompetitorById(stored, id), id != 0);
        if (id) {
            QCOMPARE(stored.WbName, QStringLiteral("Adler, Anna"));
            QCOMPARE(stored.startNumber, id);
        }
    }

    // A start number the user types that another registration's stored sheet
    // already has is refused with its number and that sheet's name, and asked
    // again; the stored sheet stays as it is, judged or not.
    void typedNumberInUse_data()
    {
        QTest::addColumn<bool>("judged");
        QTest::addColumn<bool>("sameImport"); // the holder is stored by the same import
        QTest::addColumn<int>("second");      // the second answer: 0 Cancel, else the number entered
        QTest::newRow("unjudged, then 102") << false << false << 102;
        QTest::newRow("unjudged, then Cancel") << false << false << 0;
        QTest::newRow("judged, then 102") << true << false << 102;
        QTest::newRow("judged, then Cancel") << true << false << 0;
        QTest::newRow("typed earlier in the same import") << false << true << 102;
    }
    void typedNumberInUse()
    {
        QFETCH(bool, judged);
        QFETCH(bool, sameImport);
        QFETCH(int, second);
        WettkampfDB db;
        QVERIFY(db.open(newPath("wettkampf"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        const ACCompetitorData bauer = registration(QStringLiteral("Bauer, Berta"), sameImport ? 0 : 101, 2);
        QList<ACCompetitorData> sheets{registration(QStringLiteral("Adler, Anna"), 0)};
        if (sameImport) {
            sheets.prepend(bauer);
            prompter.answerNumber(101);
        } else {
            ImportTestReader first;
            fillReader(first, {bauer}, 2026);
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&first, &db, &rules, true, true, true));
            QCOMPARE(engine.importedIds, QList<int>{101});
            QVERIFY(prompter.requests().isEmpty());
        }
        ACCompetitorData holder;
        if (judged)
            QVERIFY(judge(db, 101) > 0);
        if (!sameImport)
            QVERIFY(db.getCompetitorById(holder, 101));

        prompter.answerNumber(101);
        prompter.answer(PromptAnswer()); // the message's OK
        if (second) {
            prompter.answerNumber(second);
        } else {
            PromptAnswer cancel;
            cancel.accepted = false;
            prompter.answer(cancel);
        }
        ImportTestReader reader;
        fillReader(reader, sheets, 2026);
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, true, true));

        const QList<PromptRequest> requests = prompter.requests().mid(sameImport ? 1 : 0);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).kind, PromptRequest::IntInput);
        const PromptRequest &box = requests.at(1);
        QCOMPARE(box.kind, PromptRequest::Message);
        QCOMPARE(box.icon, int(PromptRequest::Warning));
        QCOMPARE(box.title, QStringLiteral("Lumo-Qt Importer"));
        QCOMPARE(box.text,
                 QStringLiteral("Die Startnummer <b>101</b> ist bereits an <b>Bauer, Berta</b> vergeben!"));
        // The same question again.
        QCOMPARE(requests.at(2).kind, PromptRequest::IntInput);
        QCOMPARE(requests.at(2).text, requests.at(0).text);
        QCOMPARE(requests.at(2).number, 0);

        // The holder is unchanged; the new sheet has the second number.
        ACCompetitorData stored;
        QVERIFY(db.getCompetitorById(stored, 101));
        QCOMPARE(stored.WbName, QStringLiteral("Bauer, Berta"));
        QCOMPARE(stored.team.athletes, QList<int>{2});
        if (!sameImport)
            QVERIFY(stored == holder);
        QCOMPARE(db.starterCount(), second ? 2 : 1);
        const QList<int> mine = second ? QList<int>{second} : QList<int>();
        QCOMPARE(engine.importedIds, sameImport ? QList<int>{101} + mine : mine);
        const int stores = engine.importedIds.size();
        QVERIFY2(engine.report.endsWith(sheetsReport(stores, second ? 0 : 1)), qPrintable(engine.report));
        if (second) {
            QVERIFY(db.getCompetitorById(stored, second));
            QCOMPARE(stored.WbName, QStringLiteral("Adler, Anna"));
        }
        QCOMPARE(db.count(QStringLiteral("wertung")), judged ? 1 : 0);
    }

    // A start number that comes with the registration (from a file or over
    // the network) updates the stored sheet of that number, whoever's it is.
    void givenNumberUpdatesItsSheet()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath("wettkampf"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        for (const ACCompetitorData &sheet : {registration(QStringLiteral("Bauer, Berta"), 101, 2),
                                              registration(QStringLiteral("Adler, Anna"), 101)}) {
            ImportTestReader reader;
            fillReader(reader, {sheet}, 2026);
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, true, true));
            QCOMPARE(engine.importedIds, QList<int>{101});
            QVERIFY(engine.report.endsWith(sheetsReport(1, 0)));
        }
        QVERIFY(prompter.requests().isEmpty());
        QCOMPARE(db.starterCount(), 1);
        ACCompetitorData stored;
        QVERIFY(db.getCompetitorById(stored, 101));
        QCOMPARE(stored.WbName, QStringLiteral("Adler, Anna"));
        QCOMPARE(stored.team.athletes.value(0), 1);
    }

    // Re-importing a registration and typing the number of its own stored
    // sheet (the sheet the duplicate search takes for the same: the same
    // starter, exercise list and name) stores it there without a word. The
    // same starter under another name, or with another exercise list, is
    // another registration.
    void typedNumberOfOwnSheet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("otherList");
        QTest::addColumn<bool>("own");
        QTest::newRow("same registration") << "Adler, Anna" << false << true;
        QTest::newRow("other name") << "Anna (neu)" << false << false;
        QTest::newRow("other exercise list") << "Adler, Anna" << true << false;
    }
    void typedNumberOfOwnSheet()
    {
        QFETCH(QString, name);
        QFETCH(bool, otherList);
        QFETCH(bool, own);
        WettkampfDB db;
        QVERIFY(db.open(newPath("wettkampf"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        prompter.answerNumber(101);
        {
            ImportTestReader reader;
            fillReader(reader, {registration(QStringLiteral("Adler, Anna"), 0)}, 2026);
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, true, true));
            QCOMPARE(engine.importedIds, QList<int>{101});
        }
        prompter.clear();
        prompter.answerNumber(101);
        ACCompetitorData again = registration(name, 0);
        if (otherList)
            again.setFigure(3, QString());
        ImportTestReader reader;
        fillReader(reader, {again}, 2026);
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, true, true));
        // Asked once; another registration hears of the holder, then Cancel.
        QCOMPARE(prompter.requests().size(), own ? 1 : 3);
        QCOMPARE(engine.importedIds, own ? QList<int>{101} : QList<int>());
        QVERIFY(engine.report.endsWith(sheetsReport(own ? 1 : 0, own ? 0 : 1)));
        if (!own)
            QCOMPARE(
                prompter.requests().at(1).text,
                QStringLiteral("Die Startnummer <b>101</b> ist bereits an <b>Adler, Anna</b> vergeben!"));
        QCOMPARE(db.starterCount(), 1);
        ACCompetitorData stored;
        QVERIFY(db.getCompetitorById(stored, 101));
        QCOMPARE(stored.WbName, QStringLiteral("Adler, Anna"));
        QCOMPARE(stored.getFigure(3), QStringLiteral("1301n"));
    }

    void failedChecksShown()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath("wettkampf"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ImportTestReader reader;
        reader.networkImport = true;
        fillReader(reader, {registration(QStringLiteral("Adler, Anna"), 150, 1, false)}, 2026);
        ScriptedPrompter prompter;
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, true, true));
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &box = prompter.requests().at(0);
        QCOMPARE(box.icon, int(PromptRequest::Critical));
        QVERIFY2(box.text.startsWith(QStringLiteral("Import Error\nWbName='Adler, Anna'\n\n02: ")), qPrintable(box.text));
        QVERIFY(engine.importedIds.isEmpty());
        ACCompetitorData stored;
        QVERIFY(!db.getCompetitorById(stored, 150));
    }

    void noRegistration()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ImportTestReader reader;
        fillReader(reader, {}, 2026);
        reader.message = QStringLiteral("Hinweis");
        ScriptedPrompter prompter;
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, nullptr, true, false, false));
        QCOMPARE(engine.errorText, QStringLiteral("keinen 'Starter' gefunden.<br><br>Hinweis"));
        QVERIFY(prompter.requests().isEmpty());
    }

    // Names, clubs and federations from a file or from a station are shown
    // as written in every box that names them: markup in them never has a
    // box load a file (a named pipe would stop the program, /dev/zero fill
    // its memory). Each box is read as the real message box shows it (the
    // pipe: the test would be let go after a few seconds and fail) and as
    // the scripted prompter receives it.
    void outsideNamesShownAsWritten_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("pipe"); // else /dev/zero
        QTest::addColumn<bool>("realBox");
        const QStringList sites{QStringLiteral("incomplete athlete from a station"),
                                QStringLiteral("club update: name"),
                                QStringLiteral("club update: federation"),
                                QStringLiteral("athlete update"),
                                QStringLiteral("licence warning"),
                                QStringLiteral("sheet under other names: new name"),
                                QStringLiteral("sheet under other names: stored name")};
        for (const QString &site : sites) {
            QTest::newRow(qPrintable(site + QStringLiteral(", pipe, real box"))) << site << true << true;
            QTest::newRow(qPrintable(site + QStringLiteral(", pipe"))) << site << true << false;
            QTest::newRow(qPrintable(site + QStringLiteral(", /dev/zero"))) << site << false << false;
        }
    }
    void outsideNamesShownAsWritten()
    {
        QFETCH(QString, site);
        QFETCH(bool, pipe);
        QFETCH(bool, realBox);
        NamedPipe fifo(m_dir.filePath(QStringLiteral("p%1.fifo").arg(++m_files)), 5000);
        QVERIFY(fifo.isMade());
        const QString name =
            QStringLiteral("<img src=%1>").arg(pipe ? fifo.path() : QStringLiteral("/dev/zero"));
        WettkampfDB db;
        QVERIFY(db.open(newPath("wettkampf"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        std::unique_ptr<ScriptedPrompter> prompter;
        if (!realBox)
            prompter = std::make_unique<ScriptedPrompter>();
        BoxReader boxes;

        // What is stored before, quietly; then the import that shows the box.
        ImportTestReader before;
        ImportTestReader reader;
        bool quiet = true;
        QStringList expected{name};
        if (site.startsWith(QStringLiteral("incomplete"))) {
            fillReader(reader, {registration(QStringLiteral("Adler"), 150)}, 2026);
            reader.sourceAthletes[0].setVorname(name);
            reader.sourceAthletes[0].birthDate = QDate();
            reader.networkImport = true;
        } else if (site.startsWith(QStringLiteral("club update"))) {
            const bool byName = site.endsWith(QStringLiteral("name"));
            for (ImportTestReader *r : {&before, &reader}) {
                fillReader(*r, {registration(QStringLiteral("Adler"), 150)}, 2026);
                if (byName)
                    r->sourceClubs[0].setName(name);
                r->sourceClubs[0].Verband =
                    r == &before ? (byName ? QStringLiteral("BDR") : name) : QStringLiteral("SRB");
            }
            reader.networkImport = true;
            expected << (byName ? QStringLiteral("BDR --> SRB") : name + QStringLiteral(" --> SRB"));
        } else if (site == QLatin1String("athlete update")) {
            for (ImportTestReader *r : {&before, &reader}) {
                fillReader(*r, {registration(QStringLiteral("Adler"), 150)}, 2026);
                r->sourceAthletes[0].setVorname(name);
                r->sourceAthletes[0].ort = r == &before ? QStringLiteral("Bonn") : name;
            }
            expected << QStringLiteral("Bonn --> ") + name;
        } else if (site == QLatin1String("licence warning")) {
            fillReader(reader, {registration(QStringLiteral("Adler"), 150)}, 2026);
            reader.sourceAthletes[0].setVorname(name);
            reader.sourceAthletes[0].lizense = QStringLiteral("12345");
            quiet = false;
        } else {
            const bool newName = site.endsWith(QStringLiteral("new name"));
            fillReader(before, {registration(newName ? QStringLiteral("Adler") : name, 0)}, 2026);
            fillReader(reader, {registration(newName ? name : QStringLiteral("Adler"), 0)}, 2026);
            expected << QStringLiteral("Adler");
        }
        if (!before.sourceClubs.isEmpty()) {
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&before, &db, &rules, true, false, true));
            if (prompter)
                prompter->clear();
            boxes.texts.clear();
        }
        MeldeImportEngine engine;
        engine.importMeldung(&reader, &db, &rules, true, false, quiet);

        QStringList shown = boxes.texts;
        if (prompter) {
            QVERIFY(boxes.texts.isEmpty());
            for (const PromptRequest &request : prompter->requests())
                shown << ScriptedPrompter::shownText(request);
        }
        QVERIFY(!fifo.readerWasBlocked());
        QVERIFY(!shown.isEmpty());
        const QString all = shown.join(QStringLiteral("\n----\n"));
        for (const QString &part : qAsConst(expected))
            QVERIFY2(all.contains(part), qPrintable(QStringLiteral("%1 not in:\n%2").arg(part, all)));
        QVERIFY2(!all.contains(QChar::ObjectReplacementCharacter), qPrintable(all));
    }

    // A registration file into a registration database.
    void reimportFindsSheetsByName()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        const QList<ACCompetitorData> sheets{registration(QStringLiteral("Adler"), 0, 1),
                                             registration(QStringLiteral("Bauer"), 0, 2)};
        for (int run = 0; run < 2; ++run) {
            ImportTestReader reader;
            fillReader(reader, sheets, 2026);
            MeldeImportEngine engine;
            prompter.clear();
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, false));
            QCOMPARE(prompter.requests().size(), 1);
            QCOMPARE(prompter.requests().at(0).text, engine.report);
            QVERIFY(engine.report.endsWith(teamsReport(0, 0, 0) + sheetsReport(run ? 0 : 2, run ? 2 : 0)));
        }
        QCOMPARE(db.starterCount(), 2);
    }

    void matchUnderOtherName_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No ignores") << false;
        QTest::newRow("Yes stores") << true;
    }
    void matchUnderOtherName()
    {
        QFETCH(bool, yes);
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        {
            ImportTestReader reader;
            fillReader(reader, {registration(QStringLiteral("Adler"), 0)}, 2026);
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
        }
        ImportTestReader reader;
        fillReader(reader, {registration(QStringLiteral("Anna Adler (neu)"), 0)}, 2026);
        yes ? prompter.answerYes() : prompter.answerNo();
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &q = prompter.requests().at(0);
        QCOMPARE(q.text, QStringLiteral("Der Wertungsbogen <b>Anna Adler (neu)</b> exisitiert bereits unter folgenden "
                                        "Namen:<ul><li>Adler</li></ul><p>Wollen Sie trotzdem importieren?"));
        QCOMPARE(q.defaultButton, 0);
        QCOMPARE(engine.importedIds.size(), yes ? 1 : 0);
        QCOMPARE(db.starterCount(), yes ? 2 : 1);
    }

    // A team's sheet stored under another line-up: the question names the
    // sheets and the team as written, also names that look like markup (the
    // database keeps no "&" or ";").
    void teamLineUpQuestionShownAsWritten()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        const QString marked = QStringLiteral("<b>X</b> <i>Y");
        ScriptedPrompter prompter;
        prompter.setFallback([](const PromptRequest &) {
            PromptAnswer yes;
            yes.accepted = true;
            return yes;
        });
        // The sheet of the team with one rider and the other as substitute.
        const auto import = [&](const QString &name, int rider, int substitute) {
            ACCompetitorData sheet = registration(name + marked, 0, rider);
            sheet.team.setName(QStringLiteral("Team ") + marked);
            sheet.team.Email = QStringLiteral("team@example.org");
            sheet.team.addSubstitute(substitute);
            ImportTestReader reader;
            fillReader(reader, {sheet}, 2026);
            MeldeImportEngine engine;
            return engine.importMeldung(&reader, &db, &rules, true, false, true) && engine.importedIds.size() == 1;
        };
        QVERIFY(import(QStringLiteral("Alt "), 1, 2));
        prompter.clear();
        import(QStringLiteral("Neu "), 2, 1);
        QStringList shown;
        for (const PromptRequest &r : prompter.requests())
            shown << ScriptedPrompter::shownText(r);
        const QString all = shown.join(QStringLiteral("\n----\n"));
        QVERIFY2(all.contains(QStringLiteral("Der Wertungsbogen Neu %1 exisitiert für das Team Team %1 bereits unter "
                                             "folgenden Namen:\nAlt %1\n")
                                  .arg(marked)),
                 qPrintable(all));
    }

    // While the import asks or an editor is open, it holds no write lock: a
    // second connection (without busy timeout, as every connection of the
    // suite) writes at once and sees what the import stored before.
    void noWriteLockWhileAsking_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("before");
        QTest::newRow("duplicate question") << "duplicate" << "starter" << 1;
        QTest::newRow("start number input") << "number" << "sportler" << 2;
        QTest::newRow("failed checks box") << "checks" << "sportler" << 2;
        QTest::newRow("club changes question") << "club" << "vereine" << 2;
        QTest::newRow("edit hook") << "edit" << "Teams" << 1;
        QTest::newRow("summary box") << "summary" << "starter" << 2;
    }
    void noWriteLockWhileAsking()
    {
        QFETCH(QString, moment);
        QFETCH(QString, table);
        QFETCH(int, before);
        const bool competition = moment == QLatin1String("number") || moment == QLatin1String("checks");
        const QString path = newPath(competition ? "wettkampf" : "melde");
        std::unique_ptr<MeldeListeDB> db(competition ? new WettkampfDB : new MeldeListeDB);
        QVERIFY(db->open(path, false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        int probes = 0;
        bool written = false;
        int seen = -1;
        const auto probe = [&] {
            ++probes;
            written = execRaw(path, QStringLiteral("INSERT INTO namen VALUES (NULL, 'Zweite Verbindung');"));
            seen = countRaw(path, table.toLatin1().constData());
        };
        prompter.setFallback([&](const PromptRequest &request) {
            PromptAnswer a;
            a.accepted = request.kind != PromptRequest::YesNo || moment == QLatin1String("club");
            a.number = 210;
            if (request.kind == PromptRequest::IntInput || request.kind == PromptRequest::YesNo
                || request.icon == PromptRequest::Critical || moment == QLatin1String("summary"))
                probe();
            return a;
        });
        ImportTestReader reader;
        bool startNumbers = competition;
        bool silent = true;
        EditingEngine engine;
        if (moment == QLatin1String("duplicate")) {
            fillReader(reader, {registration(QStringLiteral("Adler"), 0), registration(QStringLiteral("Anna (neu)"), 0)},
                       2026);
        } else if (moment == QLatin1String("number")) {
            fillReader(reader, {registration(QStringLiteral("Bauer"), 42, 2), registration(QStringLiteral("Adler"), 150)},
                       2026);
        } else if (moment == QLatin1String("checks")) {
            fillReader(reader,
                       {registration(QStringLiteral("Bauer"), 160, 2, false), registration(QStringLiteral("Adler"), 150)},
                       2026);
        } else if (moment == QLatin1String("club")) {
            // The club is stored with another federation; the import stores
            // a new club first, then asks about the changes.
            ImportTestReader first;
            fillReader(first, {}, 2026);
            first.sourceClubs.last().Verband = QStringLiteral("WRV");
            QVERIFY(engine.mergeAddresses(&first, db.get(), true));
            reader.sourceClubs << makeClub(QStringLiteral("RV Neustadt"), 8);
            fillReader(reader, {}, 2026);
            reader.sourceClubs.last().Verband = QStringLiteral("BDR");
            reader.sourceAthletes.last().verein = 8;
        } else if (moment == QLatin1String("edit")) {
            ImportTestReader addresses;
            fillReader(addresses, {}, 2026);
            QVERIFY(engine.mergeAddresses(&addresses, db.get(), true));
            ACCompetitorData team = registration(QStringLiteral("Adler"), 0);
            team.team.Email = QStringLiteral("team@example.org");
            fillReader(reader, {team}, 2026);
            engine.editMode = true;
            engine.answer = true;
            engine.during = probe;
        } else {
            fillReader(reader, {registration(QStringLiteral("Adler"), 0), registration(QStringLiteral("Bauer"), 0, 2)},
                       2026);
            silent = false;
        }
        if (moment == QLatin1String("club"))
            QVERIFY(engine.mergeAddresses(&reader, db.get(), true));
        else
            QVERIFY(engine.importMeldung(&reader, db.get(), &rules, true, startNumbers, silent));
        QCOMPARE(probes, 1);
        QVERIFY(written);
        QCOMPARE(seen, before);
        QVERIFY(!db->inTransaction());
        QCOMPARE(db->count(QStringLiteral("namen")), 1);
    }

    // The import's groups follow the time bound the test sets: without one
    // every registration's writes end a group, out of reach they end by
    // their number (importIntoFillingDatabase relies on that). The commits
    // are counted on every connection opened meanwhile.
    void groupsFollowTheTimeBound()
    {
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        static int commits = 0;
        const auto countCommits = [](sqlite3 *handle, char **, const sqlite3_api_routines *) {
            sqlite3_commit_hook(
                handle,
                [](void *) {
                    ++commits;
                    return 0;
                },
                nullptr);
            return SQLITE_OK;
        };
        using Entry = int (*)(sqlite3 *, char **, const sqlite3_api_routines *);
        const auto entry = reinterpret_cast<void (*)()>(static_cast<Entry>(countCommits));
        QCOMPARE(sqlite3_auto_extension(entry), SQLITE_OK);
        const auto stopCounting = qScopeGuard([entry] { sqlite3_cancel_auto_extension(entry); });
        const int keptBound = ImportBatch::timeBound();
        const auto restoreBound = qScopeGuard([keptBound] { ImportBatch::setTimeBound(keptBound); });
        const int riders = 40;
        QList<int> counted;
        for (const int bound : {0, std::numeric_limits<int>::max()}) {
            ImportBatch::setTimeBound(bound);
            ImportTestReader reader;
            reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt"), 7);
            for (int i = 1; i <= riders; ++i) {
                Athlete a = makeAthlete(QStringLiteral("Anna%1").arg(i), QStringLiteral("Adler"), 7,
                                        QDate(1990, 1, 1).addDays(i), i);
                a.gender = 2;
                reader.sourceAthletes << a;
                reader.sourceStarters << registration(QStringLiteral("Adler, Anna%1").arg(i), 1000 + i, i);
            }
            reader.year = 2026;
            MeldeListeDB db;
            QVERIFY(db.open(newPath("grouped"), false));
            ScriptedPrompter prompter;
            MeldeImportEngine engine;
            commits = 0;
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
            counted << commits;
            QCOMPARE(engine.importedIds.size(), riders);
        }
        qDebug("commits of the import: %d without a time bound, %d with it out of reach", counted[0], counted[1]);
        QVERIFY2(counted[0] >= riders && counted[1] < riders / 4,
                 qPrintable(QStringLiteral("%1, %2").arg(counted[0]).arg(counted[1])));
    }

    // An import into a database that fills part-way: it stops at the first
    // registration that cannot be stored and says once why and how many
    // were stored; what it stored is whole. With start numbers every
    // registration is asked for its number and stored on its own; without,
    // the registrations are stored in groups. The disk keeps a share of the
    // room the same import took on a twin file before, so that it fills
    // among the registrations however the writes were grouped. Groups end
    // here by their number of writes alone, not after a time as well: the
    // room timed groups take (each commit writes its pages to the log anew)
    // changes with the machine's load, and the import could then need less
    // than the share left of its twin's room.
    void importIntoFillingDatabase_data()
    {
        QTest::addColumn<bool>("startNumbers");
        QTest::addColumn<QString>("reason");
        QTest::newRow("start numbers asked")
            << true << QStringLiteral("updateACCompetitor(): database or disk is full");
        // A group of registrations fails at its commit.
        QTest::newRow("grouped") << false << QStringLiteral("database or disk is full");
    }
    void importIntoFillingDatabase()
    {
        QFETCH(bool, startNumbers);
        QFETCH(QString, reason);
        const int keptBound = ImportBatch::timeBound();
        ImportBatch::setTimeBound(std::numeric_limits<int>::max());
        const auto restoreBound = qScopeGuard([keptBound] { ImportBatch::setTimeBound(keptBound); });
        // Room for the whole import on the twin file.
        SmallDisk disk(8 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));

        // 300 riders of one club, each with a registration of their own;
        // the file's start numbers lie outside the range a sheet may have.
        // Each import reads the file anew (a reader keeps what it read).
        const int riders = 300;
        QList<ACCompetitorData> registrations;
        for (int i = 1; i <= riders; ++i)
            registrations << registration(QStringLiteral("Adler, Anna%1").arg(i), 1000 + i, i);
        const auto fill = [&registrations](ImportTestReader &reader) {
            reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt"), 7);
            for (int i = 1; i <= registrations.size(); ++i) {
                Athlete a = makeAthlete(QStringLiteral("Anna%1").arg(i), QStringLiteral("Adler"), 7,
                                        QDate(1990, 1, 1).addDays(i), i);
                a.gender = 2;
                a.lizense = QStringLiteral("1001%1").arg(i, 7, 10, QLatin1Char('0'));
                reader.sourceAthletes << a;
            }
            reader.sourceStarters = registrations;
            reader.year = 2026;
        };

        const auto openDb = [&](const QString &name) {
            std::unique_ptr<MeldeListeDB> db(startNumbers ? new WettkampfDB : new MeldeListeDB);
            return db->open(disk.filePath(name), false) ? std::move(db) : nullptr;
        };
        // Every question is answered with the next start number.
        int nextNumber = 100;
        const auto answer = [&nextNumber](const PromptRequest &request) {
            PromptAnswer a;
            a.number = nextNumber++;
            a.accepted = request.kind == PromptRequest::IntInput;
            return a;
        };
        qint64 room = 0;
        {
            std::unique_ptr<MeldeListeDB> twin = openDb(QStringLiteral("twin.ldb"));
            QVERIFY(twin);
            const qint64 before = disk.freeBytes();
            ScriptedPrompter prompter;
            prompter.setFallback(answer);
            ImportTestReader reader;
            fill(reader);
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&reader, twin.get(), &rules, true, startNumbers, false));
            QCOMPARE(engine.importedIds.size(), riders);
            room = before - disk.freeBytes();
            qDebug("the import took %lld bytes", room);
            twin->close();
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(disk.filePath(QStringLiteral("twin.ldb") + QLatin1String(suffix)));
        }
        std::unique_ptr<MeldeListeDB> db = openDb(QStringLiteral("import.ldb"));
        QVERIFY(db);
        const QString path = db->fileName();
        QVERIFY(leaveFree(disk, room * 3 / 4));
        nextNumber = 100;
        ScriptedPrompter prompter;
        prompter.setFallback(answer);
        ImportTestReader reader;
        fill(reader);
        MeldeImportEngine engine;
        engine.importMeldung(&reader, db.get(), &rules, true, startNumbers, false);

        // Exactly one box after the last question, critical, with the
        // database's reason and the number of registrations stored.
        const QList<PromptRequest> &requests = prompter.requests();
        QVERIFY(!requests.isEmpty());
        QList<int> boxes;
        int questions = 0;
        for (int i = 0; i < requests.size(); ++i) {
            if (requests.at(i).kind == PromptRequest::IntInput)
                ++questions;
            else
                boxes << i;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first(), requests.size() - 1);
        const PromptRequest &box = requests.last();
        QCOMPARE(box.icon, PromptRequest::Critical);
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));

        const QList<int> storedIds = ACCompetitorData::getStarterIds(db.get());
        const int stored = storedIds.size();
        QVERIFY2(stored > 0 && stored < riders, qPrintable(QString::number(stored)));
        QVERIFY2(box.text.contains(QStringLiteral("<b>%1</b> Wertungsbögen").arg(stored)),
                 qPrintable(box.text));
        QCOMPARE(engine.importedIds.size(), stored);
        QCOMPARE(engine.storeError, reason);
        // Asked up to the registration that failed, and nothing after it.
        if (startNumbers)
            QCOMPARE(questions, stored + 1);
        else
            QCOMPARE(questions, 0);

        // What was stored is whole: the file is sound, every stored
        // registration is one of the file's with all it holds, and its
        // rider and club are stored.
        QCOMPARE(integrity(path), QStringLiteral("ok"));
        QuonDBList<ACCompetitorData> rows;
        QVERIFY(db->getACCompetitors(rows, nullptr));
        QCOMPARE(rows.size(), stored);
        for (const ACCompetitorData &row : qAsConst(rows)) {
            QVERIFY(engine.importedIds.contains(row.ID));
            const int rider = row.WbName.mid(QStringLiteral("Adler, Anna").size()).toInt();
            QVERIFY2(rider >= 1 && rider <= riders, qPrintable(row.WbName));
            const ACCompetitorData &expected = registrations.at(rider - 1);
            for (int place = 0; place < 5; ++place)
                QCOMPARE(row.getFigure(place), expected.getFigure(place));
            Athlete person;
            QVERIFY(db->getAthlete(person, row.getAthleteId(0)));
            QCOMPARE(person.vorname, QStringLiteral("Anna%1").arg(rider));
            Club club;
            QVERIFY(db->getVerein(club, person.verein));
            QCOMPARE(club.Name, QStringLiteral("RV Musterstadt"));
        }
        db->close();
    }

    // Registrations stored before, whose teams now carry a better score of
    // the same date (which the team merge leaves to the registrations), are
    // imported again into a judgement database that fills up among them. Each
    // registration is stored whole (its starter row, its team's best result,
    // the removal of its unscored marks) or stays as it was, and the import
    // counts and lists exactly those it stored. The room left steps through
    // a few registrations' writes, so that the disk fills at each of them.
    void reimportIntoFillingDatabase_data()
    {
        QTest::addColumn<bool>("marks"); // every stored sheet holds an absence
        QTest::newRow("teams") << false;
        QTest::newRow("teams and absences") << true;
    }
    void reimportIntoFillingDatabase()
    {
        QFETCH(bool, marks);
        SmallDisk disk(8 * 1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));

        // 40 riders with a substitute each, as teams of their own, under
        // start numbers 101 to 140.
        const int sheets = 40;
        const auto fill = [&](ImportTestReader &reader, bool again) {
            reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt"), 7);
            for (int i = 1; i <= 2 * sheets; ++i) {
                Athlete a = makeAthlete(QStringLiteral("Anna%1").arg(i), QStringLiteral("Adler"), 7,
                                        QDate(1990, 1, 1).addDays(i), i);
                a.gender = 2;
                a.lizense = QStringLiteral("1001%1").arg(i, 7, 10, QLatin1Char('0'));
                reader.sourceAthletes << a;
            }
            for (int i = 1; i <= sheets; ++i) {
                ACCompetitorData r = registration(QStringLiteral("Adler, Anna%1").arg(i), 100 + i, i);
                r.team.addSubstitute(sheets + i);
                r.team.BestDatum = QDate(2025, 5, 1);
                r.team.Best = again ? 9500 : 9000;
                r.setPbOrt(again ? QStringLiteral("Kassel") : QStringLiteral("Halle"));
                reader.sourceStarters << r;
            }
            reader.year = 2026;
        };
        const char *starterSql = "SELECT ID, PbDatum, PbOrt, Bestleistung FROM starter;";
        const char *teamSql =
            "SELECT starter.ID, Teams.BestDatum, Teams.BestOrt, Teams.Best FROM starter JOIN Teams ON "
            "Teams.ID = starter.teamID;";
        const char *marksSql = "SELECT WbID, COUNT(*) FROM wertung GROUP BY WbID;";
        const QString base = disk.filePath(QStringLiteral("base.ldb"));
        const auto removeFile = [&disk](const QString &name) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(disk.filePath(name + QLatin1String(suffix)));
        };
        // Imports the registrations again into a copy of the stored ones,
        // leaving the given room (-1: all there is); gives the room the
        // import took while it ran.
        const auto import = [&](const QString &name, QList<int> &ids, ScriptedPrompter &prompter,
                                qint64 left) -> qint64 {
            const QString path = disk.filePath(name);
            const qint64 before = disk.freeBytes();
            WettkampfDB db;
            if (!QFile::copy(base, path) || !db.open(path, false) || (left >= 0 && !leaveFree(disk, left)))
                return -1;
            ImportTestReader reader;
            fill(reader, true);
            prompter.clear();
            MeldeImportEngine engine;
            engine.importMeldung(&reader, &db, &rules, true, true, false);
            ids = engine.importedIds;
            const qint64 took = before - disk.freeBytes();
            db.close();
            QFile::remove(disk.filePath(QStringLiteral("reserve")));
            return took;
        };

        // The stored registrations, each with an absence where told.
        {
            WettkampfDB db;
            QVERIFY(db.open(base, false));
            ImportTestReader reader;
            fill(reader, false);
            ScriptedPrompter prompter;
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, true, true));
            QCOMPARE(engine.importedIds.size(), sheets);
            for (int id = 101; marks && id <= 100 + sheets; ++id) {
                ACJudgementData absent;
                absent.WbID = id;
                absent.WettID = 1;
                absent.Gericht = 1;
                absent.State = 6;
                QVERIFY(db.insertJudgement(absent) > 0);
            }
            db.close();
        }
        const QHash<int, QString> oldStarters = rowsRaw(base, starterSql);
        const QHash<int, QString> oldTeams = rowsRaw(base, teamSql);
        QCOMPARE(oldStarters.size(), sheets);
        QCOMPARE(oldTeams.size(), sheets);
        QCOMPARE(rowsRaw(base, marksSql).size(), marks ? sheets : 0);

        // A twin import with room for all: what a stored registration holds,
        // and the room the import took.
        const QString twin = disk.filePath(QStringLiteral("twin.ldb"));
        QList<int> ids;
        ScriptedPrompter prompter;
        const qint64 room = import(QStringLiteral("twin.ldb"), ids, prompter, -1);
        QVERIFY(room > 0);
        qDebug("the import took %lld bytes", room);
        QCOMPARE(ids.size(), sheets);
        const QHash<int, QString> newStarters = rowsRaw(twin, starterSql);
        const QHash<int, QString> newTeams = rowsRaw(twin, teamSql);
        QCOMPARE(rowsRaw(twin, marksSql).size(), 0);
        removeFile(QStringLiteral("twin.ldb"));
        for (int id = 101; id <= 100 + sheets; ++id) {
            QVERIFY(newStarters.value(id) != oldStarters.value(id));
            QVERIFY(newTeams.value(id) != oldTeams.value(id));
        }

        int partly = 0;
        for (qint64 left = room / 2; left < room / 2 + 16 * 1024; left += 1024) {
            const QString name = QStringLiteral("run%1.ldb").arg(left);
            const QString path = disk.filePath(name);
            QVERIFY(import(name, ids, prompter, left) >= 0);
            const QString context = QStringLiteral("with %1 bytes left").arg(left);
            QCOMPARE(integrity(path), QStringLiteral("ok"));
            // One box, saying how many registrations were stored.
            QCOMPARE(prompter.requests().size(), 1);
            const QString &box = prompter.requests().first().text;
            if (ids.size() < sheets)
                QVERIFY2(box.contains(
                             QStringLiteral("<b>%1</b> Wertungsbögen wurden gespeichert").arg(ids.size())),
                         qPrintable(box));
            if (ids.size() > 0 && ids.size() < sheets)
                ++partly;
            const QHash<int, QString> starters = rowsRaw(path, starterSql);
            const QHash<int, QString> teams = rowsRaw(path, teamSql);
            const QHash<int, QString> marked = rowsRaw(path, marksSql);
            for (int id = 101; id <= 100 + sheets; ++id) {
                const QString sheet = context + QStringLiteral(", sheet %1").arg(id);
                const bool stored = starters.value(id) == newStarters.value(id);
                QVERIFY2(stored || starters.value(id) == oldStarters.value(id), qPrintable(sheet));
                QVERIFY2(stored == ids.contains(id), qPrintable(sheet));
                QVERIFY2(teams.value(id) == (stored ? newTeams : oldTeams).value(id), qPrintable(sheet));
                QVERIFY2(marked.contains(id) == (marks && !stored), qPrintable(sheet));
            }
            removeFile(name);
        }
        // The disk filled among the registrations.
        QVERIFY(partly > 0);
    }

    // A club or person that the database refuses (another program holds its
    // write lock past the wait) ends a file's import with the same one box:
    // the reason and that no sheet was stored. A sheet from the network
    // says the database's reason alone, and its import fails.
    void importStopsAtRefusedAddress_data()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("file") << false;
        QTest::newRow("network") << true;
    }
    void importStopsAtRefusedAddress()
    {
        QFETCH(bool, network);
        const QString path = newPath("locked");
        WettkampfDB db;
        QVERIFY(db.open(path, false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ImportTestReader reader;
        fillReader(reader, {registration(QStringLiteral("Adler, Anna"), 1001)}, 2026);
        reader.networkImport = network;

        HeldWriteLock lock(path, 60000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        ScriptedPrompter prompter;
        MeldeImportEngine engine;
        const bool result = engine.importMeldung(&reader, &db, &rules, true, true, false);

        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &box = prompter.requests().first();
        QCOMPARE(box.icon, PromptRequest::Critical);
        QVERIFY2(box.text.contains(QStringLiteral("database is locked")), qPrintable(box.text));
        QCOMPARE(engine.storeError, QStringLiteral("database is locked"));
        QVERIFY(engine.importedIds.isEmpty());
        if (network) {
            QVERIFY(!result);
        } else {
            // The import's result leaves it to this box: no caller says it again.
            QVERIFY(result);
            QVERIFY2(box.text.contains(QStringLiteral("<b>0</b> Wertungsbögen")), qPrintable(box.text));
        }
    }

    // A duplicate search finds sheets that were stored while the import ran,
    // by an editor on the import's own connection or by another connection.
    void duplicatesStoredDuringImport_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::newRow("other connection") << false;
        QTest::newRow("edit hook") << true;
    }
    void duplicatesStoredDuringImport()
    {
        QFETCH(bool, editor);
        const QString path = newPath("melde");
        MeldeListeDB db;
        QVERIFY(db.open(path, false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        EditingEngine engine;
        ImportTestReader addresses;
        fillReader(addresses, {}, 2026);
        QVERIFY(engine.mergeAddresses(&addresses, &db, true));
        ImportTestReader reader;
        if (editor) {
            // Every sheet goes to the editor, which stores it.
            engine.editMode = true;
            engine.answer = true;
            fillReader(reader, {registration(QStringLiteral("Adler"), 0), registration(QStringLiteral("Adler"), 0)},
                       2026);
        } else {
            // While the user is asked about the second sheet, another
            // connection stores the third.
            prompter.setFallback([&path](const PromptRequest &) {
                MeldeListeDB other;
                ACCompetitorData bauer = registration(QStringLiteral("Bauer"), 0, 2);
                bauer.clubID = 1;
                if (!other.open(path, false) || other.insertStarter(bauer) <= 0)
                    qWarning("the other connection could not store");
                PromptAnswer no;
                no.accepted = false;
                return no;
            });
            fillReader(reader,
                       {registration(QStringLiteral("Adler"), 0), registration(QStringLiteral("Anna (neu)"), 0),
                        registration(QStringLiteral("Bauer"), 0, 2)},
                       2026);
        }
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
        QCOMPARE(engine.calls, editor ? 1 : 0);
        QCOMPARE(engine.importedIds.size(), 1);
        QVERIFY(engine.report.endsWith(sheetsReport(1, editor ? 1 : 2)));
        QCOMPARE(db.starterCount(), editor ? 1 : 2);
    }

    // An athlete changed while the import hands over to the user is seen by
    // the checks of the sheets after it: a sheet fails its checks (error
    // hook), goes to the editor (edit mode) or is asked about as a duplicate
    // (question), and meanwhile both athletes become children.
    void athleteChangedInHookSeenByNextSheet_data()
    {
        QTest::addColumn<QString>("handOver");
        QTest::newRow("error hook") << "error hook";
        QTest::newRow("edit hook") << "edit hook";
        QTest::newRow("question") << "question";
    }
    void athleteChangedInHookSeenByNextSheet()
    {
        QFETCH(QString, handOver);
        const bool editMode = handOver == QLatin1String("edit hook");
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        EditingEngine editing;
        ErrorHookEngine failing;
        MeldeImportEngine &engine = editMode ? static_cast<MeldeImportEngine &>(editing) : failing;
        ImportTestReader addresses;
        fillReader(addresses, {}, 2026);
        QVERIFY(engine.mergeAddresses(&addresses, &db, true));
        const ACCompetitorData bauer = registration(QStringLiteral("Bauer"), 0, 2);
        const int adultClass = checkedAgeClass(db, rules, bauer);

        auto makeChild = [&db]() {
            for (int id : {1, 2}) {
                Athlete person;
                if (!db.getAthlete(person, id))
                    return;
                person.birthDate = QDate(QDate::currentDate().year() - 12, 3, 1);
                db.updateAthlete(person);
            }
        };
        QList<ACCompetitorData> sheets{registration(QStringLiteral("Adler"), 0, 1, handOver != "error hook")};
        if (handOver == QLatin1String("question")) {
            // The second sheet of athlete 1 is asked about; the answer keeps it out.
            sheets << registration(QStringLiteral("Anna (neu)"), 0);
            prompter.setFallback([&makeChild](const PromptRequest &) {
                makeChild();
                PromptAnswer no;
                no.accepted = false;
                return no;
            });
        }
        sheets << bauer;
        // The editor stores what it is given; the athlete changes in the first call.
        editing.editMode = editMode;
        editing.answer = true;
        editing.during = [&]() {
            if (editing.calls == 1)
                makeChild();
        };
        failing.during = makeChild;
        ImportTestReader reader;
        fillReader(reader, sheets, 2026);
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
        QCOMPARE(engine.importedIds.size(), handOver == QLatin1String("error hook") ? 1 : 2);
        ACCompetitorData stored;
        QVERIFY(db.getCompetitorById(stored, engine.importedIds.last()));
        QCOMPARE(stored.WbName, QStringLiteral("Bauer"));
        QVERIFY(stored.getAgeClass() != adultClass);
        QCOMPARE(stored.getAgeClass(), checkedAgeClass(db, rules, stored));
        // The sheet given to the error hook reads the changed athlete too.
        if (handOver == QLatin1String("error hook"))
            QCOMPARE(failing.checkedAgeClass, stored.getAgeClass());
    }

    void teams()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ScriptedPrompter prompter;
        // A team with a substitute is stored; then the same team with a newer
        // best performance updates it.
        ACCompetitorData pair = registration(QStringLiteral("Adler"), 0, 1);
        pair.team.addSubstitute(2);
        pair.team.BestDatum = QDate(2024, 5, 1);
        pair.team.Best = 9000;
        for (const QDate &date : {QDate(2024, 5, 1), QDate(2025, 6, 1)}) {
            pair.team.BestDatum = date;
            ImportTestReader reader;
            fillReader(reader, {pair}, 2026);
            MeldeImportEngine engine;
            QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
            QVERIFY2(engine.report.contains(date.year() == 2024 ? teamsReport(1, 0, 0) : teamsReport(0, 1, 0)),
                     qPrintable(engine.report));
            QVERIFY(engine.starters.at(0).team.ID > 0);
        }
        QuonDBList<ACTeamData> teams;
        db.getTeams(teams);
        QCOMPARE(teams.size(), 1);
        QCOMPARE(teams.at(0).BestDatum, QDate(2025, 6, 1));
        // The same date again is identical.
        ImportTestReader reader;
        fillReader(reader, {pair}, 2026);
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, true));
        QVERIFY(engine.report.contains(teamsReport(0, 0, 1)));
    }

    // A team of the file is found among the stored teams as the list's own
    // searches find it: the same team first, else each similar one in list
    // order, asked about, until one is confirmed. Stored teams are written
    // as riders, "/" and substitutes (athletes 1 to 3), "x" for another
    // discipline; the file's team rides with athlete 1, and 2 as substitute
    // where told. Answers are "y" and "n" in turn.
    void teamsFoundAsTheListFindsThem_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("withSubstitute");
        QTest::addColumn<QString>("answers");
        QTest::newRow("same after a similar one") << QStringList{"1/3", "3", "1"} << false << "";
        QTest::newRow("similar ones asked in order") << QStringList{"3", "1/3", "1/2", "12"} << false << "ny";
        QTest::newRow("none confirmed") << QStringList{"1/3", "12", "1/2"} << false << "nn";
        QTest::newRow("shared by a substitute") << QStringList{"3/2", "2", "2/3"} << true << "ny";
        QTest::newRow("other discipline") << QStringList{"1/3x", "1/2"} << false << "y";
        QTest::newRow("nobody shared") << QStringList{"3", "23"} << true << "";
        QTest::newRow("same with substitute") << QStringList{"3/12", "2/3", "2/1"} << true << "n";
    }
    void teamsFoundAsTheListFindsThem()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, withSubstitute);
        QFETCH(QString, answers);
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 2026));
        ImportTestReader first;
        fillReader(first, {registration(QStringLiteral("Adler"), 0, 1)}, 2026);
        first.sourceAthletes << makeAthlete(QStringLiteral("Clara"), QStringLiteral("Claasen"), 7, QDate(2002, 1, 2), 3);
        first.sourceAthletes.last().gender = 2;
        const QList<Athlete> persons = first.sourceAthletes;
        MeldeImportEngine setup;
        QVERIFY(setup.importMeldung(&first, &db, &rules, true, false, true));
        // The stored ids of athletes 1 to 3.
        QuonDBList<Athlete> read;
        db.getPersons(read);
        QHash<int, int> idOf;
        for (const Athlete &person : qAsConst(read)) {
            for (const Athlete &given : persons) {
                if (person.vorname == given.vorname)
                    idOf.insert(given.id, person.id);
            }
        }
        QCOMPARE(idOf.size(), 3);
        ACCompetitorData single = registration(QStringLiteral("Adler"), 0, 1);
        single.team.setName(QStringLiteral("Team Adler"));
        single.team.Email = QStringLiteral("team@example.org");
        if (withSubstitute)
            single.team.addSubstitute(2);
        for (const QString &code : stored) {
            ACTeamData team;
            team.Diszi = single.team.Diszi + (code.contains(QLatin1Char('x')) ? 1 : 0);
            team.setName(QStringLiteral("Team ") + code);
            bool substitutes = false;
            for (QChar c : code) {
                if (c == QLatin1Char('/'))
                    substitutes = true;
                else if (c.isDigit())
                    substitutes ? team.addSubstitute(idOf.value(c.digitValue())) : team.addAthlete(idOf.value(c.digitValue()));
            }
            QVERIFY(db.insertTeam(team) > 0);
        }
        const auto script = [&answers](ScriptedPrompter &prompter) {
            for (QChar c : answers)
                c == QLatin1Char('y') ? prompter.answerYes() : prompter.answerNo();
        };
        // What the list's searches find, with the file's team as the engine searches it.
        QuonDBList<ACTeamData> list;
        db.getTeams(list);
        ACTeamData searched = single.team;
        searched.ID = 0;
        searched.athletes = {idOf.value(1)};
        searched.substitutes = withSubstitute ? QList<int>{idOf.value(2)} : QList<int>();
        int expected = 0;
        QStringList expectedQuestions;
        {
            ScriptedPrompter prompter;
            script(prompter);
            ACTeamData *found = list.findSame(searched, false);
            if (!found)
                found = list.findSimilar(searched, true);
            expected = found ? found->ID : 0;
            expectedQuestions = prompter.texts();
        }
        ImportTestReader second;
        fillReader(second, {single}, 2026);
        second.sourceAthletes << persons.last();
        ScriptedPrompter prompter;
        script(prompter);
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&second, &db, &rules, true, false, true));
        QCOMPARE(prompter.texts(), expectedQuestions);
        QCOMPARE(engine.starters.at(0).team.ID, expected != 0 ? expected : engine.starters.at(0).team.ID);
        if (expected == 0) {
            // A new team was stored for it.
            QuonDBList<ACTeamData> after;
            db.getTeams(after);
            QCOMPARE(after.size(), stored.size() + 1);
        }
    }
};

TAVIX_TEST_MAIN(TstMeldeImportEngine)
#include "tst_meldeimportengine.moc"
