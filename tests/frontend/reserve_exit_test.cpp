// The disk space reserved for a copy, when keldinst ends by a signal with
// the copy half made: a CD image whose record claims more than the image
// holds, cut inside that file, so that the copy stops at the box "Read
// fault" with its target created and space reserved for it, no more than
// the image holds. A terminating or a crash signal gives the reserve back;
// after SIGKILL, which no program sees, no more than one step (16 MiB) is
// left.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testkit/child.h"
#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/support/iso_builder.h"
#include "tests/support/short_read_mount.h"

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

using ReservedSpace = fetest::KeldinstRun;

TEST_F(ReservedSpace, IsGivenBackWhenTheProgramEndsByASignal) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    std::string image = root + "/cd.iso";
    fs::create_directories(cd + "/KELDINST");
    // 40 MiB of zeros claimed, 12 MiB of the image left: the file is not
    // read at all, and no copy of it may take more than the image holds.
    fetest::writeFile(cd + "/KELDINST/BIG.DAT", "");
    fs::resize_file(cd + "/KELDINST/BIG.DAT", uintmax_t(40 * MIB));
    std::string error;
    ASSERT_TRUE(iso_test::buildImage(cd, image, iso_test::ImageOptions(), &error)) << error;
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
}

// The same in a run without a terminal (--keys): the copy of a large file
// held in the middle by a CD that stops answering (a FUSE file system
// whose reads past 8 MiB wait until it is told to go on), with space
// reserved ahead of what is written; a terminating signal and each crash
// signal give the reserve back, the program dying of the signal.
TEST_F(ReservedSpace, IsGivenBackWhenAnUnattendedRunEndsByASignal) {
    std::string mnt = root + "/mnt";
    fs::create_directories(cd + "/KELDINST");
    fs::create_directories(mnt);
    fetest::writeFile(cd + "/KELDINST/BIG.DAT", "");
    fs::resize_file(cd + "/KELDINST/BIG.DAT", uintmax_t(40 * MIB));
    const std::string target = hd + "/KELD/BIG.DAT";
    const int signals[] = {SIGTERM, SIGSEGV, SIGABRT, SIGBUS, SIGSYS, SIGTRAP, SIGFPE, SIGILL};
    {
        short_read::ShortReadMount mount(cd, mnt, nullptr, 8 * MIB);
        if (!mount.mounted()) GTEST_SKIP() << "no FUSE file system here: " << mount.why();
        for (int sig : signals) {
            SCOPED_TRACE("signal " + std::to_string(sig));
            fs::remove_all(hd + "/KELD");
            fs::remove(cd + ".go"); // the CD stalls again
            testkit::ChildOptions quiet;
            quiet.output = testkit::ChildOutput::discard;
            testkit::Child child({keldinst, "--keys", "y,Enter,Enter,Enter", "--cdrom", "D=" + mnt,
                                  "--drive", "C=" + hd},
                                 quiet, [] {
                                     struct rlimit none = {0, 0};
                                     setrlimit(RLIMIT_CORE, &none);
                                 });
            ASSERT_TRUE(child.started());
            // Held once what comes before the stall is written: the size and
            // the space held no longer change (at most 20 s). Read while the
            // copy still moves, a write could reserve the next step between
            // the two readings.
            std::error_code ec;
            long long size = -1, held = -1;
            for (int i = 0; i < 200; i++) {
                short_read::pause(100);
                long long nowSize = (long long)fs::file_size(target, ec);
                long long nowHeld = ec ? -1 : diskBytes(target);
                bool still = !ec && nowSize == size && nowHeld == held;
                size = ec ? -1 : nowSize;
                held = nowHeld;
                if (still && size >= 6 * MIB) break;
            }
            EXPECT_GE(size, 6 * MIB) << "the copy never got that far";
            EXPECT_GE(held, size + MIB) << "no space was reserved ahead";
            EXPECT_LE(held, size + STEP + 64 * 1024) << "more than one step ahead";
            ASSERT_EQ(kill(child.pid(), sig), 0);
            fetest::writeFile(cd + ".go", ""); // the CD answers again
            if (!child.wait(10000)) {
                child.kill();
                ADD_FAILURE() << "keldinst did not end within 10 s";
            }
            EXPECT_EQ(child.result().signal, sig) << "status " << child.result().status;
            EXPECT_LE(diskBytes(target), (long long)fs::file_size(target, ec) + 64 * 1024)
                << "the reserve was not given back";
        }
    }
}

} // namespace
