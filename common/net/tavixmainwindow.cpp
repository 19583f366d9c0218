/*
 * Builds a column with the title strip on top, to which views append their widgets through
 * addWidget().
 */
#include "tavixmainwindow.h"

#include "tavixtitle.h"

#include <QDebug>
#include <QVBoxLayout>

TavixMainWindow::TavixMainWindow(QWidget *parent)
    : QFrame(parent)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    title = new TavixTitle(this);
    layout->addWidget(title);
    title->setText(QStringLiteral("Tavix - Qt"));
    languageChanged();
    adjustSize();
    show();
    // Maximum makes the size hint the upper limit, so a surrounding layout can shrink the frame
    // but not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

bool TavixMainWindow::mayClose()
{
    return true;
}

void TavixMainWindow::setTitle(const QString &text)
{
    title->setText(text);
}

void TavixMainWindow::addWidget(QWidget *widget)
{
    // The layout reparents the widget to this frame, which then deletes it.
    layout->addWidget(widget);
}

void TavixMainWindow::languageChanged()
{
    qDebug() << "TavixMainWindow::languageChanged()";
    adjustSize();
    qDebug() << "TavixMainWindow::languageChanged() DONE";
}
