/*
 * Checks which partner labels the status bar shows for a station's own role, and how they are
 * coloured as other stations come and go. A fake peer on loopback announces stations to a
 * TavixNetIo, the bar follows that object, and stateOf() condenses its ten labels into one string
 * for comparison. The bar's alert message and the blinking of a single StatusLabel are tested
 * without a peer.
 */
#include "fakepeer.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "statuslabel.h"
#include "tavixnetio.h"
#include "tavixstatusbar.h"
#include "testenv.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace {
struct Station
{
    // Address byte as sent: the high digit is the station type and the low digit the area, so 0x22
    // is a jury (2) in area 2. The sub number travels separately.
    quint8 addr;
    quint8 sub;
};
using Stations = QVector<Station>;

const QColor green(QStringLiteral("#00E900"));
const QColor red(QStringLiteral("#Ff4040"));
const QColor yellow(QStringLiteral("yellow"));

// The labels in the bar's order: partners 1-3, chief, display, office, training 0-3.
QVector<StatusLabel *> labelsOf(const TavixStatusBar &bar)
{
    return {bar.partnerLabel(1), bar.partnerLabel(2), bar.partnerLabel(3), bar.chief(), bar.display(),
            bar.office(), bar.trainingLabel(0), bar.trainingLabel(1), bar.trainingLabel(2), bar.trainingLabel(3)};
}

// One letter per label: g, r, y (colour), lower case when hidden, upper case when shown.
QString stateOf(const TavixStatusBar &bar)
{
    QString state;
    for (StatusLabel *label : labelsOf(bar)) {
        const QColor c = label->stateColor();
        // '?' stands for an unexpected colour and '!' for a label whose painted colour differs
        // from its stored one. Neither has an upper case, and neither occurs in the expected
        // strings, so both make the comparison fail.
        QChar letter = c == green ? 'g' : c == red ? 'r' : c == yellow ? 'y' : '?';
        if (label->shownColor() != c) // painted and stored colour go together
            letter = '!';
        // isVisibleTo() asks about the label within the bar and does not depend on whether the
        // window itself is on the screen.
        state += label->isVisibleTo(&bar) ? letter.toUpper() : letter;
    }
    return state;
}

// Gives the stations of one data row different host names.
QByteArray hostOf(int i)
{
    return "peer-" + QByteArray::number(i);
}

// The bar's own status-bar timer (the one of its temporary message).
QTimer *messageTimer(TavixStatusBar &bar)
{
    for (QTimer *timer : bar.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        return timer;
    return nullptr;
}
} // namespace

// Has to stand outside the namespace. Qt derives the metatype of QVector<Station> from that of its
// element, which the stations column needs.
Q_DECLARE_METATYPE(Station)

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void partners_data();
    void partners();
    void labelTexts();
    void stationLeaves();
    void alerts();
    void labelColoursAndBlink();
};

void TestStatusBar::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

// An absent partner or chief is red, while absent display, office and training labels are yellow.
// Example: "GRrgYYyyyy" means jury 1 is present, jury 2 is missing, jury 3 is hidden because two
// are configured, the chief label is green but hidden since it is the own station, and display and
// office are shown but absent.
void TestStatusBar::partners_data()
{
    QTest::addColumn<TavixAddress>("own");
    QTest::addColumn<int>("juries");
    QTest::addColumn<bool>("pupil");
    QTest::addColumn<Stations>("stations");
    QTest::addColumn<QString>("state");

    // Letters: partner 1-3, chief, display, office, training 0-3 (upper case:
    // shown). The own station is in the list as well and colours its label.
    QTest::newRow("chief of area 2, two juries, jury 2 only in area 1")
        << TavixAddress(1, 2, 0) << 2 << false << Stations({{0x22, 1}, {0x21, 2}}) << "GRrgYYyyyy";
    QTest::newRow("chief of area 2: display of area 1 lights nothing")
        << TavixAddress(1, 2, 0) << 3 << false << Stations({{0x41, 0}}) << "RRRgYYyyyy";
    // 0x42 is the display of area 2 and 0x39 an office of area 9: the display has to match the own
    // area, the office does not.
    QTest::newRow("chief of area 2: own display and an office of any area")
        << TavixAddress(1, 2, 0) << 3 << false << Stations({{0x42, 0}, {0x39, 0}}) << "RRRgGGyyyy";
    QTest::newRow("chief: jury with sub 4 ignored")
        << TavixAddress(1, 2, 0) << 3 << false << Stations({{0x22, 4}, {0x22, 3}}) << "RRGgYYyyyy";
    QTest::newRow("jury sees only its chief")
        << TavixAddress(2, 1, 1) << 3 << false << Stations({{0x11, 0}, {0x41, 0}, {0x31, 0}}) << "grrGggyyyy";
    QTest::newRow("jury: chief of another area")
        << TavixAddress(2, 1, 1) << 3 << false << Stations({{0x12, 0}}) << "grrRyyyyyy";
    // The first letter is red here, though green for the same jury outside pupil mode: its own
    // address no longer colours the partner label.
    QTest::newRow("jury in pupil mode: its chief does not count")
        << TavixAddress(2, 1, 1) << 3 << true << Stations({{0x11, 0}}) << "rrrRyyyyyy";
    QTest::newRow("jury in pupil mode: a trainer of any area")
        << TavixAddress(2, 1, 1) << 3 << true << Stations({{0x63, 0}}) << "rrrGyyyyyy";
    // For an office the partner labels stand for the chiefs of areas 1 to 3. Area 4 has no label,
    // and the jury 0x22 changes none.
    QTest::newRow("office: chiefs of areas 1 to 3")
        << TavixAddress(3, 0, 0) << 3 << false << Stations({{0x11, 0}, {0x13, 0}, {0x14, 0}, {0x22, 2}})
        << "GRGrygyyyy";
    // Sub 0 and sub 3 light the first and the last training label; the second is lit by the
    // station itself, whose sub is 1.
    QTest::newRow("training times station: the four training labels")
        << TavixAddress(7, 0, 1) << 3 << false << Stations({{0x70, 0}, {0x70, 3}}) << "rrrryyGGYG";
    QTest::newRow("training times station with sub 5 changes no label")
        << TavixAddress(1, 1, 0) << 3 << false << Stations({{0x70, 5}}) << "RRRgYYyyyy";
    QTest::newRow("display station shows none of the labels")
        << TavixAddress(4, 1, 0) << 3 << false << Stations({{0x11, 0}, {0x21, 1}}) << "grrggyyyyy";
}

// The role, pupil mode and number of juries are set before the stations announce themselves. Each
// pong stands for one running program.
void TestStatusBar::partners()
{
    QFETCH(TavixAddress, own);
    QFETCH(int, juries);
    QFETCH(bool, pupil);
    QFETCH(Stations, stations);
    QFETCH(QString, state);

    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    TavixStatusBar bar(&io);
    bar.show();
    QVERIFY(io.changeAddress(own.type, own.area, own.sub));
    io.setPupilMode(pupil);
    bar.setMaxKampfrichter(juries);
    for (int i = 0; i < stations.size(); ++i)
        QVERIFY(peer.sendPong(stations.at(i).addr, stations.at(i).sub, hostOf(i)));
    // Waits for the own station and all the others. Rows that expect no change would otherwise
    // pass just because a station had not arrived yet.
    QTRY_VERIFY(io.isAppPresent(own));
    for (const Station &s : stations)
        QTRY_VERIFY(io.isAppPresent(TavixAddress::fromWire(s.addr, s.sub)));
    QCOMPARE(stateOf(bar), state);
}

// Covers texts, visibility and placing as the role changes on the same bar: no role at first, then
// chief, then office.
void TestStatusBar::labelTexts()
{
    TavixNetIo io;
    TavixStatusBar bar(&io);
    bar.show();
    QStringList texts;
    for (StatusLabel *label : labelsOf(bar))
        texts << label->text();
    QCOMPARE(texts, QStringList({"", "", "", "Chief", "Anzeige", "Buero", "TrainingsZeiten", "Training 1",
                                 "Training 2", "Training 3"}));
    // Lower case means hidden, so a string that equals its lower-case form has no visible label.
    QCOMPARE(stateOf(bar).toLower(), stateOf(bar)); // all hidden at first
    QVERIFY(bar.message()->isVisibleTo(&bar));
    QVERIFY(bar.message()->text().isEmpty());

    LogCapture log;
    QVERIFY(io.changeAddress(1, 2, 0));
    bar.setMaxKampfrichter(2);
    QCOMPARE(bar.partnerLabel(1)->text(), QStringLiteral("Jury 1"));
    QCOMPARE(bar.partnerLabel(2)->text(), QStringLiteral("Jury 2"));
    QCOMPARE(bar.partnerLabel(3)->text(), QStringLiteral("Jury 3"));
    QVERIFY(log.contains(QStringLiteral("setMaxKampfrichter 2")));
    // The third label gets its text all the same; the limit of two juries just hides it.
    QVERIFY(!bar.partnerLabel(3)->isVisibleTo(&bar));
    QVERIFY(bar.display()->isVisibleTo(&bar) && bar.office()->isVisibleTo(&bar));
    QVERIFY(!bar.chief()->isVisibleTo(&bar));
    // The labels stand at the right in this order, after the message label.
    QVector<int> x;
    for (StatusLabel *label : {bar.partnerLabel(1), bar.partnerLabel(2), bar.display(), bar.office()})
        x << label->geometry().x();
    QVERIFY(std::is_sorted(x.begin(), x.end()));
    QVERIFY(bar.message()->geometry().x() < x.first());

    QVERIFY(io.changeAddress(3, 0, 0));
    QCOMPARE(bar.partnerLabel(1)->text(), QStringLiteral("Chief 1"));
    // The limit of two set for the chief still applies after the change to an office.
    QVERIFY(bar.partnerLabel(2)->isVisibleTo(&bar) && !bar.partnerLabel(3)->isVisibleTo(&bar));
    QVERIFY(!bar.office()->isVisibleTo(&bar) && !bar.display()->isVisibleTo(&bar));
}

// A partner that leaves turns its label back.
void TestStatusBar::stationLeaves()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    TavixStatusBar bar(&io);
    // As a jury of area 1 this station watches the chief of area 1, wire address 0x11.
    QVERIFY(io.changeAddress(2, 1, 1));
    QVERIFY(peer.sendPong(0x11, 0, "chief-pc"));
    QTRY_COMPARE(bar.chief()->stateColor(), green);
    QVERIFY(peer.sendShutdown(0x11, 0, "chief-pc"));
    QTRY_COMPARE(bar.chief()->stateColor(), red);
}

void TestStatusBar::alerts()
{
    TavixNetIo io;
    TavixStatusBar bar(&io);
    bar.show();
    // Kept from before the first alert, for the comparison at the very end.
    const QPalette normal = bar.palette();
    bar.showAlert(true, QStringLiteral("Netzwerk gestört"));
    QVERIFY(bar.autoFillBackground());
    // The three colour groups are checked one by one, so the bar must stay red when its window is
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(bar.palette().brush(group, bar.backgroundRole()).color(), QColor(Qt::red));
    QCOMPARE(bar.currentMessage(), QStringLiteral("Netzwerk gestört"));
    QVERIFY(messageTimer(bar) && messageTimer(bar)->isActive());
    // An alert stays for 60 seconds, while the all-clear below stays for 10.
    QCOMPARE(messageTimer(bar)->interval(), 60000);

    bar.showAlert(false, QStringLiteral("Netzwerk wieder in Ordnung"));
    QVERIFY(!bar.autoFillBackground());
    QCOMPARE(bar.palette().brush(bar.backgroundRole()).color(), QApplication::palette().brush(bar.backgroundRole()).color());
    QCOMPARE(bar.currentMessage(), QStringLiteral("Netzwerk wieder in Ordnung"));
    QCOMPARE(messageTimer(bar)->interval(), 10000);

    // An empty text only changes the colour.
    bar.showAlert(true, QString());
    QVERIFY(bar.autoFillBackground());
    QCOMPARE(bar.currentMessage(), QStringLiteral("Netzwerk wieder in Ordnung"));
    // The message and its 10 seconds belong to the earlier call: an empty text neither replaces
    // the message nor starts the longer alert time.
    QCOMPARE(messageTimer(bar)->interval(), 10000);
    bar.showAlert(false, QString());
    QVERIFY(!bar.autoFillBackground());
    QCOMPARE(bar.palette().color(bar.backgroundRole()), normal.color(bar.backgroundRole()));
}

// Blinking alters the shown colour and leaves the stored state alone. The steps are driven by
// calling slotBlink() directly, so the test needs no waiting and no event loop.
void TestStatusBar::labelColoursAndBlink()
{
    StatusLabel label;
    QCOMPARE(label.stateColor(), yellow);
    QVERIFY(label.autoFillBackground());
    // The mask drops the vertical part of the alignment, which is not under test.
    QCOMPARE(label.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    label.setRed();
    QCOMPARE(label.frameStyle(), 38);
    QCOMPARE(label.shownColor(), red);
    label.setGreen();
    QCOMPARE(label.shownColor(), green);
    QVERIFY(!label.isBlinking());
    label.startBlink();
    QVERIFY(label.isBlinking());
    label.slotBlink();
    QCOMPARE(label.shownColor(), yellow);
    QCOMPARE(label.stateColor(), green);
    label.slotBlink();
    QCOMPARE(label.shownColor(), green);
    // This third step shows yellow again. Stopping in that phase has to bring back green, or the
    // label would keep the wrong colour.
    label.slotBlink();
    label.stopBlink();
    QVERIFY(!label.isBlinking());
    QCOMPARE(label.shownColor(), green);
}

TAVIX_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
