#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures every program shows on buttons, menu entries and in file
// lists, addressed by number (0 to 91). They are drawn by the program itself,
// so the programs look complete on any computer; where an entry names a
// standard icon of the desktop theme and the theme has it, the theme's icon
// is shown instead. Seven entries have a second picture for the Off state of
// a checkable button. GUI thread only.

// The icon of that number; a null icon for a number outside the table (and
// without a GUI application). With single set, or for an entry without a
// second picture, the icon holds the first picture alone; otherwise the first
// picture is its On state and the second its Off state.
QIcon iconById(int number, bool single = false);

// The built-in picture itself (second: the Off picture, null where none).
QPixmap builtinPicture(int number, bool second = false);
