/*
 * Checks licence texts against two fixed patterns, one for the UCI ID and one for the older style
 * of letters and digits. The validator and the plain functions share the same pattern objects, so
 * typing into a field and checking a stored athlete follow one rule for the UCI ID.
 */
#include "ucivalidator.h"

#include "athlete.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

const QRegExp &uciPattern()
{
    // Built on the first call and kept; the 11 is formatted into the braces, giving [0-9]{11}.
    static const QRegExp pattern(QString::asprintf("[0-9]{%d}", 11), Qt::CaseSensitive, QRegExp::RegExp);
    return pattern;
}

const QRegExp &licencePattern()
{
    static const QRegExp pattern(QStringLiteral("[A-Z]{3}[0-9]{8}"), Qt::CaseSensitive, QRegExp::RegExp);
    return pattern;
}

} // namespace

UCIValidator::UCIValidator(QObject *parent) : QRegExpValidator(parent) {}

QValidator::State UCIValidator::validate(QString &input, int &position) const
{
    // A QRegExp remembers its last match, which matchedLength() reads below, so the work is done
    // on a copy and not on the shared object. After a failed exactMatch it gives the length of the
    // partial match: 4 for "1234", 0 for "abc".
    Q_UNUSED(position)
    QRegExp pattern = uciPattern();
    State state;
    if (pattern.exactMatch(input))
        state = Acceptable;
    else
        state = pattern.matchedLength() > 0 ? Intermediate : Invalid;

    if (QWidget *widget = qobject_cast<QWidget *>(parent())) {
        // Starting from a default palette removes the red again once the ID is complete; it also
        // replaces other colours set on the widget's own palette.
        QPalette palette;
        if (state != Acceptable)
            palette.setBrush(QPalette::All, widget->foregroundRole(), QBrush(QColor(QStringLiteral("red"))));
        widget->setPalette(palette);
    }
    return state;
}

bool isUciId(const QString &text)
{
    return uciPattern().exactMatch(text);
}

QString nationOfLicence(const QString &licence)
{
    return licencePattern().exactMatch(licence) ? licence.left(3) : QString();
}

bool checkUciLicence(const Athlete &athlete, bool quiet)
{
    const bool ok = isUciId(athlete.lizense);
    if (ok || quiet)
        return ok;
    PromptRequest warning;
    warning.kind = PromptRequest::Message;
    warning.title = QStringLiteral("UCI-Licence");
    warning.icon = PromptRequest::Warning;
    // The text is shown as rich text, so the name is escaped to keep characters such as < from
    // being read as markup.
    warning.text = QCoreApplication::translate(
                       "UciLicence", "Für den Sportler <b>%1</b> ist nicht die <b>11-stellige "
                                     "UCI-ID</b> als Lizenz hinterlegt!<br><br>Bitte korrigieren Sie "
                                     "dies!")
                       .arg(athlete.displayName().toHtmlEscaped());
    warning.richText = true;
    UserPrompt::ask(warning);
    return false;
}
