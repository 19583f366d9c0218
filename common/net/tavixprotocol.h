#pragma once

#include "competition.h"
#include "netmessages.h"
#include "tavixaddress.h"

#include <QObject>
#include <QString>
#include <ctime>

class TavixNetIo;
class NetImport;
class Wertungsbogen;
class Person;
class QuonDB;

// The application layer of the station network: packs every application
// message (group, sub, two reserved bytes, body) into its send buffer, hands
// it to the transport's reliable send, and turns every delivered payload into
// one signal. Received bodies are read from a zero-filled copy of their full
// size that belongs to that one delivery.
class TavixProtocol : public QObject
{
    Q_OBJECT

public:
    enum { BufferSize = 1024, FrameSize = 4, MaxRequestIds = 510, MaxFactors = 255, MaxQuali = 255 };
    // State of a display record (2/2) while the judging runs, and the
    // transport's kind for such records (group and sub).
    enum { RunningState = 1, RunningRecordKind = 0x0202 };

    explicit TavixProtocol(TavixNetIo *io);
    ~TavixProtocol() override;

    // The sender of the message whose signal is being emitted; null outside a
    // delivery.
    const TavixAddress *currentSender() const { return m_sender; }

    // Parts of the score-sheet messages that need no sheet object.
    // Number of exercises of a registration: the position of its last set
    // code among the 2nd to 30th, 1 when none of them is set.
    static int exerciseCount(const Starter_t &registration);
    // Starter flag of 4/3: 3 when out of competition, replaced by 1, 2 or 0
    // when exactly one judgement is stored (state 6, 5, other).
    static int starterFlag(bool outOfCompetition, int storedCount, int firstStoredState);
    // Fills a 2/1 body (wire order) from a registration, the club,
    // federation and category texts of the sheet's print header and the
    // sheet's athletes (the first one with a nation gives it).
    static void packNextStarter(NetStarterLong *body, const Starter_t &registration, const QString &club,
                                const QString &federation, const QString &category,
                                const QList<const Person *> &athletes);
    // Fills a 4/3 body (wire order). header is false when the sheet's print
    // header could not be filled (club and sheet name stay empty).
    static void packStarter(NetStarter_t *body, const Starter_t &registration, const QList<const Person *> &athletes,
                            bool header, const QString &club, const QString &sheetName, const QString &federation,
                            int ruleYear, int flag);
    // Year of the edition date in a rule book's version text; 0 when it is not
    // a date, 2006 without a rule book.
    static int ruleBookYear(QuonDB *ruleBook);
    // Fills a 5/1 body from a registration and its stored judgements (at
    // most three are taken); returns the payload length.
    static int packWholeWertung(WholeWertung *body, const Starter_t &registration, const Wertung_t *const *judgements,
                                int count);

public slots:
    int sendStartClock(int seconds, const TavixAddress *to = nullptr);
    int sendStopClock(const TavixAddress *to = nullptr);
    int sendResetClock(const TavixAddress *to = nullptr);
    int sendCountDown(bool on, const TavixAddress *to = nullptr);
    int sendNextStarter(Wertungsbogen &sheet, const TavixAddress *to);
    int sendAnzeigeWertung(NetStarter &record, const TavixAddress *to);
    int sendAmpel(bool red, const TavixAddress *to);
    int sendPlatz(int place, const TavixAddress *to);
    int sendErgebnisList(StartErgebnisList &list, const TavixAddress *to);
    int sendStarterRequest(StarterRequestList &ids, const TavixAddress *to);
    int sendRequestedStarter(StartErgebnisList_t *row, const char *categoryText, const TavixAddress *to);
    int sendPause(bool on, const TavixAddress *to);
    int sendTrainingsZeiten(int area, TrainingsData data, const TavixAddress *to = nullptr);
    int sendFactorList(FactorList list, const TavixAddress *to = nullptr);
    int sendRecord(int startNumber, QString text);
    int sendSiegerehrung(int discipline, int limit);
    int sendRequestWertung(short startNumber, const TavixAddress *to);
    int sendWettkampfRequest(const TavixAddress *to);
    int sendErgebnisListRequest(const TavixAddress *to);
    int sendQualiList(QualiList &list, const TavixAddress *to);
    int sendReady(const TavixAddress *to);
    int sendWettkampf(Competition c, const TavixAddress *to = nullptr);
    int sendKampfrichter(QString announcer, QString writer, QString chief, const TavixAddress *to = nullptr);
    int sendStarter(Wertungsbogen &sheet, const TavixAddress *to, bool outOfCompetition = false);
    int sendCurrentUebung(int exercise, const TavixAddress *to = nullptr);
    int sendWbFreigeben(const TavixAddress *to);
    int sendWbAbschliessen(const TavixAddress *to);
    int sendUebungsWertung(Wertung_t w, int exercise);
    int sendFullWertung(Wertung_t w, const TavixAddress *to = nullptr);
    int sendStarterResponse(Starter_t s, QString text, const TavixAddress *to = nullptr);
    int sendStatusRequest(const TavixAddress *to);
    int sendWholeWertung(Wertungsbogen &sheet);
    int sendAllKampfrichter(QString chief, QString announcer1, QString writer1, QString announcer2, QString writer2,
                            QString announcer3, QString writer3);
    int sendTextMessage(NetTextMessage message, TavixAddress to);
    int sendTextMessage(QString text);

    void dataReceived(const void *data, int size, TavixAddress &from);

signals:
    void startClockReceived(int seconds, TavixAddress from);
    void stopClockReceived(TavixAddress from);
    void resetClockReceived(TavixAddress from);
    void countDownReceived(bool on, TavixAddress from);
    void WettkampfReceived(Competition c, TavixAddress from);
    void KampfrichterReceived(QString announcer, QString writer, QString chief, TavixAddress from);
    void StarterReceived(NetImport &importer);
    void CurrentUebungReceived(int exercise, TavixAddress from);
    void WbFreigebenReceived();
    void WbAbschliessenReceived();
    void UebungsWertungReceived(NetUebungsWertung_t marks, TavixAddress from);
    void FullWertungReceived(Wertung_t w, TavixAddress from);
    void StarterResponseReceived(int registrationId, int checksum, const char *text, TavixAddress from);
    void StatusRequestReceived(TavixAddress from);
    void NextStarterReceived(const NetStarterLong *starter, TavixAddress from);
    void RequestedStarterReceived(const NetStarterLong *starter, TavixAddress from);
    void AnzeigeWertungReceived(const NetStarter *starter, TavixAddress from);
    void AmpelReceived(bool red, TavixAddress from);
    void PlatzReceived(int place, TavixAddress from);
    void PauseReceived(bool on, TavixAddress from);
    void ErgebnisListReceived(StartErgebnisList &list, TavixAddress from);
    void StarterRequestReceived(StarterRequestList &ids, TavixAddress from);
    void TrainingsZeitenReceived(time_t senderTime, int area, TrainingsData data, TavixAddress from);
    void FactorListReceived(FactorList &list, TavixAddress from);
    void RecordReceived(int startNumber, QString text);
    void SiegerehrungReceived(int discipline, int limit);
    void WholeWertungReceived(Starter_t starter, WertungList &list, TavixAddress from);
    void RequestWertungReceived(short startNumber, TavixAddress from);
    void RequestWettkampfReceived(const TavixAddress *from);
    void RequestErgebnisListReceived(TavixAddress from);
    void QualiListReceived(QualiList &list, TavixAddress from);
    void ReadyReceived(TavixAddress from);
    void TextMessageReceived(NetTextMessage message, TavixAddress from);

private:
    int handleClockMsg(const char *data, int size, TavixAddress &from);
    int handleAnzeigeMsg(const char *data, int size, TavixAddress &from);
    int handleObmannMsg(const char *data, int size, TavixAddress &from);
    int handleGerichtMsg(const char *data, int size, TavixAddress &from);
    int handleBueroMsg(const char *data, int size, TavixAddress &from);

    char *frame(int group, int sub);
    int transmit(int length, const TavixAddress *to);
    quint32 ageSeconds() const;

    TavixNetIo *m_io;
    Competition m_competition;
    char *m_buffer;
    const TavixAddress *m_sender = nullptr;
};
