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

TEST(MakePath, JoinsWithTheMissingSeparators) {
    struct JoinCase {
        const char *drive, *dir, *name, *ext, *expect;
    };
    const JoinCase cases[] = {
        {"C:", "\\KELD\\", "DATA", ".DAT", "C:\\KELD\\DATA.DAT"},
        {"C:", "\\KELD\\", "README", "", "C:\\KELD\\README"},
        {"C", "\\KELD", "A", "TXT", "C:\\KELD\\A.TXT"},
        {"", "", "NAME", ".E", "NAME.E"},
        {nullptr, nullptr, "N", nullptr, "N"},
    };
    for (const JoinCase &c : cases) {
        char path[PATH_LIMIT];
        makePath(path, c.drive, c.dir, c.name, c.ext);
        EXPECT_STREQ(path, c.expect);
    }
    // Never more than PATH_LIMIT bytes, whatever the parts.
    std::string longDir(200, 'D');
    char path[PATH_LIMIT + 8];
    std::memset(path, '#', sizeof path);
    makePath(path, "C:", longDir.c_str(), "NAME", ".EXT");
    EXPECT_EQ(std::strlen(path), PATH_LIMIT - 1);
    EXPECT_EQ(path[PATH_LIMIT], '#');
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

TEST_F(FullPath, OfNamesAgainstTheCurrentDirectories) {
    struct Case {
        const char *name;
        const char *expect; // nullptr: no result
    };
    const Case cases[] = {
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
    for (const Case &c : cases) {
        char buf[80];
        char *r = fullPath(buf, c.name, sizeof buf);
        if (c.expect) {
            EXPECT_STREQ(r == buf ? buf : "<no result>", c.expect) << c.name;
        } else {
            EXPECT_EQ(r, nullptr) << c.name << " gave " << (r ? r : "");
        }
    }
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

} // namespace
