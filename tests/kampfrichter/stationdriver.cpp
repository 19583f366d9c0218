// The station driver: runs the real judge's station (the program's own
// start-up, window and database) in a folder of its own and lets a test steer
// it through a line script on standard input, reporting on standard output as
// JSON lines. Tests of the station, of the chief judge's program and of whole
// judgings start it as a process, one per jury station.
//
// Set-up: with the environment variable STATION_DIR set, the driver makes
// STATION_DIR/home, tmp, run and work, points HOME, TMPDIR, XDG_CONFIG_HOME
// and XDG_RUNTIME_DIR there, links the built "DE" language folder (from
// TAVIX_BINARY_DIR/bin, else the build this driver belongs to) into work,
// works in it and presets the per-user setting "LANGUAGE" = "DE". Without
// STATION_DIR it runs in the environment it was given. Its command-line
// arguments are the program's (a second start with arguments in the same
// folder hands them to the first and ends with exit code 1).
//
// Script: one command per line; empty lines and lines starting with '#' are
// skipped. Two kinds of commands:
//
// Answers, taken at once and used in order by whatever asks next:
//   answer <button text>   the next box of the message seam: for a yes/no
//                          box "Yes"/"Ja" or "No"/"Nein", for a box with
//                          named buttons the button of that text. A box that
//                          finds no answer waits (up to 60 s, then gets the
//                          default answer). A plain message (only OK) takes
//                          no answer: it is reported and closed at once.
//   connect <area> <jury>  the next connect dialog: choose and press OK.
//   connect cancel         the next connect dialog: press its cancel button.
//   dialog <button text>   the next other modal dialog: press that button
//                          ("accept"/"reject" call the slot). A modal dialog
//                          without a scripted answer is rejected.
//
// Steps, run one after the other (each reports {"event":"ok",...} with the
// command and the wall-clock time in ms when it has run):
//   key <keys>             a key press and release on the station window, in
//                          QKeySequence text ("Q", "Shift+Q", "Right", "F6").
//   press <keys>           the same as the keyboard delivers it: to the active
//                          station window through the window system, so that
//                          the window's shortcuts take part.
//   keymap <n>             choose the key layout n in the settings menu.
//   wait <ms>              pause the script.
//   until <probe> <value>  pause until the probe reads value (the rest of
//                          the line, blanks included; nothing for an empty
//                          text), at most the time-out; the "ok" report has
//                          "timeout": true when it never did.
//   contains <probe> <text>
//                          the same until the probe's text contains text.
//   timeout <ms>           the time-out of until and contains (10000).
//   get <probe>            report {"event":"value","probe":...,"value":...}.
//   call <slot>            invoke a slot without arguments of the window, else
//                          of the judging control, else of the entry panel
//                          ("neu", "Verbinden", "print", "close", ...).
//   pupil on|off           switch the transport's pupil mode.
//   printto <file>         from now on the printer choice is accepted and
//                          prints into this PDF file.
//   printon <queue>        from now on the printer choice is accepted and
//                          prints on this queue of the print service that
//                          CUPS_SERVER names.
//   row <n>                select row n of the judgement table.
//   quit                   close the window (refusals apply).
//   exit                   end the program at once.
//
// Probes: state, running, jury (of the judgement), sheet (selected sheet id),
// startnumber, gueltig (released or printed), enabled (the panel), title (the
// title strip's text), status (temporary status message), statuslabel (the
// status bar's text label), release, header0 .. header4, writer, announcer,
// row (current table row), cell:<row>,<column>, hidden:<column>, hint (the
// key legend's hint), keymap (the legend's layout type), help (1 while the
// help viewer is shown), clock (1 while the panel's clock runs), seconds (the
// clock's seconds), address (the transport's own address as type.area.sub),
// present:<type>.<area>.<sub> (1 when the transport knows that station),
// table (the judgement table's texts, row by row, and "markColumns": the
// column of each mark kind T, P, X, W, S, O), traffic (the transport's
// totals since the start: {"sent","resent",
// "dropped","duplicates"}),
// count:<table> (rows of a database table), im (the
// variable QT_IM_MODULE).
//
// Reports: {"event":"ready","im":...} once the window is shown; for every box
// {"event":"box","kind":...,"title":...,"text":...,"icon":...,"buttons":[...],
// "answer":...,"value":...} (value: a text question's suggestion); for every
// other modal dialog {"event":"dialog","class":...,"title":...};
// {"event":"exit","code":n} at the end.

#include "helpviewer.h"
#include "kampfrichtermainwindow.h"
#include "kampfrichterstart.h"
#include "kampfrichterwindow.h"
#include "modaldriver.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printservice.h"
#include "tablecontents.h"
#include "tavixclock.h"
#include "tavixstatusbar.h"
#include "tavixtitle.h"
#include "traffictally.h"
#include "userprompt.h"
#include "wertungedit.h"
#include "wertungkeymap.h"
#include "wertungtable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void emitJson(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

class Driver : public QObject, public PromptHandler
{
public:
    Driver()
    {
        m_dialogs.setFallback([this](const ModalDriver::Seen &seen) { return dialogStep(seen); });
        m_report.setInterval(20);
        connect(&m_report, &QTimer::timeout, this, &Driver::reportDialogs);
        m_report.start();
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, &Driver::readInput);
        UserPrompt::setHandler(this);
    }
    ~Driver() override { UserPrompt::setHandler(nullptr); }

    void setWindow(KampfrichterWindow *window)
    {
        m_window = window;
        m_traffic = std::make_unique<TrafficTally>(window->stationTransport()->netStatistic());
        QJsonObject ready{{"event", "ready"}, {"im", QString::fromLocal8Bit(qgetenv("QT_IM_MODULE"))}};
        emitJson(ready);
        QTimer::singleShot(0, this, &Driver::runSteps);
    }

    PromptAnswer ask(const PromptRequest &request) override
    {
        QJsonArray buttons;
        for (const QString &b : request.buttons)
            buttons << b;
        QElapsedTimer waited;
        waited.start();
        // A plain message has only its OK: it takes no answer from the script.
        while (request.kind != PromptRequest::Message && m_answers.isEmpty() && waited.elapsed() < 60000 && !m_inputClosed)
            QTest::qWait(20);
        const QString given =
            request.kind == PromptRequest::Message || m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        PromptAnswer answer;
        const QString g = given.toLower();
        switch (request.kind) {
        case PromptRequest::YesNo:
            answer.accepted = given.isEmpty() ? false : (g == QLatin1String("yes") || g == QLatin1String("ja"));
            break;
        case PromptRequest::Buttons:
            answer.button = given.isEmpty() ? request.defaultButton : request.buttons.indexOf(given);
            break;
        case PromptRequest::TextInput:
            answer.accepted = !given.isEmpty();
            answer.text = given;
            break;
        default:
            break;
        }
        emitJson(QJsonObject{{"event", "box"},
                             {"kind", int(request.kind)},
                             {"title", request.title},
                             {"text", request.text},
                             {"icon", request.icon},
                             {"buttons", buttons},
                             {"answer", given},
                             {"value", request.value},
                             {"ms", double(nowMs())}});
        return answer;
    }

private:
    ModalDriver::Step dialogStep(const ModalDriver::Seen &)
    {
        ModalDriver::Step step;
        step.button = QStringLiteral("reject");
        if (m_dialogSteps.isEmpty())
            return step;
        return m_dialogSteps.takeFirst();
    }

    void reportDialogs()
    {
        const QList<ModalDriver::Seen> &seen = m_dialogs.seen();
        for (; m_reported < seen.size(); ++m_reported) {
            const ModalDriver::Seen &s = seen.at(m_reported);
            emitJson(QJsonObject{{"event", "dialog"}, {"class", s.className}, {"title", s.title}, {"text", s.text}});
        }
    }

    void readInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input->setEnabled(false);
            m_inputClosed = true;
            return;
        }
        m_pending.append(buffer, int(n));
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            take(line);
        }
        runSteps();
    }

    // Answers are kept at once; steps wait their turn.
    void take(const QString &line)
    {
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (word == QLatin1String("answer")) {
            m_answers << rest;
        } else if (word == QLatin1String("connect")) {
            ModalDriver::Step step;
            if (rest == QLatin1String("cancel")) {
                step.action = [](QWidget *dialog) {
                    // The left button of the dialog is its cancel button.
                    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
                    for (QPushButton *b : buttons) {
                        if (!b->isDefault()) {
                            b->click();
                            return;
                        }
                    }
                };
            } else {
                const QStringList numbers = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                step.action = [numbers](QWidget *dialog) {
                    const QList<QComboBox *> boxes = dialog->findChildren<QComboBox *>();
                    for (int i = 0; i < boxes.size() && i < numbers.size(); ++i)
                        boxes.at(i)->setCurrentIndex(boxes.at(i)->findText(numbers.at(i)));
                    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                        if (b->isDefault()) {
                            b->click();
                            return;
                        }
                    }
                };
            }
            m_dialogSteps << step;
        } else if (word == QLatin1String("dialog")) {
            ModalDriver::Step step;
            step.button = rest;
            m_dialogSteps << step;
        } else {
            m_steps << line;
        }
    }

    void runSteps()
    {
        if (m_running || !m_window)
            return;
        m_running = true;
        while (!m_steps.isEmpty() && m_window) {
            const QString line = m_steps.takeFirst();
            QJsonObject done{{"event", "ok"}, {"command", line}};
            run(line, done);
            done.insert(QStringLiteral("ms"), double(nowMs()));
            emitJson(done);
        }
        m_running = false;
    }

    void run(const QString &line, QJsonObject &done)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString &word = words.first();
        const QString arg = words.value(1);
        if (word == QLatin1String("key") || word == QLatin1String("press")) {
            const QKeySequence sequence(arg);
            if (sequence.isEmpty()) {
                done.insert(QStringLiteral("error"), QStringLiteral("unknown key"));
                return;
            }
            const int code = sequence[0];
            const auto key = Qt::Key(code & ~Qt::KeyboardModifierMask);
            const auto modifiers = Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask);
            if (word == QLatin1String("key")) {
                QTest::keyClick(m_window, key, modifiers);
                return;
            }
            if (QGuiApplication::focusWindow() != m_window->windowHandle()) {
                QApplication::setActiveWindow(m_window);
                if (!QTest::qWaitForWindowActive(m_window)) {
                    done.insert(QStringLiteral("error"), QStringLiteral("window not active"));
                    return;
                }
            }
            QTest::keyClick(m_window->windowHandle(), key, modifiers);
        } else if (word == QLatin1String("keymap")) {
            bool chosen = false;
            for (QAction *entry : m_window->keymapEntries()->actions()) {
                if (entry->data().toInt() == arg.toInt()) {
                    entry->trigger();
                    chosen = true;
                    break;
                }
            }
            if (!chosen)
                done.insert(QStringLiteral("error"), QStringLiteral("no such key layout"));
        } else if (word == QLatin1String("wait")) {
            QTest::qWait(arg.toInt());
        } else if (word == QLatin1String("until") || word == QLatin1String("contains")) {
            const QString expected = line.section(QLatin1Char(' '), 2);
            const bool exact = word == QLatin1String("until");
            auto reached = [&] {
                const QJsonValue v = probe(arg);
                const QString text = v.isDouble() ? QString::number(v.toInt()) : v.toString();
                return exact ? text == expected : text.contains(expected);
            };
            QElapsedTimer timer;
            timer.start();
            while (!reached() && timer.elapsed() < m_timeout)
                QTest::qWait(20);
            if (!reached())
                done.insert(QStringLiteral("timeout"), true);
        } else if (word == QLatin1String("timeout")) {
            m_timeout = arg.toInt();
        } else if (word == QLatin1String("get")) {
            emitJson(QJsonObject{{"event", "value"}, {"probe", arg}, {"value", probe(arg)}});
        } else if (word == QLatin1String("call")) {
            QObject *targets[] = {m_window, m_window->judgingControl(), m_window->judgingControl()->panel()};
            bool called = false;
            for (QObject *target : targets) {
                if (target->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(qPrintable(arg + "()"))) >= 0) {
                    called = QMetaObject::invokeMethod(target, qPrintable(arg));
                    break;
                }
            }
            if (!called)
                done.insert(QStringLiteral("error"), QStringLiteral("no such slot"));
        } else if (word == QLatin1String("pupil")) {
            m_window->stationTransport()->setPupilMode(arg == QLatin1String("on"));
        } else if (word == QLatin1String("printto")) {
            const QString file = QDir::current().absoluteFilePath(arg);
            PrinterDialog::setDialogRunner([file](PrinterWindow *dialog) {
                dialog->printer()->setOutputFileName(file);
                return int(QDialog::Accepted);
            });
            PrinterDialog::setFileAsker([file](QWidget *, const QString &, const QString &, const QString &) {
                return file;
            });
        } else if (word == QLatin1String("printon")) {
            PrinterDialog::setDialogRunner([arg](PrinterWindow *dialog) {
                PrintService::setQueue(dialog->printer(), arg);
                return int(QDialog::Accepted);
            });
        } else if (word == QLatin1String("row")) {
            m_window->judgingControl()->panel()->table()->selectRow(arg.toInt());
        } else if (word == QLatin1String("quit")) {
            QPointer<KampfrichterWindow> window = m_window.data();
            QTimer::singleShot(0, window, [window] {
                if (window)
                    window->close();
            });
        } else if (word == QLatin1String("exit")) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        } else {
            done.insert(QStringLiteral("error"), QStringLiteral("unknown command"));
        }
    }

    QJsonValue probe(const QString &name) const
    {
        KampfrichterMainWindow *judging = m_window->judgingControl();
        WertungEdit *panel = judging->panel();
        if (name == QLatin1String("table")) {
            QJsonArray columns;
            for (int kind = 0; kind < 6; ++kind)
                columns.append(panel->table()->markColumn(kind, 1));
            return QJsonObject{{"cells", tableTexts(panel->table())}, {"markColumns", columns}};
        }
        if (name == QLatin1String("traffic"))
            return m_traffic->totals();
        if (name == QLatin1String("state"))
            return panel->state();
        if (name == QLatin1String("running"))
            return panel->isRunning() ? 1 : 0;
        if (name == QLatin1String("jury"))
            return panel->getJudgement().Gericht;
        if (name == QLatin1String("sheet"))
            return panel->currentStarter()->ID;
        if (name == QLatin1String("startnumber"))
            return panel->currentStarter()->startNumber;
        if (name == QLatin1String("gueltig"))
            return judging->isWertungGueltig() ? 1 : 0;
        if (name == QLatin1String("enabled"))
            return panel->isEnabled() ? 1 : 0;
        if (name == QLatin1String("title"))
            return static_cast<QLabel *>(judging->titleStrip())->text();
        if (name == QLatin1String("status"))
            return m_window->stationStatusBar()->currentMessage();
        if (name == QLatin1String("statuslabel"))
            return m_window->stationStatusBar()->message()->text();
        if (name == QLatin1String("release"))
            return panel->releaseText();
        if (name.startsWith(QLatin1String("header")))
            return panel->headerText(name.mid(6).toInt());
        if (name == QLatin1String("writer"))
            return panel->writerName();
        if (name == QLatin1String("announcer"))
            return panel->announcerName();
        if (name == QLatin1String("row"))
            return panel->table()->currentRow();
        if (name == QLatin1String("hint"))
            return panel->keymap()->hintText();
        if (name == QLatin1String("keymap"))
            return panel->keymap()->keymapType();
        if (name == QLatin1String("help"))
            return HelpViewer::instance()->isVisible() ? 1 : 0;
        if (name == QLatin1String("address")) {
            const TavixAddress own = m_window->stationTransport()->ownAddress();
            return QStringLiteral("%1.%2.%3").arg(own.type).arg(own.area).arg(own.sub);
        }
        if (name.startsWith(QLatin1String("present:"))) {
            const QStringList parts = name.mid(8).split(QLatin1Char('.'));
            const TavixAddress station(parts.value(0).toInt(), parts.value(1).toUInt(), parts.value(2).toInt());
            return m_window->stationTransport()->isAppPresent(station) ? 1 : 0;
        }
        if (name == QLatin1String("clock"))
            return panel->clock()->isRunning() ? 1 : 0;
        if (name == QLatin1String("seconds"))
            return panel->clock()->seconds();
        if (name == QLatin1String("im"))
            return QString::fromLocal8Bit(qgetenv("QT_IM_MODULE"));
        if (name.startsWith(QLatin1String("cell:"))) {
            const QStringList rc = name.mid(5).split(QLatin1Char(','));
            const QTableWidgetItem *item = panel->table()->item(rc.value(0).toInt(), rc.value(1).toInt());
            return item ? item->text() : QString();
        }
        if (name.startsWith(QLatin1String("hidden:")))
            return panel->table()->isColumnHidden(name.mid(7).toInt()) ? 1 : 0;
        if (name.startsWith(QLatin1String("count:")))
            return m_window->stationDatabase()->count(qPrintable(name.mid(6)));
        return QJsonValue();
    }

    ModalDriver m_dialogs;
    QTimer m_report;
    int m_reported = 0;
    QSocketNotifier *m_input = nullptr;
    QByteArray m_pending;
    bool m_inputClosed = false;
    QStringList m_answers;
    QList<ModalDriver::Step> m_dialogSteps;
    QStringList m_steps;
    bool m_running = false;
    int m_timeout = 10000;
    QPointer<KampfrichterWindow> m_window;
    std::unique_ptr<TrafficTally> m_traffic;
};

// The station's own folders and the built language folder.
void prepareFolders()
{
    const QString base = QString::fromLocal8Bit(qgetenv("STATION_DIR"));
    if (base.isEmpty())
        return;
    QDir dir(base);
    for (const char *sub : {"home", "home/.config", "tmp", "run", "work"})
        dir.mkpath(QLatin1String(sub));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                     | QFileDevice::ExeOwner);
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/.config")).toLocal8Bit());
    qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("run")).toLocal8Bit());
    QString build = QString::fromLocal8Bit(qgetenv("TAVIX_BINARY_DIR"));
    if (build.isEmpty())
        build = QStringLiteral(TAVIX_BUILD_DIR);
    const QString language = dir.filePath(QStringLiteral("work/DE"));
    if (!QFileInfo::exists(language))
        QFile::link(build + QStringLiteral("/bin/DE"), language);
    QDir::setCurrent(dir.filePath(QStringLiteral("work")));
}

} // namespace

int main(int argc, char *argv[])
{
    prepareFolders();
    Driver *driver = nullptr;
    KampfrichterHooks hooks;
    hooks.applicationReady = [&driver] {
        QCoreApplication::setOrganizationName(QStringLiteral("Lumo_Tavix"));
        QCoreApplication::setApplicationName(QStringLiteral("TavixKampfrichter"));
        QSettings settings;
        if (!settings.contains(QStringLiteral("LANGUAGE")))
            settings.setValue(QStringLiteral("LANGUAGE"), QStringLiteral("DE"));
        driver = new Driver;
    };
    hooks.windowShown = [&driver](KampfrichterWindow *window) { driver->setWindow(window); };
    const int code = runKampfrichter(argc, argv, hooks);
    emitJson(QJsonObject{{"event", "exit"}, {"code", code}});
    return code;
}
