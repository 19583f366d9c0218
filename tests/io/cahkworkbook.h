#pragma once

#include "testenv.h"
#include "workbookoracle.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

// Association registration workbooks for the tests: the cells of one
// registration sheet, workbooks written by openpyxl (XLSX) or xlwt (XLS), and
// a set of starters as a club registers them.
namespace CahkWorkbook {

// The cells of one registration sheet in the newer layout, with athletes in
// rows 3 to 8 and exercise rows below a "Seq." header in row 9.
inline QJsonObject registrationCells(const QJsonValue &version = QJsonValue(2021))
{
    QJsonObject cells;
    if (!version.isNull())
        cells.insert(QStringLiteral("A1"), version);
    cells.insert(QStringLiteral("G2"), QStringLiteral("Single Women Elite"));
    cells.insert(QStringLiteral("G3"), 95.5);
    cells.insert(QStringLiteral("G4"), QStringLiteral("HKG"));
    cells.insert(QStringLiteral("G5"), QStringLiteral("HK Artistic Cycling Club"));
    cells.insert(QStringLiteral("G6"), QStringLiteral("Open 2026"));
    cells.insert(QStringLiteral("G7"), QJsonObject{{"date", "2026-03-14"}});
    cells.insert(QStringLiteral("G8"), QStringLiteral("CAHK"));
    cells.insert(QStringLiteral("A3"), QStringLiteral("10012345678"));
    cells.insert(QStringLiteral("C3"), QStringLiteral("CHAN Tai Man"));
    cells.insert(QStringLiteral("E3"), QJsonObject{{"date", "2008-05-17"}});
    cells.insert(QStringLiteral("A9"), QStringLiteral("Seq. No."));
    for (int i = 1; i <= 30; ++i)
        cells.insert(QStringLiteral("A%1").arg(11 + i), i);
    return cells;
}

inline QJsonObject sheet(const QString &name, const QJsonObject &cells)
{
    return QJsonObject{{"name", name}, {"cells", cells}};
}

// Writes the sheets, plus a figure sheet, as a workbook; its suffix (".xls"
// or ".xlsx") picks the writer.
inline bool write(const QString &path, const QJsonArray &sheets, bool figure = true)
{
    QJsonArray all = sheets;
    if (figure)
        all.append(sheet(QStringLiteral("Figure"), QJsonObject{{"A1", "codes"}}));
    QFile script(TestEnv::sourceDir() + QStringLiteral("/tests/io/fixtures/make_cahk.py"));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    WorkbookOracle::python(QString::fromUtf8(script.readAll()),
                           {path, QString::fromUtf8(QJsonDocument(QJsonObject{{"sheets", all}}).toJson())},
                           &ok);
    return ok;
}

// One registration of a workbook: what its sheet holds and what the stored
// score sheet is expected to carry.
struct Starter
{
    QString sheetName;
    QString category;
    QStringList athletes; // as written: family name first
    QList<QJsonValue> births;
    QStringList codes;
    QString name; // made from the starter on import
    int discipline;
    int gender;
    int ageClass;
};

// A single rider, a pair and a team of four of one club, each of which passes
// the checks of the shipped rule book; the pair are juniors, 17 in the year
// of the test.
inline QList<Starter> clubStarters()
{
    const int juniors = QDate::currentDate().year() - 17;
    return {
        {QStringLiteral("Single"),
         QStringLiteral("Single Women Elite"),
         {QStringLiteral("CHAN Tai Man")},
         {QJsonObject{{"date", "1990-05-12"}}},
         {"1001a", "1104n", "1181a", "1301n"},
         QStringLiteral("Tai Man CHAN"),
         1,
         2,
         7},
        {QStringLiteral("Pair"),
         QStringLiteral("Pair Open Junior"),
         {QStringLiteral("NG Ka Ho"), QStringLiteral("LAM Chi Wai")},
         {juniors, QJsonObject{{"date", QStringLiteral("%1-02-03").arg(juniors)}}},
         {"2001a", "2050a", "2104n", "2210a", "2261a", "2262a", "2270a", "2280a"},
         QStringLiteral("LAM / NG"),
         2,
         1,
         6},
        {QStringLiteral("Team"),
         QStringLiteral("Team Open Elite"),
         {QStringLiteral("WONG Mei Ling"), QStringLiteral("LEE Siu Lung"), QStringLiteral("HO Ka Yan"),
          QStringLiteral("YIP Wing Sze")},
         {1995, 1996, QJsonObject{{"date", "1997-07-01"}}, 1998},
         {"4001a", "4010a", "4020a", "4050a", "4101a"},
         QStringLiteral("HK Artistic Cycling Club"),
         4,
         1,
         7},
    };
}

// The registration sheets of the starters, each athlete with a UCI ID as
// licence; the workbook is of the given rule-book edition.
inline QJsonArray sheetsOf(const QList<Starter> &starters, int edition)
{
    QJsonArray sheets;
    for (const Starter &starter : starters) {
        QJsonObject cells = registrationCells(edition);
        cells.insert(QStringLiteral("G2"), starter.category);
        for (int i = 0; i < starter.athletes.size(); ++i) {
            cells.insert(QStringLiteral("A%1").arg(3 + i),
                         QStringLiteral("1001234%1%2").arg(sheets.size()).arg(i, 3, 10, QLatin1Char('0')));
            cells.insert(QStringLiteral("C%1").arg(3 + i), starter.athletes.at(i));
            cells.insert(QStringLiteral("E%1").arg(3 + i), starter.births.at(i));
        }
        for (int i = 0; i < starter.codes.size(); ++i)
            cells.insert(QStringLiteral("B%1").arg(12 + i), starter.codes.at(i));
        sheets.append(sheet(starter.sheetName, cells));
    }
    return sheets;
}

} // namespace CahkWorkbook
