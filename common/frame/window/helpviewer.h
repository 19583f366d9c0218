#pragma once

#include <QFrame>
#include <QUrl>

class QLineEdit;
class QPushButton;
class QTextBrowser;

// The program's help window: one per process, an HTML help file of the
// current language with back, forward, home and a search line. Files are
// looked up in the language's folder, the working folder, the fallback's
// folder and "DE"; a language change reloads the same page from the new folder.
class HelpViewer : public QFrame
{
    Q_OBJECT

public:
    static void setSource(const QString &file);
    static void showHelp(const QString &anchor);
    static void showHelp(const char *anchor);
    // The one viewer of the process (created on first use).
    static HelpViewer *instance();

    QTextBrowser *browser() const { return m_browser; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *forwardButton() const { return m_forwardButton; }

public slots:
    void setBackwardAvailable(bool on);
    void setForwardAvailable(bool on);
    void search();
    void checkAnchorClicked(const QUrl &url);

protected:
    void changeEvent(QEvent *e) override;

private:
    HelpViewer();
    void applySearchPaths();
    void reloadPage();

    QTextBrowser *m_browser;
    QPushButton *m_backButton;
    QPushButton *m_forwardButton;
    QLineEdit *m_searchEdit;
};
