/*
 * Writes a competition database of a given number of starters for the benchmarks and opens the
 * rule book they use. Every value is computed from running numbers, so equal starter counts give
 * equal content. build() inserts the competition, then clubs, then for each starter its athletes,
 * its own row and its judgements, since later rows hold the ids of earlier ones. competitionFile()
 * keeps the finished file under a name with the count and hands it out again on the next call.
 */
#include "benchfixture.h"

#include "acjudgementdata.h"
#include "athlete.h"
#include "club.h"
#include "competition.h"
#include "quontransaction.h"
#include "reglementdb.h"
#include "wettkampfdb.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace BenchFixture {

namespace {

// The categories of the fixture: discipline, gender, age class.
struct Category
{
    // Codes as the database stores them; the discipline also decides the number of riders through
    // ridersOf().
    int discipline;
    int gender;
    int ageClass;
};
const Category categories[] = {{1, 2, 5}, {1, 2, 6}, {1, 2, 7}, {1, 1, 6}, {1, 1, 7},
                               {2, 2, 7}, {2, 1, 7}, {4, 2, 7}, {6, 1, 7}};

// Riders of a registration of the discipline.
int ridersOf(int discipline)
{
    return discipline == 2 ? 2 : discipline >= 4 && discipline <= 5 ? 4 : discipline >= 6 ? 6 : 1;
}

const char *const federations[] = {"BY", "BW", "HE", "NW"};
const char *const surnames[] = {"Adler", "Becker", "Claasen", "Dorn", "Eckert", "Fuchs", "Graf", "Hahn"};
const char *const givenNames[] = {"Anna", "Berta", "Clara", "Dora", "Emil", "Felix", "Gustav", "Hugo", "Ida"};

bool build(const QString &path, int starters)
{
    WettkampfDB db;
    if (!db.open(path, false))
        return false;
    QuonTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    Competition competition;
    competition.Name = QStringLiteral("Meisterschaft");
    competition.Ort = QStringLiteral("Kassel");
    competition.Datum = QDate(2026, 6, 1);
    // The judgements below name competition 1 outright, so any other id would leave them without
    // their competition.
    if (db.insertCompetition(competition) != 1)
        return false;

    QList<int> clubs;
    for (int i = 0; i < 20; ++i) {
        Club club;
        club.setName(QStringLiteral("RV Verein %1").arg(i + 1));
        club.Verband = QLatin1String(federations[i % 4]);
        clubs << db.insertVerein(club);
    }

    int athleteNumber = 0;
    auto athlete = [&](int club, int gender) {
        Athlete a;
        // Nine given names and eight surnames make 72 pairs; from the 73rd athlete on a number is
        // appended. Athlete 0 is Anna Adler, 9 is Anna Becker, 72 is Anna Adler1.
        const int n = athleteNumber++;
        a.setName(QStringLiteral("%1 %2%3")
                      .arg(QLatin1String(givenNames[n % 9]), QLatin1String(surnames[(n / 9) % 8]))
                      .arg(n / 72 ? QString::number(n / 72) : QString()));
        a.verein = club;
        a.gender = gender;
        // Days stop at 28, so the date is valid in every month.
        a.birthDate = QDate(2000 + n % 10, 1 + n % 12, 1 + n % 28);
        a.setNation(QStringLiteral("GER"));
        return db.insertAthlete(a);
    };

    const int categoryCount = int(sizeof categories / sizeof categories[0]);
    for (int i = 0; i < starters; ++i) {
        const Category &category = categories[i % categoryCount];
        // Nine starters in a row, one per category, share a club; after 180 starters the clubs
        // begin again.
        const int club = clubs.at((i / categoryCount) % clubs.size());
        Starter_t r;
        // Must come before any field is set. It leaves unused rider places at 0 and ends WbName
        // with a zero byte, which strncpy does not add when it cuts a long name.
        std::memset(&r, 0, sizeof r);
        r.Verein = club;
        const int gender = category.gender;
        for (int place = 0; place < ridersOf(category.discipline); ++place)
            r.setAthlete(place, athlete(club, gender));
        const QByteArray name = QStringLiteral("Starter %1").arg(i + 1).toUtf8();
        std::strncpy(r.WbName, name.constData(), sizeof r.WbName - 1);
        r.Diszi = category.discipline;
        r.m_w = gender;
        r.AK = category.ageClass;
        // Yields 8000 to 11999, within the range of quint16; starter 1 gets 8037.
        r.aufgestellt = quint16(8000 + (i * 37) % 4000);
        r.Bestleistung = quint16(7000 + (i * 53) % 4000);
        const int wb = db.insertStarter(r);
        if (wb <= 0)
            return false;
        // Tested before the next case, so a starter that meets both, such as i = 2418, counts as
        // not judged.
        if (i % 41 == 40)
            continue; // not judged yet
        if (i % 59 == 58) {
            if (!db.setAttestFehlt(wb, 1, false))
                return false;
            continue;
        }
        for (int jury = 1; jury <= 3; ++jury) {
            ACJudgementData j;
            j.WbID = wb;
            j.WettID = 1;
            j.Startnummer = wb;
            j.Gericht = jury;
            j.State = 4;
            // Few distinct values, so that results tie now and then.
            j.AbzugSchw = 100 + ((i + jury) % 7) * 50;
            // Together the two deductions repeat every 77 starters, which is where the ties come
            // from. For i = 0 and jury 1 they are 150 and 225.
            j.AbzugAusf = 200 + ((i * 3 + jury) % 11) * 25;
            j.Obmann = QStringLiteral("Obmann %1").arg(jury);
            j.Ansager = QStringLiteral("Ansager %1").arg(jury);
            j.Schreiber = QStringLiteral("Schreiber %1").arg(jury);
            j.times.total = 300;
            if (db.insertJudgement(j) <= 0)
                return false;
        }
    }
    return transaction.commit();
}

} // namespace

QString competitionFile(const QString &folder, int starters)
{
    const QString path = QDir(folder).filePath(QStringLiteral("competition-%1.ldb").arg(starters));
    // An existing file is taken as it is. After a change to build(), files from earlier runs have
    // to be deleted to see its effect.
    if (QFileInfo::exists(path))
        return path;
    if (!build(path, starters)) {
        // A half-filled file would otherwise be taken for a finished one on the next call.
        QFile::remove(path);
        return QString();
    }
    return path;
}

bool openRuleBook(ReglementDB &ruleBook)
{
    // An unset or empty variable selects the shipped rule book.
    const QString chosen = qEnvironmentVariable("TAVIX_BENCH_RULEBOOK");
    return ruleBook.open(chosen.isEmpty() ? QStringLiteral(TAVIX_SHIPPED_RULEBOOK) : chosen, true);
}

} // namespace BenchFixture
