#include "acstartresultlist.h"
#include "benchfixture.h"
#include "benchharness.h"
#include "reglementdb.h"
#include "wettkampfdb.h"

#include <sqlite3.h>

#include <QStringList>

// The result list of a competition (read, ranked per category, written as
// HTML) against a plain SELECT of the same rows: the registrations with their
// athletes, the athletes' clubs and the judgements, every column read as text.
namespace {

// Every row of the list's registrations with their judgements, as one statement.
bool selectRows(sqlite3 *handle, int expectedRegistrations)
{
    // The registration, each of its (up to six) athletes with the athlete's
    // club, and its judgements.
    static const QByteArray sql = [] {
        QStringList columns{QStringLiteral("starter.*")};
        QString joins;
        for (int i = 0; i < 6; ++i) {
            columns << QStringLiteral("a%1.*").arg(i) << QStringLiteral("c%1.*").arg(i);
            joins += QStringLiteral(" LEFT JOIN sportler a%1 ON a%1.ID = starter.s%1"
                                    " LEFT JOIN vereine c%1 ON c%1.ID = a%1.Verein")
                         .arg(i);
        }
        return QStringLiteral("SELECT %1, wertung.* FROM starter%2"
                              " LEFT JOIN wertung ON wertung.WbID = starter.ID AND wertung.WettID = 1"
                              " ORDER BY starter.ID;")
            .arg(columns.join(QStringLiteral(", ")), joins)
            .toUtf8();
    }();
    sqlite3_stmt *stmt = nullptr;
    int registrations = 0;
    int last = 0;
    size_t bytes = 0;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(stmt);
            for (int i = 0; i < columns; ++i) {
                sqlite3_column_text(stmt, i);
                bytes += size_t(sqlite3_column_bytes(stmt, i));
            }
            const int id = sqlite3_column_int(stmt, 0);
            if (id != last)
                ++registrations;
            last = id;
        }
    }
    sqlite3_finalize(stmt);
    return registrations == expectedRegistrations && bytes > 0;
}

} // namespace

TAVIX_BENCH(ResultList)
{
    const QString caseName = QStringLiteral("Result list (query, ranking, HTML)");
    ReglementDB ruleBook;
    if (!BenchFixture::openRuleBook(ruleBook)) {
        Bench::fail(caseName, QStringLiteral("the rule book cannot be opened"));
        return;
    }
    QList<int> sizes = Bench::options().sizes;
    std::sort(sizes.begin(), sizes.end());
    QList<Bench::Result> results;
    for (int size : qAsConst(sizes)) {
        const QString path = BenchFixture::competitionFile(Bench::workDir(), size);
        if (path.isEmpty()) {
            Bench::fail(caseName, QStringLiteral("the fixture of %1 starters cannot be written").arg(size));
            return;
        }
        WettkampfDB db;
        if (!db.open(path, false)) {
            Bench::fail(caseName, db.lastError());
            return;
        }
        const Bench::Step suite = [&] {
            ACStartResultlist list(&db, &ruleBook, 1, -1);
            QString html;
            list.toHtml(html, ACStartResultlist::ResultList,
                        ACStartResultlist::CategoryHeader | ACStartResultlist::ColumnHeader
                            | ACStartResultlist::ClubColumn | ACStartResultlist::AthleteNames
                            | ACStartResultlist::JuryBlock);
            // Start number 999 is the demonstration starter, which no list shows.
            return list.entries.size() == (size >= 999 ? size - 1 : size) && html.size() > size * 50;
        };
        // The floor's connection is open for the whole run, like the suite's.
        sqlite3 *handle = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            Bench::fail(caseName, QStringLiteral("the fixture cannot be read"));
            return;
        }
        const Bench::Step floor = [&] { return selectRows(handle, size); };
        results << Bench::compare(caseName, QString::number(size), QStringLiteral("plain SELECT of the rows"), suite,
                                  floor);
        sqlite3_close(handle);
    }
    if (sizes.size() >= 2) {
        const int n = sizes.size();
        Bench::growth(QStringLiteral("Result list"), sizes.at(n - 2), results.at(n - 2), sizes.at(n - 1),
                      results.at(n - 1));
    }
}
