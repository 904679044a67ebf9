// keldinst on a pseudo-terminal that the test plays: every byte keldinst
// writes is read, keys are typed into it, and the test is the parent that
// sees how the program ended (its exit status, or the signal it died of).
#ifndef TESTS_FRONTEND_PTY_RUN_H
#define TESTS_FRONTEND_PTY_RUN_H

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/frontend/process.h"

namespace fetest {

// keldinst on an 80x25 pseudo-terminal of type xterm-256color (Ss, Se).
class PtyRun {
  public:
    // setup runs in the child just before exec (a resource limit).
    PtyRun(const std::string &keldinst, const std::vector<std::string> &args,
           const ChildSetup &setup = {});
    ~PtyRun(); // kills a program still running
    PtyRun(const PtyRun &) = delete;
    PtyRun &operator=(const PtyRun &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string &output() const { return out_; }
    // false when the bytes could not all be written.
    bool type(const std::string &bytes);
    // Reads until text has come after offset from, at most timeoutMs.
    bool waitFor(const std::string &text, size_t from = 0, int timeoutMs = 8000);
    // Reads until nothing more has come for quietMs, at most timeoutMs.
    void readUntilQuiet(int quietMs, int timeoutMs = 10000);
    // Reads to the end and returns the exit status (128 + a signal), -1
    // when the program did not end in time.
    int finish(int timeoutMs = 8000);
    // Waits at most timeoutMs for the program's end without reading a byte
    // of what it writes (a terminal nobody reads); false while it runs.
    // finish then reads what is left.
    bool endsUnread(int timeoutMs);
    // Sets the terminal's size; the program gets SIGWINCH.
    bool resize(int rows, int cols);
    // The terminal's modes as they are now (the program's, or those it
    // left).
    bool modes(struct termios *t) const;
    // The signal the program died of, 0 when it exited; after finish.
    int signal() const { return signal_; }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    int signal_ = 0;
    std::string out_;

    bool readSome(int timeoutMs);
    bool reap(); // true once the program has ended, its status taken
};

} // namespace fetest

#endif
