/*
 * Checks the HTML that ACStartResultlist writes for start and result lists, by comparing the
 * generated text, table cells and column widths with expected values. A test builds a list with
 * entry(), adds thresholds, factors or schedule slots where needed, and gets a string from
 * render(); small regular expression helpers then take the headings or data cells out of it. Qt
 * Test runs a slot with a matching _data slot once for each row of its table, so the list is
 * rebuilt for each case. Two tests also load the HTML into a QTextDocument to see how Qt's own
 * parser reads it. The tests share the QuonProps singleton, which is given a temporary settings
 * database before the first test and loses it after the last.
 */
#include "acstartresultlist.h"
#include "conversions.h"
#include "addressdb.h"
#include "quonprops.h"
#include "testenv.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

using L = ACStartResultlist;

// The numeric keys reach the output because entry() puts them in the title. categoryHeading()
// expects "Titel 46" for catA, so another key here needs new expected headings there.
const int catA = categoryKey(1, 2, 6); // 1erJW
const int catB = categoryKey(6, 1, 2); // 6KRSMC

// The defaults describe an entry that is not judged yet: state 7, no points. Points are
// hundredths, so declared 2000 is printed as "20,00" and the default of rowText() matches it. Name
// and title are derived from the arguments, which lets tests predict them: start number 101 gives
// "S101".
ACStartResult entry(int start, int category, int state = 7, int points = 0, int declared = 2000)
{
    ACStartResult e;
    e.startNumber = start;
    e.categoryKey = category;
    e.state = state;
    e.points = points;
    e.declaredPoints = declared;
    e.name = QStringLiteral("S%1").arg(start);
    e.title = QStringLiteral("Titel %1").arg(category);
    return e;
}

// The list is taken by value, so a test can render it, change one field and render again without
// effects from the earlier call. The string starts empty because toHtml() keeps what is already in
// it, as juryBlock() checks.
QString render(ACStartResultlist list, int type, int options)
{
    QString html;
    list.toHtml(html, type, options);
    return html;
}

// Widths and texts of the column heading row.
void headings(const QString &html, QList<int> &widths, QStringList &texts)
{
    // Captures the number before the percent sign and the heading text. The text may be empty,
    // which is how the marks column at the right edge appears.
    static const QRegularExpression cell(QStringLiteral("<th align=\"[a-z]+\" width=\"(\\d+)%\">([^<]*)</th>"));
    // A category heading row starts with "<tr><th colspan" and is therefore passed over. Only the
    // first column heading row is read, even if the HTML holds several tables.
    const int begin = html.indexOf(QStringLiteral("<tr><th align="));
    const int end = html.indexOf(QStringLiteral("</tr>\n"), begin);
    QRegularExpressionMatchIterator it = cell.globalMatch(html.mid(begin, end - begin));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        widths << m.captured(1).toInt();
        texts << m.captured(2);
    }
}

// The cells of the data rows, one list per row.
QList<QStringList> rowCells(const QString &html)
{
    // Requiring an align attribute leaves out the jury rows, which have plain td tags. The lazy
    // match stops at the first row end, so two rows are not merged into one.
    static const QRegularExpression row(QStringLiteral("<tr>(<td align=.*?)</tr>\n"));
    // Cells may contain tags such as <b>, <s> or <small>, so the match runs lazily to the closing
    // td instead of stopping at the next angle bracket. The space before ">" is part of the
    // generated markup and has to match.
    static const QRegularExpression cell(QStringLiteral("<td align=\"[a-z]+\" >(.*?)</td>"));
    QList<QStringList> rows;
    QRegularExpressionMatchIterator it = row.globalMatch(html);
    while (it.hasNext()) {
        QStringList cells;
        QRegularExpressionMatchIterator c = cell.globalMatch(it.next().captured(1));
        while (c.hasNext())
            cells << c.next().captured(1);
        rows << cells;
    }
    return rows;
}

// Looks only at direct children of the root frame. A table nested in another table would not be
// counted, so the result gives the number of tables one after the other in the document.
QList<QTextTable *> tablesOf(QTextDocument &doc)
{
    QList<QTextTable *> tables;
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    }
    return tables;
}

// Builds one expected row of a list without optional columns: number, name, declared points,
// result. The default result is the blank line printed for an entry without a result.
QString rowText(int start, const QString &name, const QString &declared = QStringLiteral("20,00"),
                const QString &result = QStringLiteral("_____,___"))
{
    // Passing the strings in one arg() call replaces the markers in a single pass, so a percent
    // sign inside a name could not be taken for another marker.
    return QStringLiteral("<tr><td align=\"center\" >%1</td><td align=\"left\" >%2</td><td align=\"right\" >%3</td>"
                          "<td align=\"right\" >&nbsp;%4</td></tr>\n")
        .arg(QString::number(start), name, declared, result);
}

} // namespace

class TstStartResultHtml : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the directory still exists while the
    // database object is being destroyed.
    AddressDB m_settings;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_settings.open(m_dir.filePath(QStringLiteral("settings.ldb")), false));
        // The singleton receives the address of a member of this test object, not an object of its
        // own.
        QuonProps::instance()->setDB(&m_settings);
    }

    // The singleton outlives this test object, so the pointer to m_settings is taken back before
    // the member is destroyed.
    void cleanupTestCase() { QuonProps::instance()->setDB(nullptr); }

    // Each expected width list adds up to 100. The name column takes up what the others leave: 74
    // with no options, 42 once a club column of 32 is added.
    void columns_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("tables");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QStringList>("texts");
        // The casts produce the int type declared with addColumn; Qt Test insists that the type of
        // a value matches its column.
        QTest::newRow("no options") << 1 << int(L::ColumnHeader) << false << QList<int>{8, 74, 8, 10}
                                    << QStringList{"Start", "Name", "Aufg.", "Ausgef."};
        QTest::newRow("club") << 1 << int(L::ColumnHeader | L::ClubColumn) << false << QList<int>{8, 42, 32, 8, 10}
                              << QStringList{"Start", "Name", "Verein", "Aufg.", "Ausgef."};
        // The marks column has an empty heading and takes its 4 percent from the name, 74 - 4 =
        // 70.
        QTest::newRow("result list, qualification") << 0 << int(L::ColumnHeader | L::CategoryHeader | L::QualiMarks)
                                                    << true << QList<int>{8, 70, 8, 10, 4}
                                                    << QStringList{"Platz", "Name", "Aufg.", "Ausgef.", ""};
        // With an empty threshold table the option has no effect, so the marks column is left out
        // and the name stays at 74.
        QTest::newRow("qualification without thresholds")
            << 0 << int(L::ColumnHeader | L::QualiMarks) << false << QList<int>{8, 74, 8, 10}
            << QStringList{"Platz", "Name", "Aufg.", "Ausgef."};
        // Without any factors the factor column is dropped and the best column appears. With
        // factors, as in the next case, the factor takes that place and the best column is
        // dropped.
        QTest::newRow("best, factor without factors")
            << 1 << int(L::ColumnHeader | L::BestColumn | L::FactorColumn) << false << QList<int>{8, 66, 8, 8, 10}
            << QStringList{"Start", "Name", "Aufg.", "Bestl.", "Ausgef."};
        QTest::newRow("factor before best") << 1 << int(L::ColumnHeader | L::BestColumn | L::FactorColumn) << true
                                            << QList<int>{8, 66, 8, 8, 10}
                                            << QStringList{"Start", "Name", "Aufg.", "x Multi", "Ausgef."};
        // In a result list the best column brings the marks column along, even without thresholds:
        // 100 - 8 - 8 - 8 - 10 - 4 leaves 62 for the name.
        QTest::newRow("result list, best") << 0 << int(L::ColumnHeader | L::BestColumn) << false
                                           << QList<int>{8, 62, 8, 8, 10, 4}
                                           << QStringList{"Platz", "Name", "Aufg.", "Bestl.", "Ausgef.", ""};
        QTest::newRow("federation") << 1 << int(L::ColumnHeader | L::FederationColumn) << false
                                    << QList<int>{8, 64, 10, 8, 10}
                                    << QStringList{"Start", "Name", "Verband", "Aufg.", "Ausgef."};
        // 0x7FFF sets the lowest fifteen bits. The fixed columns use 56 percent, and the remaining
        // 44 are shared as 27 for the name and 17 for the club. This combination is expected to
        // have no "Aufg." heading.
        QTest::newRow("start list, every option") << 1 << 0x7FFF << true << QList<int>{8, 27, 10, 10, 17, 10, 8, 10}
                                                  << QStringList{"Start", "Name", "Diszi", "Nation", "Verein",
                                                                 "Prüfs.", "x Multi", "Ausgef."};
        // Type 2 ignores several of the options set here: discipline, checksum, factor and marks
        // columns are missing. The 64 percent left over are split into 37 for the name and 27 for
        // the club.
        QTest::newRow("ranked first keeps five options")
            << 2 << 0x7FFF << true << QList<int>{8, 37, 10, 27, 8, 10}
            << QStringList{"Start", "Name", "Nation", "Verein", "Aufg.", "Ausgef."};
        QTest::newRow("unknown type as result list")
            << 5 << int(L::ColumnHeader) << false << QList<int>{8, 74, 8, 10}
            << QStringList{"Platz", "Name", "Aufg.", "Ausgef."};
    }

    void columns()
    {
        QFETCH(int, type);
        QFETCH(int, options);
        QFETCH(bool, tables);
        ACStartResultlist list;
        list.entries << entry(101, catA);
        // Fills both tables together, since an option for marks or factors shows a column only
        // when its table has data.
        if (tables) {
            list.qualiPoints.insert(catA, 2000);
            list.factors.insert(catA, 1.5);
        }
        QList<int> widths;
        QStringList texts;
        headings(render(list, type, options), widths, texts);
        // QTEST compares with the column of that name in the current data row, so the expected
        // values need no QFETCH.
        QTEST(widths, "widths");
        QTEST(texts, "texts");
    }

    void headerRow()
    {
        QString html = QStringLiteral("x");
        // One width per possible column, where 0 means that the column is left out. The leading
        // "x" must survive, which shows that the row is appended.
        ACStartResultlist().htmlHeaderRow(html, 0, QVector<int>{8, 74, 0, 0, 0, 0, 0, 8, 0, 0, 10, 4});
        QCOMPARE(html, QStringLiteral("x<tr><th align=\"center\" width=\"8%\">Platz</th>"
                                      "<th align=\"left\" width=\"74%\">Name</th>"
                                      "<th align=\"right\" width=\"8%\">Aufg.</th>"
                                      "<th align=\"right\" width=\"10%\">Ausgef.</th>"
                                      "<th align=\"right\" width=\"4%\"></th></tr>\n"));
    }

    void categoryHeading_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("heading");
        // The heading spans the whole table. The marks column makes five columns here, split 2 +
        // 3; a plain list has four, as the later cases show.
        QTest::newRow("qualification") << 0 << int(L::CategoryHeader | L::QualiMarks)
                                       << "<thead><tr><th colspan=\"2\" align=\"left\">Titel 46</th>"
                                          "<th colspan=\"3\" align=\"right\">Quali: 20,00</th></tr>\n</thead>";
        QTest::newRow("start time on the second day")
            << 1 << int(L::CategoryHeader | L::Schedule)
            << "<thead><tr><th colspan=\"2\" align=\"left\">Titel 46</th>"
               "<th colspan=\"2\" align=\"left\">Beginn: 09:30 (2. Tag)</th></tr>\n</thead>";
        QTest::newRow("result list ignores the schedule")
            << 0 << int(L::CategoryHeader | L::Schedule)
            << "<thead><tr><th colspan=\"4\" align=\"left\">Titel 46</th></tr>\n</thead>";
        QTest::newRow("both headings") << 1 << int(L::CategoryHeader | L::ColumnHeader)
                                       << "<thead><tr><th colspan=\"4\" align=\"left\">Titel 46</th></tr>\n"
                                          "<tr><th align=\"center\" width=\"8%\">Start</th>"
                                          "<th align=\"left\" width=\"74%\">Name</th>"
                                          "<th align=\"right\" width=\"8%\">Aufg.</th>"
                                          "<th align=\"right\" width=\"10%\">Ausgef.</th></tr>\n</thead>";
    }

    void categoryHeading()
    {
        QFETCH(int, type);
        QFETCH(int, options);
        QFETCH(QString, heading);
        ACStartResultlist list;
        list.entries << entry(102, catA);
        list.qualiPoints.insert(catA, 2000);
        // Number 101 is not among the entries, yet its slot on the previous day still counts. That
        // is why the heading for 102 says "2. Tag".
        list.schedule.insert(101, StartSlot{0, QDateTime(QDate(2026, 6, 1), QTime(9, 0))});
        list.schedule.insert(102, StartSlot{30, QDateTime(QDate(2026, 6, 2), QTime(9, 30))});
        const QString html = render(list, type, options);
        // Only the part before the first data row is really compared, because the rest is taken
        // from the output itself. If there were no data row, mid(-1) would return the whole text
        // and the comparison would fail.
        QCOMPARE(html, QStringLiteral("<table width=\"100%\">\n") + heading
                           + html.mid(html.indexOf(QStringLiteral("<tr><td"))));
        // The slot of 102 has a break of 30 minutes, but a break before the first entry is not
        // printed.
        QVERIFY(!html.contains(QStringLiteral("Pause")));
    }

    void pausesAndDays()
    {
        ACStartResultlist list;
        list.entries << entry(101, catA) << entry(102, catA) << entry(103, catB) << entry(104, catB);
        // A slot holds the break in minutes before the start, then the start time. 75 minutes are
        // printed as "1:15 h" together with the start time, while the 45 minutes of the next slot
        // are printed without one.
        list.schedule.insert(102, StartSlot{75, QDateTime(QDate(2026, 6, 1), QTime(11, 15))});
        list.schedule.insert(103, StartSlot{45, QDateTime(QDate(2026, 6, 1), QTime(12, 0))});
        // A break of 0 does not split the table, so 103 and 104, which share a category, stay
        // together.
        list.schedule.insert(104, StartSlot{0, QDateTime(QDate(2026, 6, 1), QTime(12, 5))});
        const QString table = QStringLiteral("<table width=\"100%\">\n");
        const QString close = QStringLiteral("</table><br>\n");
        QCOMPARE(render(list, 1, L::Schedule),
                 table + rowText(101, "S101") + close
                     + "<p align=\"center\"><b>Pause: 1:15 h, Beginn: 11:15</b></p>" + table + rowText(102, "S102")
                     + close + "<p align=\"center\"><b>Pause: 45 min</b></p>" + table + rowText(103, "S103")
                     + rowText(104, "S104") + close);

        // A pause reaching back into the day before.
        list.schedule.insert(103, StartSlot{45, QDateTime(QDate(2026, 6, 2), QTime(0, 20))});
        // The start at 00:20 minus 45 minutes gives 23:35 on the day before. The break line is
        // then replaced by the line for the next day. The insert above has overwritten the earlier
        // slot of 103.
        QCOMPARE(render(list, 1, L::Schedule),
                 table + rowText(101, "S101") + close
                     + "<p align=\"center\"><b>Pause: 1:15 h, Beginn: 11:15</b></p>" + table + rowText(102, "S102")
                     + close + "<p align=\"center\"><b>-------- nächster Tag --------<br></b></p>" + table
                     + rowText(103, "S103") + rowText(104, "S104") + close);
    }

    void areaBreaks()
    {
        ACStartResultlist list;
        // The hundreds of the start number form the area: 201 and 202 belong to 2, 301 to 3. The
        // entries are added out of order to show that the output is sorted by number.
        list.entries << entry(202, catA) << entry(201, catA) << entry(301, catA);
        const QString html = render(list, 1, 0);
        // Area 2 gets a page break although it comes first, whereas lists starting at 101 begin
        // without one. Together with the break before 301 that makes two.
        QVERIFY(html.startsWith(QStringLiteral("</table><br>\n<p style='page-break-before:always'>\n")));
        QCOMPARE(html.count(QStringLiteral("page-break-before")), 2);
        QCOMPARE(html.count(QStringLiteral("<table width=\"100%\">")), 2);
        QCOMPARE(rowCells(html).size(), 3);
        QCOMPARE(rowCells(html).at(0).at(0), QStringLiteral("201"));
        // Other types have no area breaks.
        QVERIFY(!render(list, 2, 0).contains(QStringLiteral("page-break")));
    }

    void placeAndResult_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("ooc");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("result");
        QTest::newRow("0 not judged") << 0 << 7 << 0 << false << "" << "&nbsp;_____,___";
        // The large negative points are markers, not scores, and are printed as "0,00" or replaced
        // by a word that depends on the state.
        QTest::newRow("0 judged, not final") << 0 << 1 << -99999 << false << "" << "&nbsp;0,00";
        QTest::newRow("0 final") << 0 << 4 << 2000 << false << "1" << "&nbsp;20,00";
        QTest::newRow("0 final, zero") << 0 << 4 << 0 << false << "1" << "&nbsp;0,00";
        // Without a place the number part is empty, so only " AK" with its leading space remains.
        // In a start list the same suffix follows the number.
        QTest::newRow("0 out of competition") << 0 << 4 << 2000 << true << " AK" << "&nbsp;20,00";
        QTest::newRow("0 interrupted") << 0 << 2 << -99999 << false << "" << "&nbsp;Abbruch";
        QTest::newRow("0 certificate") << 0 << 5 << -99998 << false << "" << "&nbsp;Attest";
        QTest::newRow("0 absent") << 0 << 6 << -99999 << false << "" << "&nbsp;Fehlt";
        // A start list keeps the number and the blank result line even when the entry already has
        // a final score.
        QTest::newRow("1 final") << 1 << 4 << 2000 << false << "101" << "&nbsp;_____,___";
        QTest::newRow("1 not judged, out") << 1 << 7 << 0 << true << "101 AK" << "&nbsp;_____,___";
        // Type 2 mixes both views: the place in parentheses once the entry is final, otherwise the
        // start number.
        QTest::newRow("2 final") << 2 << 4 << 2000 << false << "( 1 )" << "&nbsp;20,00";
        QTest::newRow("2 final, out") << 2 << 4 << 2000 << true << " AK" << "&nbsp;20,00";
        QTest::newRow("2 not judged") << 2 << 7 << 0 << false << "101" << "&nbsp;";
        QTest::newRow("2 not judged, points") << 2 << 7 << 1500 << false << "101" << "&nbsp;15,00";
        QTest::newRow("2 judged, not final") << 2 << 1 << -99999 << false << "101" << "&nbsp;0,00";
        // For type 2, zero points in an entry that is not final leave the cell empty, while the
        // negative marker in the case before gives "0,00".
        QTest::newRow("2 judged, zero") << 2 << 3 << 0 << false << "101" << "&nbsp;";
    }

    void placeAndResult()
    {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(int, points);
        QFETCH(bool, ooc);
        ACStartResultlist list;
        list.entries << entry(101, catA, state, points);
        list.entries.first().outOfCompetition = ooc;
        // Without options a row has four cells, so index 0 is the place or number, 1 the name and
        // 3 the result.
        const QList<QStringList> rows = rowCells(render(list, type, 0));
        QCOMPARE(rows.size(), 1);
        QTEST(rows.first().at(0), "place");
        QTEST(rows.first().at(3), "result");
        // Only the certificate and absent states strike the name through; an interrupted entry,
        // state 2, keeps it plain.
        const bool struck = state == 5 || state == 6;
        QCOMPARE(rows.first().at(1), struck ? QStringLiteral("<s>S101</s>") : QStringLiteral("S101"));
    }

    void resultListOrder()
    {
        ACStartResultlist list;
        list.entries << entry(101, catA, 7) << entry(102, catA, 4, 1500) << entry(103, catA, 1, -99999)
                     << entry(104, catA, 4, 1800);
        // Index 3 is entry 104. It has the highest score but is out of competition, so it takes no
        // place and 102 with 1500 points becomes first.
        list.entries[3].outOfCompetition = true;
        QList<QStringList> rows = rowCells(render(list, 0, 0));
        QStringList places, results;
        for (const QStringList &row : rows) {
            places << row.at(0);
            results << row.at(3);
        }
        // The pair rules put the unjudged entry last here.
        QCOMPARE(places, QStringList({"1", "", " AK", ""}));
        QCOMPARE(results, QStringList({"&nbsp;15,00", "&nbsp;0,00", "&nbsp;18,00", "&nbsp;_____,___"}));
    }

    void categoryCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("code");
        QTest::newRow("single woman, age 6") << categoryKey(1, 2, 6) << "1erJW";
        // The gender argument is 2 here, yet the code contains M, just like catB with gender 1.
        // The unicycle case for four at age 3 does get a W for gender 2.
        QTest::newRow("team, age 2") << categoryKey(6, 2, 2) << "6KRSMC";
        QTest::newRow("pair, age 4") << categoryKey(2, 1, 4) << "2erSMA";
        QTest::newRow("four, age 7") << categoryKey(4, 1, 7) << "4KREM";
        QTest::newRow("four unicycle, age 3") << categoryKey(5, 2, 3) << "4ERSWB";
        QTest::newRow("six unicycle, no gender") << categoryKey(7, 0, 5) << "6ERSM";
        QTest::newRow("unknown discipline, age 1") << categoryKey(3, 1, 1) << "???SMD";
    }

    void categoryCodes()
    {
        QFETCH(int, key);
        ACStartResultlist list;
        list.entries << entry(101, key);
        // With the discipline column as the only option, the code is in the third cell, right
        // after the name.
        const QList<QStringList> rows = rowCells(render(list, 1, L::DisciplineColumn));
        QCOMPARE(rows.size(), 1);
        QTEST(rows.first().at(2), "code");
    }

    void otherCells()
    {
        ACStartResultlist list;
        ACStartResult e = entry(101, catA, 4, 2500, 4550);
        // Expected as eight hexadecimal digits, padded with zeros on the left.
        e.checksum = 0xBEEF;
        e.bestPoints = 2400;
        e.nations = QStringList({"GER", "AUT"});
        e.clubs = QStringList({"RV A", "RV B"});
        // The surname comes first, then one or more given names, separated by "|". Three athletes
        // make the club column show the name of the entry instead of the clubs.
        e.athletes = QStringList({"Meier|Anna", "Abt|Alma|Maria", "Zeller|Zoe"});
        e.name = QStringLiteral("Team <1>");
        list.entries << e;
        // The factor column shows declared points times factor: 4550 * 1.5 = 6825, printed as
        // "68,25".
        list.factors.insert(catA, 1.5);
        QList<QStringList> rows = rowCells(
            render(list, 1, L::ChecksumColumn | L::NationColumn | L::ClubColumn | L::FactorColumn | L::AthleteNames));
        QCOMPARE(rows.first(), QStringList({"101", "<small>Anna Meier / Alma Maria Abt / Zoe Zeller</small>",
                                            "GER / AUT", "Team &lt;1&gt;", "<small>0000BEEF</small>", "45,50",
                                            "68,25", "&nbsp;_____,___"}));
        // Two athletes: the clubs; upper-case surnames.
        list.entries.first().athletes.removeLast();
        // A factor of 0 leaves the cell empty, but the column stays because the table still has an
        // entry.
        list.factors.insert(catA, 0.0);
        rows = rowCells(render(list, 1, L::ClubColumn | L::FactorColumn | L::AthleteNames | L::UpperSurnames));
        QCOMPARE(rows.first(), QStringList({"101", "<small>Anna MEIER / Alma Maria ABT</small>", "RV A / RV B",
                                            "45,50", "", "&nbsp;_____,___"}));
        // One athlete: no small print.
        list.entries.first().athletes.removeLast();
        rows = rowCells(render(list, 1, L::AthleteNames));
        QCOMPARE(rows.first().at(1), QStringLiteral("Anna Meier"));
    }

    void marks_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("best");
        QTest::addColumn<int>("quali");
        QTest::addColumn<QString>("marks");
        // B needs more points than the previous best, so equal scores do not earn it. Q is given
        // as soon as the threshold is reached: 2000 against 2000 is enough.
        QTest::newRow("both") << 2500 << 2400 << 2000 << "<b>B</b><b>Q</b>";
        QTest::newRow("best only") << 1900 << 0 << 2000 << "<b>B</b>";
        QTest::newRow("threshold reached") << 2000 << 2400 << 2000 << "<b>Q</b>";
        QTest::newRow("threshold 0") << 0 << 0 << 0 << "<b>Q</b>";
        // -1 stands for no threshold. A plain comparison would give Q here, since 2500 is above
        // -1, so the negative value has to be handled separately from 0.
        QTest::newRow("no threshold") << 2500 << 2500 << -1 << "";
    }

    void marks()
    {
        QFETCH(int, points);
        QFETCH(int, best);
        QFETCH(int, quali);
        ACStartResultlist list;
        list.entries << entry(101, catA, 4, points);
        list.entries.first().bestPoints = best;
        list.qualiPoints.insert(catA, quali);
        // The threshold of another category must not leak into the row under test, which matters
        // most for the case where catA itself has none.
        list.qualiPoints.insert(catB, 0);
        const QList<QStringList> rows = rowCells(render(list, 0, L::BestColumn | L::QualiMarks));
        QTEST(rows.first().last(), "marks");
    }

    void juryBlock()
    {
        ACStartResultlist list;
        list.jury = QStringList({"A", "B", "C", "D", "E", "F", "G & H"});
        // The jury is printed even without entries, three names to a row, so the seventh name
        // opens a third row.
        QCOMPARE(render(list, 0, L::JuryBlock),
                 QStringLiteral("<p></p><p></p><b>Jury</b>\n<table width=\"100%\">\n"
                                "<tr><td>A</td><td>B</td><td>C</td></tr>\n"
                                "<tr><td>D</td><td>E</td><td>F</td></tr>\n"
                                "<tr><td>G &amp; H</td></table>\n"));
        QCOMPARE(render(list, 1, 0), QString());
        // The option alone prints nothing when the jury is empty, not even the heading.
        QCOMPARE(render(ACStartResultlist(), 1, L::JuryBlock), QString());
        QString html = QStringLiteral("kept");
        list.toHtml(html, 1, 0);
        QCOMPARE(html, QStringLiteral("kept"));
    }

    void athleteNames_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("swap");
        QTest::addColumn<QString>("text");
        // The third athlete has an empty surname and an empty second given name. The separators
        // are still written, hence the two spaces after "Zoe" here and the leading comma in the
        // next case.
        QTest::newRow("given name first") << 0 << false << false << "Anna Meier / Alma Maria Abt / Zoe  ";
        QTest::newRow("surname first") << 1 << false << false << "Meier, Anna / Abt, Alma Maria / , Zoe ";
        // Swapping reverses the configured order: format 1 then puts the given name first, and
        // format 0 puts the surname first.
        QTest::newRow("swapped") << 1 << true << true << "Anna MEIER / Alma Maria ABT / Zoe  ";
        QTest::newRow("swapped back") << 0 << false << true << "Meier, Anna / Abt, Alma Maria / , Zoe ";
    }

    void athleteNames()
    {
        QFETCH(int, format);
        QFETCH(bool, upper);
        QFETCH(bool, swap);
        QuonProps::setNameFormat(format);
        ACStartResult e;
        e.athletes = QStringList({"Meier|Anna", "Abt|Alma|Maria", "|Zoe|"});
        QTEST(ACStartResultlist::formatAthleteNames(e, upper, swap), "text");
        // The name format is shared through QuonProps, so it goes back to 0, given name first, for
        // the tests that follow.
        QuonProps::setNameFormat(0);
    }

    void escaping()
    {
        ACStartResultlist list;
        ACStartResult e = entry(101, catA);
        e.clubs = QStringList({"A & B <img src=x>"});
        e.name = QStringLiteral("<b>Fett</b>");
        e.title = QStringLiteral("Titel <i>");
        e.nations = QStringList({"<N>"});
        e.federations = QStringList({"F&G"});
        list.entries << e;
        QString html = render(list, 1, L::ClubColumn | L::CategoryHeader | L::NationColumn);
        QVERIFY(html.contains(QStringLiteral("A &amp; B &lt;img src=x&gt;")));
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;Fett&lt;/b&gt;")));
        QVERIFY(html.contains(QStringLiteral("Titel &lt;i&gt;")));
        QVERIFY(html.contains(QStringLiteral("&lt;N&gt;")));
        QVERIFY(!html.contains(QStringLiteral("<img")));
        html = render(list, 1, L::FederationColumn | L::AthleteNames);
        QVERIFY(html.contains(QStringLiteral("F&amp;G")));
        // The parser turns the entities back into characters, so the club must appear literally in
        // the plain text. Had the markup been left as it was, the tag would have become an image
        // instead.
        QTextDocument doc;
        doc.setHtml(render(list, 1, L::ClubColumn));
        QVERIFY(doc.toPlainText().contains(QStringLiteral("A & B <img src=x>")));
    }

    void tablesInDocument_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstHeading");
        // With the discipline column, tables are split by area rather than by category: 101 to 103
        // form one, 201 and 202 the other. Four rows are the heading plus three entries; without
        // headings three remain.
        QTest::newRow("discipline column per area") << 1 << int(L::DisciplineColumn | L::ColumnHeader) << 2 << 4
                                                    << "Start";
        QTest::newRow("discipline column without headings") << 1 << int(L::DisciplineColumn) << 2 << 3 << "101";
        // 0 rows means that the row count is not checked. Without the discipline column the
        // entries are grouped by category, which gives one table each for catA and catB.
        QTest::newRow("two categories") << 0 << int(L::ColumnHeader) << 2 << 0 << "Platz";
        // The break before 103 splits the first area, giving three tables: 101 and 102, then 103,
        // then 201 and 202.
        QTest::newRow("discipline column, pause")
            << 1 << int(L::DisciplineColumn | L::ColumnHeader | L::Schedule) << 3 << 0 << "Start";
    }

    void tablesInDocument()
    {
        QFETCH(int, type);
        QFETCH(int, options);
        QFETCH(int, rows);
        ACStartResultlist list;
        list.entries << entry(101, catA) << entry(102, catB) << entry(103, catA) << entry(201, catB)
                     << entry(202, catA);
        list.schedule.insert(103, StartSlot{20, QDateTime(QDate(2026, 6, 1), QTime(10, 0))});
        const QString html = render(list, type, options);
        QTextDocument doc;
        doc.setHtml(html);
        const QList<QTextTable *> tables = tablesOf(doc);
        // A mismatch leaves the test here, so tables.first() further down is not reached with an
        // empty list.
        QTEST(tables.size(), "tables");
        for (QTextTable *table : tables) {
            const bool discipline = (options & L::DisciplineColumn) != 0;
            QCOMPARE(table->columns(), discipline ? 5 : 4);
            // Every table must repeat the heading row, including those that start after a break or
            // a new area.
            if (discipline && (options & L::ColumnHeader))
                QCOMPARE(table->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("Diszi"));
        }
        QTEST(tables.first()->cellAt(0, 0).firstCursorPosition().block().text(), "firstHeading");
        if (rows > 0)
            QCOMPARE(tables.first()->rows(), rows);
        if (!(options & L::DisciplineColumn))
            QCOMPARE(html.count(QStringLiteral("<table")), html.count(QStringLiteral("</table>")));
    }

    void disciplineColumnFlow()
    {
        ACStartResultlist list;
        list.entries << entry(101, catA) << entry(102, catB);
        const QString html = render(list, 1, L::DisciplineColumn | L::ColumnHeader);
        QVERIFY(html.startsWith(QStringLiteral("<table width=\"100%\">\n<tr><th align=\"center\" width=\"8%\">Start</th>")));
        // The category changes between 101 and 102, but both are in the same area and the column
        // names the discipline, so a single table holds them.
        QCOMPARE(html.count(QStringLiteral("<table")), 1);
        QVERIFY(html.endsWith(QStringLiteral("</tr>\n</table><br>\n")));
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code is included
// below, where the definition is complete.
TAVIX_TEST_MAIN(TstStartResultHtml)
#include "tst_startresulthtml.moc"
