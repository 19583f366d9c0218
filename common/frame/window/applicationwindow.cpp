/*
 * Builds a main window with its menus, language button and help entries, and applies and stores
 * the settings chosen there. Menu entries carry a number as their data; menuText turns it into a
 * text when the menus are built and again after each language change, so both use one table. The
 * constructor sets the application's names first, because the settings depend on them. setLanguage
 * then selects the stored language, and restoreSettings brings the menus, style, font and size in
 * line with it. Closing the window first closes the open dialogs and is refused while one of them
 * holds changes.
 */
#include "applicationwindow.h"

#include "basetext.h"
#include "builtinicons.h"
#include "conversions.h"
#include "dateidialog.h"
#include "helpviewer.h"
#include "languagedialog.h"
#include "languageregistry.h"
#include "quonaction.h"
#include "quondialog.h"
#include "quonprops.h"
#include "textroutines.h"
#include "tooltipeater.h"
#include "userprompt.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDialog>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The process-wide touch-operation switch; nothing sets it true.
bool touchSwitch = false;

const char organisationDomain[] = "tavix.example.org";

// Removes every colon, not just a final one, so that the text of a form label can serve as a menu
// entry.
QString withoutColon(const QString &text)
{
    return QString(text).remove(QLatin1Char(':'));
}

} // namespace

ApplicationWindow::ApplicationWindow(const QString &appName, const QString &version, const char *helpFileName,
                                     bool useReglementArg)
    : QMainWindow(nullptr)
    , useReglement(useReglementArg)
{
    touchSwitch = false;
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    // The object name serves again as the title of the about boxes and is handed to the help
    // viewer, so changing it changes those too.
    setObjectName(QStringLiteral("%1 - Qt").arg(appName));
    setWindowTitle(objectName());
    helpFile = helpFileName ? QString::fromUtf8(helpFileName) : appName + QStringLiteral("Help.html");
    // A QSettings object made without arguments finds its storage by the organisation and
    // application names. They must be set before the first such access, and changing them would
    // cut users off from their stored choices.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumo_Tavix"));
    QCoreApplication::setOrganizationDomain(QLatin1String(organisationDomain));
    QCoreApplication::setApplicationName(appName);
    QCoreApplication::setApplicationVersion(version);

    auto *bar = new QMenuBar(this);
    setMenuBar(bar);

    fileMenu = bar->addMenu(menuText(0));
    // The number in data() is what retextEntries later hands to menuText; an entry without it
    // keeps its first text.
    fileMenu->menuAction()->setData(0);
    auto *separator = new QuonAction(fileMenu, 98);
    separator->setSeparator(true);
    // Quitting goes through closing the windows, so that closeEvent can still refuse while data is
    // unsaved.
    new QuonAction(iconById(21), menuText(99), fileMenu, qApp, SLOT(closeAllWindows()),
                   QKeySequence(QKeySequence::Quit), 99);

    settingsMenu = bar->addMenu(menuText(100));
    settingsMenu->menuAction()->setData(100);
    touchSwitch = false;
    new QuonAction(menuText(101), settingsMenu, this, SLOT(chooseFont()), QKeySequence(), 101);

    QMenu *styleMenu = settingsMenu->addMenu(menuText(103));
    styleMenu->menuAction()->setData(103);
    const QStringList styles = QStyleFactory::keys();
    // The entries show Qt's own style names and get no number: styleSelected creates the style
    // from the entry's text, so that text must never be translated.
    for (const QString &name : styles)
        styleMenu->addAction(name);
    connect(styleMenu, &QMenu::triggered, this, &ApplicationWindow::styleSelected);

    createLanguageButton();

    new QuonAction(menuText(110), settingsMenu, this, SLOT(chooseLang()), QKeySequence(), 110);
    fileMenu->addSeparator()->setData(109);

    nameFormatMenu = new QMenu(menuText(140), settingsMenu);
    QuonAction::insertMenu(settingsMenu, nameFormatMenu, 140);
    nameFormatGroup = new QActionGroup(this);
    nameFormatGroup->setExclusive(true);
    // These numbers also carry the choice: nameFormatSelected stores 1 for 142 and 0 for 141, and
    // restoreSettings maps the stored value back to the entry.
    for (int id : {141, 142}) {
        QAction *entry = nameFormatMenu->addAction(menuText(id));
        entry->setCheckable(true);
        entry->setData(id);
        nameFormatGroup->addAction(entry);
    }
    // The group's triggered signal comes from a user's choice and not from setChecked, so
    // restoreSettings can tick an entry without storing it again.
    connect(nameFormatGroup, &QActionGroup::triggered, this, &ApplicationWindow::nameFormatSelected);

    decimalMenu = new QMenu(menuText(145), settingsMenu);
    QuonAction::insertMenu(settingsMenu, decimalMenu, 145);
    decimalGroup = new QActionGroup(this);
    decimalGroup->setExclusive(true);
    // 146 stands for the comma and 147 for the point, in dezimalTrennerSelected as in
    // restoreSettings.
    for (int id : {146, 147}) {
        QAction *entry = decimalMenu->addAction(menuText(id));
        entry->setCheckable(true);
        entry->setData(id);
        decimalGroup->addAction(entry);
    }
    connect(decimalGroup, &QActionGroup::triggered, this, &ApplicationWindow::dezimalTrennerSelected);

    settingsMenu->addSeparator()->setData(179);

    // The tools and application menus get no entries here. languageChanged takes a menu that is
    // still empty off the bar, so entries have to be added before it first runs.
    toolsMenu = bar->addMenu(menuText(200));
    toolsMenu->menuAction()->setData(200);
    applicationMenu = bar->addMenu(menuText(300));
    applicationMenu->menuAction()->setData(300);
    helpMenu = bar->addMenu(menuText(900));
    helpMenu->menuAction()->setData(900);

    new QuonAction(iconById(28), menuText(901), helpMenu, this, SLOT(help()), QKeySequence(QKeySequence::HelpContents),
                   901);
    aboutAction = new QuonAction(iconById(89), menuText(912), helpMenu, this, SLOT(about()),
                                 QKeySequence(Qt::CTRL + Qt::Key_F1), 912);
    new QuonAction(iconById(52), menuText(980), helpMenu, this, SLOT(tutorials()), QKeySequence(), 980);
    new QuonAction(iconById(74), menuText(990), helpMenu, this, SLOT(aboutQt()), QKeySequence(), 990);

    // Installed on the application object, the filter sees the events of all widgets and not only
    // those of this window. As a child of the window it goes away with it.
    auto *eater = new TooltipEater(this);
    qApp->installEventFilter(eater);
    tooltipAction = helpMenu->addAction(menuText(991));
    tooltipAction->setCheckable(true);
    // Set before the connection is made, and toggled is sent only on a change: the filter hears
    // nothing until the entry is first ticked, so until then its own starting state counts.
    tooltipAction->setChecked(false);
    tooltipAction->setData(991);
    connect(tooltipAction, &QAction::toggled, eater, &TooltipEater::setTooltip);

    if (languageButton)
        bar->setCornerWidget(languageButton, Qt::TopRightCorner);
}

ApplicationWindow::~ApplicationWindow()
{
    reglement.close();
}

// Gives the text for a number in the language now in force. The translation is looked up at each
// call, so calling again after a language change is enough to get the new text. A number without a
// case shows up in the menu as "unknown id", so a new entry with a number also needs a case here.
QString ApplicationWindow::menuText(int id)
{
    switch (id) {
    case 0: return tr("Datei");
    case 1: return tr("Neu");
    case 2: return withoutColon(baseText(11));
    case 3:
    case 302: return baseText(60);
    case 4: return baseText(0);
    case 10: return tr("Import...");
    case 11: return tr("Verbinden...");
    case 12: return baseText(65) + QStringLiteral("...");
    case 13: return baseText(64) + QStringLiteral("...");
    case 14: return tr("Vergleichen...");
    case 15: return tr("Schützen...");
    case 16: return tr("Export...");
    case 90: return baseText(77) + QStringLiteral("...");
    case 99: return tr("Quit");
    case 100: return tr("Einstellungen");
    case 101: return tr("Schrift");
    case 103: return tr("Style");
    case 104: return tr("Vordergrund");
    case 105: return tr("Hintergrund");
    case 110: return tr("Sprache") + QStringLiteral("...");
    case 120: return tr("Tastenbelegung");
    case 130: return tr("Fullscreen");
    case 140: return tr("Namen Format");
    // The two name entries show their own format. With base texts 55 and 56 reading "A:" and "B:",
    // 141 gives "B A" and 142 gives "A, B".
    case 141: return withoutColon(baseText(56)) + QLatin1Char(' ') + withoutColon(baseText(55));
    case 142: return withoutColon(baseText(55)) + QStringLiteral(", ") + withoutColon(baseText(56));
    case 145: return tr("Dezimal Trennzeichen");
    case 146: return tr(",  (Komma)");
    case 147: return tr(".  (Punkt)");
    case 148: return tr("Email Einstellungen");
    case 150: return tr("Startgemeinschaften ...");
    case 151: return tr("Mannschaften U13/U11");
    case 155: return tr("Layout");
    // A menu entry has a single line, so the base text's line breaks are taken out.
    case 156: return QString(baseText(18)).remove(QLatin1Char('\n'));
    case 157: return baseText(42);
    case 160: return baseText(78) + QStringLiteral("...");
    case 170: return QString(baseText(12)).replace(QLatin1Char(':'), QStringLiteral("..."));
    case 171: return tr("Jury");
    case 172: return tr("aktuelle Übung");
    case 173: return tr("alternierende Zeilenfarbe");
    case 180: return tr("Ende Signal");
    case 181: return tr("Netzwerkwarnungen");
    case 182:
    case 206: return tr("Aktualisierung");
    case 183: return tr("Stammverein");
    case 197: return tr("Internetzugriff");
    case 198: return tr("Netzwerk Bugfix");
    case 199: return tr("Windows Bugfix");
    case 200: return tr("Werkzeuge");
    case 201: return baseText(80);
    case 202: return tr("Formulare");
    case 203: return tr("alle WB prüfen");
    case 204: return tr("Teams melden");
    case 205: return tr("Netzwerk rücksetzen");
    case 207: return tr("InternetAdapter");
    case 300: return tr("Application");
    case 301: return baseText(29);
    case 303: return tr("Korrigieren");
    case 304: return tr("WB Senden");
    case 305: return tr("Sync Dialog");
    case 900: return baseText(76);
    // Looked up under the context of Qt's message box, so that Qt's own translation file can
    // supply the text.
    case 901: return QCoreApplication::translate("QMessageBox", "Help");
    case 910: return tr("über Lumo");
    case 912: return tr("über Tavix");
    case 913: return tr("überPilo");
    case 980: return tr("Tutorials");
    case 990: return QCoreApplication::translate("QMessageBox", "About Qt");
    case 991: return tr("Tooltipps");
    // Not an entry's text but a rich-text notice for the user, kept in the same table.
    case 1000:
        return tr("Wenn Sie die <b>online-Hilfe</b> oder die <b>Reglementtexte</b> geöffnet haben, kann es etwas "
                  "dauern, bis die Dokumente gelesen werden.<br><br>Bei einigen wenigen Programmen z.B. <b>Lumo und "
                  "TavixTraining</b> müssen Sie das <b>Programm neu starten</b> damit auch das <b>Hauptfenster die "
                  "neue Einstellung übernimmt</b>!");
    default: return QStringLiteral("unknown id");
    }
}

// Like the three addresses below, read from the settings at each call, so a changed setting counts
// at once and the built-in value only serves when none is stored.
QString ApplicationWindow::bugReportAddress()
{
    return QSettings().value(QStringLiteral("BUGREPORT_ADDRESS"), QStringLiteral("bugs@tavix.example.org")).toString();
}

QString ApplicationWindow::homepage()
{
    return QSettings().value(QStringLiteral("HOMEPAGE"), QStringLiteral("https://tavix.example.org")).toString();
}

QString ApplicationWindow::tutorialsAddress()
{
    // The default is built on homepage(), so a changed HOMEPAGE setting moves the tutorials along
    // with it unless they have a setting of their own.
    return QSettings().value(QStringLiteral("TUTORIALS_ADDRESS"), homepage() + QStringLiteral("/tutorials")).toString();
}

QString ApplicationWindow::supportAddress()
{
    return QSettings().value(QStringLiteral("SUPPORT_ADDRESS"), QStringLiteral("support@tavix.example.org")).toString();
}

// Makes the button without a parent; the menu bar takes it over when the constructor puts it into
// the corner. The one dialog made here is used by the button, by the menu entry and by
// setLanguage. With useReglement it offers only languages that have a rule book, because
// languageChanged will try to open it.
void ApplicationWindow::createLanguageButton()
{
    languageButton = new QPushButton;
    languageDialog = new LanguageDialog(useReglement, this);
    connect(languageButton, &QPushButton::clicked, languageDialog, &QDialog::exec);
}

bool ApplicationWindow::isFullScreen() const
{
    return windowState() & Qt::WindowFullScreen;
}

// Selects the language for the start. The empty code makes the registry restore the stored choice;
// if there is none, or its folder is gone, the current code stays empty and the dialog asks. A
// user who dismisses the dialog keeps the German source texts.
void ApplicationWindow::setLanguage()
{
    HelpViewer::setSource(helpFile);
    selectLanguage(QString(), QString());
    if (currentLanguage().code.isEmpty() && languageDialog)
        languageDialog->exec();
}

// Brings everything that depends on the language in line with the current one: rule book, button,
// menu texts. It runs for each language-change event and once from restoreSettings, so it must
// bear being repeated.
void ApplicationWindow::languageChanged()
{
    // A copy, because currentLanguage() refers to the registry's own entry, which the next
    // selection overwrites.
    const LanguageInfo language = currentLanguage();
    const QString ruleBook = language.code + QStringLiteral("/Reglement.ldb");
    if (useReglement) {
        // A rule book that cannot be opened only brings a message. The button and menus below are
        // still updated, so the user can go on to choose another language.
        if (!reglement.open(ruleBook, true)) {
            showRichMessage(tr("<b>Das Reglement kann nicht geöffnet werden!</b><br><br>Wahrscheinlich: <ul><li>ist Ihr "
                           "Installation fehlerhaft!!</li><li>wird die ausgewählte Sprache nicht mehr "
                           "unterstützt</li></ul><br><b>Wählen Sie unbedingt eine andere Sprache!</b>"),
                        PromptRequest::Critical);
        } else {
            char buffer[64];
            toBuffer(buffer, reglement.version(), int(sizeof buffer));
            const QDate edition = parseDate(buffer);
            const int thisYear = QDate::currentDate().year();
            // An edition of 2021 with a validity of 4 years gives 2025, and the warning appears
            // from the start of 2025 because the equal year counts as expired. An invalid date has
            // the year 0 and so counts as expired too.
            const int validUntil = edition.year() + reglement.validityYears();
            if (validUntil <= thisYear) {
                // Only a lead of two years or more points to a wrong computer clock: in 2025 an
                // edition of 2026 passes without a word, one of 2027 brings the question.
                showRichMessage(tr("<b><font color=#FF0000>Das Reglement ist wahrscheinlich nicht mehr "
                               "gültig!</font><br><br>Bitte aktualisieren Sie die Software!</b>"),
                            PromptRequest::Critical);
            } else if (edition.year() - thisYear > 1) {
                showRichMessage(tr("Das Datum ihres Rechner ist wesentlich älter als das Reglement!<br><br>Ist "
                               "<b>heute</b> wirklich der <b><font color=#FF0000>%1</font></b>?")
                                .arg(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)),
                            PromptRequest::Critical);
            }
        }
    }
    if (languageButton) {
        languageButton->setText(language.name);
        const int height = fontMetrics().height();
        // The flag is scaled to the height of the font. Without a flag an empty icon is set, or
        // else the previous language's flag would stay.
        languageButton->setIcon(language.flag.isNull()
                                    ? QIcon()
                                    : QIcon(QPixmap::fromImage(language.flag.scaledToHeight(height, Qt::FastTransformation))));
    }
    // The bar's own actions are the menu titles, so they are renamed here as well. The entries of
    // the style menu are left out, because their texts are Qt's style names.
    retextEntries(menuBar()->actions());
    retextEntries(fileMenu->actions());
    retextEntries(settingsMenu->actions());
    retextEntries(helpMenu->actions());
    retextEntries(toolsMenu->actions());
    retextEntries(applicationMenu->actions());
    retextEntries(nameFormatGroup->actions());
    retextEntries(decimalGroup->actions());
    if (layoutMenu)
        retextEntries(layoutMenu->actions());
    // Fetched here because the window icon can be set after the constructor, which gave the entry
    // a stock icon.
    aboutAction->setIcon(windowIcon());
    removeIfEmpty(toolsMenu);
    removeIfEmpty(applicationMenu);
}

// Renames the entries that carry a number. Separators are skipped even if they have one, since
// numbers such as 98 or 109 have no text in menuText.
void ApplicationWindow::retextEntries(const QList<QAction *> &entries)
{
    for (QAction *entry : entries) {
        if (entry->data().isValid() && !entry->isSeparator())
            entry->setText(menuText(entry->data().toInt()));
    }
}

// Takes a menu without entries off the bar. Adding entries later does not bring it back by itself;
// calling this again for a menu already removed changes nothing.
void ApplicationWindow::removeIfEmpty(QMenu *menu)
{
    if (!menu->actions().isEmpty())
        return;
    menu->setTitle(QString());
    menuBar()->removeAction(menu->menuAction());
}

// Applies the stored settings to the finished window. It needs the language selected and the menus
// filled, because it starts with languageChanged. The size comes last, since texts, style and font
// all change the size hint.
void ApplicationWindow::restoreSettings()
{
    languageChanged();
    touchSwitch = false;
    QuonProps *props = QuonProps::instance();
    // Without a stored value the entry is ticked, and the tick reaches the event filter through
    // the toggled signal.
    tooltipAction->setChecked(props->getInt(QStringLiteral("TOOLTIP"), 1) != 0);
    const int nameId = QuonProps::getNameFormat() ? 142 : 141;
    for (QAction *entry : nameFormatGroup->actions()) {
        if (entry->data().toInt() == nameId) {
            entry->setChecked(true);
            break;
        }
    }
    // Any separator other than the point is shown as the comma.
    const int decimalId = QuonProps::getDecimalSeparator() == '.' ? 147 : 146;
    for (QAction *entry : decimalGroup->actions()) {
        if (entry->data().toInt() == decimalId) {
            entry->setChecked(true);
            break;
        }
    }
    // styleSelected takes the style's name from an action, so a temporary one carries the stored
    // name. A name that Qt does not know leaves the style as it is.
    auto *style = new QAction(props->get(QStringLiteral("STYLE"), ""), this);
    styleSelected(style);
    delete style;

    const QVariant stored = QSettings().value(QStringLiteral("GlobalFont"));
    if (stored.isValid()) {
        const QFont font = stored.value<QFont>();
        // A stored value that is no font converts to the default font and is skipped, as is a
        // stored font equal to the default.
        if (font != QFont())
            QApplication::setFont(font);
    }

    fitToScreen();
}

// Gives the window its preferred size, cut to the usable part of its screen, and moves a visible
// window back onto it. frameRoom is height kept free for the window's frame: with 768 available
// and a frameRoom of 40, a hint of 900 becomes 728.
void ApplicationWindow::fitToScreen(int frameRoom)
{
    // In these states the window system sets the size, and a resize would work against it.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // The window has no handle until its native window is made; until then the primary screen is
    // assumed.
    QScreen *screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Controls shown or hidden just now: the layouts settle first, inner
    // ones before those holding them, so the hint is the new one.
    const QList<QLayout *> layouts = findChildren<QLayout *>();
    // findChildren lists an object before those inside it, so going backwards reaches the inner
    // layouts first.
    for (auto it = layouts.crbegin(); it != layouts.crend(); ++it)
        (*it)->activate();
    adjustSize();
    updateGeometry();
    const QSize hint = sizeHint();
    const QSize room(available.width(), available.height() - frameRoom);
    qDebug("height: hint=%d available=%d", hint.height(), room.height());
    resize(hint.boundedTo(room));
    // Before the window is shown its frame is not known yet, so there is no position to correct.
    if (!isVisible())
        return;
    // A window grown past the screen's edge moves back onto it.
    const QRect frame = frameGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919, a frame
    // 1000 wide at 1200 moves to 920. For a frame wider than the screen the outer qMax wins, so
    // its left edge stays in view; the next line does the same for the top.
    const int x = qMax(available.left(), qMin(frame.left(), available.right() + 1 - frame.width()));
    const int y = qMax(available.top(), qMin(frame.top(), available.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        move(x, y);
}

void ApplicationWindow::help()
{
    HelpViewer::showHelp(objectName());
    HelpViewer::instance()->setWindowIcon(windowIcon());
}

void ApplicationWindow::about()
{
    showAbout(QString());
}

// Shows the about box with a program's own lines in it. The text is rich text and extraText goes
// in as it is, so a caller may use markup but must escape plain text.
void ApplicationWindow::showAbout(const QString &extraText)
{
    const QString portal = homepage();
    // An address without a scheme is parsed as a path and has no host; the link then shows the
    // whole setting.
    const QString host = QUrl(portal).host().isEmpty() ? portal : QUrl(portal).host();
    const QString text =
        QStringLiteral("<b>") + QCoreApplication::applicationName() + QStringLiteral("</b><br><br>") +
        tr("Programm Version") + QStringLiteral(": <b>") + QCoreApplication::applicationVersion() +
        QStringLiteral("</b> ") + QStringLiteral("&nbsp;&nbsp;(") + QSysInfo::kernelType() + QLatin1Char(' ') +
        QSysInfo::buildCpuArchitecture() + QStringLiteral(")<br>") + extraText + QStringLiteral("<br><br>") +
        tr("Bug-Reports bitte an") + QStringLiteral(": <a href=\"mailto:%1\">%1</a>").arg(bugReportAddress()) +
        QStringLiteral("<br>") + tr("Homepage") + QStringLiteral(" : <a href=\"%1\">%2</a>").arg(portal, host);
    QMessageBox::about(this, objectName(), text);
}

void ApplicationWindow::aboutQt()
{
    QMessageBox::aboutQt(this, objectName());
}

void ApplicationWindow::tutorials()
{
    QDesktopServices::openUrl(QUrl(tutorialsAddress()));
}

// Gives the whole application fixed light colours in place of those of the desktop. Roles missing
// from the table keep the value from this window's palette.
void ApplicationWindow::setupColors()
{
    QPalette pal = palette();
    const QColor text = pal.color(QPalette::Active, QPalette::WindowText);
    const QColor window = pal.color(QPalette::Active, QPalette::Window);
    // Halfway between text and background, for disabled texts: black on a grey of 240 gives 120.
    // It is taken from the palette as it was before the table is applied.
    const QColor mid((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                     (text.blue() + window.blue()) / 2);
    struct Row
    {
        QPalette::ColorRole role;
        QColor active, inactive, disabled;
    };
    const QColor highlight(0xFF, 0x9E, 0x39);
    const Row rows[] = {
        {QPalette::Window, Qt::lightGray, Qt::lightGray, Qt::lightGray},
        {QPalette::Base, Qt::white, Qt::white, Qt::white},
        {QPalette::WindowText, Qt::black, Qt::black, mid},
        {QPalette::Text, Qt::black, Qt::black, mid},
        {QPalette::Button, Qt::lightGray, Qt::lightGray, Qt::gray},
        {QPalette::ButtonText, Qt::black, Qt::black, mid},
        {QPalette::AlternateBase, Qt::white, Qt::white, Qt::red},
        {QPalette::BrightText, Qt::blue, Qt::blue, Qt::blue},
        {QPalette::Light, Qt::white, Qt::white, Qt::lightGray},
        {QPalette::Midlight, Qt::white, Qt::white, Qt::lightGray},
        {QPalette::Dark, Qt::darkGray, Qt::darkGray, Qt::darkGray},
        {QPalette::Mid, Qt::gray, Qt::gray, Qt::gray},
        {QPalette::Shadow, Qt::black, Qt::black, Qt::black},
        {QPalette::Highlight, highlight, highlight, QColor(0xEF, 0xA5, 0x10)},
        {QPalette::HighlightedText, Qt::black, Qt::black, Qt::black},
    };
    for (const Row &row : rows) {
        pal.setBrush(QPalette::Active, row.role, QBrush(row.active, Qt::SolidPattern));
        pal.setBrush(QPalette::Inactive, row.role, QBrush(row.inactive, Qt::SolidPattern));
        pal.setBrush(QPalette::Disabled, row.role, QBrush(row.disabled, Qt::SolidPattern));
    }
    QApplication::setPalette(pal);
}

// Copies the database to a file that the user chooses. False means that there is nothing to copy
// or that the copy failed; a cancelled dialog gives true, because nothing went wrong.
bool ApplicationWindow::saveAs()
{
    // The database in use: another one than the path of the setting where
    // the user chose another at the start (checkDatabase).
    const QString current = database && database->isOpen() ? database->fileName() : databasePath;
    if (current.isEmpty())
        return false;
    static const DateiFormat formats[] = {{"Tavix-Qt Datenbank", Database}, {nullptr, Unknown}};
    auto *dialog = new DateiDialog(this, false, formats, 4, nullptr);
    dialog->setProtectedFile(current);
    if (dialog->exec() != QDialog::Accepted) {
        delete dialog;
        return true;
    }
    const QString target = dialog->getFilename();
    delete dialog;
    qDebug() << "ApplicationWindow::saveAs" << target;
    // A database in write-ahead mode keeps its latest commits beside the file.
    if (database && database->isOpen())
        database->checkpoint();
    // Cleared so that the message cannot show the error of an earlier call, and read right after
    // the copy, before building the message can change it.
    errno = 0;
    const bool copied = copyFile(current, target);
    if (!copied) {
        const int error = errno;
        showRichMessage(windowTitle(), tr("Die Sicherung ist fehlgeschlagen!<br><br><b>") + QString::fromLocal8Bit(strerror(error)).toHtmlEscaped(),
             PromptRequest::Critical);
    }
    return copied;
}

void ApplicationWindow::toggleFullScreen()
{
    // Flips only the full-screen bit, so a maximized window is maximized again after leaving full
    // screen.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

// Lets the user choose the application's font. It takes effect at once in either case; the
// question only decides whether restoreSettings finds it at the next start.
void ApplicationWindow::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, this->font(), this, QString());
    if (!ok)
        return;
    QApplication::setFont(font);
    if (askYesNo(windowTitle(), tr("Möchten Sie diese Einstellung in Zukunft immer verwenden?"),
                 PromptRequest::Question, true))
        QSettings().setValue(QStringLiteral("GlobalFont"), font);
}

// Serves the style menu and restoreSettings. An unknown name returns before anything is stored, so
// the setting keeps the last style that could be created.
void ApplicationWindow::styleSelected(QAction *action)
{
    touchSwitch = false;
    QStyle *style = QStyleFactory::create(action->text());
    if (!style)
        return;
    QuonProps::instance()->setString(QStringLiteral("STYLE"), action->text());
    // The application takes ownership of the style and deletes the one it had been given before.
    QApplication::setStyle(style);
}

// Follows a refused close after a short delay. It tests whether a dialog still exists, not whether
// it has changes: if one does, the user is asked to close it, otherwise the window tries to close
// again.
void ApplicationWindow::tellCloseFailed()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (qobject_cast<QuonDialog *>(widget)) {
            showRichMessage(QStringLiteral("Lumo-Qt"), tr("<b>Bitte schliessen Sie die Fenster</b> mit bearbeiteten Daten."),
                 PromptRequest::Warning);
            return;
        }
    }
    close();
}

void ApplicationWindow::nameFormatSelected(QAction *action)
{
    QuonProps::setNameFormat(action->data().toInt() == 142 ? 1 : 0);
}

void ApplicationWindow::dezimalTrennerSelected(QAction *action)
{
    QuonProps::setDecimalSeparator(action->data().toInt() == 147 ? '.' : ',');
}

// Answers a byte on fd by closing all windows, with the same right to refuse as any other close.
// It expects fd to be ready for reading, since read would otherwise block the window.
void ApplicationWindow::signal_handler(int fd)
{
    // Closing can open messages that run an event loop of their own; the notifier stays off so
    // that it cannot call this again meanwhile.
    if (signalNotifier)
        signalNotifier->setEnabled(false);
    char byte = 0;
    // The byte has to be taken out, or the notifier would fire again as soon as it is switched on.
    if (::read(fd, &byte, 1) < 0)
        qDebug() << "ApplicationWindow::signal_handler read failed";
    QApplication::closeAllWindows();
    if (signalNotifier)
        signalNotifier->setEnabled(true);
}

void ApplicationWindow::chooseLang()
{
    if (languageDialog)
        languageDialog->exec();
}

// Asks whether to flip a stored switch, which by the question's own words counts only after a
// restart. Without the menu entry there is nothing to do.
void ApplicationWindow::toggleVirtualStore()
{
    if (!virtualStoreAction)
        return;
    QSettings settings;
    const bool on = settings.value(QStringLiteral("EMULATE_VIRTUAL_STORE"), false).toBool();
    const QString question =
        (on ? tr("Zur Zeit ist die Windows <b>Problemlösung</b> aktive.<br>Wollen Sie diese nun wieder "
                 "<b>deaktivieren</b>?")
            : tr("Unter Windows gibt es gelegentlich Probleme mit dem Dateizugriff.<br>Wollen Sie die Windows "
                 "<b>Problemlösung aktivieren</b>?")) +
        tr("<br><br>Sie müssen das <b>Programm neu starten</b>, damit die Änderung aktiv wird.");
    // A click may already have changed the tick, so it is set from the stored value: if the switch
    // is on and the user declines, the entry is ticked again.
    bool now = on;
    if (askYesNoRich(windowTitle(), question, PromptRequest::Information, true)) {
        now = !on;
        settings.setValue(QStringLiteral("EMULATE_VIRTUAL_STORE"), now);
    }
    // Setting the tick would send toggled and could start the question once more, so the signals
    // are held back and their former state is put back afterwards.
    const bool blocked = virtualStoreAction->blockSignals(true);
    virtualStoreAction->setChecked(now);
    virtualStoreAction->blockSignals(blocked);
}

// Closes the window only if no dialog stands in the way. Unchanged dialogs are closed on the spot;
// one with changes is left open and makes the close fail, but the remaining ones are still gone
// through.
void ApplicationWindow::closeEvent(QCloseEvent *event)
{
    bool failed = false;
    const QWidgetList widgets = QApplication::allWidgets();
    // Closing one dialog may delete others, and a guarded pointer then turns null instead of
    // dangling. The list is collected first because allWidgets gives a snapshot of plain pointers.
    QList<QPointer<QuonDialog>> dialogs;
    for (QWidget *widget : widgets) {
        if (auto *dialog = qobject_cast<QuonDialog *>(widget))
            dialogs << dialog;
    }
    for (const QPointer<QuonDialog> &dialog : qAsConst(dialogs)) {
        if (!dialog)
            continue;
        if (dialog->isChanged())
            failed = true;
        else if (!dialog->close())
            failed = true;
    }
    if (!failed) {
        event->accept();
        // Other windows may still be open and would keep the program running. They are closed a
        // little later, when this close event has been dealt with.
        QTimer::singleShot(100, qApp, &QApplication::closeAllWindows);
    } else {
        event->ignore();
        // Delayed so that the refused close is over before a message opens or a new attempt
        // begins.
        QTimer::singleShot(500, this, &ApplicationWindow::tellCloseFailed);
    }
}

// Offers the application menu at the mouse pointer; when it has no entries, the main window's
// usual context menu appears.
void ApplicationWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (!applicationMenu->actions().isEmpty())
        applicationMenu->popup(QCursor::pos());
    else
        QMainWindow::contextMenuEvent(event);
}

// The way the window learns of a new language, wherever it was selected: the registry only
// exchanges translators, and Qt turns that into this event.
void ApplicationWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        qDebug() << "ApplicationWindow::changeEvent language change";
        languageChanged();
        qDebug() << "ApplicationWindow::changeEvent language changed";
    }
    QWidget::changeEvent(event);
}
