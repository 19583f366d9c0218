#include "importtestreader.h"
#include "meldeimportengine.h"
#include "meldelistedb.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "suitexmlfixture.h"
#include "testenv.h"
#include "wettkampfdb.h"
#include "xmlimport.h"

#include <QTemporaryDir>

#include <memory>

#include <sqlite3.h>

// What the import engines store, row by row: each case imports its input into
// a fresh file and compares every table (its schema and all rows, ordered) with
// the dump kept in tests/io/storedrows. TAVIX_WRITE_STORED_ROWS=1 rewrites the
// dumps instead (only ever from a version whose stored rows are known right).
namespace {

bool execRaw(const QString &path, const QString &sql)
{
    sqlite3 *handle = nullptr;
    const bool ok = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                    && sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}

QString value(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(stmt, column), 'g', 17);
    case SQLITE_BLOB: {
        const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                               sqlite3_column_bytes(stmt, column));
        return QStringLiteral("x'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
    }
    default: {
        const QByteArray bytes(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                               sqlite3_column_bytes(stmt, column));
        // The bytes as stored: anything but printable ASCII is escaped.
        QString text = QStringLiteral("'");
        for (const char c : bytes) {
            const uchar u = uchar(c);
            if (u >= 32 && u < 127 && c != '\\')
                text += QLatin1Char(c);
            else
                text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        }
        return text + QLatin1Char('\'');
    }
    }
}

// Every table of a closed database file: its statement, then its rows ordered
// by all columns.
QString dump(const QString &path)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return QStringLiteral("cannot open ") + path;
    }
    QString text;
    QList<QPair<QString, QString>> tables;
    sqlite3_stmt *stmt = nullptr;
    // Tables with their rows; indexes are how the rows are found, not what is stored.
    sqlite3_prepare_v2(handle, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY type, name;", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        tables << qMakePair(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    for (const auto &table : qAsConst(tables)) {
        text += QStringLiteral("== %1\n%2\n").arg(table.first, table.second);
        if (!table.second.startsWith(QLatin1String("CREATE TABLE")))
            continue;
        QByteArray sql = "SELECT * FROM \"" + table.first.toUtf8() + "\"";
        sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        sqlite3_finalize(stmt);
        sql += " ORDER BY ";
        for (int i = 1; i <= columns; ++i)
            sql += QByteArray::number(i) + (i < columns ? "," : ";");
        sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < columns; ++i)
                row << value(stmt, i);
            text += row.join(QStringLiteral(" | ")) + QLatin1Char('\n');
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return text;
}

// Answers every question by a fixed rule, so that both branches are stored:
// Yes and No alternate, a start number counts up from 100.
class AlternatingPrompter : public ScriptedPrompter
{
public:
    AlternatingPrompter()
    {
        setFallback([this](const PromptRequest &request) {
            PromptAnswer a;
            if (request.kind == PromptRequest::IntInput) {
                a.number = m_number++;
                a.accepted = m_number % 9 != 0; // now and then a cancel
            } else {
                a.accepted = (m_questions++ % 2) == 0;
            }
            return a;
        });
    }

private:
    int m_number = 100;
    int m_questions = 0;
};

// A women's elite single of the reader test records.
ACCompetitorData single(const QString &name, int athlete)
{
    ACCompetitorData r;
    r.clubID = 7;
    r.setName(name);
    const char *codes[] = {"1001a", "1104n", "1181a", "1301n"};
    for (int i = 0; i < 4; ++i)
        r.setFigure(i, QLatin1String(codes[i]));
    r.setGender(2);
    r.setAgeClass(7);
    r.setAthlete(0, athlete);
    return r;
}

void fillReader(ImportTestReader &reader, const QList<ACCompetitorData> &registrations, const QString &clubPhone)
{
    Club club = makeClub(QStringLiteral("RV Musterstadt"), 7);
    club.Fachwart.tel = clubPhone;
    reader.sourceClubs << club;
    reader.sourceAthletes << makeAthlete(QStringLiteral("Anna"), QStringLiteral("Adler"), 7, QDate(2000, 3, 4), 1)
                          << makeAthlete(QStringLiteral("Berta"), QStringLiteral("Bauer"), 7, QDate(2001, 5, 6), 2);
    for (Athlete &a : reader.sourceAthletes)
        a.gender = 2;
    reader.sourceStarters = registrations;
}

} // namespace

class TstImportStoredRows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString newPath(const QString &stem)
    {
        return m_dir.filePath(QStringLiteral("%1%2.ldb").arg(stem).arg(++m_files));
    }

    bool openRuleBook(ReglementDB &db)
    {
        const QString path = newPath(QStringLiteral("rules"));
        return QFile::copy(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), path)
               && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)
               && execRaw(path, QStringLiteral("UPDATE Descriptor SET version = '01.01.2026';")) && db.open(path, true);
    }

    QString writeFixture(const SuiteXmlFixture &fixture)
    {
        const QString path = m_dir.filePath(QStringLiteral("meldung%1.xml").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(fixture.xml()) < 0)
            return QString();
        return path;
    }

    // Compares the dump of a closed file with the kept one of the case.
    void compareWithKept(const QString &path, const QString &name)
    {
        const QString actual = dump(path);
        const QString keptPath = TestEnv::sourceDir() + QStringLiteral("/tests/io/storedrows/%1.txt").arg(name);
        if (qEnvironmentVariableIntValue("TAVIX_WRITE_STORED_ROWS") == 1) {
            QFile out(keptPath);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(actual.toUtf8());
            return;
        }
        QFile in(keptPath);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(keptPath));
        const QStringList kept = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        const QStringList lines = actual.split(QLatin1Char('\n'));
        for (int i = 0; i < qMin(kept.size(), lines.size()); ++i)
            QCOMPARE(lines.at(i), kept.at(i));
        QCOMPARE(lines.size(), kept.size());
    }

    static SuiteXmlFixture mixedFixture()
    {
        SuiteXmlFixture f;
        f.registrations = 50;
        f.clubs = 5;
        f.teamEvery = 7;
        f.squadEvery = 11;
        f.communityEvery = 13;
        f.repeatEvery = 17;
        f.renameEvery = 9;
        return f;
    }

private slots:
    void initTestCase() { QVERIFY(QFile::exists(QStringLiteral(TAVIX_SHIPPED_RULEBOOK))); }

    // The mixed document, the import dialog's way into a registration file
    // (twice: the second run finds everything stored), and the chief judge's
    // way into a competition file, where every sheet asks for its start
    // number and some answers cancel.
    void suiteXml_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("competition");
        QTest::addColumn<bool>("keepNames");
        QTest::addColumn<bool>("silent");
        QTest::newRow("keep names, asked") << "suitexml-melde-keep" << false << true << false;
        QTest::newRow("generated names, quiet") << "suitexml-melde-generated" << false << false << true;
        QTest::newRow("start numbers") << "suitexml-wettkampf" << true << false << true;
    }
    void suiteXml()
    {
        QFETCH(QString, kept);
        QFETCH(bool, competition);
        QFETCH(bool, keepNames);
        QFETCH(bool, silent);
        const QString xml = writeFixture(mixedFixture());
        QVERIFY(!xml.isEmpty());
        const QString path = newPath(competition ? QStringLiteral("wettkampf") : QStringLiteral("melde"));
        {
            std::unique_ptr<MeldeListeDB> db(competition ? new WettkampfDB : new MeldeListeDB);
            QVERIFY(db->open(path, false));
            ReglementDB rules;
            QVERIFY(openRuleBook(rules));
            AlternatingPrompter prompter;
            for (int run = 0; run < (competition ? 1 : 2); ++run) {
                XmlImport reader(xml);
                MeldeImportEngine engine;
                QVERIFY(engine.importMeldung(&reader, db.get(), &rules, keepNames, competition, silent));
            }
            QVERIFY(db->starterCount() > 30);
        }
        compareWithKept(path, kept);
    }

    // Records of a reader into a registration file over three runs: a team
    // stored, then updated by a newer best score; club changes asked and taken.
    void readerRecordsUpdated()
    {
        const QString path = newPath(QStringLiteral("melde"));
        {
            MeldeListeDB db;
            QVERIFY(db.open(path, false));
            ReglementDB rules;
            QVERIFY(openRuleBook(rules));
            AlternatingPrompter prompter;
            ACCompetitorData pair = single(QStringLiteral("Adler"), 1);
            pair.team.addSubstitute(2);
            pair.team.Best = 9000;
            pair.team.BestOrt = QStringLiteral("Halle");
            const QList<QDate> dates{QDate(2024, 5, 1), QDate(2025, 6, 1), QDate(2025, 6, 1)};
            for (int run = 0; run < dates.size(); ++run) {
                pair.team.BestDatum = dates.at(run);
                ImportTestReader reader;
                fillReader(reader, {pair, single(QStringLiteral("Bauer"), 2)}, QStringLiteral("0%1").arg(run));
                MeldeImportEngine engine;
                QVERIFY(engine.importMeldung(&reader, &db, &rules, true, false, false));
            }
        }
        compareWithKept(path, QStringLiteral("reader-melde"));
    }
};

TAVIX_TEST_MAIN(TstImportStoredRows)
#include "tst_importstoredrows.moc"
