// The real keldinst's command line: errors exit with status 2 and one line
// on standard error before anything reaches the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "frontend/options.h"
#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/support/iso_builder.h"

namespace {

namespace fs = std::filesystem;

// The cases name the empty hard disk hd as either drive, or a file in it.
class CommandLine : public fetest::KeldinstRun {
  protected:
    std::string reachable;
    void TearDown() override {
        KeldinstRun::TearDown();
        fetest::removeTree(reachable);
    }
};

TEST_F(CommandLine, ErrorsExitWithStatus2) {
    fetest::writeFile(hd + "/file", "x");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "keldinst: unknown option '--bogus' (try --help)\n"},
        {{"--adapter=tandy"},
         "keldinst: unknown adapter 'tandy' (mda, cga, ega, vga, ega-mono or vga-mono)\n"},
        {{"--", "--help"}, "keldinst: unexpected argument '--help' (try --help)\n"},
        {{"--drive", "C=" + hd + "/missing"},
         "keldinst: drive C: " + hd + "/missing: No such file or directory\n"},
        {{"--drive", "C=" + hd, "--cdrom", "D=" + hd + "/file"},
         "keldinst: drive D: " + hd + "/file: not a directory or an ISO 9660 image\n"},
        {{"--drive", "C=" + hd + "/file", "--cdrom", "D=" + hd},
         "keldinst: drive C: " + hd + "/file: not a directory\n"},
        // Standard input is /dev/null here.
        {{"--drive", "C=" + hd}, "keldinst: standard input and output must be a terminal\n"},
    };
    for (auto &c : cases) {
        fetest::Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << "nothing may reach the terminal";
    }
}

// Without drive options on a machine with no CD-ROM drive, one line and
// status 2 before anything reaches the terminal: no installation starts
// that could only fail (and leave an empty \KELD behind).
TEST_F(CommandLine, NoCdRomDriveAtAll) {
    if (!frontend::cdMountPoints("/proc/self/mounts").empty())
        GTEST_SKIP() << "this machine has a CD or DVD file system mounted";
    fetest::Result r =
        run({"--keys", "y,Enter,Enter,Enter"}, 10000, [d = hd] { (void)!chdir(d.c_str()); });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "keldinst: no CD-ROM drive found; name one with --cdrom D=DIR|IMAGE|DEVICE\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(hd)) << "nothing installed";
}

// A missing path and an empty image are drives with no disc, as they are
// at run time: accepted, the run only stops because there is no terminal.
TEST_F(CommandLine, MissingCdRomOrEmptyImageIsADriveWithoutDisc) {
    fetest::writeFile(hd + "/empty.iso", "");
    for (const char *name : {"/nothing", "/empty.iso"}) {
        fetest::Result r = run({"--drive", "C=" + hd, "--cdrom", std::string("D=") + hd + name});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err, "keldinst: standard input and output must be a terminal\n") << name;
    }
}

// An image that cannot be read is refused at start with the host's reason,
// as an unreadable directory is; so is one that the descriptor limit keeps
// from being opened, rather than being called no image. The image is the
// first drive mapped: its own descriptor is the last one the limit allows,
// and the image library's second open of it fails.
TEST_F(CommandLine, ImagesThatCannotBeOpened) {
    // The image must be reachable by the user who cannot read it: in a
    // directory of its own under /tmp, with a copy of keldinst there.
    std::string open = reachable = fetest::makeTempDir("/tmp");
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    std::string image = open + "/sample.iso", program = open + "/keldinst";
    std::string error;
    ASSERT_TRUE(iso_test::buildImage(fetest::sourceDir() + "/samples/cd", image, {}, &error))
        << error;
    fs::copy_file(keldinst, program);
    fs::create_directories(open + "/hd");
    ASSERT_EQ(chmod((open + "/hd").c_str(), 0777), 0);
    std::string unreadable = open + "/unreadable.iso";
    fs::copy_file(image, unreadable);
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    const struct {
        const char *what;
        std::string image;
        bool sanitizersCope; // the sanitizers' own checks need free descriptors
        fetest::ChildSetup setup;
        std::string err;
    } cases[] = {
        {"unreadable", unreadable, true,
         [] {
             // Root reads any file: the test runs as nobody then.
             if (geteuid() != 0) return;
             if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
         },
         "keldinst: drive D: " + unreadable + ": Permission denied\n"},
        {"descriptor limit", image, !UNDER_SANITIZERS,
         [] {
             for (int fd = 3; fd < 1024; fd++)
                 close(fd);
             struct rlimit rl = {4, 4};
             setrlimit(RLIMIT_NOFILE, &rl);
         },
         "keldinst: drive D: " + image + ": Too many open files\n"},
    };
    std::string skipped;
    for (auto &c : cases) {
        if (!c.sanitizersCope) {
            skipped += c.what;
            continue;
        }
        fetest::Result r = fetest::run(
            {program, "--keys", "y", "--cdrom", "D=" + c.image, "--drive", "C=" + open + "/hd"}, {},
            10000, c.setup);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_TRUE(fs::is_empty(open + "/hd")) << c.what << ": the installer ran";
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped << ": the sanitizers' checks of memory open pipes, which a limit "
                     << "of four descriptors leaves none for (false reports)";
}

TEST_F(CommandLine, HelpAndVersion) {
    fetest::Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: keldinst", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    fetest::Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "keldinst 1.0\n");
}

// A text that cannot be written is a failure, said in one line, with the
// status of trouble (2), as the core utilities do: a full disk, a closed
// output.
TEST_F(CommandLine, HelpAndVersionThatCannotBeWritten) {
    const struct {
        const char *output;
        std::string err;
    } outputs[] = {
        {"/dev/full", "keldinst: write error: No space left on device\n"},
        {"", "keldinst: write error: Bad file descriptor\n"},
    };
    for (const char *option : {"--help", "--version"})
        for (auto &o : outputs) {
            std::string output = o.output;
            fetest::Result r = run({option}, 10000, [output] {
                if (output.empty()) {
                    close(1);
                } else {
                    int fd = ::open(output.c_str(), O_WRONLY);
                    dup2(fd, 1);
                    close(fd);
                }
            });
            EXPECT_EQ(r.status, 2) << option << " " << o.output;
            EXPECT_EQ(r.err, o.err) << option << " " << o.output;
        }
}

} // namespace
