#pragma once

#include <QLabel>

// The title strip at the top of the central views, the connect dialog and the
// print dialog: white bold enlarged text, centred, on a dark green background.
// The text is placed inside rich text, so callers pass program texts (their
// own markup such as "&nbsp;" is interpreted), never record texts.
class TavixTitle : public QLabel
{
    Q_OBJECT

public:
    explicit TavixTitle(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit TavixTitle(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The colour of the strip's background.
    static QColor backgroundColour() { return QColor(1, 80, 5); }

public slots:
    // Shows text wrapped in the strip's markup. QLabel::setText, reached
    // through a QLabel pointer, sets the text without the wrapping.
    virtual void setText(const QString &text);
};
