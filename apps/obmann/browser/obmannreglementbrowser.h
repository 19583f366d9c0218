#pragma once

#include <QWidget>

class QComboBox;
class ReglementBrowser;

// The chief judge's rule-book window: the common rule-book browser with a row
// below it that offers the UCI protocols of the language folder and leads to
// the general, difficulty and execution chapters of the discipline of the
// exercise shown last (the unicycle disciplines 5 and 7 have chapters of their
// own). A window of its own that the judging view creates once and keeps.
class ObmannReglementBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit ObmannReglementBrowser(QWidget *parent = nullptr);
    ~ObmannReglementBrowser() override;

    // "START:" + code and "ENDE:" + code lead to the start or end of the
    // routine of that code's discipline; a plain code to its own paragraph.
    void showExercise(const QString &what);

    int discipline() const { return m_discipline; }
    ReglementBrowser *browser() const { return m_browser; }
    QComboBox *protocolBox() const { return m_protocols; }

    // The anchor of a chapter (0 start, 1 end, 2 general, 3 difficulty,
    // 4 execution) for a discipline.
    static QString anchor(int discipline, int chapter);

public slots:
    void languageChanged();
    void showSchwierigkeit();
    void showAusfuehrung();
    void showAllgemeines();
    void showProtocol(const QString &name);

private:
    ReglementBrowser *m_browser;
    QComboBox *m_protocols;
    int m_discipline = 0;
};
