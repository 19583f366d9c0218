/*
 * Checks the default file name and the page header that QuonDocCreator makes from a competition
 * record. Two competitions are stored once in a temporary database, and the tests then pick one by
 * the id that insert() returned, or use an id that is not there.
 */
#include "addressdb.h"
#include "competition.h"
#include "docstestutil.h"
#include "logcapture.h"
#include "quondoccreator.h"
#include "quonprops.h"
#include "testenv.h"

#include <QTemporaryDir>

namespace {

// Supplies the title and makes makeHeader() and the header text reachable from the tests.
class ListDoc : public QuonDocCreator
{
public:
    ListDoc(AddressDB *db, int id) : QuonDocCreator(db, nullptr, id) {}
    QString title() override { return QStringLiteral("Starterliste"); }
    void buildHeader() { makeHeader(); }
    QString pageHeader() const { return header.toPlainText(); }
};

} // namespace

class TstQuonDocCreator : public QObject
{
    Q_OBJECT

private:
    // Declared before m_db, so it is destroyed after it and the folder outlives the database
    // object.
    QTemporaryDir m_dir;
    AddressDB m_db;
    int m_meisterschaft = 0;
    int m_pokal = 0;

    int add(const QString &name, const QDate &date)
    {
        Competition c;
        c.Name = name;
        c.Ort = QStringLiteral("Kassel");
        c.Veranstalter = QStringLiteral("RV Kassel");
        c.Datum = date;
        return c.insert(m_db);
    }

private slots:
    void initTestCase()
    {
        DocsTest::pinFont();
        QVERIFY(m_db.open(m_dir.filePath(QStringLiteral("wettkampf.ldb")), false));
        QuonProps::instance()->setDB(&m_db);
        m_meisterschaft = add(QStringLiteral("Deutsche Meisterschaft"), QDate(2023, 5, 20));
        m_pokal = add(QStringLiteral("Pokal 2023"), QDate(2023, 9, 2));
        QVERIFY(m_meisterschaft > 0 && m_pokal > 0);
    }

    void defaultFileName_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("expected");
        // Blanks become underscores, and the year of the competition's date is appended to its
        // name.
        QTest::newRow("name and year") << "meisterschaft" << "Starterliste_Deutsche_Meisterschaft_2023";
        // The name already holds the year of its date, so 2023 is not added a second time.
        QTest::newRow("year in the name") << "pokal" << "Starterliste_Pokal_2023";
        // With no competition to name, the title and its underscore remain.
        QTest::newRow("no competition") << "none" << "Starterliste_";
    }
    void defaultFileName()
    {
        QFETCH(QString, which);
        QFETCH(QString, expected);
        const int id = which == QLatin1String("meisterschaft") ? m_meisterschaft
                       : which == QLatin1String("pokal")       ? m_pokal
                                                               : 999;
        ListDoc doc(&m_db, id);
        QCOMPARE(doc.defaultFileName(), expected);
    }

    void headerFromCompetition()
    {
        ListDoc doc(&m_db, m_pokal);
        doc.buildHeader();
        QVERIFY(doc.pageHeader().contains(QStringLiteral("Pokal 2023")));
        QVERIFY(doc.pageHeader().contains(QStringLiteral("02.09.2023")));
        // A competition that is not found leaves the header as it was.
        doc.setWettkampf(999);
        doc.buildHeader();
        QVERIFY(doc.pageHeader().contains(QStringLiteral("Pokal 2023")));
    }
};

TAVIX_TEST_MAIN(TstQuonDocCreator)
#include "tst_quondoccreator.moc"
