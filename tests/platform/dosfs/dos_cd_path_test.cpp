// Whatever is done to a CD-ROM drive's path, the next call sees the path
// as it is now: a disc taken out, another put in, a link in its place, the
// directory above moved, the root emptied, a mount over the path. Each
// change is made after the disc has been used a while, with change
// notices and without them, and must give the same result.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;
using dos_test::inMountNamespace;
using dos_test::readDos;
namespace fs = std::filesystem;

const uint8_t FAIL = 3;
const char NO_DISC[] = "(no disc)";

struct PathChange {
    const char *name;
    // Changes the path; cd is the drive's directory, base the one above it.
    std::function<void(const std::string &cd, const std::string &base)> change;
    const char *reads; // what E:\GAME.DAT then holds, or NO_DISC
};

void PrintTo(const PathChange &c, std::ostream *out) {
    *out << c.name;
}

class CdPath : public DosTest, public testing::WithParamInterface<std::tuple<PathChange, bool>> {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        vpc::useChangeNotices(std::get<1>(GetParam()));
        base_ = root_ + "/media";
        cd_ = map('E', vpc::DriveKind::CdRom, true, "media/cd");
        writeHost(cd_ + "/GAME.DAT", "first disc");
        writeHost(root_ + "/second/GAME.DAT", "second disc");
        hookCriticalErrors();
    }
    void TearDown() override {
        vpc::useChangeNotices(true);
        DosTest::TearDown();
    }

    // What E:\GAME.DAT holds, or NO_DISC after the not-ready box (answered
    // Fail), or the DOS error.
    std::string readGame() {
        critical_.calls.clear();
        critical_.answers = {FAIL};
        uint16_t h, done = 0;
        char buf[32];
        int16_t err = dosOpen("E:\\GAME.DAT", 0, &h);
        if (err == 0) {
            err = dosRead(h, buf, sizeof buf, &done);
            dosClose(h);
        }
        bool boxed = !critical_.calls.empty();
        if (!boxed) critical_.answers.clear();
        if (boxed) return critical_.calls[0].x.di == 2 ? NO_DISC : "box " + std::to_string(err);
        return err ? "error " + std::to_string(err) : std::string(buf, done);
    }

    // Reads the disc often, as a copy does.
    void useTheDiscALot() {
        for (int i = 0; i < 12; i++)
            ASSERT_EQ(readGame(), "first disc");
    }

    std::string base_, cd_;
};

TEST_P(CdPath, TheNextCallSeesThePathAsItIsNow) {
    const PathChange &c = std::get<0>(GetParam());
    useTheDiscALot();
    c.change(cd_, base_);
    EXPECT_EQ(readGame(), c.reads);
    EXPECT_EQ(readGame(), c.reads); // and goes on seeing it
}

const PathChange PATH_CHANGES[] = {
    {"DiscTakenOut",
     [](const std::string &cd, const std::string &) { fs::rename(cd, cd + ".old"); }, NO_DISC},
    {"AnotherDiscPutIn",
     [](const std::string &cd, const std::string &base) {
         fs::rename(cd, cd + ".old");
         fs::rename(base + "/../second", cd);
     },
     "second disc"},
    {"ALinkInItsPlace",
     [](const std::string &cd, const std::string &base) {
         fs::rename(cd, cd + ".old");
         fs::create_directory_symlink(base + "/../second", cd);
     },
     NO_DISC},
    {"TheDirectoryAboveMovedAndAnotherMade",
     [](const std::string &, const std::string &base) {
         fs::rename(base, base + ".old");
         fs::create_directories(base);
         fs::rename(base + "/../second", base + "/cd");
     },
     "second disc"},
    {"TheRootEmptied",
     [](const std::string &cd, const std::string &base) {
         fs::rename(cd + "/GAME.DAT", base + "/GAME.DAT");
     },
     NO_DISC},
    {"AFileAddedToTheRoot",
     [](const std::string &cd, const std::string &) { std::ofstream(cd + "/OTHER.DAT") << "x"; },
     "first disc"},
    {"AnotherEntryBesideThePath",
     [](const std::string &, const std::string &base) {
         fs::create_directory(base + "/cd2");
         fs::rename(base + "/cd2", base + "/cd3");
     },
     "first disc"},
};

INSTANTIATE_TEST_SUITE_P(Changes, CdPath,
                         testing::Combine(testing::ValuesIn(PATH_CHANGES), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<PathChange, bool>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Notices" : "_NoNotices");
                         });

// A file system mounted over the path is another disc: an empty one is no
// disc, one with files the new disc, down to a directory of the old disc
// that was held open; unmounted, the first disc is back. In a child
// process with a mount namespace of its own, so that the mount binds
// nothing else; where mounts cannot be made, skipped.
class CdPathMount : public DosTest {};

TEST_F(CdPathMount, AMountOverThePathIsSeenAtTheNextCall) {
    std::string cd = map('E', vpc::DriveKind::CdRom, true, "cd");
    writeHost(cd + "/GAME.DAT", "first disc");
    // A name in lower case is looked up in its directory, which is then
    // held open.
    writeHost(cd + "/KELDINST/game.dat", "first disc");
    hookCriticalErrors();
    const std::string noDisc = "<error " + std::to_string(DOSERR_FAIL_ON_INT24) + ">";
    int status = inMountNamespace([&] {
        for (int i = 0; i < 12; i++)
            if (readDos("E:\\GAME.DAT") != "first disc" ||
                readDos("E:\\KELDINST\\GAME.DAT") != "first disc")
                return 10;
        if (mount("tmpfs", cd.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
        critical_.answers = {FAIL};
        if (readDos("E:\\GAME.DAT") != noDisc) return 12;
        if (critical_.calls.size() != 1 || critical_.calls[0].x.di != 2) return 13;
        critical_.answers.clear();
        writeHost(cd + "/KELDINST/game.dat", "mounted disc");
        if (readDos("E:\\KELDINST\\GAME.DAT") != "mounted disc") return 14;
        umount2(cd.c_str(), MNT_DETACH);
        if (readDos("E:\\GAME.DAT") != "first disc") return 15;
        if (readDos("E:\\KELDINST\\GAME.DAT") != "first disc") return 16;
        return 0;
    });
    ASSERT_GE(status, 0) << "ended by signal " << -status;
    if (status == 77) GTEST_SKIP() << "mounts need CAP_SYS_ADMIN here";
    EXPECT_EQ(status, 0);
}

} // namespace
