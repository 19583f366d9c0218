/*
 * Sizes a label's content by the room its parent offers rather than by the label's own rectangle.
 * sizeHint turns the percentages into pixels, and fitFont searches for the font size that fills
 * them. The setters and the move and resize events lead to a new fit, with updateContents choosing
 * between picture and text. QLabel's scaledContents flag doubles as the switch for fitting, and
 * the size policy tells a picture label (Fixed) from a text label (Preferred).
 */
#include "resizelabel.h"

#include <QEvent>
#include <QFontInfo>
#include <QLayout>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

ResizeLabel::ResizeLabel(QWidget *parent, Qt::WindowFlags f)
    : QLabel(parent, f)
{
    setScaledContents(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

ResizeLabel::ResizeLabel(const QString &text, QWidget *parent, Qt::WindowFlags f)
    : QLabel(text, parent, f)
{
    setScaledContents(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void ResizeLabel::setRelativeSize(const QSize &percent)
{
    // One negative side is enough to switch fitting off. The stored percentages then stay as they
    // were, so relativeSize() still returns the old pair.
    if (percent.width() < 0 || percent.height() < 0) {
        setScaledContents(false);
    } else {
        setScaledContents(true);
        m_relWidth = percent.width();
        m_relHeight = percent.height();
    }
    updateContents();
}

void ResizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    // Preferred marks a text label; sizeHint would give a Fixed label without a picture no room at
    // all.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFrameStyle(0);
    updateContents();
}

void ResizeLabel::setPixmap(const QPixmap &pixmap)
{
    m_source = pixmap.toImage();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rescale();
}

void ResizeLabel::setImage(const QImage &image)
{
    m_source = image;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rescale();
}

void ResizeLabel::setImage(const QString &file)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A file that cannot be loaded leaves a null image, which makes rescale clear the label and
    // sizeHint shrink it to nothing.
    if (!m_source.load(file))
        m_source = QImage();
    rescale();
}

void ResizeLabel::setWordWrap(bool on)
{
    QLabel::setWordWrap(on);
    updateContents();
}

void ResizeLabel::updateContents()
{
    // A picture takes precedence: text is fitted when m_source is null.
    if (!m_source.isNull())
        rescale();
    else if (!text().isEmpty())
        fitFont();
}

bool ResizeLabel::event(QEvent *e)
{
    const bool handled = QLabel::event(e);
    // The fit depends on the parent's rectangle, so a new layout that merely moves the label can
    // still call for another size.
    if (e->type() == QEvent::Move)
        updateContents();
    return handled;
}

void ResizeLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    updateContents();
}

QSize ResizeLabel::sizeHint() const
{
    QWidget *parent = parentWidget();
    if (!hasScaledContents() || !parent)
        return QLabel::sizeHint();
    // A picture label whose picture is gone gives its room to its neighbours.
    if (m_source.isNull() && sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        return QSize(0, 0);
    int w = parent->contentsRect().width();
    int h = parent->contentsRect().height();
    // One spacing is taken off each direction before the percentages apply. A parent of 1000 by
    // 600 with spacing 6 and a share of 30 by 25 percent gives 994 * 30 / 100 = 298 by 594 * 25 /
    // 100 = 148.
    if (QLayout *layout = parent->layout()) {
        w -= layout->spacing();
        h -= layout->spacing();
    }
    if (m_relWidth > 0)
        w = w * m_relWidth / 100;
    if (m_relHeight > 0)
        h = h * m_relHeight / 100;
    if (m_source.isNull())
        return QSize(w, h);
    const int pw = m_source.width();
    const int ph = m_source.height();
    // Width limits first, otherwise height. In a room of 298 by 148, a 600 by 200 picture becomes
    // 298 by 99; a 300 by 200 one would need 198 in height, so it becomes 222 by 148. A non-null
    // image has no zero side, so the divisions hold.
    if (w * ph / pw < h)
        return QSize(w, w * ph / pw);
    return QSize(h * pw / ph, h);
}

QSize ResizeLabel::minimumSizeHint() const
{
    // A fitted text takes the room its share of the parent gives it and
    // chooses its font for that room. The text at that font is no lower
    // bound: shown again after it was hidden, a row of such labels would ask
    // for a little more than the window has, each fitting after the
    // window's growth would ask for more again, and the window would grow
    // far past the screen.
    if (hasScaledContents() && parentWidget() && m_source.isNull())
        return QSize(0, 0);
    return QLabel::minimumSizeHint();
}

void ResizeLabel::fitFont()
{
    if (!hasScaledContents() || !parentWidget() || text().isEmpty())
        return;
    QFont font = this->font();
    // A font set in pixels reports a point size of -1, so the size really in use is asked for.
    int size = font.pointSize();
    if (size <= 0)
        size = QFontInfo(font).pointSize();
    const QSize hint = sizeHint();
    // Five percent stays free on both axes as a margin for the label's own drawing.
    const double W = hint.width() * 95 / 100.0;
    const double H = hint.height() * 95 / 100.0;

    QTextDocument doc;
    doc.setDefaultFont(font);
    QTextOption option;
    if (wordWrap()) {
        option.setWrapMode(QTextOption::WordWrap);
        doc.setDefaultTextOption(option);
        doc.setPageSize(QSizeF(W, H));
    } else {
        option.setWrapMode(QTextOption::NoWrap);
        doc.setDefaultTextOption(option);
        doc.setPageSize(QSizeF(-1, -1));
        doc.setTextWidth(-1);
    }
    // The text is measured as HTML whatever text format the label has.
    doc.setHtml(text());

    int lo = 2;
    int hi = 500;
    int result = -1;
    // Narrows lo (fits) and hi (too large) around the answer, jumping by the measured ratio and
    // halving when the jump leaves the range. For W = 380, text 100 wide at 10 points gives r =
    // 3.8 and a guess of 38. If 38 turns out slightly too wide, hi is 38 and the sizes 24, 31, 34,
    // 36 and 37 follow until hi - lo is 1.
    for (int pass = 0; pass < 9 && result < 0; ++pass) {
        double r;
        if (!wordWrap()) {
            doc.adjustSize();
            const QSizeF s = doc.size();
            r = qMin(W / s.width(), H / s.height());
        } else {
            doc.setPageSize(QSizeF(W, H));
            const QSizeF s = doc.size();
            // Wrapped text grows in height faster than its font, so this ratio is a rough guess.
            // The width counts when a single word is wider than the line.
            r = H / s.height();
            if (s.width() > W)
                r = qMin(r, W / s.width());
        }
        if (r > 1)
            lo = qMax(lo, size);
        else
            hi = qMin(hi, size);
        int guess = qRound(r * size);
        if ((hi < 500 && guess <= lo) || guess >= hi)
            guess = (lo + hi) / 2;
        if (hi - lo == 1) {
            result = lo;
        } else if (guess == size) {
            result = guess;
        } else {
            size = guess;
            font.setPointSize(size);
            doc.setDefaultFont(font);
        }
    }
    // After nine passes without a result, the largest size found to fit is taken, or 2 if none
    // did.
    if (result < 0)
        result = lo;
    // Setting an equal font would still cause a font change and another layout pass.
    if (result != this->font().pointSize()) {
        QFont own = this->font();
        own.setPointSize(result);
        setFont(own);
    }
}

void ResizeLabel::rescale()
{
    if (m_source.isNull()) {
        QLabel::setPixmap(QPixmap());
        return;
    }
    QSize target = sizeHint();
    if (frameStyle() != 0) {
        // The frame grows with the picture: 300 by 100 gives a line of 400 / 80 = 5, and the
        // target loses 10 on each axis for the two sides.
        const int lw = qMax(1, (target.width() + target.height()) / 80);
        setLineWidth(lw);
        target -= QSize(2 * lw, 2 * lw);
        QPalette pal = parentWidget() ? parentWidget()->palette() : palette();
        for (int g = 0; g < QPalette::NColorGroups; ++g)
            pal.setColor(QPalette::ColorGroup(g), QPalette::WindowText, QColor(160, 160, 160));
        setPalette(pal);
        m_scaled = m_source.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    QLabel::setPixmap(QPixmap::fromImage(m_scaled));
}
