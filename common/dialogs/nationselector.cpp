/*
 * Fills a combo box with nation codes and keeps typed text in step with their form. The
 * constructors all end in setUp, which loads the codes and, for an editable box, adds the length
 * limit, validator and completer. Showing a code goes through showNation, which may overwrite the
 * first item, while codes keeps the original texts.
 */
#include "nationselector.h"

#include "nations.h"

#include <QCompleter>
#include <QLineEdit>
#include <QPalette>

NationSelector::Validator::Validator(const QRegExp &pattern, QObject *parent)
    : QRegExpValidator(pattern, parent)
{
}

QValidator::State NationSelector::Validator::validate(QString &input, int &pos) const
{
    // Must come before the base check, whose pattern knows only capitals: "de" becomes "DE" and
    // counts as incomplete, "deu" becomes "DEU" and is acceptable.
    input = input.toUpper();
    const State state = QRegExpValidator::validate(input, pos);
    if (auto *widget = qobject_cast<QWidget *>(parent())) {
        // Starts from the default palette, so an acceptable text loses the red again.
        QPalette palette;
        if (state != Acceptable)
            palette.setBrush(QPalette::All, widget->foregroundRole(), QBrush(QColor(QStringLiteral("red"))));
        widget->setPalette(palette);
    }
    return state;
}

NationSelector::NationSelector(QWidget *parent, const char *nation)
    : NationSelector(true, parent, nation)
{
}

NationSelector::NationSelector(QWidget *parent, const QString &nation)
    : NationSelector(true, parent, nation)
{
}

NationSelector::NationSelector(bool editable, QWidget *parent, const char *nation)
    : QComboBox(parent)
{
    setEditable(editable);
    if (nation) {
        const QString code = QString::fromLatin1(nation);
        setUp(&code);
    } else {
        setUp(nullptr);
    }
}

NationSelector::NationSelector(bool editable, QWidget *parent, const QString &nation)
    : QComboBox(parent)
{
    setEditable(editable);
    setUp(&nation);
}

NationSelector::~NationSelector()
{
    // Takes the validator off the line edit, its parent, so that it is not deleted a second time.
    delete validator;
    validator = nullptr;
}

void NationSelector::setUp(const QString *nation)
{
    Nations::builtInCodes(codes);
    addItems(codes);
    // Null for a box that is not editable, which then needs no validator.
    if (QLineEdit *edit = lineEdit()) {
        edit->setMaxLength(3);
        validator =
            new Validator(QRegExp(QStringLiteral("[A-Z]{3}"), Qt::CaseSensitive, QRegExp::RegExp), edit);
        edit->setValidator(validator);
        // Completion from the code list in any letter case; a combo box without
        // line edit takes no completer.
        auto *completer = new QCompleter(codes, this);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        setCompleter(completer);
    }
    setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    if (nation)
        showNation(*nation);
}

void NationSelector::setNation(const char *code)
{
    if (!code)
        return;
    showNation(QString::fromLatin1(code));
}

void NationSelector::showNation(const QString &code)
{
    // Searches codes rather than the items, since item 0 may be showing an unlisted code. The
    // comparison is case-sensitive.
    const int found = codes.indexOf(code);
    if (found >= 0) {
        // The first entry may still show an unlisted code shown before.
        if (found == 0 && !codes.isEmpty())
            setItemText(0, codes.first());
        setCurrentIndex(found);
    } else {
        setItemText(0, code);
        setCurrentIndex(0);
    }
}
