/*
 * Fills an editable combo box with an empty entry and the sorted language names, then selects the
 * stored value. setCurrentLanguage() first turns a known code into its name, then looks for that
 * text in the list and adds it when missing.
 */
#include "languageselector.h"

#include "languageregistry.h"

#include <QDebug>

LanguageSelector::LanguageSelector(QWidget *parent, const QString &language)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::InsertAlphabetically);

    languages = languageList(false);
    QStringList texts;
    texts << QString();
    for (const LanguageInfo &info : languages)
        texts << info.name;
    texts.sort(Qt::CaseSensitive);
    addItems(texts);

    // Runs before the connect, so the initial selection does not reach currentChanged().
    setCurrentLanguage(language);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LanguageSelector::currentChanged);
}

void LanguageSelector::setCurrentLanguage(const QString &language)
{
    qDebug() << "LanguageSelector::setCurrentLanguage" << language;
    QString shown = language;
    for (const LanguageInfo &info : languages) {
        if (info.code == language || info.name == language) {
            shown = info.name;
            break;
        }
    }
    // The first item sorting after the text marks its place: "English" goes between "Deutsch" and
    // "Français".
    for (int i = 0; i < count(); ++i) {
        const int order = QString::compare(itemText(i), shown, Qt::CaseInsensitive);
        if (order == 0) {
            setCurrentIndex(i);
            return;
        }
        if (order > 0) {
            insertItem(i, shown);
            setCurrentIndex(i);
            return;
        }
    }
    // Reached when no item is equal or sorts later, so the text belongs at the end.
    addItem(shown);
    setCurrentIndex(count() - 1);
}

void LanguageSelector::currentChanged(int index)
{
    qDebug() << "currentChanged" << index << currentText();
}
