/*
 * Keeps one cached entry per start number, updates it from protocol messages and answers list,
 * name and factor queries from it. An announcement creates or replaces an entry, while live
 * verdicts and result lists only change existing ones, so a starter must be announced before its
 * points count. A result list also asks its sender for start numbers the cache lacks and can
 * signal a finished category. The list queries fill copies, so sorting or rescaling them leaves
 * the cache alone.
 */
#include "netstore.h"

#include "monotonicclock.h"
#include "reglementdb.h"
#include "tavixprotocol.h"
#include "textroutines.h"

#include <QCoreApplication>
#include <QDebug>
#include <cmath>
#include <limits>

NetStore::NetStore(TavixProtocol *protocol)
    : m_protocol(protocol)
{
    m_factors.reserve(47);
    m_cache.entries.reserve(47);
    if (m_protocol) {
        // Direct connections run the slots inside the emit. These slots take raw pointers and
        // non-const references, and a queued call could not carry the references.
        connect(m_protocol, &TavixProtocol::AnzeigeWertungReceived, this, &NetStore::AnzeigeWertungReceived,
                Qt::DirectConnection);
        connect(m_protocol, &TavixProtocol::NextStarterReceived, this, &NetStore::NextStarterReceived,
                Qt::DirectConnection);
        connect(m_protocol, &TavixProtocol::RequestedStarterReceived, this, &NetStore::NextStarterReceived,
                Qt::DirectConnection);
        connect(m_protocol, &TavixProtocol::ErgebnisListReceived, this, &NetStore::ErgebnisListReceived,
                Qt::DirectConnection);
        connect(m_protocol, &TavixProtocol::FactorListReceived, this, &NetStore::FactorListReceived,
                Qt::DirectConnection);
    }
}

NetStore::~NetStore() = default;

const ACStartResult *NetStore::find(int startNumber) const
{
    for (const ACStartResult &e : m_cache.entries)
        if (e.startNumber == startNumber)
            return &e;
    return nullptr;
}

ACStartResult *NetStore::findEntry(int startNumber)
{
    for (ACStartResult &e : m_cache.entries)
        if (e.startNumber == startNumber)
            return &e;
    return nullptr;
}

bool NetStore::isOutOfCompetition(int startNumber) const
{
    const ACStartResult *e = find(startNumber);
    return e && e->outOfCompetition;
}

QString NetStore::getDisziName(int categoryKey) const
{
    if (categoryKey == -1)
        return QStringLiteral("all");
    if (m_ruleBook)
        return m_ruleBook->getKategorieName(categoryKey);
    return m_names.value(categoryKey);
}

double NetStore::getFactor(int categoryKey) const
{
    const double factor = m_factors.value(categoryKey, 1.0);
    qDebug("NetStore::getFactor(%d) --> %5.3f", categoryKey, factor);
    return factor;
}

int NetStore::applyFactor(int points, int categoryKey) const
{
    // nearbyint in the default rounding mode sends halves to the even neighbour.
    // Points and factor come from the network: a product beyond what an int
    // holds gives the nearest int.
    const double product = std::nearbyint(double(points) * getFactor(categoryKey));
    // The clamp comes before the cast because converting a double outside the int range is
    // undefined.
    return int(qBound(double(std::numeric_limits<int>::min()), product, double(std::numeric_limits<int>::max())));
}

void NetStore::getStarterList(ACStartResultlist &list, int area) const
{
    list.entries.clear();
    for (const ACStartResult &e : m_cache.entries)
        if (area <= 0 || e.startNumber / 100 == area)
            list.entries.append(e);
    list.sortByStartPosition();
}

// The return value tells whether every selected starter has state 4, 5 or 6; one that has not
// clears it even when judgedOnly keeps that starter off the list. An empty selection returns true.
// Start number 215 belongs to area 2, as 215 / 100 is 2; area 0 and key -1 lift the filters.
bool NetStore::getResultList(QString &title, ACStartResultlist &list, int categoryKey, int area,
                             bool judgedOnly) const
{
    list.entries.clear();
    title = getDisziName(categoryKey);
    bool complete = true;
    for (const ACStartResult &e : m_cache.entries) {
        if (area > 0 && e.startNumber / 100 != area)
            continue;
        if (categoryKey != -1 && e.categoryKey != categoryKey)
            continue;
        if (e.state >= 4 && e.state <= 6) {
            list.entries.append(e);
        } else {
            if (!judgedOnly)
                list.entries.append(e);
            complete = false;
        }
    }
    list.calcRanking();
    return complete;
}

bool NetStore::nextResultList(QString &title, ACStartResultlist &list, int choice, bool judgedOnly)
{
    title.clear();
    list.entries.clear();
    if (choice < 0 || choice > 3)
        return false;
    const QList<int> keys = m_names.keys();
    if (keys.isEmpty())
        return false;
    // The choice is both the area filter and the index of its own cursor, which counts positions
    // in the learned names, sorted by key. It steps before the lookup: with three categories and a
    // cursor of 0, successive calls try positions 1, 2 and 0. Empty lists are skipped until the
    // round is back at its start.
    int &cursor = m_cursor[choice];
    const int startValue = cursor;
    bool result = false;
    do {
        cursor = (cursor + 1) % keys.size();
        result = getResultList(title, list, keys.at(cursor), choice, judgedOnly);
    } while (list.entries.isEmpty() && cursor != startValue);
    return result;
}

bool NetStore::getResultListWithFactors(QString &title, ACStartResultlist &list, bool judgedOnly) const
{
    const bool complete = getResultList(title, list, -1, 0, judgedOnly);
    for (ACStartResult &e : list.entries) {
        // The factor is looked up by the row's own category key, so it must be applied before that
        // key is cleared. The changed points then need a second ranking.
        e.points = applyFactor(e.points, e.categoryKey);
        e.categoryKey = 0;
    }
    list.calcRanking();
    title = QCoreApplication::translate("NetStore", "Ergebnis mit Faktoren");
    return complete;
}

void NetStore::NextStarterReceived(const NetStarterLong *s, TavixAddress)
{
    if (!s || s->startNumber == 999)
        return;
    ACStartResult entry;
    entry.startNumber = s->startNumber;
    entry.declaredPoints = s->givenPoints;
    entry.name = decodeText(s->name, int(sizeof(s->name)));
    entry.clubs = QStringList{decodeText(s->club, int(sizeof(s->club)))};
    entry.federations = QStringList{decodeText(s->federation, int(sizeof(s->federation)))};
    entry.nations = QStringList{decodeText(s->nation, int(sizeof(s->nation)))};
    // Every state but 5 and 6 becomes 7, so announcing a judged starter again reopens the entry,
    // while its earlier points and rank are carried over below.
    entry.state = s->state == 5 ? 5 : s->state == 6 ? 6 : 7;
    if ((s->categoryKey & 0xff) != 0) {
        qDebug("valid combined Diszi ==> valid Obman version");
        entry.categoryKey = s->categoryKey;
        // The first name learned for a key stays: later announcements get the stored title even if
        // their text differs.
        const auto known = m_names.constFind(entry.categoryKey);
        if (known != m_names.constEnd()) {
            entry.title = known.value();
        } else {
            const QString category = decodeText(s->category, int(sizeof(s->category)));
            if (!category.isEmpty()) {
                entry.title = category;
                m_names.insert(entry.categoryKey, category);
                qDebug() << "new Diszi:" << entry.categoryKey << category;
            }
        }
    }
    ACStartResult *old = findEntry(entry.startNumber);
    if (!old) {
        m_cache.entries.append(entry);
        return;
    }
    entry.outOfCompetition = old->outOfCompetition;
    entry.rank = old->rank;
    entry.points = old->points;
    *old = entry;
}

void NetStore::AnzeigeWertungReceived(const NetStarter *s, TavixAddress)
{
    if (!s)
        return;
    ACStartResult *e = findEntry(s->startNumber);
    if (!e)
        return;
    // Points are taken only with state 4; a state other than 4, 5 or 6 leaves the entry as it is.
    switch (s->state) {
    case 5: e->state = 5; break;
    case 6: e->state = 6; break;
    case 4:
        e->state = 4;
        e->points = s->points;
        break;
    default: break;
    }
}

void NetStore::ErgebnisListReceived(StartErgebnisList &rows, TavixAddress from)
{
    StarterRequestList unknown;
    int checkKey = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const StartErgebnisList_t *row = rows.at(i);
        if (!row)
            continue;
        ACStartResult *e = findEntry(row->startNumber);
        if (!e) {
            unknown.append(row->startNumber);
            continue;
        }
        checkKey = e->categoryKey;
        // Three point values are markers, not scores: they set the state and leave the stored
        // points alone. With -100000 the starter is open again and the old rank stays too.
        switch (row->points) {
        case -99999: e->state = 6; break;
        case -99998: e->state = 5; break;
        case -100000: e->state = 7; break;
        default:
            e->state = 4;
            e->points = row->points;
            break;
        }
        e->outOfCompetition = row->outOfCompetition != 0;
        if (row->points != -100000)
            e->rank = row->place;
    }

    // Lists at most two whole seconds apart count as one burst. From the twentieth list of a burst
    // on no requests go out, until a longer gap sets the count back to 1.
    const qint64 now = MonotonicClock::nowMs() / 1000;
    if (now - m_lastList > 2)
        m_burstCount = 1;
    else
        ++m_burstCount;
    m_lastList = now;
    if (m_burstCount <= 19 && !unknown.isEmpty()) {
        qDebug("%d starter to request..", int(unknown.size()));
        if (m_protocol)
            m_protocol->sendStarterRequest(unknown, &from);
    }

    QString title;
    ACStartResultlist scratch;
    if (getResultList(title, scratch, checkKey, 0, false))
        emit disziFinished(title);
}

void NetStore::FactorListReceived(FactorList &list, TavixAddress)
{
    // The new list replaces the old one, so a category it omits falls back to factor 1.0.
    m_factors.clear();
    for (const FactorList::Entry &e : list.entries)
        m_factors.insert(e.categoryKey, e.factor);
}
