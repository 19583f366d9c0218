#pragma once

#include "acstartresultlist.h"
#include "netmessages.h"

#include <QColor>
#include <QDir>
#include <QWidget>

class NetStore;
class QProgressBar;
class QuonTextView;
class ResizeLabel;
class TavixClock;

// The audience's view of the judging of one riding area: discipline, start
// number, name, club and logo, announced and running points, clock, traffic
// light, place and the gaps to the ranking neighbours, progress over the
// exercises, short texts and the previous starter's result. A final result is
// held on screen for 15 seconds: a next starter announced meanwhile and
// further running results wait until then.
class WertungViewer : public QWidget
{
    Q_OBJECT

public:
    enum LogoType { NoLogo = 0, NationLogo = 1, VerbandLogo = 2, ClubLogo = 3 };
    Q_ENUM(LogoType)

    explicit WertungViewer(QWidget *parent);
    ~WertungViewer() override;

    void setNetStore(NetStore *store) { m_store = store; }
    void setCountDown(bool on);
    void setResultsEnabled(bool on);
    void showPause(int area);
    void refreshAmpel();

    TavixClock *clock() const { return m_clock; }
    QColor ampelRotColor() const { return m_redText; }
    QColor ampelGruenColor() const { return m_greenText; }
    void setAmpelRotColor(const QColor &c) { m_redText = c; }
    void setAmpelGruenColor(const QColor &c) { m_greenText = c; }

    // State and parts, for the owners and tests.
    bool isHeld() const { return m_held; }
    bool isRed() const { return m_red; }
    bool factorsUsed() const { return m_factors; }
    bool wertungAllowed() const { return m_allow; }
    LogoType logoType() const { return m_logoType; }
    QString logoFile() const { return m_logoFile; }
    const NetStarterLong &currentStarter() const { return m_current; }
    const NetStarterLong &lastFinal() const { return m_lastFinal; }
    const ACStartResultlist &ranking() const { return m_ranking; }
    // The last text handed to the text view.
    QString shownText() const { return m_shownText; }
    // The delay in ms of the last deferred display of a next starter; -1 when
    // the last one was shown at once.
    int lastDeferral() const { return m_lastDeferral; }
    ResizeLabel *disciplineLabel() const { return m_discipline; }
    ResizeLabel *startNumberLabel() const { return m_startNumber; }
    ResizeLabel *announcedLabel() const { return m_announced; }
    ResizeLabel *clockLabel() const { return m_clockLabel; }
    ResizeLabel *logoLabel() const { return m_logo; }
    ResizeLabel *nameLabel() const { return m_name; }
    ResizeLabel *rankLabel() const { return m_rank; }
    ResizeLabel *pointsLabel() const { return m_points; }
    ResizeLabel *upperDeltaLabel() const { return m_deltaUp; }
    ResizeLabel *lowerDeltaLabel() const { return m_deltaDown; }
    ResizeLabel *clubLabel() const { return m_club; }
    QuonTextView *textView() const { return m_text; }
    ResizeLabel *pictureLabel() const { return m_picture; }
    QProgressBar *progressBar() const { return m_progress; }

public slots:
    void Ampel(bool red);
    void Platz(int place);
    void NextStarter(const NetStarterLong *starter);
    void AnzeigeWertung(const NetStarter *starter);
    void displayRecord(int startNumber, QString text);
    void allowWertung(bool on);
    void useErwirtschaftet(bool on);
    void useFaktoren(bool on);
    void showProgress(bool on);
    void showDelta(bool on);
    void useGraphicalRanglist(bool on);
    void setLogoType(WertungViewer::LogoType type, const ACStartResultlist &starters);
    void setLogoType(WertungViewer::LogoType type);
    void uhrStarted();
    void AmpelRot();
    void AmpelGruen();
    void Achtung();
    void minute(int minutes);
    void displayNextStarter();

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void applySizes();
    // The club row in place of rank, points, gaps, text and picture.
    void showClubOnly();
    void showStartNumber(int number);
    void highlight(bool on);
    void rebuildRanking();
    void showNeighbours(int points);
    void drawRanking(int points);
    void showPrevious(int startNumber, const QString &name, int points, const QString &nation);
    void showText(const QString &html);
    void updateLogo();
    void setLight(const QColor &background, const QColor &text);
    int shownStartNumber() const;
    static qint64 nowSeconds();

    ResizeLabel *m_discipline = nullptr;
    ResizeLabel *m_startNumber = nullptr;
    ResizeLabel *m_announced = nullptr;
    ResizeLabel *m_clockLabel = nullptr;
    ResizeLabel *m_logo = nullptr;
    ResizeLabel *m_name = nullptr;
    ResizeLabel *m_rank = nullptr;
    ResizeLabel *m_points = nullptr;
    ResizeLabel *m_deltaUp = nullptr;
    ResizeLabel *m_deltaDown = nullptr;
    ResizeLabel *m_club = nullptr;
    QuonTextView *m_text = nullptr;
    ResizeLabel *m_picture = nullptr;
    QProgressBar *m_progress = nullptr;

    TavixClock *m_clock = nullptr;
    QColor m_redText{QStringLiteral("white")};
    QColor m_greenText{QStringLiteral("black")};
    bool m_held = false;
    bool m_red = true;
    qint64 m_lastFinalTime;
    NetStarterLong m_current;
    NetStarterLong m_lastFinal;
    ACStartResultlist m_ranking;
    NetStore *m_store = nullptr;
    bool m_allow = true;
    bool m_earned = false;
    bool m_factors = false;
    bool m_graphical = false;
    bool m_deltas = false;
    int m_exerciseCount = 0;
    QDir m_logoDir;
    LogoType m_logoType = NoLogo;
    QString m_logoFile;
    QString m_shownText;
    int m_lastDeferral = -1;
};

Q_DECLARE_METATYPE(ACStartResultlist)
