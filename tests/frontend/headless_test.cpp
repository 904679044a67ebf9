// keldinst --keys: whole unattended runs of the real program, with standard
// input from /dev/null and no terminal anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontend/unattended/headless_driver.h"
#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"

namespace {

namespace fs = std::filesystem;

// A CD with a small \KELDINST (an empty file, one of every byte value,
// one of several copy chunks) and an empty hard disk.
class Unattended : public fetest::KeldinstRun {
  protected:
    std::set<std::string> names;

    void SetUp() override {
        KeldinstRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(cd + "/KELDINST");
        std::string bytes, big;
        for (int i = 0; i < 256; i++)
            bytes += char(i);
        for (int i = 0; i < 70000; i++)
            big += char((i * 7 + i / 251) & 0xFF);
        put("EMPTY.DAT", "");
        put("BYTES.BIN", bytes);
        put("LEVELS.PAK", big);
        put("KELD.CFG", "sound=on\r\n");
    }

    void put(const std::string &name, const std::string &content) {
        fetest::writeFile(cd + "/KELDINST/" + name, content);
        names.insert(name);
    }
};

TEST_F(Unattended, InstallsTheTreeByteForByte) {
    fetest::Result r = runKeys("y,Enter,Enter,Enter");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "nothing is drawn";
    EXPECT_EQ(r.err, "");
    std::set<std::string> copied;
    for (auto &e : fs::directory_iterator(hd + "/KELD"))
        copied.insert(e.path().filename().string());
    EXPECT_EQ(copied, names);
    for (const std::string &name : names)
        EXPECT_EQ(fetest::readFile(hd + "/KELD/" + name),
                  fetest::readFile(cd + "/KELDINST/" + name))
            << name;
}

// Each key waits for the program to wait for one: the beep of F (the field
// holds one letter) flushes the keyboard, and keys typed ahead of it would
// be lost.
TEST_F(Unattended, KeysComeOneAtATime) {
    fetest::Result r = runKeys("y,E,F,Backspace,D,Enter,Enter,Enter");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fetest::readFile(hd + "/KELD/KELD.CFG"), "sound=on\r\n");
}

// Where the run ends, and what a script learns of it.
TEST_F(Unattended, ExitStatusAndWhereTheKeysRanOut) {
    const struct {
        const char *keys;
        int status;
        std::string err;
    } cases[] = {
        {"n", 255, ""},           // the terms refused
        {"y,Esc,Enter", 255, ""}, // cancelled at the CD-ROM prompt
        {"", 3, "keldinst: the keys ran out; the status line is empty\n"},
        {"y", 3,
         "keldinst: the keys ran out; the status line reads: Press escape (ESC) to cancel\n"},
        {"y,Esc", 3, "keldinst: the keys ran out; the status line reads: Done.\n"},
        // Q is no drive: a beep, and the prompt asks again.
        {"y,Q,Enter", 3,
         "keldinst: the keys ran out; the status line reads: Press escape (ESC) to cancel\n"},
    };
    for (auto &c : cases) {
        fetest::Result r = runKeys(c.keys);
        EXPECT_EQ(r.status, c.status) << c.keys;
        EXPECT_EQ(r.err, c.err) << c.keys;
        EXPECT_EQ(r.out, "") << c.keys;
        EXPECT_FALSE(fs::exists(hd + "/KELD")) << c.keys;
    }
}

// Under a file-size limit smaller than LEVELS.PAK the copy fails as on a
// full disk: the program ends with its failure status, not by SIGXFSZ.
TEST_F(Unattended, FileSizeLimitFailsTheCopy) {
    fetest::Result r = fetest::run(
        {"/bin/sh", "-c", "trap - XFSZ; ulimit -f 20; exec \"$0\" \"$@\"", keldinst, "--keys",
         "y,Enter,Enter,Enter,Enter", "--cdrom", "D=" + cd, "--drive", "C=" + hd});
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LE(fs::file_size(hd + "/KELD/LEVELS.PAK"), 20u * 1024);
}

TEST_F(Unattended, WrongKeyNameIsACommandLineError) {
    fetest::Result r = runKeys("y,Enterr");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("keldinst: --keys: unknown key 'Enterr' (", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_FALSE(fs::exists(hd + "/KELD"));
}

// --when's search: within one row, up to its last column, never across
// the end of a row.
TEST(ScreenShows, FindsTextWithinARow) {
    const char *rows[] = {"ab  Done", "ne.xy   "};
    std::vector<uint8_t> cells;
    for (const char *r : rows)
        for (const char *c = r; *c; c++)
            cells.insert(cells.end(), {uint8_t(*c), 0x07});
    vpc::ScreenView view{cells.data(), 2, 8, 0, 0, 0x0607, true, false};
    const struct {
        const char *text;
        bool shown;
    } cases[] = {
        {"ab", true},    {"Done", true},     {"b  D", true},
        {"xy   ", true}, {"ne.xy   ", true}, {"Donene", false},
        {"Dona", false}, {"", false},        {"ab  Done!", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(frontend::screenShows(view, c.text), c.shown) << c.text;
}

} // namespace
