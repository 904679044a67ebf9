// The installer against cp -r, side by side on the same disk: a tree of
// about 200 MB in 100 files and a tree of 5000 small files, each copied
// from a CD-ROM directory into \KELD of a hard disk directory. Each
// installation runs the whole program (terms, prompts, copy, final box) in
// a child process, as cp does; both read the source from the page cache.
// Prints the median wall times of the repetitions and their ratio.
//
//   bench_install [repetitions [large|small|one]]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "installer/installer.h"
#include "platform/host/drives.h"
#include "platform/host/vpc.h"

namespace {

using namespace bench;

// One installation of cd/KELDINST into hd/KELD, in a child; seconds.
double timeInstall(const std::string &cd, const std::string &hd) {
    uint64_t start = monotonicNs();
    pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        if (!vpc::mapDrive('C', hd, vpc::DriveKind::FixedDisk, &error) ||
            !vpc::mapDrive('E', cd, vpc::DriveKind::CdRom, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            _exit(2);
        }
        KeyListDriver driver(installKeys());
        vpc::MachineConfig config;
        vpc::powerOn(config, &driver);
        int status = vpc::runProgram(installerMain);
        vpc::powerOff();
        _exit(status);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
    }
    double t = seconds(monotonicNs() - start);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "the installation failed (status %d)\n", WEXITSTATUS(st));
        std::exit(1);
    }
    return t;
}

double timeCopy(const std::string &from, const std::string &to) {
    uint64_t start = monotonicNs();
    if (runCommand({"cp", "-r", from, to}) != 0) {
        std::fprintf(stderr, "cp -r failed\n");
        std::exit(1);
    }
    return seconds(monotonicNs() - start);
}

void compare(const char *what, int files, uint32_t minBytes, uint32_t maxBytes, int reps) {
    ScratchDir dir("install");
    std::string cd = dir.path() + "/cd", hd = dir.path() + "/hd", cpTarget = dir.path() + "/cp";
    uint64_t bytes = makeTree(cd + "/KELDINST", files, minBytes, maxBytes);
    std::filesystem::create_directories(hd);
    std::filesystem::create_directories(cpTarget);
    settle();
    std::vector<double> install, copy;
    // The first round warms the caches and is not counted.
    for (int i = 0; i <= reps; i++) {
        double c = timeCopy(cd + "/KELDINST", cpTarget + "/KELD");
        removeTree(cpTarget + "/KELD");
        settle();
        double k = timeInstall(cd, hd);
        removeTree(hd + "/KELD");
        settle();
        if (i > 0) {
            copy.push_back(c);
            install.push_back(k);
        }
    }
    double k = median(install), c = median(copy);
    std::printf("%-32s %6.1f MB in %5d files: install %7.3f s, cp -r %7.3f s, ratio %.2f "
                "(goal <= 1.10)\n",
                what, double(bytes) / 1e6, files, k, c, k / c);
}

} // namespace

int main(int argc, char **argv) {
    int reps = argc > 1 ? std::atoi(argv[1]) : 5;
    if (reps < 1) reps = 1;
    std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "large") compare("large files", 100, 1000000, 3000000, reps);
    if (only.empty() || only == "small") compare("small files", 5000, 100, 8000, reps);
    // What a run costs besides the copying: start, screens, one tiny file.
    if (only.empty() || only == "one") compare("one file", 1, 100, 100, reps);
    return 0;
}
