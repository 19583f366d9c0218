#pragma once

#include "acstartresultlist.h"
#include "netmessages.h"
#include "tavixaddress.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

class ReglementDB;
class TavixProtocol;

// The memory of the audience programs for what the station network says
// about the starters of a competition: one entry per start number (who the
// starter is, state, points, rank), the category factors and the category
// names learned from announcements. It builds the result lists the viewers
// page through, computes factored points, asks the sender of a result list
// for starters it never heard of (throttled), and signals when every starter
// of a category has a final state.
class NetStore : public QObject
{
    Q_OBJECT

public:
    explicit NetStore(TavixProtocol *protocol);
    ~NetStore() override;

    // The rule book that names the categories (not owned); null: learned names.
    void setReglementDB(ReglementDB *ruleBook) { m_ruleBook = ruleBook; }

    bool hasFactors() const { return !m_factors.isEmpty(); }
    bool isOutOfCompetition(int startNumber) const;
    QString getDisziName(int categoryKey) const;
    double getFactor(int categoryKey) const;
    int applyFactor(int points, int categoryKey) const;
    void getStarterList(ACStartResultlist &list, int area) const;
    bool getResultList(QString &title, ACStartResultlist &list, int categoryKey, int area, bool judgedOnly) const;
    bool nextResultList(QString &title, ACStartResultlist &list, int choice, bool judgedOnly);
    bool getResultListWithFactors(QString &title, ACStartResultlist &list, bool judgedOnly) const;

    // Read access for the owners and tests.
    const ACStartResultlist &cache() const { return m_cache; }
    const ACStartResult *find(int startNumber) const;
    int cursor(int choice) const { return choice >= 0 && choice <= 3 ? m_cursor[choice] : -1; }

signals:
    void disziFinished(QString title);

public slots:
    void NextStarterReceived(const NetStarterLong *starter, TavixAddress from);
    void AnzeigeWertungReceived(const NetStarter *starter, TavixAddress from);
    void ErgebnisListReceived(StartErgebnisList &list, TavixAddress from);
    void FactorListReceived(FactorList &list, TavixAddress from);

private:
    ACStartResult *findEntry(int startNumber);

    TavixProtocol *m_protocol;
    ReglementDB *m_ruleBook = nullptr;
    ACStartResultlist m_cache;
    QHash<int, double> m_factors;
    QMap<int, QString> m_names;
    int m_cursor[4] = {0, 0, 0, 0};
    int m_burstCount = 0;
    qint64 m_lastList = 0;
};
