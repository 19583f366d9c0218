#pragma once

#include <QFrame>

class QVBoxLayout;
class TavixTitle;

// The frame of the central view of the chief judge's program and of the
// judge's station: a column with the title strip on top and the view's own
// widgets below. The program window asks mayClose() before it closes.
class TavixMainWindow : public QFrame
{
    Q_OBJECT

public:
    explicit TavixMainWindow(QWidget *parent = nullptr);

    // False refuses closing the program (a view does it while a judging runs).
    virtual bool mayClose();

    void setTitle(const QString &text);
    void addWidget(QWidget *widget);

    TavixTitle *titleStrip() const { return title; }

signals:
    void statusMessage(const QString &text);
    void statusMessage(const QString &text, int timeoutMs);
    void statusClear();

public slots:
    void languageChanged();

protected:
    TavixTitle *title = nullptr;
    QVBoxLayout *layout = nullptr;
};
