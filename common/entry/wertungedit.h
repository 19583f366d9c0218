#pragma once

#include "acjudgementdata.h"
#include "lastprintchoice.h"
#include "starter_t.h"
#include "stationcompetition.h"
#include "wertung_t.h"

#include <QList>
#include <QString>
#include <QWidget>

class ACCompetitorSheet;
class QLabel;
class QPushButton;
class ReglementDB;
class TavixClock;
class WertungKeymap;
class WertungTable;
class WettkampfDB;

// The panel on which one jury enters its marks for one score sheet: the
// sheet's declared exercises and the marks in a judgement table, the jury's
// keys through a key legend, the exercise clock. It recomputes the two
// deductions after every mark, stores the judgement in the station's
// judgement database and reports every change by signals, and runs the
// judgement's states: 0 open, 1 marks entered, 3 entry complete, 4 final, and
// 2, 5, 6 (interrupted, medical certificate, absent) from outside.
class WertungEdit : public QWidget
{
    Q_OBJECT

public:
    WertungEdit(QObject *keyTarget, QWidget *parent, WettkampfDB *database, ReglementDB *reglement, int sheetId,
                int startNumber, int jury, int competitionId);
    ~WertungEdit() override;

    // States 1 and 3.
    virtual bool isRunning() const;
    void setState(int state);
    void setFreigegeben(bool on);
    // The cached records of the selected sheet and of the judgement; valid
    // until the next call.
    Starter_t *currentStarter();
    Wertung_t *currentWertung();
    void setTableFont(const QFont &font);
    void updateTotals(bool noStore);
    // kind: ExerciseMarks::KindX, KindW, KindS or KindO.
    void updateAusfuehrung(bool up, int kind);

    int state() const { return judgement.State; }
    const ACJudgementData &getJudgement() const { return judgement; }
    WertungTable *table() const { return m_table; }
    WertungKeymap *keymap() const { return m_keymap; }
    TavixClock *clock() const { return m_clock; }
    ACCompetitorSheet *sheet() const { return m_sheet; }
    QLabel *startNumberLabel() const { return m_labels[0]; }
    // Start number, name, club, category, declared points.
    QString headerText(int index) const;
    QString writerName() const;
    QString announcerName() const;
    QString releaseText() const;
    QPushButton *printButton() const { return m_printButton; }

    // The competition the chief judge sent becomes the one being judged at
    // once: the printed sheet names it, and the judgements that take it are
    // stored under the id of the station's copy, never without one. A copy
    // the database refuses now waits: storeWettkampf() and the next store of
    // a judgement try again. False while the copy waits.
    bool setWettkampf(const Competition &c);
    // Stores the copy of a received competition that waits; true when none
    // waits (any more).
    bool storeWettkampf();
    const StationCompetition &receivedWettkampf() const { return received; }
    // A judgement the database refused waits, also after the panel moved on
    // to another sheet, until a store succeeds: storeWaiting() and every
    // later store of a judgement try again, the oldest first.
    bool hasUnstoredJudgement() const { return currentUnstored || !unstored.isEmpty(); }
    // Stores what waits: the copy of a received competition, then every
    // judgement the database refused. True when nothing waits any more.
    bool storeWaiting();
    // The station's judgements and competitions were deleted: judgements
    // that waited go with them, and the competition received last waits for
    // a new copy, which is tried at once. False while that copy waits.
    bool databaseCleared();

signals:
    void currentUebung(int row);
    void Wertung(Wertung_t w, int row);
    void fullWertung(Wertung_t w);
    void WertungPrinted();
    // A judgement could not be stored in the station's database; the
    // database's reason. It waits (hasUnstoredJudgement()).
    void storeFailed(const QString &reason);
    // Every judgement of the panel is stored in the station's database.
    void judgementStored();

public slots:
    void languageChanged();
    bool setWb(int sheetId, int startNumber = 0, int judgementId = 0);
    bool setCompetitorData(int sheetId, int startNumber = 0, int judgementId = 0);
    void setKampfgericht(int jury);
    void setWettID(int id);
    void setKampfrichter(QString announcer, QString writer, QString chief);
    void freigeben();
    void bitteAbschliessen();
    void statusRequest();
    void setWertung(Wertung_t w);
    void setJudgement(ACJudgementData j);
    void displayUebung(bool on);
    void displayZiffer(bool on);
    // Prints the finished judgement on its score sheet through the printer
    // choice; WertungPrinted() only when every page was painted.
    void print();
    void setAmpel(bool red);
    void selectSelectedLineBackground();
    void selectSelectedLineTextcolor();
    void stepUebung(bool down);
    void stepX(bool up);
    void stepWelle(bool up);
    void stepStrich(bool up);
    void stepKreis(bool up);
    void stepProzent(bool up);
    void stepTaktisch(bool up);
    void abschliessen();
    void minute(int m);
    void Achtung();
    void UhrStopped();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool hasSheet() const { return judgement.WbID > 0; }
    bool hasCode(int row) const;
    void selectRow(int row);
    void showExercises();
    void emitJudgement();
    // The judgement takes the competition being judged.
    void takeCompetition();
    // The judgement takes the names shown for the judges where it has none.
    void takeNames();
    // Stores the waiting judgements and the current one when it waits, then
    // reports by storeFailed() or judgementStored(); true when all are stored.
    bool storeJudgements();
    // One store of a judgement; the reason of a refusal goes to *reason
    // unless that holds one already.
    bool storeJudgement(ACJudgementData &j, bool awaitsCompetition, QString *reason);

    int jury;
    int competitionId;
    StationCompetition received;
    // The judgement takes the received competition's id once its copy is
    // stored; until then it is stored nowhere.
    bool judgementAwaitsCompetition = false;
    // The current judgement's last state is not stored yet.
    bool currentUnstored = false;
    // Judgements of earlier sheets the database refused, oldest first.
    struct UnstoredJudgement
    {
        ACJudgementData data;
        bool awaitsCompetition;
    };
    QList<UnstoredJudgement> unstored;
    WettkampfDB *db;
    ReglementDB *reglement;
    QString chiefName;
    ACCompetitorSheet *m_sheet;
    ACJudgementData judgement;
    // The chief released the judging of the selected sheet.
    bool released = false;
    Starter_t m_starter;
    Wertung_t m_wertung;

    QLabel *m_labels[5] = {};
    WertungTable *m_table = nullptr;
    TavixClock *m_clock = nullptr;
    WertungKeymap *m_keymap = nullptr;
    QLabel *m_release = nullptr;
    QLabel *m_writerCaption = nullptr;
    QLabel *m_writer = nullptr;
    QLabel *m_announcerCaption = nullptr;
    QLabel *m_announcer = nullptr;
    QPushButton *m_printButton = nullptr;
    // The queue or instance the last sheet was printed on, which the next
    // print window offers again.
    LastPrintChoice m_printChoice;
};
