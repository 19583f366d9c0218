/*
 * Every link clicked in the text arrives at sourceChanged(), which picks one of three outcomes: an
 * animation played in the label, a page loaded into the browser, or a hand-over to the desktop
 * through openExternal(). Animations and short notices share one label that takes the browser's
 * place, and m_playing tells the two apart. hideMovie() is the common way back to the text; the
 * notice timer, the navigation buttons and the paragraph calls go through it. sourceChanged()
 * saves the scroll position beforehand, so that hideMovie() can restore it.
 */
#include "reglementbrowser.h"

#include "basetext.h"
#include "builtinicons.h"
#include "userprompt.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTextBrowser>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

ReglementBrowser::ReglementBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 5);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 5, 0, 5);
    layout->addLayout(top);

    top->addWidget(new QLabel(QStringLiteral("<font size=+2>") + tr("Erläuterungen") + QStringLiteral("</font>"),
                              this));
    top->addSpacing(10);
    auto *backButton = new QPushButton(iconById(38), QString(), this);
    connect(backButton, &QPushButton::clicked, this, &ReglementBrowser::back);
    top->addWidget(backButton);
    auto *forwardButton = new QPushButton(iconById(37), QString(), this);
    connect(forwardButton, &QPushButton::clicked, this, &ReglementBrowser::forward);
    top->addWidget(forwardButton);
    top->addStretch();

    m_speedSlider = new QSlider(Qt::Horizontal, this);
    m_speedSlider->setRange(30, 200);
    m_speedSlider->setValue(100);
    m_speedSlider->setTickPosition(QSlider::TicksBelow);
    m_speedSlider->setTickInterval(25);
    m_speedSlider->hide();
    connect(m_speedSlider, &QSlider::valueChanged, this, &ReglementBrowser::setSpeed);
    top->addWidget(m_speedSlider);

    m_searchBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_searchBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addSpacing(20);
    m_searchEdit = new QLineEdit(m_searchBar);
    m_searchEdit->setPlaceholderText(tr("Suche in der Beschreibung"));
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &ReglementBrowser::searchForward);
    bar->addWidget(m_searchEdit, 10);
    auto *findButton = new QPushButton(iconById(7), QString(), m_searchBar);
    connect(findButton, &QPushButton::clicked, this, &ReglementBrowser::searchForward);
    bar->addWidget(findButton);
    auto *pdfButton = new QPushButton(iconById(51), QString(), m_searchBar);
    pdfButton->setToolTip(tr("Öffnet das offizielle PDF-Reglement"));
    connect(pdfButton, &QPushButton::clicked, this, &ReglementBrowser::pdf);
    bar->addWidget(pdfButton);
    top->addWidget(m_searchBar, 10);

    m_browser = new QTextBrowser(this);
    // The browser must not follow links by itself, since sourceChanged() has to look at the target
    // first.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &ReglementBrowser::sourceChanged);
    layout->addWidget(m_browser);

    m_movieLabel = new QLabel(this);
    m_movieLabel->setAlignment(Qt::AlignCenter);
    m_movieLabel->hide();
    layout->addWidget(m_movieLabel);
    m_movie = new QMovie(m_browser);
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(5000);
    connect(m_noticeTimer, &QTimer::timeout, this, &ReglementBrowser::hideMovie);

    // Loads the first text, so it has to come after m_browser has been created.
    languageChanged();
}

ReglementBrowser::~ReglementBrowser() = default;

// The setting is read anew on each call. sourceChanged() appends the relative path directly, so a
// configured value needs its trailing slash.
QString ReglementBrowser::onlineFolder()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    return settings.value(QStringLiteral("RULEBOOK_ONLINE_FOLDER"), QStringLiteral("https://example.org/reglement/"))
        .toString();
}

void ReglementBrowser::languageChanged()
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(baseText(87) + QStringLiteral("/Reglement.html")).absoluteFilePath());
    qDebug() << "ReglementBrowser::languageChanged() :" << url;
    m_browser->setSource(url);
}

// Ends an animation or notice first, then returns to the rule text if setSource() has put another
// document in its place. The flag starts out true, so the first call loads the text once more. The
// anchor is looked up last because it must belong to the document then shown.
void ReglementBrowser::showParagraph(const QString &anchor)
{
    hideMovie();
    if (m_reloadText) {
        m_reloadText = false;
        languageChanged();
    }
    m_browser->scrollToAnchor(anchor);
}

// Unlike showParagraph(), this stays in the document that is currently loaded and never brings the
// rule text back.
void ReglementBrowser::scrollToParagraph(const QString &anchor)
{
    hideMovie();
    m_browser->scrollToAnchor(anchor);
}

void ReglementBrowser::setSource(const QUrl &url)
{
    m_browser->setSource(url);
    // Remembers that a foreign document is shown, so the next showParagraph() reloads the rule
    // text before it scrolls.
    m_reloadText = true;
}

// While an animation or notice covers the text, the click only removes it; the browser history
// moves on the next click. forward() works the same way.
void ReglementBrowser::back()
{
    if (!hideMovie())
        m_browser->backward();
}

void ReglementBrowser::forward()
{
    if (!hideMovie())
        m_browser->forward();
}

void ReglementBrowser::setSpeed(int value)
{
    // The value is a percentage, with 100 as the normal speed. The slider starts at 30, so the
    // lower limit of 1 matters only for direct callers.
    m_movie->setSpeed(value < 1 ? 1 : value);
}

// Returns true only if the label was covering the text, which back() and forward() use to decide
// whether to navigate. The timer is stopped in either case, so an old notice cannot end a later
// display.
bool ReglementBrowser::hideMovie()
{
    m_noticeTimer->stop();
    if (m_movieLabel->isHidden())
        return false;
    m_movie->stop();
    m_playing = false;
    m_speedSlider->hide();
    m_movieLabel->hide();
    m_searchBar->show();
    m_movieLabel->setMovie(nullptr);
    m_movieLabel->setScaledContents(false);
    m_movieLabel->clear();
    // Lifts the fixed size that setScaledSize() gave the label; otherwise the next notice would be
    // squeezed into the size of the last animation.
    m_movieLabel->setMinimumSize(0, 0);
    m_movieLabel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_browser->show();
    // -1 means that no position has been saved, and the browser then stays where it is.
    if (m_savedScroll != -1)
        m_browser->verticalScrollBar()->setValue(m_savedScroll);
    return true;
}

// Searches onward from the text cursor and, when nothing follows, once more from the start of the
// document. If that fails too, cursor and view do not move. An empty search text does nothing.
void ReglementBrowser::searchForward()
{
    const QString text = m_searchEdit->text();
    if (text.isEmpty() || m_browser->find(text))
        return;
    const QTextCursor wrapped = m_browser->document()->find(text, 0);
    if (!wrapped.isNull())
        m_browser->setTextCursor(wrapped);
}

void ReglementBrowser::sourceChanged(const QUrl &url)
{
    // The movie gets the file before its type is known, because isValid() further down decides
    // whether the target is an animation.
    m_movie->stop();
    m_movie->setFileName(url.toLocalFile());
    QScrollBar *bar = m_browser->verticalScrollBar();
    // Has to be read before the browser is hidden by an animation or by the notice from
    // openExternal().
    m_savedScroll = bar ? bar->value() : -1;

    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
        qDebug() << "URL is not a file";
        openExternal(url);
        return;
    }
    const QString local = url.toLocalFile();
    if (!QFileInfo::exists(local)) {
        // Only the path below the working folder goes out, never a local folder name.
        QString path = url.path();
        if (path.startsWith(QLatin1Char('/'))) {
            const QString work = QDir::currentPath();
            if (path.startsWith(work + QLatin1Char('/')))
                path = path.mid(work.size() + 1);
            else
                path = path.mid(1);
        }
        openExternal(QUrl(onlineFolder() + path));
        return;
    }
    // True if QMovie can read the file as an animation; a page or a document falls through to the
    // checks below.
    if (m_movie->isValid()) {
        m_noticeTimer->stop(); // the animation takes the notice's place
        m_browser->hide();
        m_searchBar->hide();
        m_movieLabel->show();
        m_speedSlider->show();
        // The label must be visible and m_playing set before setScaledSize() runs, which otherwise
        // returns at once. Jumping to frame 0 loads the first picture, whose size the scaling
        // needs.
        m_playing = true;
        m_movie->jumpToFrame(0);
        setScaledSize();
        m_speedSlider->setValue(100);
        // Set directly as well, because a slider already standing at 100 emits no valueChanged()
        // and would not reach setSpeed().
        m_movie->setSpeed(100);
        m_movie->start();
        return;
    }
    // The content test is kept for the last address, so clicking the same link again does not read
    // the file again.
    if (url != m_lastUrl) {
        m_lastUrl = url;
        QFile file(local);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray head = file.peek(1024);
            bool binary = false;
            for (int i = 0; i + 1 < head.size(); ++i) {
                const uchar c = uchar(head.at(i));
                // Control characters other than the usual white space mark the file as binary. A
                // PNG file, for example, has byte 26 within its first eight bytes. The cast to
                // uchar keeps umlauts and other bytes from 128 upward from counting as negative
                // and thus as control characters.
                if (c < 32 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') {
                    binary = true;
                    break;
                }
            }
            m_lastWasBinary = binary;
        }
    }
    if (m_lastWasBinary)
        openExternal(url);
    else
        m_browser->setSource(url);
}

void ReglementBrowser::showNotice(const QString &text)
{
    m_browser->hide();
    m_movieLabel->setText(text);
    m_movieLabel->show();
    qDebug() << text;
    // Starting a running timer restarts it, so a second notice also gets its full five seconds.
    // The search bar stays visible, unlike during an animation.
    m_noticeTimer->start();
}

// Shows a notice in both cases, telling whether the desktop accepted the address. The path is
// escaped because the label displays the text as HTML.
void ReglementBrowser::openExternal(const QUrl &url)
{
    if (QDesktopServices::openUrl(url)) {
        showNotice(tr("<html>Das Programm zur Darstellung wird gestart.<br><br>Es kann einen Moment daueren.<br><br>"
                      "Prüfen Sie bitte ob das Programm bereits <b>geöffnet aber minimiert</b> ist, <br>dann wird "
                      "es u.U. <b>nicht angezeigt</b>!"));
    } else {
        showNotice(QStringLiteral("<html>< font size=\"+1\" color=\"red\">")
                   + tr("Auf Ihrem Computer konnte <b>kein Programm zur Darstellung</b><br>von: %1<br>gefunden "
                        "werden.")
                         .arg(url.path().toHtmlEscaped()));
    }
}

void ReglementBrowser::setScaledSize()
{
    // A notice in the label has no animation to fit (and detaching would wipe it).
    if (m_movieLabel->isHidden() || !m_playing)
        return;
    m_movieLabel->setMovie(nullptr);
    // Falls back to the frame rectangle as long as no picture has been decoded. If that is empty
    // too, the movie is attached unscaled, which also avoids dividing by zero below.
    const QSize frame = m_movie->currentImage().size().isEmpty() ? m_movie->frameRect().size()
                                                                 : m_movie->currentImage().size();
    if (frame.isEmpty()) {
        m_movieLabel->setMovie(m_movie);
        return;
    }
    const double sx = double(width() - 20) / frame.width();
    const double sy = double(height() - 60) / frame.height();
    // The smaller factor keeps the proportions and fits both directions. A 400x200 frame in an
    // 820x660 widget gives factors 2 and 3, so it is shown at 800x400.
    const double s = sx > sy ? sy : sx;
    const int w = int(frame.width() * s);
    const int h = int(frame.height() * s);
    qDebug().noquote() << QString::asprintf("setScaledSize: %dx%d", w, h);
    // In a very small widget the computed size can be zero or negative, hence the minimum of one
    // pixel.
    m_movieLabel->setFixedSize(qMax(1, w), qMax(1, h));
    m_movieLabel->setScaledContents(true);
    m_movieLabel->setMovie(m_movie);
}

void ReglementBrowser::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    setScaledSize();
}

void ReglementBrowser::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        qDebug() << "languageChanged: " << "ReglementBrowser";
        languageChanged();
    }
    QWidget::changeEvent(e);
}

// Lets the user choose between two link files, each a text file with one address per line, and
// opens every address up to the first blank line. A local copy beside the link file is preferred
// to the web address.
void ReglementBrowser::pdf()
{
    PromptRequest ask;
    ask.kind = PromptRequest::Buttons;
    ask.title = window()->windowTitle();
    ask.text = baseText(80);
    ask.icon = PromptRequest::NoIcon;
    ask.buttons = QStringList{QString(), QString()};
    ask.buttonPictures = {iconById(68), iconById(69)};
    ask.defaultButton = 1;
    // Any answer other than button 1 selects the second file.
    const QString linkName = UserPrompt::ask(ask).button == 1 ? QStringLiteral("Reglement.url")
                                                              : QStringLiteral("Einrad.url");
    QDir folder(baseText(87));
    QFileInfo link(folder.filePath(linkName));
    qDebug() << "ReglementBrowser::pdf" << link.absoluteFilePath();
    if (!link.exists()) {
        // The replacement folder is kept in folder, so the local copies below are looked for there
        // too and not in the folder of the chosen language.
        folder = QDir(QStringLiteral("GB"));
        link = QFileInfo(folder.filePath(linkName));
    }
    auto box = [this](const QString &text) {
        PromptRequest r;
        r.kind = PromptRequest::Message;
        r.title = window()->windowTitle();
        r.icon = PromptRequest::Information;
        r.text = text;
        r.richText = true;
        UserPrompt::ask(r);
    };
    if (!link.exists()) {
        box(tr("Das original PDF-Dokument steht für die gewählte Sprache nicht zur Verfügung.<br>"));
        return;
    }
    QFile file(link.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString address = in.readLine().trimmed();
        if (address.isEmpty())
            break;
        const QUrl url(address);
        // Only the last part of the address counts: one ending in docs/rules.pdf is matched by a
        // file rules.pdf in the folder. An address without a file name goes straight to the
        // desktop.
        const QString name = QFileInfo(url.path()).fileName();
        const QString local = QFileInfo(folder.filePath(name)).absoluteFilePath();
        if (!name.isEmpty() && QFileInfo::exists(local)) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(local));
            continue;
        }
        if (name.endsWith(QLatin1String("pdf"), Qt::CaseInsensitive))
            box(tr("Das Reglement wird jetzt von der offiziellen Homepage geladen und im Browser geöffnet.<br><br>"
                   "Wenn Sie das Dokument unter:<br><b>%1</b><br>speichern, steht es ihnen später auch 'offline' "
                   "zur Verfügung.")
                    .arg(local.toHtmlEscaped()));
        if (!QDesktopServices::openUrl(url))
            box(tr("Auf Ihrem Rechner ist kein geeignetes Programm zum Öffnen von PDF-Dokumenten registriert.<br>Sie "
                   "finden das PDF-Dokument unter: <br><br><b>'%1'</b></html>")
                    .arg(local.toHtmlEscaped()));
    }
}
