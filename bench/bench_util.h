// Helpers of the benchmarks: wall and CPU clocks, a scratch directory that
// is removed again, deterministic file trees, the median of samples, child
// processes and the system calls they make.
#ifndef BENCH_BENCH_UTIL_H
#define BENCH_BENCH_UTIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/files.h"

namespace bench {

uint64_t monotonicNs();
double seconds(uint64_t ns);
double median(std::vector<double> v);

// A fresh directory under $KELD_BENCH_TMP, $TMPDIR or /tmp, removed with
// everything in it when the object goes.
class ScratchDir {
  public:
    explicit ScratchDir(const char *tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// count files of sizes between minBytes and maxBytes in dir, named
// F0000000.DAT on; returns the bytes written.
uint64_t makeTree(const std::string &dir, int count, uint32_t minBytes, uint32_t maxBytes);
using testkit::removeTree;
// Flushes dirty pages so that one measurement does not pay for another.
void settle();

// Runs argv as a child process; its exit status, or -1.
int runCommand(const std::vector<std::string> &argv);
// One unattended installation by keldinst from the CD-ROM cd (a directory
// or an image) into \KELD of the hard disk directory hd; seconds. Exits
// with a message when it fails.
double timeInstall(const std::string &keldinst, const std::string &cd, const std::string &hd);
// The arguments of that installation.
std::vector<std::string> installArgv(const std::string &keldinst, const std::string &cd,
                                     const std::string &hd);

// Runs argv as a child process, traced, and counts the system calls it
// makes from its exec to its end: a count that the machine's speed and
// load do not change. -1 when the child cannot be traced (ptrace refused)
// or does not end with status 0.
long countSystemCalls(const std::vector<std::string> &argv);

} // namespace bench

#endif
