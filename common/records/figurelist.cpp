/*
 * Keeps the codes of a score sheet within one discipline and condenses them into a checksum. Each
 * change of a place renews disci, which then decides what setFigure accepts next.
 */
#include "figurelist.h"

#include <QDebug>

void FigureList::clear()
{
    m_places.fill(Figure());
    disci = 0;
}

Figure FigureList::figure(int i) const
{
    if (i < 0 || i >= Places) {
        qDebug("return Null figure");
        return Figure();
    }
    return m_places[size_t(i)];
}

bool FigureList::setFigure(int i, const Figure &code)
{
    if (i < 0 || i >= Places)
        return false;
    if (disci != 0 && disci != code.disci()) {
        m_places[size_t(i)] = Figure();
        // Emptying the last filled place brings disci back to 0, after which a code of another
        // discipline is accepted.
        updateDisci();
        return false;
    }
    m_places[size_t(i)] = code;
    updateDisci();
    return true;
}

void FigureList::updateDisci()
{
    disci = 0;
    for (const Figure &f : m_places) {
        if (f.disci() != 0) {
            disci = f.disci();
            return;
        }
    }
}

quint32 FigureList::checksum() const
{
    return checksumOf(m_places.data(), Places);
}

quint32 FigureList::checksumOf(const Figure *codes, int count)
{
    quint32 reg = 0;
    for (int i = 0; i < count; ++i) {
        const Figure &f = codes[i];
        // Gaps leave no trace: the same codes in the same order give the same checksum at whatever
        // places they stand.
        if (!f.isValid())
            continue;
        const QString text = f.text();
        // 1104n gives 25 * 104 + 13 = 2613 and 1104na 65325; the loop below feeds in the low 16
        // bits.
        quint32 v = quint32(25 * (f.number() % 1000) + (text.at(4).unicode() - 'a'));
        if (text.size() == 6)
            v *= 25;
        for (int bit = 0; bit < 16; ++bit) {
            const quint32 b = (reg ^ v) & 1u;
            reg >>= 1;
            if (b)
                reg ^= 0xEDB88320u;
            v >>= 1;
        }
    }
    return reg;
}

bool FigureList::sameChecksum(const FigureList &other) const
{
    // The checksum drops the thousands digit of each code, so the discipline has to be compared
    // separately.
    return disci == other.disci && checksum() == other.checksum();
}
