#include "httpcompetitionwidget.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The most characters of a name or place a row shows, and the most of the
// whole text its tool tip shows: a service may send kilobytes, which would
// make a row wider than any screen and its layout hold the window.
const int rowChars = 60;
const int toolTipChars = 1000;

// The text cut to `size` characters, "…" marking the cut.
QString cut(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    if (text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size) + QChar(0x2026);
}

// A link only for web addresses; everything from the service is escaped.
QString titleHtml(const HttpCompetition &c)
{
    const QString name = cut(c.name, rowChars).toHtmlEscaped();
    const QUrl url(c.url);
    const QString scheme = url.scheme().toLower();
    if (!c.url.isEmpty() && url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(c.url.toHtmlEscaped(), name);
    return name;
}

// The whole name and place of a row that shows them cut, else nothing.
QString toolTipHtml(const HttpCompetition &c)
{
    if (c.name.size() <= rowChars && c.place.size() <= rowChars)
        return QString();
    return QStringLiteral("<p>") + cut(c.name, toolTipChars).toHtmlEscaped() + QStringLiteral("<br>") +
           cut(c.place, toolTipChars).toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

CompetitionButton::CompetitionButton(const HttpCompetition &competition, QWidget *parent)
    : QToolButton(parent)
    , m_competition(competition)
{
    setText(QStringLiteral("OK"));
}

HttpCompetitionWidget::HttpCompetitionWidget(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Wettbewerbe"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_heading = new QLabel(this);
    top->addStretch(10);
    top->addWidget(m_heading);
    top->addStretch(10);
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);

    auto *bottom = new QHBoxLayout;
    m_dateEdit = new QDateEdit(QDate::currentDate(), this);
    m_dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    m_dateEdit->setMinimumWidth(m_dateEdit->sizeHint().width() + 20);
    auto *goButton = new QToolButton(this);
    goButton->setText(QStringLiteral("go"));
    goButton->setObjectName(QStringLiteral("go"));
    connect(goButton, &QToolButton::clicked, this, &HttpCompetitionWidget::go);
    bottom->addStretch(10);
    bottom->addWidget(m_dateEdit);
    bottom->addSpacing(20);
    bottom->addWidget(goButton);
    bottom->addStretch(10);
    layout->addLayout(bottom);

    m_readers << new HttpSarnixReader(this);
    for (HttpCompetitionReader *reader : qAsConst(m_readers))
        connect(reader, &HttpCompetitionReader::competitionsReceived, this, &HttpCompetitionWidget::updateFromHttp);
}

HttpCompetitionWidget::~HttpCompetitionWidget() = default;

void HttpCompetitionWidget::showWindow(const QDate &from, const QDate &until)
{
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete page;
    }
    show();
    raise();
    activateWindow();
    repaint();
    for (HttpCompetitionReader *reader : qAsConst(m_readers))
        reader->query(from, until);
    m_heading->setText(QStringLiteral("<h2>") + from.toString(Qt::TextDate) + QStringLiteral(" - ") +
                       until.toString(Qt::TextDate) + QStringLiteral("</h2>"));
    m_dateEdit->setDate(from.addDays((from.daysTo(until) + 1) / 2));
}

void HttpCompetitionWidget::go()
{
    const QDate date = m_dateEdit->date();
    showWindow(date.addDays(-2), date.addDays(2));
}

void HttpCompetitionWidget::updateFromHttp(QList<HttpCompetition> &list)
{
    // The rows lie in a scroll area, so that however many there are the
    // dialog stays as large as a screen.
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(area);
    auto *grid = new QGridLayout(page);
    for (int i = 0; i < list.size(); ++i) {
        const HttpCompetition &c = list.at(i);
        auto *row = new QWidget(page);
        auto *rowLayout = new QHBoxLayout(row);
        auto *button = new CompetitionButton(c, row);
        connect(button, &QToolButton::clicked, this, &HttpCompetitionWidget::clicked);
        auto *label = new QLabel(row);
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<b>") + titleHtml(c) + QStringLiteral("</b><br>") +
                       cut(c.place, rowChars).toHtmlEscaped() + QStringLiteral("<br>") +
                       c.date.toString(Qt::TextDate));
        label->setToolTip(toolTipHtml(c));
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setOpenExternalLinks(true); // opens through QDesktopServices
        rowLayout->addWidget(button);
        rowLayout->addWidget(label);
        grid->addWidget(row, i / 2, i % 2);
        if (i % 2 == 0)
            grid->setColumnMinimumWidth(0, 20);
    }
    grid->setRowStretch(list.isEmpty() ? 1 : (list.size() + 1) / 2, 10);
    area->setWidget(page);

    QString text;
    QIcon icon;
    for (const HttpCompetition &c : qAsConst(list)) {
        if (!c.nation.isEmpty()) {
            text = c.nation == QLatin1String("INT") ? QStringLiteral("international") : c.nation;
            icon = QIcon(nationFlag(text));
            break;
        }
    }
    if (text.isEmpty()) {
        if (auto *reader = qobject_cast<HttpCompetitionReader *>(sender())) {
            text = reader->sourceName();
            icon = QIcon(reader->icon());
        } else {
            text = QStringLiteral("???");
        }
    }
    m_tabs->addTab(area, icon, text);
    fitRows(area);
}

void HttpCompetitionWidget::fitRows(QScrollArea *area)
{
    // As large as the rows want, as far as the screen lets it: beyond that
    // the page scrolls.
    QScreen *screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const QSize rows = area->widget()->sizeHint() + QSize(area->verticalScrollBar()->sizeHint().width(), 0);
    const QSize wanted = size() + (rows - area->viewport()->size()).expandedTo(QSize(0, 0));
    const QSize bound(available.width() * 9 / 10 - frame.width(), available.height() * 9 / 10 - frame.height());
    const QSize next = wanted.boundedTo(bound).expandedTo(size());
    if (next != size())
        resize(next);
    if (!available.contains(frameGeometry()))
        move(available.center() - rect().center());
}

void HttpCompetitionWidget::clicked()
{
    if (auto *button = qobject_cast<CompetitionButton *>(sender())) {
        Competition competition;
        competition.Datum = button->competition().date;
        competition.Ort = button->competition().place;
        competition.Name = button->competition().name;
        emit WettkampfSelected(competition);
    }
    close();
}
