// A protocol peer in a process of its own, for tests that run the programs as
// processes: `tavix_protocolpeer TYPE AREA SUB` joins the station network at
// that address, prints every application message it receives as one JSON
// line on standard output and obeys a line script on standard input:
//
//   station T A S [ms]              wait until station T/A/S is known
//                                   -> {"event":"station","present":true|false}
//   wettkampf T A S|all DATE;PLACE;NAME;ORGANISER
//                                   send the competition (4/1); DATE yyyy-MM-dd
//   starter T A S DB RULEBOOK ID [NUMBER] [ooc]
//                                   send registration ID of the registration
//                                   database DB as a score sheet (4/3) with
//                                   start number NUMBER (a registration file
//                                   has none; the office gives them);
//                                   RULEBOOK is a Reglement.ldb or "-"
//   raw T A S|all HEX               send a payload as it is
//   traffic                         -> {"event":"traffic","sent","resent",
//                                   "dropped","duplicates"}: the transport's
//                                   totals since the start
//   wait MS                         pause the script (events keep flowing)
//   quit                            leave (also at the end of the input)
//
// Message lines: {"ms":WALL,"el":ELAPSED,"kind":"G/S","from":"T.A.S","hex":PAYLOAD}
// and, for the messages a test usually checks, a second line with
// "decoded" and the fields (2/2, 2/3, 2/4, 4/8, 4/9, 5/1). Every command
// answers {"event":"done","cmd":...,"ok":true|false} once it is through.
#include "competition.h"
#include "meldelistedb.h"
#include "protocolpeer.h"
#include "reglementdb.h"
#include "starter_t.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "traffictally.h"
#include "wertungsbogen.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void emitLine(const QJsonObject &o)
{
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}

QString addr(const TavixAddress &a)
{
    return QString("%1.%2.%3").arg(a.type).arg(a.area).arg(a.sub);
}

QString fixedText(const char *text, int size)
{
    return QString::fromUtf8(text, int(qstrnlen(text, uint(size))));
}

class Script : public QObject
{
public:
    explicit Script(ProtocolPeer *peer) : m_peer(peer)
    {
        connect(peer, &ProtocolPeer::messageReceived, this, [](const PeerMessage &m) {
            emitLine({{"ms", double(m.wallMs)}, {"el", double(m.elapsedMs)}, {"kind", m.kind()},
                      {"from", addr(m.from)}, {"hex", QString::fromLatin1(m.payload.toHex())}});
        });
        TavixProtocol *p = peer->protocol();
        connect(p, &TavixProtocol::AnzeigeWertungReceived, this, [](const NetStarter *s, TavixAddress from) {
            emitLine({{"decoded", "2/2"}, {"from", addr(from)}, {"startNumber", int(s->startNumber)},
                      {"state", int(s->state)}, {"progress", int(s->progress)}, {"points", int(s->points)},
                      {"earned", int(s->earned)}, {"name", fixedText(s->name, sizeof s->name)}});
        });
        connect(p, &TavixProtocol::AmpelReceived, this, [](bool red, TavixAddress from) {
            emitLine({{"decoded", "2/3"}, {"from", addr(from)}, {"red", red}});
        });
        connect(p, &TavixProtocol::PlatzReceived, this, [](int place, TavixAddress from) {
            emitLine({{"decoded", "2/4"}, {"from", addr(from)}, {"place", place}});
        });
        connect(p, &TavixProtocol::FullWertungReceived, this, [](Wertung_t w, TavixAddress from) {
            emitLine({{"decoded", "4/8"}, {"from", addr(from)}, {"registration", int(w.WbID)},
                      {"state", int(w.State)}});
        });
        connect(p, &TavixProtocol::StarterResponseReceived, this,
                [](int id, int checksum, const char *text, TavixAddress from) {
                    emitLine({{"decoded", "4/9"}, {"from", addr(from)}, {"registration", id},
                              {"checksum", checksum}, {"text", QString::fromUtf8(text ? text : "")}});
                });
        connect(p, &TavixProtocol::WholeWertungReceived, this,
                [](Starter_t starter, WertungList &list, TavixAddress from) {
                    emitLine({{"decoded", "5/1"}, {"from", addr(from)}, {"registration", int(starter.ID)},
                              {"judgements", list.count()}});
                });
        m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Script::readInput);
    }

private:
    void readInput()
    {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            m_notifier->setEnabled(false);
            m_eof = true;
        } else {
            m_pending.append(buf, int(n));
        }
        runPending();
    }

    void runPending()
    {
        while (!m_waiting) {
            const int nl = m_pending.indexOf('\n');
            if (nl < 0) {
                if (m_eof)
                    QCoreApplication::quit();
                return;
            }
            const QString line = QString::fromUtf8(m_pending.left(nl)).trimmed();
            m_pending.remove(0, nl + 1);
            if (!line.isEmpty())
                run(line);
        }
    }

    static bool target(const QStringList &w, int at, TavixAddress &out, bool &all)
    {
        all = w.value(at) == "all";
        if (all)
            return true;
        bool a = false, b = false, c = false;
        out = TavixAddress(w.value(at).toInt(&a), w.value(at + 1).toUInt(&b), w.value(at + 2).toInt(&c));
        return a && b && c;
    }

    void done(const QString &cmd, bool ok) { emitLine({{"event", "done"}, {"cmd", cmd}, {"ok", ok}}); }

    void run(const QString &line)
    {
        const QStringList w = line.split(' ', Qt::SkipEmptyParts);
        const QString cmd = w.value(0);
        TavixProtocol *p = m_peer->protocol();
        TavixAddress to;
        bool all = false;
        if (cmd == "quit") {
            m_pending.clear();
            m_eof = true;
            QCoreApplication::quit();
        } else if (cmd == "wait") {
            m_waiting = true;
            QTimer::singleShot(w.value(1).toInt(), this, [this] {
                m_waiting = false;
                done("wait", true);
                runPending();
            });
        } else if (cmd == "traffic") {
            QJsonObject totals = m_traffic.totals();
            totals.insert("event", "traffic");
            emitLine(totals);
        } else if (cmd == "station") {
            const TavixAddress station(w.value(1).toInt(), w.value(2).toUInt(), w.value(3).toInt());
            const bool present = m_peer->waitForStation(station, w.value(4, "15000").toInt());
            emitLine({{"event", "station"}, {"station", addr(station)}, {"present", present}});
        } else if (cmd == "wettkampf" && target(w, 1, to, all)) {
            const QStringList f = line.section(' ', all ? 2 : 4).split(';');
            Competition c;
            c.Datum = QDate::fromString(f.value(0), "yyyy-MM-dd");
            c.Ort = f.value(1);
            c.Name = f.value(2);
            c.Veranstalter = f.value(3);
            done(cmd, p->sendWettkampf(c, all ? nullptr : &to) > 0);
        } else if (cmd == "starter" && target(w, 1, to, all) && !all) {
            bool numbered = false;
            const int number = w.value(7).toInt(&numbered);
            done(cmd, sendStarter(to, w.value(4), w.value(5), w.value(6).toInt(), numbered ? number : 0,
                                  w.mid(7).contains("ooc")));
        } else if (cmd == "raw" && target(w, 1, to, all)) {
            const QByteArray payload = QByteArray::fromHex(w.value(all ? 2 : 4).toLatin1());
            done(cmd, m_peer->io()->send(payload.constData(), payload.size(), all ? nullptr : &to) >= 0);
        } else {
            emitLine({{"event", "error"}, {"line", line}});
        }
    }

    bool sendStarter(const TavixAddress &to, const QString &dbPath, const QString &ruleBookPath, int id, int number,
                     bool ooc)
    {
        MeldeListeDB db;
        if (!db.open(dbPath, true))
            return false;
        ReglementDB ruleBook;
        const bool haveRules = ruleBookPath != "-" && ruleBook.open(ruleBookPath, true);
        Starter_t row;
        if (!db.getStarterById(row, id))
            return false;
        if (number > 0)
            row.startNumber = number;
        Wertungsbogen sheet(&db, &row, haveRules ? &ruleBook : nullptr, nullptr);
        return m_peer->protocol()->sendStarter(sheet, &to, ooc) > 0;
    }

    ProtocolPeer *m_peer;
    TrafficTally m_traffic{m_peer->io()->netStatistic()};
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
    bool m_eof = false;
    bool m_waiting = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        fprintf(stderr, "usage: tavix_protocolpeer TYPE AREA SUB\n");
        return 2;
    }
    ProtocolPeer peer(args.at(1).toInt(), args.at(2).toUInt(), args.at(3).toInt());
    Script script(&peer);
    emitLine({{"event", "ready"}, {"address", addr(peer.address())}});
    return app.exec();
}
