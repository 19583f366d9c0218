/*
 * Watches for modal dialogs from a 20 ms timer and answers them from a script, so that a test can
 * go through code that blocks in exec(). A dialog newly seen goes from poll() to describe(), whose
 * record is kept; then a step is chosen and apply() carries it out. m_last holds the dialog
 * answered last and keeps one showing from using up several steps at once. Steps must be queued
 * before the dialog opens, as the first poll that sees it takes one.
 */
#include "modaldriver.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

void setField(QWidget *w, const QString &value)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(value);
    else if (auto *c = qobject_cast<QComboBox *>(w)) {
        const int i = c->findText(value);
        // Text that matches no item goes into the edit line of an editable box; in a fixed one the
        // choice stays as it was.
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(value);
    } else if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(value.toInt());
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(value);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setChecked(value == QLatin1String("1") || value == QLatin1String("true"));
}

} // namespace

ModalDriver::ModalDriver(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start(20);
}

ModalDriver::~ModalDriver() = default;

ModalDriver::Seen ModalDriver::describe(QWidget *dialog)
{
    Seen s;
    s.className = QString::fromLatin1(dialog->metaObject()->className());
    s.objectName = dialog->objectName();
    s.title = dialog->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        s.text = box->text();
        s.icon = box->icon();
        if (box->defaultButton())
            s.defaultButton = plain(box->defaultButton()->text());
    } else {
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        for (QLabel *l : labels) {
            if (!l->text().isEmpty()) {
                s.text = l->text();
                break;
            }
        }
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            if (b->isDefault())
                s.defaultButton = plain(b->text());
    }
    return s;
}

bool ModalDriver::apply(QWidget *dialog, const Step &step)
{
    if (step.action)
        step.action(dialog);
    // QHash keeps no order, so fields that depend on one another cannot be filled reliably in one
    // step; the action can do that.
    for (auto it = step.fields.constBegin(); it != step.fields.constEnd(); ++it) {
        QWidget *target = it.key().isEmpty() ? dialog->focusWidget()
                                             : dialog->findChild<QWidget *>(it.key());
        if (target)
            setField(target, it.value());
    }
    if (step.button.isEmpty())
        return true;
    auto *asDialog = qobject_cast<QDialog *>(dialog);
    if (step.button == QLatin1String("accept") && asDialog) {
        asDialog->accept();
        return true;
    }
    if (step.button == QLatin1String("reject") && asDialog) {
        asDialog->reject();
        return true;
    }
    const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (plain(b->text()) == plain(step.button) && b->isVisible()) {
            b->click();
            return true;
        }
    }
    // No visible button bears the text: the dialog is closed all the same, since one left open
    // would keep the test blocked in exec().
    if (asDialog) {
        asDialog->reject();
        return true;
    }
    dialog->close();
    return false;
}

void ModalDriver::poll()
{
    // A dialog that was closed and is shown again (a kept dialog run once
    // more) counts anew.
    if (m_last && !m_last->isVisible())
        m_last = nullptr;
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    if (m_last == dialog)
        return; // still closing from the last answer
    // Set before apply(): a click or an action may run an event loop of its own, and a poll from
    // there must not answer this dialog a second time. The step is taken off the list beforehand
    // for the same reason.
    m_last = dialog;
    const Seen seen = describe(dialog);
    m_seen << seen;
    Step step;
    if (!m_steps.isEmpty())
        step = m_steps.takeFirst();
    else if (m_fallback)
        step = m_fallback(seen);
    else
        step.button = QStringLiteral("reject");
    // The answer may delete the dialog; the QPointer is null then and the delayed check below does
    // nothing.
    QPointer<QWidget> guard(dialog);
    apply(dialog, step);
    // A dialog that is shown again (exec() after a refused accept) counts anew.
    QTimer::singleShot(60, this, [this, guard] {
        if (guard && m_last == guard && guard->isVisible())
            m_last = nullptr;
    });
}
