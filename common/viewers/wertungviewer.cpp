/*
 * Shows one starter's attempt to the audience, with points, rank and gaps to the neighbours in the
 * ranking. NextStarter stores a starter in m_current, and displayNextStarter puts it on screen,
 * held back up to 15 seconds after a final result. AnzeigeWertung then brings the running points,
 * and the clock's signals drive colours and replays. m_ranking is a cache: displayNextStarter
 * empties it and rebuildRanking fills it from the store. While m_held marks the yellow highlight,
 * Ampel merely notes the light in m_red, and highlight(false) applies it.
 */
#include "wertungviewer.h"

#include "basetext.h"
#include "conversions.h"
#include "dateidialog.h"
#include "monotonicclock.h"
#include "netstore.h"
#include "quontextview.h"
#include "resizelabel.h"
#include "tavixclock.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <limits>

namespace {

const char *const RedLight = "#Ff4040";
const char *const GreenLight = "#00E900";

// A palette that names only the given roles; the others stay inherited.
QPalette rolePalette(const QColor &background, const QColor &foreground)
{
    QPalette p;
    if (background.isValid())
        p.setColor(QPalette::Window, background);
    if (foreground.isValid())
        p.setColor(QPalette::WindowText, foreground);
    return p;
}

// An empty palette lets the widget inherit its parent's colours again, so a highlight set on the
// viewer shows through its labels.
void clearColours(QWidget *w)
{
    w->setAutoFillBackground(false);
    w->setPalette(QPalette());
}

int brightness(const QColor &c)
{
    return int((0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF()) * 255);
}

QString points(int hundredths)
{
    return QString::fromLatin1(formatPoints(hundredths));
}

QString field(const char *bytes, int size)
{
    return decodeText(bytes, size);
}

// The readable files of the logo folder.
QStringList logoFiles(const QDir &dir)
{
    return dir.entryList(QDir::Files | QDir::Readable, QDir::Unsorted);
}

// The first of the files named key + "." + a suffix (in any case). The key is
// compared as written: a club called "RV [Nord]" is no character class.
QString logoFor(const QStringList &files, const QString &key)
{
    // The dot belongs to the stem, so the key "AB" finds "ab.png" but not "ABC.png".
    const QString stem = key + QLatin1Char('.');
    for (const QString &file : files) {
        if (file.startsWith(stem, Qt::CaseInsensitive))
            return file;
    }
    return QString();
}

} // namespace

// The last final time starts far in the past, so no hold applies at first. A quarter of the
// minimum leaves room for the later sums and differences, which would overflow at the minimum
// itself.
WertungViewer::WertungViewer(QWidget *parent)
    : QWidget(parent)
    , m_lastFinalTime(std::numeric_limits<qint64>::min() / 4)
{
    std::memset(&m_current, 0, sizeof m_current);
    std::memset(&m_lastFinal, 0, sizeof m_lastFinal);
    QFont bold = QApplication::font();
    bold.setWeight(75);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QWidget(this);
    outer->addWidget(box);
    m_progress = new QProgressBar(this);
    m_progress->setOrientation(Qt::Vertical);
    m_progress->setTextVisible(false);
    m_progress->setContentsMargins(0, 0, 0, 0);
    m_progress->setRange(0, 30);
    m_progress->setValue(15);
    m_progress->hide();
    outer->addWidget(m_progress);

    // The texts given here are placeholders that stand until the first starter arrives.
    auto label = [box](const QString &text, const QSize &relative, const QFont *font) {
        auto *l = new ResizeLabel(box);
        if (font)
            l->setFont(*font);
        l->setRelativeSize(relative);
        l->setText(text);
        return l;
    };
    m_discipline = label(QStringLiteral("4er Kunstradsport Schulerinnen U9"), QSize(60, 7), nullptr);
    m_discipline->setTextFormat(Qt::RichText);
    m_discipline->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_startNumber = label(QStringLiteral("100"), QSize(15, 9), nullptr);
    m_announced = label(QStringLiteral("233,00"), QSize(45, 10), &bold);
    m_clockLabel = label(QStringLiteral("6:00"), QSize(25, 18), nullptr);
    m_clockLabel->setAlignment(Qt::AlignCenter);
    m_logo = new ResizeLabel(box);
    m_logo->setRelativeSize(QSize(30, 25));
    m_logo->setImage(QStringLiteral("DE/flag.png"));
    m_name = label(QStringLiteral("Vorname Nachname"), QSize(0, 25), nullptr);
    m_name->setTextFormat(Qt::RichText);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    m_rank = label(QStringLiteral("1."), QSize(15, 30), nullptr);
    m_points = label(QStringLiteral("233,67"), QSize(70, 30), &bold);
    m_deltaUp = label(QStringLiteral("(0.12)"), QSize(15, 15), &bold);
    m_deltaDown = label(QStringLiteral("(12.12)"), QSize(15, 15), &bold);
    m_club = label(QStringLiteral("Vereinsname"), QSize(100, 30), &bold);
    m_club->setTextFormat(Qt::RichText);
    m_text = new QuonTextView(box, 0);
    m_text->setMode(3);
    m_text->setFrameStyle(2);
    m_text->setLineWidth(0);
    // A viewport that does not fill itself lets the viewer's background, such as the yellow
    // highlight, show behind the text.
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setRelativeSize(QSize(100, 22));
    m_picture = new ResizeLabel(box);
    m_picture->setRelativeSize(QSize(100, 22));
    m_picture->hide();

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *first = new QHBoxLayout;
    first->addWidget(m_discipline);
    first->addStretch(10);
    auto *second = new QHBoxLayout;
    second->addWidget(m_startNumber);
    auto *inner = new QHBoxLayout;
    inner->addStretch(10);
    inner->addWidget(m_announced);
    inner->addStretch(10);
    second->addLayout(inner);
    left->addLayout(first);
    left->addLayout(second);
    top->addLayout(left);
    top->addStretch(10);
    top->addWidget(m_clockLabel);
    column->addLayout(top);
    column->addStretch(10);
    auto *nameRow = new QHBoxLayout;
    nameRow->addStretch(10);
    nameRow->addWidget(m_logo);
    nameRow->addStretch(10);
    nameRow->addWidget(m_name);
    nameRow->addStretch(10);
    column->addLayout(nameRow);
    column->addStretch(10);
    auto *resultRow = new QHBoxLayout;
    resultRow->addSpacing(10);
    resultRow->addWidget(m_rank);
    resultRow->addStretch(10);
    resultRow->addWidget(m_points);
    resultRow->addStretch(10);
    auto *deltas = new QVBoxLayout;
    deltas->addWidget(m_deltaUp);
    deltas->addWidget(m_deltaDown);
    resultRow->addLayout(deltas);
    resultRow->addWidget(m_club);
    resultRow->addSpacing(10);
    column->addLayout(resultRow);
    column->addStretch(30);
    column->addWidget(m_text);
    column->addWidget(m_picture);

    m_clock = new TavixClock(m_clockLabel);
    // The clock is started before its signals are connected, so this first start reaches none of
    // the slots below.
    m_clock->start(0);
    connect(m_clock, SIGNAL(started(int)), this, SLOT(uhrStarted()));
    connect(m_clock, SIGNAL(stopped()), this, SLOT(AmpelRot()));
    connect(m_clock, SIGNAL(Achtung()), this, SLOT(Achtung()));
    connect(m_clock, SIGNAL(minute(int)), this, SLOT(minute(int)));

    highlight(false);
    allowWertung(true);
    m_progress->hide();
    showDelta(true);
    setLogoType(NoLogo, ACStartResultlist());
}

WertungViewer::~WertungViewer()
{
    // This runs before QWidget deletes the children, so the clock goes while the label it was
    // given still exists.
    delete m_clock;
}

qint64 WertungViewer::nowSeconds()
{
    // A monotonic clock keeps the 15-second hold right when somebody sets the system time.
    return MonotonicClock::nowMs() / 1000;
}

int WertungViewer::shownStartNumber() const
{
    // Reads the label and not m_current, because during a hold m_current already has the next
    // starter while the old one is still on screen. Text that is no number gives 0.
    return m_startNumber->text().toInt();
}

bool WertungViewer::event(QEvent *e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::Move)
        applySizes();
    return handled;
}

void WertungViewer::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applySizes();
}

void WertungViewer::applySizes()
{
    m_progress->setFixedWidth(width() / 50);
    // The 22 percent must agree with the height drawRanking uses, so that text and picture fill
    // the same strip.
    m_text->setFixedHeight(height() * 22 / 100);
}

void WertungViewer::setCountDown(bool on)
{
    m_clock->setCountDown(on);
}

void WertungViewer::setResultsEnabled(bool on)
{
    m_points->setEnabled(on);
    m_rank->setEnabled(on);
    m_deltaUp->setEnabled(on);
    m_deltaDown->setEnabled(on);
}

// --- traffic light and highlight ---

void WertungViewer::setLight(const QColor &background, const QColor &text)
{
    // Number and name carry the light together. An invalid text colour leaves the inherited one in
    // place.
    for (ResizeLabel *l : {m_startNumber, m_name}) {
        l->setAutoFillBackground(true);
        l->setPalette(rolePalette(background, text));
    }
}

void WertungViewer::AmpelRot()
{
    setLight(QColor(QLatin1String(RedLight)), m_redText);
    m_red = true;
}

void WertungViewer::AmpelGruen()
{
    setLight(QColor(QLatin1String(GreenLight)), m_greenText);
    m_red = false;
}

void WertungViewer::Ampel(bool red)
{
    // While the highlight stands, the light is noted without being shown.
    if (m_held) {
        m_red = red;
        return;
    }
    if (red)
        AmpelRot();
    else
        AmpelGruen();
}

void WertungViewer::refreshAmpel()
{
    // The fill of the start number tells whether the light is on. uhrStarted and highlight(true)
    // switch it off, and a refresh must not light it again.
    if (!m_startNumber->autoFillBackground())
        return;
    if (m_red)
        AmpelRot();
    else
        AmpelGruen();
}

void WertungViewer::Achtung()
{
    m_clockLabel->setAutoFillBackground(true);
    m_clockLabel->setPalette(rolePalette(QColor(QStringLiteral("yellow")), QColor(QStringLiteral("black"))));
}

void WertungViewer::minute(int minutes)
{
    if (minutes > 4) {
        m_clockLabel->setAutoFillBackground(true);
        m_clockLabel->setPalette(rolePalette(QColor(QLatin1String(RedLight)), QColor()));
    }
    if (minutes >= 2) {
        // An empty ranking means the strip may still show the previous starter, so it is cleared
        // in case the rebuild brings no neighbours to put there.
        if (m_ranking.entries.isEmpty())
            showText(QStringLiteral(""));
        rebuildRanking();
        // Emptying the name makes displayNextStarter clear the strip instead of showing this old
        // result.
        m_lastFinal.name[0] = '\0';
    }
}

// The running clock takes the light off and shows the stored result again, since with factors in
// use AnzeigeWertung presents the points differently once the clock runs.
void WertungViewer::uhrStarted()
{
    clearColours(m_clockLabel);
    clearColours(m_startNumber);
    clearColours(m_name);
    // exerciseCount is lent to the bar's present value for the copy and gets its real count back
    // afterwards. The copy relies on NetStarterLong beginning with the layout of NetStarter.
    m_current.exerciseCount = uint8_t(m_progress->value());
    NetStarter replay;
    std::memcpy(&replay, &m_current, sizeof replay);
    m_current.exerciseCount = uint8_t(m_exerciseCount);
    AnzeigeWertung(&replay);
}

void WertungViewer::highlight(bool on)
{
    if (on) {
        const QColor yellow(QStringLiteral("yellow"));
        const int b = brightness(yellow);
        const int bg = brightness(palette().color(QPalette::Window));
        const int fg = brightness(palette().color(QPalette::WindowText));
        clearColours(m_startNumber);
        // Yellow replaces whichever colour is nearer to it in brightness, so the contrast stays.
        // On white with black text the distances are 30 and 225, and the background turns yellow;
        // on black with white text the letters do.
        if (qAbs(b - bg) < qAbs(b - fg)) {
            setPalette(rolePalette(yellow, QColor()));
            setAutoFillBackground(true);
        } else {
            setPalette(rolePalette(QColor(), yellow));
        }
        m_held = true;
    } else {
        clearColours(this);
        // With the hold over, the light last noted in m_red is applied.
        m_held = false;
        if (m_red)
            AmpelRot();
        else
            AmpelGruen();
    }
}

// --- starters and results ---

void WertungViewer::showStartNumber(int number)
{
    m_startNumber->setText(QString::number(number));
    clearColours(m_clockLabel);
    // A new number starts on red. During a hold that is merely remembered, because AmpelRot would
    // paint over the highlight.
    if (m_held)
        m_red = true;
    else
        AmpelRot();
}

// Takes over the starter at once but may delay the display. Number 999 is not treated as a
// starter.
void WertungViewer::NextStarter(const NetStarterLong *starter)
{
    if (!starter || starter->startNumber == 999)
        return;
    // AnzeigeWertung passes m_current itself, and memcpy must not copy an object onto itself.
    if (starter != &m_current)
        std::memcpy(&m_current, starter, sizeof m_current);
    m_exerciseCount = m_current.exerciseCount;
    // A final result at second 100 and a new starter at 104 give 100 + 15 - 104 = 11 s, so a delay
    // of 11000 ms.
    const qint64 wait = m_lastFinalTime + 15 - nowSeconds();
    if (wait > 0) {
        m_lastDeferral = int(wait * 1000);
        // With the viewer as context, the timer's call is dropped if the viewer is destroyed
        // first. The slot reads m_current when it fires, so of several starters arriving during
        // the hold the latest is shown.
        QTimer::singleShot(m_lastDeferral, this, &WertungViewer::displayNextStarter);
    } else {
        m_lastDeferral = -1;
        displayNextStarter();
    }
}

void WertungViewer::displayNextStarter()
{
    // The strip shows the last finished starter until the new one has neighbours to compare with.
    // minute() empties the name, and then the strip is cleared.
    const QString lastName = field(m_lastFinal.name, int(sizeof m_lastFinal.name));
    if (!lastName.isEmpty()) {
        const QString nation =
            m_logoType == NationLogo ? field(m_lastFinal.nation, int(sizeof m_lastFinal.nation)) : QString();
        showPrevious(m_lastFinal.startNumber, lastName, m_lastFinal.givenPoints, nation);
    } else {
        showText(QStringLiteral(""));
    }
    // The store knows the discipline by its key; without a store the text sent with the starter
    // has to do.
    if (m_store)
        m_discipline->setText(m_store->getDisziName(m_current.categoryKey).toHtmlEscaped());
    else
        m_discipline->setText(field(m_current.category, int(sizeof m_current.category)).toHtmlEscaped());
    m_points->setText(points(qMax(0, int(m_current.givenPoints))));
    m_announced->setText(points(m_current.givenPoints));
    m_name->setText(field(m_current.name, int(sizeof m_current.name)).toHtmlEscaped());
    m_club->setText(field(m_current.club, int(sizeof m_current.club)).toHtmlEscaped());
    m_progress->reset();
    m_progress->setRange(0, m_exerciseCount);
    m_progress->setValue(0);
    m_rank->setText(QString());
    m_deltaUp->setText(QString());
    m_deltaDown->setText(QString());
    // showStartNumber sets m_red, so the earlier value is kept and restored for highlight(false)
    // to apply.
    const bool red = m_red;
    showStartNumber(m_current.startNumber);
    m_red = red;
    // A state above 3 keeps the highlight for a starter whose result already stands.
    highlight(m_current.state > 3);
    // The cached entries belong to the previous starter's comparison and are fetched again when
    // needed.
    m_ranking.entries.clear();
    updateLogo();
}

// Shows the running points of the starter on display. A result for another number is taken as a
// sign that its NextStarter message was missed, and it introduces that starter itself.
void WertungViewer::AnzeigeWertung(const NetStarter *s)
{
    if (!s || s->startNumber == 999)
        return;
    if (s->startNumber != m_current.startNumber) {
        qDebug("NextStarter LOST for %d", int(s->startNumber));
        // The message is the shorter NetStarter, so no more than its size may be read.
        std::memcpy(&m_current, s, sizeof(NetStarter));
        m_name->setText(field(s->name, int(sizeof s->name)).toHtmlEscaped());
        showStartNumber(s->startNumber);
        // The short message leaves these fields untouched; without clearing, the new starter would
        // appear with the club and logo of the previous one.
        std::memset(m_current.club, 0, sizeof m_current.club);
        std::memset(m_current.federation, 0, sizeof m_current.federation);
        std::memset(m_current.nation, 0, sizeof m_current.nation);
        NextStarter(&m_current);
        return;
    }
    // During the hold the final result stays on screen; newer values are stored without being
    // drawn.
    if (nowSeconds() - m_lastFinalTime <= 15) {
        std::memcpy(&m_current, s, sizeof(NetStarter));
        return;
    }
    // The ranking is fetched once a third of the exercises has passed: of 30, from the 11th on.
    if (m_ranking.entries.isEmpty() && m_progress->maximum() > 1 && 3 * m_progress->value() > m_progress->maximum())
        rebuildRanking();
    int p = m_earned ? s->earned : s->points;
    if (p < 0)
        p = 0;
    // Factored points, set between asterisks, appear once the attempt has begun, by progress or by
    // the clock. From here on p is the factored value, which the neighbours are compared with.
    if (m_factors && (m_progress->value() != 0 || s->progress != 0 || m_clock->isRunning())) {
        if (m_store)
            p = m_store->applyFactor(p, m_current.categoryKey);
        m_points->setText(QStringLiteral("* %1 *").arg(points(p)));
    } else {
        m_points->setText(points(p));
    }
    // Keeps the plain points, from which Platz works out the factored ones itself.
    m_current.givenPoints = s->points;
    if (m_clock->seconds() > 120 || 3 * m_progress->value() > m_progress->maximum())
        showNeighbours(p);
    qDebug("progress: %d -> %d max.: %d", m_progress->value(), int(s->progress), m_progress->maximum());
    // A count beyond the bar's range leaves the bar where it is.
    if (m_progress->maximum() >= s->progress)
        m_progress->setValue(s->progress);
    // State 4 marks a final result. It is remembered for showPrevious, starts the 15-second hold
    // and turns the highlight on.
    if (s->state == 4) {
        m_lastFinal = m_current;
        m_lastFinal.startNumber = s->startNumber;
        m_lastFinal.givenPoints = s->points;
        std::memcpy(m_lastFinal.name, s->name, sizeof m_lastFinal.name);
        m_lastFinalTime = nowSeconds();
        highlight(true);
    }
}

// Leaves the cache empty without a store or for a starter out of competition, and showNeighbours
// then shows nothing.
void WertungViewer::rebuildRanking()
{
    m_ranking.entries.clear();
    if (!m_store || m_store->isOutOfCompetition(m_current.startNumber))
        return;
    QString title;
    ACStartResultlist list;
    if (m_factors)
        m_store->getResultListWithFactors(title, list, true);
    else
        m_store->getResultList(title, list, m_current.categoryKey, 0, true);
    m_ranking = list.rankedOnly();
    const int shown = shownStartNumber();
    // The starter's own entry goes, or the running points would be compared with the same person's
    // stored result.
    for (int i = 0; i < m_ranking.entries.size(); ++i) {
        if (m_ranking.entries.at(i).startNumber == shown) {
            m_ranking.entries.removeAt(i);
            break;
        }
    }
}

// Compares p with the entry just above and the one just below. For p = 170 among 200, 180 and 150
// at ranks 1 to 3, n is 2. The upper row shows rank 2 with a gap of 10, the lower one moves to
// rank 4 with a gap of 20, and the starter is third.
void WertungViewer::showNeighbours(int p)
{
    if (m_ranking.entries.isEmpty())
        return;
    if (m_graphical) {
        drawRanking(p);
        return;
    }
    const QList<ACStartResult> &entries = m_ranking.entries;
    int n = 0;
    // Relies on entries in descending order of points; n ends at the first one that is not above
    // p.
    while (n < entries.size() && entries.at(n).points > p)
        ++n;
    QString html = QStringLiteral("<html><table width=\"100%\">");
    m_deltaUp->setText(QString());
    m_deltaDown->setText(QString());
    // At the top or bottom of the list one of the two neighbours does not exist and is skipped.
    for (int index : {n - 1, n}) {
        if (index < 0 || index >= entries.size())
            continue;
        const ACStartResult &e = entries.at(index);
        const int k = e.rank;
        const int h = qMax(0, e.points);
        if (k < 1) {
            m_rank->setText(QStringLiteral(" "));
            continue;
        }
        int shownRank;
        if (index == n - 1) {
            m_deltaUp->setText(QStringLiteral("(%1)").arg(points(h - p)));
            m_rank->setText(QString::asprintf("%d.", k + 1));
            shownRank = k;
        } else {
            m_deltaDown->setText(QStringLiteral("(%1)").arg(points(p - h)));
            // This pass runs second and overwrites the rank from the upper neighbour: the starter
            // takes over the place of the entry below.
            m_rank->setText(QString::asprintf("%d.", k));
            // An entry with fewer points slips one place down; at equal points it keeps its rank.
            shownRank = p > h ? k + 1 : k;
        }
        const QString nation = m_logoType == NationLogo
                                   ? QStringLiteral(" (%1)").arg(e.nations.join(QLatin1Char('/')).toHtmlEscaped())
                                   : QString();
        html += QStringLiteral("<tr><td width=\"5%\" align=\"center\"><b>%1</b></td><td >%2%3</td>"
                               "<td align=\"right\"><b>%4</b></td></tr>")
                    .arg(shownRank)
                    .arg(e.name.toHtmlEscaped(), nation, points(h));
    }
    showText(html);
}

// Draws the ranking as a scale with the starter's mark at a fixed spot and a tick for each
// competitor, better ones to the right.
void WertungViewer::drawRanking(int p)
{
    if (!m_allow)
        return;
    m_text->hide();
    m_picture->show();
    const int W = m_picture->width();
    // The height comes from the viewer, as the picture label's own height follows its last
    // content.
    const int H = height() * 22 / 100;
    if (W <= 0 || H <= 0)
        return;
    QPixmap picture(W, H);
    // Transparent, so the window colour or the highlight stays visible behind the scale.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QColor ink = palette().color(QPalette::WindowText);
    // Below 36 pixels of height the width becomes 0, which Qt still draws as a one-pixel line.
    const QPen thin(ink, H / 36);
    QPen thick(ink, 3 * (H / 36));
    thick.setCapStyle(Qt::RoundCap);
    const int mid = 2 * H / 3;
    const int tick = (H - mid) / 2;
    // The mark stands in the middle for earned points and at seven tenths otherwise, which leaves
    // more room for those behind.
    const int x0 = (W / 10) * (m_earned ? 5 : 7);
    bool hasGap = false, hasLead = false;
    int gap = 0, lead = 0, place = 0, drawn = 0;
    for (int i = 0; i < m_ranking.entries.size(); ++i) {
        const ACStartResult &e = m_ranking.entries.at(i);
        const int g = e.points;
        // The full width stands for 1000 hundredths, that is 10 points. At W = 800 a competitor
        // 2.50 ahead is drawn 250 * 800 / 1000 = 200 pixels right of the mark. The 64-bit product
        // avoids an overflow.
        const int x = int(qint64(g - p) * W / 1000) + x0;
        // Points fall along the list, so everything after this entry would lie off the left edge
        // too.
        if (x < 0)
            break;
        if (i == 0) {
            painter.setPen(thin);
            painter.drawLine(0, mid, x, mid);
        }
        painter.setPen(thick);
        painter.drawLine(x, mid, x, mid + tick);
        ++drawn;
        // gap is overwritten until the points drop below p and so ends at the nearest one above;
        // lead is taken once, from the first one below.
        if (g >= p) {
            gap = g - p;
            hasGap = true;
        } else if (!hasLead) {
            lead = p - g;
            place = e.rank;
            hasLead = true;
        }
    }
    // Without a lower entry in the picture, the place follows the ticks drawn: three ticks give 4.
    if (!hasLead)
        place = drawn + 1;
    // A QRect built from two points includes both, so W - 11 leaves the same 10 pixels free as on
    // the left.
    const QRect textRect(QPoint(10, 0), QPoint(W - 11, mid - 1));
    painter.setPen(ink);
    painter.setFont(m_startNumber->font());
    if (hasLead) {
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, points(lead));
        m_deltaDown->setText(QStringLiteral("(%1)").arg(points(lead)));
    } else {
        m_deltaDown->setText(QString());
    }
    if (hasGap) {
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, points(gap));
        m_deltaUp->setText(QStringLiteral("(%1)").arg(points(gap)));
    } else {
        m_deltaUp->setText(QString());
    }
    QFont markFont = m_announced->font();
    markFont.setBold(true);
    painter.setFont(markFont);
    painter.setPen(thin);
    const int m = W / 40;
    // The mark starts at the lower edge of the centred number: with mid = 120 and a text height of
    // 60, y is 120 - 30 = 90.
    const int y = mid - (mid - QFontMetrics(markFont).height()) / 2;
    painter.drawLine(x0 - m, y, x0, mid);
    painter.drawLine(x0, mid, x0 + m, y);
    painter.drawText(QRect(QPoint(x0 - 2 * m, 0), QPoint(x0 + 2 * m - 1, mid - 1)), Qt::AlignCenter,
                     QString::asprintf("%d", place));
    // Painting has to end before the pixmap is handed on and converted.
    painter.end();
    m_rank->setText(QString::asprintf("%d.", place));
    m_picture->setPixmap(picture);
}

// Announces the final place. With factors in use, the place by factored points comes first and the
// given one follows in brackets, as in "2. Platz  (1)".
void WertungViewer::Platz(int place)
{
    QString text = QStringLiteral("%1. ").arg(place) + tr("Platz");
    if (m_factors) {
        const int plain = qMax(0, int(m_current.givenPoints));
        int pf = plain;
        if (m_store)
            pf = m_store->applyFactor(pf, m_current.categoryKey);
        m_points->setText(QStringLiteral("* %1 * / ").arg(points(pf)) + points(plain));
        rebuildRanking();
        if (!m_ranking.entries.isEmpty()) {
            // Below every cached entry the starter takes the place after the last.
            int factored = m_ranking.entries.size() + 1;
            // The first entry not above the factored points yields its rank to the starter; this
            // needs the descending order.
            for (const ACStartResult &e : m_ranking.entries) {
                if (e.points <= pf) {
                    factored = e.rank;
                    break;
                }
            }
            text = QStringLiteral("%1. ").arg(factored) + tr("Platz") + QStringLiteral("  (%1)").arg(place);
        }
    }
    // Comes after the factor text because it replaces any place: out of competition there is none.
    if (m_store && m_store->isOutOfCompetition(m_current.startNumber))
        text = tr("Ergebnis");
    showText(QStringLiteral("<html><center><font size=\"+2\"><b>%1</b></font></center></html>").arg(text));
    m_rank->setText(QString());
    m_deltaUp->setText(QString());
    m_deltaDown->setText(QString());
}

void WertungViewer::displayRecord(int startNumber, QString text)
{
    const int shown = shownStartNumber();
    // The message is dropped, with a log line, if the screen has already moved on to another
    // starter.
    if (startNumber == shown) {
        showText(QStringLiteral("<html><center><font size=\"+2\"><b>%1</b></font></center></html>")
                     .arg(text.toHtmlEscaped()));
    } else {
        qDebug("startnumber differ: %d != %d", shown, startNumber);
    }
}

void WertungViewer::showPrevious(int startNumber, const QString &name, int pts, const QString &nation)
{
    if (name.isEmpty()) {
        showText(QStringLiteral(""));
        return;
    }
    QString html = QString::asprintf("<html><table width=\"100%%\"><tr><td>%d&nbsp;</td><td>", startNumber);
    // The name is appended outside asprintf, so a percent sign in it is not read as a format.
    html += name.toHtmlEscaped();
    if (!nation.isEmpty())
        html += QStringLiteral(" (%1)").arg(nation.toHtmlEscaped());
    html += QString::asprintf("</td><td align=\"right\">%s</td></tr></table></html>", formatPoints(qMax(0, pts)));
    showText(html);
}

void WertungViewer::showText(const QString &html)
{
    // While results are switched off, the strip stays hidden, yet the text is still stored and
    // passed on, ready for when it returns.
    if (m_allow) {
        m_text->show();
        m_picture->hide();
    }
    m_shownText = html;
    m_text->newText(html);
}

// --- switches ---

void WertungViewer::allowWertung(bool on)
{
    m_allow = on;
    if (on) {
        m_rank->show();
        // The gaps follow the showDelta switch, so turning results on does not bring them back
        // against it.
        m_deltaUp->setVisible(m_deltas);
        m_deltaDown->setVisible(m_deltas);
        m_points->show();
        m_text->show();
        m_club->hide();
    } else {
        showClubOnly();
    }
}

// Changes the visibility and leaves m_allow alone, so showPause can use it and later restore the
// former view.
void WertungViewer::showClubOnly()
{
    m_club->show();
    m_rank->hide();
    m_deltaUp->hide();
    m_deltaDown->hide();
    m_points->hide();
    m_text->hide();
    m_picture->hide();
}

void WertungViewer::useErwirtschaftet(bool on)
{
    m_earned = on;
}

void WertungViewer::useFaktoren(bool on)
{
    // The message is a warning only: the factors are switched on regardless.
    if (on && (!m_store || !m_store->hasFactors())) {
        showRichMessage(windowTitle(),
                    tr("Es liegen z.Z. <b>noch keine Faktoren</b> vor!<br><br>Bitte stellen Sie sicher, das diese "
                       "noch vom Buero gesendet werden!<br>Sonst wird der <b>Faktor 1.00</b> verwendet."),
                    PromptRequest::Information);
    }
    m_factors = on;
    // The cached list was fetched for the other way of counting and must be replaced; an empty
    // cache is filled later by itself.
    if (!m_ranking.entries.isEmpty())
        rebuildRanking();
}

void WertungViewer::showProgress(bool on)
{
    m_progress->setVisible(on);
}

void WertungViewer::showDelta(bool on)
{
    m_deltaUp->setVisible(on);
    m_deltaDown->setVisible(on);
    // Remembered for allowWertung, which hides and shows the same labels.
    m_deltas = on;
}

void WertungViewer::useGraphicalRanglist(bool on)
{
    m_graphical = on;
}

void WertungViewer::showPause(int area)
{
    if (area >= 1 && area <= 3) {
        showClubOnly();
        m_name->setText(tr("Fläche %1").arg(area));
        m_club->setText(tr("Pause"));
    } else {
        // m_allow was not touched by the pause, so this brings back results or club as they were
        // before.
        allowWertung(m_allow);
        // Name and club come from m_current, so a starter who arrived during the pause is shown
        // correctly.
        m_name->setText(field(m_current.name, int(sizeof m_current.name)).toHtmlEscaped());
        m_club->setText(field(m_current.club, int(sizeof m_current.club)).toHtmlEscaped());
    }
}

// --- logos ---

void WertungViewer::updateLogo()
{
    // Without a logo type the key stays empty, and so does the picture.
    QString key;
    switch (m_logoType) {
    case NationLogo: key = field(m_current.nation, int(sizeof m_current.nation)); break;
    case VerbandLogo: key = field(m_current.federation, int(sizeof m_current.federation)); break;
    case ClubLogo: key = field(m_current.club, int(sizeof m_current.club)); break;
    default: break;
    }
    key = DateiDialog::correctFileName(key, false);
    m_logoFile.clear();
    if (!key.isEmpty()) {
        const QString found = logoFor(logoFiles(m_logoDir), key);
        if (!found.isEmpty())
            m_logoFile = m_logoDir.path() + QLatin1Char('/') + found;
    }
    // A null image makes the logo label ask for no room, which the name can then use.
    if (m_logoFile.isEmpty())
        m_logo->setImage(QImage());
    else
        m_logo->setImage(m_logoFile);
}

void WertungViewer::setLogoType(WertungViewer::LogoType type)
{
    setLogoType(type, ACStartResultlist());
}

// With a list of starters it also checks their logos beforehand and reports the gaps in one
// message; with an empty list it just switches the type.
void WertungViewer::setLogoType(WertungViewer::LogoType type, const ACStartResultlist &starters)
{
    m_logoType = type;
    int baseNumber = 0;
    switch (type) {
    case NationLogo:
        // The logo folders are relative paths, so they depend on the program's working directory.
        m_logoDir.setPath(QStringLiteral("LOGOS/Nationen"));
        baseNumber = 63;
        break;
    case VerbandLogo:
        m_logoDir.setPath(QStringLiteral("LOGOS/Verband"));
        baseNumber = 10;
        break;
    case ClubLogo:
        m_logoDir.setPath(QStringLiteral("LOGOS/Clubs"));
        baseNumber = 11;
        break;
    // An unknown value is stored as NoLogo, which the tests below rely on.
    default: m_logoType = NoLogo; break;
    }
    if (m_logoType != NoLogo && !starters.entries.isEmpty()) {
        int checked = 0, missingData = 0, missingFiles = 0, unreadable = 0;
        QString report;
        QStringList missingList, unreadableList;
        bool reported = false;
        // The folder is read once for the whole check instead of once for each starter.
        const QStringList files = logoFiles(m_logoDir);
        for (const ACStartResult &e : starters.entries) {
            ++checked;
            // A starter can have several nations, federations or clubs; they are joined by
            // underscores into one file name.
            const QStringList &parts = m_logoType == NationLogo    ? e.nations
                                       : m_logoType == VerbandLogo ? e.federations
                                                                   : e.clubs;
            const QString key = DateiDialog::correctFileName(parts.join(QLatin1Char('_')), false);
            if (key.isEmpty()) {
                if (!reported) {
                    report = tr("Bei folgenden Startern <b>fehlt die Angabe</b> für <b>") + baseText(baseNumber) +
                             QStringLiteral(":<br>");
                    reported = true;
                }
                report += QString::asprintf("%d ", e.startNumber);
                ++missingData;
                continue;
            }
            // The pattern is meant for the report; the search itself goes by the key.
            const QString pattern = key + QStringLiteral(".*");
            const QString found = logoFor(files, key);
            if (found.isEmpty()) {
                ++missingFiles;
                // The counters count starters while the lists name each file once, so ten members
                // of one club give one file and a count of ten.
                if (!missingList.contains(pattern))
                    missingList << pattern;
            } else if (QImage(m_logoDir.filePath(found)).isNull()) {
                ++unreadable;
                if (!unreadableList.contains(found))
                    unreadableList << found;
            }
        }
        if (missingFiles > 0) {
            if (!report.isEmpty()) {
                report += QStringLiteral("<br></b>");
                report += tr("Dies betrifft <b>insgesamt %d starter</b>!").replace(QLatin1String("%d"),
                                                                                     QString::number(missingData));
                report += QStringLiteral("</b><br><br>");
            } else {
                report = QStringLiteral("<html>");
            }
            report += tr("Im Verzeichnis <b>'%1' </b>fehlen folgende Dateien: <br>").arg(m_logoDir.path().toHtmlEscaped());
            for (const QString &p : qAsConst(missingList))
                report += p.toHtmlEscaped() + QStringLiteral(", ");
            report += tr("<br>Dies betrifft <b>insgesamt %1 starter</b>!").arg(missingFiles);
        }
        if (unreadable > 0) {
            report += report.isEmpty() ? QStringLiteral("<html>") : QStringLiteral("</b><br><br>");
            report += tr("Im Verzeichnis <b>'%1' </b>können folgende Dateien nicht gelesen werden: <br>")
                          .arg(m_logoDir.path().toHtmlEscaped());
            for (const QString &f : qAsConst(unreadableList))
                report += f.toHtmlEscaped() + QStringLiteral(", ");
            report += tr("<br>Dies betrifft <b>insgesamt %1 starter</b>!").arg(unreadable);
        }
        // Each starter falls into at most one of the three groups, so their sum can be set against
        // all those checked: 2 without data, 3 without a file and 1 unreadable out of 12 read as 6
        // of 12.
        if (!report.isEmpty()) {
            report += tr("<br><br><b>Es können bei insgesamt %1 von %2 Startern keine Logos dargestellt werden!</b>"
                         "</html>")
                          .arg(missingData + missingFiles + unreadable)
                          .arg(checked);
            showRichMessage(windowTitle(), report, PromptRequest::Information);
        }
    }
    // The name gives up the logo's share of the width: with 30 percent for the logo it keeps 70. A
    // width of 0 stands for the full extent.
    const QSize nameSize = m_name->relativeSize();
    if (m_logoType != NoLogo)
        m_name->setRelativeSize(QSize(100 - m_logo->relativeSize().width(), nameSize.height()));
    else
        m_name->setRelativeSize(QSize(0, nameSize.height()));
    // Runs after the folder and type are set, so the starter on screen gets the matching logo at
    // once.
    updateLogo();
}
