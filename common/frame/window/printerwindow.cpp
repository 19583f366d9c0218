#include "printerwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The sides a queue prints, in the order of QPrinter's duplex modes.
const char *const sideKeywords[] = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};

int duplexOfRow(int row)
{
    return row == 1 ? int(QPrinter::DuplexLongSide) : row == 2 ? int(QPrinter::DuplexShortSide)
                                                                : int(QPrinter::DuplexNone);
}

int rowOfDuplex(int duplex)
{
    return duplex == QPrinter::DuplexLongSide ? 1 : duplex == QPrinter::DuplexShortSide ? 2 : 0;
}

// What the service and the user's files name (queues, instances, a queue's
// state message, the reason the service lists none) is shown as written and
// kept short enough for a small screen: a name to this width in the list, a
// state as one line of this many characters at most; the state's tool tip
// holds the rest of it, up to a length that a small screen still shows, in
// lines it can wrap.
constexpr int nameWidth = 360;
constexpr int stateLength = 240;
constexpr int stateWidth = 480;
constexpr int stateTipLength = 1000;

// The text as one line: every line or paragraph break a service may send
// (line feeds, carriage returns, vertical tabs, form feeds, the Unicode line
// and paragraph separators) shown as a blank.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        const ushort u = c.unicode();
        if (u == '\n' || u == '\r' || u == '\v' || u == '\f' || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return text;
}

// The text cut to length characters, the cut marked.
QString cut(const QString &text, int length)
{
    return text.size() > length ? text.left(length) + QChar(0x2026) : text;
}

// A tool tip shows markup; this one shows the text as written.
QString plainToolTip(const QString &text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// A tool tip wraps its lines only where the text lets it: a word of
// thousands of characters would make it wider than any screen. Such a word
// gets an invisible chance to break (a zero-width space) after every so
// many characters; shorter words stay as they are.
constexpr int tipWordLength = 80;

QString breakableWords(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / tipWordLength);
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Not between the two halves of a character outside the BMP.
        if (run >= tipWordLength && !c.isLowSurrogate() && !c.isSpace()) {
            result += QChar(0x200B);
            run = 0;
        }
        result += c;
        run = c.isSpace() ? 0 : run + 1;
    }
    return result;
}

} // namespace

PrinterWindow::PrinterWindow(QPrinter *printer, QWidget *parent)
    : QDialog(parent)
    , m_printer(printer)
{
    setWindowTitle(tr("Drucken"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    m_queueBox = new QComboBox(this);
    m_queueBox->setObjectName(QStringLiteral("queueBox"));
    m_queueBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addRow(tr("Drucker:"), m_queueBox);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("queueState"));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    m_state->setMaximumWidth(stateWidth);
    form->addRow(QString(), m_state);

    auto *copiesRow = new QHBoxLayout;
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    m_copies->setRange(1, 999);
    m_collate = new QCheckBox(tr("Sortieren"), this);
    m_collate->setObjectName(QStringLiteral("collate"));
    m_collate->setChecked(true);
    copiesRow->addWidget(m_copies);
    copiesRow->addWidget(m_collate);
    copiesRow->addStretch(1);
    form->addRow(tr("Exemplare:"), copiesRow);

    auto *pagesRow = new QHBoxLayout;
    m_allPages = new QRadioButton(tr("Alle"), this);
    m_allPages->setObjectName(QStringLiteral("allPages"));
    m_allPages->setChecked(true);
    m_somePages = new QRadioButton(tr("Seiten"), this);
    m_somePages->setObjectName(QStringLiteral("somePages"));
    m_from = new QSpinBox(this);
    m_from->setObjectName(QStringLiteral("fromPage"));
    m_to = new QSpinBox(this);
    m_to->setObjectName(QStringLiteral("toPage"));
    for (QSpinBox *box : {m_from, m_to}) {
        box->setRange(1, 9999);
        box->setEnabled(false);
        connect(m_somePages, &QRadioButton::toggled, box, &QWidget::setEnabled);
    }
    pagesRow->addWidget(m_allPages);
    pagesRow->addWidget(m_somePages);
    pagesRow->addWidget(m_from);
    pagesRow->addWidget(new QLabel(tr("bis"), this));
    pagesRow->addWidget(m_to);
    pagesRow->addStretch(1);
    form->addRow(tr("Seiten:"), pagesRow);

    m_sides = new QComboBox(this);
    m_sides->setObjectName(QStringLiteral("sides"));
    m_sides->addItems({tr("Einseitig"), tr("Beidseitig, lange Kante"), tr("Beidseitig, kurze Kante")});
    form->addRow(tr("Seiten drucken:"), m_sides);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PrinterWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrinterWindow::reject);
    layout->addWidget(buttons);

    connect(m_queueBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PrinterWindow::queueChosen);
}

void PrinterWindow::setQueues(const QList<PrintService::Queue> &queues, const QString &chosen,
                              const QList<UserPrinter::Instance> &instances, const QString &serviceNote)
{
    m_queues = queues;
    m_instances = instances;
    m_serviceNote = serviceNote;
    // The options shown come from the printer; no instance brought any yet.
    m_instanceShown.clear();
    const QSignalBlocker block(m_queueBox);
    m_queueBox->clear();
    const QFontMetrics metrics(m_queueBox->font());
    const auto add = [&](const QString &entry) {
        m_queueBox->addItem(metrics.elidedText(entry, Qt::ElideMiddle, nameWidth), entry);
        m_queueBox->setItemData(m_queueBox->count() - 1, plainToolTip(entry), Qt::ToolTipRole);
    };
    for (const PrintService::Queue &queue : queues) {
        add(queue.name);
        // The user's instances of the queue, under the service's spelling.
        for (const UserPrinter::Instance &instance : instances)
            if (instance.queue.compare(queue.name, Qt::CaseInsensitive) == 0)
                add(queue.name + QLatin1Char('/') + instance.instance);
    }
    // File output needs no service and is always there.
    m_queueBox->addItem(tr("Datei (PDF)"), QString());
    const int row = m_queueBox->findData(chosen);
    m_queueBox->setCurrentIndex(row < 0 || chosen.isEmpty() ? m_queueBox->count() - 1 : row);
    m_copies->setValue(qMax(1, m_printer->copyCount()));
    m_collate->setChecked(m_printer->collateCopies());
    const bool range = m_printer->printRange() == QPrinter::PageRange && m_printer->fromPage() > 0;
    (range ? m_somePages : m_allPages)->setChecked(true);
    m_from->setValue(qMax(1, m_printer->fromPage()));
    m_to->setValue(qMax(1, m_printer->toPage()));
    showQueue();
    m_sides->setCurrentIndex(m_sides->isEnabled() ? rowOfDuplex(PrintService::sides(m_printer)) : 0);
    takeInstanceOptions();
}

QString PrinterWindow::chosenQueue() const
{
    return UserPrinter::queueOf(chosenEntry());
}

QString PrinterWindow::chosenEntry() const
{
    return m_queueBox->currentData().toString();
}

bool PrinterWindow::chooseQueue(const QString &queue)
{
    const int row = queue.isEmpty() ? m_queueBox->count() - 1 : m_queueBox->findData(queue);
    if (row < 0)
        return false;
    m_queueBox->setCurrentIndex(row);
    return true;
}

void PrinterWindow::setCopies(int copies, bool collate)
{
    m_copies->setValue(copies);
    m_collate->setChecked(collate);
}

void PrinterWindow::setPages(int from, int to)
{
    const bool range = from > 0;
    (range ? m_somePages : m_allPages)->setChecked(true);
    if (range) {
        m_from->setValue(from);
        m_to->setValue(qMax(from, to));
    }
}

bool PrinterWindow::setSides(int duplex)
{
    const int row = rowOfDuplex(duplex);
    if (row != 0 && !m_sides->isEnabled())
        return false;
    m_sides->setCurrentIndex(row);
    return true;
}

void PrinterWindow::queueChosen()
{
    showQueue();
    takeInstanceOptions();
}

// The chosen queue's sides and state.
void PrinterWindow::showQueue()
{
    const QString name = chosenQueue();
    const PrintService::Queue *queue = nullptr;
    for (const PrintService::Queue &each : qAsConst(m_queues))
        if (each.name == name)
            queue = &each;
    // Both sides only where the queue prints them; a file has one.
    bool twoSided = false;
    if (queue) {
        for (int row = 1; row < 3; ++row)
            twoSided = twoSided || queue->sides.contains(QLatin1String(sideKeywords[row]));
    }
    m_sides->setEnabled(twoSided);
    if (!twoSided)
        m_sides->setCurrentIndex(0);
    QString state;
    if (queue && !queue->accepting)
        state = tr("nimmt keine Aufträge an");
    else if (queue && queue->stopped)
        state = tr("ist angehalten");
    if (!state.isEmpty() && !queue->message.isEmpty())
        state += QStringLiteral(" (") + queue->message + QLatin1Char(')');
    // With file output chosen: why the service lists no queue, if it does not.
    if (!queue)
        state = m_serviceNote;
    const QString line = oneLine(state);
    const QString shown = cut(line, stateLength);
    m_state->setText(shown);
    m_state->setToolTip(shown == line ? QString() : plainToolTip(breakableWords(cut(line, stateTipLength))));
}

PrinterWindow::Options PrinterWindow::shownOptions() const
{
    Options shown;
    shown.copies = m_copies->value();
    shown.collate = m_collate->isChecked();
    shown.sidesRow = m_sides->currentIndex();
    return shown;
}

// An instance brings the options of its own that the window offers, and
// they belong to it: once another queue or instance is chosen, what the
// window showed before comes back, where the user did not change it since.
void PrinterWindow::takeInstanceOptions()
{
    const QString entry = chosenEntry();
    if (!m_instanceShown.isEmpty()) {
        if (entry.compare(m_instanceShown, Qt::CaseInsensitive) == 0)
            return;
        const Options now = shownOptions();
        if (now.copies == m_fromInstance.copies)
            m_copies->setValue(m_beforeInstance.copies);
        if (now.collate == m_fromInstance.collate)
            m_collate->setChecked(m_beforeInstance.collate);
        if (now.sidesRow == m_fromInstance.sidesRow &&
            (m_beforeInstance.sidesRow == 0 || m_sides->isEnabled()))
            m_sides->setCurrentIndex(m_beforeInstance.sidesRow);
        m_instanceShown.clear();
    }
    const Options before = shownOptions();
    for (const UserPrinter::Instance &instance : qAsConst(m_instances)) {
        if (entry.compare(instance.name(), Qt::CaseInsensitive) != 0)
            continue;
        m_instanceShown = entry;
        bool ok = false;
        const int copies = instance.options.value(QStringLiteral("copies")).toInt(&ok);
        if (ok && copies >= m_copies->minimum() && copies <= m_copies->maximum())
            m_copies->setValue(copies);
        const QString collate = instance.options.value(QStringLiteral("collate")).toLower();
        if (collate == QLatin1String("true") || collate == QLatin1String("false"))
            m_collate->setChecked(collate == QLatin1String("true"));
        const QString sides = instance.options.value(QStringLiteral("sides"));
        for (int row = 0; row < 3; ++row)
            if (sides == QLatin1String(sideKeywords[row]) && (row == 0 || m_sides->isEnabled()))
                m_sides->setCurrentIndex(row);
    }
    if (!m_instanceShown.isEmpty()) {
        m_beforeInstance = before;
        m_fromInstance = shownOptions();
    }
}

void PrinterWindow::accept()
{
    const QString queue = chosenQueue();
    if (queue.isEmpty()) {
        // The caller asks for the file, starting from this name.
        const QString name = m_printer->outputFileName();
        m_printer->setOutputFileName(name.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("print.pdf"))
                                                    : name);
    } else {
        PrintService::setChoice(m_printer, chosenEntry());
    }
    m_printer->setCopyCount(m_copies->value());
    m_printer->setCollateCopies(m_collate->isChecked());
    if (m_somePages->isChecked()) {
        m_printer->setPrintRange(QPrinter::PageRange);
        m_printer->setFromTo(m_from->value(), qMax(m_from->value(), m_to->value()));
    } else {
        m_printer->setPrintRange(QPrinter::AllPages);
        m_printer->setFromTo(0, 0);
    }
    const int row = m_sides->isEnabled() ? m_sides->currentIndex() : 0;
    PrintService::setSides(m_printer, duplexOfRow(row));
    QDialog::accept();
}
