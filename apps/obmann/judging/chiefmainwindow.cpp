/*
 * Runs the judging of one competition area: it gives the chosen starter's sheet to the juries,
 * gathers their marks in one slot per jury and reports the result to display and office.
 * changeWb() is the hub that confirms a change, loads the sheet, clears or restores the slots and
 * sends them out. The juries answer through StarterResponse(), after which checkWbOK() leads to
 * the green light. Marks arrive in UebungWertung() and fullWertung() and run through
 * updateJudgeTotals() to showResult(). The flags released and slotsStored decide whether a change
 * is blocked and whether reports still count.
 */
#include "chiefmainwindow.h"

#include "acsheetselector.h"
#include "acteamdata.h"
#include "autodeletelist.h"
#include "basetext.h"
#include "builtinicons.h"
#include "conversions.h"
#include "monotonicclock.h"
#include "obmannreglementbrowser.h"
#include "obmannsyncdialog.h"
#include "obmannworkflowdialog.h"
#include "reglementdb.h"
#include "sheetprinttexts.h"
#include "tavixclock.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "textroutines.h"
#include "userprompt.h"
#include "verticalscrollarea.h"
#include "wertungkeymap.h"
#include "wertungsbogen.h"
#include "wertungtable.h"
#include "wettkampfdb.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char *const workFolder = "Wertungen";

const char *const red = "#Ff4040";
const char *const green = "#00E900";

QToolButton *toolButton(QWidget *parent, int icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setIcon(iconById(icon));
    button->setToolTip(tip);
    return button;
}

// Agreement of one mark kind between the juries: 1 all equal, 3 when one of
// them gave none, 2 otherwise.
int compareCounts(const int *values, int n)
{
    // Equality is tested first, so a mark that no jury gave counts as agreement: 0, 0, 0 gives 1,
    // while 0, 2, 2 gives 3 and 1, 2, 2 gives 2. With a single jury the result is 1 in any case.
    const auto [low, high] = std::minmax_element(values, values + n);
    if (*low == *high)
        return 1;
    return *low == 0 ? 3 : 2;
}

// Agreement of the difficulty deduction percentages.
int comparePercent(const int *values, int n)
{
    const auto [low, high] = std::minmax_element(values, values + n);
    // The widest gap between two juries decides: 0 and 40 agree (1), 0 and 50 differ (2), 0 and
    // 100 are far apart (3).
    const int spread = *high - *low;
    if (spread >= 100)
        return 3;
    return spread < 50 ? 1 : 2;
}

// The tactical count of an exercise, 0 without a tactical entry.
int tacticalCount(const Wertung_t &w, int exercise)
{
    for (const Wertung_t::Tactical &t : w.tactical) {
        if (t.exercise == exercise)
            return t.count;
    }
    return 0;
}

int tacticalSum(const Wertung_t &w)
{
    int sum = 0;
    // UebungWertung() stores the points through an unsigned cast; casting back to int lets a
    // negative value lower the sum instead of turning into a huge number.
    for (const Wertung_t::Tactical &t : w.tactical)
        sum += int(t.points);
    return sum;
}

bool hasMarks(const Wertung_t::Marks &m)
{
    return m.X || m.W || m.S || m.O || m.P;
}

// The entry of a row: 0 before the start, 1 to 30 the exercises, 31 after the end.
Wertung_t::Marks &entryOf(Wertung_t &w, int row)
{
    // Rows outside the range end in the first or last entry: -1 gives beforeStart, 40 gives
    // afterEnd. That keeps exercise numbers taken from a jury's report from indexing outside the
    // 30 exercises, where row 1 is exercises[0].
    if (row <= 0)
        return w.beforeStart;
    if (row > Wertung_t::ExerciseCount)
        return w.afterEnd;
    return w.exercises[row - 1];
}

QString utf8(const char *text, int size)
{
    // The fields have a fixed size, and a full one may lack the closing zero. The length is
    // therefore taken up to the first zero byte or the field's size, whichever comes first.
    return QString::fromUtf8(text, int(qstrnlen(text, uint(size))));
}

} // namespace

ChiefMainWindow::ChiefMainWindow(QWidget *parent, WettkampfDB *database, TavixNetIo *transport,
                                 ReglementDB *ruleBook)
    : TavixMainWindow(parent), db(database), reglement(ruleBook), net(transport)
{
    // Opening the window counts as a release, so AmpelGruen() shows its waiting notice during the
    // first 15 seconds as well.
    releaseTime = MonotonicClock::nowMs();
    // The parent is known here merely as a QWidget, so its slot is looked up by name at run time.
    // A parent without that slot is left unconnected instead of causing a failed connect; the
    // correction button below follows the same pattern.
    if (parent && parent->metaObject()->indexOfSlot("Wettkampf(int)") >= 0)
        connect(this, SIGNAL(setWettIDfromBuero(int)), parent, SLOT(Wettkampf(int)));

    protocol = new TavixProtocol(net);
    connect(protocol, &TavixProtocol::CurrentUebungReceived, this, &ChiefMainWindow::currentUebung);
    connect(protocol, &TavixProtocol::UebungsWertungReceived, this, &ChiefMainWindow::UebungWertung);
    connect(protocol, &TavixProtocol::FullWertungReceived, this, &ChiefMainWindow::fullWertung);
    connect(protocol, &TavixProtocol::StarterResponseReceived, this, &ChiefMainWindow::StarterResponse);
    connect(protocol, &TavixProtocol::StarterRequestReceived, this, &ChiefMainWindow::StarterRequest);
    connect(protocol, &TavixProtocol::RequestWertungReceived, this, &ChiefMainWindow::RequestWertung);
    connect(protocol, &TavixProtocol::RequestWettkampfReceived, this,
            qOverload<const TavixAddress *>(&ChiefMainWindow::sendWettkampf));
    connect(protocol, &TavixProtocol::WettkampfReceived, this, &ChiefMainWindow::WettkampfReceived);
    connect(protocol, &TavixProtocol::StarterReceived, this, &ChiefMainWindow::importStarter);
    connect(protocol, &TavixProtocol::RequestErgebnisListReceived, this, &ChiefMainWindow::RequestErgebnisList);
    connect(protocol, &TavixProtocol::QualiListReceived, this,
            [this](QualiList &list, TavixAddress) { QualiListReceived(list); });
    connect(protocol, &TavixProtocol::PauseReceived, this, [this](bool on, TavixAddress) { Pause(on); });

    connect(net, &TavixNetIo::newApp, this, &ChiefMainWindow::newApp);
    // A station started again before its entry went is served as a new one.
    connect(net, &TavixNetIo::appRestarted, this, &ChiefMainWindow::newApp);
    connect(net, &TavixNetIo::ownAddrChanged, this, &ChiefMainWindow::ownAddrChanged);
    // Deadlines in milliseconds: a coarse timer may end them up to 5 % early.
    answerTimer.setSingleShot(true);
    answerTimer.setTimerType(Qt::PreciseTimer);
    connect(&answerTimer, &QTimer::timeout, this, &ChiefMainWindow::checkWbOK);
    pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&pollTimer, &QTimer::timeout, this, &ChiefMainWindow::checkNewWb);
    competitionRetry.setSingleShot(true);
    connect(&competitionRetry, &QTimer::timeout, this, &ChiefMainWindow::storeOfficeCompetition);

    // The sheet is handed the addresses of starter and competition. changeWb() therefore refills
    // the same record in place instead of creating a new sheet, and both members have to live as
    // long as the sheet. Zeroing gives starter.ID the value 0, which stands for no loaded sheet.
    std::memset(static_cast<void *>(&starter), 0, sizeof(starter));
    sheet = new Wertungsbogen(db, &starter, reglement, &competition);

    // The central widget: the judging on the left, the controls on the right.
    auto *central = new QWidget(this);
    central->setFocusPolicy(Qt::StrongFocus);
    // The judging keys reach the window's key legend from the focus widget
    // up: a click on the title strip, on a label or an empty spot gives the
    // focus to the judging again.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(central);
    auto *columns = new QHBoxLayout(central);
    columns->setContentsMargins(10, 0, 10, 0);

    auto *left = new QVBoxLayout;
    columns->addLayout(left, 100);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    selector = new ACSheetSelector(central, db, ACSheetSelector::Compact, ACTeamData());
    nameLabel = new QLabel(central);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setTextFormat(Qt::RichText);
    clubLabel = new QLabel(central);
    clubLabel->setObjectName(QStringLiteral("clubLabel"));
    categoryLabel = new QLabel(central);
    categoryLabel->setObjectName(QStringLiteral("categoryLabel"));
    pointsLabel = new QLabel(central);
    pointsLabel->setObjectName(QStringLiteral("pointsLabel"));
    // Club, category and points are shown as written, so a "<" in a club's name is not read as
    // markup. nameLabel takes rich text for its error message, which is why changeWb() escapes the
    // sheet's name first.
    for (QLabel *plain : {clubLabel, categoryLabel, pointsLabel})
        plain->setTextFormat(Qt::PlainText);
    top->addWidget(selector);
    top->addWidget(nameLabel);
    top->addWidget(clubLabel);
    top->addWidget(categoryLabel);
    top->addWidget(pointsLabel);
    top->addSpacing(50);
    top->addStretch();
    left->addLayout(top);

    table = new WertungTable(central, true);
    table->setFocusPolicy(Qt::NoFocus);
    left->addWidget(table);

    auto *totals = new QHBoxLayout;
    totals->setSpacing(0);
    totals->addStretch();
    // groups and groupNames run in parallel and must keep the same order, because the object names
    // are built from it. The order on screen comes from totalGroup() in the loop after this one,
    // which follows the table's columns.
    QLabel **groups[TotalGroups] = {xLabels, wLabels, sLabels, oLabels, tacticalLabels, difficultyLabels};
    const char *const groupNames[TotalGroups] = {"x", "w", "s", "o", "tactical", "difficulty"};
    for (int g = 0; g < TotalGroups; ++g) {
        for (int j = 0; j < Juries; ++j) {
            auto *label = new QLabel(central);
            label->setObjectName(QStringLiteral("%1Total%2").arg(QLatin1String(groupNames[g])).arg(j + 1));
            label->setAlignment(Qt::AlignCenter);
            label->setTextFormat(Qt::PlainText);
            groups[g][j] = label;
        }
    }
    for (int g = 0; g < TotalGroups; ++g) {
        for (int j = 0; j < Juries; ++j)
            totals->addWidget(totalGroup(g)[j]);
    }
    // Stands in for the table's vertical scroll bar: handleScroller() shows it together with the
    // bar, so that the totals stay under their columns.
    scrollSpacer = new QLabel(central);
    scrollSpacer->setFixedWidth(16);
    scrollSpacer->hide();
    totals->addWidget(scrollSpacer);
    left->addLayout(totals);

    columns->addSpacing(10);
    auto *outer = new QVBoxLayout;
    outer->setSpacing(0);
    columns->addLayout(outer);
    clock = new TavixClock(central, true, 0);
    clock->setMaxTime(300, true);
    outer->addWidget(clock);
    outer->addSpacing(10);
    // Between the clock and the bottom buttons the column scrolls where the
    // screen is too low for it (a laptop's, three juries' names).
    rightColumn = new VerticalScrollArea(central);
    rightColumn->setObjectName(QStringLiteral("rightColumn"));
    auto *panel = new QWidget(rightColumn);
    auto *right = new QVBoxLayout(panel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    keymap = new WertungKeymap(panel, KeymapTavix, WertungKeymap::ClockKeys | WertungKeymap::ChiefKeys);
    right->addWidget(keymap);

    auto *tools = new QHBoxLayout;
    QToolButton *athletesButton = toolButton(panel, 77, tr("Sportler anzeigen"));
    QToolButton *correctButton = toolButton(panel, 8, tr("Wertung korrigieren"));
    QToolButton *resendButton = toolButton(panel, 33, tr("Wertungsbogen erneut senden"));
    tools->addWidget(athletesButton);
    tools->addWidget(correctButton);
    tools->addWidget(resendButton);
    right->addLayout(tools);
    right->addSpacing(10);

    auto *ends = new QHBoxLayout;
    breakButton = new QPushButton(iconById(63), tr("Break"), panel);
    breakButton->setToolTip(tr("Wertung wird nach Sturz bzw. technischem Defekt unterbrochen"));
    // As the legend's and the clock's buttons: a click leaves the arrow keys
    // with the judging.
    breakButton->setFocusPolicy(Qt::NoFocus);
    attestButton = toolButton(panel, 64, tr("Starter hat Attest"));
    fehltButton = toolButton(panel, 66, tr("Starter fehlt"));
    attestButton->setEnabled(false);
    fehltButton->setEnabled(false);
    ends->addWidget(breakButton);
    ends->addSpacing(20);
    ends->addWidget(attestButton);
    ends->addWidget(fehltButton);
    right->addLayout(ends);
    right->addSpacing(10);

    auto *results = new QGridLayout;
    for (int j = 0; j < Juries; ++j) {
        juryNumberLabels[j] = new QLabel(QStringLiteral("<html><b>%1:</b></html>").arg(j + 1), panel);
        juryResultLabels[j] = new QLabel(panel);
        juryResultLabels[j]->setObjectName(QStringLiteral("juryResult%1").arg(j + 1));
        juryResultLabels[j]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        juryResultLabels[j]->setAutoFillBackground(true);
        results->addWidget(juryNumberLabels[j], j, 0);
        results->addWidget(juryResultLabels[j], j, 1);
    }
    totalLabel = new QLabel(panel);
    totalLabel->setObjectName(QStringLiteral("totalLabel"));
    totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalLabel->setAutoFillBackground(true);
    riddenLabel = new QLabel(panel);
    riddenLabel->setObjectName(QStringLiteral("riddenLabel"));
    riddenLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qualiLabel = new QLabel(panel);
    qualiLabel->setObjectName(QStringLiteral("qualiLabel"));
    qualiLabel->hide();
    // These rows are fixed numbers that follow the jury rows 0 to 2; with more juries they would
    // share cells with them.
    results->addWidget(new QLabel(tr("ges:"), panel), 3, 0);
    results->addWidget(totalLabel, 3, 1);
    results->addWidget(new QLabel(tr("erfahren:"), panel), 4, 0);
    results->addWidget(riddenLabel, 4, 1);
    results->addWidget(qualiLabel, 5, 1);
    right->addLayout(results);
    right->addStretch();

    chiefHeadingLabel = new QLabel(panel);
    chiefNameLabel = new QLabel(QStringLiteral("???"), panel);
    chiefNameLabel->setObjectName(QStringLiteral("chiefNameLabel"));
    chiefNameLabel->setTextFormat(Qt::PlainText);
    right->addWidget(chiefHeadingLabel);
    right->addWidget(chiefNameLabel);
    right->addSpacing(20);
    for (int j = 0; j < Juries; ++j) {
        juryHeaderLabels[j] = new QLabel(panel);
        announcerLabels[j] = new QLabel(QStringLiteral("???"), panel);
        announcerLabels[j]->setObjectName(QStringLiteral("announcer%1").arg(j + 1));
        writerLabels[j] = new QLabel(QStringLiteral("???"), panel);
        writerLabels[j]->setObjectName(QStringLiteral("writer%1").arg(j + 1));
        for (QLabel *label : {juryHeaderLabels[j], announcerLabels[j], writerLabels[j]}) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            right->addWidget(label);
        }
        announcerLabels[j]->setTextFormat(Qt::PlainText);
        writerLabels[j]->setTextFormat(Qt::PlainText);
        right->addSpacing(10);
    }
    rightColumn->setWidget(panel);
    outer->addWidget(rightColumn, 1);
    outer->addSpacing(10);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(5);
    bottom->addSpacing(40);
    QToolButton *reglementButton = toolButton(central, 75, tr("Das Reglement wird angezeigt"));
    freezeButton = toolButton(central, 61, tr("Wertung soll NICHT mehr an der Anzeige aktualisiert werden!"));
    freezeButton->setObjectName(QStringLiteral("freezeButton"));
    freezeButton->setCheckable(true);
    pauseButton = toolButton(central, 65, tr("Das Kampfgericht befindet sich in seiner wohlverdienten Pause."));
    pauseButton->setObjectName(QStringLiteral("pauseButton"));
    pauseButton->setCheckable(true);
    bottom->addWidget(reglementButton);
    bottom->addWidget(freezeButton);
    bottom->addWidget(pauseButton);
    outer->addLayout(bottom);
    outer->addSpacing(10);

    connect(selector, &ACSheetSelector::signalWbChanged, this, &ChiefMainWindow::changeWb);
    connect(db, &MeldeListeDB::signalStarterChanged, this, &ChiefMainWindow::updateSelector);
    connect(db, &MeldeListeDB::signalStarterRemoved, this, &ChiefMainWindow::updateSelector);
    // All sheets deleted (a clearing): the working folder's files, a declined
    // one too, are taken again.
    connect(db, &MeldeListeDB::signalStarterRemoved, this, [this](int id) {
        if (id == 0)
            takenFiles.clear();
    });
    connect(table, &WertungTable::vScrollerVisible, this, &ChiefMainWindow::handleScroller);
    connect(table, &WertungTable::colWidthChanged, this, &ChiefMainWindow::colWidthChanged);
    connect(clock, &TavixClock::minute, this, &ChiefMainWindow::Minute);
    connect(clock, &TavixClock::Achtung, this, &ChiefMainWindow::Achtung);
    connect(clock, &TavixClock::stopped, this, &ChiefMainWindow::UhrStopped);
    connect(clock, &TavixClock::started, this, &ChiefMainWindow::UhrStarted);
    connect(clock, &TavixClock::reseted, this, &ChiefMainWindow::UhrReseted);
    connect(clock, &TavixClock::countDown, this, &ChiefMainWindow::UhrCountDown);
    connect(athletesButton, &QToolButton::clicked, this, qOverload<>(&ChiefMainWindow::showSportler));
    if (parent && parent->metaObject()->indexOfSlot("correct()") >= 0)
        connect(correctButton, SIGNAL(clicked()), parent, SLOT(correct()));
    connect(resendButton, &QToolButton::clicked, this, &ChiefMainWindow::resendWb);
    connect(breakButton, &QPushButton::clicked, this, &ChiefMainWindow::WertungAbbruch);
    connect(attestButton, &QToolButton::clicked, this, &ChiefMainWindow::Attest);
    connect(fehltButton, &QToolButton::clicked, this, &ChiefMainWindow::Fehlt);
    connect(reglementButton, &QToolButton::clicked, this, &ChiefMainWindow::showReglement);
    connect(freezeButton, &QToolButton::toggled, this, &ChiefMainWindow::Freeze);
    connect(pauseButton, &QToolButton::toggled, this, &ChiefMainWindow::Pause);

    // Key presses that no child widget accepts travel up to the parent. As an event filter there,
    // the legend sees them before the parent handles them.
    if (parent)
        parent->installEventFilter(keymap);
    connect(keymap, &WertungKeymap::clock, clock, &TavixClock::startStop);
    connect(keymap, &WertungKeymap::clockReset, clock, &TavixClock::resetClock);
    connect(keymap, &WertungKeymap::wechseln, this, &ChiefMainWindow::wechseln);
    connect(keymap, &WertungKeymap::ende, this, &ChiefMainWindow::abschliessen);
    connect(keymap, &WertungKeymap::freigeben, this, qOverload<>(&ChiefMainWindow::WertungFreigeben));
    connect(keymap, &WertungKeymap::AmpelRot, this, &ChiefMainWindow::AmpelRot);
    connect(keymap, &WertungKeymap::AmpelGruen, this, &ChiefMainWindow::AmpelGruen);
    connect(keymap, &WertungKeymap::stepUebung, this, &ChiefMainWindow::stepUebung);

    // The slots must hold defined values before the first report or name change, both of which
    // test a slot's State.
    for (Wertung_t &slot : wertung)
        slot.clear();
    colWidthChanged();
    languageChanged();
    central->adjustSize();
    addWidget(central);
    adjustSize();
    // The path is relative to the current directory. writeCurrentStarterFile() opens its file in
    // this folder and gives up silently if it cannot.
    QDir().mkpath(QLatin1String(workFolder));
    nameLabel->setAutoFillBackground(true);
}

ChiefMainWindow::~ChiefMainWindow()
{
    // The sync dialog was given protocol, so it goes before it. The rule-book window is closed
    // before its deletion.
    delete printer;
    delete syncDialog;
    delete sheet;
    delete protocol;
    if (reglementBrowser) {
        reglementBrowser->close();
        delete reglementBrowser;
    }
}

// ---- view ------------------------------------------------------------------

QLabel **ChiefMainWindow::totalGroup(int group)
{
    // Column groups in table order: tactical, difficulty, X, W, S, O.
    QLabel **groups[TotalGroups] = {tacticalLabels, difficultyLabels, xLabels, wLabels, sLabels, oLabels};
    // Numbers outside the range are pulled to the nearest group, so the index stays inside the
    // array.
    return groups[qBound(0, group, TotalGroups - 1)];
}

TavixAddress ChiefMainWindow::ownAddress() const
{
    return net ? net->ownAddress() : TavixAddress();
}

TavixAddress ChiefMainWindow::juryAddress(int jury) const
{
    return TavixAddress(AppJury, ownAddress().area, jury);
}

TavixAddress ChiefMainWindow::displayAddress() const
{
    return TavixAddress(AppAnzeige, ownAddress().area, 0);
}

TavixAddress ChiefMainWindow::officeAddress() const
{
    return TavixAddress(AppBuero, 0, 0);
}

bool ChiefMainWindow::isCountedJury(const TavixAddress &from) const
{
    // Besides sorting out foreign senders, this guarantees 1 <= from.sub <= juryCount.
    // currentUebung(), UebungWertung() and fullWertung() rely on it when they index their arrays
    // with from.sub - 1.
    if (from.type == AppJury && from.area == ownAddress().area && from.sub >= 1 && from.sub <= juryCount)
        return true;
    qDebug("illegal sender of 'fullWertung' ignored!");
    return false;
}

void ChiefMainWindow::setBackground(QLabel *label, const QString &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

void ChiefMainWindow::clearBackground(QLabel *label)
{
    label->setPalette(QPalette());
}

bool ChiefMainWindow::mayClose()
{
    return !storeFailed && !marksRunning();
}

bool ChiefMainWindow::marksRunning() const
{
    // After the release marks no longer block a change. Before it, one counted jury whose slot has
    // left State 0 is enough, and mayClose() then refuses.
    if (released)
        return false;
    for (int j = 0; j < juryCount; ++j) {
        if (wertung[j].State != 0)
            return true;
    }
    return false;
}

void ChiefMainWindow::languageChanged()
{
    chiefHeadingLabel->setText(QStringLiteral("<b><u>%1</u></b>").arg(baseText(29)));
    for (int j = 0; j < Juries; ++j)
        juryHeaderLabels[j]->setText(QStringLiteral("<b><u>%1&nbsp;%2:</u></b>").arg(tr("Jury")).arg(j + 1));
    // An empty name label means that changeWb() has not shown a sheet yet, as during the
    // constructor's own call, so there are no sheet texts to renew.
    if (!nameLabel->text().isEmpty()) {
        SheetPrintTexts texts;
        sheet->fillPrintHeader(texts, nullptr);
        categoryLabel->setText(texts.category);
        // The table is set twice, first with discipline 0 and then with the real one, so the
        // second call brings a discipline different from the one before. The sheet works on this
        // very record, which is why the value is swapped in the member and has to be put back
        // before the second call.
        const int32_t discipline = starter.Diszi;
        starter.Diszi = 0;
        table->setWb(sheet, true);
        starter.Diszi = discipline;
        table->setWb(sheet, true);
    }
    qDebug("ChiefMainWindow::languageChanged() DONE");
}

void ChiefMainWindow::setKeymap(QAction *action)
{
    if (action)
        keymap->setKeymap(KeymapType(action->data().toInt()));
}

void ChiefMainWindow::setJudgementCompare(QAction *action)
{
    if (!action)
        return;
    // Mode 0 compares an exercise as soon as a jury leaves it, mode 1 compares all rows when a
    // jury first gets past exercise 30, and mode 2 turns compareJudgements() off. The first two
    // are told apart in currentUebung(); updateJudgeTotals() compares in either of them.
    compareMode = action->data().toInt();
    qDebug("ChiefMainWindow::setJudgementCompare (%d)", compareMode);
}

void ChiefMainWindow::configureWorkflow()
{
    ObmannWorkflowDialog dialog(this);
    dialog.setRemindJudgeNames(remindJudgeNames);
    dialog.setSyncAreas(syncAreas);
    dialog.setLicencesAtChief(licencesAtChief);
    dialog.exec();
    remindJudgeNames = dialog.remindJudgeNames();
    syncAreas = dialog.syncAreas();
    licencesAtChief = dialog.licencesAtChief();
    if (!remindJudgeNames)
        emit checkKampfrichter(QString());
}

void ChiefMainWindow::displayZiffer(bool on)
{
    // showResult() reads the points of the exercises from the cells of this column. Hiding the
    // column keeps its cells, so the sums stay the same.
    table->setColumnHidden(2, !on);
}

void ChiefMainWindow::displayUebung(bool on)
{
    table->setColumnHidden(0, !on);
}

void ChiefMainWindow::selectSelectedLineBackground()
{
    table->selectSelectedLineBackground();
}

void ChiefMainWindow::selectSelectedLineTextcolor()
{
    table->selectSelectedLineTextcolor();
}

void ChiefMainWindow::setAlternatigRowColor(bool on)
{
    table->setAlternatigRowColor(on);
}

void ChiefMainWindow::handleScroller(bool visible)
{
    scrollSpacer->setVisible(visible);
}

void ChiefMainWindow::colWidthChanged()
{
    const int height = table->rowHeight(0);
    for (int g = 0; g < TotalGroups; ++g) {
        // Three columns lead the table, then come three for each group: group 0 begins at column
        // 3, group 2 at column 9. The labels of a group share the width of its first column.
        const int width = table->columnWidth(3 + 3 * g);
        for (int j = 0; j < Juries; ++j)
            totalGroup(g)[j]->setFixedSize(width, height);
    }
    scrollSpacer->setFixedHeight(height);
}

void ChiefMainWindow::setJudgementFont(QFont font)
{
    table->setFont(font);
    for (int g = 0; g < TotalGroups; ++g) {
        for (int j = 0; j < Juries; ++j)
            totalGroup(g)[j]->setFont(font);
    }
}

void ChiefMainWindow::updateSelector()
{
    selector->setTeam(ACTeamData());
}

// ---- judge names and jury count ---------------------------------------------

void ChiefMainWindow::setChiefName(QString name)
{
    chiefNameLabel->setText(name);
    for (int j = 1; j <= juryCount; ++j) {
        const TavixAddress to = juryAddress(j);
        protocol->sendKampfrichter(announcerLabels[j - 1]->text(), writerLabels[j - 1]->text(), name, &to);
        // A slot that already holds marks keeps the chief judge under whom they were given; an
        // untouched one takes the new name. setKampfrichter() treats announcer and writer alike.
        if (wertung[j - 1].State == 0)
            copyToBuffer(wertung[j - 1].Obmann, name, Wertung_t::NameSize);
    }
    protocol->sendAllKampfrichter(chiefNameLabel->text(), announcerLabels[0]->text(), writerLabels[0]->text(),
                                  announcerLabels[1]->text(), writerLabels[1]->text(), announcerLabels[2]->text(),
                                  writerLabels[2]->text());
}

void ChiefMainWindow::setKampfrichter(int jury, QString announcer, QString writer)
{
    // A jury number outside the range changes no label and no slot, but the complete list of names
    // below is still sent.
    if (jury >= 1 && jury <= Juries) {
        announcerLabels[jury - 1]->setText(announcer);
        writerLabels[jury - 1]->setText(writer);
        const TavixAddress to = juryAddress(jury);
        protocol->sendKampfrichter(announcer, writer, chiefNameLabel->text(), &to);
        if (wertung[jury - 1].State == 0) {
            copyToBuffer(wertung[jury - 1].Ansager, announcer, Wertung_t::NameSize);
            copyToBuffer(wertung[jury - 1].Schreiber, writer, Wertung_t::NameSize);
        }
    }
    protocol->sendAllKampfrichter(chiefNameLabel->text(), announcerLabels[0]->text(), writerLabels[0]->text(),
                                  announcerLabels[1]->text(), writerLabels[1]->text(), announcerLabels[2]->text(),
                                  writerLabels[2]->text());
}

void ChiefMainWindow::getKampfrichter(int jury, QString &announcer, QString &writer)
{
    // For a number outside the range the caller's strings stay as they were.
    if (jury < 1 || jury > Juries)
        return;
    announcer = announcerLabels[jury - 1]->text();
    writer = writerLabels[jury - 1]->text();
}

void ChiefMainWindow::getChiefName(QString &name)
{
    name = chiefNameLabel->text();
}

void ChiefMainWindow::setJuryCount(int count)
{
    if (count >= 1 && count <= Juries) {
        // This count decides which juries isCountedJury() accepts, which get a sheet and which
        // enter the average. showResult() divides by it, so the lower limit of 1 matters.
        juryCount = count;
        for (int j = 0; j < Juries; ++j) {
            const bool shown = j < count;
            for (QLabel *label : {juryNumberLabels[j], juryResultLabels[j], juryHeaderLabels[j], announcerLabels[j],
                                  writerLabels[j]})
                label->setVisible(shown);
        }
    }
    for (int g = 0; g < TotalGroups; ++g) {
        for (int j = 0; j < Juries; ++j) {
            const bool shown = j < count;
            totalGroup(g)[j]->setVisible(shown);
            table->setColumnHidden(3 + 3 * g + j, !shown);
        }
    }
    // Both ask for their new size at once, for the window to fit it.
    table->updateGeometry();
    rightColumn->updateGeometry();
}

// ---- starter change and score-sheet distribution ----------------------------

NetStarter ChiefMainWindow::closingRecord() const
{
    // Built from the starter as it is loaded at this moment, so changeWb() must take it before
    // reading the next one. The record is zeroed first, since the fields not set here are sent
    // along as well.
    NetStarter record;
    std::memset(static_cast<void *>(&record), 0, sizeof(record));
    record.startNumber = uint16_t(starter.startNumber);
    record.state = 4;
    copyToBuffer(record.name, utf8(starter.WbName, sizeof(starter.WbName)), int(sizeof(record.name)));
    return record;
}

void ChiefMainWindow::selectWb(int id)
{
    // A selector without a sheet gets its list filled again first. Its signals are blocked
    // meanwhile, so that the refill cannot start a change of its own.
    if (selector->getWbId() <= 0) {
        const bool blocked = selector->blockSignals(true);
        updateSelector();
        selector->blockSignals(blocked);
    }
    if (id <= 0) {
        changeWb(0);
        return;
    }
    selector->setWbId(id);
    // Declined with no sheet loaded, that change leaves the selector without
    // a sheet: there is nothing more to change to.
    if (selector->showsNone())
        return;
    // If setWbId() has already caused the change through signalWbChanged, this call finds the
    // sheet loaded and returns at once.
    changeWb(selector->getWbId());
}

// The questions come first: until they are answered neither the starter nor a slot is touched, so
// declining only has to set the selector back. After that the order is load, fill the slots, show,
// and send. An id of 0 takes the selector's sheet and skips the test for the sheet already loaded,
// which makes it the way to load the same sheet again.
void ChiefMainWindow::changeWb(int id)
{
    SheetPrintTexts texts;
    NetStarter closing = closingRecord();
    stepping = false;

    if (id == 0) {
        id = selector->getWbId();
    } else if (id == starter.ID) {
        qDebug("ChiefMainWindow::changeWB WB %d already selected!", id);
        return;
    }
    qDebug("ChiefMainWindow::changeWb: %d -> %d", starter.ID, id);
    // Back to the loaded sheet. Without one the selector shows no sheet, so
    // that a refill of its list does not choose the declined starter again.
    const auto selectorBack = [this] {
        selector->setWbId(starter.ID);
        if (selector->getWbId() != starter.ID)
            selector->selectNone();
    };

    // Marks without a release forbid the change outright. Reloading the sheet already loaded is
    // refused too, but without a message.
    if (!mayClose()) {
        if (id != starter.ID) {
            selectorBack();
            showRichMessage(window()->windowTitle(),
                        QStringLiteral("Der <b>Wertungsbogen</b> kann nicht gewechselt werden, weil er noch "
                                       "<b>nicht freigegeben</b> ist, <b>aber bereits Wertungen</b> erfolgt sind!"),
                        PromptRequest::NoIcon);
        }
        return;
    }
    if (clock->isRunning() && id != starter.ID
        && !askYesNoRich(window()->windowTitle(),
                     QStringLiteral("Die <b>Uhr wurde bereits gestartet</b> Wollen Sie den Starter trotzdem "
                                    "wechseln?"))) {
        selectorBack();
        return;
    }

    AutoDeleteList<Wertung_t> stored;
    Wertung_t filter;
    filter.WbID = id;
    filter.WettID = competition.ID;
    db->getWertung(stored, &filter);
    if (!stored.isEmpty()) {
        // The last stored judging decides: 4 is a finished one, less an interrupted one, more an
        // absence or medical certificate. Agreeing keeps the list in the first two cases, to be
        // restored below. In the third it is emptied, so the starter begins without marks;
        // declining there moves on to the next starter instead of back.
        const int state = stored.at(stored.count() - 1)->State;
        if (state == 4) {
            if (!askYesNoRich(window()->windowTitle(),
                          QStringLiteral("Der <b>Starter %1 ist bereits gewertet</b>!<br><br>Muß die Wertung "
                                         "berichtigt werden?")
                              .arg(id))) {
                selectorBack();
                return;
            }
        } else if (state < 4) {
            if (!askYesNoRich(window()->windowTitle(),
                          QStringLiteral("Die Wertung für <b>Starter %1</b> wurde unterbrochen, soll die "
                                         "<b>bisherigen Wertungen</b> wieder hergestellt werden?")
                              .arg(id),
                          PromptRequest::Critical, true)) {
                selectorBack();
                return;
            }
        } else {
            if (!askYesNoRich(window()->windowTitle(),
                          QStringLiteral("Der <b>Starter %1</b> wurde von Ihnen als <b>Attest / Fehlt</b> "
                                         "markiert.<br><br>Startet er nun doch?")
                              .arg(id))) {
                selector->selectNext();
                return;
            }
            stored.clear();
        }
    }

    bool reportedAbsent = false;
    if (fileSystemMode) {
        starter.ID = id;
        importSheetFile(id, &reportedAbsent, false);
        // Yes clears the flag and the starter is judged normally. With No it stays set, and
        // further down Attest() is called and the selector moves on.
        if (reportedAbsent
            && askYesNoRich(window()->windowTitle(),
                        QStringLiteral("Der <b>Starter %1</b> wurde vom Wettkampfbüro als <b>Attest / Fehlt</b> "
                                       "gemeldet.<br><br>Startet er nun doch?")
                            .arg(id)))
            reportedAbsent = false;
    }

    const bool found = id > 0 && db->getStarterById(starter, id);
    if (found) {
        sheet->fillPrintHeader(texts, nullptr);
        qDebug("Wertungbogen (%d) read.", id);
        nameLabel->setText(texts.sheetName.toHtmlEscaped());
        clubLabel->setText(texts.clubs);
        categoryLabel->setText(texts.category);
        pointsLabel->setText(texts.declaredPoints);
    } else {
        // The failed read may leave parts of a record behind, so it is wiped. The ID is kept
        // nevertheless: choosing the same missing sheet again then counts as already selected.
        std::memset(static_cast<void *>(&starter), 0, sizeof(starter));
        starter.ID = id;
        qDebug("Wertungbogen (%d) not found !", id);
        nameLabel->setText(QStringLiteral("<b>") + tr("Wertungsbogen nicht gefunden") + QStringLiteral("</b>"));
        clubLabel->clear();
        categoryLabel->clear();
        pointsLabel->clear();
    }
    attestButton->setEnabled(found);
    fehltButton->setEnabled(found);

    const bool restored = !stored.isEmpty();
    slotsStored = false;
    xmlMissing = printMissing = false;
    // Runs over all slots and not just the counted juries, so that none of them keeps marks of the
    // previous starter if the jury count is raised later.
    for (int j = 1; j <= Juries; ++j) {
        juryResultLabels[j - 1]->setText(texts.declaredPoints);
        for (int g = 0; g < TotalGroups; ++g)
            totalGroup(g)[j - 1]->clear();
        Wertung_t &slot = wertung[j - 1];
        slot.clear();
        maxUebung[j - 1] = curUebung[j - 1] = 0;
        const Wertung_t *judged = nullptr;
        // The search does not stop at the first hit: with several stored judgings of this jury the
        // last in the list wins.
        for (const Wertung_t *w : stored) {
            if (w->Gericht == j)
                judged = w;
        }
        if (judged) {
            slot = *judged;
            // State 1 opens a finished judging again: the jury may report changes, and once
            // released is reset below, marksRunning() blocks the next change until a new release.
            slot.State = 1;
            slot.timeStamp = 0;
            setChiefName(utf8(slot.Obmann, Wertung_t::NameSize));
            setKampfrichter(j, utf8(slot.Ansager, Wertung_t::NameSize), utf8(slot.Schreiber, Wertung_t::NameSize));
        } else {
            slot.WbID = id;
            slot.Gericht = j;
            slot.State = 0;
            // UebungWertung() compares the start number in a report with the one in the first
            // slot, so it has to be set here even before any mark exists.
            slot.Startnummer = starter.startNumber;
            slot.WettID = competition.ID;
            if (!announcerLabels[j - 1]->text().isEmpty())
                copyToBuffer(slot.Ansager, announcerLabels[j - 1]->text(), Wertung_t::NameSize);
            if (!writerLabels[j - 1]->text().isEmpty())
                copyToBuffer(slot.Schreiber, writerLabels[j - 1]->text(), Wertung_t::NameSize);
            if (!chiefNameLabel->text().isEmpty())
                copyToBuffer(slot.Obmann, chiefNameLabel->text(), Wertung_t::NameSize);
        }
    }

    table->setWb(sheet, false);
    // A clock that still runs was accepted in the question above and goes on; a stopped one starts
    // afresh for the new sheet.
    if (!clock->isRunning())
        clock->resetClock();
    qDebug("setWb() valid = %d", int(found));
    if (!found) {
        // The juries end the sheet they hold, as on every change: a sheet a
        // clearing deleted is judged on nowhere.
        if (closing.startNumber != 0 && ownAddress().area != 0) {
            for (int k = 1; k <= juryCount; ++k) {
                const TavixAddress jury = juryAddress(k);
                protocol->sendAnzeigeWertung(closing, &jury);
            }
        }
        return;
    }

    // The leading :: picks the free function, since a member of the same name holds the category
    // of the last reminder.
    const int key = ::categoryKey(starter.Diszi, starter.m_w, starter.AK);
    if (restored) {
        showRichMessage(window()->windowTitle(),
                    QStringLiteral("Der <b>Starter %1</b> wurde bereits gewertet.<br><br> Bitte stellen Sie die "
                                   "<b>Besetzung des Kampfgerichtes</b><br>(entsprechend der Anzeige) wieder her!")
                        .arg(id),
                    PromptRequest::Information);
        // The message above already asks for the right judges. Remembering the category keeps the
        // next starter of the same category from bringing the reminder as well.
        categoryKey = key;
    } else if (remindJudgeNames && key != categoryKey) {
        categoryKey = key;
        if (fileSystemMode)
            importSheetFile(id, nullptr, true);
        // Waits a second, so that the sheet is sent before the reminder appears. With this as
        // context the call lapses if the window is gone by then.
        QTimer::singleShot(1000, this, [this] { emit checkKampfrichter(QString()); });
    }

    // Without an area of its own the window shows the sheet but sends nothing and leaves released
    // unchanged.
    if (ownAddress().area == 0)
        return;
    released = false;
    if (reportedAbsent) {
        Attest();
        selector->selectNext();
        return;
    }

    writeCurrentStarterFile();
    const TavixAddress display = displayAddress();
    const TavixAddress office = officeAddress();
    protocol->sendNextStarter(*sheet, &display);
    protocol->sendNextStarter(*sheet, &office);
    showResult(0);

    // The order matters for each jury: the closing record ends the sheet it holds, then the new
    // sheet follows, and marks come last because they belong to the new starter.
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        protocol->sendAnzeigeWertung(closing, &jury);
        sendJudgeSheet(jury);
        if (!restored) {
            updateJudgeTotals(k, -1);
            continue;
        }
        // Runs the restored slot through the same path as a report from the jury, which fills
        // table, totals and results. It relies on slotsStored having been reset above, because
        // storedJudging() would otherwise drop it. The slot is passed by value, so copying it back
        // into itself does no harm.
        fullWertung(wertung[k - 1], jury);
        protocol->sendFullWertung(wertung[k - 1], &jury);
        qDebug("sending pending Wertung..");
        if (wertung[k - 1].timesTotal != 0) {
            // Starting at the stored time and stopping at once leaves that time on the clock
            // without letting it run.
            clock->start(wertung[k - 1].timesTotal);
            clock->stop();
        }
    }
    Ampel(true);
    updateQuali();
    // showResult() ran above with the qualification value of the previous starter and may have
    // shown the label for it; updateQuali() has replaced the value only now.
    qualiLabel->hide();
}

void ChiefMainWindow::writeCurrentStarterFile()
{
    QFile file(QLatin1String(workFolder) + QStringLiteral("/aktuellerStarter.txt"));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return;
    file.write(QByteArray::number(starter.startNumber) + '\n');
}

void ChiefMainWindow::sendJudgeSheet(const TavixAddress &jury)
{
    qDebug(" >>>>>>>>>>>>> sendWb %d to %d", starter.ID, int(jury.sub));
    protocol->sendStarter(*sheet, &jury, false);
    // "No answer" is entered in advance and stands until StarterResponse() clears or replaces it,
    // so a silent jury turns up as an error.
    if (jury.sub >= 1 && jury.sub <= Juries)
        juryStatus[jury.sub - 1] = tr("keine Antwort");
    // Restarted with each sheet sent, so the 10 seconds count from the last jury, and one timeout
    // covers them all.
    answerTimer.stop();
    answerTimer.start(10000);
}

void ChiefMainWindow::resendWb()
{
    if (ownAddress().area == 0)
        return;
    for (int k = 1; k <= juryCount; ++k) {
        const TavixAddress jury = juryAddress(k);
        sendJudgeSheet(jury);
        qDebug("sending potential pending Wertung..");
        sendJudgement(jury);
    }
}

void ChiefMainWindow::sendJudgement(const TavixAddress &jury)
{
    if (jury.sub < 1 || jury.sub > Juries)
        return;
    // A stored judging is finished, so the station gets the closing record for the sheet before
    // its marks.
    if (slotsStored) {
        NetStarter closing = closingRecord();
        protocol->sendAnzeigeWertung(closing, &jury);
    }
    protocol->sendFullWertung(wertung[jury.sub - 1], &jury);
}

void ChiefMainWindow::StarterResponse(int number, int checksum, const char *text, TavixAddress from)
{
    const QString stationText = text ? QString::fromUtf8(text) : QString();
    qDebug("StarterResponse: %d p=%d '%s'\n", number, checksum, qPrintable(stationText));
    // Only the juries of the own area take part in the transfer.
    if (from.type == AppJury && from.area == ownAddress().area && from.sub >= 1 && from.sub <= juryCount) {
        QString &status = juryStatus[from.sub - 1];
        // Only the right sheet with the right checksum clears the error. Otherwise the station's
        // own text takes precedence; without one, a matching sheet number points to the checksum
        // and any other number to a change that did not happen.
        if (number == starter.ID && checksum == starter.Prufsumme)
            status.clear();
        else if (!stationText.isEmpty())
            status = stationText;
        else if (number == starter.ID)
            status = tr("Die Prüfsumme stimmt nicht");
        else
            status = tr("Der Starter wurde nicht gewechselt");
    } else {
        qDebug("illegal sender of 'fullWertung' ignored!");
        return;
    }
    for (int j = 0; j < juryCount; ++j) {
        if (!juryStatus[j].isEmpty())
            return;
    }
    // With no error left the rest of the 10 seconds is cut to 2 ms. Going through the timer lets
    // checkWbOK() open its questions after this handler has returned. If the time has already run
    // out, a late answer just clears its error and asks nothing.
    if (answerTimer.isActive())
        answerTimer.start(2);
}

// The transfer errors of the juries as lines of a message; empty when every
// jury confirmed the sheet.
static QString transferErrors(const QString *status, int count)
{
    QString lines;
    for (int j = 0; j < count; ++j) {
        if (!status[j].isEmpty())
            lines += QStringLiteral("<b>") + ChiefMainWindow::tr("Jury") + QStringLiteral(" %1:</b> ").arg(j + 1)
                + status[j].toHtmlEscaped() + QStringLiteral("<br>");
    }
    return lines;
}

void ChiefMainWindow::checkWbOK()
{
    const QString errors = transferErrors(juryStatus, juryCount);
    if (!errors.isEmpty()) {
        const QString text = QStringLiteral("<b>") + tr("Der Wertungsgoben wurde nicht richtig übertragen!!")
            + QStringLiteral("</b><br><br>") + errors;
        qDebug().noquote() << text;
        showRichMessage(tr("Übertragungsfehler"), text, PromptRequest::Critical);
        return;
    }
    // A stored judging's sheet sent again (to a station that started anew)
    // opens nothing: its floor was released with it.
    if (slotsStored)
        return;
    // With synchronised areas the dialog decides about the light, through its own signals;
    // otherwise the chief judge is asked here, and No leaves the light red.
    if (syncAreas)
        synchroniseChange();
    else if (askYesNoRich(QString(),
                      tr("Der Wertungsbogen wurde <b>erfolgreich übertragen</b>. Wollen Sie die <b>Fläche jetzt "
                         "freigeben?</b>"),
                      PromptRequest::Question, true))
        AmpelGruen();
    if (licencesAtChief)
        showSportler();
}

void ChiefMainWindow::AmpelGruen()
{
    // While answers are awaited a green light is ignored. The call from checkWbOK() gets through,
    // because a single-shot timer is no longer active when its timeout is delivered.
    if (answerTimer.isActive())
        return;
    const QString errors = transferErrors(juryStatus, juryCount);
    if (!errors.isEmpty()) {
        const QString text = tr("Der Wertungsgoben wurde nicht richtig übertragen!!") + QStringLiteral("<br><br>")
            + errors + QStringLiteral("<br><b>") + tr("Wollen Sie die Fläche jetzt trotzdem freigeben?")
            + QStringLiteral("</b></html>");
        if (!askYesNoRich(tr("Übertragungsfehler"), text, PromptRequest::Critical, false)) {
            // Declining sends red again, so that display, juries and office agree with this
            // window.
            Ampel(true);
            return;
        }
    }
    // The remaining time is rounded up to whole seconds: 4200 ms after the release 10800 ms are
    // left, and 10 + 1 gives 11. The added 1 keeps the notice from showing 0 seconds.
    const qint64 elapsed = MonotonicClock::nowMs() - releaseTime;
    if (elapsed < 15000) {
        showRichMessage(window()->windowTitle(),
                    tr("Das Ergebnis des letzten Starters wird noch für <b>%1 Sekunden</b> angezeigt. <br>Der "
                       "Starterwechsel und die Freigabe werden erst danach aktiv!")
                        .arg((15000 - elapsed) / 1000 + 1),
                    PromptRequest::Information);
    }
    Ampel(false);
}

void ChiefMainWindow::AmpelRot()
{
    Ampel(true);
}

void ChiefMainWindow::Ampel(bool redLight)
{
    ampel = redLight;
    const TavixAddress display = displayAddress();
    // Sub-address 0 stands for the juries of the area together, so one message serves them all.
    const TavixAddress juries = juryAddress(0);
    const TavixAddress office = officeAddress();
    protocol->sendAmpel(redLight, &display);
    protocol->sendAmpel(redLight, &juries);
    protocol->sendAmpel(redLight, &office);
    if (syncAreas) {
        for (int area = 1; area <= 3; ++area) {
            const TavixAddress chief(AppChief, unsigned(area), 0);
            protocol->sendAmpel(redLight, &chief);
        }
    }
    setBackground(nameLabel, QLatin1String(redLight ? red : green));
}

void ChiefMainWindow::synchroniseChange()
{
    // Created at the first use and then kept, so its signals are connected once; connecting at
    // each call would switch the light several times for one click.
    if (!syncDialog) {
        syncDialog = new ObmannSyncDialog(this, protocol);
        connect(syncDialog, &ObmannSyncDialog::AmpelRot, this, &ChiefMainWindow::AmpelRot);
        connect(syncDialog, &ObmannSyncDialog::AmpelGruen, this, &ChiefMainWindow::AmpelGruen);
    }
    syncDialog->exec();
}

int ChiefMainWindow::showSportler()
{
    return showSportler(QString());
}

int ChiefMainWindow::showSportler(QString question)
{
    QList<ExpandedAthlete> athletes;
    if (!sheet->getAthletes(athletes, false) || athletes.isEmpty())
        return QMessageBox::Yes;
    QString text = QStringLiteral("<html><table border=\"1\" cellspacing=\"0\">")
        + QStringLiteral("<tr><td align=\"center\"><b> %1 </b></td><td align=\"center\"><b> %2 </b></td></tr>")
              .arg(baseText(5), baseText(61));
    for (const ExpandedAthlete &athlete : athletes) {
        text += QStringLiteral("<tr><td>&nbsp;") + athlete.displayName().toHtmlEscaped()
            + QStringLiteral("&nbsp;</td><td>&nbsp;") + athlete.birthDateText(true)
            + QStringLiteral("&nbsp;</td></tr>");
    }
    text += QStringLiteral("</table>");
    PromptRequest request;
    request.title = baseText(5);
    request.icon = PromptRequest::NoIcon;
    request.richText = true;
    if (question.isEmpty()) {
        request.kind = PromptRequest::Message;
        request.text = text + QStringLiteral("</html>");
        UserPrompt::ask(request);
        return QMessageBox::Ok;
    }
    request.kind = PromptRequest::YesNo;
    request.text = text + QStringLiteral("<br><br>") + question + QStringLiteral("</html>");
    request.defaultButton = 1;
    return UserPrompt::ask(request).accepted ? QMessageBox::Yes : QMessageBox::No;
}

// ---- marks, totals and comparison -------------------------------------------

void ChiefMainWindow::currentUebung(int uebung, TavixAddress from)
{
    if (!isCountedJury(from) || storedJudging("currentUebung"))
        return;
    const int j = from.sub;
    qint16 &current = curUebung[j - 1];
    qint16 &highest = maxUebung[j - 1];
    if (compareMode == 0 && uebung != current)
        compareJudgements(current);
    // The highest exercise follows the one being left, not the one being entered: when a jury
    // moves from 4 to 5, the value rises to 4. Thus showResult() counts finished exercises. An
    // exercise in progress joins in there through its marks.
    if (highest < current) {
        highest = current;
        showResult(0);
    }
    current = qint16(uebung);
    // While stepping is set the table keeps its place instead of following the juries; changeWb()
    // resets it.
    if (!stepping)
        scrollTo(uebung);
    // Compares all rows once per sheet. The first report of 31 finds highest at 30 at most; the
    // next report raises highest to 31, and the test fails from then on.
    if (compareMode == 1 && current > 30 && current > highest)
        compareJudgements(-1);
}

void ChiefMainWindow::UebungWertung(NetUebungsWertung_t w, TavixAddress from)
{
    // The bytes are read as signed, so 255 becomes -1.
    const int exercise = int(int8_t(w.exercise));
    const int state = int(int8_t(w.state));
    const int count = int(int8_t(w.tacticalCount));
    qDebug("KR=%d (%d) SN=%d State=%d lfd=%d X=%d W=%d S=%d O=%d P=%d T=%d Schw=%d Ausf=%d", int(from.sub), juryCount,
           int(w.Startnummer), state, exercise, w.marks[0], w.marks[1], w.marks[2], w.marks[3], w.marks[4], count,
           w.AbzugSchw, w.AbzugAusf);
    if (!isCountedJury(from) || storedJudging("UebungWertung"))
        return;
    const int j = from.sub;
    Wertung_t &slot = wertung[j - 1];
    // Such a report is not taken over: it belongs to another starter, or the station claims to
    // have no marks although the slot has some. The station is asked for its status instead, and
    // the marks collected here stay.
    if (int(w.Startnummer) != wertung[0].Startnummer || (state == 0 && slot.State != 0)) {
        protocol->sendStatusRequest(&from);
        return;
    }
    Wertung_t::Marks &entry = entryOf(slot, exercise);
    entry.X = w.marks[0];
    entry.W = w.marks[1];
    entry.S = w.marks[2];
    entry.O = w.marks[3];
    entry.P = w.marks[4];

    if (count != 0) {
        for (Wertung_t::Tactical &t : slot.tactical) {
            // Takes the entry of this exercise or the first free one, which has exercise 0.
            // Entries fill from the front: exercise 7 takes the first, exercise 9 the second, and
            // a later report on 7 finds the first again.
            if (t.exercise == uint8_t(exercise) || t.exercise == 0) {
                t.exercise = uint8_t(exercise);
                t.count = uint8_t(count);
                t.points = uint32_t(w.tacticalPoints);
                break;
            }
        }
    } else {
        for (Wertung_t::Tactical &t : slot.tactical) {
            if (t.exercise == uint8_t(exercise)) {
                // The exercise number stays in the entry. Were it set to 0, the entry would count
                // as free, and a later search could stop there before reaching another exercise's
                // own entry.
                t.count = 0;
                t.points = 0;
                break;
            }
        }
    }
    // Both deductions are totals for the whole sheet, so each report replaces them instead of
    // adding to them.
    slot.AbzugSchw = w.AbzugSchw;
    slot.AbzugAusf = w.AbzugAusf;
    slot.State = state;
    updateJudgeTotals(j, exercise);
}

void ChiefMainWindow::fullWertung(Wertung_t w, TavixAddress from)
{
    if (!isCountedJury(from))
        return;
    qDebug("fullWertung(%d)  starter=%d", w.Startnummer, wertung[0].Startnummer);
    const int j = from.sub;
    Wertung_t &slot = wertung[j - 1];
    if (w.Startnummer == starter.startNumber) {
        // The right sheet without marks, while marks exist here: the station has lost them and
        // gets them back. This comes before the test for a stored judging, so a restarted station
        // is also served after the storing.
        if (w.State == 0 && slot.State != 0) {
            sendJudgement(from);
            return;
        }
        // A stored judgement changes only through the correction question
        // (choosing the starter again), never by what a station reports.
        if (storedJudging("fullWertung"))
            return;
        // Copied field by field, so the slot keeps its own names, jury number and competition
        // whatever the station sent for them.
        slot.State = w.State;
        slot.AbzugSchw = w.AbzugSchw;
        slot.AbzugAusf = w.AbzugAusf;
        std::memcpy(slot.tactical, w.tactical, sizeof(slot.tactical));
        std::memcpy(slot.exercises, w.exercises, sizeof(slot.exercises));
        slot.beforeStart = w.beforeStart;
        slot.afterEnd = w.afterEnd;
        updateJudgeTotals(j, -1);
        return;
    }
    // Marks for another starter are thrown away. A station without marks merely holds the wrong
    // sheet, so it gets the current one, followed by any marks already collected for it.
    if (w.State != 0) {
        qWarning(">>>>>>>>>>>> Wertung fuer falschen Starter !! <<<<<<<<<<<<<<<<<");
        return;
    }
    sendJudgeSheet(from);
    if (slot.State != 0) {
        qDebug("Sending Wertung ! <<<<<<<<<<<<<<<<<");
        sendJudgement(from);
    }
}

bool ChiefMainWindow::storedJudging(const char *what) const
{
    if (!slotsStored)
        return false;
    qDebug("ChiefMainWindow::%s: the judging of sheet %d is stored, the jury's report is ignored", what,
           starter.ID);
    return true;
}

void ChiefMainWindow::updateJudgeTotals(int jury, int row)
{
    if (jury < 1 || jury > juryCount)
        return;
    Wertung_t &slot = wertung[jury - 1];
    table->updateWertung(&slot, row);
    // An exercise still being judged would show false differences, so single rows are compared
    // here only once this jury has left exercise 30. A full refresh compares in any case; before
    // that, currentUebung() takes care of it.
    if (row == -1 || maxUebung[jury - 1] > 29)
        compareJudgements(row);
    int x = 0, w = 0, s = 0, o = 0;
    // Includes the entries before the start and after the end. P is left out, because it has no
    // total label.
    for (int r = 0; r < WertungTable::Rows; ++r) {
        const Wertung_t::Marks &m = entryOf(slot, r);
        x += m.X;
        w += m.W;
        s += m.S;
        o += m.O;
    }
    const int i = jury - 1;
    xLabels[i]->setText(QString::number(x));
    wLabels[i]->setText(QString::number(w));
    sLabels[i]->setText(QString::number(s));
    oLabels[i]->setText(QString::number(o));
    difficultyLabels[i]->setText(slot.AbzugSchw ? QString::fromUtf8(formatPoints(slot.AbzugSchw)) : QString());
    const int tactical = tacticalSum(slot);
    // A sum of 0 leaves the label empty, as for the difficulty deduction.
    tacticalLabels[i]->setText(tactical ? QString::fromUtf8(formatPoints(tactical)) : QString());
    showResult(jury);
}

void ChiefMainWindow::compareJudgements(int row)
{
    if (compareMode == 2)
        return;
    // The number of juries is limited to the size of the arrays below. With one jury each
    // comparison ends in agreement.
    const int n = qBound(1, juryCount, int(Juries));
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? WertungTable::Rows - 1 : row;
    for (int r = first; r <= last && r < WertungTable::Rows; ++r) {
        int o[Juries], p[Juries], t[Juries];
        for (int j = 0; j < n; ++j) {
            const Wertung_t::Marks &m = entryOf(wertung[j], r);
            o[j] = m.O;
            p[j] = m.P;
            t[j] = tacticalCount(wertung[j], r);
        }
        table->setMarkColour(r, 8, compareCounts(o, n));
        // P and the tactical count are compared for the exercises 1 to 30; the entries before the
        // start and after the end are compared in O alone.
        if (r >= 1 && r <= Wertung_t::ExerciseCount) {
            table->setMarkColour(r, 4, comparePercent(p, n));
            table->setMarkColour(r, 3, compareCounts(t, n));
        }
    }
}

int ChiefMainWindow::juryResult(int jury) const
{
    const Wertung_t &slot = wertung[jury - 1];
    // The tactical sum carries its own sign, while both deductions are positive and subtracted:
    // 12000 declared, -500 tactical, 300 and 200 deducted gives 11000.
    return int(starter.aufgestellt) + tacticalSum(slot) - slot.AbzugSchw - slot.AbzugAusf;
}

void ChiefMainWindow::showResult(int jury)
{
    // Jury 0 refreshes just the common part below. Otherwise the jury's label is coloured by its
    // slot: yellow above State 3, white from 1 to 3, no colour for an untouched slot.
    if (jury >= 1 && jury <= juryCount) {
        QLabel *label = juryResultLabels[jury - 1];
        label->setText(QString::fromUtf8(formatPoints(juryResult(jury))));
        const int state = wertung[jury - 1].State;
        if (state > 3)
            setBackground(label, QStringLiteral("yellow"));
        else if (state >= 1)
            setBackground(label, QStringLiteral("white"));
        else
            clearBackground(label);
    }

    int total = 0;
    int ridden = 0;
    for (int i = 1; i <= juryCount; ++i) {
        const Wertung_t &slot = wertung[i - 1];
        total += juryResult(i);
        int points = 0;
        const int reached = maxUebung[i - 1];
        if (reached >= 0) {
            const int upTo = std::min(reached, int(Wertung_t::ExerciseCount));
            // The points come from the cells of column 2, since that is where the table shows
            // them. If exercise 4 is the highest finished one and 5 already has marks, the
            // exercises 1 to 5 count.
            for (int k = 1; k <= upTo; ++k) {
                if (const QTableWidgetItem *cell = table->item(k, 2))
                    points += parsePoints(cell->text());
            }
            const int next = upTo + 1;
            if (next <= Wertung_t::ExerciseCount && hasMarks(slot.exercises[next - 1])) {
                if (const QTableWidgetItem *cell = table->item(next, 2))
                    points += parsePoints(cell->text());
            }
        }
        ridden += points + tacticalSum(slot) - slot.AbzugSchw - slot.AbzugAusf;
    }
    // Adding 1 before the division rounds to the nearest value: 10 and 11 give 22 / 2 = 11, and a
    // sum of 32 from three juries gives 33 / 3 = 11, while 31 gives 10.
    if (juryCount > 1) {
        ++total;
        ++ridden;
    }
    total /= juryCount;
    ridden /= juryCount;

    totalLabel->setText(QString::fromUtf8(formatPoints(total)));
    riddenLabel->setText(QString::fromUtf8(formatPoints(ridden)));
    const int declared = int(starter.aufgestellt);
    // Shown when a qualification value exists, lies below the declared points and the total is
    // within 499 of it on either side: with 10000, a total of 10499 shows the label and 10500 does
    // not.
    qualiLabel->setVisible(quali > 0 && quali < declared && total - quali >= -499 && total - quali <= 499);
    if (released)
        setBackground(totalLabel, QStringLiteral("yellow"));
    else
        clearBackground(totalLabel);

    NetStarter record;
    std::memset(static_cast<void *>(&record), 0, sizeof(record));
    record.startNumber = uint16_t(starter.startNumber);
    copyToBuffer(record.name, utf8(starter.WbName, sizeof(starter.WbName)), int(sizeof(record.name)));
    record.points = std::max(total, 0);
    if (released) {
        record.earned = std::max(total, 0);
        record.state = uint8_t(wertung[0].State & 0xff);
    } else {
        record.state = 1;
        // As long as the first jury has not moved and nothing was deducted, the declared total is
        // reported as earned; after that it is the sum of what was ridden. Negative results are
        // sent as 0.
        record.earned = maxUebung[0] == 0 && curUebung[0] == 0 && total == declared ? std::max(total, 0)
                                                                                     : std::max(ridden, 0);
    }
    uint8_t progress = 0;
    for (int i = 0; i < juryCount; ++i)
        progress = uint8_t(progress + uint8_t(maxUebung[i] & 0xff));
    // The average of the highest exercises: 30, 29 and 28 give 87 / 3 = 29. Three juries at 31 add
    // up to 93, which still fits into the byte.
    record.progress = uint8_t(progress / juryCount);

    // Freezing stops just the sending. The labels above are already updated, so this window goes
    // on showing the current result, and Freeze(false) sends it by calling showResult(0).
    if (freezeButton->isChecked())
        return;
    const TavixAddress display = displayAddress();
    const TavixAddress office = officeAddress();
    protocol->sendAnzeigeWertung(record, &display);
    protocol->sendAnzeigeWertung(record, &office);
}

void ChiefMainWindow::Freeze(bool on)
{
    if (on) {
        freezeButton->setIconSize(QSize(32, 32));
        return;
    }
    // An invalid size brings back the default icon size of the style.
    freezeButton->setIconSize(QSize());
    showResult(0);
}

void ChiefMainWindow::QualiListReceived(QualiList &list)
{
    bool same = list.entries.size() == qualiList.entries.size();
    for (int i = 0; same && i < list.entries.size(); ++i) {
        same = list.entries[i].categoryKey == qualiList.entries[i].categoryKey
            && list.entries[i].points == qualiList.entries[i].points;
    }
    if (!same)
        qualiList = list;
    // Called even for an unchanged list, since the value belongs to the loaded starter and the
    // label text is built from both.
    updateQuali();
}

void ChiefMainWindow::updateQuali()
{
    quali = qualiValue(starter.Diszi, starter.m_w, starter.AK);
    qualiLabel->setText(QStringLiteral("quali=%1").arg(QString::fromUtf8(formatPoints(quali))));
}

int ChiefMainWindow::qualiValue(int discipline, int gender, int ageClass) const
{
    const int key = ::categoryKey(discipline, gender, ageClass);
    for (const QualiList::Entry &entry : qualiList.entries) {
        if (entry.categoryKey == key)
            return entry.points;
    }
    // 0 means that the category has no qualification value; showResult() then keeps the label
    // hidden.
    return 0;
}
