/*
 * Shows rich text without hand control, fits its font to the widget and, in mode 1 with a positive
 * speed, scrolls it down page by page. A 100 ms timer drives each round: wait at the top, scroll
 * in small steps, wait at the end, emit endPage and start over. Changed text restarts the round
 * through textChanged, and a new size, position or mode fits the font again. The speed acts as
 * seconds per line, so larger values scroll more slowly.
 */
#include "quontextview.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>

QuonTextView::QuonTextView(QWidget *parent, double speed)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    setReadOnly(true);
    connect(this, &QTextEdit::textChanged, this, qOverload<>(&QuonTextView::newText));
    connect(&m_timer, &QTimer::timeout, this, &QuonTextView::timeout);
    m_speed = speed < 0 ? 0 : speed;
    if (isVisible())
        updateTimer();
    restartPaging();
    m_mode = 0;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void QuonTextView::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == 1 || mode == 2) {
        setLineWrapMode(QTextEdit::NoWrap);
        setWordWrapMode(QTextOption::NoWrap);
    } else {
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    fitText();
}

void QuonTextView::updateTimer()
{
    if (m_mode == 1 && m_speed > 0)
        m_timer.start(100);
    else
        m_timer.stop();
}

void QuonTextView::setRelativeSize(const QSize &percent)
{
    m_relWidth = percent.width();
    m_relHeight = percent.height();
}

void QuonTextView::newText(const QString &text)
{
    if (text.isNull()) {
        restartPaging();
        return;
    }
    // Setting the text emits textChanged, which restarts the paging, so only the fitting is left
    // to do here.
    setText(text);
    fitText();
}

void QuonTextView::newText()
{
    restartPaging();
}

void QuonTextView::restartPaging()
{
    if (m_speed <= 0)
        return;
    verticalScrollBar()->setValue(0);
    verticalScrollBar()->setEnabled(false);
    m_atEnd = false;
    m_endWait = 0;
    // -2 marks the top wait as not yet computed; the first tick works it out, when the layout of
    // the new text can be measured.
    m_topWait = -2;
}

void QuonTextView::computeEndWait()
{
    QScrollBar *bar = verticalScrollBar();
    QTextDocument *doc = document();
    int k = 10;
    if (doc && bar) {
        // Half the visible lines, at least 2, set the wait: 400 pixels at a single step of 20 give
        // 10, and at speed 0.5 that makes 50 ticks, or 5 seconds.
        k = qMin(int(doc->size().height()), bar->pageStep()) / (2 * qMax(1, bar->singleStep()));
        k = qMax(k, 2);
    }
    m_endWait = int(k * m_speed * 1000 / 100);
}

void QuonTextView::timeout()
{
    QScrollBar *bar = verticalScrollBar();
    QTextDocument *doc = document();
    if (m_topWait == -2) {
        if (!doc || !bar) {
            m_topWait = 0;
        } else {
            const int h = bar->maximum() != 0 ? bar->pageStep() : int(doc->size().height());
            const int line = qMax(1, QFontMetrics(doc->defaultFont()).height());
            // One tick is 100 ms, so 20 visible lines at speed 0.5 wait 100 ticks, or 10 seconds.
            m_topWait = int((h / line) * m_speed * 1000 / 100);
        }
    }
    if (m_topWait > 0) {
        --m_topWait;
        if (m_atEnd)
            computeEndWait();
        return;
    }
    if (m_atEnd) {
        const int before = m_endWait--;
        if (before < 0) {
            emit endPage();
            restartPaging();
        }
        return;
    }
    if (!bar) {
        m_atEnd = true;
        computeEndWait();
        return;
    }
    // A tick moves a tenth of a single step, divided by the speed: a step of 20 gives 2 pixels,
    // and 4 at speed 0.5. The minimum of 1 keeps slow settings moving, as the cast could otherwise
    // give 0.
    int step = int((bar->singleStep() * 100) / 1000.0);
    if (m_speed > 0)
        step = int(step / m_speed);
    step = qMax(step, 1);
    if (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + step);
        return;
    }
    m_atEnd = true;
    computeEndWait();
}

bool QuonTextView::scaleImages(QTextDocument *doc)
{
    if (!doc)
        return false;
    bool changed = false;
    const qreal line = QFontMetricsF(doc->defaultFont()).height();
    // This is a copy of the format list, so merging new formats into the document does not disturb
    // the loop.
    const QVector<QTextFormat> formats = doc->allFormats();
    for (const QTextFormat &format : formats) {
        if (!format.isImageFormat())
            continue;
        QTextImageFormat image = format.toImageFormat();
        auto *frame = qobject_cast<QTextFrame *>(doc->objectForFormat(format));
        if (!frame || image.width() <= 0 || image.height() <= 0)
            continue;
        const qreal oldHeight = image.height();
        image.setHeight(line);
        // The old height keeps the proportions: an image of 200 by 100 becomes 40 by 20 at a line
        // height of 20.
        image.setWidth(image.width() / oldHeight * line);
        QTextCursor cursor = frame->firstCursorPosition();
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.mergeCharFormat(image);
        changed = true;
    }
    return changed;
}

void QuonTextView::fitText()
{
    QTextDocument *doc = document();
    if (m_mode < 1 || m_mode > 3 || !doc || doc->isEmpty())
        return;
    m_timer.stop();
    QFont f = doc->defaultFont();
    int c = f.pointSize();
    scaleImages(doc);
    double previousWidth = doc->size().width();
    int best = -1;
    int result = -1;
    // Each pass scales the size by the ratio of widget to document, since wrapping makes one
    // calculation inexact. Mode 1 looks at the width alone; modes 2 and 3 use the height, unless
    // the document width has just changed and is the tighter limit.
    for (int pass = 0; pass < 8 && result < 0; ++pass) {
        const QSizeF s = doc->size();
        const double rw = s.width() > 0 ? width() / s.width() : 1.0;
        const double rh = s.height() > 0 ? height() / s.height() : 1.0;
        double r = rw;
        if (m_mode != 1) {
            r = rh;
            if (s.width() != previousWidth && rw <= rh)
                r = rw;
        }
        previousWidth = s.width();
        if (r > 1)
            best = qMax(best, f.pointSize());
        int n = int(c * r);
        // Rounding down can stall the search: size 20 at ratio 1.02 stays 20, so 22 is tried
        // instead.
        if (n == c)
            n = r >= 1 ? c + 2 : c - 1;
        if (n < 3) {
            result = 2;
        } else if (n > 500) {
            result = 450;
        } else if (n == f.pointSize()) {
            result = n - (n + 5) / 10;
        } else {
            f.setPointSize(n);
            doc->setDefaultFont(f);
            scaleImages(doc);
            c = n;
        }
    }
    // The largest size seen to leave room is cut by about a tenth as a margin, so 24 becomes 22.
    // If none left room, the last size tried stays.
    if (result < 0)
        result = best != -1 ? best - (best + 5) / 10 : f.pointSize();
    if (result != doc->defaultFont().pointSize()) {
        f.setPointSize(result);
        doc->setDefaultFont(f);
        scaleImages(doc);
    }
    if (isVisible())
        updateTimer();
}

QSize QuonTextView::sizeHint() const
{
    QWidget *parent = parentWidget();
    if (parent && m_relWidth >= 0 && m_relHeight >= 0)
        return QSize(m_relWidth * parent->width() / 100, m_relHeight * parent->height() / 100);
    return QAbstractScrollArea::sizeHint();
}

bool QuonTextView::isHandInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

bool QuonTextView::event(QEvent *e)
{
    // Returning true reports the input as handled, so QTextEdit never scrolls or selects on it.
    if (isHandInput(e->type()))
        return true;
    if (e->type() == QEvent::Move)
        fitText();
    return QTextEdit::event(e);
}

bool QuonTextView::viewportEvent(QEvent *e)
{
    // Hand input reaches a scroll area through its viewport.
    if (isHandInput(e->type()))
        return true;
    return QTextEdit::viewportEvent(e);
}

void QuonTextView::resizeEvent(QResizeEvent *e)
{
    QTextEdit::resizeEvent(e);
    fitText();
}

void QuonTextView::contextMenuEvent(QContextMenuEvent *e)
{
    e->ignore();
}

void QuonTextView::showEvent(QShowEvent *e)
{
    QTextEdit::showEvent(e);
    updateTimer();
}

void QuonTextView::hideEvent(QHideEvent *e)
{
    QTextEdit::hideEvent(e);
    // Only the timer stops; position and waits are kept, so showing the widget again resumes the
    // round.
    m_timer.stop();
}
