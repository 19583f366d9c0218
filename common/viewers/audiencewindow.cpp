/*
 * Free functions without state of their own that read command-line arguments, set the application
 * font and work on menus and colours. Two of them meet in QApplication's font: applyFontArgument()
 * changes it and fillFontMenu() reads it. The argument therefore has to be applied first if the
 * menu's log is to judge the chosen family.
 */
#include "audiencewindow.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QMenu>
#include <QSettings>
#include <QUrl>

namespace AudienceWindow {

bool argumentValue(const QStringList &arguments, const QString &option, QString *value)
{
    const QStringList found = arguments.filter(option, Qt::CaseSensitive);
    if (found.size() != 1)
        return false;
    const QString &argument = found.first();
    *value = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
    return true;
}

void applyFontArgument(const QStringList &arguments)
{
    const QStringList fonts = arguments.filter(QStringLiteral("--font="), Qt::CaseSensitive);
    if (fonts.size() != 1)
        return;
    QString family = QUrl::fromPercentEncoding(fonts.first().toUtf8());
    // Decoding comes first and the cut at the first "=" second, so "--font=DejaVu%20Sans" ends as
    // "DejaVu Sans".
    family = family.mid(family.indexOf(QLatin1Char('=')) + 1);
    // Starting from a copy keeps the application font's size and weight; only the family changes.
    QFont font = QApplication::font();
    font.setFamily(family);
    QApplication::setFont(font);
}

void fillFontMenu(QMenu *menu, bool logFamilies)
{
    QFontDatabase db;
    const QString current = QApplication::font().family();
    const bool currentScalable = db.isSmoothlyScalable(current);
    if (!currentScalable)
        qDebug() << "defaultFont " << current << " is not scaleable!";
    bool first = true;
    const QStringList families = db.families(QFontDatabase::Latin);
    for (const QString &family : families) {
        if (!db.isSmoothlyScalable(family))
            continue;
        if (first && !currentScalable)
            qDebug() << "default Font set to " << family;
        first = false;
        if (logFamilies)
            qDebug() << family;
        menu->addAction(family);
    }
}

QColor chooseColour(QWidget *parent, const QColor &start, const QString &key)
{
    const QColor colour = QColorDialog::getColor(start, parent, QString());
    // A cancelled dialog returns an invalid colour, so the stored one stays.
    if (colour.isValid())
        QSettings().setValue(key, colour);
    return colour;
}

QAction *findEntry(QMenu *menu, const QString &text)
{
    // Sub-menus wait in this queue until the menus before them are searched, so the shallowest
    // match wins.
    QList<QMenu *> menus{menu};
    while (!menus.isEmpty()) {
        QMenu *current = menus.takeFirst();
        for (QAction *a : current->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                menus << a->menu();
        }
    }
    return nullptr;
}

} // namespace AudienceWindow
