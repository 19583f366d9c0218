/*
 * Edits a copy of a score sheet in a dialog and writes it to the registration database on save.
 * Three copies are in play: stored is the last saved state, edited takes the user's input, and
 * ownSheet computes from edited and backs the exercise table. Widget signals change edited, then
 * updateAll or updateAgeClassesAndGender refreshes the dependent fields. Exercise edits run the
 * other way, from ownSheet into edited through slotFiguresChanged, so ownSheet must receive edited
 * before the exercise table is refreshed. The opening sheet gets stored back when the editor is
 * destroyed.
 */
#include "acsheetedit.h"

#include "acathleteselectiontable.h"
#include "acfigureselectiontable.h"
#include "acteamselector.h"
#include "basetext.h"
#include "builtinicons.h"
#include "conversions.h"
#include "meldelistedb.h"
#include "quondbselector.h"
#include "quondbstring.h"
#include "quonprops.h"
#include "quontoucharea.h"
#include "reglementdb.h"
#include "reglementviewer.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The largest best performance the 16-bit field holds, in hundredths.
constexpr int maxBest = 65535;

QString pointsString(int hundredths)
{
    return QString::fromLatin1(formatPoints(hundredths));
}

} // namespace

ACSheetEdit::ACSheetEdit(ACCompetitorSheet *sheet)
    : QuonDialog(nullptr, sheet ? sheet->registrationDb : nullptr, sheet ? sheet->ruleBook : nullptr)
    , ownSheet(sheet ? sheet->registrationDb : nullptr, sheet ? sheet->ruleBook : nullptr, Competition())
    , openingSheet(sheet)
    , registrationDb(sheet ? sheet->registrationDb : nullptr)
    , ruleBook(sheet ? sheet->ruleBook : nullptr)
{
    if (sheet)
        stored = sheet->competitor;
    setupWindow();
}

ACSheetEdit::~ACSheetEdit()
{
    // Hands back the last saved state, not edited, so unsaved input never reaches the opening
    // sheet.
    if (openingSheet)
        openingSheet->setCompetitor(stored);
}

bool ACSheetEdit::editModal(ACCompetitorSheet *sheet, const QString &title)
{
    // The editor writes to this variable through a pointer when it saves, so it has to outlive the
    // editor; both ways of deletion below happen before the return.
    bool storedSheet = false;
    auto *editor = new ACSheetEdit(sheet);
    editor->reportStoreTo(&storedSheet);
    editor->setWindowTitle(title);
    // Turns null when exec() has already deleted the editor, which makes the delete below do
    // nothing in that case.
    QPointer<ACSheetEdit> guard(editor);
    editor->exec();
    // exec() deletes an editor that closed itself; one rejected otherwise
    // goes here, so the sheet always holds the stored state on return.
    delete guard.data();
    return storedSheet;
}

int ACSheetEdit::getId()
{
    return stored.ID;
}

bool ACSheetEdit::isChanged()
{
    // Set when the record was removed and the user gave up the values; the editor then counts as
    // unchanged.
    if (discarding)
        return false;
    // A sheet without an ID has never been stored and counts as changed even if nothing was typed.
    return stored.ID == 0 || edited != stored;
}

QValidator *ACSheetEdit::bestValidator()
{
    // One validator for every editor, living as long as the application.
    static QPointer<QValidator> shared;
    // The validator belongs to the application and is deleted with it; the QPointer then turns
    // null, so a later application object would get a new one instead of a dangling pointer.
    if (!shared)
        shared = new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{,3}[,|.][0-9]{,2}")), qApp);
    return shared;
}

// ---------------------------------------------------------------------------
// The window

void ACSheetEdit::setupWindow()
{
    // Comes before any widget is built, since the tables and selectors below take their first
    // values from edited and ownSheet.
    edited = stored;
    ownSheet.setCompetitor(edited);
    setWindowTitle(tr("Wertungsbogen"));

    touchArea = new QuonTouchArea(this);
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setAlignment(Qt::AlignTop);

    auto *firstRow = new QHBoxLayout;
    firstRow->setContentsMargins(0, 0, 0, 0);
    auto *athleteColumn = new QVBoxLayout;
    athleteTable = new ACAthleteSelectionTable(registrationDb, 6, content);
    athleteTable->setFontRowHeight(true);
    athleteTable->setActiveRows(athletesPerDiscipline(edited.getDisci()));
    connect(athleteTable, &ComboBoxDelegateTable::valuesChanged, this, &ACSheetEdit::slotAhleteSelected);
    athleteColumn->addWidget(athleteTable);
    athleteColumn->addStretch(10);
    firstRow->addLayout(athleteColumn);
    firstRow->addSpacing(20);
    firstRow->addStretch(10);
    firstRow->addWidget(createHeader());
    contentLayout->addLayout(firstRow);

    contentLayout->addSpacing(10);
    // Built after the header, because the rule viewer takes the discipline selector created there.
    contentLayout->addWidget(createExerciseArea(), 10);
    createButtons(contentLayout, PrintButton | PreviewButton | TestButton | UndoButton | SaveButton);

    // Fills all fields, so it has to wait until every widget exists. The size limits below then
    // measure filled tables.
    updateAll();
    touchArea->setWidget(content);
    adjustSize();

    figureTable->setMinimumWidth(athleteTable->sizeHint().width());
    figureTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    figureTable->setMaximumHeight(figureTable->sizeHint().height());

    QSize size = touchArea->sizeHint();
    // Leaves 100 pixels of the available screen height free; a taller sheet is left to the touch
    // area around the content.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        size.setHeight(qMin(size.height(), screen->availableGeometry().height() - 100));
    resize(size);

    // Connected last, so a change from the database finds a complete window.
    if (registrationDb) {
        connect(registrationDb, &MeldeListeDB::signalStarterChanged, this, &ACSheetEdit::slotSheetChanged);
        connect(registrationDb, &MeldeListeDB::signalStarterRemoved, this, &ACSheetEdit::slotSheetRemoved);
        connect(registrationDb, &MeldeListeDB::signalTeamChanged, this, &ACSheetEdit::slotTeamChanged);
    }
}

QWidget *ACSheetEdit::createHeader()
{
    auto *header = new QWidget;
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    auto label = [&](const QString &text, int row, int column) {
        grid->addWidget(new QLabel(text, header), row, column, Qt::AlignRight);
    };

    label(baseText(6), 0, 1);
    pbBestEdit = new QLineEdit(header);
    pbBestEdit->setMaxLength(6);
    pbBestEdit->setValidator(bestValidator());
    pbBestEdit->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    pbBestEdit->setMaximumWidth(pbBestEdit->fontMetrics().horizontalAdvance(QStringLiteral("888,88")) + 12);
    grid->addWidget(pbBestEdit, 0, 2, Qt::AlignLeft);
    // textEdited reports typing only, so setText from updateAll or slotPbBest does not come back
    // here.
    connect(pbBestEdit, &QLineEdit::textEdited, this, &ACSheetEdit::slotPbBest);

    label(baseText(8) + QLatin1Char(' '), 0, 3);
    pbDateEdit = new QDateEdit(header);
    pbDateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    pbDateEdit->setCalendarPopup(true);
    pbDateEdit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    pbDateEdit->setMinimumWidth(pbDateEdit->sizeHint().width() + 20);
    grid->addWidget(pbDateEdit, 0, 4, 1, 2);
    connect(pbDateEdit, &QDateEdit::dateChanged, this, &ACSheetEdit::slotPbDate);

    label(baseText(9), 1, 1);
    pbPlaceEdit = new QLineEdit(header);
    pbPlaceEdit->setInputMethodHints(Qt::ImhNoPredictiveText);
    pbPlaceEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    grid->addWidget(pbPlaceEdit, 1, 2, 1, 4);
    connect(pbPlaceEdit, &QLineEdit::textEdited, this, &ACSheetEdit::slotPbPlace);

    label(baseText(11), 2, 1);
    clubLabel = new QLabel(header);
    clubLabel->setTextFormat(Qt::PlainText);
    clubLabel->setWordWrap(true);
    grid->addWidget(clubLabel, 2, 2, 1, 3);
    sgBox = new QCheckBox(QStringLiteral("SG"), header);
    sgBox->setToolTip(tr("Startgemeinschaft.") + QLatin1Char('\n') +
                      tr(" Dies erlaubt, Mannschaften mit Sportlern verschiedener Vereine."));
    grid->addWidget(sgBox, 2, 5, Qt::AlignRight);
    // clicked is sent for the user's clicks and not for setChecked, so setting the box in
    // updateAgeClassesAndGender does not call it again.
    connect(sgBox, &QCheckBox::clicked, this, &ACSheetEdit::updateAgeClassesAndGender);

    label(baseText(15), 3, 1);
    if (ruleBook) {
        disziEntries = DisziplinArtSelector::entriesOf(ruleBook->getDisziplinen());
        disziSelector = new DisziplinArtSelector(header, disziEntries, edited.getDisci(), true);
        disziSelector->layout()->setSpacing(0);
        disziSelector->layout()->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(disziSelector, 3, 2);
        connect(disziSelector, &DisziplinArtSelector::signalDisziChanged, this, &ACSheetEdit::slotDisziChanged);

        ageSelector = new QuonDBSelector(header, 0, -1);
        grid->addWidget(ageSelector, 3, 3, 1, 3);
        connect(ageSelector, &QuonDBSelector::entrySelected, this, &ACSheetEdit::slotAgeSelected);
    }

    label(tr("Team:"), 4, 1);
    teamSelector = new ACTeamSelector(header, registrationDb, edited.getDisci(), false);
    {
        // Selecting the present team must not run slotTeamSelected, which would reload the team
        // from the database over the values of the sheet.
        const QSignalBlocker blocker(teamSelector);
        teamSelector->setCurrentId(edited.team.ID);
    }
    teamSelector->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    grid->addWidget(teamSelector, 4, 2, 1, 4);
    connect(teamSelector, &QuonDBSelector::entrySelected, this, &ACSheetEdit::slotTeamSelected);

    label(baseText(44), 5, 1);
    nameEdit = new QLineEdit(header);
    nameEdit->setInputMethodHints(Qt::ImhNoPredictiveText);
    nameEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    grid->addWidget(nameEdit, 5, 2, 1, 4);
    // Unlike the other text fields this one uses textChanged, so a name set by proposeName reaches
    // slotName too.
    connect(nameEdit, &QLineEdit::textChanged, this, &ACSheetEdit::slotName);
    return header;
}

QWidget *ACSheetEdit::createExerciseArea()
{
    splitter = new QSplitter(Qt::Horizontal);
    splitter->setContentsMargins(0, 0, 0, 0);
    splitter->setHandleWidth(10);
    splitter->setStyleSheet(QStringLiteral(
        "QSplitter::handle:horizontal { background: solid #ccc;  border: 1px solid #777;  margin-bottom: 170px;  "
        "margin-top:    150px;  border-radius: 4px; } "));

    auto *left = new QWidget(splitter);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    // The table works directly on ownSheet; slotFiguresChanged carries its changes over to edited.
    figureTable = new ACFigureSelectionTable(&ownSheet, left);
    connect(figureTable, &ComboBoxDelegateTable::valuesChanged, this, &ACSheetEdit::slotFiguresChanged);
    leftColumn->addWidget(figureTable, 10);
    auto *sums = new QHBoxLayout;
    sums->addWidget(new QLabel(baseText(45), left));
    checksumLabel = new QLabel(left);
    sums->addWidget(checksumLabel);
    sums->addStretch();
    sums->addWidget(new QLabel(baseText(43), left));
    // A sample text that gives the label its width; slotFiguresChanged replaces it with the real
    // sum.
    pointsLabel = new QLabel(QStringLiteral(" 204,40 "), left);
    sums->addWidget(pointsLabel);
    leftColumn->addLayout(sums);
    splitter->addWidget(left);
    splitter->setStretchFactor(0, 2);

    auto *right = new QWidget(splitter);
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setSpacing(20);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    auto *insertButton = new QPushButton(iconById(31), QString(), right);
    insertButton->setToolTip(tr("Fügt eine Leerzeile über der aktuellen Übung ein und verschiebt alle Übungen nach "
                                "unten.<br>Das gleiche erfolgt mit der <b>Taste &lt;Einfg&gt;</b>"));
    connect(insertButton, &QPushButton::pressed, figureTable, &ACFigureSelectionTable::insertRow);
    buttonColumn->addWidget(insertButton);
    buttonColumn->addSpacing(20);
    auto *deleteButton = new QPushButton(iconById(32), QString(), right);
    deleteButton->setToolTip(tr("Löscht die aktuelle Übung und verschiebt alle Übungen nach oben.<br>Das gleiche "
                                "erfolgt mit der <b>Taste &lt;Entf&gt;</b>"));
    connect(deleteButton, &QPushButton::pressed, figureTable, &ACFigureSelectionTable::delRow);
    buttonColumn->addWidget(deleteButton);
    buttonColumn->addStretch();
    rightRow->addLayout(buttonColumn);

    auto *ruleColumn = new QVBoxLayout;
    ruleColumn->addSpacing(10);
    ruleColumn->addWidget(new QLabel(QStringLiteral("<b>") + baseText(80) + QStringLiteral(":</b>"), right));
    // Receives a null selector when there is no rule book, as createHeader then builds none.
    ruleViewer = new ReglementViewer(right, &ownSheet, disziSelector);
    ruleColumn->addWidget(ruleViewer);
    ruleColumn->addSpacing(10);
    auto *helpButton = new QPushButton(iconById(28), baseText(76), right);
    connect(helpButton, &QPushButton::clicked, this, &QuonDialog::help);
    ruleColumn->addWidget(helpButton, 0, Qt::AlignCenter);
    rightRow->addLayout(ruleColumn);
    splitter->addWidget(right);
    return splitter;
}

// ---------------------------------------------------------------------------
// Showing and editing the fields

void ACSheetEdit::updateAll()
{
    ownSheet.setCompetitor(edited);
    CompetitorPrintTexts texts;
    ownSheet.fillPrintHeader(texts);
    {
        // Filling a field is not an edit. Without the blockers setDate and setText would run slots
        // that write back into edited while it is being shown.
        const QSignalBlocker best(pbBestEdit);
        const QSignalBlocker place(pbPlaceEdit);
        const QSignalBlocker date(pbDateEdit);
        const QSignalBlocker name(nameEdit);
        // Zero means that no best performance is known and leaves the field empty.
        pbBestEdit->setText(edited.team.Best == 0 ? QString() : pointsString(edited.team.Best));
        pbPlaceEdit->setText(edited.team.BestOrt);
        pbDateEdit->setDate(edited.team.BestDatum);
        nameEdit->setText(edited.WbName);
    }
    {
        const QSignalBlocker blocker(teamSelector);
        teamSelector->setCurrentId(edited.team.ID);
    }
    // The choice must hold the shown athletes, or their rows would lose them.
    athleteTable->setSingleTeam(edited.team.ID);
    athleteTable->setRowIds(edited.team.athletes);
    // Brings the selectors in line. For a nonzero discipline already held it returns at once,
    // which ends the mutual calls between the two methods.
    slotDisziChanged(edited.getDisci());
    // Repeated because the steps above can change edited. The refill below emits valuesChanged,
    // and slotFiguresChanged then copies the figures of ownSheet into edited; an outdated ownSheet
    // would overwrite newer exercises.
    ownSheet.setCompetitor(edited);
    figureTable->readFromDB();
    figureTable->updateAll();
}

void ACSheetEdit::undoAll()
{
    edited = stored;
    updateAll();
}

void ACSheetEdit::slotPbBest(QString text)
{
    const int best = parsePoints(text);
    // The validator lets three digits pass, so 700,00 can be typed. Its 70000 hundredths would
    // wrap to 4464 in the 16-bit field.
    if (best > maxBest) {
        // The field holds hundredths up to 655,35: the edit shows the value kept.
        pbBestEdit->setText(edited.team.Best == 0 ? QString() : pointsString(edited.team.Best));
        return;
    }
    edited.team.Best = quint16(best);
}

void ACSheetEdit::slotPbDate(QDate date)
{
    edited.team.BestDatum = date;
}

void ACSheetEdit::slotPbPlace(QString text)
{
    edited.setPbOrt(text);
}

void ACSheetEdit::slotName(QString text)
{
    edited.setName(text);
}

void ACSheetEdit::proposeName(const QString &name)
{
    nameEdit->setText(name);
    // An unchanged text sends no textChanged.
    edited.setName(nameEdit->text());
}

void ACSheetEdit::slotAhleteSelected()
{
    QList<int> ids;
    athleteTable->rowIds(ids);
    // Negative row ids become 0, the value for an empty athlete place.
    for (int i = 0; i < ids.size(); ++i)
        edited.setAthlete(i, qMax(0, ids.at(i)));
    updateAgeClassesAndGender();
}

void ACSheetEdit::updateAgeClassesAndGender()
{
    ownSheet.setCompetitor(edited);
    int gender = ownSheet.team.getGeschlecht(ACTeam::Regular);
    // The sheet has no separate value 3 here; it is entered as 1.
    if (gender == 3)
        gender = 1;
    // The gender follows the regular athletes, with one exception: on form type 2 a computed 2
    // does not replace a gender already set. A sheet with 1 stays at 1, while one with 0 becomes
    // 2.
    if (edited.getGender() != gender && !(edited.getGender() != 0 && gender == 2 && ownSheet.formType() == 2)) {
        edited.setGender(gender);
        ownSheet.setCompetitor(edited);
    }

    if (ageSelector) {
        QList<QuonDBString> entries;
        ownSheet.getAltersklassen(entries);
        const QSignalBlocker blocker(ageSelector);
        ageSelector->setList(entries);
        // One id carries both values, gender in the upper part and age class in the low byte:
        // gender 2 with class 3 is 515. slotAgeSelected takes it apart again.
        ageSelector->setCurrentId(edited.getGender() * 256 + edited.getAgeClass());
    }

    const bool severalClubs = ownSheet.team.isStartgemeinschaft();
    {
        const QSignalBlocker blocker(sgBox);
        // With a registered team, or athletes of several clubs, the box only displays the fact.
        // Otherwise the discipline decides whether the user may tick it, and an existing tick is
        // kept while it may.
        if (edited.team.ID != 0 || severalClubs) {
            sgBox->setEnabled(false);
            sgBox->setChecked(severalClubs);
        } else if (QuonProps::getStartgemeinschaft(edited.getDisci())) {
            sgBox->setEnabled(true);
        } else {
            sgBox->setEnabled(false);
            sgBox->setChecked(false);
        }
    }

    if (edited.team.ID != 0) {
        athleteTable->setSingleTeam(edited.team.ID);
    } else {
        bool anyAthlete = false;
        for (int id : qAsConst(edited.team.athletes))
            anyAthlete = anyAthlete || id > 0;
        // Goes first, since it also resets the club filter. The list is then narrowed to the first
        // club of the chosen athletes, unless the box allows several clubs; with no athlete chosen
        // all clubs stay on offer.
        athleteTable->setSingleTeam(0);
        if (anyAthlete && !sgBox->isChecked())
            athleteTable->setSingleClub(ownSheet.team.getVereinIds(ACTeam::All).value(0));
    }

    if (edited.WbName.isEmpty()) {
        // validate works on a copy, so whatever it changes or flags stays out of the edited team.
        ACTeamData check(edited.team);
        check.validate();
        // A name is proposed only while the field is empty and the athletes pass the check; the
        // team's own name goes before the starter name.
        if (!(check.flags & TeamDataBase::FlagAthletes)) {
            const QString name =
                edited.team.Name.isEmpty() ? ownSheet.getStarterName(edited, false) : edited.team.Name;
            proposeName(name);
        }
    }

    CompetitorPrintTexts texts;
    ownSheet.setCompetitor(edited);
    ownSheet.fillPrintHeader(texts);
    clubLabel->setText(texts.club);

    // The header is built before the exercise table, so its signals can lead here while there is
    // none.
    if (figureTable) {
        ownSheet.setCompetitor(edited);
        figureTable->updateAll();
    }
}

void ACSheetEdit::slotAgeSelected(const QuonDBString *entry)
{
    if (entry) {
        edited.setAgeClass(entry->id & 0xff);
        // 515 gives class 3 and gender 2. An entry with nothing above the low byte leaves the
        // gender as it is.
        if ((entry->id >> 8) != 0)
            edited.setGender(entry->id >> 8);
    } else {
        edited.setAgeClass(0);
    }
    if (figureTable) {
        ownSheet.setCompetitor(edited);
        figureTable->updateAll();
    }
}

void ACSheetEdit::slotTeamSelected(const QuonDBString *entry)
{
    const int id = entry ? entry->id : 0;
    // Compared before the id is overwritten; choosing the same team again reloads it but asks
    // nothing about the name.
    const bool otherTeam = id != edited.team.ID;
    edited.team.ID = id;
    athleteTable->setSingleTeam(id);
    // Leaving a team keeps the athletes and other team values in edited; only the choices and
    // dependent fields are worked out anew.
    if (id == 0) {
        updateAgeClassesAndGender();
        return;
    }
    if (registrationDb)
        registrationDb->getTeam(edited.team, id);
    const QString shown = nameEdit->text();
    const QString teamName = edited.team.Name;
    if (otherTeam && !shown.isEmpty() && shown != teamName) {
        // Both names come from imports: shown literally inside the markup.
        if (askYesNoRich(QString(),
                     tr("Wollen Sie den Name des Wertungsbogens an den Teamnamen anpassen?") + QStringLiteral("<p>") +
                         shown.toHtmlEscaped() + QStringLiteral("<b> --> ") + teamName.toHtmlEscaped() +
                         QStringLiteral("</b>"),
                     PromptRequest::Question, true))
            proposeName(teamName);
    }
    // Set after setSingleTeam has loaded the team's athletes into the choice, so that the rows can
    // find them.
    athleteTable->setRowIds(edited.team.athletes);
}

void ACSheetEdit::slotDisziChanged(DISZIPLINART discipline)
{
    if (discipline == 0)
        discipline = 1;
    if (discipline == edited.getDisci())
        return;
    // Without force the change is refused while exercises would be lost. The user then has to
    // agree to their deletion.
    if (!edited.setDisci(discipline, false)) {
        const QStringList buttons{QCoreApplication::translate("QPlatformTheme", "OK"),
                                  QCoreApplication::translate("QPlatformTheme", "Cancel")};
        // Only index 0 deletes the exercises; Cancel, the default, and a closed box (-1) both keep
        // the discipline.
        if (askButtons(windowTitle(), tr("Vor dem Wechsel der Disziplin müssen alle Übungen gelöscht werden!"),
                       PromptRequest::Critical, buttons, 1) == 0)
            edited.setDisci(discipline, true);
    }
    athleteTable->setActiveRows(qMin(edited.team.maxAthletes(), athleteTable->rowCount()));
    // Shows the discipline really held, so after a Cancel the selector returns to the old one.
    if (disziSelector)
        disziSelector->setDisziplinArt(edited.getDisci());
    {
        const QSignalBlocker blocker(teamSelector);
        teamSelector->setDiszi(edited.getDisci());
    }
    // An empty name lets updateAgeClassesAndGender propose a new one.
    edited.setName(QString());
    updateAll();
}

void ACSheetEdit::slotFiguresChanged()
{
    // Runs after each refill or edit of the exercise table and reads ownSheet, which already holds
    // the new exercises. The checksum is shown as eight hex digits with leading zeros.
    checksumLabel->setText(QString::asprintf("%08X", ownSheet.competitor.figures.checksum()));
    const int declared = ownSheet.getAufgestellt();
    edited.setGiven(declared);
    pointsLabel->setText(pointsString(declared));
    edited.figures = ownSheet.competitor.figures;
    // The team follows the discipline of the exercise list; a list without one (0) leaves the
    // team's value alone.
    if (edited.figures.disci != 0)
        edited.team.Diszi = edited.figures.disci;
}

// ---------------------------------------------------------------------------
// Checking and storing

bool ACSheetEdit::save()
{
    // The check runs on ownSheet, so it needs the latest input first.
    ownSheet.setCompetitor(edited);
    if (!ownSheet.checkSheet(false)) {
        showMessage(windowTitle(),
                    tr("Die Daten konnten nicht gespeichert werden, weil der Wertungsbogen Fehler enthält!"),
                    PromptRequest::Critical);
        // Shows the report by section, so the user learns which part of the sheet was refused.
        test();
        return false;
    }
    // The club id is taken from the checked sheet, so that it is stored with the rest.
    edited.clubID = ownSheet.competitor.clubID;

    // These two questions concern sheets that already have a start number; others are stored
    // without them.
    if (edited.startNumber > 0) {
        // Only a rise over a known earlier sum asks: 9800 to 10050 does, while a drop or a stored
        // 0 does not. No, the default, leaves the sheet unsaved.
        if (stored.given > 0 && stored.given < edited.given) {
            const QString text =
                tr("Die aufgestellten Punkte wurden von <b>%1</b> auf <b>%2 erhöht!</b><br><br>Für <b>Welt- und "
                   "Europameisterschaften</b> ist dies nicht zulässig!<br>In einigen Ländern (z.B. Deutschland) ist "
                   "dies lt. <b>nationaler Regelungen</b> für Meisterschaften ebenfalls nicht zulässig!<br><br>Wollen "
                   "Sie den Wertungsbogen ändern?<br>")
                    .arg(pointsString(stored.given), pointsString(edited.given));
            if (!askYesNoRich(windowTitle(), text, PromptRequest::Critical, false))
                return false;
        }
        // The sheet name is held SQL-safe, so the starter name is compared in that form.
        const QString starter = ownSheet.getStarterName(edited, false);
        if (!edited.WbName.contains(sqlSafe(starter))) {
            const QString what = edited.getDisci() < 3 ? tr("den/die Sportlernamen") : tr("den Vereinsnamen");
            if (askYesNoRich(windowTitle(),
                         tr("Der Name des Wertungsbogens sollte <b>%1</b> enthalten<br><br>Wollen Sie den Namen des "
                            "Wertungsbogen anpassen?")
                             .arg(what),
                         PromptRequest::Critical, true)) {
                // Fills in the starter's name but does not store, so the user can look at it and
                // save again. Answering No goes on with the present name.
                proposeName(starter);
                return false;
            }
        }
    }

    // Offers to keep the old record beside the renamed one. Yes sets the ID to 0, which leads to
    // an insert below; No updates the same record under its new name.
    if (edited.ID != 0 && !stored.WbName.isEmpty() && edited.WbName != stored.WbName) {
        if (askYesNoRich(windowTitle(),
                     tr("Sie haben den Namen des Wertungsbogens '%1' geändert.<br><br>Wollen Sie die Änderungen "
                        "<b>als neuen Bogen speichern?</b>")
                         .arg(stored.WbName.toHtmlEscaped()),
                     PromptRequest::Question, true))
            edited.ID = 0;
    }

    bool done = false;
    if (registrationDb) {
        if (edited.ID < 1)
            done = registrationDb->insertStarter(edited) > 0;
        else
            done = registrationDb->updateStarter(edited);
    }
    // Also reached without a database, as nothing was stored then; the box has no text in that
    // case.
    if (!done) {
        showMessage(windowTitle(), registrationDb ? registrationDb->lastError() : QString(),
                    PromptRequest::Critical);
        return false;
    }
    // From here on undoAll and the destructor return to this state, so it is set only after the
    // database has accepted the sheet.
    stored = edited;
    storedOnce = true;
    // Tells the caller of editModal that at least one save succeeded, even if the editor is later
    // closed with other changes.
    if (storeFlag)
        *storeFlag = true;
    updateAll();
    return true;
}

void ACSheetEdit::test()
{
    ownSheet.setCompetitor(edited);
    ownSheet.checkSheet(false);
    const QStringList lines = ownSheet.checkMessages.split(QLatin1Char('\n'));
    const QString titles[] = {baseText(60),        baseText(61),           tr("Übungen"),
                              tr("Übergänge"),     tr("Standdrehungen"),   tr("Einzeln")};
    QString report = QStringLiteral("<HTML><BODY>");
    for (int n = 0; n < 6; ++n) {
        report += QStringLiteral("<br><b>") + titles[n] + QStringLiteral("</b>");
        // Section n has bit n in both flag words and the prefix n on its message lines: section 2
        // uses bit 4 and lines starting with 02:. A section that was not tested is reported as
        // such, whatever its error bit says.
        const int bit = 1 << n;
        if (!(ownSheet.testedFlags & bit))
            report += QStringLiteral("  .....  <b>") + tr("nicht getestet") + QStringLiteral("</b><br>");
        else if (ownSheet.errorFlags & bit)
            report += QStringLiteral("  .....  <font color=\"#FF0000\"><b>") + tr("FEHLER") +
                      QStringLiteral("</b></font><br>");
        else
            report += QStringLiteral("  .....  <font color=\"#00FF00\"><b>OK</b></font><br>");
        const QString prefix = QString::asprintf("%02d:", n);
        for (const QString &line : lines) {
            // The lines carry athletes' and clubs' names: shown literally.
            if (line.startsWith(prefix))
                report += line.toHtmlEscaped() + QStringLiteral("<br>");
        }
    }
    report += QStringLiteral("</BODY></HTML>");
    showRichMessage(tr("Testergebnis"), report, PromptRequest::NoIcon);
}

// ---------------------------------------------------------------------------
// Changes made elsewhere

void ACSheetEdit::slotSheetChanged(int id)
{
    if (id != edited.ID || !registrationDb)
        return;
    ACCompetitorData fromDb;
    if (!registrationDb->getCompetitorById(fromDb, id))
        return;
    // A notice that brings nothing new ends here, without a message and without rebuilding the
    // fields.
    if (fromDb == edited)
        return;
    showMessage(windowTitle(), tr("Wertungsbogen NEU aus der Datenbank übernommen !"), PromptRequest::Warning);
    edited = fromDb;
    updateAll();
}

void ACSheetEdit::slotSheetRemoved(int id)
{
    if (id != edited.ID)
        return;
    if (askSaveDeletedRecord()) {
        // Without an ID save inserts the shown values as a new record instead of updating the
        // removed one.
        edited.ID = 0;
        save();
        return;
    }
    // The shown values are dropped: the opening sheet gets the last stored state.
    discarding = true;
    close();
}

void ACSheetEdit::slotTeamChanged(int id)
{
    // Team id 0 means no team, so a sheet without one ignores these notices.
    if (id != edited.team.ID || id == 0 || !registrationDb)
        return;
    ACTeamData team;
    if (!registrationDb->getTeam(team, id))
        return;
    // Only the best performance is taken over; athletes and other team values being edited stay as
    // they are.
    edited.team.Best = team.Best;
    edited.team.BestDatum = team.BestDatum;
    edited.team.BestOrt = team.BestOrt;
    updateAll();
}

void ACSheetEdit::slotVereinChanged(int id)
{
    // The club ids are read from the team of ownSheet, so it has to hold the athletes now chosen.
    ownSheet.setCompetitor(edited);
    if (ownSheet.team.getVereinIds(ACTeam::All).contains(id))
        updateAll();
}

void ACSheetEdit::slotVereinRemoved(int id)
{
    slotVereinChanged(id);
}

void ACSheetEdit::slotSportlerChanged(int id)
{
    // Empty athlete places hold 0, so an id of 0 must not count as a match. Substitutes count like
    // regular athletes.
    if (id > 0 && (edited.team.athletes.contains(id) || edited.team.substitutes.contains(id)))
        updateAll();
}

void ACSheetEdit::slotSportlerRemoved(int id)
{
    slotSportlerChanged(id);
}

// ---------------------------------------------------------------------------
// Printing

void ACSheetEdit::chooseForm()
{
    // The box has only these two buttons, so it cannot be left otherwise.
    const int choice = askButtons(windowTitle(), tr("Welches Formular ?"), PromptRequest::Question,
                                  {baseText(0), baseText(1)}, 0);
    trainingForm = choice == 1;
}

void ACSheetEdit::print()
{
    // The form is chosen before the base class starts, because printPreview needs it for the page
    // orientation.
    chooseForm();
    QuonDialog::print();
}

void ACSheetEdit::preview()
{
    chooseForm();
    QuonDialog::preview();
}

void ACSheetEdit::printPreview(QPrinter *printer)
{
    if (!printer)
        return;
    // The orientation belongs to the page layout and is set before printJob starts painting.
    printer->setPageOrientation(trainingForm ? QPageLayout::Landscape : QPageLayout::Portrait);
    ownSheet.setCompetitor(edited);
    printJob(printer, tr("Der Wertungsbogen"), [this](QPainter *painter) {
        // The counter is local, so every run starts again at the first page, also when a preview
        // is drawn repeatedly.
        int page = 0;
        return ownSheet.printPages(painter, &page, 0);
    });
}
