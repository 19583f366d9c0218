#include "applicationwindow.h"
#include "athlete.h"
#include "chiefprocess.h"
#include "club.h"
#include "competition.h"
#include "heldwritelock.h"
#include "loadgauge.h"
#include "netmessages.h"
#include "oldteamtable.h"
#include "printserver.h"
#include "protocolpeer.h"
#include "rawsql.h"
#include "reglementdb.h"
#include "sheetpayload.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"
#include "wertung_t.h"
#include "wertungsbogen.h"
#include "wettkampfdb.h"
#include "xmlexporter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

namespace {
const QString emptyDatabase = QStringLiteral("<b>Die Datenbank enthält noch keine Wertungen");
const QString juryCountTitle = QStringLiteral("Tavix-Qt Anzahl Jurys");
const QString competitionMissing = QStringLiteral("Sie müssen einen gültigen Wettkampf eingeben!");
const QString clearQuestion = QStringLiteral("<b>Was wollen Sie alles löschen?</b>");
const QString backupQuestion = QStringLiteral("Wollen Sie die Wertungen vorher sichern?");
const QString namesDialog = QStringLiteral("KampfrichterDialog");

QStringList texts(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray())
        list << v.toString();
    return list;
}

// The entries of one menu path, as (id or -1, text).
QList<QPair<int, QString>> entriesOf(const QJsonArray &menus, const QString &path)
{
    QList<QPair<int, QString>> entries;
    for (const QJsonValue &v : menus) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("path")).toString() == path)
            entries << qMakePair(e.value(QStringLiteral("id")).isNull() ? -1 : e.value(QStringLiteral("id")).toInt(),
                                 e.value(QStringLiteral("text")).toString());
    }
    return entries;
}

QJsonObject entryOf(const QJsonArray &menus, const QString &path, int id)
{
    for (const QJsonValue &v : menus) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("path")).toString() == path && !e.value(QStringLiteral("id")).isNull()
            && e.value(QStringLiteral("id")).toInt() == id)
            return e;
    }
    return QJsonObject();
}

// A stored judgement of a jury for a competition and sheet.
Wertung_t judgement(int competition, int sheet, int jury, int timeStamp)
{
    Wertung_t w;
    w.clear();
    w.WettID = competition;
    w.WbID = sheet;
    w.Startnummer = sheet;
    w.Gericht = jury;
    w.State = 4;
    w.timeStamp = timeStamp;
    qstrncpy(w.Ansager, QStringLiteral("Ansager %1").arg(jury).toUtf8().constData(), sizeof w.Ansager);
    qstrncpy(w.Schreiber, QStringLiteral("Schreiber %1").arg(jury).toUtf8().constData(), sizeof w.Schreiber);
    qstrncpy(w.Obmann, "Obfrau", sizeof w.Obmann);
    return w;
}

// Stores a judgement with its own time stamp (storing stamps the time of
// day, an update keeps the record's).
int store(WettkampfDB &db, Wertung_t w)
{
    w.ID = db.insertWertung(w);
    return w.ID > 0 && db.updateWertung(w) ? w.ID : -1;
}

Competition competitionNamed(const QString &name, const QDate &date)
{
    Competition c;
    c.Name = name;
    c.Datum = date;
    c.Ort = QStringLiteral("Halle");
    c.Veranstalter = QStringLiteral("Verein");
    return c;
}

int addCompetition(WettkampfDB &db, const QString &name, const QDate &date)
{
    Competition c = competitionNamed(name, date);
    return db.insertCompetition(c);
}

// A score sheet of the office (4/3) of Anna Adler, sent to the chief of
// area 1; flag 1 marks the starter as absent.
void sendOfficeSheet(ProtocolPeer &office, int id, int flag = 0)
{
    Starter_t row;
    std::memset(static_cast<void *>(&row), 0, sizeof(row));
    row.ID = id;
    row.startNumber = id;
    row.m_w = 2;
    row.Diszi = 1;
    row.AK = 7;
    std::strcpy(row.code(0), "1001a");
    std::strcpy(row.WbName, "Adler, Anna");
    const QByteArray payload = sheetPayload(row, QStringLiteral("Adler, Anna"), 2025, flag);
    const TavixAddress chief(AppChief, 1, 0);
    office.io()->send(payload.constData(), payload.size(), &chief);
}

// Collects the office's answers to its sheets, as "id text", while context lives.
void collectAnswers(ProtocolPeer &office, QObject *context, QStringList *answers)
{
    QObject::connect(office.protocol(), &TavixProtocol::StarterResponseReceived, context,
                     [answers](int id, int, const char *text, TavixAddress) {
                         *answers << QStringLiteral("%1 %2").arg(id).arg(QString::fromUtf8(text));
                     });
}

// Writes office files into a working folder as the office's programs write
// them: each file (by its name) a women's single score sheet of Anna Adler
// in the open class under the number given; false when one was not written.
bool writeOfficeFiles(const QString &folder, const QList<QPair<QString, int>> &files)
{
    QTemporaryDir scratch;
    WettkampfDB db;
    ReglementDB ruleBook;
    if (!scratch.isValid() || !db.open(scratch.filePath(QStringLiteral("office.ldb")), false) ||
        !ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true) || !QDir().mkpath(folder))
        return false;
    Club club;
    club.setName(QStringLiteral("RV Musterstadt"));
    Athlete anna;
    anna.setVorname(QStringLiteral("Anna"));
    anna.setNachname(QStringLiteral("Adler"));
    anna.verein = db.insertVerein(club);
    anna.gender = 2;
    anna.birthDate = QDate(2000, 3, 4);
    anna.nation = QStringLiteral("GER");
    anna.attributes = Athlete::Sportler;
    const int annaId = db.insertAthlete(anna);
    for (const auto &file : files) {
        Starter_t row = annaAdlerSingle(file.second);
        row.Verein = anna.verein;
        row.s0 = annaId;
        Wertungsbogen sheet(&db, &row, &ruleBook, nullptr);
        XmlExporter exporter(folder + QLatin1Char('/') + file.first, 1, 0, false);
        if (!exporter.exportWertungsbogen(&sheet))
            return false;
    }
    return true;
}

// Two sheets, 1 "Anna Adler" and 2 "Berta Bauer", each with one exercise.
bool addTwoSheets(WettkampfDB &db)
{
    for (const char *name : {"Anna Adler", "Berta Bauer"}) {
        ACCompetitorData sheet;
        sheet.setName(QString::fromLatin1(name));
        sheet.setFigure(0, QStringLiteral("1001a"));
        if (db.insertStarter(sheet) <= 0)
            return false;
    }
    return true;
}
} // namespace

class TstObmannWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_runs = 0;
    QString m_furtherDialog;

    QString newRoot() { return m_dir.filePath(QStringLiteral("run%1").arg(++m_runs)); }

    // Whether the chief shows no dialog beyond those answered; else the
    // dialog, as the chief described it, in m_furtherDialog. The judges'
    // names dialog is left: it comes a second after a sheet of a new
    // category was set, which on a busy machine can be before this check.
    bool noFurtherDialog(ChiefProcess &chief)
    {
        for (QJsonObject dialog = chief.nextDialog(0); !dialog.isEmpty(); dialog = chief.nextDialog(0)) {
            if (dialog.value(QStringLiteral("class")).toString() == namesDialog)
                continue;
            m_furtherDialog = QStringLiteral("a further dialog: ")
                              + QString::fromUtf8(QJsonDocument(dialog).toJson(QJsonDocument::Compact));
            return false;
        }
        return true;
    }

    // Answers the start-up dialogue after the continue question: workflow,
    // source (the office's "Tavix-Qt" unless told) and the connect dialog
    // (area 1).
    static void finishStartUp(ChiefProcess &chief, const QString &source = QStringLiteral("Tavix-Qt"))
    {
        QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                 QStringLiteral("ObmannWorkflowDialog"));
        connectFromOffice(chief, source);
    }

    // Answers the source question ("Tavix-Qt" unless told) and the connect
    // dialog (area 1).
    static void connectFromOffice(ChiefProcess &chief, const QString &source = QStringLiteral("Tavix-Qt"))
    {
        QVERIFY(chief.answerDialog(source)
                    .value(QStringLiteral("text"))
                    .toString()
                    .startsWith(QStringLiteral("Wie bekommen Sie die")));
        QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                 QStringLiteral("ConnectDialog"));
        QVERIFY(chief.waitLog(QStringLiteral("connection changed!!!!!!!!")));
    }

    // The start-up dialogue on an empty database with one jury, connected
    // to area 1; the sheets from the office unless another source is told.
    static void startUpEmpty(ChiefProcess &chief, const QString &source = QStringLiteral("Tavix-Qt"))
    {
        QCOMPARE(chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString(), emptyDatabase);
        QCOMPARE(chief.nextDialog().value(QStringLiteral("title")).toString(), juryCountTitle);
        QVERIFY(chief.command(QStringLiteral("fill - 1")));
        QVERIFY(chief.command(QStringLiteral("press OK")));
        finishStartUp(chief, source);
    }

    // A started window on a database without judgements or sheets, with one
    // jury, connected to area 1 and seen by the office.
    static void startForOffice(ChiefProcess &chief, ProtocolPeer &office)
    {
        QVERIFY(chief.start());
        QVERIFY(chief.command(QStringLiteral("start")));
        startUpEmpty(chief);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(office.waitForStation(TavixAddress(AppChief, 1, 0)));
    }

    // Confirms the chief's box on the office's competition that a lock refused.
    static void confirmLockedCompetition(ChiefProcess &chief, const QString &name)
    {
        const QString box =
            chief.answerDialog(QStringLiteral("accept")).value(QStringLiteral("text")).toString();
        QVERIFY2(box.contains(name) && box.contains(QStringLiteral("database is locked")), qPrintable(box));
    }

    // Confirms what a change to a sheet opens: the judges' names dialog a
    // second after the change to a new category, and 10 s after the change
    // the box that no jury station answered the sheet.
    static void confirmSheetChange(ChiefProcess &chief, bool newCategory)
    {
        if (newCategory) {
            QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                     namesDialog);
        }
        const QString box = chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
        QVERIFY2(box.contains(QStringLiteral("nicht richtig übertragen")), qPrintable(box));
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
    }

    // The chief changes to a sheet of the category judged last and marks its
    // starter absent ("Starter fehlt").
    static void markAbsent(ChiefProcess &chief, int sheet)
    {
        QVERIFY(chief.command(QStringLiteral("select %1").arg(sheet)));
        QTRY_COMPARE_WITH_TIMEOUT(chief.state().value(QStringLiteral("sheetId")).toInt(), sheet, 10000);
        QVERIFY(chief.command(QStringLiteral("click Starter fehlt")));
        confirmSheetChange(chief, false);
    }

    // A started window on an empty database, connected, with the demo sheet.
    // The demo sheet is the first of its category: a second after the change
    // to it the judges' names dialog opens, and is confirmed.
    static void startWithDemoSheet(ChiefProcess &chief)
    {
        QVERIFY(chief.start());
        QVERIFY(chief.command(QStringLiteral("start")));
        startUpEmpty(chief);
        QVERIFY(chief.command(QStringLiteral("trigger 301/Demo WB")));
        QVERIFY(chief.waitLog(QStringLiteral("ObmannWindow::DemoWB()")));
        const QJsonObject changed = chief.logEvent(QStringLiteral("ChiefMainWindow::changeWb: 0 -> 999"));
        QVERIFY(!changed.isEmpty());
        const QJsonObject names = chief.nextDialog();
        QCOMPARE(names.value(QStringLiteral("class")).toString(), namesDialog);
        const double delay =
            names.value(QStringLiteral("ms")).toDouble() - changed.value(QStringLiteral("ms")).toDouble();
        QVERIFY2(delay >= 1000, qPrintable(QString::number(delay)));
        QVERIFY(chief.command(QStringLiteral("press Ok")));
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(TestEnv::binaryDir() + QStringLiteral("/tests/tavix_chiefdriver")));
    }

    // The start-up dialogue on an empty database, by the source of the sheets.
    void startOnEmptyDatabase_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("connect");
        QTest::newRow("office, connected") << "Tavix-Qt" << true;
        QTest::newRow("file system, connect cancelled") << "Filesystem" << false;
        QTest::newRow("manual import") << "manueller Import" << false;
    }
    void startOnEmptyDatabase()
    {
        QFETCH(QString, source);
        QFETCH(bool, connect);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        QVERIFY(chief.command(QStringLiteral("start")));
        QJsonObject state = chief.state();
        QCOMPARE(state.value(QStringLiteral("statusMessage")).toString(),
                 QStringLiteral("noch kein Wettkampf konfiguriert!"));
        QCOMPARE(state.value(QStringLiteral("windowTitle")).toString(), QStringLiteral("TavixObmann - Qt"));

        QJsonObject dialog = chief.answerDialog(QStringLiteral("OK"));
        QCOMPARE(dialog.value(QStringLiteral("text")).toString(), emptyDatabase);
        QCOMPARE(dialog.value(QStringLiteral("icon")).toInt(), 1);
        QVERIFY(chief.logLines().contains(QStringLiteral("testing for neu ...")));

        dialog = chief.nextDialog();
        QCOMPARE(dialog.value(QStringLiteral("title")).toString(), juryCountTitle);
        QCOMPARE(dialog.value(QStringLiteral("spin")).toObject(),
                 QJsonObject({{"value", 2}, {"min", 1}, {"max", 3}}));
        QVERIFY(chief.command(QStringLiteral("fill - 1")));
        QVERIFY(chief.command(QStringLiteral("press OK")));
        QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                 QStringLiteral("ObmannWorkflowDialog"));

        // The source question: three action buttons, the office's the
        // default, and no button that Escape presses.
        dialog = chief.nextDialog();
        QVERIFY(dialog.value(QStringLiteral("text")).toString().contains(QStringLiteral("Verszeichnis")));
        QCOMPARE(dialog.value(QStringLiteral("icon")).toInt(), 4);
        QCOMPARE(texts(dialog.value(QStringLiteral("buttons"))),
                 QStringList({"manueller Import", "Filesystem", "Tavix-Qt"}));
        QCOMPARE(dialog.value(QStringLiteral("default")).toString(), QStringLiteral("Tavix-Qt"));
        QVERIFY(chief.command(QStringLiteral("key Escape")));
        QVERIFY(chief.command(QStringLiteral("wait 300")));
        state = chief.state();
        QCOMPARE(state.value(QStringLiteral("modal")).toObject().value(QStringLiteral("text")),
                 dialog.value(QStringLiteral("text")));
        QVERIFY(chief.command(QStringLiteral("press ") + source));

        if (source == QLatin1String("manueller Import")) {
            // No competition yet: the competition dialog, and again after
            // each cancel.
            for (int round = 0; round < 2; ++round) {
                QCOMPARE(chief.answerDialog(QStringLiteral("reject")).value(QStringLiteral("class")).toString(),
                         QStringLiteral("WettkampfDialog"));
                dialog = chief.answerDialog(QStringLiteral("OK"));
                QCOMPARE(dialog.value(QStringLiteral("text")).toString(), competitionMissing);
                QCOMPARE(dialog.value(QStringLiteral("icon")).toInt(), 3);
            }
            QCOMPARE(chief.nextDialog().value(QStringLiteral("class")).toString(), QStringLiteral("WettkampfDialog"));
            return;
        }
        // Printing goes to PDF without a printer dialog: the connect dialog
        // follows at once.
        dialog = chief.answerDialog(connect ? QStringLiteral("Ok") : QStringLiteral("Abbrechen"));
        QCOMPARE(dialog.value(QStringLiteral("class")).toString(), QStringLiteral("ConnectDialog"));
        QVERIFY(chief.command(QStringLiteral("wait 300")));
        state = chief.state();
        const QString title = state.value(QStringLiteral("viewTitle")).toString();
        if (connect)
            QVERIFY2(title.contains(QStringLiteral("Chief &nbsp;&nbsp;Fläche 1")), qPrintable(title));
        else
            QVERIFY2(title.contains(QStringLiteral("-------- unbenutzbar ! --------")), qPrintable(title));
        QCOMPARE(state.value(QStringLiteral("juryCount")).toInt(), 1);
        QVERIFY(state.value(QStringLiteral("modal")).isNull());
        QCOMPARE(chief.quit(), 0);
    }

    // Closing the workflow dialog with the names reminder off opens the
    // judges' names dialog at once, before the source question; the change
    // to a sheet then reminds of nothing.
    void namesDialogWithoutReminder()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        QVERIFY(chief.command(QStringLiteral("start")));
        QCOMPARE(chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString(), emptyDatabase);
        QCOMPARE(chief.nextDialog().value(QStringLiteral("title")).toString(), juryCountTitle);
        QVERIFY(chief.command(QStringLiteral("fill - 1")));
        QVERIFY(chief.command(QStringLiteral("press OK")));
        QCOMPARE(chief.nextDialog().value(QStringLiteral("class")).toString(), QStringLiteral("ObmannWorkflowDialog"));
        QVERIFY(chief.command(QStringLiteral("fill remindJudgeNames 0")));
        QVERIFY(chief.command(QStringLiteral("press Ok")));
        const QJsonObject names = chief.nextDialog();
        QCOMPARE(names.value(QStringLiteral("class")).toString(), namesDialog);
        QCOMPARE(names.value(QStringLiteral("title")).toString(), QStringLiteral("Tavix-Qt Jury Namen"));
        QVERIFY(chief.command(QStringLiteral("press Ok")));
        connectFromOffice(chief);

        QVERIFY(chief.command(QStringLiteral("trigger 301/Demo WB")));
        QVERIFY(chief.waitLog(QStringLiteral("ChiefMainWindow::changeWb: 0 -> 999")));
        QVERIFY(chief.command(QStringLiteral("wait 1500")));
        QCOMPARE(chief.state().value(QStringLiteral("sheetId")).toInt(), 999);
        QVERIFY(chief.nextDialog(500).isEmpty());
        QCOMPARE(chief.quit(), 0);
    }

    // The continue question: its text and default, the competition and jury
    // count continued.
    void continueQuestion_data()
    {
        QTest::addColumn<int>("competitions");
        QTest::addColumn<bool>("today");
        QTest::newRow("one of today") << 1 << true;
        QTest::newRow("one of another day") << 1 << false;
        QTest::newRow("ten") << 10 << false;
        QTest::newRow("eleven") << 11 << false;
    }
    void continueQuestion()
    {
        QFETCH(int, competitions);
        QFETCH(bool, today);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        const QDate other(2025, 5, 17);
        QStringList names;
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            for (int i = 1; i <= competitions; ++i) {
                names << QStringLiteral("Cup <%1>").arg(i);
                const int id = addCompetition(db, names.last(), today ? QDate::currentDate() : other);
                QVERIFY(id > 0);
                // The last competition holds the newest judgement, of jury 2;
                // jury 3 judged earlier; judgements without time stamp do not
                // count.
                QVERIFY(store(db, judgement(id, 100 + i, 3, 1000 + i)) > 0);
                QVERIFY(store(db, judgement(id, 100 + i, 2, 2000 + i)) > 0);
                QVERIFY(store(db, judgement(id, 100 + i, 1, 0)) > 0);
            }
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        const QJsonObject question = chief.nextDialog();
        const bool listed = competitions <= 10;
        QString expected = QStringLiteral("Die Datenbank entält <b>%1 Wertung(en)!</b><br><br>für folgende "
                                          "<b>Wettkämpfe:</b><br>")
                               .arg(2 * competitions);
        for (const QString &name : qAsConst(names)) {
            expected += (listed ? QStringLiteral("&nbsp;&nbsp;*&nbsp;") : QString()) + name.toHtmlEscaped()
                        + (today ? QStringLiteral("  <b>heute </b>") : QStringLiteral("  17.05.2025"))
                        + (listed ? QStringLiteral("<br>") : QStringLiteral(", "));
        }
        if (competitions > 1)
            expected += QStringLiteral("<br><br><b>aktueller Wettkampf:</b> ") + names.last().toHtmlEscaped()
                        + QStringLiteral("<br>");
        expected += QStringLiteral("<br><b> Möchten Sie den aktuellen Wettkampf fortsetzen?</b>");
        QCOMPARE(question.value(QStringLiteral("text")).toString(), expected);
        QCOMPARE(question.value(QStringLiteral("icon")).toInt(), 2);
        QCOMPARE(question.value(QStringLiteral("default")).toString(),
                 today ? QStringLiteral("Ja") : QStringLiteral("Nein"));
        QVERIFY(chief.command(QStringLiteral("press Ja")));
        finishStartUp(chief);
        const QJsonObject state = chief.state();
        QCOMPARE(state.value(QStringLiteral("wettkampfId")).toInt(), competitions);
        QCOMPARE(state.value(QStringLiteral("juryCount")).toInt(), 2);
        const QString status = state.value(QStringLiteral("statusText")).toString();
        QVERIFY2(status.startsWith(names.last() + QStringLiteral(" am: ")), qPrintable(status));
        QCOMPARE(chief.quit(), 0);
    }

    // Of two equal newest time stamps the one read later wins; with only
    // zero time stamps the database counts as one without judgements.
    void newestJudgement()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            const int first = addCompetition(db, QStringLiteral("Erster"), QDate(2025, 1, 1));
            const int second = addCompetition(db, QStringLiteral("Zweiter"), QDate(2025, 1, 2));
            const int third = addCompetition(db, QStringLiteral("Ohne Zeit"), QDate(2025, 1, 3));
            QVERIFY(store(db, judgement(first, 101, 1, 5000)) > 0);
            QVERIFY(store(db, judgement(second, 102, 1, 5000)) > 0);
            QVERIFY(store(db, judgement(third, 103, 1, 0)) > 0);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        const QString text = chief.nextDialog().value(QStringLiteral("text")).toString();
        QVERIFY2(text.contains(QStringLiteral("<b>2 Wertung(en)!</b>")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("<b>aktueller Wettkampf:</b> Zweiter<br>")), qPrintable(text));
        // The competition without time stamps is listed, as it has judgements.
        QVERIFY(text.contains(QStringLiteral("Ohne Zeit")));
        QVERIFY(chief.command(QStringLiteral("press Ja")));
        finishStartUp(chief);
        QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), 2);
        QCOMPARE(chief.quit(), 0);

        ChiefProcess zero(newRoot());
        QVERIFY(zero.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(zero.database, false));
            const int id = addCompetition(db, QStringLiteral("Nur Null"), QDate(2025, 1, 1));
            QVERIFY(store(db, judgement(id, 101, 1, 0)) > 0);
        }
        QVERIFY(zero.command(QStringLiteral("start")));
        QCOMPARE(zero.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString(), emptyDatabase);
        QCOMPARE(zero.nextDialog().value(QStringLiteral("title")).toString(), juryCountTitle);
        QCOMPARE(zero.quit(), 0);
    }

    // After a restart the view changes to the sheet after the last judged
    // one, or, when there is none, to the selector's current sheet.
    void countsEveryJudgement_data()
    {
        QTest::addColumn<int>("juries");
        QTest::addColumn<bool>("withoutCompetition"); // one more sheet judged under competition 0
        QTest::addColumn<int>("counted");
        QTest::newRow("5 sheets, one jury") << 1 << false << 5;
        QTest::newRow("5 sheets, two juries") << 2 << false << 10;
        QTest::newRow("and one under no competition") << 1 << true << 6;
    }

    // The question counts every stored judgement: the newest of each sheet
    // and jury, also those stored under no competition; an older record of
    // a jury is no judgement of its own.
    void countsEveryJudgement()
    {
        QFETCH(int, juries);
        QFETCH(bool, withoutCompetition);
        QFETCH(int, counted);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        int id = 0;
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 5, 17));
            QVERIFY(id > 0);
            for (int sheet = 101; sheet <= 105; ++sheet) {
                for (int jury = 1; jury <= juries; ++jury) {
                    QVERIFY(store(db, judgement(id, sheet, jury, 1000 + sheet)) > 0);
                    QVERIFY(store(db, judgement(id, sheet, jury, 2000 + sheet)) > 0);
                }
            }
            // The newest judgement of all, yet of no competition.
            if (withoutCompetition)
                QVERIFY(store(db, judgement(0, 106, 1, 9000)) > 0);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        const QString text = chief.nextDialog().value(QStringLiteral("text")).toString();
        QCOMPARE(text,
                 QStringLiteral("Die Datenbank entält <b>%1 Wertung(en)!</b><br><br>für folgende "
                                "<b>Wettkämpfe:</b><br>&nbsp;&nbsp;*&nbsp;Pokal  17.05.2025<br>%2<br><b> "
                                "Möchten Sie den aktuellen Wettkampf fortsetzen?</b>")
                     .arg(counted)
                     .arg(withoutCompetition ? QStringLiteral("&nbsp;&nbsp;*&nbsp;ohne Wettkampf<br>")
                                             : QString()));
        QVERIFY(chief.command(QStringLiteral("press Ja")));
        finishStartUp(chief);
        // The competition continued is that of the newest judgement of a
        // stored competition.
        QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), id);
        QCOMPARE(chief.quit(), 0);
    }

    void manualImportAsksForAPrinter_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("service answers") << false;
        QTest::newRow("service held") << true;
    }

    // The sheets imported by hand are printed on a printer chosen at the
    // start: the print window offers the service's queue; with a service
    // that does not answer it opens within the limit, lists no queue and
    // names the service, and the start-up goes on to the connect dialog.
    void manualImportAsksForAPrinter()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(bool, held);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            const int id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 5, 17));
            QVERIFY(id > 0);
            QVERIFY(store(db, judgement(id, 101, 1, 1000)) > 0);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        QVERIFY(chief.answerDialog(QStringLiteral("Ja")).value(QStringLiteral("text")).toString().contains(
            QStringLiteral("Möchten Sie den aktuellen Wettkampf fortsetzen?")));
        QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                 QStringLiteral("ObmannWorkflowDialog"));
        QVERIFY(chief.nextDialog().value(QStringLiteral("text")).toString().startsWith(
            QStringLiteral("Wie bekommen Sie die")));
        if (held)
            QVERIFY(server.setFrozen(true));
        // The chief is a program the test started and does the work: the
        // gauge counts the wait of its main thread.
        const LoadGauge gauge(chief.processId());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(chief.command(QStringLiteral("press manueller Import")));
        const QJsonObject asked = chief.nextDialog();
        const qint64 took = clock.elapsed();
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        server.setFrozen(false);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        QCOMPARE(asked.value(QStringLiteral("class")).toString(), QStringLiteral("PrinterWindow"));
        if (held) {
            // The window lists no queue and names the service; it is cancelled.
            const QString state =
                asked.value(QStringLiteral("labels")).toObject().value(QStringLiteral("queueState")).toString();
            QVERIFY2(state.startsWith(QString::fromUtf8("Kein Drucker aufgeführt: der Druckdienst ist nicht "
                                                        "erreichbar (")) &&
                         state.contains(QStringLiteral("keine Antwort nach 5 s")),
                     qPrintable(state));
            QVERIFY(chief.command(QStringLiteral("reject")));
        } else {
            QVERIFY(chief.command(QStringLiteral("accept")));
        }
        QJsonObject next = chief.nextDialog();
        // A window closed at once hints that no printer may be set up.
        if (next.value(QStringLiteral("text")).toString().startsWith(
                QStringLiteral("Der Druckerdialog konnte nicht geöffnet werden."))) {
            QVERIFY(chief.command(QStringLiteral("press OK")));
            next = chief.nextDialog();
        }
        QCOMPARE(next.value(QStringLiteral("class")).toString(), QStringLiteral("ConnectDialog"));
        QVERIFY(chief.command(QStringLiteral("press Ok")));
        QVERIFY(chief.waitLog(QStringLiteral("connection changed!!!!!!!!")));
        QCOMPARE(chief.quit(), 0);
    }

    // A database of the old layout (the team table "mannschaft") whose pair
    // has a judged and an unjudged registration opens: the continue
    // question comes, the unjudged registration is linked to the new team,
    // the judged one keeps its judgement.
    void oldTeamTableWithJudgedSheet()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        int id = 0;
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QVERIFY(addOldTeamPair(db));
            id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 5, 17));
            QVERIFY(store(db, judgement(id, 1, 1, 5000)) > 0);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        const QString question = chief.nextDialog().value(QStringLiteral("text")).toString();
        QVERIFY2(question.startsWith(QStringLiteral("Die Datenbank entält <b>1 Wertung(en)!</b>")),
                 qPrintable(question));
        QVERIFY(chief.command(QStringLiteral("press Ja")));
        finishStartUp(chief);
        QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), id);
        QCOMPARE(chief.quit(), 0);
        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        QVERIFY(!db.hasTable(QStringLiteral("mannschaft")));
        Starter_t row;
        QVERIFY(db.getStarterById(row, 2));
        QCOMPARE(row.teamID, 1);
        QVERIFY(db.getStarterById(row, 1));
        QCOMPARE(row.teamID, 0);
        QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 1 AND State = 4")), 1);
    }

    void restartSelectsTheNextSheet_data()
    {
        QTest::addColumn<int>("judged");
        QTest::addColumn<int>("selected");
        QTest::newRow("next sheet") << 1 << 2;
        QTest::newRow("last sheet judged") << 2 << 1;
    }
    void restartSelectsTheNextSheet()
    {
        QFETCH(int, judged);
        QFETCH(int, selected);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QVERIFY(addTwoSheets(db));
            const int id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 1, 1));
            QVERIFY(store(db, judgement(id, judged, 1, 5000)) > 0);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        QVERIFY(chief.command(QStringLiteral("press Ja")));
        finishStartUp(chief);
        QTRY_COMPARE(chief.state().value(QStringLiteral("sheetId")).toInt(), selected);
        QCOMPARE(chief.quit(), 0);
    }

    // After a restart with no sheet loaded, a judged starter that is not
    // corrected leaves no sheet chosen; the demo sheet then loads without
    // the question coming back.
    void declinedStarterAfterRestart()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QVERIFY(addTwoSheets(db));
            // Both judged, the last sheet last: the sheet after it is
            // unknown, so the view takes the selector's first sheet.
            const int id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 1, 1));
            QVERIFY(store(db, judgement(id, 1, 1, 4000)) > 0);
            QVERIFY(store(db, judgement(id, 2, 1, 5000)) > 0);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        QVERIFY(chief.command(QStringLiteral("press Ja")));
        finishStartUp(chief);
        const QString question = QStringLiteral(
            "Der <b>Starter 1 ist bereits gewertet</b>!<br><br>Muß die Wertung berichtigt werden?");
        QCOMPARE(chief.answerDialog(QStringLiteral("Nein")).value(QStringLiteral("text")).toString(),
                 question);
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
        QJsonObject state = chief.state();
        QCOMPARE(state.value(QStringLiteral("sheetId")).toInt(), 0);
        QCOMPARE(state.value(QStringLiteral("selectorText")).toString(), QString());

        // The demo sheet is a new category: the judges' names come next.
        QVERIFY(chief.command(QStringLiteral("trigger 301/Demo WB")));
        const QJsonObject next = chief.nextDialog();
        QVERIFY2(next.value(QStringLiteral("class")).toString() == namesDialog,
                 qPrintable(next.value(QStringLiteral("text")).toString()));
        QVERIFY(chief.command(QStringLiteral("press Ok")));
        QVERIFY(chief.waitLog(QStringLiteral("ChiefMainWindow::changeWb: 0 -> 999")));
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
        QVERIFY(chief.nextDialog(1000).isEmpty());
        state = chief.state();
        QCOMPARE(state.value(QStringLiteral("sheetId")).toInt(), 999);
        QCOMPARE(state.value(QStringLiteral("selectorText")).toString(), QStringLiteral("999"));
        QCOMPARE(chief.quit(), 0);
    }

    // Declining to continue: backup question, then what is deleted. The
    // judged files go with the judgements; a database that refuses to delete
    // the judgements is told in one box, keeps everything, files included,
    // and the stored competition continues.
    void clearing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("competitions");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("persons");
        QTest::addColumn<int>("clubs");
        QTest::addColumn<int>("judgements");
        QTest::newRow("judgements") << "Wertungen" << false << 0 << 1 << 1 << 1 << 0;
        QTest::newRow("sheets and judgements") << "Starter+Wertungen" << false << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("cancel") << "Abbrechen" << false << 1 << 1 << 1 << 1 << 1;
        QTest::newRow("escape") << "Escape" << false << 1 << 1 << 1 << 1 << 1;
        QTest::newRow("judgements refused") << "Wertungen" << true << 1 << 1 << 1 << 1 << 1;
        QTest::newRow("sheets and judgements refused")
            << "Starter+Wertungen" << true << 1 << 1 << 1 << 1 << 1;
    }
    void clearing()
    {
        QFETCH(QString, answer);
        QFETCH(bool, refused);
        QFETCH(int, competitions);
        QFETCH(int, sheets);
        QFETCH(int, persons);
        QFETCH(int, clubs);
        QFETCH(int, judgements);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            Club club;
            club.setName(QStringLiteral("RV Beispiel"));
            const int clubId = db.insertVerein(club);
            QVERIFY(clubId > 0);
            Athlete athlete;
            athlete.setVorname(QStringLiteral("Ida"));
            athlete.setNachname(QStringLiteral("Muster"));
            athlete.verein = clubId;
            QVERIFY(db.insertAthlete(athlete) > 0);
            ACCompetitorData sheet;
            sheet.clubID = clubId;
            sheet.setName(QStringLiteral("Ida Muster"));
            sheet.setFigure(0, QStringLiteral("1001a"));
            sheet.setAthlete(0, athlete.id);
            QVERIFY(db.insertStarter(sheet) > 0);
            const int id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 1, 1));
            QVERIFY(store(db, judgement(id, sheet.ID, 1, 5000)) > 0);
        }
        const QString judgedFile = chief.path("work") + QStringLiteral("/Wertungen/1_gewertet.xml");
        QVERIFY(QDir().mkpath(QFileInfo(judgedFile).absolutePath()));
        QFile judged(judgedFile);
        QVERIFY(judged.open(QIODevice::WriteOnly));
        judged.close();
        QVERIFY(chief.command(QStringLiteral("start")));
        QVERIFY(chief.answerDialog(QStringLiteral("Nein")).value(QStringLiteral("text")).toString().contains(
            QStringLiteral("Pokal")));
        const QJsonObject backup = chief.answerDialog(QStringLiteral("Nein"));
        QCOMPARE(backup.value(QStringLiteral("text")).toString(), backupQuestion);
        QCOMPARE(backup.value(QStringLiteral("default")).toString(), QStringLiteral("Ja"));
        const QJsonObject clear = chief.nextDialog();
        QCOMPARE(clear.value(QStringLiteral("text")).toString(), clearQuestion);
        QCOMPARE(texts(clear.value(QStringLiteral("buttons"))),
                 QStringList({"Starter+Wertungen", "Wertungen", "Abbrechen"}));
        QCOMPARE(clear.value(QStringLiteral("default")).toString(), QStringLiteral("Abbrechen"));
        // The database refuses the removal (a trigger put into the file the
        // chief has open: one there before would keep the file from opening).
        if (refused)
            QCOMPARE(rawSql(chief.database, QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON wertung BEGIN "
                                                           "SELECT RAISE(ABORT, 'gesperrt'); END;")),
                     QString());
        QVERIFY(chief.command(answer == QLatin1String("Escape") ? QStringLiteral("key Escape")
                                                                 : QStringLiteral("press ") + answer));
        if (refused) {
            const QJsonObject failure = chief.answerDialog(QStringLiteral("OK"));
            QCOMPARE(failure.value(QStringLiteral("text")).toString(),
                     QStringLiteral("Die Wertungen konnten nicht gelöscht werden:<br>gesperrt"));
            QCOMPARE(failure.value(QStringLiteral("icon")).toInt(), 3);
        }
        // Deleted: a new competition is set up (jury count asked); kept: the
        // stored one continues (no jury-count question).
        const QJsonObject next = chief.nextDialog();
        QCOMPARE(next.value(QStringLiteral("title")).toString() == juryCountTitle, judgements == 0);
        QVERIFY2(!next.value(QStringLiteral("text")).toString().contains(QStringLiteral("nicht gelöscht")),
                 qPrintable(next.value(QStringLiteral("text")).toString()));
        QCOMPARE(chief.quit(), 0);
        QCOMPARE(QFile::exists(judgedFile), judgements == 1);
        if (refused)
            QCOMPARE(rawSql(chief.database, QStringLiteral("DROP TRIGGER refuse;")), QString());

        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        QuonDBList<Competition> storedCompetitions;
        db.getCompetitions(storedCompetitions);
        QCOMPARE(int(storedCompetitions.size()), competitions);
        QCOMPARE(db.starterCount(), sheets);
        QuonDBList<Athlete> storedPersons;
        db.getPersons(storedPersons);
        QCOMPARE(int(storedPersons.size()), persons);
        QuonDBList<Club> storedClubs;
        db.getVereine(storedClubs);
        QCOMPARE(int(storedClubs.size()), clubs);
        AutoDeleteList<Wertung_t> storedJudgements;
        db.getWertung(storedJudgements);
        QCOMPARE(storedJudgements.size(), judgements);
    }

    // An Obmann.ldb from elsewhere whose upgrade would run its own trigger,
    // which reads a view over an endless query: the chief refuses it within
    // seconds with a box that names them, runs none of them, and keeps the
    // file unchanged under its name.
    void givenDatabaseWithLoopingTrigger()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QVERIFY(addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 1, 1)) > 0);
        }
        QCOMPARE(rawSql(chief.database,
                        QStringLiteral("ALTER TABLE sportler DROP COLUMN Attributes; "
                                       "CREATE VIEW endless AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                       "SELECT x + 1 FROM c) SELECT count(*) AS n FROM c; "
                                       "CREATE TRIGGER hang BEFORE UPDATE ON sportler BEGIN SELECT n FROM endless; END;")),
                 QString());
        auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray given = contents(chief.database);
        QElapsedTimer clock;
        clock.start();
        // The window opens the file as it is made: the box comes before the
        // command's answer.
        chief.send(QStringLiteral("start"));
        const QString refusal = chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY2(refusal.startsWith(chief.database + QStringLiteral("<br>Die Datenbank enthält Trigger, Sichten oder "
                                                                    "virtuelle Tabellen, die dieses Programm nicht "
                                                                    "anlegt: endless, hang.")),
                 qPrintable(refusal));
        // Kept under its name: the chief asks for another database.
        const QString asked = chief.nextDialog().value(QStringLiteral("text")).toString();
        QVERIFY2(asked.contains(QStringLiteral("wird nicht verwendet")), qPrintable(asked));
        QCOMPARE(chief.quit(), 0);
        const QStringList kept = QDir(QFileInfo(chief.database).absolutePath())
                                     .entryList({QFileInfo(chief.database).fileName() + QStringLiteral(".unusable-*")});
        QVERIFY(kept.isEmpty());
        QCOMPARE(contents(chief.database), given);
    }

    // "Ja" to the backup question before a clearing, onto an older backup
    // that is write-protected in a writable folder, and "Ja" to replacing
    // it: the older file is replaced by the whole copy and the clearing goes
    // on. The chief runs as an ordinary user, for whom the mode holds.
    void backupOverWriteProtectedBackup()
    {
        ChiefProcess chief(newRoot());
        if (!chief.start(true))
            QSKIP("setpriv is needed to drop the capabilities of this privileged process");
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            const int id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 1, 1));
            QVERIFY(store(db, judgement(id, 101, 1, 5000)) > 0);
        }
        const QString backup = chief.path("work") + QStringLiteral("/backups/Sicherung.ldb");
        QVERIFY(QDir().mkpath(QFileInfo(backup).absolutePath()));
        {
            QFile older(backup);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("an older backup");
        }
        QVERIFY(QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(chief.command(QStringLiteral("start")));
        chief.answerDialog(QStringLiteral("Nein"));
        QCOMPARE(chief.answerDialog(QStringLiteral("Ja")).value(QStringLiteral("text")).toString(), backupQuestion);
        QCOMPARE(chief.nextDialog().value(QStringLiteral("class")).toString(), QStringLiteral("DateiDialog"));
        QVERIFY(chief.command(QStringLiteral("fill QLineEdit ") + backup));
        QVERIFY(chief.command(QStringLiteral("accept")));
        const QString replace = chief.answerDialog(QStringLiteral("Ja")).value(QStringLiteral("text")).toString();
        QVERIFY2(replace.contains(backup), qPrintable(replace));
        QCOMPARE(chief.answerDialog(QStringLiteral("Wertungen")).value(QStringLiteral("text")).toString(),
                 clearQuestion);
        QCOMPARE(chief.nextDialog().value(QStringLiteral("title")).toString(), juryCountTitle);
        QCOMPARE(chief.quit(), 0);
        WettkampfDB saved;
        QVERIFY(saved.open(backup, false));
        AutoDeleteList<Wertung_t> kept;
        saved.getWertung(kept);
        QCOMPARE(kept.size(), 1);
        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        AutoDeleteList<Wertung_t> left;
        db.getWertung(left);
        QCOMPARE(left.size(), 0);
    }

    // A backup that fails keeps everything and continues the competition.
    void failedBackupContinues()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            const int id = addCompetition(db, QStringLiteral("Pokal"), QDate(2025, 1, 1));
            QVERIFY(store(db, judgement(id, 101, 1, 5000)) > 0);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        chief.answerDialog(QStringLiteral("Nein"));
        QCOMPARE(chief.answerDialog(QStringLiteral("Ja")).value(QStringLiteral("text")).toString(), backupQuestion);
        QCOMPARE(chief.nextDialog().value(QStringLiteral("class")).toString(), QStringLiteral("DateiDialog"));
        QVERIFY(chief.command(QStringLiteral("fill QLineEdit ") + chief.path("work") + QStringLiteral("/missing/copy.ldb")));
        QVERIFY(chief.command(QStringLiteral("accept")));
        const QJsonObject failure = chief.answerDialog(QStringLiteral("OK"));
        QVERIFY2(failure.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("Die Sicherung ist "
                                                                                           "fehlgeschlagen!")),
                 qPrintable(failure.value(QStringLiteral("text")).toString()));
        finishStartUp(chief);
        QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), 1);
        QCOMPARE(chief.quit(), 0);
        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        AutoDeleteList<Wertung_t> stored;
        db.getWertung(stored);
        QCOMPARE(stored.size(), 1);
    }

    // Menus by id with the frame's texts, the correction menu following the
    // jury count, and the stored layout and key settings.
    void menusAndSettings_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("keymap");
        QTest::addColumn<bool>("exerciseColumn");
        QTest::addColumn<bool>("digitColumn");
        QTest::addColumn<int>("checkedKeymap");
        QTest::newRow("nothing stored") << QString() << QString() << true << true << 0;
        QTest::newRow("both columns hidden, second layout") << "0" << "1" << false << false << 1;
        QTest::newRow("digit column only, unknown layout") << "2" << "7" << false << true << -1;
    }
    void menusAndSettings()
    {
        QFETCH(QString, layout);
        QFETCH(QString, keymap);
        QFETCH(bool, exerciseColumn);
        QFETCH(bool, digitColumn);
        QFETCH(int, checkedKeymap);
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        if (!layout.isEmpty())
            QVERIFY(chief.command(QStringLiteral("setting Layout ") + layout));
        if (!keymap.isEmpty())
            QVERIFY(chief.command(QStringLiteral("setting Keymap ") + keymap));
        QVERIFY(chief.command(QStringLiteral("start")));
        QJsonArray menus = chief.menus();

        // Entries with an id carry the frame's text of that id.
        for (const QJsonValue &v : menus) {
            const QJsonObject e = v.toObject();
            const QString path = e.value(QStringLiteral("path")).toString();
            if (e.value(QStringLiteral("id")).isNull() || e.value(QStringLiteral("text")) == QLatin1String("-")
                || path.contains(QLatin1Char('/')))
                continue;
            QCOMPARE(e.value(QStringLiteral("text")).toString(), e.value(QStringLiteral("menuText")).toString());
        }
        QList<int> fileIds;
        for (const auto &entry : entriesOf(menus, QStringLiteral("0")))
            fileIds << entry.first;
        QCOMPARE(fileIds.mid(0, 5), QList<int>({1, 10, 11, 13, 90}));
        const auto application = entriesOf(menus, QStringLiteral("301"));
        QList<int> applicationIds;
        QStringList applicationTexts;
        for (const auto &entry : application) {
            applicationIds << entry.first;
            applicationTexts << entry.second;
        }
        QCOMPARE(applicationIds, QList<int>({302, 303, 304, 305, -1, -1, -1, 171, -1, -1}));
        QCOMPARE(applicationTexts.mid(4), QStringList({"-", "Wertungsvergleich", "Arbeitsablauf",
                                                       "Jury", "-", "Demo WB"}));
        QCOMPARE(entriesOf(menus, QStringLiteral("301/171")),
                 (QList<QPair<int, QString>>{{0, "Anzahl"}, {1, "Namen"}}));
        QCOMPARE(entriesOf(menus, QStringLiteral("301/Wertungsvergleich")),
                 (QList<QPair<int, QString>>{{0, "sofort"}, {1, "am Ende"}, {2, "nie"}}));
        // The comparison always starts as "sofort".
        QVERIFY(entryOf(menus, QStringLiteral("301/Wertungsvergleich"), 0).value(QStringLiteral("checked")).toBool());

        QCOMPARE(entryOf(menus, QStringLiteral("100/155"), 156).value(QStringLiteral("checked")).toBool(),
                 exerciseColumn);
        QCOMPARE(entryOf(menus, QStringLiteral("100/155"), 157).value(QStringLiteral("checked")).toBool(), digitColumn);
        for (int id = 0; id < 2; ++id)
            QCOMPARE(entryOf(menus, QStringLiteral("100/120"), id).value(QStringLiteral("checked")).toBool(),
                     id == checkedKeymap);

        // The correction menu has one entry per jury, in id order.
        const QList<QPair<int, QString>> three{{1, "Jury 1"}, {2, "Jury 2"}, {3, "Jury 3"}};
        QVERIFY(chief.command(QStringLiteral("call KampfrichterAnzahl 3")));
        QCOMPARE(entriesOf(chief.menus(), QStringLiteral("301/303")), three);
        QVERIFY(chief.command(QStringLiteral("call KampfrichterAnzahl 1")));
        QCOMPARE(entriesOf(chief.menus(), QStringLiteral("301/303")), (QList<QPair<int, QString>>{{1, "Jury 1"}}));
        QVERIFY(chief.command(QStringLiteral("call KampfrichterAnzahl 3")));
        QCOMPARE(entriesOf(chief.menus(), QStringLiteral("301/303")), three);

        // Triggering a layout entry stores both columns.
        QVERIFY(chief.command(QStringLiteral("trigger 100/155/156")));
        QVERIFY(chief.command(QStringLiteral("wait 100")));
        QCOMPARE(chief.quit(), 0);
        QSettings settings(chief.path("home") + QStringLiteral("/.config/Lumo_Tavix/TavixObmann.conf"),
                           QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Layout")).toInt(), (exerciseColumn ? 0 : 1) + (digitColumn ? 2 : 0));
    }

    // The demo sheet is stored without the start-number question and the
    // view changes to it; the print window offers the six documents.
    void demoSheetAndDocuments()
    {
        ChiefProcess chief(newRoot());
        startWithDemoSheet(chief);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(chief.command(QStringLiteral("wait 500")));
        QJsonObject state = chief.state();
        QCOMPARE(state.value(QStringLiteral("sheetId")).toInt(), 999);
        QVERIFY(state.value(QStringLiteral("modal")).isNull());

        QVERIFY(chief.command(QStringLiteral("trigger 0/90")));
        const QJsonObject print = chief.nextDialog();
        QCOMPARE(print.value(QStringLiteral("class")).toString(), QStringLiteral("PrintDialog"));
        const QStringList buttons = texts(print.value(QStringLiteral("buttons")));
        const QStringList documents = {"Starterliste", "Wertungsbogen", "Checklisten",
                                       "Wertungsblatt", "Ergebnisliste", "Jury Statistik"};
        QStringList offered;
        for (const QString &button : buttons)
            if (documents.contains(button))
                offered << button;
        QCOMPARE(offered, documents);
        QVERIFY(chief.command(QStringLiteral("reject")));
        QCOMPARE(chief.quit(), 0);

        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        Starter_t sheet;
        QVERIFY(db.getStarterById(sheet, 999));
    }

    // The kept print window and its documents follow the current competition.
    void printingFollowsTheCompetition()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QCOMPARE(addCompetition(db, QStringLiteral("Erster"), QDate(2025, 1, 1)), 1);
            QCOMPARE(addCompetition(db, QStringLiteral("Zweiter"), QDate(2025, 1, 2)), 2);
        }
        QVERIFY(chief.command(QStringLiteral("start")));
        startUpEmpty(chief);
        for (int competition : {1, 2}) {
            QVERIFY(chief.command(QStringLiteral("call Wettkampf %1").arg(competition)));
            QVERIFY(chief.command(QStringLiteral("call Drucken")));
            // The first call builds the window and its six documents, which a
            // loaded machine may take longer for than the driver's usual
            // wait: the test waits for the window itself, with a generous bound.
            QCOMPARE(chief.nextDialog(120000).value(QStringLiteral("class")).toString(),
                     QStringLiteral("PrintDialog"));
            const QJsonObject state = chief.state();
            QCOMPARE(state.value(QStringLiteral("wettkampfId")).toInt(), competition);
            QCOMPARE(state.value(QStringLiteral("documents")).toArray(),
                     QJsonArray({competition, competition, competition, competition, competition, competition}));
            QVERIFY(chief.command(QStringLiteral("reject")));
            QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
        }
        // The kept window asked for again as soon as it closed is the same
        // widget hidden and shown within a few milliseconds: each showing
        // is a dialog of its own.
        for (int again = 0; again < 6; ++again) {
            chief.send(QStringLiteral("call Drucken"));
            const QJsonObject shown = chief.nextDialog(60000);
            QVERIFY2(shown.value(QStringLiteral("class")).toString() == QLatin1String("PrintDialog"),
                     qPrintable(QStringLiteral("showing %1 not reported").arg(again + 1)));
            QVERIFY(chief.command(QStringLiteral("reject")));
            // Asked at once, with no pause between the questions.
            QElapsedTimer closing;
            closing.start();
            while (!chief.state().value(QStringLiteral("modal")).isNull())
                QVERIFY(closing.elapsed() < 20000);
        }
        QCOMPARE(chief.quit(), 0);
    }

    // The rule-book button of the judging view opens the chief's rule-book
    // window, a window of its own.
    void ruleBookButton()
    {
        ChiefProcess chief(newRoot());
        startWithDemoSheet(chief);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(chief.command(QStringLiteral("click Das Reglement wird angezeigt")));
        QVERIFY(chief.waitLog(QStringLiteral("START:1001a")));
        QVERIFY(chief.command(QStringLiteral("wait 300")));
        bool shown = false;
        for (const QJsonValue &v : chief.state().value(QStringLiteral("windows")).toArray()) {
            const QJsonObject window = v.toObject();
            if (window.value(QStringLiteral("class")) == QLatin1String("ObmannReglementBrowser")) {
                shown = true;
                QCOMPARE(window.value(QStringLiteral("title")).toString(),
                         QStringLiteral("Obmann - Reglement - Browser "));
            }
        }
        QVERIFY(shown);
        QCOMPARE(chief.quit(), 0);
    }

    // Another program holds the chief's write lock for 30 s while the office
    // sends sheets one after the other: the chief, a process of its own,
    // acknowledges each in time (the office's transport gives none up), and
    // answers each with the database's reason while the lock is still held.
    void officeSheetsUnderHeldLock()
    {
        ProtocolPeer office(AppBuero, 0, 0);
        ChiefProcess chief(newRoot());
        startForOffice(chief, office);
        if (QTest::currentTestFailed())
            return;
        QStringList answers;
        QObject listening;
        collectAnswers(office, &listening, &answers);
        QSignalSpy gaveUp(office.io(), &TavixNetIo::TxFailure);

        HeldWriteLock lock(chief.database, 30000);
        QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
        for (int id : {150, 151})
            sendOfficeSheet(office, id);
        // The office's transport runs here: it resends an unacknowledged
        // datagram for about two seconds. Nothing here waits for the chief
        // meanwhile, so that a chief that does not acknowledge in time makes
        // it give up.
        QTest::qWait(3000);
        QCOMPARE(gaveUp.size(), 0);
        // Both sheets are answered while nobody confirms the chief's boxes:
        // the office does not wait for the chief to read them.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
        // The chief shows each refusal in a box (the second sheet arrives
        // while the first box is open).
        QStringList boxes;
        QElapsedTimer clock;
        clock.start();
        while (boxes.size() < 2 && !clock.hasExpired(20000)) {
            QTest::qWait(50);
            for (QJsonObject box = chief.nextDialog(0); !box.isEmpty(); box = chief.nextDialog(0))
                boxes << box.value(QStringLiteral("text")).toString();
            if (!chief.state().value(QStringLiteral("modal")).isNull())
                QVERIFY(chief.command(QStringLiteral("accept")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(office.io()->queuedPackets(), 0, 5000);
        QVERIFY2(!lock.givenUp(), qPrintable(answers.join('|')));
        QCOMPARE(gaveUp.size(), 0);
        QVERIFY2(answers.size() == 2, qPrintable(answers.join('|')));
        // The second sheet's box opens above the first's: its answer may come first.
        answers.sort();
        for (int i = 0; i < 2; ++i) {
            const QString refused = QStringLiteral("%1 Starter konnte nicht gespeichert werden: ").arg(150 + i);
            QVERIFY2(answers.at(i).startsWith(refused) && answers.at(i).endsWith(QStringLiteral("database is locked")),
                     qPrintable(answers.at(i)));
        }
        QVERIFY(!boxes.isEmpty());
        for (const QString &text : qAsConst(boxes))
            QVERIFY2(text.endsWith(QStringLiteral("database is locked")), qPrintable(text));
        QCOMPARE(chief.quit(), 0);
    }

    // Another program holds the chief's write lock for 5 s when the office
    // sends its competition: the chief stays without one and shows the
    // database's reason once; after the lock the competition is stored
    // before the office's next sheets, whose judgement (an absent starter)
    // belongs to it, and a restart finds that judgement.
    void competitionUnderHeldLock()
    {
        ProtocolPeer office(AppBuero, 0, 0);
        const QString root = newRoot();
        const TavixAddress chiefStation(AppChief, 1, 0);
        const Competition received =
            competitionNamed(QStringLiteral("Landesmeisterschaft"), QDate(2026, 5, 1));
        int id = 0;
        {
            ChiefProcess chief(root);
            startForOffice(chief, office);
            if (QTest::currentTestFailed())
                return;
            QStringList answers;
            QObject listening;
            collectAnswers(office, &listening, &answers);
            {
                HeldWriteLock lock(chief.database, 5000);
                QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
                office.protocol()->sendWettkampf(received, &chiefStation);
                confirmLockedCompetition(chief, received.Name);
                const QJsonObject state = chief.state();
                QCOMPARE(state.value(QStringLiteral("wettkampfId")).toInt(), 0);
                QVERIFY(
                    !state.value(QStringLiteral("statusText")).toString().contains(QStringLiteral(" am: ")));
                QTRY_VERIFY_WITH_TIMEOUT(lock.givenUp(), 10000);
            }

            // After the lock: two sheets of the office, the first of an
            // absent starter.
            sendOfficeSheet(office, 150, 1);
            sendOfficeSheet(office, 151);
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
            answers.sort();
            for (int i = 0; i < 2; ++i)
                QVERIFY2(answers.at(i).startsWith(QString::number(150 + i) + QLatin1Char(' ')) &&
                             !answers.at(i).contains(QStringLiteral("nicht")),
                         qPrintable(answers.at(i)));
            {
                WettkampfDB db;
                QVERIFY(db.open(chief.database, false));
                QuonDBList<Competition> stored;
                QVERIFY(db.getCompetitions(stored));
                QCOMPARE(stored.size(), 1);
                QCOMPARE(stored.first().Name, received.Name);
                id = stored.first().ID;
                QVERIFY(id > 0);
                QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(id)), 1);
                QCOMPARE(db.count(QStringLiteral("wertung"),
                                  QStringLiteral("WHERE WettID NOT IN (SELECT ID FROM wettkampf)")),
                         0);
            }
            const QJsonObject state = chief.state();
            QCOMPARE(state.value(QStringLiteral("wettkampfId")).toInt(), id);
            const QString status = state.value(QStringLiteral("statusText")).toString();
            QVERIFY2(status.startsWith(QStringLiteral("Landesmeisterschaft am: ")), qPrintable(status));
            // The reason was shown once.
            QVERIFY2(noFurtherDialog(chief), qPrintable(m_furtherDialog));
            QCOMPARE(chief.quit(), 0);
        }

        ChiefProcess again(root);
        QVERIFY(again.start());
        QVERIFY(again.command(QStringLiteral("start")));
        const QString question = again.nextDialog().value(QStringLiteral("text")).toString();
        QVERIFY2(question.startsWith(QStringLiteral("Die Datenbank entält <b>1 Wertung(en)!</b>")) &&
                     question.contains(QStringLiteral("Landesmeisterschaft")),
                 qPrintable(question));
        QVERIFY(again.command(QStringLiteral("press Ja")));
        finishStartUp(again);
        QCOMPARE(again.state().value(QStringLiteral("wettkampfId")).toInt(), id);
        QCOMPARE(again.quit(), 0);
    }

    void competitionWaitingAtTheEnd_data()
    {
        QTest::addColumn<bool>("withCompetition"); // a competition was current before
        QTest::addColumn<bool>("killed");          // killed, else closed
        QTest::newRow("none before, killed") << false << true;
        QTest::newRow("none before, closed") << false << false;
        QTest::newRow("one before, killed") << true << true;
        QTest::newRow("one before, closed") << true << false;
    }

    // The office's competition is refused under a lock and the program ends
    // while it waits. Restarted after the lock, the chief stores it and makes
    // it current; the office's sheets, judged and released, go under it, and
    // the next start counts them under it and goes on after them.
    void competitionWaitingAtTheEnd()
    {
        QFETCH(bool, withCompetition);
        QFETCH(bool, killed);
        ProtocolPeer office(AppBuero, 0, 0);
        const QString root = newRoot();
        const TavixAddress chiefStation(AppChief, 1, 0);
        const Competition received =
            competitionNamed(QStringLiteral("Landesmeisterschaft"), QDate(2026, 5, 1));
        const QString refused = QStringLiteral("Landesmeisterschaft");
        int before = 0;
        {
            ChiefProcess chief(root);
            startForOffice(chief, office);
            if (QTest::currentTestFailed())
                return;
            if (withCompetition) {
                // The office's first competition is stored and current.
                office.protocol()->sendWettkampf(
                    competitionNamed(QStringLiteral("Kreispokal"), QDate(2026, 4, 1)), &chiefStation);
                QTRY_VERIFY_WITH_TIMEOUT(
                    (before = chief.state().value(QStringLiteral("wettkampfId")).toInt()) > 0, 10000);
            }
            HeldWriteLock lock(chief.database, 30000);
            QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
            office.protocol()->sendWettkampf(received, &chiefStation);
            // The office's transport runs here only.
            QTRY_COMPARE_WITH_TIMEOUT(office.io()->queuedPackets(), 0, 10000);
            confirmLockedCompetition(chief, refused);
            QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
            QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), before);
            if (killed) {
                chief.kill();
            } else {
                QVERIFY(chief.command(QStringLiteral("close")));
                QCOMPARE(chief.waitEvent(QStringLiteral("closed")).value(QStringLiteral("visible")).toBool(),
                         false);
                QCOMPARE(chief.quit(), 0);
            }
            QVERIFY(!lock.givenUp());
        }

        // Restarted after the lock: stored first and current.
        int id = 0;
        {
            ChiefProcess chief(root);
            startForOffice(chief, office);
            if (QTest::currentTestFailed())
                return;
            {
                WettkampfDB db;
                QVERIFY(db.open(chief.database, false));
                QuonDBList<Competition> stored;
                QVERIFY(db.getCompetitions(stored));
                QCOMPARE(stored.size(), withCompetition ? 2 : 1);
                id = stored.last().ID;
                QCOMPARE(stored.last().Name, received.Name);
            }
            QJsonObject state = chief.state();
            QCOMPARE(state.value(QStringLiteral("wettkampfId")).toInt(), id);
            const QString status = state.value(QStringLiteral("statusText")).toString();
            QVERIFY2(status.startsWith(refused + QStringLiteral(" am: ")), qPrintable(status));
            QVERIFY2(noFurtherDialog(chief), qPrintable(m_furtherDialog));

            // The office's sheets: 150 of an absent starter, 151 judged
            // absent by the chief, 152 still to come.
            QStringList answers;
            QObject listening;
            collectAnswers(office, &listening, &answers);
            sendOfficeSheet(office, 150, 1);
            sendOfficeSheet(office, 151);
            sendOfficeSheet(office, 152);
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 3, 10000);
            for (const QString &answer : qAsConst(answers))
                QVERIFY2(!answer.contains(QStringLiteral("nicht")), qPrintable(answer));
            QVERIFY(chief.command(QStringLiteral("select 151")));
            QCOMPARE(chief.answerDialog(QStringLiteral("Ok")).value(QStringLiteral("class")).toString(),
                     namesDialog);
            QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
            QVERIFY(chief.command(QStringLiteral("click Starter fehlt")));
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QTRY_COMPARE_WITH_TIMEOUT(
                db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 151 AND State = 6")), 1,
                10000);
            QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WettID = %1").arg(id)), 2);
            QCOMPARE(db.count(QStringLiteral("wertung"),
                              QStringLiteral("WHERE WettID NOT IN (SELECT ID FROM wettkampf)")),
                     0);
            QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), id);
            QCOMPARE(chief.quit(), 0);
        }

        // The next start counts the judgings under it (one for each of the
        // two sheets) and goes on after them.
        ChiefProcess again(root);
        QVERIFY(again.start());
        QVERIFY(again.command(QStringLiteral("start")));
        const QString question = again.nextDialog().value(QStringLiteral("text")).toString();
        QCOMPARE(question, QStringLiteral("Die Datenbank entält <b>2 Wertung(en)!</b><br><br>für folgende "
                                          "<b>Wettkämpfe:</b><br>&nbsp;&nbsp;*&nbsp;Landesmeisterschaft  "
                                          "01.05.2026<br><br><b> Möchten Sie den aktuellen Wettkampf "
                                          "fortsetzen?</b>"));
        QVERIFY(again.command(QStringLiteral("press Ja")));
        finishStartUp(again);
        QCOMPARE(again.state().value(QStringLiteral("wettkampfId")).toInt(), id);
        QTRY_COMPARE(again.state().value(QStringLiteral("sheetId")).toInt(), 152);
        QCOMPARE(again.quit(), 0);
    }

    void newDuringASession_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("judgements") << "Wertungen";
        QTest::newRow("sheets and judgements") << "Starter+Wertungen";
    }

    // "New ..." during a session, not continued and cleared: no competition
    // is current any more, as on a fresh database, and a judging before the
    // next competition is stored without one, never under the id of the
    // deleted row. The office's next competition takes the next judging; a
    // restart counts that judging and knows its sheet as judged.
    void newDuringASession()
    {
        QFETCH(QString, answer);
        ProtocolPeer office(AppBuero, 0, 0);
        const QString root = newRoot();
        const TavixAddress chiefStation(AppChief, 1, 0);
        int next = 0;
        {
            ChiefProcess chief(root);
            startForOffice(chief, office);
            if (QTest::currentTestFailed())
                return;
            QStringList answers;
            QObject listening;
            collectAnswers(office, &listening, &answers);
            // The view without a sheet changes to the first that comes.
            const auto sendSheets = [&](bool newCategory) {
                answers.clear();
                for (int id : {150, 151})
                    sendOfficeSheet(office, id);
                QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
                QTRY_COMPARE_WITH_TIMEOUT(chief.state().value(QStringLiteral("sheetId")).toInt(), 150, 10000);
                confirmSheetChange(chief, newCategory);
            };
            office.protocol()->sendWettkampf(competitionNamed(QStringLiteral("Kreispokal"), QDate(2026, 4, 1)),
                                             &chiefStation);
            int first = 0;
            QTRY_VERIFY_WITH_TIMEOUT((first = chief.state().value(QStringLiteral("wettkampfId")).toInt()) > 0,
                                     10000);
            sendSheets(true);
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            // Sheet 150 judged in it.
            QVERIFY(store(db, judgement(first, 150, 1, 5000)) > 0);

            // File, New ...: not continued, not saved, cleared.
            QVERIFY(chief.command(QStringLiteral("trigger 0/1")));
            const QString question = chief.answerDialog(QStringLiteral("Nein")).value(QStringLiteral("text")).toString();
            QVERIFY2(question.contains(QStringLiteral("Kreispokal")), qPrintable(question));
            QCOMPARE(chief.answerDialog(QStringLiteral("Nein")).value(QStringLiteral("text")).toString(),
                     backupQuestion);
            QCOMPARE(chief.answerDialog(answer).value(QStringLiteral("text")).toString(), clearQuestion);
            QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
            QJsonObject state = chief.state();
            QCOMPARE(db.count(QStringLiteral("wettkampf")), 0);
            QCOMPARE(state.value(QStringLiteral("wettkampfId")).toInt(), 0);
            QCOMPARE(state.value(QStringLiteral("viewCompetitionId")).toInt(), 0);
            QCOMPARE(state.value(QStringLiteral("statusMessage")).toString(),
                     QStringLiteral("noch kein Wettkampf konfiguriert!"));
            QCOMPARE(state.value(QStringLiteral("statusText")).toString(), QString());
            if (answer == QLatin1String("Starter+Wertungen")) {
                QCOMPARE(db.starterCount(), 0);
                sendSheets(false);
            }

            // A judging before the next competition.
            markAbsent(chief, 151);
            QTRY_COMPARE_WITH_TIMEOUT(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 151")), 1,
                                      10000);
            QCOMPARE(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 151 AND WettID = 0")), 1);

            // The office's next competition takes the next judging.
            office.protocol()->sendWettkampf(competitionNamed(QStringLiteral("Bezirkspokal"), QDate(2026, 5, 1)),
                                             &chiefStation);
            QTRY_VERIFY_WITH_TIMEOUT((next = chief.state().value(QStringLiteral("wettkampfId")).toInt()) > 0,
                                     10000);
            state = chief.state();
            QCOMPARE(state.value(QStringLiteral("viewCompetitionId")).toInt(), next);
            const QString status = state.value(QStringLiteral("statusText")).toString();
            QVERIFY2(status.startsWith(QStringLiteral("Bezirkspokal am: ")), qPrintable(status));
            markAbsent(chief, 150);
            QTRY_COMPARE_WITH_TIMEOUT(
                db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 150 AND WettID = %1").arg(next)),
                1, 10000);
            QCOMPARE(db.count(QStringLiteral("wertung"),
                              QStringLiteral("WHERE WettID <> 0 AND WettID NOT IN (SELECT ID FROM wettkampf)")),
                     0);
            QCOMPARE(chief.quit(), 0);
        }

        ChiefProcess again(root);
        QVERIFY(again.start());
        QVERIFY(again.command(QStringLiteral("start")));
        const QString question = again.answerDialog(QStringLiteral("Ja")).value(QStringLiteral("text")).toString();
        // Both judgings count: that under the office's competition and that
        // stored under none before it came.
        QVERIFY2(question.startsWith(QStringLiteral("Die Datenbank entält <b>2 Wertung(en)!</b>")) &&
                     question.contains(QStringLiteral("Bezirkspokal")) &&
                     question.contains(QStringLiteral("&nbsp;&nbsp;*&nbsp;ohne Wettkampf<br>")),
                 qPrintable(question));
        finishStartUp(again);
        QCOMPARE(again.state().value(QStringLiteral("wettkampfId")).toInt(), next);
        // The view goes on after the judged sheet; 150 is known as judged.
        QTRY_COMPARE(again.state().value(QStringLiteral("sheetId")).toInt(), 151);
        confirmSheetChange(again, true);
        QVERIFY(again.command(QStringLiteral("select 150")));
        const QString judged = again.answerDialog(QStringLiteral("Nein")).value(QStringLiteral("text")).toString();
        QVERIFY2(judged.startsWith(QStringLiteral("Der <b>Starter 150</b> wurde von Ihnen als <b>Attest / Fehlt</b>")),
                 qPrintable(judged));
        QCOMPARE(again.quit(), 0);
    }

    // The office sends the current competition again with a new name while
    // another program holds the chief's write lock for 30 s: the chief keeps
    // the old name and shows the database's reason once; after the lock the
    // new name is stored and shows in the window and at the stations.
    void renameFromTheOfficeUnderALock()
    {
        ProtocolPeer office(AppBuero, 0, 0);
        ProtocolPeer jury(AppJury, 1, 1);
        ChiefProcess chief(newRoot());
        startForOffice(chief, office);
        if (QTest::currentTestFailed())
            return;
        const TavixAddress chiefStation(AppChief, 1, 0);
        QVERIFY(jury.waitForStation(chiefStation));
        QStringList atJury;
        QObject listening;
        connect(jury.protocol(), &TavixProtocol::WettkampfReceived, &listening,
                [&atJury](Competition c, TavixAddress) { atJury << c.Name; });
        // Names that the competition record (4/1) carries whole.
        const QString oldName = QStringLiteral("Bezirksmeisterschaft Kunstrad");
        Competition c = competitionNamed(oldName, QDate(2026, 4, 1));
        office.protocol()->sendWettkampf(c, &chiefStation);
        int id = 0;
        QTRY_VERIFY_WITH_TIMEOUT((id = chief.state().value(QStringLiteral("wettkampfId")).toInt()) > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(atJury.contains(c.Name), 10000);

        // Date, place and organiser as before: the same competition.
        c.Name = oldName + QStringLiteral(" 2");
        {
            HeldWriteLock lock(chief.database, 30000);
            QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
            office.protocol()->sendWettkampf(c, &chiefStation);
            // The office's transport runs here only.
            QTRY_COMPARE_WITH_TIMEOUT(office.io()->queuedPackets(), 0, 10000);
            confirmLockedCompetition(chief, c.Name);
            QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
            const QJsonObject state = chief.state();
            QCOMPARE(state.value(QStringLiteral("wettkampfId")).toInt(), id);
            const QString status = state.value(QStringLiteral("statusText")).toString();
            QVERIFY2(status.startsWith(oldName + QStringLiteral(" am: ")), qPrintable(status));
            QVERIFY(!lock.givenUp());
        }

        QTRY_VERIFY_WITH_TIMEOUT(
            chief.state().value(QStringLiteral("statusText")).toString().startsWith(c.Name + QStringLiteral(" am: ")),
            15000);
        QTRY_COMPARE_WITH_TIMEOUT(atJury.last(), c.Name, 10000);
        QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), id);
        {
            WettkampfDB db;
            QVERIFY(db.open(chief.database, false));
            QuonDBList<Competition> stored;
            QVERIFY(db.getCompetitions(stored));
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored.first().ID, id);
            QCOMPARE(stored.first().Name, c.Name);
        }
        // The reason was shown once.
        QVERIFY2(noFurtherDialog(chief), qPrintable(m_furtherDialog));
        QCOMPARE(chief.quit(), 0);
    }

    void keptCompetitionThatCannotBeRemoved_data()
    {
        QTest::addColumn<bool>("fileReadOnly");
        QTest::newRow("folder read-only") << false;
        QTest::newRow("folder and file read-only") << true;
    }

    // The office's competition waits, refused under a lock, and is kept
    // beside the database for the next start; the chief then chooses the
    // stored one while the database's folder is read-only, so the kept file
    // cannot be removed. It is emptied, and the next start brings nothing
    // back; a file that cannot be emptied either is named to the chief.
    void keptCompetitionThatCannotBeRemoved()
    {
        QFETCH(bool, fileReadOnly);
        ProtocolPeer office(AppBuero, 0, 0);
        const QString root = newRoot();
        const TavixAddress chiefStation(AppChief, 1, 0);
        QString kept;
        {
            ChiefProcess chief(root);
            // The permissions must hold for the program.
            if (!chief.start(true))
                QSKIP("setpriv is needed to drop the capabilities of this privileged process");
            QVERIFY(chief.command(QStringLiteral("start")));
            startUpEmpty(chief);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(office.waitForStation(chiefStation));
            office.protocol()->sendWettkampf(competitionNamed(QStringLiteral("Kreispokal"), QDate(2026, 4, 1)),
                                             &chiefStation);
            int chosen = 0;
            QTRY_VERIFY_WITH_TIMEOUT((chosen = chief.state().value(QStringLiteral("wettkampfId")).toInt()) > 0,
                                     10000);
            kept = chief.database + QStringLiteral(".wettkampf");
            const QString folder = QFileInfo(chief.database).absolutePath();
            {
                HeldWriteLock lock(chief.database, 30000);
                QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
                office.protocol()->sendWettkampf(
                    competitionNamed(QStringLiteral("Bezirkspokal"), QDate(2026, 5, 1)), &chiefStation);
                QTRY_COMPARE_WITH_TIMEOUT(office.io()->queuedPackets(), 0, 10000);
                confirmLockedCompetition(chief, QStringLiteral("Bezirkspokal"));
                QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
                QVERIFY(QFileInfo(kept).size() > 0);

                const auto writable = qScopeGuard([&] {
                    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
                });
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
                if (fileReadOnly)
                    QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner));
                QVERIFY(chief.command(QStringLiteral("call Wettkampf %1").arg(chosen)));
                if (fileReadOnly) {
                    const QString box =
                        chief.answerDialog(QStringLiteral("OK")).value(QStringLiteral("text")).toString();
                    QVERIFY2(box.contains(QStringLiteral("Bezirkspokal")) &&
                                 box.contains(QFileInfo(kept).fileName()),
                             qPrintable(box));
                    QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
                } else {
                    QVERIFY(chief.waitLog(QStringLiteral("ChiefMainWindow::setWettID(%1)").arg(chosen)));
                    QCOMPARE(chief.nextDialog(1000), QJsonObject());
                    QCOMPARE(QFileInfo(kept).size(), 0);
                }
                QCOMPARE(chief.state().value(QStringLiteral("wettkampfId")).toInt(), chosen);
            }
            QCOMPARE(chief.quit(), 0);
        }
        if (fileReadOnly)
            return;

        // The next start, the lock gone: the dropped competition stays dropped.
        ChiefProcess again(root);
        QVERIFY(again.start());
        QVERIFY(again.command(QStringLiteral("start")));
        startUpEmpty(again);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(again.state().value(QStringLiteral("wettkampfId")).toInt(), 0);
        QCOMPARE(again.nextDialog(1000), QJsonObject());
        QVERIFY(!QFile::exists(kept));
        {
            WettkampfDB db;
            QVERIFY(db.open(again.database, false));
            QuonDBList<Competition> stored;
            QVERIFY(db.getCompetitions(stored));
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored.first().Name, QStringLiteral("Kreispokal"));
        }
        QCOMPARE(again.quit(), 0);
    }

    void newDuringAJudging_data()
    {
        QTest::addColumn<bool>("marks"); // the jury has sent marks of the sheet
        QTest::newRow("marks sent") << true;
        QTest::newRow("sheet sent only") << false;
    }

    // "New ..." while the demo sheet is judged: the clearing is refused with
    // the reason and deletes nothing, and the judging is stored for its sheet.
    // With the sheet sent but no marks yet, the clearing goes on, the view
    // drops the deleted sheet, and the jury's final judgement of it stores
    // nothing: no row, no PDF, no judged sheet file.
    void newDuringAJudging()
    {
        QFETCH(bool, marks);
        ProtocolPeer jury(2, 1, 1);
        ChiefProcess chief(newRoot());
        startWithDemoSheet(chief);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(jury.waitFor(4, 3, 15000));
        Wertung_t judged;
        judged.clear();
        judged.Startnummer = 999;
        judged.WbID = 999;
        judged.Gericht = 1;
        judged.State = 1;
        const TavixAddress chiefStation(1, 1, 0);
        const auto juryState = [&chief] {
            return chief.state().value(QStringLiteral("judgementStates")).toArray().at(0).toInt();
        };
        if (marks) {
            QVERIFY(jury.protocol()->sendFullWertung(judged, &chiefStation) > 0);
            QTRY_COMPARE_WITH_TIMEOUT(juryState(), 1, 10000);
        }
        QVERIFY(chief.command(QStringLiteral("trigger 0/1")));
        const QString question =
            chief.answerDialog(QStringLiteral("Nein")).value(QStringLiteral("text")).toString();
        QVERIFY2(question.contains(QStringLiteral("aber 1 Starter!")), qPrintable(question));
        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        if (marks) {
            const QJsonObject refusal = chief.answerDialog(QStringLiteral("OK"));
            QCOMPARE(refusal.value(QStringLiteral("text")).toString(),
                     QStringLiteral(
                         "Die Datenbank kann während einer laufenden Wertung nicht gelöscht werden!<br> "
                         "<b>Schließen Sie die Wertung erst ab!</b>"));
            QCOMPARE(refusal.value(QStringLiteral("icon")).toInt(), 2);
            QCOMPARE(db.starterCount(), 1);
        } else {
            QCOMPARE(chief.answerDialog(QStringLiteral("Starter+Wertungen"))
                         .value(QStringLiteral("text"))
                         .toString(),
                     clearQuestion);
            QTRY_COMPARE_WITH_TIMEOUT(chief.state().value(QStringLiteral("sheetId")).toInt(), 0, 10000);
            QCOMPARE(db.starterCount(), 0);
        }
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
        QCOMPARE(chief.state().value(QStringLiteral("sheetId")).toInt(), marks ? 999 : 0);

        // The jury's final judgement, and the release key.
        judged.State = 4;
        QVERIFY(jury.protocol()->sendFullWertung(judged, &chiefStation) > 0);
        if (marks)
            QTRY_COMPARE_WITH_TIMEOUT(juryState(), 4, 10000);
        else
            QVERIFY(chief.command(QStringLiteral("wait 1500")));
        QVERIFY(chief.command(QStringLiteral("winkey F")));
        if (!marks)
            QVERIFY(chief.answerDialog(QStringLiteral("OK"))
                        .value(QStringLiteral("text"))
                        .toString()
                        .startsWith(QStringLiteral("Es sind noch nicht alle Wertung abgeschlossen!")));
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
        if (marks)
            QTRY_COMPARE_WITH_TIMEOUT(db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 999")),
                                      1, 10000);
        else
            QVERIFY(chief.command(QStringLiteral("wait 1000")));
        // Every stored row has its sheet, and files are written for it only.
        QCOMPARE(
            db.count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID NOT IN (SELECT ID FROM starter)")),
            0);
        const QString folder = chief.path("work") + QStringLiteral("/Wertungen/");
        QCOMPARE(QFile::exists(folder + QStringLiteral("999.pdf")), marks);
        QCOMPARE(QFile::exists(folder + QStringLiteral("999_gewertet.xml")), marks);
        QCOMPARE(chief.quit(), 0);
    }

    // File-system mode: the office's files of the working folder, 101.xml
    // and 102.xml under their numbers and 012.xml under the number the chief
    // types, are taken by the folder's poll. After "New ..." deleting sheets
    // and judgements, with the poll ended, W takes them again, the number of
    // 012.xml asked again.
    void workingFolderAfterClearing()
    {
        ChiefProcess chief(newRoot());
        QVERIFY(chief.start());
        QVERIFY(chief.command(QStringLiteral("start")));
        startUpEmpty(chief, QStringLiteral("Filesystem"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
        QVERIFY(chief.state().value(QStringLiteral("polling")).toBool());
        QVERIFY(writeOfficeFiles(chief.path("work") + QStringLiteral("/Wertungen"),
                                 {{QStringLiteral("012.xml"), 12},
                                  {QStringLiteral("101.xml"), 101},
                                  {QStringLiteral("102.xml"), 102}}));
        WettkampfDB db;
        QVERIFY(db.open(chief.database, false));
        const int typed = 250;
        const auto sheets = [&db] {
            QList<int> ids;
            AutoDeleteList<Starter_t> stored;
            stored.setAutoDelete(true);
            db.getStarter(stored);
            for (const Starter_t *row : stored)
                ids << row->ID;
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        // The typed number is asked for 012.xml, and every file is taken.
        const auto answerNumber = [&] {
            const QJsonObject number = chief.nextDialog();
            QVERIFY2(number.value(QStringLiteral("text"))
                         .toString()
                         .startsWith(QStringLiteral("Bitte geben Sie die Startnummer ein:")),
                     qPrintable(number.value(QStringLiteral("text")).toString()));
            QVERIFY(chief.command(QStringLiteral("fill - %1").arg(typed)));
            QVERIFY(chief.command(QStringLiteral("press OK")));
            QTRY_COMPARE_WITH_TIMEOUT(sheets(), QList<int>({101, 102, typed}), 20000);
        };
        // The poll, every 10 s, takes the files, and the view without a
        // sheet changes to the first; the next poll, bringing nothing, ends
        // the polling.
        answerNumber();
        if (QTest::currentTestFailed())
            return;
        confirmSheetChange(chief, true);
        QTRY_VERIFY_WITH_TIMEOUT(!chief.state().value(QStringLiteral("polling")).toBool(), 30000);

        // File, New ...: not continued, sheets and judgements cleared.
        QVERIFY(chief.command(QStringLiteral("trigger 0/1")));
        const QString question =
            chief.answerDialog(QStringLiteral("Nein")).value(QStringLiteral("text")).toString();
        QVERIFY2(question.contains(QStringLiteral("aber 3 Starter!")), qPrintable(question));
        QCOMPARE(
            chief.answerDialog(QStringLiteral("Starter+Wertungen")).value(QStringLiteral("text")).toString(),
            clearQuestion);
        QTRY_VERIFY(chief.state().value(QStringLiteral("modal")).isNull());
        QCOMPARE(sheets(), QList<int>());

        // W takes the files again and changes to the next sheet.
        QVERIFY(chief.command(QStringLiteral("typekey W")));
        answerNumber();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(chief.state().value(QStringLiteral("sheetId")).toInt() > 0, 20000);
        confirmSheetChange(chief, false);
        QCOMPARE(chief.quit(), 0);
    }

    // While a jury's judgement runs the window refuses to close.
    void closingDuringAJudging()
    {
        ProtocolPeer jury(2, 1, 1);
        ChiefProcess chief(newRoot());
        startWithDemoSheet(chief);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(jury.waitFor(4, 3, 15000));
        Wertung_t marks;
        marks.clear();
        marks.Startnummer = 999;
        marks.WbID = 999;
        marks.Gericht = 1;
        marks.State = 1;
        const TavixAddress chiefStation(1, 1, 0);
        QVERIFY(jury.protocol()->sendFullWertung(marks, &chiefStation) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!chief.state().value(QStringLiteral("released")).toBool(), 10000);
        QVERIFY(chief.command(QStringLiteral("wait 500")));
        QVERIFY(chief.command(QStringLiteral("close")));
        const QJsonObject refusal = chief.answerDialog(QStringLiteral("OK"));
        QCOMPARE(refusal.value(QStringLiteral("text")).toString(),
                 QStringLiteral("Eine laufende Wertung kann nicht geschlossen werden!<br> <b>Schließen Sie die Wertung "
                                "erst ab!</b>"));
        QCOMPARE(refusal.value(QStringLiteral("icon")).toInt(), 2);
        QCOMPARE(chief.waitEvent(QStringLiteral("closed")).value(QStringLiteral("visible")).toBool(), true);
        QCOMPARE(chief.quit(), 0);
    }
};

TAVIX_TEST_MAIN(TstObmannWindow)
#include "tst_obmannwindow.moc"
