/*
 * Keeps a starter's registration, the team built from it and the rule book's exercises in step,
 * and checks the registration against the rules. Replacing the registration rebuilds the team and
 * drops results derived from the old one. The checks share errorFlags, testedFlags and
 * checkMessages: each single check rewrites its own bits and replaces the messages, and checkSheet
 * joins the messages of a whole run. The checks also write to the registration, correcting club,
 * age class, gender and declared points, so the athlete check has to come before the exercise
 * check, whose limits depend on the age class.
 */
#include "accompetitorsheet.h"

#include "conversions.h"
#include "defaultcompetition.h"
#include "languageregistry.h"
#include "meldelistedb.h"
#include "quonprops.h"
#include "reglementdb.h"

#include <QDebug>
#include <QMetaType>

#include <cmath>

namespace {

// Exercise numbers up to this one are ridden on two wheels, higher ones on one.
constexpr int lastTwoWheelNumber = 2260;

// One switch for the whole process: changing it alters the form type of existing sheets too, as
// the type is worked out on each call.
bool formOption = true;

void registerTypes()
{
    // The static local registers the type once, however many sheets are built. Queued signal
    // connections need AK registered by name to carry ageClassChanged.
    static const int akType = qRegisterMetaType<AK>("AK");
    Q_UNUSED(akType)
}

// Appends every non-empty line of text, prefixed as a message line of the check.
QString numberedLines(int check, const QString &text)
{
    QString lines;
    const QStringList parts = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The text is joined on after formatting, so a percent sign in it is not read as a format.
    // Check 1 with "a\n\nb" gives "01: a\n01: b\n".
    for (const QString &part : parts)
        lines += QString::asprintf("%02d: ", check) + part + QLatin1Char('\n');
    return lines;
}

} // namespace

const QDate ACCompetitorSheet::noBestScoreDate(1970, 1, 1);
const QList<int> ACCompetitorSheet::finalExercises{1301, 2250};

int formTypeOfDiscipline(int discipline)
{
    switch (discipline) {
    case 2:
    case 4:
    case 5:
        return 1;
    case 6:
    case 7:
        return 2;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Construction and registration

ACCompetitorSheet::ACCompetitorSheet(MeldeListeDB *registrationDb, ReglementDB *ruleBook,
                                     const Competition &competition)
    : QObject(nullptr)
    , registrationDb(registrationDb)
    , ruleBook(ruleBook)
    , competition(competition)
    , team(registrationDb, ruleBook, 0)
{
    registerTypes();
}

ACCompetitorSheet::ACCompetitorSheet(MeldeListeDB *registrationDb, const ACCompetitorData &registration,
                                     ReglementDB *ruleBook, const Competition &competition)
    : ACCompetitorSheet(registrationDb, ruleBook, competition)
{
    setCompetitor(registration);
}

ACCompetitorSheet::ACCompetitorSheet(MeldeListeDB *registrationDb, int registrationId, ReglementDB *ruleBook,
                                     const Competition &competition)
    : ACCompetitorSheet(registrationDb, ruleBook, competition)
{
    loadCompetitor(registrationId);
}

ACCompetitorSheet::ACCompetitorSheet(const ACCompetitorSheet &other)
    : ACCompetitorSheet(other.registrationDb, other.ruleBook, other.getWettkampf())
{
    setCompetitor(other.competitor);
}

ACCompetitorSheet::~ACCompetitorSheet() = default;

bool ACCompetitorSheet::setCompetitor(const ACCompetitorData &registration)
{
    // loadCompetitor passes the sheet's own member, which needs no copy onto itself.
    if (&registration != &competitor)
        competitor = registration;
    team.setCompetitor(competitor);
    // Flags, messages, judgements and exercises belong to the previous registration. wheelGap and
    // mixedTeam are not reset here; they keep their values until the exercise and athlete checks
    // run again.
    errorFlags = 0;
    testedFlags = 0;
    checkMessages.clear();
    judgements.clear();
    exerciseCache.clear();
    return true;
}

bool ACCompetitorSheet::loadCompetitor(int id)
{
    bool found = false;
    if (registrationDb) {
        found = registrationDb->getCompetitorById(competitor, id);
    } else {
        competitor.clear();
    }
    // The requested id stays on the sheet even when nothing was found, so checkAndSave would take
    // the update path for an id above 0.
    if (!found)
        competitor.ID = id;
    setCompetitor(competitor);
    return found;
}

void ACCompetitorSheet::setWettkampf(const Competition &c)
{
    competition = c;
}

const Competition &ACCompetitorSheet::getWettkampf() const
{
    // The result refers either to this sheet's member or to the shared default, so a caller that
    // needs a lasting value has to copy it.
    return competition.Datum.isValid() ? competition : DefaultCompetition::get();
}

void ACCompetitorSheet::setReglement(ReglementDB *book)
{
    ruleBook = book;
}

void ACCompetitorSheet::setLookup(ACTeamLookup *shared)
{
    lookup = shared;
    team.setLookup(shared);
}

QDate ACCompetitorSheet::referenceDate() const
{
    // The date is sought in three steps: the sheet's own competition, the default competition,
    // then today.
    const QDate date = getWettkampf().Datum;
    return date.isValid() ? date : QDate::currentDate();
}

// ---------------------------------------------------------------------------
// Form type, gender, age class, athletes

void ACCompetitorSheet::setFormOption(bool on)
{
    formOption = on;
}

int ACCompetitorSheet::formTypeOf(int discipline)
{
    // With the option on, every discipline except 1 has form type 2: discipline 4 gives 2 here,
    // but 1 through the table.
    if (formOption)
        return discipline == 1 ? 0 : 2;
    return formTypeOfDiscipline(discipline);
}

int ACCompetitorSheet::formType() const
{
    return formTypeOf(competitor.getDisci());
}

bool ACCompetitorSheet::setGeschlecht(int gender)
{
    // Outside form type 2 the argument is ignored and the athletes decide. Gender 3, a mixed team,
    // is stored as 1.
    if (formType() != 2)
        gender = team.getGeschlecht(ACTeam::Regular);
    if (gender == 3)
        gender = 1;
    competitor.setGender(gender);
    team.setCompetitor(competitor);
    return true;
}

bool ACCompetitorSheet::setAltersklasse(int ageClass)
{
    competitor.setAgeClass(ageClass);
    return team.setCompetitor(competitor);
}

int ACCompetitorSheet::getAthletes(QuonDBList<ExpandedAthlete> &out, int kind, bool upperCaseLastName)
{
    team.getAthletes(out, kind, upperCaseLastName);
    return 0;
}

QList<int> ACCompetitorSheet::getAthleteIds(int kind) const
{
    return team.getAthleteIds(kind);
}

int ACCompetitorSheet::maxUebungen()
{
    if (!ruleBook)
        return 30;
    return ruleBook->getFigureLimits(competitor.getDisci(), competitor.getAgeClass());
}

void ACCompetitorSheet::getAgeClassCombinations(QList<AltersklasseRow> &out)
{
    team.getAgeClassCombinations(out, getWettkampf().Datum, ACTeam::Regular);
}

bool ACCompetitorSheet::hasOlderAthlete(const AltersklasseRow &row)
{
    return team.hasOlderAthlete(row, getWettkampf().Datum, ACTeam::Regular);
}

void ACCompetitorSheet::getAltersklassen(QList<QuonDBString> &out)
{
    out.clear();
    QList<AltersklasseRow> rows;
    getAgeClassCombinations(rows);
    int gender = team.getGeschlecht(ACTeam::Regular);
    if (gender == 3)
        gender = 1;
    // The number packs gender and age class: class 3 becomes 515 for female and 259 for male.
    // Female teams on form type 2 get both names, female first; male and mixed teams get only the
    // male one. If the gender is neither 1 nor 2, classes are offered only on form type 2.
    const bool bothNames = formType() == 2;
    for (const AltersklasseRow &row : qAsConst(rows)) {
        if (gender == 2) {
            out << QuonDBString(row.nameFemale, 0x200 + row.ak);
            if (bothNames)
                out << QuonDBString(row.nameMale, 0x100 + row.ak);
        } else if (gender == 1 || bothNames) {
            out << QuonDBString(row.nameMale, 0x100 + row.ak);
        }
    }
}

QString ACCompetitorSheet::getStarterName(const ACCompetitorData &registration, bool pairFirstNames, bool *hasNumber)
{
    // The sheet's own registration is answered by the team already built; a different one gets a
    // temporary team that shares the lookup.
    if (registration == competitor)
        return team.getName(pairFirstNames, hasNumber);
    ACTeam other(registrationDb, ruleBook, registration, lookup);
    return other.getName(pairFirstNames, hasNumber);
}

// ---------------------------------------------------------------------------
// Exercises and declared points

QList<Uebung> &ACCompetitorSheet::loadReglementUebungen()
{
    if (!ruleBook) {
        exerciseCache.clear();
        return exerciseCache;
    }
    const QString language = currentLanguage().code;
    const int discipline = competitor.getDisci();
    // The first cached exercise tells which discipline the cache holds, so an empty cache is read
    // again on every call. The rule book itself is not compared, so a new book alone does not
    // refresh the list.
    if (!exerciseCache.isEmpty() && exerciseCache.first().code.disci() == discipline
        && exerciseCacheLanguage == language)
        return exerciseCache;
    if (lookup) {
        lookup->getUebungen(exerciseCache, discipline, language);
    } else {
        UebungFilter filter;
        filter.disci = discipline;
        ruleBook->getUebungen(exerciseCache, &filter);
    }
    exerciseCacheLanguage = language;
    return exerciseCache;
}

void ACCompetitorSheet::getUebungsListe(QList<Uebung> &out)
{
    // The cache is held by reference, so out must not be exerciseCache itself: clearing it would
    // empty the source before the search.
    const QList<Uebung> &cache = loadReglementUebungen();
    out.clear();
    for (int i = 0; i < FigureList::Places; ++i) {
        const Figure code = competitor.figures.figure(i);
        Uebung row;
        if (code.isValid()) {
            for (const Uebung &exercise : cache) {
                if (exercise.code == code) {
                    row = exercise;
                    break;
                }
            }
        }
        // A row is added for empty and unknown places too, so row i always belongs to place i.
        out << row;
    }
}

int ACCompetitorSheet::getAufgestellt()
{
    if (competitor.hasNoFigures() || competitor.figures.isEmpty())
        return competitor.given;
    QList<Uebung> rows;
    getUebungsListe(rows);
    double sum = 0.0;
    for (const Uebung &row : qAsConst(rows))
        sum += row.value;
    // Rounding is needed because decimal values are inexact in binary: 0.29 * 100 gives 28.999...,
    // which a plain cast would cut to 28 instead of 29.
    return int(std::nearbyint(sum * 100.0));
}

// ---------------------------------------------------------------------------
// Rule checks

void ACCompetitorSheet::beginCheck(int check, bool tested)
{
    // Only this check's bit changes, so the results of other checks survive: check 2 touches the
    // value 4. Limit checks start as untested and set the bit at their end, once the limit is
    // known.
    const int bit = 1 << check;
    errorFlags &= ~bit;
    if (tested)
        testedFlags |= bit;
    else
        testedFlags &= ~bit;
    checkMessages.clear();
}

void ACCompetitorSheet::addLine(int check, const QString &text)
{
    checkMessages += QString::asprintf("%02d: ", check) + text + QLatin1Char('\n');
}

void ACCompetitorSheet::addError(int check, const QString &text)
{
    errorFlags |= 1 << check;
    addLine(check, text);
}

bool ACCompetitorSheet::checkSheet(bool onlyAthletes)
{
    errorFlags = 0;
    QString collected;
    // The athlete check comes first because it may correct the age class, which the exercise
    // limits depend on. Each check empties checkMessages, so its lines are collected before the
    // next one starts.
    testAthletesAndAge();
    collected += checkMessages;
    if (!onlyAthletes) {
        checkExercises();
        collected += checkMessages;
        checkTransitions();
        collected += checkMessages;
        checkStandSpins();
        collected += checkMessages;
        checkSingleExercises();
        collected += checkMessages;
    }
    checkMessages = collected;
    return errorFlags == 0;
}

bool ACCompetitorSheet::checkAndSave()
{
    if (!checkSheet(false))
        return false;
    if (!registrationDb) {
        qDebug("ACCompetitorSheet::checkAndSave: no registration database");
        return false;
    }
    // What gets stored is the registration as corrected by the checks. An id of 0 or less means it
    // is not stored yet; the insert counts as successful when it returns a value above 0.
    if (competitor.ID > 0)
        return registrationDb->updateStarter(competitor);
    return registrationDb->insertStarter(competitor) > 0;
}

int ACCompetitorSheet::getWheelGap()
{
    if (competitor.getDisci() != 2)
        return 0;
    // The gap is a by-product of the exercise check, so this call also replaces checkMessages and
    // that check's flags, and updates the declared points when there is a rule book.
    checkExercises();
    return wheelGap;
}

bool ACCompetitorSheet::testAthletesAndAge()
{
    // Two checks are handled together here, so both bits are reset by hand; beginCheck covers just
    // one.
    errorFlags &= ~((1 << CheckAthletes) | (1 << CheckAgeClass));
    testedFlags |= (1 << CheckAthletes) | (1 << CheckAgeClass);
    checkMessages.clear();
    const QDate date = referenceDate();

    if (!team.isValid(date, ACTeam::Regular)) {
        const QString findings = team.getValidationText();
        // An invalid team sets the athlete error only if there is a text to show. The age class
        // error is separate and depends on the team having no age class (0).
        if (!findings.isEmpty())
            errorFlags |= 1 << CheckAthletes;
        checkMessages += numberedLines(CheckAthletes, findings);
        if (team.getAgeClass(date, ACTeam::Regular) == 0)
            errorFlags |= 1 << CheckAgeClass;
    }

    // Athletes of several clubs ride as a start community (club -1).
    int club;
    if (team.isStartgemeinschaft()) {
        club = -1;
        if (!QuonProps::getStartgemeinschaft(competitor.getDisci()))
            addError(CheckAthletes, tr("Startgemeinschaften sind nicht erlaubt"));
    } else {
        // The regular athletes' first club is used, or 0 when they have none.
        club = team.getVereinIds(ACTeam::Regular).value(0, 0);
    }
    if (club != competitor.clubID) {
        // The registration is changed before the signal goes out, so a directly connected slot
        // already sees the new club. An unchanged club sends no signal.
        competitor.clubID = club;
        emit clubChanged(club);
    }

    const int ageClass = team.getAgeClass(date, ACTeam::Regular);
    // Taking over a changed registration discards the team's texts: keep the
    // findings of this computation for the messages.
    const QString ageFindings = team.getAgeClassText();
    if (ageClass != competitor.getAgeClass()) {
        // The member is changed directly and only the team is rebuilt, because the sheet's own
        // setCompetitor would wipe the flags and messages gathered so far.
        competitor.setAgeClass(ageClass);
        team.setCompetitor(competitor);
        emit ageClassChanged(AK(ageClass));
    }

    int gender = team.getGeschlecht(ACTeam::Regular);
    // Noted before 3 is folded into 1, since afterwards a mixed team can't be told from a male
    // one.
    mixedTeam = gender == 3;
    if (gender == 3)
        gender = 1;
    // On form type 2 a female team may keep a registration under gender 1, so a difference is left
    // alone there. A male or mixed team is corrected to 1 on every form type.
    if (gender != competitor.getGender() && (gender == 1 || formType() != 2))
        setGeschlecht(gender);

    checkMessages += numberedLines(CheckAgeClass, ageFindings);
    qDebug().noquote() << "ACCompetitorSheet::testAthletesAndAge()" << checkMessages;
    return passed(CheckAthletes) && passed(CheckAgeClass);
}

bool ACCompetitorSheet::checkExercises()
{
    beginCheck(CheckExercises, true);
    wheelGap = 0;

    // An empty place has number 0, which the loop below counts as a gap.
    int numbers[FigureList::Places];
    for (int i = 0; i < FigureList::Places; ++i)
        numbers[i] = competitor.figures.figure(i).number();

    enum { None, OneWheel, TwoWheels } kind = None;
    int twoWheelCount = 0;
    int oneWheelCount = 0;
    bool afterFinal = false;
    int gap = 0;
    for (int i = 0; i < FigureList::Places; ++i) {
        const int p = i + 1;
        const int e = numbers[i];
        if (e == 0) {
            ++gap;
            continue;
        }
        const bool twoWheels = e <= lastTwoWheelNumber;
        // A routine may change wheels once, in either direction. With 1001, 1002, two empty
        // places, then 2301, the change meets no earlier one-wheel exercise and wheelGap becomes
        // 2. A following 1003 would be a second change and an error, since two-wheel exercises
        // came before.
        const bool change = (twoWheels && kind == OneWheel) || (!twoWheels && kind == TwoWheels);
        if (change) {
            if (twoWheels && twoWheelCount > 0)
                addError(CheckExercises, tr("Übung %1 auf zwei Rädern '%2' nach Übung auf einem Rad.").arg(p).arg(e));
            else if (!twoWheels && oneWheelCount > 0)
                addError(CheckExercises, tr("Übung %1 auf einem Rad '%2' nach Übung auf zwei Rädern.").arg(p).arg(e));
            else
                wheelGap = gap;
            // Empty places at a change of wheels are allowed; without this reset they would be
            // reported as undefined below.
            gap = 0;
        } else if (afterFinal) {
            addError(CheckExercises, tr("Übung %1 nach der Schlußübung!").arg(p));
        }
        if (twoWheels)
            ++twoWheelCount;
        else
            ++oneWheelCount;
        kind = twoWheels ? TwoWheels : OneWheel;
        // Worked out anew for each exercise, so only the one directly following a final exercise
        // can be reported, not those after it.
        afterFinal = finalExercises.contains(e);
        // A gap is reported when the next exercise turns up: with places 2 and 3 empty and place 4
        // filled, p is 4 and gap is 2, giving "2 bis 3". Empty places after the last exercise are
        // therefore no error.
        if (gap > 0)
            addError(CheckExercises, tr("Übung %1 bis %2 nicht definiert").arg(p - gap).arg(p - 1));
        // The search stops at the first repeat, so a number in places 1, 5 and 9 is reported as 1
        // + 5 and 5 + 9, without a line for 1 + 9.
        for (int q = i + 1; q < FigureList::Places; ++q) {
            if (numbers[q] == e) {
                addError(CheckExercises,
                         tr("Übungsgruppe '%1' mehrfach enthalten (%2 + %3)").arg(e).arg(p).arg(q + 1));
                break;
            }
        }
        gap = 0;
    }

    if (ruleBook) {
        const int discipline = competitor.getDisci();
        int maxOneWheel = 0;
        int minOneWheel = 0;
        // The limits depend on the registration's age class, so a wrong class here gives wrong
        // limits; checkSheet corrects it beforehand.
        const int maximum =
            ruleBook->getFigureLimits(discipline, competitor.getAgeClass(), &maxOneWheel, &minOneWheel);
        if (twoWheelCount + oneWheelCount > maximum)
            addError(CheckExercises, tr("mehr als die erlaubten %1 Übungen definiert").arg(maximum));
        if (discipline == 2) {
            if (oneWheelCount > maxOneWheel)
                addError(CheckExercises, tr("mehr als die erlaubten %1 Übungen auf einem Rad").arg(maxOneWheel));
            if (oneWheelCount < minOneWheel)
                addError(CheckExercises,
                         tr("weniger als die erforderlichen %1 Übungen auf einem Rad").arg(minOneWheel));
            if (twoWheelCount == 0)
                addError(CheckExercises, tr("keine Übungen auf zwei Rädern"));
        }

        // The sum starts from the rule book's base points. An exercise missing from the rule book
        // adds an error but no points.
        double sum = basePoints(ruleBook);
        const QList<Uebung> &cache = loadReglementUebungen();
        for (int j = 0; j < FigureList::Places; ++j) {
            const Figure code = competitor.figures.figure(j);
            if (!code.isValid())
                continue;
            const Uebung *found = nullptr;
            for (const Uebung &exercise : cache) {
                if (exercise.code == code) {
                    found = &exercise;
                    break;
                }
            }
            if (found)
                sum += found->value;
            else
                addError(CheckExercises, tr("Nr %1: Übung '%2' nicht im Reglement").arg(j + 1).arg(code.text()));
        }
        // The declared points are written even when the check found errors. Without a rule book
        // this block is skipped and the stored points stay.
        competitor.setGiven(sum);
    }
    return passed(CheckExercises);
}

bool ACCompetitorSheet::checkTransitions()
{
    beginCheck(CheckTransitions, true);
    if (!ruleBook) {
        // Without a rule book the check passes but counts as untested; the line is only a note and
        // sets no error bit.
        testedFlags &= ~(1 << CheckTransitions);
        addLine(CheckTransitions, tr("Übergänge nicht getestet --- no Reglement-Database"));
        return true;
    }
    QList<RestrictedPassage> rules;
    if (!ruleBook->getRestrictedPassagesList(rules, competitor.getDisci())) {
        addError(CheckTransitions, tr("Reglement-Database Fehler"));
        return false;
    }
    // A discipline without restricted passages has nothing to check, so it passes as untested and
    // without a message.
    if (rules.isEmpty()) {
        testedFlags &= ~(1 << CheckTransitions);
        return true;
    }
    for (int i = 0; i < FigureList::Places; ++i) {
        const Figure code = competitor.figures.figure(i);
        for (const RestrictedPassage &rule : qAsConst(rules)) {
            if (!(rule.code == code))
                continue;
            // Only the very next place counts as the successor. An empty next place and the end of
            // the list both give 0, so a restricted exercise fails in either case.
            const int next = i + 1 < FigureList::Places ? competitor.figures.figure(i + 1).number() : 0;
            if (next == 0 || !rule.next.contains(next))
                addError(CheckTransitions, tr("Übung %1 '%2' --- keine/falsche Folgeübung").arg(i + 1).arg(code.text()));
            // The first rule with this code decides; later rules with the same code are not looked
            // at.
            break;
        }
    }
    return passed(CheckTransitions);
}

bool ACCompetitorSheet::finishLimitCheck(int check, int allowed, int count, const QString &tooMany)
{
    if (allowed != 0)
        testedFlags |= 1 << check;
    // With a limit of 2, a count of 2 passes and 3 is an error. A negative limit also counts as
    // tested, but fails with the rule book error.
    if (allowed > 0 && count > allowed)
        addError(check, tooMany);
    else if (allowed < 0)
        addError(check, tr("Reglement-Database Fehler"));
    return passed(check);
}

bool ACCompetitorSheet::checkStandSpins()
{
    beginCheck(CheckStandSpins, false);
    if (!ruleBook) {
        addLine(CheckStandSpins, tr("Standdrehungen nicht getestet --- no Reglement-Database"));
        return true;
    }
    QList<int> groups;
    const int allowed = ruleBook->getTurnsOnSpotList(groups, competitor.getDisci());
    int count = 0;
    for (int i = 0; i < FigureList::Places; ++i) {
        const int number = competitor.figures.figure(i).number();
        // Places are matched by exercise number alone, and a repeated number counts each time. The
        // test for 0 keeps empty places out even if the list holds a 0.
        if (number != 0 && groups.contains(number))
            ++count;
    }
    return finishLimitCheck(CheckStandSpins, allowed, count,
                            tr("mehr als die erlaubten %1 Standdrehungen").arg(allowed));
}

bool ACCompetitorSheet::checkSingleExercises()
{
    beginCheck(CheckSingleExercises, false);
    if (!ruleBook) {
        addLine(CheckSingleExercises, tr("Einzeln nicht getestet --- no Reglement-Database"));
        return true;
    }
    QList<Figure> codes;
    const int allowed = ruleBook->getSeparateList(codes, competitor.getDisci());
    // Only exercises count: an unreadable row in the list (an empty code)
    // must not turn the empty places into single exercises.
    int count = 0;
    for (int i = 0; i < FigureList::Places; ++i) {
        const Figure code = competitor.figures.figure(i);
        // Here the whole code has to match, not just the number as with the stand spins.
        if (code.isValid() && codes.contains(code))
            ++count;
    }
    return finishLimitCheck(CheckSingleExercises, allowed, count,
                            tr("mehr als die erlaubten %1 Einzel Übungen").arg(allowed));
}

// ---------------------------------------------------------------------------
// Print texts

bool ACCompetitorSheet::fillPrintHeader(CompetitorPrintTexts &texts)
{
    texts.club = team.getText(3);
    texts.federation = team.getText(4);
    texts.sheetName = competitor.WbName;
    texts.bestScorePlace = competitor.team.BestOrt;
    // A best score of 0 means there is none and prints as empty text, not as zero points.
    texts.bestScore =
        competitor.team.Best != 0 ? QString::fromLatin1(formatPoints(int(competitor.team.Best))) : QString();
    const QDate bestDate = competitor.team.BestDatum;
    texts.bestScoreDate = bestDate.isValid() && bestDate != noBestScoreDate
                              ? bestDate.toString(QStringLiteral("dd.MM.yyyy"))
                              : QString();
    texts.startNumber = competitor.startNumber > 0 ? QString::number(competitor.startNumber) : QString();
    // Always at least eight hex digits, padded with zeros: 0x1A2B prints as 00001A2B.
    texts.checksum = QString::asprintf("%08X", competitor.figures.checksum());
    // This can read the rule book's exercises if they are not cached yet.
    texts.declaredPoints = QString::fromLatin1(formatPoints(getAufgestellt()));
    // Has to be set before the category, which takes the date for the age class name from it.
    texts.competition = getWettkampf();
    texts.category = team.getDisziplinName() + QLatin1Char(' ')
                     + team.getAgeClassName(texts.competition.Datum, ACTeam::Regular);
    return true;
}
