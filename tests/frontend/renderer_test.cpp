// The diff renderer: what a terminal shows after a frame's bytes (through
// libvterm), and for the diffing how few bytes a change takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/terminal/renderer.h"
#include "tests/frontend/vterm_screen.h"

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

using fetest::VtScreen;

// Grey on black, the PC's 07h, and the colours of a few more attributes.
const std::vector<std::pair<char, std::string>> colours = {
    {'g', "7/0"}, {'B', "15/4"}, {'y', "11/1"}, {'d', "-1/-1"}};

class RendererTest : public testing::Test {
  protected:
    TermCaps caps = TermCaps::xtermLike();
    Screen screen;
    VtScreen term{25, 80};
    // Renders the screen and feeds the bytes to the terminal; the bytes.
    std::string show(Renderer &r, int rows = 25, int cols = 80) {
        std::string out = r.render(screen.v(), rows, cols);
        term.feed(out);
        return out;
    }
    static std::string row(const std::string &text, int width = 80) {
        return text + std::string(size_t(width) - text.size(), ' ');
    }
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsEveryCell) {
    term.feed("left over from the shell\r\n\033[41mred");
    Renderer r(caps, true);
    screen.put(0, 0, 'K', 0x1F);
    show(r);
    EXPECT_EQ(term.text(0, 0, 2, 80), (std::vector<std::string>{row("K"), row("")}));
    EXPECT_EQ(term.colours(0, 0, 2, 4, colours), (std::vector<std::string>{"Bggg", "gggg"}));
    // Every cell is drawn: grey on black to the last.
    EXPECT_EQ(term.colours(0, 0, 25, 80, colours)[24], std::string(80, 'g'));
    EXPECT_EQ(term.text(1, 0, 24, 80), std::vector<std::string>(24, row("")));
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

// A changed cell costs its cursor move and itself; a new attribute adds
// its colours.
TEST_F(RendererTest, OneChangedCellSendsOnlyThatCell) {
    Renderer r(caps, true);
    show(r);
    screen.put(4, 9, 'X');
    EXPECT_EQ(show(r).size(), std::string("\033[5;10HX").size());
    EXPECT_EQ(term.text(4, 8, 1, 3)[0], " X ");
    screen.put(4, 9, 'X', 0x4E);
    std::string out = show(r);
    EXPECT_EQ(term.text(4, 8, 1, 3)[0], " X ");
    EXPECT_EQ(term.colours(4, 8, 1, 3, colours)[0], "gyg");
    EXPECT_LE(out.size(), 24u) << "the move, a reset and two colours";
}

TEST_F(RendererTest, NeighbouringCellsNeedNoCursorMove) {
    Renderer r(caps, true);
    show(r);
    screen.put(2, 3, 'a');
    screen.put(2, 4, 'b');
    screen.put(2, 5, 0xC4);
    EXPECT_EQ(show(r), "\033[3;4Hab\xe2\x94\x80");
    EXPECT_EQ(term.text(2, 2, 1, 5)[0], " ab─ ");
}

TEST_F(RendererTest, CursorFollowsTheBiosCursor) {
    Renderer r(caps, true);
    show(r); // hidden
    EXPECT_FALSE(term.cursorVisible());
    screen.view.cursorVisible = true;
    screen.view.cursorRow = 11;
    screen.view.cursorCol = 41;
    show(r);
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_EQ(term.cursorRow(), 11);
    EXPECT_EQ(term.cursorCol(), 41);
    EXPECT_EQ(term.cursorShape(), 2) << "an underline, as the PC's 0607h";
    // A written cell moves the terminal's cursor; it goes back.
    screen.put(0, 0, 'Z');
    show(r);
    EXPECT_EQ(term.text(0, 0, 1, 1)[0], "Z");
    EXPECT_EQ(term.cursorRow(), 11);
    EXPECT_EQ(term.cursorCol(), 41);
    // A block cursor.
    screen.view.cursorShape = 0x0007;
    show(r);
    EXPECT_EQ(term.cursorShape(), 1);
    screen.view.cursorVisible = false;
    show(r);
    EXPECT_FALSE(term.cursorVisible());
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

// The rows of a terminal joined, for finding a text in them.
std::string allText(const VtScreen &t) {
    std::string s;
    for (const std::string &row : t.text(0, 0, t.rows(), t.cols()))
        s += row + "\n";
    return s;
}

TEST_F(RendererTest, SmallTerminalShowsTheSizeNeeded) {
    Renderer r(caps, true);
    screen.put(0, 0, 'K');
    VtScreen small(20, 60);
    small.feed(r.render(screen.v(), 20, 60));
    std::string shown = allText(small);
    EXPECT_NE(shown.find("80x25"), std::string::npos) << shown;
    EXPECT_NE(shown.find("60x20"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('K'), std::string::npos) << shown;
    EXPECT_FALSE(small.cursorVisible());
    // The notice stands until the size changes; the screen goes on changing.
    screen.put(0, 1, 'L');
    EXPECT_EQ(r.render(screen.v(), 20, 60), "");
    VtScreen wider(20, 70);
    wider.feed(r.render(screen.v(), 20, 70));
    EXPECT_NE(allText(wider).find("70x20"), std::string::npos) << allText(wider);
    // Large enough again: everything is drawn, the notice gone.
    term.feed("the notice was here");
    show(r);
    EXPECT_EQ(term.text(0, 0, 1, 80)[0], row("KL"));
    EXPECT_EQ(allText(term).find("80x25"), std::string::npos);
}

// No line of the notice is longer than the terminal is wide: in a wider
// terminal, nothing of it stands right of column 20.
TEST_F(RendererTest, NoticeFitsANarrowTerminal) {
    Renderer r(caps, true);
    VtScreen wide(10, 60);
    wide.feed(r.render(screen.v(), 10, 20));
    EXPECT_NE(allText(wide).find("80x25"), std::string::npos) << allText(wide);
    EXPECT_EQ(wide.text(0, 20, 10, 40), std::vector<std::string>(10, std::string(40, ' ')))
        << allText(wide);
}

TEST_F(RendererTest, InvalidateDrawsEverythingAgain) {
    Renderer r(caps, true);
    screen.put(3, 3, 'Q');
    show(r);
    term.feed("\033[1;1Hscribbled over\033[4;4H?");
    r.invalidate();
    show(r);
    EXPECT_EQ(term.text(0, 0, 1, 80)[0], row(""));
    EXPECT_EQ(term.text(3, 0, 1, 80)[0], row("   Q"));
}

TEST_F(RendererTest, LargerTerminalKeepsTheScreenTopLeft) {
    Renderer r(caps, true);
    VtScreen large(50, 132);
    screen.put(24, 79, 'E');
    large.feed(r.render(screen.v(), 50, 132));
    EXPECT_EQ(large.text(24, 78, 1, 3)[0], " E ");
    screen.put(24, 79, 'F');
    std::string out = r.render(screen.v(), 50, 132);
    large.feed(out);
    EXPECT_EQ(large.text(24, 78, 1, 3)[0], " F ");
    EXPECT_EQ(large.text(25, 0, 25, 132), std::vector<std::string>(25, std::string(132, ' ')));
    EXPECT_EQ(out, "\033[25;80HF");
}

// A terminal that scrolls when its last cell is written must not get it.
TEST_F(RendererTest, ScrollingLastCellIsLeftAlone) {
    caps.xenl = false;
    Renderer r(caps, true);
    show(r);
    screen.put(24, 79, 'E');
    screen.put(24, 78, 'D');
    EXPECT_EQ(show(r), "\033[25;79HD");
    EXPECT_EQ(term.text(24, 77, 1, 3)[0], " D ");
}

TEST_F(RendererTest, MonochromeDisplayUsesNoColours) {
    Renderer r(caps, true);
    screen.view.mono = true;
    screen.put(0, 0, 'A', 0x70);
    screen.put(0, 1, 'B', 0x01);
    screen.put(0, 2, 'C', 0x00);
    show(r);
    EXPECT_EQ(term.colours(0, 0, 25, 80, colours),
              std::vector<std::string>(25, std::string(80, 'd')))
        << "a colour was sent";
    EXPECT_EQ(term.text(0, 0, 1, 4)[0], "AB  ") << "a blank attribute shows nothing";
    EXPECT_TRUE(term.cell(0, 0).reverse);
    EXPECT_FALSE(term.cell(0, 0).underline);
    EXPECT_TRUE(term.cell(0, 1).underline);
    EXPECT_FALSE(term.cell(0, 1).reverse);
}

// Without UTF-8 the box characters come from the terminal's line drawing,
// which its start-up (enacs) puts in G1.
TEST_F(RendererTest, LineDrawingSwitchesTheCharacterSet) {
    term.feed(caps.enacs);
    Renderer r(caps, false);
    show(r);
    screen.put(1, 1, 0xC9);
    screen.put(1, 2, 0xCD);
    screen.put(1, 3, 'x');
    EXPECT_EQ(show(r), "\033[2;2H\016lq\017x");
    EXPECT_EQ(term.text(1, 0, 1, 5)[0], " ┌─x ");
}

} // namespace
