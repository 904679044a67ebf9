// The real keldinst's command line: errors exit with status 2 and one line
// on standard error before anything reaches the terminal.
#include <gtest/gtest.h>

#include "tests/frontend/process.h"

namespace {

class CommandLine : public testing::Test {
  protected:
    std::string keldinst, dir;
    void SetUp() override {
        keldinst = fetest::keldinstPath();
        if (keldinst.empty()) GTEST_SKIP() << "keldinst is not built";
        dir = fetest::makeTempDir();
    }
    void TearDown() override { fetest::removeTree(dir); }
};

TEST_F(CommandLine, ErrorsExitWithStatus2) {
    fetest::writeFile(dir + "/file", "x");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "keldinst: unknown option '--bogus' (try --help)\n"},
        {{"--adapter=tandy"},
         "keldinst: unknown adapter 'tandy' (mda, cga, ega, vga, ega-mono or vga-mono)\n"},
        {{"--", "--help"}, "keldinst: unexpected argument '--help' (try --help)\n"},
        {{"--drive", "C=" + dir + "/missing"},
         "keldinst: drive C: " + dir + "/missing: No such file or directory\n"},
        {{"--drive", "C=" + dir, "--cdrom", "D=" + dir + "/file"},
         "keldinst: drive D: " + dir + "/file: not a directory or an ISO 9660 image\n"},
        {{"--drive", "C=" + dir + "/file", "--cdrom", "D=" + dir},
         "keldinst: drive C: " + dir + "/file: not a directory\n"},
        // Standard input is /dev/null here.
        {{"--drive", "C=" + dir}, "keldinst: standard input and output must be a terminal\n"},
    };
    for (auto &c : cases) {
        std::vector<std::string> argv = {keldinst};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        fetest::Result r = fetest::run(argv);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << "nothing may reach the terminal";
    }
}

TEST_F(CommandLine, MissingCdRomIsADriveWithoutDisc) {
    // Accepted: the run only stops because there is no terminal.
    fetest::Result r =
        fetest::run({keldinst, "--drive", "C=" + dir, "--cdrom", "D=" + dir + "/nothing"});
    EXPECT_EQ(r.err, "keldinst: standard input and output must be a terminal\n");
}

TEST_F(CommandLine, HelpAndVersion) {
    fetest::Result help = fetest::run({keldinst, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: keldinst", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    fetest::Result version = fetest::run({keldinst, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "keldinst 1.0\n");
}

} // namespace
