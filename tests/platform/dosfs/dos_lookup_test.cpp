// Looking entries up by DOS name while the host directories change: the
// service keeps the names of the directories it used and follows them
// through the kernel's change notices, so every change made between two
// calls, by this process or another, must show in the next call exactly as
// a fresh read of the directory would show it; and the names of many
// directories in turn, and of directories it fills itself, stay right.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "platform/dosfs/dircache.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;
using dos_test::readDos;
namespace fs = std::filesystem;

void put(const std::string &path, const std::string &data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Whether the service keeps the names of a host directory.
bool namesKept(const std::string &hostDir) {
    struct stat st;
    return stat(hostDir.c_str(), &st) == 0 && vpc::dosimpl::cachedEntryCount(st) >= 0;
}

// Reads path three times, giving data each time (the names of a directory
// are kept from its third use): then the names of hostDir are kept.
testing::AssertionResult readUntilKept(const char *path, const std::string &data,
                                       const std::string &hostDir) {
    for (int i = 0; i < 3; i++) {
        std::string got = readDos(path);
        if (got != data) return testing::AssertionFailure() << path << " gave \"" << got << '"';
    }
    if (!namesKept(hostDir)) return testing::AssertionFailure() << "names of " << hostDir;
    return testing::AssertionSuccess();
}

struct ChangeCase {
    const char *name;
    std::function<void(const std::string &c)> before; // the host before the first call
    const char *path;                                 // read before and after the change
    std::string first;                                // what the first read gives
    std::function<void(const std::string &c)> change; // made by the host in between
    std::string second;
};

void PrintTo(const ChangeCase &k, std::ostream *out) {
    *out << k.name;
}

// With the names kept through change notices, and without them.
class WithAndWithoutNotices : public DosTest {
  protected:
    void TearDown() override {
        vpc::useChangeNotices(true);
        DosTest::TearDown();
    }
};

class LookupAfterChange : public WithAndWithoutNotices,
                          public testing::WithParamInterface<std::tuple<ChangeCase, bool>> {};

TEST_P(LookupAfterChange, NextCallSeesIt) {
    const ChangeCase &k = std::get<0>(GetParam());
    vpc::useChangeNotices(std::get<1>(GetParam()));
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    if (k.before) k.before(c);
    machine();
    // Three times: the names of a directory are kept from its third use.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(readDos(k.path), k.first);
    k.change(c);
    EXPECT_EQ(readDos(k.path), k.second);
}

const std::string NOT_FOUND = "<error 2>";
const std::string NO_PATH = "<error 3>";

const ChangeCase changeCases[] = {
    ChangeCase{"FileAppears", nullptr, "C:\\NEW.DAT", NOT_FOUND,
               [](const std::string &c) { put(c + "/NEW.DAT", "new"); }, "new"},
    ChangeCase{"FileRemoved", [](const std::string &c) { put(c + "/OLD.DAT", "old"); },
               "C:\\OLD.DAT", "old", [](const std::string &c) { fs::remove(c + "/OLD.DAT"); },
               NOT_FOUND},
    ChangeCase{"FileRenamedAway", [](const std::string &c) { put(c + "/OLD.DAT", "old"); },
               "C:\\OLD.DAT", "old",
               [](const std::string &c) { fs::rename(c + "/OLD.DAT", c + "/NEW.DAT"); }, NOT_FOUND},
    ChangeCase{"FileRenamedHere", [](const std::string &c) { put(c + "/OLD.DAT", "old"); },
               "C:\\NEW.DAT", NOT_FOUND,
               [](const std::string &c) { fs::rename(c + "/OLD.DAT", c + "/NEW.DAT"); }, "old"},
    // Of the spellings of one DOS name the first in byte order counts.
    ChangeCase{"UpperCaseSpellingAppears",
               [](const std::string &c) { put(c + "/data.txt", "lower"); }, "C:\\DATA.TXT", "lower",
               [](const std::string &c) { put(c + "/DATA.TXT", "upper"); }, "upper"},
    ChangeCase{"FirstSpellingRemoved",
               [](const std::string &c) {
                   put(c + "/Data.txt", "mixed");
                   put(c + "/data.txt", "lower");
               },
               "C:\\DATA.TXT", "mixed", [](const std::string &c) { fs::remove(c + "/Data.txt"); },
               "lower"},
    // Host names in lower case are found only through the directory's
    // names (an upper-case one is looked up directly).
    ChangeCase{"LowerCaseFileAppears", nullptr, "C:\\NEW.DAT", NOT_FOUND,
               [](const std::string &c) { put(c + "/new.dat", "new"); }, "new"},
    ChangeCase{"LowerCaseFileRemoved", [](const std::string &c) { put(c + "/old.dat", "old"); },
               "C:\\OLD.DAT", "old", [](const std::string &c) { fs::remove(c + "/old.dat"); },
               NOT_FOUND},
    ChangeCase{"LowerCaseFileRenamedHere", [](const std::string &c) { put(c + "/old.dat", "old"); },
               "C:\\NEW.DAT", NOT_FOUND,
               [](const std::string &c) { fs::rename(c + "/old.dat", c + "/new.dat"); }, "old"},
    // An upper-case link is invisible: the other spelling is the file.
    ChangeCase{"UpperCaseLinkBesideAFile",
               [](const std::string &c) {
                   put(c + "/data.txt", "lower");
                   fs::create_symlink("/etc/hostname", c + "/DATA.TXT");
               },
               "C:\\DATA.TXT", "lower", [](const std::string &c) { fs::remove(c + "/data.txt"); },
               NOT_FOUND},
    ChangeCase{"FileInNewSubdirectory", nullptr, "C:\\SUB\\IN.DAT", NO_PATH,
               [](const std::string &c) { put(c + "/SUB/IN.DAT", "in"); }, "in"},
    ChangeCase{"SubdirectoryReplacedByFile",
               [](const std::string &c) { put(c + "/SUB/IN.DAT", "in"); }, "C:\\SUB\\IN.DAT", "in",
               [](const std::string &c) {
                   fs::remove_all(c + "/SUB");
                   put(c + "/SUB", "file");
               },
               NO_PATH},
    ChangeCase{"LinkInPlaceOfAFile", [](const std::string &c) { put(c + "/A.DAT", "a"); },
               "C:\\A.DAT", "a",
               [](const std::string &c) {
                   fs::remove(c + "/A.DAT");
                   fs::create_symlink("/etc/hostname", c + "/A.DAT");
               },
               NOT_FOUND}};

std::string noticesName(bool on) {
    return on ? "" : "_WithoutNotices";
}

INSTANTIATE_TEST_SUITE_P(Table, LookupAfterChange,
                         testing::Combine(testing::ValuesIn(changeCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<ChangeCase, bool>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    noticesName(std::get<1>(info.param));
                         });

class DosLookup : public DosTest {};

// A directory the service fills itself: every file it created is found,
// listed once and emptied by a second create.
TEST_F(DosLookup, FilesCreatedOneAfterAnotherAreAllFound) {
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    machine();
    ASSERT_EQ(dosMakeDir("C:\\KELD"), 0);
    const int files = 300;
    for (int i = 0; i < files; i++) {
        char path[32];
        std::snprintf(path, sizeof path, "C:\\KELD\\F%03d.DAT", i);
        uint16_t h = 0;
        ASSERT_EQ(dosCreate(path, 0, &h), 0) << path;
        uint16_t done = 0;
        ASSERT_EQ(dosWrite(h, path, 3, &done), 0);
        dosClose(h);
        ASSERT_EQ(readDos(path), std::string(path, 3)) << path;
    }
    int listed = 0;
    FindRecord rec;
    for (int16_t r = dosFindFirst("C:\\KELD\\*.*", 0, &rec); r == 0; r = dosFindNext(&rec))
        listed++;
    EXPECT_EQ(listed, files);
    uint16_t h = 0;
    ASSERT_EQ(dosCreate("C:\\KELD\\F007.DAT", 0, &h), 0);
    dosClose(h);
    EXPECT_EQ(readDos("C:\\KELD\\F007.DAT"), "");
    EXPECT_EQ(dosMakeDir("C:\\KELD\\F008.DAT"), DOSERR_ACCESS_DENIED);
}

// More directories than the service keeps the names of, used in turn and
// changed behind its back (their files in lower case, so that finding them
// takes each directory's names).
TEST_F(DosLookup, ManyDirectoriesInTurn) {
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    const int dirs = 20;
    for (int d = 0; d < dirs; d++)
        writeHost(c + "/D" + std::to_string(d) + "/file.dat", "v1");
    machine();
    for (int round = 0; round < 3; round++) {
        for (int d = 0; d < dirs; d++) {
            std::string dos = "C:\\D" + std::to_string(d) + "\\FILE.DAT";
            std::string want = round == 0 ? "v1" : (d % 2 ? "<error 2>" : "v2");
            EXPECT_EQ(readDos(dos.c_str()), want) << dos << " round " << round;
        }
        if (round == 0) {
            for (int d = 0; d < dirs; d++) {
                std::string host = c + "/D" + std::to_string(d) + "/file.dat";
                if (d % 2)
                    fs::remove(host);
                else
                    writeHost(host, "v2");
            }
        }
    }
}

// The disc of a CD-ROM drive is its directory, not empty: taken out, put
// back, and one whose only entry has no DOS name (a disc, but not the one
// the file was opened on).
class DiscChanges : public WithAndWithoutNotices, public testing::WithParamInterface<bool> {};

TEST_P(DiscChanges, OutAndInBetweenReads) {
    vpc::useChangeNotices(GetParam());
    std::string e = map('E', vpc::DriveKind::CdRom);
    writeHost(e + "/KELDINST/A.DAT", std::string(300, 'a'));
    hookCriticalErrors();
    uint16_t h = 0;
    ASSERT_EQ(dosOpen("E:\\KELDINST\\A.DAT", 0, &h), 0);
    char buf[100];
    uint16_t done = 0;
    EXPECT_EQ(dosRead(h, buf, 100, &done), 0);
    fs::rename(e, e + "-out");
    EXPECT_EQ(dosRead(h, buf, 100, &done), DOSERR_FAIL_ON_INT24);
    ASSERT_EQ(critical_.calls.size(), 1u);
    EXPECT_EQ(critical_.calls[0].x.di & 0xFF, 2); // drive not ready
    fs::create_directory(e);                      // an empty drive: still no disc
    EXPECT_EQ(dosRead(h, buf, 100, &done), DOSERR_FAIL_ON_INT24);
    writeHost(e + "/not a dos name", "x");
    EXPECT_EQ(dosRead(h, buf, 100, &done), DOSERR_FAIL_ON_INT24);
    ASSERT_EQ(critical_.calls.size(), 3u);
    EXPECT_EQ(critical_.calls[2].x.di & 0xFF, 0x0F); // a disc, if an odd one: another one
    fs::remove_all(e);
    fs::rename(e + "-out", e);
    EXPECT_EQ(dosRead(h, buf, 100, &done), 0);
    EXPECT_EQ(done, 100);
    // Emptied in place, the same directory is no disc either.
    fs::remove_all(e + "/KELDINST");
    EXPECT_EQ(dosRead(h, buf, 100, &done), DOSERR_FAIL_ON_INT24);
    dosClose(h);
    EXPECT_EQ(critical_.calls.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Notices, DiscChanges, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "WithNotices" : "WithoutNotices";
                         });

// A CD-ROM's root known by its kept names (its entries in lower case, so
// that a lookup needs them): an entry deleted or moved away empties it,
// one moved in fills it again, and a disc put in while the Retry/Abort box
// is up counts for the retry.
TEST_F(DosLookup, KeptNamesOfACdRomRootTellWhetherADiscIsIn) {
    std::string e = map('E', vpc::DriveKind::CdRom);
    put(e + "/keldinst/a.dat", std::string(300, 'a'));
    hookCriticalErrors();
    uint16_t h = 0;
    ASSERT_TRUE(readUntilKept("E:\\KELDINST\\A.DAT", std::string(256, 'a'), e));
    ASSERT_EQ(dosOpen("E:\\KELDINST\\A.DAT", 0, &h), 0);
    char buf[10];
    uint16_t done = 0;
    ASSERT_EQ(dosRead(h, buf, 10, &done), 0);
    fs::rename(e + "/keldinst", root_ + "/keldinst-out");
    EXPECT_EQ(dosRead(h, buf, 10, &done), DOSERR_FAIL_ON_INT24) << "moved away: no disc";
    fs::rename(root_ + "/keldinst-out", e + "/keldinst");
    EXPECT_EQ(dosRead(h, buf, 10, &done), 0) << "moved back in";
    fs::remove_all(e + "/keldinst");
    EXPECT_EQ(dosRead(h, buf, 10, &done), DOSERR_FAIL_ON_INT24) << "deleted: no disc";
    EXPECT_EQ(critical_.calls.size(), 2u);

    critical_.answers = {1}; // Retry, once the disc is in
    critical_.onCall = [&](int) { put(e + "/keldinst/a.dat", "new disc"); };
    EXPECT_EQ(dosRead(h, buf, 10, &done), 0) << "the retry sees the disc";
    EXPECT_EQ(critical_.calls.size(), 3u);
    dosClose(h);
}

// When the kernel drops notices (its queue overflowed), the kept names
// are forgotten and read again: a file made among the lost notices is found.
TEST_F(DosLookup, LostNoticesForgetTheKeptNames) {
    long limit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    if (limit <= 0 || limit > 100000)
        GTEST_SKIP() << "the queue of notices holds " << limit << " events";
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    put(c + "/dir/old.dat", "old");
    machine();
    ASSERT_TRUE(readUntilKept("C:\\DIR\\OLD.DAT", "old", c + "/dir"));
    for (long i = 0; i <= limit; i++)
        std::ofstream(c + "/dir/not a dos name " + std::to_string(i));
    put(c + "/dir/new.dat", "new");
    EXPECT_EQ(readDos("C:\\DIR\\NEW.DAT"), "new");
}

// A child process that changes a directory through the service must not
// leave the parent's view of it behind: the two share no notices.
TEST_F(DosLookup, ChangesMadeInAChildProcessAreSeenAfterwards) {
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    put(c + "/A.DAT", "a");
    machine();
    EXPECT_EQ(readDos("C:\\A.DAT"), "a");
    EXPECT_EQ(readDos("C:\\B.DAT"), "<error 2>");
    int status = harness::runInChild([] {
        uint16_t h = 0;
        if (dosCreate("C:\\B.DAT", 0, &h) != 0) return 1;
        dosClose(h);
        if (dosDelete("C:\\A.DAT") != 0) return 2;
        return readDos("C:\\B.DAT") == "" ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readDos("C:\\A.DAT"), "<error 2>");
    EXPECT_EQ(readDos("C:\\B.DAT"), "");
}

// Nor may a child take the parent's notices: a file made meanwhile (in lower
// case, found through the kept names) is found by the parent afterwards.
TEST_F(DosLookup, AChildLeavesTheParentsNoticesAlone) {
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    put(c + "/dir/a.dat", "a");
    machine();
    ASSERT_TRUE(readUntilKept("C:\\DIR\\A.DAT", "a", c + "/dir"));
    put(c + "/dir/c.dat", "c");
    int status = harness::runInChild([] { return readDos("C:\\DIR\\A.DAT") == "a" ? 0 : 1; });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readDos("C:\\DIR\\C.DAT"), "c");
}

} // namespace
