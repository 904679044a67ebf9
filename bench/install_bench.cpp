// The installer against cp -r, side by side on the same disk: a tree of
// about 200 MB in 100 files and a tree of 5000 small files, each copied
// from a CD-ROM directory into \KELD of a hard disk directory. Each
// installation is a whole keldinst process run unattended (--keys: terms,
// prompts, copy, final box), as cp is one; both read the source from the
// page cache.
// Prints the median wall times of the repetitions and their ratio; beside
// them the same installation run in a forked child of this program, the
// installer on the virtual PC without the start of a process (what the
// DOS service and the copy cost alone), and a plain read/write loop with a
// 128 KiB buffer, in a child process too: what moving every byte through a
// program's own buffer costs on this machine, however the program does it.
//
//   bench_install KELDINST [repetitions [large|small|one]]
#include <fcntl.h>
#include <sys/stat.h>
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

// One installation of cd/KELDINST into hd/KELD by the keldinst program;
// seconds.
const char INSTALL_KEYS[] = "y,Enter,Enter,Enter";

// The same installation in a forked child of this program: drives mapped,
// the machine powered on with the unattended driver, the installer run.
double timeInProcess(const std::string &cd, const std::string &hd) {
    uint64_t start = monotonicNs();
    pid_t pid = fork();
    if (pid == 0) {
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
        int status = vpc::runProgram(installerMain);
        vpc::powerOff();
        _exit(status);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
    }
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "the installation in a child failed\n");
        std::exit(1);
    }
    return seconds(monotonicNs() - start);
}

double timeCopy(const std::string &from, const std::string &to) {
    uint64_t start = monotonicNs();
    if (runCommand({"cp", "-r", from, to}) != 0) {
        std::fprintf(stderr, "cp -r failed\n");
        std::exit(1);
    }
    return seconds(monotonicNs() - start);
}

// Copies every file of from into the new directory to, in name order,
// through one 128 KiB buffer; in a child, like the others.
double timeLoop(const std::string &from, const std::string &to) {
    uint64_t start = monotonicNs();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(from))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        if (mkdir(to.c_str(), 0755) != 0) _exit(1);
        std::vector<char> buf(128 * 1024);
        for (const std::string &n : names) {
            int in = open((from + "/" + n).c_str(), O_RDONLY);
            int out = open((to + "/" + n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0) _exit(1);
            ssize_t got;
            while ((got = read(in, buf.data(), buf.size())) > 0)
                if (write(out, buf.data(), size_t(got)) != got) _exit(1);
            close(in);
            if (got < 0 || close(out) != 0) _exit(1);
        }
        _exit(0);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
    }
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "the read/write loop failed\n");
        std::exit(1);
    }
    return seconds(monotonicNs() - start);
}

void compare(const std::string &keldinst, const char *what, const char *goal, int files,
             uint32_t minBytes, uint32_t maxBytes, int reps) {
    ScratchDir dir("install");
    // Every copy goes to the same place, hd/KELD, removed after each: the
    // file system then hands each the same kind of free space (freed a
    // moment ago), where separate places would favour whichever got the
    // better one.
    std::string cd = dir.path() + "/cd", hd = dir.path() + "/hd", cpTarget = hd;
    uint64_t bytes = makeTree(cd + "/KELDINST", files, minBytes, maxBytes);
    std::filesystem::create_directories(hd);
    settle();
    std::vector<double> install, copy, loop, inProcess;
    auto copyOnce = [&] {
        double t = timeCopy(cd + "/KELDINST", cpTarget + "/KELD");
        removeTree(cpTarget + "/KELD");
        settle();
        return t;
    };
    auto installOnce = [&] {
        double t = timeInstall(keldinst, cd, hd);
        removeTree(hd + "/KELD");
        settle();
        return t;
    };
    // The first round warms the caches and is not counted; cp and the
    // installer take turns at going first, so that neither always runs
    // on what the other left behind.
    for (int i = 0; i <= reps; i++) {
        double c, k;
        if (i % 2) {
            k = installOnce();
            c = copyOnce();
        } else {
            c = copyOnce();
            k = installOnce();
        }
        double l = timeLoop(cd + "/KELDINST", cpTarget + "/KELD");
        removeTree(cpTarget + "/KELD");
        settle();
        double p = timeInProcess(cd, hd);
        removeTree(hd + "/KELD");
        settle();
        if (i > 0) {
            copy.push_back(c);
            install.push_back(k);
            loop.push_back(l);
            inProcess.push_back(p);
        }
    }
    double k = median(install), c = median(copy), l = median(loop), p = median(inProcess);
    std::printf("%-12s %6.1f MB in %5d files: install %6.3f s, cp -r %6.3f s, ratio %.2f "
                "(goal %s); in a forked child %6.3f s, ratio %.2f; 128 KiB read/write "
                "loop %6.3f s, ratio %.2f\n",
                what, double(bytes) / 1e6, files, k, c, k / c, goal, p, p / c, l, l / c);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_install KELDINST [repetitions [large|small|one]]\n");
        return 2;
    }
    std::string keldinst = argv[1];
    int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    if (reps < 1) reps = 1;
    std::string only = argc > 3 ? argv[3] : "";
    if (only.empty() || only == "large")
        compare(keldinst, "large files", "<= 1.15", 100, 1000000, 3000000, reps);
    if (only.empty() || only == "small")
        compare(keldinst, "small files", "<= 1.30", 5000, 100, 8000, reps);
    // What a run costs besides the copying: start, screens, one tiny file.
    if (only.empty() || only == "one")
        compare(keldinst, "one file", "< 3 ms more", 1, 100, 100, reps);
    return 0;
}
