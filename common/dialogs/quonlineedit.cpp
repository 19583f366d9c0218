/*
 * Wires a text field so that each text change reruns its validator and recolours it. Read-only
 * mode alters the look, links focused() to a willing parent and turns mouse releases into that
 * signal.
 */
#include "quonlineedit.h"

#include <QMouseEvent>
#include <QValidator>

QuonLineEdit::QuonLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setUp();
}

QuonLineEdit::QuonLineEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setUp();
}

void QuonLineEdit::setUp()
{
    setInputMethodHints(Qt::ImhNoPredictiveText);
    connect(this, &QLineEdit::textChanged, this, &QuonLineEdit::adjustTextColor);
}

void QuonLineEdit::adjustTextColor()
{
    bool acceptable = true;
    // validate() takes both arguments by reference and may change them, so it gets copies. Without
    // a validator, text of any kind stays black.
    if (const QValidator *v = validator()) {
        QString text = this->text();
        int position = cursorPosition();
        acceptable = v->validate(text, position) == QValidator::Acceptable;
    }
    setStyleSheet(acceptable ? QStringLiteral("QLineEdit { color: black;}") : QStringLiteral("QLineEdit { color: red;}"));
}

void QuonLineEdit::setText(const QString &text)
{
    QLineEdit::setText(text);
    setCursorPosition(0);
}

void QuonLineEdit::setReadOnly(bool flag)
{
    if (flag) {
        setBackgroundRole(QPalette::Base);
        setFrame(false);
        // A parent without this slot is skipped. UniqueConnection keeps repeated calls from
        // delivering one click several times.
        if (parent() && parent()->metaObject()->indexOfSlot("emitFocused()") >= 0)
            connect(this, SIGNAL(focused()), parent(), SLOT(emitFocused()), Qt::UniqueConnection);
    } else {
        setBackgroundRole(QPalette::Text);
        setFrame(true);
    }
    QLineEdit::setReadOnly(flag);
}

void QuonLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (isReadOnly()) {
        emit focused();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
