// The same faults as the matrix, but real: a hard disk that is full or has
// no room for a directory entry (a small tmpfs), one mounted read-only
// (and made writable while the critical-error box is shown), directories
// and files the user may not write or read, and a CD-ROM drive without a
// disc. Mounts are made in a mount namespace of this test process alone;
// where the machine does not allow it (no CAP_SYS_ADMIN, no way to drop
// root for a permission check), the case is skipped and says why.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_fixture.h"

namespace {

using namespace fault_test;

const long PARTIAL = -2; // a prefix of the source, shorter than it
const uint16_t KEY_LETTER_A = 0x1E61;
const uint16_t KEY_LETTER_R = 0x1372;
const uid_t NOBODY = 65534;

// A mount namespace of this process, so that mounts stay private to it.
bool privateMounts(std::string *why) {
    static int state = 0; // 0 not tried, 1 done, -1 refused
    static std::string reason;
    if (state == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            reason = std::string("a test file system needs CAP_SYS_ADMIN; no mount namespace: ") +
                     std::strerror(errno);
        else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            reason = std::string("mounts cannot be made private: ") + std::strerror(errno);
        state = reason.empty() ? 1 : -1;
    }
    *why = reason;
    return state == 1;
}

// Whether the effective user may use path as mode asks (every directory
// above it searched too). access() would ask for the real user, which
// stays root while the effective user is nobody.
bool effectiveUserMay(const std::string &path, int mode) {
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// Where the drives go: the tests' temporary directory, or /tmp where nobody
// cannot reach that one (a build tree under root's home of mode 0700, as a
// fresh Debian has it); then the cases that run as nobody test the
// permission they set up, not the path above it.
std::string tempBaseNobodyReaches() {
    static const std::string base = [] {
        if (geteuid() != 0) return std::string();
        const char *t = std::getenv("KELD_TEST_TMP");
        std::string dir = t && *t ? t : "/tmp";
        std::error_code ec;
        fs::create_directories(dir, ec);
        bool reached = false;
        if (setegid(NOBODY) == 0 && seteuid(NOBODY) == 0) reached = effectiveUserMay(dir, X_OK);
        if (seteuid(0) != 0 || setegid(0) != 0) ADD_FAILURE() << "cannot become root again";
        return reached ? std::string() : std::string("/tmp");
    }();
    return base;
}

class RealCondition : public ProgramRun {
  public: // the arrangements of table rows reach in
    RealCondition() : ProgramRun(tempBaseNobodyReaches()) {}

    std::vector<std::string> mounted;
    bool dropped = false;

    void TearDown() override {
        regainPrivileges();
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
        // Give everything back to the owner, so that it can be removed.
        std::error_code ec;
        for (auto &entry : fs::recursive_directory_iterator(fs::path(c).parent_path(), ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // Mounts a fresh tmpfs over the hard disk's directory, maps C: to it
    // and fills it again; false (with the reason) when the machine does not allow it.
    bool mountDisk(const std::string &options, std::string *why) {
        if (!privateMounts(why)) return false;
        if (mount("tmpfs", c.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            *why = "tmpfs cannot be mounted: " + std::string(std::strerror(errno));
            return false;
        }
        mounted.push_back(c);
        // The drive holds the directory it was mapped to, now under the
        // mount: it is mapped to the new file system's root.
        std::string error;
        if (!vpc::mapDrive('C', c, vpc::DriveKind::FixedDisk, &error)) {
            *why = "the mounted disk cannot be mapped: " + error;
            return false;
        }
        prepare();
        return true;
    }
    bool remountDisk(unsigned long flags) {
        return mount(nullptr, c.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
    }

    // Runs the program as an ordinary user: as root, with the effective
    // user and group nobody; false when that cannot be done.
    bool dropPrivileges(std::string *why) {
        if (geteuid() != 0) return true;
        fs::permissions(fs::path(c).parent_path(),
                        fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
        if (setegid(NOBODY) != 0 || seteuid(NOBODY) != 0) {
            setegid(0);
            *why = std::string("cannot run as nobody: ") + std::strerror(errno);
            return false;
        }
        dropped = true;
        for (const std::string &dir : {c, source}) {
            if (!effectiveUserMay(dir, R_OK | X_OK)) {
                regainPrivileges();
                *why = "nobody cannot reach the temporary directory " + dir;
                return false;
            }
        }
        return true;
    }
    void regainPrivileges() {
        if (!dropped) return;
        dropped = false;
        if (seteuid(0) != 0 || setegid(0) != 0) ADD_FAILURE() << "cannot become root again";
    }

    void expectCopyOf(const std::string &name, const std::vector<uint8_t> &data, long size) {
        std::string path = c + "/KELD/" + name;
        if (size == ABSENT) {
            EXPECT_FALSE(fs::exists(path)) << name;
            return;
        }
        std::vector<uint8_t> got = installer_test::readFile(path);
        if (size == PARTIAL)
            EXPECT_LT(got.size(), data.size()) << name;
        else
            EXPECT_EQ(long(got.size()), size) << name;
        EXPECT_TRUE(got.size() <= data.size() && std::equal(got.begin(), got.end(), data.begin()))
            << name << " is no prefix of its source";
    }
};

// One box in the order they show: a critical-error box (drive set) or a
// box titled "Error" or an untitled final box, with the key that answers.
struct Box {
    char drive; // 0: not a critical-error box
    const char *text;
    const char *title;
    uint16_t answer;
};

struct RealCase {
    const char *name;
    // Makes the condition; false with the reason to skip.
    std::function<bool(RealCondition &, std::string *)> arrange;
    std::vector<Box> boxes;
    std::function<void(RealCondition &)> whileBoxShows; // the user's fix, before the answer
    int status;
    bool keld;
    long a, b; // sizes of the copies, ABSENT or PARTIAL
};

void PrintTo(const RealCase &k, std::ostream *out) {
    *out << k.name;
}

class RealConditions : public RealCondition, public testing::WithParamInterface<RealCase> {};

TEST_P(RealConditions, BoxesOutcomeAndDisk) {
    const RealCase &k = GetParam();
    std::string why;
    if (!k.arrange(*this, &why)) GTEST_SKIP() << why;
    boot();
    toTheInstallation();
    std::vector<std::string> expected;
    for (const Box &bx : k.boxes) {
        if (bx.drive != 0) {
            criticalBox(bx.drive, bx.text, bx.answer, [this, &k] {
                if (k.whileBoxShows) k.whileBoxShows(*this);
            });
            expected.push_back(std::string("Error on drive ") + bx.drive + ": " + bx.text);
        } else {
            box(bx.text, bx.title);
            expected.push_back(bx.text);
        }
    }
    int status = run();
    regainPrivileges();
    EXPECT_EQ(status, k.status);
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(fs::is_directory(c + "/KELD"), k.keld);
    if (k.keld) {
        expectCopyOf("A.DAT", a, k.a);
        expectCopyOf("B.TXT", b, k.b);
    }
}

const char COPY_ERROR[] = "Error copying file!";
const char MAKE_ERROR[] = "Unable to create target directory!";
const Box FAILED_BOX = {0, FAILED, nullptr, KEY_ENTER};
const Box SUCCESS_BOX = {0, SUCCESSFUL, nullptr, KEY_ENTER};

INSTANTIATE_TEST_SUITE_P(
    Table, RealConditions,
    testing::Values(
        // The disk fills up in the middle of the first file: the write
        // stores less than asked, which fails the copy.
        RealCase{"FullDisk",
                 [](RealCondition &t, std::string *why) { return t.mountDisk("size=32k", why); },
                 {{0, COPY_ERROR, "Error", KEY_ENTER}, FAILED_BOX},
                 nullptr,
                 255,
                 true,
                 PARTIAL,
                 ABSENT},
        // No room for one more directory entry.
        RealCase{"NoRoomForTheDirectory",
                 [](RealCondition &t, std::string *why) { return t.mountDisk("nr_inodes=2", why); },
                 {{0, MAKE_ERROR, "Error", KEY_ENTER}, FAILED_BOX},
                 nullptr,
                 255,
                 false,
                 ABSENT,
                 ABSENT},
        RealCase{"ReadOnlyDisk",
                 [](RealCondition &t, std::string *why) {
                     if (!t.mountDisk("size=8m", why)) return false;
                     return t.remountDisk(MS_RDONLY) || (*why = "no read-only remount", false);
                 },
                 {{'C', WRITE_PROTECTED, nullptr, KEY_LETTER_A},
                  {0, MAKE_ERROR, "Error", KEY_ENTER},
                  FAILED_BOX},
                 nullptr,
                 255,
                 false,
                 ABSENT,
                 ABSENT},
        // The user makes the disk writable while the box is shown and
        // answers Retry.
        RealCase{"ReadOnlyDiskMadeWritable",
                 [](RealCondition &t, std::string *why) {
                     if (!t.mountDisk("size=8m", why)) return false;
                     return t.remountDisk(MS_RDONLY) || (*why = "no read-only remount", false);
                 },
                 {{'C', WRITE_PROTECTED, nullptr, KEY_LETTER_R}, SUCCESS_BOX},
                 [](RealCondition &t) { EXPECT_TRUE(t.remountDisk(0)); },
                 0,
                 true,
                 long(A_SIZE),
                 long(B_SIZE)},
        RealCase{"TargetRootNotWritable",
                 [](RealCondition &t, std::string *why) {
                     fs::permissions(t.c, fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
                     return t.dropPrivileges(why);
                 },
                 {{0, MAKE_ERROR, "Error", KEY_ENTER}, FAILED_BOX},
                 nullptr,
                 255,
                 false,
                 ABSENT,
                 ABSENT},
        RealCase{"SourceFileNotReadable",
                 [](RealCondition &t, std::string *why) {
                     fs::permissions(t.c, fs::perms::all);
                     fs::permissions(t.c + "/GAMES", fs::perms::all);
                     fs::permissions(t.source + "/A.DAT", fs::perms::none);
                     return t.dropPrivileges(why);
                 },
                 {{0, COPY_ERROR, "Error", KEY_ENTER}, FAILED_BOX},
                 nullptr,
                 255,
                 true,
                 ABSENT,
                 ABSENT},
        // An empty CD-ROM directory is a drive without a disc.
        RealCase{"NoDisc",
                 [](RealCondition &t, std::string *) {
                     fs::remove_all(t.source);
                     return true;
                 },
                 {{'E', NOT_READY, nullptr, KEY_LETTER_A},
                  {0, "Fatal error changing to source directory!", "Error", KEY_ENTER},
                  FAILED_BOX},
                 nullptr,
                 255,
                 true,
                 ABSENT,
                 ABSENT}),
    [](const testing::TestParamInfo<RealCase> &info) { return std::string(info.param.name); });

} // namespace
