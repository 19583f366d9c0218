#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QColor;
class QMenu;
class QWidget;

// What the windows of the audience programs (information terminal and
// display) share in reading their command line and offering fonts.
namespace AudienceWindow {
// The text after the first "=" of the one argument that contains option;
// false (value untouched) when no argument or more than one contains it.
bool argumentValue(const QStringList &arguments, const QString &option, QString *value);
// "--font=": the percent-decoded (UTF-8) family of the one such argument
// becomes the application font's family.
void applyFontArgument(const QStringList &arguments);
// Fills a menu with the smoothly scalable families of the Latin writing
// system, in the font database's order, and logs the default font (and,
// with logFamilies, every family listed).
void fillFontMenu(QMenu *menu, bool logFamilies = true);
// The colour dialog starting at start; a valid choice is stored in the
// per-user setting key and returned (an invalid colour when cancelled).
QColor chooseColour(QWidget *parent, const QColor &start, const QString &key);
// The entry with this text in menu or its sub-menus (breadth first), or null.
QAction *findEntry(QMenu *menu, const QString &text);
} // namespace AudienceWindow
