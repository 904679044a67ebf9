// The real keldattr: the attributes it gives, and what it refuses to act
// on. A tree prepared for a drive may hold a link planted to any file of
// the machine, and the tool is run as root: what the link names must come
// out as it went in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/frontend/process.h"

namespace {

// The entry's mode bits, not following a link; -1 when it is not there.
int modeOf(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool isLink(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The DOS attributes stored on the entry, "" when none are.
std::string storedAttributes(const std::string &path) {
    char value[32];
    ssize_t n = lgetxattr(path.c_str(), "user.dos.attrib", value, sizeof value);
    return n > 0 ? std::string(value, size_t(n)) : "";
}

class Keldattr : public testing::Test {
  protected:
    std::string keldattr, dir;
    void SetUp() override {
        keldattr = fetest::keldattrPath();
        if (keldattr.empty()) GTEST_SKIP() << "keldattr is not built";
        dir = fetest::makeTempDir();
        mkdir((dir + "/CD").c_str(), 0755);
        mkdir((dir + "/outside").c_str(), 0755);
    }
    void TearDown() override { fetest::removeTree(dir); }

    fetest::Result keldattrOn(const std::string &letters, const std::vector<std::string> &names) {
        std::vector<std::string> argv = {keldattr, letters};
        for (const std::string &n : names)
            argv.push_back(dir + "/" + n);
        return fetest::run(argv, {}, 5000);
    }
    // Whether this file system keeps user extended attributes.
    bool keepsAttributes() {
        std::string probe = dir + "/probe";
        fetest::writeFile(probe, "");
        bool kept = setxattr(probe.c_str(), "user.dos.attrib", "0x02", 4, 0) == 0;
        unlink(probe.c_str());
        return kept;
    }
};

// A link is refused with one line, whatever the attributes, and what it
// names keeps its mode and gets no attributes; a FIFO or other special
// file is refused without being opened (a FIFO's open would wait for a
// writer). The other files of the same call still get theirs.
TEST_F(Keldattr, RefusesLinksAndSpecialFilesAndLeavesWhatTheyNameAlone) {
    fetest::writeFile(dir + "/outside/PRIVATE", "secret");
    chmod((dir + "/outside/PRIVATE").c_str(), 0600);
    mkdir((dir + "/outside/SECRETS").c_str(), 0700);
    ASSERT_EQ(symlink("../outside/PRIVATE", (dir + "/CD/README.TXT").c_str()), 0);
    ASSERT_EQ(symlink("../outside/SECRETS", (dir + "/CD/KELDINST").c_str()), 0);
    ASSERT_EQ(symlink("../outside/NOWHERE", (dir + "/CD/DANGLING").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/CD/PIPE").c_str(), 0644), 0);
    fetest::writeFile(dir + "/CD/PLAIN.TXT", "plain");
    chmod((dir + "/CD/PLAIN.TXT").c_str(), 0644);
    const struct {
        std::string name, reason;
    } refused[] = {
        {"CD/README.TXT", "a symbolic link (not followed)"},
        {"CD/KELDINST", "a symbolic link (not followed)"},
        {"CD/DANGLING", "a symbolic link (not followed)"},
        {"CD/PIPE", "not a regular file or directory"},
    };
    for (const char *letters : {"-", "a", "r", "rhsa"}) {
        for (auto &c : refused) {
            SCOPED_TRACE(std::string(letters) + " " + c.name);
            fetest::Result r = keldattrOn(letters, {c.name, "CD/PLAIN.TXT"});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "keldattr: " + dir + "/" + c.name + ": " + c.reason + "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(modeOf(dir + "/outside/PRIVATE"), 0600);
            EXPECT_EQ(modeOf(dir + "/outside/SECRETS"), 0700);
            EXPECT_EQ(storedAttributes(dir + "/outside/PRIVATE"), "");
            EXPECT_EQ(storedAttributes(dir + "/outside/SECRETS"), "");
            EXPECT_EQ(modeOf(dir + "/outside/NOWHERE"), -1) << "nothing made where it points";
            EXPECT_TRUE(c.name == "CD/PIPE" || isLink(dir + "/" + c.name));
            // The file named beside it was given its attributes.
            EXPECT_EQ(modeOf(dir + "/CD/PLAIN.TXT"), letters[0] == 'r' ? 0444 : 0644);
        }
    }
}

// Files and directories, as the sample CD and the tests prepare them: the
// letters replace what was there, read-only is the write bits, and a
// directory's mode is never changed.
TEST_F(Keldattr, GivesFilesAndDirectoriesTheirAttributes) {
    if (!keepsAttributes()) GTEST_SKIP() << "the file system keeps no user extended attributes";
    fetest::writeFile(dir + "/CD/FILE", "f");
    chmod((dir + "/CD/FILE").c_str(), 0664);
    mkdir((dir + "/CD/DIR").c_str(), 0750);
    const struct {
        const char *letters, *name;
        int mode;
        const char *stored;
    } steps[] = {
        {"r", "CD/FILE", 0444, ""},        {"h", "CD/FILE", 0644, "0x02"},
        {"rhsa", "CD/FILE", 0444, "0x26"}, {"-", "CD/FILE", 0644, ""},
        {"rh", "CD/DIR", 0750, "0x02"},    {"-", "CD/DIR", 0750, ""},
    };
    for (auto &s : steps) {
        SCOPED_TRACE(std::string(s.letters) + " " + s.name);
        fetest::Result r = keldattrOn(s.letters, {s.name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(modeOf(dir + "/" + s.name), s.mode);
        EXPECT_EQ(storedAttributes(dir + "/" + s.name), s.stored);
    }
}

// --help and --version answer as keldinst's do: the text on standard
// output and status 0, or one line and status 2 when it cannot be
// written; each stands alone, and a command line short of a FILE points
// to --help.
TEST_F(Keldattr, AnswersHelpAndVersionAsKeldinstDoes) {
    const struct {
        std::vector<std::string> args;
        const char *output; // standard output; "" the pipe of the run
        int status;
        std::string out, err; // out: what it starts with
    } cases[] = {
        {{"--help"}, "", 0, "Usage: keldattr ATTRIBUTES|- FILE...\n", ""},
        {{"--version"}, "", 0, "keldattr 1.0\n", ""},
        {{"--help"}, "/dev/full", 2, "", "keldattr: write error: No space left on device\n"},
        {{"--version"}, "/dev/full", 2, "", "keldattr: write error: No space left on device\n"},
        {{"--help", "FILE"}, "", 2, "", "keldattr: --help takes no other argument\n"},
        {{"--version", "--help"}, "", 2, "", "keldattr: --version takes no other argument\n"},
        {{}, "", 2, "", "keldattr: ATTRIBUTES and at least one FILE wanted (try --help)\n"},
        {{"h"}, "", 2, "", "keldattr: ATTRIBUTES and at least one FILE wanted (try --help)\n"},
    };
    for (auto &c : cases) {
        std::vector<std::string> argv = {keldattr};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output = c.output;
        fetest::Result r = fetest::run(argv, {}, 5000, [output] {
            if (output.empty()) return;
            int fd = ::open(output.c_str(), O_WRONLY);
            dup2(fd, 1);
            close(fd);
        });
        std::string what = testing::PrintToString(c.args) + " > " + c.output;
        EXPECT_EQ(r.status, c.status) << what;
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "") << what;
        } else {
            EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << what << ": " << r.out;
        }
        EXPECT_EQ(r.err, c.err) << what;
    }
}

// What it cannot do: a command line without files, an unknown letter
// (status 2, nothing done), and a file it cannot reach (status 1), after
// which the files named after it still get their attributes.
TEST_F(Keldattr, RefusesWhatItCannotDo) {
    if (!keepsAttributes()) GTEST_SKIP() << "the file system keeps no user extended attributes";
    std::string file = dir + "/F.TXT";
    fetest::writeFile(file, "f");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err; // its start
    } cases[] = {
        {{"h"}, 2, "keldattr: ATTRIBUTES and at least one FILE wanted"},
        {{}, 2, "keldattr: ATTRIBUTES and at least one FILE wanted"},
        {{"hx", file}, 2, "keldattr: unknown attribute 'x'"},
        {{"h", dir + "/NONE.TXT", file}, 1, "keldattr: "},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv{keldattr};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        fetest::Result r = fetest::run(argv, {}, 5000);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    EXPECT_EQ(storedAttributes(file), "0x02") << "the file after the one it could not reach";
}

} // namespace
