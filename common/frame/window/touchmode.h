#pragma once

// Whether the program window runs in touch mode; no program switches it on.
bool isTouchMode();
