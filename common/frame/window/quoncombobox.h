#pragma once

#include <QComboBox>
#include <QStringList>

// The combo box of the selectors and editors: named, without predictive text,
// and its minimum width grows to fit the longest entry added through it.
class QuonComboBox : public QComboBox
{
    Q_OBJECT

public:
    QuonComboBox(QWidget *parent, const char *name);
    QuonComboBox(bool editable, QWidget *parent, const char *name);

    // Raises the minimum width to characters x width("x") + 18; never lowers it.
    void fitWidth(int characters);
    // Appends the texts, then fits the width to the longest of them.
    void addItems(const QStringList &texts);
};
