// Opening and closing windows: geometry, frame and shadow, memory from the
// heap and the static pool, the cursor, and the fatal stop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/api/runtime.h"
#include "platform/host/vpc_probe.h"
#include "tests/window/window_fixture.h"

namespace {

using WindowOpen = WindowFixture;

// Position, size and the WIN_ flags of an open, as "row,col heightxwidth shadow".
void printOpen(int16_t row, int16_t col, int16_t height, int16_t width, int16_t flags,
               std::ostream *os) {
    *os << row << "," << col << " " << height << "x" << width;
    // Each flag is tested by itself, so a combination lists all its words in this order:
    // WIN_SHADOW | WIN_CURSOR at 1,1 reads "1,1 3x3 shadow cursor".
    if (flags & WIN_SHADOW) *os << " shadow";
    if (flags & WIN_CURSOR) *os << " cursor";
    if (flags & WIN_STATIC) *os << " static";
    if (flags & WIN_WRAP) *os << " wrap";
}

// The installer's progress window, cell by cell: its frame in 1Fh, the
// shadow (attribute 07h over the characters it covers) one row below and
// one column right, and the pattern everywhere else ('?' in the legend).
TEST_F(WindowOpen, ProgressWindowToTheCell) {
    uint32_t heapBefore = vpc::heapInUse();
    std::vector<uint8_t> before = m.snapshot();
    ASSERT_EQ(open(11, 11, 5, 60, 0x1F, WIN_SHADOW), 1);
    // With a shadow the saved block is one row and one column larger than the window, 6 by 61
    // cells of two bytes: 732 bytes beside the record.
    EXPECT_EQ(vpc::heapInUse() - heapBefore, sizeof(Window) + 2 * 6 * 61);
    EXPECT_TRUE(m.shows(11, 11,
                        {
                            "╔══════════════════════════════════════════════════════════╗A",
                            "║                                                          ║D",
                            "║                                                          ║G",
                            "║                                                          ║J",
                            "╚══════════════════════════════════════════════════════════╝M",
                            "HIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOP",
                        }));
    EXPECT_TRUE(m.showsAttrs(11, 11,
                             {
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW?",
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWs",
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWs",
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWs",
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWs",
                                 "?ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
                             },
                             {{'W', 0x1F}, {'s', 0x07}}));
    // The saved block includes two cells that are not darkened: column 71 (11 + 60) beside the top
    // row, and row 16 (11 + 5) under the left column.
    EXPECT_EQ(m.cell(11, 71), patternCell(11, 71)) << "the shadow starts a row down";
    EXPECT_EQ(m.cell(16, 11), patternCell(16, 11)) << "and a column right";
    expectUnchangedOutside(before, 11, 11, 6, 61);
    // The screen has 25 rows, so row 26 is the first one out of sight.
    EXPECT_EQ(m.cursorRow(), 26) << "without WIN_CURSOR the cursor is parked below the screen";
    EXPECT_EQ(m.cursorCol(), 1);
    EXPECT_EQ(m.cursorShape(), 0x0607);

    const Window *w = windows.windowTop;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->below, nullptr);
    // The row is in the high byte and the column in the low one, both counted from 1: row 5,
    // column 6.
    EXPECT_EQ(w->savedCursorPos, 0x0506);
    EXPECT_EQ(w->savedCursorShape, 0x0607);
    EXPECT_EQ(w->flags, WIN_SHADOW);
    EXPECT_EQ(w->frameAttr, 0x1F);
    EXPECT_EQ(w->viewCount, 1);
    EXPECT_EQ(w->activeView, 0);
    // The view is created over the whole window, frame included, so its size is 5 by 60 and not
    // the 3 by 58 of the text area. Its cursor counts from 0 inside the text area.
    const WindowView &v = w->views[0];
    EXPECT_EQ(v.top, 11);
    EXPECT_EQ(v.left, 11);
    EXPECT_EQ(v.rows, 5);
    EXPECT_EQ(v.cols, 60);
    EXPECT_EQ(v.cursorRow, 0);
    EXPECT_EQ(v.cursorCol, 0);
    EXPECT_EQ(v.attr, 0x1F);
    ASSERT_NE(w->saveBuf, nullptr);
    // The cells are saved row by row. Index 0 is the window's top left corner, and index 365 (6 *
    // 61 - 1) is the far corner of the shadow at row 16, column 71.
    EXPECT_EQ(w->saveBuf[0], patternCell(11, 11));
    EXPECT_EQ(w->saveBuf[6 * 61 - 1], patternCell(16, 71));
}

struct ClampCase {
    // The values asked for, then those the window must end up with. The wanted size leaves out the
    // shadow, which takes its own row and column of the screen.
    int16_t row, col, height, width, flags;
    int16_t wantRow, wantCol, wantHeight, wantWidth;
};

// GoogleTest calls this to print the parameter when a case fails. It shows what was asked for, and
// the failed comparison shows what came of it.
void PrintTo(const ClampCase &c, std::ostream *os) {
    printOpen(c.row, c.col, c.height, c.width, c.flags, os);
}

class WindowClamp : public WindowFixture, public testing::WithParamInterface<ClampCase> {};

TEST_P(WindowClamp, FitsTheScreen) {
    const ClampCase &c = GetParam();
    Observed before = observe();
    // Each case runs once from the heap and once from the static pool, since the fitting must not
    // depend on where the window is kept. The list deduces one element type, so WIN_STATIC has to
    // be an int16_t as well.
    for (int16_t memory : {int16_t(0), WIN_STATIC}) {
        ASSERT_EQ(open(c.row, c.col, c.height, c.width, 0x1E, int16_t(c.flags | memory)), 1);
        EXPECT_EQ(windows.windowTop->row, c.wantRow);
        EXPECT_EQ(windows.windowTop->col, c.wantCol);
        EXPECT_EQ(windows.windowTop->height, c.wantHeight);
        EXPECT_EQ(windows.windowTop->width, c.wantWidth);
        EXPECT_EQ(windows.windowTop->views[0].rows, c.wantHeight);
        EXPECT_EQ(windows.windowTop->views[0].cols, c.wantWidth);
        // The top left and bottom right corner characters prove that the frame was drawn at the
        // fitted size, not just that the record holds it.
        EXPECT_EQ(m.ch(c.wantRow, c.wantCol), 0xC9);
        EXPECT_EQ(m.ch(c.wantRow + c.wantHeight - 1, c.wantCol + c.wantWidth - 1), 0xBC);
        close();
        // Checked inside the loop, so the second round starts from the same state as the first.
        EXPECT_EQ(observe(), before);
    }
}

// Position is raised to at least 1 and size to at least 3, then the size is cut at the edge, one
// cell earlier with a shadow. At row 22 a height of 4 fits rows 22-25, but a shadow needs row 25
// and leaves 3. At column 75 a width of 10 becomes 6 (75-80), or 5 with a shadow.
INSTANTIATE_TEST_SUITE_P(Cases, WindowClamp,
                         testing::Values(ClampCase{0, 0, 0, 0, 0, 1, 1, 3, 3},
                                         ClampCase{-5, -9, 2, -1, 0, 1, 1, 3, 3},
                                         ClampCase{22, 1, 4, 10, WIN_SHADOW, 22, 1, 3, 10},
                                         ClampCase{22, 1, 4, 10, 0, 22, 1, 4, 10},
                                         ClampCase{1, 75, 3, 10, 0, 1, 75, 3, 6},
                                         ClampCase{1, 75, 3, 10, WIN_SHADOW, 1, 75, 3, 5},
                                         ClampCase{1, 1, 99, 99, WIN_SHADOW, 1, 1, 24, 79},
                                         ClampCase{1, 1, 25, 80, 0, 1, 1, 25, 80}));

TEST_F(WindowOpen, SmallestWindowHasOneTextCell) {
    // All zeros are raised to a 3 by 3 window at 1,1, whose frame leaves the single text cell at
    // 2,2.
    open(0, 0, 0, 0, 0x07, 0);
    m.run([] {
        wputc('x');
        wputc('y'); // past the only cell: dropped
    });
    EXPECT_TRUE(m.shows(1, 1, {"╔═╗", "║x║", "╚═╝"}));
    // A cell is a word with the attribute in the high byte: 07h over 'x' (78h).
    EXPECT_EQ(m.cell(2, 2), 0x0778);
}

// A window squeezed to one column at the right edge is that column alone:
// its right-hand corners would fall on the first cells of the next rows,
// which it never saved.
TEST_F(WindowOpen, OneColumnAtTheRightEdgeTouchesOnlyItsColumn) {
    // Dots are put straight into video memory, two bytes a cell, in place of the fixture's
    // pattern. On an even background a corner drawn in a wrong place stands out.
    m.run([] {
        for (int16_t i = 0; i < 25 * 80; i++)
            pokeWord(screen.videoSeg, uint16_t(i * 2), 0x0700 | '.');
    });
    // Taken after the fill, so the close is measured against the dots and not against the pattern.
    Observed before = observe();
    ASSERT_EQ(open(2, 80, 3, 10, 0x1F, 0), 1);
    // The minimum width of 3 gives way to the screen edge: from column 80 just one column is left.
    ASSERT_EQ(windows.windowTop->width, 1);
    // The right edge of rows 1-5, and the left edge of the same rows.
    EXPECT_TRUE(m.shows(1, 77, {"....", "...╔", "...║", "...╚", "...."}));
    // In video memory the cell after column 80 is column 1 of the next row, so a right-hand corner
    // written past the edge would show up here.
    EXPECT_TRUE(m.shows(1, 1, {"...", "...", "...", "...", "..."}));
    close();
    EXPECT_TRUE(m.shows(1, 77, {"....", "....", "....", "....", "...."}));
    EXPECT_TRUE(m.shows(1, 1, {"...", "...", "...", "...", "..."}));
    EXPECT_EQ(observe(), before);
}

TEST_F(WindowOpen, CursorFollowsTheWindowWithWinCursor) {
    // Bit 5 of the high byte hides a text-mode cursor, so 2607h is the shape 0607h made invisible.
    // The open has to show the cursor, and the close has to hide it again.
    m.run([] { setCursorShape(0x2607); }); // hidden before the window
    Observed before = observe();
    open(5, 10, 5, 12, 0x1E, WIN_CURSOR);
    // The cursor goes to the first text cell, one row and one column inside the frame at 5,10.
    EXPECT_EQ(m.cursorRow(), 6);
    EXPECT_EQ(m.cursorCol(), 11);
    EXPECT_EQ(m.cursorShape(), 0x0607);
    EXPECT_TRUE(vpc::screenView().cursorVisible);
    close();
    EXPECT_EQ(observe(), before);
}

struct OpenArgs {
    int16_t row, col, height, width, attr, flags;
};

void PrintTo(const OpenArgs &a, std::ostream *os) {
    // The attribute is left out of the printed text, so two steps that differ in nothing else
    // print alike.
    printOpen(a.row, a.col, a.height, a.width, a.flags, os);
}

// One parameter is a whole list of windows, opened in the given order on top of each other.
class WindowSequence : public WindowFixture,
                       public testing::WithParamInterface<std::vector<OpenArgs>> {};

// Each close gives back exactly what its open found: cells, cursor
// position and shape, pool and heap.
TEST_P(WindowSequence, ClosingInReverseRestoresEverything) {
    // Holds one observation for each open window, taken just before its open, so the last entry
    // belongs to the window on top.
    std::vector<Observed> stack;
    int n = 0;
    for (const OpenArgs &s : GetParam()) {
        stack.push_back(observe());
        ASSERT_EQ(open(s.row, s.col, s.height, s.width, s.attr, s.flags), 1);
        n++;
        // Every window is written to and given its own digit and cursor shape (0307h for the
        // third). A close that failed to restore something would then differ from what was
        // observed. The long line also clips, wraps or scrolls near the edges of what was saved.
        m.run([n] {
            wputs("text in the window that is long enough to wrap or be cut\n");
            wputc('0' + n);
            wtitle("Title");
            setCursorShape(uint16_t(0x0100 * n + 7)); // as a dialog might
        });
    }
    while (!stack.empty()) {
        close();
        // The entry is removed after the check, so the size in the message is the number of the
        // window just closed, counted from 1.
        EXPECT_EQ(observe(), stack.back()) << "after closing window " << stack.size();
        stack.pop_back();
    }
    EXPECT_EQ(windows.windowTop, nullptr);
    EXPECT_EQ(windows.poolTop, staticPool);
}

// The const value keeps DIALOG | WIN_CURSOR a constant expression. The braced int16_t members
// below need that, as an int known only at run time would be a narrowing error.
const int16_t DIALOG = WIN_SHADOW | WIN_STATIC;

// In the last list, a shadow at row 24 leaves a window one row high, and at column 79 one column
// wide. The window at 30,90 starts beyond both edges, the one at 30,1 only below the screen. Their
// closes must restore everything too.
INSTANTIATE_TEST_SUITE_P(Sequences, WindowSequence,
                         testing::Values(
                             // The progress window with an error box and a prompt above it.
                             std::vector<OpenArgs>{{11, 11, 5, 60, 0x1F, WIN_SHADOW},
                                                   {10, 26, 7, 29, 0x4F, DIALOG},
                                                   {11, 17, 5, 48, 0x70, DIALOG | WIN_CURSOR}},
                             // Heap and static alternating, overlapping, with every flag.
                             std::vector<OpenArgs>{
                                 {2, 2, 10, 30, 0x1E, DIALOG},
                                 {5, 5, 10, 30, 0x2F, WIN_SHADOW | WIN_WRAP},
                                 {8, 8, 10, 30, 0x3F, WIN_STATIC | WIN_CURSOR | WIN_WRAP},
                                 {11, 11, 10, 30, 0x4F, WIN_CURSOR},
                                 {1, 1, 20, 40, 0x07, WIN_STATIC}},
                             // Windows clamped at the edges, the smallest one, and windows with
                             // little or nothing left on the screen.
                             std::vector<OpenArgs>{{22, 1, 4, 10, 0x1F, DIALOG},
                                                   {1, 75, 3, 10, 0x2F, WIN_SHADOW},
                                                   {0, 0, 0, 0, 0x3F, WIN_STATIC},
                                                   {24, 1, 5, 10, 0x4F, DIALOG},
                                                   {1, 79, 3, 10, 0x5F, WIN_SHADOW},
                                                   {30, 90, 5, 5, 0x6F, WIN_STATIC},
                                                   {30, 1, 5, 5, 0x6F, WIN_CURSOR}}));

TEST_F(WindowOpen, CloseAllEmptiesTheStack) {
    Observed before = observe();
    // Static and heap windows are mixed, so one call has to give back both kinds of memory in the
    // right order.
    open(2, 2, 5, 20, 0x1F, WIN_STATIC);
    open(4, 4, 5, 20, 0x2F, 0);
    open(6, 6, 5, 20, 0x3F, DIALOG);
    m.run(wcloseall);
    EXPECT_EQ(observe(), before);
    m.run(wclose); // nothing open: nothing happens
    EXPECT_EQ(observe(), before);
}

TEST_F(WindowOpen, StaticWindowWithoutRoomForItsCellsLeavesItsImage) {
    // Takes all of the pool but sizeof(Window) bytes: the record of the next static window fits
    // exactly and nothing is left for its cells.
    m.run([] { poolAlloc(int16_t(STATIC_POOL_SIZE - sizeof(Window))); });
    uint8_t *topBefore = windows.poolTop;
    // The open still succeeds. Missing room for the cells costs the restoring of the screen, while
    // missing room for the record is fatal (see WindowFatal).
    ASSERT_EQ(open(5, 5, 5, 20, 0x1F, DIALOG), 1);
    EXPECT_EQ(windows.windowTop->saveBuf, nullptr);
    EXPECT_EQ(windows.poolTop, staticPool + STATIC_POOL_SIZE);
    m.run([] { wputs("still here"); });
    // Taken after the text is written, because the close has no saved cells to put back and must
    // leave exactly this picture.
    std::vector<uint8_t> image = m.snapshot();
    EXPECT_EQ(m.cursorRow(), 26);
    close();
    EXPECT_EQ(m.snapshot(), image);
    EXPECT_EQ(m.text(6, 6, 10), "still here");
    // The cursor position is kept in the record, not with the cells, so it comes back even here.
    EXPECT_EQ(m.cursorRow(), 5);
    EXPECT_EQ(m.cursorCol(), 6);
    EXPECT_EQ(windows.poolTop, topBefore);
    EXPECT_EQ(windows.windowTop, nullptr);
}

struct HeapCase {
    const char *name;
    uint32_t heapBytes;
};

void PrintTo(const HeapCase &c, std::ostream *os) {
    *os << c.name;
}

class HeapExhausted : public WindowFixture, public testing::WithParamInterface<HeapCase> {
  protected:
    // GetParam() is used before the WithParamInterface base is constructed. That works because it
    // is a static member of that base.
    HeapExhausted() : WindowFixture({.heapBytes = GetParam().heapBytes}) {}
};

TEST_P(HeapExhausted, DrawsNothingAndKeepsNothing) {
    // This window lives in the static pool, so it leaves the small heap untouched and the block
    // count below can be exactly 0.
    open(3, 3, 5, 20, 0x2F, DIALOG); // a window below stays on top
    Observed before = observe();
    EXPECT_EQ(open(11, 11, 5, 60, 0x1F, WIN_SHADOW), 0);
    EXPECT_EQ(observe(), before);
    // In the second case one of the two blocks fits. It must be freed again when the other is
    // refused.
    EXPECT_EQ(vpc::heapBlocks(), 0u);
}

// The second budget is one byte short of the record and the 732 bytes of cells together. The names
// become part of the test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Budgets, HeapExhausted,
                         testing::Values(HeapCase{"NoRoomForTheRecord", 8},
                                         HeapCase{"NoRoomForTheCells",
                                                  sizeof(Window) + 2 * 6 * 61 - 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowOpen, NewBorderCharsApplyToLaterFramesOnly) {
    open(2, 2, 3, 5, 0x07, 0);
    // The order is horizontal, vertical, top left, top right, bottom left, bottom right. The call
    // draws nothing: the open window keeps its double frame.
    m.run([] { wsetborder(0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9); });
    EXPECT_TRUE(m.shows(2, 2, {"╔═══╗", "║   ║", "╚═══╝"}));
    open(10, 10, 3, 5, 0x07, 0);
    EXPECT_TRUE(m.shows(10, 10, {"┌───┐", "│   │", "└───┘"}));
    EXPECT_TRUE(m.shows(2, 2, {"╔═══╗", "║   ║", "╚═══╝"}));
}

TEST(StaticPool, StackOfBlocks) {
    harness::Machine m;
    EXPECT_EQ(windows.poolTop, staticPool);
    void *a = poolAlloc(100);
    void *b = poolAlloc(STATIC_POOL_SIZE - 100);
    EXPECT_EQ(a, staticPool);
    EXPECT_EQ(b, staticPool + 100);
    EXPECT_EQ(windows.poolTop, staticPool + STATIC_POOL_SIZE) << "a block may end at the last byte";
    EXPECT_EQ(poolAlloc(1), nullptr);
    EXPECT_EQ(poolAlloc(-1), nullptr);
    // An empty block is granted even when the pool is full, and its address is the end of the
    // pool.
    EXPECT_EQ(poolAlloc(0), staticPool + STATIC_POOL_SIZE);

    int local = 0;
    // Null, an address elsewhere and the end of the pool are all ignored, so the top stays where
    // it is.
    poolRelease(nullptr);
    poolRelease(&local);
    poolRelease(staticPool + STATIC_POOL_SIZE); // one past the end is not in the pool
    EXPECT_EQ(windows.poolTop, staticPool + STATIC_POOL_SIZE);

    // Releasing a block moves the top back to its start, and the next block taken begins there.
    poolRelease(b);
    EXPECT_EQ(windows.poolTop, b);
    void *c = poolAlloc(10);
    poolAlloc(10);
    EXPECT_EQ(c, b);
    poolRelease(a); // frees every block taken after it too
    EXPECT_EQ(windows.poolTop, staticPool);
    // Refused although the pool is empty again: the request is larger than the whole pool.
    EXPECT_EQ(poolAlloc(STATIC_POOL_SIZE + 1), nullptr);
}

// The fatal stop runs through the normal exit path.
bool exitListRan = false;
void noteExit() {
    exitListRan = true;
}

// Runs as the main function of a program under runProgram, so it sets up the video and the exit
// list itself.
int16_t openWithFullPool() {
    detectVideo();
    registerAtExit(noteExit);
    screen.textAttr = 0x1F;
    // A row is 160 bytes, 80 cells of two, so the text starts on the sixth row.
    screen.cellOffset = 160 * 5;
    vputs("something on the screen");
    wopen(2, 2, 10, 40, 0x1F, WIN_SHADOW); // a heap window below
    // Leaves one byte less than a record needs, so the static open below cannot even begin.
    poolAlloc(int16_t(STATIC_POOL_SIZE - sizeof(Window) + 1));
    wopen(5, 5, 5, 30, 0x4F, WIN_SHADOW | WIN_STATIC);
    // Differs from the 255 the test expects, so a wopen that came back would be noticed.
    return 7; // not reached
}

TEST(WindowFatal, PoolWithoutRoomForARecordStopsTheProgram) {
    harness::Machine m;
    // Reset here because the flag is global and would stay true when the test is repeated in one
    // process.
    exitListRan = false;
    EXPECT_EQ(m.runProgram(openWithFullPool), 255);
    EXPECT_TRUE(exitListRan);
    std::string message = "Fatal error : wopen() out of static memory";
    EXPECT_EQ(m.row(1), message + std::string(80 - message.size(), ' '));
    // Neither the earlier text nor the heap window may remain: below the message all is blank, and
    // every cell has attribute 07h. The assertions stop at the first wrong cell instead of
    // reporting up to 2000.
    for (int r = 1; r <= 25; r++) {
        if (r > 1) {
            ASSERT_EQ(m.row(r), std::string(80, ' ')) << r;
        }
        for (int c = 1; c <= 80; c++)
            ASSERT_EQ(m.attr(r, c), 0x07) << r << "," << c;
    }
    EXPECT_EQ(m.cursorRow(), 1);
    EXPECT_EQ(m.cursorCol(), 1);
}

} // namespace
