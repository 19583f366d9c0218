/*
 * Checks the request body that LiveTickerForm builds by decoding it again the way a receiver
 * would, so the tests judge the transmitted values and not their escaping. Fields go in through
 * add(), body() gives the encoded bytes, and serviceDecode() turns them back into name and value
 * pairs in order. The static helpers points() and starterName() are called directly.
 */
#include "livetickerform.h"
#include "testenv.h"

#include <QUrlQuery>
#include <QtTest>

class TestLiveTickerForm : public QObject
{
    Q_OBJECT
private slots:
    void valuesArriveUnchanged_data();
    void valuesArriveUnchanged();
    void fieldOrder();
    void points_data();
    void points();
    void teamNames();
};

// Decodes a form body the way a web service does: "+" is a blank, "%XX" a byte.
static QList<QPair<QString, QString>> serviceDecode(const QByteArray &body)
{
    QList<QPair<QString, QString>> out;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        // The plus signs are replaced before the percent decoding: in the other order "a%2Bb"
        // would first become "a+b" and then wrongly "a b".
        auto part = [](QByteArray p) { return QString::fromUtf8(QByteArray::fromPercentEncoding(p.replace('+', ' '))); };
        out << qMakePair(part(pair.left(eq)), part(pair.mid(eq + 1)));
    }
    return out;
}

void TestLiveTickerForm::valuesArriveUnchanged_data()
{
    QTest::addColumn<QString>("value");
    // An unescaped "&" would split this value, and the decoder would return three fields where the
    // test expects two.
    QTest::newRow("plus and ampersand") << "a+b&c";
    QTest::newRow("equals and percent") << "x=1%2";
    QTest::newRow("blank and umlaut") << "Müller Team";
    QTest::newRow("empty") << "";
}

void TestLiveTickerForm::valuesArriveUnchanged()
{
    QFETCH(QString, value);
    LiveTickerForm form;
    form.add(QStringLiteral("Benutzer"), value).add(QStringLiteral("Ort"), QStringLiteral("Ulm"));
    const auto decoded = serviceDecode(form.body());
    QCOMPARE(decoded.size(), 2);
    QCOMPARE(decoded.at(0).first, QStringLiteral("Benutzer"));
    QCOMPARE(decoded.at(0).second, value);
    QCOMPARE(decoded.at(1).second, QStringLiteral("Ulm"));
}

void TestLiveTickerForm::fieldOrder()
{
    LiveTickerForm form;
    // The names are in no alphabetical order, so a body that sorted its fields would fail.
    const QStringList names{"Datum", "Ort", "Name", "Benutzer"};
    for (const QString &name : names)
        form.add(name, 1);
    QStringList seen;
    for (const auto &field : serviceDecode(form.body()))
        seen << field.first;
    QCOMPARE(seen, names);
}

void TestLiveTickerForm::points_data()
{
    QTest::addColumn<int>("hundredths");
    QTest::addColumn<QString>("text");
    QTest::newRow("42.5") << 4250 << "42.5";
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("declared") << 12345 << "123.45";
    // Six significant digits are kept: 1234567 hundredths are 12345.67 and come out rounded as
    // 12345.7.
    QTest::newRow("six digits") << 1234567 << "12345.7";
    QTest::newRow("attest") << -100 << "-1";
    QTest::newRow("absent") << -200 << "-2";
}

void TestLiveTickerForm::points()
{
    QFETCH(int, hundredths);
    QFETCH(QString, text);
    QCOMPARE(LiveTickerForm::points(hundredths), text);
}

void TestLiveTickerForm::teamNames()
{
    QCOMPARE(LiveTickerForm::starterName(QStringLiteral("A+B")), QStringLiteral("A&B"));
    LiveTickerForm form;
    form.add(QStringLiteral("Starter"), LiveTickerForm::starterName(QStringLiteral("A+B")));
    QCOMPARE(serviceDecode(form.body()).value(0).second, QStringLiteral("A&B"));
    // The "&" that starterName() put in must travel escaped; as a separator it would give two
    // fields.
    QCOMPARE(serviceDecode(form.body()).size(), 1);
}

TAVIX_TEST_MAIN(TestLiveTickerForm)
#include "tst_livetickerform.moc"
