#pragma once

#include "competition.h"
#include "netmessages.h"
#include "tavixaddress.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

class LiveTickerForm;
class NetStore;
class QNetworkReply;
struct InfoTermArea;

// Publishes the running competition on the online live-ticker service: it
// registers the competition with a password the user types (kept in memory
// only), posts the live data of the areas, the final results and the finished
// marker of a discipline as form posts through the HTTP engine, and stops on
// every failure, reporting it on this station and, once registered, to the
// competition office.
class LiveTicker : public QObject
{
    Q_OBJECT

public:
    // Per-user setting with the default address of the service's folder.
    static const char *const BaseUrlKey; // "LIVETICKER_URL"

    // The command line is read for "--url=" (the program's own by default).
    explicit LiveTicker(NetStore *store, const QStringList &arguments = QCoreApplication::arguments());
    ~LiveTicker() override;

    // The address of the service's folder, ending in "/"; pages are appended.
    static QString baseUrl();
    static void setBaseUrl(const QString &url);
    static void resetBaseUrl();

    // Posts the live data of one area (and its result once final).
    void AnzeigeWertung(const InfoTermArea *area);
    // Posts every judged starter of the cache's result lists and the finished
    // marker of every complete list.
    void sendResults();

    // State, for the owner and tests: -1 off, 0 registering, else the id.
    int competitionId() const { return m_id; }
    const Competition &competition() const { return m_competition; }
    bool isEnteredByHand() const { return m_enteredByHand; }
    bool showsErrorsHere() const { return m_showErrors; }

signals:
    void active(bool on);
    void connected();
    void sendTextMessage(NetTextMessage message, TavixAddress to);

public slots:
    void setActive(bool on);
    void setWettkampf(Competition competition);
    void disziFinished(QString title);
    void httpResponse(QNetworkReply *reply);
    void sendWettkampf();
    void displayWettID();

private:
    void post(const char *page, const LiveTickerForm &form);
    void warn(const QString &text);
    void toOffice(int kind, const QString &text);
    static QString pageUrl(const char *page);

    NetStore *m_store;
    int m_id = -1;
    Competition m_competition;
    bool m_enteredByHand = false;
    QString m_password;
    bool m_showErrors = false;
};
