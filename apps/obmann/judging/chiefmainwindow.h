#pragma once

#include "applocation.h"
#include "competition.h"
#include "netmessages.h"
#include "starter_t.h"
#include "tavixaddress.h"
#include "tavixmainwindow.h"
#include "wertung_t.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTimer>

class ACSheetSelector;
class NetImport;
class ObmannReglementBrowser;
class ObmannSyncDialog;
class OfficeSheetImport;
class QAction;
class QLabel;
class QPrinter;
class QPushButton;
class QToolButton;
class ReglementDB;
class TavixClock;
class TavixNetIo;
class TavixProtocol;
class VerticalScrollArea;
class WertungKeymap;
class WertungTable;
class Wertungsbogen;
class WettkampfDB;

// The judging control of one riding area in the chief judge's window: it
// sends the score sheet to the area's juries and releases the area once they
// have confirmed it, collects and compares the juries' marks, ends and stores
// the judging, writes and prints the judged sheet and keeps the display, the
// competition office and late stations up to date.
//
// Its definitions are spread over three files: chiefmainwindow.cpp (the view,
// the starter change, marks and comparison), chiefrelease.cpp (finishing,
// storing and distributing a judging) and chiefrequests.cpp (requests, late
// stations, clock relays, pause, row steering and the working folder).
class ChiefMainWindow : public TavixMainWindow
{
    Q_OBJECT

public:
    enum { Juries = 3, TotalGroups = 6 };

    ChiefMainWindow(QWidget *parent, WettkampfDB *db, TavixNetIo *net, ReglementDB *reglement);
    ~ChiefMainWindow() override;

    // False while a judging with marks runs and is not released, and while
    // the judging's rows could not be stored.
    bool mayClose() override;

    void setChiefName(QString name);
    void setKampfrichter(int jury, QString announcer, QString writer);
    void getKampfrichter(int jury, QString &announcer, QString &writer);
    void getChiefName(QString &name);
    void setJuryCount(int count);
    // Makes the stored competition with the id current. The chief's choice
    // ends the wait of a received competition the database refused: it is
    // not stored later. 0 makes none current (the database's competitions
    // were deleted): a judging is then stored without one, never under the
    // id of a deleted row.
    void setWettID(int id);
    // True when the database answers that it holds no competition with the
    // id (false for 0, and when it cannot be read).
    bool competitionDeleted(int id) const;
    // At the start: stores the office's competitions that waited when the
    // program ended (kept beside the database) and makes the last current;
    // while the database refuses them, they wait as ones received now.
    void restoreOfficeCompetition();
    void setFileSystemMode(bool on);
    void removeJudgedFiles();
    void selectWb(int id);
    void setJudgementFont(QFont font);

    // Read access for the window and for checks of the judging state.
    int sheetId() const { return starter.ID; }
    const Starter_t &currentStarter() const { return starter; }
    const Wertung_t &judgement(int jury) const { return wertung[qBound(1, jury, int(Juries)) - 1]; }
    int juries() const { return juryCount; }
    bool isReleased() const { return released; }
    bool isRed() const { return ampel; }
    QString transferStatus(int jury) const { return juryStatus[qBound(1, jury, int(Juries)) - 1]; }
    const Competition &currentCompetition() const { return competition; }
    int judgementCompareMode() const { return compareMode; }
    bool isFileSystemMode() const { return fileSystemMode; }
    TavixProtocol *netProtocol() const { return protocol; }
    // The working folder is polled for the office's score sheets.
    bool isPolling() const { return pollTimer.isActive(); }

signals:
    void setWettIDfromBuero(int id);
    // The judges' names are to be entered (the window opens its names dialog).
    void checkKampfrichter(QString text);

public slots:
    void languageChanged();
    void setKeymap(QAction *action);
    void setJudgementCompare(QAction *action);
    int showSportler(QString question);
    int showSportler();
    void setupPrinter(bool pdf);
    void setupPrinter();
    void Korrigieren(QAction *action);
    void resendWb();
    void configureWorkflow();
    void synchroniseChange();
    void displayZiffer(bool on);
    void displayUebung(bool on);
    void selectSelectedLineBackground();
    void selectSelectedLineTextcolor();

private slots:
    void handleScroller(bool visible);
    void colWidthChanged();
    void checkWbOK();
    void updateSelector();
    void wechseln();
    void changeWb(int id);
    bool checkNewWb();
    void AmpelRot();
    void AmpelGruen();
    void UhrStarted(int seconds);
    void UhrStopped();
    void UhrReseted();
    void UhrCountDown(bool on);
    void sendWettkampf(const TavixAddress *to);
    void sendWettkampf();
    void WettkampfReceived(Competition comp, TavixAddress from);
    void importStarter(NetImport &importer);
    // Imports one sheet of the office and answers it.
    void importOfficeSheet(NetImport &importer, OfficeSheetImport &engine);
    // Answers the office on the sheet with the id, with text or with the
    // reason the database could not store it.
    void answerStarter(int id, const QString &text, const TavixAddress &to);
    void answerNotStored(int id, const QString &reason, const TavixAddress &to);
    void newApp(AppLocation app);
    void ownAddrChanged();
    void currentUebung(int uebung, TavixAddress from);
    void stepUebung(bool forward);
    void scrollTo(int row);
    void abschliessen();
    void WertungFreigeben(bool abort);
    void WertungFreigeben();
    void UebungWertung(NetUebungsWertung_t w, TavixAddress from);
    void fullWertung(Wertung_t w, TavixAddress from);
    void StarterResponse(int number, int checksum, const char *text, TavixAddress from);
    void StarterRequest(StarterRequestList &ids, TavixAddress from);
    void RequestWertung(short nr, TavixAddress from);
    void RequestErgebnisList(TavixAddress from);
    void QualiListReceived(QualiList &list);
    void WertungAbbruch();
    void Fehlt();
    void Attest();
    void Pause(bool on);
    void Freeze(bool on);
    void Achtung();
    void Minute(int minute);
    void setAlternatigRowColor(bool on);
    void showReglement();

private:
    // Starter change and score-sheet distribution.
    void sendJudgeSheet(const TavixAddress &jury);
    void Ampel(bool red);
    void writeCurrentStarterFile();
    // Marks, totals and comparison.
    void updateJudgeTotals(int jury, int row);
    void compareJudgements(int row);
    void showResult(int jury);
    void updateQuali();
    int qualiValue(int discipline, int gender, int ageClass) const;
    // Release, storage and distribution.
    // Stores the slots with the state and tells the juries; false (with a
    // box, the slots as they were, nobody told) when they were not stored.
    bool sendStarterState(int state);
    void sendResultList(bool whole, const TavixAddress *to);
    // Sends the judged sheet to the office and writes its XML and print.
    void writeJudgedXml();
    // Writes the XML and the print that are missing; sends the sheet first
    // when send is set.
    void writeJudgedFiles(bool send);
    // False when nothing or not all was printed (the box said why).
    bool printSheet();
    // Fehlt() and Attest(): the starter did not start (6 absent, 5 certificate).
    void markNotStarted(int state);
    // Requests and the working folder.
    bool importSheetFile(int id, bool *reportedAbsent, bool withNames);
    // The same for a file of the working folder by its path; storedIds (when
    // given) gets the ids the file's sheets were stored under, storeFailed
    // whether the database refused to store something.
    bool importSheetPath(const QString &path, bool *reportedAbsent, bool withNames,
                         QList<int> *storedIds = nullptr, bool *storeFailed = nullptr);
    void sendWettkampfToAll();
    // Stores the competitions the office sent, in the order sent, and makes
    // the last stored current; true when none waits or all are stored now.
    // A refusal keeps the refused one and those after it waiting
    // (competitionError says why), and tries again a little later.
    bool storeOfficeCompetition();
    // Stores one received competition: a stored one that is the same takes
    // its date and texts, another is inserted; false when the database
    // refused it.
    bool storeReceivedCompetition(Competition &received);
    // One box for each waiting competition the database refused that the
    // chief was not told of yet.
    void tellCompetitionRefused();
    // The waiting competitions kept beside the database for the next start,
    // written whole or not at all; false (keepError says why) when they could
    // not be written.
    bool keepOfficeCompetition();
    // The waiting competitions given up: no retry, nothing kept.
    void dropOfficeCompetition();
    QString waitingCompetitionFile() const;

    // Shared helpers.
    // The total labels of a table column group (0 tactical, 1 difficulty, 2 X, 3 W, 4 S, 5 O).
    QLabel **totalGroup(int group);
    TavixAddress ownAddress() const;
    TavixAddress juryAddress(int jury) const;
    TavixAddress displayAddress() const;
    TavixAddress officeAddress() const;
    // True for a jury station of the own area with sub number 1 to juryCount.
    bool isCountedJury(const TavixAddress &from) const;
    // The closing record of the current starter: start number, name, state 4, points 0.
    NetStarter closingRecord() const;
    // Sends a jury its judgement as the view holds it; a stored judging goes
    // after its closing record, so that the station shows it closed.
    void sendJudgement(const TavixAddress &jury);
    // True (with a debug line naming what was ignored) once the current
    // judging is stored: marks and progress of the juries no longer count.
    bool storedJudging(const char *what) const;
    // True while a judging with marks runs and is not released.
    bool marksRunning() const;
    // The jury's result: declared points + tactical sum - both deductions.
    int juryResult(int jury) const;
    void setBackground(QLabel *label, const QString &colour);
    void clearBackground(QLabel *label);

    WertungKeymap *keymap = nullptr;
    ACSheetSelector *selector = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *clubLabel = nullptr;
    QLabel *categoryLabel = nullptr;
    QLabel *pointsLabel = nullptr;
    // Per-jury totals: X, W, S and O counts, tactical points, difficulty deduction.
    QLabel *xLabels[Juries] = {};
    QLabel *wLabels[Juries] = {};
    QLabel *sLabels[Juries] = {};
    QLabel *oLabels[Juries] = {};
    QLabel *tacticalLabels[Juries] = {};
    QLabel *difficultyLabels[Juries] = {};
    QLabel *juryNumberLabels[Juries] = {};
    QLabel *juryResultLabels[Juries] = {};
    QLabel *totalLabel = nullptr;
    QLabel *riddenLabel = nullptr;
    QLabel *qualiLabel = nullptr;
    QLabel *scrollSpacer = nullptr;
    QLabel *juryHeaderLabels[Juries] = {};
    QLabel *announcerLabels[Juries] = {};
    QLabel *writerLabels[Juries] = {};
    QLabel *chiefHeadingLabel = nullptr;
    QLabel *chiefNameLabel = nullptr;
    QToolButton *attestButton = nullptr;
    QToolButton *fehltButton = nullptr;
    QToolButton *pauseButton = nullptr;
    QToolButton *freezeButton = nullptr;
    QPushButton *breakButton = nullptr;
    QString juryStatus[Juries];
    TavixClock *clock = nullptr;
    Starter_t starter;
    Wertungsbogen *sheet = nullptr;
    WertungTable *table = nullptr;
    VerticalScrollArea *rightColumn = nullptr;
    Wertung_t wertung[Juries];
    int quali = 0;
    QualiList qualiList;
    WettkampfDB *db = nullptr;
    ReglementDB *reglement = nullptr;
    TavixProtocol *protocol = nullptr;
    TavixNetIo *net = nullptr;
    Competition competition;
    int juryCount = Juries;
    bool released = true;
    // The slots of the current judging are stored (released, aborted, absent
    // or certificate); a starter change clears it.
    bool slotsStored = false;
    // Storing the slots failed and has not succeeded since: the starter stays
    // and the program stays open.
    bool storeFailed = false;
    // The stored judging's XML or print could not be written: the release
    // key writes them.
    bool xmlMissing = false;
    bool printMissing = false;
    QPrinter *printer = nullptr;
    QTimer answerTimer;
    QTimer pollTimer;
    bool fileSystemMode = false;
    bool ampel = true;
    bool remindJudgeNames = true;
    bool syncAreas = false;
    bool licencesAtChief = true;
    bool folderSeen = false;
    // An office file of the working folder taken in this run: its
    // modification time and the sheets it was stored under (none: its import
    // was declined). A sheet stored under a typed start number is not known
    // by the file's name.
    struct TakenFile
    {
        QDateTime modified;
        QList<int> sheets;
    };
    // Whether a taken file is still taken: declined, or every sheet it was
    // stored under is in the database.
    bool stillTaken(const TakenFile &file) const;
    QHash<QString, TakenFile> takenFiles;
    int categoryKey = 0;
    bool stepping = false;
    qint16 maxUebung[Juries] = {};
    qint16 curUebung[Juries] = {};
    ObmannReglementBrowser *reglementBrowser = nullptr;
    // Monotonic milliseconds (MonotonicClock) of the last release.
    qint64 releaseTime = 0;
    ObmannSyncDialog *syncDialog = nullptr;
    int compareMode = 0;
    // A competition the office sent that the database has not stored yet;
    // told: the chief was shown the database's refusal.
    struct WaitingCompetition
    {
        Competition competition;
        bool told = false;
    };
    // In the order the office sent them.
    QList<WaitingCompetition> officeCompetitions;
    // The stored ones are made current: the choice of the last is no choice
    // of the chief's that gives up those still waiting.
    bool applyingOfficeCompetition = false;
    QString competitionError;
    // Why the waiting competition could not be kept for the next start.
    QString keepError;
    QTimer competitionRetry;
};
