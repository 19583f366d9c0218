#include "meldeimporter.h"

#include <QDebug>

MeldeImporter::MeldeImporter(const QString &name)
    : AddressImport(name)
{
}

MeldeImporter::~MeldeImporter() = default;

bool MeldeImporter::import()
{
    if (AddressImport::import() && clubs.size() > 1) {
        const Athlete first = clubs.first().Fachwart;
        for (int i = 1; i < clubs.size(); ++i) {
            if (clubs[i].Fachwart.displayName().isEmpty())
                clubs[i].Fachwart = first;
        }
    }
    return ImportStarter();
}

bool MeldeImporter::ImportWettbewerb(Competition &)
{
    return false;
}

int MeldeImporter::getReglementYear()
{
    return 2006;
}

bool MeldeImporter::ImportWertungen(AutoDeleteList<Wertung_t> &)
{
    return false;
}

int MeldeImporter::getStarterId()
{
    return -1;
}

bool MeldeImporter::ImportStarter()
{
    return false;
}

int MeldeImporter::collectedPosition(int id)
{
    // The index follows the list as it grows (ids are given as registrations
    // are appended) and starts again when the list was emptied or an indexed
    // id no longer stands where it stood.
    const auto lookUp = [this, id]() {
        if (m_indexed > starters.size()) {
            m_starterPositions.clear();
            m_indexed = 0;
        }
        for (; m_indexed < starters.size(); ++m_indexed) {
            if (!m_starterPositions.contains(starters.at(m_indexed).ID))
                m_starterPositions.insert(starters.at(m_indexed).ID, m_indexed);
        }
        return m_starterPositions.value(id, -1);
    };
    const int position = lookUp();
    if (position < 0 || starters.at(position).ID == id)
        return position;
    m_starterPositions.clear();
    m_indexed = 0;
    return lookUp();
}

bool MeldeImporter::mergeCompetitor(const ACCompetitorData &registration)
{
    if (registration.ID == 0) {
        starters.append(registration);
        starters.last().ID = -starters.size();
        qDebug().noquote() << "MeldeImport::mergeCompetitor new one:" << registration.WbName << starters.size();
        return true;
    }
    const int position = collectedPosition(registration.ID);
    if (position >= 0) {
        ACCompetitorData &collected = starters[position];
        QString report;
        collected.merge(registration, false, &report);
        if (report.isEmpty())
            return true;
        qDebug().noquote() << "MeldeImporter::mergeCompetitor failed:" << report;
        return false;
    }
    starters.append(registration);
    return true;
}

namespace {
bool has(const QString &text, const char *word, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return text.contains(QLatin1String(word), cs);
}

int genderOfCategory(const QString &text)
{
    if (has(text, "innen") || has(text, "Frauen") || has(text, "eibl") || has(text, "female", Qt::CaseInsensitive)
        || has(text, "omen", Qt::CaseInsensitive) || has(text, "girl", Qt::CaseInsensitive))
        return 2;
    return 1;
}

// How far a class word reaches: a whole word, the start of a word
// ("Junioren", "Schülerinnen"), or a class number that no digit continues
// ("U15", "U15w" but not "U150").
enum class WordEnd { Whole, Stem, Number };

// Whether word stands in text as a word of its own, not inside another one
// ("ner" in "Einer", "Men" in "Women").
bool hasWord(const QString &text, const char *word, WordEnd end, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const QString key = QString::fromUtf8(word);
    for (int at = text.indexOf(key, 0, cs); at >= 0; at = text.indexOf(key, at + 1, cs)) {
        if (at > 0 && text.at(at - 1).isLetterOrNumber())
            continue;
        const int after = at + key.size();
        if (after == text.size() || end == WordEnd::Stem)
            return true;
        const QChar next = text.at(after);
        if (end == WordEnd::Number ? !next.isDigit() : !next.isLetterOrNumber())
            return true;
    }
    return false;
}

// Whether a word of text ends in ending: "Männer" however its umlaut was
// written ("Maenner", or read in the wrong encoding), not "Einer".
bool hasWordEnding(const QString &text, const char *ending)
{
    const QString key = QString::fromUtf8(ending);
    for (int at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        const int after = at + key.size();
        if (at > 0 && (after == text.size() || !text.at(after).isLetterOrNumber()))
            return true;
    }
    return false;
}

// The class word of the text decides; the words of the open class count only
// when no other class is named ("Single Women U15" is 4, "Einer Junioren" 6).
int ageClassOfCategory(const QString &text)
{
    if (hasWord(text, "Junior", WordEnd::Stem, Qt::CaseInsensitive) || hasWord(text, "U19", WordEnd::Number))
        return 6;
    const char *const youth[] = {"U9", "U11", "U13", "U15"};
    for (int i = 0; i < 4; ++i) {
        if (hasWord(text, youth[i], WordEnd::Number))
            return i + 1;
    }
    if (hasWord(text, "Sch", WordEnd::Stem) || hasWord(text, "pupil", WordEnd::Stem, Qt::CaseInsensitive)) {
        // The class letters of pupils, tested in this order anywhere in the text.
        const char letters[] = "DCBA";
        for (int i = 0; i < 4; ++i) {
            if (text.contains(QLatin1Char(letters[i])))
                return i + 1;
        }
        return 5;
    }
    if (hasWord(text, "Elite", WordEnd::Whole, Qt::CaseInsensitive) || hasWord(text, "Frauen", WordEnd::Whole) ||
        hasWordEnding(text, "nner") || hasWord(text, "Men", WordEnd::Whole, Qt::CaseInsensitive) ||
        hasWord(text, "Women", WordEnd::Whole, Qt::CaseInsensitive))
        return 7;
    return 0;
}
} // namespace

void MeldeImporter::setCategory(ACCompetitorData &registration, const QString &category)
{
    if (category.isEmpty())
        return;
    registration.setGender(genderOfCategory(category));
    registration.setAgeClass(ageClassOfCategory(category));
}
