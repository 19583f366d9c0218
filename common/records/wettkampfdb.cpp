/*
 * Narrows judgement records down to the newest one per jury 1 to 3, empties the judging tables
 * step by step and sums up which judgements are stored. The reading overrides hand over to the
 * base class, and one then thins out the list it got back. Ties between equal time stamps are
 * settled by read order, so the SQL ordering and the map key order below are part of the result.
 * Failed deletions are reported as HTML text built from the database's last error.
 */
#include "wettkampfdb.h"

#include "textroutines.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <tuple>

bool WettkampfDB::getWertung(AutoDeleteList<Wertung_t> &list, const Wertung_t *filter)
{
    const bool ok = WertungListeDB::getWertung(list, filter);
    // A list of at most one record goes back untouched, so a single record keeps its place even if
    // its jury number lies outside 1 to 3; that filter only applies from two records on.
    if (!ok || list.size() <= 1)
        return ok;
    qDebug() << "WettkampfDB::getWertung: possible duplicates";
    Wertung_t *kept[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < list.size(); ++i) {
        Wertung_t *w = list.at(i);
        if (w->Gericht < 1 || w->Gericht > 3)
            continue;
        Wertung_t *&slot = kept[w->Gericht - 1];
        // The strict comparison keeps the first of equal stamps: stamps 5, 9, 9 for jury 2 leave
        // the second record in slot 1.
        if (!slot || slot->timeStamp < w->timeStamp)
            slot = w;
    }
    const bool owns = list.isAutoDelete();
    // The list is emptied completely before the kept records go back in jury order. Dropped
    // records are deleted only when the list owns its elements; otherwise they still belong to
    // someone else.
    while (list.size() > 0) {
        Wertung_t *w = list.takeFirst();
        if (owns && w != kept[0] && w != kept[1] && w != kept[2])
            delete w;
    }
    for (Wertung_t *w : kept)
        if (w)
            list.append(w);
    return ok;
}

bool WettkampfDB::getWertungList(ACJudgementList &list, const JudgementFilter *filter)
{
    if (!filter) {
        list.clear();
        return false;
    }
    // A negative competition asks for the judgements of every competition
    // (the guard against changing a judged sheet); the newest per jury is
    // only defined within one competition.
    if (filter->WettID < 0)
        return WertungListeDB::getWertungList(list, filter);
    return getCurrentJudgements(list, filter->WbID, filter->WettID, nullptr);
}

QString WettkampfDB::clearJudging(bool withSheets, const std::function<void()> &judgementsRemoved)
{
    // The reason is read from lastError(), so this must run directly after the failed call, before
    // another database call. The error is escaped because the text around it is HTML.
    const auto refusal = [this](const QString &what) {
        const QString text = what + QStringLiteral("<br>") + lastError().toHtmlEscaped();
        qDebug().noquote() << "WettkampfDB::clearJudging: " + text;
        return text;
    };
    if (!removeWertungenOfSheet(0))
        return refusal(tr("Die Wertungen konnten nicht gelöscht werden:"));
    // The callback runs before the remaining deletions, so the caller hears of the removal even
    // when a later table refuses and a refusal text is returned.
    if (judgementsRemoved)
        judgementsRemoved();
    if (!removeAllWettkaempfe())
        return refusal(tr("Die Wettkämpfe konnten nicht gelöscht werden:"));
    if (!withSheets)
        return QString();
    if (!removeAllStarter())
        return refusal(tr("Die Starter konnten nicht gelöscht werden:"));
    if (!removeAllSportler())
        return refusal(tr("Die Sportler konnten nicht gelöscht werden:"));
    if (!removeAllVereine())
        return refusal(tr("Die Vereine konnten nicht gelöscht werden:"));
    return QString();
}

bool WettkampfDB::storedJudgements(StoredJudgements &stored)
{
    // Resetting first means a failed read leaves an empty summary instead of values from an
    // earlier call.
    stored = StoredJudgements();
    QuonDBList<Competition> competitions;
    QuonDBResult result;
    if (!getCompetitions(competitions) ||
        !select(QStringLiteral("SELECT ID, WbID, WettID, Gericht, timeStamp FROM %1 ORDER BY ID;")
                    .arg(QLatin1String(ACJudgementData::tableName())),
                result))
        return false;
    struct Record
    {
        int id;
        int wettId;
        qint64 stamp;
    };
    // The newest record of each sheet, competition and jury; of equal time
    // stamps the first stored, as the judging reads them.
    QMap<std::tuple<int, int, int>, Record> newest;
    for (const QStringList &row : qAsConst(result.rows)) {
        const int jury = textToInt(row.value(3));
        if (jury < 1 || jury > 3)
            continue;
        const Record record{textToInt(row.value(0)), textToInt(row.value(2)), row.value(4).toLongLong()};
        // The map sorts by competition, then sheet, then jury, and the counting loop below walks
        // the records in that order.
        const auto key = std::make_tuple(record.wettId, textToInt(row.value(1)), jury);
        auto kept = newest.find(key);
        if (kept == newest.end())
            newest.insert(key, record);
        else if (kept->stamp < record.stamp)
            *kept = record;
    }
    QHash<int, int> position;
    for (int i = 0; i < competitions.size(); ++i)
        position.insert(competitions.at(i).ID, i);
    QVector<bool> noted(competitions.size(), false);
    qint64 newestStamp = 0;
    for (const Record &record : qAsConst(newest)) {
        // A record without a time stamp still marks its competition as judged, but is left out of
        // the count and of the newest judgement.
        const int at = position.value(record.wettId, -1);
        if (at >= 0)
            noted[at] = true;
        if (record.stamp <= 0)
            continue;
        ++stored.count;
        if (at < 0) {
            // Stamps here are above 0, so the first one under a stored competition is taken. With
            // >=, equal stamps go to the later key: at the same stamp, competition 4 wins over
            // competition 3.
            stored.withoutCompetition = true;
        } else if (record.stamp >= newestStamp) {
            newestStamp = record.stamp;
            stored.newestId = record.id;
            stored.newestCompetition = record.wettId;
        }
    }
    for (int i = 0; i < competitions.size(); ++i)
        if (noted.at(i))
            stored.competitions << competitions.at(i).ID;
    return true;
}
