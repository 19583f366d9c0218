/*
 * Shows which group is training on an area and counts down to the next change. The plan comes from
 * the store, through data() and its dataChanged signal, and is copied into m_data. workOutSlot
 * sets the moment of the next change, then updateListe refines the target from the plan's entries
 * and fills the title, the next group and the table. updateTime, called regularly by the owner,
 * redraws clock and count-down and starts workOutSlot again when a change is due. Two clocks are
 * in play: m_nextChange is local time, while m_target and the plan are in the sender's time.
 */
#include "trainingsanzeigewidget.h"

#include "quontextview.h"
#include "resizelabel.h"
#include "textroutines.h"
#include "trainingszeitenstore.h"
#include "wallclock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

TrainingsAnzeigeWidget::TrainingsAnzeigeWidget(TrainingsZeitenStore *store, QWidget *parent, int area)
    : QWidget(parent)
    , m_store(store)
    , m_area(area)
{
    m_data = m_store->data(m_area);
    m_nextChange = 0;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    outer->addWidget(splitter);
    auto *upper = new QWidget(splitter);
    auto *lower = new QWidget(splitter);
    splitter->addWidget(upper);
    splitter->addWidget(lower);

    auto *rows = new QVBoxLayout(upper);
    rows->setContentsMargins(0, 0, 0, 0);
    m_title = new ResizeLabel(upper);
    m_title->setRelativeSize(QSize(98, 35));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::RichText);
    m_title->setText(tr("Training"));
    rows->addWidget(m_title);

    auto *middle = new QHBoxLayout;
    m_clock = new ResizeLabel(upper);
    m_clock->setRelativeSize(QSize(30, 35));
    m_clock->setText(QStringLiteral("09:32"));
    m_areaLabel = new ResizeLabel(upper);
    m_areaLabel->setRelativeSize(QSize(40, 35));
    m_areaLabel->setText(QString::asprintf("%d", m_area));
    m_countDown = new ResizeLabel(upper);
    m_countDown->setRelativeSize(QSize(30, 35));
    m_countDown->setText(QStringLiteral("06:00"));
    middle->addWidget(m_clock);
    middle->addStretch(10);
    middle->addWidget(m_areaLabel);
    middle->addStretch(10);
    middle->addWidget(m_countDown);
    rows->addLayout(middle);

    m_next = new ResizeLabel(upper);
    m_next->setRelativeSize(QSize(98, 22));
    m_next->setTextFormat(Qt::RichText);
    m_next->setText(QString());
    rows->addWidget(m_next);

    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QuonTextView(lower, 3.0);
    m_list->setFrameStyle(2);
    m_list->setLineWidth(0);
    m_list->setRelativeSize(QSize(90, 25));
    lowerLayout->addWidget(m_list);

    // Each finished pass through the table builds it anew, which drops the slots that have begun
    // meanwhile.
    connect(m_list, &QuonTextView::endPage, this, &TrainingsAnzeigeWidget::updateListe);
    // This connection is matched by text at run time, so both signatures must keep the same
    // spelling of the argument types.
    connect(m_store, SIGNAL(dataChanged(int, const TrainingsData &)), this,
            SLOT(updateData(int, const TrainingsData &)));

    m_data = m_store->data(m_area);
    // Comes last because it writes to the labels and the list created above.
    workOutSlot();
}

TrainingsAnzeigeWidget::~TrainingsAnzeigeWidget() = default;

qint64 TrainingsAnzeigeWidget::senderNow() const
{
    // The offset is sender time minus local time, so adding it converts local to sender time.
    return WallClock::now() + m_store->offset();
}

QString TrainingsAnzeigeWidget::groupText(const TrainingsData::Entry &entry)
{
    // The label is a fixed-size byte field, so its size goes along. Escaping is needed because the
    // result lands in rich-text labels and table cells.
    return decodeText(entry.label, int(sizeof(entry.label))).toHtmlEscaped();
}

void TrainingsAnzeigeWidget::setFlaeche(int area)
{
    // A number outside 1 to 4 is ignored and the present area stays.
    if (area < 1 || area > 4)
        return;
    m_area = area;
    m_data = m_store->data(area);
    m_areaLabel->setText(QString::number(area));
    workOutSlot();
}

void TrainingsAnzeigeWidget::workOutSlot()
{
    const qint64 now = WallClock::now();
    const qint64 offset = m_store->offset();
    const qint64 c = now + offset;
    // The end is exclusive here.
    if (m_data.start <= c && c < m_data.end) {
        // With start 1000, slots of 360 s, local time 1095 and offset 5, the sender's time is 1100
        // and 100 s of the slot have passed. The change is then due at local 1095 + 260 = 1355,
        // and the target is 1360 in sender time.
        if (m_data.slotLength > 0)
            m_nextChange = now + m_data.slotLength - ((c - m_data.start) % m_data.slotLength);
        else
            m_nextChange = m_data.end - offset; // the whole period is one slot
        m_target = m_nextChange + offset;
        m_countDown->show();
    } else {
        // Outside the period the state is looked at again at the sender's next full minute: 42 s
        // into a minute, that is 18 s from now.
        m_nextChange = now - (c % 60) + 60;
        m_title->setText(tr("KEIN Training"));
        // In the last two minutes before the start the count-down already runs towards it.
        if (c < m_data.start && m_data.start - c <= 120) {
            m_target = m_data.start;
            m_countDown->show();
        } else {
            m_countDown->hide();
        }
    }
    updateListe();
}

void TrainingsAnzeigeWidget::updateListe()
{
    const qint64 c = senderNow();
    QString html = QStringLiteral("<html><table  border=\"2\" cellspacing=\"0\" cellpadding=\"5\" width=\"100%\">\n");
    if (c <= m_data.end) {
        if (c >= m_data.start) {
            // FREI is the default; a current entry with a non-empty group replaces it below.
            m_title->setText(tr("FREI"));
            m_next->setText(QString());
        }
        const QVector<TrainingsData::Entry> &entries = m_data.entries;
        bool current = false;
        bool listing = false;
        // Relies on entries sorted by begin. With begins 1000, 1360 and 1720 at time 1400, the
        // first is skipped because the second has begun. The second is current and names the third
        // as next, with target 1720, and the third becomes the first table row.
        for (int i = 0; i < entries.size(); ++i) {
            const TrainingsData::Entry &e = entries.at(i);
            if (!current && !listing) {
                if (e.begin <= c) {
                    const bool last = i + 1 == entries.size();
                    if (!last && entries.at(i + 1).begin <= c)
                        continue; // already over
                    current = true;
                    const QString group = groupText(e);
                    if (!group.isEmpty())
                        m_title->setText(group);
                    if (last) {
                        // No entry follows the last one, so the count-down runs to the end of the
                        // period and the table stays empty.
                        m_target = m_data.end;
                        break;
                    }
                    m_next->setText(groupText(entries.at(i + 1)));
                    m_target = entries.at(i + 1).begin;
                    continue; // the current slot gets no row
                }
                if (m_data.start - c <= 120)
                    m_next->setText(groupText(e));
                // Reached when the first entry is still to come: there is no current slot, and
                // rows start with this entry.
                listing = true;
            }
            html += QStringLiteral("<tr><td width=\"20%\" align=\"center\">");
            html += QDateTime::fromSecsSinceEpoch(e.begin).toString(QStringLiteral("hh:mm"));
            html += QStringLiteral("</td>\n<td>");
            html += groupText(e);
            html += QStringLiteral("</td></tr>\n");
        }
    }
    html += QStringLiteral("</table></html>");
    m_list->newText(html);
    m_list->setMode(1);
}

void TrainingsAnzeigeWidget::updateData(int area, const TrainingsData &data)
{
    // The store announces all areas through one signal.
    if (area != m_area)
        return;
    bool changed = false;
    if (data.start == m_data.start && data.end == m_data.end) {
        // New entries alone do not count as a change; they are stored and appear when updateListe
        // next runs.
        changed = data.slotLength != m_data.slotLength;
        m_data.slotLength = data.slotLength;
        m_data.entries = data.entries;
    } else {
        m_data.start = data.start;
        m_data.end = data.end;
        m_data.slotLength = data.slotLength;
        m_data.entries = data.entries;
        changed = true;
    }
    if (changed || m_next->isHidden())
        workOutSlot();
}

void TrainingsAnzeigeWidget::updateTime(time_t now, bool colon)
{
    // Both sides are local time; the sender's time is worked out below.
    if (qint64(now) >= m_nextChange)
        workOutSlot();
    const qint64 s = qint64(now) + m_store->offset();
    m_clock->setText(QDateTime::fromSecsSinceEpoch(s).toString(QStringLiteral("hh:mm")));
    const long r = long(m_target - s);
    // Alternating the colon with a blank makes it blink: 125 s reads "2:05" or "2 05".
    m_countDown->setText(QString::asprintf(colon ? "%ld:%02ld" : "%ld %02ld", r / 60, r % 60));
    if (r < 3) {
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(QStringLiteral("#Ff4040")));
        pal.setColor(QPalette::WindowText, QColor(QStringLiteral("black")));
        m_countDown->setPalette(pal);
        // The target may come from an entry that is off the regular slot grid, so reaching it
        // needs its own trigger beside m_nextChange.
        if (r < 1)
            workOutSlot();
    } else if (r > 15) {
        // An empty palette returns the label to inherited colours after a warning.
        m_countDown->setAutoFillBackground(false);
        m_countDown->setPalette(QPalette());
    } else {
        // Covers 15 down to 3 seconds, both included.
        m_countDown->setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(QStringLiteral("yellow")));
        pal.setColor(QPalette::WindowText, QColor(QStringLiteral("black")));
        m_countDown->setPalette(pal);
    }
}
