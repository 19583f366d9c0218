#pragma once

#include <QString>

// The fixed numbered labels that score sheets, address views, documents and
// dialogs share (0 to 87). Each is translated at the time of the call under
// its own fixed context; some contexts are Qt's own, so Qt's translation file
// of the language translates those. Any other number gives "MSG_WB_????".
// Number 87 names the language folder of the running translation ("DE" while
// no program translation is installed).
QString baseText(int number);
