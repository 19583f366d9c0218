/*
 * Builds the judge's station window and ties together its transport, its database and the judging
 * control that does the actual entry. The constructor opens the database first, then makes the
 * control and the menus, and last restores saved settings, which needs all of these in place. A
 * timer then starts the dialogue with the user: neu() settles what happens to stored data, and
 * Verbinden() gives the station its area and jury number. Fonts, key layout and columns are kept
 * in QSettings, while the last address is kept through QuonProps in the station database.
 */
#include "kampfrichterwindow.h"

#include "autodeletelist.h"
#include "builtinicons.h"
#include "connectdialog.h"
#include "kampfrichtermainwindow.h"
#include "quonaction.h"
#include "quonprops.h"
#include "tavixstatusbar.h"
#include "userprompt.h"
#include "wertungedit.h"
#include "wertungkeymap.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace {

// QSettings key for the visible columns, stored as a bit sum: 1 for the exercise numbers, 2 for
// the digits.
const char *const layoutKey = "Layout";
// The station's address of its last connect, kept in its database.
const char *const areaKey = "FAHRFLAECHE";
// The jury number is written after a successful connect and only read back to prefill the next
// connect dialog.
const char *const juryKey = "KAMPFGERICHT";

} // namespace

KampfrichterWindow::KampfrichterWindow()
    : ApplicationWindow(QStringLiteral("TavixKampfrichter"), QStringLiteral("4.3.5"), "TavixHelp.html", true),
      transport(0, 0, 0)
{
    setWindowIcon(iconById(89));
    QApplication::setWindowIcon(iconById(89));
    setFocusPolicy(Qt::StrongFocus);

    // The database is opened before QuonProps and the judging control receive pointers to it. Both
    // keep working on this one member, so it must not be replaced while the window lives.
    databasePath = databaseInUse(getDatabasePath("Kampfrichter.ldb"));
    stationDb.open(databasePath, false);
    database = &stationDb;
    QuonProps::instance()->setDB(&stationDb);
    setLanguage();

    connect(&transport, &TavixNetIo::Warning, this, &KampfrichterWindow::Warning);

    judging = new KampfrichterMainWindow(this, &stationDb, &transport, &reglement);
    connect(judging, &KampfrichterMainWindow::message, this, &KampfrichterWindow::message);
    judging->setFocus();
    setCentralWidget(judging);

    // File.
    new QuonAction(iconById(20), QStringLiteral("New ..."), fileMenu, this, SLOT(neu()), QKeySequence(), 1);
    new QuonAction(iconById(25), QStringLiteral("SsaveAs ..."), fileMenu, this, SLOT(saveAs()), QKeySequence(), 13);
    new QuonAction(QStringLiteral("Connect ..."), fileMenu, this, SLOT(Verbinden()), QKeySequence(), 11);
    new QuonAction(iconById(26), QStringLiteral("Print ..."), fileMenu, judging, SLOT(print()), QKeySequence(), 90);
    auto *separator = new QuonAction(fileMenu, 91);
    separator->setSeparator(true);

    // Settings: key layouts.
    keymapMenu = new QMenu(menuText(120), settingsMenu);
    QuonAction::insertMenu(settingsMenu, keymapMenu, 120);
    keymapGroup = new QActionGroup(this);
    keymapGroup->setExclusive(true);
    // The type number travels in the action's data. startup() compares it with the saved "Keymap"
    // value, and setKeymap() saves it, so changing these numbers changes the meaning of settings
    // already stored.
    for (int type : {0, 1}) {
        QAction *entry = keymapMenu->addAction(keymapName(type));
        entry->setCheckable(true);
        entry->setData(type);
        keymapGroup->addAction(entry);
    }
    // triggered comes only from a user's choice, not from setChecked(). Restoring the layout in
    // startup() therefore saves nothing, but has to tell the judging control itself.
    connect(keymapMenu, &QMenu::triggered, this, &KampfrichterWindow::setKeymap);

    // Settings: colours of the selected line.
    auto *colourMenu = new QMenu(menuText(172), settingsMenu);
    QuonAction::insertMenu(settingsMenu, colourMenu, 172);
    new QuonAction(tr("Hintergrund"), colourMenu, judging, SLOT(selectSelectedLineBackground()), QKeySequence(), 105);
    new QuonAction(tr("Textfarbe"), colourMenu, judging, SLOT(selectSelectedLineTextcolor()), QKeySequence(), 104);

    // Settings: the columns shown.
    layoutMenu = new QMenu(menuText(155), settingsMenu);
    QuonAction::insertMenu(settingsMenu, layoutMenu, 155);
    QAction *numbers = layoutMenu->addAction(QStringLiteral("Ubung-Nr."));
    numbers->setData(156);
    numbers->setCheckable(true);
    // Checked before toggled is connected, so the control gets no call here. It hears from this
    // entry once startup() or the user changes the state.
    numbers->setChecked(true);
    connect(numbers, &QAction::toggled, judging, &KampfrichterMainWindow::displayUebung);
    QAction *digits = layoutMenu->addAction(QStringLiteral("Ziffer"));
    // 156 and 157 are the numbers by which layoutEntry() finds the two column entries again.
    digits->setData(157);
    digits->setCheckable(true);
    digits->setChecked(true);
    connect(digits, &QAction::toggled, judging, &KampfrichterMainWindow::displayZiffer);
    // Two signals share the work: toggled shows or hides the column on any change of state, while
    // triggered saves the choice only when the user made it.
    connect(layoutMenu, &QMenu::triggered, this, &KampfrichterWindow::changeLayout);

    auto *fullScreen = new QuonAction(iconById(43), QStringLiteral("Fullscreen"), settingsMenu, this,
                                      SLOT(toggleFullScreen()), QKeySequence(Qt::CTRL + Qt::Key_F), -1);
    fullScreen->setData(130);

    // The state is not saved in this class, so each start begins unchecked. The transport is told
    // only when the entry changes.
    QAction *rejoin = settingsMenu->addAction(menuText(198));
    rejoin->setData(198);
    rejoin->setCheckable(true);
    rejoin->setChecked(false);
    connect(rejoin, &QAction::toggled, &transport, &TavixNetIo::enableRejoin);

    new QuonAction(QStringLiteral("Netzwerk"), toolsMenu, &transport, SLOT(slotReconnect()), QKeySequence(), 205);

    m_statusBar = new TavixStatusBar(&transport, this);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->showMessage(tr("noch nicht konfiguriert!"));
    setStatusBar(m_statusBar);

    // The timer fires from the event loop, so the questions in Init() cannot block the
    // constructor. With this window as context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(1000, this, &KampfrichterWindow::Init);

    // Queued, so the alert is shown on a later pass of the event loop and not in the middle of the
    // transport's own work.
    connect(&transport, &TavixNetIo::networkAlert, m_statusBar, &TavixStatusBar::showAlert, Qt::QueuedConnection);
    connect(judging, &KampfrichterMainWindow::permanentMessage, this, &KampfrichterWindow::permanentMessage);
    connect(judging, &KampfrichterMainWindow::restoreMessage, this, &KampfrichterWindow::restoreMessage);

    // Has to follow the menus and the judging control: it walks keymapGroup and layoutMenu and
    // passes the fonts and key layout on to the control.
    startup();
    restoreSettings();
    setMinimumWidth(600);
    adjustSize();
    // Only the height is limited, to 40 pixels less than the free screen area. With a hint of 900
    // and 728 pixels available, the window becomes 688 high. Without a primary screen the hint is
    // used as it is.
    QSize size = sizeHint();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        size.setHeight(qMin(size.height(), screen->availableGeometry().height() - 40));
    resize(size);
}

KampfrichterWindow::~KampfrichterWindow()
{
    // QuonProps is reached through a global instance and could be used after this window, so it
    // must give up the pointer before the database is closed.
    QuonProps::instance()->setDB(nullptr);
    stationDb.close();
    // The transport, a member, goes next, then the window with its views.
}

void KampfrichterWindow::languageChanged()
{
    ApplicationWindow::languageChanged();
}

void KampfrichterWindow::about()
{
    showAbout(tr("Reglement Stand:<b> %1</b> <br>Netzwerk Version:<b> %2</b> <br><br>Dieses Programm ist das "
                 "<b>Kampfrichter-Modul</b> für die offene elektronische Wertung im Kunstradsport.")
                  .arg(reglement.validityText())
                  .arg(TavixNetIo::getProtocolVersion()));
}

void KampfrichterWindow::Warning(QString text)
{
    showRichMessage(QString(), text, PromptRequest::Warning);
}

// Shows a passing status text. The constructor's "noch nicht konfiguriert!" was set without a
// timeout and would stay in front until cleared, hence clearMessage() first. The format is set
// each time because permanentMessage() may have left the label on rich text.
void KampfrichterWindow::message(QString &text)
{
    m_statusBar->clearMessage();
    // Status texts carry record texts from the network: shown as they are.
    m_statusBar->message()->setTextFormat(Qt::PlainText);
    m_statusBar->message()->setText(text);
}

// Unlike message(), this interprets markup, so a caller has to escape any foreign text it puts in.
void KampfrichterWindow::permanentMessage(QString text)
{
    m_statusBar->message()->setTextFormat(Qt::RichText);
    m_statusBar->message()->setText(text);
}

// The label does not reveal how an earlier text was meant, so the caller passes the format
// together with the text.
void KampfrichterWindow::restoreMessage(QString text, bool rich)
{
    m_statusBar->message()->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    m_statusBar->message()->setText(text);
}

void KampfrichterWindow::statusMessage(QString text)
{
    m_statusBar->showAlert(false, QStringLiteral("InternetAdapter: ") + text);
}

void KampfrichterWindow::slotInternetAdapter()
{
}

// The stored data is dealt with before the station connects. The connect dialog follows whatever
// way neu() ended.
void KampfrichterWindow::Init()
{
    neu();
    Verbinden();
}

// Connects the station, or connects it anew, through a modal dialog. A judging in progress blocks
// this, because a new address would change the jury number under it.
void KampfrichterWindow::Verbinden()
{
    if (!judging->mayClose()) {
        showRichMessage(windowTitle(),
                    tr("Eine laufende Wertung kann nicht neu Verbunden werden!<br> <b>Schließen Sie die Wertung erst "
                       "ab!</b>"),
                    PromptRequest::Warning);
        return;
    }
    auto *dialog = new ConnectDialog(this, AppJury, &transport);
    // Started again (after a crash): the area and jury of the last run are
    // offered, so that Enter makes no second station of another jury's number.
    if (transport.ownAddress().type != AppJury)
        dialog->offer(QuonProps::instance()->getInt(QLatin1String(areaKey)),
                      QuonProps::instance()->getInt(QLatin1String(juryKey)));
    // The address is read from the transport, not from the dialog, so the stored numbers and the
    // title show what the station really uses. In pupil mode, number 3 on area 2 gives "Pupil_3"
    // followed by "Fläche 2".
    if (dialog->exec() == QDialog::Accepted) {
        qDebug("KampfrichterWindow::Verbinden: connected");
        const TavixAddress own = transport.ownAddress();
        QuonProps::instance()->setInt(QLatin1String(areaKey), own.area);
        QuonProps::instance()->setInt(QLatin1String(juryKey), own.sub);
        const QString name = transport.isPupilMode() ? QStringLiteral("Pupil_%1").arg(own.sub) : own.getAppName();
        judging->setTitle(name + QStringLiteral(" &nbsp;&nbsp;") + tr("Fläche %1").arg(own.area));
        judging->setKampfgericht(own.sub);
    } else {
        judging->setTitle(QStringLiteral("-------- unbenutzbar ! --------"));
    }
    // The dialog has this window as parent and would otherwise stay in memory until the window
    // closes, one more for each connect.
    delete dialog;
}

// Decides whether to continue with the stored data or clear it. Stored judgements lead to the
// detailed question with an offer to save first, starters alone lead to a shorter question, and an
// empty database only to a notice. Nothing is deleted before askClearDatabase() has asked what to
// remove.
void KampfrichterWindow::neu()
{
    qDebug("KampfrichterWindow::neu");
    if (!checkDatabase(this, &stationDb))
        return;
    // Every stored judgement counts, also those of a judging after the
    // competitions were deleted: nothing judged is hidden from the question.
    // A database whose judgements cannot be read is not judged on as if it
    // held none: the user learns why.
    WettkampfDB::StoredJudgements stored;
    if (!stationDb.storedJudgements(stored)) {
        showMessage(windowTitle(),
                    tr("Die Wertungen der Datenbank '%1' können nicht gelesen werden:\n%2")
                        .arg(stationDb.fileName(), stationDb.lastError()),
                    PromptRequest::Critical);
        return;
    }
    const int count = stored.count;
    // This list can be empty although count is above zero, when the judgements belong to no stored
    // competition; withoutCompetition then supplies the line in the text.
    const QList<int> &noted = stored.competitions;
    const int current = stored.newestCompetition;

    if (count > 0) {
        QString text = tr("Die Datenbank enthält <b>%1 Wertung(en)!</b><br><br>für folgende <b>Wettkämpfe:</b><br>")
                           .arg(count);
        // Keeps the box from growing too tall: ten competitions still get a bulleted line each,
        // while eleven are run together with commas.
        const bool oneLine = noted.size() > 10;
        const QString prefix = oneLine ? QString() : QStringLiteral("&nbsp;&nbsp;*&nbsp;");
        const QString suffix = oneLine ? QStringLiteral(", ") : QStringLiteral("<br>");
        for (int id : qAsConst(noted)) {
            Competition c;
            stationDb.getCompetition(c, id);
            // The box shows rich text, so names from the database are escaped; a "<" in a name
            // would otherwise be taken as markup.
            text += prefix + c.Name.toHtmlEscaped();
            if (c.Datum == QDate::currentDate())
                text += QStringLiteral("  <b>") + tr("heute") + QStringLiteral("</b>");
            else
                text += c.Datum.toString(QStringLiteral("  dd.MM.yyyy"));
            text += suffix;
        }
        if (stored.withoutCompetition)
            text += prefix + tr("ohne Wettkampf") + suffix;
        // With a single competition the list already says which one is meant, so the current one
        // is named only when there is a choice.
        if (noted.size() > 1) {
            Competition c;
            stationDb.getCompetition(c, current);
            text += QStringLiteral("<br><br><b>") + tr("aktueller Wettkampf:") + QStringLiteral("</b> ")
                    + c.Name.toHtmlEscaped() + QStringLiteral("<br>");
        }
        text += QStringLiteral("<br><br>") + tr("Möchten Sie den aktuellen Wettkampf fortsetzen?") + QStringLiteral("</b>");
        // Yes means carry on, so the stored records stay untouched.
        if (askYesNoRich(windowTitle(), text, PromptRequest::Warning, true))
            return;
        // If the user wants a backup and saveAs() reports failure, nothing is cleared. Declining
        // the backup goes straight on to the deletion question.
        if (askYesNo(windowTitle(), tr("Wollen Sie die Wertungen vorher sichern?"), PromptRequest::Question, true)
            && !saveAs())
            return;
        askClearDatabase();
        return;
    }

    // The list owns the sheets it is filled with and frees them on return. They are loaded here
    // just to be counted.
    AutoDeleteList<Starter_t> sheets;
    sheets.setAutoDelete(true);
    stationDb.getStarter(sheets);
    // Serves as the whole notice for an empty database and as the first half of the question when
    // there are starters.
    QString text = tr("Die Datenbank enthält noch keine Wertungen");
    if (!sheets.isEmpty()) {
        text += tr("<b> aber %1 Starter!</b><br><br>Möchten Sie den aktuellen Wettkampf fortsetzen?</b>")
                    .arg(sheets.count());
        if (!askYesNoRich(windowTitle(), text, PromptRequest::Information, true))
            askClearDatabase();
        return;
    }
    showMessage(windowTitle(), text, PromptRequest::Information);
}

// Returns true only when the deletion went through completely. False covers a cancelled question
// and a refusal, and after a refusal the judgements may already be gone.
bool KampfrichterWindow::askClearDatabase()
{
    const QString all = tr("Starter+Wertungen");
    const QString judgementsOnly = tr("Wertungen");
    const int answer = askButtonsRich(windowTitle(), QStringLiteral("<b>") + tr("Was wollen Sie alles löschen?") + QStringLiteral("</b>"),
                                  PromptRequest::Question, {all, judgementsOnly, tr("Abbrechen")}, 2);
    // Any answer but the two deleting buttons counts as cancelling, including values outside the
    // button list.
    if (answer != 0 && answer != 1)
        return false;
    qDebug("KampfrichterWindow::askClearDatabase: deleting %s", answer == 0 ? "sheets and judgements" : "judgements");
    // Set by the callback from within clearJudging(), so the judging control is reset even if a
    // later step fails. An empty refusal text means success.
    bool judgementsRemoved = false;
    const QString refusal =
        stationDb.clearJudging(answer == 0, [&judgementsRemoved] { judgementsRemoved = true; });
    // Also when a later step was refused: the judgements, and perhaps the
    // competitions, are gone.
    if (judgementsRemoved)
        judging->databaseCleared();
    if (!refusal.isEmpty()) {
        showRichMessage(windowTitle(), refusal, PromptRequest::Critical);
        return false;
    }
    return true;
}

// Asks for the font first and its scope second; cancelling either step changes nothing. The two
// scopes are saved under separate keys, which startup() reads again.
void KampfrichterWindow::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, this->font(), this, QString());
    if (!ok)
        return;
    const QString everything = tr("alles");
    const QString entryOnly = tr("nur Wertungen");
    const int answer = askButtons(windowTitle(),
                                  tr("Wollen Sie die Schrift im gesamten Fenster anpassen, oder nur die Wertungseingabe?"),
                                  PromptRequest::Question, {everything, entryOnly, tr("Abbrechen")}, 1);
    if (answer == 0) {
        QApplication::setFont(font);
        QSettings().setValue(QStringLiteral("GlobalFont"), font);
    } else if (answer == 1) {
        judging->setEntryFont(font);
        QSettings().setValue(QStringLiteral("Font"), font);
    }
}

// Restores what chooseFont(), setKeymap() and changeLayout() saved. A missing font gives an
// invalid variant that cannot convert, so the current font stays.
void KampfrichterWindow::startup()
{
    QSettings settings;
    const QVariant global = settings.value(QStringLiteral("GlobalFont"));
    if (global.canConvert<QFont>() && global.value<QFont>() != QFont())
        QApplication::setFont(global.value<QFont>());
    // Read after the global font, so a separate font for the entry is applied on top of it.
    // QFont() now stands for the new application font, and an equal entry font is skipped.
    const QVariant entry = settings.value(QStringLiteral("Font"));
    if (entry.canConvert<QFont>() && entry.value<QFont>() != QFont())
        judging->setEntryFont(entry.value<QFont>());

    // Without a saved value, layout 0 is chosen. A number that matches no entry leaves the group
    // unchecked and the control as it was.
    const int keymap = settings.value(QStringLiteral("Keymap"), 0).toInt();
    for (QAction *entryAction : keymapGroup->actions()) {
        if (entryAction->data().toInt() == keymap) {
            entryAction->setChecked(true);
            judging->setKeymap(entryAction);
            break;
        }
    }

    // The default 3 shows both columns. A saved 2 unchecks the numbers (2 & 1 is 0) and keeps the
    // digits (2 & 2 is 2); the toggled signal carries the change to the control.
    const int layout = settings.value(QLatin1String(layoutKey), 3).toInt();
    if (QAction *numbers = layoutEntry(156))
        numbers->setChecked(layout & 1);
    if (QAction *digits = layoutEntry(157))
        digits->setChecked(layout & 2);
}

// Looks an entry up by its number, so callers do not depend on menu order or wording. Returns null
// if there is none, which callers check.
QAction *KampfrichterWindow::layoutEntry(int data) const
{
    for (QAction *entry : layoutMenu->actions()) {
        if (entry->data().toInt() == data)
            return entry;
    }
    return nullptr;
}

// The clicked action is ignored and both entries are read again, since the setting holds both
// columns. Qt changes the check mark before it sends triggered: switching the numbers off with
// digits on saves 2.
void KampfrichterWindow::changeLayout(QAction *)
{
    int bits = 0;
    if (QAction *numbers = layoutEntry(156); numbers && numbers->isChecked())
        bits |= 1;
    if (QAction *digits = layoutEntry(157); digits && digits->isChecked())
        bits |= 2;
    QSettings().setValue(QLatin1String(layoutKey), bits);
}

void KampfrichterWindow::setKeymap(QAction *action)
{
    judging->setKeymap(action);
    QSettings().setValue(QStringLiteral("Keymap"), action->data());
}

// The base class handles the event only when the judging control agrees. Otherwise the user sees
// the control's reason, and ignore() keeps the window open.
void KampfrichterWindow::closeEvent(QCloseEvent *event)
{
    if (judging->mayClose()) {
        ApplicationWindow::closeEvent(event);
        return;
    }
    showRichMessage(windowTitle(), judging->lastRefusal(), PromptRequest::Warning);
    event->ignore();
}
