// installFiles: the copy of \KELDINST into \KELD, each failure with its box,
// the progress window left where it was, and the drive and directory of the
// start put back on every way out.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "installer/install.h"
#include "platform/api/dos.h"
#include "platform/dosfs/attributes.h"
#include "platform/dosfs/faults.h"
#include "platform/host/vpc_probe.h"
#include "screen/screen.h"
#include "tests/installer/install_fixture.h"
#include "tests/installer/screen_text.h"

namespace {

using installer_test::boxShows;
using installer_test::find;
using installer_test::padded;
using installer_test::readFile;
using installer_test::statusLine;
using installer_test::writeFile;
namespace fs = std::filesystem;
using vpc::FaultKind;
using vpc::FaultOp;

// The tests queue screen checks and key presses in the machine's script, then run installFiles on
// the virtual PC and look at its result, the screen and the host directories behind C: and E:. The
// script plays while the call runs, so expectErrorBox has to come before install, and both come
// after boot, because the script belongs to the machine that boot creates. Faults are counted by
// call, so the point at which a test injects one decides which call it hits. The failure table
// sends its rows through one test body, and the single tests cover attributes, names, other start
// drives and a copy that stops halfway.
class Install : public installer_test::InstallFixture {
  protected:
    // Counts the box checks that really ran. A queued check that is never reached reports nothing
    // by itself, so the failure tests compare this with 1.
    int boxesSeen = 0;

    // Runs installFiles from C:\GAMES on a screen with the status line set.
    int16_t install(const char *target = "C", const char *source = "E") {
        // The arguments can be captured by reference because run hands back the lambda's result
        // before install returns.
        return m->run([&] {
            detectVideo();
            setStatusLine(25, 0x4F);
            // This is the first ChangeDir call after the arrangement of a table row. A fault set
            // there for call 2 therefore passes this line and strikes the change to the root
            // inside installFiles.
            dosChangeDir("\\GAMES");
            return installFiles(target, source);
        });
    }
    // Expects the box "Error" with the lines of text, then closes it.
    void expectErrorBox(std::vector<std::string> lines, std::string status) {
        // This only queues the check and the Enter key. The lambda copies lines and status because
        // it runs later, inside install, when the parameters of this method are gone.
        m->script()
            .check([this, lines, status] {
                // Counted before the assertions, so a box with the wrong text still counts as seen
                // and its own assertion tells what differs.
                boxesSeen++;
                // Screen rows start at 1, and row 0 means that the text was not found. The ASSERT
                // leaves just this lambda: the Enter key still follows and the test goes on.
                installer_test::Place first = find(*m, lines[0]);
                ASSERT_NE(first.row, 0) << m->dump();
                EXPECT_TRUE(boxShows(*m, lines[0], "Error")) << m->dump();
                // The other lines must stand directly below the first one. With the three lines of
                // priorInstall and the first on row 11, the others are expected on rows 12 and 13.
                for (size_t i = 1; i < lines.size(); i++)
                    EXPECT_EQ(find(*m, lines[i]).row, first.row + int(i)) << m->dump();
                // Read while the box is still open, so it tells which step installFiles had
                // announced when it failed.
                EXPECT_EQ(statusLine(*m), status);
            })
            .key(KEY_ENTER);
    }
};

// Covers a file without an extension and without contents, and a subdirectory that must stay
// behind together with the file in it.
TEST_F(Install, CopiesEveryNormalFileAndComesBack) {
    auto one = addSource("ONE.DAT", 30000);
    auto two = addSource("README", 0);
    auto three = addSource("GAME.EXE", 10241);
    // The search for normal files does not return directories, so neither SUBDIR nor INNER.DAT may
    // turn up in C:\KELD.
    fs::create_directories(source + "/SUBDIR");
    writeFile(source + "/SUBDIR/INNER.DAT", {1, 2, 3});
    boot();
    EXPECT_EQ(install(), 1);
    EXPECT_EQ(readFile(c + "/KELD/ONE.DAT"), one);
    EXPECT_EQ(readFile(c + "/KELD/README"), two);
    EXPECT_EQ(readFile(c + "/KELD/GAME.EXE"), three);
    int entries = 0;
    for (auto &entry : fs::directory_iterator(c + "/KELD")) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        entries++;
    }
    // Three entries, each a regular file, mean that the empty README was created too and that
    // nothing came over from SUBDIR.
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(statusLine(*m), "Copying files...");
    EXPECT_FALSE(progressShown()) << m->dump();
    // progressShown is already false when one of its marks is missing, so the corner is checked by
    // itself. It is a blank here because install paints no desktop behind the window.
    EXPECT_EQ(m->ch(11, 11), ' ');
    EXPECT_EQ(whereAmI(), "C:\\GAMES");
    // DOS keeps a current directory for each drive. The start drive gets its own back, while E:
    // stays in the directory the files were read from.
    EXPECT_EQ(currentDirOf('E'), "E:\\KELDINST");
    // Whatever the installation allocated on the virtual PC's heap has been freed again by now.
    EXPECT_EQ(vpc::heapInUse(), 0u);
}

// A DOS search with attribute 0 leaves out hidden and system files but still returns read-only
// ones, so READONLY.DAT belongs to the copied files.
TEST_F(Install, SkipsHiddenAndSystemFiles) {
    addSource("SHOWN.DAT", 10);
    addSource("HIDDEN.DAT", 10);
    addSource("SYSTEM.DAT", 10);
    addSource("READONLY.DAT", 10);
    std::string error;
    bool unsupported = false;
    // The first call also finds out whether the host file system can store the attributes. If it
    // can't, the test is skipped; another error fails it. The later calls rely on this answer and
    // simply assert.
    if (!vpc::setHostAttributes(source + "/HIDDEN.DAT", ATTR_HIDDEN, &error, &unsupported)) {
        if (unsupported) GTEST_SKIP() << "no extended attributes here: " << error;
        FAIL() << error;
    }
    ASSERT_TRUE(vpc::setHostAttributes(source + "/SYSTEM.DAT", ATTR_SYSTEM, &error)) << error;
    ASSERT_TRUE(vpc::setHostAttributes(source + "/READONLY.DAT", ATTR_READONLY, &error)) << error;
    boot();
    EXPECT_EQ(install(), 1);
    EXPECT_TRUE(fs::exists(c + "/KELD/SHOWN.DAT"));
    EXPECT_TRUE(fs::exists(c + "/KELD/READONLY.DAT"));
    EXPECT_FALSE(fs::exists(c + "/KELD/HIDDEN.DAT"));
    EXPECT_FALSE(fs::exists(c + "/KELD/SYSTEM.DAT"));
}

TEST_F(Install, StartedOnAnotherDriveReturnsThere) {
    addSource("ONE.DAT", 10);
    // The drive has to be mapped before boot, since the machine is started over the drives that
    // exist then.
    fs::create_directories(drives.map('F', vpc::DriveKind::FixedDisk) + "/WORK");
    boot();
    int16_t result = m->run([] {
        detectVideo();
        // DOS numbers drives from 0 for A:, so 5 selects F:, the same count that whereAmI turns
        // back into a letter.
        dosSetDrive(5);
        dosChangeDir("\\WORK");
        return installFiles("C", "E");
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(whereAmI(), "F:\\WORK");
    // C: is not the start drive here, so it ends at its root and not in a directory put back for
    // it.
    EXPECT_EQ(currentDirOf('C'), "C:\\");
}

// The text of the box for an existing \KELD, shared by two rows of the failure table and by the
// test below.
const char *const priorInstall[] = {"Target directory already exists -",
                                    "possibly due to an earlier failed install attempt.",
                                    "Please remove it and start again."};

// The directory of the start drive could not be read at entry: the way
// out selects that drive again but leaves its directory as it is, on a
// success and on a failure alike.
TEST_F(Install, UnreadStartDirectoryIsLeftAlone) {
    addSource("ONE.DAT", 10);
    fs::create_directories(drives.map('F', vpc::DriveKind::FixedDisk) + "/WORK");
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "succeeding");
        // The succeeding pass leaves a \KELD behind, which would make the next start from a wrong
        // state. The failing pass then creates an empty one on purpose, to bring up the box.
        fs::remove_all(c + "/KELD");
        if (fails) fs::create_directories(c + "/KELD");
        // Each pass gets a new machine, so the box can be queued only after this line.
        boot();
        if (fails)
            expectErrorBox({priorInstall[0], priorInstall[1], priorInstall[2]},
                           "Checking for prior installation...");
        int16_t result = m->run([] {
            detectVideo();
            setStatusLine(25, 0x4F);
            dosSetDrive(5);
            dosChangeDir("\\WORK");
            // Injected after the test has made its own drive and directory changes, so call 1 is
            // the one with which installFiles reads the start directory.
            vpc::injectFault(FaultOp::CurrentDir, 1, FaultKind::AccessDenied);
            return installFiles("C", "E");
        });
        EXPECT_EQ(result, fails ? 0 : 1);
        // F: was never moved away from \WORK, so leaving it alone is enough. A way out that
        // changed to an unread, empty directory name could not be relied on to end here.
        EXPECT_EQ(whereAmI(), "F:\\WORK");
    }
}

// One row of the failure table: how it is brought about, what the box says,
// and what stays behind.
struct FailureCase {
    const char *name;
    // Runs after boot and before install, and may be null when the target or source argument alone
    // causes the failure.
    std::function<void(Install &)> arrange;
    const char *target;
    const char *source;
    std::vector<std::string> lines; // of the box
    // Empty for the failures that come before installFiles has set its first status text.
    const char *status;             // the status line under the box
    bool progress;                  // the progress window stays on the screen
    // True as well when the row itself put \KELD there: installFiles removes neither that one nor
    // one it has just created.
    bool keld;                      // \KELD exists afterwards
};

// GoogleTest finds this function by the argument's type and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const FailureCase &f, std::ostream *out) {
    *out << f.name;
}

class InstallFailure : public Install, public testing::WithParamInterface<FailureCase> {};

TEST_P(InstallFailure, ReportsRestoresAndReturnsZero) {
    const FailureCase &f = GetParam();
    addSource("ONE.DAT", 100);
    addSource("TWO.DAT", 200);
    boot();
    // A null arrange gives an empty std::function, and calling that would throw.
    if (f.arrange) f.arrange(*this);
    expectErrorBox(f.lines, f.status);
    EXPECT_EQ(install(f.target, f.source), 0);
    // Without this, a run that returned 0 and showed no box would leave the queued checks unplayed
    // and unnoticed.
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_EQ(progressShown(), f.progress) << m->dump();
    EXPECT_EQ(fs::exists(c + "/KELD"), f.keld);
    EXPECT_EQ(whereAmI(), "C:\\GAMES");
}

// The rows follow the steps of installFiles: target drive, its root, the check for \KELD, its
// creation, source drive and directory, search, copy. So keld turns true once the directory exists
// and progress once copying has begun. CurrentDir call 1 reads the start directory, hence call 2
// for the source path. With two source files, FindNext call 1 comes after the first file, which is
// why that row already has the progress window.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallFailure,
    testing::Values(
        FailureCase{"TargetDriveMissing",
                    nullptr,
                    "Q",
                    "E",
                    {"Fatal error changing to target drive!"},
                    "",
                    false,
                    false},
        FailureCase{"TargetEmpty",
                    nullptr,
                    "",
                    "E",
                    {"Fatal error changing to target drive!"},
                    "",
                    false,
                    false},
        FailureCase{
            "TargetRoot",
            [](Install &) { vpc::injectFault(FaultOp::ChangeDir, 2, FaultKind::AccessDenied); },
            "C",
            "E",
            {"Fatal error changing to root of target drive!"},
            "",
            false,
            false},
        FailureCase{"KeldDirectoryExists",
                    [](Install &t) { fs::create_directories(t.c + "/KELD/OLD"); },
                    "C",
                    "E",
                    {priorInstall[0], priorInstall[1], priorInstall[2]},
                    "Checking for prior installation...",
                    false,
                    true},
        FailureCase{"KeldFileExists",
                    [](Install &t) { installer_test::writeFile(t.c + "/KELD", {'x'}); },
                    "C",
                    "E",
                    {priorInstall[0], priorInstall[1], priorInstall[2]},
                    "Checking for prior installation...",
                    false,
                    true},
        FailureCase{
            "KeldNotCreated",
            [](Install &) { vpc::injectFault(FaultOp::MakeDir, 1, FaultKind::AccessDenied); },
            "C",
            "E",
            {"Unable to create target directory!"},
            "Creating target directory...",
            false,
            false},
        FailureCase{"SourceDriveMissing",
                    nullptr,
                    "C",
                    "Q",
                    {"Fatal error changing to source drive!"},
                    "Creating target directory...",
                    false,
                    true},
        FailureCase{"SourceEmpty",
                    nullptr,
                    "C",
                    "",
                    {"Fatal error changing to source drive!"},
                    "Creating target directory...",
                    false,
                    true},
        FailureCase{"SourceDirMissing",
                    [](Install &t) {
                        fs::remove_all(t.source);
                        // Keeps E: from being empty. A drive with nothing on it answers as not
                        // ready, and the row would then meet a disk error instead of a missing
                        // directory.
                        installer_test::writeFile(t.e + "/OTHER.DAT", {1});
                    },
                    "C",
                    "E",
                    {"Fatal error changing to source directory!"},
                    "Creating target directory...",
                    false,
                    true},
        FailureCase{"NoNormalFile",
                    [](Install &t) {
                        fs::remove(t.source + "/ONE.DAT");
                        fs::remove(t.source + "/TWO.DAT");
                        // The source directory can still be entered and has an entry, but a
                        // subdirectory is no normal file, so the search finds nothing to copy.
                        fs::create_directories(t.source + "/SUB");
                    },
                    "C",
                    "E",
                    {"Fatal error locating source files!"},
                    "Locating source files...",
                    false,
                    true},
        FailureCase{"CopyFails",
                    [](Install &) { vpc::injectFault(FaultOp::Open, 1, FaultKind::AccessDenied); },
                    "C",
                    "E",
                    {"Error copying file!"},
                    "Copying files...",
                    true,
                    true},
        FailureCase{
            "FullPathFails",
            [](Install &) { vpc::injectFault(FaultOp::CurrentDir, 2, FaultKind::AccessDenied); },
            "C",
            "E",
            {"Unable to obtain full path of source file!"},
            "Copying files...",
            true,
            true},
        // A listing that breaks off is no complete listing.
        FailureCase{
            "FindNextFails",
            [](Install &) { vpc::injectFault(FaultOp::FindNext, 1, FaultKind::AccessDenied); },
            "C",
            "E",
            {"Fatal error locating source files!"},
            "Copying files...",
            true,
            true}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// The check for an earlier installation does not see a hidden directory, so installFiles goes on
// to create \KELD. That fails because the name is taken, and the box is the one for the creation,
// not the one of priorInstall.
TEST_F(Install, HiddenKeldIsNotSeenAndCannotBeCreated) {
    addSource("ONE.DAT", 10);
    fs::create_directories(c + "/KELD");
    std::string error;
    bool unsupported = false;
    if (!vpc::setHostAttributes(c + "/KELD", ATTR_HIDDEN, &error, &unsupported)) {
        if (unsupported) GTEST_SKIP() << "no extended attributes here: " << error;
        FAIL() << error;
    }
    boot();
    expectErrorBox({"Unable to create target directory!"}, "Creating target directory...");
    EXPECT_EQ(install(), 0);
    EXPECT_EQ(boxesSeen, 1);
}

TEST_F(Install, CopyFailureOnTheThirdFileLeavesItsNameAndTheFirstTwo) {
    addSource("A", 20000);
    addSource("BBBBBBBB.BBB", 5);
    addSource("C", 7);
    addSource("D.BIN", 9);
    boot();
    // The host may return the files in another order than they were added, so the test asks DOS
    // which one comes third.
    std::vector<std::string> files = listing();
    ASSERT_EQ(files.size(), 4u);
    // One Open is counted for each file copied, so call 3 belongs to files[2], after two complete
    // copies.
    ASSERT_TRUE(vpc::injectFault(FaultOp::Open, 3, FaultKind::AccessDenied));
    expectErrorBox({"Error copying file!"}, "Copying files...");
    EXPECT_EQ(install(), 0);
    EXPECT_EQ(boxesSeen, 1);

    auto hostName = [](const std::string &dosPath) { return dosPath.substr(12); };
    EXPECT_EQ(readFile(c + "/KELD/" + hostName(files[0])),
              readFile(source + "/" + hostName(files[0])));
    EXPECT_EQ(readFile(c + "/KELD/" + hostName(files[1])),
              readFile(source + "/" + hostName(files[1])));
    // The failed file leaves nothing in the target, and the copy does not go on to the fourth.
    EXPECT_FALSE(fs::exists(c + "/KELD/" + hostName(files[2])));
    EXPECT_FALSE(fs::exists(c + "/KELD/" + hostName(files[3])));
    // The window shows the third file alone: the longer line before it is gone.
    EXPECT_TRUE(progressShown()) << m->dump();
    // The line is compared over its full 56 columns. If A comes third, its text takes 28 of them
    // and the other 28 must be blank.
    EXPECT_EQ(progressLine(), padded("Current file:  " + files[2], 56)) << m->dump();
}

// The names are one without an extension, a very short one and one that fills all of 8.3.
TEST_F(Install, TargetOfATargetPathKeepsNameAndExtension) {
    addSource("NOEXT", 3);
    addSource("A.B", 4);
    addSource("ABCDEFGH.XYZ", 5);
    boot();
    EXPECT_EQ(install(), 1);
    for (const char *name : {"NOEXT", "A.B", "ABCDEFGH.XYZ"})
        EXPECT_EQ(readFile(c + "/KELD/" + name), readFile(source + "/" + name)) << name;
}

// Source files one letter past the 8.3 limits are no DOS files: they are
// not copied, neither whole nor cut to a name of the limit's length.
TEST_F(Install, SourceNamesPastTheLimitsAreNotCopied) {
    // The names form two pairs. Cut to eight letters, ABCDEFGHI.TXT would become ABCDEFGH.TXT and
    // land on the valid file of that name; ABC.DEFG would do the same to ABC.DEF.
    addSource("ABCDEFGH.TXT", 6);
    addSource("ABCDEFGHI.TXT", 7);
    addSource("ABC.DEF", 8);
    addSource("ABC.DEFG", 9);
    boot();
    EXPECT_EQ(install(), 1);
    std::vector<std::string> copied;
    for (const auto &entry : fs::directory_iterator(c + "/KELD"))
        copied.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"ABC.DEF", "ABCDEFGH.TXT"}));
    // The sizes within a pair differ, 6 and 7 or 8 and 9 bytes, so a valid file overwritten by its
    // longer neighbour would show here.
    for (const char *name : {"ABCDEFGH.TXT", "ABC.DEF"})
        EXPECT_EQ(readFile(c + "/KELD/" + name), readFile(source + "/" + name)) << name;
}

} // namespace
