#pragma once

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class LanguageRegistry;

// Lets the user choose the program's language by clicking its flag. For a
// language that is only partly translated it first asks whether the missing
// texts shall show in German or in English. A choice is selected and stored
// through the language registry and closes the dialog.
class LanguageDialog : public QDialog
{
    Q_OBJECT

public:
    // One button per language of the registry (the process registry when
    // none is given); only languages with a rule book when asked.
    explicit LanguageDialog(bool onlyWithRuleBook, QWidget *parent = nullptr,
                            LanguageRegistry *registry = nullptr);

public slots:
    void languageSelected(QAbstractButton *button);

private:
    LanguageRegistry *registry;
    QButtonGroup *group;
};
