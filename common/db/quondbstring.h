#pragma once

#include <QString>

// One entry of a selector or a name list: a text and an id (0 = no entry).
class QuonDBString
{
public:
    QuonDBString() = default;
    QuonDBString(const QString &text, int id) : text(text), id(id) {}

    // Stores sqlSafe of the simplified text.
    void setText(const QString &text);
    // An entry for a text typed by the user; a negative id is stored as 0.
    static QuonDBString fromInput(const QString &text, int id);

    bool operator==(const QuonDBString &o) const { return text == o.text && id == o.id; }

    QString text;
    int id = 0;
};
