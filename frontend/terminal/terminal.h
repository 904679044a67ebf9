// The controlling terminal while keldinst runs: raw input and the
// alternate screen, put back exactly as they were on every way out
// (return, exit, SIGTERM, SIGHUP, SIGINT and the like, crash signals,
// which then kill the program as before), suspended and taken back on
// SIGTSTP and SIGCONT, and a file descriptor that wakes the program's wait
// when a signal needs attention (resize, resume).
//
// One terminal per process: the state is global because signal handlers
// reach it.
#ifndef FRONTEND_TERMINAL_TERMINAL_H
#define FRONTEND_TERMINAL_TERMINAL_H

#include <string>

namespace frontend::terminal {

// Saves the modes of the terminal on inFd, installs the signal handlers,
// switches to raw input and writes enterSeq to outFd. leaveSeq is what
// puts the screen back (written before the saved modes come back). false
// with a reason when the modes cannot be read or set.
bool enter(int inFd, int outFd, const std::string &enterSeq, const std::string &leaveSeq,
           std::string *error);
// Puts the terminal back and removes the handlers; does nothing when it is
// not taken. Safe to call more than once.
void leave();
bool active();
// For a run without a terminal: the terminating and the crash signals end
// the program through dieBy as in the terminal, with the same clean-up
// (endsignals::beforeDeath).
void catchEndingSignals();

// What puts the cursor style back, written after leaveSeq once the
// program changed the style; replaces what was set before.
void setCursorReset(const std::string &bytes);

// Writes every byte to the terminal, waiting as long as the terminal takes
// to read them (also when its file is non-blocking). A stop signal that
// arrives meanwhile takes effect once the bytes are out, and so does a
// terminating one, so that no control sequence is cut in half; but the
// program then waits for the terminal at most a second from the signal,
// and dies of it even when nothing reads the terminal.
void write(const std::string &bytes);

// Readable while a signal waits to be handled; drained by takeEvents.
int wakeFd();
struct Events {
    bool resized = false;   // SIGWINCH
    bool continued = false; // SIGCONT: the screen must be drawn again
};
Events takeEvents();

// The terminal's size; false when it reports none.
bool size(int *rows, int *cols);

// Ends the program by sig as if it had not been handled, after
// endsignals::beforeDeath and with the terminal put back, as far as it
// takes the bytes within the death's second: the modes always, the
// screen when the terminal reads.
[[noreturn]] void dieBy(int sig);

} // namespace frontend::terminal

#endif
