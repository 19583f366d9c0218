/*
 * Turns the registration sheets of a workbook into clubs, athletes, competitors and the
 * competition's own data. The constructor opens the workbook and settles which of two cell layouts
 * applies; when it fails, reader stays null and the import methods give up at once. Athletes and
 * starters are found by walking the same sheets again and looking up what earlier passes
 * collected, so ImportVereine has to run first, then ImportSportler, then ImportStarter. The cell
 * helpers take no sheet argument: they read whichever sheet was selected last on the shared
 * reader.
 */
#include "cahkimport.h"

#include "conversions.h"
#include "excelreader.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QDebug>
#include <cmath>

namespace {
// Spreadsheet rows and columns as the reader counts them (from 0).
enum { ColA = 0, ColC = 2, ColE = 4, ColF = 5, ColG = 6, ColY = 24, ColAA = 26 };
// Both ends are inclusive, which gives six rows; the loops over them stop at the first row without
// a name.
constexpr int firstAthleteRow = 2; // row 3
constexpr int lastAthleteRow = 7;  // row 8

// Looser than the constructor's test, which wants a sheet named exactly "figure": a sheet "Figures
// 2" is skipped as well, but does not make the workbook acceptable.
bool isFigureSheet(const QString &name)
{
    return name.contains(QLatin1String("figure"), Qt::CaseInsensitive);
}
} // namespace

CahkImport::CahkImport(const QString &name)
    : MeldeImporter(name)
{
    QString reason;
    reader = ExcelReader::open(name, &reason);
    if (!reader) {
        message = tr("falsches Dateiformat - das ist keine CAHK Datei.");
        if (!reason.isEmpty())
            message += QStringLiteral("<br>") + reason.toHtmlEscaped();
        return;
    }
    bool figureSheet = false;
    for (const QString &sheet : reader->sheetNames())
        figureSheet |= sheet.compare(QLatin1String("figure"), Qt::CaseInsensitive) == 0;
    if (!figureSheet) {
        message = tr("'Figure' sheet nicht gefunden - das ist keine CAHK Datei.");
        delete reader;
        // The null pointer marks the import as unusable for the other methods and keeps the
        // destructor from deleting the reader twice.
        reader = nullptr;
        return;
    }
    reader->selectSheet(0);
    const QString version = text(0, ColA);
    // The comparison with 2020 is strict, so a plain 2020 keeps the older layout, while "2020b"
    // needs its own test and 2021 passes by its number.
    newLayout = version.compare(QLatin1String("2020b"), Qt::CaseInsensitive) == 0 || textToInt(version) > 2020;
}

CahkImport::~CahkImport()
{
    delete reader;
}

QString CahkImport::text(int row, int column) const
{
    return reader->cell(row, column).toString().trimmed();
}

QString CahkImport::firstText(int row, int column, int otherRow, int otherColumn) const
{
    const QString first = text(row, column);
    return first.isEmpty() ? text(otherRow, otherColumn) : first;
}

// Searches rows 1 to 11 for a cell that begins with the label and returns the first filled cell to
// its right, up to column AA. An invalid QVariant, which reads as empty text, means nothing was
// found.
QVariant CahkImport::findLabel(const QString &label) const
{
    for (int row = 0; row <= 10; ++row) {
        for (int column = ColF; column <= ColY; ++column) {
            if (!reader->cell(row, column).toString().startsWith(label, Qt::CaseInsensitive))
                continue;
            for (int right = column + 1; right <= ColAA; ++right) {
                const QVariant value = reader->cell(row, right);
                if (value.isValid() && !value.toString().isEmpty())
                    return value;
            }
            // Leaves only the column loop: when nothing stands to the right of the label, the
            // search goes on in the next row.
            break;
        }
    }
    return QVariant();
}

int CahkImport::getReglementYear()
{
    if (!reader)
        return 0;
    reader->selectSheet(0);
    const QString version = text(0, ColA);
    if (version.isEmpty())
        return 2017;
    // 2017 is the lowest year given out, also for a smaller number in the cell.
    return qMax(2017, textToInt(version));
}

bool CahkImport::readClub(Club &club)
{
    club.clear();
    QString name = newLayout ? text(4, ColG) : firstText(3, ColF, 3, ColG);
    if (name.isEmpty())
        name = findLabel(QStringLiteral("Club")).toString();
    const bool found = !name.trimmed().isEmpty();
    if (found)
        club.setName(name);
    QString federation = text(3, ColG);
    // Two characters or fewer count as no federation; the label's value then replaces the text,
    // even if it is empty.
    if (federation.size() <= 2)
        federation = findLabel(QStringLiteral("Federa")).toString();
    federation = federation.trimmed();
    if (!federation.isEmpty()) {
        club.Verband = federation;
        // A three-letter federation doubles as the nation: "GER" fills both fields, a longer name
        // only Verband.
        if (federation.size() == 3)
            club.Nation = federation;
    }
    return found;
}

bool CahkImport::readCategory(ACCompetitorData &registration)
{
    QString category = newLayout ? text(1, ColG) : firstText(7, ColF, 7, ColG);
    if (category.size() <= 7)
        category = findLabel(QStringLiteral("Disci")).toString();
    if (!category.isEmpty()) {
        setCategory(registration, category);
        // An age class still 0 after setCategory is replaced by 7, so a category text that names
        // none does not leave it unset.
        if (registration.getAgeClass() == 0)
            registration.setAgeClass(7);
    }
    const QString best = text(2, ColG);
    if (!best.isEmpty())
        registration.team.Best = quint16(parsePoints(best));
    return true;
}

// The result only tells whether the row has a name of at least two characters, which callers take
// as the end of the list; the other fields are filled either way.
bool CahkImport::readAthlete(Athlete &athlete, int row)
{
    athlete.clear();
    const QString licence = text(row, ColA);
    if (!licence.isEmpty())
        athlete.lizense = makeSearchKey(licence);
    const QString name = reader->cell(row, ColC).toString().simplified();
    const bool named = name.size() >= 2;
    if (named) {
        // Characters outside Latin-1 become "?" in the conversion.
        const QString latin = QString::fromLatin1(name.toLatin1()).remove(QLatin1Char('?')).simplified();
        // Three cases: with no Latin-1 characters left, the whole name becomes the family name; if
        // the remainder is not one unbroken part of the name, setName gets it whole; otherwise
        // only the Latin part is kept, so "Müller Anna Maria" gives "Müller" and "Anna Maria".
        if (latin.isEmpty()) {
            athlete.setNachname(name);
            athlete.setVorname(QStringLiteral("..."));
        } else if (!name.contains(latin)) {
            athlete.setName(name);
        } else {
            // The workbook writes the family name first.
            QStringList words = latin.split(QLatin1Char(' '));
            athlete.setNachname(words.takeFirst());
            athlete.setVorname(words.join(QLatin1Char(' ')));
        }
    }
    const QVariant birth = reader->cell(row, ColE);
    QDate date = birth.toDate();
    if (!date.isValid())
        date = parseDate(birth.toString());
    // A bare year above 1940 becomes 1 January of that year, for instance 1995 gives 1995-01-01.
    if (!date.isValid() && birth.toInt() > 1940)
        date = QDate(birth.toInt(), 1, 1);
    athlete.birthDate = date;
    QString nation = text(3, ColG);
    if (nation.size() < 3)
        nation = findLabel(QStringLiteral("Federa")).toString().trimmed();
    if (nation.size() == 3)
        athlete.setNation(nation);
    // The gender is not in the athlete's row; it follows from the sheet's category, read into a
    // throwaway registration.
    ACCompetitorData scratch;
    readCategory(scratch);
    athlete.gender = scratch.getGender();
    return named;
}

bool CahkImport::readExercises(ACCompetitorData &registration)
{
    int first = 12; // row 13
    for (int row = 0; row <= 11; ++row) {
        if (reader->cell(row, ColA).toString().startsWith(QLatin1String("Seq."), Qt::CaseInsensitive)) {
            // The exercises begin three rows below the "Seq." heading: a heading in row 10 (index
            // 9) gives index 12, the same as the default.
            first = row + 3;
            break;
        }
    }
    // All 30 rows must carry a whole number from 1 to 30, or the registration is refused. The
    // number, not the row, picks the slot: 5 goes to figure index 4.
    for (int row = first; row < first + 30; ++row) {
        const QVariant cell = reader->cell(row, ColA);
        bool ok = false;
        const double value = cell.toString().trimmed().toDouble(&ok);
        // Compared as a number first: only 1 to 30 is turned into an int.
        if (!ok || !(value >= 1 && value <= 30) || value != std::floor(value)) {
            message = tr("ungültige Übungsanzahl");
            return false;
        }
        const int number = int(value);
        const QString code = reader->cell(row, 1).toString();
        if (code.size() > 4)
            registration.setFigure(number - 1, code.trimmed());
    }
    return true;
}

// Does not check reader, so callers must. Sheets without a club name or with a club findClub does
// not know are passed over; only a false from step ends the walk and becomes the result.
bool CahkImport::forEachRegistration(const std::function<bool(int)> &step)
{
    for (int index = 0; index < reader->sheetCount(); ++index) {
        if (!reader->selectSheet(index) || isFigureSheet(reader->currentSheetName()))
            continue;
        Club club;
        if (!readClub(club))
            continue;
        const int clubId = findClub(club);
        if (clubId != 0 && !step(clubId))
            return false;
    }
    return true;
}

bool CahkImport::ImportVereine()
{
    if (!reader)
        return false;
    for (int index = 0; index < reader->sheetCount(); ++index) {
        if (!reader->selectSheet(index) || isFigureSheet(reader->currentSheetName()))
            continue;
        Club club;
        if (!readClub(club)) {
            message = tr("Zuordnung des Vereins fehlgeschlagen.");
            // Cleared after the first full pass, so a repeated call does not show the same boxes
            // again.
            if (warnInvalidSheets)
                showMessage(
                    QStringLiteral("CAHK import"),
                    tr("invalid/empty sheet '%1' ignored!").arg(reader->currentSheetName().toHtmlEscaped()),
                    PromptRequest::Information, true);
            continue;
        }
        addClub(club);
    }
    warnInvalidSheets = false;
    return !clubs.isEmpty();
}

bool CahkImport::ImportSportler()
{
    if (!reader)
        return false;
    forEachRegistration([this](int clubId) {
        for (int row = firstAthleteRow; row <= lastAthleteRow; ++row) {
            Athlete athlete;
            // A gap in the list ends it: names below an empty row are not read.
            if (!readAthlete(athlete, row))
                break;
            athlete.verein = clubId;
            addAthlete(athlete);
        }
        return true;
    });
    return !athletes.isEmpty();
}

bool CahkImport::ImportStarter()
{
    if (!reader)
        return false;
    int running = 1;
    const bool ok = forEachRegistration([this, &running](int clubId) {
        ACCompetitorData registration;
        registration.clear();
        // The number goes up only after a registration was merged, so skipped sheets leave no
        // gaps.
        registration.ID = running;
        registration.clubID = clubId;
        readCategory(registration);
        int place = 0;
        for (int row = firstAthleteRow; row <= lastAthleteRow; ++row) {
            Athlete athlete;
            if (!readAthlete(athlete, row))
                break;
            // The row is read afresh, so it gets the club and gender again before findAthlete
            // looks for the person collected by ImportSportler.
            athlete.verein = clubId;
            athlete.gender = registration.getGender();
            const int id = findAthlete(athlete);
            // One unknown athlete stops the whole import, not just this sheet; registrations
            // merged before it are not taken back here.
            if (id == 0) {
                qWarning().noquote() << "inv. sportler '" + athlete.displayName() + "' Id=" << athlete.id
                                     << "VereinID=" << clubId;
                message = tr("invalid Sporter reference");
                return false;
            }
            registration.setAthlete(place++, id);
        }
        if (!readExercises(registration) || !mergeCompetitor(registration))
            return false;
        ++running;
        return true;
    });
    return ok && !starters.isEmpty();
}

// Overwrites only the fields the sheet has a value for and returns true when at least one was set.
bool CahkImport::ImportWettbewerb(Competition &competition)
{
    if (!reader)
        return false;
    bool set = false;
    QVariant organiser = newLayout ? reader->cell(7, ColG) : QVariant(firstText(6, ColF, 6, ColG));
    if (organiser.toString().isEmpty())
        organiser = findLabel(QStringLiteral("Organi"));
    if (!organiser.toString().isEmpty()) {
        competition.Veranstalter = organiser.toString().trimmed();
        set = true;
    }
    // Kept as a QVariant instead of text so that a real date cell can be converted by toDate.
    QVariant date = newLayout ? reader->cell(6, ColG) : reader->cell(5, ColF);
    if (!newLayout && date.toString().isEmpty())
        date = reader->cell(5, ColG);
    if (date.toString().isEmpty())
        date = findLabel(QStringLiteral("Competi"));
    if (date.toDate().isValid()) {
        competition.Datum = date.toDate();
        set = true;
    }
    // The competition's name is read in the newer layout only; with the older one competition.Name
    // stays as the caller passed it.
    if (newLayout) {
        const QString name = text(5, ColG);
        if (!name.isEmpty()) {
            competition.Name = name;
            set = true;
        }
    }
    return set;
}
