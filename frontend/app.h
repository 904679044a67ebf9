// keldinst from start to end: the command line, the drives, the terminal,
// the virtual PC running the program, and the exit status.
#ifndef FRONTEND_APP_H
#define FRONTEND_APP_H

#include <cstdint>

namespace frontend {

// Runs entry on the virtual PC in the terminal on standard input and
// output; returns the program's exit status, 0 after --help and --version,
// or one of keldinst's own (process/exit_status.h): 2 for a wrong command
// line, a drive that cannot be used, no terminal or a failed write of
// --help, 6 when memory ran out.
int runApp(int argc, const char *const *argv, int16_t (*entry)());

} // namespace frontend

#endif
