#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>

// Tells which controls of a shown window a user can reach on its screen: a
// control counts when it lies wholly inside the screen's available geometry
// and is not cut by its parents, after a scroll area it lies in was scrolled
// to it (as a user would). An item view's rows count when they come into view
// through its visible scroll bar, or without scrolling.
class ScreenReach
{
public:
    // The screen's available geometry, the window's frame and the names of
    // the visible controls out of reach ("unreachable", class and object name
    // or text), with the number of controls looked at ("controls").
    static QJsonObject controls(QWidget *window)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect available = availableGeometry(window);
        QJsonArray unreachable;
        int seen = 0;
        // Scrolled back afterwards, as the user left them.
        QList<QPair<QScrollBar *, int>> scrolled;
        for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
            for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
                scrolled.append({bar, bar->value()});
        }
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisible() || !isControl(widget, window))
                continue;
            ++seen;
            for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    if (area->widget() && area->widget()->isAncestorOf(widget))
                        area->ensureWidgetVisible(widget, 0, 0);
                }
            }
            const QRect shown = shownRect(widget, window);
            const QRect global(window->mapToGlobal(shown.topLeft()), shown.size());
            if (shown.size() != widget->size() || !available.contains(global))
                unreachable.append(describe(widget));
        }
        for (const auto &[bar, value] : scrolled)
            bar->setValue(value);
        return {{"screen", rectJson(available)},
                {"window", rectJson(window->frameGeometry())},
                {"controls", seen},
                {"unreachable", unreachable}};
    }

    // The rows of the view a user can bring into view: wholly inside the
    // viewport at the scroll bar's start or at one of its positions while
    // the bar shows. The viewport itself must lie on the screen.
    static QList<int> reachableRows(QAbstractItemView *view, int column)
    {
        QList<int> rows;
        QWidget *window = view->window();
        const QRect port = shownRect(view->viewport(), window);
        if (port.size() != view->viewport()->size() ||
            !availableGeometry(window).contains(QRect(window->mapToGlobal(port.topLeft()), port.size())))
            return rows;
        QScrollBar *bar = view->verticalScrollBar();
        const int start = bar->value();
        const int last = bar->isVisible() && bar->isEnabled() ? bar->maximum() : bar->minimum();
        for (int value = bar->minimum(); value <= last; ++value) {
            bar->setValue(value);
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                if (!rows.contains(row) &&
                    view->viewport()->rect().contains(view->visualRect(view->model()->index(row, column))))
                    rows.append(row);
            }
        }
        bar->setValue(start);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private:
    static QRect availableGeometry(QWidget *window)
    {
        QScreen *screen =
            window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }

    // What the user handles or reads: buttons, fields, item views, the status
    // bar, and labels that show something or carry a name (a result field
    // still empty).
    static bool isControl(QWidget *widget, QWidget *window)
    {
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget) ||
            qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QLineEdit *>(widget) ||
            qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QStatusBar *>(widget))
            return !insideControl(widget, window);
        if (auto *label = qobject_cast<QLabel *>(widget))
            return !insideControl(widget, window) &&
                   (!label->text().isEmpty() || !label->objectName().isEmpty() ||
                    !label->pixmap(Qt::ReturnByValue).isNull());
        return false;
    }

    // A part of a compound control (a combo box's line edit, a view's header
    // and scroll bars) is reached with the control.
    static bool insideControl(QWidget *widget, QWidget *window)
    {
        for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
            if (qobject_cast<QComboBox *>(up) || qobject_cast<QAbstractSpinBox *>(up) ||
                (qobject_cast<QAbstractScrollArea *>(up) && !qobject_cast<QScrollArea *>(up)))
                return true;
        }
        return false;
    }

    // The part of the widget its parents leave visible, in window coordinates.
    static QRect shownRect(QWidget *widget, QWidget *window)
    {
        QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
        for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
            shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        return shown & window->rect();
    }

    static QJsonObject describe(QWidget *widget)
    {
        QString name = widget->objectName();
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && name.isEmpty())
            name = button->text().isEmpty() ? button->toolTip() : button->text();
        if (auto *label = qobject_cast<QLabel *>(widget); label && name.isEmpty())
            name = label->text();
        return {{"class", QString::fromLatin1(widget->metaObject()->className())},
                {"name", name},
                {"rect", rectJson(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()))}};
    }

    static QJsonArray rectJson(const QRect &r) { return {r.x(), r.y(), r.width(), r.height()}; }
};
