#include "logcapture.h"
#include "meldelistedb.h"
#include "quonprops.h"
#include "testenv.h"
#include "textroutines.h"

#include <QTemporaryDir>

#include <cstring>

class TstWbName : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    MeldeListeDB m_db;
    QMap<QString, int> m_person;
    QMap<QString, int> m_club;

    Starter_t row(int diszi, int club, const QStringList &persons, const QString &old)
    {
        Starter_t r;
        std::memset(&r, 0, sizeof r);
        r.Diszi = diszi;
        r.Verein = club;
        for (int i = 0; i < persons.size(); ++i)
            r.setAthlete(i, m_person.value(persons.at(i), 999));
        toBuffer(r.WbName, old, 64);
        return r;
    }

    QString nameOf(Starter_t r)
    {
        m_db.makeWbName(r);
        return decodeText(r.WbName, 64);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.open(m_dir.filePath(QStringLiteral("w.ldb")), false));
        QuonProps::instance()->setDB(&m_db);
        for (const char *name : {"RSV Musterstadt", "P-Club", "Q-Club"}) {
            Club c;
            c.setName(QLatin1String(name));
            m_club[QLatin1String(name)] = m_db.insertVerein(c);
        }
        const struct
        {
            const char *key, *vorname, *nachname, *club;
        } persons[] = {{"F", "Franz", "Meier", "RSV Musterstadt"},
                       {"G", "Gerd", "Meier", "RSV Musterstadt"},
                       {"a", "Anna", "adler", "P-Club"},
                       {"Z", "Zoe", "Zander", "P-Club"},
                       {"A", "Bea", "Adler", "P-Club"},
                       {"P1", "Paul", "Eins", "P-Club"},
                       {"P2", "Pia", "Zwei", "P-Club"},
                       {"Q1", "Quirin", "Drei", "Q-Club"},
                       {"N", "Nils", "Ohneclub", ""}};
        for (const auto &p : persons) {
            Athlete a;
            a.setVorname(QLatin1String(p.vorname));
            a.setNachname(QLatin1String(p.nachname));
            a.verein = m_club.value(QLatin1String(p.club), 77);
            a.attributes = Athlete::Sportler;
            m_person[QLatin1String(p.key)] = m_db.insertAthlete(a);
        }
    }

    void singlesAndPairs()
    {
        QuonProps::nameFormat = 0;
        QCOMPARE(nameOf(row(1, 1, {"F"}, "alt")), QStringLiteral("Franz Meier"));
        QCOMPARE(nameOf(row(1, 1, {"missing"}, "alt")), QStringLiteral("alt"));
        QCOMPARE(nameOf(row(1, 1, {}, "alt")), QStringLiteral("alt"));
        QuonProps::setNameFormat(0);
        QCOMPARE(nameOf(row(2, 1, {"F", "G"}, "alt")), QStringLiteral("Franz + Gerd Meier"));
        QuonProps::setNameFormat(1);
        QCOMPARE(nameOf(row(2, 1, {"F", "G"}, "alt")), QStringLiteral("Meier, Franz + Gerd"));
        QCOMPARE(nameOf(row(2, 1, {"Z", "a"}, "alt")), QStringLiteral("Zander / adler"));
        QCOMPARE(nameOf(row(2, 1, {"a", "A"}, "alt")), QStringLiteral("Adler / adler"));
        QCOMPARE(nameOf(row(2, 1, {"F", "missing"}, "alt")), QStringLiteral("alt"));
        QuonProps::setNameFormat(0);
    }

    void teams_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("expected");
        QTest::newRow("club already in the name") << "Die RSV Musterstadt Damen"
                                                  << "Die RSV Musterstadt Damen";
        QTest::newRow("six letters, blank, 2") << "Sechse 2"
                                               << "RSV Musterstadt 2";
        QTest::newRow("blank at position 5") << "Fuenf 2"
                                             << "RSV Musterstadt";
        QTest::newRow("roman II") << "Mannschaft II"
                                  << "RSV Musterstadt II";
        QTest::newRow("3 and a full stop") << "Mannschaft 3."
                                           << "RSV Musterstadt 3";
        QTest::newRow("25 too large") << "Mannschaft 25"
                                      << "RSV Musterstadt";
        QTest::newRow("3 and a letter") << "Mannschaft 3a"
                                        << "RSV Musterstadt";
        QTest::newRow("first fitting match") << "Mannschaft 30 4 5"
                                             << "RSV Musterstadt 4";
    }
    void teams()
    {
        QFETCH(QString, old);
        QFETCH(QString, expected);
        QCOMPARE(nameOf(row(4, m_club.value("RSV Musterstadt"), {"F", "G"}, old)), expected);
    }

    void combinedTeams()
    {
        LogCapture log;
        QCOMPARE(nameOf(row(4, -1, {"P1", "missing", "P2", "N", "Q1"}, "Mannschaft 2")),
                 QStringLiteral("SG: P-Club/Q-Club 2"));
        QVERIFY(log.contains(QStringLiteral("Verein ID=77 not found in Melde-Database")));
        QCOMPARE(nameOf(row(6, -1, {}, "Alter Name")), QStringLiteral("Alter Name"));
    }

    void cleanupTestCase() { QuonProps::instance()->setDB(nullptr); }

    void longNamesAreCut()
    {
        Club c;
        c.setName(QString(40, QLatin1Char('x')) + QString(30, QChar(0x00FC)));
        const int id = m_db.insertVerein(c);
        const QString name = nameOf(row(5, id, {}, "alt"));
        QVERIFY(name.toUtf8().size() <= 63);
        QVERIFY(name.startsWith(QString(40, QLatin1Char('x'))));
    }
};

TAVIX_TEST_MAIN(TstWbName)
#include "tst_wbname.moc"
