// keldinst --keys --screenshot: the pictures decoded again, and a few
// cells compared pixel by pixel with what they must show (the console
// font's glyphs, in legend letters for the PC colours).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/picture.h"
#include "tests/frontend/process.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::map<char, uint32_t> legend = {
    {'.', 0x000000}, // black
    {'b', 0x0000AA}, // blue
    {'c', 0x00AAAA}, // cyan
    {'r', 0xAA0000}, // red
    {'w', 0xAAAAAA}, // light grey
    {'R', 0xFF5555}, // bright red
    {'Y', 0xFFFF55}, // yellow
    {'W', 0xFFFFFF}, // bright white
};

class Screenshot : public fetest::KeldinstRun {
  protected:
    std::string png;

    void SetUp() override {
        KeldinstRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!fs::exists("/usr/share/consolefonts/default8x16.psf.gz"))
            GTEST_SKIP() << "the console fonts (console-data) are not installed";
        png = root + "/shot.png";
        copySampleCd();
    }

    // keldinst on the sample CD and the hard disk, then args.
    fetest::Result run(std::vector<std::string> args, int timeoutMs = 10000,
                       const fetest::ChildSetup &setup = {}) {
        args.insert(args.begin(), drives.begin(), drives.end());
        return KeldinstRun::run(args, timeoutMs, setup);
    }
    fetest::Picture picture() {
        fetest::Picture p;
        std::string error;
        EXPECT_TRUE(fetest::readPng(png, &p, &error)) << error;
        return p;
    }
    // Runs with args and a screenshot to png, expecting status: the picture.
    fetest::Picture shot(std::vector<std::string> args, int status) {
        args.insert(args.end(), {"--screenshot", png});
        fetest::Result r = run(args);
        EXPECT_EQ(r.status, status) << r.err;
        return picture();
    }
};

TEST_F(Screenshot, TermsScreenFrameAndBlinkingLine) {
    fetest::Picture p = shot({"--keys", ""}, 3);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 400);
    // The frame's top left corner: a double line, white on red.
    EXPECT_EQ(fetest::cellPicture(p, 1, 1, 16, legend), (Lines{
                                                            "rrrrrrrr",
                                                            "rrrrrrrr",
                                                            "rrrrrrrr",
                                                            "rrrrrrrr",
                                                            "rrrrrrrr",
                                                            "rrWWWWWW",
                                                            "rrWWrrrr",
                                                            "rrWWrWWW",
                                                            "rrWWrWWr",
                                                            "rrWWrWWr",
                                                            "rrWWrWWr",
                                                            "rrWWrWWr",
                                                            "rrWWrWWr",
                                                            "rrWWrWWr",
                                                            "rrWWrWWr",
                                                            "rrWWrWWr",
                                                        }));
    // The Y of "Press Y", blinking yellow on red (CEh): in its visible
    // phase, and the blink bit is no bright background.
    EXPECT_EQ(fetest::cellPicture(p, 22, 16, 16, legend), (Lines{
                                                              "rrrrrrrr",
                                                              "rrrrrrrr",
                                                              "YYrrrrYY",
                                                              "YYrrrrYY",
                                                              "YYrrrrYY",
                                                              "rYYrrYYr",
                                                              "rrYYYYrr",
                                                              "rrrYYrrr",
                                                              "rrrYYrrr",
                                                              "rrrYYrrr",
                                                              "rrrYYrrr",
                                                              "rrYYYYrr",
                                                              "rrrrrrrr",
                                                              "rrrrrrrr",
                                                              "rrrrrrrr",
                                                              "rrrrrrrr",
                                                          }));
}

TEST_F(Screenshot, DesktopBackdropAndCursor) {
    fetest::Picture p = shot({"--keys", "y"}, 3);
    ASSERT_EQ(p.height, 400);
    // The shaded backdrop (B0h), cyan on light grey.
    EXPECT_EQ(fetest::cellPicture(p, 3, 1, 16, legend), (Lines{
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                            "wwwcwwwc",
                                                            "wcwwwcww",
                                                        }));
    // The field "[D.]": the cursor, an underline in the cell's white,
    // over the field's dot after the D: the shape 06h-07h in the two lines
    // the VGA BIOS's cursor emulation makes of it in a 16-line cell.
    EXPECT_EQ(fetest::cellPicture(p, 13, 61, 16, legend), (Lines{
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbWWbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "bbbbbbbb",
                                                              "WWWWWWWW",
                                                              "WWWWWWWW",
                                                          }));
    // On a CGA, lines 6 and 7 of its 8-line cell.
    p = shot({"--keys", "y", "--adapter", "cga"}, 3);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(fetest::cellPicture(p, 13, 61, 8, legend), (Lines{
                                                             "bbbbbbbb",
                                                             "bbbbbbbb",
                                                             "bbbbbbbb",
                                                             "bbbbbbbb",
                                                             "bbbWWbbb",
                                                             "bbbbbbbb",
                                                             "WWWWWWWW",
                                                             "WWWWWWWW",
                                                         }));
}

// The clock at the top right is painted by the timer tick: an unattended
// run gives the program a tick before each key, whatever the speed of the
// build, so the first key wait on the desktop already shows its colon and
// its "m".
TEST_F(Screenshot, TheClockIsOnTheDesktopAtItsFirstKeyWait) {
    fetest::Picture p = shot({"--keys", "y"}, 3);
    ASSERT_EQ(p.height, 400);
    // The colon, bright white on cyan.
    EXPECT_EQ(fetest::cellPicture(p, 2, 76, 16, legend), (Lines{
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccWWccc",
                                                             "cccWWccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccWWccc",
                                                             "cccWWccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                         }));
    // The m of am or pm.
    EXPECT_EQ(fetest::cellPicture(p, 2, 80, 16, legend), (Lines{
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "WWWccWWc",
                                                             "WWWWWWWW",
                                                             "WWcWWcWW",
                                                             "WWcWWcWW",
                                                             "WWcWWcWW",
                                                             "WWcWWcWW",
                                                             "WWcWWcWW",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                             "cccccccc",
                                                         }));
}

// --time sets the clock the desktop shows, so that the pictures of an
// unattended run come out the same every time: the clock reads the time
// given, in the program's 12-hour form, and two runs give the same bytes.
// (The program reads the tick count's high word as the hour and the byte
// below it as 256ths of that hour, so these times show exactly from their
// first tick; 21:05 shows 9:04pm for about a second.)
TEST_F(Screenshot, TheClockStartsAtTheTimeGiven) {
    const struct {
        const char *time, *clock;
    } cases[] = {
        {"00:00", "12:00am"},
        {"09:30", " 9:30am"},
        {"12:00", "12:00pm"},
        {"23:59", "11:59pm"},
    };
    for (auto &c : cases) {
        fetest::Result r =
            run({"--keys", "y", "--time", c.time, "--screenshot", png, "--when", c.clock});
        EXPECT_EQ(r.status, 3) << c.time << ": " << r.err;
    }
    std::vector<std::string> progress = {"--keys", "y,Enter,Enter,Enter", "--time",
                                         "09:30",  "--screenshot",        png,
                                         "--when", "LEVELS.PAK"};
    std::string pictures[2];
    for (std::string &picture : pictures) {
        fs::remove_all(hd);
        fs::create_directories(hd);
        fetest::Result r = run(progress);
        EXPECT_EQ(r.status, 0) << r.err;
        picture = fetest::readFile(png);
    }
    EXPECT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "two runs gave two pictures";
}

// --when: the first screen that shows the text, not the last key wait.
TEST_F(Screenshot, WhenTheScreenShowsAText) {
    fetest::Picture p = shot({"--keys", "y,Enter,Enter,Enter", "--when", "Copying files"}, 0);
    ASSERT_EQ(p.height, 400);
    // The status line's C (of "Copying files..."), white on red; at the
    // last key wait it read "Done.".
    EXPECT_EQ(fetest::cellPicture(p, 25, 2, 16, legend), (Lines{
                                                             "rrrrrrrr",
                                                             "rrrrrrrr",
                                                             "rrWWWWrr",
                                                             "rWWrrWWr",
                                                             "WWrrrrWr",
                                                             "WWrrrrrr",
                                                             "WWrrrrrr",
                                                             "WWrrrrrr",
                                                             "WWrrrrrr",
                                                             "WWrrrrWr",
                                                             "rWWrrWWr",
                                                             "rrWWWWrr",
                                                             "rrrrrrrr",
                                                             "rrrrrrrr",
                                                             "rrrrrrrr",
                                                             "rrrrrrrr",
                                                         }));

    // No picture: a new name is not left behind, a file that was there
    // keeps what it held.
    for (bool existed : {false, true}) {
        fs::remove_all(hd + "/KELD");
        fs::remove(png);
        if (existed) fetest::writeFile(png, "kept");
        fetest::Result r =
            run({"--keys", "y,Enter,Enter,Enter", "--screenshot", png, "--when", "Never shown"});
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, "keldinst: the screen never showed 'Never shown'\n");
        if (existed)
            EXPECT_EQ(fetest::readFile(png), "kept");
        else
            EXPECT_FALSE(fs::exists(png));
    }
}

// 43 and 50 rows: cells of 8 lines, as EGA and VGA show them; and a CGA's
// 25 rows, 640x200.
TEST_F(Screenshot, EightLineCellsFor43And50RowsAndTheCga) {
    const struct {
        std::vector<std::string> args;
        int rows;
    } cases[] = {{{"--rows", "43"}, 43}, {{"--rows", "50"}, 50}, {{"--adapter", "cga"}, 25}};
    for (auto &c : cases) {
        const int rows = c.rows;
        std::vector<std::string> args = {"--keys", ""};
        args.insert(args.end(), c.args.begin(), c.args.end());
        fetest::Picture p = shot(args, 3);
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, rows * 8);
        EXPECT_EQ(fetest::cellPicture(p, 1, 1, 8, legend), (Lines{
                                                               "rrrrrrrr",
                                                               "rrrrrrrr",
                                                               "rrWWWWWW",
                                                               "rrWWrrrr",
                                                               "rrWWrWWW",
                                                               "rrWWrWWr",
                                                               "rrWWrWWr",
                                                               "rrWWrWWr",
                                                           }))
            << rows;
    }
}

// The names in the picture's directory, its own included: a temporary
// file left behind shows here.
std::set<std::string> namesIn(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The last chunk of every PNG file; nothing may follow it.
const std::string PNG_END("\0\0\0\0IEND\xAE\x42\x60\x82", 12);

// A longer file that was there is replaced whole: none of its bytes are
// left after the picture, and the name keeps its permissions; a symbolic
// link keeps pointing where it did.
TEST_F(Screenshot, ReplacesALongerFileWhole) {
    const std::string old(40000, 'x');
    fetest::writeFile(png, old);
    ASSERT_EQ(chmod(png.c_str(), 0640), 0);
    fetest::Picture p = shot({"--keys", ""}, 3);
    EXPECT_EQ(p.height, 400);
    std::string bytes = fetest::readFile(png);
    ASSERT_GT(bytes.size(), PNG_END.size());
    EXPECT_LT(bytes.size(), old.size());
    EXPECT_EQ(bytes.substr(bytes.size() - PNG_END.size()), PNG_END) << "bytes after the picture";
    EXPECT_EQ(fs::status(png).permissions(), fs::perms(0640));
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"cd", "hd", "shot.png"}));

    // Through a symbolic link: the link stays, the file it names is
    // replaced, and no temporary file is left beside either.
    fs::create_directories(root + "/pictures");
    std::string real = root + "/pictures/real.png";
    fetest::writeFile(real, old);
    fs::remove(png);
    fs::create_symlink("pictures/real.png", png);
    fetest::Result r = run({"--keys", "", "--screenshot", png});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(fs::is_symlink(png));
    bytes = fetest::readFile(real);
    ASSERT_GT(bytes.size(), PNG_END.size());
    EXPECT_EQ(bytes.substr(bytes.size() - PNG_END.size()), PNG_END);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"cd", "hd", "pictures", "shot.png"}));
    EXPECT_EQ(namesIn(root + "/pictures"), (std::set<std::string>{"real.png"}));
}

// A symbolic link that names nothing yet is followed, as a shell's > does:
// the link stays, the picture is made where it points (a chain of links
// read each from its own directory), and no temporary file is left beside
// either. A loop of links is refused before the run, the links kept.
TEST_F(Screenshot, FollowsALinkThatNamesNothingYet) {
    const struct {
        const char *what;
        std::map<std::string, std::string> links; // under root: name -> what it holds
    } cases[] = {
        {"relative", {{"shot.png", "pictures/new.png"}}},
        {"absolute", {{"shot.png", root + "/pictures/new.png"}}},
        {"a chain", {{"shot.png", "links/hop"}, {"links/hop", "../pictures/new.png"}}},
    };
    fs::create_directories(root + "/pictures");
    fs::create_directories(root + "/links");
    mode_t mask = umask(0);
    umask(mask);
    for (auto &c : cases) {
        for (auto &[name, to] : c.links)
            fs::create_symlink(to, root + "/" + name);
        fetest::Result r = run({"--keys", "", "--screenshot", png});
        EXPECT_EQ(r.status, 3) << c.what << ": " << r.err;
        for (auto &link : c.links)
            EXPECT_TRUE(fs::is_symlink(root + "/" + link.first)) << c.what << ": " << link.first;
        std::string bytes = fetest::readFile(root + "/pictures/new.png");
        ASSERT_GT(bytes.size(), PNG_END.size()) << c.what;
        EXPECT_EQ(bytes.substr(bytes.size() - PNG_END.size()), PNG_END) << c.what;
        EXPECT_EQ(fs::status(root + "/pictures/new.png").permissions(), fs::perms(0666 & ~mask))
            << c.what;
        EXPECT_EQ(namesIn(root),
                  (std::set<std::string>{"cd", "hd", "links", "pictures", "shot.png"}))
            << c.what;
        EXPECT_EQ(namesIn(root + "/pictures"), (std::set<std::string>{"new.png"})) << c.what;
        for (auto &link : c.links)
            fs::remove(root + "/" + link.first);
        fs::remove(root + "/pictures/new.png");
    }

    fs::create_symlink("loop.png", png);
    fs::create_symlink("shot.png", root + "/loop.png");
    fetest::Result r = run({"--keys", "", "--screenshot", png});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "keldinst: " + png + ": Too many levels of symbolic links\n");
    EXPECT_TRUE(fs::is_symlink(png) && fs::is_symlink(root + "/loop.png"));
    EXPECT_TRUE(fs::is_empty(hd)) << "the program did not run";
}

// A picture that cannot be written after the run: one line with the host's
// reason and status 5, not 2 (the command line was right and the installer
// ran to its end); whatever the name held is still there, and no
// temporary file is left. The picture fits the output buffer, so on
// /dev/full the failure shows only when the file is flushed and closed.
TEST_F(Screenshot, APictureThatCannotBeWritten) {
    const std::string old(40000, 'o');
    const struct {
        std::string name;
        rlim_t sizeLimit; // bytes; 0 for none
        std::string err;
    } cases[] = {
        {"/dev/full", 0, "keldinst: /dev/full: No space left on device\n"},
        {png, 2048, "keldinst: " + png + ": File too large\n"},
    };
    for (auto &c : cases) {
        fetest::writeFile(png, old);
        rlim_t limit = c.sizeLimit;
        fetest::Result r = run({"--keys", "n", "--screenshot", c.name}, 10000, [limit] {
            struct rlimit rl = {limit, limit};
            if (limit) setrlimit(RLIMIT_FSIZE, &rl);
        });
        EXPECT_EQ(r.status, 5) << c.name;
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(fetest::readFile(png) == old) << c.name << ": the old file is not as it was";
        EXPECT_EQ(namesIn(root), (std::set<std::string>{"cd", "hd", "shot.png"})) << c.name;
    }
}

// A pipe (FIFO) as the name. Nothing reads it at the start: the run is
// refused at once with one line, as a wrong command line, instead of
// waiting for a reader that may never come. One that a reader holds open
// gets the picture, whole.
TEST_F(Screenshot, APipeIsWrittenOnlyWhenSomethingReadsIt) {
    std::string fifo = root + "/shot.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> args = {"--keys", "n", "--screenshot", fifo};
    fetest::Result r = run(args, 5000);
    EXPECT_EQ(r.status, 2) << "-1: it waited for a reader";
    EXPECT_EQ(r.err, "keldinst: " + fifo + ": nothing reads this pipe\n");

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string bytes;
    std::atomic<bool> ended{false};
    std::thread drain([&] {
        // Until the program has ended and its last byte is read (0: no
        // writer, whether it has not come yet or has gone).
        for (;;) {
            char buf[4096];
            ssize_t n = read(reader, buf, sizeof buf);
            if (n > 0) {
                bytes.append(buf, size_t(n));
                continue;
            }
            if (ended) break;
            usleep(2000);
        }
    });
    r = run(args);
    ended = true;
    drain.join();
    close(reader);
    EXPECT_EQ(r.status, 255) << r.err;
    fetest::writeFile(png, bytes);
    EXPECT_EQ(picture().height, 400);
}

// What cannot work is refused before the program runs.
TEST_F(Screenshot, WrongCommandLines) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--screenshot", "x.png"},
         "keldinst: --screenshot needs --keys (in the terminal, Ctrl-F12 takes a screenshot)\n"},
        {{"--keys", "y", "--when", "Copying"}, "keldinst: --when needs --screenshot\n"},
        {{"--keys", "y", "--screenshot", "/nonexistent/x.png"},
         "keldinst: /nonexistent: No such file or directory\n"},
    };
    for (auto &c : cases) {
        fetest::Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(fs::is_empty(hd)) << "the program did not run";
}

// The font is read when the run starts, as the temporary file is made
// then: a run that could not write its picture stops before the installer
// has made \KELD on drive C (which a second run would refuse), with one
// line that gives the host's reason. Under a descriptor limit that leaves
// none for the font (the three standard ones and the two drives' take five)
// that reason is the limit, not a missing font.
TEST_F(Screenshot, AFontThatCannotBeReadStopsTheRunAtStart) {
    const std::string fonts = "/usr/share/consolefonts";
    const struct {
        const char *what;
        std::vector<std::string> args;
        bool sanitizersCope; // the sanitizers' own checks need free descriptors
        std::string err;
        fetest::ChildSetup setup;
    } cases[] = {
        {"descriptor limit",
         {},
         !UNDER_SANITIZERS,
         "keldinst: cannot read the font " + fonts + "/default8x16.psf.gz: Too many open files\n",
         [] {
             for (int fd = 3; fd < 1024; fd++)
                 close(fd);
             struct rlimit rl = {5, 5};
             setrlimit(RLIMIT_NOFILE, &rl);
         }},
        // console-data is only recommended: an empty directory in its place,
        // in a mount namespace of the child's own.
        {"no console-data",
         {"--adapter", "cga"},
         true,
         "keldinst: cannot read the font " + fonts +
             "/default8x9.psf.gz: No such file or directory\n",
         [fonts] {
             if (unshare(CLONE_NEWNS) != 0 ||
                 mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 mount("none", fonts.c_str(), "tmpfs", 0, nullptr) != 0)
                 _exit(77);
         }},
    };
    std::string skipped;
    for (auto &c : cases) {
        if (!c.sanitizersCope) {
            skipped += std::string(c.what) + ": the sanitizers' checks need free descriptors. ";
            continue;
        }
        std::vector<std::string> args = {"--keys", "y", "--screenshot", png};
        args.insert(args.end(), c.args.begin(), c.args.end());
        fetest::Result r = run(args, 10000, c.setup);
        if (r.status == 77) {
            skipped += std::string(c.what) + ": no mount namespace of its own here. ";
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(fs::is_empty(hd)) << c.what << ": the installer ran";
        EXPECT_EQ(namesIn(root), (std::set<std::string>{"cd", "hd"})) << c.what;
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Root without the right to pass over a file's mode, also after exec: a
// directory's mode refuses it as it refuses anyone else. false when it
// cannot give that right up.
bool dropModeOverride() {
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    struct __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[2];
    if (syscall(SYS_capget, &head, data) != 0) return false;
    uint32_t drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~drop;
    data[0].permitted &= ~drop;
    data[0].inheritable &= ~drop;
    return syscall(SYS_capset, &head, data) == 0;
}

// A directory that refuses the temporary file is named in the one line,
// with the host's reason (not the picture, which did nothing wrong), also
// the directory a symbolic link leads to.
TEST_F(Screenshot, TheDirectoryThatRefusesIsNamed) {
    fetest::writeFile(root + "/plain", "x");
    fs::create_directories(root + "/shut");
    ASSERT_EQ(chmod((root + "/shut").c_str(), 0555), 0);
    fs::create_symlink("nowhere/new.png", png);
    const struct {
        std::string name;
        std::string err;
        fetest::ChildSetup setup;
    } cases[] = {
        {root + "/shut/x.png", "keldinst: " + root + "/shut: Permission denied\n",
         [] {
             if (geteuid() == 0 && !dropModeOverride()) _exit(126);
         }},
        {root + "/plain/x.png", "keldinst: " + root + "/plain: Not a directory\n", {}},
        {png, "keldinst: " + root + "/nowhere: No such file or directory\n", {}},
    };
    std::string skipped;
    for (auto &c : cases) {
        fetest::Result r = run({"--keys", "y", "--screenshot", c.name}, 10000, c.setup);
        if (r.status == 126) {
            skipped = c.name + ": root cannot give up its right over file modes here";
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(fs::is_empty(root + "/shut"));
    EXPECT_TRUE(fs::is_symlink(png));
    EXPECT_TRUE(fs::is_empty(hd)) << "the program did not run";
    chmod((root + "/shut").c_str(), 0755);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

} // namespace
