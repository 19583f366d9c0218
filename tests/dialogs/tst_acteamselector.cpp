/*
 * Drives ACTeamSelector against a real MeldeListeDB. init() gives each test a new database with
 * one club, eight athletes and three teams, and cleanup() removes it. Without editing, the
 * selector lists the stored teams behind an empty row; with editing, it lists the teams found in
 * the score sheets, so those tests call addSheet() before they construct the selector. Selections
 * are observed through follow(), renames through what the database and the selector's own list
 * hold afterwards.
 */
#include "acteamselector.h"
#include "logcapture.h"
#include "meldelistedb.h"
#include "quoncombobox.h"
#include "testenv.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Keeps the order of the combo box and includes the empty row, so one comparison checks the
// content, the order and the number of rows.
QStringList rowsOf(const ACTeamSelector &selector)
{
    QStringList rows;
    for (int i = 0; i < selector.comboBox->count(); ++i)
        rows << selector.comboBox->itemText(i);
    return rows;
}

// What the selector announced, copied while the record is valid.
struct Announced
{
    // Holds one list of athlete ids per signalTeamSelected; the empty row arrives as {-1}.
    QList<QList<int>> teams;
    QList<bool> records;
    // Stays as it was when a null record arrives, so it is only meaningful while the last entry of
    // records is true.
    Mannschaft_t last;
};

// Only announcements made after this call are recorded. A test that needs a starting selection
// sets it first, as emptyRowAnnouncesNoTeam() does, so that it does not show up in the lists. The
// lambdas write straight into seen through a reference.
void follow(ACTeamSelector &selector, Announced &seen)
{
    QObject::connect(&selector, &ACTeamSelector::signalTeamSelected,
                     [&seen](const ACTeamData &team) { seen.teams << team.athletes; });
    QObject::connect(&selector, &ACTeamSelector::signalMannschaftChanged,
                     [&seen](const Mannschaft_t *record) {
                         seen.records << (record != nullptr);
                         if (record)
                             seen.last = *record;
                     });
}

} // namespace

// The team selector of a score sheet over a real registration database.
class TestACTeamSelector : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readOnlyList();
    void emptyRowAnnouncesNoTeam();
    void teamAnnouncedAsRecord();
    void kindChangeKeepsTeam();
    void longNameCut();
    void editableListFromSheets();
    void editingOnlyForTeamKinds();
    void renameStoredTeam();
    void renameAdoptsOrInserts();
    void renameWithoutTeam();

private:
    int addTeam(int kind, const QList<int> &riders, const QList<int> &substitutes, const QString &name);
    int addSheet(int kind, const QList<int> &riders, int teamId, const QString &name);
    int teamRows();

    // Both are created by init() and deleted by cleanup(), so no test sees rows stored by another.
    QTemporaryDir *dir = nullptr;
    MeldeListeDB *db = nullptr;
    QList<int> people;
    // Team A (kind 4) has riders 1 to 4 and substitute 5, team B (kind 4) has riders 5 to 8 and no
    // substitute. Team C has the riders of team A but kind 5, so the two differ by kind, name and
    // substitute, not by riders.
    int teamA = 0, teamB = 0, teamC = 0;
};

// Returns the result of insertTeam(), which the tests use as the team's id and expect to be above
// 0.
int TestACTeamSelector::addTeam(int kind, const QList<int> &riders, const QList<int> &substitutes,
                                const QString &name)
{
    ACTeamData team;
    team.Diszi = kind;
    team.addAthletes(riders);
    for (int id : substitutes)
        team.addSubstitute(id);
    team.setName(name);
    return db->insertTeam(team);
}

// A teamId of 0 stores a loose sheet: it names its riders but no stored team, so the selector can
// relate it to a team only by those riders. Returns the result of insertStarter(), later used to
// read the sheet back by id.
int TestACTeamSelector::addSheet(int kind, const QList<int> &riders, int teamId, const QString &name)
{
    ACCompetitorData sheet;
    sheet.setName(name);
    sheet.setDisci(kind, true);
    for (int i = 0; i < riders.size(); ++i)
        sheet.setAthlete(i, riders.at(i));
    sheet.clubID = 1;
    sheet.team.ID = teamId;
    return db->insertStarter(sheet);
}

// Reads the teams from the database anew at each call, so comparing the count before and after a
// rename shows whether a row was inserted.
int TestACTeamSelector::teamRows()
{
    QuonDBList<ACTeamData> all;
    db->getTeams(all);
    return all.size();
}

void TestACTeamSelector::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    db = new MeldeListeDB;
    QVERIFY(db->open(dir->filePath("meldung.ldb"), false));
    Club club;
    club.setName("RV Team");
    QVERIFY(db->insertVerein(club) > 0);
    people.clear();
    for (int i = 1; i <= 8; ++i) {
        Athlete a;
        a.setVorname(QString("Vor%1").arg(i));
        a.setNachname(QString("Nach%1").arg(i));
        a.verein = club.ID;
        a.attributes = Athlete::Sportler;
        people << db->insertAthlete(a);
    }
    // The athletes are stored before the teams, whose riders are written as the literal ids 1 to
    // 8.
    teamC = addTeam(5, {1, 2, 3, 4}, {}, "Einrad");
    teamA = addTeam(4, {1, 2, 3, 4}, {5}, "Vierer Eins");
    teamB = addTeam(4, {5, 6, 7, 8}, {}, "Vierer Zwei");
    QVERIFY(teamC > 0 && teamA > 0 && teamB > 0);
}

void TestACTeamSelector::cleanup()
{
    // The database file lies inside the directory, and deleting the QTemporaryDir removes that
    // directory, so the database goes first.
    delete db;
    delete dir;
}

void TestACTeamSelector::readOnlyList()
{
    ACTeamSelector none(nullptr, db, 0, false);
    QVERIFY(rowsOf(none).isEmpty()); // kind 0: nothing listed
    none.setDiszi(4);
    QCOMPARE(rowsOf(none), QStringList({"", "Vierer Eins", "Vierer Zwei"}));
    // The last constructor argument is false here, and then there is no edit button; code that
    // uses editButton has to allow for null.
    QVERIFY(!none.editButton);

    // The same kind again reads nothing.
    QVERIFY(addTeam(4, {2, 3, 4, 5}, {}, "Vierer Drei") > 0);
    none.setDiszi(4);
    QCOMPARE(rowsOf(none), QStringList({"", "Vierer Eins", "Vierer Zwei"}));
    // Unlike setDiszi() with an unchanged kind, updateStarter() reads the teams again: the empty
    // row and three teams make 4.
    none.updateStarter();
    QCOMPARE(rowsOf(none).size(), 4);
}

void TestACTeamSelector::emptyRowAnnouncesNoTeam()
{
    ACTeamSelector selector(nullptr, db, 4, false);
    // Selected before follow(), so only the later change to row 0 is recorded. Team A sits in row
    // 1 because row 0 is the empty one.
    selector.setCurrentId(teamA);
    QCOMPARE(selector.comboBox->currentIndex(), 1);
    Announced seen;
    follow(selector, seen);
    selector.comboBox->setCurrentIndex(0);
    // The empty row still sends signalTeamSelected, with a team whose only athlete is -1, while
    // signalMannschaftChanged carries a null record.
    QCOMPARE(seen.teams, QList<QList<int>>({{-1}}));
    QCOMPARE(seen.records, QList<bool>({false}));
}

void TestACTeamSelector::teamAnnouncedAsRecord()
{
    ACTeamSelector selector(nullptr, db, 4, false);
    Announced seen;
    follow(selector, seen);
    selector.setCurrentId(teamB);
    QCOMPARE(seen.teams, QList<QList<int>>({{5, 6, 7, 8}}));
    QCOMPARE(seen.records, QList<bool>({true}));
    // The record has six athlete slots. A team of four must leave the last two at 0, which is why
    // the comparison covers the whole array.
    const int expected[6] = {5, 6, 7, 8, 0, 0};
    QCOMPARE(std::memcmp(seen.last.athletes, expected, sizeof expected), 0);
    QCOMPARE(seen.last.discipline, 4);
    QCOMPARE(QByteArray(seen.last.name), QByteArray("Vierer Zwei"));
    QCOMPARE(selector.getCurrentId(), teamB);
}

void TestACTeamSelector::kindChangeKeepsTeam()
{
    ACTeamSelector selector(nullptr, db, 4, false);
    selector.setCurrentId(teamB);
    QCOMPARE(selector.comboBox->currentIndex(), 2);
    selector.setDiszi(0); // every stored team
    QCOMPARE(rowsOf(selector), QStringList({"", "Einrad", "Vierer Eins", "Vierer Zwei"}));
    // The team is found again by its id, not by its row: "Einrad" now comes ahead of it, so team B
    // moves from row 2 to row 3.
    QCOMPARE(selector.comboBox->currentIndex(), 3);
    QCOMPARE(selector.getCurrentId(), teamB);
    selector.setDiszi(5); // not listed there: the empty row
    QCOMPARE(rowsOf(selector), QStringList({"", "Einrad"}));
    QCOMPARE(selector.comboBox->currentIndex(), 0);
    // The empty row has id 0, so a selection that the new kind does not list is lost, not kept
    // hidden.
    QCOMPARE(selector.getCurrentId(), 0);
}

void TestACTeamSelector::longNameCut()
{
    // Twenty two-byte letters: 40 bytes, cut to 15 letters and the terminator.
    const QString name = QString(20, QChar(0xC4));
    const int six = addTeam(6, {1, 2, 3, 4, 5, 6}, {}, name);
    ACTeamSelector selector(nullptr, db, 6, false);
    Announced seen;
    follow(selector, seen);
    selector.setCurrentId(six);
    QCOMPARE(seen.records, QList<bool>({true}));
    // Six riders fill every slot of the record, so no 0 follows the last one; a reader must stop
    // at the array's length.
    const int expected[6] = {1, 2, 3, 4, 5, 6};
    QCOMPARE(std::memcmp(seen.last.athletes, expected, sizeof expected), 0);
    QCOMPARE(QString::fromUtf8(seen.last.name), QString(15, QChar(0xC4)));
    // The 15 letters take bytes 0 to 29 and the terminator byte 30. A sixteenth letter would need
    // bytes 30 and 31 and leave no room for a terminator, so the cut falls between letters and
    // never inside one.
    QCOMPARE(seen.last.name[30], '\0');
    QCOMPARE(seen.last.name[31], '\0');
}

void TestACTeamSelector::editableListFromSheets()
{
    QVERIFY(addSheet(4, {1, 2, 3, 4}, teamA, "Blatt 1") > 0);
    QVERIFY(addSheet(4, {1, 2, 3, 4}, teamA, "Blatt 2") > 0); // the same stored team
    QVERIFY(addSheet(4, {5, 6, 7, 8}, teamB, "Blatt 3") > 0);
    QVERIFY(addSheet(4, {8, 7, 6, 5}, 0, "Blatt 4") > 0); // equal to team B
    QVERIFY(addSheet(4, {1, 2, 6, 7}, 0, "Blatt 5") > 0);
    QVERIFY(addSheet(5, {1, 2, 3, 4}, teamC, "Einrad 1") > 0); // another kind

    ACTeamSelector selector(nullptr, db, 4, true);
    const QuonDBList<ACTeamData> &teams = selector.getTeams();
    // The five sheets of kind 4 give three entries. Sheets 1 and 2 share team A; sheets 3 and 4
    // have the same riders in opposite order and count as one team; sheet 5 has riders of its own.
    // The sheet of kind 5 is left out.
    QCOMPARE(teams.size(), 3);
    QCOMPARE(teams.at(0).Name, QString("Vierer Eins"));
    QCOMPARE(teams.at(0).ID, teamA); // has a substitute
    QCOMPARE(teams.at(1).Name, QString("Vierer Zwei"));
    // Sheet 3 names team B, yet the entry carries id 0, while team A's entry keeps its id. An id
    // of 0 in this list therefore does not mean that no such team is stored.
    QCOMPARE(teams.at(1).ID, 0); // without substitutes
    QCOMPARE(teams.at(2).ID, 0);
    QCOMPARE(teams.at(2).athletes, QList<int>({1, 2, 6, 7}));
    // This team was never stored, so the selector supplies a name. The test fixes only that there
    // is one, and takes its text from the entry for the row check below.
    QVERIFY(!teams.at(2).Name.isEmpty());
    QCOMPARE(rowsOf(selector), QStringList({"Vierer Eins", "Vierer Zwei", teams.at(2).Name}));
}

void TestACTeamSelector::editingOnlyForTeamKinds()
{
    QVERIFY(addSheet(2, {1, 2}, 0, "Paar") > 0);
    QVERIFY(addSheet(4, {1, 2, 3, 4}, teamA, "Blatt 1") > 0);
    ACTeamSelector selector(nullptr, db, 2, true);
    QVERIFY(selector.editButton);
    // The pair is listed although it cannot be edited, so the disabled button follows from the
    // kind and not from an empty list.
    QCOMPARE(rowsOf(selector).size(), 1);
    QVERIFY(!selector.editButton->isEnabled());
    selector.setDiszi(4);
    QVERIFY(selector.editButton->isEnabled());
    selector.setDiszi(1);
    QVERIFY(!selector.editButton->isEnabled());
    selector.setDiszi(4);
    QVERIFY(selector.editButton->isEnabled());
    // Kind 0 disables editing as well, just like the kinds 1 and 2 above.
    selector.setDiszi(0);
    QVERIFY(!selector.editButton->isEnabled());
}

void TestACTeamSelector::renameStoredTeam()
{
    const int linked = addSheet(4, {1, 2, 3, 4}, teamA, "Blatt 1");
    const int loose = addSheet(4, {1, 2, 3, 4}, 0, "Blatt 2");
    ACTeamSelector selector(nullptr, db, 4, true);
    QCOMPARE(selector.getTeams().at(0).ID, teamA);
    selector.comboBox->setCurrentIndex(0);
    // QComboBox::setEditText() has no effect while the box is not editable, so the button is
    // checked before the text is set.
    selector.editButton->setChecked(true);
    // The extra blanks are deliberate: the stored name loses those at both ends, and each inner
    // run shrinks to a single one, giving "Neuer Name".
    selector.comboBox->setEditText("  Neuer   Name ");
    const int rows = teamRows();
    QSignalSpy teamChanged(db, &MeldeListeDB::signalTeamChanged);
    LogCapture log;
    QString message;
    // The signal is emitted by hand in place of user input. The message is read on the next line,
    // so the handler has to run within the emission; an empty message means that the rename
    // succeeded.
    emit selector.updateCurrentEntry(message);
    QVERIFY(message.isEmpty());
    // Shows that the emission reached changeEntry() exactly once; a second run with the same name
    // would leave the same row behind and go unnoticed.
    QVERIFY(log.countStartingWith("ACTeamSelector::changeEntry") == 1);
    ACTeamData stored;
    QVERIFY(db->getTeam(stored, teamA));
    QCOMPARE(stored.Name, QString("Neuer Name"));
    // A rename must write back the whole team: substitute 5 would be lost if only the riders and
    // the name were stored.
    QCOMPARE(stored.substitutes, QList<int>({5}));
    QCOMPARE(teamRows(), rows);      // nothing inserted
    QCOMPARE(teamChanged.size(), 0); // the selector's own store is not announced
    // If signals are blocked while the selector stores the team, they must be released afterwards,
    // or other listeners would miss every later change.
    QVERIFY(!db->signalsBlocked());
    // No linking: the loose sheet stays without team.
    ACCompetitorData sheet;
    QVERIFY(db->getCompetitorById(sheet, loose));
    QCOMPARE(sheet.team.ID, 0);
    QVERIFY(db->getCompetitorById(sheet, linked));
    QCOMPARE(sheet.team.ID, teamA);
}

// Both entries start without a stored team of their own, and the riders decide what a rename does.
// Riders 5 to 8 match team B, so its row is reused and the count stays the same; 1, 2, 6 and 7
// match no stored team, so the count grows by one.
void TestACTeamSelector::renameAdoptsOrInserts()
{
    const int loose = addSheet(4, {5, 6, 7, 8}, 0, "Blatt B");
    QVERIFY(addSheet(4, {1, 2, 6, 7}, 0, "Blatt N") > 0);
    ACTeamSelector selector(nullptr, db, 4, true);
    QCOMPARE(selector.getTeams().size(), 2);
    const int rows = teamRows();

    // Riders of a stored team: that team is taken over, linked and renamed.
    selector.comboBox->setCurrentIndex(0);
    selector.editButton->setChecked(true);
    selector.comboBox->setEditText("Team B");
    QString message;
    emit selector.updateCurrentEntry(message);
    QVERIFY(message.isEmpty());
    QCOMPARE(teamRows(), rows);
    QCOMPARE(selector.getTeams().at(0).ID, teamB);
    ACTeamData stored;
    QVERIFY(db->getTeam(stored, teamB));
    QCOMPARE(stored.Name, QString("Team B"));
    ACCompetitorData sheet;
    // Taking over a stored team also changes the score sheet: it was stored with team id 0 and
    // must now name team B.
    QVERIFY(db->getCompetitorById(sheet, loose));
    QCOMPARE(sheet.team.ID, teamB);

    // New riders: the team is stored as a new row.
    selector.comboBox->setCurrentIndex(1);
    selector.comboBox->setEditText("Neues Team");
    emit selector.updateCurrentEntry(message);
    QVERIFY(message.isEmpty());
    QCOMPARE(teamRows(), rows + 1);
    // The id is taken from the selector's own entry, so the insertion has to write the new id back
    // there; otherwise a further rename would start from id 0 again.
    const int id = selector.getTeams().at(1).ID;
    QVERIFY(id > 0);
    QVERIFY(db->getTeam(stored, id));
    QCOMPARE(stored.Name, QString("Neues Team"));
    QCOMPARE(stored.athletes, QList<int>({1, 2, 6, 7}));
}

void TestACTeamSelector::renameWithoutTeam()
{
    ACTeamSelector selector(nullptr, db, 4, true); // no score sheets: nothing listed
    // An editable list has no empty row, so without score sheets the box has no rows at all and
    // its index is -1.
    QCOMPARE(selector.comboBox->currentIndex(), -1);
    const int rows = teamRows();
    QString message;
    // Called directly, since there is no entry to edit. The failure is reported through the
    // message, and the unchanged row count shows that nothing was stored.
    selector.changeEntry(message);
    QCOMPARE(message, QString("Team niot found"));
    QCOMPARE(teamRows(), rows);
}

TAVIX_TEST_MAIN(TestACTeamSelector)
#include "tst_acteamselector.moc"
