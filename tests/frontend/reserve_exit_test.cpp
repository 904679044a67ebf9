// The disk space reserved for a copy, when keldinst ends by a signal with
// the copy half made: a CD image whose record claims more than the image
// holds, cut inside that file, so that the copy stops at the box "Read
// fault" with its target created and space reserved for it, no more than
// the image holds. A terminating signal gives the reserve back; after
// SIGKILL, which no program sees, no more than one step (16 MiB) is left.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/frontend/process.h"
#include "tests/support/iso_builder.h"

namespace {

namespace fs = std::filesystem;
using fetest::Tmux;

const long long MIB = 1 << 20;
const long long STEP = 16 * MIB;
const long long IMAGE = 12 * MIB; // less than a step

long long diskBytes(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_blocks * 512 : -1;
}

TEST(ReservedSpace, IsGivenBackWhenTheProgramEndsByASignal) {
    std::string keldinst = fetest::keldinstPath();
    if (keldinst.empty()) GTEST_SKIP() << "keldinst is not built";
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    std::string root = fetest::makeTempDir();
    std::string hd = root + "/hd", image = root + "/cd.iso";
    fs::create_directories(hd);
    fs::create_directories(root + "/cd/KELDINST");
    // 40 MiB of zeros claimed, 12 MiB of the image left: the file is not
    // read at all, and no copy of it may take more than the image holds.
    fetest::writeFile(root + "/cd/KELDINST/BIG.DAT", "");
    fs::resize_file(root + "/cd/KELDINST/BIG.DAT", uintmax_t(40 * MIB));
    std::string error;
    ASSERT_TRUE(iso_test::buildImage(root + "/cd", image, iso_test::ImageOptions(), &error))
        << error;
    fs::resize_file(image, uintmax_t(IMAGE));
    const std::string target = hd + "/KELD/BIG.DAT";
    struct Case {
        int sig;
        long long leftAtMost;
    } cases[] = {{SIGTERM, 64 * 1024}, {SIGHUP, 64 * 1024}, {SIGKILL, STEP}};
    for (const Case &k : cases) {
        fs::remove_all(hd + "/KELD");
        Tmux t("sh -c 'echo $$ > \"$D/pid\"; exec \"$0\" \"$@\"' " + keldinst + " --cdrom D=" +
               image + " --drive C=" + hd + "\necho $? > \"$D/status\"\nexec sleep 120\n");
        ASSERT_TRUE(t.waitForText("Press Y if you agree")) << t.capture();
        t.sendKeys({"y"});
        ASSERT_TRUE(t.waitForText("Source Drive")) << t.capture();
        t.sendKeys({"Enter"});
        ASSERT_TRUE(t.waitForText("Target Drive")) << t.capture();
        t.sendKeys({"Enter"});
        ASSERT_TRUE(t.waitForText("Read fault")) << t.capture();
        long long held = diskBytes(target);
        EXPECT_GE(held, IMAGE / 2) << "signal " << k.sig << ": no space was reserved";
        EXPECT_LE(held, IMAGE) << "signal " << k.sig << ": more than the image holds";
        ASSERT_TRUE(t.waitForFile("pid"));
        pid_t pid = pid_t(std::atoi(fetest::readFile(t.dir() + "/pid").c_str()));
        ASSERT_EQ(kill(pid, k.sig), 0);
        ASSERT_TRUE(t.waitForFile("status")) << t.capture();
        EXPECT_EQ(std::atoi(fetest::readFile(t.dir() + "/status").c_str()), 128 + k.sig);
        EXPECT_EQ(fs::file_size(target), 0u);
        EXPECT_LE(diskBytes(target), k.leftAtMost) << "signal " << k.sig;
    }
    fetest::removeTree(root);
}

} // namespace
