#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

// The one seam through which the system shows every message box and asks every
// question of the user. The default handler shows real modal boxes (or writes
// a debug-log line when there is no user interface); tests install a scripted
// handler that records each request and answers from a script.
//
// New kinds of question are added as a Kind, filling the request fields they
// need and reading the answer fields they give.

struct PromptRequest
{
    enum Kind {
        Message,     // text, icon; one OK button
        YesNo,       // title, text, icon; answer.accepted = Yes
        Buttons,     // title, text, icon, buttons (texts, optional buttonIcons), escapeButton; answer.button = index, -1 when closed
        TextInput,   // title, text (label), value (initial); answer.accepted, answer.text
        CheckBox,    // title, text, icon, checkBoxText, checked; answer.accepted, answer.checked
        IntInput,    // title, text (label), number (initial), minimum, maximum, step; answer.accepted, answer.number
        Custom       // anything else a caller names in `tag`
    };
    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };

    Kind kind = Message;
    QString title;
    QString text;
    QString detailedText;  // Message, YesNo: shown behind a "Details" button when set
    int icon = Information;
    bool plainText = false; // the text is shown literally; this is the default unless richText is set
    bool richText = false;  // the text is markup the caller built from escaped parts, read as markup
    QStringList buttons;
    QStringList buttonIcons; // Buttons: a picture file per button, empty for none
    QList<QIcon> buttonPictures; // Buttons: a built-in picture per button (shown 64 x 64), null for none
    int defaultButton = 0;
    int escapeButton = -1; // Buttons: the button that Escape presses; -1: Escape does nothing
    QString value;
    QString checkBoxText;
    bool checked = false;
    QString tag;
    int number = 0;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
};

struct PromptAnswer
{
    bool accepted = true;
    int button = 0;
    QString text;
    bool checked = false;
    int number = 0;
};

class PromptHandler
{
public:
    virtual ~PromptHandler() = default;
    virtual PromptAnswer ask(const PromptRequest &request) = 0;
};

namespace UserPrompt {
// The handler in use; never null.
PromptHandler *handler();
// Installs a handler (not owned); null restores the default one.
void setHandler(PromptHandler *handler);
// Shows or asks through the handler in use.
PromptAnswer ask(const PromptRequest &request);
// True when a real user interface can show boxes (an application with widgets).
bool hasUserInterface();
}

// Every box shows its text literally, as plain text, so that names, paths and
// answers from outside never act as markup. A caller that builds markup on
// purpose (bold, line breaks) from escaped parts (toHtmlEscaped) uses the
// Rich form of the call, or sets PromptRequest::richText.

// The message box of the system: title "Lumo - Qt", the text as plain text
// and the icon (1 information, 2 warning, 3 critical); without a user interface
// the text goes to the debug log as one line.
void showMessage(const QString &text, int icon = PromptRequest::Information);
// The same box under a title of the caller's (the window's or dialog's title);
// richText reads the text as markup.
void showMessage(const QString &title, const QString &text, int icon, bool richText = false);
// The boxes above with a text that is markup.
void showRichMessage(const QString &text, int icon = PromptRequest::Information);
void showRichMessage(const QString &title, const QString &text, int icon);
// A question with named buttons; the index of the chosen one, -1 when closed.
int askButtons(const QString &title, const QString &text, int icon, const QStringList &buttons,
               int defaultButton = 0);
// The same with a text that is markup.
int askButtonsRich(const QString &title, const QString &text, int icon, const QStringList &buttons,
                   int defaultButton = 0);
// An integer input box; the number entered, or with *ok false (Cancel) the
// initial value.
int askInteger(const QString &title, const QString &label, int value, int minimum, int maximum, int step,
               bool *ok);
// A Yes/No question; No keeps the current state. Returns true for Yes.
bool askYesNo(const QString &title, const QString &text, int icon = PromptRequest::Question,
              bool defaultYes = false);
// The same with a text that is markup.
bool askYesNoRich(const QString &title, const QString &text, int icon = PromptRequest::Question,
                  bool defaultYes = false);
