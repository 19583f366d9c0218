/*
 * Fills the header texts of a score sheet, lists its athletes and exercises, compares the judges'
 * marks in pairs and runs the rule checks on one registration record. The checks do more than
 * report: they write gender, club, age class, checksum and declared points back into the caller's
 * record, where later checks and the header read them. testAll therefore runs team, age and
 * exercises in that order, after filling in an unset discipline. Each check clears its own error
 * bit and starts errorText afresh, so testAll gathers the text after every call.
 */
#include "wertungsbogen.h"

#include "addressdb.h"
#include "club.h"
#include "competition.h"
#include "conversions.h"
#include "defaultcompetition.h"
#include "figurelist.h"
#include "quonprops.h"
#include "reglementdb.h"
#include "sheetclubtext.h"
#include "starter_t.h"
#include "textroutines.h"
#include "wertunglistedb.h"

#include <QDateTime>
#include <QDebug>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The gender rule every sheet is created with: a team of mixed gender rides
// as a male team.
const bool defaultMixedGenderTeams = true;

// The wheel test looks at the number alone, so 2261 and everything above counts as one wheel,
// including the numbers of disciplines 3 to 7.
constexpr int lastTwoWheelExercise = 2260;

// testUebungen reports an exercise that follows one of these numbers, unless it is the first of
// its wheel group.
bool isFinalExercise(int number)
{
    return number == 1301 || number == 2250;
}

bool isOneWheel(int number)
{
    return number > lastTwoWheelExercise;
}

// The discipline of an exercise number: number / 1000, 0 outside 0 to 7.
int disciplineOfNumber(int number)
{
    const int disci = number / 1000;
    return disci >= 0 && disci <= 7 ? disci : 0;
}

} // namespace

Wertungsbogen::Wertungsbogen(AddressDB *registrationDb, Starter_t *starterRecord, ReglementDB *ruleBook,
                             const Competition *competition)
    : meldeDB(registrationDb), starter(starterRecord), reglement(nullptr), wettkampf(competition),
      mixedGenderTeams(defaultMixedGenderTeams)
{
    // The local static registers AK once per process, so that AkChanged can also travel through
    // queued connections.
    static const int akType = qRegisterMetaType<AK>("AK");
    Q_UNUSED(akType)
    ageClasses.setAutoDelete(true);
    reglement = ruleBook;
    // The rule generation is read once here; the checks use this stored value and do not ask the
    // rule book again.
    if (reglement)
        newRules = reglement->isNewRules();
    // The default's date is tested only at this point. If it is cleared later, the sheet still
    // points at that record, and testAge checks the date again itself.
    if (!wettkampf && DefaultCompetition::get().Datum.isValid())
        wettkampf = &DefaultCompetition::get();
}

Wertungsbogen::~Wertungsbogen() = default;

void Wertungsbogen::setDefaultWettkampf(const Competition *competition)
{
    if (competition)
        DefaultCompetition::setAll(*competition);
    else
        DefaultCompetition::clearDate();
}

void Wertungsbogen::setWertungen(const AutoDeleteList<Wertung_t> &list)
{
    // getWertungen() hands out this very list, so a caller can pass it straight back; the cursor
    // then keeps its position.
    if (&list == &wertungen)
        return;
    // Shares the pointers; a list that owned its records gives them up,
    // deleting none the caller's list holds.
    wertungen = list;
    wertungen.cursor = 0;
}

QString Wertungsbogen::placeCode(int place) const
{
    // A null from the record becomes an empty text, which the loops below take as the sign of an
    // unused place.
    const char *code = starter->code(place);
    return code ? decodeText(code, Starter_t::CodeSize) : QString();
}

// ---------------------------------------------------------------- athletes

bool Wertungsbogen::getAthletes(QList<ExpandedAthlete> &list, bool upperCaseLastName)
{
    list.clear();
    if (!meldeDB) {
        errorText = QStringLiteral("no Melde-Database");
        qDebug("no Melde-Database");
        return false;
    }
    // Finding the last used slot first separates gaps, which need a placeholder, from the unused
    // tail: IDs 5, 0, 9, 0, 0, 0 give last = 2 and three entries, the middle one empty. Without
    // any athlete, last stays -1 and the list is empty, which still counts as success.
    int last = -1;
    for (int slot = 0; slot < 6; ++slot) {
        if (starter->athlete(slot) != 0)
            last = slot;
    }
    for (int slot = 0; slot <= last; ++slot) {
        ExpandedAthlete athlete;
        const int id = starter->athlete(slot);
        if (id != 0) {
            // The first unknown ID ends the method. The list then still holds the athletes of the
            // earlier slots, so callers must go by the return value.
            if (!meldeDB->getExpandedAthlete(athlete, id)) {
                errorText = QString::asprintf("Sportler ID=%d not found in Melde-Database", id);
                qDebug("Sportler ID=%d not found in Melde-Database", id);
                return false;
            }
            if (upperCaseLastName)
                athlete.nachname = athlete.nachname.toUpper();
        }
        list << athlete;
    }
    return true;
}

// ------------------------------------------------------------ print header

bool Wertungsbogen::fillPrintHeader(SheetPrintTexts &texts, const Wertung_t *judgement)
{
    // Zero points mean that no best performance exists; a stored place or date is then ignored,
    // and texts left from an earlier call are cleared.
    if (starter->Bestleistung == 0) {
        texts.bestPoints.clear();
        texts.bestPlace.clear();
        texts.bestDate.clear();
    } else {
        texts.bestPoints = QString::fromUtf8(formatPoints(int(starter->Bestleistung)));
        texts.bestPlace = decodeText(starter->PbOrt, int(sizeof starter->PbOrt));
        // A date of 0 would otherwise print as 01.01.1970. Reading it as UTC keeps the day
        // independent of the machine's time zone.
        texts.bestDate = starter->PbDatum == 0
                             ? QString()
                             : QDateTime::fromSecsSinceEpoch(starter->PbDatum, Qt::UTC)
                                   .date()
                                   .toString(QStringLiteral("dd.MM.yyyy"));
    }

    // Recalculated before printing so that the sum matches the codes as they are now; this changes
    // the caller's record.
    updatePrufsumme();
    // The unsigned cast gives a negative sum its eight hex digits: -1 prints as FFFFFFFF.
    texts.prufsumme = QString::asprintf("%08X", quint32(starter->Prufsumme));

    texts.category.clear();
    if (reglement)
        texts.category = reglement->getKategorieName(starter->Diszi, starter->m_w, starter->AK);

    texts.declaredPoints = QString::fromUtf8(formatPoints(int(starter->aufgestellt)));
    texts.sheetName = decodeText(starter->WbName, int(sizeof starter->WbName));
    if (const int number = getStartnummer())
        texts.startNumber = QString::number(number);

    // Without a judgement the sheet's own competition is shown. If there is none, just the four
    // fields below are emptied and the others keep what the caller passed in.
    if (!judgement) {
        if (wettkampf) {
            texts.wettkampf = *wettkampf;
        } else {
            texts.wettkampf.Name.clear();
            texts.wettkampf.Ort.clear();
            texts.wettkampf.Veranstalter.clear();
            texts.wettkampf.Datum = QDate();
        }
    } else {
        Competition judged;
        // The judged competition can be looked up only when the registration database is also a
        // WertungListeDB. Otherwise, or when the lookup of WettID fails, the judgement is shown as
        // a training.
        auto *judgements = qobject_cast<WertungListeDB *>(meldeDB);
        if (judgements && judgements->getCompetition(judged, judgement->WettID)) {
            texts.wettkampf = judged;
            if (judgement->Gericht != 0)
                texts.wettkampf.Name += QString::asprintf(" Kr=%d", judgement->Gericht);
        } else {
            // For a training, Ort carries the time of day, such as 14:30, and both date and time
            // are local. Veranstalter is not touched.
            const QDateTime when = QDateTime::fromSecsSinceEpoch(judgement->timeStamp, Qt::LocalTime);
            texts.wettkampf.Name = QStringLiteral("Training");
            texts.wettkampf.Datum = when.date();
            texts.wettkampf.Ort = when.time().toString(QStringLiteral("hh:mm"));
        }
    }

    // The result speaks for the club lookup alone; the other texts are already filled when it is
    // false.
    return sheetClubText(meldeDB, *starter, texts.clubs, &texts.federation, &errorText);
}

int Wertungsbogen::getStartnummer()
{
    // The first judgement's number wins and is taken as it is. The record's own number counts only
    // from 100 up: 99 gives 0, meaning none.
    if (!wertungen.isEmpty())
        return wertungen.at(0)->Startnummer;
    return starter->startNumber >= 100 ? starter->startNumber : 0;
}

void Wertungsbogen::updatePrufsumme()
{
    // Every place goes into the sum, unused ones as the Figure of an empty text, so the position
    // of a code is part of the input.
    Figure codes[Starter_t::CodePlaces];
    for (int place = 0; place < Starter_t::CodePlaces; ++place)
        codes[place] = Figure(placeCode(place));
    starter->Prufsumme = int32_t(FigureList::checksumOf(codes, Starter_t::CodePlaces));
}

// -------------------------------------------------------------- exercises

const QList<Uebung> &Wertungsbogen::ruleBookExercises()
{
    if (!reglement) {
        uebungen.clear();
        return uebungen;
    }
    // The first row tells which discipline the cached list was loaded for, so a changed Diszi
    // leads to a reload. Callers hold a reference to this cache, and such a reload changes the
    // list under them.
    if (uebungen.isEmpty() || uebungen.first().code.disci() != starter->Diszi) {
        UebungFilter filter;
        filter.disci = starter->Diszi;
        reglement->getUebungen(uebungen, &filter);
    }
    return uebungen;
}

bool Wertungsbogen::getUebungsListe(QList<Uebung> &list)
{
    list.clear();
    const QList<Uebung> &known = ruleBookExercises();
    int gaps = 0;
    for (int place = 0; place < Starter_t::CodePlaces; ++place) {
        const QString text = placeCode(place);
        if (text.isEmpty()) {
            // Gaps are only counted here and written once another code follows. Codes at places 0
            // and 3 give four entries with two empty ones between, while a gap at the end is never
            // written.
            ++gaps;
            continue;
        }
        for (; gaps > 0; --gaps)
            list << Uebung();
        Uebung exercise;
        exercise.code = Figure(text);
        // Only a valid code can name a rule-book row.
        if (exercise.code.isValid()) {
            for (const Uebung &row : known) {
                if (row.code == exercise.code) {
                    exercise = row;
                    break;
                }
            }
        }
        // A code without a rule-book row still gets an entry holding just the code, which keeps
        // list index and place number equal.
        list << exercise;
    }
    return true;
}

int Wertungsbogen::genderClass() const
{
    switch (starter->Diszi) {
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

// ------------------------------------------------------------ correlation

double Wertungsbogen::pearsonCorrelation(const double *a, const double *b, int n)
{
    // n must be at least 1 because the means divide by it; calcKorrelation returns before calling
    // with an empty series.
    double ma = 0.0, mb = 0.0;
    for (int i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double saa = 0.0, sbb = 0.0, sab = 0.0;
    for (int i = 0; i < n; ++i) {
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
        sab += (a[i] - ma) * (b[i] - mb);
    }
    const double d = std::sqrt(sbb) * std::sqrt(saa);
    // A constant series has no deviation from its mean, so d would be a zero divisor; such pairs
    // are judged by their means instead.
    if (d < 0.00001) {
        // One or both series constant: how far apart their means are.
        const double e = std::fabs(ma - mb);
        // Equal means give 1, means 0.4 apart give 0.6, and a distance of 1 or more gives 0.
        if (e <= 0.00001)
            return 1.0;
        return e < 1.0 ? 1.0 - e : 0.0;
    }
    return std::fabs(sab / d);
}

void Wertungsbogen::calcKorrelation(QList<Korrelation> &out)
{
    out.clear();
    // The enumerators index values[] and bound the loop from X to P, so P must stay last.
    enum Kind { X, W, S, O, P };
    auto count = [](const Wertung_t::Marks &marks, int kind) -> double {
        switch (kind) {
        case X:
            return marks.X;
        case W:
            return marks.W;
        case S:
            return marks.S;
        case O:
            return marks.O;
        default:
            return marks.P;
        }
    };
    // An empty list or a single judgement forms no pair and leaves out empty.
    for (int i = 0; i + 1 < wertungen.size(); ++i) {
        for (int j = i + 1; j < wertungen.size(); ++j) {
            const Wertung_t *first = wertungen.at(i);
            const Wertung_t *second = wertungen.at(j);
            double values[5];
            for (int kind = X; kind <= P; ++kind) {
                double a[Starter_t::CodePlaces];
                double b[Starter_t::CodePlaces];
                int n = 0;
                for (int place = 0; place < Starter_t::CodePlaces; ++place) {
                    // Marks of used places are packed to the front, so n counts the declared
                    // exercises and unused places have no influence.
                    if (placeCode(place).isEmpty())
                        continue;
                    a[n] = count(first->exercises[place], kind);
                    b[n] = count(second->exercises[place], kind);
                    ++n;
                }
                // The codes are the same for every pair, so this can only happen at the first one,
                // while out is still empty.
                if (n == 0) {
                    qDebug("keine Uebungen --> keine Korrelation");
                    return;
                }
                // Marks given before the start and after the end belong to no place, so they are
                // added to the first declared exercise. P is left out of this.
                if (kind != P) {
                    a[0] += count(first->beforeStart, kind) + count(first->afterEnd, kind);
                    b[0] += count(second->beforeStart, kind) + count(second->afterEnd, kind);
                }
                values[kind] = pearsonCorrelation(a, b, n);
            }
            Korrelation entry;
            entry.x = values[X];
            entry.w = values[W];
            entry.s = values[S];
            entry.o = values[O];
            entry.p = values[P];
            qDebug("Korrelation (%d): X=%.5f  W=%.5f S=%.5f O=%.5f P=%.5f", starter->startNumber, entry.x, entry.w,
                   entry.s, entry.o, entry.p);
            out << entry;
        }
    }
}

// ----------------------------------------------------------------- checks

void Wertungsbogen::addLine(int check, const QString &text)
{
    // A line alone sets no error bit. It also serves for notes, such as a corrected age class, so
    // errorText can be filled although a check passed.
    errorText += QString::asprintf("%02d: ", check) + text + QLatin1Char('\n');
}

void Wertungsbogen::addError(int check, const QString &text)
{
    addLine(check, text);
    setError(check);
}

void Wertungsbogen::setTested(int check, bool on)
{
    if (on)
        testedFlags |= 1 << check;
    else
        testedFlags &= ~(1 << check);
}

bool Wertungsbogen::noRegistrationDb(int check)
{
    // A missing database makes the check untested, not failed: its bit in errorFlags stays clear
    // even though the calling check returns false.
    if (meldeDB)
        return false;
    errorText = QStringLiteral("no Melde-Database");
    setTested(check, false);
    return true;
}

bool Wertungsbogen::testAll(bool Handwertung)
{
    qDebug("Wertungsbogen::testAll( bool Handwertung )");
    errorFlags = 0;
    testedFlags = 0;
    // An unset discipline is taken from the first declared code, 2250 giving 2. This has to come
    // before testTeam, since team size, club rule and rule-book queries depend on it.
    if (starter->Diszi == 0) {
        for (int place = 0; place < Starter_t::CodePlaces; ++place) {
            const QString code = placeCode(place);
            std::printf("%s\n", code.toUtf8().constData());
            if (!code.isEmpty()) {
                starter->Diszi = disciplineOfNumber(textToInt(code));
                std::printf("Wertungsbogen::testAll Diszi set to=%d\n", starter->Diszi);
                break;
            }
        }
        std::fflush(stdout);
    }
    QString collected;
    testTeam();
    collected += errorText;
    testAge();
    collected += errorText;
    // For hand-entered marks the skipped checks keep both their bits at 0, so they appear as
    // neither tested nor failed.
    if (!Handwertung) {
        testUebungen();
        collected += errorText;
        testUebergaenge();
        collected += errorText;
        testStanddrehungen();
        collected += errorText;
        testEinzeln();
        collected += errorText;
    }
    errorText = collected;
    qDebug().noquote() << errorText;
    return errorFlags == 0;
}

bool Wertungsbogen::testTeam()
{
    errorFlags &= ~(1 << CheckTeam);
    const int club = starter->Verein;
    errorText.clear();
    if (noRegistrationDb(CheckTeam))
        return false;
    setTested(CheckTeam, true);

    int counted = 0;
    bool first = true;
    int lastClub = club;
    for (int place = 0; place < 6; ++place) {
        const int id = starter->athlete(place);
        if (id == 0)
            continue;
        ++counted;
        Athlete athlete;
        // An unknown athlete ends the loop, so the count can fall short and "zu wenig Sportler"
        // may be reported as well.
        if (!meldeDB->getAthlete(athlete, id)) {
            addError(CheckTeam, tr("Sportler Nummer %1 nicht in der Datenbank!").arg(place + 1));
            break;
        }
        lastClub = athlete.verein;
        // Only later slots are searched, so an ID present in two slots is reported once.
        for (int later = place + 1; later < 6; ++later) {
            if (starter->athlete(later) == id) {
                addError(CheckTeam, athlete.displayName() + QStringLiteral("   --- ") + tr("mehrfach enthalten"));
                break;
            }
        }
        if (first) {
            first = false;
            // Outside discipline 1 a stored value of 1 is kept; otherwise the first athlete
            // decides.
            if (!(starter->Diszi != 1 && starter->m_w == 1))
                starter->m_w = athlete.gender;
            starter->Verein = athlete.verein;
            continue;
        }
        // In discipline 1 a different gender is an error. Elsewhere, with mixed teams allowed, the
        // record changes to 1 and the following athletes are compared with that.
        if (athlete.gender != starter->m_w) {
            if (starter->Diszi == 1 || !mixedGenderTeams)
                addError(CheckTeam, athlete.displayName() + QStringLiteral(" --- ") + tr("hat falsches Geschlecht"));
            else
                starter->m_w = 1;
        }
        // A negative club number marks a start community: clubs 12, 12 and 30 store -12. The test
        // for > 0 keeps a further foreign club from flipping the sign back.
        if (starter->Verein > 0 && starter->Verein != athlete.verein) {
            if (QuonProps::getStartgemeinschaft(starter->Diszi))
                starter->Verein = -starter->Verein;
            else
                addError(CheckTeam, athlete.displayName() + QStringLiteral(" --- ") + tr("ist von anderem Verein"));
        }
    }
    const int needed = athletesPerDiscipline(starter->Diszi);
    if (counted < needed)
        addError(CheckTeam, tr("zu wenig Sportler"));
    else if (counted > needed)
        addError(CheckTeam, tr("zu viele Sportler"));
    // The signal carries the club of the last athlete read, not the possibly negated number in the
    // record.
    if (starter->Verein != club)
        emit VereinChanged(lastClub);
    return !hasError(CheckTeam);
}

bool Wertungsbogen::testAge()
{
    const int needed = athletesPerDiscipline(starter->Diszi);
    ageClassQuotaUsed = false;
    errorFlags &= ~(1 << CheckAge);
    errorText.clear();
    if (noRegistrationDb(CheckAge))
        return false;
    setTested(CheckAge, true);

    // A competition without a valid date cannot give ages; today can.
    const QDate day = wettkampf && wettkampf->Datum.isValid() ? wettkampf->Datum : QDate::currentDate();
    // The quotas in these rows are counted down below, so the rows are loaded anew for each run.
    AutoDeleteList<Altersklasse_t> rows;
    if (reglement)
        reglement->getAltersklassen(rows, starter->Diszi, 0);

    int common = 0;
    bool anyFound = false;
    for (int place = 0; place < needed && place < 6; ++place) {
        const int id = starter->athlete(place);
        if (id == 0)
            continue;
        Athlete athlete;
        if (!meldeDB->getAthlete(athlete, id)) {
            addError(CheckAge, tr("Sportler Nummer %1 nicht in der Datenbank!").arg(place + 1));
            break;
        }
        anyFound = true;
        // A missing birth date counts as year 0.
        const int age = day.year() - athlete.birthDate.year();
        // Ages count by calendar year: someone born in December 2010 is 14 on every day of 2024. A
        // missing birth date gives an age of about 2000 and fails the upper limit.
        if (age < 3 || age > 70) {
            addError(CheckAge, athlete.displayName() + QStringLiteral("  --- ")
                                   + tr("kein/falscher Jahrgang (Alter=%1)").arg(age));
            continue;
        }
        int mask = 0;
        for (Altersklasse_t *row : rows) {
            if (row->quota < 0 || age < row->minAge || age > row->maxAge)
                continue;
            mask |= 1 << row->ak;
            if (row->quota != 0) {
                // A restricted row admits at most its quota of athletes.
                ageClassQuotaUsed = true;
                // 0 means unrestricted, so the last admission must jump from 1 to -1. A quota of 2
                // goes to 1, then to -1, and the third athlete no longer gets the class.
                row->quota = row->quota == 1 ? -1 : row->quota - 1;
            }
        }
        // Each bit stands for one class number, and only classes open to all athletes survive:
        // masks 6 and 4 leave 4, which is class 2.
        common = place == 0 ? mask : (common & mask);
    }
    if (!anyFound)
        rows.clear();
    // Emptied ahead of the two returns below, so that they leave no classes from an earlier run.
    ageClasses.clear();
    if (hasError(CheckAge)) {
        ageClassQuotaUsed = false;
        return false;
    }
    if (!reglement) {
        setTested(CheckAge, false);
        addLine(CheckAge, tr("Altersklasse nicht getestet --- no Reglement-Database"));
        return true;
    }
    // Restricted rows are not offered as a choice, but their bits in common still let a matching
    // AK in the record stand. The entries are copies because ageClasses outlives rows and deletes
    // what it holds.
    for (const Altersklasse_t *row : qAsConst(rows)) {
        if (row->quota == 0 && (common & (1 << row->ak)))
            ageClasses.append(new Altersklasse_t(*row));
    }
    if (ageClasses.isEmpty()) {
        addError(CheckAge, tr("Keine gemeinsame Altersklasse"));
    } else if (!(common & (1 << starter->AK))) {
        // The first class in rule-book order replaces one that does not fit. This is a note, not
        // an error, so the check still passes.
        const Altersklasse_t *chosen = ageClasses.at(0);
        starter->AK = chosen->ak;
        const char *name = starter->m_w == 1 ? chosen->nameMale : chosen->nameFemale;
        addLine(CheckAge, tr("Altersklasse korrigiert auf '%1'").arg(decodeText(name, 32)));
        emit AkChanged(AK(starter->AK));
    }
    return !hasError(CheckAge);
}

bool Wertungsbogen::testUebungen()
{
    const QList<Uebung> &known = ruleBookExercises();
    errorFlags &= ~(1 << CheckExercises);
    setTested(CheckExercises, true);
    errorText.clear();

    enum Kind { None, TwoWheel, OneWheel };
    const int disci = starter->Diszi;
    // kind is the wheel group that comes first; going back to it after the other group is an
    // error. Old rules fix two wheels as first in discipline 2, otherwise the first exercise
    // decides.
    Kind kind = (!newRules && disci == 2) ? TwoWheel : None;
    int twoWheel = 0, oneWheel = 0, total = 0;
    bool afterFinal = false;
    int previous = -1;
    int previousNumber = 0;
    for (int i = 0; i < Starter_t::CodePlaces; ++i) {
        const QString code = placeCode(i);
        if (code.isEmpty())
            continue;
        const int p = i + 1;
        const int e = textToInt(code);
        ++total;

        // previous is an index and the message counts from 1: codes at indexes 3 and 6 report
        // places 5 to 6. A gap is accepted only in discipline 2 where the wheel group changes,
        // from one wheel to two only under new rules.
        if (i > previous + 1) {
            bool allowed = false;
            if (disci == 2 && previous >= 0) {
                if (!isOneWheel(previousNumber) && isOneWheel(e))
                    allowed = true;
                else if (newRules && isOneWheel(previousNumber) && !isOneWheel(e))
                    allowed = true;
            }
            if (!allowed)
                addError(CheckExercises, tr("Übung %1 bis %2 nicht definiert").arg(previous + 2).arg(i));
        }

        if (disciplineOfNumber(e) != disci)
            addError(CheckExercises, tr("Übung '%1' von anderer Disziplin").arg(code));

        if (isOneWheel(e)) {
            if (kind == None && twoWheel == 0)
                kind = OneWheel;
            // The first exercise of a wheel group may follow the other group's final one: 2300
            // after 2250 is no error.
            if (oneWheel == 0)
                afterFinal = false;
            if (twoWheel > 0 && kind == OneWheel)
                addError(CheckExercises, tr("Übung %1 auf einem Rad '%2' nach Übung auf zwei Rädern.").arg(p).arg(e));
            if (kind == TwoWheel && twoWheel == 0)
                addError(CheckExercises, tr("Übung %1 auf einem Rad '%2' vor Übung auf zwei Rädern.").arg(p).arg(e));
            ++oneWheel;
        } else {
            if (total == 1)
                kind = TwoWheel;
            if (twoWheel == 0)
                afterFinal = false;
            if (oneWheel > 0 && kind == TwoWheel)
                addError(CheckExercises, tr("Übung %1 auf zwei Rädern '%2' nach Übung auf einem Rad.").arg(p).arg(e));
            ++twoWheel;
        }

        for (int q = i + 1; q < Starter_t::CodePlaces; ++q) {
            const QString later = placeCode(q);
            if (!later.isEmpty() && textToInt(later) == e) {
                addError(CheckExercises, tr("Übungsgruppe '%1' mehrfach enthalten (%2 + %3)").arg(e).arg(p).arg(q + 1));
                break;
            }
        }

        if (afterFinal)
            addError(CheckExercises, tr("Übung %1 nach der Schlußübung!").arg(p));
        // Set after the test above, so the final exercise itself is not reported, only one that
        // follows it.
        afterFinal = isFinalExercise(e);
        previous = i;
        previousNumber = e;
    }

    // Done before the return below, so the checksum is current even without a rule book.
    updatePrufsumme();

    if (!reglement) {
        // Order and duplicates were checked without the rule book. An error found there stands as
        // tested; with none, the check counts as untested.
        if (!hasError(CheckExercises))
            setTested(CheckExercises, false);
        addLine(CheckExercises, tr("Übungen nicht getestet --- no Reglement-Database"));
        return !hasError(CheckExercises);
    }

    int maxOneWheel = 0, minOneWheel = 0;
    const int maximum = reglement->getFigureLimits(disci, starter->AK, &maxOneWheel, &minOneWheel);
    if (total > maximum)
        addError(CheckExercises, tr("mehr als die erlaubten %1 Übungen definiert").arg(maximum));
    if (newRules) {
        // A limit of 0 means that none applies.
        if (maxOneWheel != 0 && maxOneWheel < oneWheel)
            addError(CheckExercises, tr("mehr als die erlaubten %1 Übungen auf einem Rad").arg(maxOneWheel));
        if (minOneWheel != 0 && minOneWheel > oneWheel)
            addError(CheckExercises, tr("weniger als die erforderlichen %1 Übungen auf einem Rad").arg(minOneWheel));
        if (disci == 2 && twoWheel == 0)
            addError(CheckExercises, tr("keine Übung auf zwei Rädern"));
    }

    double sum = basePoints(reglement);
    for (int j = 0; j < Starter_t::CodePlaces; ++j) {
        const QString code = placeCode(j);
        if (code.isEmpty())
            continue;
        bool found = false;
        for (const Uebung &row : known) {
            if (row.code.text() == code) {
                sum += row.value;
                found = true;
                break;
            }
        }
        if (!found)
            addError(CheckExercises, tr("Nr %1: Übung '%2' nicht im Reglement").arg(j + 1).arg(code));
    }
    // Points are stored in hundredths, and adding 0.5 rounds to the nearest: 87.35 becomes 8735.
    // The 16-bit field holds at most 655.35 points.
    starter->aufgestellt = uint16_t(int(sum * 100 + 0.5));
    return !hasError(CheckExercises);
}

bool Wertungsbogen::testUebergaenge()
{
    errorFlags &= ~(1 << CheckPassages);
    setTested(CheckPassages, true);
    errorText.clear();
    if (!reglement) {
        setTested(CheckPassages, false);
        addLine(CheckPassages, tr("Übergänge nicht getestet --- no Reglement-Database"));
        return true;
    }
    AutoDeleteList<PassageRule> rules;
    if (!reglement->getUebergaenge(rules, starter->Diszi))
        addError(CheckPassages, tr("Reglement-Database Fehler"));
    // Without rules the loop below has nothing to compare, and the check counts as untested.
    if (rules.isEmpty())
        setTested(CheckPassages, false);

    for (int i = 0; i < Starter_t::CodePlaces; ++i) {
        const char *code = starter->code(i);
        if (code[0] == '\0')
            continue;
        const char *next = i + 1 < Starter_t::CodePlaces ? starter->code(i + 1) : nullptr;
        // Only the directly following place counts; a gap or the end of the list gives 0. The n >
        // 0 test below keeps a 0 in rule->next from matching that.
        const int n = next && next[0] != '\0' ? textToInt(decodeText(next, Starter_t::CodeSize)) : 0;
        for (const PassageRule *rule : rules) {
            // The bounded comparison also works for a code that fills its field without a
            // terminator. The loop goes on after a match, so several rules for one code must all
            // be met.
            if (std::strncmp(rule->code, code, Starter_t::CodeSize) != 0)
                continue;
            bool met = false;
            for (int k = 0; k < 6 && n > 0; ++k)
                met = met || rule->next[k] == n;
            if (!met)
                addError(CheckPassages,
                         tr("Übung %1 '%2' --- keine/falsche Folgeübung").arg(i + 1).arg(placeCode(i)));
        }
    }
    return !hasError(CheckPassages);
}

int Wertungsbogen::countGroupMembers(const AutoDeleteList<GroupLimit> &groups) const
{
    int count = 0;
    for (int i = 0; i < Starter_t::CodePlaces; ++i) {
        const QString code = placeCode(i);
        if (code.isEmpty())
            continue;
        for (const GroupLimit *group : groups) {
            const QString prefix = decodeText(group->nr, int(sizeof group->nr));
            // An empty prefix would match every code. The break counts a place once even if
            // several prefixes fit, as "2" and "21" do for 2101.
            if (!prefix.isEmpty() && code.startsWith(prefix)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

bool Wertungsbogen::testGroupLimit(int check, bool standSpins)
{
    errorFlags &= ~(1 << check);
    setTested(check, false);
    errorText.clear();
    if (!reglement) {
        addLine(check, standSpins ? tr("Standdrehungen nicht getestet --- no Reglement-Database")
                                  : tr("Einzeln nicht getestet --- no Reglement-Database"));
        return true;
    }
    if (!standSpins && !newRules) {
        addLine(check, tr("'Einzeln' gibt es erst ab 2008"));
        return true;
    }
    AutoDeleteList<GroupLimit> groups;
    const int allowed = standSpins ? reglement->getStanddrehungen(groups, starter->Diszi)
                                   : reglement->getEinzeln(groups, starter->Diszi);
    // -1 is a database error and 0 means no limit, which passes as untested. With a limit of 3,
    // three matching codes pass and a fourth fails.
    if (allowed == -1) {
        setTested(check, true);
        addError(check, tr("Reglement-Database Fehler"));
    } else if (allowed > 0) {
        setTested(check, true);
        if (countGroupMembers(groups) > allowed)
            addError(check, standSpins ? tr("mehr als die erlaubten %1 Standdrehungen").arg(allowed)
                                       : tr("mehr als die erlaubten %1 Einzel Übungen").arg(allowed));
    }
    return !hasError(check);
}

// Unlike testEinzeln, this also asks the rule book under old rules.
bool Wertungsbogen::testStanddrehungen()
{
    return testGroupLimit(CheckStandSpins, true);
}

bool Wertungsbogen::testEinzeln()
{
    return testGroupLimit(CheckSingle, false);
}
