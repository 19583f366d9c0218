/*
 * Shows one button per language of the registry and hands the chosen language to it. The
 * constructor builds the buttons from the registry's list and stores each language's code on its
 * button; a click leads to languageSelected(), which reads the code back and looks the entry up
 * again. For a language that is not fully translated it first asks for a fallback, then passes
 * both codes to the registry and closes the dialog.
 */
#include "languagedialog.h"

#include "languageregistry.h"
#include "userprompt.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

const char *const languageProperty = "LANG";
const char *const translationContact = "translation@tavix.invalid";

QString contactLink()
{
    // The single arg() call fills both %1 places with the address. It leaves %20 alone because
    // arg() replaces only the lowest-numbered marker; a second arg() call would overwrite the %20
    // escapes.
    return QStringLiteral("<b><a href=\"mailto:%1?subject=translation%20of%20Lumo\">%1</a></b>")
        .arg(QLatin1String(translationContact));
}

} // namespace

LanguageDialog::LanguageDialog(bool onlyWithRuleBook, QWidget *parent, LanguageRegistry *registry)
    : QDialog(parent)
    , registry(registry ? registry : &LanguageRegistry::instance())
    , group(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral(" "));
    // With these hints the title bar has no close button. Escape still rejects the dialog, and
    // then no language is selected.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto *layout = new QVBoxLayout(this);

    // The member is meant here: the parameter of the same name may be null.
    const QList<LanguageInfo> languages = this->registry->languageList(onlyWithRuleBook);
    // Without languages there is only this notice, in German and English; its OK button closes the
    // dialog and leaves the registry's selection as it is.
    if (languages.isEmpty()) {
        auto *label = new QLabel(
            QStringLiteral("Die <b>Sprachauswahl</b> konnte <b>nicht gefunden</b> werden!<br>Wahrscheinlich "
                           "ist die Installation fehlerhaft.<br><br>The needed <b>language information could "
                           "not be found</b>!<br>Your installation seems to be damaged."),
            this);
        label->setTextFormat(Qt::RichText);
        layout->addWidget(label);
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        connect(ok, &QPushButton::clicked, this, &QDialog::close);
        layout->addWidget(ok);
    }
    for (const LanguageInfo &info : languages) {
        auto *button = new QPushButton(QIcon(QPixmap::fromImage(info.flag)), info.name, this);
        button->setProperty(languageProperty, info.code);
        group->addButton(button);
        layout->addWidget(button);
    }
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &LanguageDialog::languageSelected);
}

void LanguageDialog::languageSelected(QAbstractButton *button)
{
    if (!button)
        return;
    const LanguageInfo &entry = registry->findLanguage(button->property(languageProperty).toString());
    // Stays empty for a fully translated language.
    QString fallback;
    if (!entry.translated) {
        PromptRequest question;
        question.kind = PromptRequest::Buttons;
        question.title = windowTitle();
        question.icon = PromptRequest::Question;
        question.text =
            QStringLiteral("Leider wird die gew&auml;hlte Sprache noch nicht vollst&auml;ndig unterst&uuml;tzt. "
                           "Bitte w&auml;hlen Sie ihre bevorzugte Sprache f&uuml;r alle noch nicht "
                           "&uuml;bersetzten Texte.<p>Wenn Sie <b>Lust</b> haben, Lumo/Tavix auch f&uuml;r "
                           "ihre Muttersprache <b>zu &uuml;bersetzen</b>, dann melden Sie sich einfach bei: ")
            + contactLink()
            + QStringLiteral(". <br><p><br>Unfortunately the selected language is not fully supported yet. "
                             "Please select your prefered language, to use for all untranslated text.<p>If "
                             "you want to <b>help</b> us <b>to translate</b> Lumo/Tavix into your favorite "
                             "language too, please contact: ")
            + contactLink() + QStringLiteral(".");
        question.richText = true;
        question.buttons = QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")};
        question.buttonIcons = QStringList{QStringLiteral("DE/flag.png"), QStringLiteral("GB/flag.png")};
        question.defaultButton = -1;
        // The result is an index into the buttons above: 0 gives "de", any other value "gb", so
        // their order matters here.
        fallback = UserPrompt::ask(question).button == 0 ? QStringLiteral("de") : QStringLiteral("gb");
    }
    registry->selectLanguage(entry.code, fallback);
    // Closing ends in reject(), so exec() returns Rejected even after a choice.
    close();
}
