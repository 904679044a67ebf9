// The signals that end keldinst, and what must happen before it dies of
// one: the file it was making (the picture of --screenshot, written under
// a temporary name) removed, so that no half-made file is left. The
// terminal's handlers (frontend/terminal.h), which an unattended run
// installs too, end the program through dieBy once the terminal is put
// back.
//
// The state is global because signal handlers reach it.
#ifndef FRONTEND_END_SIGNALS_H
#define FRONTEND_END_SIGNALS_H

#include <csignal>
#include <cstddef>
#include <string>

namespace frontend::endsignals {

// Every signal whose default action ends the process, but for the crash
// signals and SIGXFSZ (the program ignores it); the real-time signals
// SIGRTMIN to SIGRTMAX come on top, from forEachTerminating.
extern const int terminating[];
extern const size_t terminatingCount;

template <typename F> void forEachTerminating(F f) {
    for (size_t i = 0; i < terminatingCount; i++)
        f(terminating[i]);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        f(sig);
}
// The set of them.
sigset_t terminatingSet();

// The file to remove should the program end before it is done with it;
// an empty path forgets it. One file at a time. Not for a handler.
void removeOnDeath(const std::string &path);

// Removes what removeOnDeath named. Async-signal-safe.
void beforeDeath();

// Ends the program by sig as if it had not been handled (the exit status
// 128 + sig for one whose default action does not end the program), after
// beforeDeath. Async-signal-safe.
[[noreturn]] void dieBy(int sig);

} // namespace frontend::endsignals

#endif
