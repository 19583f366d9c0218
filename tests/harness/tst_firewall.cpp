/*
 * Passes nft command lines to TestEnv::firewall and checks what comes back: the returned success,
 * the refusal text and the output. Where nft or setpriv is missing, initTestCase skips the whole
 * program. Each row of classified_data goes through classified, and cleanup then deletes the table
 * the rows share, so that no row starts with the table of the one before.
 */
#include <QtTest>

#include "testenv.h"

// Setting a firewall rule for a case: a rule the kernel refuses to the
// test's namespace is a reason to skip, named by nft's answer; any other
// failure is not.
class TstFirewall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (TestEnv::systemTool(QStringLiteral("nft")).isEmpty())
            QSKIP("nft is not installed (looked on PATH, in /usr/sbin and /sbin)");
        if (TestEnv::systemTool(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed (looked on PATH, in /usr/sbin and /sbin)");
    }

    void cleanup()
    {
        // The trailing true lets the command succeed where the row left no table to delete.
        TestEnv::firewall(QStringLiteral("nft delete table inet tvxharness 2>/dev/null; true"), nullptr);
    }

    void classified_data()
    {
        QTest::addColumn<QString>("commands");
        QTest::addColumn<bool>("set");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("said");
        const QString table = QStringLiteral("nft add table inet tvxharness");
        QTest::newRow("set") << table + QStringLiteral(" && nft list tables") << true << false
                             << QStringLiteral("table inet tvxharness");
        // nft without the capability to set the firewall: the kernel's own
        // refusal, as where it keeps the firewall from an ordinary user's
        // namespace.
        QTest::newRow("refused by the kernel")
            << QStringLiteral("setpriv --bounding-set=-net_admin --inh-caps=-net_admin ") + table << false << true
            << QStringLiteral("Operation not permitted");
        // The first nft sets the table and only the second is refused: a success earlier in the
        // command must not hide the refusal.
        QTest::newRow("refused after a rule was set")
            << table + QStringLiteral(" && setpriv --bounding-set=-net_admin --inh-caps=-net_admin ") + table
            << false << true << QStringLiteral("Operation not permitted");
        // Neither table nor chain exists here, as cleanup has run since the last row. The command
        // fails, but for a missing object, so refusal must come back empty.
        QTest::newRow("a rule nft does not take")
            << QStringLiteral("nft add rule inet tvxharness nosuchchain drop") << false << false
            << QStringLiteral("No such file or directory");
        QTest::newRow("a syntax error") << QStringLiteral("nft add tabel inet tvxharness") << false << false
                                        << QStringLiteral("syntax error");
        QTest::newRow("no such program") << QStringLiteral("tvx-no-nft add table inet tvxharness") << false
                                         << false << QStringLiteral("not found");
    }

    void classified()
    {
        QFETCH(QString, commands);
        QFETCH(bool, set);
        QFETCH(bool, refused);
        QFETCH(QString, said);
        // Starts non-empty, so that the isEmpty check below shows that firewall clears it, on
        // success as on other failures.
        QString refusal = QStringLiteral("left over");
        QString output;
        QCOMPARE(TestEnv::firewall(commands, &refusal, &output), set);
        QVERIFY2(output.contains(said), qPrintable(output));
        if (refused) {
            QVERIFY2(refusal.startsWith(QStringLiteral("the firewall of this namespace refuses the rule: ")),
                     qPrintable(refusal));
            QVERIFY2(refusal.contains(QStringLiteral("Operation not permitted")), qPrintable(refusal));
            QVERIFY(!refusal.contains(QLatin1Char('\n')));
        } else {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        }
    }

};

TAVIX_TEST_MAIN_CORE(TstFirewall)
#include "tst_firewall.moc"
