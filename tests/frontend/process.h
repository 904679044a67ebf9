// Child processes for the tests of the real keldinst: a command run with
// its output captured, and a tmux server on a private socket that runs
// keldinst in an 80x25 terminal, with bounded waits on what it shows.
#ifndef TESTS_FRONTEND_PROCESS_H
#define TESTS_FRONTEND_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit/child.h"
#include "testkit/files.h"
#include "tests/frontend/vterm_screen.h"

// Whether the tests are built with AddressSanitizer, whose own checks need
// free descriptors (a test of a descriptor limit skips then).
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_SANITIZERS true
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_SANITIZERS true
#endif
#endif
#ifndef UNDER_SANITIZERS
#define UNDER_SANITIZERS false
#endif

namespace fetest {

// The keldinst under test; empty when it is not built.
std::string keldinstPath();
// The keldattr under test ($KELDATTR, or the one built); empty when none.
std::string keldattrPath();
std::string sourceDir();
// A fresh directory under base, or $KELD_TEST_TMP (or /tmp), removed by
// the caller.
inline std::string makeTempDir(const std::string &base = "") {
    return testkit::makeTempDir("keldfe", base);
}
using testkit::readFile;
using testkit::removeTree;
using testkit::writeFile;

// exit status, 128 + signal, -1 when it had to be killed; the output
using Result = testkit::ChildResult;
// What runs in the child just before exec: a resource limit, another
// standard output, another user.
using ChildSetup = std::function<void()>;
// Runs argv with stdin from /dev/null and its output captured; env entries
// "NAME=value" are added. Killed after timeoutMs.
inline Result run(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                  int timeoutMs = 10000, const ChildSetup &setup = {}) {
    return testkit::runChild(argv, {testkit::ChildOutput::capture, env, timeoutMs}, setup);
}

class Tmux {
  public:
    static bool available();
    // Starts a server of its own with one 80x25 (or the given size) pane
    // that runs script (sh syntax) with env entries "NAME=value".
    Tmux(const std::string &script, int cols = 80, int rows = 25,
         const std::vector<std::string> &env = {});
    ~Tmux();
    Tmux(const Tmux &) = delete;
    Tmux &operator=(const Tmux &) = delete;

    bool started() const { return started_; }
    const std::string &dir() const { return dir_; } // scratch files of this server
    // escapes: with the SGR sequences; joined: wrapped lines as one.
    std::string capture(bool escapes = false, bool joined = false);
    std::string display(const std::string &format);
    void sendKeys(const std::vector<std::string> &keys);
    void resize(int cols, int rows);
    // Polls until pred holds for the screen text, at most timeoutMs.
    bool waitFor(const std::function<bool(const std::string &)> &pred, int timeoutMs = 8000);
    bool waitForText(const std::string &text, int timeoutMs = 8000);
    // Polls until the file appears in dir() with content.
    bool waitForFile(const std::string &name, int timeoutMs = 8000);
    int bells();

  private:
    std::string socketDir_, dir_, name_;
    bool started_ = false;
    Result tmux(std::vector<std::string> args);
};

} // namespace fetest

#endif
