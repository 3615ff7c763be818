// Input as the system's input queue has it from a person's mouse and keyboard (SendInput),
// not posted to a window: it is hit-tested, activates, captures and goes to the focus as a
// person's does, into whichever program's window is there.
#pragma once

#include "ui/win32/win32.h"

namespace ncferry::ui::win32 {

// A click (or a double click) of the left button at a point of the screen.
void SystemClick(POINT screen, bool twice = false);
// A key pressed and let go.
void SystemKey(WORD vk);

}  // namespace ncferry::ui::win32
