#pragma once

#include "competition.h"
#include "httpcompetition.h"

#include <QDialog>
#include <QList>
#include <QToolButton>

class QDateEdit;
class QLabel;
class QScrollArea;
class QTabWidget;

// The "OK" button of one calendar entry.
class CompetitionButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CompetitionButton(const HttpCompetition &competition, QWidget *parent = nullptr);
    const HttpCompetition &competition() const { return m_competition; }

private:
    HttpCompetition m_competition;
};

// The dialog "Wettbewerbe": the calendar entries of a five-day window on one
// tab per nation, each a page that scrolls, with long names and places cut
// (the tool tip shows more); picking one emits its date, place and name.
class HttpCompetitionWidget : public QDialog
{
    Q_OBJECT
public:
    explicit HttpCompetitionWidget(QWidget *parent = nullptr);
    ~HttpCompetitionWidget() override;

    // Clears the tabs, shows the dialog and queries every reader.
    void showWindow(const QDate &from, const QDate &until);

    QTabWidget *tabs() const { return m_tabs; }
    QDateEdit *dateEdit() const { return m_dateEdit; }
    QLabel *heading() const { return m_heading; }
    const QList<HttpCompetitionReader *> &readers() const { return m_readers; }

signals:
    void WettkampfSelected(const Competition &competition);

public slots:
    void updateFromHttp(QList<HttpCompetition> &list);
    void clicked();
    void go();

private:
    // Grows the dialog towards what the tab's rows want, within the screen.
    void fitRows(QScrollArea *area);

    QList<HttpCompetitionReader *> m_readers;
    QLabel *m_heading = nullptr;
    QTabWidget *m_tabs = nullptr;
    QDateEdit *m_dateEdit = nullptr;
};
