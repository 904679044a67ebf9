// Key names for unattended runs: a comma-separated list such as
// "y,Enter,Tab,F1,Ctrl-Break" becomes the keys a person would press.
//
// Names: a letter or digit (case counts: "E" is Shift-E), Enter, Esc, Tab,
// Space, Backspace, Del, Ins, Home, End, Left, Right, Up, Down, F1-F10 and
// Ctrl-Break. The longer names are matched without regard to case.
#ifndef FRONTEND_UNATTENDED_KEY_NAMES_H
#define FRONTEND_UNATTENDED_KEY_NAMES_H

#include <string>
#include <vector>

#include "frontend/terminal/keys.h"

namespace frontend {

// The keys of list in order; an empty list has none. false with a
// one-line reason in *error for a name it does not know or an empty item.
bool parseKeyNames(const std::string &list, std::vector<KeyEvent> *keys, std::string *error);

// The names parseKeyNames knows, for a usage text.
const char *keyNamesHelp();

} // namespace frontend

#endif
