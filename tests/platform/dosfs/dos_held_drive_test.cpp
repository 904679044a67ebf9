// A drive is the directory it was mapped to, held open from the start,
// not a name looked up again: a hard disk's directory swapped for a
// symbolic link, moved or removed while the program runs; a CD-ROM's
// directory replaced (another disc) or made a link (no disc); the
// directories the service keeps open between calls, let go of when their
// path changes; and a write refused for the file-size limit, which is a
// short write as on a full disk.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::createWith;
using dos_test::DosTest;
namespace fs = std::filesystem;

const uint8_t FAIL = 3;

class HeldDrive : public DosTest {};

// While a file is copied, the disk's directory is moved aside and a link
// to another directory, which has a KELD of its own, takes its name. The
// rest of the copy still goes to the disk; nothing there is touched.
TEST_F(HeldDrive, HardDiskSwappedForALinkMidCopy) {
    std::string hd = map('C', vpc::DriveKind::FixedDisk, true, "hd");
    writeHost(root_ + "/other/KELD/X.DAT", "PRECIOUS");
    hookCriticalErrors();
    ASSERT_EQ(dosMakeDir("C:\\KELD"), 0);
    uint16_t big, done;
    ASSERT_EQ(dosCreate("C:\\KELD\\BIG.DAT", 0, &big), 0);
    ASSERT_EQ(dosWrite(big, "first ", 6, &done), 0);

    fs::rename(hd, root_ + "/hd.old");
    fs::create_directory_symlink("other", hd);

    ASSERT_EQ(dosWrite(big, "second", 6, &done), 0);
    ASSERT_EQ(dosClose(big), 0);
    EXPECT_EQ(dosMakeDir("C:\\KELD"), DOSERR_ACCESS_DENIED) << "the disk's KELD is still there";
    EXPECT_EQ(createWith("C:\\KELD\\X.DAT", "new"), 0);
    EXPECT_EQ(dosMakeDir("C:\\KELD\\SUB"), 0);

    EXPECT_EQ(readHost(root_ + "/other/KELD/X.DAT"), "PRECIOUS");
    EXPECT_FALSE(fs::exists(root_ + "/other/KELD/BIG.DAT"));
    EXPECT_FALSE(fs::exists(root_ + "/other/KELD/SUB"));
    EXPECT_EQ(readHost(root_ + "/hd.old/KELD/BIG.DAT"), "first second");
    EXPECT_EQ(readHost(root_ + "/hd.old/KELD/X.DAT"), "new");
    EXPECT_TRUE(fs::is_directory(root_ + "/hd.old/KELD/SUB"));
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("C:\\KELD\\*.*", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "BIG.DAT");
    EXPECT_TRUE(critical_.calls.empty());
}

// A hard disk whose directory is removed is not ready, and a new directory
// of the same name is not taken for it: made in the root, or in a
// directory used often enough to be held open between calls.
TEST_F(HeldDrive, HardDiskRemovedIsNotReadyEvenWhenTheNameComesBack) {
    const struct {
        const char *dir; // DOS, with its separator
        int earlierFiles;
    } cases[] = {{"C:\\", 1}, {"C:\\KELD\\", 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        std::string hd =
            map('C', vpc::DriveKind::FixedDisk, true, "hd" + std::to_string(&c - cases));
        hookCriticalErrors();
        std::string dir = c.dir;
        if (dir.size() > 3) {
            ASSERT_EQ(dosMakeDir(dir.substr(0, dir.size() - 1).c_str()), 0);
        }
        for (int i = 0; i < c.earlierFiles; i++) {
            ASSERT_EQ(createWith((dir + "A" + std::to_string(i) + ".TXT").c_str(), "a"), 0);
        }
        fs::remove_all(hd);
        fs::create_directories(hd + "/KELD");
        critical_.answers = {FAIL, FAIL};
        EXPECT_EQ(createWith((dir + "B.TXT").c_str(), "b"), DOSERR_FAIL_ON_INT24);
        FindRecord rec;
        EXPECT_EQ(dosFindFirst((dir + "*.*").c_str(), 0, &rec), DOSERR_FAIL_ON_INT24);
        ASSERT_EQ(critical_.calls.size(), 2u);
        EXPECT_EQ(critical_.calls[0].x.di, 2) << "drive not ready";
        EXPECT_EQ(critical_.calls[0].h.al, 2);
        EXPECT_FALSE(fs::exists(hd + "/B.TXT"));
        EXPECT_FALSE(fs::exists(hd + "/KELD/B.TXT"));
        critical_.calls.clear();
    }
}

// A CD-ROM is the directory its path names, but never through a link: a
// link there is no disc, another directory another disc.
TEST_F(HeldDrive, CdRomPathReplacedByALinkOrAnotherDirectory) {
    std::string cd = map('E', vpc::DriveKind::CdRom, true, "cd");
    writeHost(cd + "/GAME.DAT", "first disc");
    writeHost(root_ + "/elsewhere/GAME.DAT", "elsewhere");
    writeHost(root_ + "/second/GAME.DAT", "second disc");
    hookCriticalErrors();
    auto readGame = [&](std::string *text) {
        uint16_t h, done = 0;
        char buf[32];
        int16_t err = dosOpen("E:\\GAME.DAT", 0, &h);
        if (err) return err;
        err = dosRead(h, buf, sizeof buf, &done);
        dosClose(h);
        *text = std::string(buf, done);
        return err;
    };
    std::string text;
    ASSERT_EQ(readGame(&text), 0);
    EXPECT_EQ(text, "first disc");

    fs::rename(cd, root_ + "/cd.old");
    fs::create_directory_symlink("elsewhere", cd);
    critical_.answers = {FAIL};
    EXPECT_EQ(readGame(&text), DOSERR_FAIL_ON_INT24);
    ASSERT_EQ(critical_.calls.size(), 1u);
    EXPECT_EQ(critical_.calls[0].x.di, 2) << "no disc";

    fs::remove(cd);
    fs::rename(root_ + "/second", cd);
    ASSERT_EQ(readGame(&text), 0);
    EXPECT_EQ(text, "second disc");
}

// Under a file-size limit, with SIGXFSZ ignored, a write past the limit is
// a short write with no error, as on a full disk. In a child process, so
// that the limit binds nothing else.
TEST_F(HeldDrive, FileSizeLimitGivesAShortWrite) {
    std::string hd = map('C', vpc::DriveKind::FixedDisk);
    hookCriticalErrors();
    testkit::Child child([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        uint16_t h, done = 0;
        if (dosCreate("C:\\BIG.DAT", 0, &h) != 0) return 11;
        std::string data = dos_test::bytesOf(4000, 1);
        int16_t err = dosWrite(h, data.data(), uint16_t(data.size()), &done);
        if (err != 0) return 12;
        if (done != 1000) return 13;
        if (dosWrite(h, data.data(), 10, &done) != 0 || done != 0) return 14;
        if (dosClose(h) != 0) return 15;
        return critical_.calls.empty() ? 0 : 16;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait());
    ASSERT_EQ(child.result().signal, 0) << "ended by signal " << child.result().signal;
    EXPECT_EQ(child.result().status, 0);
    EXPECT_EQ(fs::file_size(hd + "/BIG.DAT"), 1000u);
}

// A directory used by one call is kept open for the next; whatever is
// done to its path in between, the next call sees the path as it is now,
// with change notices and without.
struct PathChange {
    const char *name;
    std::function<void(const std::string &hd, const std::string &outside)> change;
    int16_t createResult;    // of C:\KELD\SUB\B.TXT
    const char *whereBLands; // below hd, or "" for nowhere
};

class HeldDirectories : public HeldDrive,
                        public testing::WithParamInterface<std::tuple<PathChange, bool>> {};

TEST_P(HeldDirectories, FollowTheirPathAsItIsNow) {
    const PathChange &c = std::get<0>(GetParam());
    vpc::useChangeNotices(std::get<1>(GetParam()));
    std::string hd = map('C', vpc::DriveKind::FixedDisk);
    std::string outside = root_ + "/outside";
    fs::create_directories(outside + "/SUB");
    hookCriticalErrors();
    ASSERT_EQ(dosMakeDir("C:\\KELD"), 0);
    ASSERT_EQ(dosMakeDir("C:\\KELD\\SUB"), 0);
    ASSERT_EQ(createWith("C:\\KELD\\A.TXT", "a"), 0);
    ASSERT_EQ(createWith("C:\\KELD\\SUB\\A.TXT", "a"), 0);
    c.change(hd, outside);
    EXPECT_EQ(createWith("C:\\KELD\\SUB\\B.TXT", "b"), c.createResult);
    vpc::useChangeNotices(true);
    EXPECT_FALSE(fs::exists(outside + "/SUB/B.TXT"));
    if (*c.whereBLands) {
        EXPECT_EQ(readHost(hd + "/" + c.whereBLands), "b");
    }
    EXPECT_TRUE(critical_.calls.empty());
}

const PathChange PATH_CHANGES[] = {
    {"KeldRenamedAndANewOneMade",
     [](const std::string &hd, const std::string &) {
         fs::rename(hd + "/KELD", hd + "/OLD");
         fs::create_directories(hd + "/KELD/SUB");
     },
     0, "KELD/SUB/B.TXT"},
    {"SubRenamedAndANewOneMade",
     [](const std::string &hd, const std::string &) {
         fs::rename(hd + "/KELD/SUB", hd + "/KELD/OLD");
         fs::create_directories(hd + "/KELD/SUB");
     },
     0, "KELD/SUB/B.TXT"},
    {"KeldReplacedByALinkOutside",
     [](const std::string &hd, const std::string &outside) {
         fs::rename(hd + "/KELD", hd + "/OLD");
         fs::create_directory_symlink(outside, hd + "/KELD");
     },
     DOSERR_PATH_NOT_FOUND, ""},
    {"SubReplacedByALinkOutside",
     [](const std::string &hd, const std::string &outside) {
         fs::rename(hd + "/KELD/SUB", hd + "/KELD/OLD");
         fs::create_directory_symlink(outside + "/SUB", hd + "/KELD/SUB");
     },
     DOSERR_PATH_NOT_FOUND, ""},
    {"KeldRemoved",
     [](const std::string &hd, const std::string &) { fs::remove_all(hd + "/KELD"); },
     DOSERR_PATH_NOT_FOUND, ""},
    {"AnEarlierSpellingOfSub",
     [](const std::string &hd, const std::string &) {
         fs::rename(hd + "/KELD/SUB", hd + "/KELD/sub");
         fs::create_directories(hd + "/KELD/Sub");
     },
     0, "KELD/Sub/B.TXT"},
};

// A directory reached by its only spelling, "keld", and kept open: a
// spelling that sorts before it, made beside it, takes over the name.
TEST_F(HeldDrive, AnEarlierSpellingTakesOverAKeptDirectory) {
    std::string hd = map('C', vpc::DriveKind::FixedDisk);
    fs::create_directories(hd + "/keld");
    hookCriticalErrors();
    ASSERT_EQ(createWith("C:\\KELD\\A.TXT", "a"), 0);
    ASSERT_EQ(createWith("C:\\KELD\\B.TXT", "b"), 0);
    fs::create_directories(hd + "/Keld");
    ASSERT_EQ(createWith("C:\\KELD\\C.TXT", "c"), 0);
    EXPECT_EQ(readHost(hd + "/Keld/C.TXT"), "c");
    EXPECT_FALSE(fs::exists(hd + "/keld/C.TXT"));
}

// A directory two levels down is held below the one above it, which may
// make way for others held after it: whichever are held, an earlier
// spelling (or a file) made for the upper one's name takes the path over
// at the next call.
TEST_F(HeldDrive, AChangeAboveADeeperKeptDirectoryIsSeen) {
    struct Case {
        const char *name;
        std::function<void(const std::string &hd)> change;
        int16_t createResult;    // of C:\KELD\SUB\C.TXT
        const char *whereCLands; // below hd, or "" for nowhere
    } cases[] = {
        {"spelling", [](const std::string &hd) { fs::create_directories(hd + "/Keld/SUB"); }, 0,
         "Keld/SUB/C.TXT"},
        {"file", [](const std::string &hd) { writeHost(hd + "/KELD", "file"); },
         DOSERR_PATH_NOT_FOUND, ""},
    };
    // Other directories held before KELD\SUB and after it, D0, D1, ...
    auto holdOthers = [](const std::string &hd, int from, int to) {
        for (int i = from; i < to; i++) {
            // Appended rather than "D" + std::to_string(i): a literal put
            // before a temporary string is inserted into it, and GCC 12
            // at -O3 warns falsely (-Wrestrict) of that insert's copy.
            std::string d = "D";
            d += std::to_string(i);
            fs::create_directories(hd + "/" + d);
            FindRecord rec;
            EXPECT_EQ(dosFindFirst(("C:\\" + d + "\\*.*").c_str(), ATTR_DIRECTORY, &rec), 0);
        }
    };
    for (const Case &c : cases)
        for (int before = 0; before <= 4; before++)
            for (int after = 0; after <= 4; after++) {
                SCOPED_TRACE(std::string(c.name) + ", other directories before and after: " +
                             std::to_string(before) + ", " + std::to_string(after));
                std::string hd =
                    root_ + "/" + c.name + std::to_string(before) + std::to_string(after);
                fs::create_directories(hd + "/keld/SUB");
                std::string error;
                ASSERT_TRUE(vpc::mapDrive('C', hd, vpc::DriveKind::FixedDisk, &error)) << error;
                hookCriticalErrors();
                // KELD is held, then KELD\SUB below it, the others around it.
                for (int i = 0; i < 3; i++)
                    ASSERT_EQ(createWith("C:\\KELD\\A.TXT", "a"), 0);
                holdOthers(hd, 0, before);
                ASSERT_EQ(createWith("C:\\KELD\\SUB\\B.TXT", "b"), 0);
                holdOthers(hd, before, before + after);
                c.change(hd);
                EXPECT_EQ(createWith("C:\\KELD\\SUB\\C.TXT", "c"), c.createResult);
                EXPECT_FALSE(fs::exists(hd + "/keld/SUB/C.TXT"));
                if (*c.whereCLands) {
                    EXPECT_EQ(readHost(hd + "/" + c.whereCLands), "c");
                }
                EXPECT_TRUE(critical_.calls.empty());
                machine_.reset();
                vpc::unmapAllDrives();
            }
}

INSTANTIATE_TEST_SUITE_P(Changes, HeldDirectories,
                         testing::Combine(testing::ValuesIn(PATH_CHANGES), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<PathChange, bool>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithNotices" : "WithoutNotices");
                         });

} // namespace
