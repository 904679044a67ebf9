// The pictures of Ctrl-F12: keldinst-1.png, keldinst-2.png, ... in the
// directory, each the next free name; one that cannot be written whole (a
// file-size limit) is removed again, its directory named in the error, so
// that no half picture is left under a name.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontend/pictures/screenshot.h"
#include "tests/frontend/process.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

class NumberedScreenshot : public testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists("/usr/share/consolefonts/default8x16.psf.gz"))
            GTEST_SKIP() << "the console fonts (console-data) are not installed";
        dir_ = fetest::makeTempDir();
        cells_.assign(80 * 25 * 2, 0x07);
    }
    void TearDown() override { fetest::removeTree(dir_); }
    vpc::ScreenView view() const { return {cells_.data(), 25, 80, 0, 0, 0x0607, true, false}; }
    std::string dir_;
    std::vector<uint8_t> cells_;
};

TEST_F(NumberedScreenshot, TakesTheNextFreeName) {
    fetest::writeFile(dir_ + "/keldinst-2.png", "taken");
    for (const char *want : {"keldinst-1.png", "keldinst-3.png"}) {
        std::string path, error;
        ASSERT_TRUE(frontend::saveNumberedScreenshot(view(), dir_, &path, &error)) << error;
        EXPECT_EQ(path, dir_ + "/" + want);
    }
    EXPECT_EQ(fetest::readFile(dir_ + "/keldinst-2.png"), "taken");
}

// In a child, whose file-size limit binds nothing else.
TEST_F(NumberedScreenshot, OneThatCannotBeWrittenIsRemoved) {
    std::string dir = dir_;
    vpc::ScreenView v = view();
    int status = harness::runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64, 64}; // less than the header and palette
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        std::string path, error;
        if (frontend::saveNumberedScreenshot(v, dir, &path, &error)) return 11;
        // The number is taken only once the picture is whole: the error
        // names the directory it was made in.
        return error == dir + ": File too large" ? 0 : 12;
    });
    EXPECT_EQ(status, 0) << "11: written, 12: another error";
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{});
}

} // namespace
