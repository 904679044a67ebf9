// Host-side helpers of the fuzzers: a temporary directory reused from run
// to run, snapshots of everything below it (to prove that a run wrote
// nothing where it must not), file helpers, the count of open file
// descriptors, and the report of a broken invariant.
#ifndef FUZZ_SANDBOX_H
#define FUZZ_SANDBOX_H

#include "testkit/pattern.h"
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fuzz {

// What the current input is, printed with a broken invariant.
void setFailureContext(const std::string &context);
// Prints what broke and the context, then aborts (a finding for libFuzzer).
[[noreturn]] void invariantFailed(const std::string &what);
#define FUZZ_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond)) ::fuzz::invariantFailed(what);                                                \
    } while (0)

// A fresh directory under $KELD_FUZZ_TMP, /dev/shm, $TMPDIR or /tmp (the
// first that is usable), removed with everything in it at destruction;
// those that fuzzers which died left behind are removed on creation.
class Sandbox {
  public:
    explicit Sandbox(const char *tag);
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;
    const std::string &root() const { return root_; }
    std::string path(const std::string &relative) const { return root_ + "/" + relative; }
    // Removes everything inside the directory.
    void clear();

  private:
    std::string root_;
};

// One host entry as a snapshot sees it.
struct EntryState {
    char type = '?'; // 'f' file, 'd' directory, 'l' symbolic link, '?' other
    uint32_t mode = 0;
    uint64_t size = 0;
    uint64_t hash = 0;     // of a file's bytes
    std::string link;      // a link's target
    std::string dosAttrib; // the DOS attribute extended attribute, if any
    bool operator==(const EntryState &) const = default;
};
// Every entry below a directory, by path relative to it.
using Snapshot = std::map<std::string, EntryState>;
Snapshot takeSnapshot(const std::string &root);
// The differences between two snapshots in entries that mayChange does not
// allow, one line each; empty when there are none.
std::string compareSnapshots(const Snapshot &before, const Snapshot &after,
                             const std::function<bool(const std::string &)> &mayChange);

std::vector<uint8_t> readHostFile(const std::string &path);
void writeHostFile(const std::string &path, const std::vector<uint8_t> &data);
using testkit::patternBytes;

// File descriptors open in this process.
int openFdCount();

} // namespace fuzz

#endif
