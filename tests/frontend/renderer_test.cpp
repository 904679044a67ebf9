// The diff renderer: what bytes reach the terminal for a frame.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "frontend/renderer.h"

namespace {

using frontend::Renderer;
using frontend::TermCaps;

// A virtual text screen the tests paint on.
struct Screen {
    int rows, cols;
    std::vector<uint8_t> cells;
    vpc::ScreenView view{};
    Screen(int r = 25, int c = 80) : rows(r), cols(c), cells(size_t(r * c * 2)) {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
        view.rows = uint16_t(r);
        view.cols = uint16_t(c);
        view.cursorShape = 0x0607;
        view.cursorVisible = false;
    }
    void put(int r, int c, uint8_t ch, uint8_t attr = 0x07) {
        cells[size_t((r * cols + c) * 2)] = ch;
        cells[size_t((r * cols + c) * 2 + 1)] = attr;
    }
    const vpc::ScreenView &v() {
        view.cells = cells.data();
        return view;
    }
};

class RendererTest : public testing::Test {
  protected:
    TermCaps caps = TermCaps::xtermLike();
    Screen screen;
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsEveryCell) {
    Renderer r(caps, true);
    screen.put(0, 0, 'K', 0x1F);
    std::string out = r.render(screen.v(), 25, 80);
    EXPECT_NE(out.find(caps.clear), std::string::npos);
    EXPECT_NE(out.find("\033[97m\033[44mK"), std::string::npos);
    // Every cell is sent: 80x25 spaces but one, in grey on black.
    size_t spaces = 0;
    for (char ch : out)
        spaces += ch == ' ';
    EXPECT_GE(spaces, 25u * 80 - 1);
}

TEST_F(RendererTest, FrameWithoutChangesSendsNothing) {
    Renderer r(caps, true);
    screen.view.cursorVisible = true;
    screen.view.cursorRow = 12;
    screen.view.cursorCol = 40;
    r.render(screen.v(), 25, 80);
    EXPECT_EQ(r.render(screen.v(), 25, 80), "");
    EXPECT_EQ(r.render(screen.v(), 25, 80), "");
}

TEST_F(RendererTest, OneChangedCellSendsOnlyThatCell) {
    Renderer r(caps, true);
    r.render(screen.v(), 25, 80);
    screen.put(4, 9, 'X');
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[5;10HX");
    // A new attribute comes with its colours.
    screen.put(4, 9, 'X', 0x4E);
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[5;10H\033[m\017\033[93m\033[41mX");
}

TEST_F(RendererTest, NeighbouringCellsNeedNoCursorMove) {
    Renderer r(caps, true);
    r.render(screen.v(), 25, 80);
    screen.put(2, 3, 'a');
    screen.put(2, 4, 'b');
    screen.put(2, 5, 0xC4);
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[3;4Hab\xe2\x94\x80");
}

TEST_F(RendererTest, CursorFollowsTheBiosCursor) {
    Renderer r(caps, true);
    r.render(screen.v(), 25, 80); // hidden
    screen.view.cursorVisible = true;
    screen.view.cursorRow = 11;
    screen.view.cursorCol = 41;
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[3 q\033[12;42H" + caps.cnorm);
    // A written cell moves the terminal's cursor; it goes back.
    screen.put(0, 0, 'Z');
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[1;1HZ\033[12;42H");
    // A block cursor.
    screen.view.cursorShape = 0x0007;
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[1 q");
    screen.view.cursorVisible = false;
    EXPECT_EQ(r.render(screen.v(), 25, 80), caps.civis);
}

TEST(CursorStyle, ByShape) {
    EXPECT_EQ(frontend::cursorStyleFor(0x0607), frontend::CURSOR_UNDERLINE); // colour default
    EXPECT_EQ(frontend::cursorStyleFor(0x0B0C), frontend::CURSOR_UNDERLINE); // monochrome default
    EXPECT_EQ(frontend::cursorStyleFor(0x0007), frontend::CURSOR_BLOCK);
    EXPECT_EQ(frontend::cursorStyleFor(0x000D), frontend::CURSOR_BLOCK);
    EXPECT_EQ(frontend::cursorStyleFor(0x0307), frontend::CURSOR_BLOCK);
}

TEST_F(RendererTest, TerminalWithoutCursorStylesGetsNone) {
    caps.Ss.clear();
    Renderer r(caps, true);
    screen.view.cursorVisible = true;
    std::string out = r.render(screen.v(), 25, 80);
    EXPECT_EQ(out.find(" q"), std::string::npos);
}

TEST_F(RendererTest, SmallTerminalShowsTheSizeNeeded) {
    Renderer r(caps, true);
    screen.put(0, 0, 'K');
    std::string out = r.render(screen.v(), 20, 60);
    EXPECT_NE(out.find("80x25"), std::string::npos);
    EXPECT_NE(out.find("60x20"), std::string::npos);
    EXPECT_EQ(out.find('K'), std::string::npos);
    EXPECT_NE(out.find(caps.civis), std::string::npos);
    // The notice stands until the size changes; the screen goes on changing.
    screen.put(0, 1, 'L');
    EXPECT_EQ(r.render(screen.v(), 20, 60), "");
    EXPECT_NE(r.render(screen.v(), 20, 70).find("70x20"), std::string::npos);
    // Large enough again: everything is drawn.
    out = r.render(screen.v(), 25, 80);
    EXPECT_NE(out.find(caps.clear), std::string::npos);
    EXPECT_NE(out.find("KL"), std::string::npos);
}

TEST_F(RendererTest, NoticeFitsANarrowTerminal) {
    Renderer r(caps, true);
    std::string out = r.render(screen.v(), 10, 20);
    // No line of the notice is longer than the terminal is wide.
    std::string text;
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] == '\033') {
            while (i < out.size() && !isalpha(static_cast<unsigned char>(out[i])) && out[i] != 'H')
                i++;
            EXPECT_LE(text.size(), 20u) << text;
            text.clear();
            continue;
        }
        text += out[i];
    }
    EXPECT_LE(text.size(), 20u);
}

TEST_F(RendererTest, InvalidateDrawsEverythingAgain) {
    Renderer r(caps, true);
    screen.put(3, 3, 'Q');
    r.render(screen.v(), 25, 80);
    r.invalidate();
    std::string out = r.render(screen.v(), 25, 80);
    EXPECT_NE(out.find(caps.clear), std::string::npos);
    EXPECT_NE(out.find('Q'), std::string::npos);
}

TEST_F(RendererTest, LargerTerminalKeepsTheScreenTopLeft) {
    Renderer r(caps, true);
    screen.put(24, 79, 'E');
    std::string out = r.render(screen.v(), 50, 132);
    EXPECT_NE(out.find("E"), std::string::npos);
    screen.put(24, 79, 'F');
    EXPECT_EQ(r.render(screen.v(), 50, 132), "\033[25;80HF");
}

// A terminal that scrolls when its last cell is written must not get it.
TEST_F(RendererTest, ScrollingLastCellIsLeftAlone) {
    caps.xenl = false;
    Renderer r(caps, true);
    r.render(screen.v(), 25, 80);
    screen.put(24, 79, 'E');
    screen.put(24, 78, 'D');
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[25;79HD");
}

TEST_F(RendererTest, MonochromeDisplayUsesNoColours) {
    Renderer r(caps, true);
    screen.view.mono = true;
    screen.put(0, 0, 'A', 0x70);
    screen.put(0, 1, 'B', 0x01);
    screen.put(0, 2, 'C', 0x00);
    std::string out = r.render(screen.v(), 25, 80);
    EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[(3|4|9|10)[0-9]m")))
        << "a colour was sent";
    EXPECT_NE(out.find("\033[7mA"), std::string::npos);
    EXPECT_NE(out.find("\033[4mB"), std::string::npos);
    EXPECT_EQ(out.find('C'), std::string::npos); // a blank attribute shows nothing
}

TEST_F(RendererTest, LineDrawingSwitchesTheCharacterSet) {
    Renderer r(caps, false);
    r.render(screen.v(), 25, 80);
    screen.put(1, 1, 0xC9);
    screen.put(1, 2, 0xCD);
    screen.put(1, 3, 'x');
    EXPECT_EQ(r.render(screen.v(), 25, 80), "\033[2;2H\016lq\017x");
}

} // namespace
