// A picture whose file fails only at write-back (fsync), as a file system
// may that takes the bytes and loses them on the way to the disk: the
// program says so in one line with status 5, and the name keeps what it
// held, with no temporary file left beside it. keldinst runs with a
// preloaded library whose fsync fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/frontend/process.h"

namespace {

namespace fs = std::filesystem;

#ifdef KELD_FAILING_FSYNC
const char *const failingFsync = KELD_FAILING_FSYNC;
#else
const char *const failingFsync = nullptr;
#endif

TEST(PictureWriteBack, AFailedFsyncLeavesTheNameAsItWas) {
    std::string keldinst = fetest::keldinstPath();
    if (keldinst.empty()) GTEST_SKIP() << "keldinst is not built";
    if (!failingFsync) GTEST_SKIP() << "the failing fsync library is not built";
    if (!fs::exists("/usr/share/consolefonts/default8x16.psf.gz"))
        GTEST_SKIP() << "the console fonts (console-data) are not installed";
    std::string root = fetest::makeTempDir();
    fs::create_directories(root + "/hd");
    fs::copy(fetest::sourceDir() + "/samples/cd", root + "/cd", fs::copy_options::recursive);
    std::string png = root + "/shot.png";
    const std::string old(4000, 'o');
    fetest::writeFile(png, old);
    fetest::Result r = fetest::run({keldinst, "--cdrom", "D=" + root + "/cd", "--drive",
                                    "C=" + root + "/hd", "--keys", "n", "--screenshot", png},
                                   {"LD_PRELOAD=" + std::string(failingFsync), "KELD_FAIL_FSYNC=1",
                                    // A sanitizer build's runtime would insist on coming first.
                                    "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err, "keldinst: " + png + ": Input/output error\n");
    EXPECT_TRUE(fetest::readFile(png) == old) << "the old file is not as it was";
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(root))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"cd", "hd", "shot.png"}));
    fetest::removeTree(root);
}

} // namespace
