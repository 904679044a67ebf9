// Child processes and tmux for the terminal tests.
#include "tests/frontend/process.h"

#include "testkit/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fetest {

namespace {

// Finds the programs under test and drives a private tmux server through tmux's command line. The
// Tmux constructor writes a configuration and the script into a scratch directory and starts a
// detached session; later calls either run short-lived clients through tmux(), which names the
// same socket each time, or read files in the scratch directory. Waiting is done by polling
// against a monotonic deadline. The destructor stops the server before it removes the directories.
uint64_t nowMs() {
    return uint64_t(testkit::monotonicMs());
}

// Split in two because nanosleep takes at most 999,999,999 in the nanosecond field: 1500 ms
// becomes 1 s and 500,000,000 ns.
void sleepMs(int ms) {
    struct timespec ts = {ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

std::atomic<int> serverCount{0};

} // namespace

std::string keldinstPath() {
    // A set variable wins without a check that the path can be run; the built-in path is returned
    // only if it is executable.
    if (const char *p = std::getenv("KELDINST")) return p;
#ifdef KELDINST_PATH
    if (access(KELDINST_PATH, X_OK) == 0) return KELDINST_PATH;
#endif
    return "";
}

std::string keldattrPath() {
    if (const char *p = std::getenv("KELDATTR")) return p;
#ifdef KELDATTR_PATH
    if (access(KELDATTR_PATH, X_OK) == 0) return KELDATTR_PATH;
#endif
    return "";
}

std::string sourceDir() {
#ifdef KELD_SOURCE_DIR
    return KELD_SOURCE_DIR;
#else
    return ".";
#endif
}

bool Tmux::available() {
    return run({"tmux", "-V"}, {}, 5000).status == 0;
}

Tmux::Tmux(const std::string &script, int cols, int rows, const std::vector<std::string> &env) {
    // The socket lives in a short directory of its own: no other server is
    // ever reached.
    socketDir_ = makeTempDir("/tmp");
    dir_ = makeTempDir();
    // The process id keeps test programs running side by side apart, the counter the servers
    // within one program.
    name_ = "keldtest" + std::to_string(getpid()) + "_" + std::to_string(serverCount++);
    // tmux runs the hook on a bell in the pane, and each run appends a line to the file that
    // bells() counts.
    writeFile(dir_ + "/tmux.conf", "set -g status off\n"
                                   "set -g escape-time 0\n"
                                   "set -g default-terminal tmux-256color\n"
                                   "set -g bell-action any\n"
                                   "set -g monitor-bell on\n"
                                   "set-hook -g alert-bell 'run-shell \"echo bell >> " +
                                       dir_ + "/bells\"'\n");
    writeFile(dir_ + "/run.sh", script);
    std::vector<std::string> args = {
        "-f", dir_ + "/tmux.conf",  "new-session", "-d",
        "-x", std::to_string(cols), "-y",          std::to_string(rows)};
    for (const std::string &e : env) {
        args.push_back("-e");
        args.push_back(e);
    }
    args.push_back("-e");
    args.push_back("D=" + dir_);
    args.push_back("sh " + dir_ + "/run.sh");
    // With -d the client returns once the session exists, so success says nothing about how the
    // script fares.
    started_ = tmux(args).status == 0;
}

Tmux::~Tmux() {
    tmux({"kill-server"});
    removeTree(socketDir_);
    removeTree(dir_);
}

Result Tmux::tmux(std::vector<std::string> args) {
    std::vector<std::string> argv = {"tmux", "-u", "-L", name_};
    argv.insert(argv.end(), args.begin(), args.end());
    // The emptied TMUX keeps tests started inside a tmux session from being taken for a nested
    // one.
    return run(argv, {"TMUX_TMPDIR=" + socketDir_, "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TMUX="},
               10000);
}

std::string Tmux::capture(bool escapes, bool joined) {
    std::vector<std::string> args = {"capture-pane", "-p"};
    if (escapes) args.push_back("-e");
    if (joined) args.push_back("-J");
    return tmux(args).out;
}

std::string Tmux::display(const std::string &format) {
    std::string s = tmux({"display-message", "-p", format}).out;
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

void Tmux::sendKeys(const std::vector<std::string> &keys) {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void Tmux::resize(int cols, int rows) {
    tmux({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

bool Tmux::waitFor(const std::function<bool(const std::string &)> &pred, int timeoutMs) {
    uint64_t deadline = nowMs() + uint64_t(timeoutMs);
    for (;;) {
        // The screen is looked at before the clock, so even a timeout of 0 gets one try.
        if (pred(capture())) return true;
        if (nowMs() >= deadline) return false;
        sleepMs(20);
    }
}

bool Tmux::waitForText(const std::string &text, int timeoutMs) {
    return waitFor([&](const std::string &s) { return s.find(text) != std::string::npos; },
                   timeoutMs);
}

bool Tmux::waitForFile(const std::string &name, int timeoutMs) {
    uint64_t deadline = nowMs() + uint64_t(timeoutMs);
    for (;;) {
        // An empty file counts as not there yet, since a shell creates the target of a redirection
        // before the command writes to it.
        if (!readFile(dir_ + "/" + name).empty()) return true;
        if (nowMs() >= deadline) return false;
        sleepMs(20);
    }
}

int Tmux::bells() {
    std::string s = readFile(dir_ + "/bells");
    int n = 0;
    for (size_t at = s.find("bell"); at != std::string::npos; at = s.find("bell", at + 1))
        n++;
    return n;
}

} // namespace fetest
