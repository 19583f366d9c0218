#pragma once

#include "applicationwindow.h"
#include "tavixnetio.h"

#include <QStringList>

class ACStartResultlist;
class NetStore;
class QAction;
class QColor;
class QMenu;
class TavixProtocol;
class WertungViewer;

// The window frame that the audience programs (display and information
// terminal) share: the station transport with its protocol and network data
// cache, the context menu with the screen, style, logo, view-option and
// frame entries, the view options kept in the per-user settings and the
// start-up from settings and command line. It declares no slots of its own:
// each program's window keeps its slots and lets them use what is here.
// Texts are translated in the context of the program's window class.
class AudienceMainWindow : public ApplicationWindow
{
public:
    AudienceMainWindow(const QString &appName);
    ~AudienceMainWindow() override;

    // Parts and state, for tests.
    TavixNetIo &transport() { return m_transport; }
    TavixProtocol *protocol() const { return m_protocol; }
    NetStore *store() const { return m_store; }
    QMenu *contextMenu() const { return m_contextMenu; }
    // The first entry of the context menu (sub-menus included) with the text.
    QAction *entry(const QString &text) const;
    bool hasStarted() const { return m_started; }
    // The command line that startup() reads; the program's own by default.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }

    // The program's slots that the frame calls.
    virtual void Warning(QString warning) = 0;
    virtual void Verbinden() = 0;
    virtual void appConnectionChanged() = 0;
    virtual void setCountDown(bool down) = 0;

protected:
    // The viewers that the view options apply to; the first gives the
    // traffic-light colours.
    virtual QList<WertungViewer *> viewers() const = 0;
    virtual void setForegroundColor(const QColor &colour) = 0;
    virtual void setBackgroundColor(const QColor &colour) = 0;

    // A text in the translation context of the program's window.
    QString translated(const char *text) const;

    // The protocol and network cache on the transport, its warnings and
    // station changes passed to Warning() and appConnectionChanged().
    void openNetwork();
    void closeNetwork();

    // A checkable entry of menu; its toggles go to the named slot, if any.
    QAction *checkable(QMenu *menu, const QString &text, bool checked, const char *slot = nullptr);

    // Context menu entries, in the order the programs add them: full screen
    // and connect; the style menu (fonts, with logFamilies every family
    // logged; colours; traffic-light colours), returned for the program's
    // transparency entry; the logo menu and a separator; the view options
    // and a separator (with applyJudging the viewers get the judging entry's
    // state at once); language, help, about and quit, with separateQuit a
    // separator before quit. The entries call the program's slots by name.
    void addScreenEntries();
    QMenu *addStyleMenu(bool logFamilies);
    void addLogoMenu();
    void addViewOptionEntries(bool applyJudging);
    void addFrameEntries(const QString &helpText, const QString &aboutText, bool separateQuit);

    // The colour dialogs of the style menu.
    void chooseForeground();
    void chooseBackground();
    // The traffic-light colour (green for the entry with data 0, else red)
    // chosen in the colour dialog, shown in the entry's icon and given to
    // every viewer.
    void chooseLightColour(QAction *action);
    // Stores a view option in the per-user setting key and gives it to every
    // viewer through apply.
    void setViewOption(const char *key, bool on, void (WertungViewer::*apply)(bool));
    void setFactors(bool on);

    // The view options from the settings; true on the first start (no
    // clock direction stored yet).
    bool restoreViewOptions();
    // "--fullscreen" and "--font=" of the command line.
    void applyScreenArguments();
    // The news of the first start, then the connect dialog; started.
    void finishStartup(bool firstStart);

    // True once a half second, giving the wall-clock second and half.
    bool nextHalfSecond(qint64 &now, bool &firstHalf);
    // The next result list of the pause pages (of area choice, 0 for all),
    // with factors when chosen; true when it is complete.
    bool nextResults(QString &title, ACStartResultlist &list, int choice);
    // The rendering options of result lists for the chosen logo.
    int renderOptions() const;

    TavixNetIo m_transport;
    TavixProtocol *m_protocol = nullptr;
    NetStore *m_store = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_incAction = nullptr;
    QAction *m_progressAction = nullptr;
    QAction *m_countDownAction = nullptr;
    QAction *m_graphicalAction = nullptr;
    QAction *m_deltaAction = nullptr;
    int m_logoType = 0;
    bool m_judgedOnly = false;
    bool m_useFactors = false;
    qint64 m_lastSecond = 0;
    bool m_lastFirstHalf = true;
    QStringList m_arguments;
    bool m_started = false;
};
