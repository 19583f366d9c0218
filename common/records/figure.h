#pragma once

#include <QString>

// One exercise code of the rule book: a discipline digit (1, 2, 4, 5, 6 or 7),
// three more digits, a lower-case letter and an optional extra "a", as in
// 1104n or 1104na. A text that is no such code leaves the code empty, so no
// malformed code enters the system through it.
class Figure
{
public:
    Figure() = default;
    explicit Figure(const QString &text);
    Figure(const Figure &other) = default;
    Figure &operator=(const Figure &other) = default;
    // Takes the text when it is a code, else becomes empty.
    Figure &operator=(const QString &text);

    // The exact, case-sensitive test of a code.
    static bool isFigure(const QString &text);

    bool isValid() const { return !m_text.isEmpty(); }
    // 1, 2, 4, 5, 6 or 7; 0 for an empty code.
    int disci() const;
    // The leading number: 1104 for 1104n and 1104na, 0 when empty.
    int number() const;
    QString text() const { return m_text; }

    bool operator==(const QString &text) const { return m_text == text; }
    bool operator==(const Figure &other) const { return m_text == other.m_text; }
    bool operator!=(const Figure &other) const { return m_text != other.m_text; }

private:
    QString m_text;
};
