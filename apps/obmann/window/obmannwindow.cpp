/*
 * Connects the judging view with database, network, rule book, menus and status bar. One second
 * after construction Init takes over: it asks whether to continue the stored judging, restores
 * competition, jury count and names from the newest judgement or asks for the jury count, lets the
 * user choose the source of the sheets, then connects and selects a sheet. The menu actions share
 * wettkampfId and juryCount; Wettkampf and KampfrichterAnzahl set them and pass them on to view
 * and status bar, so a change should go through these two.
 */
#include "obmannwindow.h"

#include "basetext.h"
#include "builtinicons.h"
#include "chiefmainwindow.h"
#include "competition.h"
#include "connectdialog.h"
#include "demoimporter.h"
#include "ergebnislistcreator.h"
#include "kampfrichterdialog.h"
#include "lizenzcontrolcreator.h"
#include "meldeimportdialog.h"
#include "printdialog.h"
#include "quonaction.h"
#include "quonprops.h"
#include "starterlistcreator.h"
#include "statisticscreator.h"
#include "tavixaddress.h"
#include "tavixstatusbar.h"
#include "userprompt.h"
#include "wertung_t.h"
#include "wertungkeymap.h"
#include "wertungsblattcreator.h"
#include "wertungsbogencreator.h"
#include "wettkampfdialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QDebug>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTimer>

namespace {
// Names under which the user's choices are stored; renaming one makes the program start with the
// default for that setting.
const QString keymapKey = QStringLiteral("Keymap");
const QString layoutKey = QStringLiteral("Layout");
const QString fontKey = QStringLiteral("Font");
const QString globalFontKey = QStringLiteral("GlobalFont");
// The height the window frame and title bar take from the screen.
const int frameRoom = 40;

// The Off picture of a built-in icon.
QIcon offIcon(int number)
{
    // Falls back to the icon lookup when there is no built-in picture, so a menu entry is not
    // given an icon made from a null pixmap.
    const QPixmap off = builtinPicture(number, true);
    return off.isNull() ? iconById(number, true) : QIcon(off);
}
} // namespace

// The order matters: the database is opened before the view gets its address, the view exists
// before buildMenus connects entries to it, and the menus exist before readSettings looks up
// entries in them.
ObmannWindow::ObmannWindow()
    : ApplicationWindow(QStringLiteral("TavixObmann"), QStringLiteral("4.3.5"), "TavixHelp.html", true)
    , net(0, 0, 0)
{
    setWindowIcon(iconById(89));
    QApplication::setWindowIcon(iconById(89));

    dbPath = databaseInUse(getDatabasePath("Obmann.ldb"));
    db.open(dbPath, false);
    QuonProps::instance()->setDB(&db);
    databasePath = dbPath;
    database = &db;

    setLanguage();

    connect(&net, SIGNAL(Warning(QString)), this, SLOT(Warning(QString)));

    view = new ChiefMainWindow(this, &db, &net, &reglement);
    connect(view, &ChiefMainWindow::checkKampfrichter, this, &ObmannWindow::KampfrichterNamen);
    view->setFocus();
    setCentralWidget(view);

    buildMenus();

    statusBar = new TavixStatusBar(&net, this);
    statusBar->setSizeGripEnabled(false);
    statusBar->showMessage(tr("noch kein Wettkampf konfiguriert!"));
    setStatusBar(statusBar);
    connect(view, qOverload<const QString &, int>(&TavixMainWindow::statusMessage), statusBar,
            &QStatusBar::showMessage);

    // The timer fires from the event loop, so Init and its questions start only after the
    // constructor has finished and the status bar, menus and settings are in place.
    QTimer::singleShot(1000, this, &ObmannWindow::Init);

    // Queued, so the alert is shown from the event loop and not in the middle of the network code
    // that emits it.
    connect(&net, SIGNAL(networkAlert(bool, QString)), statusBar, SLOT(showAlert(bool, QString)),
            Qt::QueuedConnection);

    readSettings();
    restoreSettings();

    setMinimumWidth(600);
    fitToScreen(frameRoom);
}

ObmannWindow::~ObmannWindow()
{
    // The print dialog was given the document creators by Drucken, so it goes before they are
    // deleted.
    delete printDialog;
    qDeleteAll(documents);
    // The judging view works on the database and the transport: it goes
    // before them.
    delete view;
    view = nullptr;
    db.close();
}

// Finds an entry by the number in its data, in this menu only and not in its submenus. The isValid
// test matters for id 0, which the compare, keymap and jury menus use: an entry without data would
// also convert to 0 and be taken for it.
QAction *ObmannWindow::entryWithId(QMenu *menu, int id)
{
    for (QAction *entry : menu->actions()) {
        if (!entry->isSeparator() && entry->data().isValid() && entry->data().toInt() == id)
            return entry;
    }
    return nullptr;
}

// The numbers given to the entries are the ids that entryWithId searches for later, and some are
// also written to the settings. Changing one means changing its lookups too.
void ObmannWindow::buildMenus()
{
    new QuonAction(iconById(20), QStringLiteral("New ..."), fileMenu, this, SLOT(neu()), QKeySequence(), 1);
    new QuonAction(iconById(23), QStringLiteral("Import ..."), fileMenu, this, SLOT(Import()), QKeySequence(), 10);
    new QuonAction(QStringLiteral("Verbinden ..."), fileMenu, this, SLOT(Verbinden()), QKeySequence(), 11);
    new QuonAction(iconById(25), QStringLiteral("SsaveAs ..."), fileMenu, this, SLOT(saveAs()), QKeySequence(), 13);
    new QuonAction(iconById(26), QStringLiteral("Drucken ..."), fileMenu, this, SLOT(Drucken()), QKeySequence(), 90);

    // The application menu.
    applicationMenu->menuAction()->setData(301);
    new QuonAction(iconById(77), QStringLiteral("&Sportler"), applicationMenu, view, SLOT(showSportler()),
                   QKeySequence(), 302);
    correctionMenu = new QMenu(QStringLiteral("&Korrigieren..."), applicationMenu);
    correctionMenu->setIcon(offIcon(8));
    QuonAction::insertMenu(applicationMenu, correctionMenu, 303);
    // Connected on the menu and not on each entry, so entries that syncCorrectionMenu adds later
    // reach the view as well.
    connect(correctionMenu, SIGNAL(triggered(QAction *)), view, SLOT(Korrigieren(QAction *)));
    syncCorrectionMenu();
    new QuonAction(offIcon(33), QStringLiteral("WB &erneut senden"), applicationMenu, view, SLOT(resendWb()),
                   QKeySequence(), 304);
    new QuonAction(QStringLiteral("Sync Dialog"), applicationMenu, view, SLOT(synchroniseChange()), QKeySequence(),
                   305);
    applicationMenu->addSeparator();
    // Title and entries stay empty here; languageChanged fills them in.
    compareMenu = applicationMenu->addMenu(QString());
    auto *compareGroup = new QActionGroup(compareMenu);
    compareGroup->setExclusive(true);
    for (int id = 0; id < 3; ++id) {
        QAction *entry = compareMenu->addAction(QString());
        // The ids 0 to 2 are also the index into the texts in languageChanged: at once, at the
        // end, never.
        entry->setData(id);
        entry->setCheckable(true);
        compareGroup->addAction(entry);
    }
    connect(compareMenu, SIGNAL(triggered(QAction *)), view, SLOT(setJudgementCompare(QAction *)));
    // Kept as a member because Init triggers this entry at program start and languageChanged
    // renames it.
    workflowAction = applicationMenu->addAction(iconById(46), QStringLiteral("Arbeitsablauf"));
    connect(workflowAction, SIGNAL(triggered(bool)), view, SLOT(configureWorkflow()));
    juryMenu = applicationMenu->addMenu(QStringLiteral("Jury"));
    juryMenu->menuAction()->setData(171);
    new QuonAction(QStringLiteral("Anzahl"), juryMenu, this, SLOT(KampfrichterAnzahl()), QKeySequence(), 0);
    new QuonAction(iconById(77), QStringLiteral("Namen"), juryMenu, this, SLOT(KampfrichterNamen()), QKeySequence(),
                   1);
    applicationMenu->addSeparator();
    QAction *demo = applicationMenu->addAction(tr("Demo WB"));
    connect(demo, SIGNAL(triggered()), this, SLOT(DemoWB()));

    // The settings menu.
    keymapMenu = new QMenu(settingsMenu);
    QuonAction::insertMenu(settingsMenu, keymapMenu, 120);
    auto *keymapGroup = new QActionGroup(keymapMenu);
    keymapGroup->setExclusive(true);
    for (int id = 0; id < 2; ++id) {
        // The id is what setKeymap stores and readSettings looks up, so existing numbers have to
        // keep their meaning.
        auto *entry = new QuonAction(keymapName(id), keymapMenu, id);
        entry->setCheckable(true);
        keymapGroup->addAction(entry);
    }
    connect(keymapMenu, SIGNAL(triggered(QAction *)), this, SLOT(setKeymap(QAction *)));

    auto *lineMenu = new QMenu(settingsMenu);
    QuonAction::insertMenu(settingsMenu, lineMenu, 172);
    new QuonAction(tr("Textfarbe"), lineMenu, view, SLOT(selectSelectedLineTextcolor()), QKeySequence(), 104);
    new QuonAction(tr("Hintergrund"), lineMenu, view, SLOT(selectSelectedLineBackground()), QKeySequence(), 105);

    layoutMenu = new QMenu(settingsMenu);
    QuonAction::insertMenu(settingsMenu, layoutMenu, 155);
    // Two signals share the work in this menu: triggered, sent when the user picks an entry, saves
    // the layout, while toggled, sent at each change of the tick, shows or hides the column. Thus
    // readSettings can set the ticks without writing the settings again.
    connect(layoutMenu, SIGNAL(triggered(QAction *)), this, SLOT(changeLayout(QAction *)));
    auto *exerciseColumn = new QuonAction(QStringLiteral("Ubung-Nr."), layoutMenu, 156);
    exerciseColumn->setCheckable(true);
    // Ticked before the connection below is made, so the view hears nothing yet. It is told only
    // when the tick changes later, for example when readSettings clears it.
    exerciseColumn->setChecked(true);
    connect(exerciseColumn, SIGNAL(toggled(bool)), view, SLOT(displayUebung(bool)));
    auto *digitColumn = new QuonAction(QStringLiteral("Ziffer"), layoutMenu, 157);
    digitColumn->setCheckable(true);
    digitColumn->setChecked(true);
    connect(digitColumn, SIGNAL(toggled(bool)), view, SLOT(displayZiffer(bool)));

    new QuonAction(QStringLiteral("Drucker"), settingsMenu, view, SLOT(setupPrinter()), QKeySequence(), 160);
    new QuonAction(QStringLiteral("Wettkampf"), settingsMenu, this, SLOT(Wettkampf()), QKeySequence(), 170);
    QAction *rowColours = settingsMenu->addAction(menuText(173));
    rowColours->setData(173);
    rowColours->setCheckable(true);
    // As with the layout columns, the first tick comes before the connection and does not reach
    // the view.
    rowColours->setChecked(true);
    connect(rowColours, SIGNAL(toggled(bool)), view, SLOT(setAlternatigRowColor(bool)));
    auto *fullScreen = new QuonAction(iconById(43), QStringLiteral("Fullscreen"), settingsMenu, this,
                                      SLOT(toggleFullScreen()), QKeySequence(Qt::CTRL + Qt::Key_F), -1);
    fullScreen->setData(130);
    QAction *rejoin = settingsMenu->addAction(menuText(198));
    rejoin->setData(198);
    rejoin->setCheckable(true);
    rejoin->setChecked(false);
    connect(rejoin, SIGNAL(toggled(bool)), &net, SLOT(enableRejoin(bool)));

    new QuonAction(QStringLiteral("Netzwerk"), toolsMenu, &net, SLOT(slotReconnect()), QKeySequence(), 205);
}

// Makes the entries match juryCount by adding or deleting only what differs. Going from 3 juries
// to 2 deletes entry 3; going from 1 to 3 adds entries 2 and 3. As the numbers are visited
// upwards, the entries stay in order. Deleting an action also takes it out of the menu.
void ObmannWindow::syncCorrectionMenu()
{
    for (int number = 1; number <= 3; ++number) {
        QAction *entry = entryWithId(correctionMenu, number);
        if (entry && number - 1 >= juryCount)
            delete entry;
        else if (!entry && number - 1 < juryCount)
            new QuonAction(tr("Jury %1").arg(number), correctionMenu, number);
    }
}

void ObmannWindow::readSettings()
{
    QSettings settings;
    // A missing key yields a default QFont, so comparing with QFont() tells whether there is
    // anything to apply.
    const QFont global = settings.value(globalFontKey).value<QFont>();
    if (global != QFont())
        QApplication::setFont(global);
    const QFont judging = settings.value(fontKey).value<QFont>();
    if (judging != QFont())
        view->setJudgementFont(judging);

    // setChecked does not emit the menu's triggered signal, so the view is told directly. A stored
    // number without an entry leaves the keymap as it is.
    if (QAction *entry = entryWithId(keymapMenu, settings.value(keymapKey, 0).toInt())) {
        entry->setChecked(true);
        view->setKeymap(entry);
    }
    // The comparison mode is not read from the settings: each start begins with entry 0.
    if (QAction *entry = entryWithId(compareMenu, 0)) {
        entry->setChecked(true);
        view->setJudgementCompare(entry);
    }
    // The layout is a sum of bits: 1 for the exercise column, 2 for the digit column. The default
    // 3 shows both; a stored 2 hides the exercise column and keeps the digits.
    const int layout = settings.value(layoutKey, 3).toInt();
    if (QAction *entry = entryWithId(layoutMenu, 156))
        entry->setChecked(layout & 1);
    if (QAction *entry = entryWithId(layoutMenu, 157))
        entry->setChecked(layout & 2);
}

// Ignores which entry was picked and rebuilds the whole value from both ticks, which are already
// up to date when triggered arrives. With only the exercise column ticked it stores 1. The bits
// must match those read in readSettings.
void ObmannWindow::changeLayout(QAction *)
{
    int value = 0;
    if (QAction *entry = entryWithId(layoutMenu, 156))
        value += entry->isChecked() ? 1 : 0;
    if (QAction *entry = entryWithId(layoutMenu, 157))
        value += entry->isChecked() ? 2 : 0;
    QSettings().setValue(layoutKey, value);
}

void ObmannWindow::setKeymap(QAction *entry)
{
    view->setKeymap(entry);
    QSettings().setValue(keymapKey, entry->data().toInt());
}

// Asks for a font first and then for its scope. Button 0 applies it to the whole application,
// button 1 to the judging input only, and each choice has its own settings key. Cancelling either
// dialog changes nothing.
void ObmannWindow::chooseFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font(), this);
    if (!ok)
        return;
    PromptRequest question;
    question.kind = PromptRequest::Buttons;
    question.title = windowTitle();
    question.text = tr("Wollen Sie die Schrift im gesamten Fenster anpassen, oder nur die Wertungseingabe?");
    question.icon = PromptRequest::Question;
    question.buttons = QStringList{tr("alles"), tr("nur Wertungen"), baseText(68)};
    question.defaultButton = 1;
    question.escapeButton = 2;
    const int answer = UserPrompt::ask(question).button;
    if (answer == 0) {
        QApplication::setFont(chosen);
        QSettings().setValue(globalFontKey, chosen);
    } else if (answer == 1) {
        view->setJudgementFont(chosen);
        QSettings().setValue(fontKey, chosen);
    }
}

// Sets the texts that this window translates itself and then passes the change to the base class
// and the view. The pointer tests allow for a call while menus or view do not exist.
void ObmannWindow::languageChanged()
{
    if (juryMenu) {
        if (QAction *entry = entryWithId(juryMenu, 0))
            entry->setText(tr("Anzahl"));
        if (QAction *entry = entryWithId(juryMenu, 1))
            entry->setText(tr("Namen"));
    }
    if (workflowAction)
        workflowAction->setText(tr("Arbeitsablauf"));
    if (compareMenu) {
        const QString texts[] = {tr("sofort"), tr("am Ende"), tr("nie")};
        for (int id = 0; id < 3; ++id) {
            if (QAction *entry = entryWithId(compareMenu, id))
                entry->setText(texts[id]);
        }
        compareMenu->setTitle(tr("Wertungsvergleich"));
    }
    ApplicationWindow::languageChanged();
    if (view)
        view->languageChanged();
}

void ObmannWindow::about()
{
    showAbout(tr("Reglement Stand:<b> %1</b> <br>Netzwerk Version:<b> %2</b> <br><br>Dieses Programm ist das "
                 "<b>Obmann-Modul</b> für die offene elektronische Wertung im Kunstradsport.")
                  .arg(reglement.validityText())
                  .arg(TavixNetIo::getProtocolVersion()));
}

// The text is displayed as rich text, so markup in it takes effect.
void ObmannWindow::Warning(QString text)
{
    showRichMessage(QString(), text, PromptRequest::Warning);
}

// Runs the dialogues of the program start in a fixed order. A negative result from neu() ends it
// at once, without asking for a source or connecting; 0 means there is no judgement to restore; a
// positive result is the id of the judgement to continue from.
void ObmannWindow::Init()
{
    const int result = neu();
    if (result < 0)
        return;
    int next = 0;
    if (result > 0) {
        Wertung_t judgement;
        judgement.clear();
        db.getWertungById(judgement, result);
        Wettkampf(judgement.WettID);
        view->setChiefName(QString::fromUtf8(judgement.Obmann));
        // The jury number of the newest judgement serves as the jury count: if jury 2 stored it,
        // the judging goes on with two juries.
        KampfrichterAnzahl(judgement.Gericht);
        Wertung_t filter;
        filter.clear();
        // Selects the judgements of the same sheet in the same competition, whose rows carry the
        // names of the juries.
        filter.WbID = judgement.WbID;
        filter.WettID = judgement.WettID;
        AutoDeleteList<Wertung_t> judgements;
        db.getWertung(judgements, &filter);
        // Walks backwards and stops once jury 1 has been passed on, so the last group of rows
        // supplies the names: of rows for juries 1, 2, 1, 2 only the last two are used.
        for (int i = judgements.size() - 1; i >= 0; --i) {
            const Wertung_t *stored = judgements.at(i);
            view->setKampfrichter(stored->Gericht, QString::fromUtf8(stored->Ansager),
                                  QString::fromUtf8(stored->Schreiber));
            if (stored->Gericht == 1)
                break;
        }
        // Continues after the sheet judged last: after sheet 41, sheet 42 is selected at the end.
        next = judgement.WbID + 1;
    } else {
        // 0 makes the method ask the user for the count.
        KampfrichterAnzahl(0);
    }
    // The office's competition that waited when the program ended last is
    // stored first and becomes current.
    view->restoreOfficeCompetition();

    // Opens the workflow dialog through the menu entry's connection, just as if the user had
    // picked it.
    workflowAction->trigger();

    PromptRequest source;
    source.kind = PromptRequest::Buttons;
    source.title = windowTitle();
    source.icon = PromptRequest::Question;
    source.text = tr("Wie bekommen Sie die <b>Wertungsbogen</b> ?<ul><li><b>Tavix-Qt:</b><br>Sie verwenden das neue "
                     "Wettkampfbüro <b>Tavix-Qt</b>  und bekommen alle Daten über Netzwerk.<br></li><li><b>Manueller "
                     "Import:</b><br>Sie lesen die Meldungen über das Menü <b>Datei - Import</b> "
                     "ein.<br></li><li><b>Filesystem:</b><br>Sie stellen die Daten als XML-Dateien im Verszeichnis "
                     "<b><i>Wertungen</b></i> mit den Programmen von <b>Holwein</b> bzw. <b>Tarnopek</b> zur "
                     "Verfügung.<br><br>");
    source.richText = true;
    source.buttons = QStringList{tr("manueller Import"), tr("Filesystem"), QStringLiteral("Tavix-Qt")};
    source.buttonPictures = QList<QIcon>{iconById(23), iconById(55), iconById(89)};
    source.defaultButton = 2;
    // The numbers are positions in the button list above, so reordering the buttons means
    // reordering the cases. Any other answer leaves file mode and printer setup untouched.
    switch (UserPrompt::ask(source).button) {
    case 0:
        // With a positive result the competition was already set from the stored judgement; only a
        // start without one has to ask for it here.
        if (result == 0)
            Wettkampf(0);
        view->setFileSystemMode(false);
        view->setupPrinter(false);
        break;
    case 1:
        view->setFileSystemMode(true);
        view->setupPrinter(true);
        break;
    case 2:
        view->setFileSystemMode(false);
        view->setupPrinter(true);
        break;
    default:
        break;
    }

    // Runs after each of the answers, and the sheet is selected even if the user cancels the
    // connection.
    Verbinden();
    view->selectWb(next);
}

// The view decides whether closing is possible. Ignoring the event keeps the window open while a
// judging is running.
void ObmannWindow::closeEvent(QCloseEvent *event)
{
    if (view->mayClose()) {
        ApplicationWindow::closeEvent(event);
        return;
    }
    showRichMessage(windowTitle(),
                tr("Eine laufende Wertung kann nicht geschlossen werden!<br> <b>Schließen Sie die Wertung erst ab!</b>"),
                PromptRequest::Warning);
    event->ignore();
}

// Asks whether to go on with the stored data or clear it. Returns -1 if the database cannot be
// used, the id of the newest judgement if it is to be continued, and 0 if there is none to
// continue. Init relies on these three cases.
int ObmannWindow::neu()
{
    qDebug("testing for neu ...");
    if (!checkDatabase(this, &db))
        return -1;

    // Every stored judgement counts, also those of a judging after the
    // competitions were deleted: nothing judged is hidden from the question.
    // A database whose judgements cannot be read is not judged on as if it
    // held none: the user learns why.
    WettkampfDB::StoredJudgements stored;
    if (!db.storedJudgements(stored)) {
        showMessage(windowTitle(),
                    tr("Die Wertungen der Datenbank '%1' können nicht gelesen werden:\n%2")
                        .arg(db.fileName(), db.lastError()),
                    PromptRequest::Critical);
        return -1;
    }
    const int counted = stored.count;
    const QList<int> &judged = stored.competitions;
    const int result = stored.newestId;
    // Set before the question, since its text names the current competition from this member.
    if (stored.newestCompetition > 0)
        wettkampfId = stored.newestCompetition;

    if (counted > 0) {
        QString text = tr("Die Datenbank entält <b>%1 Wertung(en)!</b><br><br>für folgende <b>Wettkämpfe:</b><br>")
                           .arg(counted);
        // Up to ten competitions get a line each with a star in front; from eleven on they run on
        // in one paragraph, separated by commas, to keep the message short.
        const bool listed = judged.size() <= 10;
        const QString prefix = listed ? QStringLiteral("&nbsp;&nbsp;*&nbsp;") : QString();
        const QString suffix = listed ? QStringLiteral("<br>") : QStringLiteral(", ");
        bool today = false;
        for (int id : qAsConst(judged)) {
            Competition competition;
            db.getCompetition(competition, id);
            // Escaped because the message is rich text: a name containing < would otherwise be
            // read as markup.
            text += prefix + competition.Name.toHtmlEscaped();
            if (competition.Datum == QDate::currentDate()) {
                text += QStringLiteral("  <b>") + tr("heute") + QStringLiteral(" </b>");
                today = true;
            } else {
                text += competition.Datum.toString(QStringLiteral("  dd.MM.yyyy"));
            }
            text += suffix;
        }
        if (stored.withoutCompetition)
            text += prefix + tr("ohne Wettkampf") + suffix;
        // With a single competition it is clear which one would be continued, so the current one
        // is named only when there are several.
        if (judged.size() > 1) {
            Competition current;
            db.getCompetition(current, wettkampfId);
            text += QStringLiteral("<br><br><b>") + tr("aktueller Wettkampf:") + QStringLiteral("</b> ")
                    + current.Name.toHtmlEscaped() + QStringLiteral("<br>");
        }
        text += QStringLiteral("<br><b>") + tr(" Möchten Sie den aktuellen Wettkampf fortsetzen?")
                + QStringLiteral("</b>");
        if (askYesNoRich(windowTitle(), text, PromptRequest::Warning, today))
            return result;
        // Declining the backup goes straight on to clearing. If a backup is wanted but saveAs
        // fails, nothing is deleted and the stored judging continues.
        if (askYesNo(windowTitle(), tr("Wollen Sie die Wertungen vorher sichern?"), PromptRequest::Question, true)
            && !saveAs())
            return result;
        // The clearing dialog can be cancelled or refused. The old id is then returned, so Init
        // still restores the judging from it.
        const bool cleared = askClearDatabase();
        view->selectWb(0);
        return cleared ? 0 : result;
    }

    // Reached only without judgements: starters alone may come from an import made before the
    // judging began.
    AutoDeleteList<Starter_t> sheets;
    db.getStarter(sheets);
    if (!sheets.isEmpty()) {
        if (!askYesNoRich(windowTitle(),
                      tr("Die Datenbank enthält noch keine Wertungen, <b> aber %1 Starter!</b><br><br>Möchten Sie den "
                         "aktuellen Wettkampf fortsetzen?</b>")
                          .arg(sheets.size()),
                      PromptRequest::Information, true)) {
            askClearDatabase();
            view->selectWb(0);
        }
        // Both answers end in 0, even if the starters were kept, as there is no judgement from
        // which Init could restore anything.
        return 0;
    }
    showRichMessage(windowTitle(), QStringLiteral("<b>") + tr("Die Datenbank enthält noch keine Wertungen"),
                PromptRequest::Information);
    return 0;
}

// Returns true only when the database reports no refusal. A running judging, cancelling the
// question and a refused clearing all give false, which neu() takes as a reason to keep the stored
// judging.
bool ObmannWindow::askClearDatabase()
{
    // The running judging's sheet and competition would go, and its release
    // would store rows for a sheet no longer there: it is ended first.
    if (!view->mayClose()) {
        showRichMessage(windowTitle(),
                    tr("Die Datenbank kann während einer laufenden Wertung nicht gelöscht werden!<br> "
                       "<b>Schließen Sie die Wertung erst ab!</b>"),
                    PromptRequest::Warning);
        return false;
    }
    PromptRequest question;
    question.kind = PromptRequest::Buttons;
    question.title = windowTitle();
    question.text = tr("<b>Was wollen Sie alles löschen?</b>");
    question.richText = true;
    question.icon = PromptRequest::Question;
    question.buttons = QStringList{tr("Starter+Wertungen"), tr("Wertungen"), baseText(68)};
    question.defaultButton = 2;
    question.escapeButton = 2;
    const int answer = UserPrompt::ask(question).button;
    // Button 0 deletes starters and judgements, button 1 the judgements only; every other answer
    // leaves the database alone.
    if (answer != 0 && answer != 1)
        return false;
    qDebug("loesche %s...", answer == 0 ? "Starter+Wertungen" : "Wertungen");
    // The judged files go only with the judgements they show.
    const QString refusal = db.clearJudging(answer == 0, [this] { view->removeJudgedFiles(); });
    // Also a clearing refused half-way may have taken the competitions.
    dropDeletedCompetition();
    if (!refusal.isEmpty()) {
        showRichMessage(windowTitle(), refusal, PromptRequest::Critical);
        return false;
    }
    return true;
}

// The view and this window each hold a competition id, and the two are checked separately. If this
// window's competition still exists, its id and the status bar stay as they are.
void ObmannWindow::dropDeletedCompetition()
{
    // As on a fresh database: no competition until one is chosen or the
    // office sends one.
    if (view->competitionDeleted(view->currentCompetition().ID))
        view->setWettID(0);
    if (!view->competitionDeleted(wettkampfId))
        return;
    qDebug("ObmannWindow: competition %d deleted", wettkampfId);
    wettkampfId = 0;
    statusBar->message()->clear();
    statusBar->showMessage(tr("noch kein Wettkampf konfiguriert!"));
}

// An id other than 0 is taken over without asking, while 0 opens the dialog. Cancelling it keeps
// competition 7 if 7 is current; with none current, the error message appears and the dialog comes
// back.
void ObmannWindow::Wettkampf(int id)
{
    // Asked again until a competition is chosen, unless one is current.
    while (id == 0) {
        // Created at the first use and kept for later calls.
        if (!wettkampfDialog)
            wettkampfDialog = new WettkampfDialog(this, &db);
        if (wettkampfDialog->exec() == QDialog::Accepted)
            id = wettkampfDialog->id;
        else if (wettkampfId != 0)
            return;
        if (id == 0)
            showMessage(windowTitle(), tr("Sie müssen einen gültigen Wettkampf eingeben!"), PromptRequest::Critical);
    }
    Competition competition;
    db.getCompetition(competition, id);
    wettkampfId = id;
    qDebug("Wettkampf valid");
    // A message shown without a time limit, such as the one about the missing competition, stays
    // until it is cleared and can cover the label filled next.
    statusBar->clearMessage();
    // The label shows plain text, so a name with markup appears as typed.
    statusBar->message()->setText(competition.Name + QLatin1Char(' ') + baseText(8) + QLatin1Char(' ')
                                  + competition.Datum.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ')
                                  + baseText(9) + QLatin1Char(' ') + competition.Ort + QStringLiteral("   ")
                                  + baseText(14) + QLatin1Char(' ') + competition.Veranstalter);
    view->setWettID(id);
}

// A count other than 0 is taken as given; 0 asks for a number from 1 to 3, starting from the
// present one. Cancelling keeps the old count, which is still passed on below, so menu, status bar
// and view agree in each case.
void ObmannWindow::KampfrichterAnzahl(int count)
{
    if (count != 0) {
        juryCount = count;
    } else {
        bool ok = false;
        const int value = askInteger(QStringLiteral("Tavix-Qt Anzahl Jurys"), tr("Mit wie vielen Jurys wird gewertet?"),
                                     juryCount, 1, 3, 1, &ok);
        if (ok)
            juryCount = value;
    }
    // Needs the new juryCount, which it reads from the member.
    syncCorrectionMenu();
    statusBar->setMaxKampfrichter(juryCount);
    view->setJuryCount(juryCount);
    // The judging view's columns and name blocks follow the jury count.
    fitToScreen(frameRoom);
}

// Fills the dialog with the names the view holds and writes them back only when it is accepted, so
// cancelling loses nothing. Juries are counted from 1. The string that arrives with the view's
// signal is not used.
void ObmannWindow::KampfrichterNamen(QString)
{
    KampfrichterDialog dialog(this, juryCount, &db);
    QString name;
    view->getChiefName(name);
    dialog.setCommonName(name);
    for (int jury = 1; jury <= juryCount; ++jury) {
        QString announcer, writer;
        view->getKampfrichter(jury, announcer, writer);
        dialog.setName1(jury, announcer);
        dialog.setName2(jury, writer);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    view->setChiefName(dialog.getCommonName());
    for (int jury = 1; jury <= juryCount; ++jury)
        view->setKampfrichter(jury, dialog.getName1(jury), dialog.getName2(jury));
}

void ObmannWindow::Verbinden()
{
    auto *dialog = new ConnectDialog(this, 1, &net);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog;
    if (!accepted) {
        // The view's title tells the user that the program cannot be used without an accepted
        // connection.
        view->setTitle(QStringLiteral("-------- unbenutzbar ! --------"));
        return;
    }
    qDebug("connection changed!!!!!!!!");
    // Read only after the dialog was accepted, so that the title shows the address and area in
    // force from now on.
    const TavixAddress own = net.ownAddress();
    view->setTitle(own.getAppName() + QStringLiteral(" &nbsp;&nbsp;") + tr("Fläche %1").arg(int(own.area)));
}

void ObmannWindow::Import()
{
    // Created without a parent, so nothing else deletes the dialog; that happens below once the
    // import returns.
    auto *dialog = new MeldeImportDialog(false);
    dialog->importFile(&db, &reglement, false, true, false);
    delete dialog;
}

void ObmannWindow::Drucken()
{
    // The dialog and its creators are built at the first print and then reused. The list keeps the
    // creators for the destructor, which deletes them.
    if (!printDialog) {
        printDialog = new PrintDialog(this, wettkampfId);
        documents << new StarterlistCreator(&db, &reglement, wettkampfId)
                  << new WertungsBogenCreator(&db, &reglement, wettkampfId)
                  << new LizenzControlCreator(&db, &reglement, wettkampfId)
                  << new WertungsBlattCreator(&db, &reglement, wettkampfId)
                  << new ErgebnislistCreator(&db, &reglement, wettkampfId)
                  << new StatisticsCreator(&db, &reglement, wettkampfId);
        for (DocCreator *document : qAsConst(documents))
            printDialog->addCreator(document);
    }
    // Needed at each call: the competition may have changed since the dialog was built with the id
    // of that time.
    printDialog->setWettkampf(wettkampfId);
    printDialog->exec();
}

void ObmannWindow::DemoWB()
{
    qDebug("ObmannWindow::DemoWB()");
    DemoImporter importer(&reglement);
    MeldeImportEngine engine;
    engine.importMeldung(&importer, &db, &reglement, true, true, true);
    // Jumps to the demo sheet if the import produced one; otherwise the current selection stays.
    if (!engine.importedIds.isEmpty())
        view->selectWb(engine.importedIds.first());
}

void ObmannWindow::correct()
{
    // Returns at once without waiting for a choice; the picked entry reaches the view through the
    // connection made in buildMenus.
    correctionMenu->popup(QCursor::pos());
}
