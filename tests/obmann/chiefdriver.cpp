// The chief driver: the chief judge's real program window (ObmannWindow) in
// a process of its own, driven by a line script on standard input and
// reporting on standard output, one JSON object per line. The end-to-end
// tests run it beside the station driver and protocol peers.
//
// Start it with its own HOME and TMPDIR (the caller's business). It works in
// a working folder of its own ("--workdir DIR", default: the current folder)
// into which it links the built language folder "DE" (from "--lang DIR",
// default: the build's bin/DE), installs the program's debug log and answers
// the program's real modal dialogs through the modal driver. The per-user
// setting "LANGUAGE" is "DE" unless the caller stored another. Until the
// command "start" no window exists, so the caller may prepare the settings or
// the database file named in the "ready" line first.
//
// Script language, one command per line (blank lines and lines starting
// with '#' are ignored); every command is answered by {"event":"ok","cmd":...}
// or {"event":"error","cmd":...,"error":...}:
//   setting KEY VALUE     per-user setting (before "start"; digits are stored
//                         as a number)
//   start                 builds and shows the window (its start-up dialogue
//                         begins one second later)
//   trigger PATH          triggers a menu entry: menu id of the menu bar
//                         (0 file, 100 settings, 200 tools, 301 application,
//                         900 help), then the ids of the entries below,
//                         separated by "/"; a part that is no number matches
//                         the entry's text ('&' ignored), e.g. "301/171/0",
//                         "301/Demo WB"
//   call SLOT [NUMBER]    invokes a slot of the window, queued, e.g.
//                         "call DemoWB", "call KampfrichterAnzahl 1"
//   press TEXT            answers the next (or current) modal dialog with the
//                         button of that text ('&' ignored); press, accept,
//                         reject and key act queued, so that what they start
//                         runs outside the driver's poll
//   fill NAME VALUE       fills a field (line edit, spin box, combo box,
//                         check box: 1 checked, 0 not) of the next modal
//                         dialog: by object name, else the first field of
//                         that class (e.g. QLineEdit), "-" = the focused
//                         field; answer it by a following press/accept/reject
//   accept | reject       accepts or rejects the next modal dialog
//   key KEY               sends a key (Qt key name without "Key_", e.g.
//                         Escape, Return) to the next modal dialog
//   winkey KEY            a key press and release on the window, in
//                         QKeySequence text ("A", "F", "W"), queued
//   click TEXT            clicks a button of the window by its text or tool
//                         tip ('&' ignored), queued
//   clickspot WHAT        a real mouse click (press and release through the
//                         window, as the window system delivers it, so that
//                         Qt gives the focus as on a user's click) on a spot
//                         of the judging view, brought into view first where
//                         a scroll area holds it; queued. WHAT: "key TEXT"
//                         a button of the key legend by its text, "name
//                         NAME" a widget by object name, "button TEXT" a
//                         button by its text, "empty" an empty spot of the
//                         right column, "title" the view's title strip
//   typekey KEY [COUNT]   COUNT (default 1) key presses and releases through
//                         the window, as the window system delivers them: to
//                         the window's focus widget, after the shortcut
//                         check (Qt key name without "Key_", e.g. Down);
//                         queued. A window that a modal dialog blocks gets
//                         none, as from the keyboard
//   select ID             chooses the score sheet with the id in the judging
//                         view, queued
//   table                 reports the judging view's judgement table:
//                         {"event":"table","cells" (texts row by row),
//                         "backgrounds" (#rrggbb or ""),"markColumns" (per
//                         jury the column of each mark kind T, P, X, W, S,
//                         O),"totals" (the total labels by object name,
//                         the combined total "totalLabel" among them)}
//   state                 reports the window state (titles, status bar,
//                         jury count, competition of the window and of the
//                         judging view, current sheet, the text
//                         the sheet selector shows ("selectorText"), the state
//                         of each jury's judgement as the chief has it, the
//                         competition of each document of the print window,
//                         the stations the transport knows and those it
//                         announced as started again ("restarted"), the datagrams
//                         in its send queue ("queued"), its traffic totals
//                         since the start ({"sent","resent","dropped",
//                         "duplicates"}), the modal dialog and
//                         the visible top-level windows, the judgement
//                         table's current row ("row"), whether the working
//                         folder is polled ("polling"), the scroll position
//                         of the right column ("columnScroll") and the
//                         focus widget of the window ("focus": class and
//                         object name))
//   menus                 reports every menu entry with its path
//   reach                 reports what of the window a user can reach on its
//                         screen: {"event":"reach","screen","window" (x, y,
//                         width, height),"controls" (how many were looked
//                         at),"unreachable" (controls out of reach, see
//                         ScreenReach),"rows" (the table rows a user can
//                         bring into view),"textColumn" (the width of the
//                         table's exercise text column),"windowHint" (the
//                         width and height the window asks for)}
//   grab FILE             saves a picture of the whole screen as PNG
//   wait MS               processes events for MS milliseconds
//   close                 asks the window to close and reports whether it
//                         is still visible
//   quit                  ends the driver (exit code 0)
// Reports besides the answers (every line has "ms", the wall-clock time):
//   {"event":"ready","database":..,"log":..,"workdir":..}   at start
//   {"event":"dialog","class":..,"title":..,"text":..,"icon":n,
//    "default":..,"buttons":[..],"spin":{"value":..,"min":..,"max":..}}
//                         once for every showing of a modal dialog
//   {"event":"log","text":..}   every debug-log line of the program
//   {"event":"state",...}, {"event":"menus","entries":[{"path","text","id",
//    "menuText" (the frame's text of the id),"checkable","checked","submenu"}]}
#include "acsheetselector.h"
#include "applicationwindow.h"
#include "chiefmainwindow.h"
#include "debuglog.h"
#include "doccreator.h"
#include "modaldriver.h"
#include "obmannwindow.h"
#include "quoncombobox.h"
#include "screenreach.h"
#include "tablecontents.h"
#include "tavixstatusbar.h"
#include "tavixtitle.h"
#include "traffictally.h"
#include "wertungkeymap.h"
#include "wertungtable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void emitJson(QJsonObject object)
{
    object.insert(QStringLiteral("ms"), double(QDateTime::currentMSecsSinceEpoch()));
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QtMessageHandler chainedHandler = nullptr;

// The competition a document of the print window prints for.
struct DocumentCompetition : DocCreator
{
    static int of(const DocCreator *document) { return document->*member(); }
    static int DocCreator::*member() { return &DocumentCompetition::wettkampfId; }
};

void reportingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (chainedHandler)
        chainedHandler(type, context, message);
    emitJson({{"event", "log"}, {"text", message}});
}

QJsonObject describeDialog(QWidget *dialog)
{
    QJsonObject seen{{"event", "dialog"},
                     {"class", QString::fromLatin1(dialog->metaObject()->className())},
                     {"object", dialog->objectName()},
                     {"title", dialog->windowTitle()}};
    QJsonArray buttons;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(dialog) && !button->text().isEmpty())
            buttons.append(plain(button->text()));
    }
    seen.insert("buttons", buttons);
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        seen.insert("text", box->text());
        seen.insert("icon", int(box->icon()));
        if (box->defaultButton())
            seen.insert("default", plain(box->defaultButton()->text()));
        seen.insert("escape", box->escapeButton() ? plain(box->escapeButton()->text()) : QString());
    } else {
        QJsonObject named;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty() && !seen.contains(QStringLiteral("text")))
                seen.insert("text", label->text());
            if (!label->objectName().isEmpty())
                named.insert(label->objectName(), label->text());
        }
        if (!named.isEmpty())
            seen.insert("labels", named);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->isDefault())
                seen.insert("default", plain(button->text()));
        }
    }
    if (auto *spin = dialog->findChild<QSpinBox *>())
        seen.insert("spin", QJsonObject{{"value", spin->value()}, {"min", spin->minimum()}, {"max", spin->maximum()}});
    return seen;
}

void listMenu(QMenu *menu, const QString &path, QJsonArray &entries)
{
    for (QAction *entry : menu->actions()) {
        QJsonObject item{{"path", path},
                         {"text", entry->isSeparator() ? QStringLiteral("-") : entry->text()},
                         {"id", entry->data().isValid() ? QJsonValue(entry->data().toInt()) : QJsonValue()},
                         {"checkable", entry->isCheckable()},
                         {"checked", entry->isChecked()},
                         {"submenu", entry->menu() != nullptr}};
        if (entry->data().isValid())
            item.insert("menuText", ApplicationWindow::menuText(entry->data().toInt()));
        entries.append(item);
        if (entry->menu())
            listMenu(entry->menu(),
                     path + QLatin1Char('/')
                         + (entry->data().isValid() ? QString::number(entry->data().toInt()) : plain(entry->text())),
                     entries);
    }
}

// Fills a field of a dialog: by object name, else the first field of that
// class ("-": the focused field).
bool fillField(QWidget *dialog, const QString &name, const QString &value)
{
    QWidget *target = nullptr;
    if (name == QLatin1String("-")) {
        target = dialog->focusWidget();
    } else {
        target = dialog->findChild<QWidget *>(name);
        if (!target) {
            for (QWidget *child : dialog->findChildren<QWidget *>()) {
                if (child->inherits(name.toLatin1().constData())) {
                    target = child;
                    break;
                }
            }
        }
    }
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        edit->setText(value);
    else if (auto *spin = qobject_cast<QSpinBox *>(target))
        spin->setValue(value.toInt());
    else if (auto *check = qobject_cast<QAbstractButton *>(target); check && check->isCheckable())
        check->setChecked(value.toInt() != 0);
    else if (auto *box = qobject_cast<QComboBox *>(target)) {
        const int index = box->findText(value);
        if (index >= 0)
            box->setCurrentIndex(index);
        else if (box->isEditable())
            box->setEditText(value);
        else
            return false;
    } else
        return false;
    return true;
}

QAction *findEntry(const QList<QAction *> &entries, const QString &part)
{
    bool number = false;
    const int id = part.toInt(&number);
    for (QAction *entry : entries) {
        if (entry->isSeparator())
            continue;
        if (number ? entry->data().isValid() && entry->data().toInt() == id : plain(entry->text()) == part)
            return entry;
    }
    return nullptr;
}

} // namespace

class ChiefDriver : public QObject
{
public:
    ChiefDriver(const QString &workdir)
        : m_workdir(workdir)
    {
        m_modal.setFallback([this](const ModalDriver::Seen &) {
            QWidget *dialog = QApplication::activeModalWidget();
            if (dialog && dialog != m_reported) {
                m_reported = dialog;
                dialog->installEventFilter(this);
                emitJson(describeDialog(dialog));
            }
            return ModalDriver::Step(); // left open until the script answers
        });
        m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readInput(); });
        connect(&m_runner, &QTimer::timeout, this, [this] { runNext(); });
        m_runner.setSingleShot(true);
    }
    ~ChiefDriver() override { delete m_window.data(); }

protected:
    // A dialog shown again after it was closed is reported again. Its
    // hiding is taken as it happens: a kept dialog run once more closes and
    // shows again within one turn of the event loop, which no timer sees.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == m_reported) {
            watched->removeEventFilter(this);
            m_reported = nullptr;
        }
        return false;
    }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            m_notifier->setEnabled(false);
            m_pending << QStringLiteral("quit");
        } else {
            m_input += QByteArray(buffer, int(got));
            int end;
            while ((end = m_input.indexOf('\n')) >= 0) {
                m_pending << QString::fromUtf8(m_input.left(end)).trimmed();
                m_input.remove(0, end + 1);
            }
        }
        if (!m_runner.isActive())
            m_runner.start(0);
    }

    void runNext()
    {
        for (;;) {
            if (m_waitUntil.isValid()) {
                // The time left from one reading of the clock: read twice, a
                // millisecond passing in between gives a negative interval,
                // which the timer refuses, and the wait is never answered.
                const qint64 left = m_waitMs - m_waitUntil.elapsed();
                if (left > 0) {
                    m_runner.start(int(left));
                    return;
                }
                m_waitUntil.invalidate();
                ok(m_waitCommand);
            }
            if (m_pending.isEmpty())
                return;
            const QString line = m_pending.takeFirst();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            run(line);
        }
    }

    void ok(const QString &cmd) { emitJson({{"event", "ok"}, {"cmd", cmd}}); }
    void fail(const QString &cmd, const QString &error) { emitJson({{"event", "error"}, {"cmd", cmd}, {"error", error}}); }

    void run(const QString &line)
    {
        const int blank = line.indexOf(QLatin1Char(' '));
        const QString cmd = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        if (cmd == QLatin1String("setting")) {
            const int split = rest.indexOf(QLatin1Char(' '));
            const QString key = split < 0 ? rest : rest.left(split);
            const QString value = split < 0 ? QString() : rest.mid(split + 1);
            bool number = false;
            const int asNumber = value.toInt(&number);
            QSettings settings(QStringLiteral("Lumo_Tavix"), QStringLiteral("TavixObmann"));
            settings.setValue(key, number ? QVariant(asNumber) : QVariant(value));
            settings.sync();
            ok(line);
        } else if (cmd == QLatin1String("start")) {
            if (m_window)
                return fail(line, QStringLiteral("already started"));
            m_window = new ObmannWindow;
            m_traffic = std::make_unique<TrafficTally>(m_window->net.netStatistic());
            connect(&m_window->net, &TavixNetIo::appRestarted, this, [this](const AppLocation &loc) {
                m_restarted.append(QStringLiteral("%1.%2.%3").arg(loc.address.type).arg(loc.address.area).arg(loc.address.sub));
            });
            m_window->show();
            ok(line);
        } else if (cmd == QLatin1String("trigger")) {
            if (!m_window)
                return fail(line, QStringLiteral("no window"));
            const QStringList parts = rest.split(QLatin1Char('/'));
            QList<QAction *> entries = m_window->menuBar()->actions();
            QAction *entry = nullptr;
            for (const QString &part : parts) {
                entry = findEntry(entries, part);
                if (!entry)
                    return fail(line, QStringLiteral("no entry ") + part);
                entries = entry->menu() ? entry->menu()->actions() : QList<QAction *>();
            }
            QMetaObject::invokeMethod(entry, "trigger", Qt::QueuedConnection);
            ok(line);
        } else if (cmd == QLatin1String("call")) {
            if (!m_window)
                return fail(line, QStringLiteral("no window"));
            const QStringList parts = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.isEmpty())
                return fail(line, QStringLiteral("no slot"));
            const QByteArray slot = parts.first().toLatin1();
            const bool invoked = parts.size() > 1
                                     ? QMetaObject::invokeMethod(m_window, slot.constData(), Qt::QueuedConnection,
                                                                 Q_ARG(int, parts.at(1).toInt()))
                                     : QMetaObject::invokeMethod(m_window, slot.constData(), Qt::QueuedConnection);
            invoked ? ok(line) : fail(line, QStringLiteral("no such slot"));
        } else if (cmd == QLatin1String("press") || cmd == QLatin1String("accept")
                   || cmd == QLatin1String("reject")) {
            // Queued, so that what the answer starts (another modal dialog)
            // runs outside the modal driver's poll.
            ModalDriver::Step step;
            const QString button = cmd == QLatin1String("press") ? rest : QString();
            const QByteArray slot = cmd == QLatin1String("press") ? QByteArray() : cmd.toLatin1();
            step.action = [line, button, slot](QWidget *dialog) {
                if (!slot.isEmpty()) {
                    QMetaObject::invokeMethod(dialog, slot.constData(), Qt::QueuedConnection);
                    return;
                }
                for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
                    if (plain(b->text()) == plain(button) && b->isVisible()) {
                        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                        return;
                    }
                }
                emitJson({{"event", "error"}, {"cmd", line}, {"error", QStringLiteral("no such button")}});
            };
            m_modal.step(step);
            ok(line);
        } else if (cmd == QLatin1String("fill")) {
            const int split = rest.indexOf(QLatin1Char(' '));
            const QString name = split < 0 ? rest : rest.left(split);
            const QString value = split < 0 ? QString() : rest.mid(split + 1);
            ModalDriver::Step step;
            step.action = [line, name, value](QWidget *dialog) {
                if (!fillField(dialog, name, value))
                    emitJson({{"event", "error"}, {"cmd", line}, {"error", QStringLiteral("no such field")}});
            };
            m_modal.step(step);
            ok(line);
        } else if (cmd == QLatin1String("key")) {
            bool known = false;
            const int key = QMetaEnum::fromType<Qt::Key>().keyToValue(("Key_" + rest).toLatin1().constData(), &known);
            if (!known)
                return fail(line, QStringLiteral("unknown key"));
            ModalDriver::Step step;
            step.action = [key](QWidget *dialog) {
                QPointer<QWidget> target(dialog);
                QTimer::singleShot(0, [target, key] {
                    if (target)
                        QTest::keyClick(target, Qt::Key(key));
                });
            };
            m_modal.step(step);
            ok(line);
        } else if (cmd == QLatin1String("winkey")) {
            // A key press and release on the program window (the judging
            // keys), queued: a key may open a modal box.
            const QKeySequence sequence(rest);
            if (!m_window || sequence.isEmpty())
                return fail(line, QStringLiteral("unknown key"));
            const int code = sequence[0];
            QPointer<QWidget> target(m_window);
            QTimer::singleShot(0, [target, code] {
                if (target)
                    QTest::keyClick(target, Qt::Key(code & ~Qt::KeyboardModifierMask),
                                    Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
            });
            ok(line);
        } else if (cmd == QLatin1String("click")) {
            if (!m_window)
                return fail(line, QStringLiteral("no window"));
            for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>()) {
                if (plain(button->text()) == rest || button->toolTip() == rest) {
                    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
                    return ok(line);
                }
            }
            fail(line, QStringLiteral("no such button"));
        } else if (cmd == QLatin1String("clickspot")) {
            if (!m_window)
                return fail(line, QStringLiteral("no window"));
            QWidget *spot = nullptr;
            QPoint at;
            if (!findSpot(rest, &spot, &at))
                return fail(line, QStringLiteral("no such spot"));
            const QPointer<QWidget> target(spot);
            const QPointer<ObmannWindow> window(m_window);
            QTimer::singleShot(0, [target, window, at] {
                if (!target || !window || !window->windowHandle())
                    return;
                const QPoint inWindow = target->mapTo(window, at);
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
            });
            ok(line);
        } else if (cmd == QLatin1String("typekey")) {
            const QStringList parts = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool known = false;
            const int key = parts.isEmpty() ? 0
                                            : QMetaEnum::fromType<Qt::Key>().keyToValue(
                                                  ("Key_" + parts.first()).toLatin1().constData(), &known);
            if (!known || !m_window || !m_window->windowHandle())
                return fail(line, QStringLiteral("unknown key"));
            const int count = parts.size() > 1 ? parts.at(1).toInt() : 1;
            const QPointer<ObmannWindow> window(m_window);
            QTimer::singleShot(0, [window, key, count] {
                for (int i = 0; i < count && window && window->windowHandle(); ++i)
                    QTest::keyClick(window->windowHandle(), Qt::Key(key));
            });
            ok(line);
        } else if (cmd == QLatin1String("select")) {
            if (!m_window)
                return fail(line, QStringLiteral("no window"));
            const int id = rest.toInt();
            QTimer::singleShot(0, m_window, [this, id] { m_window->view->selectWb(id); });
            ok(line);
        } else if (cmd == QLatin1String("table")) {
            // The judgement table of the judging view as the chief sees it.
            WertungTable *table = m_window ? m_window->view->findChild<WertungTable *>() : nullptr;
            if (!table)
                return fail(line, QStringLiteral("no table"));
            QJsonArray columns;
            for (int jury = 1; jury <= 3; ++jury) {
                QJsonArray kinds;
                for (int kind = 0; kind < 6; ++kind)
                    kinds.append(table->markColumn(kind, jury));
                columns.append(kinds);
            }
            QJsonObject labels;
            for (QLabel *label : m_window->view->findChildren<QLabel *>())
                if (label->objectName().contains(QLatin1String("total"), Qt::CaseInsensitive))
                    labels.insert(label->objectName(), label->text());
            emitJson({{"event", "table"},
                      {"cells", tableTexts(table)},
                      {"backgrounds", tableBackgrounds(table)},
                      {"markColumns", columns},
                      {"totals", labels}});
            ok(line);
        } else if (cmd == QLatin1String("state")) {
            emitJson(state());
            ok(line);
        } else if (cmd == QLatin1String("menus")) {
            if (!m_window)
                return fail(line, QStringLiteral("no window"));
            QJsonArray entries;
            for (QAction *top : m_window->menuBar()->actions()) {
                if (top->menu())
                    listMenu(top->menu(), QString::number(top->data().toInt()), entries);
            }
            emitJson({{"event", "menus"}, {"entries", entries}});
            ok(line);
        } else if (cmd == QLatin1String("reach")) {
            WertungTable *table = m_window ? m_window->view->findChild<WertungTable *>() : nullptr;
            if (!table)
                return fail(line, QStringLiteral("no table"));
            QJsonObject reach = ScreenReach::controls(m_window);
            QJsonArray rows;
            for (int row : ScreenReach::reachableRows(table, 1))
                rows.append(row);
            reach.insert("event", "reach");
            reach.insert("rows", rows);
            reach.insert("textColumn", table->columnWidth(1));
            reach.insert("windowHint",
                         QJsonArray{m_window->sizeHint().width(), m_window->sizeHint().height()});
            emitJson(reach);
            ok(line);
        } else if (cmd == QLatin1String("grab")) {
            QScreen *screen = QGuiApplication::primaryScreen();
            if (!screen || !screen->grabWindow(0).save(rest, "PNG"))
                return fail(line, QStringLiteral("not saved"));
            ok(line);
        } else if (cmd == QLatin1String("wait")) {
            // Answered once the time is over, before the next command runs.
            m_waitMs = rest.toInt();
            m_waitCommand = line;
            m_waitUntil.start();
        } else if (cmd == QLatin1String("close")) {
            if (!m_window)
                return fail(line, QStringLiteral("no window"));
            QTimer::singleShot(0, m_window, [this, line] {
                m_window->close();
                emitJson({{"event", "closed"}, {"visible", m_window && m_window->isVisible()}});
            });
            ok(line);
        } else if (cmd == QLatin1String("quit")) {
            ok(line);
            QCoreApplication::exit(0);
        } else {
            fail(line, QStringLiteral("unknown command"));
        }
    }

    QJsonObject state() const
    {
        QJsonObject s{{"event", "state"}};
        s.insert("window", bool(m_window));
        QWidget *modal = QApplication::activeModalWidget();
        s.insert("modal", modal ? QJsonValue(describeDialog(modal)) : QJsonValue());
        QJsonArray windows;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                windows.append(QJsonObject{{"class", QString::fromLatin1(top->metaObject()->className())},
                                           {"title", top->windowTitle()},
                                           {"active", top->isActiveWindow()}});
        }
        s.insert("windows", windows);
        if (!m_window)
            return s;
        s.insert("visible", m_window->isVisible());
        s.insert("windowTitle", m_window->windowTitle());
        s.insert("viewTitle", m_window->view->titleStrip()->text());
        s.insert("statusMessage", m_window->statusBar->currentMessage());
        s.insert("statusText", m_window->statusBar->message()->text());
        s.insert("juryCount", m_window->juryCount);
        s.insert("wettkampfId", m_window->wettkampfId);
        s.insert("viewCompetitionId", m_window->view->currentCompetition().ID);
        s.insert("sheetId", m_window->view->sheetId());
        const ACSheetSelector *selector = m_window->view->findChild<ACSheetSelector *>();
        s.insert("selectorText", selector ? selector->comboBox->currentText() : QString());
        s.insert("released", m_window->view->isReleased());
        s.insert("polling", m_window->view->isPolling());
        if (const WertungTable *table = m_window->view->findChild<WertungTable *>())
            s.insert("row", table->currentRow());
        if (const QScrollArea *column =
                m_window->view->findChild<QScrollArea *>(QStringLiteral("rightColumn")))
            s.insert("columnScroll", column->verticalScrollBar()->value());
        const QWidget *focus = m_window->focusWidget();
        s.insert("focus",
                 focus ? QStringLiteral("%1 %2").arg(QString::fromLatin1(focus->metaObject()->className()),
                                                     focus->objectName())
                       : QString());
        QJsonArray judgements;
        for (int jury = 1; jury <= m_window->view->juries(); ++jury)
            judgements.append(m_window->view->judgement(jury).State);
        s.insert("judgementStates", judgements);
        QJsonArray stations;
        const AutoDeleteList<AppLocation> &known = m_window->net.stationList();
        for (int i = 0; i < known.count(); ++i) {
            const TavixAddress &a = known.at(i)->address;
            stations.append(QStringLiteral("%1.%2.%3").arg(a.type).arg(a.area).arg(a.sub));
        }
        s.insert("stations", stations);
        s.insert("restarted", QJsonArray::fromStringList(m_restarted));
        s.insert("traffic", m_traffic->totals());
        s.insert("queued", m_window->net.queuedPackets());
        QJsonArray documents;
        for (const DocCreator *document : qAsConst(m_window->documents))
            documents.append(DocumentCompetition::of(document));
        s.insert("documents", documents);
        return s;
    }

    // A spot of the judging view to click (see "clickspot"): the widget and
    // the point in it, brought into view where a scroll area holds it.
    bool findSpot(const QString &what, QWidget **spot, QPoint *at) const
    {
        ChiefMainWindow *view = m_window->view;
        const int blank = what.indexOf(QLatin1Char(' '));
        const QString kind = blank < 0 ? what : what.left(blank);
        const QString name = blank < 0 ? QString() : what.mid(blank + 1);
        auto *column = view->findChild<QScrollArea *>(QStringLiteral("rightColumn"));
        QWidget *found = nullptr;
        if (kind == QLatin1String("key")) {
            if (auto *legend = view->findChild<WertungKeymap *>()) {
                for (QAbstractButton *button : legend->findChildren<QAbstractButton *>()) {
                    if (button->isVisible() && plain(button->text()) == name)
                        found = button;
                }
            }
        } else if (kind == QLatin1String("name")) {
            found = view->findChild<QWidget *>(name);
        } else if (kind == QLatin1String("button")) {
            for (QAbstractButton *button : view->findChildren<QAbstractButton *>()) {
                if (button->isVisible() && plain(button->text()) == name)
                    found = button;
            }
        } else if (kind == QLatin1String("title")) {
            found = view->titleStrip();
        } else if (kind == QLatin1String("empty") && column && column->widget()) {
            // A spot of the column's content that no control covers, within
            // the part the column shows.
            QWidget *content = column->widget();
            const QRect shown(content->mapFrom(column->viewport(), QPoint(0, 0)), column->viewport()->size());
            for (int y = shown.top() + 2; y < shown.bottom() && !found; y += 4) {
                for (int x = shown.left() + 2; x < shown.right(); x += 4) {
                    if (!content->childAt(x, y)) {
                        found = content;
                        *at = QPoint(x, y);
                        break;
                    }
                }
            }
            *spot = found;
            return found != nullptr;
        }
        if (!found || !found->isVisible())
            return false;
        if (column && column->isAncestorOf(found))
            column->ensureWidgetVisible(found, 0, 0);
        *spot = found;
        *at = found->rect().center();
        return true;
    }

    QString m_workdir;
    QPointer<ObmannWindow> m_window;
    std::unique_ptr<TrafficTally> m_traffic;
    QStringList m_restarted; // the stations the transport announced as started again
    ModalDriver m_modal;
    QPointer<QWidget> m_reported;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_input;
    QStringList m_pending;
    QTimer m_runner;
    QElapsedTimer m_waitUntil;
    qint64 m_waitMs = 0;
    QString m_waitCommand;
};

int main(int argc, char *argv[])
{
    QString workdir = QDir::currentPath();
    QString lang = QStringLiteral(TAVIX_BINARY_DIR_BIN "/DE");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--workdir") == 0)
            workdir = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--lang") == 0)
            lang = QString::fromLocal8Bit(argv[++i]);
    }
    QDir().mkpath(workdir);
    QDir::setCurrent(workdir);
    if (!QFileInfo::exists(QStringLiteral("DE")))
        QFile::link(lang, QStringLiteral("DE"));

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TavixObmann"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lumo_Tavix"));
    {
        // The language of the program: without it the first start waits in
        // the language dialog.
        QSettings settings;
        if (!settings.contains(QStringLiteral("LANGUAGE")))
            settings.setValue(QStringLiteral("LANGUAGE"), QStringLiteral("DE"));
    }
    installDebugLog();
    chainedHandler = qInstallMessageHandler(reportingHandler);
    emitJson({{"event", "ready"},
              {"database", ApplicationWindow::getDatabasePath("Obmann.ldb")},
              {"log", DebugLog::defaultFileName()},
              {"workdir", QDir::currentPath()}});
    ChiefDriver driver(workdir);
    return app.exec();
}
