#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMovie;
class QSlider;
class QTextBrowser;
class QTimer;

// Shows the explanations of the rule book ("Reglement.html" of the running
// translation) with its paragraph anchors, plays exercise animations in place
// of the text with a speed slider, hands other files and web addresses to the
// desktop, and opens the official rule-book documents.
class ReglementBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit ReglementBrowser(QWidget *parent = nullptr);
    ~ReglementBrowser() override;

    void showParagraph(const QString &anchor);
    void scrollToParagraph(const QString &anchor);
    void setSource(const QUrl &url);

    QTextBrowser *browser() const { return m_browser; }
    QLabel *movieLabel() const { return m_movieLabel; }
    QMovie *movie() const { return m_movie; }
    QSlider *speedSlider() const { return m_speedSlider; }
    QWidget *searchBar() const { return m_searchBar; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    bool lastWasBinary() const { return m_lastWasBinary; }
    // Ends the notice shown in place of the text; runs only while one shows.
    QTimer *noticeTimer() const { return m_noticeTimer; }

    // Address of the online rule-book folder that missing local link targets go to.
    static QString onlineFolder();

public slots:
    void languageChanged();
    void pdf();
    void sourceChanged(const QUrl &url);
    void back();
    void forward();
    void setSpeed(int value);
    bool hideMovie();
    void searchForward();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void openExternal(const QUrl &url);
    void setScaledSize();
    void showNotice(const QString &text);

    QTextBrowser *m_browser;
    QLabel *m_movieLabel;
    QMovie *m_movie;
    QSlider *m_speedSlider;
    QTimer *m_noticeTimer;
    int m_savedScroll = -1;
    QUrl m_lastUrl;
    bool m_lastWasBinary = false;
    QWidget *m_searchBar;
    QLineEdit *m_searchEdit;
    bool m_reloadText = true;
    bool m_playing = false; // an animation (not a notice) is in the label
};
