/*
 * Paints the label's background and wraps each text in white, bold, enlarged markup before QLabel
 * gets it.
 */
#include "tavixtitle.h"

#include <QPalette>

TavixTitle::TavixTitle(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    QPalette palette;
    palette.setBrush(QPalette::All, backgroundRole(), QBrush(backgroundColour(), Qt::SolidPattern));
    setPalette(palette);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setTextFormat(Qt::RichText);
}

TavixTitle::TavixTitle(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : TavixTitle(parent, flags)
{
    // Goes through this class's setText(); handing the text to QLabel's constructor instead would
    // show it without the markup.
    setText(text);
}

void TavixTitle::setText(const QString &text)
{
    QLabel::setText(QStringLiteral("<HTML><font size=\"+2\" color=\"#FFFFFF\"><b>") + text +
                    QStringLiteral("</b></font></html>"));
}
