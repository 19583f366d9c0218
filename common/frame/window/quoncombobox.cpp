/*
 * Sets up a combo box and widens it by an estimate from character counts.
 */
#include "quoncombobox.h"

QuonComboBox::QuonComboBox(QWidget *parent, const char *name)
    : QuonComboBox(false, parent, name)
{
}

QuonComboBox::QuonComboBox(bool editable, QWidget *parent, const char *name)
    : QComboBox(parent)
{
    setObjectName(name ? QString::fromUtf8(name) : QString());
    setInputMethodHints(Qt::ImhNoPredictiveText);
    setEditable(editable);
}

void QuonComboBox::fitWidth(int characters)
{
    // Ten characters at 7 pixels per "x" give 10 * 7 + 18 = 88 pixels; wider letters can need more
    // than this estimate.
    const int width = characters * fontMetrics().horizontalAdvance(QLatin1Char('x')) + 18;
    if (width > minimumWidth())
        setMinimumWidth(width);
}

void QuonComboBox::addItems(const QStringList &texts)
{
    QComboBox::addItems(texts);
    int longest = 0;
    for (const QString &t : texts)
        longest = qMax(longest, t.size());
    fitWidth(longest);
}
