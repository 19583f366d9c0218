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
#include <QTextBoundaryFinder>
#include <QWindow>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The most characters of a name or place a row shows, and the most of the
// whole text its tool tip shows: a service may send kilobytes, which would
// make a row wider than any screen and its layout hold the window. They are
// counted as a reader sees them (a letter with its accents, a flag).
const int rowChars = 60;
const int toolTipChars = 1000;
// A tool tip's text gets a chance to break after so many characters without
// one, so that it wraps within the screen whatever the service sent.
const int toolTipBreakChars = 40;

// The number of characters of `text` as a reader sees them, counting no
// further than `limit` + 1.
int visibleChars(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0 && count <= limit)
        ++count;
    return count;
}

// The text cut to `size` characters as a reader sees them, "…" marking the cut.
QString cut(const QString &text, int size)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    int end = 0;
    while (count < size) {
        const int next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++count;
    }
    if (end >= text.size())
        return text;
    return text.left(end) + QChar(0x2026);
}

// A text as one line, with a chance to break every so many characters: a
// line or paragraph break the service sent becomes a blank.
QString wrappable(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / toolTipBreakChars + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    int run = 0;
    for (int next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        const QChar *piece = text.constData() + start;
        const int length = next - start;
        start = next;
        const ushort u = piece->unicode();
        const bool lineBreak =
            u == '\n' || u == '\r' || u == '\v' || u == '\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
        // Only a blank or a tab lets a line break (a no-break space does not).
        if (lineBreak || (length == 1 && (u == ' ' || u == '\t'))) {
            run = 0;
        } else if (++run > toolTipBreakChars) {
            out += QChar(0x200B); // zero width space: a break chance
            run = 1;
        }
        if (lineBreak)
            out += QLatin1Char(' ');
        else
            out.append(piece, length);
    }
    return out;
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
// Each is a paragraph of its own, so that a direction control in the one
// does not turn the other around.
QString toolTipHtml(const HttpCompetition &c)
{
    if (visibleChars(c.name, rowChars) <= rowChars && visibleChars(c.place, rowChars) <= rowChars)
        return QString();
    return QStringLiteral("<p>") + wrappable(cut(c.name, toolTipChars)).toHtmlEscaped() + QStringLiteral("</p><p>") +
           wrappable(cut(c.place, toolTipChars)).toHtmlEscaped() + QStringLiteral("</p>");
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
        // Name, place and date each in a label of its own: whatever
        // direction controls a name or place holds end with its label.
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString toolTip = toolTipHtml(c);
        auto *name = new QLabel(row);
        name->setObjectName(QStringLiteral("name"));
        name->setTextFormat(Qt::RichText);
        name->setText(QStringLiteral("<b>") + titleHtml(c) + QStringLiteral("</b>"));
        name->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        name->setOpenExternalLinks(true); // opens through QDesktopServices
        auto *place = new QLabel(row);
        place->setObjectName(QStringLiteral("place"));
        place->setTextFormat(Qt::PlainText);
        place->setText(cut(c.place, rowChars));
        auto *date = new QLabel(row);
        date->setObjectName(QStringLiteral("date"));
        date->setTextFormat(Qt::PlainText);
        date->setText(c.date.toString(Qt::TextDate));
        for (QLabel *label : {name, place, date}) {
            label->setToolTip(toolTip);
            texts->addWidget(label);
        }
        rowLayout->addWidget(button);
        rowLayout->addLayout(texts);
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
