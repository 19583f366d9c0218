/*
 * Shows HTML help pages in one window shared by the whole process. setSource loads a page along
 * the search paths of the current language; showHelp then scrolls within the loaded page and
 * brings the window up, so setSource comes first. Clicked links go to checkAnchorClicked, which
 * picks between reload, desktop and browser. A language change and a "setlang" link both end in
 * reloadPage.
 */
#include "helpviewer.h"

#include "builtinicons.h"
#include "languageregistry.h"
#include "textroutines.h"

#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Set by instance() and never cleared, so the viewer must not be deleted while the program can
// still ask for it.
HelpViewer *theViewer = nullptr;
}

HelpViewer *HelpViewer::instance()
{
    if (!theViewer)
        theViewer = new HelpViewer;
    return theViewer;
}

HelpViewer::HelpViewer()
    : QFrame(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *tools = new QHBoxLayout;
    layout->addLayout(tools);
    setWindowTitle(QString::asprintf("%s HelpViewer", "Lumo2008-Qt"));

    m_backButton = new QPushButton(iconById(38), QString(), this);
    // There is no history yet; the browser's signals enable both buttons later.
    m_backButton->setEnabled(false);
    m_forwardButton = new QPushButton(iconById(37), QString(), this);
    m_forwardButton->setEnabled(false);
    auto *homeButton = new QPushButton(iconById(29), QString(), this);
    tools->addWidget(m_backButton);
    tools->addWidget(m_forwardButton);
    tools->addWidget(homeButton);
    tools->addStretch();
    tools->addSpacing(20);
    tools->addWidget(new QLabel(tr("Suchtext:  "), this));
    m_searchEdit = new QLineEdit(this);
    // Pressing Return again finds the next hit, since the search continues from the cursor.
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &HelpViewer::search);
    tools->addWidget(m_searchEdit);
    tools->addSpacing(10);

    m_browser = new QTextBrowser(this);
    // Links are routed by checkAnchorClicked alone, so a "setlang" link never
    // reaches the desktop and external links open there exactly once.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(m_browser);

    connect(m_browser, &QTextBrowser::backwardAvailable, this, &HelpViewer::setBackwardAvailable);
    connect(m_browser, &QTextBrowser::forwardAvailable, this, &HelpViewer::setForwardAvailable);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::checkAnchorClicked);
    connect(m_backButton, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forwardButton, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(homeButton, &QPushButton::clicked, m_browser, &QTextBrowser::home);

    resize(640, 700);
    // Lets the arrow keys scroll the page at once instead of going to the search line.
    m_browser->setFocus();
}

void HelpViewer::applySearchPaths()
{
    const LanguageInfo &lang = currentLanguage();
    // The first folder that has the file wins, so "DE" serves only pages found nowhere before it.
    m_browser->setSearchPaths({lang.code, QStringLiteral("."), lang.fallback.toUpper(), QStringLiteral("DE")});
}

void HelpViewer::setSource(const QString &file)
{
    HelpViewer *v = instance();
    qDebug() << "HelpViewer::setSource" << file;
    // The paths must be current before the browser resolves a relative file name.
    v->applySearchPaths();
    v->m_browser->setSource(QUrl::fromLocalFile(file));
}

void HelpViewer::showHelp(const QString &anchor)
{
    HelpViewer *v = instance();
    if (!anchor.isEmpty())
        v->m_browser->scrollToAnchor(anchor);
    // show() alone would leave a minimized window minimized.
    if (v->isMinimized())
        v->showNormal();
    v->show();
    v->raise();
}

void HelpViewer::showHelp(const char *anchor)
{
    showHelp(decodeText(anchor));
}

void HelpViewer::setBackwardAvailable(bool on)
{
    m_backButton->setEnabled(on);
}

void HelpViewer::setForwardAvailable(bool on)
{
    m_forwardButton->setEnabled(on);
}

void HelpViewer::search()
{
    const QString text = m_searchEdit->text();
    if (text.isEmpty())
        return;
    // A hit is selected and scrolled into view by the browser itself.
    if (m_browser->find(text))
        return;
    // Not found below the cursor: search once more from the start; a text that
    // does not occur at all leaves the view as it is.
    const QTextCursor wrapped = m_browser->document()->find(text, 0);
    if (!wrapped.isNull())
        m_browser->setTextCursor(wrapped);
}

void HelpViewer::reloadPage()
{
    // The page of the same name along the search paths of the current
    // language; a reload leaves the history as it is.
    applySearchPaths();
    m_browser->reload();
}

void HelpViewer::checkAnchorClicked(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("setlang"), Qt::CaseInsensitive) == 0) {
        // Once the click is handled.
        QTimer::singleShot(0, this, &HelpViewer::reloadPage);
        return;
    }
    // A relative link such as "page.html#top" has no scheme and must be let through to the
    // browser; "https:" or "mailto:" goes to the desktop.
    if (!url.isLocalFile() && !url.isRelative() && url.scheme() != QLatin1String("file")) {
        QDesktopServices::openUrl(url);
        return;
    }
    m_browser->setSource(url);
}

void HelpViewer::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        qDebug() << "HelpViewer::changeEvent" << currentLanguage().code;
        reloadPage();
    }
    QFrame::changeEvent(e);
}
