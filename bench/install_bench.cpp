// The installer against cp -r, side by side on the same disk: a tree of
// about 800 MB in 100 files and a tree of 5000 small files, each copied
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
// With KELD_BENCH_OTHER naming another keldinst (another commit's, built by
// scripts/build-keldinst-at.sh), that one runs in the same turns as well,
// and its figures are printed beside. The programs take turns at going
// first, every order in turn (two orders, or six with another keldinst:
// a number of repetitions divisible by six gives each order alike).
// Last, the system calls per file of one more run of each, counted by
// tracing it: what the load of a shared machine does not change.
//
//   [KELD_BENCH_OTHER=KELDINST] bench_install KELDINST [repetitions [large|small|one]]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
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

// One program of the comparison: a run of it, which leaves the disk as it
// found it, and the times of the turns counted.
struct Contender {
    std::string name;
    std::function<double()> once;
    std::vector<double> times;
};

void compare(const std::string &keldinst, const std::string &other, const char *what,
             const char *goal, int files, uint32_t minBytes, uint32_t maxBytes, int reps) {
    ScratchDir dir("install");
    // Every copy goes to the same place, hd/KELD, removed after each: the
    // file system then hands each the same kind of free space (freed a
    // moment ago), where separate places would favour whichever got the
    // better one.
    std::string cd = dir.path() + "/cd", hd = dir.path() + "/hd", cpTarget = hd;
    uint64_t bytes = makeTree(cd + "/KELDINST", files, minBytes, maxBytes);
    std::filesystem::create_directories(hd);
    settle();
    std::vector<double> loop, inProcess;
    auto copyOnce = [&] {
        double t = timeCopy(cd + "/KELDINST", cpTarget + "/KELD");
        removeTree(cpTarget + "/KELD");
        settle();
        return t;
    };
    auto installOnce = [&](const std::string &program) {
        return [&, program] {
            double t = timeInstall(program, cd, hd);
            removeTree(hd + "/KELD");
            settle();
            return t;
        };
    };
    std::vector<Contender> contenders = {{"cp -r", copyOnce, {}},
                                         {"keldinst", installOnce(keldinst), {}}};
    if (!other.empty()) contenders.push_back({"other", installOnce(other), {}});
    // The first round warms the caches and is not counted; the programs
    // take turns at going first, in every order in turn, so that none
    // always runs on what another left behind.
    std::vector<size_t> order(contenders.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> pairRatios; // this keldinst against the other, turn by turn
    for (int i = 0; i <= reps; i++) {
        std::vector<double> t(contenders.size());
        for (size_t k : order)
            t[k] = contenders[k].once();
        std::next_permutation(order.begin(), order.end());
        double l = timeLoop(cd + "/KELDINST", cpTarget + "/KELD");
        removeTree(cpTarget + "/KELD");
        settle();
        double p = timeInProcess(cd, hd);
        removeTree(hd + "/KELD");
        settle();
        if (i > 0) {
            for (size_t k = 0; k < contenders.size(); k++)
                contenders[k].times.push_back(t[k]);
            if (contenders.size() > 2) pairRatios.push_back(t[1] / t[2]);
            loop.push_back(l);
            inProcess.push_back(p);
        }
    }
    double c = median(contenders[0].times), k = median(contenders[1].times), l = median(loop),
           p = median(inProcess);
    std::printf("%-12s %6.1f MB in %5d files: install %6.3f s, cp -r %6.3f s, ratio %.2f "
                "(goal %s); in a forked child %6.3f s, ratio %.2f; 128 KiB read/write "
                "loop %6.3f s, ratio %.2f\n",
                what, double(bytes) / 1e6, files, k, c, k / c, goal, p, p / c, l, l / c);
    if (contenders.size() > 2) {
        double o = median(contenders[2].times);
        std::printf("%-12s beside %s: %6.3f s, ratio to cp -r %.2f; this keldinst against it "
                    "%.2f (the median of the turns' ratios %.2f)\n",
                    "", other.c_str(), o, o / c, k / o, median(pairRatios));
    }
    // The system calls of one more run of each, traced.
    std::printf("%-12s system calls per file:", "");
    for (size_t i = 0; i < contenders.size(); i++) {
        std::vector<std::string> argv =
            i == 0 ? std::vector<std::string>{"cp", "-r", cd + "/KELDINST", cpTarget + "/KELD"}
                   : installArgv(i == 1 ? keldinst : other, cd, hd);
        long calls = countSystemCalls(argv);
        removeTree(hd + "/KELD");
        if (calls < 0)
            std::printf(" %s not counted (it cannot be traced here);", contenders[i].name.c_str());
        else
            std::printf(" %s %.2f (%ld in all)%s", contenders[i].name.c_str(),
                        double(calls) / files, calls, i + 1 < contenders.size() ? "," : "");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: [KELD_BENCH_OTHER=KELDINST] bench_install KELDINST "
                             "[repetitions [large|small|one]]\n");
        return 2;
    }
    std::string keldinst = argv[1];
    const char *otherEnv = std::getenv("KELD_BENCH_OTHER");
    std::string other = otherEnv ? otherEnv : "";
    int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    if (reps < 1) reps = 1;
    std::string only = argc > 3 ? argv[3] : "";
    if (only.empty() || only == "large")
        compare(keldinst, other, "large files", "<= 0.90", 100, 7200000, 8800000, reps);
    if (only.empty() || only == "small")
        compare(keldinst, other, "small files", "<= 1.00", 5000, 100, 8000, reps);
    // What a run costs besides the copying: start, screens, one tiny file.
    if (only.empty() || only == "one")
        compare(keldinst, other, "one file", "< 3 ms more", 1, 100, 100, reps);
    return 0;
}
