// Installing from a CD image (an ISO file and a mode 1 BIN/CUE made from
// it) against installing the same tree from a CD directory, side by side:
// about 200 MB in 100 files, made into an image with genisoimage, each
// installation a whole keldinst process run
// unattended (--keys) into \KELD of a hard disk directory. Both sources
// are read from the page cache, where reading brought them: once written,
// they are dropped from it, so that neither keeps the small pages that
// genisoimage's small writes leave (reading those costs a third more than
// the large ones that reading a file in builds, wherever it comes from).
// Prints the median wall times of the repetitions and their ratios.
//
//   bench_image_install KELDINST [repetitions]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "tests/support/bin_cue_builder.h"

namespace {

using namespace bench;

// Drops the (written back) pages of path, or of every file below it, from
// the page cache.
void dropFromCache(const std::string &path) {
    auto drop = [](const std::string &file) {
        int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0) return;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    };
    if (!std::filesystem::is_directory(path)) return drop(path);
    for (const auto &e : std::filesystem::recursive_directory_iterator(path))
        if (e.is_regular_file()) drop(e.path().string());
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_image_install KELDINST [repetitions]\n");
        return 2;
    }
    std::string keldinst = argv[1];
    int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    if (reps < 1) reps = 1;
    ScratchDir dir("image");
    std::string cd = dir.path() + "/cd", image = dir.path() + "/cd.iso", hd = dir.path() + "/hd";
    uint64_t bytes = makeTree(cd + "/KELDINST", 100, 1000000, 3000000);
    if (runCommand({"genisoimage", "-quiet", "-o", image, cd}) != 0) {
        std::fprintf(stderr, "genisoimage failed\n");
        return 1;
    }
    std::string cue = iso_test::writeBinCue(image, dir.path() + "/cd", {});
    std::filesystem::create_directories(hd);
    settle();
    dropFromCache(cd);
    dropFromCache(image);
    dropFromCache(dir.path() + "/cd.bin");
    std::vector<double> fromDir, fromImage, fromBinCue;
    auto once = [&](const std::string &source) {
        double t = timeInstall(keldinst, source, hd);
        removeTree(hd + "/KELD");
        settle();
        return t;
    };
    // The first round warms the caches and is not counted; the three take
    // turns at going first, so that none always follows another.
    for (int i = 0; i <= reps; i++) {
        double d = 0, m = 0, b = 0;
        for (int k = 0; k < 3; k++) {
            int which = (i + k) % 3;
            if (which == 0) d = once(cd);
            if (which == 1) m = once(image);
            if (which == 2) b = once(cue);
        }
        if (i > 0) {
            fromDir.push_back(d);
            fromImage.push_back(m);
            fromBinCue.push_back(b);
        }
    }
    double d = median(fromDir), m = median(fromImage), b = median(fromBinCue);
    std::printf("%.1f MB in 100 files: from an image %6.3f s, from a BIN/CUE %6.3f s, from a "
                "directory %6.3f s, ratios %.2f and %.2f (goal <= 1.10)\n",
                double(bytes) / 1e6, m, b, d, m / d, b / d);
    return 0;
}
