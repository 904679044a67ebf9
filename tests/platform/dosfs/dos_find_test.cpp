// Find first and find next: which entries each attribute mask reports,
// the patterns, the record layout and independent searches.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/dosfs/dos_fixture.h"

namespace {

using dos_test::DosTest;
namespace fs = std::filesystem;

std::vector<std::string> findAll(const char *pattern, uint16_t mask, int16_t *first = nullptr) {
    FindRecord rec;
    std::vector<std::string> names;
    int16_t r = dosFindFirst(pattern, mask, &rec);
    if (first) *first = r;
    while (r == 0) {
        names.push_back(rec.name);
        r = dosFindNext(&rec);
    }
    EXPECT_EQ(r, first && *first ? *first : DOSERR_NO_MORE_FILES);
    return names;
}

using Names = std::vector<std::string>;

class DosFind : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', vpc::DriveKind::FixedDisk);
        writeHost(c_ + "/SRC/b.dat", "bb");
        writeHost(c_ + "/SRC/A.TXT", "a");
        writeHost(c_ + "/SRC/readonly.txt", "ro");
        fs::permissions(c_ + "/SRC/readonly.txt",
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        writeHost(c_ + "/SRC/NOEXT", "n");
        fs::create_directories(c_ + "/SRC/SUBDIR");
        fs::create_directories(c_ + "/KELD");
        machine();
    }
    // Adds hidden, system and archived entries; false when the host file
    // system keeps no extended attributes.
    bool addSpecialEntries() {
        writeHost(c_ + "/SRC/HIDDEN.TXT", "h");
        writeHost(c_ + "/SRC/SYSTEM.SYS", "s");
        writeHost(c_ + "/SRC/ARCHIVE.TXT", "ar");
        fs::create_directories(c_ + "/SRC/HIDDIR");
        return setAttributes(c_ + "/SRC/HIDDEN.TXT", ATTR_HIDDEN) &&
               setAttributes(c_ + "/SRC/SYSTEM.SYS", ATTR_SYSTEM) &&
               setAttributes(c_ + "/SRC/ARCHIVE.TXT", ATTR_ARCHIVE) &&
               setAttributes(c_ + "/SRC/HIDDIR", ATTR_HIDDEN);
    }
    std::string c_;
};

TEST_F(DosFind, MaskZeroReportsNormalFilesOnlyAndTenHAddsDirectories) {
    EXPECT_EQ(findAll("\\SRC\\*.*", 0), (Names{"A.TXT", "B.DAT", "NOEXT", "READONLY.TXT"}));
    EXPECT_EQ(findAll("\\SRC\\*.*", ATTR_DIRECTORY),
              (Names{".", "..", "A.TXT", "B.DAT", "NOEXT", "READONLY.TXT", "SUBDIR"}));
    // The read-only and archive bits of the mask change nothing.
    EXPECT_EQ(findAll("\\SRC\\*.*", ATTR_READONLY | ATTR_ARCHIVE),
              (Names{"A.TXT", "B.DAT", "NOEXT", "READONLY.TXT"}));
    // The root has no "." and "..".
    EXPECT_EQ(findAll("\\*.*", ATTR_DIRECTORY), (Names{"KELD", "SRC"}));
    // Volume labels: there are none.
    int16_t first;
    EXPECT_EQ(findAll("\\*.*", ATTR_VOLUME, &first), Names{});
    EXPECT_EQ(first, DOSERR_NO_MORE_FILES);
}

TEST_F(DosFind, HiddenAndSystemEntriesOnlyWhenAsked) {
    if (!addSpecialEntries()) GTEST_SKIP() << "the host file system keeps no extended attributes";
    const Names normal{"A.TXT", "ARCHIVE.TXT", "B.DAT", "NOEXT", "READONLY.TXT"};
    EXPECT_EQ(findAll("\\SRC\\*.*", 0), normal);
    EXPECT_EQ(findAll("\\SRC\\*.*", ATTR_HIDDEN),
              (Names{"A.TXT", "ARCHIVE.TXT", "B.DAT", "HIDDEN.TXT", "NOEXT", "READONLY.TXT"}));
    EXPECT_EQ(findAll("\\SRC\\*.*", ATTR_SYSTEM),
              (Names{"A.TXT", "ARCHIVE.TXT", "B.DAT", "NOEXT", "READONLY.TXT", "SYSTEM.SYS"}));
    // A hidden directory needs both bits.
    EXPECT_EQ(findAll("\\SRC\\HIDDIR", ATTR_DIRECTORY), Names{});
    EXPECT_EQ(findAll("\\SRC\\HIDDIR", ATTR_DIRECTORY | ATTR_HIDDEN), Names{"HIDDIR"});

    FindRecord rec;
    ASSERT_EQ(dosFindFirst("\\SRC\\HIDDEN.TXT", ATTR_HIDDEN, &rec), 0);
    EXPECT_EQ(rec.attributes, ATTR_HIDDEN);
    ASSERT_EQ(dosFindFirst("\\SRC\\ARCHIVE.TXT", 0, &rec), 0);
    EXPECT_EQ(rec.attributes, ATTR_ARCHIVE);
    // A hidden file can still be opened, but not created over.
    uint16_t h;
    ASSERT_EQ(dosOpen("\\SRC\\HIDDEN.TXT", 0, &h), 0);
    dosClose(h);
    EXPECT_EQ(dosCreate("\\SRC\\HIDDEN.TXT", 0, &h), DOSERR_ACCESS_DENIED);
}

TEST_F(DosFind, Patterns) {
    struct Case {
        const char *pattern;
        Names expect;
    };
    const Case cases[] = {
        {"\\SRC\\*.TXT", {"A.TXT", "READONLY.TXT"}},
        {"\\SRC\\?.*", {"A.TXT", "B.DAT"}},
        {"\\SRC\\*", {"NOEXT"}}, // no extension: no dot in the pattern
        {"\\SRC\\*.", {"NOEXT"}},
        {"\\SRC\\READ*.T*", {"READONLY.TXT"}},
        {"\\SRC\\R*X.TXT", {"READONLY.TXT"}}, // what follows '*' in a field does not count
        {"\\SRC\\b.dat", {"B.DAT"}},
        {"\\SRC\\A.TX?", {"A.TXT"}},
        {"\\SRC\\A.T?", {}},
        {"\\SRC\\NOEXT.???", {"NOEXT"}},
        {"\\SRC\\Z*.*", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findAll(c.pattern, 0), c.expect) << c.pattern;
    int16_t first;
    findAll("\\NOSUCH\\*.*", 0, &first);
    EXPECT_EQ(first, DOSERR_PATH_NOT_FOUND);
    findAll("\\SRC\\TOOLONGNAME.*", 0, &first);
    EXPECT_EQ(first, DOSERR_FILE_NOT_FOUND);
}

TEST_F(DosFind, ProbeOfANameFindsAFileOrADirectory) {
    EXPECT_EQ(findAll("KELD", ATTR_DIRECTORY), Names{"KELD"});
    EXPECT_EQ(findAll("KELD", 0), Names{}); // a directory is not a normal file
    writeHost(c_ + "/SRC/KELD", "file");
    ASSERT_EQ(dosChangeDir("\\SRC"), 0);
    EXPECT_EQ(findAll("KELD", ATTR_DIRECTORY), Names{"KELD"});
}

// Host names that differ only in case show as one DOS entry: the first in
// byte order, in a listing as in an open of the name.
TEST_F(DosFind, OfHostNamesDifferingInCaseTheFirstInByteOrderShows) {
    writeHost(c_ + "/CASE/readMe.txt", "third");
    writeHost(c_ + "/CASE/ReadMe.txt", "first");
    writeHost(c_ + "/CASE/readme.TXT", "second!");
    ASSERT_EQ(dosChangeDir("\\CASE"), 0);
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("*.*", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "README.TXT");
    EXPECT_EQ(rec.sizeBytes[0], 5) << "ReadMe.txt";
    EXPECT_EQ(dosFindNext(&rec), DOSERR_NO_MORE_FILES) << "one entry for the three";
    uint16_t h, done;
    char buf[16];
    ASSERT_EQ(dosOpen("README.TXT", 0, &h), 0);
    ASSERT_EQ(dosRead(h, buf, sizeof buf, &done), 0);
    EXPECT_EQ(std::string(buf, done), "first");
    dosClose(h);
}

TEST_F(DosFind, RecordLayout) {
    static_assert(offsetof(FindRecord, attributes) == 21);
    static_assert(offsetof(FindRecord, time) == 22);
    static_assert(offsetof(FindRecord, date) == 24);
    static_assert(offsetof(FindRecord, sizeBytes) == 26);
    static_assert(offsetof(FindRecord, name) == 30);
    writeHost(c_ + "/SRC/BIG.BIN", std::string(70000, 'x'));
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    struct tm tm = {};
    tm.tm_year = 1996 - 1900;
    tm.tm_mon = 5; // June
    tm.tm_mday = 17;
    tm.tm_hour = 14;
    tm.tm_min = 31;
    tm.tm_sec = 58;
    tm.tm_isdst = -1;
    times[1].tv_sec = mktime(&tm);
    ASSERT_EQ(utimensat(AT_FDCWD, (c_ + "/SRC/BIG.BIN").c_str(), times, 0), 0);

    uint8_t raw[43];
    std::memset(raw, 0xEE, sizeof raw);
    FindRecord *rec = reinterpret_cast<FindRecord *>(raw);
    ASSERT_EQ(dosFindFirst("\\SRC\\BIG.BIN", 0, rec), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(raw + 30), "BIG.BIN");
    EXPECT_EQ(raw[21], 0);
    EXPECT_EQ(raw[26] | raw[27] << 8 | raw[28] << 16 | raw[29] << 24, 70000);
    EXPECT_EQ(raw[22] | raw[23] << 8, 14 << 11 | 31 << 5 | 29);
    EXPECT_EQ(raw[24] | raw[25] << 8, (1996 - 1980) << 9 | 6 << 5 | 17);
    ASSERT_EQ(dosFindFirst("\\SRC\\READONLY.TXT", 0, rec), 0);
    EXPECT_EQ(rec->attributes, ATTR_READONLY);
    ASSERT_EQ(dosFindFirst("\\SRC\\SUBDIR", ATTR_DIRECTORY, rec), 0);
    EXPECT_EQ(rec->attributes, ATTR_DIRECTORY);
}

// The attribute a host file carries as an extended attribute gives hidden,
// system and archive only: a value with other bits makes no directory,
// volume label or read-only file of it.
TEST_F(DosFind, StoredAttributesGiveOnlyTheirOwnBits) {
    writeHost(c_ + "/SRC/ODD.DAT", "odd");
    std::string path = c_ + "/SRC/ODD.DAT";
    if (setxattr(path.c_str(), "user.dos.attrib", "0x3F", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    FindRecord rec;
    ASSERT_EQ(dosFindFirst("\\SRC\\ODD.DAT", ATTR_HIDDEN | ATTR_SYSTEM, &rec), 0);
    EXPECT_EQ(rec.attributes, ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE);
}

TEST_F(DosFind, SearchesGoOnIndependently) {
    FindRecord a, b;
    ASSERT_EQ(dosFindFirst("\\SRC\\*.*", 0, &a), 0);
    ASSERT_EQ(dosFindFirst("\\*.*", ATTR_DIRECTORY, &b), 0);
    EXPECT_STREQ(a.name, "A.TXT");
    EXPECT_STREQ(b.name, "KELD");
    ASSERT_EQ(dosFindNext(&a), 0);
    EXPECT_STREQ(a.name, "B.DAT");
    ASSERT_EQ(dosFindNext(&b), 0);
    EXPECT_STREQ(b.name, "SRC");
    EXPECT_EQ(dosFindNext(&b), DOSERR_NO_MORE_FILES);
    EXPECT_EQ(dosFindNext(&b), DOSERR_NO_MORE_FILES); // and stays so
    ASSERT_EQ(dosFindNext(&a), 0);
    EXPECT_STREQ(a.name, "NOEXT");

    // A record never filled, or garbage, finds nothing and breaks nothing.
    FindRecord junk;
    std::memset(&junk, 0x4B, sizeof junk);
    EXPECT_EQ(dosFindNext(&junk), DOSERR_NO_MORE_FILES);
    ASSERT_EQ(dosFindNext(&a), 0);
    EXPECT_STREQ(a.name, "READONLY.TXT");
}

TEST_F(DosFind, ManySearchesAtOnceStayBounded) {
    // More searches than the service keeps: the oldest ones end, the
    // newest ones go on, none of them breaks.
    std::vector<FindRecord> recs(100);
    for (FindRecord &r : recs)
        ASSERT_EQ(dosFindFirst("\\SRC\\*.*", 0, &r), 0);
    EXPECT_EQ(dosFindNext(&recs.front()), DOSERR_NO_MORE_FILES);
    // The service keeps 32: the newest 32 each go on.
    for (size_t i = recs.size() - 32; i < recs.size(); i++) {
        ASSERT_EQ(dosFindNext(&recs[i]), 0) << i;
        EXPECT_STREQ(recs[i].name, "B.DAT") << i;
    }
}

} // namespace
