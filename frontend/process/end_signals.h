// The signals that end keldinst, and what must happen before it dies of
// one: the file it was making (a picture, written under a temporary name)
// removed, so that no half-made file is left, and the disk space a copy
// reserved ahead of its writes given back. Both kinds of run, in the
// terminal and unattended, end by these signals through the same handlers
// (frontend/terminal/terminal.h), which put the terminal back where there
// is one.
//
// The state is global because signal handlers reach it.
#ifndef FRONTEND_PROCESS_END_SIGNALS_H
#define FRONTEND_PROCESS_END_SIGNALS_H

#include <csignal>
#include <cstddef>
#include <string>

namespace frontend::endsignals {

// Every signal whose default action ends the process, but for the crash
// signals and SIGXFSZ (the program ignores it); the real-time signals
// SIGRTMIN to SIGRTMAX come on top, from forEachTerminating.
extern const int terminating[];
extern const size_t terminatingCount;
// The crash signals: a fault of the program's own, or one sent as if it
// were. The program dies of them too once it has cleaned up, and never
// holds them off.
extern const int crash[];
extern const size_t crashCount;

template <typename F> void forEachTerminating(F f) {
    for (size_t i = 0; i < terminatingCount; i++)
        f(terminating[i]);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        f(sig);
}
template <typename F> void forEachCrash(F f) {
    for (size_t i = 0; i < crashCount; i++)
        f(crash[i]);
}
// The set of the terminating signals.
sigset_t terminatingSet();

// The file to remove should the program end before it is done with it;
// an empty path forgets it. One file at a time. Not for a handler.
void removeOnDeath(const std::string &path);

// Removes what removeOnDeath named and gives back the disk space reserved
// for copies (vpc::releaseReservedSpace). Async-signal-safe, and safe to
// call more than once.
void beforeDeath();

// Ends the program by sig as if it had not been handled (the exit status
// 128 + sig for one whose default action does not end the program), after
// beforeDeath. Async-signal-safe.
[[noreturn]] void dieBy(int sig);

} // namespace frontend::endsignals

#endif
