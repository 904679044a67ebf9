// Drives and paths of the DOS file service: selecting drives, the current
// directory of each drive, how host names show, and that no path leaves
// the directory its drive is mapped to.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;
namespace fs = std::filesystem;

std::string currentDir(uint8_t drive = 0) {
    char buf[80];
    std::memset(buf, '#', sizeof buf);
    if (dosGetCurrentDir(drive, buf) != 0) return "<error>";
    return buf;
}

bool exists(const char *dosPath) {
    FindRecord rec;
    return dosFindFirst(dosPath, ATTR_DIRECTORY | ATTR_HIDDEN | ATTR_SYSTEM, &rec) == 0;
}

class DosDrives : public DosTest {};

TEST_F(DosDrives, SelectingAMissingDriveKeepsTheCurrentOne) {
    map('C', vpc::DriveKind::FixedDisk);
    map('E', vpc::DriveKind::CdRom);
    machine();
    EXPECT_EQ(dosGetDrive(), 2); // the first hard disk at power-on
    EXPECT_GE(dosSetDrive(4), 5);
    EXPECT_EQ(dosGetDrive(), 4);
    dosSetDrive(3); // D: is not mapped
    EXPECT_EQ(dosGetDrive(), 4);
    dosSetDrive(26); // beyond Z:
    dosSetDrive(255);
    EXPECT_EQ(dosGetDrive(), 4);
    EXPECT_EQ(dosSetDrive(2), 5);
    EXPECT_EQ(dosGetDrive(), 2);
    char buf[80];
    EXPECT_EQ(dosGetCurrentDir(4, buf), DOSERR_INVALID_DRIVE);
}

TEST_F(DosDrives, StartDriveAndResetPutEachDriveAtItsRoot) {
    std::string c = map('C', vpc::DriveKind::FixedDisk);
    std::string e = map('E', vpc::DriveKind::CdRom);
    fs::create_directories(c + "/GAMES");
    fs::create_directories(e + "/KELDINST");
    vpc::setStartDrive('e');
    machine();
    EXPECT_EQ(dosGetDrive(), 4);
    ASSERT_EQ(dosChangeDir("C:\\GAMES"), 0);
    ASSERT_EQ(dosChangeDir("KELDINST"), 0);
    EXPECT_EQ(currentDir(3), "GAMES");
    EXPECT_EQ(currentDir(), "KELDINST");
    dosSetDrive(2);
    vpc::dosServiceReset();
    EXPECT_EQ(dosGetDrive(), 4);
    EXPECT_EQ(currentDir(3), "");
    EXPECT_EQ(currentDir(5), "");
    vpc::setStartDrive(0);
}

TEST_F(DosDrives, MappingRefusesWhatCannotBeADrive) {
    std::string error;
    EXPECT_FALSE(vpc::mapDrive('1', root_, vpc::DriveKind::FixedDisk, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(vpc::mapDrive('C', root_ + "/missing", vpc::DriveKind::FixedDisk, &error));
    writeHost(root_ + "/file", "x");
    EXPECT_FALSE(vpc::mapDrive('C', root_ + "/file", vpc::DriveKind::FixedDisk, &error));
    EXPECT_FALSE(vpc::mapDrive('E', root_ + "/file", vpc::DriveKind::CdRom, &error));
    // A CD-ROM drive with no disc in it is fine.
    EXPECT_TRUE(vpc::mapDrive('e', root_ + "/missing", vpc::DriveKind::CdRom, &error)) << error;
}

class DosPaths : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', vpc::DriveKind::FixedDisk);
        fs::create_directories(c_ + "/Games/Sub");
        fs::create_directories(c_ + "/KELD");
        writeHost(c_ + "/Games/readme.txt", "hello");
        writeHost(c_ + "/ROOT.DAT", "root");
        machine();
    }
    std::string c_;
};

TEST_F(DosPaths, ChangeDirectoryResolution) {
    struct Case {
        const char *path;
        int16_t result;
        const char *after; // current directory of C: afterwards
    };
    const Case cases[] = {
        {"GAMES", 0, "GAMES"},
        {"sub", 0, "GAMES\\SUB"},
        {"..", 0, "GAMES"},
        {".", 0, "GAMES"},
        {"\\", 0, ""},
        {"games\\SUB\\", 0, "GAMES\\SUB"},
        {"\\GAMES\\.\\SUB\\..\\..\\KELD", 0, "KELD"},
        {"C:/games/sub", 0, "GAMES\\SUB"},
        {"\\", 0, ""},
        {"..", DOSERR_PATH_NOT_FOUND, ""}, // no parent of the root
        {"\\..\\GAMES", DOSERR_PATH_NOT_FOUND, ""},
        {"NOSUCH", DOSERR_PATH_NOT_FOUND, ""},
        {"ROOT.DAT", DOSERR_PATH_NOT_FOUND, ""}, // a file, not a directory
        {"LONGNAME9", DOSERR_PATH_NOT_FOUND, ""},
        {"A.B.C", DOSERR_PATH_NOT_FOUND, ""},
        {"GAM*", DOSERR_PATH_NOT_FOUND, ""},
        {"", DOSERR_PATH_NOT_FOUND, ""},
        {"Q:\\", DOSERR_PATH_NOT_FOUND, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dosChangeDir(c.path), c.result) << c.path;
        EXPECT_EQ(currentDir(), c.after) << "after " << c.path;
    }
}

TEST_F(DosPaths, HostNamesShowInUpperCaseAndMatchInAnyCase) {
    uint16_t h = 0;
    ASSERT_EQ(dosOpen("\\gAmEs\\README.TXT", 0, &h), 0);
    char buf[8] = {};
    uint16_t done = 0;
    EXPECT_EQ(dosRead(h, buf, sizeof buf, &done), 0);
    EXPECT_EQ(std::string(buf, done), "hello");
    EXPECT_EQ(dosClose(h), 0);
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("\\GAMES\\*.*", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "README.TXT");
}

// Host entries whose names are no valid 8.3 names are invisible: they are
// neither listed nor reachable, and DOS names never stand for them.
TEST_F(DosPaths, NamesThatAreNot83StayInvisible) {
    const char *hidden[] = {"a long name.txt", "toolongname.txt", "name.text", ".profile",
                            "two.dots.x",      "trailing.",       "sp ace",    "caf\xc3\xa9"};
    for (const char *n : hidden)
        writeHost(c_ + "/KELD/" + n, "x");
    fs::create_directories(c_ + "/KELD/Long Directory");
    writeHost(c_ + "/KELD/ok.t", "x");
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("\\KELD\\*.*", ATTR_DIRECTORY | ATTR_HIDDEN | ATTR_SYSTEM, &rec), 0);
    std::vector<std::string> names{rec.name};
    while (dosFindNext(&rec) == 0)
        names.push_back(rec.name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "OK.T"}));
    uint16_t h;
    EXPECT_EQ(dosOpen("\\KELD\\TOOLONGN.TXT", 0, &h), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(dosOpen("\\KELD\\NAME.TEX", 0, &h), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(dosChangeDir("\\KELD\\LONG"), DOSERR_PATH_NOT_FOUND);
}

// The exact limits: a base of eight letters and an extension of three are a
// DOS name; one letter more is no name at all. Each host file stands alone
// in a folder that exists, so an invisible name is a missing file there,
// and a listing never writes past the find record's 13-byte name field.
TEST_F(DosPaths, NamesAtTheEightThreeLimits) {
    struct Case {
        const char *host;
        const char *dos; // how it shows, or "" when invisible
    };
    const Case cases[] = {
        {"abcdefgh.txt", "ABCDEFGH.TXT"},
        {"abcdefghi.txt", ""},
        {"abcdefgh", "ABCDEFGH"},
        {"abcdefghi", ""},
        {"abc.def", "ABC.DEF"},
        {"abc.defg", ""},
        {"abcdefgh.def", "ABCDEFGH.DEF"},
        {"abcdefgh.defg", ""},
        {"abcdefghi.def", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        std::string dir = c_ + "/KELD/ONE";
        fs::remove_all(dir);
        fs::create_directories(dir);
        writeHost(dir + "/" + c.host, "x");
        struct {
            FindRecord rec;
            char guard[4];
        } found;
        std::memset(&found, 0x5a, sizeof found);
        int16_t first = dosFindFirst("\\KELD\\ONE\\*.*", 0, &found.rec);
        EXPECT_EQ(std::string(found.guard, 4), "ZZZZ") << "written past the record";
        std::string upperHost = c.host;
        for (char &ch : upperHost)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        std::string path = "\\KELD\\ONE\\" + upperHost;
        uint16_t h = 0;
        if (*c.dos) {
            ASSERT_EQ(first, 0);
            EXPECT_STREQ(found.rec.name, c.dos);
            EXPECT_EQ(dosFindNext(&found.rec), DOSERR_NO_MORE_FILES);
            ASSERT_EQ(dosOpen(path.c_str(), 0, &h), 0);
            EXPECT_EQ(dosClose(h), 0);
        } else {
            EXPECT_EQ(first, DOSERR_NO_MORE_FILES); // the folder is empty to DOS
            EXPECT_EQ(dosOpen(path.c_str(), 0, &h), DOSERR_FILE_NOT_FOUND);
            EXPECT_EQ(dosCreate(path.c_str(), 0, &h), DOSERR_PATH_NOT_FOUND);
            EXPECT_FALSE(fs::exists(dir + "/" + upperHost));
        }
    }
}

// Two host names that differ only in case show as one DOS name: the first
// in byte order.
TEST_F(DosPaths, HostNamesDifferingInCaseShowOnce) {
    writeHost(c_ + "/KELD/data.txt", "lower");
    writeHost(c_ + "/KELD/DATA.TXT", "upper");
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("\\KELD\\*.*", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "DATA.TXT");
    EXPECT_EQ(dosFindNext(&rec), DOSERR_NO_MORE_FILES);
    uint16_t h;
    ASSERT_EQ(dosOpen("\\KELD\\Data.Txt", 0, &h), 0);
    char buf[8];
    uint16_t done;
    dosRead(h, buf, sizeof buf, &done);
    EXPECT_EQ(std::string(buf, done), "upper");
    dosClose(h);
}

TEST_F(DosPaths, CurrentDirectoryStaysWithinSixtyFourBytes) {
    // Six levels of eight characters, one of seven, and their backslashes:
    // 61 characters.
    std::string path;
    for (int i = 0; i < 7; i++) {
        if (i) path += '\\';
        path.append(i == 6 ? 7 : 8, char('A' + i));
        ASSERT_EQ(dosMakeDir(("\\" + path).c_str()), 0) << path;
    }
    ASSERT_EQ(dosChangeDir(("\\" + path).c_str()), 0);
    EXPECT_EQ(currentDir(), path);
    EXPECT_EQ(dosMakeDir("X"), 0);
    EXPECT_EQ(dosMakeDir("XY"), 0);
    EXPECT_EQ(dosChangeDir("X"), 0); // 63 characters
    EXPECT_EQ(dosChangeDir(".."), 0);
    EXPECT_EQ(dosChangeDir("XY"), DOSERR_PATH_NOT_FOUND); // 64: no room for the terminator
    EXPECT_EQ(currentDir(), path);
    // Nor is a file reached through it.
    uint16_t h = 0;
    ASSERT_EQ(dosCreate("X\\FILE", 0, &h), 0);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(dosCreate("XY\\FILE", 0, &h), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosOpen("XY\\FILE", 0, &h), DOSERR_PATH_NOT_FOUND);
    char buf[64];
    EXPECT_EQ(dosGetCurrentDir(0, buf), 0);
}

TEST_F(DosPaths, NoWayOutOfTheDrivesDirectory) {
    std::string outside = root_ + "/outside";
    writeHost(outside + "/SECRET.TXT", "secret");
    fs::create_directory_symlink(outside, c_ + "/OUT");
    fs::create_symlink(outside + "/SECRET.TXT", c_ + "/LINK.TXT");
    fs::create_directory_symlink("..", c_ + "/KELD/UP");

    EXPECT_EQ(dosChangeDir("\\OUT"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosChangeDir("\\KELD\\UP"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosChangeDir("\\..\\outside"), DOSERR_PATH_NOT_FOUND);
    uint16_t h;
    EXPECT_EQ(dosOpen("\\OUT\\SECRET.TXT", 0, &h), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosOpen("\\LINK.TXT", 0, &h), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(dosOpen("..\\OUTSIDE\\SECRET.TXT", 0, &h), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosCreate("\\LINK.TXT", 0, &h), DOSERR_ACCESS_DENIED); // the name is taken
    EXPECT_EQ(readHost(outside + "/SECRET.TXT"), "secret");
    EXPECT_EQ(dosDelete("\\OUT\\SECRET.TXT"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosMakeDir("\\OUT\\NEW"), DOSERR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(outside + "/NEW"));
    EXPECT_FALSE(exists("\\OUT"));
    EXPECT_FALSE(exists("\\KELD\\UP"));
    EXPECT_TRUE(fs::exists(outside + "/SECRET.TXT"));
}

TEST_F(DosPaths, MakeDirectory) {
    EXPECT_EQ(dosMakeDir("NEWDIR"), 0);
    EXPECT_TRUE(fs::is_directory(c_ + "/NEWDIR"));
    EXPECT_EQ(dosMakeDir("newdir"), DOSERR_ACCESS_DENIED);   // exists
    EXPECT_EQ(dosMakeDir("ROOT.DAT"), DOSERR_ACCESS_DENIED); // a file of that name
    EXPECT_EQ(dosMakeDir("\\NOSUCH\\SUB"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosMakeDir("TOOLONGNAME"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(dosMakeDir("\\"), DOSERR_PATH_NOT_FOUND);
    ASSERT_EQ(dosChangeDir("GAMES"), 0);
    EXPECT_EQ(dosMakeDir("..\\SIBLING"), 0);
    EXPECT_TRUE(fs::is_directory(c_ + "/SIBLING"));
}

// A name handed over without its terminator, running up to memory that
// cannot be read: every call that takes a path reads no more than the 128
// bytes a path may fill and refuses it as too long; a path of 127
// characters whose terminator is the last readable byte is still taken.
TEST_F(DosPaths, APathIsReadNoFurtherThanItsLongestForm) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    void *area =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    char *end = static_cast<char *>(area) + page; // the first byte that cannot be read
    ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
    auto placed = [end](const std::string &bytes) {
        char *at = end - bytes.size();
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    };

    uint16_t h = 0;
    FindRecord rec;
    const struct {
        const char *call;
        std::function<int16_t(const char *)> run;
    } cases[] = {
        {"change directory", [](const char *p) { return dosChangeDir(p); }},
        {"make directory", [](const char *p) { return dosMakeDir(p); }},
        {"open", [&](const char *p) { return dosOpen(p, 0, &h); }},
        {"create", [&](const char *p) { return dosCreate(p, 0, &h); }},
        {"delete", [](const char *p) { return dosDelete(p); }},
        {"find first", [&](const char *p) { return dosFindFirst(p, 0, &rec); }},
    };
    const std::string unterminated = "C:\\" + std::string(125, 'A'); // 128 bytes
    for (const auto &c : cases)
        EXPECT_EQ(c.run(placed(unterminated)), DOSERR_PATH_NOT_FOUND) << c.call;

    std::string longest = "C:\\";
    for (int i = 0; i < 58; i++)
        longest += ".\\";
    longest += "ROOT.DAT";
    ASSERT_EQ(longest.size(), 127u);
    ASSERT_EQ(dosOpen(placed(longest + '\0'), 0, &h), 0);
    char buf[8];
    uint16_t done = 0;
    EXPECT_EQ(dosRead(h, buf, sizeof buf, &done), 0);
    EXPECT_EQ(std::string(buf, done), "root");
    EXPECT_EQ(dosClose(h), 0);
    munmap(area, 2 * page);
}

} // namespace
