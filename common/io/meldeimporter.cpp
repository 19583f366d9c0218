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

int ageClassOfCategory(const QString &text)
{
    if (has(text, "Frauen") || has(text, "ner") || has(text, "Elite", Qt::CaseInsensitive)
        || has(text, "Men", Qt::CaseInsensitive))
        return 7;
    if (has(text, "Junior", Qt::CaseInsensitive) || has(text, "U19"))
        return 6;
    if (has(text, "U9"))
        return 1;
    if (has(text, "U11"))
        return 2;
    if (has(text, "U13"))
        return 3;
    if (has(text, "U15"))
        return 4;
    if (!has(text, "Sch") && !has(text, "pupil", Qt::CaseInsensitive))
        return 0;
    // The class letters of pupils, tested in this order anywhere in the text.
    const char letters[] = "DCBA";
    for (int i = 0; i < 4; ++i) {
        if (text.contains(QLatin1Char(letters[i])))
            return i + 1;
    }
    return 5;
}
} // namespace

void MeldeImporter::setCategory(ACCompetitorData &registration, const QString &category)
{
    if (category.isEmpty())
        return;
    registration.setGender(genderOfCategory(category));
    registration.setAgeClass(ageClassOfCategory(category));
}
