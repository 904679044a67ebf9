// The text a program leaves on its screen when it ends. On a PC it stays
// in view at the DOS prompt (the fatal stop's message, for one); keldinst
// leaves the alternate screen, so it prints this text on the main screen.
#ifndef FRONTEND_TERMINAL_FINAL_SCREEN_H
#define FRONTEND_TERMINAL_FINAL_SCREEN_H

#include <string>

#include "platform/host/vpc.h"

namespace frontend {

// The rows of the screen up to the last one that is not blank, each without
// its trailing blanks and ended by a line feed; empty for a blank screen.
// Characters are UTF-8, or ASCII look-alikes when utf8 is false.
std::string finalScreenText(const vpc::ScreenView &view, bool utf8);

} // namespace frontend

#endif
