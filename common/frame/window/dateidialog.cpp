/*
 * Asks for the format and name of a file to import or export and closes with OK only when that
 * name can be used. The constructor fills the format list from a table, and setPath, setFilename
 * and setProtectedFile prepare the state before the dialog runs. BrowseFile only puts a chosen
 * path into the line edit; the checks wait for done(), which OK and Cancel both reach. On success
 * done() writes the completed name back into the line edit, so getFilename and getType(true) give
 * their answers after the dialog has been accepted.
 */
#include "dateidialog.h"

#include "applicationwindow.h"
#include "basetext.h"
#include "iconprovider.h"
#include "quontoucharea.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTextCodec>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Used when the caller passes no table. The order here is the order of the rows, and the null name
// ends the constructor's loop, so a new entry goes before it.
const DateiFormat importFormats[] = {{"Lumo  (XML,XQZ)", Meldung},
                                     {"BDR/Kuras  (XML)", KurasXml},
                                     {"HKG - CAHK (XLS,XLSX)", AssociationWorkbook},
                                     {nullptr, Unknown}};
// XML and XQZ are separate types here, while the import list has one Meldung entry for both: on
// export the type decides which suffix completeSuffix appends.
const DateiFormat exportFormats[] = {{"Quon/Lumo (XML)", MeldungXml},
                                     {"Lumo compressed (XQZ)", MeldungXqz},
                                     {"BDR/Kuras  (XML)", KurasXml},
                                     {"PDF (PDF)", Pdf},
                                     {nullptr, Unknown}};

// A message box of the dialog through the message seam.
// Yes (the default) and Abort.
QStringList yesAbort()
{
    // The order matters: callers take answer 0 as consent and any other as refusal. The texts come
    // from the translations Qt ships for its own standard buttons.
    return {QCoreApplication::translate("QPlatformTheme", "&Yes"), QCoreApplication::translate("QPlatformTheme", "Abort")};
}

// The numbers are values of MeldeFileType as getType returns them. Each filter ends in ";;"
// because BrowseFile appends the entry for all files: type 6 gives "PDF (*.pdf *.PDF);;Alle
// Dateien (*)". A type without a filter gives an empty text, which leaves just that last entry.
QString browseFilter(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Kuras (*.XML *.xml);;");
    case 2: return QStringLiteral("Quon/Lumo (*.xml *.XML);;");
    case 3: return QStringLiteral("Lumo compressed (*.xqz *.XQZ);;");
    case 4: return QStringLiteral("Lumo  (*.xml *.XML *.xqz *.XQZ);;");
    case 6: return QStringLiteral("PDF (*.pdf *.PDF);;");
    case 7:
    case 13: return QStringLiteral("CVS-Export (*.csv *.CSV);;");
    case 8: return QStringLiteral("Excel-Export (*.xls *.XLS);;");
    case 9: return QStringLiteral("Lumo/Tavix-Qt Datanbank (*.ldb *.LDB);;");
    case 10: return QStringLiteral("HKG - CAHK (*.xls *.XLS *.xlsx *.XLSX);;");
    case 14: return QStringLiteral("Xml Meldung (*.XML *.xml);;");
    default: return QString();
    }
}

// The name with the suffix of the format appended, unless it already ends in
// one of the suffixes the format lists ("meldung.xlsx" stays as it is for the
// association's workbook).
void completeSuffix(QString &name, MeldeFileType type)
{
    // A type without suffixes leaves the name as typed.
    const QStringList suffixes = meldeFileTypeSuffixes(type);
    if (suffixes.isEmpty())
        return;
    // Only the part after the last dot counts. With "liste.2" that is "2", which is no suffix of
    // the format, so one is still appended; a dot in a folder name ("a.b/liste") yields "b/liste"
    // and does not match either.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && suffixes.contains(name.mid(dot + 1), Qt::CaseInsensitive))
        return;
    // The first suffix listed for a type is the one a name without a matching suffix receives.
    ensureSuffix(name, suffixes.first());
}

} // namespace

// The result ends in a slash, so done() can put it directly before a bare name; IconProvider
// relies on the slash too when it compares folders.
QString getKunstradDir()
{
    const QString folder = QDir::homePath() + QStringLiteral("/Kunstrad");
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

// A null table selects the built-in one for the direction. The table is read only during
// construction, but interactiveFlag is kept and written through later, so the variable must
// outlive the dialog; null leaves the option out.
DateiDialog::DateiDialog(QWidget *parent, bool isImport, const DateiFormat *table, int defaultType,
                         bool *interactiveFlag)
    : QDialog(parent)
    , import(isImport)
    , interactive(interactiveFlag)
{
    auto *area = new QuonTouchArea(this); // fills the dialog
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);

    setWindowTitle(QStringLiteral("%1 %2 Dialog").arg(QStringLiteral("Lumo2008-Qt"),
                                                      import ? QStringLiteral("Import") : QStringLiteral("Export")));
    column->addWidget(new QLabel(tr("Wählen Sie bitte Format und Name der Datei aus."), content));
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid, 10);

    selector = new QListWidget(content);
    selector->setObjectName(QStringLiteral("selector"));
    grid->addWidget(new QLabel(tr("Format:"), content), 0, 0);
    grid->addWidget(selector, 0, 1, 1, 2);

    fileEdit = new QLineEdit(content);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    fileEdit->setInputMethodHints(Qt::ImhNoPredictiveText);
    grid->addWidget(new QLabel(ApplicationWindow::menuText(0) + QLatin1Char(':'), content), 1, 0);
    grid->addWidget(fileEdit, 1, 1);
    auto *browse = new QPushButton(baseText(81), content);
    connect(browse, &QPushButton::clicked, this, &DateiDialog::BrowseFile);
    grid->addWidget(browse, 1, 2);

    if (interactive) {
        interactiveButton = new QRadioButton(tr("interactive"), content);
        // A radio button is auto-exclusive by default, and a lone one could then not be switched
        // off again by a click.
        interactiveButton->setAutoExclusive(false);
        // Set before the connection, so taking over the caller's value does not run
        // toggleInteractiv.
        interactiveButton->setChecked(*interactive);
        connect(interactiveButton, &QRadioButton::toggled, this, &DateiDialog::toggleInteractiv);
        grid->addWidget(interactiveButton, 2, 1);
    }
    auto *ok = new QPushButton(baseText(73), content);
    // accept() calls the virtual done(), so the checks there run before the dialog closes.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, 3, 1);
    auto *cancel = new QPushButton(baseText(68), content);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(cancel, 3, 2);

    if (!table)
        table = import ? importFormats : exportFormats;
    // formats and selector grow in step, so an index in one is the row in the other; selectType
    // depends on this.
    for (const DateiFormat *f = table; f->name; ++f) {
        formats << QuonDBString(QString::fromUtf8(f->name), f->type);
        auto *item = new QListWidgetItem(iconForType(f->type), formats.last().text, selector);
        // getType reads the type back from here, not from the visible text.
        item->setData(Qt::UserRole, int(f->type));
    }
    // Row 0 is the fallback: selectType changes nothing when defaultType is not in the table.
    selector->setCurrentRow(0);
    selectType(defaultType);
    const int rows = qMax(1, selector->count());
    // Shows all rows without scrolling: three rows of 20 pixels with a frame of 1 give 20 * 3 + 2
    // * 1 + 4 = 66.
    selector->setFixedHeight(selector->sizeHintForRow(0) * rows + 2 * selector->frameWidth() + 4);
    fileEdit->setMinimumWidth(selector->sizeHint().width());

    // Default button and focus take effect only on widgets inside the
    // dialog: set before, Qt makes the first button the default and gives
    // the keyboard to the scroll area.
    area->setWidget(content);
    ok->setDefault(true);
    fileEdit->setFocus();
    adjustSize();
    setModal(true);
}

DateiDialog::~DateiDialog() = default;

// The first entry of that type wins; a type not in the list keeps the current row.
void DateiDialog::selectType(int type)
{
    for (int i = 0; i < formats.size(); ++i) {
        if (formats.at(i).id == type) {
            selector->setCurrentRow(i);
            return;
        }
    }
}

// This folder only becomes an entry in the sidebar of BrowseFile; done() completes a bare name
// with getKunstradDir(). An empty folder stays empty, and the entry is then left out.
void DateiDialog::setPath(const QString &folder)
{
    path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
}

// On import the format follows the file, as far as the list has the detected type. On export the
// user's format stays, since it determines the suffix.
void DateiDialog::setFilename(const QString &name)
{
    fileEdit->setText(name);
    if (import)
        selectType(detectMeldeFileType(QFileInfo(name)));
}

// Empty until the dialog was accepted, and after a cancel. After acceptance the line edit holds
// the name as completed by done(), which can differ from what was typed.
QString DateiDialog::getFilename()
{
    const QString name = result() == QDialog::Accepted ? fileEdit->text() : QString();
    qDebug() << "DateiDialog::getFilename" << name;
    return name;
}

// BrowseFile and done() pass false, because result() is not yet Accepted while the dialog is open.
// Without a current row the type is Unknown.
MeldeFileType DateiDialog::getType(bool onlyIfAccepted)
{
    if (onlyIfAccepted && result() != QDialog::Accepted)
        return Unknown;
    QListWidgetItem *item = selector->currentItem();
    return item ? MeldeFileType(item->data(Qt::UserRole).toInt()) : Unknown;
}

void DateiDialog::setInteractive(bool on)
{
    // The button's toggled signal carries the change on to the caller's flag; without the option
    // there is no button and nothing happens.
    if (interactiveButton)
        interactiveButton->setChecked(on);
}

void DateiDialog::setProtectedFile(const QString &file)
{
    protectedFile = file;
}

// The caller's flag changes at once, so a later cancel does not bring back the old value.
void DateiDialog::toggleInteractiv(bool on)
{
    qDebug("DateiDialog::toggleInteractiv=%d", int(on));
    if (interactive)
        *interactive = on;
}

void DateiDialog::BrowseFile()
{
    const int type = getType(false);
    const QString filter = browseFilter(type) + QStringLiteral("Alle Dateien (*)");
    // A relative name is resolved against the current directory, an absolute one is kept.
    QFileDialog dialog(this, import ? tr("Auswahl der Importdatei") : tr("Auswahl der Exportdatei"),
                       QDir::current().absoluteFilePath(fileEdit->text()), filter);
    // Qt's own dialog is needed for the icon provider and the sidebar. The question about
    // overwriting is left to done(), otherwise the user would be asked twice.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(import ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::List);
    IconProvider provider;
    dialog.setIconProvider(&provider);
    QList<QUrl> side;
    side << QUrl::fromLocalFile(QFileInfo(QDir::current().absoluteFilePath(fileEdit->text())).absolutePath());
    if (!path.isEmpty())
        side << QUrl::fromLocalFile(path);
    side << QUrl::fromLocalFile(getKunstradDir());
    side << QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // The bare "file:" URL is the sidebar's entry for the whole computer.
    side << QUrl(QStringLiteral("file:"));
    dialog.setSidebarUrls(side);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        setFilename(dialog.selectedFiles().first());
}

// Returning without calling QDialog::done keeps the dialog open, so the user can correct the name
// after each refusal. Cancelling skips every check.
void DateiDialog::done(int r)
{
    if (r != QDialog::Accepted) {
        QDialog::done(r);
        return;
    }
    QString name = fileEdit->text();
    if (name.isEmpty()) {
        showMessage(QString(), tr("keine Datei ausgewählt"), PromptRequest::Warning);
        return;
    }
    // Tested as typed, before the name is changed. A bare name that exists in the current
    // directory is used there; otherwise it moves to the working folder: "liste" becomes
    // ".../Kunstrad/liste". A name with a slash is never moved.
    const bool typedExists = QFileInfo::exists(name);
    if (!typedExists && !name.contains(QLatin1Char('/')))
        name.prepend(getKunstradDir());
    const MeldeFileType type = getType(false);
    if (import) {
        // An import file that exists as typed keeps its name, whatever its suffix.
        if (!typedExists)
            completeSuffix(name, type);
        // A named pipe or a device is no file to import: reading it would
        // wait for a writer.
        const QFileInfo info(name);
        if (info.exists() && info.isReadable() && info.isFile()) {
            fileEdit->setText(name);
            QDialog::done(r);
        } else if (info.exists()) {
            showMessage(QString(), tr("die Datei ist nicht lesebar"), PromptRequest::Warning);
        } else {
            showMessage(QString(), tr("die angegebene Datei existiert nicht"), PromptRequest::Warning);
        }
        return;
    }
    // An export name is completed even if the typed one exists, so the checks below look at the
    // file that will really be written.
    completeSuffix(name, type);
    const QFileInfo info(name);
    if (!info.exists()) {
        fileEdit->setText(name);
        QDialog::done(r);
        return;
    }
    const QString cannotReplace =
        tr("Die Datei <b>%1 kann nicht überschrieben werden</b>!<br><br>Entweder es fehlen die benötigten "
           "<b>Rechte</b>, oder die Datei wird von einem <b>anderen Programm verwendet</b>.")
            .arg(name.toHtmlEscaped());
    // The program's own database is never deleted to make room for its copy.
    if (!info.isFile()
        || (!protectedFile.isEmpty() && QFileInfo(protectedFile).canonicalFilePath() == info.canonicalFilePath())) {
        // Canonical paths resolve links and relative parts, so the protected file is recognised
        // under another name as well. Folders and devices end here too.
        showRichMessage(windowTitle(), cannotReplace, PromptRequest::Information);
        return;
    }
    // The existing file stays until the new one is whole (see copyFile),
    // which its folder must take: a write-protected file can be replaced
    // there, a file in a write-protected folder cannot.
    if (!QFileInfo(info.absolutePath()).isWritable()) {
        showRichMessage(windowTitle(),
                        tr("Die Datei <b>%1 kann nicht überschrieben werden</b>!<br><br>Das Verzeichnis <b>%2</b> ist "
                           "schreibgeschützt.")
                            .arg(name.toHtmlEscaped(), info.absolutePath().toHtmlEscaped()),
                        PromptRequest::Information);
        return;
    }
    // Any answer but Yes returns to the open dialog. The existing file is not touched here;
    // accepting only hands its name to the caller.
    if (askButtons(windowTitle(), baseText(85).arg(name), PromptRequest::Information, yesAbort()) != 0)
        return;
    fileEdit->setText(name);
    QDialog::done(r);
}

// Takes a bare name, not a path, since slashes are replaced. Where the locale can encode umlauts,
// "Kür: Liste 1" first becomes "Kür__Liste_1" and then "Kür_Liste_1"; in an ASCII locale the
// result is "Kuer_Liste_1".
QString DateiDialog::correctFileName(const QString &name, bool ask)
{
    const QString simplified = name.simplified();
    QString text = simplified;
    QTextCodec *codec = QTextCodec::codecForLocale();
    // A round trip through the locale's encoding changes the text exactly when it holds a
    // character that encoding lacks.
    const bool transliterate = codec->toUnicode(codec->fromUnicode(text)) != text;
    if (transliterate) {
        static const char *const pairs[][2] = {{"ö", "oe"}, {"ä", "ae"}, {"ü", "ue"}, {"Ö", "Oe"},
                                               {"Ä", "Ae"}, {"Ü", "Ue"}, {"ß", "ss"}};
        for (const auto &pair : pairs)
            text.replace(QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]));
        // Splits the remaining accented letters into base letter and mark, so that "é" can survive
        // as "e". The umlauts must be replaced before this, or "ö" would end as "o" and not "oe".
        text = text.normalized(QString::NormalizationForm_D);
        text = codec->toUnicode(codec->fromUnicode(text));
    }
    // Must precede the replacement of slashes, which would turn "./" into "._".
    if (text.startsWith(QLatin1String("./")))
        text.remove(0, 2);
    // Runs after the conversion, because characters that could not be encoded come back as
    // question marks, which the loop below removes.
    text.remove(QChar(0));
    for (const QChar c : {QChar('?'), QChar('`'), QChar(0x00B4), QChar('~')})
        text.remove(c);
    for (const QChar c : {QChar(' '), QChar('/'), QChar(':'), QChar('*'), QChar('"'), QChar('<'), QChar('>'),
                          QChar('|'), QChar('\'')})
        text.replace(c, QLatin1Char('_'));
    // One pass is not enough for longer runs: "___" becomes "__" and only then "_".
    while (text.contains(QLatin1String("__")))
        text.replace(QLatin1String("__"), QLatin1String("_"));
    // Compared with the simplified text, so merely trimmed or collapsed blanks raise no question.
    if ((transliterate || text != simplified) && ask) {
        const QString question =
            QCoreApplication::translate("DateiDialog", "Der Dateiname wurde korrigiert: <br>%1 --> <br><b>%2</b><br><br>"
                                                       "Wollen Sie diesen Namen verwenden?")
                .arg(name.toHtmlEscaped(), text.toHtmlEscaped());
        if (askButtonsRich(QCoreApplication::translate("DateiDialog", "Dateiname"), question, PromptRequest::Information,
                       yesAbort()) != 0)
            return QString();
    }
    return text;
}
