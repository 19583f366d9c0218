/*
 * Runs MeldeListeDB through Qt Test, each case against a database file of its own in a temporary
 * directory. Input rows come from a shared builder. The assertions compare returned ids, emitted
 * signals, captured log lines and the exact text of lastError(). Because each case starts from an
 * empty file, literal ids such as 1 or 3 depend on the order of the inserts before them, so adding
 * or moving an insert shifts later expectations.
 */
#include "conversions.h"
#include "logcapture.h"
#include "meldelistedb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Compared verbatim, sometimes behind an operation prefix such as "updateTeam(): ", so it has to
// match the database's wording character for character.
const QString invalidIndex = QStringLiteral("Der angegebene Index ist ungültig (<=0).");
const QStringList example = {"1001a", "1104n", "1181a", "1301n"};

// Builds a complete sheet row with ID and teamID left at 0. The name is copied without a length
// check and must fit into WbName with its terminator. Codes are filled in for Diszi 1 only, so
// other rows keep empty code fields.
Starter_t row(const char *name, int club, const QList<int> &athletes, int diszi = 1)
{
    Starter_t r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.WbName, name);
    r.Verein = club;
    for (int i = 0; i < athletes.size(); ++i)
        r.setAthlete(i, athletes.at(i));
    r.Diszi = diszi;
    r.m_w = 1;
    r.AK = 3;
    r.aufgestellt = 1250;
    if (diszi == 1)
        for (int i = 0; i < example.size(); ++i)
            std::strcpy(r.code(i), example.at(i).toLatin1().constData());
    // Computed from the finished row, so this has to stay after the assignments above; figure data
    // changed later would leave Prufsumme stale.
    ACCompetitorData record(r);
    r.Prufsumme = int32_t(record.figures.checksum());
    return r;
}

// Keeps the order of the list, so comparing the result checks sorting as well as membership.
QList<int> idsOf(const AutoDeleteList<Starter_t> &list)
{
    QList<int> ids;
    for (int i = 0; i < list.size(); ++i)
        ids << list.at(i)->ID;
    return ids;
}

QStringList differLines(const LogCapture &log)
{
    return log.matching(QStringLiteral("differ"));
}

} // namespace

// Qt Test runs the private slots on one object, so the directory and the file counter are shared
// by all cases. The class is declared in a .cpp file, which is why the moc output has to be
// included at the end.
class TstMeldeListeDB : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    // The counter is raised before use and never reset, giving m1.ldb, m2.ldb and so on; each call
    // yields a fresh path, also for every data row of a data-driven case.
    QString newPath() { return m_dir.filePath(QStringLiteral("m%1.ldb").arg(++m_files)); }

private slots:
    void newFileAndForeignTypes()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath(), false));
        QCOMPARE(db.magic(), 640111);
        for (const char *table : {"vereine", "sportler", "namen", "wettkampf", "starter", "Teams"})
            QVERIFY2(db.hasTable(QLatin1String(table)), table);
        QCOMPARE(MeldeListeDB::staticMetaObject.className(), "MeldeListeDB");

        // An address file is refused and never converted.
        const QString path = newPath();
        {
            // The inner scope ends this object's life before another class opens the same path.
            AddressDB address;
            QVERIFY(address.open(path, false));
        }
        // Has to exist before the open, because the refusal is delivered as a prompt text.
        // value(0) gives an empty string if nothing was prompted, so the check fails instead of
        // reading out of range.
        ScriptedPrompter prompter;
        MeldeListeDB other;
        QVERIFY(!other.open(path, false));
        QVERIFY(prompter.texts().value(0).endsWith(
            QStringLiteral("Dies ist keine Datenbank vom erforderlichen Typ!")));
        AddressDB again;
        // Reopening with the matching class shows that the refused open left the magic and the
        // tables alone.
        QVERIFY(again.open(path, false));
        QCOMPARE(again.magic(), 940829);
        QVERIFY(!again.hasTable(QStringLiteral("starter")));
    }

    void insertReadAndHooks()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath(), false));
        ACTeamData team;
        team.Diszi = 1;
        team.addAthlete(5);
        team.setName(QStringLiteral("T"));
        QCOMPARE(db.insertTeam(team), 1);

        // Attached after the team insert and before the first sheet, so the count of 1 below
        // belongs to that sheet alone.
        QSignalSpy changed(&db, &MeldeListeDB::signalStarterChanged);
        LogCapture log;
        Starter_t r = row("Eins \"E\"", 3, {5});
        // A preset id is ignored: the insert assigns 1 and writes it back into r, together with
        // the cleaned texts, where double quotes become single ones and semicolons become commas.
        r.ID = 55;
        r.teamID = 1;
        r.Bestleistung = 9850;
        r.PbDatum = 1704196800;
        std::strcpy(r.PbOrt, "Ort;A");
        QCOMPARE(db.insertStarter(r), 1);
        QCOMPARE(r.ID, 1);
        QCOMPARE(QByteArray(r.WbName), QByteArray("Eins 'E'"));
        QCOMPARE(QByteArray(r.PbOrt), QByteArray("Ort,A"));
        QCOMPARE(r.startNumber, 0);
        QCOMPARE(changed.size(), 1);
        // The sheet names team 1, so its best performance and place were carried over into the
        // team's record.
        ACTeamData stored;
        QVERIFY(db.getTeam(stored, 1));
        QCOMPARE(stored.Best, quint16(9850));
        QCOMPARE(stored.BestOrt, QStringLiteral("Ort,A"));

        // A receiver changes the name of the next insert, then vetoes.
        bool veto = false;
        // Row and accept flag arrive by reference, and veto is captured by reference, so flipping
        // the local variable later changes the answer without reconnecting.
        connect(&db, &MeldeListeDB::starterHook, this, [&veto](Starter_t &row, bool &accept) {
            std::strcpy(row.WbName, "Geaendert");
            accept = !veto;
        });
        Starter_t second = row("Zwei", 4, {6, 7}, 2);
        QCOMPARE(db.insertStarter(second), 2);
        QCOMPARE(QByteArray(second.WbName), QByteArray("Geaendert"));
        veto = true;
        Starter_t third = row("Drei", 4, {8});
        QCOMPARE(db.insertStarter(third), -1);
        QCOMPARE(db.lastError(), QStringLiteral("insertStarter(): refused by user"));
        QCOMPARE(db.starterCount(), 2);
        // A valid id is needed here so that the refusal comes from the hook and not from the index
        // check.
        second.ID = 2;
        QCOMPARE(db.updateStarter(second), 0);
        QCOMPARE(db.lastError(), QStringLiteral("updateStarter (): refused by user"));
        veto = false;

        // The builder leaves ID at 0, and veto is off again, so only the index check can refuse
        // this update.
        Starter_t none = row("X", 1, {1});
        QCOMPARE(db.updateStarter(none), 0);
        QCOMPARE(db.lastError(), QStringLiteral("updateStarter (): ") + invalidIndex);

        Starter_t read;
        QVERIFY(db.getStarterById(read, 2));
        std::strcpy(read.WbName, "Zwei neu");
        QCOMPARE(db.updateStarter(read), 1);
        QVERIFY(db.getStarterById(read, 2));
        QCOMPARE(QByteArray(read.WbName), QByteArray("Geaendert")); // the hook still renames
        // An unknown id fails and resets the ID of the target to 0; an id of 0 fails with the bare
        // index message, without an operation prefix.
        QVERIFY(!db.getStarterById(read, 9));
        QCOMPARE(read.ID, 0);
        QVERIFY(!db.getStarterById(read, 0));
        QCOMPARE(db.lastError(), invalidIndex);
        QVERIFY(differLines(log).isEmpty());
    }

    void rowQueries()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath(), false));
        // Inserted in this order the sheets get ids 1 to 4, which the expected lists below refer
        // to.
        Starter_t rows[] = {row("A", 4, {5, 17}), row("B", -1, {17, 5}), row("C", 5, {9}), row("D", 4, {17})};
        for (Starter_t &r : rows)
            QVERIFY(db.insertStarter(r) > 0);
        AutoDeleteList<Starter_t> list;
        Starter_t filter;
        std::memset(&filter, 0, sizeof filter);
        // The club filter also returns sheet 2, whose club is -1, but not sheet 3 of club 5.
        filter.Verein = 4;
        QVERIFY(db.getStarter(list, &filter));
        QCOMPARE(idsOf(list), (QList<int>{1, 2, 4}));
        QVERIFY(list.isAutoDelete());
        filter.Verein = 0;
        // s1 is the athlete slot with index 1, the second one. Only sheet 1 {5, 17} has 17 there;
        // sheets 2 and 4 hold it in slot 0.
        filter.s1 = 17;
        QVERIFY(db.getStarter(list, &filter));
        QCOMPARE(idsOf(list), QList<int>{1});
        std::memset(&filter, 0, sizeof filter);
        // A set ID outweighs the other fields: sheet 3 is found although its Diszi is 1 and the
        // filter asks for 2.
        filter.ID = 3;
        filter.Diszi = 2;
        QVERIFY(db.getStarter(list, &filter));
        QCOMPARE(idsOf(list), QList<int>{3});
        // Without a filter all sheets are returned; sort value 6 lists them here from the last id
        // to the first, 7 the other way round.
        QVERIFY(db.getStarter(list, nullptr, 6));
        QCOMPARE(idsOf(list), (QList<int>{4, 3, 2, 1}));
        QVERIFY(db.getStarter(list, nullptr, 7));
        QCOMPARE(idsOf(list), (QList<int>{1, 2, 3, 4}));
        // The key is made of the values row() gives Diszi, m_w and AK, so all four sheets match.
        QVERIFY(db.getStarterOfCategory(list, categoryKey(1, 1, 3)));
        QCOMPARE(list.size(), 4);

        QVERIFY(db.renameStarter(3, QStringLiteral("C; neu")));
        Starter_t read;
        QVERIFY(db.getStarterById(read, 3));
        QCOMPARE(QByteArray(read.WbName), QByteArray("C, neu"));

        QSignalSpy removed(&db, &MeldeListeDB::signalStarterRemoved);
        QVERIFY(!db.removeStarter(0));
        QVERIFY(db.removeStarter(3));
        QCOMPARE(removed.last().first().toInt(), 3);
        QCOMPARE(db.starterCount(), 3);
    }

    // Sheet names and best-performance places are stored as given (after
    // sqlSafe), even when they spell a column name or an SQL expression.
    void textsStoredAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // These must come back unchanged. In SQLite a double-quoted word that matches a column
        // name is read as that column, and "%1" or "%3" would be replaced if the text went through
        // a later QString::arg().
        for (const char *text : {"ID", "Verein", "Name", "BestOrt", "WbName", "O'Neil", "A%1b%3"})
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(text);
        // Pasted between double quotes this would become a concatenation; the stored form has its
        // double quotes turned into single ones.
        QTest::newRow("expression") << QStringLiteral("x\" || \"y") << QStringLiteral("x' || 'y");
    }
    void textsStoredAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        MeldeListeDB db;
        QVERIFY(db.open(newPath(), false));
        ACTeamData team;
        team.Diszi = 1;
        team.addAthlete(5);
        team.setName(QStringLiteral("Team Name"));
        QCOMPARE(db.insertTeam(team), 1);

        // Renaming a score sheet.
        Starter_t r = row("Alt", 3, {5});
        r.ID = 17;
        QCOMPARE(db.insertStarter(r), 1);
        QVERIFY(db.renameStarter(1, text));
        Starter_t read;
        QVERIFY(db.getStarterById(read, 1));
        QCOMPARE(QString::fromUtf8(read.WbName), stored);

        // The team's best-performance place, from a row and from a record.
        Starter_t withPlace = row("Platz", 3, {5});
        withPlace.teamID = 1;
        // Copies at most size - 1 bytes; the builder zeroed the row, so the terminator is already
        // in place.
        std::strncpy(withPlace.PbOrt, text.toUtf8().constData(), sizeof withPlace.PbOrt - 1);
        QVERIFY(db.insertStarter(withPlace) > 0);
        ACTeamData readTeam;
        QVERIFY(db.getTeam(readTeam, 1));
        QCOMPARE(readTeam.BestOrt, stored);

        QVERIFY(db.getTeam(team, 1));
        // Overwrites the place left by the row insert; otherwise the last comparison would pass
        // even if the record insert wrote nothing.
        team.BestOrt = QStringLiteral("vorher");
        QVERIFY(db.updateTeam(team));
        ACCompetitorData record;
        record.setName(QStringLiteral("Satz"));
        record.setDisci(1, true);
        record.setAthlete(0, 5);
        record.team.ID = 1;
        record.team.BestOrt = text;
        QVERIFY(db.insertStarter(record) > 0);
        QVERIFY(db.getTeam(readTeam, 1));
        QCOMPARE(readTeam.BestOrt, stored);
    }

    void recordsAndTeams()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath(), false));
        ACTeamData team;
        team.Diszi = 2;
        team.addAthletes({5, 7});
        team.setName(QStringLiteral("Paar"));
        QSignalSpy teamChanged(&db, &MeldeListeDB::signalTeamChanged);
        QCOMPARE(db.insertTeam(team), 1);
        QCOMPARE(teamChanged.size(), 1);
        // No sheet exists yet, so nothing is assigned; a team that was never stored gives -1
        // instead.
        QCOMPARE(db.assignCompetitorsToTeam(team), 0);
        ACTeamData noId;
        QCOMPARE(db.assignCompetitorsToTeam(noId), -1);

        // The team is {5, 7}. Athlete order does not matter, so the first two sheets match, while
        // the one with an extra athlete and the one with a missing athlete do not.
        for (const QList<int> &athletes :
             {QList<int>{5, 7}, QList<int>{7, 5}, QList<int>{5, 7, 9}, QList<int>{5}}) {
            ACCompetitorData r;
            r.setName(QStringLiteral("R"));
            r.setDisci(2, true);
            for (int i = 0; i < athletes.size(); ++i)
                r.setAthlete(i, athletes.at(i));
            QVERIFY(db.insertStarter(r) > 0);
        }
        LogCapture log;
        QCOMPARE(db.assignCompetitorsToTeam(team), 2);
        QVERIFY(log.contains(
            QStringLiteral("ACCompetitorData::assignCompetitorsToTeam 2 found, 0 withTeam, 2 assigned")));
        // A repeated run still finds both sheets but leaves them as they are, since they already
        // have a team.
        QCOMPARE(db.assignCompetitorsToTeam(team), 0);
        QVERIFY(log.contains(
            QStringLiteral("ACCompetitorData::assignCompetitorsToTeam 2 found, 2 withTeam, 0 assigned")));
        QuonDBList<ACCompetitorData> list;
        QVERIFY(db.getACCompetitorsOfTeam(list, 1));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.first().team.Name, QStringLiteral("Paar"));

        QVERIFY(!db.removeTeam(1));
        QCOMPARE(db.lastError(),
                 QStringLiteral(
                     "Das Team kann nicht gelöscht werden, weil ihm noch Wertungsbogen zugeordnet sind!"));
        ACCompetitorData byId;
        // Sheet 3 was not assigned, yet its own athletes are read back through the team member.
        QVERIFY(db.getCompetitorById(byId, 3));
        QCOMPARE(byId.team.athletes, (QList<int>{5, 7, 9}));
        QVERIFY(!db.getCompetitorById(byId, 0));
        QVERIFY(!db.getCompetitorById(byId, 99));
        QCOMPARE(byId.ID, 0);
        ACCompetitorData unsaved;
        QVERIFY(!db.updateACCompetitor(unsaved));
        QCOMPARE(db.lastError(), QStringLiteral("updateACCompetitor(): ") + invalidIndex);
        ACTeamData unsavedTeam;
        QVERIFY(!db.updateTeam(unsavedTeam));
        QCOMPARE(db.lastError(), QStringLiteral("updateTeam(): ") + invalidIndex);
        QVERIFY(differLines(log).isEmpty());
    }

    // A stored registration, team, club, person or competition whose update
    // the database refuses keeps the database's reason after the operation's
    // name.
    void failedUpdateNamesDatabaseReason()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath(), false));
        ACCompetitorData registration(row("Eins", 1, {5}));
        QVERIFY(db.insertStarter(registration) > 0);
        ACTeamData team;
        team.setName(QStringLiteral("Paar"));
        QVERIFY(db.insertTeam(team) > 0);
        Club club;
        club.setName(QStringLiteral("RV"));
        QVERIFY(db.insertVerein(club) > 0);
        Athlete anna;
        anna.setVorname(QStringLiteral("Anna"));
        anna.setNachname(QStringLiteral("X"));
        anna.verein = club.ID;
        anna.attributes = Athlete::Sportler;
        QVERIFY(db.insertAthlete(anna) > 0);
        Competition cup;
        cup.Name = QStringLiteral("Pokal");
        cup.Datum = QDate(2026, 5, 1);
        QVERIFY(db.insertCompetition(cup) > 0);
        // The triggers come after the setup inserts, which they would otherwise block. They fire
        // on INSERT only, so the failures below also show that these updates write their record
        // through an insert.
        for (const char *table : {"starter", "Teams", "vereine", "sportler", "wettkampf"}) {
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER full_%1 BEFORE INSERT ON %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")
                                .arg(QLatin1String(table))));
        }
        QVERIFY(!db.updateACCompetitor(registration));
        QCOMPARE(db.lastError(), QStringLiteral("updateACCompetitor(): database or disk is full"));
        QVERIFY(!db.updateTeam(team));
        QCOMPARE(db.lastError(), QStringLiteral("updateTeam(): database or disk is full"));
        QVERIFY(!db.updateVerein(club));
        QCOMPARE(db.lastError(), QStringLiteral("updateVerein(): database or disk is full"));
        QVERIFY(!db.updateAthlete(anna));
        QCOMPARE(db.lastError(), QStringLiteral("updateAthlete(): database or disk is full"));
        cup.Name = QStringLiteral("Pokal 2026");
        QVERIFY(!db.updateCompetition(cup));
        QCOMPARE(db.lastError(), QStringLiteral("updateCompetition(): database or disk is full"));
    }

    void addressRules()
    {
        MeldeListeDB db;
        QVERIFY(db.open(newPath(), false));
        Club club;
        club.setName(QStringLiteral("RV"));
        QCOMPARE(db.insertVerein(club), 1);
        Club other;
        other.setName(QStringLiteral("RSV"));
        QCOMPARE(db.insertVerein(other), 2);
        QList<int> ids;
        for (const char *name : {"Anna", "Bert", "Carl", "Dora"}) {
            Athlete a;
            a.setVorname(QLatin1String(name));
            a.setNachname(QStringLiteral("X"));
            a.verein = 1;
            a.attributes = Athlete::Sportler;
            ids << db.insertAthlete(a);
        }
        // Bert is in slot 0 and Dora in slot 1, which matters for the merge further down.
        Starter_t r = row("Paar", 2, {ids[1], ids[3]}, 2); // a sheet of another club
        QVERIFY(db.insertStarter(r) > 0);
        Starter_t community = row("SG", -1, {ids[2]});
        QVERIFY(db.insertStarter(community) > 0);

        // Club 2 has no members here; the sheet alone blocks its removal.
        QVERIFY(!db.removeVerein(2));
        QCOMPARE(db.lastError(), QStringLiteral("Dem Verein sind noch Wertungsbogen zugeordnet!"));
        QVERIFY(!db.removeSportler(ids[1])); // named by a sheet of another club
        QCOMPARE(db.lastError(), QStringLiteral("Der Sportler ist noch in Wertungsbögen enthalten!"));
        QVERIFY(!db.removeSportler(ids[2]));
        // Removing an id that does not exist counts as success.
        QVERIFY(db.removeSportler(999));
        // Anna is on no sheet, so only her team membership can block the removal.
        ACTeamData team;
        team.Diszi = 1;
        team.addAthlete(ids[0]);
        QVERIFY(db.insertTeam(team) > 0);
        QVERIFY(!db.removeSportler(ids[0]));
        QCOMPARE(db.lastError(), QStringLiteral("Der Sportler ist noch in Teams enthalten!"));

        // Merging re-points the sheets; the removed person is gone.
        LogCapture log;
        // The first person is merged into the second, and the surviving id is returned. Dora sat
        // in slot 1 of sheet 1, hence the logged update of s1, and that sheet now names Bert and
        // Carl.
        QCOMPARE(db.joinSportler(ids[3], ids[2]), ids[2]);
        QVERIFY(log.contains(
            QStringLiteral("UPDATE starter SET s1 = %1 WHERE s1 = %2;").arg(ids[2]).arg(ids[3])));
        Starter_t read;
        QVERIFY(db.getStarterById(read, 1));
        QCOMPARE(read.s1, ids[2]);
        Athlete gone;
        QVERIFY(!db.getAthlete(gone, ids[3]));
        // Ids of 0 are rejected with -1, while merging a person with itself just returns the id.
        QCOMPARE(db.joinSportler(0, 0), -1);
        QCOMPARE(db.joinSportler(ids[2], ids[2]), ids[2]);
    }
};

TAVIX_TEST_MAIN(TstMeldeListeDB)
#include "tst_meldelistedb.moc"
