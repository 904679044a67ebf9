// Helpers of the benchmarks.
#include "bench/bench_util.h"

#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/system_calls.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bench {

// Counts from an arbitrary start that setting the wall clock does not move, so only the difference
// of two calls means anything.
uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

double seconds(uint64_t ns) {
    return double(ns) / 1e9;
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the mean of
// the middle two: 1, 2, 4, 10 gives 3. No samples give 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

ScratchDir::ScratchDir(const char *tag) {
    const char *base = std::getenv("KELD_BENCH_TMP");
    // A variable that is set but empty counts as unset.
    if (base == nullptr || *base == 0) base = std::getenv("TMPDIR");
    if (base == nullptr || *base == 0) base = "/tmp";
    std::string prefix = std::string("keld-bench-") + tag;
    path_ = testkit::makeTempDir(prefix, base);
    if (path_.empty()) {
        std::perror((std::string(base) + "/" + prefix).c_str());
        std::exit(1);
    }
}

ScratchDir::~ScratchDir() {
    removeTree(path_);
}

uint64_t makeTree(const std::string &dir, int count, uint32_t minBytes, uint32_t maxBytes) {
    std::filesystem::create_directories(dir);
    // The 8 spare bytes cover the shifted starts below: offset 6 plus maxBytes still ends inside
    // the buffer.
    std::vector<uint8_t> data(maxBytes + 8);
    // The fixed seed makes equal arguments give the same sizes and contents on every run, so
    // results can be compared.
    uint32_t x = 12345;
    for (auto &b : data) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        b = uint8_t(x >> 24);
    }
    uint64_t total = 0;
    for (int i = 0; i < count; i++) {
        x = x * 1664525u + 1013904223u;
        // Both bounds are included: 100 and 400 give 100 + x % 301, at most 400. Equal bounds skip
        // the remainder.
        uint32_t size = minBytes + (maxBytes > minBytes ? x % (maxBytes - minBytes + 1) : 0);
        char name[32];
        std::snprintf(name, sizeof name, "/F%07d.DAT", i);
        int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Each file starts at another place of the pattern.
        if (fd < 0 || write(fd, data.data() + i % 7, size) != ssize_t(size)) {
            std::perror(name);
            std::exit(1);
        }
        close(fd);
        total += size;
    }
    return total;
}

void settle() {
    // On Linux this returns only once the writing is done.
    sync();
}

int runCommand(const std::vector<std::string> &argv) {
    return testkit::runChild(argv).status;
}

std::vector<std::string> installArgv(const std::string &keldinst, const std::string &cd,
                                     const std::string &hd) {
    return {keldinst, "--keys", "y,Enter,Enter,Enter", "--cdrom", "D=" + cd, "--drive", "C=" + hd};
}

double timeInstall(const std::string &keldinst, const std::string &cd, const std::string &hd) {
    uint64_t start = monotonicNs();
    int status = runCommand(installArgv(keldinst, cd, hd));
    // Taken before the status check, so it spans the child's whole life, its start included.
    double t = seconds(monotonicNs() - start);
    if (status != 0) {
        std::fprintf(stderr, "the installation from %s failed (status %d)\n", cd.c_str(), status);
        std::exit(1);
    }
    return t;
}

long countSystemCalls(const std::vector<std::string> &argv) {
    testkit::TracedRun run = testkit::traceCommand(argv);
    return run.traced && run.status == 0 ? long(run.calls.size()) : -1;
}

} // namespace bench
