/*
 * Colours a line edit by whether its validator accepts the text: each textChanged runs
 * adjustTextColor(), which asks hasAcceptableInput() and sets the style sheet.
 */
#include "emailedit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

QRegularExpressionValidator *emailValidator(QObject *parent)
{
    // The classes name capitals only; the case-insensitive option lets them match small letters
    // too.
    const QRegularExpression pattern(QStringLiteral("\\b\\S+@[A-Z0-9.-]+\\.[A-Z]{2,4}\\b"),
                                     QRegularExpression::CaseInsensitiveOption);
    return new QRegularExpressionValidator(pattern, parent);
}

EmailEdit::EmailEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(emailValidator(this));
    connect(this, &QLineEdit::textChanged, this, &EmailEdit::adjustTextColor);
}

void EmailEdit::adjustTextColor()
{
    if (hasAcceptableInput())
        setStyleSheet(QStringLiteral("QLineEdit { color: black;}"));
    else
        setStyleSheet(QStringLiteral("QLineEdit { color: red;}"));
}
