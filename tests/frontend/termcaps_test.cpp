// Terminal capabilities from terminfo.
#include <gtest/gtest.h>

#include "frontend/termcaps.h"

namespace {

using frontend::TermCaps;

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
    EXPECT_EQ(caps.move(0, 0), "\033[1;1H");
    EXPECT_EQ(caps.move(24, 79), "\033[25;80H");
    EXPECT_EQ(caps.foreground(12), "\033[94m");
    EXPECT_EQ(caps.background(4), "\033[44m");
    EXPECT_TRUE(caps.hasCursorStyles());
    EXPECT_EQ(caps.cursorStyle(3), "\033[3 q");
    EXPECT_FALSE(caps.acsc.empty());
}

} // namespace
