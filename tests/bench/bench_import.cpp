/*
 * Measures how long the import of registrations takes at several sizes, next to a bare parse and
 * insert of the same file. For each size the case writes an XML file and an empty database, then
 * hands Bench::compare two steps and a preparation that puts a new copy of the empty database in
 * place. Both steps work on the same path and report success only if their result holds, so a
 * failed import cannot count as a fast one. The bare side runs through parseFloor(), which
 * collects lists, and floorImport(), which stores them with RowInsert.
 */
#include "benchharness.h"

#include "../io/suitexmlfixture.h"
#include "meldeimportengine.h"
#include "meldelistedb.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "xmlimport.h"

#include <QFile>
#include <QXmlStreamReader>

#include <sqlite3.h>

// A registration file of N singles (some with a team) imported by the engine
// into a fresh registration database, without a question, against the least
// the same work needs: the file read by a stream parser and its rows inserted
// into the same tables in one transaction, with the same file settings.
namespace {

// Opens without the create flag, so a wrong path fails instead of leaving a new empty database.
bool execRaw(const QString &path, const char *sql)
{
    sqlite3 *handle = nullptr;
    const bool ok = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                    && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Needed after a failed open too, because SQLite can hand back a handle even then.
    sqlite3_close(handle);
    return ok;
}

void removeDatabase(const QString &path)
{
    // A write-ahead log or journal left from the last run belongs to other content, and SQLite
    // could apply it to the new copy of the same name.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// A person as the parser found it. An empty club is filled with the starter's at the closing tag,
// and year stays 0 if the file gives none.
struct FloorPerson
{
    QString first, last, licence, club;
    int year = 0;
};

struct FloorStarter
{
    QString name, club, team, mail;
    // Indexes rather than copies, so a person who rides for several starters is stored once.
    QList<int> persons; // indexes into the person list
    QStringList codes;
};

// The stream parse: clubs by name, persons by licence, one entry per starter.
bool parseFloor(const QString &path, QStringList &clubs, QList<FloorPerson> &persons, QList<FloorStarter> &starters)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    // Maps a licence number to the person's place in the list.
    QHash<QString, int> personIndex;
    FloorStarter starter;
    FloorPerson person;
    bool inPerson = false;
    QString code;
    while (!xml.atEnd()) {
        // readElementText() below consumes the closing tag of its element, so the closing tags
        // that arrive here are those of enclosing elements such as Starter and Sportler.
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            if (xml.isEndElement()) {
                const QStringRef tag = xml.name();
                if (tag == QLatin1String("Starter")) {
                    starters << starter;
                } else if (inPerson && (tag == QLatin1String("Sportler") || tag == QLatin1String("Substitute"))) {
                    inPerson = false;
                    // This relies on the starter's club standing before its persons in the file.
                    if (person.club.isEmpty())
                        person.club = starter.club;
                    // The first entry of a licence wins: when a second starter lists the same
                    // number, only the index is added and the new details are dropped.
                    int index = personIndex.value(person.licence, -1);
                    if (index < 0) {
                        index = persons.size();
                        personIndex.insert(person.licence, index);
                        persons << person;
                    }
                    starter.persons << index;
                    if (!clubs.contains(person.club))
                        clubs << person.club;
                }
            }
            continue;
        }
        const QStringRef tag = xml.name();
        if (tag == QLatin1String("Starter")) {
            // Starting from a blank entry keeps a missing element from inheriting the previous
            // starter's value; persons are cleared the same way.
            starter = FloorStarter();
        } else if (tag == QLatin1String("Sportler") || tag == QLatin1String("Substitute")) {
            person = FloorPerson();
            inPerson = true;
        } else if (tag == QLatin1String("Verein")) {
            (inPerson ? person.club : starter.club) = xml.readElementText();
        } else if (tag == QLatin1String("WBName")) {
            starter.name = xml.readElementText();
        } else if (tag == QLatin1String("TeamName")) {
            starter.team = xml.readElementText();
        } else if (tag == QLatin1String("TeamMail")) {
            starter.mail = xml.readElementText();
        } else if (inPerson && tag == QLatin1String("Vorname")) {
            person.first = xml.readElementText();
        } else if (inPerson && tag == QLatin1String("Nachname")) {
            person.last = xml.readElementText();
        } else if (inPerson && tag == QLatin1String("Lizenznummer")) {
            person.licence = xml.readElementText();
        } else if (inPerson && tag == QLatin1String("Jahrgang")) {
            person.year = xml.readElementText().toInt();
        } else if (tag == QLatin1String("Uebungsnummer")) {
            starter.codes << xml.readElementText();
        }
    }
    // The loop also ends on malformed XML, since atEnd() is true after an error; hasError() tells
    // the two apart.
    return !xml.hasError() && !starters.isEmpty();
}

// Binds a value to every column of a table row: the id is left to SQLite,
// texts and numbers go where the table has them.
class RowInsert
{
public:
    RowInsert(sqlite3 *handle, const char *table)
    {
        // Reads no rows but yields the column count, from which the INSERT gets one placeholder
        // per column. Three columns give VALUES (?,?,?).
        const QByteArray probe = QByteArray("SELECT * FROM ") + table + " LIMIT 0;";
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(handle, probe.constData(), -1, &stmt, nullptr);
        columns = sqlite3_column_count(stmt);
        sqlite3_finalize(stmt);
        QByteArray sql = QByteArray("INSERT INTO ") + table + " VALUES (";
        for (int i = 0; i < columns; ++i)
            sql += i ? ",?" : "?";
        sql += ");";
        sqlite3_prepare_v2(handle, sql.constData(), -1, &m_stmt, nullptr);
    }
    ~RowInsert() { sqlite3_finalize(m_stmt); }

    void text(int column, const QString &value)
    {
        const QByteArray bytes = value.toUtf8();
        // Columns count from 0 here but parameters from 1 in SQLite. SQLITE_TRANSIENT makes SQLite
        // copy the text, which is needed because the byte array dies when this method returns.
        sqlite3_bind_text(m_stmt, column + 1, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    void number(int column, qint64 value) { sqlite3_bind_int64(m_stmt, column + 1, value); }
    // Stores the row; the new row id, or -1.
    qint64 run(sqlite3 *handle)
    {
        const bool ok = sqlite3_step(m_stmt) == SQLITE_DONE;
        // The reset makes the statement ready for the next row. Clearing the bindings turns
        // columns the next row does not set into NULL instead of repeating this row's values.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return ok ? sqlite3_last_insert_rowid(handle) : -1;
    }

    int columns = 0;

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Parses the whole file before it opens the database, which must already exist with its tables.
// Columns are addressed by position, so a change in the order of a table's columns has to be
// followed here.
bool floorImport(const QString &xml, const QString &path)
{
    QStringList clubs;
    QList<FloorPerson> persons;
    QList<FloorStarter> starters;
    if (!parseFloor(xml, clubs, persons, starters))
        return false;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    // The journal mode cannot change to WAL inside a transaction, so both settings come before
    // BEGIN.
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    bool ok = sqlite3_exec(handle, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    QHash<QString, qint64> clubIds;
    QList<qint64> personIds;
    int rows = 0;
    {
        // The inserters live in a block of their own: sqlite3_close() refuses to close a
        // connection that still has open statements. Clubs go first, then persons, teams and
        // starters, because each later row refers to ids of earlier ones.
        RowInsert club(handle, "vereine");
        for (const QString &name : qAsConst(clubs)) {
            club.text(1, name);
            club.text(2, QStringLiteral("BDR"));
            club.text(11, QStringLiteral("GER"));
            clubIds.insert(name, club.run(handle));
            ++rows;
        }
        RowInsert person(handle, "sportler");
        for (const FloorPerson &p : qAsConst(persons)) {
            person.number(0, clubIds.value(p.club));
            person.number(2, p.year);
            person.text(3, p.licence);
            person.text(4, p.first);
            person.text(5, p.last);
            person.text(6, QStringLiteral("w"));
            person.text(12, QStringLiteral("GER"));
            // One id is added per person in list order, so the indexes kept in a starter also fit
            // this list.
            personIds << person.run(handle);
            ++rows;
        }
        RowInsert team(handle, "Teams");
        RowInsert starter(handle, "starter");
        for (const FloorStarter &s : qAsConst(starters)) {
            qint64 teamId = 0;
            // Only a starter with a mail address gets a team row; for the others the team id stays
            // 0.
            if (!s.mail.isEmpty()) {
                // The row has six places for persons, columns 1 to 6 here and 3 to 8 in the
                // starter table; further persons are left out.
                for (int i = 0; i < s.persons.size() && i < 6; ++i)
                    team.number(1 + i, personIds.at(s.persons.at(i)));
                team.text(8, s.team);
                team.text(17, s.mail);
                teamId = team.run(handle);
                ++rows;
            }
            starter.number(1, clubIds.value(s.club));
            starter.text(2, s.name);
            for (int i = 0; i < s.persons.size() && i < 6; ++i)
                starter.number(3 + i, personIds.at(s.persons.at(i)));
            // The parser keeps nothing for these three columns, so all starters get the same
            // values.
            starter.text(12, QStringLiteral("w"));
            starter.text(13, QStringLiteral("1"));
            starter.text(14, QStringLiteral("7"));
            // Fills columns 17 to 46. Past the end of the list value() returns an empty string, so
            // a starter with two codes gets 28 empty texts.
            for (int i = 0; i < 30; ++i)
                starter.text(17 + i, s.codes.value(i));
            starter.number(47, teamId);
            // The insert stands left of && so that it runs even after an earlier one failed, while
            // ok stays false.
            ok = starter.run(handle) > 0 && ok;
            ++rows;
        }
    }
    // Runs whatever ok holds, so the transaction has ended before the handle is closed.
    ok = sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(handle);
    return ok && rows > starters.size();
}

} // namespace

// Prepares the rule book once, then compares both ways of importing for each configured size.
TAVIX_BENCH(Import)
{
    const QString caseName = QStringLiteral("Import of registrations, no questions");
    const QString dir = Bench::workDir();
    const QString rulesPath = dir + QStringLiteral("/rules.ldb");
    // The version is changed in a copy, leaving the shipped rule book as it is. QFile::copy takes
    // over the permissions, so write access is granted before the UPDATE in case the source is
    // read-only.
    if (!QFile::copy(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), rulesPath)
        || !QFile::setPermissions(rulesPath, QFile::ReadOwner | QFile::WriteOwner)
        || !execRaw(rulesPath, "UPDATE Descriptor SET version = '01.01.2026';")) {
        Bench::fail(caseName, QStringLiteral("no rule book"));
        return;
    }
    ReglementDB rules;
    if (!rules.open(rulesPath, true)) {
        Bench::fail(caseName, QStringLiteral("rule book unreadable"));
        return;
    }
    // Any question is a failure of the case: the file asks none.
    int questions = 0;
    ScriptedPrompter prompter;
    // Answers with a default answer, so a question is counted without holding up the run. The
    // counter is not set back, so one question also fails every later suite step.
    prompter.setFallback([&questions](const PromptRequest &) {
        ++questions;
        return PromptAnswer();
    });

    QList<QPair<int, Bench::Result>> results;
    for (const int size : Bench::options().sizes) {
        SuiteXmlFixture fixture;
        fixture.registrations = size;
        // One club for every 25 registrations, and at least one: size 10 gives 1 club, size 1000
        // gives 40.
        fixture.clubs = qMax(1, size / 25);
        fixture.teamEvery = 10;
        const QString xml = dir + QStringLiteral("/meldung%1.xml").arg(size);
        {
            // The block closes the file, which writes out buffered data before either side reads
            // it.
            QFile file(xml);
            if (!file.open(QIODevice::WriteOnly) || file.write(fixture.xml()) < 0) {
                Bench::fail(caseName, QStringLiteral("cannot write %1").arg(xml));
                return;
            }
        }
        // A fresh registration database for every run, copied from an empty one.
        const QString empty = dir + QStringLiteral("/empty%1.ldb").arg(size);
        {
            MeldeListeDB db;
            if (!db.open(empty, false)) {
                Bench::fail(caseName, QStringLiteral("cannot create %1").arg(empty));
                return;
            }
        }
        const QString path = dir + QStringLiteral("/melde%1.ldb").arg(size);
        const auto prepare = [&] {
            // Has to come first, because QFile::copy does not overwrite an existing file.
            removeDatabase(path);
            QFile::copy(empty, path);
        };
        const Bench::Step suite = [&] {
            MeldeListeDB db;
            if (!db.open(path, false))
                return false;
            XmlImport reader(xml);
            MeldeImportEngine engine;
            const bool ok = engine.importMeldung(&reader, &db, &rules, true, false, true);
            // The starter count equals the size only if the database was empty before, so this
            // check depends on the preparation as well.
            return ok && questions == 0 && engine.importedIds.size() == size && db.starterCount() == size;
        };
        const Bench::Step floor = [&] { return floorImport(xml, path); };
        results << qMakePair(size, Bench::compare(caseName, QString::number(size),
                                                  QStringLiteral("stream parse + one-transaction insert"), suite,
                                                  floor, prepare));
    }
    // Sets each size against the one before it: three sizes give two growth figures, a single size
    // gives none.
    for (int i = 1; i < results.size(); ++i)
        Bench::growth(caseName, results.at(i - 1).first, results.at(i - 1).second, results.at(i).first,
                      results.at(i).second);
}
