// The end of a file: what the read of nothing that ends every file costs,
// against what saving it would cost, for a tree of 5000 small files and one
// of 100 large files on this machine's disk.
//
// First the installation of each tree from a CD directory, in a forked
// child of this program (the installer on the virtual PC, no process
// start): its time per file and the read calls per file the kernel counted
// (/proc/self/io).
//
// Then, side by side in one run on the same tree (taking turns at going
// first, the first round not counted), the three ways of ending a file,
// each file opened, fstat-ed (as the DOS open does), read through a
// 256 KiB buffer (the streams' buffer) and closed:
//   - a read of nothing: what the service does, sound on every file system;
//   - the saving: an fstatfs at the open, and on a file system whose sizes
//     are true (as this one's is taken to be), the end at the read that
//     comes up short at the size;
//   - the end at a short read once fstat shows the file no larger, which
//     a file system whose sizes are not true gets wrong.
// Prints the median time per file of each and the calls per file (counted
// here, as no machine can move them).
//
//   bench_read_end [repetitions [small|large]]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "frontend/unattended/headless_driver.h"
#include "frontend/unattended/key_names.h"
#include "installer/installer.h"
#include "platform/dosfs/drives.h"
#include "platform/pc/pc.h"

namespace {

using namespace bench;

const char INSTALL_KEYS[] = "y,Enter,Enter,Enter";
const size_t BUFFER_BYTES = 256 * 1024;

// The read calls this process has made, as the kernel counts them; -1
// where it does not.
long long readCalls() {
    FILE *f = std::fopen("/proc/self/io", "r");
    if (!f) return -1;
    char line[128];
    long long n = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "syscr: %lld", &n) == 1) break;
    std::fclose(f);
    return n;
}

struct Install {
    double seconds = 0;
    long long reads = 0;
};

// One installation of cd into \KELD of hd in a forked child: its time and
// read calls around the installer alone.
Install installOnce(const std::string &cd, const std::string &hd) {
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        std::string error;
        std::vector<frontend::KeyEvent> keys;
        if (!frontend::parseKeyNames(INSTALL_KEYS, &keys, &error) ||
            !vpc::mapDrive('C', hd, vpc::DriveKind::FixedDisk, &error) ||
            !vpc::mapDrive('D', cd, vpc::DriveKind::CdRom, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            _exit(2);
        }
        frontend::HeadlessDriver driver(keys);
        vpc::powerOn(vpc::MachineConfig{}, &driver);
        Install r;
        long long reads = readCalls();
        uint64_t start = monotonicNs();
        int status = vpc::runProgram(installerMain);
        r.seconds = seconds(monotonicNs() - start);
        r.reads = readCalls() - reads;
        vpc::powerOff();
        if (write(out[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(1);
        _exit(status);
    }
    close(out[1]);
    Install r;
    bool got = read(out[0], &r, sizeof r) == ssize_t(sizeof r);
    close(out[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
    }
    if (!got || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "the installation in a child failed\n");
        std::exit(1);
    }
    return r;
}

enum class Way { ReadOfNothing, TrueSizeByFstatfs, ShortReadAndFstat };
const char *const WAY_NAMES[] = {"a read of nothing", "fstatfs, a short read at the size",
                                 "a short read, then fstat"};

struct Calls {
    long long reads = 0, fstats = 0, fstatfss = 0;
};

// Reads every file whole the given way; the calls made.
Calls readTree(const std::vector<std::string> &files, Way way, std::vector<char> *buf) {
    Calls c;
    for (const std::string &path : files) {
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        c.fstats++;
        uint64_t size = uint64_t(st.st_size), position = 0;
        bool trueSize = false;
        if (way == Way::TrueSizeByFstatfs) {
            struct statfs fsInfo;
            trueSize = fstatfs(fd, &fsInfo) == 0; // this disk's, taken as true
            c.fstatfss++;
        }
        for (;;) {
            ssize_t n = read(fd, buf->data(), buf->size());
            c.reads++;
            if (n <= 0) break;
            position += uint64_t(n);
            if (size_t(n) == buf->size() || position < size) continue;
            if (way == Way::TrueSizeByFstatfs && trueSize) break;
            if (way == Way::ShortReadAndFstat) {
                c.fstats++;
                if (fstat(fd, &st) != 0 || uint64_t(st.st_size) <= position) break;
                size = uint64_t(st.st_size);
            }
        }
        close(fd);
    }
    return c;
}

void measure(const char *what, int count, uint32_t minBytes, uint32_t maxBytes, int reps) {
    ScratchDir dir("readend");
    std::string cd = dir.path() + "/cd", hd = dir.path() + "/hd";
    makeTree(cd + "/KELDINST", count, minBytes, maxBytes);
    std::filesystem::create_directories(hd);
    struct statfs fsInfo;
    unsigned long type = statfs(cd.c_str(), &fsInfo) == 0 ? (unsigned long)fsInfo.f_type : 0;
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(cd + "/KELDINST"))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    settle();

    std::vector<double> installs;
    long long installReads = 0;
    for (int i = 0; i <= reps; i++) {
        Install r = installOnce(cd, hd);
        removeTree(hd + "/KELD");
        settle();
        if (i == 0) continue; // warms the caches
        installs.push_back(r.seconds);
        installReads = r.reads;
    }
    double perFile = median(installs) / count * 1e6;
    std::printf("%s: %d files on a file system of type %#lx\n", what, count, type);
    std::printf("  the installation: %.1f us and %.2f read calls per file\n", perFile,
                double(installReads) / count);

    std::vector<char> buf(BUFFER_BYTES);
    std::vector<double> times[3];
    Calls calls[3];
    for (int i = 0; i <= reps; i++)
        for (int k = 0; k < 3; k++) {
            Way way = Way((i + k) % 3);
            uint64_t start = monotonicNs();
            Calls c = readTree(files, way, &buf);
            double t = seconds(monotonicNs() - start);
            if (i == 0) continue;
            times[int(way)].push_back(t);
            calls[int(way)] = c;
        }
    double base = median(times[0]) / count * 1e9;
    for (int w = 0; w < 3; w++) {
        double ns = median(times[w]) / count * 1e9;
        std::printf("  the end at %-34s %8.0f ns per file (%+5.0f ns), calls per file: "
                    "%.2f read, %.2f fstat, %.2f fstatfs\n",
                    (std::string(WAY_NAMES[w]) + ":").c_str(), ns, ns - base,
                    double(calls[w].reads) / count, double(calls[w].fstats) / count,
                    double(calls[w].fstatfss) / count);
    }
}

} // namespace

int main(int argc, char **argv) {
    int reps = argc > 1 ? std::atoi(argv[1]) : 5;
    std::string only = argc > 2 ? argv[2] : "";
    if (argc > 3 || reps < 1 || (only != "" && only != "small" && only != "large")) {
        std::fprintf(stderr, "usage: bench_read_end [repetitions [small|large]]\n");
        return 2;
    }
    if (only.empty() || only == "small") measure("small files", 5000, 100, 8000, reps);
    if (only.empty() || only == "large") measure("large files", 100, 1000000, 3000000, reps);
    return 0;
}
