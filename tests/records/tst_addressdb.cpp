/*
 * Runs AddressDB against real database files in a temporary directory and checks stored rows,
 * returned ids, signals, log lines and error texts. Test runs take fresh paths from newPath(), so
 * row ids start at 1 and can be compared as fixed numbers. Signal spies and log captures are set
 * up before the calls they are to record. A refused call is judged by its false return together
 * with lastError(), and in several places by a signal count that has not moved. Positive ids stand
 * for stored persons, while a negative id such as -3 stands for the contact person of club 3.
 */
#include "addressdb.h"
#include "federations.h"
#include "logcapture.h"
#include "nations.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString wrongType = QStringLiteral("Dies ist keine Datenbank vom erforderlichen Typ!");
// The remove methods report this text bare, while updateName(), updateVerein() and updateAthlete()
// put their own name and "(): " in front. The comparisons are exact, so a change of wording or
// prefix breaks them.
const QString invalidIndex = QStringLiteral("Der angegebene Index ist ungültig (<=0).");
const QString clubHasPersons = QStringLiteral("Dem Verein sind noch Sportler zugeordnet!");

// The id stays unset here; insertAthlete() writes it into the object, which is why callers pass a
// named variable and read its id afterwards. The attributes value is a bit mask and may combine
// several functions.
Athlete person(const QString &vorname, const QString &nachname, int verein, int attributes)
{
    Athlete a;
    a.setVorname(vorname);
    a.setNachname(nachname);
    a.verein = verein;
    a.attributes = attributes;
    return a;
}

Club club(const QString &name)
{
    Club c;
    c.setName(name);
    return c;
}

} // namespace

class TstAddressDB : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts up over the whole run, as the test functions share one object. The first path is
    // a1.ldb, the next a2.ldb, so no test meets rows left by an earlier one.
    int m_files = 0;

    // Hands out a name only; the file comes into being when a database is opened on it. A test
    // that reopens a file must keep the path, since a second call gives another one.
    QString newPath() { return m_dir.filePath(QStringLiteral("a%1.ldb").arg(++m_files)); }

private slots:
    void newFileIsSetUp()
    {
        LogCapture log;
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        QCOMPARE(db.magic(), 940829);
        for (const char *table : {"vereine", "sportler", "namen", "wettkampf"})
            QVERIFY2(db.hasTable(QLatin1String(table)), table);
        // Nations and Federations are left out of the set-up. They appear with the first
        // insertNameIcon() of their kind, as nationRows() shows.
        QVERIFY(!db.hasTable(QStringLiteral("Nations")));
        QVERIFY(!db.hasTable(QStringLiteral("Federations")));
        const QStringList lines = log.lines();
        const int a = lines.indexOf(QStringLiteral("this is a new Database, setting up for usage ..."));
        const int b = lines.indexOf(QStringLiteral("ADD TABLE namen"));
        const int c = lines.indexOf(QStringLiteral("ADD TABLE wettkampf"));
        // indexOf() gives -1 for a missing line, so this one condition proves both that the three
        // lines exist and that they come in this order.
        QVERIFY(a >= 0 && b > a && c > b);
        QuonDBResult r;
        // SQLite keeps the text of the CREATE statement in sqlite_master, so the comparison fixes
        // the column names and types and also the spacing.
        QVERIFY(db.select("SELECT sql FROM sqlite_master WHERE name = 'namen';", r));
        QCOMPARE(r.rows.value(0).value(0),
                 QStringLiteral("CREATE TABLE namen ( ID INTEGER PRIMARY KEY,NAME VARCHAR )"));
        QCOMPARE(AddressDB::staticMetaObject.className(), "AddressDB");
        // methodCount() includes inherited methods, so the difference is what AddressDB adds
        // itself. It matches the five pairs of changed and removed signals used in these tests; a
        // further signal, slot or invokable method changes the number.
        QCOMPARE(AddressDB::staticMetaObject.methodCount() - QuonDB::staticMetaObject.methodCount(), 10);
    }

    void foreignFileIsRefused()
    {
        const QString path = newPath();
        {
            AddressDB raw;
            QVERIFY(raw.open(path, false));
        }
        // a plain SQLite file with one table and no descriptor
        QFile::remove(path);
        {
            // Deriving straight from QuonDB gives a database without the tables and the descriptor
            // that AddressDB writes into a new file. The file of the same name was removed before,
            // so nothing of that set-up remains.
            struct Plain : QuonDB
            {
            } plain;
            QVERIFY(plain.open(path, false));
            QVERIFY(plain.exec("CREATE TABLE other ( x INTEGER );"));
        }
        ScriptedPrompter prompter;
        LogCapture log;
        AddressDB db;
        QVERIFY(!db.open(path, false));
        QVERIFY(log.contains(wrongType));
        // The refusal reaches the user exactly once, as a prompt ending in the same text that goes
        // to the log, and the database is left closed.
        QCOMPARE(prompter.requests().size(), 1);
        QVERIFY(prompter.texts().first().endsWith(wrongType));
        QVERIFY(!db.isOpen());
    }

    // One file passes through three openings: a missing table is added again on the second, but
    // not on the third, when a write password is set. The inner blocks end one AddressDB before
    // the next opens the same path.
    void olderFileIsUpgraded()
    {
        const QString path = newPath();
        {
            AddressDB db;
            QVERIFY(db.open(path, false));
            QVERIFY(db.exec("DROP TABLE namen;"));
        }
        {
            LogCapture log;
            AddressDB db;
            QVERIFY(db.open(path, false));
            QVERIFY(log.contains(QStringLiteral("ADD TABLE namen")));
            QVERIFY(db.hasTable(QStringLiteral("namen")));
            // The table is dropped before the password is set, so the last opening finds the same
            // gap that was repaired before. Only the lock makes the difference.
            QVERIFY(db.exec("DROP TABLE namen;"));
            QVERIFY(db.setWritePassword(QStringLiteral("geheim")));
        }
        // write-locked: opens, nothing examined or changed
        LogCapture log;
        AddressDB db;
        QVERIFY(db.open(path, false));
        QVERIFY(db.isWriteLocked());
        QVERIFY(!db.hasTable(QStringLiteral("namen")));
        QVERIFY(log.matching(QStringLiteral("ADD TABLE")).isEmpty());
    }

    void judgesNames()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        QSignalSpy changed(&db, &AddressDB::signalNameChanged);
        QSignalSpy removed(&db, &AddressDB::signalNameRemoved);
        // fromInput() cleans the text: outer blanks go, inner runs shrink to one, double quotes
        // become single ones, and "&" becomes "+" in the next example. The single quotes matter
        // because namenSql() encloses the text in double quotes. A negative id such as -3 becomes
        // 0.
        QuonDBString zed = QuonDBString::fromInput(QStringLiteral("  zoe   \"Z\" "), 7);
        QCOMPARE(AddressDB::namenSql(zed),
                 QStringLiteral("INSERT OR REPLACE INTO namen VALUES ( 7, \"zoe 'Z'\" );"));
        QCOMPARE(db.insertName(zed), 1); // a new row, whatever id it held
        QCOMPARE(zed.id, 1);
        QuonDBString anna = QuonDBString::fromInput(QStringLiteral("Anna & Co"), -3);
        QCOMPARE(anna.id, 0);
        QCOMPARE(db.insertName(anna), 2);
        QCOMPARE(changed.size(), 2);

        QList<QuonDBString> names;
        QVERIFY(db.getNamen(names));
        // The list comes sorted by text and not by id: "Anna + Co" with id 2 stands before "zoe
        // 'Z'" with id 1.
        QCOMPARE(names,
                 (QList<QuonDBString>{{QStringLiteral("Anna + Co"), 2}, {QStringLiteral("zoe 'Z'"), 1}}));

        QVERIFY(!db.updateName(QuonDBString(QStringLiteral("x"), 0)));
        QCOMPARE(db.lastError(), QStringLiteral("updateName(): ") + invalidIndex);
        QCOMPARE(changed.size(), 2);
        QVERIFY(db.updateName(QuonDBString(QStringLiteral("Zoe"), 1)));
        QCOMPARE(changed.last().first().toInt(), 1);
        QVERIFY(db.updateName(QuonDBString(QStringLiteral("Neu"), 9))); // inserted when missing
        QVERIFY(db.removeName(2));
        QCOMPARE(removed.last().first().toInt(), 2);
        QVERIFY(db.getNamen(names));
        // Three rows existed: 1 "Zoe", 2 "Anna + Co" and 9 "Neu". With 2 removed, "Neu" sorts
        // first although its id is the highest.
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.first().text, QStringLiteral("Neu"));
    }

    void clubsAndTheirPersons()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        QSignalSpy clubChanged(&db, &AddressDB::signalVereinChanged);
        QSignalSpy clubRemoved(&db, &AddressDB::signalVereinRemoved);
        Club a = club(QStringLiteral("RSV Musterstadt"));
        Club b = club(QStringLiteral("RV Beispielhausen"));
        QCOMPARE(db.insertVerein(a), 1);
        QCOMPARE(db.insertVerein(b), 2);
        QCOMPARE(clubChanged.size(), 2);
        // A person who is only a commissaire and no rider is enough to keep club 1 from being
        // removed.
        Athlete commissaire =
            person(QStringLiteral("Eva"), QStringLiteral("Kommissar"), 1, Athlete::Kommissaer);
        QVERIFY(db.insertAthlete(commissaire) > 0);

        QVERIFY(!db.removeVerein(1));
        QCOMPARE(db.lastError(), clubHasPersons);
        QVERIFY(!db.removeVerein(0));
        QCOMPARE(db.lastError(), invalidIndex);
        QVERIFY(!db.removeAllVereine());
        QCOMPARE(db.lastError(), clubHasPersons);
        // removeAllVereine() works as a whole or not at all: club 2 has no persons, yet it stays
        // because club 1 has one.
        QCOMPARE(db.count(QStringLiteral("vereine")), 2);
        QVERIFY(clubRemoved.isEmpty());

        QVERIFY(db.removeVerein(2));
        QCOMPARE(clubRemoved.last().first().toInt(), 2);
        QVERIFY(db.removeSportler(commissaire.id));
        QVERIFY(db.removeAllVereine());
        // Removing all clubs is announced with id 0, so a receiver must read 0 as "all clubs" and
        // not look for a single one.
        QCOMPARE(clubRemoved.last().first().toInt(), 0);
        QCOMPARE(db.count(QStringLiteral("vereine")), 0);

        Club unsaved = club(QStringLiteral("X"));
        QVERIFY(!db.updateVerein(unsaved));
        QCOMPARE(db.lastError(), QStringLiteral("updateVerein(): ") + invalidIndex);
        // The object still holds id 1 from its insertion, although its row is gone by now.
        a.Nummer = QStringLiteral("5");
        QVERIFY(db.updateVerein(a)); // inserted again under its id
        QCOMPARE(clubChanged.last().first().toInt(), 1);
        QuonDBList<Club> clubs;
        QVERIFY(db.getVereineNoLogo(clubs));
        QCOMPARE(clubs.size(), 1);
    }

    // "survivor" is the id joinSportler() returns and "left" the number of rows that remain of
    // two. The lower id wins whatever the order: 12 and 5 as well as 5 and 12 give 5. With equal
    // ids or a 0 nothing is removed; the result is then the id other than 0, or 0 if both are.
    void joiningPersons_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("survivor");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<int>("left");
        QTest::newRow("12 and 5") << 12 << 5 << 5 << true << 1;
        QTest::newRow("5 and 12") << 5 << 12 << 5 << true << 1;
        QTest::newRow("5 and 5") << 5 << 5 << 5 << false << 2;
        QTest::newRow("0 and 5") << 0 << 5 << 5 << false << 2;
        QTest::newRow("12 and 0") << 12 << 0 << 12 << false << 2;
        QTest::newRow("0 and 0") << 0 << 0 << 0 << false << 2;
    }
    void joiningPersons()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, survivor);
        QFETCH(bool, joined);
        QFETCH(int, left);
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        // updateAthlete() stores a missing row under the id it is given, which is how the test
        // gets the fixed ids 5 and 12.
        for (int id : {5, 12}) {
            Athlete a = person(QStringLiteral("P"), QString::number(id), 1, Athlete::Sportler);
            a.id = id;
            QVERIFY(db.updateAthlete(a));
        }
        QSignalSpy removed(&db, &AddressDB::signalSportlerRemoved);
        LogCapture log;
        // Preset to the opposite of the expected value, so the comparison below passes only if
        // joinSportler() really writes the flag.
        db.joined = !joined;
        QCOMPARE(db.joinSportler(first, second), survivor);
        QCOMPARE(db.joined, joined);
        QCOMPARE(db.count(QStringLiteral("sportler")), left);
        QCOMPARE(removed.size(), joined ? 1 : 0);
        // This line is logged even when nothing was joined, so it is no proof of a join; the flag,
        // the row count and the signal are.
        QVERIFY(log.contains(
            QStringLiteral("Sportler %1 + %2 joined to ID=%3").arg(first).arg(second).arg(survivor)));
        if (joined) {
            QVERIFY(log.contains(QStringLiteral("doing joinSportler removing ID=12")));
            Athlete kept;
            QVERIFY(db.getAthlete(kept, 5));
        }
    }

    // The clubs get the ids 1 to 3 in the order of the loop, and only the third has a contact
    // person. That person has no row in "sportler": getPerson() with -3 builds it from club 3,
    // splitting "Meier, Hans" into surname and first name.
    void contactPersonsAndPortableTexts()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        for (const char *name : {"RV Eins", "RV Zwei", "RSV Musterstadt"}) {
            Club c = club(QLatin1String(name));
            c.Verband = QStringLiteral("WTB");
            if (c.Name == QLatin1String("RSV Musterstadt")) {
                c.Nation = QStringLiteral("AUT");
                c.Fachwart.setName(QStringLiteral("Meier, Hans"));
                c.Fachwart.setEmail(QStringLiteral("hans@example.org"));
            }
            QVERIFY(db.insertVerein(c) > 0);
        }
        Athlete contact;
        contact.attributes = Athlete::Sportler;
        QVERIFY(db.getPerson(contact, -3));
        QCOMPARE(contact.nachname, QStringLiteral("Meier"));
        QCOMPARE(contact.vorname, QStringLiteral("Hans"));
        QCOMPARE(contact.verein, 3);
        QCOMPARE(contact.nation, QStringLiteral("AUT"));
        QCOMPARE(contact.email, QStringLiteral("hans@example.org"));
        QCOMPARE(contact.attributes, int(Athlete::Fachwart)); // the Sportler bit it had is replaced
        // The two failures differ: id 0 leaves the object as it was, while a negative id without a
        // matching club resets the club to 0 but still sets the Fachwart attribute. Callers must
        // go by the return value.
        QVERIFY(!db.getPerson(contact, 0));
        QCOMPARE(contact.verein, 3); // untouched
        QVERIFY(!db.getPerson(contact, -9));
        QCOMPARE(contact.verein, 0);
        QCOMPARE(contact.attributes, int(Athlete::Fachwart));

        Athlete rider = person(QStringLiteral("Lena"), QStringLiteral("Schmidt"), 3, Athlete::Sportler);
        QVERIFY(db.insertAthlete(rider) > 0);
        ExpandedAthlete expanded;
        QVERIFY(db.getExpandedAthlete(expanded, rider.id));
        QCOMPARE(expanded.vereinName, QStringLiteral("RSV Musterstadt"));
        QCOMPARE(expanded.verband, QStringLiteral("WTB"));

        // The portable text is "surname, first name|club", or the club name alone for its contact
        // person. It carries no id, so the import searches by names, and it also takes "first name
        // surname".
        QCOMPARE(db.portablePerson(rider.id), QStringLiteral("Schmidt, Lena|RSV Musterstadt"));
        QCOMPARE(db.importPortablePerson(QStringLiteral("Schmidt, Lena|RSV Musterstadt")), rider.id);
        QCOMPARE(db.importPortablePerson(QStringLiteral("Lena Schmidt|RSV Musterstadt")), rider.id);
        QCOMPARE(db.portablePerson(-3), QStringLiteral("RSV Musterstadt"));
        QCOMPARE(db.importPortablePerson(QStringLiteral("RSV Musterstadt")), -3);
        // An unknown positive id still gives the separator with both sides empty, while 0 and the
        // contact of an unknown club give an empty string.
        QCOMPARE(db.portablePerson(99), QStringLiteral("|"));
        QCOMPARE(db.portablePerson(0), QString());
        QCOMPARE(db.portablePerson(-9), QString());
        // The import returns 0 for a text with too many separators, an unknown person or an
        // unknown club.
        QCOMPARE(db.importPortablePerson(QStringLiteral("a|b|c")), 0);
        QCOMPARE(db.importPortablePerson(QStringLiteral("Otto, Nobody|RSV Musterstadt")), 0);
        QCOMPARE(db.importPortablePerson(QStringLiteral("Schmidt, Lena|RV Drei")), 0);

        // A person without club: found again only when the database holds one club.
        Athlete loner = person(QStringLiteral("Kai"), QStringLiteral("Ohne"), 0, Athlete::Sportler);
        QVERIFY(db.insertAthlete(loner) > 0);
        const QString text = db.portablePerson(loner.id);
        QCOMPARE(text, QStringLiteral("Ohne, Kai|"));
        QCOMPARE(db.importPortablePerson(text), 0);
        QVERIFY(db.removeSportler(rider.id));
        QVERIFY(db.removeVerein(1));
        QVERIFY(db.removeVerein(2));
        // A second database whose single club has a member of the same name. The text from the
        // first database names no club, and the import settles on this member.
        AddressDB one;
        QVERIFY(one.open(newPath(), false));
        Club only = club(QStringLiteral("RV Allein"));
        QVERIFY(one.insertVerein(only) > 0);
        Athlete member = person(QStringLiteral("Kai"), QStringLiteral("Ohne"), only.ID, Athlete::Sportler);
        QVERIFY(one.insertAthlete(member) > 0);
        QCOMPARE(one.importPortablePerson(text), member.id);
    }

    void personsByFunction()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        QSignalSpy changed(&db, &AddressDB::signalSportlerChanged);
        // The fourth person has two functions and must turn up in both lists. That makes 2 riders,
        // 2 commissaires, 1 responsible and 4 persons, so the queries have to test bits and not
        // compare the whole value.
        const int functions[] = {Athlete::Sportler, Athlete::Kommissaer, Athlete::Verantwortlich,
                                 Athlete::Sportler | Athlete::Kommissaer};
        for (int f : functions) {
            Athlete a = person(QStringLiteral("V"), QString::number(f), 1, f);
            QVERIFY(db.insertAthlete(a) > 0);
        }
        QCOMPARE(changed.size(), 4);
        // The same list is used for all four queries; the sizes hold only because each call
        // replaces the earlier content.
        QuonDBList<Athlete> list;
        QVERIFY(db.getAthletes(list));
        QCOMPARE(list.size(), 2);
        QVERIFY(db.getCommissaires(list));
        QCOMPARE(list.size(), 2);
        QVERIFY(db.getResponsibles(list));
        QCOMPARE(list.size(), 1);
        QVERIFY(db.getPersons(list));
        QCOMPARE(list.size(), 4);
        Athlete unsaved;
        QVERIFY(!db.updateAthlete(unsaved));
        QCOMPARE(db.lastError(), QStringLiteral("updateAthlete(): ") + invalidIndex);
        QVERIFY(!db.removeSportler(0));
        QCOMPARE(db.lastError(), invalidIndex);
    }

    void competitions()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        QSignalSpy changed(&db, &AddressDB::signalWettkampfChanged);
        QSignalSpy removed(&db, &AddressDB::signalWettkampfRemoved);
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Ort = QStringLiteral("Musterstadt");
        c.Datum = QDate(2026, 5, 1);
        QCOMPARE(db.insertCompetition(c), 1);
        QCOMPARE(changed.last().first().toInt(), 1);
        Competition read;
        QVERIFY(db.getCompetition(read, 1));
        QCOMPARE(read.Name, QStringLiteral("Pokal"));
        Competition unsaved;
        QVERIFY(!db.updateCompetition(unsaved));
        QVERIFY(db.lastError().startsWith(QStringLiteral("updateCompetition(): ")));
        QVERIFY(!db.removeWettkampf(0));
        QCOMPARE(db.lastError(), invalidIndex);
        QVERIFY(db.removeWettkampf(1));
        QCOMPARE(removed.last().first().toInt(), 1);
        QuonDBList<Competition> list;
        QVERIFY(db.getCompetitions(list));
        QVERIFY(list.isEmpty());

        // a failed insert gives -1 and no signal
        QVERIFY(db.exec("DROP TABLE wettkampf;"));
        QVERIFY(db.exec("DROP TABLE vereine;"));
        // The spy still holds the signal of the successful insert above and must be emptied before
        // the failing one is judged.
        changed.clear();
        QSignalSpy clubChanged(&db, &AddressDB::signalVereinChanged);
        QCOMPARE(db.insertCompetition(c), -1);
        Club failing = club(QStringLiteral("X"));
        QCOMPARE(db.insertVerein(failing), -1);
        QVERIFY(changed.isEmpty());
        QVERIFY(clubChanged.isEmpty());
    }

    // The type of the object, Nations or Federations, decides which table is used. These signals
    // carry a whole NameIcon instead of an id.
    void nationRows()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        QSignalSpy changed(&db, &AddressDB::signalNameIconChanged);
        QSignalSpy removed(&db, &AddressDB::signalNameIconRemoved);

        // The first new code creates the table with its built-in rows.
        Nations kosovo;
        kosovo.setName(QStringLiteral("KOS"));
        kosovo.setLongName(QStringLiteral("Kosovo"));
        // The built-in rows take the ids 1 to 36, so the new code gets 37 and the count is 37 as
        // well.
        QCOMPARE(db.insertNameIcon(kosovo), 37);
        QCOMPARE(db.count(QStringLiteral("Nations")), 37);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().first().value<NameIcon>().name, QStringLiteral("KOS"));
        // A code of the built-in rows is not stored twice.
        Federations bayern;
        bayern.setName(QStringLiteral("BAY"));
        // The code is already among the built-in federations, so the id of that row, 2, comes back
        // and the count stays at the 17 built-in rows.
        QCOMPARE(db.insertNameIcon(bayern), 2);
        QCOMPARE(db.count(QStringLiteral("Federations")), 17);

        kosovo.setLongName(QStringLiteral("Republic of Kosovo"));
        QVERIFY(db.updateNameIcon(kosovo));
        QCOMPARE(Nations::byCode(&db, QStringLiteral("KOS")).longName, QStringLiteral("Republic of Kosovo"));
        Nations unsaved;
        QVERIFY(!db.updateNameIcon(unsaved));
        QCOMPARE(db.lastError(), QStringLiteral("updateNameIcon(): failed"));

        unsaved.setName(QStringLiteral("ABC"));
        QVERIFY(!db.removeNameIcon(unsaved));
        QCOMPARE(db.lastError(), invalidIndex);
        // A refused removal leaves the object as it was, whereas a successful one clears its id
        // and name, as the checks on kosovo show.
        QCOMPARE(unsaved.name, QStringLiteral("ABC"));
        QVERIFY(removed.isEmpty());
        QVERIFY(db.removeNameIcon(kosovo));
        QCOMPARE(kosovo.id, 0);
        QVERIFY(kosovo.name.isEmpty());
        // The signal has to carry the values from before the removal, because the caller's object
        // is already cleared and the row is gone.
        const NameIcon old = removed.last().first().value<NameIcon>();
        QCOMPARE(old.id, 37);
        QCOMPARE(old.longName, QStringLiteral("Republic of Kosovo"));
        QCOMPARE(db.count(QStringLiteral("Nations")), 36);
    }
};

// The moc include that follows is needed because the class with Q_OBJECT is defined in this source
// file and not in a header.
TAVIX_TEST_MAIN(TstAddressDB)
#include "tst_addressdb.moc"
