/*
 * Builds two check lists as HTML: the athletes of each club with their licences, or the entries
 * that count as start failures. build() chooses by the checked radio button, and both paths first
 * call fillList() to load the shared member list and end in setBody(). For the licence check,
 * collectClubAthletes() goes through that list once per club and opens the score sheets of
 * matching entries, so it finds nobody unless the list was filled before.
 */
#include "lizenzcontrolcreator.h"

#include "accompetitorsheet.h"
#include "competition.h"
#include "conversions.h"
#include "wettkampfdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

LizenzControlCreator::LizenzControlCreator(WettkampfDB *db, ReglementDB *rules, int id)
    : QuonDocCreator(db, rules, id)
{
}

LizenzControlCreator::~LizenzControlCreator()
{
    // The group is created without a parent, so it is freed here, while the buttons belong to the
    // panel. If the panel was never built the pointer is null and the delete does nothing.
    delete listGroup;
}

WettkampfDB *LizenzControlCreator::wettkampfDb() const
{
    // The constructor takes only a competition database.
    return static_cast<WettkampfDB *>(database);
}

QString LizenzControlCreator::title()
{
    return tr("Checklisten");
}

int LizenzControlCreator::supportedOutputs()
{
    // 255 sets the low eight bits and so includes all five output flags, which add up to 31.
    return 255;
}

QString LizenzControlCreator::documentName()
{
    // Without the panel there is no choice to name, so the name stays empty, although build() then
    // falls back to the licence check.
    if (!listGroup)
        return QString();
    switch (listGroup->checkedId()) {
    case LicenceCheck:
        return tr("Lizenzkontrolle");
    case StartFailures:
        return tr("Startausfälle");
    default:
        return QString();
    }
}

QWidget *LizenzControlCreator::optionWidget(QWidget *parent)
{
    if (panel)
        return panel;
    panel = new QGroupBox(parent);
    panel->setContentsMargins(10, 0, 10, 0);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(5, 0, 5, 0);
    listGroup = new QButtonGroup;
    // Just one list can be chosen. The button ids are the ListChoice values that documentName()
    // and build() compare with checkedId().
    listGroup->setExclusive(true);

    auto *licences = new QRadioButton(tr("Lizenzkontrolle"), panel);
    licences->setToolTip(tr("Lister aller Sportler sortiert nach Verein"));
    licences->setChecked(true);
    listGroup->addButton(licences, LicenceCheck);
    layout->addWidget(licences);

    detailsBox = new QCheckBox(tr("Details"), panel);
    detailsBox->setToolTip(tr("zusätzlich alle Starts pro Sportler"));
    detailsBox->setChecked(false);
    layout->addWidget(detailsBox);
    layout->addSpacing(40);

    auto *failures = new QRadioButton(tr("Startausfälle"), panel);
    listGroup->addButton(failures, StartFailures);
    layout->addWidget(failures);
    layout->addStretch(10);
    return panel;
}

void LizenzControlCreator::build()
{
    // The same object can be built again with another choice, so the results of the previous build
    // are dropped first.
    document.clear();
    sheetNames.clear();
    if (listGroup && listGroup->checkedId() == StartFailures)
        buildStartFailures();
    else
        buildLicenceCheck();
}

bool LizenzControlCreator::fillList()
{
    // The list is read anew on each call, so it follows the current wettkampfId.
    list = ACStartResultlist(wettkampfDb(), reglement, wettkampfId, -1);
    list.sortByStartPosition();
    return !list.entries.isEmpty();
}

void LizenzControlCreator::setBody(const QString &html)
{
    document.setHtml(html);
    // The family follows the application, but the size is fixed at 10 points for text whose HTML
    // sets no size of its own.
    QFont font = QApplication::font();
    font.setPointSize(10);
    document.setDefaultFont(font);
    makeHeader();
}

void LizenzControlCreator::buildLicenceCheck()
{
    // Details are on when no panel exists, although the box itself starts unticked.
    const bool details = !detailsBox || detailsBox->isChecked();
    QString html = QStringLiteral("<html>");
    if (!fillList()) {
        html = tr("<H1>Die Ergebnisliste konnte nicht gelesen werden.</H1>");
    } else {
        QStringList clubs;
        list.getVereine(clubs);
        // Ignoring case puts "asv" before "BSV"; a plain comparison would put all capitals first.
        std::sort(clubs.begin(), clubs.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString &club : qAsConst(clubs)) {
            // The heading is written whether or not any athletes were collected for the club.
            QList<ClubAthlete> athletes;
            collectClubAthletes(athletes, club);
            html += QStringLiteral("<br>\n<table width=\"100%\" border=\"0\">\n<thead><tr> <th colspan=\"6\" "
                                   "align=\"left\">\n%1</th></tr></thead>\n")
                        .arg(club.toHtmlEscaped());
            for (const ClubAthlete &line : qAsConst(athletes)) {
                const ExpandedAthlete &a = line.athlete;
                // The cells span 1 + 2 + 1 + 1 + 1 = 6 columns to match the heading. Passing all
                // texts to one arg() call replaces the markers in a single pass, so a "%2" inside
                // a name stays as it is.
                html += QStringLiteral(" <tr> <td width=\"5%\"></td> \n<td colspan=\"2\">%1</td> \n<td "
                                       "align=\"center\" width=\"18%\">%2</td>\n<td align=\"center\" "
                                       "width=\"22%\">%3</td>\n<td width=\"5%\" align=\"center\">%4</td></tr> \n")
                            .arg(a.displayName().toHtmlEscaped(), a.lizense.toHtmlEscaped(), a.birthDateText(true),
                                 QString(QLatin1Char(genderToChar(a.gender))));
                if (!details)
                    continue;
                // These rows also fill six columns, 1 + 1 + 1 + 3, which keeps them aligned with
                // the athlete's row.
                for (const AthleteStart &start : line.starts)
                    html += QStringLiteral("<tr><td width=\"5%\"></td>\n<td align=\"center\" width=\"10%\">%1</td>\n"
                                           "<td width=\"50%\">%2</td>\n<td colspan=\"3\"></td></tr>\n")
                                .arg(QString::number(start.startPosition), start.title.toHtmlEscaped());
            }
            html += QStringLiteral("</table>\n");
        }
    }
    setBody(html);
}

// Merges the club's starts by athlete: someone found at start positions 4 and 17 gets one line
// with two starts. Lines and starts keep the order of the list, which fillList() sorted by start
// position. An entry naming two clubs has its sheet loaded once for each of them.
void LizenzControlCreator::collectClubAthletes(QList<ClubAthlete> &out, const QString &club)
{
    out.clear();
    Competition competition;
    database->getCompetition(competition, wettkampfId);
    ACCompetitorSheet sheet(wettkampfDb(), reglement, competition);
    for (const ACStartResult &entry : qAsConst(list.entries)) {
        // Testing the club names first avoids loading sheets of entries that don't involve this
        // club.
        if (!entry.clubs.contains(club, Qt::CaseSensitive))
            continue;
        // An entry whose sheet can't be loaded is skipped, so its start is missing from the
        // result.
        if (!sheet.loadCompetitor(entry.sheetId))
            continue;
        QuonDBList<ExpandedAthlete> athletes;
        sheet.getAthletes(athletes, ACTeam::Regular);
        for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
            // An entry can name several clubs, so its sheet may also hold athletes of the others;
            // they appear under their own club.
            if (athlete.vereinName != club)
                continue;
            const AthleteStart start{entry.startNumber, entry.title};
            // The athlete id decides identity, so two athletes with the same name stay on separate
            // lines.
            auto known = std::find_if(out.begin(), out.end(),
                                      [&athlete](const ClubAthlete &line) { return line.athlete.id == athlete.id; });
            if (known != out.end()) {
                known->starts << start;
            } else {
                ClubAthlete line;
                line.athlete = athlete;
                line.starts << start;
                out << line;
            }
        }
    }
}

void LizenzControlCreator::buildStartFailures()
{
    QString html = QStringLiteral("<html>");
    fillList();
    ACStartResultlist failures;
    for (const ACStartResult &entry : qAsConst(list.entries)) {
        // States 5 and 6 are the ones listed as start failures. Copying in list order keeps the
        // start order.
        if (entry.state == 5 || entry.state == 6)
            failures.entries << entry;
    }
    nameAreaSheets(failures);
    // An empty list also leaves failures empty, so this test must come first; otherwise a list
    // without entries would be reported as having no start failures.
    if (list.entries.isEmpty())
        html = tr("<H1>Die Ergebnisliste konnte nicht gelesen werden.</H1>");
    else if (failures.entries.isEmpty())
        html = tr("<H1>z.Z liegen keine Startausfälle vor.</H1>");
    else
        failures.toHtml(html, ACStartResultlist::StartList, 31);
    setBody(html);
}
