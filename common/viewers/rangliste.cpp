/*
 * Builds the ranking page as a title label stacked over a self-paging text view and passes content
 * through to both. The owner calls setContent with a page. The body's endPage signal is relayed as
 * this widget's own, so the owner can answer it with the next page. Until the first call a
 * generated demo page is shown.
 */
#include "rangliste.h"

#include "quontextview.h"
#include "resizelabel.h"

#include <QVBoxLayout>

Rangliste::Rangliste(QWidget *parent)
    : QWidget(parent)
{
    QFont titleFont = font();
    titleFont.setWeight(75);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a constraint the layout leaves the widget's minimum size alone, so large content
    // cannot hold the window open.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    m_title = new ResizeLabel(this);
    m_title->setFont(titleFont);
    // A width of 0 percent means the whole width; the title's share is a tenth of the height.
    m_title->setRelativeSize(QSize(0, 10));
    m_title->setText(QStringLiteral("<html>Fl&auml;che 1</html>"));
    m_title->setTextFormat(Qt::RichText);
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);

    m_body = new QuonTextView(this, 3.0);
    connect(m_body, &QuonTextView::endPage, this, &Rangliste::endPage);
    m_body->setMode(1);
    m_body->setRelativeSize(QSize(90, 100));
    layout->addWidget(m_body);

    m_body->newText(demoPage());
}

QString Rangliste::demoPage()
{
    QString html = QStringLiteral("<html><table border=\"0\" width=\"100%\">");
    for (int i = 1; i <= 24; ++i) {
        QString open, close;
        // Rows 4 and 6 are tested before i < 6, or row 4 would turn grey instead of struck
        // through.
        if (i == 4) {
            open = QStringLiteral("<s>");
            close = QStringLiteral("</s>");
        } else if (i == 6) {
            open = QStringLiteral("<b>");
            close = QStringLiteral("</b>");
        } else if (i < 6) {
            open = QStringLiteral("<font color=\"#2f2f2f\">");
            close = QStringLiteral("</font>");
        }
        // These byte arrays must outlive the asprintf call, which gets raw pointers into them.
        const QByteArray o = open.toUtf8(), c = close.toUtf8();
        html += QString::asprintf("<tr><td>%s1%02d%s</td><td>%sStarter #%d auf dieser Fl&auml;che.%s</td>"
                                  "<td align=\"right\">%s123.12%s</td></tr>",
                                  o.constData(), i, c.constData(), o.constData(), i, c.constData(), o.constData(),
                                  c.constData());
    }
    html += QStringLiteral("</table></html>");
    return html;
}

void Rangliste::setContent(const QString &title, const QString &html)
{
    m_titleText = title;
    m_content = html;
    m_title->setText(title);
    m_body->newText(html);
    // A null page has nothing to scroll through, so its end is reported at once. An empty but
    // non-null string does not take this path.
    if (html.isNull())
        emit endPage();
}

void Rangliste::moveToTop()
{
    // Bypasses setContent, so title() and content() keep their last values.
    m_body->newText(QString());
}
