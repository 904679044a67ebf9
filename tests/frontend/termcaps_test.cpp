// Terminal capabilities from terminfo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/terminal/termcaps.h"
#include "tests/frontend/process.h"

namespace {

using frontend::TermCaps;

// A delay is cut wherever it stands, at both ends of a string too, and its * and / flags go with
// it. What only resembles one stays byte for byte: a $ without <, no number between the brackets,
// or no closing >.
TEST(TermCaps, PaddingIsStripped) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"\033[7m$<2>", "\033[7m"},
        {"$<5>\033[H\033[J$<50>", "\033[H\033[J"},
        {"\033[%i%p1%d;%p2%dH$<5*/>", "\033[%i%p1%d;%p2%dH"},
        {"cost $5", "cost $5"},     // no delay
        {"$<x>", "$<x>"},           // not a delay either
        {"\033[1m$<", "\033[1m$<"}, // unterminated
    };
    for (auto &c : cases)
        EXPECT_EQ(frontend::stripPadding(c.in), c.out) << c.in;
}

TEST(TermCaps, UnknownTerminalIsAnError) {
    TermCaps caps;
    std::string error;
    EXPECT_FALSE(TermCaps::load("no-such-terminal-kind", &caps, &error));
    EXPECT_EQ(error, "terminal type 'no-such-terminal-kind' is not in the terminfo database");
    EXPECT_FALSE(TermCaps::load("", &caps, &error));
    EXPECT_EQ(error, "TERM is not set");
    EXPECT_FALSE(TermCaps::load(nullptr, &caps, &error));
}

TEST(TermCaps, TerminalThatCannotPlaceTheCursorIsAnError) {
    TermCaps caps;
    std::string error;
    // Only an absent entry skips the test. A load that fails for another reason, or succeeds, goes
    // on to the check of the message.
    if (!TermCaps::load("dumb", &caps, &error) &&
        error.find("not in the terminfo database") != std::string::npos)
        GTEST_SKIP() << "no terminfo entry for dumb";
    EXPECT_EQ(error, "terminal type 'dumb' cannot place the cursor");
}

TEST(TermCaps, LoadsAndExpandsAnEntry) {
    TermCaps caps;
    std::string error;
    if (!TermCaps::load("tmux-256color", &caps, &error)) GTEST_SKIP() << error;
    EXPECT_EQ(caps.colors, 256);
    // Rows and columns count from 0 here and from 1 in the sequence, so row 24, column 79 becomes
    // 25;80.
    EXPECT_EQ(caps.move(0, 0), "\033[1;1H");
    EXPECT_EQ(caps.move(24, 79), "\033[25;80H");
    // Colours 8 to 15 use the bright codes from 90 up: 12 gives 90 + (12 - 8) = 94. Background 4
    // is below 8 and gives 40 + 4 = 44.
    EXPECT_EQ(caps.foreground(12), "\033[94m");
    EXPECT_EQ(caps.background(4), "\033[44m");
    EXPECT_TRUE(caps.hasCursorStyles());
    EXPECT_EQ(caps.cursorStyle(3), "\033[3 q");
    EXPECT_FALSE(caps.acsc.empty());
}

// Line characters are used only where the entry also has the strings that
// switch to them and back; an entry that lists them without is read as
// one with none.
TEST(TermCaps, LineCharactersNeedTheirSwitch) {
    if (!std::filesystem::exists("/usr/bin/tic")) GTEST_SKIP() << "no tic to compile an entry";
    std::string dir = fetest::makeTempDir();
    // Both entries share these capabilities, so the switch strings are their only difference that
    // matters here. The leading tab makes the line continue the entry above it.
    const std::string base = "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J, acsc=qqxx,\n";
    fetest::writeFile(dir + "/entries", "keld-noswitch|lines without the switch,\n" + base +
                                            "keld-switch|lines and the switch,\n" + base +
                                            "\tsmacs=\\E(0, rmacs=\\E(B,\n");
    fetest::Result r = fetest::run({"/usr/bin/tic", "-o", dir, dir + "/entries"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The lookup finds the entries just compiled into dir through this variable, so it must be set
    // before the first load.
    setenv("TERMINFO", dir.c_str(), 1);
    TermCaps caps;
    std::string error;
    ASSERT_TRUE(TermCaps::load("keld-noswitch", &caps, &error)) << error;
    EXPECT_EQ(caps.acsc, "");
    // The same caps is loaded again, so the empty acsc of the first entry must give way to the
    // second's.
    ASSERT_TRUE(TermCaps::load("keld-switch", &caps, &error)) << error;
    EXPECT_EQ(caps.acsc, "qqxx");
    // The environment belongs to the whole process: later tests would otherwise search a directory
    // that is gone.
    unsetenv("TERMINFO");
    fetest::removeTree(dir);
}

} // namespace
