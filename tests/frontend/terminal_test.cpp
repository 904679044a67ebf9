// keldinst in a real terminal emulator: tmux on a private socket, 80x25,
// keys sent as a user types them, the screen read back with its colours.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "frontend/options.h"
#include "platform/dosfs/attributes.h"
#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/support/iso_builder.h"

namespace {

namespace fs = std::filesystem;
using fetest::Tmux;

const char TERMS_PROMPT[] = "Press Y if you agree to these terms";

// The sample's normal files: the ones an installation copies.
const char *const SAMPLE_FILES[] = {"ASHFALL.DAT", "FONT.BIN",  "KELD.CFG",
                                    "LEVELS.PAK",  "MUSIC.DAT", "README.TXT"};

// A key to send and the text it brings on the screen.
struct Step {
    const char *key;
    const char *text;
};

// A CD with \KELDINST holding the sample's files, a subdirectory and a
// hidden file; a hard disk; and the script that runs keldinst on them in
// the pane and notes its exit status and the terminal's modes.
class TerminalTest : public fetest::KeldinstRun {
  protected:
    bool hiddenMarked = false;

    void SetUp() override {
        KeldinstRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
        copySampleCd();
        std::string error;
        hiddenMarked = vpc::setHostAttributes(cd + "/KELDINST/DISC.ID", 0x02, &error);
    }

    std::string script(const std::string &args, const std::string &prefix = "") {
        return "ulimit -c 0\n"
               "printf 'before\\n'\n"
               "stty -g > \"$D/stty.before\"\n" +
               prefix + "sh -c 'echo $$ > \"$D/pid\"; exec \"$0\" \"$@\"' " + keldinst + " " +
               args +
               "\n"
               "echo $? > \"$D/status\"\n"
               "stty -g > \"$D/stty.after\"\n"
               "printf 'after\\n'\n"
               "exec sleep 120\n";
    }
    // The drive options as words of the script.
    std::string driveLine(const std::string &cdLetter = "D") { return driveLine(cdLetter, cd); }
    std::string driveLine(const std::string &cdLetter, const std::string &disc) {
        return "--cdrom " + cdLetter + "=" + disc + " --drive C=" + hd;
    }
    // Sends each step's key in turn and waits for its text.
    static testing::AssertionResult press(Tmux &t, std::initializer_list<Step> steps) {
        for (const Step &step : steps) {
            t.sendKeys({step.key});
            if (!t.waitForText(step.text))
                return testing::AssertionFailure()
                       << "after " << step.key << ", no \"" << step.text << "\"\n"
                       << t.capture();
        }
        return testing::AssertionSuccess();
    }
    // Agrees to the terms: the source drive prompt shows.
    static testing::AssertionResult toSourcePrompt(Tmux &t) {
        if (!t.waitForText(TERMS_PROMPT)) return testing::AssertionFailure() << t.capture();
        return press(t, {{"y", "Source Drive"}});
    }
    // Agrees to the terms and takes the CD-ROM drive offered: the target
    // prompt shows.
    static testing::AssertionResult toTargetPrompt(Tmux &t) {
        testing::AssertionResult atSource = toSourcePrompt(t);
        if (!atSource) return atSource;
        return press(t, {{"Enter", "Target Drive"}});
    }
    // Esc at a drive prompt: "Installation Cancelled.", left with Enter.
    static void cancel(Tmux &t) {
        ASSERT_TRUE(press(t, {{"Escape", "Installation Cancelled."}}));
        t.sendKeys({"Enter"});
        EXPECT_EQ(status(t), 255);
    }
    // Each of the sample's normal files is on the hard disk, byte for byte.
    void expectSampleFilesInstalled() {
        for (const char *name : SAMPLE_FILES)
            EXPECT_EQ(fetest::readFile(hd + "/KELD/" + name),
                      fetest::readFile(cd + "/KELDINST/" + name))
                << name;
    }
    static int status(Tmux &t) {
        EXPECT_TRUE(t.waitForFile("status")) << t.capture();
        return std::atoi(fetest::readFile(t.dir() + "/status").c_str());
    }
    static pid_t pid(Tmux &t) {
        EXPECT_TRUE(t.waitForFile("pid"));
        return pid_t(std::atoi(fetest::readFile(t.dir() + "/pid").c_str()));
    }
    // keldinst with nothing at later as its CD: "Drive not ready", until
    // disc (a folder or an image) is moved there and Retry installs from it.
    void installOnceTheDiscIsIn(const std::string &disc, const std::string &later) {
        Tmux t(script(driveLine("D", later)));
        ASSERT_TRUE(toTargetPrompt(t));
        ASSERT_TRUE(press(t, {{"Enter", "Drive not ready"}}));
        fs::rename(disc, later);
        ASSERT_TRUE(press(t, {{"r", "Installation Successful."}}));
        t.sendKeys({"Enter"});
        EXPECT_EQ(status(t), 0);
        EXPECT_EQ(fetest::readFile(hd + "/KELD/KELD.CFG"),
                  fetest::readFile(fetest::sourceDir() + "/samples/cd/KELDINST/KELD.CFG"));
    }
    // The terminal is as it was before keldinst ran: modes, main screen,
    // visible cursor, and the shell's output still there.
    static void expectRestored(Tmux &t) {
        ASSERT_TRUE(t.waitForText("after")) << t.capture();
        EXPECT_EQ(fetest::readFile(t.dir() + "/stty.after"),
                  fetest::readFile(t.dir() + "/stty.before"));
        EXPECT_EQ(t.display("#{alternate_on}"), "0");
        EXPECT_EQ(t.display("#{cursor_flag}"), "1");
        std::string screen = t.capture();
        EXPECT_EQ(screen.find("before"), 0u) << screen;
        EXPECT_EQ(screen.find("Kelderan"), std::string::npos) << screen;
        // Colours are back to the terminal's defaults.
        auto rows = fetest::parseCapture(t.capture(true));
        for (auto &row : rows)
            for (auto &cell : row)
                if (cell.text != " ") {
                    EXPECT_EQ(cell.fg, -1) << cell.text;
                    EXPECT_EQ(cell.bg, -1) << cell.text;
                }
    }
};

TEST_F(TerminalTest, TermsScreenWithItsColours) {
    Tmux t(script(driveLine()));
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
    std::string text = t.capture();
    EXPECT_EQ(text.find("╔═══"), 0u) << text;
    EXPECT_NE(text.find("║ Kelderan - Ashfall"), std::string::npos) << text;
    EXPECT_EQ(t.display("#{alternate_on}"), "1");
    EXPECT_EQ(t.display("#{cursor_flag}"), "0"); // the terms screen hides the cursor

    auto rows = fetest::parseCapture(t.capture(true));
    ASSERT_GE(rows.size(), 25u);
    ASSERT_GE(rows[0].size(), 80u);
    // The frame: bright white on red.
    EXPECT_EQ(rows[0][0].text, "╔");
    EXPECT_EQ(rows[0][0].fg, 15);
    EXPECT_EQ(rows[0][0].bg, 1);
    // The WARNING band: yellow on red; the Y of the prompt blinks.
    EXPECT_EQ(rows[3][2].text, "*");
    EXPECT_EQ(rows[3][2].fg, 11);
    EXPECT_EQ(rows[3][2].bg, 1);
    EXPECT_FALSE(rows[3][2].blink);
    EXPECT_EQ(rows[21][15].text, "Y");
    EXPECT_EQ(rows[21][15].fg, 11);
    EXPECT_TRUE(rows[21][15].blink);

    t.sendKeys({"n"});
    EXPECT_EQ(status(t), 255);
    expectRestored(t);
}

// A Y typed before keldinst started is dropped with the other keys typed
// ahead of the terms screen: the screen waits, and F1 then refuses (at the
// drive prompt that a Y taken would lead to, F1 does nothing).
TEST_F(TerminalTest, KeyTypedBeforeTheStartDoesNotAnswerTheTerms) {
    Tmux t(script(driveLine(), "while [ ! -e \"$D/go\" ]; do sleep 0.02; done\n"));
    ASSERT_TRUE(t.waitForText("before")) << t.capture();
    t.sendKeys({"y"});
    // Echoed by the terminal in its line mode: the key waits in its input.
    ASSERT_TRUE(t.waitFor([](const std::string &s) { return s.find("\ny") != std::string::npos; }))
        << t.capture();
    fetest::writeFile(t.dir() + "/go", "1");
    ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
    t.sendKeys({"F1"});
    EXPECT_EQ(status(t), 255) << t.capture();
    expectRestored(t);
}

TEST_F(TerminalTest, MonochromeAdapterShowsNoColours) {
    Tmux t(script("--adapter mda " + driveLine()));
    ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
    auto rows = fetest::parseCapture(t.capture(true));
    ASSERT_GE(rows.size(), 25u);
    for (auto &row : rows)
        for (auto &cell : row) {
            EXPECT_EQ(cell.fg, -1);
            EXPECT_EQ(cell.bg, -1);
        }
    EXPECT_TRUE(rows[0][0].bold); // 4Fh: intense
    t.sendKeys({"n"});
    EXPECT_EQ(status(t), 255);
}

// --time in the terminal as well: the desktop's clock starts at it.
TEST_F(TerminalTest, TheClockStartsAtTheTimeGiven) {
    Tmux t(script("--time 21:30 " + driveLine()));
    ASSERT_TRUE(toSourcePrompt(t));
    EXPECT_TRUE(t.waitForText(" 9:30pm")) << t.capture();
    cancel(t);
}

TEST_F(TerminalTest, WholeInstallationByKeys) {
    Tmux t(script(driveLine("E")));
    ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
    ASSERT_TRUE(press(t, {{"y", "Enter the letter for your CD-ROM Drive"}}));
    // The cursor stands in the edit field.
    std::string screen = t.capture();
    size_t field = screen.find("[D");
    ASSERT_NE(field, std::string::npos);
    size_t lineStart = screen.rfind('\n', field) + 1;
    int row = int(std::count(screen.begin(), screen.begin() + long(lineStart), '\n'));
    EXPECT_EQ(t.display("#{cursor_flag} #{cursor_y}"), "1 " + std::to_string(row));
    ASSERT_TRUE(press(t, {{"E", "[E"},
                          {"Enter", "Enter the letter for your Hard Drive"},
                          {"Enter", "Installation Successful."}}));
    t.sendKeys({"Enter"});
    EXPECT_EQ(status(t), 0);
    expectRestored(t);

    // Every normal file, byte for byte; not the subdirectory, not the
    // hidden file.
    expectSampleFilesInstalled();
    EXPECT_FALSE(fs::exists(hd + "/KELD/SAVES"));
    if (hiddenMarked) {
        EXPECT_FALSE(fs::exists(hd + "/KELD/DISC.ID"));
    }
}

// The same CD as an image file: the hidden file hidden on the image, a
// long Joliet name beside the 8.3 ones.
class ImageTerminalTest : public TerminalTest {
  protected:
    std::string image;
    void SetUp() override {
        TerminalTest::SetUp();
        if (IsSkipped()) return;
        fetest::writeFile(cd + "/KELDINST/Read Me First.txt", "long name\r\n");
        image = root + "/KELDCD.ISO";
        iso_test::ImageOptions o;
        o.joliet = true;
        o.rockRidge = true;
        o.hidden = {"DISC.ID"};
        std::string error;
        ASSERT_TRUE(iso_test::buildImage(cd, image, o, &error)) << error;
    }
};

TEST_F(ImageTerminalTest, WholeInstallationFromAnImage) {
    Tmux t(script(driveLine("D", image)));
    ASSERT_TRUE(toTargetPrompt(t));
    ASSERT_TRUE(press(t, {{"Enter", "Installation Successful."}}));
    t.sendKeys({"Enter"});
    EXPECT_EQ(status(t), 0);
    expectRestored(t);
    // Every normal file byte for byte, under its primary name; not the
    // subdirectory, not the hidden file.
    std::vector<std::string> installed;
    for (const auto &e : fs::directory_iterator(hd + "/KELD"))
        installed.push_back(e.path().filename().string());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed,
              (std::vector<std::string>{"ASHFALL.DAT", "FONT.BIN", "KELD.CFG", "LEVELS.PAK",
                                        "MUSIC.DAT", "README.TXT", "READ_ME_.TXT"}));
    expectSampleFilesInstalled();
    EXPECT_EQ(fetest::readFile(hd + "/KELD/READ_ME_.TXT"),
              fetest::readFile(cd + "/KELDINST/Read Me First.txt"));
}

// No image at the path yet: "Drive not ready"; the image put there, Retry
// installs from it.
TEST_F(ImageTerminalTest, NoImageThenRetry) {
    installOnceTheDiscIsIn(image, root + "/later.iso");
}

// An image cut short inside the files' data: the copy meets a read fault,
// Retry meets it again, Abort fails the copy and the installation.
TEST_F(ImageTerminalTest, DamagedImageIsAReadFault) {
    std::string bytes = fetest::readFile(image);
    std::string first = fetest::readFile(cd + "/KELDINST/ASHFALL.DAT").substr(0, 64);
    size_t at = bytes.find(first);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(truncate(image.c_str(), off_t(at + 10)), 0);
    Tmux t(script(driveLine("D", image)));
    ASSERT_TRUE(toTargetPrompt(t));
    ASSERT_TRUE(press(t, {{"Enter", "Read fault"},
                          {"r", "Read fault"},
                          {"a", "Error copying file!"},
                          {"Enter", "Installation Failed."}}));
    t.sendKeys({"Enter"});
    EXPECT_EQ(status(t), 255);
    expectRestored(t);
}

TEST_F(TerminalTest, EscAtThePromptCancels) {
    Tmux t(script(driveLine()));
    ASSERT_TRUE(toSourcePrompt(t));
    cancel(t);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(fs::exists(hd + "/KELD"));
    expectRestored(t);
}

// F1 in the line editor beeps: one bell for the one tone. The beep
// throws away what is typed meanwhile, so the test types until a key counts.
TEST_F(TerminalTest, BeepRingsTheBellOnce) {
    Tmux t(script(driveLine()));
    ASSERT_TRUE(toSourcePrompt(t));
    EXPECT_EQ(t.bells(), 0);
    t.sendKeys({"F1"});
    ASSERT_TRUE(t.waitFor([&](const std::string &) { return t.bells() >= 1; })) << t.capture();
    bool typed = false;
    for (int i = 0; i < 20 && !typed; i++) {
        t.sendKeys({"X"});
        typed = t.waitForText("[X", 200);
    }
    ASSERT_TRUE(typed) << t.capture();
    EXPECT_EQ(t.bells(), 1);
    cancel(t);
}

// Ctrl-C and Ctrl-\ are keys of the program, not signals: the terms screen
// reads them as "not Y".
TEST_F(TerminalTest, CtrlKeysReachTheProgram) {
    for (const char *key : {"C-c", "C-\\"}) {
        Tmux t(script(driveLine()));
        ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
        t.sendKeys({key});
        EXPECT_EQ(status(t), 255) << key;
        expectRestored(t);
    }
}

TEST_F(TerminalTest, SignalsFromOutsideRestoreTheTerminal) {
    // SIGSEGV and SIGABRT stand for a crash: the terminal comes back first.
    // The rest end the program by default, the real-time ones included.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGPIPE, SIGIO, SIGPWR,
                    SIGSTKFLT, SIGUSR1, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX}) {
        Tmux t(script(driveLine()));
        ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
        ASSERT_EQ(kill(pid(t), sig), 0);
        EXPECT_EQ(status(t), 128 + sig) << "signal " << sig;
        expectRestored(t);
    }
}

// Stopped from outside under a shell with job control: the shell's screen
// is back while keldinst is stopped; "fg" continues it in raw mode with the
// whole screen drawn again.
TEST_F(TerminalTest, StopAndContinue) {
    std::string launch =
        "sh -c 'echo $$ > \"$D/pid\"; exec \"$0\" \"$@\"' " + keldinst + " " + driveLine() + "\n";
    Tmux t("set -m\n"
           "printf 'before\\n'\n"
           "stty -g > \"$D/stty.before\"\n" +
           launch +
           "echo $? > \"$D/stopped\"\n"
           "stty -g > \"$D/stty.stopped\"\n"
           "while [ ! -e \"$D/go\" ]; do sleep 0.02; done\n"
           "fg\n"
           "echo $? > \"$D/status\"\n"
           "exec sleep 120\n");
    ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
    ASSERT_EQ(kill(pid(t), SIGTSTP), 0);
    ASSERT_TRUE(t.waitForFile("stopped")) << t.capture();
    // The shell saves the settings just after the status: wait for them too.
    ASSERT_TRUE(t.waitForFile("stty.stopped")) << t.capture();
    EXPECT_EQ(fetest::readFile(t.dir() + "/stopped"), std::to_string(128 + SIGTSTP) + "\n");
    EXPECT_EQ(fetest::readFile(t.dir() + "/stty.stopped"),
              fetest::readFile(t.dir() + "/stty.before"));
    EXPECT_EQ(t.display("#{alternate_on}"), "0");
    EXPECT_EQ(t.capture().find("before"), 0u);

    fetest::writeFile(t.dir() + "/go", "1");
    ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
    EXPECT_EQ(t.display("#{alternate_on}"), "1");
    EXPECT_EQ(t.capture().find("╔═══"), 0u) << t.capture();
    // Raw again: one key without Enter goes on.
    ASSERT_TRUE(press(t, {{"y", "Source Drive"}}));
    cancel(t);
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeUntilItGrows) {
    Tmux t(script(driveLine()), 60, 20);
    ASSERT_TRUE(t.waitForText("80x25")) << t.capture();
    EXPECT_NE(t.capture().find("60x20"), std::string::npos);
    t.resize(80, 25);
    ASSERT_TRUE(t.waitForText(TERMS_PROMPT)) << t.capture();
    t.sendKeys({"n"});
    EXPECT_EQ(status(t), 255);
}

// Without UTF-8 the frame is drawn with the terminal's line drawing and
// everything else in ASCII.
TEST_F(TerminalTest, NonUtf8LocaleDrawsLinesWithoutMojibake) {
    Tmux t(script(driveLine()), 80, 25, {"LC_ALL=C", "LANG=C"});
    ASSERT_TRUE(toSourcePrompt(t));
    // Nothing but ASCII reaches the terminal; the lines come from its
    // alternate character set (between SO and SI).
    std::string raw = t.capture(true);
    for (unsigned char c : raw)
        ASSERT_LT(c, 0x80) << raw;
    auto rows = fetest::parseCapture(raw);
    // The dialog's frame: a corner, then a line, in line drawing.
    ASSERT_GE(rows.size(), 11u);
    ASSERT_GE(rows[10].size(), 35u);
    EXPECT_EQ(rows[10][16].text, "┌") << raw; // 'l' in line drawing
    EXPECT_EQ(rows[10][17].text, "─") << raw; // 'q'
    ASSERT_EQ(rows[10][34].text.size(), 1u) << raw;
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(rows[10][34].text[0])))
        << raw; // the title is text
    EXPECT_NE(t.capture().find("Enter the letter for your CD-ROM Drive"), std::string::npos);
    cancel(t);
}

// A command line keldinst cannot use, or no terminal on standard output:
// one line on standard error, status 2, the terminal as it was.
TEST_F(TerminalTest, WrongCommandLineLeavesTheTerminalAlone) {
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"--drive C=" + root + "/missing",
         "keldinst: drive C: " + root + "/missing: No such file or directory"},
        {"--rows 43 --adapter mda", "keldinst: 43 rows need an EGA or VGA adapter"},
        {driveLine() + " > \"$D/out\"", "keldinst: standard input and output must be a terminal"},
    };
    for (auto &c : cases) {
        Tmux t(script(c.args));
        EXPECT_EQ(status(t), 2) << c.args;
        expectRestored(t);
        std::string screen = t.capture(false, true);
        EXPECT_EQ(screen.rfind("before\n" + c.message + "\n", 0), 0u) << screen;
    }
}

// No disc in the CD-ROM drive: "Drive not ready"; Retry after the disc is
// in goes on with the installation.
TEST_F(TerminalTest, DriveWithoutDiscThenRetry) {
    installOnceTheDiscIsIn(cd, root + "/later");
}

// Without drive options on a machine with no CD-ROM drive: one line and
// status 2, before the full screen starts (nothing is installed, so the
// next run is not refused).
TEST_F(TerminalTest, WithoutDriveOptionsAndNoCdRomOneLine) {
    if (!frontend::cdMountPoints("/proc/self/mounts").empty())
        GTEST_SKIP() << "this machine has a CD or DVD file system mounted";
    Tmux t(script("", "cd \"" + hd + "\"\n"));
    EXPECT_EQ(status(t), 2);
    ASSERT_TRUE(t.waitForText("after")) << t.capture();
    EXPECT_NE(t.capture().find(
                  "keldinst: no CD-ROM drive found; name one with --cdrom D=DIR|IMAGE|DEVICE"),
              std::string::npos)
        << t.capture();
    EXPECT_TRUE(fs::is_empty(hd)) << "an installation started";
}

// The hard disk's directory is moved aside and a link to another
// directory, which has a KELD of its own, takes its name while keldinst
// runs: the installation still goes to the disk it started with.
TEST_F(TerminalTest, HardDiskSwappedForALinkStaysTheDisk) {
    std::string other = root + "/other";
    fs::create_directories(other + "/KELD");
    fetest::writeFile(other + "/KELD/KELD.CFG", "PRECIOUS");
    Tmux t(script(driveLine()));
    ASSERT_TRUE(toTargetPrompt(t));
    fs::rename(hd, root + "/hd.old");
    fs::create_directory_symlink("other", hd);
    ASSERT_TRUE(press(t, {{"Enter", "Installation Successful."}}));
    t.sendKeys({"Enter"});
    EXPECT_EQ(status(t), 0);
    EXPECT_EQ(fetest::readFile(other + "/KELD/KELD.CFG"), "PRECIOUS");
    EXPECT_EQ(fetest::readFile(root + "/hd.old/KELD/KELD.CFG"),
              fetest::readFile(cd + "/KELDINST/KELD.CFG"));
}

// Under a file-size limit smaller than the largest file, with SIGXFSZ
// ignored as the shell left it: the copy fails in its box, and the
// program ends as after a full disk.
TEST_F(TerminalTest, FileSizeLimitFailsTheCopyInItsBox) {
    Tmux t(script(driveLine(), "trap '' XFSZ\nulimit -f 20\n"));
    ASSERT_TRUE(toTargetPrompt(t));
    ASSERT_TRUE(press(t, {{"Enter", "Error copying file!"}, {"Enter", "Installation Failed."}}));
    t.sendKeys({"Enter"});
    EXPECT_EQ(status(t), 255);
    expectRestored(t);
    std::string copy = hd + "/KELD/ASHFALL.DAT";
    if (fs::exists(copy)) {
        EXPECT_LE(fs::file_size(copy), 20u * 512);
    }
}

} // namespace
