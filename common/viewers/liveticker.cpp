/*
 * Registers a competition with a web service and then posts live data and results to it as forms.
 * The state is in m_id: negative is off, 0 is registering, and a positive value is the id the
 * service gave, which the later forms carry along with the password. setActive() starts
 * sendWettkampf(), which asks for competition and password and posts them; httpResponse() takes
 * the id from the reply, sends the results already stored and announces the connection. From then
 * on AnzeigeWertung() and disziFinished() post as events arrive. An error reported by the
 * transport or the service ends in setActive(false), after which the user has to start again.
 */
#include "liveticker.h"

#include "httpengine.h"
#include "infotermarea.h"
#include "livetickerform.h"
#include "netstore.h"
#include "textroutines.h"
#include "userprompt.h"
#include "wallclock.h"
#include "wettkampfdialog.h"
#include "wettkampfedit.h"

#include <QDebug>
#include <QInputDialog>
#include <QLineEdit>
#include <QNetworkReply>
#include <QSettings>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <limits>

const char *const LiveTicker::BaseUrlKey = "LIVETICKER_URL";

namespace {
// Tells "not read yet" from a base address that is really empty. Both variables are shared by all
// LiveTicker objects.
bool s_baseSet = false;
QString s_base;

const TavixAddress office(AppBuero, 0, 0);

QString title()
{
    return QStringLiteral("Liveticker");
}

template <std::size_t N>
QString fieldText(const char (&field)[N])
{
    return decodeText(field, int(qstrnlen(field, N)));
}

// Blanks as a Latin-1 text's simplified() removes them.
bool isBlank(char c)
{
    // char may be signed, so without the cast 0x85 and 0xa0 would be negative and never match.
    const uchar u = uchar(c);
    return (u >= 0x09 && u <= 0x0d) || u == 0x20 || u == 0x85 || u == 0xa0;
}

// Reads a line as a whole number as its Latin-1 text, simplified, reads
// with toInt(): blanks around it, an optional sign, decimal digits.
bool readNumber(const char *line, int size, int *value)
{
    int begin = 0, end = size;
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (line[begin] == '+' || line[begin] == '-'))
        negative = line[begin++] == '-';
    if (begin == end)
        return false;
    qint64 n = 0;
    for (int i = begin; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        n = n * 10 + (line[i] - '0');
        // Stopping here keeps n far from overflowing however many digits follow. One more than the
        // largest int is let through because -2147483648 is valid; the same digits without a minus
        // are refused by the range check below.
        if (n > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    n = negative ? -n : n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    *value = int(n);
    return true;
}

// The number of the last line of a reply that reads as one, 0 when none
// does: read from the end, a line at a time, without copying the reply.
int lastNumber(const QByteArray &body)
{
    // In "OK\n17\n" the first pass sees the empty text after the last line feed, the second reads
    // "17" and returns it. At the first line start is 0, end becomes -1 and the loop stops.
    int end = body.size();
    while (end > 0) {
        const int start = body.lastIndexOf('\n', end - 1) + 1;
        int value = 0;
        if (readNumber(body.constData() + start, end - start, &value))
            return value;
        end = start - 1;
    }
    return 0;
}
} // namespace

LiveTicker::LiveTicker(NetStore *store, const QStringList &arguments)
    : m_store(store)
{
    m_competition.Datum = QDate::currentDate();
    HttpEngine *engine = HttpEngine::instance();
    // The engine is a shared instance, and the replies it reports all arrive in the one slot
    // httpResponse(), which has to tell registration from later posts by m_id and the number in
    // the reply.
    connect(engine, &HttpEngine::finished, this, &LiveTicker::httpResponse);
    engine->setTimeout(10000);
    const QStringList urls = arguments.filter(QStringLiteral("--url="), Qt::CaseSensitive);
    if (urls.size() == 1) {
        const QString &argument = urls.first();
        // Only the first "=" separates, so further ones inside the address are kept.
        setBaseUrl(argument.mid(argument.indexOf(QLatin1Char('=')) + 1));
        qDebug() << "BASE_URL chnaged to:" << s_base;
    }
}

LiveTicker::~LiveTicker() = default;

// Reads the setting on first use and then keeps it. A later change of the setting has no effect
// until resetBaseUrl(), and an address given to setBaseUrl() takes precedence over it.
QString LiveTicker::baseUrl()
{
    if (!s_baseSet) {
        s_base = QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
                     .value(QLatin1String(BaseUrlKey), QStringLiteral("https://localhost/liveticker/"))
                     .toString();
        s_baseSet = true;
    }
    return s_base;
}

void LiveTicker::setBaseUrl(const QString &url)
{
    s_base = url;
    s_baseSet = true;
}

void LiveTicker::resetBaseUrl()
{
    s_base.clear();
    s_baseSet = false;
}

QString LiveTicker::pageUrl(const char *page)
{
    // The page name is appended as it is, so the base address has to end in a slash.
    return baseUrl() + QLatin1String(page);
}

void LiveTicker::post(const char *page, const LiveTickerForm &form)
{
    HttpEngine::instance()->post(QUrl(pageUrl(page)), form.body());
}

void LiveTicker::setActive(bool on)
{
    qDebug("LiveTicker::setActive %d", on);
    if (on) {
        if (m_id < 0) {
            m_id = 0;
            m_password.clear();
            // The delay lets this method return and report the active state before the dialogs
            // open. The id is already 0 by then, which sendWettkampf() checks in order to notice
            // that it was switched off in between.
            QTimer::singleShot(10, this, &LiveTicker::sendWettkampf);
            HttpEngine::instance()->setMaxTries(1);
        } else {
            qDebug("LiveTicker::setActive already activated!");
        }
    } else {
        // Posts still waiting are dropped with the registration they belong to.
        HttpEngine::instance()->clearQueue();
        m_id = -1;
    }
    emit active(m_id != -1);
}

// A competition confirmed in the dialog takes precedence: once m_enteredByHand is set, those
// passed in here are ignored.
void LiveTicker::setWettkampf(Competition competition)
{
    if (m_enteredByHand) {
        qDebug("Wettkampf already entered, ignoring setWettkampf !!");
        return;
    }
    qDebug("LiveTicker::setWettkampf !!");
    m_competition = competition;
}

// Explains why registration cannot go on and switches off, so callers only have to return.
void LiveTicker::warn(const QString &text)
{
    showRichMessage(title(), text, PromptRequest::Warning);
    setActive(false);
}

void LiveTicker::sendWettkampf()
{
    if (m_id != 0)
        return; // switched off before the registration started
    if (!m_enteredByHand || m_competition.Name.isEmpty()) {
        // Set before the dialog opens, so that a setWettkampf() call arriving during its event
        // loop cannot replace the competition being edited. Cancelling or an empty name takes it
        // back; after success, a later start skips this dialog and asks only for the password.
        m_enteredByHand = true;
        WettkampfDialog dialog(nullptr, nullptr);
        dialog.edit->showCompetition(&m_competition);
        if (dialog.exec() != QDialog::Accepted) {
            m_enteredByHand = false;
            setActive(false);
            return;
        }
        Competition entered = dialog.edit->form;
        // A name of nothing but blanks becomes empty here and is refused below.
        entered.Name = entered.Name.simplified();
        m_competition = entered;
        if (m_competition.Name.isEmpty()) {
            m_enteredByHand = false;
            warn(tr("Ohne <b>Wettkampfname</b> kann keine Verbindung zum Server aufgebaut werden.<br>Starten Sie "
                    "den Liveticker neu und geben den Wettkampf ein."));
            return;
        }
    }
    QInputDialog input;
    input.setWindowTitle(title());
    input.setLabelText(tr("Bitte geben Sie das Kennwort für den Wettkampf ein."));
    input.setTextEchoMode(QLineEdit::Password);
    input.setTextValue(QString());
    const bool accepted = input.exec() == QDialog::Accepted;
    // Cancelling and confirming an empty field are treated alike: both give an empty password and
    // end in the warning.
    const QString password = accepted ? input.textValue() : QString();
    input.setTextValue(QString());
    if (password.isEmpty()) {
        warn(tr("Ohne <b>Kennwort</b> kann keine Verbindung zum Server aufgebaut werden.<br>Starten Sie den "
                "Liveticker neu und geben ein Kennwort ein."));
        return;
    }
    // The dialogs run their own event loop, in which setActive(false) may have set the id to -1;
    // nothing must be registered then.
    if (m_id != 0)
        return; // switched off while the dialogs were open
    m_password = password;
    LiveTickerForm form;
    // The password goes into the field "Benutzer", here as in the later forms.
    form.add(QStringLiteral("Datum"), m_competition.Datum.toString(QStringLiteral("yyyy-MM-dd")))
        .add(QStringLiteral("Ort"), m_competition.Ort)
        .add(QStringLiteral("Name"), m_competition.Name)
        .add(QStringLiteral("Benutzer"), m_password);
    post("wettbewerbe_eingabe.php", form);
}

void LiveTicker::toOffice(int kind, const QString &text)
{
    NetTextMessage message;
    message.time = QTime::currentTime();
    message.kind = kind;
    message.text = text;
    emit sendTextMessage(message, office);
}

// Sorts replies by their last number: positive is a competition id, 0 means there is nothing to
// act on, negative is an error code. Transport errors and negative numbers share the message and
// the switch-off at the end.
void LiveTicker::httpResponse(QNetworkReply *reply)
{
    if (!reply)
        return;
    QString error;
    if (HttpEngine::replyError(reply) != 0) {
        // The text becomes part of a rich-text message, so characters such as "<" have to be
        // escaped.
        error = HttpEngine::replyErrorString(reply).toHtmlEscaped();
    } else {
        QByteArray body = reply->readAll();
        // Only the text before the first zero byte is searched for a number.
        const int zero = body.indexOf('\0');
        if (zero >= 0)
            body.truncate(zero);
        const int value = lastNumber(body);
        if (value > 0) {
            if (value == m_id)
                return; // the service acknowledges with the id it gave
            // The id has to be set before sendResults(), whose forms carry it. The message is put
            // off to the event loop, so that the stored results are posted and connected() is
            // emitted before the user has to answer anything.
            m_id = value;
            QTimer::singleShot(0, this, &LiveTicker::displayWettID);
            HttpEngine::instance()->setMaxTries(6);
            sendResults();
            emit connected();
            return;
        }
        if (value == 0)
            return;
        const int code = -value;
        // The code is a set of bits: -4 and -6 both contain bit 4 and report a wrong password,
        // while -3 is shown as "Fehlerwert=3".
        if (code & 4)
            error = tr("Der Wettkampf konnte <b>nicht beim Liveticker angemeldet</b> werden.<br><br><b>Sie haben ein "
                       "falsches Kennwort eingegeben</b><br><br>Bitte starten Sie den Liveticker erneut und geben das "
                       "richtige Kennwort ein.");
        else
            error = QStringLiteral("Fehlerwert=%1").arg(code);
    }
    const QString message = tr("Es ist ein <b>Verbindungsfehler zum Liveticker</b> aufgetreten:") +
                            QStringLiteral("<br><b>") + error + QStringLiteral("</b>") +
                            QStringLiteral("<br><br><font color=\"red\">") +
                            tr("Der liveticker wurde angehalten! <br>Bitte prüfen Sie die Internetverbindung und "
                               "starten den Liveticker erneut.");
    // A failed registration, with id 0, is shown on the screen and not sent to the office. A later
    // error goes to the office and appears here only if the user agreed in displayWettID(). Both
    // tests need the old id, so setActive(false), which overwrites it, comes last.
    if (m_id != 0)
        toOffice(3, message);
    if (m_id == 0 || m_showErrors)
        showRichMessage(title(), message, PromptRequest::Critical);
    setActive(false);
}

void LiveTicker::displayWettID()
{
    const QString overview = baseUrl() + QStringLiteral("liveticker.php");
    const QString own = overview + QStringLiteral("?ID_Wettbewerb=") + QString::number(m_id);
    // Both addresses are filled in by one arg() call, so a percent sequence within the first is
    // not mistaken for a place marker when the second is inserted.
    const QString text = tr("Sie haben den Wettkampf <b>erfolgreich beim Liveticker angemeldet</b>.<br><br>Der "
                            "Wettkampf kann direkt unter <a href=\"%1\">%1</a> verfolgt werden.<br><br>Die Übersicht "
                            "aller Wettkämpfe ist unter <a href=\"%2\">%2</a> verfügbar")
                             .arg(own.toHtmlEscaped(), overview.toHtmlEscaped());
    showRichMessage(title(), text, PromptRequest::Information);
    toOffice(1, text);
    m_showErrors = askYesNo(title(),
                            tr("Sollen evtl. auftretende Verbingungsfehler auch hier auf dem Infoterminal "
                               "signalisiert werden?"),
                            PromptRequest::Question, false);
}

void LiveTicker::AnzeigeWertung(const InfoTermArea *area)
{
    if (!area || m_id < 0)
        return;
    const NetStarterLong &s = area->starter;
    const int number = s.startNumber;
    bool final = false;
    QString ridden;
    // States below 4 are still running and show at least 0 points. State 4 is a final result, 5 is
    // sent as "-1" and higher states as "-2" in place of points.
    if (s.state < 4) {
        ridden = LiveTickerForm::points(s.givenPoints < 1 ? 0 : s.givenPoints);
    } else if (s.state == 4) {
        final = true;
        ridden = LiveTickerForm::points(s.givenPoints);
    } else if (s.state == 5) {
        final = true;
        ridden = QStringLiteral("-1");
        qDebug("LiveTicker::AnzeigeWertung: %d ATTEST!", number);
    } else {
        final = true;
        ridden = QStringLiteral("-2");
        qDebug("LiveTicker::AnzeigeWertung: %d FEHLT!", number);
    }
    qDebug("LiveTicker::AnzeigeWertung isFinal(%d) pause(%d)", final, area->pause);
    const QString name = fieldText(s.name);
    const QString club = fieldText(s.club);
    LiveTickerForm form;
    // Points ridden come from the starter record, declared points from area->given. During a pause
    // the name is replaced by "Pause" and the club left empty. The time is what the area's clock
    // shows now: started at second 1000, it gives 90 at second 1090.
    form.add(QStringLiteral("Startnummer"), number)
        .add(QStringLiteral("ID_Wettbewerb"), m_id)
        .add(QStringLiteral("Starter"), area->pause ? QStringLiteral("Pause") : LiveTickerForm::starterName(name))
        .add(QStringLiteral("Verein"), area->pause ? QString() : club)
        .add(QStringLiteral("ausgefahren"), ridden)
        .add(QStringLiteral("aufgestellt"), LiveTickerForm::points(area->given))
        .add(QStringLiteral("Disziplin"), m_store ? m_store->getDisziName(s.categoryKey) : QString())
        .add(QStringLiteral("Benutzer"), m_password)
        .add(QStringLiteral("Fahrzeit_sec"), QString::number(area->elapsed(WallClock::now())));
    post("livedaten_eingabe.php", form);
    // Every call updates the live page; a final result goes to the result page as well, with the
    // same form. In a pause the form names no starter, so it must not be stored as a result.
    if (final && !area->pause) {
        qDebug() << "LiveTicker::AnzeigeWertung result:" << number << name << club;
        post("liveticker_eingabe.php", form);
    }
}

// Posts what the store already holds, so that a ticker started in mid-competition catches up. It
// walks through 84 possible lists, six disciplines by two genders by seven ages.
void LiveTicker::sendResults()
{
    if (!m_store)
        return;
    for (int discipline : {1, 2, 4, 5, 6, 7}) {
        for (int gender = 1; gender <= 2; ++gender) {
            for (int age = 1; age <= 7; ++age) {
                QString listTitle;
                ACStartResultlist list;
                // The three numbers are packed into one key: discipline 2, gender 1, age 3 gives 3
                // + 8 + 48 = 59. Age stays below 8 and age with gender below 24, so no two
                // combinations share a key.
                m_store->getResultList(listTitle, list, age + gender * 8 + discipline * 24, 0, false);
                bool complete = true;
                for (const ACStartResult &e : qAsConst(list.entries)) {
                    QString ridden;
                    if (e.state == 4)
                        ridden = LiveTickerForm::points(e.points < 1 ? 0 : e.points);
                    else if (e.state == 5)
                        ridden = QStringLiteral("-1");
                    else if (e.state == 6)
                        ridden = QStringLiteral("-2");
                    // Any other state has no final result yet: the entry is left out, and the list
                    // cannot be reported as finished.
                    if (ridden.isEmpty()) {
                        complete = false;
                        continue;
                    }
                    LiveTickerForm form;
                    form.add(QStringLiteral("Startnummer"), e.startNumber)
                        .add(QStringLiteral("ID_Wettbewerb"), m_id)
                        .add(QStringLiteral("Starter"), LiveTickerForm::starterName(e.name))
                        .add(QStringLiteral("Verein"), e.clubs.join(QStringLiteral(" / ")))
                        .add(QStringLiteral("ausgefahren"), ridden)
                        .add(QStringLiteral("aufgestellt"), LiveTickerForm::points(e.declaredPoints))
                        .add(QStringLiteral("Disziplin"), listTitle)
                        .add(QStringLiteral("Benutzer"), m_password);
                    post("liveticker_eingabe.php", form);
                }
                // An empty list has nothing missing but is not finished either, hence the first
                // test. The end is reported after the list's own results have been posted.
                if (!list.entries.isEmpty() && complete)
                    disziFinished(listTitle);
            }
        }
    }
}

// Reports the end of a discipline to the page that also takes results. The starter fields are
// filled with 0, and "beendet" set to 1 tells this form from a result. Nothing is sent while
// switched off or without a title.
void LiveTicker::disziFinished(QString listTitle)
{
    if (m_id < 0 || listTitle.isEmpty())
        return;
    LiveTickerForm form;
    form.add(QStringLiteral("Startnummer"), 0)
        .add(QStringLiteral("ID_Wettbewerb"), m_id)
        .add(QStringLiteral("Starter"), 0)
        .add(QStringLiteral("Verein"), 0)
        .add(QStringLiteral("ausgefahren"), 0)
        .add(QStringLiteral("aufgestellt"), 0)
        .add(QStringLiteral("Disziplin"), listTitle)
        .add(QStringLiteral("Benutzer"), m_password)
        .add(QStringLiteral("beendet"), 1);
    post("liveticker_eingabe.php", form);
}
