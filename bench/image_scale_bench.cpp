// The cost of a file as the number of files grows: a whole unattended
// keldinst process installs N small files (100-400 bytes) from one
// directory of a CD image, and the same tree from a CD directory, for
// N = 2,000 and 20,000. Prints the median time per file of each, side by
// side, and the ratio of the per-file times at the two counts, which stays
// near 1 while a lookup costs the same in any size of directory.
//
//   bench_image_scale KELDINST [repetitions]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"

namespace {

using namespace bench;

struct Source {
    std::string cd, image;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_image_scale KELDINST [repetitions]\n");
        return 2;
    }
    std::string keldinst = argv[1];
    int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    if (reps < 1) reps = 1;
    ScratchDir dir("scale");
    const int counts[] = {2000, 20000};
    std::vector<Source> sources;
    for (int n : counts) {
        Source s;
        s.cd = dir.path() + "/cd" + std::to_string(n);
        s.image = s.cd + ".iso";
        makeTree(s.cd + "/KELDINST", n, 100, 400);
        if (runCommand({"genisoimage", "-quiet", "-o", s.image, s.cd}) != 0) {
            std::fprintf(stderr, "genisoimage failed\n");
            return 1;
        }
        sources.push_back(s);
    }
    std::string hd = dir.path() + "/hd";
    std::filesystem::create_directories(hd);
    settle();
    auto perFile = [&](const std::string &source, int n) {
        std::vector<double> t;
        for (int i = 0; i <= reps; i++) {
            double s = timeInstall(keldinst, source, hd);
            removeTree(hd + "/KELD");
            if (i > 0) t.push_back(s / n); // the first warms the caches
        }
        return median(t) * 1e6;
    };
    double image[2], folder[2];
    for (int k = 0; k < 2; k++) {
        image[k] = perFile(sources[size_t(k)].image, counts[k]);
        folder[k] = perFile(sources[size_t(k)].cd, counts[k]);
    }
    std::printf("per file: %d files %6.1f us from an image, %6.1f us from a directory\n", counts[0],
                image[0], folder[0]);
    std::printf("per file: %d files %6.1f us from an image, %6.1f us from a directory\n", counts[1],
                image[1], folder[1]);
    std::printf("per file at %d against %d: image %.2f, directory %.2f (goal <= 1.50)\n", counts[1],
                counts[0], image[1] / image[0], folder[1] / folder[0]);
    return 0;
}
