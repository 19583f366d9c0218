/*
 * Turns questions and notices for the user into modal dialogs. The free functions pack their
 * arguments into a PromptRequest and hand it to UserPrompt::ask, which passes it to the installed
 * handler or, when none is installed, to a built-in one made of Qt widgets. The built-in handler
 * runs one dialog per request and translates its result into a PromptAnswer, from which the asking
 * functions pick the one field they return. Without a QApplication it shows nothing and answers at
 * once from the request's own values. The installed handler is the only state kept between calls.
 */
#include "userprompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A number outside the four listed values gives a box without an icon.
QMessageBox::Icon boxIcon(int icon)
{
    switch (icon) {
    case PromptRequest::Information: return QMessageBox::Information;
    case PromptRequest::Warning: return QMessageBox::Warning;
    case PromptRequest::Critical: return QMessageBox::Critical;
    case PromptRequest::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// The label of an input dialog shows its text in the box's format.
void setLabelFormat(QInputDialog &input, Qt::TextFormat format)
{
    // Must run after setLabelText: findChildren reaches only labels that already exist, and
    // QInputDialog has no text format setter of its own.
    for (QLabel *label : input.findChildren<QLabel *>())
        label->setTextFormat(format);
}

// Keeps no state between requests. Each dialog lives on the stack of ask(), so its result has to
// be copied into the answer before the case returns. exec() runs a nested event loop, so timers
// and other events may be handled before ask() comes back.
class WidgetPromptHandler : public PromptHandler
{
public:
    PromptAnswer ask(const PromptRequest &r) override
    {
        PromptAnswer answer;
        if (!UserPrompt::hasUserInterface()) {
            qDebug().noquote() << r.text;
            // With nobody to ask, only a plain message counts as accepted. A yes/no question is
            // answered no whatever its default button, and both input kinds come back as not
            // accepted, though with their starting value filled in.
            answer.accepted = r.kind == PromptRequest::Message;
            answer.button = r.kind == PromptRequest::Buttons ? r.defaultButton : 0;
            answer.text = r.value;
            answer.checked = r.checked;
            answer.number = r.number;
            return answer;
        }
        // Null when no window of the application is active; the dialog then opens without a
        // parent.
        QWidget *parent = QApplication::activeWindow();
        const QString title = r.title.isEmpty() ? QStringLiteral("Lumo - Qt") : r.title;
        // Plain unless the caller built markup on purpose: a forgotten caller
        // shows outside text literally instead of loading what it names.
        const Qt::TextFormat format = r.richText && !r.plainText ? Qt::RichText : Qt::PlainText;
        switch (r.kind) {
        case PromptRequest::TextInput: {
            QInputDialog input(parent);
            input.setWindowTitle(title);
            input.setLabelText(r.text);
            setLabelFormat(input, format);
            input.setTextValue(r.value);
            answer.accepted = input.exec() == QDialog::Accepted;
            // A cancelled input and an accepted empty one both give an empty text; only accepted
            // tells them apart.
            answer.text = answer.accepted ? input.textValue() : QString();
            return answer;
        }
        case PromptRequest::IntInput: {
            QInputDialog input(parent);
            input.setWindowTitle(title);
            input.setLabelText(r.text);
            setLabelFormat(input, format);
            // The range goes in before the value, because a spin box clamps a value to its current
            // range, 0 to 99 at first: with a range of 1 to 500, a starting value of 150 set
            // earlier would become 99.
            input.setIntRange(r.minimum, r.maximum);
            input.setIntValue(r.number);
            input.setIntStep(r.step);
            answer.accepted = input.exec() == QDialog::Accepted;
            answer.number = answer.accepted ? input.intValue() : r.number;
            return answer;
        }
        case PromptRequest::YesNo: {
            QMessageBox box(boxIcon(r.icon), title, r.text, QMessageBox::Yes | QMessageBox::No, parent);
            box.setTextFormat(format);
            // 1 preselects Yes and any other non-negative number No; a negative one leaves the
            // choice to Qt.
            if (r.defaultButton >= 0)
                box.setDefaultButton(r.defaultButton == 1 ? QMessageBox::Yes : QMessageBox::No);
            if (!r.detailedText.isEmpty())
                box.setDetailedText(r.detailedText);
            answer.accepted = box.exec() == QMessageBox::Yes;
            return answer;
        }
        case PromptRequest::Buttons: {
            QMessageBox box(boxIcon(r.icon), title, r.text, QMessageBox::NoButton, parent);
            box.setTextFormat(format);
            // Holds the buttons in the order of r.buttons. The answer is an index into this list,
            // so it doesn't depend on how the platform arranges the buttons on screen.
            QList<QAbstractButton *> added;
            for (const QString &label : r.buttons)
                added << box.addButton(label, QMessageBox::AcceptRole);
            for (int i = 0; i < added.size() && i < r.buttonPictures.size(); ++i) {
                if (!r.buttonPictures.at(i).isNull()) {
                    added.at(i)->setIcon(r.buttonPictures.at(i));
                    added.at(i)->setIconSize(QSize(64, 64));
                }
            }
            // Runs after the pictures, so where a button has both, the named icon replaces the
            // picture but keeps the 64 by 64 size set for it.
            for (int i = 0; i < added.size() && i < r.buttonIcons.size(); ++i) {
                if (!r.buttonIcons.at(i).isEmpty())
                    added.at(i)->setIcon(QIcon(r.buttonIcons.at(i)));
            }
            if (r.defaultButton >= 0 && r.defaultButton < added.size())
                box.setDefaultButton(static_cast<QPushButton *>(added.at(r.defaultButton)));
            if (r.escapeButton >= 0 && r.escapeButton < added.size())
                box.setEscapeButton(added.at(r.escapeButton));
            box.exec();
            // For the buttons Save, Discard and Cancel, a click on Discard gives 1. A clicked
            // button that isn't in the list gives -1 and so not accepted, as with an empty
            // r.buttons, where Qt supplies an OK button itself.
            answer.button = added.indexOf(box.clickedButton());
            answer.accepted = answer.button >= 0;
            return answer;
        }
        case PromptRequest::CheckBox: {
            QMessageBox box(boxIcon(r.icon), title, r.text, QMessageBox::Ok | QMessageBox::Cancel, parent);
            box.setTextFormat(format);
            auto *check = new QCheckBox(r.checkBoxText, &box);
            check->setChecked(r.checked);
            box.setCheckBox(check);
            answer.accepted = box.exec() == QMessageBox::Ok;
            // Read on Cancel too, so a caller must look at accepted before using the tick.
            answer.checked = check->isChecked();
            return answer;
        }
        // Custom and unknown kinds are shown as a simple message with OK.
        case PromptRequest::Message:
        case PromptRequest::Custom:
        default: {
            QMessageBox box(boxIcon(r.icon), title, r.text, QMessageBox::Ok, parent);
            box.setTextFormat(format);
            box.setDefaultButton(QMessageBox::Ok);
            if (!r.detailedText.isEmpty())
                box.setDetailedText(r.detailedText);
            box.exec();
            return answer;
        }
        }
    }
};

WidgetPromptHandler &defaultHandler()
{
    static WidgetPromptHandler handler;
    return handler;
}

// Not owned: nothing here deletes it, so a handler must outlive its installation. Null means the
// built-in handler.
PromptHandler *installed = nullptr;

} // namespace

namespace UserPrompt {

PromptHandler *handler()
{
    return installed ? installed : &defaultHandler();
}

void setHandler(PromptHandler *h)
{
    installed = h;
}

PromptAnswer ask(const PromptRequest &request)
{
    return handler()->ask(request);
}

bool hasUserInterface()
{
    // The cast also fails for a null instance and for a QCoreApplication or QGuiApplication,
    // neither of which can show widgets.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace UserPrompt

void showMessage(const QString &text, int icon)
{
    showMessage(QStringLiteral("Lumo - Qt"), text, icon, false);
}

void showMessage(const QString &title, const QString &text, int icon, bool richText)
{
    PromptRequest r;
    r.kind = PromptRequest::Message;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.richText = richText;
    UserPrompt::ask(r);
}

void showRichMessage(const QString &text, int icon)
{
    showMessage(QStringLiteral("Lumo - Qt"), text, icon, true);
}

void showRichMessage(const QString &title, const QString &text, int icon)
{
    showMessage(title, text, icon, true);
}

namespace {
// Returns the index of the chosen button, or the unchanged defaultButton when the built-in handler
// has no user interface.
int askButtonsAs(const QString &title, const QString &text, int icon, const QStringList &buttons, int defaultButton,
                 bool richText)
{
    PromptRequest r;
    r.kind = PromptRequest::Buttons;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r.richText = richText;
    return UserPrompt::ask(r).button;
}

bool askYesNoAs(const QString &title, const QString &text, int icon, bool defaultYes, bool richText)
{
    PromptRequest r;
    r.kind = PromptRequest::YesNo;
    r.title = title;
    r.text = text;
    r.icon = icon;
    // Uses the numbering the YesNo case expects: 1 for Yes, 0 for No.
    r.defaultButton = defaultYes ? 1 : 0;
    r.richText = richText;
    return UserPrompt::ask(r).accepted;
}
} // namespace

int askButtons(const QString &title, const QString &text, int icon, const QStringList &buttons, int defaultButton)
{
    return askButtonsAs(title, text, icon, buttons, defaultButton, false);
}

int askButtonsRich(const QString &title, const QString &text, int icon, const QStringList &buttons,
                   int defaultButton)
{
    return askButtonsAs(title, text, icon, buttons, defaultButton, true);
}

int askInteger(const QString &title, const QString &label, int value, int minimum, int maximum, int step, bool *ok)
{
    PromptRequest r;
    r.kind = PromptRequest::IntInput;
    r.title = title;
    r.text = label;
    r.icon = PromptRequest::Question;
    r.number = value;
    r.minimum = minimum;
    r.maximum = maximum;
    r.step = step;
    const PromptAnswer answer = UserPrompt::ask(r);
    if (ok)
        *ok = answer.accepted;
    // Starting from 5, typing 8 and cancelling returns 5 with *ok false; accepting returns 8 with
    // *ok true.
    return answer.accepted ? answer.number : value;
}

bool askYesNo(const QString &title, const QString &text, int icon, bool defaultYes)
{
    return askYesNoAs(title, text, icon, defaultYes, false);
}

bool askYesNoRich(const QString &title, const QString &text, int icon, bool defaultYes)
{
    return askYesNoAs(title, text, icon, defaultYes, true);
}
