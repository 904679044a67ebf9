// Split and join of a path, and the full path of a name over the current
// drive and directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/api/dos.h"
#include "platform/api/runtime.h"
#include "tests/platform/dosfs/dos_fixture.h"

namespace {

struct SplitCase {
    const char *path, *drive, *dir, *name, *ext;
};

TEST(SplitPath, PartsAndJoinAgain) {
    const SplitCase cases[] = {
        {"E:\\KELDINST\\DATA.DAT", "E:", "\\KELDINST\\", "DATA", ".DAT"},
        {"C:\\KELD\\README", "C:", "\\KELD\\", "README", ""},
        {"C:\\FILE.TXT", "C:", "\\", "FILE", ".TXT"},
        {"NAME.EXT", "", "", "NAME", ".EXT"},
        {"A:", "A:", "", "", ""},
        {"\\DIR.X\\FILE", "", "\\DIR.X\\", "FILE", ""},
        {"SUB/FILE.C", "", "SUB/", "FILE", ".C"},
        {"..", "", "", "..", ""},
        {"C:\\GAMES\\.", "C:", "\\GAMES\\", ".", ""},
        {"C:\\A\\LONGERNAME.TEXT", "C:", "\\A\\", "LONGERNA", ".TEX"}, // cut to the buffers
    };
    for (const SplitCase &c : cases) {
        char drive[3], dir[66], name[9], ext[5];
        std::memset(drive, '#', sizeof drive);
        splitPath(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char dir[66];
    splitPath("C:\\A\\B", nullptr, dir, nullptr, nullptr); // parts not wanted
    EXPECT_STREQ(dir, "\\A\\");
    std::string deep = "C:\\" + std::string(100, 'D') + "\\X.Y";
    char name[9], ext[5];
    std::memset(dir, '#', sizeof dir);
    splitPath(deep.c_str(), nullptr, dir, name, ext);
    EXPECT_EQ(std::strlen(dir), 65u);
    EXPECT_STREQ(name, "X");
}

// makePath of each set of parts into a buffer of PATH_LIMIT bytes.
struct JoinCase {
    const char *drive, *dir, *name, *ext, *expect;
};
template <size_t N> void expectJoins(const JoinCase (&cases)[N]) {
    for (const JoinCase &c : cases) {
        char path[PATH_LIMIT];
        makePath(path, c.drive, c.dir, c.name, c.ext);
        EXPECT_STREQ(path, c.expect) << (c.dir ? c.dir : "(no dir)");
    }
}

TEST(MakePath, JoinsWithTheMissingSeparators) {
    const JoinCase cases[] = {
        {"C:", "\\KELD\\", "DATA", ".DAT", "C:\\KELD\\DATA.DAT"},
        {"C:", "\\KELD\\", "README", "", "C:\\KELD\\README"},
        {"C", "\\KELD", "A", "TXT", "C:\\KELD\\A.TXT"},
        {"", "", "NAME", ".E", "NAME.E"},
        {nullptr, nullptr, "N", nullptr, "N"},
    };
    expectJoins(cases);
    // Never more than PATH_LIMIT bytes, whatever the parts.
    std::string longDir(200, 'D');
    char path[PATH_LIMIT + 8];
    std::memset(path, '#', sizeof path);
    makePath(path, "C:", longDir.c_str(), "NAME", ".EXT");
    EXPECT_EQ(std::strlen(path), PATH_LIMIT - 1);
    EXPECT_EQ(path[PATH_LIMIT], '#');
}

// The name and extension of odd last parts, and separators of both kinds.
TEST(SplitPath, DotsAndSeparators) {
    const SplitCase cases[] = {
        {"", "", "", "", ""},
        {"C", "", "", "C", ""},
        {":X", "", "", ":X", ""},
        {"A:B:C", "A:", "", "B:C", ""},
        {"C:.", "C:", "", ".", ""},
        {"C:\\X\\..", "C:", "\\X\\", "..", ""},
        {"...", "", "", "..", "."}, // three dots: a name and an extension
        {"..A", "", "", ".", ".A"},
        {".EXT", "", "", "", ".EXT"},
        {"NAME.", "", "", "NAME", "."},
        {"A.B.C", "", "", "A.B", ".C"},
        {"\\DIR.X\\", "", "\\DIR.X\\", "", ""},
        {"A/B\\C.D", "", "A/B\\", "C", ".D"},
        {"//", "", "//", "", ""},
        {"C:\\ABCDEFGHIJ", "C:", "\\", "ABCDEFGH", ""},
        {"C:\\A.BCDEFG", "C:", "\\", "A", ".BCD"},
        {"ABCDEFGHIJKL.MNOPQR", "", "", "ABCDEFGH", ".MNO"},
        {"x\\lower.ext", "", "x\\", "lower", ".ext"}, // kept as written
    };
    for (const SplitCase &c : cases) {
        char drive[3], dir[66], name[9], ext[5];
        std::memset(drive, '#', sizeof drive);
        std::memset(dir, '#', sizeof dir);
        std::memset(name, '#', sizeof name);
        std::memset(ext, '#', sizeof ext);
        splitPath(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char drive[3], dir[66], name[9], ext[5];
    splitPath(nullptr, drive, dir, name, ext); // no path: every part empty
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(ext, "");
    splitPath("C:\\D\\N.E", nullptr, nullptr, nullptr, nullptr);
}

TEST(SplitPath, DirectoryCutAtSixtyFive) {
    struct Case {
        size_t dirLength; // of the directory, its separators included
        size_t expect;
    };
    const Case cases[] = {{64, 64}, {65, 65}, {66, 65}, {150, 65}};
    for (const Case &c : cases) {
        // Made in place rather than as "\\" + std::string(...): a literal
        // put before a temporary string is inserted into it, and GCC 12
        // at -O3 warns falsely (-Wrestrict) of that insert's copy.
        std::string dirPart(c.dirLength, 'D');
        dirPart.front() = dirPart.back() = '\\';
        std::string path = "C:" + dirPart + "N.E";
        char drive[3], dir[66], name[9], ext[5];
        splitPath(path.c_str(), drive, dir, name, ext);
        EXPECT_EQ(std::string(dir), dirPart.substr(0, c.expect)) << c.dirLength;
        EXPECT_STREQ(name, "N") << c.dirLength;
        EXPECT_STREQ(ext, ".E") << c.dirLength;
    }
}

// The separator and dot are added only where missing, and only when they
// fit; the first character of the drive is its letter.
TEST(MakePath, SeparatorsDotsAndParts) {
    const JoinCase cases[] = {
        {"CD", "\\KELD\\", "A", ".B", "C:\\KELD\\A.B"},
        {"C:", "SUB/", "A", ".B", "C:SUB/A.B"},
        {"C:", "SUB", "A", ".B", "C:SUB\\A.B"},
        {"C:", "\\", nullptr, ".B", "C:\\.B"},
        {"C:", "\\D\\", "", "", "C:\\D\\"},
        {"C:", "\\D\\", "NAME", ".", "C:\\D\\NAME."},
        {nullptr, "D", nullptr, "E", "D\\.E"},
        {"", "", "", "", ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"c:", "\\keld\\", "file", "txt", "c:\\keld\\file.txt"},
    };
    expectJoins(cases);
    makePath(nullptr, "C:", "\\", "N", ".E"); // no buffer: nothing written
}

// What fits of each part at the limit of 79 characters: the parts in
// order, each cut where the path is full.
TEST(MakePath, PartsCutAtTheLimit) {
    struct Case {
        size_t dirLength; // of a directory of D's without its separator
        const char *name, *ext;
        const char *expectTail; // after "C:" and the D's
    };
    const Case cases[] = {
        {77, "N", ".E", ""},                // the directory fills the path
        {76, "N", ".E", "\\"},              // room for the separator only
        {75, "N", ".E", "\\N"},             // the name, then full
        {74, "N", ".E", "\\N."},            // the extension's dot only
        {74, "N", "E", "\\N."},             // the added dot only
        {73, "N", "EX", "\\N.E"},           // the added dot and the first letter
        {70, "NAMELONG", ".E", "\\NAMELO"}, // the name cut
        {60, "NAME", ".EXT", "\\NAME.EXT"}, // everything fits
        {100, "N", ".E", ""},               // the directory itself cut
    };
    for (const Case &c : cases) {
        std::string dir(c.dirLength, 'D');
        char path[PATH_LIMIT + 8];
        std::memset(path, '#', sizeof path);
        makePath(path, "C:", dir.c_str(), c.name, c.ext);
        std::string expect = "C:" + dir.substr(0, 77) + c.expectTail;
        EXPECT_EQ(std::string(path), expect) << c.dirLength << " " << c.name << c.ext;
        EXPECT_EQ(path[PATH_LIMIT], '#');
    }
    // A directory cut at the limit with its last character a separator.
    std::string dir = std::string(76, 'D') + "\\" + std::string(20, 'D');
    char path[PATH_LIMIT];
    makePath(path, "C:", dir.c_str(), "N", ".E");
    EXPECT_EQ(std::string(path), "C:" + dir.substr(0, 77));
    dir = std::string(76, 'D') + "/" + std::string(20, 'D');
    makePath(path, "C:", dir.c_str(), "N", ".E");
    EXPECT_EQ(std::string(path), "C:" + dir.substr(0, 77));
    dir = std::string(75, 'D') + "/" + std::string(20, 'D');
    makePath(path, "C:", dir.c_str(), "N", ".E");
    EXPECT_EQ(std::string(path), "C:" + dir.substr(0, 77));
}

class FullPath : public dos_test::DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        std::string c = map('C', vpc::DriveKind::FixedDisk);
        std::filesystem::create_directories(c + "/GAMES/SUB");
        std::string e = map('E', vpc::DriveKind::CdRom);
        std::filesystem::create_directories(e + "/KELDINST");
        machine();
        ASSERT_EQ(dosChangeDir("\\GAMES"), 0);
        ASSERT_EQ(dosChangeDir("E:\\KELDINST"), 0);
    }
};

// fullPath of each name into an 80-byte buffer.
struct FullPathCase {
    const char *name;
    const char *expect; // nullptr: no result
};
template <size_t N> void expectFullPaths(const FullPathCase (&cases)[N]) {
    for (const FullPathCase &c : cases) {
        char buf[80];
        char *r = fullPath(buf, c.name, sizeof buf);
        if (c.expect) {
            EXPECT_STREQ(r == buf ? buf : "<no result>", c.expect) << c.name;
        } else {
            EXPECT_EQ(r, nullptr) << c.name << " gave " << (r ? r : "");
        }
    }
}

TEST_F(FullPath, OfNamesAgainstTheCurrentDirectories) {
    const FullPathCase cases[] = {
        {"FILE.TXT", "C:\\GAMES\\FILE.TXT"},
        {"file.txt", "C:\\GAMES\\FILE.TXT"},
        {".", "C:\\GAMES"},
        {"..", "C:\\"},
        {"..\\X\\Y.Z", "C:\\X\\Y.Z"},
        {"SUB\\.\\..\\SUB\\A", "C:\\GAMES\\SUB\\A"},
        {"\\ROOT.DAT", "C:\\ROOT.DAT"},
        {"/A/B", "C:\\A\\B"},
        {"E:DATA.DAT", "E:\\KELDINST\\DATA.DAT"},
        {"e:\\", "E:\\"},
        {"..\\..", nullptr}, // above the root
        {"\\..", nullptr},   // above the root
        {"Q:FILE", nullptr}, // no such drive
        {"1:FILE", nullptr}, // not a drive letter
    };
    expectFullPaths(cases);
}

TEST_F(FullPath, NoResultWhenItDoesNotFit) {
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    // "C:\GAMES\FILE.TXT" is 17 characters: 18 bytes fit, 17 do not.
    EXPECT_EQ(fullPath(buf, "FILE.TXT", 17), nullptr);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(fullPath(buf, "FILE.TXT", 18), buf);
    EXPECT_STREQ(buf, "C:\\GAMES\\FILE.TXT");
    std::string longName(200, 'N');
    EXPECT_EQ(fullPath(buf, longName.c_str(), sizeof buf), nullptr);
    // However large the buffer, the path is at most 159 characters:
    // "C:\GAMES\" and a name of 150, upper-cased; one more does not fit.
    char big[200];
    EXPECT_EQ(fullPath(big, std::string(150, 'n').c_str(), sizeof big), big);
    EXPECT_EQ(std::string(big), "C:\\GAMES\\" + std::string(150, 'N'));
    EXPECT_EQ(fullPath(big, std::string(151, 'n').c_str(), sizeof big), nullptr);
}

TEST_F(FullPath, ComponentsSeparatorsAndCase) {
    const FullPathCase cases[] = {
        {"", "C:\\GAMES"},
        {"C:", "C:\\GAMES"},
        {"c:sub", "C:\\GAMES\\SUB"},
        {"sUB\\fILE", "C:\\GAMES\\SUB\\FILE"},
        {"e:..", "E:\\"},
        {"E:.\\.", "E:\\KELDINST"},
        {"SUB\\", "C:\\GAMES\\SUB"},
        {"\\\\A//B\\/C", "C:\\A\\B\\C"},
        {"\\A\\..\\B", "C:\\B"},
        {"\\A\\..\\..", nullptr},
        {"..\\..\\X", nullptr},
        {"C:\\.", "C:\\"},
        {"C:/", "C:\\"},
        {"...", "C:\\GAMES\\..."},
        {".A\\A.\\..B", "C:\\GAMES\\.A\\A.\\..B"},
        {"ab:c", "C:\\GAMES\\AB:C"}, // a colon past the second character
        {"[z]{a}~`_", "C:\\GAMES\\[Z]{A}~`_"},
        {"\xe1\x81x.\x7f", "C:\\GAMES\\\xe1\x81X.\x7f"}, // only a-z change
        {"@:FILE", nullptr},
        {"[:FILE", nullptr},
        {"\xc3:FILE", nullptr},
    };
    expectFullPaths(cases);
    char buf[80];
    EXPECT_EQ(fullPath(nullptr, "A", 80), nullptr);
    EXPECT_EQ(fullPath(buf, nullptr, 80), nullptr);
    EXPECT_EQ(fullPath(buf, "A", 0), nullptr);
    EXPECT_EQ(fullPath(buf, "\\", 4), buf); // "C:\" and its terminator
    EXPECT_STREQ(buf, "C:\\");
    EXPECT_EQ(fullPath(buf, "\\", 3), nullptr);
}

// The work space holds 159 characters: a part that does not fit there is
// no result even when a later ".." would drop it again.
TEST_F(FullPath, TheWorkSpaceLimit) {
    struct Case {
        std::string name;
        std::string expect; // empty: no result
    };
    std::string d50(50, 'D'), twoDirs = "\\" + d50 + "\\" + d50; // 104 with "C:"
    const Case cases[] = {
        {"\\" + std::string(156, 'a'), "C:\\" + std::string(156, 'A')},
        {"\\" + std::string(157, 'a'), ""},
        {twoDirs + "\\" + std::string(54, 'X') + "\\..", "C:" + twoDirs},
        {twoDirs + "\\" + std::string(55, 'X') + "\\..", ""},
        {"\\" + d50 + "\\" + std::string(300, 'X') + "\\..", ""},
        {twoDirs + "\\..\\..\\" + d50 + "\\" + d50 + "\\" + d50, "C:" + twoDirs + "\\" + d50},
    };
    for (const Case &c : cases) {
        char big[200];
        std::memset(big, '#', sizeof big);
        char *r = fullPath(big, c.name.c_str(), sizeof big);
        if (!c.expect.empty()) {
            EXPECT_EQ(std::string(r == big ? big : "<no result>"), c.expect) << c.name;
        } else {
            EXPECT_EQ(r, nullptr) << c.name << " gave " << (r ? r : "");
            EXPECT_EQ(big[0], '#');
        }
    }
}

} // namespace
