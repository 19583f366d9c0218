#pragma once

#include "competition.h"
#include "tavixmainwindow.h"
#include "wertung_t.h"

#include <QString>
#include <QTimer>

class NetImport;
class QAction;
class ReglementDB;
class TavixNetIo;
class TavixProtocol;
class WertungEdit;
class WettkampfDB;
struct NetStarter;
struct TavixAddress;


// The central view of the judge's station and its half of the judging
// dialogue with the chief judge: the entry panel, the station's protocol, the
// received competition, score sheets, names, requests, clock and pause turned
// into actions on the panel, and the jury's marks sent back (the current
// exercise at once, an exercise's marks throttled, the full judgement
// whenever the panel emits one). Only the chief judge of the station's own
// area (in pupil mode also the trainer) is obeyed.
class KampfrichterMainWindow : public TavixMainWindow
{
    Q_OBJECT

public:
    KampfrichterMainWindow(QWidget *parent, WettkampfDB *database, TavixNetIo *transport, ReglementDB *reglement);
    ~KampfrichterMainWindow() override;

    bool mayClose() override;
    void setEntryFont(const QFont &font);
    void connectProtocol(TavixNetIo *transport);
    bool loadStoredWertung();

    // Whether a message from this station is obeyed.
    bool acceptsSender(const TavixAddress &from) const;

    WertungEdit *panel() const { return wertungEdit; }
    TavixProtocol *stationProtocol() const { return protocol; }
    bool isWertungGueltig() const { return wertungGueltig; }
    const QString &lastRefusal() const { return refusalText; }

    // The delays of the throttled sending of exercise marks.
    enum { SendDelayMs = 500, ForcedSendMs = 3000 };
    // How long a received competition or a judgement the database refused
    // waits before the station tries to store it again.
    enum { StoreRetryMs = 5000 };

signals:
    void message(QString &text);
    void permanentMessage(QString text);
    // The status line goes back to a text it showed before (rich: as rich
    // text), without touching a temporary message of the status bar.
    void restoreMessage(QString text, bool rich);

public slots:
    void languageChanged();
    void setKeymap(QAction *action);
    void setWettkampf(Competition c);
    void setKampfgericht(int jury);
    void setWb(NetImport &reader);
    void displayZiffer(bool on);
    void displayUebung(bool on);
    void print();
    void setWertungGueltig();
    void AbschlussWertung(const NetStarter *record);
    void Pause(bool on);
    void uebungsWertung(Wertung_t w, int exercise);
    void uebungChanged(int exercise);
    void sendUebungsWertung();
    void selectSelectedLineBackground();
    void selectSelectedLineTextcolor();
    void storeSucceeded();
    // The station's judgements and competitions were deleted: the competition
    // the chief sent last is stored again before the next judgement.
    void databaseCleared();

private:
    // The sender of the message being delivered, checked; a refused one is
    // logged with the message's name.
    bool fromChief(const TavixAddress &from, const char *what) const;
    bool fromChief(const char *what) const;

    WertungEdit *wertungEdit = nullptr;
    TavixProtocol *protocol = nullptr;
    TavixNetIo *transport = nullptr;
    WettkampfDB *database = nullptr;
    ReglementDB *reglement = nullptr;
    bool wertungGueltig = true;
    // The chief ended the selected sheet before this jury entered anything.
    bool sheetEnded = false;
    QString refusalText;
    // The status line's text other than the store warning, and whether the
    // warning covers it now.
    QString statusLine;
    bool statusLineRich = false;
    // The line of the competition the chief sent last; empty before.
    QString competitionLine;
    // While the chief pauses, the line says so, whatever else arrives.
    bool paused = false;
    bool storeWarningShown = false;
    QTimer *sendTimer = nullptr;
    QTimer *storeRetry = nullptr;
    // Monotonic milliseconds of the first change not sent yet; -1 when none
    // is pending.
    qint64 firstUnsentChange = -1;
    int pendingUebung = 0;
};
